/*
 * Checks the mail picture strips from three sides: the image files in the data folder against the
 * images drawn in code, the icons cut from them, and the widgets that show those icons. The first
 * three tests walk the table kStrips, which pairs a file name with its drawing function, cell
 * count and loader, so a further strip needs one more row there. Icons are compared as pixels
 * through IconImage. The last test fills a list and a folder tree and matches their icons to the
 * loaders' output by index.
 */
#include "mailstore/MailStoreArt.h"

#include "mailstore/FolderTree.h"
#include "mailstore/MailListCtrl.h"
#include "mailstore/MailStoreStrings.h"

#include "core/FileUtil.h"
#include "core/StringTable.h"
#include "vxtest/DataDir.h"

#include <QtGui/QPixmap>
#include <gtest/gtest.h>

#include <set>

namespace {

// QIcon has no equality operator, so icons are rendered at cell size and compared as images. The
// fixed format matters because two QImages of different formats are unequal even when they look
// the same.
QImage IconImage(const QIcon& icon)
{
    return icon.pixmap(QSize(mailart::kCellSize, mailart::kCellSize)).toImage().convertToFormat(QImage::Format_ARGB32);
}

std::string ShippedFolder()
{
    return std::string(vxtest::DataDir()) + "/../../../data/Mail";
}

struct StripCase {
    const char* file;
    QImage (*draw)();
    int count;
    std::vector<QIcon> (*load)(const std::string&);
};

const StripCase kStrips[] = {
    {mailart::kFolderImagesFile, &mailart::DrawFolderImages, mailart::kFolderImageCount, &mailart::LoadFolderImages},
    {mailart::kRowIconsFile, &mailart::DrawRowIcons, mailart::kRowIconCount, &mailart::LoadRowIcons},
};

// The shipped files are the drawn strips (run vx_make_mail_images after changing a drawing).
TEST(MailStoreArt, ShippedStripsAreTheDrawnOnes)
{
    for (const StripCase& c : kStrips) {
        const QImage shipped(QString::fromStdString(ShippedFolder() + "/" + c.file));
        ASSERT_FALSE(shipped.isNull()) << c.file;
        // Both sides go to RGB32 first, so the pixel format in which the file happens to be stored
        // cannot make equal pictures differ.
        EXPECT_EQ(shipped.convertToFormat(QImage::Format_RGB32), c.draw().convertToFormat(QImage::Format_RGB32))
            << c.file;
    }
}

TEST(MailStoreArt, EveryCellIsADistinctPictureOnTheMask)
{
    for (const StripCase& c : kStrips) {
        const QImage strip = c.draw();
        ASSERT_EQ(strip.size(), QSize(c.count * mailart::kCellSize, mailart::kCellSize)) << c.file;
        const std::vector<QIcon> icons = c.load(ShippedFolder());
        ASSERT_EQ(icons.size(), size_t(c.count)) << c.file;
        std::set<QByteArray> seen;
        for (int i = 0; i < c.count; ++i) {
            const QImage image = IconImage(icons[size_t(i)]);
            int opaque = 0, clear = 0;
            // A pixel with any alpha below 255 counts as clear, including a half transparent one.
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    (qAlpha(image.pixel(x, y)) == 255 ? opaque : clear) += 1;
            EXPECT_GT(opaque, 20) << c.file << " cell " << i;
            EXPECT_GT(clear, 0) << c.file << " cell " << i << ": the mask colour is see-through";
            // The whole pixel buffer is the key, so two identical cells collapse into one entry
            // and leave the set smaller than the count. ARGB32 uses four bytes a pixel, so rows
            // carry no padding that could make equal pictures look distinct.
            seen.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), int(image.sizeInBytes())));
        }
        EXPECT_EQ(seen.size(), size_t(c.count)) << c.file;
    }
}

TEST(MailStoreArt, MissingFileFallsBackToTheDrawing)
{
    CVxTempFolder empty;
    for (const StripCase& c : kStrips) {
        const std::vector<QIcon> fromFile = c.load(ShippedFolder());
        // The temporary folder holds no strip, so the loader has to take the drawing; the icons
        // must then match those loaded from the file.
        const std::vector<QIcon> drawn = c.load(empty.GetPath());
        ASSERT_EQ(drawn.size(), fromFile.size()) << c.file;
        for (size_t i = 0; i < drawn.size(); ++i)
            EXPECT_EQ(IconImage(drawn[i]), IconImage(fromFile[i])) << c.file << " " << i;
    }
}

TEST(MailStoreArt, ListsAndTreeShowTheirPictures)
{
    mailstore::AddMailStoreStrings(CStringTable::Current());
    const std::vector<QIcon> rowIcons = mailart::LoadRowIcons();
    CUserListCtrl list(nullptr);
    list.InitControl();
    // Kinds 9 and -1 lie outside the four named ones and must give a null icon, not the picture of
    // a neighbour.
    const struct {
        int kind;
        int icon;  // -1: none
    } rows[] = {{CMailRecord::kindLocal, 0}, {CMailRecord::kindPhone, 1}, {CMailRecord::kindShortMessage, 2},
                {CMailRecord::kindInternet, 3}, {9, -1}, {-1, -1}};
    // Row n of the list is checked against rows[n] below, so the records must land in table order.
    for (const auto& r : rows)
        list.AddRecord(-1, std::make_unique<CMailRecord>("\x82\xA0@example.jp", "t@example.jp", "", "", "s", "b",
                                                         CMailTime(2003, 5, 1, 0, 0, 0), 0, r.kind, 1, 0, 0, 1));
    for (int row = 0; row < list.GetItemCount(); ++row) {
        const QIcon icon = list.GetItemIcon(row);
        if (rows[row].icon < 0)
            EXPECT_TRUE(icon.isNull()) << row;
        else
            EXPECT_EQ(IconImage(icon), IconImage(rowIcons[size_t(rows[row].icon)])) << row;
    }

    CVxTempFolder dir;
    CMailFolderTree tree(dir.FilePath("MailData.ini"));
    tree.Initialize();
    tree.TreeAddItem("\x83\x81\x81\x5B\x83\x8B");
    const std::vector<QIcon> folderImages = mailart::LoadFolderImages();
    // Tree position and picture number differ: the user folder comes last, at position 4, but uses
    // picture 0, which moves the four fixed folders to pictures 1 to 4.
    const int images[] = {1, 2, 3, 4, 0};  // Inbox, Outbox, Trash, Search Results, a user folder
    ASSERT_EQ(tree.TreeGetCount(), 5);
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(IconImage(tree.TreeGetItemByIndex(p)->icon(0)), IconImage(folderImages[size_t(images[p])])) << p;
}

} // namespace
