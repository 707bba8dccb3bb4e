// The main window's audio tools and support page: the MIDI editor's write to the phone, the
// MP3 editor and CD ripper modules driven through their test hooks, and the support address.
#include "MainWindowFixture.h"

#include "audio/CdRipper.h"
#include "audio/MidiEditor.h"
#include "audio/Mp3Editor.h"
#include "common/PhoneTables.h"
#include "engine/SimMelodyStore.h"
#include "ringtone/MelodyConverter.h"
#include "ringtone/RingtoneCaps.h"
#include "ringtone/RingtoneMainWindowPhone.h"
#include "ringtone/ScoreServices.h"
#include "ringtone/Song.h"
#include "vxext/PhoneBase.h"
#include "vxtest/DataDir.h"

#include <QtTest/QSignalSpy>

#include <dlfcn.h>

#include <cmath>

#include <filesystem>
#include <fstream>
#include <optional>

namespace tooltest {

using namespace mwtest;

// Tests send these ids through ExecuteCommand. kWriteCmd is the plain write command, kept for
// contrast with the write the MIDI editor asks for: the plain one puts the conversion question,
// the editor's does not.
constexpr unsigned kMidiEditor = 32880, kOnlineSupport = 32879, kWriteCmd = 32801;
constexpr const char* kDefaultSupport = "https://support.velantrix.example/";

// A format-0 file, 96 ticks a quarter: two quarter notes on channel 0.
std::string WriteToolMidi(const std::string& path)
{
    // The track length must follow any change to the events: two notes of 8 bytes and a 4-byte end
    // mark make 20. The delta 0x60 is 96 ticks, one quarter at the division given in the header.
    const unsigned char bytes[] = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
        'M', 'T', 'r', 'k', 0, 0, 0, 20,
        0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0,
        0x00, 0x90, 64, 100, 0x60, 0x80, 64, 0,
        0x00, 0xFF, 0x2F, 0x00};
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path reaches a caller that opens the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    return path;
}

// The title ends up as the title of the loaded song; write says whether the user also asked to
// send it to the phone.
CMidiEditorScript::Answer EditorAnswer(bool write)
{
    CMidiEditorScript::Answer a;
    a.title = "Tune";
    a.write = write;
    return a;
}

// --- A scripted phone that records its writes ---

struct ToolPhoneSetup {
    // What the fake phone claims to support. A test may change it before or after the window is
    // made, because the phone reads it at each call.
    bool midi = true, mmf = false, mp3 = true;
    // The result of PrepareUsingDevice; false stops the command before it reaches WriteMelody.
    bool prepares = true;
};
// The window makes the phone through a factory without arguments, so setup and records are globals
// that the test and the phone share. SetUp resets them for each test.
ToolPhoneSetup g_toolSetup;
struct ToolPhoneWrite {
    bool noPrompt;
};
// One entry for each WriteMelody call, holding the no-prompt flag as it stood at that moment.
std::vector<ToolPhoneWrite> g_toolWrites;
struct ToolPhoneFile {
    // data holds the bytes as sent. For an MP3 these are the path of a file, not its contents.
    std::string data, title, kind;
    bool fileThere;  // the file the data names existed while it was sent
};
std::vector<ToolPhoneFile> g_toolFiles;

// Stands in for the phone behind IMainWindowPhone: support answers come from g_toolSetup, and both
// kinds of write are logged and reported as successful, so a test checks what the window asked
// for, not what a device did.
class ToolFakePhone final : public IMainWindowPhone {
public:
    int GetCurDevice() const override { return 0; }
    int GetPhoneId() const override { return GetPhoneModelIdByKey(kDefaultModelKey); }
    std::string GetModelName() const override { return "Fake"; }
    const IRingtoneCaps& GetCurCaps() const override { return m_caps; }
    int GetDefaultTempo() const override { return 120; }
    bool IsMmfSupported() const override { return g_toolSetup.mmf; }
    bool IsMp3Supported() const override { return g_toolSetup.mp3; }
    bool IsMidiSupported() const override { return g_toolSetup.midi; }
    int GetSpecCharType() const override { return 0; }
    const IScorePhone& ScorePhone() const override { return CAcceptAllPhone::Instance(); }
    bool WriteRingtoneFile(const uint8_t* data, size_t size, const std::string& title,
                           const std::string& kind) override
    {
        const std::string text(reinterpret_cast<const char*>(data), size);
        // Existence is checked during the call because the command deletes its temporary file
        // afterwards; a test looking later could not tell a file removed in time from one that
        // never existed.
        g_toolFiles.push_back({text, title, kind, std::filesystem::exists(text)});
        return true;
    }
    bool PrepareUsingDevice() override { return g_toolSetup.prepares; }
    void SetNoConvertPrompt(bool noPrompt) override { m_noPrompt = noPrompt; }
    bool WriteMelody(CScoreEditor&) override
    {
        // The song is ignored. Only the flag counts here: it shows whether SetNoConvertPrompt was
        // called before the write.
        g_toolWrites.push_back({m_noPrompt});
        return true;
    }

private:
    CRingtoneCapsValues m_caps;
    bool m_noPrompt = false;
};

