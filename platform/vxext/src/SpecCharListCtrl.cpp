/*
 * Implements a list control that stores its own rows and shows them through a Qt tree view with a
 * table model. The control writes rows, titles and alignments straight into the model's vectors
 * and sends the change notifications itself. Painting goes the other way: the view asks the model,
 * which asks the control for text, icon and row height. A row's texts may be fewer than the
 * columns, and the number of titles is the number of columns. Callers address rows by position,
 * and out-of-range positions are ignored or answered with an empty value.
 */
#include "vxext/SpecCharListCtrl.h"

#include "core/CodePage.h"
#include "ui/QtText.h"

#include <QtCore/QItemSelection>
#include <QtWidgets/QHeaderView>

#include <algorithm>

CSpecCharListModel::CSpecCharListModel(CSpecCharListCtrl& owner) : QAbstractTableModel(&owner), m_owner(owner) {}

int CSpecCharListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CSpecCharListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_titles.size());
}

QVariant CSpecCharListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // Converted only when asked for (painting, sizing, keyboard search).
        return Cp932ToQString(m_owner.GetItemText(index.row(), index.column()));
    case Qt::DecorationRole:
        if (index.column() == 0) {
            const QIcon icon = m_owner.GetItemIcon(index.row());
            if (!icon.isNull())
                return icon;
        }
        return {};
    // The default delegate takes this size instead of measuring the text, so MeasureItem alone
    // decides the row height.
    case Qt::SizeHintRole:
        return QSize(0, m_owner.MeasureItem());
    case Qt::TextAlignmentRole:
        // Alignments are stored apart from titles and may be fewer; a column without one falls
        // back to the view's default.
        if (size_t(index.column()) < m_alignments.size())
            return m_alignments[size_t(index.column())];
        return {};
    default:
        return {};
    }
}

QVariant CSpecCharListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_titles.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_titles[section];
    if (role == Qt::TextAlignmentRole && size_t(section) < m_alignments.size())
        return m_alignments[size_t(section)];
    return {};
}

Qt::ItemFlags CSpecCharListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

// The model is created as a child of this widget, so Qt deletes it and the destructor has nothing
// to free.
CSpecCharListCtrl::CSpecCharListCtrl(int nSpecCharType, QWidget* parent)
    : QTreeView(parent), m_nSpecCharType(nSpecCharType), m_pModel(new CSpecCharListModel(*this))
{
    setModel(m_pModel);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // The view measures one row and applies its height to all, which holds because the size hint
    // does not depend on the row.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setTextElideMode(Qt::ElideNone);
    header()->setStretchLastSection(false);
}

CSpecCharListCtrl::~CSpecCharListCtrl() = default;

int CSpecCharListCtrl::InsertItem(int row, const std::string& text, intptr_t itemData)
{
    // A position outside 0 to the row count means append: with 3 rows, both -1 and 9 insert at 3,
    // and 3 is returned.
    if (row < 0 || row > GetItemCount())
        row = GetItemCount();
    CSpecCharListModel::Row record;
    record.data = itemData;
    record.texts.push_back(text);
    m_pModel->beginInsertRows({}, row, row);
    m_pModel->m_rows.insert(m_pModel->m_rows.begin() + row, std::move(record));
    m_pModel->endInsertRows();
    return row;
}

// Replaces all rows in a single reset, which also drops the selection. The new rows carry only
// their data value; their texts read as empty until set.
void CSpecCharListCtrl::SetAllItems(const std::vector<intptr_t>& itemData)
{
    m_pModel->beginResetModel();
    m_pModel->m_rows.clear();
    m_pModel->m_rows.resize(itemData.size());
    for (size_t i = 0; i < itemData.size(); ++i)
        m_pModel->m_rows[i].data = itemData[i];
    m_pModel->endResetModel();
}

