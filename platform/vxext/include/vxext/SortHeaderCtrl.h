#pragma once
// Header of a report list that shows the sort arrow on one column.

#include <QtWidgets/QHeaderView>

class CSortHeaderCtrl : public QHeaderView {
public:
    explicit CSortHeaderCtrl(QWidget* parent = nullptr);

    // Shows the arrow on column, pointing up when ascending; a negative column shows none.
    void SetSortImage(int column, bool ascending);
    // The column with the arrow, -1 for none.
    int GetSortColumn() const { return m_nSortColumn; }
    bool IsSortAscending() const { return m_bAscending; }

private:
    int m_nSortColumn = -1;
    bool m_bAscending = true;
};
