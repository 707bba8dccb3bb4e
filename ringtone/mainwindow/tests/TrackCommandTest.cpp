// Playback, track, beat, key, chord and backing commands through the offscreen main window,
// with the dialogs they open answered by script.
#include "MainWindowFixture.h"

#include "audio/AudioSink.h"
#include "audio/MmTimer.h"
#include "ringtone/AutoEnsembleDlg.h"
#include "ringtone/ChordProgressionDlg.h"
#include "ringtone/EditTrackDlg.h"
#include "ringtone/KeyCombo.h"
#include "ringtone/ListeningPanes.h"
#include "ringtone/PlayerOutputs.h"
#include "ringtone/RingtoneCommands.h"
#include "ringtone/ScoreView.h"
#include "ringtone/SetKeyDlg.h"
#include "ringtone/Song.h"
#include "ringtone/Track.h"
#include "ringtone/TrackListCtrl.h"
#include "ringtone/TrackVolumeDlg.h"
#include "ui/CmdUI.h"
#include "ui/ControlId.h"

#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSlider>

#include <functional>
#include <mutex>
#include <set>

using namespace mwtest;
using namespace rtcmd;

namespace trackcmdtest {

// Each test builds a main window, prepares a song through its editor, runs a command by id and
// reads the result from the song, the track list, the action states or the message boxes. The
// fixture puts a recording sink and a hand-driven timer into the global playback services, so
// sound and time are under the test's control. A command that opens a modal dialog does not return
// until the dialog ends, which is why its scripted answer is queued before the command runs. Where
// a song must stay unchanged, its saved bytes are compared before and after.
constexpr const char* kTooManyTracks = "It exceeds the maximum number of tracks that can be registered.";

// Note-ons sent to the synthesizer, in order (status 0x9n with a velocity).
class RecordingSink final : public IAudioSink {
public:
    bool ShortMessage(uint32_t m) override
    {
        // The status is in the low byte, then the key, then the velocity: 0x00643C90 gives status
        // 0x90, key 60 and velocity 100, so 60 is recorded. The 0xF0 mask drops the channel.
        // Velocity 0 is left out because in MIDI such a note-on ends a note.
        if ((m & 0xF0) == 0x90 && ((m >> 16) & 0x7F) != 0) {
            const std::lock_guard lock(mutex);
            keys.push_back(int((m >> 8) & 0x7F));
        }
        return true;
    }
    void PlayWave(std::shared_ptr<const WaveSound>) override {}
    void StopWave() override {}
    // Returns a copy made under the lock, so the caller can compare it while further messages
    // arrive.
    std::vector<int> Keys()
    {
        const std::lock_guard lock(mutex);
        return keys;
    }

    std::mutex mutex;
    std::vector<int> keys;
};

class TrackCommandTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and taken down last. The services are global and point
        // at members of this fixture from here on, so TearDown must put the old value back before
        // those members go away.
        MainWindowTest::SetUp();
        m_saved = PlaybackServices::Current();
        PlaybackServices::Current() = {&m_sink, &m_timers};
    }
    void TearDown() override
    {
        PlaybackServices::Current() = m_saved;
        MainWindowTest::TearDown();
    }

    // Runs OnInitDialog by hand, as the window is not shown here, and then lets queued events run.
    std::unique_ptr<CRingtoneComposerDlg> Window(int edition = 0)
    {
        auto dlg = MakeWindow(edition);
        dlg->OnInitDialog();
        ProcessEvents();
        return dlg;
    }

    // Runs answer on the next modal dialog of type T once it is up; records whether one came.
    template <class T>
    void Answer(std::function<void(T&)> answer)
    {
        m_answered = false;
        // The zero timer does not fire here but in the next event loop, which is the one the modal
        // dialog runs. So this is called before the command and m_answered is checked after it; it
        // stays false if no dialog of type T came. The function is copied into the timer, but what
        // it captures by reference must outlive the command.
        QTimer::singleShot(0, [this, answer] {
            if (auto* dlg = dynamic_cast<T*>(QApplication::activeModalWidget())) {
                m_answered = true;
                answer(*dlg);
            } else if (QWidget* other = QApplication::activeModalWidget()) {
                // Ends the dialog's own event loop, so the test can fail on m_answered instead of
                // waiting.
                other->close();  // not the dialog expected: leave it
            }
        });
    }

    // The song as the file holds it.
    QByteArray SongBytes(CScoreEditor& editor, const char* name)
    {
        // Read before Save and put back after it, so that taking a snapshot leaves the flag as the
        // test had it.
        const bool modified = editor.IsModified();
        const std::string path = Path(name);
        EXPECT_TRUE(editor.Save(path));
        editor.SetModified(modified);
        QFile f(QString::fromStdString(path));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    RecordingSink m_sink;
    CManualTimerService m_timers;
    PlaybackServices m_saved;
    bool m_answered = false;
};

