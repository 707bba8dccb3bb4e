#pragma once
// Undo and redo of the score editor. Each record holds exactly the state its change replaced;
// applying a record exchanges that state with the song's, so one call serves undo and redo.

#include "ringtone/ChordProgression.h"
#include "ringtone/Track.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CScoreEditor;
class CSong;

class CEditRecord {
public:
    virtual ~CEditRecord() = default;
    virtual void Apply(CScoreEditor& editor) = 0;
    // Bytes the record counts for in the history's budget.
    virtual int Size() const = 0;
};

using CEditRecordArray = std::vector<std::unique_ptr<CEditRecord>>;

class CNoteRangeRecord : public CEditRecord {
public:
    // Notes just inserted: [start, start + count) of track; holds nothing.
    CNoteRangeRecord(int track, int start, int count);
    // Notes just removed at start (count 0); takes them over and empties removed.
    CNoteRangeRecord(int track, int start, CNoteArray& removed);
    // Notes just replaced by changed copies: [start, start + count) now, old holds the originals.
    CNoteRangeRecord(int track, int start, int count, CNoteArray& old);
    void Apply(CScoreEditor& editor) override;
    int Size() const override { return 16 * int(m_notes.size()) + 36; }

    int m_nTrack, m_nStart, m_nCount;
    CNoteArray m_notes;
};

class CTrackRangeRecord : public CEditRecord {
public:
    CTrackRangeRecord(int index, int count);             // tracks just inserted
    CTrackRangeRecord(int index, CTrackArray& removed);  // tracks just removed
    void Apply(CScoreEditor& editor) override;
    int Size() const override;

    int m_nIndex, m_nCount;
    CTrackArray m_tracks;
};

class CTrackMoveRecord : public CEditRecord {
public:
    // from/to as the song's MoveTrack left them after the move (already exchanged).
    CTrackMoveRecord(int from, int to) : m_nFrom(from), m_nTo(to) {}
    void Apply(CScoreEditor& editor) override;
    int Size() const override { return 12; }

    int m_nFrom, m_nTo;
};

class CTrackPropsRecord : public CEditRecord {
public:
    CTrackPropsRecord(int index, const CTrack& track);
    void Apply(CScoreEditor& editor) override;
    int Size() const override { return 40 + int(m_waves.GetByteSize()); }

    int m_nIndex;
    int32_t m_nInstrument, m_nVolume;
    bool m_bMute;
    CWaveEntryArray m_waves;
};

class CSongPropsRecord : public CEditRecord {
public:
    explicit CSongPropsRecord(const CSong& song);
    void Apply(CScoreEditor& editor) override;
    int Size() const override { return 60; }

    std::string m_strTitle, m_strArtist;
    int32_t m_nTempo, m_nVolume, m_nNumerator, m_nDenominator, m_nFirstBeat, m_nKey, m_nMode;
    CChordProgression m_chords;
};

class CEditRecordGroup : public CEditRecord {
public:
    // Takes the records over in their order and empties records.
    explicit CEditRecordGroup(CEditRecordArray& records);
    // Applies in array order, then reverses the array so the next apply runs backwards.
    void Apply(CScoreEditor& editor) override;
    int Size() const override;

    CEditRecordArray m_records;
};

class CEditHistory {
public:
    explicit CEditHistory(int budget) : m_nBudget(budget) {}
    ~CEditHistory() { Clear(); }
    CEditHistory(const CEditHistory&) = delete;
    CEditHistory& operator=(const CEditHistory&) = delete;

    // Drops the redo tail, appends, then evicts the oldest records while over budget; the
    // record just added is never evicted.
    void Add(std::unique_ptr<CEditRecord> record);
    bool CanUndo() const { return m_nPosition > 0; }
    bool CanRedo() const { return m_nPosition < int(m_records.size()); }
    void Undo(CScoreEditor& editor);
    void Redo(CScoreEditor& editor);
    void Clear();

    int GetBudget() const { return m_nBudget; }
    int64_t GetUsed() const { return m_nUsed; }
    int GetPosition() const { return m_nPosition; }
    int GetCount() const { return int(m_records.size()); }

private:
    int m_nBudget;
    int64_t m_nUsed = 0;
    int m_nPosition = 0;
    CEditRecordArray m_records;  // oldest first
};
