// Playback, track, time-signature, key, chord and backing commands of the ringtone main
// window, and the track list's notifications.
#include "ringtone/RingtoneComposerDlg.h"

#include "ringtone/AutoEnsembleDlg.h"
#include "ringtone/BackingSong.h"
#include "ringtone/ChordProgressionDlg.h"
#include "ringtone/EditTrackDlg.h"
#include "ringtone/RingtoneCommands.h"
#include "ringtone/ScoreView.h"
#include "ringtone/SetKeyDlg.h"
#include "ringtone/Track.h"
#include "ringtone/TrackListCtrl.h"
#include "ringtone/TrackVolumeDlg.h"
#include "ui/CmdUI.h"
#include "ui/CommandRouter.h"
#include "ui/MessageBox.h"
#include "ui/WaitCursor.h"

#include <QtGui/QGuiApplication>
#include <QtWidgets/QTreeWidget>

#include <algorithm>

using namespace rtcmd;

namespace rttrackcmd {

// Turns the playback, track and song-setting commands into calls on m_pEditor, which gives access
// to the song. The dialog commands share one course: stop playback, open a dialog, leave
// everything unchanged unless it returns IDOK, then apply the result through the editor. Commands
// that alter the tracks refill the track list before the command states are updated. Selection
// runs the other way, from the list into the editor's current track, which the edit, solo and
// first-beat commands then use.
constexpr const char* kTooManyTracks = "It exceeds the maximum number of tracks that can be registered.";
// Instrument number that marks an audio track. With any other number, OnAddTrack and OnEditTrack
// pass on an empty wave list.
constexpr int kAudioInstrument = -2;

// Auto Backing > Beat.
struct BeatCommand {
    unsigned id;
    int32_t numerator;
    int32_t denominator;
};
// Each row yields both a command handler and its radio mark in RegisterTrackCommands, so the two
// cannot disagree.
constexpr BeatCommand kBeatCommands[] = {
    {ID_BEAT_1_4, 1, 4}, {ID_BEAT_2_4, 2, 4},   {ID_BEAT_3_4, 3, 4}, {ID_BEAT_4_4, 4, 4},
    {ID_BEAT_5_4, 5, 4}, {ID_BEAT_12_8, 12, 8}, {ID_BEAT_7_4, 7, 4},
};

} // namespace rttrackcmd

using namespace rttrackcmd;

void CRingtoneComposerDlg::RegisterTrackCommands()
{
    Route(ID_PLAY_SOLO, [this] { OnPlaySolo(); });
    Route(ID_PLAY, [this] { OnPlay(); });
    Route(ID_STOP, [this] { m_pEditor->StopPlayback(); });
    Route(ID_ADD_TRACK, [this] { OnAddTrack(); });
    Route(ID_EDIT_TRACK, [this] { OnEditTrack(); });
    Route(ID_DELETE_TRACK, [this] { OnDeleteTrack(); });
    // Enabled from two tracks up, the same limit that OnDeleteTrack applies.
    RouteUpdate(ID_DELETE_TRACK, [this](CMyCmdUI& ui) { ui.Enable(m_pEditor->Song().GetSize() >= 2); });
    Route(ID_TRACK_UP, [this] { OnMoveTrack(-1); });
    RouteUpdate(ID_TRACK_UP, [this](CMyCmdUI& ui) { ui.Enable(m_pEditor->GetCurTrack() > 0); });
    Route(ID_TRACK_DOWN, [this] { OnMoveTrack(+1); });
    RouteUpdate(ID_TRACK_DOWN, [this](CMyCmdUI& ui) {
        const int cur = m_pEditor->GetCurTrack();
        // The last track cannot move down: with three tracks the command is enabled for indexes 0
        // and 1. A negative index, meaning no current track, disables it.
        ui.Enable(cur >= 0 && cur < m_pEditor->Song().GetSize() - 1);
    });
    Route(ID_TRACK_VOLUME, [this] { OnTrackVolume(); });

    Route(ID_AUTO_BACKING, [this] { OnAutoBacking(); });
    for (const BeatCommand& beat : kBeatCommands) {
        Route(beat.id, [this, beat] {
            m_pEditor->StopPlayback();
            // The song's own first-beat offset is passed back, so choosing a beat changes only the
            // signature.
            m_pEditor->SetTimeSignature(beat.numerator, beat.denominator, m_pEditor->Song().m_nFirstBeat);
            UpdateCommandStates();
        });
        RouteUpdate(beat.id, [this, beat](CMyCmdUI& ui) {
            const CSong& song = m_pEditor->Song();
            // Both numbers must match, so a song in 6/8 marks none of the entries.
            ui.SetRadio(song.m_nNumerator == beat.numerator && song.m_nDenominator == beat.denominator);
        });
    }
    Route(ID_FIRST_BEAT, [this] { OnFirstBeat(); });
    Route(ID_SET_KEY, [this] { OnSetKey(); });
    Route(ID_SET_CHORDS, [this] { OnSetChords(); });

    // The connection is made to the list's present selection model, so m_pTrackList must exist
    // before this method runs.
    connect(m_pTrackList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnTrackListSelection(); });
}

