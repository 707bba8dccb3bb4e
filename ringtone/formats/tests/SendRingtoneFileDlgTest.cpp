// Dialog 271: picking the file to send and its title.
#include "ringtone/SendRingtoneFileDlg.h"

#include "core/FileUtil.h"
#include "ui/ControlId.h"
#include "ui/MessageBox.h"
#include "vxext/MyFileDialog.h"

#include <QtCore/QFile>

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

namespace {

// Which kinds the phone takes, and the exact filter string Browse must then ask for.
struct FilterCase {
    bool mp3, mmf;
    const char* filter;
};

class SendFileFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(SendFileFilter, OffersTheKindsThePhoneTakes) {
    CSendRingtoneFileDlg dlg;
    // Both flags are set before the click, since the filter is put together from them when Browse
    // is pressed.
    dlg.m_bMP3Allowed = GetParam().mp3;
    dlg.m_bMMFAllowed = GetParam().mmf;
    std::string asked;
    // Stands in for the file dialog: it notes the filter and answers as if the user had cancelled,
    // so no window opens.
    dlg.SetOpenFileFunction([&](QWidget*, const std::string& filter) -> std::optional<std::string> {
        asked = filter;
        return std::nullopt;
    });
    FindControl<QPushButton>(&dlg, CSendRingtoneFileDlg::IDC_BROWSE)->click();
    EXPECT_EQ(asked, GetParam().filter);
}

// A filter is a description and its patterns separated by '|', closed by "||". MIDI is offered
// only while MMF is not allowed, so with both flags set "*.mid" is missing.
INSTANTIATE_TEST_SUITE_P(Cases, SendFileFilter,
                         ::testing::Values(FilterCase{true, true, "MP3 Files & MMF Files (*.mp3;*.mmf)|*.mp3;*.mmf||"},
                                           FilterCase{true, false, "Midi & MP3 Files (*.mid;*.mp3)|*.mid;*.mp3||"},
                                           FilterCase{false, true, "MMF Files (*.mmf)|*.mmf||"},
                                           FilterCase{false, false, "Midi Files (*.mid)|*.mid||"}));

TEST(SendFileKind, ByExtensionWithoutCase) {
    // Only the last extension of the file name counts: "e.mp3.mid" is MIDI, and the dot in the
    // folder "/m.mp3" is ignored. A name without an extension gives 0, the same as MIDI.
    const std::pair<const char*, int> cases[] = {
        {"/m/a.mp3", 1}, {"/m/a.MP3", 1}, {"/m/b.mmf", 2}, {"/m/b.Mmf", 2},
        {"/m/c.mid", 0}, {"/m/d", 0},     {"/m/e.mp3.mid", 0}, {"/m.mp3/f", 0},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(CSendRingtoneFileDlg::KindOfPath(path), kind) << path;
}

// Holds one open dialog per test with its Send button and its title and path edits looked up by
// control id.
class SendFileDialog : public ::testing::Test {
protected:
    void SetUp() override {
        m_dlg.setWindowTitle(QStringLiteral("Send Ringtone File"));
        m_dlg.show();
        m_send = FindControl<QPushButton>(&m_dlg, CSendRingtoneFileDlg::IDC_SEND);
        m_title = FindControl<QLineEdit>(&m_dlg, CSendRingtoneFileDlg::IDC_TITLE);
        m_path = FindControl<QLineEdit>(&m_dlg, CSendRingtoneFileDlg::IDC_PATH);
        // A failure here is fatal in SetUp, so the test body, which uses these pointers unchecked,
        // does not run.
        ASSERT_TRUE(m_send && m_title && m_path);
    }
    // Presses Browse with a fixed answer, nullopt meaning cancelled. The path is captured by value
    // because the dialog keeps the function after this call has returned.
    void Choose(std::optional<std::string> path) {
        m_dlg.SetOpenFileFunction([path](QWidget*, const std::string&) { return path; });
        FindControl<QPushButton>(&m_dlg, CSendRingtoneFileDlg::IDC_BROWSE)->click();
    }

    CSendRingtoneFileDlg m_dlg;
    QPushButton* m_send = nullptr;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_path = nullptr;
};

TEST_F(SendFileDialog, StartsWithNothingToSend) {
    EXPECT_FALSE(m_send->isEnabled());
    EXPECT_FALSE(m_title->isEnabled());
    // Cancelling must leave the dialog as it opened, with Send disabled and no path.
    Choose(std::nullopt);  // cancelled
    EXPECT_FALSE(m_send->isEnabled());
    EXPECT_TRUE(m_path->text().isEmpty());
}

TEST_F(SendFileDialog, ChosenFileFillsPathTitleAndKind) {
    Choose("/music/My Tune.MMF");
    EXPECT_EQ(m_path->text(), QStringLiteral("/music/My Tune.MMF"));
    // The title is proposed from the file name without folder or extension; the user may then
    // change it.
    EXPECT_EQ(m_title->text(), QStringLiteral("My Tune"));
    EXPECT_TRUE(m_title->isEnabled());
    EXPECT_TRUE(m_send->isEnabled());
    m_title->setText(QString::fromUtf8("Tune \u30C6"));
    m_send->click();
    EXPECT_EQ(m_dlg.result(), QDialog::Accepted);
    EXPECT_EQ(m_dlg.GetPath(), "/music/My Tune.MMF");
    // The edit holds Unicode, while GetTitle returns CP932: U+30C6 becomes the two bytes 83 65.
    EXPECT_EQ(m_dlg.GetTitle(), "Tune \x83\x65");  // CP932
    EXPECT_EQ(m_dlg.GetKind(), CSendRingtoneFileDlg::kindMmf);
}

// A title the phone cannot hold, as a file's name gives it, is refused at Send naming the
// characters; the dialog stays open until the user mends it.
TEST_F(SendFileDialog, TitleThePhoneCannotHoldIsRefusedNamingTheCharacters) {
    struct Case {
        const char* file;     // UTF-8
        const char* refusal;  // UTF-8
    };
    // The refusal lists just the characters CP932 lacks, in order and separated by blanks, so the
    // second case names two and none of its plain letters. The literal in the third case is split
    // because the '2' would otherwise be read as part of the hex escape.
    const Case cases[] = {
        {"/music/F\xC3\xBCr Elise.mid", "\xC3\xBC cannot be stored in this file."},
        {"/music/Caf\xC3\xA9 \xE2\x82\xAC.mid", "\xC3\xA9 \xE2\x82\xAC cannot be stored in this file."},
        {"/music/1\xE2\x80\x93" "2.mid", "\xE2\x80\x93 cannot be stored in this file."},
        {"/music/\xF0\x9F\x98\x80.mid", "\xF0\x9F\x98\x80 cannot be stored in this file."},
    };
    for (const Case& c : cases) {
        // A new script for each case, so the count of boxes below starts at zero. It must exist
        // before Send is clicked, as the click raises the box.
        CMessageBoxScript boxes;
        // Turns the UTF-8 name into the file system's encoding, the form in which a path arrives
        // from a file dialog.
        Choose(QFile::encodeName(QString::fromUtf8(c.file)).toStdString());
        m_send->click();
        EXPECT_NE(m_dlg.result(), QDialog::Accepted) << c.file;
        EXPECT_TRUE(m_dlg.isVisible()) << c.file;
        ASSERT_EQ(boxes.asked().size(), 1u) << c.file;
        // The text has to travel as UTF-8, since the characters it names do not exist in CP932.
        EXPECT_TRUE(boxes.asked()[0].utf8);
        EXPECT_EQ(boxes.asked()[0].text, c.refusal);
        EXPECT_TRUE(m_dlg.GetTitle().empty());
    }
    // A Japanese character is accepted, so the rule is what CP932 can hold, not plain ASCII.
    m_title->setText(QString::fromUtf8("\xE3\x83\x86 Fur Elise"));
    m_send->click();
    EXPECT_EQ(m_dlg.result(), QDialog::Accepted);
    EXPECT_EQ(m_dlg.GetTitle(), "\x83\x65 Fur Elise");  // CP932
}

TEST_F(SendFileDialog, FileWithoutTitleLeavesTheTitleEditDisabled) {
    // Nothing stands before the extension, so there is no title to offer. Sending is still
    // possible and the kind still comes from ".mid".
    Choose("/music/.mid");
    EXPECT_TRUE(m_title->text().isEmpty());
    EXPECT_FALSE(m_title->isEnabled());
    EXPECT_TRUE(m_send->isEnabled());
    EXPECT_EQ(m_dlg.GetKind(), CSendRingtoneFileDlg::kindMidi);
}

TEST_F(SendFileDialog, ExitCancels) {
    Choose("/music/a.mp3");
    FindControl<QPushButton>(&m_dlg, CSendRingtoneFileDlg::IDC_EXIT)->click();
    EXPECT_EQ(m_dlg.result(), QDialog::Rejected);
    // The path is empty although a file had been chosen, so a caller cannot pick it up after Exit.
    EXPECT_TRUE(m_dlg.GetPath().empty());
}

// Browse asks the program's file dialog for an existing file of the offered kinds; it starts in
// the documents folder (or home), not in the working folder.
TEST_F(SendFileDialog, BrowseUsesTheProgramsFileDialog) {
    // Answers the program's file dialog without showing it and keeps the requests for the checks
    // below.
    struct Script : IFileDialogScript {
        std::optional<std::string> Answer(const CMyFileDialog::Request& r) override {
            requests.push_back(r);
            return std::string("/music/\xE6\x9B\xB2.mmf");
        }
        std::vector<CMyFileDialog::Request> requests;
    } script;
    // A real file dialog is noted where it starts and closed.
    QString shownIn;
    // A modal dialog blocks the click that opened it, so the timer works from inside its event
    // loop: every 50 ms it looks for an open QFileDialog, notes its folder and rejects it. Without
    // it the second half of the test would hang.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&shownIn] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            shownIn = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    closer.start(50);
    IFileDialogScript* previous = IFileDialogScript::Install(&script);
    FindControl<QPushButton>(&m_dlg, CSendRingtoneFileDlg::IDC_BROWSE)->click();
    // The former script goes back before the second click, which is meant to reach the real
    // dialog.
    IFileDialogScript::Install(previous);
    EXPECT_EQ(script.requests.size(), 1u);
    // A loop rather than an index, so an empty list fails the count above without reading past its
    // end.
    for (const CMyFileDialog::Request& r : script.requests) {
        EXPECT_TRUE(r.open);
        EXPECT_TRUE(r.flags & CMyFileDialog::OFN_FILEMUSTEXIST);
        EXPECT_EQ(r.filter, m_dlg.BrowseFilter());
        EXPECT_EQ(m_path->text(), QString::fromUtf8("/music/\u66F2.mmf"));
    }

    // The dialog itself, shown from another working folder.
    CVxTempFolder work("~VxSendFile");
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(work.GetPath())));
    // Drops anything noted in the first half, so a folder found afterwards comes from the click
    // below.
    shownIn.clear();
    FindControl<QPushButton>(&m_dlg, CSendRingtoneFileDlg::IDC_BROWSE)->click();
    // Restored ahead of the checks, since the folder belongs to a temporary object and later tests
    // share the process's working folder.
    QDir::setCurrent(before);
    // An empty string would mean that no dialog came up, and the comparison below would then pass
    // for nothing.
    EXPECT_FALSE(shownIn.isEmpty());
    EXPECT_NE(shownIn, QString::fromStdString(work.GetPath()));
}

} // namespace
