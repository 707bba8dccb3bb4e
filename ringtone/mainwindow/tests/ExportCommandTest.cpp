// File > Export: the save dialog of each command, the file holding exactly its writer's output,
// playback, declined questions and failures that leave an existing file whole.
#include "MainWindowFixture.h"

#include "core/CodePage.h"
#include "core/File.h"
#include "core/FileUtil.h"
#include "ringtone/KwsFormat.h"
#include "ringtone/MelodyText.h"
#include "ringtone/MfiWriter.h"
#include "ringtone/MidiBuilder.h"
#include "ringtone/Rtttl.h"
#include "ringtone/SmafExporter.h"
#include "ringtone/SmafSettingDlg.h"
#include "ringtone/Song.h"
#include "vxext/MyFileDialog.h"
#include "vxtest/DataDir.h"

#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>

#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

using namespace mwtest;

namespace exporttest {

// Runs File > Export commands by id through a window made by the fixture, with save dialogs
// answered from m_dialogs.saveAnswers and message boxes recorded in m_boxes. The parameterised
// tests take one row of kExportCases at a time; the row's expected function calls the writer
// directly on a clone of the song, and its bytes are the measure for the file the command left.
// SMAF, id 32837, opens a settings dialog first, so AnswerSmafSettings has to be called before
// ExecuteCommand, and the SmafAnswer it fills feeds the expected bytes. The ExportRulesTest cases
// build their songs note by note to reach the questions, failures and track rules that the table
// does not cover.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    // A path that cannot be opened gives an empty vector and no error, so a test that needs the
    // file to exist must check for emptiness or call FileExists as well.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The SMAF settings the dialog was left with, or nullopt when it was cancelled.
struct SmafAnswer {
    // Set only once the callback has found the settings dialog, so tests can compare it with the
    // command id to show that the dialog came up for SMAF and for no other export.
    bool shown = false;
    // After a cancel this and fourOp keep their zero initial values, because the callback returns
    // before it reads the dialog.
    uint32_t copyStatus = 0;
    std::array<uint8_t, 16> fourOp{};
};

// Answers the Set SMAF dialog once it is up.
void AnswerSmafSettings(bool ok, SmafAnswer& answer)
{
    // ExecuteCommand blocks in the dialog's own event loop, so the answer is queued beforehand and
    // runs when that loop first turns. The callback keeps a reference to answer, which therefore
    // has to live until the command has returned.
    QTimer::singleShot(0, [ok, &answer] {
        auto* dlg = dynamic_cast<CSmafSettingDlg*>(QApplication::activeModalWidget());
        // A fatal assertion here leaves only the callback, not the test. The test goes on with
        // shown still false.
        ASSERT_NE(dlg, nullptr);
        answer.shown = true;
        if (!ok) {
            dlg->reject();
            return;
        }
        // The call goes through QDialog, where accept() is public. It is virtual, so an override
        // in the settings dialog still runs.
        static_cast<QDialog*>(dlg)->accept();
        // Read after accept(), so that these are the values the dialog was left with on OK. The
        // modal loop ends only after this callback returns, so the dialog still exists here.
        answer.copyStatus = dlg->m_dwCopyStatus;
        answer.fourOp = dlg->m_abFourOp;
    });
}

// Copies the characters one for one without a terminator, so that a string can be compared with
// FileBytes or returned as a text writer's output.
std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

// One export command with what its save dialog must show and how to produce the bytes it must
// write. Tests read the rows as constants, and expected gets the song by non-const reference, so
// callers hand it a clone.
struct ExportCase {
    const char* name;
    unsigned id;
    const char* filter;
    // Compared with the dialog's value case for case: the iMelody, eMelody and KWS rows use
    // capitals, the others small letters.
    const char* defaultExt;
    // When true, the dialog starts with the song's path under the export's extension. When false
    // it starts with an empty name, even if the song has a file.
    bool proposesSongPath;
    // True for the MIDI and SMAF rows. Playback running before the command must then be off after
    // it, while in the other rows it must still be running.
    bool stopsPlayback;
    // The writer's own output for the song (SMAF with the dialog's settings).
    std::function<std::vector<uint8_t>(CSong&, const SmafAnswer&)> expected;
};

// Runs a writer against a memory file and returns what it wrote, so the expected bytes never
// depend on the disk or on the command under test.
std::vector<uint8_t> MemWrite(const std::function<void(CFile&)>& write)
{
    CMemFile file;
    write(file);
    return file.Data();
}

// The order of the fields is name, command id, filter, extension, proposesSongPath, stopsPlayback
// and the writer. The two MFi rows differ only in the version handed to CMfiWriter, and the two
// MIDI rows in the writer class.
const ExportCase kExportCases[] = {
    {"Mfi1", 32833, "MFi ver 1 Format(*.mld)|*.mld||", "mld", true, false,
     [](CSong& s, const SmafAnswer&) { return MemWrite([&](CFile& f) { CMfiWriter(&s, 1, false).Write(f); }); }},
    {"Mfi2", 32834, "MFi ver 2 Format(*.mld)|*.mld||", "mld", true, false,
     [](CSong& s, const SmafAnswer&) { return MemWrite([&](CFile& f) { CMfiWriter(&s, 2, false).Write(f); }); }},
    {"Midi0", 32835, "MIDI Format0 (*.mid)|*.mid||", "mid", true, true,
     [](CSong& s, const SmafAnswer&) { return MemWrite([&](CFile& f) { CSmfFormat0Writer(&s).Write(f); }); }},
    {"Midi1", 32836, "MIDI Format1 (*.mid)|*.mid||", "mid", true, true,
     [](CSong& s, const SmafAnswer&) { return MemWrite([&](CFile& f) { CSmfFormat1Writer(&s).Write(f); }); }},
    {"Smaf", 32837, "SMAF MA2 (*.mmf)|*.mmf||", "mmf", true, true,
     [](CSong& s, const SmafAnswer& a) {
         // The copy status and the 16 bytes come from the dialog the command showed, so this can
         // only be evaluated after the command has run and filled the SmafAnswer.
         return MemWrite([&](CFile& f) { CSmafExporter(&s, a.copyStatus, a.fourOp.data()).Write(f); });
     }},
    {"Rtttl", 32842, "RTTL file (*.txt)|*.txt||", "txt", false, false,
     [](CSong& s, const SmafAnswer&) { return MemWrite([&](CFile& f) { CRtttlWriter(&s, 0).Save(f); }); }},
    {"IMelody", 32852, "iMelody Format (*.IMY)|*.IMY||", "IMY", false, false,
     [](CSong& s, const SmafAnswer&) {
         // The melody text formats write into a string rather than a CFile, so they bypass
         // MemWrite and Text turns their result into bytes.
         std::string t;
         CIMelodyFormat().Write(s, t);
         return Text(t);
     }},
    {"EMelody", 32853, "eMelody Format (*.EMY)|*.EMY||", "EMY", false, false,
     [](CSong& s, const SmafAnswer&) {
         std::string t;
         CEMelodyFormat().Write(s, t);
         return Text(t);
     }},
    {"Kws", 32854, "Kyocera KWS Format (*.KWS)|*.KWS||", "KWS", false, false,
     [](CSong& s, const SmafAnswer&) {
         std::vector<uint8_t> image;
         CKwsFormat::Write(s, image);
         return image;
     }},
};

class ExportTest : public MainWindowTest, public testing::WithParamInterface<ExportCase> {
protected:
    // Makes an initialised window without showing it and loads the song at the given path. An
    // empty path leaves the new, untitled song in place.
    std::unique_ptr<CRingtoneComposerDlg> WindowWithSong(const std::string& song)
    {
        auto dlg = MakeWindow();
        dlg->OnInitDialog();
        if (!song.empty()) {
            // EXPECT rather than ASSERT, because a fatal assertion returns without a value and
            // this method has to return the window.
            EXPECT_TRUE(dlg->OpenSongFile(song, false));
        }
        return dlg;
    }
};

TEST_P(ExportTest, SavedSongExportsTheWritersBytesUnderTheTableDialog)
{
    const ExportCase& c = GetParam();
    // A Japanese file name: the path goes to the dialog and back as local bytes.
    const std::string song = WriteSong("\xe6\x9b\xb2.vxm", "Tune", 5);
    auto dlg = WindowWithSong(song);
    // Started before the command so that the stopsPlayback check below has something to stop.
    // Without the ASSERT, a player that never started would look like one the export had stopped.
    dlg->Editor().Play(false);
    const bool playing = dlg->Editor().IsPlaying();
    ASSERT_TRUE(playing);

    const std::vector<uint8_t> songBytes = FileBytes(song);
    const std::string target = Path(std::string("out.") + c.defaultExt);
    m_dialogs.saveAnswers.push_back(target);
    SmafAnswer smaf;
    if (c.id == 32837)
        AnswerSmafSettings(true, smaf);
    // Taken before the command, so that the expected bytes come from the song as it stood and not
    // from one the export may have changed.
    const std::unique_ptr<CSong> before = dlg->Editor().Song().Clone();
    ASSERT_TRUE(dlg->ExecuteCommand(c.id));

    ASSERT_EQ(m_dialogs.saveAsked.size(), 1u);
    EXPECT_EQ(m_dialogs.saveAsked[0].filter, c.filter);
    EXPECT_EQ(m_dialogs.saveAsked[0].defaultExt, c.defaultExt);
    // The song's path with the export's extension, never the song file itself.
    EXPECT_EQ(m_dialogs.saveAsked[0].initialName,
              c.proposesSongPath ? Path(std::string("\xe6\x9b\xb2.") + c.defaultExt) : "");
    EXPECT_EQ(FileBytes(song), songBytes);
    // The settings dialog must have come up for the SMAF row and for no other one.
    EXPECT_EQ(smaf.shown, c.id == 32837);
    if (playing) {
        // For Midi0, stopsPlayback is true, so IsPlaying() must be false here; for Mfi1 it is
        // false and the song must still be playing.
        EXPECT_EQ(dlg->Editor().IsPlaying(), !c.stopsPlayback);
    }
    dlg->Editor().StopPlayback();
    EXPECT_TRUE(m_boxes.Texts().empty());

    const std::unique_ptr<CSong> copy = before->Clone();
    const std::vector<uint8_t> expected = c.expected(*copy, smaf);
    // FileBytes returns an empty vector for a file that is not there, so an empty expectation
    // would match an export that wrote nothing.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(FileBytes(target), expected);
    // Exporting is not saving, but it is no edit either: a song that was unmodified when loaded
    // must stay so.
    EXPECT_FALSE(dlg->Editor().IsModified());
}

TEST_P(ExportTest, UntitledSongProposesNoNameAndCancelWritesNothing)
{
    const ExportCase& c = GetParam();
    auto dlg = WindowWithSong({});
    // The note gets the command past the check for a song without melody, which would end it with
    // a message before the save dialog.
    dlg->OnKeyboardKey(60);
    SmafAnswer smaf;
    if (c.id == 32837)
        AnswerSmafSettings(true, smaf);
    ASSERT_TRUE(dlg->ExecuteCommand(c.id));  // the empty queue cancels the dialog
    ASSERT_EQ(m_dialogs.saveAsked.size(), 1u);
    // Holds for the rows with proposesSongPath too: with no song path there is nothing to derive a
    // name from.
    EXPECT_EQ(m_dialogs.saveAsked[0].initialName, "");
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_P(ExportTest, UnwritableTargetShowsTheMessageAndLeavesNoFile)
{
    const ExportCase& c = GetParam();
    auto dlg = WindowWithSong(WriteSong("a.vxm", "A"));
    // The folder "missing" is never created, so opening the target fails with the system's "No
    // such file or directory", which the message has to carry after the path.
    const std::string target = Path("missing/out.bin");
    m_dialogs.saveAnswers.push_back(target);
    SmafAnswer smaf;
    if (c.id == 32837)
        AnswerSmafSettings(true, smaf);
    dlg->ExecuteCommand(c.id);
    // The whole list is compared, so a second message about the same failure would fail the test
    // as well.
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"Failed to open file.\n\n" + target + ": No such file or directory"});
    EXPECT_FALSE(vxfs::FileExists(target));
}

