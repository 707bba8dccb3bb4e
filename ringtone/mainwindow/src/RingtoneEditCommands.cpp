// Editing and note-entry commands of the ringtone main window: note lengths, rests, dotted
// mode, cursor movement, clipboard, delete, select all, undo and redo, transformations and
// attribute toggles, options, master volume, tempo box, the playing position and the
// command-state refresh.
#include "ringtone/RingtoneComposerDlg.h"

#include "ringtone/BitmapButtonCtrl.h"
#include "ringtone/RingtoneCommands.h"
#include "ringtone/ScoreView.h"
#include "ringtone/TempoComboBox.h"
#include "ringtone/Track.h"
#include "ui/Clipboard.h"
#include "ui/CmdUI.h"
#include "ui/CommandRouter.h"
#include "ui/ControlId.h"
#include "ui/MenuTrim.h"
#include "ui/MessageBox.h"

#include <QtCore/QScopedValueRollback>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QSlider>

#include <algorithm>

using namespace rtcmd;

namespace rteditcmd {

// Shown when a rest cannot be inserted and when a paste returns a negative result.
constexpr const char* kNotesFullMessage = "It exceeds the maximum number of notes that can be saved in one track.";

// Length codes of the note and rest commands.
struct LengthCommand {
    unsigned note;
    unsigned rest;
    // Codes are odd because the even number just below each one is the dotted form of that length:
    // 5 is the plain quarter and 4 the dotted quarter. The radio state of the note commands relies
    // on this spacing.
    int code;
};
constexpr LengthCommand kLengthCommands[] = {
    {ID_NOTE_WHOLE, ID_REST_WHOLE, 1}, {ID_NOTE_2, ID_REST_2, 3},   {ID_NOTE_4, ID_REST_4, 5},
    {ID_NOTE_8, ID_REST_8, 7},         {ID_NOTE_16, ID_REST_16, 9}, {ID_NOTE_32, ID_REST_32, 11},
};

// Transformations: pitch delta, length delta, attribute toggles, and how many notes an
// empty selection takes first (0: none).
struct TransformCommand {
    unsigned id;
    int pitch;
    int length;
    // A bit mask, one bit per attribute: 1 tenuto, 2 staccato, 4 tie, 8 slur, 16 triplet.
    int toggles;
    // Also the minimum selection: OnTransform gives up when fewer notes than this end up selected,
    // so a triplet needs three.
    int selectFirst;
};
constexpr TransformCommand kTransformCommands[] = {
    {ID_RAISE_HALF, +1, 0, 0, 0}, {ID_LOWER_HALF, -1, 0, 0, 0}, {ID_EXTEND, 0, +1, 0, 0},
    {ID_SHORTEN, 0, -1, 0, 0},    {ID_TRIPLET, 0, 0, 16, 3},    {ID_TENUTO, 0, 0, 1, 1},
    {ID_STACCATO, 0, 0, 2, 1},    {ID_TIE, 0, 0, 4, 1},         {ID_SLUR, 0, 0, 8, 1},
};

// Windows scroll codes of the volume slider.
enum : int { kScrollThumbPosition = 4, kScrollThumbTrack = 5, kScrollEnd = 8 };

} // namespace rteditcmd

using namespace rteditcmd;

// Registers a state handler wrapped so that the view-only rule has the last word. Commands whose
// handlers go to the router by another way do not get this check.
void CRingtoneComposerDlg::RouteUpdate(unsigned id, std::function<void(CMyCmdUI&)> update)
{
    m_pRouter->OnUpdate(id, [this, id, update = std::move(update)](CMyCmdUI& ui) {
        // The command's own rule runs first; in the other order its Enable call could switch a
        // refused command back on.
        update(ui);
        if (m_edition.viewOnly && IsViewOnlyRefused(id))
            ui.Enable(false);  // whatever the rule says, the view-only edition edits nothing
    });
}