bool CSpecCharListModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > int(m_rows.size()))
        return false;
    // Qt wants the last row inclusive while erase wants one past it: row 2, count 3 announces 2 to
    // 4 and erases up to 5.
    beginRemoveRows({}, row, row + count - 1);
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + count);
    endRemoveRows();
    return true;
}

void CSpecCharListCtrl::DeleteItem(int row)
{
    m_pModel->removeRows(row, 1);
}

void CSpecCharListCtrl::DeleteAllItems()
{
    m_pModel->beginResetModel();
    m_pModel->m_rows.clear();
    m_pModel->endResetModel();
}

void CSpecCharListCtrl::SetItemText(int row, int column, const std::string& text)
{
    if (!IsRow(row) || column < 0)
        return;
    auto& texts = m_pModel->m_rows[size_t(row)].texts;
    // Grows the row just far enough: setting column 2 in a row with one text makes three, leaving
    // column 1 empty.
    if (texts.size() <= size_t(column))
        texts.resize(size_t(column) + 1);
    texts[size_t(column)] = text;
    const QModelIndex at = m_pModel->index(row, column);
    Q_EMIT m_pModel->dataChanged(at, at);
}

std::string CSpecCharListCtrl::GetItemText(int row, int column) const
{
    if (!IsRow(row) || column < 0 || column >= columnCount())
        return {};
    const auto& texts = m_pModel->m_rows[size_t(row)].texts;
    return size_t(column) < texts.size() ? texts[size_t(column)] : std::string();
}

void CSpecCharListCtrl::SetItemData(int row, intptr_t data)
{
    // No change signal is sent, since the model never displays this value.
    if (IsRow(row))
        m_pModel->m_rows[size_t(row)].data = data;
}

intptr_t CSpecCharListCtrl::GetItemData(int row) const
{
    return IsRow(row) ? m_pModel->m_rows[size_t(row)].data : 0;
}

void CSpecCharListCtrl::SetItemIcon(int row, const QIcon& icon)
{
    if (!IsRow(row))
        return;
    m_pModel->m_rows[size_t(row)].icon = icon;
    // Column 0 alone is reported because the model hands out the icon only there.
    const QModelIndex at = m_pModel->index(row, 0);
    Q_EMIT m_pModel->dataChanged(at, at);
}

QIcon CSpecCharListCtrl::GetItemIcon(int row) const
{
    return IsRow(row) ? m_pModel->m_rows[size_t(row)].icon : QIcon();
}

void CSpecCharListCtrl::RefreshItems()
{
    viewport()->update();
}

// Keeps existing titles, padding with empty ones or cutting from the right: A, B becomes A, B and
// two blanks for 4, or just A for 1. Row texts are not cut, so they show again if the column
// returns.
void CSpecCharListCtrl::setColumnCount(int columns)
{
    columns = std::max(columns, 0);
    QStringList titles = m_pModel->m_titles;
    while (titles.size() < columns)
        titles << QString();
    setHeaderLabels(titles.mid(0, columns));
}

void CSpecCharListCtrl::setHeaderLabels(const QStringList& titles)
{
    const int before = columnCount();
    const int after = int(titles.size());
    // Titles must change between the begin and end calls because they define the column count.
    // Going from 2 to 5 announces columns 2 to 4 as inserted.
    if (after > before) {
        m_pModel->beginInsertColumns({}, before, after - 1);
        m_pModel->m_titles = titles;
        m_pModel->endInsertColumns();
    } else if (after < before) {
        m_pModel->beginRemoveColumns({}, after, before - 1);
        m_pModel->m_titles = titles;
        m_pModel->endRemoveColumns();
    } else {
        m_pModel->m_titles = titles;
    }
    // Titles of columns that stayed may differ too, so the whole range is announced; with no
    // columns the last section would be -1.
    if (after > 0)
        Q_EMIT m_pModel->headerDataChanged(Qt::Horizontal, 0, after - 1);
}

QString CSpecCharListCtrl::GetColumnTitle(int column) const
{
    return column >= 0 && column < columnCount() ? m_pModel->m_titles[column] : QString();
}

