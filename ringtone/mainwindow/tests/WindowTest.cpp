// The window itself: screenshot, status line, phone check, keyboard key, closing.
#include "MainWindowFixture.h"

#include "common/PhoneTables.h"
#include "ui/CmdUI.h"
#include "ui/CommandRouter.h"
#include "vxext/CommSet.h"
#include "audio/AudioSink.h"
#include "ringtone/KeyboardCtrl.h"
#include "ringtone/PlayerOutputs.h"
#include "ringtone/ScoreView.h"
#include "ringtone/Song.h"
#include "ringtone/Track.h"
#include "vxtest/DataDir.h"

#include <QtCore/QDir>
#include <QtGui/QCloseEvent>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontInfo>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolBar>

#include <algorithm>
#include <cstdlib>

using namespace mwtest;

namespace {

// Checks the window as a whole: what it shows and asks at start-up, how it closes, whether it
// finds its size again, and how its status texts follow the phone setting and the sound output.
// Scripted message boxes take their answers from a queue and keep what was asked, so the tests can
// assert exact texts or silence. Some tests only call OnInitDialog, others show the window and run
// the event loop; the question about a missing phone model is seen only in the second way. The
// test without sound swaps the global playback sink and puts it back once its window is gone.
class WindowTest : public MainWindowTest {};

TEST_F(WindowTest, StartsShowsAndCloses)
{
    const QFont font(QStringLiteral("DejaVu Sans"), 9);
    // Qt quietly substitutes a font that is missing, and QFontInfo names the one really used. A
    // mismatch means the window would be drawn with other letters, so the test is skipped.
    if (QFontInfo(font).family() != QStringLiteral("DejaVu Sans"))
        GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    QApplication::setFont(font);
    const std::string song = WriteSong("Morning.vxm", "Morning Song", 12);
    // Model id 0 stands for no phone and port -1 for no port.
    SetPhone(0, 0, -1);
    auto dlg = MakeWindow(0, song);
    dlg->resize(760, 560);
    dlg->show();
    ProcessEvents();
    ASSERT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Vereruvi Rozuveve - Morning"));
    EXPECT_EQ(dlg->TitleBoxText(), "Morning Song / Someone");
    EXPECT_EQ(dlg->StatusText(), "Model Setting: Phone not Selected");
    for (QWidget* w : {static_cast<QWidget*>(dlg->ScoreView()), static_cast<QWidget*>(dlg->Keyboard()),
                       static_cast<QWidget*>(dlg->ToolBar())})
        EXPECT_TRUE(w->isVisible() && w->width() > 0 && w->height() > 0);

    const QImage shot = dlg->grab().toImage();
    EXPECT_EQ(shot.size(), dlg->size());
    const QString refPath = QString::fromUtf8(vxtest::DataDir()) + QStringLiteral("/data/mainwindow.png");
    // With the variable set, the reference picture is overwritten. Otherwise the current picture
    // goes to the working directory, where it can be laid beside the reference.
    if (std::getenv("VX_UPDATE_SCREENSHOTS"))
        ASSERT_TRUE(shot.save(refPath));
    else
        shot.save(QDir::current().filePath(QStringLiteral("mainwindow.actual.png")));

    dlg->close();
    ProcessEvents();
    EXPECT_FALSE(dlg->isVisible());
    // No model: the start-up check offers the settings, which the script leaves.
    EXPECT_EQ(m_settings.toolIds, std::vector<int>{7});
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"Mobile phone was not set.  Set model from\n"
                                                        "the [Communication Setting] menu option."});
}

TEST_F(WindowTest, ClosingAModifiedSongAsksFirst)
{
    auto dlg = MakeWindow();
    dlg->show();
    ProcessEvents();
    // Entering a note makes the song modified. Cancel leaves the window open and the changes
    // unsaved, so the second close asks the same question again, and No then lets the window
    // close.
    dlg->OnKeyboardKey(60);
    m_boxes.Queue(IDCANCEL);
    dlg->close();
    EXPECT_TRUE(dlg->isVisible());
    m_boxes.Queue(IDNO);
    dlg->close();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(m_boxes.Texts(), (std::vector<std::string>{"Save changes to current file?",
                                                         "Save changes to current file?"}));
}

// Escape leaves menus and drags; the window itself has no command for it.
TEST_F(WindowTest, EscapeNeitherClosesTheWindowNorAsks)
{
    auto dlg = MakeWindow();
    dlg->show();
    ProcessEvents();
    // The note leaves unsaved changes, so an attempt to close would show up as a question in
    // m_boxes.
    dlg->OnKeyboardKey(60);
    for (QWidget* target : {static_cast<QWidget*>(dlg->ScoreView()), static_cast<QWidget*>(dlg.get())}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        ProcessEvents();
        EXPECT_TRUE(dlg->isVisible());
    }
    EXPECT_TRUE(m_boxes.asked().empty());
}

