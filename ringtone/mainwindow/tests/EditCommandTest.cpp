// Editing and note-entry commands through the offscreen main window: ids dispatched as
// menus and buttons send them, keys through the accelerator table, and the states the
// command-state refresh gives buttons and menu items.
#include "MainWindowFixture.h"

#include "ringtone/BitmapButtonCtrl.h"
#include "ringtone/RingtoneCommands.h"
#include "ringtone/ScoreView.h"
#include "ringtone/Song.h"
#include "ringtone/TempoComboBox.h"
#include "ringtone/Track.h"
#include "ringtone/TrackListCtrl.h"
#include "ui/Clipboard.h"
#include "ui/CommandRouter.h"
#include "ui/ControlId.h"
#include "ui/Message.h"
#include "vxtest/DataDir.h"

#include <QtCore/QDir>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QFontInfo>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QSlider>

#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>
#include <set>

using namespace mwtest;

namespace {

// Drives the main window's editing commands and compares the resulting notes, cursor, selection
// and button states. Two tables carry much of the work: a row of kEditCases arranges a track,
// sends commands or keys and checks the outcome, while a row of kStateCases arranges a track and
// lists what the refresh must enable and check. The tests between them cover behaviour that needs
// several looks at one window, such as dragging the volume slider. Commands enter through
// ExecuteCommand and keys through the score view, and results are read back from the editor's
// song. The clipboard is shared by the process, so the fixtures empty it first.
constexpr const char* kFullTrack = "It exceeds the maximum number of notes that can be saved in one track.";

// Gives the first track even when another one is current, unlike FillNotes, which works on the
// current track.
CTrack& Track0(CRingtoneComposerDlg& dlg) { return *dlg.Editor().Song().GetAt(0); }

// Fills the current track with count quarter notes of pitches 60, 61, ... (wrapping within
// the playable range) and leaves the cursor and selection end as given.
void FillNotes(CRingtoneComposerDlg& dlg, int count, int cursor, int end)
{
    CNoteArray notes;
    // Length code 5 is a quarter note. i % 30 keeps the pitches between 60 and 89, so note 30 is
    // 60 again.
    for (int i = 0; i < count; ++i)
        notes.push_back(std::make_unique<CNote>(5, 60 + i % 30, 0));
    // Collapses the selection at 0, so the block goes in at the start of the track.
    dlg.Editor().SetSelection(0, 0);
    dlg.Editor().InsertNotes(notes);
    dlg.Editor().SetSelection(cursor, end);
}

// A rest shows up in the result as CNote::kRest.
std::vector<int> Pitches(const CTrack& t)
{
    std::vector<int> out;
    for (int i = 0; i < t.GetNoteCount(); ++i)
        out.push_back(t.GetNote(i)->m_nPitch);
    return out;
}

std::vector<int> Lengths(const CTrack& t)
{
    std::vector<int> out;
    for (int i = 0; i < t.GetNoteCount(); ++i)
        out.push_back(t.GetNote(i)->m_nLength);
    return out;
}

// A block of one note, as another window of the program would put it on the clipboard.
std::vector<uint8_t> OneNoteBlock()
{
    // A separate editor without a window, so making the block leaves the tested song alone.
    CScoreEditor other(nullptr, 120);
    other.InsertNote(72);
    other.SetSelection(0, 1);
    return other.CopySelection();
}

// Holds either a command or a key; the test looks at the command first and ignores the key when
// one is set.
struct Step {
    unsigned command = 0;  // dispatched when not 0
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
Step Cmd(unsigned id) { return {id, Qt::Key_unknown, Qt::NoModifier}; }
Step Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { return {0, key, mods}; }

struct EditCase {
    const char* name;
    // May be null when the empty track is what the case needs. It runs after the window is shown.
    std::function<void(CRingtoneComposerDlg&)> arrange;
    std::vector<Step> steps;
    std::function<void(CRingtoneComposerDlg&)> check;
    std::vector<std::string> messages;  // message boxes shown, in order
};

// GoogleTest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

// In these cases the cursor is the moving end of the selection and m_nSelEnd the fixed one, so
// either may be the larger; equal values mean that nothing is selected. Length codes grow as notes
// get shorter: 4 is a dotted quarter, 5 a quarter and 6 an eighth.
const EditCase kEditCases[] = {
    {"DottedThenQuarterStoresDottedQuarterMarkStaysOnQuarter", nullptr,
     {Cmd(rtcmd::ID_NOTE_8), Cmd(rtcmd::ID_DOTTED), Cmd(rtcmd::ID_NOTE_4)},
     [](CRingtoneComposerDlg& dlg) {
         // Dotted was switched on for the eighth and stays on when the quarter is chosen, which
         // makes the mode 4.
         EXPECT_EQ(dlg.Editor().GetLengthMode(), 4);
         dlg.OnKeyboardKey(60);
         EXPECT_EQ(Lengths(Track0(dlg)), (std::vector<int>{4}));
         for (CBitmapButtonCtrl* b : dlg.NoteButtons()) {
             const int id = GetControlId(b);
             // Among the plain length buttons only the quarter, 32775, may be marked; the dot has
             // its own mark on 32779.
             if (id >= 32773 && id <= 32778) {
                 EXPECT_EQ(b->isChecked(), id == 32775) << id;
             }
         }
         EXPECT_TRUE(FindActions(&dlg, 32775).front()->isChecked());
         EXPECT_TRUE(FindActions(&dlg, 32779).front()->isChecked());
     },
     {}},
    {"ShiftLeftThreeTimesFromFiveSelectsTwoToFour",
     [](CRingtoneComposerDlg& dlg) { FillNotes(dlg, 8, 5, 5); },
     {Key(Qt::Key_Left, Qt::ShiftModifier), Key(Qt::Key_Left, Qt::ShiftModifier),
      Key(Qt::Key_Left, Qt::ShiftModifier)},
     [](CRingtoneComposerDlg& dlg) {
         // Three shifted steps carry the cursor from 5 to 2 while the fixed end stays at 5, which
         // selects notes 2, 3 and 4.
         EXPECT_EQ(Track0(dlg).m_nCursor, 2);
         EXPECT_EQ(Track0(dlg).m_nSelEnd, 5);
     },
     {}},
    {"LeftWithoutShiftCollapsesTheSelection",
     [](CRingtoneComposerDlg& dlg) { FillNotes(dlg, 8, 5, 2); },
     {Key(Qt::Key_Left), Key(Qt::Key_End), Key(Qt::Key_Right), Key(Qt::Key_Home), Key(Qt::Key_Right, Qt::ShiftModifier),
      Key(Qt::Key_Right, Qt::ShiftModifier)},
     [](CRingtoneComposerDlg& dlg) {
         // Home brings both ends to 0, then two shifted steps right move just the cursor to 2.
         EXPECT_EQ(Track0(dlg).m_nCursor, 2);
         EXPECT_EQ(Track0(dlg).m_nSelEnd, 0);
     },
     {}},
    {"DeleteAtTheEndDoesNothingBackspaceRemovesTheLastNote",
     [](CRingtoneComposerDlg& dlg) { FillNotes(dlg, 4, 4, 4); },
     {Key(Qt::Key_Delete), Key(Qt::Key_Backspace)},
     [](CRingtoneComposerDlg& dlg) { EXPECT_EQ(Pitches(Track0(dlg)), (std::vector<int>{60, 61, 62})); },
     {}},
    {"DeleteRemovesTheNoteAfterTheCursorOrTheSelection",
     [](CRingtoneComposerDlg& dlg) { FillNotes(dlg, 5, 1, 1); },
     {Key(Qt::Key_Delete), Cmd(rtcmd::ID_CURSOR_END), Key(Qt::Key_Left, Qt::ShiftModifier),
      Cmd(rtcmd::ID_EDIT_DELETE)},
     [](CRingtoneComposerDlg& dlg) { EXPECT_EQ(Pitches(Track0(dlg)), (std::vector<int>{60, 62, 63})); },
     {}},
    {"TripletWithTwoNotesAfterTheCursorSelectsThemAndStops",
     [](CRingtoneComposerDlg& dlg) { FillNotes(dlg, 4, 2, 2); },
     {Cmd(rtcmd::ID_TRIPLET)},
     [](CRingtoneComposerDlg& dlg) {
         // A triplet takes three notes, but with the cursor at 2 of 4 only two are left. The
         // command selects those two and marks none.
         EXPECT_EQ(Track0(dlg).GetSelStart(), 2);
         EXPECT_EQ(Track0(dlg).GetSelEnd(), 4);
         for (int i = 0; i < 4; ++i)
             EXPECT_FALSE(Track0(dlg).GetNote(i)->IsTriplet()) << i;
     },
     {}},
    {"TripletWithThreeNotesMarksThem",
     [](CRingtoneComposerDlg& dlg) { FillNotes(dlg, 4, 1, 1); },
     {Cmd(rtcmd::ID_TRIPLET), Key(Qt::Key_Home), Cmd(rtcmd::ID_STACCATO)},
     [](CRingtoneComposerDlg& dlg) {
         const CTrack& t = Track0(dlg);
         // With the cursor at 1 the triplet takes notes 1 to 3. Home then moves to note 0, so
         // staccato lands there alone.
         EXPECT_EQ(std::vector<bool>({t.GetNote(0)->IsTriplet(), t.GetNote(1)->IsTriplet(), t.GetNote(2)->IsTriplet(),
                                      t.GetNote(3)->IsTriplet()}),
                   std::vector<bool>({false, true, true, true}));
         // m_nAttr is a set of bits, so the mask singles out staccato whatever else is set.
         EXPECT_EQ(t.GetNote(0)->m_nAttr & CNote::attrStaccato, CNote::attrStaccato);
         EXPECT_EQ(t.GetNote(1)->m_nAttr & CNote::attrStaccato, 0);
     },
     {}},
    {"CtrlSShortensTheSelectionAndSavesNothing",
     [](CRingtoneComposerDlg& dlg) { FillNotes(dlg, 3, 0, 2); },
     {Key(Qt::Key_S, Qt::ControlModifier)},
     [](CRingtoneComposerDlg& dlg) {
         // Notes 0 and 1 go from quarter (5) to eighth (6); note 2 lies outside the selection and
         // stays.
         EXPECT_EQ(Lengths(Track0(dlg)), (std::vector<int>{6, 6, 5}));
         // An empty path shows that Ctrl+S was not taken as a save command.
         EXPECT_TRUE(dlg.FilePath().empty());
     },
     {}},
    {"RaiseAndLowerByKeys",
     [](CRingtoneComposerDlg& dlg) { FillNotes(dlg, 2, 0, 1); },
     {Key(Qt::Key_Up, Qt::ControlModifier), Key(Qt::Key_R, Qt::ControlModifier), Key(Qt::Key_L, Qt::ControlModifier)},
     [](CRingtoneComposerDlg& dlg) { EXPECT_EQ(Pitches(Track0(dlg)), (std::vector<int>{61, 61})); },
     {}},
    {"RestIntoAFullTrackIsRefused",
     [](CRingtoneComposerDlg& dlg) { FillNotes(dlg, CTrack::kMaxNotes, 10, 10); },
     {Cmd(rtcmd::ID_REST_4)},
     [](CRingtoneComposerDlg& dlg) {
         EXPECT_EQ(Track0(dlg).GetNoteCount(), CTrack::kMaxNotes);
         // Note 10 was filled with pitch 70, so a rest here would mean that the refused command
         // had replaced it.
         EXPECT_FALSE(Track0(dlg).GetNote(10)->IsRest());
     },
     {kFullTrack}},
    {"PasteIntoAFullTrackIsRefused",
     [](CRingtoneComposerDlg& dlg) {
         FillNotes(dlg, CTrack::kMaxNotes, 10, 10);
         ASSERT_TRUE(VxSetClipboardBlock(CTrack::kClipboardFormat, OneNoteBlock()));
     },
     {Key(Qt::Key_V, Qt::ControlModifier)},
     [](CRingtoneComposerDlg& dlg) {
         EXPECT_EQ(Track0(dlg).GetNoteCount(), CTrack::kMaxNotes);
         // The block holds pitch 72, so a paste that replaced or shifted this note would show up
         // against 70.
         EXPECT_EQ(Track0(dlg).GetNote(10)->m_nPitch, 60 + 10);
     },
     {kFullTrack}},
    {"RestGoesInAtTheCursor",
     [](CRingtoneComposerDlg& dlg) { FillNotes(dlg, 2, 1, 1); },
     {Cmd(rtcmd::ID_DOTTED), Cmd(rtcmd::ID_REST_8)},
     [](CRingtoneComposerDlg& dlg) {
         // The rest goes between the two notes. It is stored as a plain eighth, code 6, although
         // Dotted is on.
         EXPECT_EQ(Pitches(Track0(dlg)), (std::vector<int>{60, CNote::kRest, 61}));
         EXPECT_EQ(Track0(dlg).GetNote(1)->m_nLength, 6);
     },
     {}},
    {"MalformedClipboardBlockPastesNothingAndSaysNothing",
     [](CRingtoneComposerDlg& dlg) {
         FillNotes(dlg, 3, 1, 1);
         // Three bytes do not form a block, yet they carry the program's format. The key and the
         // command are both tried on them.
         ASSERT_TRUE(VxSetClipboardBlock(CTrack::kClipboardFormat, {0x01, 0x02, 0x03}));
     },
     {Key(Qt::Key_V, Qt::ControlModifier), Cmd(rtcmd::ID_EDIT_PASTE)},
     [](CRingtoneComposerDlg& dlg) { EXPECT_EQ(Pitches(Track0(dlg)), (std::vector<int>{60, 61, 62})); },
     {}},
    {"CutThenPasteMovesTheNotes",
     [](CRingtoneComposerDlg& dlg) { FillNotes(dlg, 4, 1, 3); },
     {Key(Qt::Key_X, Qt::ControlModifier), Key(Qt::Key_End), Key(Qt::Key_V, Qt::ControlModifier)},
     [](CRingtoneComposerDlg& dlg) {
         // From 60, 61, 62, 63 the cut takes notes 1 and 2, leaving 60, 63; End moves behind them
         // and the paste appends 61, 62.
         EXPECT_EQ(Pitches(Track0(dlg)), (std::vector<int>{60, 63, 61, 62}));
         // Pasting does not use up the block, so it can be pasted again.
         EXPECT_TRUE(VxIsClipboardFormatAvailable(CTrack::kClipboardFormat));
     },
     {}},
    {"CopyLeavesTheTrackAndPastesACopy",
     [](CRingtoneComposerDlg& dlg) { FillNotes(dlg, 2, 0, 1); },
     {Key(Qt::Key_C, Qt::ControlModifier), Key(Qt::Key_End), Cmd(rtcmd::ID_EDIT_PASTE)},
     [](CRingtoneComposerDlg& dlg) { EXPECT_EQ(Pitches(Track0(dlg)), (std::vector<int>{60, 61, 60})); },
     {}},
    {"SelectAllPutsTheCursorAfterTheLastNote",
     [](CRingtoneComposerDlg& dlg) { FillNotes(dlg, 3, 1, 1); },
     {Key(Qt::Key_A, Qt::ControlModifier)},
     [](CRingtoneComposerDlg& dlg) {
         // Cursor 3 and fixed end 0 span all three notes.
         EXPECT_EQ(Track0(dlg).m_nCursor, 3);
         EXPECT_EQ(Track0(dlg).m_nSelEnd, 0);
     },
     {}},
};

class EditCommandTest : public MainWindowTest, public testing::WithParamInterface<EditCase> {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A block left by an earlier case would still be there to paste.
        QGuiApplication::clipboard()->clear();
    }
};

TEST_P(EditCommandTest, CommandDoesWhatTheCaseSays)
{
    const EditCase& c = GetParam();
    auto dlg = MakeWindow(0);
    dlg->show();
    ProcessEvents();
    if (c.arrange)
        c.arrange(*dlg);
    // An ASSERT inside arrange leaves only that function, so the failure has to be asked for here
    // before going on.
    if (HasFatalFailure())
        return;
    for (const Step& s : c.steps) {
        if (s.command) {
            EXPECT_TRUE(dlg->ExecuteCommand(s.command)) << s.command;
        } else {
            // Keys go to the score view, as when the user works in the score, so the accelerator
            // table is tested along with the command.
            QTest::keyClick(dlg->ScoreView(), s.key, s.modifiers);
        }
        // Lets refreshes posted by one step finish before the next one starts.
        ProcessEvents();
    }
    c.check(*dlg);
    // Compares the whole list, so a case with no messages fails if any box appears.
    EXPECT_EQ(m_boxes.Texts(), c.messages);
}

INSTANTIATE_TEST_SUITE_P(Cases, EditCommandTest, testing::ValuesIn(kEditCases),
                         [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

class EditWindowTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        QGuiApplication::clipboard()->clear();
    }
};

TEST_F(EditWindowTest, VolumeChangesWhenTheThumbIsReleasedNotWhileItMoves)
{
    auto dlg = MakeWindow(0);
    dlg->show();
    ProcessEvents();
    QSlider* slider = dlg->VolumeSlider();
    ASSERT_EQ(slider->value(), 100);
    // Marks the thumb as held, which makes the moves that follow part of a drag.
    slider->setSliderDown(true);
    slider->setSliderPosition(40);
    ProcessEvents();
    EXPECT_EQ(dlg->Editor().Song().m_nVolume, 100);
    // The refresh must not write the song's volume of 100 back to a thumb the user is holding at
    // 40.
    dlg->UpdateCommandStates();  // as the idle pass does while the thumb is held
    EXPECT_EQ(slider->sliderPosition(), 40);
    // A scroll notice that arrives during the drag must leave the song alone as well.
    dlg->OnVolumeScroll(5);
    EXPECT_EQ(dlg->Editor().Song().m_nVolume, 100);
    slider->setSliderDown(false);  // the release
    EXPECT_EQ(dlg->Editor().Song().m_nVolume, 40);
    // A step from the keyboard takes effect at once.
    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(dlg->Editor().Song().m_nVolume, 41);
    // Undo puts the slider back.
    ASSERT_TRUE(dlg->ExecuteCommand(rtcmd::ID_EDIT_UNDO));
    // The key step was an edit of its own, so one undo goes from 41 back to 40, the value of the
    // drag.
    EXPECT_EQ(dlg->Editor().Song().m_nVolume, 40);
    EXPECT_EQ(slider->value(), 40);
}

// Letting go of the thumb where it was, or leaving the tempo box unchanged, records nothing.
TEST_F(EditWindowTest, UnchangedVolumeOrTempoIsNoEdit)
{
    auto dlg = MakeWindow(0);
    dlg->show();
    ProcessEvents();
    dlg->VolumeSlider()->setSliderDown(true);
    dlg->VolumeSlider()->setSliderDown(false);
    // Emitting the signal stands for leaving the box; no real change of focus is needed.
    Q_EMIT dlg->TempoBox()->killFocus();
    EXPECT_FALSE(dlg->Editor().CanUndo());
    EXPECT_FALSE(dlg->Editor().IsModified());
}

TEST_F(EditWindowTest, TempoBoxSetsTheTempoOnChoiceAndFocusLoss)
{
    auto dlg = MakeWindow(0);
    dlg->show();
    ProcessEvents();
    CTempoComboBox* box = dlg->TempoBox();
    // Changing the text alone is not what sets the tempo; the box's killFocus or activated signal
    // follows to make it count.
    box->setEditText(QStringLiteral("96"));
    Q_EMIT box->killFocus();
    EXPECT_EQ(dlg->Editor().Song().m_nTempo, 96);
    box->setEditText(QStringLiteral("140"));
    Q_EMIT box->activated(0);
    EXPECT_EQ(dlg->Editor().Song().m_nTempo, 140);
    // After a choice from the list the focus goes back to the score, so the next keys reach the
    // notes.
    EXPECT_EQ(dlg->focusWidget(), dlg->ScoreView());
}

TEST_F(EditWindowTest, PlayingPositionMovesTheCursorOnlyForTheCurrentTrack)
{
    auto dlg = MakeWindow(0);
    dlg->show();
    ProcessEvents();
    FillNotes(*dlg, 6, 0, 0);
    ASSERT_TRUE(dlg->Editor().AddTrack(1, 100, {}));  // track 1 becomes current
    FillNotes(*dlg, 6, 0, 0);
    // The first number is the track being played and the second the position. Track 1 is current,
    // so a position for track 0 moves nothing.
    EXPECT_EQ(VxSendMessage(dlg.get(), rtcmd::WM_PLAYPOSITION, 0, 4), 0);
    EXPECT_EQ(dlg->Editor().Song().GetAt(1)->m_nCursor, 0);
    EXPECT_EQ(VxSendMessage(dlg.get(), rtcmd::WM_PLAYPOSITION, 1, 4), 0);
    EXPECT_EQ(dlg->Editor().Song().GetAt(1)->m_nCursor, 4);
    // Both ends move to 4, so following the playback leaves no selection behind.
    EXPECT_EQ(dlg->Editor().Song().GetAt(1)->m_nSelEnd, 4);
}

// Menus, buttons and the player's position message read Shift from the keyboard's state.
TEST_F(EditWindowTest, DispatchedCursorMovesReadShiftFromTheQuery)
{
    auto dlg = MakeWindow(0);
    dlg->OnInitDialog();
    FillNotes(*dlg, 6, 3, 3);
    bool shift = true;
    // The query reads the local variable by reference, so the assignments below act like pressing
    // and releasing Shift.
    dlg->SetShiftQuery([&] { return shift; });
    dlg->ExecuteCommand(rtcmd::ID_CURSOR_LEFT);
    dlg->ExecuteCommand(rtcmd::ID_CURSOR_LEFT);
    // With Shift held the cursor goes from 3 to 1 and the fixed end stays at 3; the move without
    // Shift then brings both to 2.
    EXPECT_EQ(Track0(*dlg).m_nCursor, 1);
    EXPECT_EQ(Track0(*dlg).m_nSelEnd, 3);
    shift = false;
    dlg->ExecuteCommand(rtcmd::ID_CURSOR_RIGHT);
    EXPECT_EQ(Track0(*dlg).m_nCursor, 2);
    EXPECT_EQ(Track0(*dlg).m_nSelEnd, 2);
    shift = true;
    // The position message follows the same rule: with Shift held only the cursor goes to 5 and
    // the end stays at 2.
    VxSendMessage(dlg.get(), rtcmd::WM_PLAYPOSITION, 0, 5);
    EXPECT_EQ(Track0(*dlg).m_nCursor, 5);
    EXPECT_EQ(Track0(*dlg).m_nSelEnd, 2);
}

TEST_F(EditWindowTest, UndoAndRedoRefillTrackListAndTempoBox)
{
    auto dlg = MakeWindow(0);
    dlg->show();
    ProcessEvents();
    // Both edits bypass the window and form two undo steps: first the tempo, then the track.
    dlg->Editor().SetTempo(150);
    ASSERT_TRUE(dlg->Editor().AddTrack(1, 100, {}));
    // The window has not been told: it still shows one track at 120.
    ASSERT_EQ(dlg->TrackList()->GetItemCount(), 1);
    // The first undo takes back the added track, and the box catches up with the tempo of 150. The
    // second takes back the tempo and shows 120.
    QTest::keyClick(dlg->ScoreView(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(dlg->TrackList()->GetItemCount(), 1);
    EXPECT_EQ(dlg->TempoBox()->currentText(), QStringLiteral("150"));
    QTest::keyClick(dlg->ScoreView(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(dlg->TempoBox()->currentText(), QStringLiteral("120"));
    QTest::keyClick(dlg->ScoreView(), Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(dlg->ScoreView(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(dlg->TrackList()->GetItemCount(), 2);
    EXPECT_EQ(dlg->TempoBox()->currentText(), QStringLiteral("150"));
    // Nothing left to redo: the command does nothing.
    dlg->Editor().SetModified(false);
    EXPECT_TRUE(dlg->ExecuteCommand(rtcmd::ID_EDIT_REDO));
    EXPECT_FALSE(dlg->Editor().IsModified());
}

TEST_F(EditWindowTest, OptionsToggleTheirFlagsAndMarks)
{
    auto dlg = MakeWindow(0);
    dlg->OnInitDialog();
    // The starting values are read first and their opposites expected, so the test does not depend
    // on the defaults.
    const bool scroll = dlg->Editor().IsScrollOnPlay();
    const bool repeat = dlg->Editor().IsRepeat();
    const bool chords = dlg->ScoreView()->IsShowChordNames();
    const bool offscreen = dlg->Editor().IsOffscreenPaint();
    for (unsigned id : {rtcmd::ID_SCROLL_ON_PLAY, rtcmd::ID_REPEAT, rtcmd::ID_SHOW_CHORDS, rtcmd::ID_OFFSCREEN_PAINT})
        ASSERT_TRUE(dlg->ExecuteCommand(id));
    // The menu marks follow the flags only when the states are refreshed.
    dlg->UpdateCommandStates();
    EXPECT_EQ(dlg->Editor().IsScrollOnPlay(), !scroll);
    EXPECT_EQ(dlg->Editor().IsRepeat(), !repeat);
    EXPECT_EQ(dlg->ScoreView()->IsShowChordNames(), !chords);
    EXPECT_EQ(dlg->Editor().IsOffscreenPaint(), !offscreen);
    EXPECT_EQ(FindActions(dlg.get(), rtcmd::ID_SCROLL_ON_PLAY).front()->isChecked(), !scroll);
    EXPECT_EQ(FindActions(dlg.get(), rtcmd::ID_REPEAT).front()->isChecked(), !repeat);
    EXPECT_EQ(FindActions(dlg.get(), rtcmd::ID_SHOW_CHORDS).front()->isChecked(), !chords);
    // Off-screen painting is key only; its mark shows when painting is direct.
    CMyCmdUI ui(rtcmd::ID_OFFSCREEN_PAINT);
    ASSERT_TRUE(dlg->Router()->QueryState(ui));
    EXPECT_EQ(ui.check(), offscreen ? 1 : 0);
    dlg->ExecuteCommand(rtcmd::ID_OFFSCREEN_PAINT);  // the switch is shared by every view
}

// The refresh runs from Delete's state handler, which the refresh runs: it must end, and a
// window with nothing new must stay quiet.
TEST_F(EditWindowTest, RefreshWithNothingNewSchedulesNoOther)
{
    auto dlg = MakeWindow(0);
    dlg->resize(760, 560);
    dlg->show();
    FillNotes(*dlg, 3, 1, 2);
    dlg->ScoreView()->setFocus();  // no blinking text cursor in the tempo box
    dlg->UpdateCommandStates();
    // Several rounds, because handling one event can post another; the window has to be at rest
    // before counting begins.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();

    struct Counter : QObject {
        int repaints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::UpdateRequest || e->type() == QEvent::Paint || e->type() == QEvent::LayoutRequest) {
                ++repaints;
            }
            // Returning false passes the event on, so counting does not change how the window
            // behaves.
            return false;
        }
    } counter;
    qApp->installEventFilter(&counter);
    // The states were refreshed just above and nothing has changed since, so neither call may
    // cause a repaint or a new layout.
    dlg->UpdateCommandStates();
    dlg->UpdateCommandStates();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // Taken off before the counter, a local object, is destroyed.
    qApp->removeEventFilter(&counter);
    EXPECT_EQ(counter.repaints, 0);
}

// --- Command states ---

// Enabled state of id as the user sees it: its note button, else its menu item, else what
// its state handler says (key-only commands and items the edition removed).
bool ShownEnabled(CRingtoneComposerDlg& dlg, unsigned id)
{
    for (CBitmapButtonCtrl* b : dlg.NoteButtons())
        if (unsigned(GetControlId(b)) == id)
            return b->isEnabled();
    // The first matching item is enough. An item the edition removed is not found, and the state
    // handler is asked instead.
    if (const auto actions = FindActions(dlg.MenuBar(), int(id)); !actions.empty())
        return actions.front()->isEnabled();
    CMyCmdUI ui(id);
    dlg.Router()->QueryState(ui);
    // A handler that says nothing about the state leaves the command enabled.
    return ui.enabled().value_or(true);
}

// Looks at the note buttons alone; an id without such a button counts as not checked.
bool ShownChecked(CRingtoneComposerDlg& dlg, unsigned id)
{
    for (CBitmapButtonCtrl* b : dlg.NoteButtons())
        if (unsigned(GetControlId(b)) == id)
            return b->isChecked();
    return false;
}

// Any id in this list that a row leaves out of its enabled set is expected to be disabled, so an
// addition here affects all rows.
const unsigned kObserved[] = {57642, 57635, 57634, 32790, 32805, 57643, 57637, 32792, 32791, 32782,
                              32775, 32779, 32786, 32787, 32807, 32810, 32816};

struct StateCase {
    const char* name;
    int edition;
    std::function<void(CRingtoneComposerDlg&)> arrange;
    std::set<unsigned> enabled;  // of kObserved
    std::set<unsigned> checked;  // note-length and Dotted buttons
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

// Within these rows 32786 is enabled only with three notes after the cursor, and 57637 only when a
// block is on the clipboard in an edition that can edit.
const StateCase kStateCases[] = {
    {"EmptyTrack", 0, nullptr, {32782, 32775, 32779}, {32775}},
    {"OneSelectedNote", 0,
     [](CRingtoneComposerDlg& dlg) {
         dlg.OnKeyboardKey(60);
         // Entering the note left the cursor behind it; cursor 1 and end 0 select that one note.
         dlg.Editor().SetSelection(1, 0);
     },
     {57642, 57635, 57634, 32790, 32805, 57643, 32792, 32782, 32775, 32779, 32787, 32807, 32810, 32816},
     {32775}},
    {"FullTrackWithABlockOnTheClipboard", 0,
     [](CRingtoneComposerDlg& dlg) {
         // Fills the track to its limit with the cursor at the end, so nothing is selected and no
         // note follows.
         FillNotes(dlg, CTrack::kMaxNotes, CTrack::kMaxNotes, CTrack::kMaxNotes);
         ASSERT_TRUE(VxSetClipboardBlock(CTrack::kClipboardFormat, OneNoteBlock()));
     },
     {57642, 32790, 32805, 57643, 57637, 32792, 32782, 32775, 32779, 32816},
     {32775}},
    {"DottedOnWithThreeNotesAhead", 0,
     [](CRingtoneComposerDlg& dlg) {
         FillNotes(dlg, 3, 0, 0);
         // Half and then Dotted leaves both marks on: 32774 for the length and 32779 for the dot.
         dlg.ExecuteCommand(rtcmd::ID_NOTE_2);
         dlg.ExecuteCommand(rtcmd::ID_DOTTED);
     },
     {57642, 32790, 32805, 57643, 32791, 32782, 32775, 32779, 32786, 32816},
     {32774, 32779}},
    {"ViewOnlyEditionWithASelection", 10,
     [](CRingtoneComposerDlg& dlg) {
         // The selection and the block would allow editing in edition 0, so what is disabled here
         // is due to the edition.
         FillNotes(dlg, 3, 0, 2);
         ASSERT_TRUE(VxSetClipboardBlock(CTrack::kClipboardFormat, OneNoteBlock()));
     },
     {57642, 57634, 32791},
     {32775}},
};

class CommandStateTest : public MainWindowTest, public testing::WithParamInterface<StateCase> {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        QGuiApplication::clipboard()->clear();
    }
};

TEST_P(CommandStateTest, ButtonsAndItemsShowTheRules)
{
    const StateCase& c = GetParam();
    auto dlg = MakeWindow(c.edition);
    dlg->show();
    ProcessEvents();
    if (c.arrange)
        c.arrange(*dlg);
    if (HasFatalFailure())
        return;
    dlg->UpdateCommandStates();
    ProcessEvents();  // and the idle pass after it
    // Checks both directions: listed ids must be enabled and all others disabled.
    for (unsigned id : kObserved)
        EXPECT_EQ(ShownEnabled(*dlg, id), c.enabled.count(id) == 1) << "enabled " << id;
    for (unsigned id : {32773u, 32774u, 32775u, 32776u, 32777u, 32778u, 32779u})
        EXPECT_EQ(ShownChecked(*dlg, id), c.checked.count(id) == 1) << "checked " << id;
    // View-only goes beyond the observed ids: the whole set of note buttons, the tempo box and the
    // volume slider must be off.
    if (c.edition == 10) {
        for (CBitmapButtonCtrl* b : dlg->NoteButtons())
            EXPECT_FALSE(b->isEnabled()) << GetControlId(b);
        EXPECT_FALSE(dlg->TempoBox()->isEnabled());
        EXPECT_FALSE(dlg->VolumeSlider()->isEnabled());
    }
}

INSTANTIATE_TEST_SUITE_P(States, CommandStateTest, testing::ValuesIn(kStateCases),
                         [](const testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// A short phrase with two notes selected, as the user sees it.
TEST_F(EditWindowTest, Screenshot)
{
    const QFont font(QStringLiteral("DejaVu Sans"), 9);
    // Qt silently substitutes another font when this one is absent, which would change the
    // picture, so the family actually used is compared.
    if (QFontInfo(font).family() != QStringLiteral("DejaVu Sans"))
        GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    QApplication::setFont(font);
    auto dlg = MakeWindow(0);
    dlg->resize(760, 560);
    dlg->show();
    ProcessEvents();
    dlg->ExecuteCommand(rtcmd::ID_NOTE_8);
    for (int pitch : {60, 62, 64, 65})
        dlg->OnKeyboardKey(pitch);
    dlg->ExecuteCommand(rtcmd::ID_NOTE_4);
    dlg->OnKeyboardKey(67);
    dlg->ExecuteCommand(rtcmd::ID_REST_4);
    dlg->ExecuteCommand(rtcmd::ID_DOTTED);
    dlg->OnKeyboardKey(69);
    // The second Dotted switches the dot off again, so it applies to note 69 but not to the eighth
    // and the half that follow.
    dlg->ExecuteCommand(rtcmd::ID_DOTTED);
    dlg->ExecuteCommand(rtcmd::ID_NOTE_8);
    dlg->OnKeyboardKey(67);
    dlg->ExecuteCommand(rtcmd::ID_NOTE_2);
    dlg->OnKeyboardKey(72);
    // Nine entries put the cursor at 9. Two plain steps bring it to 7 and two shifted ones to 5,
    // which selects entries 5 and 6: the rest and the dotted note.
    QTest::keyClick(dlg->ScoreView(), Qt::Key_Left);
    QTest::keyClick(dlg->ScoreView(), Qt::Key_Left);
    QTest::keyClick(dlg->ScoreView(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(dlg->ScoreView(), Qt::Key_Left, Qt::ShiftModifier);
    dlg->UpdateCommandStates();  // what the next idle pass does
    ProcessEvents();
    const CTrack& t = Track0(*dlg);
    ASSERT_EQ(t.GetNoteCount(), 9);
    EXPECT_EQ(t.GetSelStart(), 5);
    EXPECT_EQ(t.GetSelEnd(), 7);
    EXPECT_TRUE(FindActions(dlg->MenuBar(), int(rtcmd::ID_EDIT_CUT)).front()->isEnabled());

    const QImage shot = dlg->grab().toImage();
    const QString refPath = QString::fromUtf8(vxtest::DataDir()) + QStringLiteral("/data/mainwindow-editing.png");
    // With the variable set the reference picture is overwritten; otherwise the new picture goes
    // to the working folder under another name.
    if (std::getenv("VX_UPDATE_SCREENSHOTS"))
        ASSERT_TRUE(shot.save(refPath));
    else
        shot.save(QDir::current().filePath(QStringLiteral("mainwindow-editing.actual.png")));
}

TEST_F(EditWindowTest, ScoreShowsTheDetectedChords)
{
    auto dlg = MakeWindow(0);
    dlg->OnInitDialog();
    CSong song(120);
    CTrack* track = song.InsertNewTrack(0, 65, 100, {});
    track->m_notes.push_back(std::make_unique<CNote>(1, 60, 0));  // whole C: I
    for (int32_t p : {65, 69, 65, 69})                              // F A F A: IV
        track->m_notes.push_back(std::make_unique<CNote>(5, p, 0));
    // The notes were put straight into the track's list, so the bar numbers have to be brought up
    // to date by hand.
    track->RenumberBars();
    // The stored chord for the first entry is 9, but the view must show 0, the chord found from
    // the notes. For the second both are 7.
    song.m_chords = {{0, 9}, {1, 7}};
    dlg->Editor().SetSong(song, false);
    EXPECT_EQ(dlg->ScoreView()->Chords(), (CChordProgression{{0, 0}, {1, 7}}));
}

} // namespace
