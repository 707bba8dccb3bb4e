/*
 * Table-driven checks of two functions: MakeDetailMail, which builds a mail from a mode number,
 * and CheckAddressField, which returns a message number for an address field. Each table row
 * becomes one parameterized test that makes the call and compares the result with the row's
 * expected values. A separate test covers a reply with a null source.
 */
#include "mailwindow/DetailMailModes.h"

#include "core/StringTable.h"
#include "mailstore/MailRecord.h"
#include "mailtools/AddressBook.h"

#include <gtest/gtest.h>

namespace {

// Rows are filled by position, so a new field must go last or every row needs changing. When made
// is false, the fields after it are not compared.
struct ModeCase {
    const char* name;
    int mode;
    bool made;
    std::string to, cc, bcc, subject, body;
    int pictSet;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ModeCase; failures then show the row's name.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class DetailMailMode : public testing::TestWithParam<ModeCase> {};

// Source: from f@x.jp, Cc c@x.jp, Bcc b@x.jp, subject "Hi" + kanji, au pictographs (set 2);
// the window's set is 3; the book holds a@x.jp, an entry without e-mail, and y@x.jp.
TEST_P(DetailMailMode, BuildsTheMailOfTheMode)
{
    // Runs once per row, so adding the strings has to tolerate repetition within one process.
    mailwindow::AddDetailModeStrings(CStringTable::Current());
    const ModeCase& c = GetParam();
    CMailRecord source("f@x.jp", "me@x.jp", "c@x.jp", "b@x.jp", "Hi\x8E\x52", "Body\r\nline", CMailTime(2004, 5, 6, 7, 8, 9),
                       CMailRecord::statusRead, CMailRecord::kindPhone, 1, 0, 0, 2);
    CAddressBook book;
    book.AddNew("A", "1", "a@x.jp", "");
    book.AddNew("N", "2", "", "");
    book.AddNew("Y", "3", "y@x.jp", "");
    const CMailTime now(2024, 1, 2, 3, 4, 5);
    const auto mail = mailwindow::MakeDetailMail(c.mode, &source, book, 3, now);
    // Must be an ASSERT: the checks below dereference mail. Past this point a null mail is the
    // expected outcome.
    ASSERT_EQ(mail != nullptr, c.made);
    if (!mail)
        return;
    EXPECT_EQ(mail->m_mail.GetTo(), c.to);
    EXPECT_EQ(mail->m_mail.GetCc(), c.cc);
    EXPECT_EQ(mail->m_mail.GetBcc(), c.bcc);
    EXPECT_EQ(mail->m_mail.GetSubject(), c.subject);
    EXPECT_EQ(mail->m_mail.GetBody(), c.body);
    EXPECT_EQ(mail->m_nPictSet, c.pictSet);
    EXPECT_EQ(mail->m_nOrigin, 0);
    // The source is dated 2004 and now is 2024, so this shows the date comes from now.
    EXPECT_EQ(mail->m_mail.GetDate().GetYear(), 2024);
}

// Three different set numbers tell the origins apart: 3 from the window, 2 from the source, and 1
// for the notice, which matches neither.
INSTANTIATE_TEST_SUITE_P(Modes, DetailMailMode, testing::Values(
    ModeCase{"open shows the list's record", 0, false, "", "", "", "", "", 0},
    ModeCase{"new takes the window's set", 1, true, "", "", "", "", "", 3},
    ModeCase{"reply keeps Cc and Bcc", 2, true, "f@x.jp", "c@x.jp", "b@x.jp", "RE:Hi\x8E\x52", "Body\r\nline", 2},
    ModeCase{"forward empties recipients", 3, true, "", "", "", "FW:Hi\x8E\x52", "Body\r\nline", 2},
    ModeCase{"notice to the whole book", 4, true, "a@x.jp,y@x.jp", "", "", "Address is changed.",
             "New address is\r\n(input new address here)\r\n.", 1}));

TEST(DetailMailMode, ReplyWithoutSourceMakesNothing)
{
    EXPECT_EQ(mailwindow::MakeDetailMail(2, nullptr, CAddressBook{}, 1, CMailTime()), nullptr);
}

struct CheckCase {
    const char* name;
    std::string text;
    bool required;
    // 0 means the text passed.
    unsigned message;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class AddressCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(AddressCheck, MessageOfTheFirstFailedRule)
{
    EXPECT_EQ(mailwindow::CheckAddressField(GetParam().text, GetParam().required), GetParam().message);
}

// The required flag matters only for fields without an address; length and kanji are rejected in
// optional fields too. 999 characters pass even without an @.
INSTANTIATE_TEST_SUITE_P(Cases, AddressCheck, testing::Values(
    CheckCase{"empty To", "", true, 15037},
    CheckCase{"empty Cc", "", false, 0},
    CheckCase{"only separators in To", " , ;", true, 15063},
    CheckCase{"only separators in Cc", " , ;", false, 0},
    CheckCase{"999 characters", std::string(999, 'a'), true, 0},
    CheckCase{"1000 characters", std::string(1000, 'a'), true, 15005},
    CheckCase{"1000 characters in the second address", "b@x.jp," + std::string(1000, 'a'), false, 15005},
    CheckCase{"kanji", "\x8E\x52\x93\x63@x.jp", true, 15033},
    CheckCase{"kanji display name", "\x8E\x52 <y@x.jp>", false, 15033},
    CheckCase{"two addresses", "a@x.jp, b@x.jp", true, 0}));

} // namespace
