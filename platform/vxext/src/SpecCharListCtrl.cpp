#include "vxext/SpecCharListCtrl.h"

#include "core/CodePage.h"
#include "ui/QtText.h"

#include <QtWidgets/QHeaderView>

CSpecCharListCtrl::CSpecCharListCtrl(int nSpecCharType, QWidget* parent)
    : QTreeWidget(parent), m_nSpecCharType(nSpecCharType)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setTextElideMode(Qt::ElideNone);
    header()->setStretchLastSection(false);
}

int CSpecCharListCtrl::InsertItem(int row, const std::string& text, intptr_t itemData)
{
    if (row < 0 || row > topLevelItemCount())
        row = topLevelItemCount();
    auto* item = new QTreeWidgetItem;
    item->setText(0, Cp932ToQString(text));
    item->setData(0, kItemDataRole, QVariant::fromValue<qlonglong>(itemData));
    item->setSizeHint(0, QSize(0, MeasureItem()));
    insertTopLevelItem(row, item);
    return row;
}

void CSpecCharListCtrl::SetItemText(int row, int column, const std::string& text)
{
    if (QTreeWidgetItem* item = topLevelItem(row); item && column >= 0)
        item->setText(column, Cp932ToQString(text));
}

std::string CSpecCharListCtrl::GetItemText(int row, int column) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    if (!item || column < 0 || column >= columnCount())
        return {};
    return cp932::FromUtf8(item->text(column).toStdString());
}

void CSpecCharListCtrl::SetItemData(int row, intptr_t data)
{
    if (QTreeWidgetItem* item = topLevelItem(row))
        item->setData(0, kItemDataRole, QVariant::fromValue<qlonglong>(data));
}

intptr_t CSpecCharListCtrl::GetItemData(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? static_cast<intptr_t>(item->data(0, kItemDataRole).toLongLong()) : 0;
}

int CSpecCharListCtrl::MeasureItem() const
{
    const QFontMetrics fm(font());
    return std::max(fm.height(), 15) + 2;
}

void CSpecCharListCtrl::DrawItem(QPainter& painter, int, const QRect&) const
{
    QTreeWidget::drawRow(&painter, m_rowOption, m_rowIndex);
}

void CSpecCharListCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    m_rowOption = option;
    m_rowIndex = index;
    DrawItem(*painter, index.row(), option.rect);
}
