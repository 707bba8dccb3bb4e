/*
 * Shows a sort arrow on one column of a clickable horizontal header, or none: a negative column is
 * stored as -1, which also hides the indicator.
 */
#include "vxext/SortHeaderCtrl.h"

CSortHeaderCtrl::CSortHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setSortIndicatorShown(false);
}

void CSortHeaderCtrl::SetSortImage(int column, bool ascending)
{
    m_nSortColumn = column < 0 ? -1 : column;
    m_bAscending = ascending;
    setSortIndicatorShown(m_nSortColumn >= 0);
    // Qt's descending indicator is the arrow pointing up.
    setSortIndicator(m_nSortColumn, ascending ? Qt::DescendingOrder : Qt::AscendingOrder);
    viewport()->update();
}
