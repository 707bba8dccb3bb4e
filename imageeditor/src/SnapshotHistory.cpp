/*
 * Keeps a list of image snapshots with a position in it, for stepping back and forward. A push
 * drops whatever lies after the position, adds the new image there and then removes the oldest
 * ones while the byte total is over the limit. Images, depths, count and byte total must change
 * together.
 */
#include "imageeditor/SnapshotHistory.h"

void CSnapshotHistory::Push(const CLeadBitmap& bmp, int depth)
{
    if (bmp.IsEmpty())
        return;
    ++m_nCurrent;
    m_nCount = m_nCurrent + 1;
    if (m_Lead.GetBitmapListCount() > m_nCurrent) {
        for (int i = m_nCurrent; i < m_Lead.GetBitmapListCount(); ++i)
            m_nBytes -= m_Lead.BitmapListItem(i)->ByteSize();
        m_Lead.DeleteBitmapListItems(m_nCurrent, -1);
    }
    m_depths.resize(size_t(m_nCurrent));
    m_Lead.InsertBitmapListItem(m_nCurrent, bmp, 0);
    m_depths.push_back(depth);
    m_nBytes += bmp.ByteSize();
    Trim();
}

void CSnapshotHistory::Reset()
{
    m_Lead.SetBitmap(nullptr);
    m_depths.clear();
    m_depths.shrink_to_fit();
    m_nCount = 0;
    m_nCurrent = -1;
    m_nBytes = 0;
}

void CSnapshotHistory::SetByteLimit(size_t bytes)
{
    m_nByteLimit = bytes;
    Trim();
}

// Stops at position 0, so the current snapshot survives even if it alone exceeds the limit.
void CSnapshotHistory::Trim()
{
    while (m_nBytes > m_nByteLimit && m_nCurrent > 0) {
        m_nBytes -= m_Lead.BitmapListItem(0)->ByteSize();
        m_Lead.DeleteBitmapListItems(0, 1);
        m_depths.erase(m_depths.begin());
        --m_nCount;
        --m_nCurrent;
    }
}

// The position must be valid, as the depth is read without a check; both step methods test it
// first.
const CLeadBitmap* CSnapshotHistory::Select(int* depth)
{
    m_Lead.SetBitmapListIndex(m_nCurrent);
    if (depth)
        *depth = m_depths[size_t(m_nCurrent)];
    return m_Lead.Bitmap();
}

const CLeadBitmap* CSnapshotHistory::StepBack(int* depth)
{
    if (m_nCurrent < 1)
        return nullptr;
    --m_nCurrent;
    return Select(depth);
}

const CLeadBitmap* CSnapshotHistory::StepForward(int* depth)
{
    if (m_nCurrent >= m_nCount - 1)
        return nullptr;
    ++m_nCurrent;
    return Select(depth);
}
