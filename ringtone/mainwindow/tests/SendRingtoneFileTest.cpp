// Send Ringtone File: ready-made files reach the simulated phone by content or (MP3) by path,
// reached from the menu or from Open, with the save question and Cancel.
#include "MainWindowFixture.h"

#include "core/StringTable.h"
#include "engine/CommEngine.h"
#include "ringtone/RingtoneMainWindowPhone.h"
#include "engine/SimMelodyStore.h"
#include "vxext/CommSet.h"
#include "vxext/PhoneBase.h"
#include "vxtest/DataDir.h"

#include <QtCore/QDir>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace mwtest;

namespace {

// Command number that brings up the send dialog when passed to ExecuteCommand. The other command
// used below, 57601, is the standard MFC number for File Open.
constexpr unsigned kSendCommand = 32871;
constexpr int kModel = 15027;
// Must name the same phone as kModel: SetUp selects the phone by number, while Stored() finds the
// phone's list by this key.
constexpr const char* kModelKey = "Nokia_3310";

class SendFileTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        namespace fs = std::filesystem;
        // The shipped program files with the built engines beside them.
        const fs::path program = Path("program");
        fs::create_directories(program);
        // Links are made instead of copies, so a write through one would change the real data
        // file. canonical() gives an absolute target, because a relative one would be resolved
        // from the program folder. A failed link throws and fails the test.
        for (const auto& entry : fs::directory_iterator(fs::path(vxtest::DataDir()) / "../../../data"))
            fs::create_symlink(fs::canonical(entry.path()), program / entry.path().filename());
        // The engines are looked up beside the running test binary, found through Linux's
        // /proc/self/exe. The link call throws if the data folder already supplied an entry named
        // "engines".
        fs::create_directory_symlink(fs::read_symlink("/proc/self/exe").parent_path() / "engines",
                                     program / "engines");
        // The last argument, 1, replaces a value left by an earlier test in the same process,
        // which would point at that test's folder. Tests call MakeWindow() only after this.
        setenv("VX_PROGRAM_DIR", program.c_str(), 1);
        CPhoneBase::EnableSound(false);
        SetPhone(kModel, CE_DEVICE_CABLE, 0);
    }

    // Returns the full path. Parent folders are created first, so a name such as
    // "old.mp3/tone.mmf" works. The unnamed stream closes at the end of its statement, so the
    // bytes are written out before the caller uses the path.
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = Path(name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Loads the list afresh on each call, so a test sees what has been sent up to that point.
    // Loading must succeed even when nothing was sent: the Cancel tests expect an empty list, not
    // a failure.
    std::vector<SimMelody> Stored()
    {
        std::vector<SimMelody> list;
        EXPECT_TRUE(LoadSimMelodies(SimMelodyListPath(kModelKey), list));
        return list;
    }

    // Turns characters into the unsigned bytes that SimMelody::data is compared with; "\xFF"
    // becomes 255 even where char is signed.
    static std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

    // The explicit length 8 is needed because the fifth byte is zero; without it the string would
    // end after "MMMD".
    const std::string m_smaf{"MMMD\0\x10\xFF\x80", 8};
};

// --- Start-up: the records are filled from what is at hand ---

TEST_F(SendFileTest, WindowStartFillsTheSmsRecordAndResetsTheBluetoothPort)
{
    // Stored before the window is made, so that the -1 read at the end can only come from the
    // window's start. That read uses a new CCommSet, which shows the value lives outside this
    // object.
    CCommSet settings;
    settings.SetBTCOMPort(5, 1);
    auto dlg = MakeWindow();
    auto* phone = dynamic_cast<CRingtoneMainWindowPhone*>(&dlg->Phone());
    ASSERT_NE(phone, nullptr);
    // "Nokia_3310,,10,5" in the shipped RingtoneInfo.dat: SMS melody format 10.
    const CRingtonePhoneInfo* sms = phone->Phone().GetRingtoneInfo(CE_DEVICE_MAIL);
    ASSERT_NE(sms, nullptr);
    EXPECT_TRUE(sms->IsValid());
    EXPECT_EQ(sms->MelodyFormat, 10);
    EXPECT_EQ(sms->CanSet, 1);
    EXPECT_EQ(CCommSet().GetBTCOMPort(), -1);
}