TEST_F(WindowTest, PlacementIsFoundAgain)
{
    {
        auto dlg = MakeWindow();
        dlg->show();
        ProcessEvents();
        // Closing has to store the placement, and the second window, made after the first is
        // destroyed, has to read it back. The size is compared, the position is not.
        dlg->setGeometry(40, 50, 800, 600);
        dlg->close();
    }
    auto dlg = MakeWindow();
    dlg->show();
    ProcessEvents();
    EXPECT_EQ(dlg->size(), QSize(800, 600));
}

struct StatusCase {
    const char* name;
    const char* modelKey;  // null: no model
    // By the rows below, 0 is cable, 1 IrDA, 2 memory card, 4 mail, 5 manual input and 6
    // Bluetooth.
    int device;
    // -1 means no port. For the cable, 3 gives COM3 and -1 gives Not Connected; the Bluetooth row
    // has 3 here and still expects Not Connected.
    int comPort;
    std::string suffix;    // after the model name
};

const StatusCase kStatus[] = {
    {"NoModel", nullptr, 0, 3, ""},
    {"CablePort3", "Nokia_6230", 0, 3, " / COM3"},
    {"CableNoPort", "Nokia_6230", 0, -1, " / Not Connected"},
    {"Irda", "Nokia_6230", 1, -1, " / IrDA"},
    {"BluetoothNoPort", "Nokia_6230", 6, 3, " / Not Connected"},
    {"Mail", "Nokia_6230", 4, -1, " / SMS Transfer"},
    {"Manual", "Nokia_6230", 5, -1, " / Manual Input"},
    {"MemoryCard", "Nokia_6230", 2, -1, " / "},
};

class StatusLineTest : public MainWindowTest, public testing::WithParamInterface<StatusCase> {};

TEST_P(StatusLineTest, StatusLineNamesModelAndConnection)
{
    const StatusCase& c = GetParam();
    // A null key means no model and becomes id 0. With a key, the assertion below stops the test
    // if the lookup finds no positive id, so a misspelt key is not taken for a missing model.
    const int id = c.modelKey ? GetPhoneModelIdByKey(c.modelKey) : 0;
    ASSERT_TRUE(!c.modelKey || id > 0);
    SetPhone(id, c.device, c.comPort);
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    const std::string expected = c.modelKey ? std::string(GetPhoneModelName(id)) + c.suffix : "Phone not Selected";
    EXPECT_EQ(dlg->StatusText(), "Model Setting: " + expected);
    // OnInitDialog alone asks nothing, not even in the NoModel row. The box for a missing model
    // appears in StartsShowsAndCloses, where the window is shown.
    EXPECT_TRUE(m_boxes.asked().empty());
}

