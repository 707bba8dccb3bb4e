// Phone commands of the main window against a scripted phone: communication modes and the
// Write button, menu states per device, Communication Setting and the start-up check, Read
// and Delete All.
#include "MainWindowFixture.h"

#include "common/PhoneTables.h"
#include "engine/SimMelodyStore.h"
#include "inet/VxInet.h"
#include "vxext/PhoneBase.h"
#include "ringtone/MelodyConverter.h"
#include "ringtone/RingtoneCaps.h"
#include "ringtone/RingtoneMainWindowPhone.h"
#include "ringtone/RingtoneSending.h"
#include "ringtone/TempoComboBox.h"
#include "ringtone/ScoreServices.h"
#include "ringtone/ScoreView.h"
#include "ringtone/Song.h"
#include "ringtone/TrackListCtrl.h"
#include "ui/ControlId.h"
#include "vxtest/DataDir.h"
#include "vxtest/LoopbackServer.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QFontInfo>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>

#include <filesystem>
#include <set>

using namespace mwtest;

namespace {

constexpr unsigned kWriteButton = 32861, kWrite = 32801, kRead = 32800, kDeleteAll = 32872, kSendFile = 32871,
                   kSendSms = 32828, kShowCode = 32815, kCommSetting = 32802, kStartupCheck = 32840;
// These ids serve twice: as the command that chooses a mode and as the value WriteMode() reports
// for it, so the tests compare the two directly.
constexpr unsigned kModeNotes = 32873, kModeFile = 32874, kModeSms = 32875, kModeManual = 32876;
constexpr const char* kNoModelMessage =
    "Mobile phone was not set.  Set model from\nthe [Communication Setting] menu option.";

// What the next scripted phone is made with, and what the phones were asked.
struct FakeSetup {
    std::set<int> devices;  // supported connection devices
    int device = 0;
    // With 3010 the file transfer mode is expected to be greyed, so tests that choose kModeFile
    // set 6, 1030 or 1031 first.
    int melodyFormat = 3010;
    int canGet = 1, canDelete = 1, canSet = 1;
    bool synced = true;
    // When false, PrepareUsingDevice fails, and Read and Delete All must stop before they ask the
    // phone for anything.
    bool prepares = true;
    bool hasReader = true, browsable = false;
    IMainWindowPhone::ReadResult readResult = IMainWindowPhone::ReadResult::read;
};
// Copied by a FakePhone when it is made. Fill it before Window(); a later change reaches only the
// next phone, such as the one Communication Setting brings in.
FakeSetup g_setup;
struct FakeLog {
    // The counts are kept outside the phone because one test can go through several phones, and
    // those of a replaced phone would be gone with it.
    int made = 0, writes = 0, reads = 0, erases = 0, syncs = 0, sms = 0, codes = 0, browses = 0;
    std::vector<int> notSupported;
    // Whether the score view still pointed at a phone when it was destroyed.
    int destroyedWhileShown = 0;
};
FakeLog g_log;
// Lets a dying phone look at the score view. While it is null, that check is skipped.
const CRingtoneComposerDlg* g_window = nullptr;

// One object plays both the window's phone and the score view's phone, so ScorePhone() returns the
// object itself. Its operations count themselves in g_log and return what g_setup scripted,
// without any device behind them.
class FakePhone final : public IMainWindowPhone, public IScorePhone {
public:
    // m_setup is the phone's own copy, so SetCurDevice and SyncAllPhoneInfo change this phone
    // alone. CanSet is carried over to m_caps because GetCurCaps hands out that object.
    FakePhone() : m_setup(g_setup) { ++g_log.made; m_caps.CanSet = m_setup.canSet; }
    ~FakePhone() override
    {
        // The score view holds the IScorePhone side, and the comparison converts this to that base
        // first; with two base classes the two addresses can differ.
        if (g_window && g_window->ScoreView() && g_window->ScoreView()->Phone() == this)
            ++g_log.destroyedWhileShown;
    }
    int GetCurDevice() const override { return m_setup.device; }
    // The default model is reported whatever the settings say, so tests that check the chosen
    // model use the real phone.
    int GetPhoneId() const override { return GetPhoneModelIdByKey(kDefaultModelKey); }
    std::string GetModelName() const override { return "Fake"; }
    const IRingtoneCaps& GetCurCaps() const override { return m_caps; }
    int GetDefaultTempo() const override { return 120; }
    bool IsMmfSupported() const override { return false; }
    bool IsMp3Supported() const override { return false; }
    int GetSpecCharType() const override { return 0; }
    const IScorePhone& ScorePhone() const override { return *this; }
    bool WriteRingtoneFile(const uint8_t*, size_t, const std::string&, const std::string&) override { return false; }
    void SyncAllPhoneInfo() override
    {
        ++g_log.syncs;
        // g_setup stays as scripted, so the next phone starts from the test's value again.
        m_setup.synced = true;
    }
    bool IsDeviceSupported(int d) const override { return m_setup.devices.count(d) != 0; }
    int GetCanGet() const override { return m_setup.canGet; }
    int GetCanDelete() const override { return m_setup.canDelete; }
    int GetMelodyFormat() const override { return m_setup.melodyFormat; }
    void SetCurDevice(int d) override { m_setup.device = d; }
    bool IsSyncAllPhoneInfoDone() const override { return m_setup.synced; }
    bool PrepareUsingDevice() override { return m_setup.prepares; }
    // The comma expression counts the call first and then gives true as the result.
    bool WriteMelody(CScoreEditor&) override { return ++g_log.writes, true; }
    ReadResult ReadMelody(const std::function<void(const CSong&)>& take) override
    {
        ++g_log.reads;
        if (m_setup.readResult == ReadResult::read) {
            // Two tracks let a test tell a refreshed track list from the one-track songs written
            // by WriteSong. The song is local, so take has to copy what it wants to keep before it
            // returns.
            CSong song(90);
            song.InsertNewTrack(0, 0, 100, {});
            song.InsertNewTrack(1, 40, 100, {});
            song.AddNote(0, 5, 62);
            song.m_strTitle = "\x92\x85\x90M\x89\xB9";  // 着信音, CP932
            take(song);
        }
        // For failed and notDecodable, take is never called, so the window has no new song to
        // show.
        return m_setup.readResult;
    }
    bool EraseAllMelodies() override { return ++g_log.erases, true; }
    bool HasMelodyReader() const override { return m_setup.hasReader; }
    // Counted even when it returns false, which is how a test sees that browsing was tried before
    // the reader.
    bool BrowseFiles(QWidget*) override { return ++g_log.browses, m_setup.browsable; }
    void ShowNotSupportedMessage(int kind) override { g_log.notSupported.push_back(kind); }
    bool SendMelodyBySms(CScoreEditor&) override { return ++g_log.sms, false; }
    bool DisplayManualInputCode(CScoreEditor&) override { return ++g_log.codes, false; }