// One Enter and one Yes must not turn the song into an export: its own path is refused with a
// message and the dialog asks again.
TEST_P(ExportTest, TheOpenSongsOwnPathIsRefusedAndAskedAgain)
{
    const ExportCase& c = GetParam();
    const std::string song = WriteSong("\xe6\x9b\xb2.vxm", "Tune", 5);
    const std::vector<uint8_t> songBytes = FileBytes(song);
    auto dlg = WindowWithSong(song);
    const std::string target = Path(std::string("out.") + c.defaultExt);
    // The answers are used in order: the song's path, the same file through "./", then a target
    // that is allowed. Comparing the paths as plain strings would catch the first and let the
    // second overwrite the song.
    m_dialogs.saveAnswers.push_back(song);
    m_dialogs.saveAnswers.push_back(Path("./\xe6\x9b\xb2.vxm"));  // the same file by another spelling
    m_dialogs.saveAnswers.push_back(target);
    SmafAnswer smaf;
    if (c.id == 32837)
        AnswerSmafSettings(true, smaf);
    ASSERT_TRUE(dlg->ExecuteCommand(c.id));

    // Two refused answers and one accepted make three dialogs and two messages. A refusal must
    // neither end the command nor use up more than one answer.
    ASSERT_EQ(m_dialogs.saveAsked.size(), 3u);
    // A refusal must not change the proposal: the second dialog starts with the same name as the
    // first.
    EXPECT_EQ(m_dialogs.saveAsked[1].initialName, m_dialogs.saveAsked[0].initialName);
    ASSERT_EQ(m_boxes.Texts().size(), 2u);
    for (const std::string& text : m_boxes.Texts()) {
        EXPECT_NE(text.find("This is the file of the open song"), std::string::npos) << text;
        EXPECT_NE(text.find("\xe6\x9b\xb2.vxm"), std::string::npos) << text;  // the name as spelled
    }
    EXPECT_EQ(FileBytes(song), songBytes);
    EXPECT_FALSE(FileBytes(target).empty());
}