// Note i gets pitch 60 + i and length code 5, a quarter, so each note can be told from its
// neighbours. The selection is set to 0, 0 first so that the notes go in at the head of the track.
void FillQuarters(CScoreEditor& ed, int count)
{
    CNoteArray notes;
    for (int i = 0; i < count; ++i)
        notes.push_back(std::make_unique<CNote>(5, 60 + i, 0));
    ed.SetSelection(0, 0);
    ed.InsertNotes(notes);
}

// An id without an action is reported as a failure and then counts as disabled, so a test that
// expects false does not pass just because the action is absent.
bool ActionEnabled(CRingtoneComposerDlg& dlg, unsigned id)
{
    dlg.UpdateCommandStates();
    const auto actions = FindActions(&dlg, int(id));
    EXPECT_FALSE(actions.empty()) << id;
    return !actions.empty() && actions.front()->isEnabled();
}

// Unlike ActionEnabled, this gives false without a failure when the id has no action.
bool ActionChecked(CRingtoneComposerDlg& dlg, unsigned id)
{
    dlg.UpdateCommandStates();
    const auto actions = FindActions(&dlg, int(id));
    return !actions.empty() && actions.front()->isChecked();
}

// One instrument per track, in track order. Tests that give their tracks different instruments can
// read from this list which track went where.
std::vector<int> Instruments(const CSong& song)
{
    std::vector<int> out;
    for (int i = 0; i < song.GetSize(); ++i)
        out.push_back(song.GetAt(i)->m_nInstrument);
    return out;
}

CWaveEntryArray OneWave()
{
    CWaveEntryArray waves;
    // The name is given as raw bytes above 0x7F; the last hex escape ends at the dot because a dot
    // is no hex digit.
    waves.emplace_back(48, std::string("RIFF"), std::string("\x91\xbe\x8c\xdb.wav"));  // Japanese name
    return waves;
}

// --- Playback ---

struct SoloCase {
    const char* name;
    // Arguments for SetSelection. Equal values mean a bare cursor, and end may lie before cursor.
    int cursor, end;
    // Expected note indices, from first to first + count - 1.
    int first, count;
};

class PlaySoloTest : public TrackCommandTest, public testing::WithParamInterface<SoloCase> {};

TEST_P(PlaySoloTest, PlaysTheSelectionOrFromTheCursor)
{
    const SoloCase& c = GetParam();
    auto dlg = Window();
    FillQuarters(dlg->Editor(), 10);
    dlg->Editor().SetSelection(c.cursor, c.end);
    dlg->ExecuteCommand(ID_PLAY_SOLO);
    ASSERT_NE(dlg->Editor().GetPlayer(), nullptr);
    // The event's note is compared as an index into the track, not as a pitch: cursor 8 with end 5
    // expects 5, 6 and 7. A set drops order and repeats, so this checks which notes are played and
    // not when.
    std::set<int> played;
    for (const CPlayEvent& e : dlg->Editor().GetPlayer()->Events())
        if (e.type == CPlayEvent::noteOn)
            played.insert(e.note);
    std::set<int> expected;
    for (int i = c.first; i < c.first + c.count; ++i)
        expected.insert(i);
    EXPECT_EQ(played, expected);
    const CTrack& t = *dlg->Editor().GetCurTrackPtr();
    EXPECT_EQ(t.m_nCursor, c.cursor);  // the cursor stays
    EXPECT_EQ(t.m_nSelEnd, c.end);
}

// With ten notes, a cursor at 10 is behind the last one and the whole track plays, 0 to 9, while a
// cursor at 3 gives 3 to 9. A selection takes the notes between its ends, whichever end holds the
// cursor: 2 and 6 give 2 to 5.
INSTANTIATE_TEST_SUITE_P(Ranges, PlaySoloTest,
                         testing::Values(SoloCase{"AfterLastNote", 10, 10, 0, 10},
                                         SoloCase{"FromCursor", 3, 3, 3, 7},
                                         SoloCase{"SelectionForward", 2, 6, 2, 4},
                                         SoloCase{"SelectionBackward", 8, 5, 5, 3}),
                         [](const testing::TestParamInfo<SoloCase>& info) { return std::string(info.param.name); });