std::unique_ptr<IMainWindowPhone> MakeToolFakePhone() { return std::make_unique<ToolFakePhone>(); }

// Puts the fake phone under the main window. The factory has to be in place before MakeWindow,
// which the tests call themselves.
class MidiEditorCommandTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Assigning {} brings back the member defaults: MIDI and MP3 supported, SMAF not, device
        // ready.
        g_toolSetup = {};
        g_toolWrites.clear();
        g_toolFiles.clear();
        MainWindowServices::Current().makePhone = &MakeToolFakePhone;
    }
    void TearDown() override
    {
        // The services object outlives a single test, so the factory is taken out again; otherwise
        // later tests in this process would get the fake phone too.
        MainWindowServices::Current().makePhone = nullptr;
        MainWindowTest::TearDown();
    }
};

// A write request belongs to one run of the editor. The first run writes; the second stops at the
// file dialog and must not repeat the write from what the first left behind.
TEST_F(MidiEditorCommandTest, CancelledFileDialogAfterAWriteRunWritesNothing)
{
    const std::string midi = WriteToolMidi(Path("tune.mid"));
    CMidiEditorScript editor;
    editor.Queue(EditorAnswer(true));
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    m_dialogs.openAnswers.push_back(midi);
    ASSERT_TRUE(dlg->ExecuteCommand(kMidiEditor));
    ASSERT_EQ(g_toolWrites.size(), 1u);
    EXPECT_TRUE(g_toolWrites[0].noPrompt);

    // The first run left the loaded tune marked as modified; clearing the mark lets the second run
    // start as from a saved song.
    dlg->Editor().SetModified(false);
    ASSERT_TRUE(dlg->ExecuteCommand(kMidiEditor));  // the file dialog is cancelled
    // The filter shows that the second file dialog did come up, while the unchanged counts below
    // show that neither the editor nor the phone was reached after it.
    EXPECT_EQ(m_dialogs.openFilters.back(), "Midi Files (*.mid)|*.mid||");
    EXPECT_EQ(editor.shown().size(), 1u);
    EXPECT_EQ(g_toolWrites.size(), 1u);
}

// midi, mmf and prepares describe the phone, write is the editor's answer, and writes is the
// expected number of WriteMelody calls.
struct MidiWriteCase {
    const char* name;
    bool midi, mmf, write, prepares;
    size_t writes;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of the raw bytes of the struct.
void PrintTo(const MidiWriteCase& c, std::ostream* os) { *os << c.name; }

// MIDI or SMAF support alone is enough for a write. The last three rows each take away one
// condition: any support, the request itself, or a device that is ready.
const MidiWriteCase kMidiWriteCases[] = {
    {"MidiPhoneWrites", true, false, true, true, 1},
    {"SmafPhoneWrites", false, true, true, true, 1},
    {"NeitherIsLoadedOnly", false, false, true, true, 0},
    {"NoWriteRequest", true, true, false, true, 0},
    {"DeviceRefused", true, false, true, false, 0},
};

class MidiEditorWriteTest : public MidiEditorCommandTest, public testing::WithParamInterface<MidiWriteCase> {};

TEST_P(MidiEditorWriteTest, WritesOnlyWhenAskedAndTheRecordTakesIt)
{
    const MidiWriteCase& c = GetParam();
    // Set after SetUp, which would reset it, and before the command runs.
    g_toolSetup.midi = c.midi;
    g_toolSetup.mmf = c.mmf;
    g_toolSetup.prepares = c.prepares;
    CMidiEditorScript editor;
    editor.Queue(EditorAnswer(c.write));
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    m_dialogs.openAnswers.push_back(WriteToolMidi(Path("tune.mid")));
    ASSERT_TRUE(dlg->ExecuteCommand(kMidiEditor));
    // The title is the one from the editor's answer, which differs from the file name tune only by
    // its capital, so the comparison must stay case-sensitive.
    EXPECT_EQ(dlg->Editor().Song().m_strTitle, "Tune");  // loaded in every case
    EXPECT_TRUE(dlg->Editor().IsModified());
    EXPECT_EQ(g_toolWrites.size(), c.writes);
    // With no writes this loop checks nothing; the count above covers those cases.
    for (const ToolPhoneWrite& w : g_toolWrites)
        EXPECT_TRUE(w.noPrompt);
}

INSTANTIATE_TEST_SUITE_P(Records, MidiEditorWriteTest, testing::ValuesIn(kMidiWriteCases),
                         [](const testing::TestParamInfo<MidiWriteCase>& info) { return std::string(info.param.name); });

// --- On the simulated phone ---

// Adapts any song to one note at tempo 140 and asks about it.
class ToolAskingConverter final : public IMelodyConverter {
public:
    ToolAskingConverter() : m_song(140)
    {
        m_song.InsertNewTrack(0, 0, 100, {});
        m_song.AddNote(0, 5, 60);
        m_song.m_strTitle = "Adapted";
    }
    CSong& Read() override { return m_song; }
    // Claims a change for every song, which gives the plain write command a reason to ask.
    bool IsChanged() const override { return true; }
    // ConversionQuestions counts boxes by exactly this text, so the two must change together.
    // Anything but OK declines the conversion.
    bool ConfirmConversion() override { return VxMessageBox("Converted.", MB_OKCANCEL) == IDOK; }
    // Four placeholder bytes are enough, as the test looks at the number and titles of the stored
    // melodies and not at their data.
    void Encode(std::vector<uint8_t>& bytes) override { bytes.assign(4, 1); }

private:
    CSong m_song;
};

// Runs the window on CRingtoneMainWindowPhone with a simulated model, so a write can be followed
// into the stored melody list. The program folder is put together from links inside the test's own
// folder.
class MidiEditorSimPhoneTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        namespace fs = std::filesystem;
        const fs::path program = Path("program");
        fs::create_directories(program);
        // canonical turns the path with its .. parts into an absolute one. A relative link target
        // would be resolved from the link's own folder and miss the data.
        for (const auto& entry : fs::directory_iterator(fs::path(vxtest::DataDir()) / "../../../data"))
            fs::create_symlink(fs::canonical(entry.path()), program / entry.path().filename());
        // /proc/self/exe leads to the running test program, so the engines folder beside it is
        // found whatever the working directory is.
        fs::create_directory_symlink(fs::read_symlink("/proc/self/exe").parent_path() / "engines",
                                     program / "engines");
        setenv("VX_PROGRAM_DIR", program.c_str(), 1);
        CPhoneBase::EnableSound(false);
        // The model must be the one whose list the test reads back through SimMelodyListPath.
        SetPhone(GetPhoneModelIdByKey("Zandor_ZX163"), 0, 1);
    }
    // Counts only the converter's own question, so other message boxes do not disturb the result.
    int ConversionQuestions() const
    {
        int n = 0;
        for (const auto& box : m_boxes.asked())
            n += box.text == "Converted." ? 1 : 0;
        return n;
    }
};

