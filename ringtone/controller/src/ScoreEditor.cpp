/*
 * Carries out edits, playback and file work on one song, which the editor owns along with its undo
 * history. A typical edit stops playback, changes m_pSong, gives Record what is needed to reverse
 * the change, then repaints and sets m_bModified through Changed. Undo and Redo make the history
 * apply a record, which comes back through the Apply hooks and swaps its data with the song, so
 * one record serves both directions. SetTempo and the single volume setters leave the player
 * running and call UpdatePlayer instead. Replacing the whole song clears the history, whose
 * records address tracks and notes by index.
 */
#include "ringtone/ScoreEditor.h"

#include "core/Exceptions.h"
#include "core/FileError.h"
#include "ringtone/SongFile.h"
#include "ui/MessageBox.h"

#include <algorithm>

namespace {

CNoOlderSongReader g_noOlderReader;
// One reader for the editors of the whole process, not owned here. It is never null, so Load
// dereferences it without a check.
COlderSongReader* g_olderReader = &g_noOlderReader;

std::unique_ptr<CSong> NewSongWithOneTrack(int32_t tempo)
{
    auto song = std::make_unique<CSong>(tempo);
    song->InsertNewTrack(0, CScoreEditor::kDefaultInstrument, CScoreEditor::kDefaultVolume, {});
    return song;
}

} // namespace

// Starts with one track, already selected, so notes can be entered at once.
CScoreEditor::CScoreEditor(IScoreEditorParent* parent, int32_t tempo)
    : m_pSong(NewSongWithOneTrack(tempo)), m_pHistory(std::make_unique<CEditHistory>(kMainBudget)),
      m_pParent(parent), m_nCurTrack(0) {}

// With m_nCurTrack at -1 GetCurTrackPtr gives null and the note edits return early. AddTrack still
// works, since -1 + 1 puts the first track at index 0.
CScoreEditor::CScoreEditor()
    : m_pSong(std::make_unique<CSong>(120)), m_pHistory(std::make_unique<CEditHistory>(0)), m_nCurTrack(-1) {}

// Works on a deep copy, so edits here don't reach the caller's song. If cloning fails, the editor
// gets a one-track song with the same tempo, because the other methods use m_pSong unchecked.
CScoreEditor::CScoreEditor(const CSong& song)
    : m_pSong(song.Clone()), m_pHistory(std::make_unique<CEditHistory>(0)), m_nCurTrack(0)
{
    if (!m_pSong)  // the copy failed: a valid song all the same
        m_pSong = NewSongWithOneTrack(song.m_nTempo);
}

CScoreEditor::~CScoreEditor()
{
    // The player was given a pointer to this editor, so it has to go while the members are still
    // alive.
    StopPlayback();
}

// The caller keeps ownership and must keep the reader alive until another is set. Null brings back
// the default reader.
void CScoreEditor::SetOlderSongReader(COlderSongReader* reader)
{
    g_olderReader = reader ? reader : &g_noOlderReader;
}

// Null stands for "no current track", and callers test for it before an edit. The index is checked
// against the song each time because deletions and undo can change the number of tracks.
CTrack* CScoreEditor::GetCurTrackPtr() const
{
    return m_pSong->IsValidTrack(m_nCurTrack) ? m_pSong->GetAt(m_nCurTrack) : nullptr;
}

void CScoreEditor::Record(std::unique_ptr<CEditRecord> record)
{
    m_pHistory->Add(std::move(record));
}

void CScoreEditor::Changed(bool redraw)
{
    if (redraw)
        Refresh();
    m_bModified = true;
}

void CScoreEditor::UpdatePlayer()
{
    if (m_pPlayer)
        m_pPlayer->Update(m_bScrollOnPlay);
}

void CScoreEditor::ShowMessage(const std::string& text)
{
    VxMessageBox(text, MB_OK, m_pParent ? m_pParent->Window() : nullptr);
}

void CScoreEditor::ShowFileError(const std::string& text, const std::string& path, const std::string& reason)
{
    VxFileErrorBox(text, path, reason, MB_OK, m_pParent ? m_pParent->Window() : nullptr);
}

