// Engine mail records to CMailRecord and back, with their bounds.
#include "mailstore/PhoneMailList.h"

#include "mailstore/MailBox.h"
#include "mailstore/MailRecord.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Compared byte for byte with the subject; a short message needs this subject and the sender "iMS"
// together.
const char* const kShortMailMarker = "\xBC\xAE\xB0\xC4\xD2\xB0\xD9";

// The record only stores the pointers, so the texts passed in must outlive it; the tests pass
// literals. Value initialisation leaves the attachment count and list at zero, and the null Bcc is
// there to exercise missing text.
MailPhoneRecord Record(const char* from, const char* subject, const char* to = "a@x,b@x")
{
    MailPhoneRecord r{};
    r.nStatus = 0x02;
    r.pszFrom = from;
    r.pszTo = to;
    r.pszCc = "";
    r.pszBcc = nullptr;
    r.pszSubject = subject;
    r.pszDate = "20030512T102030";
    r.pszBody = "body";
    return r;
}

// The label becomes part of the test name, so it must be unique and made of letters and digits.
struct ShortCase {
    const char* label;
    const char* from;
    const char* subject;
    bool isShort;
};

class ShortMessageMarker : public ::testing::TestWithParam<ShortCase> {};

TEST_P(ShortMessageMarker, DecidesKindAndSeparators)
{
    const ShortCase& c = GetParam();
    const MailPhoneRecord r = Record(c.from, c.subject);
    EXPECT_EQ(phonemail::IsShortMessage(r), c.isShort);
    // MakeRecord is told whether the mail is short instead of working it out, so a caller has to
    // ask IsShortMessage first.
    auto mail = phonemail::MakeRecord(r, c.isShort);
    EXPECT_EQ(mail->m_nKind, c.isShort ? CMailRecord::kindShortMessage : CMailRecord::kindPhone);
    // Commas between receivers turn into semicolons for a phone mail, while a short message keeps
    // its receiver text unchanged.
    EXPECT_EQ(mail->m_mail.GetTo(), c.isShort ? "a@x,b@x" : "a@x;b@x");
    EXPECT_EQ(mail->m_nOrigin, 1);
    EXPECT_EQ(mail->m_mail.GetBcc(), "") << "a null text is empty";
}

