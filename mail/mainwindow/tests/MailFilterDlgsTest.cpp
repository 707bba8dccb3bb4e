// The search, list, date format and folder name dialogs.
#include "mailwindow/MailFilterDlgs.h"

#include "mailwindow/MailMainDlg.h"

#include "common/HistoryComboBox.h"
#include "core/Profile.h"
#include "core/StringTable.h"
#include "mailstore/MailRecord.h"
#include "ui/MessageBox.h"
#include "vxext/MailTime.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QCheckBox>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyle>
#include "vxtest/StoredAsChecked.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

// Keeps status, kind and the other record values the same for each mail, so a changed match result
// can come only from the addresses, the subject, the body or the date passed in.
CMailRecord FilterMail(const std::string& from, const std::string& to, const std::string& cc,
                       const std::string& subject, const std::string& body, const CMailTime& date)
{
    return CMailRecord(from, to, cc, "", subject, body, date, CMailRecord::statusRead, CMailRecord::kindPhone, 1, 0,
                       0, 1);
}

class MailFilterDlgsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no profile path is built
        // on a directory that was not created.
        ASSERT_TRUE(m_tmp.isValid());
        // The tests compare message texts literally, so the window's strings have to be in the
        // current table before a dialog is used.
        mailwindow::AddMailMainStrings(CStringTable::Current());
    }
    // Each call names the same filter.ini, in a directory that belongs to one test. What a dialog
    // writes can be read back later in that test but does not reach another one.
    CProfile Profile() const { return CProfile::AtPath(m_tmp.filePath(QStringLiteral("filter.ini")).toStdString()); }

    QTemporaryDir m_tmp;
};

// Each small dialog shows its whole title under a window manager that draws it bold and centres
// it on the bar, with three buttons (each about as wide as the bar is high) on one side.
TEST_F(MailFilterDlgsTest, SmallDialogsAreAsWideAsTheirTitle)
{
    CProfile profile = Profile();
    CFindMailDlg find(profile);
    CLoveLoveDlg list(profile);
    CDateTimeFormatDlg format;
    CFolderNameDlg folder;
    for (QDialog* dlg : std::initializer_list<QDialog*>{&find, &list, &format, &folder}) {
        SCOPED_TRACE(dlg->windowTitle().toStdString());
        dlg->show();
        // The width is compared with the bold title because bold letters run wider; measured in
        // the dialog's normal font, a title could pass here and still be cut off in the bar.
        QFont bold = dlg->font();
        bold.setBold(true);
        const int buttons = 3 * dlg->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, dlg);
        // The title is centred, so the room the buttons take on one side must stay free on the
        // other side too, hence twice their width. With a bar 24 pixels high the buttons take 72,
        // and the dialog must be at least 144 wider than the title.
        EXPECT_GE(dlg->width(), QFontMetrics(bold).horizontalAdvance(dlg->windowTitle()) + 2 * buttons);
        dlg->hide();
    }
}

TEST_F(MailFilterDlgsTest, FindLooksInTheTickedFieldsWithCase)
{
    // "Yamada" in CP932 kanji, in a body.
    const std::string kanji = "\x8E\x52\x93\x63";
    // The word secret stands in Cc alone, the kanji and text in the body alone and Hello in the
    // subject alone, so a hit tells which field was searched.
    const CMailRecord mail = FilterMail("a@x.jp", "b@x.jp", "Hidden <secret@cc.jp>", "Hello", "body " + kanji + " text",
                                        CMailTime(2004, 1, 1, 0, 0, 0));
    const struct {
        const char* name;
        bool address, body;
        std::string what;
        bool found;
    } cases[] = {
        {"ccWithAddress", true, false, "secret", true},
        {"ccWithBodyOnly", false, true, "secret", false},
        {"bodyJapanese", false, true, kanji, true},
        {"bodyWrongCase", false, true, "TEXT", false},
        {"bodyRightCase", false, true, "text", true},
        {"subjectHidden", true, true, "Hello", false},  // the subject box stays unticked
    };
    CProfile profile = Profile();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFindMailDlg dlg(profile);
        // IsMatch works from the member values, so a case sets them directly and goes neither
        // through the controls nor through accept.
        dlg.m_bWhereAddress = c.address;
        dlg.m_bWhereBody = c.body;
        dlg.m_bWhereSubject = false;
        dlg.m_strWhat = c.what;
        EXPECT_EQ(dlg.IsMatch(mail), c.found);
    }
}