// The editor's write goes through without the conversion question, yet the song that arrives is
// the adapted one. A plain write on the same window must then ask again.
TEST_F(MidiEditorSimPhoneTest, WriteRequestReachesThePhoneWithoutTheQuestion)
{
    CMidiEditorScript editor;
    editor.Queue(EditorAnswer(true));
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    // The cast gives access to the phone object inside and fails if the window was given another
    // kind of phone, such as the fake one.
    auto* phone = dynamic_cast<CRingtoneMainWindowPhone*>(&dlg->Phone());
    ASSERT_NE(phone, nullptr);
    ASSERT_TRUE(phone->Phone().SyncAllPhoneInfo(true));
    CRingtonePhoneInfo* info = phone->Phone().GetCurRingtoneInfo();
    ASSERT_NE(info, nullptr);
    // Set by hand so that the write does not depend on what the model's own record says about
    // MIDI.
    info->MIDISupport = 1;
    // The factory ignores the song and hands over a new converter on each call, so the result is
    // the same whatever was loaded.
    phone->Phone().SetConverterFactory(
        [](int, const CSong&, const CRingtonePhoneInfo&, const std::string&) -> std::unique_ptr<IMelodyConverter> {
            return std::make_unique<ToolAskingConverter>();
        });
    // Opening a saved song first gives the window a file path. Only then does the empty path
    // checked below show that loading from the editor dropped it.
    const std::string song = WriteSong("kept.vxm", "Kept");
    ASSERT_TRUE(dlg->OpenSongFile(song, false));
    m_dialogs.openAnswers.push_back(WriteToolMidi(Path("tune.mid")));

    ASSERT_TRUE(dlg->ExecuteCommand(kMidiEditor));
    EXPECT_EQ(ConversionQuestions(), 0);
    std::vector<SimMelody> stored;
    ASSERT_TRUE(LoadSimMelodies(SimMelodyListPath("Zandor_ZX163"), stored));
    ASSERT_EQ(stored.size(), 1u);
    // The stored title is the converter's, in lower case, and not the editor's Tune: skipping the
    // question did not skip the conversion.
    EXPECT_EQ(stored[0].title, "adapted");
    EXPECT_EQ(dlg->FilePath(), "");
    EXPECT_TRUE(dlg->Editor().IsModified());

    // The no-prompt setting must not outlast the editor's write: the count goes from 0 to 1 here.
    ASSERT_TRUE(dlg->ExecuteCommand(kWriteCmd));
    EXPECT_EQ(ConversionQuestions(), 1);
}