// Length codes come in pairs, the even one dotted and the odd one plain: 4 and 5 both become 4
// when dotted and 5 when not. Codes outside the range pass through unchanged so that the song can
// refuse them; without the check a plain -1 would turn into 1, because -1 / 2 is 0.
int32_t CScoreEditor::NormalizeLength(int32_t length, bool dotted)
{
    if (length < CNote::kMinLength || length > CNote::kMaxLength)
        return length;
    const int32_t pair = length / 2 * 2;
    return dotted ? pair : pair + 1;
}

// --- Note entry and selection ---

bool CScoreEditor::InsertNote(int32_t pitch)
{
    StopPlayback();
    if (!GetCurTrackPtr())
        return false;
    // A negative index means the song refused the note. Nothing has changed then, so neither a
    // record nor the modified flag is due.
    const int index = m_pSong->AddNote(m_nCurTrack, m_nLengthMode, pitch);
    if (index < 0)
        return false;
    // The record names the one note just added, so undoing it takes that note out again.
    Record(std::make_unique<CNoteRangeRecord>(m_nCurTrack, index, 1));
    Refresh();
    PlayNotes(index, 1, false);
    m_bModified = true;
    return true;
}

bool CScoreEditor::InsertRest(int32_t length)
{
    StopPlayback();
    if (!GetCurTrackPtr())
        return false;
    const int index = m_pSong->AddNote(m_nCurTrack, NormalizeLength(length, m_bDotted), CNote::kRest);
    if (index < 0)
        return false;
    Record(std::make_unique<CNoteRangeRecord>(m_nCurTrack, index, 1));
    Changed(true);
    return true;
}

bool CScoreEditor::DeleteSelection()
{
    StopPlayback();
    CTrack* track = GetCurTrackPtr();
    if (!track)
        return false;
    // Read before the cut, because the record must know where the removed notes stood.
    const int start = track->GetSelStart();
    CNoteArray removed;
    const bool any = track->CutSelection(removed);
    Record(std::make_unique<CNoteRangeRecord>(m_nCurTrack, start, removed));
    Changed(true);
    return any;
}

bool CScoreEditor::TransformSelection(int pitchDelta, int lengthDelta, int toggles)
{
    StopPlayback();
    CTrack* track = GetCurTrackPtr();
    // The whole change is checked first, so a selection that can't take it is left alone and
    // nothing is recorded.
    if (!track || !track->CanTransformSelection(pitchDelta, lengthDelta, toggles))
        return false;
    const int start = track->GetSelStart(), count = track->GetSelCount();
    CNoteArray old;
    if (!track->TransformSelection(pitchDelta, lengthDelta, toggles, old))
        return false;
    // Holds the former notes together with the range their replacements now fill, which lets undo
    // exchange the two.
    Record(std::make_unique<CNoteRangeRecord>(m_nCurTrack, start, count, old));
    Changed(true);
    return true;
}

int CScoreEditor::InsertNotes(const CNoteArray& notes)
{
    StopPlayback();
    CTrack* track = GetCurTrackPtr();
    if (!track)
        return 0;
    // The track takes its notes out of the array it is given, so it gets copies and the caller's
    // array stays whole. Null entries are dropped on the way.
    CNoteArray copies;
    copies.reserve(notes.size());
    for (const auto& n : notes)
        if (n)
            copies.push_back(std::make_unique<CNote>(*n));
    const int inserted = track->InsertNotes(copies);
    // The cursor stands behind the inserted notes, so counting back gives their start: with the
    // cursor at 7 after 3 notes the range begins at 4.
    Record(std::make_unique<CNoteRangeRecord>(m_nCurTrack, track->m_nCursor - inserted, inserted));
    Changed(true);
    return inserted;
}

// Moves the selection without a record or the modified flag, since the song's content stays the
// same. The view scrolls to the cursor the track ended up with, not to the argument.
void CScoreEditor::SetSelection(int cursor, int end)
{
    if (!GetCurTrackPtr())
        return;
    const bool changed = m_pSong->SetTrackSelection(m_nCurTrack, cursor, end);
    ScrollTo(GetCurTrackPtr()->m_nCursor);
    if (changed && m_pView)
        m_pView->Repaint();
}

void CScoreEditor::SetLengthMode(int32_t length)
{
    m_nLengthMode = NormalizeLength(length, m_bDotted);
}

