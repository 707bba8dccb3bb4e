/*
 * Drives CImageListBox from added pictures to items and grid size. Pictures become items at
 * BuildItems, and the owner's callback turns the viewport size into the grid size, again after a
 * resize.
 */
#include "vxext/ImageListBox.h"

#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

namespace imagelistboxtest {
void EnsureApp()
{
    // QApplication keeps references to argc and argv, so they are static; Qt allows one
    // application object, hence the instance check.
    static int argc = 1;
    static char name[] = "vxext_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}
} // namespace imagelistboxtest

TEST(ImageListBox, ItemsFromPicturesMeasuredByTheOwner)
{
    imagelistboxtest::EnsureApp();
    {
        CImageListBox box(1, nullptr);
        box.resize(500, 200);
        box.SetMeasureItem([](const QSize& client) { return QSize(client.width() / 5, client.height() / 2); });
        QPixmap picture(40, 30);
        picture.fill(Qt::red);
        box.AddPicture("first", picture);
        box.AddPicture("\x83\x5e", picture);  // CP932 katakana "ta"
        box.BuildItems();
        ASSERT_EQ(box.count(), 2);
        EXPECT_EQ(box.item(1)->text(), QString::fromUtf8("\xE3\x82\xBF"));
        const QSize client = box.viewport()->size();
        EXPECT_EQ(box.gridSize(), QSize(client.width() / 5, client.height() / 2));
        box.resize(600, 300);
        box.show();
        // Pending resize events are delivered here, so the new grid size can be checked only
        // afterwards.
        QApplication::processEvents();
        EXPECT_EQ(box.gridSize(), QSize(box.viewport()->width() / 5, box.viewport()->height() / 2));
        // A rebuild replaces the items.
        box.DeleteAllPictures();
        box.AddPicture("only", picture);
        box.BuildItems();
        EXPECT_EQ(box.count(), 1);
    }
}