// --- MP3 editor ---

constexpr unsigned kMp3Editor = 32881;
constexpr const char* kMp3Missing =
    "Velantrix Vereruvi Rozuveve is missing some files and cannot continue with the mp3 editor. Please check "
    "the installation or try reinstalling the software.";

// Answers the editor module's window and records what it showed.
struct Mp3Script {
    // Taken from the front, one for each time the editor opens.
    std::deque<Mp3EditorAnswer> answers;
    std::vector<Mp3EditorShown> shown;
    // A static function because the module takes a plain function and a context pointer; the
    // context is the Mp3Script itself.
    static Mp3EditorAnswer Answer(void* context, const Mp3EditorShown& shown)
    {
        auto* self = static_cast<Mp3Script*>(context);
        self->shown.push_back(shown);
        Mp3EditorAnswer a;
        // With no answer queued the editor counts as cancelled, so a test that only looks at what
        // was shown need not queue one.
        a.finish = false;
        if (!self->answers.empty()) {
            a = self->answers.front();
            self->answers.pop_front();
        }
        return a;
    }
};

// Adds an empty program folder to the fake phone setup. The MP3 module is missing there until a
// test calls InstallModule.
class Mp3EditorCommandTest : public MidiEditorCommandTest {
protected:
    void SetUp() override
    {
        MidiEditorCommandTest::SetUp();
        m_program = Path("program");
        std::filesystem::create_directories(m_program);
        setenv("VX_PROGRAM_DIR", m_program.c_str(), 1);
    }
    void TearDown() override
    {
        // The module holds a pointer to m_script, a member of this fixture, and stays loaded after
        // the test, so the pointer is taken back before the fixture is destroyed.
        if (m_setScript)
            m_setScript(nullptr, nullptr);
        MidiEditorCommandTest::TearDown();
    }
    // Puts the built module into the program folder and scripts its window.
    void InstallModule()
    {
        const auto built = std::filesystem::read_symlink("/proc/self/exe").parent_path() / kMp3EditorModule;
        // ASSERT macros need a function that returns void, and a failure leaves only this
        // function, not the test that called it.
        ASSERT_TRUE(std::filesystem::exists(built));
        std::filesystem::create_symlink(built, m_program + "/" + kMp3EditorModule);
        // The dynamic loader keeps one copy of a library per file, so the script set through this
        // handle is also in force when the program loads the module from the same folder.
        void* handle = dlopen((m_program + "/" + kMp3EditorModule).c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        m_setScript = reinterpret_cast<VxMp3EditorSetScriptFn>(dlsym(handle, kMp3EditorScriptEntry));
        ASSERT_NE(m_setScript, nullptr);
        m_setScript(&Mp3Script::Answer, &m_script);
    }
    // A few MPEG-1 layer III frames (44.1 kHz, 128 kbit/s, no padding: 417 bytes each, silent bodies).
    std::string WriteMp3(const std::string& name, int frames = 40)
    {
        const std::string path = Path(name);
        std::ofstream out(path, std::ios::binary);
        // 144 * 128000 / 44100 rounds down to 417 bytes: 4 of header and 413 of zeros. Forty
        // frames of 1152 samples last about 1.04 s, long enough for a cut from 0.2 to 0.6.
        for (int i = 0; i < frames; ++i) {
            const char header[4] = {'\xFF', '\xFB', '\x90', '\x64'};
            out.write(header, 4);
            out << std::string(413, '\0');
        }
        return path;
    }
    // Starts from a song opened from a file, so that an empty FilePath later means the tool
    // dropped it. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    std::unique_ptr<CRingtoneComposerDlg> WindowWithSong()
    {
        auto dlg = MakeWindow();
        dlg->OnInitDialog();
        EXPECT_TRUE(dlg->OpenSongFile(WriteSong("kept.vxm", "Kept"), false));
        EXPECT_FALSE(dlg->FilePath().empty());
        return dlg;
    }

    std::string m_program;
    Mp3Script m_script;
    // Null until InstallModule has found the entry; TearDown uses this to tell whether there is a
    // script to remove.
    VxMp3EditorSetScriptFn m_setScript = nullptr;
};

// The module is looked for before the file dialog, so no filter is recorded. The song's path is
// dropped even though the editor never opened.
TEST_F(Mp3EditorCommandTest, MissingModuleTellsSendsNothingAndForgetsTheSongFile)
{
    auto dlg = WindowWithSong();
    ASSERT_TRUE(dlg->ExecuteCommand(kMp3Editor));
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{kMp3Missing});
    EXPECT_TRUE(m_dialogs.openFilters.empty());
    EXPECT_TRUE(g_toolFiles.empty());
    EXPECT_EQ(dlg->FilePath(), "");
    EXPECT_EQ(dlg->OpenPath(), "");
}