// --- From the menu: what is sent for the chosen file ---

struct SendCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    const char* file;       // written under the temporary folder unless missing
    bool missing;
    const char* title;      // as the dialog returns it
    bool sent;
    bool byPath;            // data are the path's characters
    // This and kind are compared only when sent is true; the missing SMAF file leaves them empty.
    const char* storedTitle;
    // Expected in the stored melody's artist field, which carries the kind of file rather than a
    // performer.
    const char* kind;
};

// Every file written holds the same SMAF bytes, so the expected kind follows from the path alone:
// "tune.mid" gives "No Artist". For "old.mp3/tone.mmf" the folder name is enough to expect sending
// by path as "mp3". A missing MP3 is still sent, since only its path is needed, whereas a missing
// SMAF file has no content to send.
const SendCase kSends[] = {
    {"Smaf", "tone.mmf", false, "Tone", true, false, "Tone", "mmf"},
    {"SmafCapitals", "TONE.MMF", false, "Tone", true, false, "Tone", "mmf"},
    {"Mp3ByPath", "song.mp3", false, "Song", true, true, "Song", "mp3"},
    {"SmafInMp3Folder", "old.mp3/tone.mmf", false, "Tone", true, true, "Tone", "mp3"},
    {"MidiKind", "tune.mid", false, "Tune", true, false, "Tune", "No Artist"},
    {"EmptyTitle", "tone.mmf", false, "", true, false, "Untitled", "mmf"},
    {"MissingFile", "gone.mmf", true, "Gone", false, false, "", ""},
    {"MissingMp3StillByPath", "gone.mp3", true, "Gone", true, true, "Gone", "mp3"},
    // File names are UTF-8; titles reach the phone as CP932 ("着信音").
    {"JapaneseName", "着信音.mmf", false, "\x92\x85\x90M\x89\xB9", true, false, "\x92\x85\x90M\x89\xB9", "mmf"},
    {"JapaneseMp3ByPath", "着信音.mp3", false, "\x92\x85\x90M\x89\xB9", true, true, "\x92\x85\x90M\x89\xB9", "mp3"},
};

class SendCaseTest : public SendFileTest, public testing::WithParamInterface<SendCase> {};

TEST_P(SendCaseTest, ChosenFileReachesThePhone)
{
    const SendCase& c = GetParam();
    const std::string path = c.missing ? Path(c.file) : WriteFile(c.file, m_smaf);
    auto dlg = MakeWindow();
    // Queued before the command runs, because the simulated dialog takes its answer while
    // ExecuteCommand is still working.
    m_send.answers.push_back(ISendRingtoneFileDialog::Choice{path, c.title});
    ASSERT_TRUE(dlg->ExecuteCommand(kSendCommand));

    ASSERT_EQ(m_send.requests.size(), 1u);
    EXPECT_EQ(m_send.requests[0].path, "");  // nothing filled in from the menu
    EXPECT_EQ(m_send.requests[0].title, "");
    const auto stored = Stored();
    // An ASSERT, since stored[0] is read below and must exist.
    ASSERT_EQ(stored.size(), c.sent ? 1u : 0u);
    if (c.sent) {
        // By path, the data are exactly the path's characters, with no closing zero byte.
        EXPECT_EQ(stored[0].data, c.byPath ? Bytes(path) : Bytes(m_smaf));
        EXPECT_EQ(stored[0].title, c.storedTitle);
        EXPECT_EQ(stored[0].artist, c.kind);
    }
    // Both paths end up empty in every case, including the one where nothing was sent.
    EXPECT_EQ(dlg->FilePath(), "");
    EXPECT_EQ(dlg->OpenPath(), "");
}

INSTANTIATE_TEST_SUITE_P(Files, SendCaseTest, testing::ValuesIn(kSends),
                         [](const testing::TestParamInfo<SendCase>& info) { return std::string(info.param.name); });

// --- From Open: the chosen file is filled in and no save question is asked twice ---

