#pragma once
// Report-view list whose rows are drawn by the derived class, so that cell texts may hold
// carrier pictographs. Rows are the top-level items; each keeps an item data value.
// The drawing itself lives in the list base derived from this class.

#include <QtWidgets/QTreeWidget>
#include <cstdint>
#include <string>

class CSpecCharListCtrl : public QTreeWidget {
public:
    // Column 0 role that holds a row's item data (qlonglong).
    static constexpr int kItemDataRole = Qt::UserRole + 1;

    // nSpecCharType: the pictograph set the list's texts use (0 none .. 4).
    explicit CSpecCharListCtrl(int nSpecCharType = 0, QWidget* parent = nullptr);

    int GetSpecCharType() const { return m_nSpecCharType; }

    int GetItemCount() const { return topLevelItemCount(); }
    // Appends a row with the CP932 text in column 0; returns its index.
    int InsertItem(int row, const std::string& text, intptr_t itemData = 0);
    void SetItemText(int row, int column, const std::string& text);
    // CP932 text of a cell; empty for a cell that does not exist.
    std::string GetItemText(int row, int column) const;
    void SetItemData(int row, intptr_t data);
    intptr_t GetItemData(int row) const;
    void DeleteAllItems() { clear(); }

    // Row height for the list's font: one line plus room for a pictograph cell.
    int MeasureItem() const;

protected:
    // Draws one row into painter at bounds (viewport coordinates). The default draws it
    // the way the view draws any row.
    virtual void DrawItem(QPainter& painter, int row, const QRect& bounds) const;

    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_nSpecCharType = 0;
    mutable QStyleOptionViewItem m_rowOption;
    mutable QModelIndex m_rowIndex;
};