TEST_F(Mp3EditorCommandTest, FinishedCutGoesByPathAndIsRemovedAfterwards)
{
    InstallModule();
    const std::string mp3 = WriteMp3("\xE6\x9B\xB2.mp3");  // 曲.mp3
    const std::string idx = Path("\xE6\x9B\xB2.idx");
    // Shares its stem with the chosen MP3, so a clean-up that removed side files by name in the
    // user's folder would be caught taking it.
    std::ofstream(idx) << "the user's own";
    Mp3EditorAnswer finish;
    finish.start = 0.2;
    finish.end = 0.6;
    m_script.answers.push_back(finish);
    m_dialogs.openAnswers.push_back(mp3);
    auto dlg = WindowWithSong();
    ASSERT_TRUE(dlg->ExecuteCommand(kMp3Editor));

    EXPECT_EQ(m_dialogs.openFilters, std::vector<std::string>{"MP3 Files (*.mp3)|*.mp3||"});
    ASSERT_EQ(m_script.shown.size(), 1u);
    // The editor works on the user's own file, while the phone gets the path of a separate cut.
    EXPECT_EQ(m_script.shown[0].path, mp3);
    EXPECT_EQ(m_script.shown[0].title, "\x8B\xC8");  // 曲 in CP932
    EXPECT_TRUE(m_script.shown[0].canSend);
    ASSERT_EQ(g_toolFiles.size(), 1u);
    const ToolPhoneFile& sent = g_toolFiles[0];
    EXPECT_EQ(sent.kind, "mp3");
    EXPECT_EQ(sent.title, "\x8B\xC8");
    EXPECT_TRUE(sent.fileThere);
    EXPECT_NE(sent.data.find(".mp3"), std::string::npos);
    // The size passed to the phone covers the path only, without a terminating zero.
    EXPECT_EQ(sent.data.find('\0'), std::string::npos);
    // Together with fileThere this fixes the order: the cut exists while the phone takes it and is
    // gone when the command returns.
    EXPECT_FALSE(std::filesystem::exists(sent.data));
    EXPECT_TRUE(std::filesystem::exists(idx));
    EXPECT_TRUE(std::filesystem::exists(mp3));
    EXPECT_EQ(dlg->FilePath(), "");
    EXPECT_EQ(dlg->OpenPath(), "");
    EXPECT_TRUE(m_boxes.asked().empty());
}

// The editor is shown the file's name as the title: what the code page changed in it is told
// once before the editor opens.
TEST_F(Mp3EditorCommandTest, TitleTheCodePageCannotHoldIsTold)
{
    InstallModule();
    // The hex escape ends at the r, which is not a hex digit, so the name is a two-byte u with
    // umlaut followed by plain text.
    const std::string mp3 = WriteMp3("F\xC3\xBCr Elise.mp3");
    m_dialogs.openAnswers.push_back(mp3);
    auto dlg = WindowWithSong();
    ASSERT_TRUE(dlg->ExecuteCommand(kMp3Editor));
    ASSERT_EQ(m_script.shown.size(), 1u);
    // The umlaut becomes a plain u in the title, and the message counts that one character under
    // the original name.
    EXPECT_EQ(m_script.shown[0].title, "Fur Elise");
    EXPECT_EQ(m_boxes.Texts(),
              std::vector<std::string>{"1 character that cannot be stored was replaced:\nF\xC3\xBCr Elise: 1"});
}

// shown is the number of times the editor is expected to open; nothing is to be sent in any of the
// cases.
struct Mp3StopCase {
    const char* name;
    bool chooseFile;
    bool finish;
    bool phoneTakesMp3;
    size_t shown;
};
void PrintTo(const Mp3StopCase& c, std::ostream* os) { *os << c.name; }

// The three rows stop at successive points: before the editor, inside it, and after it. Missing
// MP3 support does not keep the editor from opening.
const Mp3StopCase kMp3Stops[] = {
    {"FileDialogCancelled", false, true, true, 0},
    {"EditorCancelled", true, false, true, 1},
    {"PhoneTakesNoMp3", true, true, false, 1},
};

class Mp3EditorStopTest : public Mp3EditorCommandTest, public testing::WithParamInterface<Mp3StopCase> {};

TEST_P(Mp3EditorStopTest, NothingIsSent)
{
    const Mp3StopCase& c = GetParam();
    InstallModule();
    g_toolSetup.mp3 = c.phoneTakesMp3;
    Mp3EditorAnswer answer;
    answer.finish = c.finish;
    // Queued even when the file dialog is cancelled: should the editor open by mistake, it would
    // finish and the sent file would show up.
    m_script.answers.push_back(answer);
    if (c.chooseFile)
        m_dialogs.openAnswers.push_back(WriteMp3("tune.mp3"));
    auto dlg = WindowWithSong();
    ASSERT_TRUE(dlg->ExecuteCommand(kMp3Editor));
    EXPECT_EQ(m_script.shown.size(), c.shown);
    EXPECT_TRUE(g_toolFiles.empty());
    // The song's path is dropped in all three cases, even when the file dialog was cancelled.
    EXPECT_EQ(dlg->FilePath(), "");
}