INSTANTIATE_TEST_SUITE_P(Devices, StatusLineTest, testing::ValuesIn(kStatus),
                         [](const testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST_F(WindowTest, PhoneWithoutTheRingtoneToolIsNamed)
{
    SetPhone(PHONE_ID_OUTLOOK, 0, 1);
    auto dlg = MakeWindow();
    std::vector<unsigned> ran;
    // Set before OnInitDialog, because the command looked for below is run during that call.
    dlg->SetCommandTrace([&](unsigned id) { ran.push_back(id); });
    dlg->OnInitDialog();
    ASSERT_EQ(m_boxes.asked().size(), 1u);
    EXPECT_EQ(m_boxes.asked()[0].text, std::string("The currently selected phone (") +
                                           GetPhoneModelName(PHONE_ID_OUTLOOK) +
                                           ") is not supported by the Ringtone Editor.\n\nPlease select a different phone.");
    EXPECT_EQ(m_boxes.asked()[0].caption, "Vereruvi Rozuveve");
    EXPECT_EQ(m_boxes.asked()[0].type, unsigned(MB_OK | MB_ICONINFORMATION));
    EXPECT_NE(std::find(ran.begin(), ran.end(), 32802u), ran.end());  // Communication Setting at once
}

TEST_F(WindowTest, KeyboardKeyEntersANoteAndCallsOnlyAFullTrackFull)
{
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    dlg->OnKeyboardKey(64);
    ASSERT_EQ(dlg->Editor().Song().GetAt(0)->GetNoteCount(), 1);
    EXPECT_EQ(dlg->Editor().Song().GetAt(0)->GetNote(0)->m_nPitch, 64);
    dlg->OnKeyboardKey(INT32_MAX);  // the press hit no key
    EXPECT_EQ(dlg->Editor().Song().GetAt(0)->GetNoteCount(), 1);

    CSong full(120);
    ASSERT_NE(full.InsertNewTrack(0, 65, 100, {}), nullptr);
    // Adds notes until AddNote returns a negative value, which fills the track to its limit
    // without repeating the number here.
    while (full.AddNote(0, 5, 60) >= 0) {
    }
    dlg->Editor().SetSong(full, false);
    const int count = dlg->Editor().Song().GetAt(0)->GetNoteCount();
    dlg->OnKeyboardKey(64);
    EXPECT_EQ(m_boxes.Texts(),
              std::vector<std::string>{"It exceeds the maximum number of notes that can be saved in one track."});
    EXPECT_EQ(dlg->Editor().Song().GetAt(0)->GetNoteCount(), count);

    // No track to enter into: nothing happens and the track is not called full.
    dlg->Editor().SetSong(CSong(120), false);
    ASSERT_EQ(dlg->Editor().GetCurTrackPtr(), nullptr);
    dlg->OnKeyboardKey(64);
    // The one text is still that of the full track, so the press without a track added no box.
    EXPECT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(dlg->Editor().Song().GetSize(), 0);
    EXPECT_FALSE(dlg->Editor().IsModified());
}

// Cable, IrDA, Memory Stick, Internet, Mail and Manual Entry are the class library's device
// commands over the window's transfer-mode table, which has no row for them: they stay
// disabled and change no device (the device is chosen in Communication Setting).
TEST_F(WindowTest, DeviceModeCommandsChangeNoDevice)
{
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    ASSERT_EQ(dlg->Phone().GetCurDevice(), 0);
    for (unsigned id = 32855; id <= 32860; ++id) {
        SCOPED_TRACE(id);
        CMyCmdUI ui(id);
        ASSERT_TRUE(dlg->Router()->QueryState(ui));
        EXPECT_EQ(ui.enabled(), std::optional<bool>(false));
        // The radio mark may be unset or false, but not true, whereas the enabled state above must
        // be set explicitly to false.
        EXPECT_NE(ui.radio(), std::optional<bool>(true));
        // A disabled command still reports true here, so the return value does not tell whether it
        // did something.
        EXPECT_TRUE(dlg->ExecuteCommand(id));
        EXPECT_EQ(dlg->Phone().GetCurDevice(), 0);
        // A newly made CCommSet is asked too, so the check does not rest on the window's own phone
        // object alone.
        EXPECT_EQ(CCommSet().GetDeviceType(), 0);
    }
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// An output that is looked for at the first open and is not there, as on a machine without a
// sound card.
class MissingOutput final : public IAudioSink {
public:
    // Counts each attempt but calls the notice on the first one only, so the notice has to be set
    // before the first sound.
    bool Open() override
    {
        ++opens;
        if (opens == 1 && m_notice)
            m_notice();
        return false;
    }
    bool ShortMessage(uint32_t) override { return false; }
    void PlayWave(std::shared_ptr<const WaveSound>) override {}
    void StopWave() override {}
    // Passing an empty function takes the notice away, and HasNotice then gives false.
    void SetNoOutputNotice(std::function<void()> notice) override { m_notice = std::move(notice); }
    bool HasNotice() const { return bool(m_notice); }
    int opens = 0;

private:
    std::function<void()> m_notice;
};

TEST_F(WindowTest, WithoutAudioOutputTheStatusLineSaysSoAtTheFirstSound)
{
    MissingOutput output;
    const PlaybackServices saved = PlaybackServices::Current();
    // Only the sink is replaced, the timers stay. The inner block destroys the window while the
    // output still exists and is still the current sink.
    PlaybackServices::Current().sink = &output;
    {
        auto dlg = MakeWindow();
        dlg->show();
        ProcessEvents();
        EXPECT_EQ(dlg->AudioNoteText(), "");
        dlg->OnKeyboardKey(64);
        ProcessEvents();
        ASSERT_GE(output.opens, 1);
        EXPECT_EQ(dlg->AudioNoteText(), "No audio output is available");
        EXPECT_EQ(dlg->StatusText(), "Model Setting: NOKIA 6230 / Not Connected");  // the model stays in view
        // The output gives its notice once, so the text has to stay without being set off again.
        dlg->OnKeyboardKey(65);
        ProcessEvents();
        EXPECT_EQ(dlg->AudioNoteText(), "No audio output is available");
    }
    // The notice leads back to the window, so it must be taken away when the window goes, or the
    // sink would keep a callback to a destroyed object.
    EXPECT_FALSE(output.HasNotice());  // the closed window is not told any more
    PlaybackServices::Current() = saved;
}

} // namespace