TEST_F(MailFilterDlgsTest, FindOkNeedsTextAndAFlagAndKeepsTheChoice)
{
    CProfile profile = Profile();
    {
        CFindMailDlg dlg(profile);
        // The profile is still empty, and without the body box no field is left ticked, which the
        // first accept below relies on.
        dlg.BodyBox()->setChecked(false);
        dlg.WhatCombo()->SetWindowText("needle");
        dlg.accept();  // no flag: stays open
        // A QDialog's result starts as Rejected, so this value means that accept returned without
        // finishing the dialog.
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        dlg.AddressBox()->setChecked(true);
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    // The default of -1 tells a missing key from a stored 0: WhereBody must have been written
    // although its box was not ticked.
    EXPECT_EQ(profile.GetProfileInt("FindMailDlg", "WhereAddress", -1), 1);
    EXPECT_EQ(profile.GetProfileInt("FindMailDlg", "WhereBody", -1), 0);
    EXPECT_EQ(profile.GetProfileString("FindMailDlg", "What"), "needle");
    // The second dialog has only the profile to go by, so its ticked box and its text show that
    // the choice is read back as well as written.
    CFindMailDlg again(profile);
    EXPECT_TRUE(again.AddressBox()->isChecked());
    EXPECT_EQ(again.WhatCombo()->GetWindowText(), "needle");
    EXPECT_EQ(again.WhatCombo()->GetItemText(0), "needle");
}

// A search text is kept in the history; one CP932 cannot hold is refused naming the characters
// and saying it cannot be used here, the dialog stays open and nothing is written. Japanese is
// kept as typed, and what was checked is what is searched for (vxtest::kStoredAsChecked).
TEST_F(MailFilterDlgsTest, SearchTextsTheCodePageCannotHoldAreRefused)
{
    struct Case {
        const char* typed;
        std::string stored;   // CP932, when accepted
        const char* message;  // when refused
    };
    std::vector<Case> cases = {
        {"写真", "\x8E\xCA\x90\x5E", nullptr},
        {"Café", "", "é cannot be used here."},
        {"Müller – 10 €", "", "ü – € cannot be used here."},
        {"😀", "", "😀 cannot be used here."},
    };
    for (const auto& r : vxtest::kStoredAsChecked)
        cases.push_back({r.typed, r.cp932, nullptr});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        for (bool find : {true, false}) {
            CProfile profile = Profile();
            const char* history = find ? "FindMailDlg\\WhatsHistory" : "LoveLoveDlg\\AddressHistory";
            // The passes share one ini file, so accepted texts carry over and the state is noted
            // before each pass instead of being compared with fixed values. After the first case
            // What holds its kanji, and the refused Café must leave them there.
            const int itemsBefore = profile.GetProfileInt(history, "NumItems", 0);
            const std::string whatBefore = profile.GetProfileString("FindMailDlg", "What");
            CMessageBoxScript boxes;
            // Held through the base class so that the checks after the branches can read the
            // result of either dialog.
            std::unique_ptr<QDialog> dlg;
            if (find) {
                auto d = std::make_unique<CFindMailDlg>(profile);
                d->WhatCombo()->setEditText(QString::fromUtf8(c.typed));
                d->accept();
                if (c.message == nullptr) {
                    EXPECT_EQ(d->m_strWhat, c.stored);
                }
                dlg = std::move(d);
            } else {
                auto d = std::make_unique<CLoveLoveDlg>(profile);
                d->AddressCombo()->setEditText(QString::fromUtf8(c.typed));
                d->accept();
                if (c.message == nullptr) {
                    EXPECT_EQ(d->m_strAddress, c.stored);
                }
                dlg = std::move(d);
            }
            EXPECT_EQ(dlg->result() == QDialog::Accepted, c.message == nullptr);
            // Fatal on purpose, because the first entry is read right after it.
            ASSERT_EQ(boxes.asked().size(), c.message ? 1u : 0u);
            if (c.message) {
                EXPECT_EQ(boxes.asked()[0].text, c.message);
                EXPECT_EQ(profile.GetProfileString("FindMailDlg", "What"), whatBefore);
                EXPECT_EQ(profile.GetProfileInt(history, "NumItems", 0), itemsBefore);
            }
        }
    }
}