TEST_F(TrackCommandTest, PlayWithRepeatStartsAgainWhenTheEditorPostsPlay)
{
    auto dlg = Window();
    FillQuarters(dlg->Editor(), 3);  // 60 61 62
    dlg->Editor().SetRepeat(true);
    std::vector<unsigned> ran;
    dlg->SetCommandTrace([&](unsigned id) { ran.push_back(id); });
    dlg->ExecuteCommand(ID_PLAY);
    EXPECT_TRUE(dlg->Editor().IsPlaying());
    m_timers.AdvanceTo(5000);  // past the end: the editor posts Play
    // Play was only posted, so the second ID_PLAY enters the trace when the queued event is
    // delivered here.
    ProcessEvents();
    EXPECT_EQ(ran, (std::vector<unsigned>{ID_PLAY, ID_PLAY}));
    EXPECT_TRUE(dlg->Editor().IsPlaying());
    // The clock goes on a little so that the second pass can send its first note, which makes the
    // fourth recorded key 60 again.
    m_timers.AdvanceTo(5100);
    const std::vector<int> keys = m_sink.Keys();
    ASSERT_GE(keys.size(), 4u);
    EXPECT_EQ(std::vector<int>(keys.begin(), keys.begin() + 4), (std::vector<int>{60, 61, 62, 60}));

    dlg->ExecuteCommand(ID_STOP);
    EXPECT_FALSE(dlg->Editor().IsPlaying());
}

// --- Tracks ---

struct AddCase {
    const char* name;
    int kindId;  // radio clicked in the dialog
    // Values the new track must end up with. The instrument also tells the kind: 0 or more is a
    // melody, -1 percussion and -2 audio.
    int instrument, volume;
};

class AddTrackTest : public TrackCommandTest, public testing::WithParamInterface<AddCase> {};

TEST_P(AddTrackTest, AddsTheDialogsChoice)
{
    const AddCase& c = GetParam();
    auto dlg = Window();
    Answer<CEditTrackDlg>([&c](CEditTrackDlg& d) {
        EXPECT_EQ(d.GetInstrument(), 0);  // opens on instrument 0, volume 100
        EXPECT_EQ(d.GetVolume(), 100);
        FindControl<QAbstractButton>(&d, c.kindId)->click();
        // One page step is 16, so the volume goes from 100 to 84. For an audio track the step must
        // not count, and the result stays 100.
        FindControl<QSlider>(&d, CEditTrackDlg::IDC_VOLUME)->triggerAction(QAbstractSlider::SliderPageStepSub);
        d.accept();
    });
    dlg->ExecuteCommand(ID_ADD_TRACK);
    ASSERT_TRUE(m_answered);
    const CSong& song = dlg->Editor().Song();
    ASSERT_EQ(song.GetSize(), 2);
    EXPECT_EQ(song.GetAt(1)->m_nInstrument, c.instrument);
    EXPECT_EQ(song.GetAt(1)->m_nVolume, c.volume);
    EXPECT_TRUE(song.GetAt(1)->m_waves.empty());
    EXPECT_EQ(dlg->TrackList()->GetItemCount(), 2);
    EXPECT_TRUE(ActionEnabled(*dlg, ID_DELETE_TRACK));
}

INSTANTIATE_TEST_SUITE_P(Kinds, AddTrackTest,
                         testing::Values(AddCase{"Melody", CEditTrackDlg::IDC_MELODY, 0, 84},
                                         AddCase{"Percussion", CEditTrackDlg::IDC_PERCUSSION, -1, 84},
                                         AddCase{"Audio", CEditTrackDlg::IDC_AUDIO, -2, 100}),
                         [](const testing::TestParamInfo<AddCase>& info) { return std::string(info.param.name); });