struct OpenSendCase {
    const char* name;
    const char* file;   // UTF-8, as the file system names it
    const char* title;  // CP932, as the dialog and the phone take it
    const char* told;   // the notice before the dialog; nullptr for none
};

// The notice counts characters, not bytes or replacement letters: in "Café €5" the é becomes "e"
// and the € becomes "EUR", giving "Cafe EUR5" and a count of 2. The literals are split before a
// digit, as in "\xAC" "5", because a hex escape would otherwise swallow the 5.
const OpenSendCase kOpenSends[] = {
    {"Ascii", "Ring Tone.mmf", "Ring Tone", nullptr},
    {"Japanese", "着信音.mmf", "\x92\x85\x90M\x89\xB9", nullptr},
    // A character the code page cannot hold takes its plain form, "?" where none exists, and
    // the user is told.
    {"Umlaut", "F\xC3\xBCr Elise.mmf", "Fur Elise",
     "1 character that cannot be stored was replaced:\nF\xC3\xBCr Elise: 1"},
    {"AccentAndEuro", "Caf\xC3\xA9 \xE2\x82\xAC" "5.mmf", "Cafe EUR5",
     "2 characters that cannot be stored were replaced:\nCaf\xC3\xA9 \xE2\x82\xAC" "5: 2"},
    {"EnDash", "1\xE2\x80\x93" "2.mmf", "1-2", "1 character that cannot be stored was replaced:\n1\xE2\x80\x93" "2: 1"},
    {"Emoji", "\xF0\x9F\x98\x80.mmf", "?", "1 character that cannot be stored was replaced:\n\xF0\x9F\x98\x80: 1"},
};

class OpenSendTest : public SendFileTest, public testing::WithParamInterface<OpenSendCase> {};

TEST_P(OpenSendTest, OpenOfASmafFileFillsTheDialogAndSends)
{
    const OpenSendCase& c = GetParam();
    const std::string path = WriteFile(c.file, m_smaf);
    // A song is opened first so the test can show that choosing a SMAF file in Open leads to the
    // send dialog and leaves the editor's song alone.
    const std::string song = WriteSong("kept.vxm", "Kept");
    auto dlg = MakeWindow();
    ASSERT_TRUE(dlg->OpenSongFile(song, false));
    m_dialogs.openAnswers.push_back(path);
    // The dialog hands back the title it was given.
    m_send.answers.push_back(ISendRingtoneFileDialog::Choice{path, c.title});
    ASSERT_TRUE(dlg->ExecuteCommand(57601));

    ASSERT_EQ(m_send.requests.size(), 1u);
    EXPECT_EQ(m_send.requests[0].path, path);
    // The suggested title is the file name without its ending, already converted to CP932.
    EXPECT_EQ(m_send.requests[0].title, c.title);
    // Told once, before the dialog and the phone's own messages.
    const std::vector<std::string> texts = m_boxes.Texts();
    // Counts by a phrase found in both the singular and the plural notice, because the same list
    // also holds the phone's own messages.
    const auto notices = std::count_if(texts.begin(), texts.end(),
                                       [](const std::string& t) { return t.find("cannot be stored") != std::string::npos; });
    EXPECT_EQ(notices, c.told ? 1 : 0);
    if (c.told) {
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front(), c.told);
    }
    EXPECT_FALSE(m_send.requests[0].mmfAllowed);  // the record of a phone not yet asked
    EXPECT_FALSE(m_send.requests[0].mp3Allowed);
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].data, Bytes(m_smaf));
    EXPECT_EQ(stored[0].title, c.title);
    EXPECT_EQ(stored[0].artist, "mmf");
    EXPECT_EQ(dlg->Editor().Song().m_strTitle, "Kept");  // the song stays
    // The file path is forgotten although the song itself stays in the editor.
    EXPECT_EQ(dlg->FilePath(), "");
    EXPECT_EQ(dlg->OpenPath(), "");

    // The next send from the menu starts empty again.
    ASSERT_TRUE(dlg->ExecuteCommand(kSendCommand));
    ASSERT_EQ(m_send.requests.size(), 2u);
    EXPECT_EQ(m_send.requests[1].path, "");
    // No answer was queued for this second dialog, so it counts as Exit and the first melody
    // remains the only one.
    EXPECT_EQ(Stored().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Names, OpenSendTest, testing::ValuesIn(kOpenSends),
                         [](const testing::TestParamInfo<OpenSendCase>& info) { return std::string(info.param.name); });