    bool IsTrackUnsupported(const CScoreEditor&) const override { return false; }
    bool IsNoteUnsupported(const CNote&) const override { return false; }

private:
    FakeSetup m_setup;
    CRingtoneCapsValues m_caps;
};

std::unique_ptr<IMainWindowPhone> MakeFakePhone() { return std::make_unique<FakePhone>(); }

// Runs the window on FakePhone. A test fills g_setup, makes the window with Window(), runs
// commands by number and then reads g_log and the window's state.
class PhoneCommandTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // These globals outlive a test, so each one starts again from the defaults, with device 0
        // as the one supported connection.
        g_setup = {};
        g_setup.devices = {0};
        g_log = {};
        // Must be in place before a window is made, or the window would get a real phone.
        MainWindowServices::Current().makePhone = &MakeFakePhone;
    }
    void TearDown() override
    {
        g_window = nullptr;
        // Tests built directly on MainWindowTest expect the real phone, so the factory must not
        // stay behind.
        MainWindowServices::Current().makePhone = nullptr;
        MainWindowTest::TearDown();
    }
    std::unique_ptr<CRingtoneComposerDlg> Window()
    {
        auto dlg = MakeWindow();
        dlg->OnInitDialog();
        // Set after OnInitDialog, so a phone replaced during the start itself is not checked
        // against the score view.
        g_window = dlg.get();
        return dlg;
    }
    static bool MenuEnabled(CRingtoneComposerDlg& dlg, unsigned id)
    {
        // The first match decides. Falling out of the loop means that no item has this id, which
        // is reported as a failure so that it cannot pass for a greyed item.
        for (QAction* a : FindActions(dlg.MenuBar(), int(id)))
            return a->isEnabled();
        ADD_FAILURE() << "no menu item " << id;
        return false;
    }
    static std::vector<unsigned> CheckedModes(CRingtoneComposerDlg& dlg)
    {
        std::vector<unsigned> checked;
        // The ids are walked in a fixed order and each checked one is collected. Comparing the
        // result with a single mode thus proves both that it is checked and that the others are
        // not.
        for (unsigned id : {kModeNotes, kModeFile, kModeSms, kModeManual})
            for (QAction* a : FindActions(dlg.MenuBar(), int(id)))
                if (a->isChecked())
                    checked.push_back(id);
        return checked;
    }
};

// --- Device changes and the Write button ---

struct DeviceChangeCase {
    const char* name;
    int startDevice;
    unsigned chosenMode;
    int newDevice;
    unsigned mode;  // afterwards
    // The expected picture goes with the mode in all the tables here: 11 for notes, 21 for file,
    // 12 for SMS and 20 for manual entry.
    int image;
};
void PrintTo(const DeviceChangeCase& c, std::ostream* os) { *os << c.name; }

// Devices 0, 1 and 6 bring the mode back to notes, 4 forces SMS and 5 manual entry, while 2 and 3
// leave the mode alone. For example, starting on 4 in SMS mode and choosing 1 ends in kModeNotes
// with image 11.
const DeviceChangeCase kDeviceChanges[] = {
    {"RingtoneFileThenCableGoesBackToNotes", 0, kModeFile, 0, kModeNotes, 11},
    {"RingtoneFileThenBluetoothGoesBackToNotes", 0, kModeFile, 6, kModeNotes, 11},
    {"SmsThenIrdaTransfersNotes", 4, kModeSms, 1, kModeNotes, 11},
    {"RingtoneFileThenMemoryCardKeepsTheMode", 0, kModeFile, 2, kModeFile, 21},
    {"RingtoneFileThenInternetKeepsTheMode", 0, kModeFile, 3, kModeFile, 21},
    {"ManualThenMemoryCardKeepsTheMode", 5, kModeManual, 2, kModeManual, 20},
    {"NotesThenMailIsSms", 0, kModeNotes, 4, kModeSms, 12},
    {"NotesThenManualInputIsManualEntry", 0, kModeNotes, 5, kModeManual, 20},
};

class DeviceChangeTest : public PhoneCommandTest, public testing::WithParamInterface<DeviceChangeCase> {};

TEST_P(DeviceChangeTest, CommunicationSettingSetsTheWriteMode)
{
    const DeviceChangeCase& c = GetParam();
    g_setup.device = c.startDevice;
    // The rows also go to 2 and 3, which are not listed here; the fake's SetCurDevice accepts any
    // number.
    g_setup.devices = {0, 1, 4, 5, 6};
    // A format that allows kModeFile, which several rows choose before the device changes.
    g_setup.melodyFormat = 1030;
    auto dlg = Window();
    ASSERT_TRUE(dlg->ExecuteCommand(c.chosenMode));
    ASSERT_EQ(dlg->WriteMode(), int(c.chosenMode));
    // The scripted dialog saves this answer to the shared settings and hands the device back, as
    // pressing OK would.
    m_settings.answers.push_back({GetPhoneModelIdByKey(kDefaultModelKey), c.newDevice});
    ASSERT_TRUE(dlg->ExecuteCommand(kCommSetting));
    // A phone made anew starts from g_setup.device, which is the old device, so a different value
    // here must have come through SetCurDevice.
    EXPECT_EQ(dlg->Phone().GetCurDevice(), c.newDevice);
    EXPECT_EQ(dlg->WriteMode(), int(c.mode));
    EXPECT_EQ(dlg->WriteButtonImage(), c.image);
    EXPECT_EQ(CheckedModes(*dlg), std::vector<unsigned>{c.mode});
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceChangeTest, testing::ValuesIn(kDeviceChanges),
                         [](const testing::TestParamInfo<DeviceChangeCase>& info) { return std::string(info.param.name); });