TEST_F(TrackCommandTest, EditTrackKeepsWaveEntriesOnlyForAnAudioTrack)
{
    struct Case {
        int kindId;
        int instrument;
        bool wavesKept;
    };
    // Each round starts from an audio track with one wave. Choosing audio again must keep that
    // wave, while percussion and melody must drop it, so that a track of notes carries no wave
    // entries along.
    for (const Case& c : {Case{CEditTrackDlg::IDC_AUDIO, -2, true}, Case{CEditTrackDlg::IDC_PERCUSSION, -1, false},
                          Case{CEditTrackDlg::IDC_MELODY, 0, false}}) {
        auto dlg = Window();
        dlg->Editor().SetTrackProperties(-2, 90, OneWave());
        Answer<CEditTrackDlg>([&c](CEditTrackDlg& d) {
            EXPECT_EQ(d.CurrentPane(), d.AudioPane());
            FindControl<QAbstractButton>(&d, c.kindId)->click();
            // The call goes through QDialog, where accept() is public. It is virtual, so an
            // override in the dialog still runs.
            static_cast<QDialog&>(d).accept();
        });
        dlg->ExecuteCommand(ID_EDIT_TRACK);
        ASSERT_TRUE(m_answered);
        const CTrack& t = *dlg->Editor().Song().GetAt(0);
        EXPECT_EQ(t.m_nInstrument, c.instrument);
        EXPECT_EQ(t.m_waves, c.wavesKept ? OneWave() : CWaveEntryArray()) << c.instrument;
    }
}

TEST_F(TrackCommandTest, TheHundredAndFirstTrackIsRefused)
{
    auto dlg = Window();
    // The new window already has one track, so counting from 1 adds kMaxTracks - 1 and ends
    // exactly at the limit. The remainder keeps the instruments within 0 to 127, away from the
    // negative values for percussion and audio.
    for (int i = 1; i < CSong::kMaxTracks; ++i)
        ASSERT_TRUE(dlg->Editor().AddTrack(i % 128, 100, {}));
    const QByteArray before = SongBytes(dlg->Editor(), "before.vxm");
    // The dialog still opens on a full song and is accepted. The refusal shows as a single message
    // box, with the saved bytes unchanged.
    Answer<CEditTrackDlg>([](CEditTrackDlg& d) { d.accept(); });
    dlg->ExecuteCommand(ID_ADD_TRACK);
    ASSERT_TRUE(m_answered);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{kTooManyTracks});
    EXPECT_EQ(dlg->Editor().Song().GetSize(), CSong::kMaxTracks);
    EXPECT_EQ(SongBytes(dlg->Editor(), "after.vxm"), before);
}

TEST_F(TrackCommandTest, DeleteTrackNeedsTwoTracks)
{
    auto dlg = Window();
    EXPECT_FALSE(ActionEnabled(*dlg, ID_DELETE_TRACK));
    // Runs the command although its action is disabled: the last track has to survive that too.
    dlg->ExecuteCommand(ID_DELETE_TRACK);
    EXPECT_EQ(dlg->Editor().Song().GetSize(), 1);

    dlg->Editor().AddTrack(-1, 100, {});
    dlg->Editor().AddTrack(7, 100, {});
    // The middle one of three tracks is deleted, so the first and the last must remain, in that
    // order.
    dlg->Editor().SelectTrack(1);
    EXPECT_TRUE(ActionEnabled(*dlg, ID_DELETE_TRACK));
    dlg->ExecuteCommand(ID_DELETE_TRACK);  // no question asked
    EXPECT_TRUE(m_boxes.Texts().empty());
    EXPECT_EQ(Instruments(dlg->Editor().Song()), (std::vector<int>{CScoreEditor::kDefaultInstrument, 7}));
    EXPECT_EQ(dlg->TrackList()->GetItemCount(), 2);
}

// Instruments 0, 1 and 2 double as track names, so the order list shows the move. Track 0 moved
// down gives 1, 0, 2 and stays the current track at its new index 1. The disabled directions are
// run as well and must leave order and selection alone.
TEST_F(TrackCommandTest, MoveTrackUpAndDownStopsAtTheEnds)
{
    struct Case {
        int current;
        unsigned command;
        bool enabled;
        std::vector<int> order;
        int currentAfter;
    };
    const Case cases[] = {
        {0, ID_TRACK_UP, false, {0, 1, 2}, 0},  {0, ID_TRACK_DOWN, true, {1, 0, 2}, 1},
        {2, ID_TRACK_DOWN, false, {0, 1, 2}, 2}, {2, ID_TRACK_UP, true, {0, 2, 1}, 1},
    };
    for (const Case& c : cases) {
        auto dlg = Window();
        dlg->Editor().SetTrackProperties(0, 100, {});
        dlg->Editor().AddTrack(1, 100, {});
        dlg->Editor().AddTrack(2, 100, {});
        dlg->Editor().SelectTrack(c.current);
        EXPECT_EQ(ActionEnabled(*dlg, c.command), c.enabled) << c.current << " " << c.command;
        dlg->ExecuteCommand(c.command);
        EXPECT_EQ(Instruments(dlg->Editor().Song()), c.order);
        EXPECT_EQ(dlg->Editor().GetCurTrack(), c.currentAfter);
        EXPECT_EQ(dlg->TrackList()->GetSelectedIndex(), c.currentAfter);
    }
}