void CScoreEditor::SetDotted(bool dotted)
{
    m_bDotted = dotted;
    // Moves the current length to its partner in the same pair, for example from 5 to 4 when
    // dotted is switched on.
    m_nLengthMode = NormalizeLength(m_nLengthMode, m_bDotted);
}

// --- Tracks ---

void CScoreEditor::DemoteOtherAudioTracks(int keep, CEditRecordArray& group)
{
    // Keeps at most one audio track in the song. A keep of -1 matches no index, so it demotes each
    // audio track found. The properties are recorded before the change, and the caller must put
    // the group into the history or apply it to roll back.
    for (int i = 0; i < m_pSong->GetSize(); ++i) {
        CTrack* t = m_pSong->GetAt(i);
        if (i == keep || t->m_nInstrument != CTrack::kAudioTrack)
            continue;
        group.push_back(std::make_unique<CTrackPropsRecord>(i, *t));
        t->m_nInstrument = kDefaultInstrument;
    }
}

bool CScoreEditor::AddTrack(int32_t instrument, int32_t volume, const CWaveEntryArray& waves)
{
    StopPlayback();
    if (m_pSong->GetSize() >= CSong::kMaxTracks)
        return false;
    // The new track goes right behind the current one. With no current track, -1 + 1 gives 0.
    const int index = std::clamp(m_nCurTrack + 1, 0, m_pSong->GetSize());
    // Undo runs the group in order: the new track goes first, then the demoted ones come back,
    // so the demotions are recorded with the indices they had before the insertion.
    CEditRecordArray demoted;
    if (instrument == CTrack::kAudioTrack)
        DemoteOtherAudioTracks(-1, demoted);
    if (!m_pSong->InsertNewTrack(index, instrument, volume, waves)) {
        // The insertion was refused, so the demotions are taken back, last one first, by applying
        // their records directly. Nothing reaches the history.
        for (auto it = demoted.rbegin(); it != demoted.rend(); ++it)
            (*it)->Apply(*this);
        return false;
    }
    CEditRecordArray group;
    // Suppose the audio track is at 2 and the new one goes in at 1, which pushes the old one to 3.
    // Undo removes track 1 first, and the recorded index 2 fits again. Redo runs the group
    // backwards and so demotes before it inserts.
    group.push_back(std::make_unique<CTrackRangeRecord>(index, 1));
    for (auto& r : demoted)
        group.push_back(std::move(r));
    Record(std::make_unique<CEditRecordGroup>(group));
    m_nCurTrack = index;
    Changed(true);
    return true;
}

void CScoreEditor::SetTrackProperties(int32_t instrument, int32_t volume, const CWaveEntryArray& waves)
{
    StopPlayback();
    CTrack* track = GetCurTrackPtr();
    if (!track)
        return;
    CEditRecordArray group;
    // Saved before the changes below. The track's own record and those of demoted tracks form one
    // group, so a single undo restores them together.
    group.push_back(std::make_unique<CTrackPropsRecord>(m_nCurTrack, *track));
    if (instrument == CTrack::kAudioTrack)
        DemoteOtherAudioTracks(m_nCurTrack, group);
    track->m_nInstrument = std::clamp<int32_t>(instrument, CTrack::kAudioTrack, 127);
    m_pSong->SetTrackVolume(m_nCurTrack, volume);
    track->m_waves = waves;
    Record(std::make_unique<CEditRecordGroup>(group));
    Changed(true);
}

void CScoreEditor::DeleteTrack()
{
    StopPlayback();
    if (!GetCurTrackPtr())
        return;
    int count = 1;
    CTrackArray removed;
    // The track moves into removed rather than being destroyed, and the record then takes it over
    // so that undo can put it back.
    m_pSong->ReplaceTracks(m_nCurTrack, count, removed);
    Record(std::make_unique<CTrackRangeRecord>(m_nCurTrack, removed));
    // Deleting the last of three tracks moves the current index from 2 to 1. Deleting the only
    // track gives -1, which the pointer check below handles.
    m_nCurTrack = std::min(m_nCurTrack, m_pSong->GetSize() - 1);
    if (CTrack* t = GetCurTrackPtr())
        t->SetSelection(0, 0);
    Changed(true);
}