TEST_F(PhoneCommandTest, EachModeCommandChecksItselfAndSetsItsImage)
{
    g_setup.devices = {0, 4, 5};
    g_setup.melodyFormat = 6;
    auto dlg = Window();
    // Notes comes last because a window starts in that mode; choosing it first would not show that
    // the command does anything.
    const std::pair<unsigned, int> modes[] = {{kModeFile, 21}, {kModeSms, 12}, {kModeManual, 20}, {kModeNotes, 11}};
    for (const auto& [mode, image] : modes) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(dlg->ExecuteCommand(mode));
        EXPECT_EQ(dlg->WriteMode(), int(mode));
        EXPECT_EQ(dlg->WriteButtonImage(), image);
        EXPECT_EQ(CheckedModes(*dlg), std::vector<unsigned>{mode});
    }
}

struct ButtonCase {
    const char* name;
    unsigned mode;
    int writes, sms, codes;
};
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

// Each row expects one call of one kind and none of the others, so a button that runs the wrong
// mode fails on two counts. The file mode has its own test below.
const ButtonCase kButtons[] = {
    {"NotesWrites", kModeNotes, 1, 0, 0},
    {"SmsSendsBySms", kModeSms, 0, 1, 0},
    {"ManualShowsTheCode", kModeManual, 0, 0, 1},
};

class WriteButtonTest : public PhoneCommandTest, public testing::WithParamInterface<ButtonCase> {};