// Connects each editing command to its action and, where it has one, to the rule for its enabled
// or checked state. The handlers run long after this method returns, so they capture the local
// helpers and table values by copy and fetch the current track anew on each call.
void CRingtoneComposerDlg::RegisterEditCommands()
{
    const auto curTrack = [this] { return m_pEditor->GetCurTrackPtr(); };
    // Counts 0 when there is no current track, which also turns off Delete, Backspace and Select
    // All.
    const auto noteCount = [this] {
        const CTrack* t = m_pEditor->GetCurTrackPtr();
        return t ? t->GetNoteCount() : 0;
    };

    for (const LengthCommand& lc : kLengthCommands) {
        const int code = lc.code;
        Route(lc.note, [this, code] { OnNoteLength(code); });
        // The mark stays on the plain length whether or not dotted mode is on.
        RouteUpdate(lc.note, [this, code](CMyCmdUI& ui) {
            const int mode = m_pEditor->GetLengthMode();
            // For the quarter command (code 5) the mark shows in mode 5 and in dotted mode 4.
            ui.SetRadio(mode == code || mode == code - 1);
        });
        Route(lc.rest, [this, code] { OnRest(code); });
    }
    Route(ID_DOTTED, [this] {
        m_pEditor->SetDotted(!m_pEditor->IsDotted());
        UpdateCommandStates();
    });
    RouteUpdate(ID_DOTTED, [this](CMyCmdUI& ui) { ui.SetCheck(m_pEditor->IsDotted() ? 1 : 0); });

    // Cursor keys.
    Route(ID_CURSOR_LEFT, [this] {
        // Playback reports its position through OnPlayPosition, which moves this same cursor, so
        // it is stopped before the user's move.
        m_pEditor->StopPlayback();
        MoveCursorBy(-1);
    });
    RouteUpdate(ID_CURSOR_LEFT, [curTrack](CMyCmdUI& ui) {
        const CTrack* t = curTrack();
        ui.Enable(t && t->m_nCursor > 0);
    });
    Route(ID_CURSOR_RIGHT, [this] {
        m_pEditor->StopPlayback();
        MoveCursorBy(+1);
    });
    RouteUpdate(ID_CURSOR_RIGHT, [curTrack](CMyCmdUI& ui) {
        const CTrack* t = curTrack();
        // The cursor stands between notes, so its last place equals the note count: with 4 notes
        // it runs from 0 to 4, and Right is still enabled at 3.
        ui.Enable(t && t->m_nCursor < t->GetNoteCount());
    });
    Route(ID_CURSOR_START, [this] {
        m_pEditor->StopPlayback();
        MoveCursorTo(0);
    });
    Route(ID_CURSOR_END, [this, noteCount] {
        m_pEditor->StopPlayback();
        MoveCursorTo(noteCount());
    });

    // Clipboard, delete, select all.
    const auto hasSelection = [curTrack](CMyCmdUI& ui) {
        const CTrack* t = curTrack();
        ui.Enable(t && t->GetSelCount() > 0);
    };
    Route(ID_EDIT_CUT, [this] { OnCut(true); });
    RouteUpdate(ID_EDIT_CUT, hasSelection);
    Route(ID_EDIT_COPY, [this] { OnCut(false); });
    RouteUpdate(ID_EDIT_COPY, hasSelection);
    Route(ID_EDIT_PASTE, [this] { OnPaste(); });
    // Looks only at the clipboard format; whether the block is well formed and fits the track is
    // found out by OnPaste.
    RouteUpdate(ID_EDIT_PASTE,
                [](CMyCmdUI& ui) { ui.Enable(VxIsClipboardFormatAvailable(CTrack::kClipboardFormat)); });
    Route(ID_EDIT_DELETE, [this] { OnDelete(+1); });
    Route(ID_EDIT_BACKSPACE, [this] { OnDelete(-1); });
    for (unsigned id : {ID_EDIT_DELETE, ID_EDIT_BACKSPACE})
        RouteUpdate(id, [this, noteCount](CMyCmdUI& ui) {
            ui.Enable(noteCount() > 0);
            // A refresh of Delete or Backspace alone thus grows into a full refresh. During a full
            // refresh the guard in UpdateCommandStates makes this call return at once.
            UpdateCommandStates();
        });
    Route(ID_EDIT_SELECT_ALL, [this] { OnSelectAll(); });
    RouteUpdate(ID_EDIT_SELECT_ALL, [noteCount](CMyCmdUI& ui) { ui.Enable(noteCount() > 0); });

    for (const TransformCommand& tc : kTransformCommands) {
        Route(tc.id, [this, tc] { OnTransform(tc.pitch, tc.length, tc.toggles, tc.selectFirst); });
        RouteUpdate(tc.id, [curTrack, tc](CMyCmdUI& ui) {
            const CTrack* t = curTrack();
            ui.Enable(t && t->CanTransformSelection(tc.pitch, tc.length, tc.toggles));
        });
    }

    Route(ID_EDIT_UNDO, [this] { OnUndoRedo(false); });
    RouteUpdate(ID_EDIT_UNDO, [this](CMyCmdUI& ui) { ui.Enable(m_pEditor->CanUndo()); });
    Route(ID_EDIT_REDO, [this] { OnUndoRedo(true); });
    RouteUpdate(ID_EDIT_REDO, [this](CMyCmdUI& ui) { ui.Enable(m_pEditor->CanRedo()); });

    // Options.
    Route(ID_SCROLL_ON_PLAY, [this] {
        m_pEditor->SetScrollOnPlay(!m_pEditor->IsScrollOnPlay());
        StorePlayOptions();
    });
    RouteUpdate(ID_SCROLL_ON_PLAY, [this](CMyCmdUI& ui) { ui.SetCheck(m_pEditor->IsScrollOnPlay() ? 1 : 0); });
    Route(ID_REPEAT, [this] {
        m_pEditor->SetRepeat(!m_pEditor->IsRepeat());
        StorePlayOptions();
    });
    RouteUpdate(ID_REPEAT, [this](CMyCmdUI& ui) { ui.SetCheck(m_pEditor->IsRepeat() ? 1 : 0); });
    Route(ID_SHOW_CHORDS, [this] { m_pScoreView->SetShowChordNames(!m_pScoreView->IsShowChordNames()); });
    RouteUpdate(ID_SHOW_CHORDS, [this](CMyCmdUI& ui) { ui.SetCheck(m_pScoreView->IsShowChordNames() ? 1 : 0); });
    Route(ID_OFFSCREEN_PAINT, [this] { m_pEditor->ToggleOffscreenPaint(); });
    RouteUpdate(ID_OFFSCREEN_PAINT, [this](CMyCmdUI& ui) { ui.SetCheck(m_pEditor->IsOffscreenPaint() ? 0 : 1); });

    // Phone-dependent states.
    const auto anyCableDevice = [this] {
        // The same device numbers fill m_deviceFlags in UpdatePhoneCommandStates: 0 and 6 for
        // cable or Bluetooth, 1 for IrDA. A change here has to be matched there.
        return m_pPhone->IsDeviceSupported(0) || m_pPhone->IsDeviceSupported(6) || m_pPhone->IsDeviceSupported(1);
    };
    RouteUpdate(ID_WRITE, [anyCableDevice](CMyCmdUI& ui) { ui.Enable(anyCableDevice()); });
    for (unsigned id : {ID_DEVICE_MANUAL, ID_SHOW_MANUAL_CODE})
        RouteUpdate(id, [this](CMyCmdUI& ui) { ui.Enable(m_pPhone->IsDeviceSupported(5)); });
    for (unsigned id : {ID_DEVICE_MAIL, ID_SEND_SMS})
        RouteUpdate(id, [this](CMyCmdUI& ui) { ui.Enable(m_pPhone->IsDeviceSupported(4)); });
    RouteUpdate(ID_READ, [this](CMyCmdUI& ui) { ui.Enable(m_pPhone->GetCanGet() != 0); });
    RouteUpdate(ID_WRITE_BUTTON, [this](CMyCmdUI& ui) { ui.Enable(m_pPhone->GetCurCaps().GetCanSet() != 0); });
    RouteUpdate(ID_SEND_RINGTONE_FILE, [this](CMyCmdUI& ui) {
        // The handler also stores its answer in m_bSendFileAvailable, so that member is only as
        // fresh as the last state refresh of this command.
        m_bSendFileAvailable = TakesRingtoneFiles(m_pPhone->GetMelodyFormat());
        ui.Enable(m_bSendFileAvailable);
    });
    RouteUpdate(ID_DELETE_ALL_RINGTONES, [this](CMyCmdUI& ui) { ui.Enable(m_pPhone->GetCanDelete() != 0); });

    // Volume slider and tempo box.
    connect(m_pVolume, &QAbstractSlider::actionTriggered, this, [this](int action) {
        // Translates Qt slider actions into the Windows scroll codes that OnVolumeScroll expects.
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: OnVolumeScroll(0); break;
        case QAbstractSlider::SliderSingleStepAdd: OnVolumeScroll(1); break;
        case QAbstractSlider::SliderPageStepSub: OnVolumeScroll(2); break;
        case QAbstractSlider::SliderPageStepAdd: OnVolumeScroll(3); break;
        case QAbstractSlider::SliderToMinimum: OnVolumeScroll(6); break;
        case QAbstractSlider::SliderToMaximum: OnVolumeScroll(7); break;
        case QAbstractSlider::SliderMove:
            // Dragging the thumb, or a wheel turn that moves it at once.
            OnVolumeScroll(m_pVolume->isSliderDown() ? kScrollThumbTrack : kScrollEnd);
            break;
        default: break;
        }
    });
    // Ends a drag: the moves in between were ignored as thumb tracking, so a whole drag changes
    // the song's volume at most once.
    connect(m_pVolume, &QAbstractSlider::sliderReleased, this, [this] { OnVolumeScroll(kScrollThumbPosition); });
    connect(m_pTempo, &QComboBox::activated, this, [this] { OnTempoChosen(true); });
    // Leaving the box applies a typed tempo but must not move the focus, since the user has just
    // put it elsewhere; choosing an entry sends it to the score.
    connect(m_pTempo, &CTempoComboBox::killFocus, this, [this] { OnTempoChosen(false); });

    m_pRouter->OnMessage(WM_PLAYPOSITION, [this](intptr_t track, intptr_t note) { return OnPlayPosition(track, note); });
}

