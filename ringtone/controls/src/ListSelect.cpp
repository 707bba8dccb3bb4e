/*
 * Reads and sets the selected top-level row of a tree list, using -1 for no selection; selecting a
 * row that does not exist just clears the selection.
 */
#include "ringtone/ListSelect.h"

#include <QtWidgets/QTreeWidget>

int GetSelectedIndex(const QTreeWidget& list)
{
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        if (list.topLevelItem(row)->isSelected())
            return row;
    return -1;
}

void SelectItem(QTreeWidget& list, int row)
{
    QTreeWidgetItem* item = list.topLevelItem(row);
    list.clearSelection();
    if (!item)
        return;
    list.setCurrentItem(item);
    item->setSelected(true);
    list.scrollToItem(item);
}