TEST_P(WriteButtonTest, ButtonRunsTheCurrentMode)
{
    const ButtonCase& c = GetParam();
    // One device for each mode in the table: 0 for notes, 4 for SMS and 5 for manual entry.
    g_setup.devices = {0, 4, 5};
    auto dlg = Window();
    ASSERT_TRUE(dlg->ExecuteCommand(c.mode));
    ASSERT_TRUE(dlg->ExecuteCommand(kWriteButton));
    EXPECT_EQ(g_log.writes, c.writes);
    EXPECT_EQ(g_log.sms, c.sms);
    EXPECT_EQ(g_log.codes, c.codes);
    EXPECT_TRUE(m_send.requests.empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, WriteButtonTest, testing::ValuesIn(kButtons),
                         [](const testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

// Transfer Ringtone File through the button forgets the song's file, whichever way the
// dialog or the save question before it ends.
struct ForgetCase {
    const char* name;
    bool modified;
    int saveAnswer;  // to the save question, when asked
    // How often the send dialog ran, taken from the requests it recorded.
    size_t dialogs;
};
void PrintTo(const ForgetCase& c, std::ostream* os) { *os << c.name; }

// In the first row nothing is unsaved, so the dialog runs once and its empty queue leaves it
// without sending. In the second, Cancel on the save question ends the command before the dialog,
// hence 0.
const ForgetCase kForgets[] = {
    {"DialogLeft", false, 0, 1},
    {"SaveQuestionCancelled", true, IDCANCEL, 0},
};

class ForgetFileTest : public PhoneCommandTest, public testing::WithParamInterface<ForgetCase> {};

TEST_P(ForgetFileTest, RingtoneFileModeForgetsTheFileName)
{
    const ForgetCase& c = GetParam();
    g_setup.melodyFormat = 1031;
    const std::string song = WriteSong("mine.vxm", "Mine");
    auto dlg = Window();
    ASSERT_TRUE(dlg->OpenSongFile(song, false));
    if (c.modified) {
        // The inserted note makes the song modified, which is what brings up the save question;
        // without it a queued answer would stay unused.
        dlg->Editor().InsertNote(64);
        m_boxes.Queue(c.saveAnswer);
    }
    ASSERT_TRUE(dlg->ExecuteCommand(kModeFile));
    ASSERT_TRUE(dlg->ExecuteCommand(kWriteButton));
    EXPECT_EQ(m_send.requests.size(), c.dialogs);
    // Both names were set by OpenSongFile, so empty values show that the command cleared them,
    // even where it was cancelled.
    EXPECT_EQ(dlg->FilePath(), "");
    EXPECT_EQ(dlg->OpenPath(), "");
    EXPECT_EQ(g_log.writes, 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, ForgetFileTest, testing::ValuesIn(kForgets),
                         [](const testing::TestParamInfo<ForgetCase>& info) { return std::string(info.param.name); });

// --- Menu states per device ---

struct PhoneStateCase {
    const char* name;
    std::set<int> devices;
    // In each row of the table Read follows canGet, Delete All follows canDelete and the Write
    // button follows canSet, whatever the device.
    int format, canGet, canDelete, canSet;
    // enabled: Write, Display Code, Send SMS, Read, Write button, Send File, Delete All
    bool write, code, sms, read, button, sendFile, deleteAll;
    bool modeNotes, modeFile, modeSms, modeManual;
    // Devices 0 and 6 share cableOrBluetooth, 1 sets irda, 4 sets mail and 5 sets manualInput;
    // members not named in a row keep their defaults.
    CRingtoneComposerDlg::DeviceFlags flags;
};
void PrintTo(const PhoneStateCase& c, std::ostream* os) { *os << c.name; }

// Write, the notes mode and the file mode need device 0, 1 or 6, and the file mode and Send File
// also need a suitable format: 6, 1030 and 1031 pass and 3010 does not. BluetoothMidi0 has canSet
// 0, which greys the button but leaves the Write menu item enabled.
const PhoneStateCase kStates[] = {
    {"CableSmaf", {0}, 6, 1, 1, 1, true, false, false, true, true, true, true, true, true, false, false,
     {.cableOrBluetooth = true}},
    {"CableNativeGraysRingtoneFile", {0}, 3010, 1, 0, 1, true, false, false, true, true, false, false, true, false,
     false, false, {.cableOrBluetooth = true}},
    {"BluetoothMidi0", {6}, 1030, 0, 1, 0, true, false, false, false, false, true, true, true, true, false, false,
     {.cableOrBluetooth = true}},
    {"IrdaMidi1", {1}, 1031, 1, 0, 1, true, false, false, true, true, true, false, true, true, false, false,
     {.irda = true}},
    {"MailAndManualInput", {4, 5}, 10, 0, 0, 0, false, true, true, false, false, false, false, false, false, true,
     true, {.mail = true, .manualInput = true}},
    {"Nothing", {}, 0, 0, 0, 0, false, false, false, false, false, false, false, false, false, false, false, {}},
};

class MenuStateTest : public PhoneCommandTest, public testing::WithParamInterface<PhoneStateCase> {};

TEST_P(MenuStateTest, StatesFollowTheDeviceAndRecord)
{
    // The whole record is scripted before Window(), because the phone copies it when it is made
    // and the menus are read right after the start.
    const PhoneStateCase& c = GetParam();
    g_setup.devices = c.devices;
    g_setup.melodyFormat = c.format;
    g_setup.canGet = c.canGet;
    g_setup.canDelete = c.canDelete;
    g_setup.canSet = c.canSet;
    auto dlg = Window();
    EXPECT_EQ(MenuEnabled(*dlg, kWrite), c.write);
    EXPECT_EQ(MenuEnabled(*dlg, kShowCode), c.code);
    EXPECT_EQ(MenuEnabled(*dlg, kSendSms), c.sms);
    EXPECT_EQ(MenuEnabled(*dlg, kRead), c.read);
    EXPECT_EQ(MenuEnabled(*dlg, kSendFile), c.sendFile);
    EXPECT_EQ(MenuEnabled(*dlg, kDeleteAll), c.deleteAll);
    EXPECT_EQ(MenuEnabled(*dlg, kModeNotes), c.modeNotes);
    EXPECT_EQ(MenuEnabled(*dlg, kModeFile), c.modeFile);
    EXPECT_EQ(MenuEnabled(*dlg, kModeSms), c.modeSms);
    EXPECT_EQ(MenuEnabled(*dlg, kModeManual), c.modeManual);
    bool button = false;
    for (QAction* a : FindActions(dlg->ToolBar(), int(kWriteButton)))
        button = a->isEnabled();
    EXPECT_EQ(button, c.button);
    EXPECT_EQ(dlg->GetDeviceFlags(), c.flags);
}

INSTANTIATE_TEST_SUITE_P(Devices, MenuStateTest, testing::ValuesIn(kStates),
                         [](const testing::TestParamInfo<PhoneStateCase>& info) { return std::string(info.param.name); });

// --- Communication Setting and the start-up check ---

TEST_F(PhoneCommandTest, NewPhoneReachesTheScoreViewBeforeTheOldOneGoes)
{
    auto dlg = Window();
    // Kept for its address alone and not used as a phone after the command. The new phone is made
    // while the old one still exists, so the two addresses cannot be the same by chance.
    const IMainWindowPhone* old = &dlg->Phone();
    m_settings.answers.push_back({GetPhoneModelIdByKey(kDefaultModelKey), 1});
    ASSERT_TRUE(dlg->ExecuteCommand(kCommSetting));
    EXPECT_NE(&dlg->Phone(), old);
    // One phone from the window's start and one from Communication Setting.
    EXPECT_EQ(g_log.made, 2);
    EXPECT_EQ(g_log.destroyedWhileShown, 0);
    // The score view must follow to the new phone, or it would go on pointing at the destroyed
    // one.
    EXPECT_EQ(dlg->ScoreView()->Phone(), &dlg->Phone().ScorePhone());
    EXPECT_EQ(m_settings.toolIds, std::vector<int>{7});
}

TEST_F(PhoneCommandTest, CancelledSettingKeepsThePhoneAndMode)
{
    g_setup.devices = {0, 4};
    auto dlg = Window();
    // A mode other than the starting one is chosen, so a cancel that reset the mode to notes would
    // show.
    ASSERT_TRUE(dlg->ExecuteCommand(kModeSms));
    const IMainWindowPhone* old = &dlg->Phone();
    ASSERT_TRUE(dlg->ExecuteCommand(kCommSetting));  // no answer: cancelled
    EXPECT_EQ(&dlg->Phone(), old);
    EXPECT_EQ(g_log.made, 1);
    EXPECT_EQ(dlg->WriteMode(), int(kModeSms));
    EXPECT_TRUE(m_boxes.asked().empty());
}

// The real phone: no model set at start.
struct StartupCase {
    const char* name;
    bool answered;  // the settings dialog chooses a model
    std::vector<std::string> messages;
};
void PrintTo(const StartupCase& c, std::ostream* os) { *os << c.name; }

// Without a queued answer the settings dialog counts as cancelled and the user is told that no
// model is set; a chosen model makes that message needless.
const StartupCase kStartups[] = {
    {"DialogLeftShowsTheMessage", false, {kNoModelMessage}},
    {"ModelChosenSaysNothing", true, {}},
};

// Built on MainWindowTest and not on PhoneCommandTest, so the window makes its real phone from the
// shared settings.
class StartupTest : public MainWindowTest, public testing::WithParamInterface<StartupCase> {};

TEST_P(StartupTest, NoModelAtStartOffersTheSettings)
{
    const StartupCase& c = GetParam();
    // Replaces the default model stored by the fixture and must come before the window is made,
    // since the phone id is read from the settings.
    SetPhone(0, 0, -1);
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    const int model = GetPhoneModelIdByKey(kDefaultModelKey);
    if (c.answered)
        m_settings.answers.push_back({model, 5});
    // The check is run by its command number, so the test does not depend on when the event loop
    // would get to it.
    ASSERT_TRUE(dlg->ExecuteCommand(kStartupCheck));
    EXPECT_EQ(m_settings.toolIds, std::vector<int>{7});
    EXPECT_EQ(m_boxes.Texts(), c.messages);
    EXPECT_EQ(dlg->Phone().GetPhoneId(), c.answered ? model : 0);
    // The chosen row answers with device 5, which puts the window into manual entry; with the
    // dialog left, the mode stays at notes.
    EXPECT_EQ(dlg->WriteMode(), c.answered ? int(kModeManual) : int(kModeNotes));
}

INSTANTIATE_TEST_SUITE_P(Answers, StartupTest, testing::ValuesIn(kStartups),
                         [](const testing::TestParamInfo<StartupCase>& info) { return std::string(info.param.name); });

// --- Read and Delete All ---

TEST_F(PhoneCommandTest, ReadReplacesTheSongUnmodifiedAndForgetsTheFile)
{
    const std::string song = WriteSong("mine.vxm", "Mine");
    auto dlg = Window();
    // Opened and not edited, so Read may replace the song without asking, as the empty list of
    // boxes confirms at the end.
    ASSERT_TRUE(dlg->OpenSongFile(song, false));
    ASSERT_TRUE(dlg->ExecuteCommand(kRead));
    EXPECT_EQ(g_log.reads, 1);
    EXPECT_EQ(dlg->Editor().Song().m_strTitle, "\x92\x85\x90M\x89\xB9");
    EXPECT_FALSE(dlg->Editor().IsModified());
    EXPECT_EQ(dlg->FilePath(), "");
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Vereruvi Rozuveve - New"));
    // The opened file had one track and the fake phone's song has two, so 2 shows that the list
    // was filled again.
    EXPECT_EQ(dlg->TrackList()->GetItemCount(), 2);  // refreshed
    EXPECT_TRUE(m_boxes.asked().empty());
}

struct ReadStopCase {
    const char* name;
    bool modified;
    int saveAnswer;
    bool prepares;
    IMainWindowPhone::ReadResult result;
    int reads;
    std::vector<int> notSupported;
};
void PrintTo(const ReadStopCase& c, std::ostream* os) { *os << c.name; }

// The reads column shows how far each row gets: a cancelled question or a device that is not ready
// stops before the phone is read, giving 0, while the last two rows reach it, giving 1. Only the
// format without a reader also reports kind 2 as not supported.
const ReadStopCase kReadStops[] = {
    {"SaveQuestionCancelled", true, IDCANCEL, true, IMainWindowPhone::ReadResult::read, 0, {}},
    {"DeviceNotReady", false, 0, false, IMainWindowPhone::ReadResult::read, 0, {}},
    {"ReadFailed", false, 0, true, IMainWindowPhone::ReadResult::failed, 1, {}},
    {"FormatWithoutReader", false, 0, true, IMainWindowPhone::ReadResult::notDecodable, 1, {2}},
};

class ReadStopTest : public PhoneCommandTest, public testing::WithParamInterface<ReadStopCase> {};

TEST_P(ReadStopTest, SongStaysWhenReadingEndsEarly)
{
    const ReadStopCase& c = GetParam();
    g_setup.prepares = c.prepares;
    g_setup.readResult = c.result;
    const std::string song = WriteSong("mine.vxm", "Mine");
    auto dlg = Window();
    ASSERT_TRUE(dlg->OpenSongFile(song, false));
    if (c.modified) {
        dlg->Editor().InsertNote(64);
        m_boxes.Queue(c.saveAnswer);
    }
    ASSERT_TRUE(dlg->ExecuteCommand(kRead));
    EXPECT_EQ(g_log.reads, c.reads);
    EXPECT_EQ(g_log.notSupported, c.notSupported);
    EXPECT_EQ(dlg->Editor().Song().m_strTitle, "Mine");
    // Unlike a successful Read, one that ends early must keep the link to the song file, or a
    // later Save would no longer know where to write.
    EXPECT_EQ(dlg->FilePath(), song);
}

TEST_F(PhoneCommandTest, ReadBrowsesThePhoneWhenTheFormatHasNoReader)
{
    // With a reader, browsing is not tried even though it would work. Without one, browsing comes
    // first; if it succeeds, the song is not replaced, so there is neither a read nor a save
    // question. If it fails, Read goes on as usual, asks, reads and reports kind 2.
    const struct {
        const char* name;
        bool hasReader, browsable;
        int browses, reads;
        bool saveAsked;
        std::vector<int> notSupported;
    } cases[] = {
        {"reader", true, true, 0, 1, true, {}},
        {"browser", false, true, 1, 0, false, {}},
        {"neither", false, false, 1, 1, true, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before Window() in each round, because the phone copies the setup when the window
        // makes it.
        g_setup.hasReader = c.hasReader;
        g_setup.browsable = c.browsable;
        g_setup.readResult = c.hasReader ? IMainWindowPhone::ReadResult::read : IMainWindowPhone::ReadResult::notDecodable;
        // The rows share one test and thus one log, so the counts of the row before have to be
        // cleared.
        g_log = {};
        auto dlg = Window();
        // An unsaved note makes the save question due in each row, so its absence in the browser
        // row means something.
        dlg->Editor().InsertNote(64);
        // The answer No drops the changes and lets Read continue. It is queued only where a
        // question is expected, so it cannot be left over for a later row.
        if (c.saveAsked)
            m_boxes.Queue(IDNO);
        // The list of asked boxes grows over all rows, so only its growth during this command
        // counts.
        const size_t askedBefore = m_boxes.asked().size();
        ASSERT_TRUE(dlg->ExecuteCommand(kRead));
        EXPECT_EQ(g_log.browses, c.browses);
        EXPECT_EQ(g_log.reads, c.reads);
        EXPECT_EQ(m_boxes.asked().size() > askedBefore, c.saveAsked);
        EXPECT_EQ(g_log.notSupported, c.notSupported);
    }
}

INSTANTIATE_TEST_SUITE_P(Stops, ReadStopTest, testing::ValuesIn(kReadStops),
                         [](const testing::TestParamInfo<ReadStopCase>& info) { return std::string(info.param.name); });

struct EraseCase {
    const char* name;
    bool prepares;
    int answer;
    int erases;
    size_t questions;
};
void PrintTo(const EraseCase& c, std::ostream* os) { *os << c.name; }

// The last row has Yes ready but a device that fails to prepare: neither a question nor an erase
// may follow.
const EraseCase kErases[] = {
    {"YesErases", true, IDYES, 1, 1},
    {"NoKeeps", true, IDNO, 0, 1},
    {"DeviceNotReadyAsksNothing", false, IDYES, 0, 0},
};

class EraseTest : public PhoneCommandTest, public testing::WithParamInterface<EraseCase> {};

TEST_P(EraseTest, DeleteAllAsksFirst)
{
    const EraseCase& c = GetParam();
    g_setup.prepares = c.prepares;
    auto dlg = Window();
    // Queued in the not-ready row as well, so that a question asked by mistake would be answered
    // Yes and show up as an erase.
    m_boxes.Queue(c.answer);
    ASSERT_TRUE(dlg->ExecuteCommand(kDeleteAll));
    EXPECT_EQ(g_log.erases, c.erases);
    ASSERT_EQ(m_boxes.asked().size(), c.questions);
    if (c.questions) {
        // The low four bits of a message box type hold the set of buttons; the mask removes the
        // icon and default button bits before the comparison.
        EXPECT_EQ(m_boxes.asked()[0].type & 0xF, unsigned(MB_YESNO));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, EraseTest, testing::ValuesIn(kErases),
                         [](const testing::TestParamInfo<EraseCase>& info) { return std::string(info.param.name); });

// --- Screenshot: the Communication menu and the Write button in SMS mode ---

TEST_F(PhoneCommandTest, CommunicationMenuShowsTheModeAndStates)
{
    const QFont font(QStringLiteral("DejaVu Sans"), 9);
    // QFontInfo reports the font that is really used after matching. If another one was
    // substituted the picture would look different, so the test is skipped, not failed.
    if (QFontInfo(font).family() != QStringLiteral("DejaVu Sans"))
        GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    QApplication::setFont(font);
    g_setup.devices = {0, 4};
    g_setup.melodyFormat = 3010;
    g_setup.canDelete = 0;
    auto dlg = Window();
    ASSERT_TRUE(dlg->ExecuteCommand(kModeSms));
    dlg->resize(760, 560);
    dlg->show();
    // Layout and painting are driven by events, so they must run before the toolbar is grabbed
    // below.
    MainWindowTest::ProcessEvents();

    QMenu* comm = nullptr;
    QMenu* modes = nullptr;
    for (QAction* a : dlg->MenuBar()->actions())
        if (a->menu() && a->text() == QStringLiteral("&Communication"))
            comm = a->menu();
    ASSERT_NE(comm, nullptr);
    // The mode submenu is searched for inside the Communication menu only, so an equal text
    // elsewhere in the menu bar cannot be picked.
    for (QAction* a : comm->actions())
        if (a->menu() && a->text() == QStringLiteral("Communication Mode"))
            modes = a->menu();
    ASSERT_NE(modes, nullptr);
    // These menus are never popped up, so the style and the size that showing would give them have
    // to be applied by hand before they are grabbed.
    comm->ensurePolished();
    modes->ensurePolished();
    comm->adjustSize();
    modes->adjustSize();
    // Window toolbar above, the menu and its mode submenu below it.
    const QImage bar = dlg->ToolBar()->grab().toImage();
    const QImage menu = comm->grab().toImage();
    const QImage sub = modes->grab().toImage();
    // Wide enough for the toolbar or for both menus with a gap of 8 between them, whichever is
    // more. For example, a bar of 760 over menus of 300 and 200 gives max(760, 508) = 760.
    QImage shot(std::max(bar.width(), menu.width() + sub.width() + 8), bar.height() + 8 + std::max(menu.height(), sub.height()),
                QImage::Format_RGB32);
    shot.fill(Qt::white);
    {
        // The inner block ends the painter before the picture is saved.
        QPainter p(&shot);
        p.drawImage(0, 0, bar);
        p.drawImage(0, bar.height() + 8, menu);
        p.drawImage(menu.width() + 8, bar.height() + 8, sub);
    }
    const QString refPath = QString::fromUtf8(vxtest::DataDir()) + QStringLiteral("/data/mainwindow-phonemenu.png");
    // With the variable set, the reference picture is rewritten; otherwise the result goes to the
    // current folder for viewing. The checks that follow look at states and not at pixels.
    if (std::getenv("VX_UPDATE_SCREENSHOTS"))
        ASSERT_TRUE(shot.save(refPath));
    else
        shot.save(QDir::current().filePath(QStringLiteral("mainwindow-phonemenu.actual.png")));

    EXPECT_EQ(CheckedModes(*dlg), std::vector<unsigned>{kModeSms});
    EXPECT_FALSE(MenuEnabled(*dlg, kModeFile));
    EXPECT_FALSE(MenuEnabled(*dlg, kDeleteAll));
    EXPECT_EQ(dlg->WriteButtonImage(), 12);
    dlg->hide();
}

// --- Write with the real phone: the adapted song shows afterwards ---

// Adapts any song to one track of two notes at tempo 140 and asks about it.
class ShrinkingConverter final : public IMelodyConverter {
public:
    // The result does not depend on the song to be written, so a test knows beforehand which
    // title, tempo and track count an accepted conversion must show.
    ShrinkingConverter() : m_song(140)
    {
        m_song.InsertNewTrack(0, 0, 100, {});
        m_song.AddNote(0, 5, 60);
        m_song.AddNote(0, 5, 62);
        m_song.m_strTitle = "Shrunk";
    }
    CSong& Read() override { return m_song; }
    // Reports a change each time, so that a write leads to the question below.
    bool IsChanged() const override { return true; }
    bool ConfirmConversion() override
    {
        // Any answer but OK refuses the conversion, and the window must then keep its own song.
        return VxMessageBox("Converted.", MB_OKCANCEL) == IDOK;
    }
    // Gives four bytes of value 1, not the two bytes 4 and 1. The decoder in the simulated phone
    // test looks for exactly these.
    void Encode(std::vector<uint8_t>& bytes) override { bytes.assign(4, 1); }

private:
    CSong m_song;
};

struct AdaptCase {
    const char* name;
    int answer;
    int tracks;  // in the track list afterwards
    int tempo;   // in the tempo box afterwards
    const char* title;
};
void PrintTo(const AdaptCase& c, std::ostream* os) { *os << c.name; }

// The track list is filled again in both rows. It shows 1 beforehand; OK leaves the adapted song's
// single track, while Cancel brings it to 2, the tracks the edited song really has.
const AdaptCase kAdapts[] = {
    {"OkShowsTheAdaptedSong", IDOK, 1, 140, "Shrunk"},
    {"CancelKeepsTheSong", IDCANCEL, 2, 120, "Long"},
};

class WriteAdaptTest : public MainWindowTest, public testing::WithParamInterface<AdaptCase> {};

TEST_P(WriteAdaptTest, WriteRefillsTrackListAndTempoBox)
{
    const AdaptCase& c = GetParam();
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    // No fake is installed here, so the window holds the real phone class; the cast gives access
    // to its record and converter factory.
    auto* phone = dynamic_cast<CRingtoneMainWindowPhone*>(&dlg->Phone());
    ASSERT_NE(phone, nullptr);
    CRingtonePhoneInfo* info = phone->Phone().GetCurRingtoneInfo();
    ASSERT_NE(info, nullptr);
    // The capability record is filled by hand, so the write does not need a phone that reports it.
    // The tempo list holds 140, the tempo of the adapted song.
    info->CanSet = 1;
    info->MelodyFormat = 3010;
    info->NumTempos = 3;
    info->TempoList[0] = 100;
    info->TempoList[1] = 120;
    info->TempoList[2] = 140;
    info->IxDefTempo = 1;
    // Replaces the choice of a converter by format: whatever is written, the shrinking converter
    // is used.
    phone->Phone().SetConverterFactory(
        [](int, const CSong&, const CRingtonePhoneInfo&, const std::string&) -> std::unique_ptr<IMelodyConverter> {
            return std::make_unique<ShrinkingConverter>();
        });
    CScoreEditor& editor = dlg->Editor();
    editor.SetTitleArtist("Long", "");
    editor.InsertNote(60);
    // Called on the editor directly and not through a window command, so the song has two tracks
    // while the list still shows one.
    editor.AddTrack(40, 100, {});
    ASSERT_EQ(dlg->TrackList()->GetItemCount(), 1);  // not refreshed since
    m_boxes.Queue(c.answer);
    ASSERT_TRUE(dlg->ExecuteCommand(kWrite));
    ASSERT_FALSE(m_boxes.asked().empty());
    EXPECT_EQ(m_boxes.asked()[0].text, "Converted.");
    EXPECT_EQ(editor.Song().m_strTitle, c.title);
    EXPECT_EQ(dlg->TrackList()->GetItemCount(), c.tracks);
    EXPECT_EQ(dlg->TempoBox()->GetTempo(), c.tempo);
}

INSTANTIATE_TEST_SUITE_P(Answers, WriteAdaptTest, testing::ValuesIn(kAdapts),
                         [](const testing::TestParamInfo<AdaptCase>& info) { return std::string(info.param.name); });

// --- On the simulated phone: Write, Read and Delete All end to end ---

class SimPhoneCommandTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        // Has to run first: it makes the temporary folder usable for Path and sets VX_PROGRAM_DIR,
        // which is replaced further down.
        MainWindowTest::SetUp();
        namespace fs = std::filesystem;
        // The shipped program files with the built engines beside them.
        const fs::path program = Path("program");
        fs::create_directories(program);
        // Each entry is linked by itself, because the engines link has to sit beside them without
        // being put into the source data folder. canonical gives absolute targets; a relative one
        // would be resolved from the link's own folder.
        for (const auto& entry : fs::directory_iterator(fs::path(vxtest::DataDir()) / "../../../data"))
            fs::create_symlink(fs::canonical(entry.path()), program / entry.path().filename());
        // The engines are found beside the running test program, whose path Linux gives through
        // /proc/self/exe.
        fs::create_directory_symlink(fs::read_symlink("/proc/self/exe").parent_path() / "engines",
                                     program / "engines");
        setenv("VX_PROGRAM_DIR", program.c_str(), 1);
        CPhoneBase::EnableSound(false);
        // Replaces the model and the missing port stored by the base fixture, so windows made from
        // here on use the simulated phone.
        SetPhone(GetPhoneModelIdByKey("Zandor_ZX163"), 0, 1);
    }
    static std::vector<SimMelody> Stored()
    {
        std::vector<SimMelody> list;
        // Reads the simulated phone's stored list itself, so the tests see what arrived there and
        // not what the window believes. A failed load fails the test but still returns a list.
        EXPECT_TRUE(LoadSimMelodies(SimMelodyListPath("Zandor_ZX163"), list));
        return list;
    }
};

// A new user's profile holds no capabilities: the start's check and Communication Setting
// ask the phone's engine, or every write is refused.
class SimFreshProfileTest : public SimPhoneCommandTest, public testing::WithParamInterface<bool> {};

TEST_P(SimFreshProfileTest, WriteReachesThePhoneWithoutAStoredRecord)
{
    const bool chosenAtStart = GetParam();
    if (chosenAtStart) {
        // Clears the model again so that the start-up check has to ask for it. The scripted answer
        // sets only the phone and device, so the port is stored here.
        SetPhone(0, 0, 1);
        m_settings.answers.push_back({GetPhoneModelIdByKey("Zandor_ZX163"), 0});
    }
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    ProcessEvents();  // the posted start-up check
    // The dialog must run once when no model was stored and not at all when SetUp had already set
    // one.
    EXPECT_EQ(m_settings.toolIds.size(), chosenAtStart ? 1u : 0u);
    auto* phone = dynamic_cast<CRingtoneMainWindowPhone*>(&dlg->Phone());
    ASSERT_NE(phone, nullptr);
    // The test never asks for a sync itself, so a non-zero value means that the start fetched the
    // capabilities.
    EXPECT_NE(phone->GetCurCaps().GetCanSet(), 0);
    phone->Phone().SetConverterFactory(
        [](int, const CSong&, const CRingtonePhoneInfo&, const std::string&) -> std::unique_ptr<IMelodyConverter> {
            return std::make_unique<ShrinkingConverter>();
        });
    dlg->Editor().InsertNote(60);
    ASSERT_TRUE(dlg->ExecuteCommand(kWrite));
    EXPECT_EQ(Stored().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Starts, SimFreshProfileTest, testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "ChosenAtStart" : "ChosenBefore"); });

TEST_F(SimPhoneCommandTest, WriteReadAndDeleteAllReachThePhone)
{
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    auto* phone = dynamic_cast<CRingtoneMainWindowPhone*>(&dlg->Phone());
    ASSERT_NE(phone, nullptr);
    // Fetches the phone's capabilities explicitly, so this test does not rely on the start-up
    // check having run.
    ASSERT_TRUE(phone->Phone().SyncAllPhoneInfo(true));
    phone->Phone().SetConverterFactory(
        [](int, const CSong&, const CRingtonePhoneInfo&, const std::string&) -> std::unique_ptr<IMelodyConverter> {
            return std::make_unique<ShrinkingConverter>();
        });
    // The reader gives back a one-note song titled as the phone keeps the melody.
    phone->SetMelodyDecoder([](const RingtoneMelody& melody, const CRingtonePhoneInfo&,
                               const std::function<void(const CSong&)>& take) {
        // Accepts only the bytes made by ShrinkingConverter::Encode, so a successful Read proves
        // that they went to the phone and came back unchanged.
        if (melody.format != 3010 || melody.bytes != std::vector<uint8_t>(4, 1))
            return false;
        CSong song(100);
        song.InsertNewTrack(0, 0, 100, {});
        song.AddNote(0, 5, 67);
        song.m_strTitle = melody.title;
        take(song);
        return true;
    });
    dlg->Editor().InsertNote(60);

    ASSERT_TRUE(dlg->ExecuteCommand(kWrite));  // the conversion question: OK
    auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    // The phone keeps the title "Shrunk" in small letters, which also tells the melody read back
    // from the song that was written.
    EXPECT_EQ(stored[0].title, "shrunk");

    // Clears the written song first, so that the title checked after Read can only come from the
    // phone.
    dlg->Editor().NewSong(120);
    ASSERT_TRUE(dlg->ExecuteCommand(kRead));
    EXPECT_EQ(dlg->Editor().Song().m_strTitle, "shrunk");
    // The decoder's tempo; 140 would be the converted song and 120 the new one.
    EXPECT_EQ(dlg->Editor().Song().m_nTempo, 100);

    // No comes first and must leave the one melody in place; the same command answered with Yes
    // then empties the list.
    m_boxes.Queue(IDNO);
    ASSERT_TRUE(dlg->ExecuteCommand(kDeleteAll));
    EXPECT_EQ(Stored().size(), 1u);
    m_boxes.Queue(IDYES);
    ASSERT_TRUE(dlg->ExecuteCommand(kDeleteAll));
    EXPECT_TRUE(Stored().empty());
}

// The shipped mail phone takes melodies by short message: from a new profile with it on the
// mail connection, Send Melody via SMS is offered and mails the Smart Messaging texts through
// the mail settings' SMTP server to the number at the chosen gateway.
TEST_F(SimPhoneCommandTest, TheShippedMailPhoneTakesAMelodyBySms)
{
    // Overrides the phone from SetUp with the mail model on device 4, before the window reads the
    // settings.
    SetPhone(GetPhoneModelIdByKey("Zandor_ZX212"), 4, -1);
    // Started before the mail settings are saved, because they need the port it was given. It
    // stays on this machine, so no message leaves it.
    vxtest::LoopbackServer sink(vxtest::LoopbackServer::Kind::smtp, Path("sink"));
    ASSERT_GT(sink.Port(), 0) << sink.Error();
    ASSERT_TRUE(VxiSaveSettings(VxiServerKind::smtp,
                                {"smtp://127.0.0.1:" + std::to_string(sink.Port()), "me@example.org", "", ""}));
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    ProcessEvents();  // the posted start-up check
    const std::vector<QAction*> sms = FindActions(dlg->MenuBar(), int(kSendSms));
    ASSERT_FALSE(sms.empty());
    EXPECT_TRUE(sms.front()->isEnabled());
    for (int pitch : {60, 64, 67})
        dlg->Editor().InsertNote(pitch);

    bool shown = false;
    // The command opens a modal dialog and does not return until it is closed. The timer is
    // therefore set beforehand and fires inside the dialog's own event loop, where it fills in the
    // fields and accepts.
    QTimer::singleShot(0, [&shown] {
        auto* target = dynamic_cast<CTargetPhoneDlg*>(QApplication::activeModalWidget());
        // A failure here leaves only the lambda, with shown still false, so the check after the
        // command fails as well.
        ASSERT_NE(target, nullptr);
        shown = true;
        FindControl<QLineEdit>(target, CTargetPhoneDlg::IDC_NUMBER)->setText("09012345678");
        // Index 1 must stay the same as the entry of SmsGateways() used for the expected recipient
        // below.
        FindControl<QComboBox>(target, CTargetPhoneDlg::IDC_CARRIER)->setCurrentIndex(1);
        // accept is virtual, so calling it through QDialog still runs the dialog's own version if
        // it has one.
        static_cast<QDialog*>(target)->accept();
    });
    ASSERT_TRUE(dlg->ExecuteCommand(kSendSms));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(m_boxes.Texts().empty()) << m_boxes.Texts().front();
    const auto mails = sink.Mails();
    ASSERT_FALSE(mails.empty());
    const std::string to = std::string("09012345678@") + rtsend::SmsGateways()[1].domain;
    // One melody can be split over several mails, and each must carry the same sender and
    // recipient.
    for (const auto& mail : mails) {
        EXPECT_EQ(mail.envelope, (std::vector<std::string>{"me@example.org", to}));
        const std::vector<std::string> read = vxtest::LoopbackServer::ReadMail(mail.path);
        ASSERT_EQ(read.size(), 4u);
        // rfind with position 0 can match only at the start, so this tests that the text begins
        // with the prefix.
        EXPECT_EQ(read[3].rfind("//SCKL15811581", 0), 0u) << read[3];
    }
}

} // namespace