// --- Cursor and selection ---

bool CRingtoneComposerDlg::IsShiftDown() const
{
    // A query function, when set, replaces the keyboard state entirely.
    if (m_shiftQuery)
        return m_shiftQuery();
    // While an accelerator is being handled, the modifiers stored for it count, not those held at
    // this moment.
    const Qt::KeyboardModifiers mods =
        m_bInAccelerator ? m_acceleratorModifiers : QGuiApplication::keyboardModifiers();
    return mods.testFlag(Qt::ShiftModifier);
}

// Without Shift both indices are equal, which leaves an empty selection at the new cursor. With
// Shift, -1 stands in place of the second index.
void CRingtoneComposerDlg::MoveCursorTo(int index)
{
    if (IsShiftDown())
        m_pEditor->SetSelection(index, -1);
    else
        m_pEditor->SetSelection(index, index);
}

// Does no range check of its own; the state handlers keep Left disabled at 0 and Right disabled at
// the note count.
void CRingtoneComposerDlg::MoveCursorBy(int delta)
{
    if (const CTrack* t = m_pEditor->GetCurTrackPtr())
        MoveCursorTo(t->m_nCursor + delta);
}

// Makes sure there is something to work on: an existing selection is kept, an empty one is
// stretched by count notes from the cursor, backwards if count is negative. Returns the resulting
// number of selected notes, which can be smaller than asked for, or 0 without a track.
int CRingtoneComposerDlg::SelectIfEmpty(int count)
{
    m_pEditor->StopPlayback();
    const CTrack* t = m_pEditor->GetCurTrackPtr();
    if (!t)
        return 0;
    if (t->GetSelCount() == 0) {
        const int cursor = t->m_nCursor;
        // The clamp cuts the range at the ends of the track. With 5 notes, cursor 4 and count 3,
        // the target 7 becomes 5; with cursor 0 and count -1 it becomes 0, so nothing is selected.
        m_pEditor->SetSelection(std::clamp(cursor + count, 0, t->GetNoteCount()), cursor);
    }
    return t->GetSelCount();
}