TEST_F(SendFileTest, CancelWritesNothingAndForgetsTheFiles)
{
    const std::string song = WriteSong("kept.vxm", "Kept");
    auto dlg = MakeWindow();
    ASSERT_TRUE(dlg->OpenSongFile(song, false));
    ASSERT_EQ(dlg->FilePath(), song);
    ASSERT_TRUE(dlg->ExecuteCommand(kSendCommand));  // no answer queued: Exit
    EXPECT_EQ(m_send.requests.size(), 1u);
    EXPECT_TRUE(Stored().empty());
    // Leaving the dialog without sending still clears the path; only Cancel at the save question
    // keeps it, as SendQuestionTest shows.
    EXPECT_EQ(dlg->FilePath(), "");
    // The song was not modified, so no save question is expected.
    EXPECT_TRUE(m_boxes.asked().empty());
}

// --- The current record decides what the dialogs offer ---

struct SupportCase {
    const char* name;
    int mp3;
    int mmf;
    const char* openFilter;
};

// Only mmf changes the Open filter, adding *.mid and *.mmf; mp3 affects just the send dialog, so
// "Neither" and "Mp3Only" expect the same text.
const SupportCase kSupports[] = {
    {"Neither", 0, 0, "All Ringtone Files (*.vxm;*.txt;*.imy;*.emy;*.kws;*.vrt)|*.vxm;*.txt;*.imy;*.emy;*.kws;*.vrt||"},
    {"Mp3Only", 1, 0, "All Ringtone Files (*.vxm;*.txt;*.imy;*.emy;*.kws;*.vrt)|*.vxm;*.txt;*.imy;*.emy;*.kws;*.vrt||"},
    {"MmfOnly", 0, 1,
     "All Ringtone Files (*.mid;*.mmf;*.vxm;*.txt;*.imy;*.emy;*.kws;*.vrt)|*.mid;*.mmf;*.vxm;*.txt;*.imy;*.emy;*.kws;*.vrt||"},
    {"Both", 1, 1,
     "All Ringtone Files (*.mid;*.mmf;*.vxm;*.txt;*.imy;*.emy;*.kws;*.vrt)|*.mid;*.mmf;*.vxm;*.txt;*.imy;*.emy;*.kws;*.vrt||"},
};

class SupportTest : public SendFileTest, public testing::WithParamInterface<SupportCase> {};

TEST_P(SupportTest, RecordSetsTheKindsOffered)
{
    const SupportCase& c = GetParam();
    auto dlg = MakeWindow();
    auto* phone = dynamic_cast<CRingtoneMainWindowPhone*>(&dlg->Phone());
    ASSERT_NE(phone, nullptr);
    // Points at the phone's own record, so the values set here are what both dialogs go by.
    CRingtonePhoneInfo* info = phone->Phone().GetCurRingtoneInfo();
    ASSERT_NE(info, nullptr);
    info->MP3Support = c.mp3;
    info->MMFSupport = c.mmf;
    ASSERT_TRUE(dlg->ExecuteCommand(kSendCommand));
    ASSERT_TRUE(dlg->ExecuteCommand(57601));
    // Still one request after both commands: Open had no answer queued, so it did not lead on to
    // the send dialog.
    ASSERT_EQ(m_send.requests.size(), 1u);
    EXPECT_EQ(m_send.requests[0].mp3Allowed, c.mp3 != 0);
    EXPECT_EQ(m_send.requests[0].mmfAllowed, c.mmf != 0);
    ASSERT_EQ(m_dialogs.openFilters.size(), 1u);
    EXPECT_EQ(m_dialogs.openFilters[0], c.openFilter);
}

INSTANTIATE_TEST_SUITE_P(Records, SupportTest, testing::ValuesIn(kSupports),
                         [](const testing::TestParamInfo<SupportCase>& info) { return std::string(info.param.name); });