INSTANTIATE_TEST_SUITE_P(Stops, Mp3EditorStopTest, testing::ValuesIn(kMp3Stops),
                         [](const testing::TestParamInfo<Mp3StopCase>& info) { return std::string(info.param.name); });

// --- CD ripper ---

constexpr unsigned kCdRipper = 32887;
constexpr const char* kRegisterFailed =
    "A component for the CD Ripper has been updated and Administrative rights is necessary to complete the "
    "update.  Please start the Vereruvi Rozuveve as an Administrator so the update can be completed.  Thank you.";
constexpr const char* kRestart =
    "The Vereruvi Rozuveve has just installed a necessary component for the CD Ripping feature.  It is "
    "recommended that you restart your system so that the CD Ripper feature will work properly.";

// Answers the ripper module's window. Unlike Mp3Script it gives the same answer each time: the
// chosen track, or none for a cancelled ripper.
struct RipScript {
    std::optional<int> track;
    int shown = 0;
    // -1 means the window never opened, which differs from a disc without tracks.
    int trackCount = -1;
    static CdRipperAnswer Answer(void* context, const CdRipperShown& shown)
    {
        auto* self = static_cast<RipScript*>(context);
        ++self->shown;
        self->trackCount = shown.trackCount;
        return {self->track};
    }
};

// Two 1-second sine tracks (440 Hz titled "First", 880 Hz): 16-bit little-endian stereo at
// 44.1 kHz, 2352 bytes (1/75 s) a sector; the CUE sheet's INDEX is minutes:seconds:sectors.
std::string WriteToolDiscImage(const std::string& folder)
{
    std::ofstream bin(folder + "/disc.bin", std::ios::binary);
    // Each track is 44100 samples of 4 bytes, 176400 bytes or exactly 75 sectors, which is why the
    // second INDEX stands at 00:01:00.
    for (double freq : {440.0, 880.0})
        for (int i = 0; i < 44100; ++i) {
            const auto v = int16_t(12000 * std::sin(2 * M_PI * freq * i / 44100));
            // Low byte first, and the same sample for left and right.
            const char bytes[4] = {char(v & 0xFF), char(v >> 8), char(v & 0xFF), char(v >> 8)};
            bin.write(bytes, 4);
        }
    const std::string cue = folder + "/disc.cue";
    // The sheet names disc.bin without a folder, so both files lie side by side. Only track 1 has
    // a title, the one the flow test expects in the editor and on the phone.
    std::ofstream(cue) << "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    TITLE \"First\"\n    INDEX 01 00:00:00\n"
                          "  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n";
    return cue;
}