// --- Playback ---

void CRingtoneComposerDlg::OnPlaySolo()
{
    const CWaitCursor wait;
    m_pScoreView->setFocus();
    const CTrack* t = m_pEditor->GetCurTrackPtr();
    if (!t)
        return;
    const int cursor = t->m_nCursor, end = t->m_nSelEnd;
    // The selection end may lie on either side of the cursor: cursor 7 and end 3 give start 3 and
    // count 4.
    int start = std::min(cursor, end);
    int count = std::max(cursor, end) - start;
    if (count == 0) {
        // Nothing selected: from the cursor to the end, or the whole track after the last note.
        start = cursor;
        // In a track of 10 notes, cursor 4 plays 6 notes from 4; cursor 10 leaves a count of 0, so
        // all 10 are played from the start.
        count = t->GetNoteCount() - cursor;
        if (count == 0) {
            start = 0;
            count = t->GetNoteCount();
        }
    }
    m_pEditor->PlayNotes(start, count, m_pEditor->IsScrollOnPlay());
    // Puts back the cursor and selection end read before playing, in their original order rather
    // than sorted, so the selection keeps its direction.
    m_pEditor->SetSelection(cursor, end);
}

void CRingtoneComposerDlg::OnPlay()
{
    const CWaitCursor wait;
    m_pScoreView->setFocus();
    m_pEditor->Play(m_pEditor->IsScrollOnPlay());
}

// --- Tracks ---

void CRingtoneComposerDlg::OnAddTrack()
{
    m_pEditor->StopPlayback();
    // A new track is offered with instrument 0, volume 100 and no wave entries.
    CEditTrackDlg dlg(0, 100, {}, m_profile, nullptr);
    if (dlg.DoModal() != IDOK)
        return;
    const int instrument = dlg.GetInstrument();
    // Only an audio track takes the dialog's WAVE entries.
    const CWaveEntryArray waves = instrument == kAudioInstrument ? dlg.GetWaves() : CWaveEntryArray();
    // False means the track was not added, so the list and command states need no refresh.
    if (!m_pEditor->AddTrack(instrument, dlg.GetVolume(), waves)) {
        VxMessageBox(kTooManyTracks, MB_OK, this);
        return;
    }
    FillTrackList();
    UpdateCommandStates();
}

void CRingtoneComposerDlg::OnEditTrack()
{
    m_pEditor->StopPlayback();
    const CTrack* t = m_pEditor->GetCurTrackPtr();
    if (!t)
        return;
    CEditTrackDlg dlg(t->m_nInstrument, t->m_nVolume, t->m_waves, m_profile, nullptr);
    if (dlg.DoModal() != IDOK)
        return;
    const int instrument = dlg.GetInstrument();
    const CWaveEntryArray waves = instrument == kAudioInstrument ? dlg.GetWaves() : CWaveEntryArray();
    m_pEditor->SetTrackProperties(instrument, dlg.GetVolume(), waves);
    FillTrackList();
    UpdateCommandStates();
}