intptr_t CRingtoneComposerDlg::OnPlayPosition(intptr_t track, intptr_t note)
{
    // Positions of other tracks are ignored. The clamp comes before the cast, so a large value is
    // not truncated to a wrong index.
    if (track == m_pEditor->GetCurTrack())
        MoveCursorTo(int(std::clamp<intptr_t>(note, 0, CTrack::kMaxNotes)));
    return 0;
}

// --- Note entry ---

void CRingtoneComposerDlg::OnNoteLength(int code)
{
    m_pEditor->SetLengthMode(code);
    UpdateCommandStates();
}

void CRingtoneComposerDlg::OnRest(int code)
{
    const CTrack* t = m_pEditor->GetCurTrackPtr();
    if (!t)
        return;  // no track takes no rest; there is nothing to say
    if (m_pEditor->InsertRest(code))
        UpdateCommandStates();
    else
        VxMessageBox(kNotesFullMessage, MB_OK, this);
}

void CRingtoneComposerDlg::OnTransform(int pitchDelta, int lengthDelta, int toggles, int selectFirst)
{
    // Pitch and length commands pass 0 and skip this step, so they neither extend the selection
    // nor stop playback here. For a triplet, an existing selection of two notes returns 2, below
    // 3, and nothing is changed.
    if (selectFirst > 0 && SelectIfEmpty(selectFirst) < selectFirst)
        return;
    m_pEditor->TransformSelection(pitchDelta, lengthDelta, toggles);
}

