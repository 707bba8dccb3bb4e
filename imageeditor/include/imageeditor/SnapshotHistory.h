#pragma once
// Undo and redo of the frame being edited: one full copy of the frame per snapshot, held by
// a hidden imaging control, with the nominal depth of each. Snapshots after the current one
// are the redo tail. The copies are capped by memory: the oldest snapshots are dropped once
// their bytes exceed the limit, never the current one.

#include "imaging/Lead.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Default memory cap of one document's snapshots, and where the profile keeps it
// (an integer number of MiB).
inline constexpr size_t kDefaultSnapshotLimit = size_t(256) << 20;
inline constexpr const char* kSnapshotLimitSection = "Setting";
inline constexpr const char* kSnapshotLimitEntry = "SnapshotLimitMB";
// The cap for a profile value in MiB; values below 1 give the default.
inline size_t SnapshotLimitFromProfile(int mib)
{
    return mib < 1 ? kDefaultSnapshotLimit : size_t(mib) << 20;
}

class CSnapshotHistory {
public:
    explicit CSnapshotHistory(size_t byteLimit = kDefaultSnapshotLimit) : m_nByteLimit(byteLimit) {}
    CSnapshotHistory(const CSnapshotHistory&) = delete;
    CSnapshotHistory& operator=(const CSnapshotHistory&) = delete;

    // Drops the redo tail, appends a copy of the bitmap with its depth and makes it current;
    // then drops the oldest snapshots while the total exceeds the limit. An empty bitmap is
    // not recorded.
    void Push(const CLeadBitmap& bmp, int depth);
    // Empties the history: count 0, current -1.
    void Reset();

    int GetCount() const { return m_nCount; }
    int GetCurrent() const { return m_nCurrent; }
    bool CanUndo() const { return m_nCurrent >= 1; }
    bool CanRedo() const { return m_nCurrent < m_nCount - 1; }
    // The current snapshot, or null when there is none.
    const CLeadBitmap* Current() const { return m_Lead.BitmapListItem(m_nCurrent); }
    // Moves current one step and returns that snapshot with its depth; null at the ends
    // (nothing moves then).
    const CLeadBitmap* StepBack(int* depth);
    const CLeadBitmap* StepForward(int* depth);

    // Bytes of pixels held, and the cap (0: no snapshot beyond the current one is kept).
    size_t GetBytes() const { return m_nBytes; }
    size_t GetByteLimit() const { return m_nByteLimit; }
    void SetByteLimit(size_t bytes);

private:
    const CLeadBitmap* Select(int* depth);
    void Trim();

    int m_nCount = 0;
    int m_nCurrent = -1;
    CMyLead m_Lead;                 // its bitmap list holds the snapshots in order
    std::vector<int32_t> m_depths;  // depth of each snapshot
    size_t m_nByteLimit;
    size_t m_nBytes = 0;
};
