// The main window's audio tools and support page: the MIDI editor's write to the phone and
// the support address.
#include "MainWindowFixture.h"

#include "audio/MidiEditor.h"
#include "common/PhoneTables.h"
#include "engine/SimMelodyStore.h"
#include "ringtone/MelodyConverter.h"
#include "ringtone/RingtoneCaps.h"
#include "ringtone/RingtoneMainWindowPhone.h"
#include "ringtone/ScoreServices.h"
#include "ringtone/Song.h"
#include "vxext/PhoneBase.h"
#include "vxtest/DataDir.h"

#include <filesystem>
#include <fstream>
#include <optional>

namespace tooltest {

using namespace mwtest;

constexpr unsigned kMidiEditor = 32880, kOnlineSupport = 32879, kWriteCmd = 32801;
constexpr const char* kDefaultSupport = "https://support.velantrix.example/";

// A format-0 file, 96 ticks a quarter: two quarter notes on channel 0.
std::string WriteToolMidi(const std::string& path)
{
    const unsigned char bytes[] = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
        'M', 'T', 'r', 'k', 0, 0, 0, 20,
        0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0,
        0x00, 0x90, 64, 100, 0x60, 0x80, 64, 0,
        0x00, 0xFF, 0x2F, 0x00};
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    return path;
}

CMidiEditorScript::Answer EditorAnswer(bool write)
{
    CMidiEditorScript::Answer a;
    a.title = "Tune";
    a.write = write;
    return a;
}

// --- A scripted phone that records its writes ---

struct ToolPhoneSetup {
    bool midi = true, mmf = false;
    bool prepares = true;
};
ToolPhoneSetup g_toolSetup;
struct ToolPhoneWrite {
    bool noPrompt;
};
std::vector<ToolPhoneWrite> g_toolWrites;

class ToolFakePhone final : public IMainWindowPhone {
public:
    int GetCurDevice() const override { return 0; }
    int GetPhoneId() const override { return GetPhoneModelIdByKey(kDefaultModelKey); }
    std::string GetModelName() const override { return "Fake"; }
    const IRingtoneCaps& GetCurCaps() const override { return m_caps; }
    int GetDefaultTempo() const override { return 120; }
    bool IsMmfSupported() const override { return g_toolSetup.mmf; }
    bool IsMp3Supported() const override { return false; }
    bool IsMidiSupported() const override { return g_toolSetup.midi; }
    int GetSpecCharType() const override { return 0; }
    const IScorePhone& ScorePhone() const override { return CAcceptAllPhone::Instance(); }
    bool WriteRingtoneFile(const uint8_t*, size_t, const std::string&, const std::string&) override { return false; }
    bool PrepareUsingDevice() override { return g_toolSetup.prepares; }
    void SetNoConvertPrompt(bool noPrompt) override { m_noPrompt = noPrompt; }
    bool WriteMelody(CScoreEditor&) override
    {
        g_toolWrites.push_back({m_noPrompt});
        return true;
    }

private:
    CRingtoneCapsValues m_caps;
    bool m_noPrompt = false;
};

std::unique_ptr<IMainWindowPhone> MakeToolFakePhone() { return std::make_unique<ToolFakePhone>(); }

class MidiEditorCommandTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        g_toolSetup = {};
        g_toolWrites.clear();
        MainWindowServices::Current().makePhone = &MakeToolFakePhone;
    }
    void TearDown() override
    {
        MainWindowServices::Current().makePhone = nullptr;
        MainWindowTest::TearDown();
    }
};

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

    dlg->Editor().SetModified(false);
    ASSERT_TRUE(dlg->ExecuteCommand(kMidiEditor));  // the file dialog is cancelled
    EXPECT_EQ(m_dialogs.openFilters.back(), "Midi Files (*.mid)|*.mid||");
    EXPECT_EQ(editor.shown().size(), 1u);
    EXPECT_EQ(g_toolWrites.size(), 1u);
}