bool CScoreEditor::MoveTrack(int delta)
{
    if (!GetCurTrackPtr())
        return false;
    // A move past either end stops at the end. If that is where the track already stands, nothing
    // is recorded.
    const int target = std::clamp(m_nCurTrack + delta, 0, m_pSong->GetSize() - 1);
    if (target == m_nCurTrack)
        return false;
    int from = m_nCurTrack, to = target;
    m_pSong->MoveTrack(from, to);  // leaves from and to exchanged: the record's undo move
    Record(std::make_unique<CTrackMoveRecord>(from, to));
    m_nCurTrack = target;
    Changed(true);
    return true;
}

// Changes only which track is current, so there is no record and playback goes on.
CTrack* CScoreEditor::SelectTrack(int index)
{
    if (!m_pSong->IsValidTrack(index))
        return nullptr;
    m_nCurTrack = index;
    Refresh();
    UpdatePlayer();
    return m_pSong->GetAt(index);
}

void CScoreEditor::RemoveEmptyTracks()
{
    StopPlayback();
    m_pSong->RemoveEmptyTracks();
    // The removal isn't recorded, and older records hold track indices that it may have shifted,
    // so they can't be applied any more.
    m_pHistory->Clear();
    // The lower bound must fall to -1 for an empty song: std::clamp needs low <= high, and high is
    // -1 there.
    m_nCurTrack = std::clamp(m_nCurTrack, m_pSong->GetSize() ? 0 : -1, m_pSong->GetSize() - 1);
    Changed(true);
}

void CScoreEditor::SetTrackVolume(int32_t volume)
{
    if (CTrack* t = GetCurTrackPtr()) {
        // The record must copy the old properties, so it is made before the volume changes.
        Record(std::make_unique<CTrackPropsRecord>(m_nCurTrack, *t));
        m_pSong->SetTrackVolume(m_nCurTrack, volume);
        UpdatePlayer();
        m_bModified = true;
    }
}

void CScoreEditor::SetTrackMute(bool mute)
{
    if (CTrack* t = GetCurTrackPtr()) {
        Record(std::make_unique<CTrackPropsRecord>(m_nCurTrack, *t));
        m_pSong->SetTrackMute(m_nCurTrack, mute);
        UpdatePlayer();
        m_bModified = true;
    }
}

// --- Song properties ---

void CScoreEditor::SetTimeSignature(int32_t numerator, int32_t denominator, int32_t firstBeat)
{
    StopPlayback();
    Record(std::make_unique<CSongPropsRecord>(*m_pSong));
    m_pSong->SetTimeSignature(numerator, denominator, firstBeat);
    Changed(true);
}

void CScoreEditor::SetKey(int32_t mode, int32_t key)
{
    StopPlayback();
    Record(std::make_unique<CSongPropsRecord>(*m_pSong));
    m_pSong->SetKey(mode, key);
    Changed(true);
}

void CScoreEditor::SetChords(const CChordProgression& chords)
{
    StopPlayback();
    // Made early to catch the old chords, but stored only once the song has accepted the new ones.
    // A refused progression leaves the history and the modified flag untouched.
    auto record = std::make_unique<CSongPropsRecord>(*m_pSong);
    if (!m_pSong->SetChords(chords))
        return;
    Record(std::move(record));
    Changed(true);
}

void CScoreEditor::SetMasterVolume(int32_t volume)
{
    Record(std::make_unique<CSongPropsRecord>(*m_pSong));
    m_pSong->SetMasterVolume(volume);
    UpdatePlayer();
    m_bModified = true;
}

void CScoreEditor::SetTempo(int32_t tempo)
{
    Record(std::make_unique<CSongPropsRecord>(*m_pSong));
    m_pSong->SetTempo(tempo);
    UpdatePlayer();
    m_bModified = true;
}

void CScoreEditor::SetTitleArtist(const std::string& title, const std::string& artist)
{
    Record(std::make_unique<CSongPropsRecord>(*m_pSong));
    m_pSong->SetTitleArtist(title, artist);
    m_bModified = true;
}