// --- Editing ---

void CRingtoneComposerDlg::OnCut(bool cut)
{
    // CutSelection has already taken the notes out of the track when the clipboard is written. An
    // empty block leaves the previous clipboard contents alone.
    const std::vector<uint8_t> block = cut ? m_pEditor->CutSelection() : m_pEditor->CopySelection();
    if (!block.empty())
        VxSetClipboardBlock(CTrack::kClipboardFormat, block);  // no clipboard: the cut notes stay undoable
}

void CRingtoneComposerDlg::OnPaste()
{
    const auto block = VxGetClipboardBlock(CTrack::kClipboardFormat);
    if (!block)
        return;
    // 0 is also a malformed block: nothing to paste and nothing to say.
    if (m_pEditor->Paste(*block) < 0)
        VxMessageBox(kNotesFullMessage, MB_OK, this);
}

void CRingtoneComposerDlg::OnDelete(int direction)
{
    // The direction matters only when nothing is selected: +1 takes the note after the cursor, -1
    // the one before it. Backspace at the start of the track gets 0 back and deletes nothing.
    if (SelectIfEmpty(direction) > 0)
        m_pEditor->DeleteSelection();
    UpdateCommandStates();
}

void CRingtoneComposerDlg::OnSelectAll()
{
    m_pEditor->StopPlayback();
    if (const CTrack* t = m_pEditor->GetCurTrackPtr())
        m_pEditor->SetSelection(t->GetNoteCount(), 0);
}

void CRingtoneComposerDlg::OnUndoRedo(bool redo)
{
    // Checked here as well as in the state handlers, so that a call with nothing to undo or redo
    // does not trigger the song refresh below.
    if (redo ? !m_pEditor->CanRedo() : !m_pEditor->CanUndo())
        return;
    if (redo)
        m_pEditor->Redo();
    else
        m_pEditor->Undo();
    RefreshAfterSongChange();
}

