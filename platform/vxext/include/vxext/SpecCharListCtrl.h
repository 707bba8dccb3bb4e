#pragma once
// Report-view list whose rows are drawn by the derived class, so that cell texts may hold
// carrier pictographs. The rows live in the list's own model: each keeps an item data value,
// state bits, an icon and its CP932 cell texts; nothing is converted until a row is painted
// or asked for. A derived list may leave the texts empty and supply them itself from the
// item data (GetItemText), so a large list costs one record per row.
// The drawing itself lives in the list base derived from this class.
//
// Notifications: the view's doubleClicked() and its selection model's selectionChanged().

#include <QtCore/QAbstractTableModel>
#include <QtGui/QIcon>
#include <QtWidgets/QTreeView>
#include <cstdint>
#include <string>
#include <vector>

class CSpecCharListCtrl;

// The rows of a CSpecCharListCtrl, one level, columns from the header titles.
class CSpecCharListModel final : public QAbstractTableModel {
public:
    // A child of owner.
    explicit CSpecCharListModel(CSpecCharListCtrl& owner);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

private:
    friend class CSpecCharListCtrl;
    struct Row {
        intptr_t data = 0;
        unsigned state = 0;
        QIcon icon;
        std::vector<std::string> texts;  // CP932, by column; missing ones are empty
    };

    CSpecCharListCtrl& m_owner;
    std::vector<Row> m_rows;
    QStringList m_titles;
    std::vector<int> m_alignments;  // Qt::Alignment of each column's cells and title
};

class CSpecCharListCtrl : public QTreeView {
public:
    // nSpecCharType: the pictograph set the list's texts use (0 none .. 4).
    explicit CSpecCharListCtrl(int nSpecCharType = 0, QWidget* parent = nullptr);
    ~CSpecCharListCtrl() override;

    int GetSpecCharType() const { return m_nSpecCharType; }

    int GetItemCount() const { return int(m_pModel->m_rows.size()); }
    // Inserts a row with the CP932 text in column 0 (at the end for a row out of range);
    // returns its index.
    int InsertItem(int row, const std::string& text, intptr_t itemData = 0);
    // Replaces every row by one row per item data value, without texts, in one step.
    void SetAllItems(const std::vector<intptr_t>& itemData);
    void DeleteItem(int row);
    void DeleteAllItems();
    void SetItemText(int row, int column, const std::string& text);
    // CP932 text of a cell; empty for a cell that does not exist. The default returns the
    // text set with InsertItem or SetItemText.
    virtual std::string GetItemText(int row, int column) const;
    void SetItemData(int row, intptr_t data);
    intptr_t GetItemData(int row) const;
    void SetItemIcon(int row, const QIcon& icon);
    // The row's picture in column 0. The default returns the icon set with SetItemIcon.
    virtual QIcon GetItemIcon(int row) const;
    // Repaints the rows, e.g. after the texts a derived list supplies have changed.
    void RefreshItems();

    // Columns: count, titles (the count follows the titles) and cell alignment.
    void setColumnCount(int columns);
    int columnCount() const { return int(m_pModel->m_titles.size()); }
    void setHeaderLabels(const QStringList& titles);
    QString GetColumnTitle(int column) const;
    void SetColumnAlignment(int column, Qt::Alignment alignment);
    Qt::Alignment GetColumnAlignment(int column) const;

    bool IsItemSelected(int row) const;
    void SetItemSelected(int row, bool select);
    // Selected rows, ascending.
    std::vector<int> GetSelectedItems() const;
    // The first selected row, -1 when none.
    int GetSelectedIndex() const;
    // Only this row selected, made current and scrolled into view; out of range: none.
    void SelectItem(int row);
    // Area of a row in viewport coordinates; empty for a row out of range.
    QRect GetItemRect(int row) const;
    QModelIndex IndexOfRow(int row, int column = 0) const;

    // Row height for the list's font: one line plus room for a pictograph cell.
    int MeasureItem() const;

protected:
    // Draws one row into painter at bounds (viewport coordinates). The default draws it
    // the way the view draws any row.
    virtual void DrawItem(QPainter& painter, int row, const QRect& bounds) const;

    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The row's state bits (kept for the list base).
    unsigned GetRowStateBits(int row) const;
    void SetRowStateBits(int row, unsigned state);

private:
    bool IsRow(int row) const { return row >= 0 && size_t(row) < m_pModel->m_rows.size(); }

    int m_nSpecCharType = 0;
    CSpecCharListModel* m_pModel = nullptr;  // owned as a child
    mutable QStyleOptionViewItem m_rowOption;
    mutable QModelIndex m_rowIndex;
};