TEST_F(TrackCommandTest, TrackListSelectsAndOpensEditTrack)
{
    // Edition 0 allows editing. In edition 10 tracks can still be selected, but a double-click
    // opens no dialog and Alt+Up moves nothing.
    for (int edition : {0, 10}) {
        SCOPED_TRACE(edition);
        auto dlg = Window(edition);
        dlg->show();
        ProcessEvents();
        dlg->Editor().AddTrack(-1, 100, {});
        dlg->Editor().AddTrack(3, 100, {});
        // The tracks were added on the editor and not by a command, so the window is told to bring
        // its views in line before item 2 is selected.
        dlg->RefreshAfterSongChange();

        dlg->TrackList()->SelectItem(2);
        EXPECT_EQ(dlg->Editor().GetCurTrack(), 2);
        EXPECT_TRUE(ActionEnabled(*dlg, ID_TRACK_UP) || edition == 10);

        bool opened = false;
        Answer<CEditTrackDlg>([&opened](CEditTrackDlg& d) {
            opened = true;
            EXPECT_EQ(d.GetInstrument(), 3);
            d.reject();
        });
        // Emitting the signal stands in for a double-click on row 2. In edition 10 no dialog
        // comes, so the queued answer is not called and opened stays false.
        Q_EMIT dlg->TrackList()->doubleClicked(dlg->TrackList()->model()->index(2, 0));
        EXPECT_EQ(opened, edition == 0);

        // Alt+Up moves the track only where the song may be edited.
        QTest::keyClick(dlg->ScoreView(), Qt::Key_Up, Qt::AltModifier);
        EXPECT_EQ(dlg->Editor().Song().GetAt(1)->m_nInstrument, edition == 0 ? 3 : -1);
    }
}

TEST_F(TrackCommandTest, TrackVolumeBalanceTakesVolumesButNoMute)
{
    auto dlg = Window();
    dlg->Editor().AddTrack(5, 90, {});
    Answer<CTrackVolumeDlg>([](CTrackVolumeDlg& d) {
        // Control ids run by track, base id plus track index, so + 1 is the slider of the second
        // track.
        FindControl<QSlider>(&d, CTrackVolumeDlg::IDC_VOLUME + 1)->setValue(40);
        FindControl<QSlider>(&d, CTrackVolumeDlg::IDC_MASTER)->setValue(70);
        // The button is clicked before accepting, yet m_bMute must still be false in the song
        // afterwards, unlike the two volumes.
        FindControl<QAbstractButton>(&d, CTrackVolumeDlg::IDC_MUTE + 0)->click();
        d.accept();
    });
    dlg->ExecuteCommand(ID_TRACK_VOLUME);
    ASSERT_TRUE(m_answered);
    const CSong& song = dlg->Editor().Song();
    EXPECT_EQ(song.GetAt(1)->m_nVolume, 40);
    EXPECT_EQ(song.m_nVolume, 70);
    EXPECT_FALSE(song.GetAt(0)->m_bMute);
    EXPECT_TRUE(dlg->Editor().IsModified());
}

// --- Backing, beats, key and chords ---

