#include "ringtone/ScoreLayout.h"

#include "ringtone/Note.h"
#include "ringtone/Track.h"

#include <algorithm>

int CScoreLayout::NoteWidth(int length, bool triplet, int headWidth)
{
    const int code = std::clamp(length, int(CNote::kMinLength), int(CNote::kMaxLength));
    const int extra = (CNote::kMaxLength - code) * 4;
    return headWidth + (triplet ? extra / 2 : extra);
}

void CScoreLayout::Build(const CTrack* track)
{
    m_entries.clear();
    int x = kStaffStart + kSignature;
    if (track) {
        m_entries.reserve(size_t(track->GetNoteCount()));
        int prevBar = -1;
        for (int i = 0; i < track->GetNoteCount(); ++i) {
            const CNote& n = *track->GetNote(i);
            SScoreEntry e;
            e.note = i;
            // A pick-up note (bar -1) after nothing starts no bar.
            if (n.m_nBar != prevBar) {
                x += m_barWidth;
                e.barStart = true;
            }
            prevBar = n.m_nBar;
            e.left = x;
            e.right = x + NoteWidth(n.m_nLength, n.IsTriplet(), m_headWidth);
            e.top = 0;
            e.bottom = m_height;
            x = e.right;
            m_entries.push_back(e);
        }
    }
    m_totalWidth = x;
}

// Zones: each entry owns x from the midpoint between the previous head's end and its left
// edge up to the midpoint between its head's end and the next left edge; the first zone
// starts at its left edge, the last ends at its head's end.
int CScoreLayout::HitTest(int x) const
{
    const int count = Count();
    int low = 0;
    int high = count - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const SScoreEntry& e = m_entries[size_t(mid)];
        const int start = mid == 0 ? e.left : (m_entries[size_t(mid) - 1].left + m_headWidth + e.left) / 2;
        const int end = mid == count - 1 ? e.left + m_headWidth
                                         : (e.left + m_headWidth + m_entries[size_t(mid) + 1].left) / 2;
        if (x < start)
            high = mid - 1;
        else if (x >= end)
            low = mid + 1;
        else
            return mid;
    }
    return high + 1;
}

void CScoreLayout::CursorSpan(int index, int& x, int& width) const
{
    if (index >= 0 && index < Count()) {
        x = m_entries[size_t(index)].left;
        width = m_entries[size_t(index)].Width();
    } else {
        x = m_totalWidth;
        width = 0;
    }
}

bool CScoreLayout::ReachesInto(const SScoreEntry& e, int clipLeft, int clipRight) const
{
    const int left = e.barStart ? e.left - m_barWidth : e.left;
    return e.right >= clipLeft && left < clipRight;
}

int CScoreLayout::FirstVisible(int clipLeft, int clipRight) const
{
    int i = 0;
    while (i < Count() && !ReachesInto(m_entries[size_t(i)], clipLeft, clipRight))
        ++i;
    return i;
}

int CScoreLayout::ColumnShowing(int index, int firstColumn, int pageColumns) const
{
    if (index <= 0)
        return 0;
    int x = 0;
    int width = 0;
    CursorSpan(index, x, width);
    int first = firstColumn;
    // One column of margin on either side of the cursor.
    if ((x - kColumn) / kColumn < first)
        first = (x - kColumn) / kColumn;
    const int rightEnd = x + width + kColumn;
    if (rightEnd > (first + pageColumns) * kColumn)
        first = (rightEnd + kColumn - 1) / kColumn - pageColumns;
    // Never leave part of the page beyond the staff's end.
    if (first + pageColumns > MaxColumn() + 1)
        first = std::max(0, MaxColumn() + 1 - pageColumns);
    return std::max(0, first);
}

int CScoreLayout::NoteTop(int key)
{
    // Diatonic step within the octave: C 1, D 2, E 3, F 4, G 5, A 6, B 7 (sharps share).
    static constexpr int kStep[12] = {1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6, 7};
    return (23 - 7 * (key / 12 - 5) - kStep[key % 12]) * 4;
}

int CScoreLayout::GlyphTop(int key)
{
    if (key < 0)
        return kRestTop;
    return NoteTop(key) + (IsHighNote(key) ? kHighNoteDrop : 0);
}

bool CScoreLayout::IsSharp(int key)
{
    const int pc = ((key % 12) + 12) % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

std::vector<int> CScoreLayout::LedgerLines(int key)
{
    std::vector<int> ys;
    if (key >= 81) {
        int y = 72;
        bool draw = true;
        for (int k = 81; k <= key; ++k) {
            if (IsSharp(k))
                continue;
            if (draw)
                ys.push_back(y);
            draw = !draw;
            y -= 4;
        }
    } else if (key == 60 || key == 61) {
        ys.push_back(120);
    } else if (key >= 0 && key <= 40) {
        int y = 168;
        bool draw = true;
        for (int k = 40; k >= key; --k) {
            if (IsSharp(k))
                continue;
            if (draw)
                ys.push_back(y);
            draw = !draw;
            y += 4;
        }
    }
    return ys;
}