// The real save dialog's naming, answered through the dialog script: the typed name gets the
// chosen filter's extension and the file holds the export's format.
class ScriptedExportName final : public IFileDialogScript {
public:
    // Keeps every request so the test can check what the dialog was asked for, and answers with
    // the path in typed, which has to be set before the command runs.
    std::optional<Choice> Choose(const CMyFileDialog::Request& request) override
    {
        asked.push_back(request);
        return Choice{typed, 0};
    }
    std::string typed;
    std::vector<CMyFileDialog::Request> asked;
};

TEST_P(ExportTest, TypedNameGetsTheChosenFiltersExtension)
{
    const ExportCase& c = GetParam();
    // With the fixture's dialogs taken away, the request goes on to the installed
    // IFileDialogScript instead of being answered from m_dialogs, so the naming of the typed file
    // takes part in the test.
    MainWindowServices::Current().fileDialogs = nullptr;
    ScriptedExportName script;
    // Install hands back the script that was there before. It is put back after the loop, because
    // this one is a local object that ends with the test.
    IFileDialogScript* const previous = IFileDialogScript::Install(&script);
    struct Row {
        std::string typed;
        std::string written;
    };
    const std::string ext = c.defaultExt;
    // For the "mld" extension, "p2" becomes "p2.mld" and "dot." becomes "dot.mld" with a single
    // dot. For "IMY" the typed "Up.imy" is kept as it is, since the extension is compared without
    // regard to case.
    const Row rows[] = {
        {"p2", "p2." + ext},
        {"\xe6\x9b\xb2", "\xe6\x9b\xb2." + ext},  // Japanese
        {"Up." + QString::fromStdString(ext).toLower().toStdString(),
         "Up." + QString::fromStdString(ext).toLower().toStdString()},  // its own extension in other case
        {"dot.", "dot." + ext},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        auto dlg = WindowWithSong(WriteSong("a.vxm", "A", 5));
        script.typed = Path(r.typed);
        // Emptied for each row, so that a size of 1 after the command counts this row's dialog
        // alone.
        script.asked.clear();
        SmafAnswer smaf;
        if (c.id == 32837)
            AnswerSmafSettings(true, smaf);
        const std::unique_ptr<CSong> before = dlg->Editor().Song().Clone();
        ASSERT_TRUE(dlg->ExecuteCommand(c.id));
        ASSERT_EQ(script.asked.size(), 1u);
        EXPECT_FALSE(script.asked[0].open);
        EXPECT_EQ(script.asked[0].filter, c.filter);
        EXPECT_EQ(script.asked[0].fileName, c.proposesSongPath ? Path("a." + ext) : "");
        const std::unique_ptr<CSong> copy = before->Clone();
        EXPECT_EQ(FileBytes(Path(r.written)), c.expected(*copy, smaf));
        // The name without its extension must not appear as a second file. Where the typed name
        // already has the extension both names are the same file, so the check is left out.
        if (r.typed != r.written) {
            EXPECT_FALSE(vxfs::FileExists(Path(r.typed)));
        }
    }
    IFileDialogScript::Install(previous);
}