TEST_F(TrackCommandTest, AutoBackingHandsTheBackingSongToTheEditor)
{
    // The pattern songs live in the build's program folder.
    unsetenv("VX_PROGRAM_DIR");
    auto dlg = Window();
    EXPECT_FALSE(ActionEnabled(*dlg, ID_AUTO_BACKING));  // nothing to back yet
    FillQuarters(dlg->Editor(), 8);
    EXPECT_TRUE(ActionEnabled(*dlg, ID_AUTO_BACKING));
    // Starts from an unmodified song, so that the flag checked at the end comes from the backing
    // command and not from entering the notes.
    dlg->Editor().SetModified(false);

    Answer<CAutoEnsembleDlg>([](CAutoEnsembleDlg& d) { static_cast<QDialog&>(d).accept(); });
    dlg->ExecuteCommand(ID_AUTO_BACKING);
    ASSERT_TRUE(m_answered);
    const CSong& song = dlg->Editor().Song();
    ASSERT_GT(song.GetSize(), 1);
    EXPECT_EQ(song.GetAt(0)->GetNoteCount(), 8);  // the melody stays on the first track
    int backingNotes = 0;
    // The sum is checked and not each track, so a single backing track may be empty as long as one
    // has notes.
    for (int t = 1; t < song.GetSize(); ++t)
        backingNotes += song.GetAt(t)->GetNoteCount();
    EXPECT_GT(backingNotes, 0);
    EXPECT_TRUE(dlg->Editor().IsModified());
    EXPECT_EQ(dlg->TrackList()->GetItemCount(), song.GetSize());
}

// The first beat becomes the total length of the notes in front of the cursor: cursor 3 gives 48 +
// 24 + 144 = 216, and cursor 4 adds 12 for 228. In the code the four lengths are the codes 5, 7, 2
// and 9.
TEST_F(TrackCommandTest, LocateCursorAtFirstBeatSumsTheTicksBeforeTheCursor)
{
    struct Case {
        int cursor;
        int32_t firstBeat;
    };
    // Quarter, eighth, dotted half, sixteenth: 48, 24, 144, 12 ticks.
    for (const Case& c : {Case{0, 0}, Case{1, 48}, Case{3, 216}, Case{4, 228}}) {
        auto dlg = Window();
        CNoteArray notes;
        for (int length : {5, 7, 2, 9})
            notes.push_back(std::make_unique<CNote>(length, 64, 0));
        dlg->Editor().InsertNotes(notes);
        // A first beat of 100 equals none of the expected values, so each case shows that the
        // command wrote it, even where the result is 0. The 3/4 has to survive the command.
        dlg->Editor().SetTimeSignature(3, 4, 100);
        dlg->Editor().SetSelection(c.cursor, c.cursor);
        dlg->ExecuteCommand(ID_FIRST_BEAT);
        const CSong& song = dlg->Editor().Song();
        EXPECT_EQ(song.m_nFirstBeat, c.firstBeat) << c.cursor;
        EXPECT_EQ(song.m_nNumerator, 3);
        EXPECT_EQ(song.m_nDenominator, 4);
    }
}

TEST_F(TrackCommandTest, BeatItemsSetTheTimeSignatureAndKeepTheFirstBeat)
{
    struct Case {
        unsigned id;
        int32_t numerator, denominator;
    };
    const Case cases[] = {{ID_BEAT_1_4, 1, 4}, {ID_BEAT_2_4, 2, 4},   {ID_BEAT_3_4, 3, 4}, {ID_BEAT_4_4, 4, 4},
                          {ID_BEAT_5_4, 5, 4}, {ID_BEAT_12_8, 12, 8}, {ID_BEAT_7_4, 7, 4}};
    auto dlg = Window();
    FillQuarters(dlg->Editor(), 4);
    // A first beat other than 0 is set beforehand, so a command that reset it would be noticed.
    dlg->Editor().SetTimeSignature(4, 4, 48);
    for (const Case& c : cases) {
        dlg->ExecuteCommand(c.id);
        const CSong& song = dlg->Editor().Song();
        EXPECT_EQ(song.m_nNumerator, c.numerator);
        EXPECT_EQ(song.m_nDenominator, c.denominator);
        EXPECT_EQ(song.m_nFirstBeat, 48) << c.id;
        // Looks at all the beat items after each change: the chosen one must be ticked, and a tick
        // left from the round before would fail.
        for (const Case& other : cases)
            EXPECT_EQ(ActionChecked(*dlg, other.id), other.id == c.id) << c.id << " " << other.id;
    }
}

TEST_F(TrackCommandTest, ChoosingTheBeatTheSongHasStillRecordsAStep)
{
    auto dlg = Window();
    // The song is in four and has nothing to undo yet, so the step found afterwards comes from the
    // command, which does not skip a value that is already set.
    ASSERT_EQ(dlg->Editor().Song().m_nNumerator, 4);
    ASSERT_FALSE(dlg->Editor().CanUndo());
    dlg->ExecuteCommand(ID_BEAT_4_4);
    EXPECT_TRUE(dlg->Editor().CanUndo());
}