// --- Volume and tempo ---

void CRingtoneComposerDlg::OnVolumeScroll(int code)
{
    // Thumb tracking and codes outside 0 to 8 are dropped; the remaining codes are treated alike,
    // since the slider itself knows the new position.
    if (code == kScrollThumbTrack || code < 0 || code > kScrollEnd)
        return;
    // An unchanged value records nothing: no empty undo step, no save question.
    const int volume = m_pVolume->sliderPosition();
    // The position is read through sliderPosition() because Qt emits actionTriggered before
    // value() takes over the new position.
    if (volume != m_pEditor->Song().m_nVolume)
        m_pEditor->SetMasterVolume(volume);
}

void CRingtoneComposerDlg::OnTempoChosen(bool focusScore)
{
    const int tempo = m_pTempo->GetTempo();
    // Leaving the box without a new tempo therefore makes no edit.
    if (tempo != m_pEditor->Song().m_nTempo)
        m_pEditor->SetTempo(tempo);
    if (focusScore)
        m_pScoreView->setFocus();
}

// --- Command states ---

void CRingtoneComposerDlg::UpdateCommandStates()
{
    // Delete's state handler runs this, and this runs every state handler.
    if (m_bUpdatingStates)
        return;
    // The flag is restored on every way out, including an exception; if it stayed set, all later
    // refreshes would be skipped.
    const QScopedValueRollback<bool> guard(m_bUpdatingStates, true);

    m_pRouter->UpdateAll();
    // Setting range and value from code does not emit actionTriggered, so this does not come back
    // through OnVolumeScroll as an edit.
    m_pVolume->setRange(0, 100);
    // The idle pass runs this too: a thumb being dragged stays where the user holds it.
    if (!m_pVolume->isSliderDown())
        m_pVolume->setValue(m_pEditor->Song().m_nVolume);
    CMyCmdUI::DoUpdateEx(this, {ID_WRITE_BUTTON, ID_WRITE, ID_SEND_SMS});
    UpdateTitleArtistLabel();
    UpdatePhoneMenuItems(m_pMenuBar);
    CMyCmdUI::DoUpdateEx(this, ID_AUTO_BACKING);
    UpdatePhoneCommandStates();
    // The note buttons are switched off directly, and only after the handlers above have run,
    // because those could enable them again.
    if (m_edition.viewOnly)
        for (CBitmapButtonCtrl* b : m_noteButtons)
            if (IsViewOnlyRefused(unsigned(GetControlId(b))) && b->isEnabled())
                b->setEnabled(false);
    UpdateStatusMessage();
}

void CRingtoneComposerDlg::UpdatePhoneMenuItems(QMenuBar* menu)
{
    // Runs even without a menu; only the removal of withheld commands needs one.
    CMyCmdUI::DoUpdateEx(this, {ID_WRITE, ID_DEVICE_MANUAL, ID_SHOW_MANUAL_CODE, ID_DEVICE_MAIL, ID_SEND_SMS});
    if (menu)
        RemoveCommands(menu, kWithheldCommands);
}

void CRingtoneComposerDlg::UpdatePhoneCommandStates()
{
    CMyCmdUI::DoUpdateEx(this, {ID_READ, ID_WRITE_BUTTON, ID_SEND_RINGTONE_FILE, ID_DELETE_ALL_RINGTONES,
                                ID_MODE_NOTES, ID_MODE_RINGTONE_FILE, ID_MODE_SMS, ID_MODE_MANUAL});
    // Keeps the answers as plain flags, with the same device numbers that the state handlers test:
    // 5 for manual input and 4 for mail.
    m_deviceFlags.cableOrBluetooth = m_pPhone->IsDeviceSupported(0) || m_pPhone->IsDeviceSupported(6);
    m_deviceFlags.irda = m_pPhone->IsDeviceSupported(1);
    m_deviceFlags.manualInput = m_pPhone->IsDeviceSupported(5);
    m_deviceFlags.mail = m_pPhone->IsDeviceSupported(4);
}