// On the screen's save dialog, the open song's own file is refused as soon as it is chosen,
// before the dialog would ask whether to replace the existing file; the dialog stays open and
// the next name is written.
TEST_P(ExportTest, TheSongsOwnFileIsRefusedBeforeTheReplaceQuestion)
{
    const ExportCase& c = GetParam();
    // Here no script is installed either, so a real QFileDialog comes up and the timer below has
    // to work it.
    MainWindowServices::Current().fileDialogs = nullptr;
    {
        const unsigned id = c.id;
        const std::string song = WriteSong("\xe6\x9b\xb2.vxm", "Tune", 5);
        const std::vector<uint8_t> songBytes = FileBytes(song);
        auto dlg = WindowWithSong(song);
        const std::string target = Path(std::string("other.") + c.defaultExt);
        std::vector<std::string> seen;  // windows that came up, in order
        // Counts the names typed so far: at 0 the song's own path is typed, at 1 the allowed
        // target, and above 1 the dialog is given up.
        int step = 0;
        QTimer driver;
        // Runs every 20 ms inside whichever modal loop is active and looks at the top dialog. It
        // has to be connected and started before ExecuteCommand, which does not return until the
        // dialogs are closed.
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // No question is expected. One that comes is recorded and declined, so the comparison
            // of seen fails instead of the test waiting for an answer.
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                seen.push_back("question: " + box->text().toStdString());
                if (QAbstractButton* no = box->button(QMessageBox::No))
                    no->click();
                else
                    box->reject();
                return;
            }
            auto* files = qobject_cast<QFileDialog*>(modal);
            // Other modal windows, such as the SMAF settings, are left alone; AnswerSmafSettings
            // deals with that one.
            if (!files)
                return;
            // One entry for each tick that finds the dialog open. The first types the song's path
            // and is refused, the second types the target and closes the dialog, so exactly two
            // entries are expected.
            seen.push_back("file dialog");
            if (step > 1) {
                static_cast<QDialog*>(files)->reject();  // it should have closed
                return;
            }
            // Typed into the name box, as a user does.
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            // The paths are kept as file system bytes, and decodeName turns them into the text a
            // user would see in the name box.
            name->setText(QFile::decodeName(QByteArray::fromStdString(step == 0 ? song : target)));
            ++step;
            // The dialog's own accept, as its Save button, once this handler has returned (a
            // question it asks runs its own loop).
            QMetaObject::invokeMethod(files, [files] { static_cast<QDialog*>(files)->accept(); }, Qt::QueuedConnection);
        });
        driver.start(20);
        SmafAnswer smaf;
        if (id == 32837)
            AnswerSmafSettings(true, smaf);
        const size_t boxes = m_boxes.Texts().size();
        ASSERT_TRUE(dlg->ExecuteCommand(id));
        driver.stop();
        // The song's file exists, so a dialog that asked about replacing it first would have put a
        // "question: " entry between these two.
        EXPECT_EQ(seen, (std::vector<std::string>{"file dialog", "file dialog"}));
        ASSERT_EQ(m_boxes.Texts().size(), boxes + 1);
        EXPECT_NE(m_boxes.Texts().back().find("This is the file of the open song"), std::string::npos);
        EXPECT_EQ(FileBytes(song), songBytes);
        EXPECT_FALSE(FileBytes(target).empty());
    }
}