TEST_F(MailFilterDlgsTest, DisplayListSpanAndAddress)
{
    const std::time_t now = CMailTime(2004, 6, 10, 12, 0, 0).GetTime();
    // Against a now of 10 June 12:00 these are 30 hours, 49 hours and some five years old. A span
    // of 1 takes in the first and leaves out the second, while a span of 0 sets no limit.
    const CMailTime hours30(2004, 6, 9, 6, 0, 0), hours49(2004, 6, 8, 11, 0, 0), years(1999, 1, 1, 0, 0, 0);
    const struct {
        const char* name;
        int span;
        std::string to;
        CMailTime date;
        std::string chosen;
        bool match;
    } cases[] = {
        {"span0Old", 0, "me@x.jp", years, "me@x.jp", true},
        {"span1At30h", 1, "me@x.jp", hours30, "me@x.jp", true},
        {"span1At49h", 1, "me@x.jp", hours49, "me@x.jp", false},
        {"angleOtherCase", 0, "\"Me\" <Me@X.JP>, other@x.jp", years, "me@x.jp", true},
        {"chosenWithName", 0, "me@x.jp", years, "Someone <ME@x.jp>", true},
        {"otherAddress", 0, "notme@x.jp", years, "me@x.jp", false},
        {"substringOnly", 0, "me@x.jp.example", years, "me@x.jp", false},
    };
    CProfile profile = Profile();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLoveLoveDlg dlg(profile);
        dlg.m_nSpan = c.span;
        dlg.m_strAddress = c.chosen;
        // Fixes the moment the span is counted back from, so the ages of the 2004 mails do not
        // depend on the day the test runs.
        dlg.m_now = now;
        EXPECT_EQ(dlg.IsMatch(FilterMail("from@x.jp", c.to, "", "s", "b", c.date)), c.match);
    }
}

TEST_F(MailFilterDlgsTest, FolderNameRefusesLettersNoFileNameMayHold)
{
    const std::string letters = "Unable to use following letters as folder name.\n\n\\ / : , ; * ? \" < > |";
    // If stored and message are both empty, as for the empty name, OK is refused without a message
    // box.
    const struct {
        const char* name;
        std::string stored;   // CP932, when accepted
        std::string message;  // when refused with a message
    } cases[] = {
        {"Work", "Work", ""},
        {"写真", "\x8E\xCA\x90\x5E", ""},
        {"a:b", "", letters},
        {"a/b", "", letters},
        {"x?", "", letters},
        {"", "", ""},
        {"Café", "", "é cannot be stored in this file."},
        {"Müller – 10 €", "", "ü – € cannot be stored in this file."},
        {"写真😀", "", "😀 cannot be stored in this file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMessageBoxScript boxes;
        CFolderNameDlg dlg;
        dlg.NameEdit()->setText(QString::fromUtf8(c.name));
        dlg.accept();
        EXPECT_EQ(dlg.result() == QDialog::Accepted, !c.stored.empty());
        if (!c.stored.empty()) {
            EXPECT_EQ(dlg.m_strName, c.stored);
        }
        ASSERT_EQ(boxes.asked().size(), c.message.empty() ? 0u : 1u);
        if (!c.message.empty()) {
            EXPECT_EQ(boxes.asked()[0].text, c.message);
        }
    }
}

} // namespace
