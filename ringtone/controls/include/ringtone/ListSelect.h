#pragma once
// Row selection of the report lists (track list, WAVE assignment list).

class QTreeWidget;

// Index of the first selected row in row order; -1 when none.
int GetSelectedIndex(const QTreeWidget& list);
// Makes row the only selected row and the focused one; a row outside the list selects none.
void SelectItem(QTreeWidget& list, int row);