// The row names become test name suffixes, so GoogleTest needs them to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Commands, ExportTest, testing::ValuesIn(kExportCases),
                         [](const testing::TestParamInfo<ExportCase>& info) { return std::string(info.param.name); });

using ExportRulesTest = MainWindowTest;

// The settings come before the save dialog, and their Cancel ends the command: saveAsked stays
// empty and no message follows. The note entered first keeps the command from ending earlier for
// want of a melody.
TEST_F(ExportRulesTest, CancelInSetSmafShowsNoFileDialog)
{
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    dlg->OnKeyboardKey(60);
    SmafAnswer smaf;
    AnswerSmafSettings(false, smaf);
    dlg->ExecuteCommand(32837);
    EXPECT_TRUE(smaf.shown);
    EXPECT_TRUE(m_dialogs.saveAsked.empty());
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// Declined writer questions write nothing and show nothing; an existing file stays whole.
TEST_F(ExportRulesTest, DeclinedQuestionsLeaveTheExistingFileWhole)
{
    struct Declined {
        const char* name;
        unsigned id;
        // Builds the song that makes the writer ask. It works on the window's editor, after
        // OnInitDialog has set up a new song.
        std::function<void(CScoreEditor&)> make;
    };
    const Declined cases[] = {
        // A note below MFi 1's range raises a warning.
        {"Mfi1LowNote", 32833, [](CScoreEditor& e) { e.InsertNote(40); }},
        // Seventeen melodic tracks leave one without a SMAF channel.
        {"SmafTooManyTracks", 32837,
         [](CScoreEditor& e) {
             e.InsertNote(60);
             // The first track and sixteen added ones make seventeen, with keys 60 to 76. AddTrack
             // also moves the cursor's track, so each note lands on the track just added.
             for (int i = 1; i < 17; ++i) {
                 ASSERT_TRUE(e.AddTrack(0, 100, {}));
                 e.InsertNote(60 + i);
             }
         }},
    };
    for (const Declined& c : cases) {
        SCOPED_TRACE(c.name);
        auto dlg = MakeWindow();
        dlg->OnInitDialog();
        c.make(dlg->Editor());
        const std::string target = Path(std::string(c.name) + ".out");
        { std::ofstream(target) << "old contents"; }
        m_dialogs.saveAnswers.push_back(target);
        SmafAnswer smaf;
        if (c.id == 32837)
            AnswerSmafSettings(true, smaf);
        // The question is answered from this queue while the command runs, so No has to be there
        // beforehand.
        m_boxes.Queue(IDNO);
        const size_t asked = m_boxes.asked().size();
        dlg->ExecuteCommand(c.id);
        ASSERT_EQ(m_boxes.asked().size(), asked + 1);  // the question only
        // The low four bits of a message box type select its buttons. The mask drops the icon
        // bits, so the check holds whichever icon the question uses.
        EXPECT_EQ(m_boxes.asked().back().type & 0xF, unsigned(MB_YESNO));
        // Opening the target for writing before the question is answered would already have
        // emptied it.
        EXPECT_EQ(FileBytes(target), Text("old contents"));
    }
}

// A writer failure (an audio track without WAVE files) reports and keeps the old file.
TEST_F(ExportRulesTest, WriterFailureLeavesTheExistingFileWhole)
{
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    // The only track becomes an audio track, and the note on it refers to no WAVE file. The song
    // passes the melody check for SMAF and fails later, in the writer.
    dlg->Editor().SetTrackProperties(CTrack::kAudioTrack, 100, {});
    dlg->Editor().InsertNote(60);
    const std::string target = Path("keep.mmf");
    { std::ofstream(target) << "old contents"; }
    m_dialogs.saveAnswers.push_back(target);
    SmafAnswer smaf;
    AnswerSmafSettings(true, smaf);
    dlg->ExecuteCommand(32837);
    ASSERT_FALSE(m_boxes.Texts().empty());
    // Only the last message is compared, since this failure may follow other messages.
    EXPECT_EQ(m_boxes.Texts().back(), "Failed to open file.\n\n" + target + ": the song cannot be written in this format");
    EXPECT_EQ(FileBytes(target), Text("old contents"));
}

// The track an export writes holds no melody note: the user is told, in one message, and no
// file is asked for or written (an audio track's notes are WAVE entries, not pitches). MIDI and
// SMAF take every track; an audio track without WAVE entries gives MIDI no note and SMAF its
// own error after the dialog.
TEST_F(ExportRulesTest, NoMelodyToExportIsSaidAndNothingIsWritten)
{
    const auto audioOnly = [](CScoreEditor& e) {
        e.SetTrackProperties(CTrack::kAudioTrack, 100, {});
        e.InsertNote(60);
        e.InsertNote(62);
    };
    const auto restsOnly = [](CScoreEditor& e) { e.InsertNote(CNote::kRest); };
    // AddTrack makes the new track current, so note 64 goes there and track 0 stays audio. That
    // separates exports that write the first track, the current one or all of them.
    const auto audioThenMelody = [&](CScoreEditor& e) {
        audioOnly(e);
        ASSERT_TRUE(e.AddTrack(0, 100, {}));
        e.InsertNote(64);
    };
    const auto percussionOnly = [](CScoreEditor& e) {
        e.SetTrackProperties(CTrack::kPercussion, 100, {});
        e.InsertNote(36);
    };
    // Keys the SMAF export drops (above 91 on the drum track), then one it keeps.
    const auto percussionAboveSmafKeys = [](CScoreEditor& e) {
        // Five notes, keys 92 to 96, all above the limit. SMAF is then left with nothing to write,
        // while the MIDI row with the same song still gets its file.
        e.SetTrackProperties(CTrack::kPercussion, 100, {});
        for (int32_t key = 92; key <= 96; ++key)
            e.InsertNote(key);
    };
    const auto percussionOneSmafKey = [&](CScoreEditor& e) {
        percussionAboveSmafKeys(e);
        // 91 is the highest key SMAF keeps, so this one note is enough to bring up the save
        // dialog.
        e.InsertNote(91);
    };
    const auto empty = [](CScoreEditor&) {};
    const auto restTracks = [](CScoreEditor& e) {
        e.InsertNote(CNote::kRest);
        ASSERT_TRUE(e.AddTrack(CTrack::kPercussion, 100, {}));
        e.InsertNote(CNote::kRest);
    };
    const auto oneNote = [](CScoreEditor& e) { e.InsertNote(60); };
    struct Case {
        const char* name;
        unsigned id;
        std::function<void(CScoreEditor&)> make;
        bool told;  // else the save dialog comes up
    };
    // The same song can fall on either side: audioThenMelody is told for KWS, which looks at the
    // first track, but not for RTTTL, which takes the current one, nor for MFi 2. A percussion
    // track counts as melody for MFi 2 and not for MFi 1.
    const Case cases[] = {
        {"Mfi1AudioOnly", 32833, audioOnly, true},
        {"Mfi2AudioOnly", 32834, audioOnly, true},
        {"RtttlAudioOnly", 32842, audioOnly, true},
        {"IMelodyAudioOnly", 32852, audioOnly, true},
        {"EMelodyAudioOnly", 32853, audioOnly, true},
        {"KwsAudioOnly", 32854, audioOnly, true},
        {"IMelodyRestsOnly", 32852, restsOnly, true},
        {"KwsAudioFirst", 32854, audioThenMelody, true},
        {"Mfi2MelodySecond", 32834, audioThenMelody, false},
        {"RtttlCurrentMelody", 32842, audioThenMelody, false},
        {"Mfi1PercussionOnly", 32833, percussionOnly, true},
        {"Mfi2Percussion", 32834, percussionOnly, false},
        {"Smf0Empty", 32835, empty, true},
        {"Smf0RestsOnly", 32835, restTracks, true},
        {"Smf0OneNote", 32835, oneNote, false},
        {"Smf0AudioOnly", 32835, audioOnly, true},
        {"Smf0Percussion", 32835, percussionOnly, false},
        {"Smf1Empty", 32836, empty, true},
        {"Smf1RestsOnly", 32836, restTracks, true},
        {"Smf1OneNote", 32836, oneNote, false},
        {"Smf1AudioOnly", 32836, audioOnly, true},
        {"SmafEmpty", 32837, empty, true},
        {"SmafRestsOnly", 32837, restTracks, true},
        {"SmafOneNote", 32837, oneNote, false},
        {"SmafAudioOnly", 32837, audioOnly, false},
        {"SmafPercussionAboveItsKeys", 32837, percussionAboveSmafKeys, true},
        {"SmafPercussionOneKeyKept", 32837, percussionOneSmafKey, false},
        {"Smf0PercussionAboveSmafKeys", 32835, percussionAboveSmafKeys, false},
    };
    // A dialog that should not have come is closed, so that its row fails instead of waiting.
    QTimer closeStray;
    QObject::connect(&closeStray, &QTimer::timeout, [] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            modal->reject();
    });
    closeStray.start(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dlg = MakeWindow();
        dlg->OnInitDialog();
        c.make(dlg->Editor());
        const std::string target = Path(std::string(c.name) + ".out");
        // A row that is told leaves its answer unused, and without this the next row would write
        // to that row's target.
        m_dialogs.saveAnswers.clear();
        m_dialogs.saveAsked.clear();
        m_dialogs.saveAnswers.push_back(target);
        SmafAnswer smaf;
        // Armed only where the settings dialog is due. In a row that ends with the message the
        // callback would find no dialog and fail its own assertion.
        if (c.id == 32837 && !c.told)
            AnswerSmafSettings(true, smaf);
        const size_t asked = m_boxes.asked().size();
        dlg->ExecuteCommand(c.id);
        if (c.told) {
            EXPECT_EQ(m_boxes.asked().size(), asked + 1);
            if (m_boxes.asked().size() > asked) {
                EXPECT_EQ(m_boxes.asked()[asked].text, "There are no melody notes to export.");
            }
            EXPECT_TRUE(m_dialogs.saveAsked.empty());
            EXPECT_FALSE(smaf.shown);
            EXPECT_FALSE(vxfs::FileExists(target));
        } else {
            EXPECT_EQ(m_dialogs.saveAsked.size(), 1u);
            EXPECT_EQ(smaf.shown, c.id == 32837);
            // Other messages are allowed here, such as a range warning or the SMAF writer's own
            // error; only the one about missing notes must not be among them.
            for (size_t i = asked; i < m_boxes.asked().size(); ++i)
                EXPECT_NE(m_boxes.asked()[i].text, "There are no melody notes to export.");
        }
    }
}

