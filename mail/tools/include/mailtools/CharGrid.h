#pragma once
// The cell store of the character map, without Qt: columns x rows cells in row order, each a
// CP932 text of normally two bytes ("  " when empty) and a marked flag.

#include <string>
#include <vector>

class CCharGrid {
public:
    static constexpr const char* kEmptyCell = "  ";

    CCharGrid(int columns, int rows);

    int Columns() const { return m_nColumns; }
    int Rows() const { return m_nRows; }
    // Outside the grid: "" and false.
    std::string GetCellText(int column, int row) const;
    bool IsCellMarked(int column, int row) const;
    // A text marks the cell; null clears it (unmarked, "  "). Nothing outside the grid.
    void SetCell(int column, int row, const char* text);
    void Clear();
    // Every marked cell of other (same size) is set here with its text.
    void CopyMarkedFrom(const CCharGrid& other);
    // Each row's cells joined without trailing empty cells; empty rows before the first and
    // after the last non-empty row dropped, those between kept; every row ends in CR LF.
    std::string GetText() const;

private:
    struct Cell {
        bool marked = false;
        std::string text = kEmptyCell;
    };
    const Cell* At(int column, int row) const;

    int m_nColumns;
    int m_nRows;
    std::vector<Cell> m_cells;
};

// The cells a CP932 text fills: a double-byte character is one cell; a single-byte
// character followed by a double-byte one, or ending the text, is a cell of its own;
// otherwise two single-byte characters share a cell.
std::vector<std::string> SplitMapCells(const std::string& text);

// Writes the text's cells into row from column on; cells past the last column are dropped.
// Returns the number of cells written: 0 when column and row are not a cell of the grid.
int WriteMapText(CCharGrid& grid, int column, int row, const std::string& text);

// Line symbols of the two styles (0 Single Line, 1 Double Line) as CP932 cell texts.
struct CharMapLineSymbols {
    const char* vertical;
    const char* horizontal;
    const char* crossing;
};
const CharMapLineSymbols& GetCharMapLineSymbols(int style);
