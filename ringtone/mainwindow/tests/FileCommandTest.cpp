// File commands: the save question, titles, Open's dispatch, dropped files, the command-line
// file, unreadable files and failed saves.
#include "MainWindowFixture.h"

#include "core/CodePage.h"
#include "core/FileUtil.h"
#include "ringtone/MainWindowServices.h"
#include "ringtone/RtttlInputDlg.h"
#include "ringtone/TitleArtistDlg.h"
#include "ui/ControlId.h"
#include "vxtest/FullDisk.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

using namespace mwtest;

namespace {


// Drives New, Open, Save, Save As, drops, the command line, Play Sample and RTTTL input through
// the main window and checks the song, its path, the title bar and the messages afterwards.
// Answers to message boxes and file dialogs are queued in m_boxes and m_dialogs before a command
// runs, and an empty file dialog queue counts as Cancel. Dialogs that take text are answered by a
// zero-delay timer, which has to be armed before the command that opens them. The parameterised
// tests take their inputs and expected results from the tables above them. Two further groups test
// the Qt file dialogs' filter conversion and start folder without a window.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // bytes are on file when the function returns. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Title(const CRingtoneComposerDlg& dlg) { return dlg.windowTitle().toStdString(); }

// Files dropped on the shown window.
void Drop(CRingtoneComposerDlg& dlg, const std::vector<std::string>& files)
{
    // Shows the window only the first time, then lets it handle the events of coming up before the
    // drop is sent.
    if (!dlg.isVisible()) {
        dlg.show();
        QApplication::processEvents();
    }
    // Both events only point to this object. That is enough, because sendEvent returns after the
    // handler has run.
    QMimeData mime;
    QList<QUrl> urls;
    for (const std::string& f : files)
        urls << QUrl::fromLocalFile(QString::fromStdString(f));
    mime.setUrls(urls);
    // Qt hands a drop to the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &enter);
    // A window that does not accept the entry would never be given the drop by Qt, so sending it
    // anyway would prove nothing. The assertion leaves Drop alone; the calling test continues and
    // fails on its own checks.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &drop);
}

// --- The save question on New, Open and drop ---

enum class Route { New, Open, Drop };

// One way of replacing a modified song, combined with one answer to the save question and what
// must become of both songs.
struct QuestionCase {
    const char* name;
    Route route;
    int answer;
    bool replaced;  // the song was replaced
    bool saved;     // the modified song went to the file the save dialog chose
};

// The result depends on the answer and not on the route: Yes saves and replaces, No replaces
// without saving, Cancel does neither. Each of the three routes has all three answers.
const QuestionCase kQuestions[] = {
    {"NewYes", Route::New, IDYES, true, true},
    {"NewNo", Route::New, IDNO, true, false},
    {"NewCancel", Route::New, IDCANCEL, false, false},
    {"OpenYes", Route::Open, IDYES, true, true},
    {"OpenNo", Route::Open, IDNO, true, false},
    {"OpenCancel", Route::Open, IDCANCEL, false, false},
    {"DropYes", Route::Drop, IDYES, true, true},
    {"DropNo", Route::Drop, IDNO, true, false},
    {"DropCancel", Route::Drop, IDCANCEL, false, false},
};

class SaveQuestionTest : public MainWindowTest, public testing::WithParamInterface<QuestionCase> {};

// A song with one note is about to be replaced. The question must come exactly once whatever the
// route, and the file, the modified flag, the notes and the title must then all agree with the
// answer.
TEST_P(SaveQuestionTest, ModifiedSongIsSavedDiscardedOrKept)
{
    const QuestionCase& c = GetParam();
    const std::string other = WriteSong("other.vxm", "Other", 2);
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    dlg->OnKeyboardKey(67);  // one note: the song is modified
    ASSERT_TRUE(dlg->Editor().IsModified());

    m_boxes.Queue(c.answer);
    const std::string savedPath = Path("mine.vxm");
    // Queued for every row, although only Yes may use it. After No or Cancel, saveAsked must be
    // empty and the file must not exist.
    m_dialogs.saveAnswers.push_back(savedPath);
    switch (c.route) {
    case Route::New:
        dlg->ExecuteCommand(57600);
        break;
    case Route::Open:
        m_dialogs.openAnswers.push_back(other);
        dlg->ExecuteCommand(57601);
        break;
    case Route::Drop:
        Drop(*dlg, {other});
        break;
    }
    ASSERT_EQ(m_boxes.Texts(), std::vector<std::string>{kSaveQuestion});
    EXPECT_EQ(m_boxes.asked()[0].type, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION));
    EXPECT_EQ(vxfs::FileExists(savedPath), c.saved);
    EXPECT_EQ(m_dialogs.saveAsked.size(), c.saved ? 1u : 0u);
    // A replaced song, new or loaded, starts out unmodified. A kept one still has its unsaved
    // note.
    EXPECT_EQ(dlg->Editor().IsModified(), !c.replaced);
    // Track 0 can be read in every row, as a new song has one track too, with no notes on it.
    const int notes = dlg->Editor().Song().GetAt(0)->GetNoteCount();
    if (!c.replaced) {
        EXPECT_EQ(notes, 1);
        EXPECT_EQ(Title(*dlg), "Vereruvi Rozuveve - New");
    } else if (c.route == Route::New) {
        EXPECT_EQ(notes, 0);
        EXPECT_EQ(Title(*dlg), "Vereruvi Rozuveve - New");
    } else {
        EXPECT_EQ(dlg->Editor().Song().m_strTitle, "Other");
        EXPECT_EQ(Title(*dlg), "Vereruvi Rozuveve - other");
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, SaveQuestionTest, testing::ValuesIn(kQuestions),
                         [](const testing::TestParamInfo<QuestionCase>& info) { return std::string(info.param.name); });

class FileCommandTest : public MainWindowTest {};

// Dropping a song leaves it unmodified, so neither the drop nor the New after it may ask. No
// answer is queued, and the list of boxes must stay empty.
TEST_F(FileCommandTest, UnmodifiedSongIsReplacedWithoutAsking)
{
    const std::string other = WriteSong("other.vxm", "Other");
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    Drop(*dlg, {other});
    dlg->ExecuteCommand(57600);
    EXPECT_TRUE(m_boxes.asked().empty());
    EXPECT_EQ(Title(*dlg), "Vereruvi Rozuveve - New");
}

// Yes followed by a cancelled save dialog must stop New altogether; going on would throw away the
// note that the user had just asked to keep.
TEST_F(FileCommandTest, CancelledSaveDialogKeepsTheSong)
{
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    dlg->OnKeyboardKey(67);
    m_boxes.Queue(IDYES);  // save, then cancel the save dialog
    dlg->ExecuteCommand(57600);
    EXPECT_EQ(m_dialogs.saveAsked.size(), 1u);
    EXPECT_TRUE(dlg->Editor().IsModified());
    EXPECT_EQ(dlg->Editor().Song().GetAt(0)->GetNoteCount(), 1);
}

// --- Titles ---

struct TitleCase {
    const char* name;
    const char* file;   // saved under this name ("" for none)
    // Passed to MakeWindow. It decides the product name in the title and in the save dialog's
    // filter.
    int edition;
    const char* title;
    // Whether the window takes the saved file as the song's own. That holds for the song extension
    // in either case and not for other names, even though the file is written.
    bool keepsPath;
};

// Only the last extension is cut, so "my.song.vxm" shows as "my.song". A song saved as "notes.txt"
// stays "New" in the title.
const TitleCase kTitles[] = {
    {"SongFile", "Tune.vxm", 0, "Vereruvi Rozuveve - Tune", true},
    {"CapitalExtension", "Loud.VXM", 0, "Vereruvi Rozuveve - Loud", true},
    {"TextExtension", "notes.txt", 0, "Vereruvi Rozuveve - New", false},
    {"NoExtension", "plain", 0, "Vereruvi Rozuveve - New", false},
    {"DotsInName", "my.song.vxm", 0, "Vereruvi Rozuveve - my.song", true},
    {"ViewOnlyEdition", "Tune.vxm", 10, "Velantrix Tervaline - Ringtone - Tune", true},
    {"JapaneseName", "着信音.vxm", 0, "Vereruvi Rozuveve - 着信音", true},
    {"AccentedName", "Café.vxm", 0, "Vereruvi Rozuveve - Café", true},
};

class TitleTest : public MainWindowTest, public testing::WithParamInterface<TitleCase> {};

// Saves a new song under the row's name, checks title and path, then saves once more to see
// whether the window remembered the file.
TEST_P(TitleTest, TitleShowsTheSongFileName)
{
    const TitleCase& c = GetParam();
    auto dlg = MakeWindow(c.edition);
    dlg->OnInitDialog();
    const std::string path = Path(c.file);
    m_dialogs.saveAnswers.push_back(path);
    ASSERT_TRUE(dlg->ExecuteCommand(57604));
    // Checked for every row: a name without the song extension is still written as given, and only
    // the title and path ignore it.
    EXPECT_TRUE(vxfs::FileExists(path));
    EXPECT_EQ(Title(*dlg), c.title);
    EXPECT_EQ(dlg->FilePath(), c.keepsPath ? path : "");
    // The save dialog proposed the product's song files.
    ASSERT_EQ(m_dialogs.saveAsked.size(), 1u);
    EXPECT_EQ(m_dialogs.saveAsked[0].defaultExt, "vxm");
    EXPECT_EQ(m_dialogs.saveAsked[0].filter,
              CRingtoneComposerApp::AppNameForEdition(c.edition) + " files (*.vxm)|*.vxm||");

    // Save writes to the song file, or asks for a name when there is none.
    dlg->ExecuteCommand(57603);
    // With a remembered path, Save writes without a dialog and the count stays 1. Without one it
    // asks again, which makes 2, and the empty queue cancels that dialog.
    EXPECT_EQ(m_dialogs.saveAsked.size(), c.keepsPath ? 1u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Names, TitleTest, testing::ValuesIn(kTitles),
                         [](const testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

// A song file with a Japanese or an accented name, opened from the dialog or the command line.
struct OpenedTitleCase {
    const char* name;
    const char* file;
    // Chooses how the path gets in: as the start file given to MakeWindow, or as the answer to the
    // Open dialog.
    bool commandLine;
    const char* title;
};

const OpenedTitleCase kOpenedTitles[] = {
    {"JapaneseFromTheDialog", "着信音.vxm", false, "Vereruvi Rozuveve - 着信音"},
    {"JapaneseFromTheCommandLine", "着信音.vxm", true, "Vereruvi Rozuveve - 着信音"},
    {"AccentedFromTheDialog", "Café.vxm", false, "Vereruvi Rozuveve - Café"},
    {"AccentedFromTheCommandLine", "Café.vxm", true, "Vereruvi Rozuveve - Café"},
};

class OpenedTitleTest : public MainWindowTest, public testing::WithParamInterface<OpenedTitleCase> {};

TEST_P(OpenedTitleTest, TitleShowsTheOpenedFileName)
{
    const OpenedTitleCase& c = GetParam();
    const std::string path = WriteSong(c.file, "Loaded");
    auto dlg = MakeWindow(0, c.commandLine ? path : std::string());
    dlg->OnInitDialog();
    // The start file is loaded by a posted command, so the window has to be shown and its events
    // run first. Open loads the file before ExecuteCommand returns.
    if (c.commandLine) {
        dlg->show();
        ProcessEvents();
    } else {
        m_dialogs.openAnswers.push_back(path);
        ASSERT_TRUE(dlg->ExecuteCommand(57601));
    }
    EXPECT_EQ(dlg->FilePath(), path);
    EXPECT_EQ(Title(*dlg), c.title);
}

INSTANTIATE_TEST_SUITE_P(Names, OpenedTitleTest, testing::ValuesIn(kOpenedTitles),
                         [](const testing::TestParamInfo<OpenedTitleCase>& info) { return std::string(info.param.name); });

// The dialog must be offered the full path of the dropped song. No answer is queued, so it is
// cancelled, and the title must be the same as before.
TEST_F(FileCommandTest, SaveAsProposesTheCurrentFileName)
{
    const std::string song = WriteSong("first.vxm", "First");
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    Drop(*dlg, {song});
    dlg->ExecuteCommand(57604);
    ASSERT_EQ(m_dialogs.saveAsked.size(), 1u);
    EXPECT_EQ(m_dialogs.saveAsked[0].initialName, song);
    EXPECT_EQ(Title(*dlg), "Vereruvi Rozuveve - first");  // cancelled: nothing changed
}

// --- Open ---

struct OpenCase {
    const char* name;
    const char* file;
    // Only then do the song's title and FilePath() change. In the other rows the new, empty song
    // stays.
    bool loads;
    bool sends = false;  // goes to Send Ringtone File, which forgets the open path
    bool reports = false;  // the reader tells that the file cannot be read
};

const OpenCase kOpens[] = {
    {"SongFile", "a.vxm", true},
    {"SongFileCapitals", "B.VXM", true},
    {"Midi", "c.mid", false, false, true},
    // A song file's bytes under another format's extension: that reader refuses it and says so.
    {"Rtttl", "d.txt", false, false, true},
    {"IMelody", "e.imy", false, false, true},
    {"EMelody", "f.emy", false, false, true},
    {"Kws", "g.kws", false, false, true},
    {"OldRingtone", "h.vrt", false, false, true},
    {"Smaf", "i.mmf", false, true},
    {"Mp3", "j.mp3", false, true},
    // An extension the dispatch has no reader for loads nothing and says nothing.
    {"Unknown", "k.xyz", false},
    {"TypedMld", "text.mld", false},
};

class OpenDispatchTest : public MainWindowTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(OpenDispatchTest, OpenLoadsOnlySongFilesForNow)
{
    const OpenCase& c = GetParam();
    // Each row gets the bytes of a valid song whatever its name, so the extension alone decides
    // what Open does with it.
    const std::string path = WriteSong(c.file, "Loaded");
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    m_dialogs.openAnswers.push_back(path);
    ASSERT_TRUE(dlg->ExecuteCommand(57601));
    ASSERT_EQ(m_dialogs.openFilters.size(), 1u);
    EXPECT_EQ(m_dialogs.openFilters[0],
              "All Ringtone Files (*.vxm;*.txt;*.imy;*.emy;*.kws;*.vrt)|*.vxm;*.txt;*.imy;*.emy;*.kws;*.vrt||");
    // OpenPath() keeps the chosen file even when no reader takes it, and is cleared only when the
    // file goes to sending. FilePath(), further down, is set only for a song that was loaded.
    EXPECT_EQ(dlg->OpenPath(), c.sends ? "" : path);
    EXPECT_EQ(m_send.requests.size(), c.sends ? 1u : 0u);
    EXPECT_EQ(dlg->Editor().Song().m_strTitle, c.loads ? "Loaded" : "");
    EXPECT_EQ(dlg->FilePath(), c.loads ? path : "");
    EXPECT_EQ(m_boxes.asked().size(), c.reports ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Extensions, OpenDispatchTest, testing::ValuesIn(kOpens),
                         [](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

// The dropped song gives the window a title and a path to lose, so the checks would show a command
// that cleared them before the dialog was answered.
TEST_F(FileCommandTest, CancelledOpenDialogChangesNothing)
{
    const std::string song = WriteSong("kept.vxm", "Kept");
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    Drop(*dlg, {song});
    EXPECT_TRUE(dlg->ExecuteCommand(57601));  // the queue is empty: Cancel
    EXPECT_EQ(dlg->Editor().Song().m_strTitle, "Kept");
    EXPECT_EQ(dlg->FilePath(), song);
}

// --- Dropped files and the command line ---

TEST_F(FileCommandTest, DroppingSeveralFilesOpensTheFirst)
{
    const std::string a = WriteSong("a.vxm", "A");
    const std::string b = WriteSong("b.vxm", "B");
    const std::string c = WriteSong("c.vxm", "C");
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    Drop(*dlg, {a, b, c});
    EXPECT_EQ(dlg->Editor().Song().m_strTitle, "A");
    EXPECT_EQ(Title(*dlg), "Vereruvi Rozuveve - a");
}

// Checks three moments: nothing is loaded after OnInitDialog, the song is there once the posted
// command has run, and a later New is not sent back to the start file.
TEST_F(FileCommandTest, CommandLineFileOpensOnceAfterTheWindowIsUp)
{
    const std::string song = WriteSong("start.vxm", "Start", 5);
    auto dlg = MakeWindow(0, song);
    dlg->OnInitDialog();
    // Not before the window has come up and handled its posted command.
    EXPECT_EQ(dlg->Editor().Song().m_strTitle, "");
    dlg->show();
    ProcessEvents();
    EXPECT_EQ(dlg->Editor().Song().m_strTitle, "Start");
    EXPECT_EQ(Title(*dlg), "Vereruvi Rozuveve - start");
    // The name is used up by the first load. If it stayed, a later new song could bring the start
    // file back.
    EXPECT_TRUE(dlg->CommandLineFile().empty());
    // A later New makes a new song.
    dlg->ExecuteCommand(57600);
    EXPECT_EQ(dlg->Editor().Song().m_strTitle, "");
    EXPECT_EQ(Title(*dlg), "Vereruvi Rozuveve - New");
}

struct BadFileCase {
    const char* name;
    // Says how the bad path is made: nothing there, a file in place of its folder, a file with the
    // row's bytes, or the first half of a real song.
    enum Kind { Missing, FolderIsAFile, Bytes, CutSong } kind;
    // Read only for the Bytes kind and null for the others. The empty string is a real case, a
    // file of length zero.
    const char* bytes;
    const char* message;  // the message's own text
    const char* reason;   // the system's or the reader's
};

// The message keeps its text and names the file and why it could not be read.
const BadFileCase kBadFiles[] = {
    {"Missing", BadFileCase::Missing, nullptr, "Failed to open file.", "No such file or directory"},
    // Its folder cannot be read: a file stands where the folder should be (permissions do
    // not stop root).
    {"FolderIsAFile", BadFileCase::FolderIsAFile, nullptr, "Failed to open file.", "Not a directory"},
    {"Garbage", BadFileCase::Bytes, "this is not a song, only some text", "This file format cannot be read.",
     "not a song file"},
    {"Empty", BadFileCase::Bytes, "", "This file format cannot be read.", "the file ends early"},
    {"Truncated", BadFileCase::CutSong, nullptr, "This file format cannot be read.", "the file ends early"},
};

class BadFileTest : public MainWindowTest, public testing::WithParamInterface<BadFileCase> {};

TEST_P(BadFileTest, UnreadableFileShowsTheMessageAndLeavesANewSong)
{
    const BadFileCase& c = GetParam();
    // Japanese and accented names ("定表", "Café") reach the message as the file system spells them.
    for (const char* name : {"\xe5\xae\x9a\xe8\xa1\xa8", "Caf\xc3\xa9"}) {
    SCOPED_TRACE(name);
    // The loop runs twice against the same m_boxes, so the new message is counted from here and
    // not from zero.
    const size_t before = m_boxes.asked().size();
    const std::string folder = Path(name);
    const std::string path = folder + "/" + name + ".vxm";
    // A file takes the folder's name, so the path runs through something that is not a directory
    // and the system answers "Not a directory".
    if (c.kind == BadFileCase::FolderIsAFile)
        WriteBytes(folder, "x");
    else
        ASSERT_TRUE(vxfs::MakeDirectories(folder));
    if (c.kind == BadFileCase::Bytes)
        WriteBytes(path, c.bytes);
    if (c.kind == BadFileCase::CutSong) {
        const std::string whole = ReadAll(WriteSong("whole.vxm", "Whole", 8));
        // Cutting a valid song keeps its beginning readable, so the reader gets past the check
        // that refuses the garbage row and fails where the data stops.
        WriteBytes(path, whole.substr(0, whole.size() / 2));
    }
    auto dlg = MakeWindow(0, path);
    dlg->show();
    ProcessEvents();
    ASSERT_EQ(m_boxes.asked().size(), before + 1);
    const std::string text = m_boxes.asked().back().text;
    EXPECT_TRUE(m_boxes.asked().back().utf8);
    // rfind with position 0 can match only at the start, so the text must begin with the message;
    // path and reason come after it.
    EXPECT_EQ(text.rfind(c.message, 0), 0u) << text;
    EXPECT_NE(text.find(path + ": " + c.reason), std::string::npos) << text;
    EXPECT_EQ(Title(*dlg), "Vereruvi Rozuveve - New");
    EXPECT_EQ(dlg->FilePath(), "");
    EXPECT_FALSE(dlg->Editor().IsModified());
    // A failed load must leave a usable song behind, which is one track without notes, and not an
    // empty or half-read one.
    ASSERT_EQ(dlg->Editor().Song().GetSize(), 1);
    EXPECT_EQ(dlg->Editor().Song().GetAt(0)->GetNoteCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BadFileTest, testing::ValuesIn(kBadFiles),
                         [](const testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

// --- Failed saves ---

TEST_F(FileCommandTest, FailedSaveIsReportedAndKeepsTheName)
{
    const std::string song = WriteSong("keep.vxm", "Keep");
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    Drop(*dlg, {song});
    dlg->OnKeyboardKey(70);
    // A folder where the file should go cannot be replaced.
    const std::string folder = Path("folder.vxm");
    ASSERT_TRUE(vxfs::MakeDirectories(folder));
    m_dialogs.saveAnswers.push_back(folder);
    EXPECT_FALSE(dlg->SaveSongAs({}));
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"Failed to open file.\n\n" + folder + ": Is a directory"});
    EXPECT_EQ(Title(*dlg), "Vereruvi Rozuveve - keep");
    EXPECT_EQ(dlg->FilePath(), song);
    EXPECT_TRUE(dlg->Editor().IsModified());
    EXPECT_TRUE(vxfs::DirectoryExists(folder));
}

// The parameter chooses how the full disk is produced, so that the same save is tested against
// each kind.
class FullDiskSongSave : public MainWindowTest, public testing::WithParamInterface<vxtest::FullDisk::Kind> {};

// Save on a full disk: the message names the song file and the system's reason, the old file
// stays byte for byte and no temporary file is left beside it.
TEST_P(FullDiskSongSave, NamesTheFileAndTheReasonAndKeepsTheOldFile)
{
    vxtest::FullDisk disk(GetParam());
    // Some kinds may not be available on the machine. Those tests are skipped with the reason, not
    // failed.
    if (!disk.Ready())
        GTEST_SKIP() << disk.Reason();
    const std::string name = "\xe6\xad\x8c.vxm";  // 歌.vxm
    const std::string song = disk.Path(name);
    std::filesystem::copy_file(WriteSong("keep.vxm", "Keep"), song);
    const std::string before = ReadAll(song);
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    Drop(*dlg, {song});
    dlg->OnKeyboardKey(70);
    // The order matters: the song is copied to the disk and opened while there is room, and the
    // disk is filled just before the save.
    ASSERT_TRUE(disk.MakeFull());
    // A save counts as done only if the command reports success and the modified flag is cleared.
    // Either one alone could hide a failure.
    const bool saved = dlg->ExecuteCommand(57603) && !dlg->Editor().IsModified();
    EXPECT_FALSE(saved);
    EXPECT_EQ(m_boxes.Texts(),
              std::vector<std::string>{"Failed to open file.\n\n" + song + ": No space left on device"});
    EXPECT_EQ(ReadAll(song), before);
    // The song must be the only name on the disk; a temporary file left by the failed save would
    // show up here.
    EXPECT_EQ(disk.Names(), std::vector<std::string>{name});
    EXPECT_TRUE(dlg->Editor().IsModified());
}

INSTANTIATE_TEST_SUITE_P(Kinds, FullDiskSongSave, testing::Values(vxtest::FullDisk::kSeam, vxtest::FullDisk::kTmpfs),
                         [](const auto& info) { return std::string(vxtest::KindName(info.param)); });

// The song's folder is moved away while the window has the song open, so the save fails at a path
// that was good when it was loaded. The old file is out of reach in the moved folder, and is
// compared after it is put back.
TEST_F(FileCommandTest, FailedSaveLeavesTheOldFileWhole)
{
    const std::string folder = Path("locked");
    ASSERT_TRUE(vxfs::MakeDirectories(folder));
    const std::string song = WriteSong("locked/keep.vxm", "Keep");
    const std::string before = ReadAll(song);
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    Drop(*dlg, {song});
    dlg->OnKeyboardKey(70);
    // A plain file where the folder was: no save can succeed there, not even as root.
    ASSERT_EQ(std::rename(folder.c_str(), (folder + ".moved").c_str()), 0);
    { std::ofstream(folder) << "x"; }
    const bool saved = dlg->ExecuteCommand(57603) && !dlg->Editor().IsModified();
    // The folder is put back before the checks, because the song is read again under its own path
    // below.
    std::remove(folder.c_str());
    ASSERT_EQ(std::rename((folder + ".moved").c_str(), folder.c_str()), 0);
    EXPECT_FALSE(saved);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"Failed to open file.\n\n" + song + ": Not a directory"});
    EXPECT_EQ(ReadAll(song), before);
    EXPECT_EQ(Title(*dlg), "Vereruvi Rozuveve - keep");
}

} // namespace

namespace {

// Answers the Title and Artist dialog once it is up: OK with the texts, or Cancel.
void AnswerTitleArtist(const std::optional<std::pair<QString, QString>>& texts)
{
    // The texts are captured by value, because the timer fires inside the dialog's loop, after
    // this function has returned and its argument may be gone.
    QTimer::singleShot(0, [texts] {
        auto* dlg = dynamic_cast<CTitleArtistDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        if (!texts) {
            dlg->reject();
            return;
        }
        FindControl<QLineEdit>(dlg, CTitleArtistDlg::IDC_TITLE)->setText(texts->first);
        FindControl<QLineEdit>(dlg, CTitleArtistDlg::IDC_ARTIST)->setText(texts->second);
        static_cast<QDialog*>(dlg)->accept();  // OK: reads the edits into the dialog
    });
}

// Cancel goes first and must leave the song unmodified with the placeholder texts. OK then sets
// title and artist together, and a single Undo takes the title back to empty.
TEST_F(FileCommandTest, TitleAndArtistIsOneUndoableStepShownAboveTheScore)
{
    auto dlg = MakeWindow();
    dlg->show();
    ProcessEvents();
    AnswerTitleArtist(std::nullopt);
    dlg->ExecuteCommand(32812);
    EXPECT_EQ(dlg->TitleBoxText(), "No title / No artist");
    EXPECT_FALSE(dlg->Editor().IsModified());

    AnswerTitleArtist(std::make_pair(QStringLiteral("Rain"), QStringLiteral("Kim")));
    dlg->ExecuteCommand(32812);
    EXPECT_EQ(dlg->Editor().Song().m_strTitle, "Rain");
    EXPECT_EQ(dlg->TitleBoxText(), "Rain / Kim");
    EXPECT_TRUE(dlg->Editor().IsModified());
    ASSERT_TRUE(dlg->Editor().CanUndo());
    dlg->Editor().Undo();
    EXPECT_EQ(dlg->Editor().Song().m_strTitle, "");
}

} // namespace

namespace {

// A filter as the commands write it, with name and patterns separated by bars and a double bar at
// the end, next to the form Qt expects.
struct QtFilterCase {
    const char* name;
    const char* filter;
    const char* qt;
};

// The patterns appear once, space-separated, where Qt reads them.
const QtFilterCase kQtFilters[] = {
    {"SongFiles", "Vereruvi Rozuveve files (*.vxm)|*.vxm||", "Vereruvi Rozuveve files (*.vxm)"},
    {"AllTypes", "All Ringtone Files (*.vxm;*.txt;*.imy)|*.vxm;*.txt;*.imy||",
     "All Ringtone Files (*.vxm *.txt *.imy)"},
    {"NameWithoutPatterns", "Songs|*.vxm;*.vrt||", "Songs (*.vxm *.vrt)"},
    {"TwoEntries", "Midi Files (*.mid)|*.mid|Any|*||", "Midi Files (*.mid);;Any (*)"},
    {"Japanese", "\xe6\x9b\xb2 (*.vxm)|*.vxm||", "\xe6\x9b\xb2 (*.vxm)"},
    {"NoSpaceBeforePatterns", "Bitmap File(*.bmp)|*.bmp|PNG File(*.png)|*.png||", "Bitmap File(*.bmp);;PNG File(*.png)"},
};

class QtFilterTest : public testing::TestWithParam<QtFilterCase> {};

TEST_P(QtFilterTest, PatternsAreShownOnce)
{
    // For "Midi Files (*.mid)|*.mid|Any|*||" there are two pairs. The first name already shows its
    // pattern and is kept, the second becomes "Any (*)", and ";;" joins them. Semicolons between
    // patterns become spaces.
    EXPECT_EQ(CQtFileDialogs::ToQtFilter(GetParam().filter), GetParam().qt);
}

INSTANTIATE_TEST_SUITE_P(Filters, QtFilterTest, testing::ValuesIn(kQtFilters),
                         [](const testing::TestParamInfo<QtFilterCase>& info) { return std::string(info.param.name); });

// Dialogs open where the user last chose a file, else in the documents folder, never in the
// folder the program was started from.
TEST(FileDialogFolderTest, StartsInTheLastFolderElseTheDocumentsFolder)
{
    QTemporaryDir started, chosen;
    const QString oldCurrent = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(started.path()));
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents folder may be missing on a test machine, and the home folder is then the
    // expected answer.
    const QString fallback = QDir(docs).exists() ? docs : QDir::homePath();

    CQtFileDialogs::RememberFolder(chosen.filePath(QStringLiteral("song.vxm")));
    EXPECT_EQ(CQtFileDialogs::StartFolder(), QDir(chosen.path()).absolutePath());

    // The path is kept for the comparison below, before the folder itself is removed.
    const QString gone = chosen.path();
    chosen.remove();
    EXPECT_EQ(CQtFileDialogs::StartFolder(), fallback);
    EXPECT_NE(CQtFileDialogs::StartFolder(), QDir(gone).absolutePath());
    EXPECT_NE(CQtFileDialogs::StartFolder(), QDir::currentPath());
    // The working directory is left before the temporary folder in started is deleted at the end
    // of the test, and later tests find the one they began with.
    QDir::setCurrent(oldCurrent);
}

} // namespace

// --- Play Sample: the melody file dialog ---

namespace {

TEST_F(FileCommandTest, PlaySampleAsksToSaveThenOpensTheChosenSong)
{
    const std::string sample = WriteSong("sample.vxm", "Sample");
    // The fields are the description, whether the song is edited first, the answer, whether a file
    // is chosen, and whether a question and a loaded song are expected. The answer is queued only
    // for an edited song, so the 0 in the first two rows is never used.
    const struct { const char* what; bool modified; int answer; bool chosen; bool asked; bool opened; } cases[] = {
        {"unmodified, chosen", false, 0, true, false, true},
        {"unmodified, cancelled", false, 0, false, false, false},
        {"modified, not saved", true, IDNO, true, true, true},
        {"modified, cancelled question", true, IDCANCEL, true, true, false},
    };
    for (const auto& c : cases) {
        auto dlg = MakeWindow();
        dlg->OnInitDialog();
        if (c.modified)
            dlg->OnKeyboardKey(67);
        // The dialog queue outlives the window of one row. An answer that the cancelled question
        // left unused would otherwise be taken by the next row.
        m_dialogs.openAnswers.clear();
        m_dialogs.openFilters.clear();
        if (c.modified)
            m_boxes.Queue(c.answer);
        if (c.chosen)
            m_dialogs.openAnswers.push_back(sample);
        // Message boxes pile up over the rows, so a question in this row shows only as growth over
        // this count.
        const size_t askedBefore = m_boxes.asked().size();
        EXPECT_TRUE(dlg->ExecuteCommand(32843)) << c.what;
        const bool asked = m_boxes.asked().size() > askedBefore;
        EXPECT_EQ(asked, c.asked) << c.what;
        if (asked) {
            EXPECT_EQ(m_boxes.asked().back().text, kSaveQuestion) << c.what;
        }
        // The question's Cancel ends the command before the dialog.
        const bool dialogShown = !(c.modified && c.answer == IDCANCEL);
        ASSERT_EQ(m_dialogs.openFilters.size(), dialogShown ? 1u : 0u) << c.what;
        if (dialogShown) {
            EXPECT_EQ(m_dialogs.openFilters[0], "Vereruvi Rozuveve files (*.vxm)|*.vxm||");
        }
        EXPECT_EQ(dlg->Editor().Song().m_strTitle, c.opened ? "Sample" : "") << c.what;
        EXPECT_EQ(dlg->FilePath(), c.opened ? sample : "") << c.what;
        // The edit is still unsaved only where the question was cancelled; a song that was opened
        // starts unmodified.
        EXPECT_EQ(dlg->Editor().IsModified(), c.modified && !c.opened) << c.what;
    }
}

// Answers the RTTTL dialog once it is up: OK with text, or Cancel.
void AnswerRtttlInput(const std::optional<QString>& text)
{
    QTimer::singleShot(0, [text] {
        auto* dlg = dynamic_cast<CRtttlInputDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        if (!text) {
            dlg->reject();
            return;
        }
        FindControl<QPlainTextEdit>(dlg, CRtttlInputDlg::IDC_TEXT)->setPlainText(*text);
        // Clicks the dialog's own OK button, so whatever it does with the text on OK takes part in
        // the test.
        FindControl<QPushButton>(dlg, IDOK)->click();
    });
}

// Cancel must change nothing and ask nothing. With text the user is warned that the step cannot be
// undone, and the new melody then replaces the song while the window title still shows the file it
// came from.
TEST_F(FileCommandTest, InputRtttlReplacesTheSongKeepingTheFile)
{
    auto dlg = MakeWindow();
    const std::string song = WriteSong("keep.vxm", "Old", 2);
    dlg->show();
    ProcessEvents();
    ASSERT_TRUE(dlg->OpenSongFile(song, false));
    const std::string title = Title(*dlg);

    AnswerRtttlInput(std::nullopt);
    dlg->ExecuteCommand(32847);
    EXPECT_EQ(dlg->Editor().Song().m_strTitle, "Old");
    EXPECT_TRUE(m_boxes.Texts().empty());

    m_boxes.Queue(IDOK);
    // The text sets the tempo to 140 and has the three notes c, d and e, which are the values
    // checked below. Its name "New" must appear in the title box.
    AnswerRtttlInput(QStringLiteral("New:d=8,b=140:c,d,e"));
    dlg->ExecuteCommand(32847);
    EXPECT_EQ(m_boxes.Texts(),
              std::vector<std::string>{"Unable to cancel this operation.\nWould you like to continue anyway?"});
    const CSong& now = dlg->Editor().Song();
    EXPECT_EQ(now.m_nTempo, 140);
    ASSERT_EQ(now.GetSize(), 1);
    EXPECT_EQ(now.GetAt(0)->GetNoteCount(), 3);
    // Taking in the melody does not count as an edit, so the song is unmodified although it no
    // longer matches the one loaded from the file.
    EXPECT_FALSE(dlg->Editor().IsModified());
    EXPECT_EQ(dlg->TitleBoxText(), "New / No artist");
    EXPECT_EQ(Title(*dlg), title);
}

} // namespace