// Builds on the MP3 fixture because a ripped track goes on into the MP3 editor, and adds a disc
// image and a temporary folder of its own.
class CdRipperCommandTest : public Mp3EditorCommandTest {
protected:
    void SetUp() override
    {
        Mp3EditorCommandTest::SetUp();
        m_tmpDir = Path("systemtmp");
        std::filesystem::create_directories(m_tmpDir);
        // With a private temporary folder, TempEmpty sees only what the command itself left
        // behind.
        setenv("TMPDIR", m_tmpDir.c_str(), 1);
        setenv(kImageVariable, WriteToolDiscImage(Path("")).c_str(), 1);
    }
    void TearDown() override
    {
        // As with the MP3 script, the loaded module points into this fixture and must let go of it
        // first.
        if (m_setRipScript)
            m_setRipScript(nullptr, nullptr);
        MainWindowServices::Current().cdDriverPresent = nullptr;
        // One flow case replaces this prefix. It is put back here because the other cases expect
        // the working folder's name to begin with it.
        MainWindowServices::Current().toolFolderPrefix = "~VX";
        unsetenv("TMPDIR");
        unsetenv(kImageVariable);
        Mp3EditorCommandTest::TearDown();
    }
    void InstallRipper()
    {
        const auto built = std::filesystem::read_symlink("/proc/self/exe").parent_path() / kCdRipperModule;
        ASSERT_TRUE(std::filesystem::exists(built));
        std::filesystem::create_symlink(built, m_program + "/" + kCdRipperModule);
        void* handle = dlopen((m_program + "/" + kCdRipperModule).c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        m_setRipScript = reinterpret_cast<VxCDRipperSetScriptFn>(dlsym(handle, kCdRipperScriptEntry));
        ASSERT_NE(m_setRipScript, nullptr);
        m_setRipScript(&RipScript::Answer, &m_rip);
    }
    bool TempEmpty() const { return std::filesystem::is_empty(m_tmpDir); }

    static constexpr const char* kImageVariable = "VX_CDRIP_IMAGE";
    std::string m_tmpDir;
    RipScript m_rip;
    VxCDRipperSetScriptFn m_setRipScript = nullptr;
};

// InstallRipper is not called, so the component cannot be registered. Unlike the missing MP3
// editor, this leaves the song's file path in place.
TEST_F(CdRipperCommandTest, RegistrationFailingTellsAndStops)
{
    auto dlg = WindowWithSong();
    ASSERT_TRUE(dlg->ExecuteCommand(kCdRipper));
    ASSERT_EQ(m_boxes.asked().size(), 1u);
    EXPECT_EQ(m_boxes.asked()[0].text, kRegisterFailed);
    // The mask keeps the icon bits of the message box type and leaves out the buttons.
    EXPECT_EQ(m_boxes.asked()[0].type & 0xF0u, unsigned(MB_ICONSTOP));
    EXPECT_FALSE(dlg->FilePath().empty());
    EXPECT_TRUE(TempEmpty());
}

// saveAnswer is the button pressed at the save question; ends tells whether the window closes
// after it.
struct DriverCase {
    const char* name;
    int saveAnswer;
    bool ends;
};
void PrintTo(const DriverCase& c, std::ostream* os) { *os << c.name; }
const DriverCase kDriverCases[] = {{"DontSaveEnds", IDNO, true}, {"CancelKeepsTheWindow", IDCANCEL, false}};

class CdDriverMissingTest : public CdRipperCommandTest, public testing::WithParamInterface<DriverCase> {};

TEST_P(CdDriverMissingTest, RestartMessageThenTheSaveQuestion)
{
    InstallRipper();
    MainWindowServices::Current().cdDriverPresent = [] { return false; };
    auto dlg = WindowWithSong();
    // Without a change there would be nothing to save and no second question.
    dlg->Editor().InsertNote(70);
    ASSERT_TRUE(dlg->Editor().IsModified());
    // The spy must be connected before the command, which emits the signal while it runs.
    QSignalSpy finished(dlg.get(), &QDialog::finished);
    // Answers are used in the order the boxes appear: first the restart message, then the save
    // question.
    m_boxes.Queue(IDOK);
    m_boxes.Queue(GetParam().saveAnswer);
    ASSERT_TRUE(dlg->ExecuteCommand(kCdRipper));
    EXPECT_EQ(m_boxes.Texts(), (std::vector<std::string>{kRestart, kSaveQuestion}));
    EXPECT_EQ(m_rip.shown, 0);
    ASSERT_EQ(finished.count(), GetParam().ends ? 1 : 0);
    if (GetParam().ends) {
        // The first index picks the emission, the second its argument; 0 is QDialog::Rejected.
        EXPECT_EQ(finished.at(0).at(0).toInt(), 0);
    }
    EXPECT_TRUE(TempEmpty());
}

INSTANTIATE_TEST_SUITE_P(Answers, CdDriverMissingTest, testing::ValuesIn(kDriverCases),
                         [](const testing::TestParamInfo<DriverCase>& info) { return std::string(info.param.name); });

// The expected end of one pass from ripper to MP3 editor to phone: how many files are sent and
// which message, if any, appears.
struct RipFlowCase {
    const char* name;
    std::optional<int> track;  // nullopt: the ripper is cancelled
    bool mp3Module;
    bool finishEditor;
    size_t sent;
    const char* message;  // nullptr: none
    // Placed last with a default, so rows that have a working folder can leave it out.
    bool workFolder = true;  // false: the working folder cannot be made
};
void PrintTo(const RipFlowCase& c, std::ostream* os) { *os << c.name; }
// The first four rows stop at, or pass, each stage. The last two repeat a sent and a cancelled
// pass without a working folder, as clean-up then has single files to remove instead of a folder.
const RipFlowCase kRipFlows[] = {
    {"RipperCancelled", std::nullopt, true, true, 0, nullptr},
    {"RipReachesThePhone", 1, true, true, 1, nullptr},
    {"EditorCancelled", 2, true, false, 0, nullptr},
    {"EditorMissing", 1, false, true, 0, kMp3Missing},
    {"InTheSystemFolderWithoutAWorkingFolder", 1, true, true, 1, nullptr, false},
    {"EditorCancelledWithoutAWorkingFolder", 2, true, false, 0, nullptr, false},
};

class CdRipFlowTest : public CdRipperCommandTest, public testing::WithParamInterface<RipFlowCase> {};

TEST_P(CdRipFlowTest, RippedTrackGoesThroughTheMp3EditorAndTemporaryFilesGo)
{
    const RipFlowCase& c = GetParam();
    InstallRipper();
    if (c.mp3Module)
        InstallModule();
    m_rip.track = c.track;
    Mp3EditorAnswer answer;
    answer.finish = c.finishEditor;
    // Also queued when the ripper is cancelled or the editor is missing, so an editor opened by
    // mistake would finish and be noticed.
    m_script.answers.push_back(answer);
    // The slash makes the prefix name a folder inside one that does not exist, so making the
    // working folder fails and the command has to use the temporary folder itself.
    if (!c.workFolder)
        MainWindowServices::Current().toolFolderPrefix = "no/folder";
    auto dlg = WindowWithSong();
    ASSERT_TRUE(dlg->ExecuteCommand(kCdRipper));
    EXPECT_EQ(m_rip.shown, 1);
    EXPECT_EQ(m_rip.trackCount, 2);
    EXPECT_EQ(g_toolFiles.size(), c.sent);
    // The details are checked only when a file was sent; in the other cases the editor may not
    // have opened and there would be no entry to read.
    if (c.sent) {
        ASSERT_EQ(m_script.shown.size(), 1u);
        const std::string folder = std::filesystem::path(m_script.shown[0].path).parent_path().string();
        if (c.workFolder)
            EXPECT_EQ(folder.rfind(m_tmpDir + "/~VX", 0), 0u) << folder;
        else
            EXPECT_EQ(folder, m_tmpDir);
        EXPECT_EQ(m_script.shown[0].title, "First");
        // The source track lasts one second; the margin leaves room for rounding in the encoded
        // file.
        EXPECT_GT(m_script.shown[0].duration, 0.9);
        EXPECT_EQ(g_toolFiles[0].title, "First");
        EXPECT_EQ(g_toolFiles[0].kind, "mp3");
        EXPECT_TRUE(g_toolFiles[0].fileThere);
    }
    EXPECT_EQ(m_boxes.Texts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    // Choosing a track is what drops the song's path, even if the editor is then cancelled or
    // missing. A cancelled ripper keeps it.
    EXPECT_EQ(dlg->FilePath().empty(), c.track.has_value());
    EXPECT_EQ(dlg->OpenPath(), "");
    // Holds for every case, so the ripped file must go even when the MP3 editor could not be
    // opened.
    EXPECT_TRUE(TempEmpty());
}

INSTANTIATE_TEST_SUITE_P(Flows, CdRipFlowTest, testing::ValuesIn(kRipFlows),
                         [](const testing::TestParamInfo<RipFlowCase>& info) { return std::string(info.param.name); });

// --- Online Tech Support ---

struct SupportCase {
    const char* name;
    std::optional<std::string> ini;  // the product INI file; none: no file
    const char* opened;
};
void PrintTo(const SupportCase& c, std::ostream* os) { *os << c.name; }

// Addresses with http or https are opened unchanged, including a host with non-ASCII letters.
// Other schemes, a bare program path, a missing key and a missing file all lead to the default
// address.
const SupportCase kSupportCases[] = {
    {"KeyOpens", "[VELANTRIX]\nTECHSUPPORT=https://help.example.org/vx?a=1\n", "https://help.example.org/vx?a=1"},
    {"PlainHttpOpens", "[VELANTRIX]\nTECHSUPPORT=http://help.example.org/\n", "http://help.example.org/"},
    {"NonAsciiHostOpens", "[VELANTRIX]\nTECHSUPPORT=https://\xE4\xBE\x8B\xE3\x81\x88.example/\n",
     "https://\xE4\xBE\x8B\xE3\x81\x88.example/"},
    {"NoFile", std::nullopt, kDefaultSupport},
    {"NoKey", "[VELANTRIX]\nHOMEPAGE=https://www.example.org/\n", kDefaultSupport},
    {"FileAddress", "[VELANTRIX]\nTECHSUPPORT=file:///etc/passwd\n", kDefaultSupport},
    {"Program", "[VELANTRIX]\nTECHSUPPORT=/usr/bin/xterm\n", kDefaultSupport},
    {"MailAddress", "[VELANTRIX]\nTECHSUPPORT=mailto:help@example.org\n", kDefaultSupport},
};

class SupportPageTest : public MainWindowTest, public testing::WithParamInterface<SupportCase> {};

TEST_P(SupportPageTest, OpensTheIniAddressOrTheDefault)
{
    const SupportCase& c = GetParam();
    const std::string program = Path("program");
    std::filesystem::create_directories(program);
    // No file is written for nullopt, which keeps a missing file apart from a file without the
    // key.
    if (c.ini)
        std::ofstream(program + "/Velantrix.ini") << *c.ini;
    setenv("VX_PROGRAM_DIR", program.c_str(), 1);
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    ASSERT_TRUE(dlg->ExecuteCommand(kOnlineSupport));
    ASSERT_EQ(m_urls.opened.size(), 1u);
    EXPECT_EQ(m_urls.opened[0], c.opened);
    // An address that is not accepted is replaced by the default without telling the user.
    EXPECT_TRUE(m_boxes.asked().empty());
}

INSTANTIATE_TEST_SUITE_P(Addresses, SupportPageTest, testing::ValuesIn(kSupportCases),
                         [](const testing::TestParamInfo<SupportCase>& info) { return std::string(info.param.name); });

} // namespace tooltest