TEST_F(SendFileTest, CapabilitiesFollowTheCurrentRecord)
{
    auto dlg = MakeWindow();
    auto* phone = dynamic_cast<CRingtoneMainWindowPhone*>(&dlg->Phone());
    ASSERT_NE(phone, nullptr);
    // Taken before the record is edited and used again afterwards, so the later checks show that
    // it reads the record at each call. With no tempos listed, GetTempo falls back to 120.
    const IRingtoneCaps& caps = dlg->Phone().GetCurCaps();
    EXPECT_EQ(caps.GetNumTempos(), 0);
    EXPECT_EQ(caps.GetTempo(0), 120);
    CRingtonePhoneInfo* info = phone->Phone().GetCurRingtoneInfo();
    info->NumTempos = 2;
    info->TempoList[0] = 90;
    info->TempoList[1] = 140;
    // An index into TempoList, not a tempo: 1 selects 140. GetTempo(5) lies beyond the two entries
    // and therefore gives 140 as well.
    info->IxDefTempo = 1;
    info->CanSet = 1;
    info->NumSubTracks = 3;
    EXPECT_EQ(caps.GetNumTempos(), 2);
    EXPECT_EQ(caps.GetTempo(0), 90);
    EXPECT_EQ(caps.GetTempo(5), 140);  // outside the list: the default tempo
    EXPECT_EQ(caps.GetCanSet(), 1);
    EXPECT_EQ(caps.GetNumSubTracks(), 3);
    EXPECT_EQ(dlg->Phone().GetDefaultTempo(), 140);
    // The phone's texts are in the program's table.
    EXPECT_FALSE(LoadStringId(10072).empty());
}

// --- The save question before the dialog ---

struct SendQuestionCase {
    const char* name;
    int answer;
    bool dialogShown;
    // True when the song is expected to be unmodified afterwards.
    bool saved;
};

const SendQuestionCase kSendQuestions[] = {
    {"YesSavesThenSends", IDYES, true, true},
    {"NoSendsWithoutSaving", IDNO, true, false},
    {"CancelKeepsEverything", IDCANCEL, false, false},
};

class SendQuestionTest : public SendFileTest, public testing::WithParamInterface<SendQuestionCase> {};

TEST_P(SendQuestionTest, ModifiedSongIsOfferedForSavingFirst)
{
    const SendQuestionCase& c = GetParam();
    const std::string song = WriteSong("mine.vxm", "Mine");
    auto dlg = MakeWindow();
    ASSERT_TRUE(dlg->OpenSongFile(song, false));
    // Inserting a note marks the song as modified, without which no save question would come up.
    dlg->Editor().InsertNote(70);
    ASSERT_TRUE(dlg->Editor().IsModified());
    const auto before = std::filesystem::last_write_time(song);
    // The answer must be waiting before the command, which asks the question while it runs.
    m_boxes.Queue(c.answer);
    ASSERT_TRUE(dlg->ExecuteCommand(kSendCommand));

    ASSERT_FALSE(m_boxes.asked().empty());
    EXPECT_EQ(m_boxes.asked()[0].text, kSaveQuestion);
    EXPECT_EQ(m_send.requests.size(), c.dialogShown ? 1u : 0u);
    // Yes and No both go on to the dialog, which clears the path; Cancel stops earlier and keeps
    // it.
    EXPECT_EQ(dlg->FilePath(), c.dialogShown ? "" : song);
    EXPECT_EQ(dlg->Editor().IsModified(), !c.saved);
    if (!c.saved) {
        // Checked only when no save is expected: an unchanged time shows the file was left alone.
        EXPECT_EQ(std::filesystem::last_write_time(song), before);
    }
    // Empty even where the dialog was shown, because no choice was queued for it and it counts as
    // Exit.
    EXPECT_TRUE(Stored().empty());
}

INSTANTIATE_TEST_SUITE_P(Answers, SendQuestionTest, testing::ValuesIn(kSendQuestions),
                         [](const testing::TestParamInfo<SendQuestionCase>& info) { return std::string(info.param.name); });

} // namespace