// Takes over the master volume and, index by index, the track volumes of another song. Tracks
// beyond the other song's count keep theirs. The records form one group, so one undo brings the
// whole mix back.
void CScoreEditor::SetVolumes(const CSong& volumes)
{
    CEditRecordArray group;
    group.push_back(std::make_unique<CSongPropsRecord>(*m_pSong));
    for (int i = 0; i < m_pSong->GetSize(); ++i)
        group.push_back(std::make_unique<CTrackPropsRecord>(i, *m_pSong->GetAt(i)));
    Record(std::make_unique<CEditRecordGroup>(group));
    for (int i = 0; i < m_pSong->GetSize() && i < volumes.GetSize(); ++i)
        m_pSong->SetTrackVolume(i, volumes.GetAt(i)->m_nVolume);
    m_pSong->SetMasterVolume(volumes.m_nVolume);
    m_bModified = true;
}

// --- Clipboard ---

std::vector<uint8_t> CScoreEditor::CopySelection() const
{
    const CTrack* track = GetCurTrackPtr();
    return track ? track->CopySelectionToGlobal() : std::vector<uint8_t>{};
}

std::vector<uint8_t> CScoreEditor::CutSelection()
{
    StopPlayback();
    CTrack* track = GetCurTrackPtr();
    if (!track)
        return {};
    const int start = track->GetSelStart();
    CNoteArray removed;
    std::vector<uint8_t> block = track->CutSelectionToGlobal(removed);
    // An empty block means that nothing was cut, so neither the history nor the modified flag
    // changes.
    if (!block.empty()) {
        Record(std::make_unique<CNoteRangeRecord>(m_nCurTrack, start, removed));
        Changed(true);
    }
    return block;
}

int CScoreEditor::Paste(const std::vector<uint8_t>& block)
{
    StopPlayback();
    CTrack* track = GetCurTrackPtr();
    if (!track || block.empty())
        return 0;
    int pasted = 0;
    try {
        pasted = track->PasteFromGlobal(block);
    } catch (const CArchiveException&) {
        return 0;  // a damaged block pastes nothing
    }
    if (pasted > 0) {
        // The cursor is behind the pasted notes, so their start is found by counting back, as in
        // InsertNotes.
        Record(std::make_unique<CNoteRangeRecord>(m_nCurTrack, track->m_nCursor - pasted, pasted));
        Changed(true);
    }
    return pasted;
}

void CScoreEditor::Undo()
{
    StopPlayback();
    m_pHistory->Undo(*this);
    // Sets the modified flag even if the undo leads back to the content last saved.
    Changed(true);
}

void CScoreEditor::Redo()
{
    StopPlayback();
    m_pHistory->Redo(*this);
    Changed(true);
}

// --- Whole song ---

void CScoreEditor::ReplaceSong(std::unique_ptr<CSong> song)
{
    StopPlayback();
    m_pSong = std::move(song);
    m_nCurTrack = 0;
    Refresh();
    m_pHistory->Clear();
}

void CScoreEditor::NewSong(int32_t tempo)
{
    ReplaceSong(NewSongWithOneTrack(tempo));
    m_bModified = false;
}

void CScoreEditor::SetSong(const CSong& song, bool modified)
{
    StopPlayback();
    // Cloned before the old song is released, so passing the editor's own song works too.
    std::unique_ptr<CSong> copy = song.Clone();
    if (copy)  // a failed copy keeps the song the editor has
        ReplaceSong(std::move(copy));
    else
        m_pHistory->Clear();
    m_bModified = modified;
}

// A file that can't be opened leaves the editor as it was. One that opens but can't be read
// replaces the song with a new one at tempo 120, even when messages are off.
bool CScoreEditor::Load(const std::string& path, bool showMessages)
{
    SongLoadResult result = LoadSongFile(path, *g_olderReader);
    switch (result.status) {
    case SongLoadStatus::openFailed:
        if (showMessages)
            ShowFileError("Failed to open file.", path, result.reason);
        return false;
    case SongLoadStatus::loaded:
        ReplaceSong(std::move(result.song));
        m_bModified = false;
        return true;
    case SongLoadStatus::loadedOlder:
        SetSong(*result.song, false);
        return true;
    case SongLoadStatus::unreadable:
        NewSong(120);
        if (showMessages)
            ShowFileError("This file format cannot be read.", path, result.reason);
        return false;
    case SongLoadStatus::readFailed:
    default:
        NewSong(120);
        if (showMessages)
            ShowFileError("Failed to open file.", path, result.reason);
        return false;
    }
}

bool CScoreEditor::Save(const std::string& path)
{
    if (std::string reason; !SaveSongFile(path, *m_pSong, &reason)) {
        ShowFileError("Failed to open file.", path, reason);
        return false;
    }
    // Cleared only after a successful write. The history stays, so edits from before the save can
    // still be undone.
    m_bModified = false;
    return true;
}

