/*
 * Keeps a rectangle of text cells, each with a marked flag, writes strings into it cell by cell
 * and turns it back into lines of text. Access by position goes through At, so reading outside the
 * grid gives empty and unmarked, and writing there does nothing.
 */
#include "mailtools/CharGrid.h"

#include "core/CodePage.h"

CCharGrid::CCharGrid(int columns, int rows)
    : m_nColumns(columns > 0 ? columns : 0), m_nRows(rows > 0 ? rows : 0),
      m_cells(size_t(m_nColumns) * size_t(m_nRows))
{
}

const CCharGrid::Cell* CCharGrid::At(int column, int row) const
{
    if (column < 0 || row < 0 || column >= m_nColumns || row >= m_nRows)
        return nullptr;
    // Cells lie row after row: with 10 columns, column 3 of row 2 is index 23.
    return &m_cells[size_t(column) + size_t(row) * size_t(m_nColumns)];
}

std::string CCharGrid::GetCellText(int column, int row) const
{
    const Cell* cell = At(column, row);
    return cell ? cell->text : std::string();
}

bool CCharGrid::IsCellMarked(int column, int row) const
{
    const Cell* cell = At(column, row);
    return cell && cell->marked;
}

// A null text resets the cell to the empty text and takes its mark away; anything else sets both.
void CCharGrid::SetCell(int column, int row, const char* text)
{
    auto* cell = const_cast<Cell*>(At(column, row));
    if (!cell)
        return;
    cell->marked = text != nullptr;
    cell->text = text ? text : kEmptyCell;
}

void CCharGrid::Clear()
{
    for (Cell& cell : m_cells)
        cell = Cell{};
}

// Unmarked cells of the other grid leave this one's content alone, so it works as an overlay. The
// other grid may be smaller, since cells outside it read as unmarked.
void CCharGrid::CopyMarkedFrom(const CCharGrid& other)
{
    for (int row = 0; row < m_nRows; ++row)
        for (int column = 0; column < m_nColumns; ++column)
            if (other.IsCellMarked(column, row))
                SetCell(column, row, other.GetCellText(column, row).c_str());
}

std::string CCharGrid::GetText() const
{
    std::vector<std::string> lines;
    for (int row = 0; row < m_nRows; ++row) {
        std::string line, blanks;
        for (int column = 0; column < m_nColumns; ++column) {
            const std::string& text = At(column, row)->text;
            if (text == kEmptyCell) {
                // Blanks are held back until some text follows, so those inside or before text are
                // kept and those at the end of a row are dropped.
                blanks += text;
                continue;
            }
            line += blanks + text;
            blanks.clear();
        }
        lines.push_back(std::move(line));
    }
    // Empty rows are cut at the top and bottom only; one between two filled rows stays as an empty
    // line.
    size_t first = 0, last = lines.size();
    while (first < last && lines[first].empty())
        ++first;
    while (last > first && lines[last - 1].empty())
        --last;
    std::string out;
    for (size_t i = first; i < last; ++i)
        out += lines[i] + "\r\n";
    return out;
}

// A double-byte character fills a cell alone, while two single-byte ones share a cell. "abc" gives
// "ab" and "c"; a single byte followed by a double-byte character gets its own cell.
std::vector<std::string> SplitMapCells(const std::string& text)
{
    std::vector<std::string> cells;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t next = cp932::NextChar(text, pos);
        if (cp932::IsLeadByte(static_cast<unsigned char>(text[pos]))) {
            cells.push_back(text.substr(pos, next - pos));
            pos = next;
            continue;
        }
        if (next >= text.size() || cp932::IsLeadByte(static_cast<unsigned char>(text[next]))) {
            cells.push_back(text.substr(pos, 1));
            pos = next;
            continue;
        }
        cells.push_back(text.substr(pos, 2));
        pos += 2;
    }
    return cells;
}

// Writes to the right without wrapping and returns the number of cells filled. In a 5-column grid,
// "abcdef" at column 3 fills two cells with "ab" and "cd", drops "ef" and returns 2.
int WriteMapText(CCharGrid& grid, int column, int row, const std::string& text)
{
    int written = 0;
    if (column < 0 || row < 0 || column >= grid.Columns() || row >= grid.Rows())
        return 0;
    for (const std::string& cell : SplitMapCells(text)) {
        if (column + written >= grid.Columns())
            break;
        grid.SetCell(column + written, row, cell.c_str());
        ++written;
    }
    return written;
}

const CharMapLineSymbols& GetCharMapLineSymbols(int style)
{
    // CP932 box drawing: light lines, and heavy lines for the double style, which CP932 lacks.
    static const CharMapLineSymbols kSymbols[2] = {
        {"\x84\xA0", "\x84\x9F", "\x84\xA9"},
        {"\x84\xAB", "\x84\xAA", "\x84\xB4"},
    };
    return kSymbols[style == 1 ? 1 : 0];
}
