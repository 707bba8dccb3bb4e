/*
 * Keeps a linear list of edit records with a position in it: records before the position can be
 * undone, those from it on redone. Undo and Redo move the position and have the record trade its
 * contents with the song through the editor's Apply hooks. Add, Undo, Redo and Clear all keep
 * m_nUsed equal to the sum of the records' current sizes.
 */
#include "ringtone/EditHistory.h"

#include "ringtone/ScoreEditor.h"
#include "ringtone/Song.h"

#include <algorithm>

CNoteRangeRecord::CNoteRangeRecord(int track, int start, int count)
    : m_nTrack(track), m_nStart(start), m_nCount(count) {}

CNoteRangeRecord::CNoteRangeRecord(int track, int start, CNoteArray& removed)
    : m_nTrack(track), m_nStart(start), m_nCount(0), m_notes(std::move(removed))
{
    removed.clear();
}

CNoteRangeRecord::CNoteRangeRecord(int track, int start, int count, CNoteArray& old)
    : m_nTrack(track), m_nStart(start), m_nCount(count), m_notes(std::move(old))
{
    old.clear();
}

void CNoteRangeRecord::Apply(CScoreEditor& editor)
{
    // Count and notes go by reference so the exchange can turn the record round: after a removal
    // of three notes it holds count 0 and three notes, after the undo count 3 and none.
    editor.ApplyNoteRange(m_nTrack, m_nStart, m_nCount, m_notes);
}

CTrackRangeRecord::CTrackRangeRecord(int index, int count) : m_nIndex(index), m_nCount(count) {}

CTrackRangeRecord::CTrackRangeRecord(int index, CTrackArray& removed)
    : m_nIndex(index), m_nCount(0), m_tracks(std::move(removed))
{
    removed.clear();
}

void CTrackRangeRecord::Apply(CScoreEditor& editor)
{
    editor.ApplyTrackRange(m_nIndex, m_nCount, m_tracks);
}

int CTrackRangeRecord::Size() const
{
    int size = 32;
    for (const auto& t : m_tracks)
        size += t->GetByteSize();
    return size;
}

void CTrackMoveRecord::Apply(CScoreEditor& editor)
{
    editor.ApplyTrackMove(m_nFrom, m_nTo);
}

// Copies the current values, so it must be built before the track is changed. The same holds for
// CSongPropsRecord and the song.
CTrackPropsRecord::CTrackPropsRecord(int index, const CTrack& track)
    : m_nIndex(index), m_nInstrument(track.m_nInstrument), m_nVolume(track.m_nVolume),
      m_bMute(track.m_bMute), m_waves(track.m_waves) {}

void CTrackPropsRecord::Apply(CScoreEditor& editor)
{
    editor.ApplyTrackProps(m_nIndex, m_nInstrument, m_nVolume, m_bMute, m_waves);
}

CSongPropsRecord::CSongPropsRecord(const CSong& song)
    : m_strTitle(song.m_strTitle), m_strArtist(song.m_strArtist), m_nTempo(song.m_nTempo),
      m_nVolume(song.m_nVolume), m_nNumerator(song.m_nNumerator), m_nDenominator(song.m_nDenominator),
      m_nFirstBeat(song.m_nFirstBeat), m_nKey(song.m_nKey), m_nMode(song.m_nMode), m_chords(song.m_chords) {}

void CSongPropsRecord::Apply(CScoreEditor& editor)
{
    editor.ApplySongProps(*this);
}

CEditRecordGroup::CEditRecordGroup(CEditRecordArray& records) : m_records(std::move(records))
{
    records.clear();
}

void CEditRecordGroup::Apply(CScoreEditor& editor)
{
    // The first Apply is an undo and runs in array order, so records that depend on each other's
    // positions must be stored with the latest change first.
    for (auto& r : m_records)
        r->Apply(editor);
    std::reverse(m_records.begin(), m_records.end());
}

int CEditRecordGroup::Size() const
{
    int size = 0;
    for (const auto& r : m_records)
        size += r->Size();
    return size;
}

void CEditHistory::Add(std::unique_ptr<CEditRecord> record)
{
    while (int(m_records.size()) > m_nPosition) {
        m_nUsed -= m_records.back()->Size();
        m_records.pop_back();
    }
    m_nUsed += record->Size();
    m_records.push_back(std::move(record));
    // With a budget of 100, adding 50 to a record of 60 makes 110, so the older one goes and 50
    // remains. A budget of 0 still leaves the newest record, hence one undo step.
    while (m_nUsed > m_nBudget && m_records.size() >= 2) {
        m_nUsed -= m_records.front()->Size();
        m_records.erase(m_records.begin());
    }
    m_nPosition = int(m_records.size());
}

void CEditHistory::Undo(CScoreEditor& editor)
{
    if (!CanUndo())
        return;
    CEditRecord& r = *m_records[size_t(--m_nPosition)];
    // Apply changes the record's size, so the old size is taken off before and the new one added
    // after. Undoing an insertion of four notes takes it from 36 to 36 + 4 * 16 = 100. Nothing is
    // evicted here, so the total may exceed the budget until the next Add.
    m_nUsed -= r.Size();
    r.Apply(editor);
    m_nUsed += r.Size();
}

void CEditHistory::Redo(CScoreEditor& editor)
{
    if (!CanRedo())
        return;
    // Takes the record at the position and then steps past it, the mirror of Undo, which steps
    // back first.
    CEditRecord& r = *m_records[size_t(m_nPosition++)];
    m_nUsed -= r.Size();
    r.Apply(editor);
    m_nUsed += r.Size();
}

void CEditHistory::Clear()
{
    while (!m_records.empty()) {
        m_nUsed -= m_records.back()->Size();
        m_records.pop_back();
    }
    m_nPosition = 0;
}
