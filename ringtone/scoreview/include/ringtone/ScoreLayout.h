#pragma once
// Positions of the current track's notes on the staff, computed from the model alone.
// Pixels throughout; x runs from the staff's left edge, not the scrolled window's.

#include <cstdint>
#include <vector>

class CTrack;

struct SScoreEntry {
    int note = 0;           // index in the track
    bool barStart = false;  // a bar line stands just before the entry
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
};

class CScoreLayout {
public:
    // Drawing constants of the staff and its strips.
    static constexpr int kColumn = 30;        // scroll unit
    static constexpr int kStaffStart = 30;    // clef area
    static constexpr int kSignature = 24;     // key and time signature cell
    static constexpr int kHeadWidth = 22;     // note-head cell width
    static constexpr int kCellHeight = 40;    // note and rest cell height
    static constexpr int kBarWidth = 8;
    static constexpr int kStaffHeight = 216;
    static constexpr int kRestTop = 76;
    static constexpr int kHighNoteKey = 71;   // this key and above use the high-note strips
    static constexpr int kHighNoteDrop = 25;  // high-note strips are drawn this much lower

    explicit CScoreLayout(int headWidth = kHeadWidth, int barWidth = kBarWidth, int height = kStaffHeight)
        : m_headWidth(headWidth), m_barWidth(barWidth), m_height(height) {}

    // Lays out every note of track (null: none).
    void Build(const CTrack* track);

    const std::vector<SScoreEntry>& Entries() const { return m_entries; }
    int Count() const { return int(m_entries.size()); }
    int TotalWidth() const { return m_totalWidth; }
    int HeadWidth() const { return m_headWidth; }
    int BarWidth() const { return m_barWidth; }

    // Width of a note of length code 0..11: head plus (11 - code) x 4, half of that extra
    // for a triplet.
    static int NoteWidth(int length, bool triplet, int headWidth = kHeadWidth);

    // Note index at staff x: the entry whose zone holds x; 0 before the first, Count() after
    // the last.
    int HitTest(int x) const;
    // Left edge and width of the cursor at index (the staff's end, width 0, at Count()).
    void CursorSpan(int index, int& x, int& width) const;
    // First entry that reaches into [clipLeft, clipRight); Count() when none.
    int FirstVisible(int clipLeft, int clipRight) const;
    bool ReachesInto(const SScoreEntry& e, int clipLeft, int clipRight) const;

    // Last scroll column (range maximum) for the laid-out width.
    int MaxColumn() const { return (m_totalWidth + kColumn - 1) / kColumn - 1; }
    // The first column after making the cursor at index visible in a page of pageColumns.
    int ColumnShowing(int index, int firstColumn, int pageColumns) const;

    // Top of a note cell of key (28..96) as drawn, the high-note drop included; kRestTop
    // for a rest (key < 0).
    static int GlyphTop(int key);
    // Top of the cell of key before the high-note drop.
    static int NoteTop(int key);
    static bool IsHighNote(int key) { return key >= kHighNoteKey; }
    static bool IsSharp(int key);
    // y of every ledger line key needs.
    static std::vector<int> LedgerLines(int key);

private:
    std::vector<SScoreEntry> m_entries;
    int m_totalWidth = kStaffStart + kSignature;
    int m_headWidth;
    int m_barWidth;
    int m_height;
};