// Each failing row breaks one condition: another subject, the sender in other case, and the marker
// with one more character, which shows that a matching beginning is not enough.
INSTANTIATE_TEST_SUITE_P(Cases, ShortMessageMarker,
    ::testing::Values(ShortCase{"marker", "iMS", kShortMailMarker, true},
                      ShortCase{"otherSubject", "iMS", "hello", false},
                      ShortCase{"otherSender", "ims", kShortMailMarker, false},
                      ShortCase{"longerSubject", "iMS", "\xBC\xAE\xB0\xC4\xD2\xB0\xD9!", false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PhoneMailRecord, TextsAreBoundedOnCharacterBoundaries)
{
    // A double-byte character straddles the limit: the cut drops all of it.
    std::string longText(phonemail::kMaxText - 1, 'a');
    // The first byte of the pair takes the last permitted position and the second falls beyond it.
    // A plain cut at kMaxText would leave half a character, so the result is one byte shorter than
    // the limit.
    longText += "\x82\xA0tail";
    EXPECT_EQ(phonemail::ReadText(longText.c_str()), std::string(phonemail::kMaxText - 1, 'a'));
    // The limit is inclusive: a text of exactly kMaxText bytes loses nothing.
    std::string exact(phonemail::kMaxText, 'b');
    EXPECT_EQ(phonemail::ReadText(exact.c_str()).size(), phonemail::kMaxText);
    EXPECT_EQ(phonemail::ReadText(nullptr), "");
}

TEST(PhoneMailRecord, AttachmentsOutsideTheirBoundsComeWithoutData)
{
    const uint8_t bytes[] = {1, 2, 3, 4};
    // Each entry after the first breaks one thing: no data pointer, a negative size, no name. The
    // entries still come through as attachments, with empty data or an empty name, so positions
    // and count match the source.
    const MailPhoneAttachment att[] = {
        {"ok.bin", 4, bytes},
        {"apart.bin", 4, nullptr},
        {"negative.bin", -5, bytes},
        {nullptr, 2, bytes},
    };
    struct Case {
        const char* label;
        int32_t count;
        const MailPhoneAttachment* list;
        size_t expected;
    };
    // A negative count or a null list means no attachments at all, even when the other of the two
    // looks usable.
    for (const Case& c : {Case{"all", 4, att, 4}, Case{"negativeCount", -1, att, 0}, Case{"nullList", 3, nullptr, 0}}) {
        SCOPED_TRACE(c.label);
        MailPhoneRecord r = Record("a@x", "s");
        r.nAttachCount = c.count;
        r.pAttach = c.list;
        auto mail = phonemail::MakeRecord(r, false);
        const auto& got = mail->m_mail.GetAttachments();
        ASSERT_EQ(got.size(), c.expected);
        if (c.expected == 4) {
            EXPECT_EQ(got[0].data, std::string("\x01\x02\x03\x04", 4));
            EXPECT_EQ(got[1].data, "");
            EXPECT_EQ(got[2].data, "");
            EXPECT_EQ(got[3].name, "");
        }
    }
}

TEST(PhoneMailList, BuildsRecordsForTheEngine)
{
    CMailBox box;
    auto* mail = box.Add(std::make_unique<CMailRecord>("me@x", "a@x;b@x", "c@x", "", "subject", "body",
                                                       CMailTime(2004, 1, 2, 3, 4, 5), CMailRecord::statusNotSent,
                                                       CMailRecord::kindLocal, 0, 1, 1, 1));
    // The explicit length is needed because the data begins with a zero byte, which would
    // otherwise end the string at once.
    mail->m_mail.AddAttachment("f.bin", std::string("\0\x01", 2));
    for (bool apart : {false, true}) {
        SCOPED_TRACE(apart);
        CPhoneMailList list;
        ASSERT_TRUE(list.Build(box, apart));
        ASSERT_EQ(list.GetCount(), 1);
        const MailPhoneRecord& r = list.GetAt(0);
        // The reverse of MakeRecord's conversion: the semicolons of the stored mail become commas
        // for the engine.
        EXPECT_STREQ(r.pszTo, "a@x,b@x");
        EXPECT_STREQ(r.pszDate, "20040102T030405");
        EXPECT_EQ(r.nStatus, CMailRecord::statusNotSent);
        EXPECT_EQ(r.nDeliveryReport, 1);
        EXPECT_EQ(r.nNewsflash, 1);
        EXPECT_EQ(r.nWritten, 0);
        ASSERT_EQ(r.nAttachCount, 1);
        EXPECT_STREQ(r.pAttach[0].pszName, "f.bin");
        EXPECT_EQ(r.pAttach[0].nSize, 2);
        const uint8_t* data = r.pAttach[0].pData;  // a copy: the record is packed, a reference misaligned
        // With apart set, the name and size are still filled in and only the data pointer is null,
        // so a null pointer here does not mean an empty attachment.
        if (apart) {
            EXPECT_EQ(data, nullptr);
        } else {
            ASSERT_NE(data, nullptr);
            // Three bytes are compared although nSize is 2: the closing zero lies behind the data
            // and is not counted. memcmp is used because the data itself starts with a zero.
            EXPECT_EQ(std::memcmp(data, "\0\x01\0", 3), 0) << "data followed by a zero";
        }
    }
}

// Written mails are never cut: an attachment above the limit refuses the whole box.
TEST(PhoneMailList, RefusesAnAttachmentAboveTheLimitInsteadOfCuttingIt)
{
    const size_t limit = size_t(phonemail::kMaxAttachmentSize);
    for (bool apart : {false, true}) {
        SCOPED_TRACE(apart);
        CMailBox box;
        box.Add(std::make_unique<CMailRecord>("me@x", "a@x", "", "", "small", "body", CMailTime(2004, 1, 2, 3, 4, 5),
                                              CMailRecord::statusNotSent, CMailRecord::kindLocal, 0, 0, 0, 1));
        auto* big = box.Add(std::make_unique<CMailRecord>("me@x", "a@x", "", "", "big", "body",
                                                          CMailTime(2004, 1, 2, 3, 4, 5), CMailRecord::statusNotSent,
                                                          CMailRecord::kindLocal, 0, 0, 0, 1));
        big->m_mail.AddAttachment("a.bin", "x");
        // The oversized attachment is the second one of the second mail, so the check must go
        // beyond the first of either to find it.
        big->m_mail.AddAttachment("b.bin", std::string(limit + 1, 'b'));
        CPhoneMailList list;
        EXPECT_FALSE(list.Build(box, apart));
        // The zero-based position of the refused mail in the box. The small mail before it is not
        // handed over either: the list ends up empty, with no records pointer.
        EXPECT_EQ(list.GetRefused(), 1);
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_EQ(list.GetRecords(), nullptr);

        // Exactly the limit travels whole.
        big->m_mail.GetAttachments()[1].data.resize(limit);
        // The same list is built again after the refusal, so a successful Build must clear the
        // refused position back to -1 and leave nothing of the failed attempt.
        ASSERT_TRUE(list.Build(box, apart));
        EXPECT_EQ(list.GetRefused(), -1);
        ASSERT_EQ(list.GetCount(), 2);
        EXPECT_EQ(size_t(list.GetAt(1).pAttach[1].nSize), limit);
    }
}

} // namespace