// Puts c on the first track and d and e on the second, which is current after AddTrack, so the
// file must hold the last two and no c.
TEST_F(ExportRulesTest, RtttlWritesOnlyTheCurrentTrack)
{
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    dlg->Editor().InsertNote(60);  // c
    ASSERT_TRUE(dlg->Editor().AddTrack(0, 100, {}));
    dlg->Editor().InsertNote(62);  // d
    dlg->Editor().InsertNote(64);  // e
    ASSERT_EQ(dlg->Editor().GetCurTrack(), 1);
    const std::string target = Path("tune.txt");
    m_dialogs.saveAnswers.push_back(target);
    dlg->ExecuteCommand(32842);
    const std::vector<uint8_t> bytes = FileBytes(target);
    const std::string text(bytes.begin(), bytes.end());
    // RTTTL puts the name and the defaults before the last colon, and they can contain the same
    // letters. Only the part after it is searched for notes.
    const std::string notes = text.substr(text.rfind(':') + 1);
    EXPECT_EQ(notes.find('c'), std::string::npos) << text;
    EXPECT_NE(notes.find('d'), std::string::npos) << text;
    EXPECT_NE(notes.find('e'), std::string::npos) << text;
}

// An independent reader sees the exported notes.
TEST_F(ExportRulesTest, MidoReadsTheNotesOfAMidiExport)
{
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    for (int pitch : {60, 64, 67})
        dlg->Editor().InsertNote(pitch);
    const std::string target = Path("tune.mid");
    m_dialogs.saveAnswers.push_back(target);
    dlg->ExecuteCommand(32835);

    QProcess mido;
    mido.start(QStringLiteral("/usr/bin/python3"),
               QStringList{QString::fromStdString(std::string(vxtest::DataDir()) + "/../../formats/tests/rtttl_midi_notes.py"),
                QString::fromStdString(target)});
    // The script runs as a separate process, and the limit of 30 seconds keeps one that hangs from
    // holding up the test.
    ASSERT_TRUE(mido.waitForFinished(30000));
    ASSERT_EQ(mido.exitCode(), 0) << mido.readAllStandardError().toStdString();
    // Pitches in order, each note with the rest after it one quarter (48 ticks) long.
    std::vector<int> pitches;
    std::vector<int> spans;
    std::istringstream lines(mido.readAllStandardOutput().toStdString());
    // Each line is a pitch and a length in ticks, with a negative pitch for a rest. A rest is
    // added to the note before it, so a note of 40 ticks and a rest of 8 count as 48; a rest
    // before the first note is dropped.
    for (int pitch = 0, ticks = 0; lines >> pitch >> ticks;) {
        if (pitch >= 0) {
            pitches.push_back(pitch);
            spans.push_back(ticks);
        } else if (!spans.empty()) {
            spans.back() += ticks;
        }
    }
    EXPECT_EQ(pitches, (std::vector<int>{60, 64, 67}));
    EXPECT_EQ(spans.size(), 3u);
    // The last note is left out, as no later note marks where its quarter ends. Writing the
    // condition as i + 1 < size() also keeps an empty list from wrapping below zero.
    for (size_t i = 0; i + 1 < spans.size(); ++i)
        EXPECT_EQ(spans[i], 48) << i;
}

} // namespace exporttest