void CRingtoneComposerDlg::OnDeleteTrack()
{
    m_pEditor->StopPlayback();
    // Repeats the menu's limit here, so the last track stays however the command arrives.
    if (m_pEditor->Song().GetSize() <= 1)
        return;
    m_pEditor->DeleteTrack();
    FillTrackList();
    UpdateCommandStates();
}

void CRingtoneComposerDlg::OnMoveTrack(int delta)
{
    m_pEditor->StopPlayback();
    // Minus one moves the track up and plus one down. The ends of the list are not tested here;
    // the update handlers disable the command there.
    m_pEditor->MoveTrack(delta);
    FillTrackList();
    // Unlike update(), repaint() draws at once instead of waiting for the event loop.
    m_pTrackList->repaint();
    UpdateCommandStates();
}

void CRingtoneComposerDlg::OnTrackListSelection()
{
    const int index = m_pTrackList->GetSelectedIndex();
    // The signal also comes when a selection is cleared. No row is selected then, and the editor
    // keeps its current track.
    if (index < 0)
        return;
    m_pEditor->SelectTrack(index);
    UpdateCommandStates();
}

void CRingtoneComposerDlg::OnTrackVolume()
{
    m_pEditor->StopPlayback();
    CTrackVolumeDlg dlg(*m_pEditor, nullptr);
    if (dlg.DoModal() != IDOK)
        return;
    // Only the track and master volumes come back; mute and solo shaped the dialog's playback.
    m_pEditor->SetVolumes(dlg.GetSong());
    FillTrackList();
    UpdateCommandStates();
}

// --- Backing, time signature, key and chords ---

void CRingtoneComposerDlg::OnAutoBacking()
{
    m_pEditor->StopPlayback();
    CAutoEnsembleDlg dlg(*m_pEditor, m_profile, nullptr);
    if (dlg.DoModal() != IDOK)
        return;
    // A null result leaves the song as it is, though the refresh below still runs.
    if (const CSong* backing = dlg.GetBacking().Read())
        m_pEditor->SetSong(*backing, true);
    RefreshAfterSongChange();
}

void CRingtoneComposerDlg::OnFirstBeat()
{
    m_pEditor->StopPlayback();
    const CTrack* t = m_pEditor->GetCurTrackPtr();
    int32_t ticks = 0;
    if (t)
        for (int i = 0; i < std::min(t->m_nCursor, t->GetNoteCount()); ++i)
            ticks += t->GetNote(i)->GetTicks();
    const CSong& song = m_pEditor->Song();
    m_pEditor->SetTimeSignature(song.m_nNumerator, song.m_nDenominator, ticks);
    UpdateCommandStates();
}

void CRingtoneComposerDlg::OnSetKey()
{
    m_pEditor->StopPlayback();
    CSetKeyDlg dlg(m_pEditor->Song(), nullptr);
    if (dlg.DoModal() != IDOK)
        return;
    // No key chosen (-1): the song keeps its key and takes the mode; a key outside 0..11 would
    // make the saved song unreadable.
    const int key = dlg.m_nKey >= 0 && dlg.m_nKey <= 11 ? dlg.m_nKey : m_pEditor->Song().m_nKey;
    // If the dialog gives -1 and the song's key is 7, then 7 is passed on with the new mode.
    m_pEditor->SetKey(dlg.m_nMode, key);
    UpdateCommandStates();
}

void CRingtoneComposerDlg::OnSetChords()
{
    m_pEditor->StopPlayback();
    CChordProgressionDlg dlg(m_pEditor->Song(), nullptr);
    if (dlg.DoModal() != IDOK)
        return;
    m_pEditor->SetChords(dlg.GetProgression());
    UpdateCommandStates();
}
