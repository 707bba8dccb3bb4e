/*
 * Puts rows into the list control and compares what its own getters return with what its Qt model
 * reports and, once the list is shown, with where the view lays the rows out. Rows are changed
 * through the control in some tests and through the model in another, then read back, so the two
 * sides have to stay in step. Each test first makes sure that an application object exists,
 * because Qt widgets cannot be constructed without one.
 */
#include "vxext/SpecCharListCtrl.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <gtest/gtest.h>

namespace {

void SpecCharListTestApp()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must
    // not be locals that vanish on return.
    static int argc = 1;
    static char name[] = "vxext_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

std::vector<std::string> Column0(const CSpecCharListCtrl& list)
{
    std::vector<std::string> out;
    for (int row = 0; row < list.GetItemCount(); ++row)
        out.push_back(list.GetItemText(row, 0));
    return out;
}

// What the view shows must be what the list holds: rows, cells and columns reach the view.
TEST(SpecCharListCtrl, RowsReachTheView)
{
    SpecCharListTestApp();
    CSpecCharListCtrl list;
    list.setHeaderLabels({"Name", "Size"});
    EXPECT_EQ(list.header()->count(), 2);
    EXPECT_EQ(list.InsertItem(0, "b", 2), 0);
    EXPECT_EQ(list.InsertItem(99, "\x93\xFA\x96\x7B", 3), 1);  // out of range: appended
    // Inserting in front pushes the earlier rows down: the order becomes "a", "b", Japanese text,
    // so the last one is now row 2 and still carries data 3.
    EXPECT_EQ(list.InsertItem(0, "a", 1), 0);
    list.SetItemText(2, 1, "10");
    // Two labels give columns 0 and 1 only, so this write is dropped and reading the same cell
    // below gives an empty string.
    list.SetItemText(2, 5, "beyond the columns");
    EXPECT_EQ(Column0(list), (std::vector<std::string>{"a", "b", "\x93\xFA\x96\x7B"}));
    EXPECT_EQ(list.GetItemData(2), 3);
    EXPECT_EQ(list.model()->rowCount(), 3);
    // Texts stay CP932 in the list and reach the view as Unicode.
    EXPECT_EQ(list.model()->index(2, 0).data().toString(), QString::fromUtf8("日本"));
    EXPECT_EQ(list.model()->index(2, 1).data().toString(), QStringLiteral("10"));
    EXPECT_EQ(list.GetItemText(2, 5), "");
    EXPECT_EQ(list.GetItemText(3, 0), "");

    list.resize(200, 120);
    list.show();
    // Showing a widget leaves layout work in the event queue; the row rectangles are read only
    // after it has run.
    QApplication::processEvents();
    EXPECT_FALSE(list.GetItemRect(1).isEmpty());
    // QRect::bottom() is the last row of pixels inside the rectangle, so rows without a gap meet
    // at bottom() + 1.
    EXPECT_EQ(list.GetItemRect(1).top(), list.GetItemRect(0).bottom() + 1);
    EXPECT_EQ(list.GetItemRect(0).height(), list.MeasureItem());
    EXPECT_TRUE(list.GetItemRect(3).isEmpty());

    list.DeleteItem(0);
    EXPECT_EQ(Column0(list), (std::vector<std::string>{"b", "\x93\xFA\x96\x7B"}));
    EXPECT_EQ(list.GetItemData(1), 3);
    list.setColumnCount(1);
    EXPECT_EQ(list.header()->count(), 1);
    EXPECT_EQ(list.GetColumnTitle(0), QStringLiteral("Name"));
    list.DeleteAllItems();
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.model()->rowCount(), 0);
}

// Rows removed through the plain model interface leave the list too, with their data.
TEST(SpecCharListCtrl, ModelRemovalRemovesRows)
{
    SpecCharListTestApp();
    CSpecCharListCtrl list;
    for (int i = 0; i < 4; ++i)
        list.InsertItem(i, std::string(1, char('a' + i)), 10 + i);
    // Rows 1 and 2, with data 11 and 12, go; data 13 moves up from row 3 to row 1.
    EXPECT_TRUE(list.model()->removeRows(1, 2));
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemData(1), 13);
    // Only rows 0 and 1 are left, so a range of two from row 1 runs past the end and is refused
    // whole: row 1 stays.
    EXPECT_FALSE(list.model()->removeRows(1, 2));
    EXPECT_EQ(list.GetItemCount(), 2);
}

TEST(SpecCharListCtrl, SelectionByRows)
{
    SpecCharListTestApp();
    CSpecCharListCtrl list;
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    list.setHeaderLabels({"Name", "Size"});
    for (int i = 0; i < 5; ++i)
        list.InsertItem(i, std::string(1, char('a' + i)));
    EXPECT_EQ(list.GetSelectedIndex(), -1);
    // Rows are selected in the order 3, 1 but reported in ascending order, and the single index is
    // the lowest of them.
    list.SetItemSelected(3, true);
    list.SetItemSelected(1, true);
    EXPECT_EQ(list.GetSelectedItems(), (std::vector<int>{1, 3}));
    EXPECT_TRUE(list.IsItemSelected(3));
    EXPECT_FALSE(list.IsItemSelected(2));
    EXPECT_EQ(list.GetSelectedIndex(), 1);
    list.SelectItem(4);
    EXPECT_EQ(list.GetSelectedItems(), (std::vector<int>{4}));
    EXPECT_EQ(list.currentIndex().row(), 4);
    // Row 7 does not exist among the five; asking for it drops the selection of row 4 instead of
    // keeping it.
    list.SelectItem(7);
    EXPECT_EQ(list.GetSelectedIndex(), -1);

    // Replacing every row clears the selection; the rows carry only their data.
    list.SelectItem(0);
    list.SetAllItems({10, 20});
    EXPECT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemData(1), 20);
    EXPECT_EQ(list.GetItemText(1, 0), "");
    EXPECT_EQ(list.GetSelectedIndex(), -1);
}

} // namespace