TEST_F(TrackCommandTest, SetKeyAppliesTheChoiceAndKeepsTheKeyWhenNoneIsChosen)
{
    struct Case {
        int key;  // chosen in the combo; -1 for none
        int minor;
        int32_t keyAfter, modeAfter;
    };
    for (const Case& c : {Case{7, 0, 7, 0}, Case{2, 1, 2, 1}, Case{-1, 1, 5, 1}}) {
        auto dlg = Window();
        // The mode comes first and the key second, so this is key 5 in mode 0. The last case
        // clears the combo and picks minor, which must give key 5 in mode 1: the old key is kept,
        // but the mode is still taken.
        dlg->Editor().SetKey(0, 5);
        Answer<CSetKeyDlg>([&c](CSetKeyDlg& d) {
            auto* combo = dynamic_cast<CKeyCombo*>(FindControl(&d, CSetKeyDlg::IDC_KEY));
            ASSERT_NE(combo, nullptr);
            // setCurrentIndex takes a list position, where -1 clears the choice, while SelectKey
            // takes the key value itself.
            if (c.key < 0)
                combo->setCurrentIndex(-1);
            else
                combo->SelectKey(c.key);
            FindControl<QAbstractButton>(&d, c.minor ? CSetKeyDlg::IDC_MINOR : CSetKeyDlg::IDC_MAJOR)->click();
            static_cast<QDialog&>(d).accept();
        });
        dlg->ExecuteCommand(ID_SET_KEY);
        ASSERT_TRUE(m_answered);
        EXPECT_EQ(dlg->Editor().Song().m_nKey, c.keyAfter) << c.key;
        EXPECT_EQ(dlg->Editor().Song().m_nMode, c.modeAfter) << c.key;
    }
}

TEST_F(TrackCommandTest, SetChordProgressionStoresTheDialogsProgression)
{
    auto dlg = Window();
    FillQuarters(dlg->Editor(), 8);
    dlg->Editor().SetModified(false);
    CChordProgression chosen;
    Answer<CChordProgressionDlg>([&chosen](CChordProgressionDlg& d) {
        // Read from the dialog just before accepting, so the test does not fix which chords are
        // proposed, only that the song gets the same ones.
        chosen = d.GetProgression();
        d.accept();
    });
    dlg->ExecuteCommand(ID_SET_CHORDS);
    ASSERT_TRUE(m_answered);
    EXPECT_EQ(dlg->Editor().Song().m_chords, chosen);
}

// Cancel in every dialog leaves the song's bytes as they were.
TEST_F(TrackCommandTest, CancelInEveryDialogLeavesTheSong)
{
    unsetenv("VX_PROGRAM_DIR");
    for (unsigned id : {ID_ADD_TRACK, ID_EDIT_TRACK, ID_TRACK_VOLUME, ID_AUTO_BACKING, ID_SET_KEY, ID_SET_CHORDS}) {
        auto dlg = Window();
        FillQuarters(dlg->Editor(), 8);
        dlg->Editor().SetKey(1, 9);
        const QByteArray before = SongBytes(dlg->Editor(), "before.vxm");
        // Cleared in each round, or a true from the round before would hide a dialog that did not
        // open.
        m_answered = false;
        // Answer is tied to one dialog type, so the loop queues its own timer that takes whichever
        // modal dialog is up.
        QTimer::singleShot(0, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                m_answered = true;
                // Cancel after changing what the dialog shows.
                if (auto* edit = dynamic_cast<CEditTrackDlg*>(modal))
                    FindControl<QAbstractButton>(edit, CEditTrackDlg::IDC_PERCUSSION)->click();
                // The song is in mode 1 here, so choosing major is a real change that would show
                // in the saved bytes if Cancel let it through.
                if (auto* key = dynamic_cast<CSetKeyDlg*>(modal))
                    FindControl<QAbstractButton>(key, CSetKeyDlg::IDC_MAJOR)->click();
                // Clicks the Cancel button instead of calling reject(), so the button's own
                // connection is tested too.
                QTest::mouseClick(FindControl(modal, IDCANCEL), Qt::LeftButton);
            }
        });
        dlg->ExecuteCommand(id);
        EXPECT_TRUE(m_answered) << id;
        EXPECT_EQ(SongBytes(dlg->Editor(), "after.vxm"), before) << id;
    }
}

} // namespace trackcmdtest