void CSpecCharListCtrl::SetColumnAlignment(int column, Qt::Alignment alignment)
{
    if (column < 0)
        return;
    auto& list = m_pModel->m_alignments;
    // Alignment may be set before its column exists. Skipped columns get the same left, centred
    // default that GetColumnAlignment returns for missing entries.
    if (list.size() <= size_t(column))
        list.resize(size_t(column) + 1, int(Qt::AlignLeft | Qt::AlignVCenter));
    list[size_t(column)] = int(alignment);
    if (column < columnCount())
        Q_EMIT m_pModel->headerDataChanged(Qt::Horizontal, column, column);
    // The header signal does not cover the cells, which also take their alignment from this list.
    viewport()->update();
}

Qt::Alignment CSpecCharListCtrl::GetColumnAlignment(int column) const
{
    const auto& list = m_pModel->m_alignments;
    return column >= 0 && size_t(column) < list.size() ? Qt::Alignment(list[size_t(column)])
                                                       : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QModelIndex CSpecCharListCtrl::IndexOfRow(int row, int column) const
{
    return m_pModel->index(row, column);
}

bool CSpecCharListCtrl::IsItemSelected(int row) const
{
    return IsRow(row) && selectionModel()->isRowSelected(row, QModelIndex());
}

void CSpecCharListCtrl::SetItemSelected(int row, bool select)
{
    if (!IsRow(row))
        return;
    // Without a Clear flag the other rows keep their selection; Rows extends the change to every
    // column, as isRowSelected requires.
    selectionModel()->select(IndexOfRow(row), (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                                  | QItemSelectionModel::Rows);
}

std::vector<int> CSpecCharListCtrl::GetSelectedItems() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection model promises no row order, and GetSelectedIndex relies on the first entry
    // being the topmost row.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int CSpecCharListCtrl::GetSelectedIndex() const
{
    const std::vector<int> rows = GetSelectedItems();
    return rows.empty() ? -1 : rows.front();
}

void CSpecCharListCtrl::SelectItem(int row)
{
    // Clearing comes before the range check, so an invalid row such as -1 leaves nothing selected.
    clearSelection();
    if (!IsRow(row))
        return;
    selectionModel()->setCurrentIndex(IndexOfRow(row),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(IndexOfRow(row));
}

QRect CSpecCharListCtrl::GetItemRect(int row) const
{
    if (!IsRow(row))
        return {};
    // The cell's rectangle supplies only top and height; the width spans all columns, shifted by
    // horizontal scrolling. Offset 40 and length 300 give x from -40 to 260.
    const QRect first = visualRect(IndexOfRow(row));
    return QRect(-header()->offset(), first.top(), header()->length(), first.height());
}

unsigned CSpecCharListCtrl::GetRowStateBits(int row) const
{
    return IsRow(row) ? m_pModel->m_rows[size_t(row)].state : 0;
}

// Stores the bits without repainting; RefreshItems can be called afterwards if the drawing depends
// on them.
void CSpecCharListCtrl::SetRowStateBits(int row, unsigned state)
{
    if (IsRow(row))
        m_pModel->m_rows[size_t(row)].state = state;
}

int CSpecCharListCtrl::MeasureItem() const
{
    const QFontMetrics fm(font());
    // A font height of 12 gives 17, one of 20 gives 22.
    return std::max(fm.height(), 15) + 2;
}

// Paints from the option and index saved by drawRow, not from its arguments, so it is meaningful
// only during that call. The qualified call avoids recursing into drawRow.
void CSpecCharListCtrl::DrawItem(QPainter& painter, int, const QRect&) const
{
    QTreeView::drawRow(&painter, m_rowOption, m_rowIndex);
}

void CSpecCharListCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Must be saved before DrawItem runs, or it would paint the previous row.
    m_rowOption = option;
    m_rowIndex = index;
    DrawItem(*painter, index.row(), option.rect);
}