struct MidiWriteCase {
    const char* name;
    bool midi, mmf, write, prepares;
    size_t writes;
};
void PrintTo(const MidiWriteCase& c, std::ostream* os) { *os << c.name; }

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
    g_toolSetup.midi = c.midi;
    g_toolSetup.mmf = c.mmf;
    g_toolSetup.prepares = c.prepares;
    CMidiEditorScript editor;
    editor.Queue(EditorAnswer(c.write));
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    m_dialogs.openAnswers.push_back(WriteToolMidi(Path("tune.mid")));
    ASSERT_TRUE(dlg->ExecuteCommand(kMidiEditor));
    EXPECT_EQ(dlg->Editor().Song().m_strTitle, "Tune");  // loaded in every case
    EXPECT_TRUE(dlg->Editor().IsModified());
    EXPECT_EQ(g_toolWrites.size(), c.writes);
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
    bool IsChanged() const override { return true; }
    bool ConfirmConversion() override { return VxMessageBox("Converted.", MB_OKCANCEL) == IDOK; }
    void Encode(std::vector<uint8_t>& bytes) override { bytes.assign(4, 1); }

private:
    CSong m_song;
};

class MidiEditorSimPhoneTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        namespace fs = std::filesystem;
        const fs::path program = Path("program");
        fs::create_directories(program);
        for (const auto& entry : fs::directory_iterator(fs::path(vxtest::DataDir()) / "../../../data"))
            fs::create_symlink(fs::canonical(entry.path()), program / entry.path().filename());
        fs::create_directory_symlink(fs::read_symlink("/proc/self/exe").parent_path() / "engines",
                                     program / "engines");
        setenv("VX_PROGRAM_DIR", program.c_str(), 1);
        CPhoneBase::EnableSound(false);
        SetPhone(GetPhoneModelIdByKey("Zandor_ZX163"), 0, 1);
    }
    int ConversionQuestions() const
    {
        int n = 0;
        for (const auto& box : m_boxes.asked())
            n += box.text == "Converted." ? 1 : 0;
        return n;
    }
};

TEST_F(MidiEditorSimPhoneTest, WriteRequestReachesThePhoneWithoutTheQuestion)
{
    CMidiEditorScript editor;
    editor.Queue(EditorAnswer(true));
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    auto* phone = dynamic_cast<CRingtoneMainWindowPhone*>(&dlg->Phone());
    ASSERT_NE(phone, nullptr);
    ASSERT_TRUE(phone->Phone().SyncAllPhoneInfo(true));
    CRingtonePhoneInfo* info = phone->Phone().GetCurRingtoneInfo();
    ASSERT_NE(info, nullptr);
    info->MIDISupport = 1;
    phone->Phone().SetConverterFactory(
        [](int, const CSong&, const CRingtonePhoneInfo&, const std::string&) -> std::unique_ptr<IMelodyConverter> {
            return std::make_unique<ToolAskingConverter>();
        });
    const std::string song = WriteSong("kept.vxm", "Kept");
    ASSERT_TRUE(dlg->OpenSongFile(song, false));
    m_dialogs.openAnswers.push_back(WriteToolMidi(Path("tune.mid")));

    ASSERT_TRUE(dlg->ExecuteCommand(kMidiEditor));
    EXPECT_EQ(ConversionQuestions(), 0);
    std::vector<SimMelody> stored;
    ASSERT_TRUE(LoadSimMelodies(SimMelodyListPath("Zandor_ZX163"), stored));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].title, "adapted");
    EXPECT_EQ(dlg->FilePath(), "");
    EXPECT_TRUE(dlg->Editor().IsModified());

    ASSERT_TRUE(dlg->ExecuteCommand(kWriteCmd));
    EXPECT_EQ(ConversionQuestions(), 1);
}

// --- Online Tech Support ---

struct SupportCase {
    const char* name;
    std::optional<std::string> ini;  // the product INI file; none: no file
    const char* opened;
};
void PrintTo(const SupportCase& c, std::ostream* os) { *os << c.name; }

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
    if (c.ini)
        std::ofstream(program + "/Velantrix.ini") << *c.ini;
    setenv("VX_PROGRAM_DIR", program.c_str(), 1);
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    ASSERT_TRUE(dlg->ExecuteCommand(kOnlineSupport));
    ASSERT_EQ(m_urls.opened.size(), 1u);
    EXPECT_EQ(m_urls.opened[0], c.opened);
    EXPECT_TRUE(m_boxes.asked().empty());
}

INSTANTIATE_TEST_SUITE_P(Addresses, SupportPageTest, testing::ValuesIn(kSupportCases),
                         [](const testing::TestParamInfo<SupportCase>& info) { return std::string(info.param.name); });

} // namespace tooltest