// --- Playback ---

void CScoreEditor::Play(bool follow)
{
    // Needed although the assignment below would also drop the old player: make_unique runs first,
    // and two players would exist for a moment.
    StopPlayback();
    m_pPlayer = std::make_unique<CMelodyPlayer>(this, follow);
}

void CScoreEditor::PlayNotes(int start, int count, bool follow)
{
    StopPlayback();
    // A count of 0 merely stops what was playing.
    if (count > 0)
        m_pPlayer = std::make_unique<CMelodyPlayer>(this, start, count, follow);
}

void CScoreEditor::StopPlayback()
{
    m_pPlayer.reset();
}

bool CScoreEditor::IsPlaying() const
{
    return m_pPlayer && m_pPlayer->IsPlaying();
}

void CScoreEditor::SetScrollOnPlay(bool on)
{
    m_bScrollOnPlay = on;
    UpdatePlayer();
}

void CScoreEditor::SetRepeat(bool on)
{
    m_bRepeat = on;
    UpdatePlayer();
}

void CScoreEditor::PostPlayPosition(int track, int note)
{
    if (m_pParent)
        m_pParent->PostMessage(WM_PLAYPOSITION, track, note);
}

// Posts the command instead of calling Play, because Play would destroy the player that is making
// this call.
void CScoreEditor::RepeatIfEnabled()
{
    // The player asks only when it played the whole song.
    if (m_pParent && m_bRepeat)
        m_pParent->PostCommand(ID_PLAY);
}

void CScoreEditor::ShowPlayerMessage(const std::string& text)
{
    ShowMessage(text);
}

// --- View hooks ---

void CScoreEditor::Refresh()
{
    if (m_pView)
        m_pView->RelayoutAndRepaint();
}

void CScoreEditor::ScrollTo(int position)
{
    if (m_pView)
        m_pView->ScrollToPosition(position);
}

void CScoreEditor::ToggleOffscreenPaint()
{
    if (m_pView)
        m_pView->ToggleOffscreenPaint();
}

bool CScoreEditor::IsOffscreenPaint() const
{
    return m_pView ? m_pView->IsOffscreenPaint() : true;
}

// --- Apply hooks ---

void CScoreEditor::ApplyNoteRange(int track, int start, int& count, CNoteArray& notes)
{
    m_pSong->ReplaceNotes(track, start, count, notes);
    if (m_pSong->IsValidTrack(track))
        m_nCurTrack = track;
}

void CScoreEditor::ApplyTrackRange(int index, int& count, CTrackArray& tracks)
{
    m_pSong->ReplaceTracks(index, count, tracks);
    // Uses the count as ReplaceTracks left it, limited to the last track. A song left without
    // tracks gives -1.
    m_nCurTrack = std::min(index + count, m_pSong->GetSize() - 1);
    if (CTrack* t = GetCurTrackPtr())
        t->SetSelection(0, 0);
}

void CScoreEditor::ApplyTrackMove(int& from, int& to)
{
    // Kept before the move, which exchanges from and to. Moving track 1 to 3 stores (3, 1); undo
    // then moves 3 back to 1, selects 1 and leaves (1, 3) for redo.
    const int moved = to;
    m_pSong->MoveTrack(from, to);
    if (m_pSong->IsValidTrack(moved))
        m_nCurTrack = moved;
}

// Swaps the record's values with the track's, so applying the same record twice restores the first
// state. AddTrack relies on this for its rollback.
void CScoreEditor::ApplyTrackProps(int index, int32_t& instrument, int32_t& volume, bool& mute, CWaveEntryArray& waves)
{
    m_pSong->SwapTrackProperties(index, instrument, volume, mute, waves);
    if (m_pSong->IsValidTrack(index))
        m_nCurTrack = index;
}

void CScoreEditor::ApplySongProps(CSongPropsRecord& r)
{
    m_pSong->SwapSongProperties(r.m_strTitle, r.m_strArtist, r.m_nTempo, r.m_nVolume, r.m_nNumerator,
                                r.m_nDenominator, r.m_nFirstBeat, r.m_nKey, r.m_nMode, r.m_chords);
}
