// The bitmap list: copies, current index, delays, whole-list resizing.
#include "TestImages.h"

#include <gtest/gtest.h>

namespace {

// Each test bitmap is a uniform 4 x 3 picture whose red value is its tag, so Tag() can tell from
// one pixel which item is current. A tag has to fit one colour byte, 0 to 255.
CLeadBitmap Tagged(int tag) { return CLeadBitmap(4, 3, 24, RGB(tag, 0, 0)); }
int Tag(const CLead13& lead) { return GetRValue(lead.GetPixel(0, 0)); }

TEST(BitmapList, InsertDeleteAndIndex)
{
    CMyLead lead;
    EXPECT_FALSE(lead.HasBitmap());
    EXPECT_EQ(lead.GetBitmapBits(), 0);
    // Position -1 appends and position 0 puts the item in front, so the list ends up as tags 3, 1,
    // 2 with delays 30, 10, 20. The index is 0 afterwards, which makes the item inserted last the
    // current one.
    ASSERT_EQ(lead.InsertBitmapListItem(-1, Tagged(1), 10), 0);
    ASSERT_EQ(lead.InsertBitmapListItem(-1, Tagged(2), 20), 0);
    ASSERT_EQ(lead.InsertBitmapListItem(0, Tagged(3), 30), 0);
    EXPECT_EQ(lead.GetBitmapListCount(), 3);
    EXPECT_EQ(lead.GetBitmapListIndex(), 0);
    EXPECT_EQ(Tag(lead), 3);
    EXPECT_EQ(lead.GetBitmapListItemDelay(2), 20);

    // Replace the current item the way an edited frame is committed.
    ASSERT_EQ(lead.SetBitmapListIndex(1), 0);
    // The delay is read before the insert shifts the items. Tags 3, 1, 2 become 3, 9, 1, 2, and
    // deleting one item at 2 drops the old tag 1. The index stays at 1 throughout, so the new item
    // is current with the old delay of 10.
    ASSERT_EQ(lead.InsertBitmapListItem(1, Tagged(9), lead.GetBitmapListItemDelay(1)), 0);
    ASSERT_EQ(lead.DeleteBitmapListItems(2, 1), 0);
    EXPECT_EQ(Tag(lead), 9);
    EXPECT_EQ(lead.GetBitmapListItemDelay(1), 10);
    EXPECT_EQ(lead.GetBitmapListCount(), 3);

    // Deleting past the current item keeps the index inside the list.
    ASSERT_EQ(lead.SetBitmapListIndex(2), 0);
    // A count of -1 deletes from the start position to the end of the list. Only item 0 is left,
    // so the index has to come back from 2 to 0.
    ASSERT_EQ(lead.DeleteBitmapListItems(1, -1), 0);
    EXPECT_EQ(lead.GetBitmapListCount(), 1);
    EXPECT_EQ(lead.GetBitmapListIndex(), 0);

    // One item remains, so index 1, insert position 5 and delete position 3 all lie outside the
    // list. A bitmap without pixels has an error code of its own.
    lead.SetEnableMethodErrors(false);
    EXPECT_EQ(lead.SetBitmapListIndex(1), IMG_ERROR_INV_PARAMETER);
    EXPECT_EQ(lead.InsertBitmapListItem(5, Tagged(1)), IMG_ERROR_INV_PARAMETER);
    EXPECT_EQ(lead.InsertBitmapListItem(0, CLeadBitmap()), IMG_ERROR_NO_BITMAP);
    EXPECT_EQ(lead.DeleteBitmapListItems(3, 1), IMG_ERROR_INV_PARAMETER);
    EXPECT_EQ(lead.SetBitmapListItemDelay(0, -5), IMG_ERROR_INV_PARAMETER);
}

TEST(BitmapList, SetBitmapStoresCopies)
{
    CMyLead lead;
    CLeadBitmap bmp = Tagged(5);
    ASSERT_EQ(lead.SetBitmap(&bmp), 0);
    bmp.SetPixel(0, 0, RGB(77, 0, 0));
    EXPECT_EQ(Tag(lead), 5);
    // A null bitmap is a valid call that empties the list, not an error.
    ASSERT_EQ(lead.SetBitmap(nullptr), 0);
    EXPECT_EQ(lead.GetBitmapListCount(), 0);

    CMyLead other;
    ASSERT_EQ(lead.InsertBitmapListItem(-1, Tagged(1), 40), 0);
    ASSERT_EQ(lead.InsertBitmapListItem(-1, Tagged(2), 50), 0);
    other.SetBitmapList(lead.GetBitmapList());
    EXPECT_EQ(other.GetBitmapList(), lead.GetBitmapList());
}

TEST(BitmapList, DeviceIndependentCopies)
{
    CMyLead lead;
    EXPECT_TRUE(lead.GetDIB().empty());
    const CLeadBitmap src = testimg::Gradient(13, 7);
    ASSERT_EQ(lead.SetBitmap(&src), 0);
    const std::vector<uint8_t> dib = lead.GetDIB();
    // The first 40 bytes are the info header; no file header precedes it. With 7 rows of 40 bytes
    // the total is 320.
    ASSERT_EQ(dib.size(), 40u + 7 * 40);  // rows of 39 bytes padded to 40
    CMyLead other;
    ASSERT_EQ(other.SetDIB(dib.data(), dib.size()), 0);
    EXPECT_EQ(other.GetBitmap().Pixels(), src.Pixels());
    EXPECT_EQ(other.GetBitmapBits(), 24);

    other.SetEnableMethodErrors(false);
    // 30 bytes end inside the header, and 315 bytes end inside the pixel rows. Both are refused,
    // and the bitmap set earlier has to survive the failed calls.
    EXPECT_EQ(other.SetDIB(dib.data(), 30), IMG_ERROR_FILE_CORRUPT);
    EXPECT_EQ(other.SetDIB(dib.data(), dib.size() - 5), IMG_ERROR_FILE_CORRUPT);
    EXPECT_EQ(other.GetBitmap().Pixels(), src.Pixels());
}

TEST(SizeAll, EveryFrameResized)
{
    // The 4 x 3 frames are doubled, shrunk, enlarged tenfold and stretched unevenly, with flags 0
    // for nearest and 2 for resampling.
    struct { int w, h, flags; } cases[] = {{8, 6, 0}, {2, 1, 2}, {40, 30, 2}, {5, 5, 0}};
    for (auto c : cases) {
        CMyLead lead;
        ASSERT_EQ(lead.InsertBitmapListItem(-1, CLeadBitmap(4, 3, 8, RGB(10, 200, 30)), 100), 0);
        ASSERT_EQ(lead.InsertBitmapListItem(-1, CLeadBitmap(4, 3, 8, RGB(90, 20, 250)), 200), 0);
        ASSERT_EQ(lead.SizeAll(c.w, c.h, c.flags), 0);
        const CBitmapList list = lead.GetBitmapList();
        ASSERT_EQ(list.size(), 2u);
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list.Frame(i).Width(), c.w);
            EXPECT_EQ(list.Frame(i).Height(), c.h);
            EXPECT_EQ(list.Frame(i).Bits(), 8);
            EXPECT_EQ(list.Delay(i), int(100 * (i + 1)));
            // A uniform frame stays uniform at any size and with either filter.
            EXPECT_EQ(testimg::Colours(list.Frame(i)).size(), 1u);
        }
    }
}

TEST(SizeAll, NearestDoublesAndResampleAverages)
{
    CLeadBitmap checker(2, 2);
    checker.SetPixel(0, 0, RGB(0, 0, 0));
    checker.SetPixel(1, 1, RGB(0, 0, 0));
    CMyLead lead;
    ASSERT_EQ(lead.InsertBitmapListItem(-1, checker), 0);
    ASSERT_EQ(lead.SizeAll(4, 4, 0), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(lead.GetPixel(x, y), checker.GetPixel(x / 2, y / 2));
    // This shrinks the 4 x 4 result, not the original checker. Eight black and eight white pixels
    // average 127.5, which rounds up to 128.
    ASSERT_EQ(lead.SizeAll(1, 1, 2), 0);
    EXPECT_EQ(lead.GetPixel(0, 0), RGB(128, 128, 128));

    lead.SetEnableMethodErrors(false);
    // A zero side gives the same code as an oversized picture, and a refused resize leaves the 1 x
    // 1 bitmap in place.
    EXPECT_EQ(lead.SizeAll(0, 5, 2), IMG_ERROR_TOO_LARGE);
    EXPECT_EQ(lead.SizeAll(40000, 40000, 2), IMG_ERROR_TOO_LARGE);
    EXPECT_EQ(lead.GetBitmapWidth(), 1);
}

TEST(FileCalls, MissingFileAndUnknownFormat)
{
    testimg::TempDir dir;
    CMyLead lead;
    lead.SetEnableMethodErrors(false);
    EXPECT_EQ(lead.Load(dir.File("none.bmp"), 0, 1, 0), IMG_ERROR_FILE_OPEN);
    // The list is still empty here, so the save fails for want of a bitmap.
    EXPECT_EQ(lead.Save(dir.File("x.bmp"), FILE_BMP, 24, 0, 0), IMG_ERROR_NO_BITMAP);
    ASSERT_EQ(lead.InsertBitmapListItem(-1, Tagged(1)), 0);
    EXPECT_EQ(lead.Save(dir.File("x.tif"), 3, 24, 0, 0), IMG_ERROR_INV_PARAMETER);
    // With 1 as the last argument a path that does not exist is refused, whereas the later save of
    // one.bmp with 0 creates its file.
    EXPECT_EQ(lead.Save(dir.File("missing.pcx"), FILE_PCX, 24, 0, 1), IMG_ERROR_FILE_OPEN);
    EXPECT_EQ(lead.Save(dir.File("no/such/folder.bmp"), FILE_BMP, 24, 0, 0), IMG_ERROR_FILE_OPEN);
    // Pages beyond the file.
    ASSERT_EQ(lead.Save(dir.File("one.bmp"), FILE_BMP, 24, 0, 0), 0);
    EXPECT_EQ(lead.Load(dir.File("one.bmp"), 0, 2, 0), IMG_ERROR_PAGE_NOT_FOUND);
    EXPECT_EQ(lead.GetFileInfo(dir.File("one.bmp")), 0);
    EXPECT_EQ(lead.GetInfoWidth(), 4);
    EXPECT_EQ(lead.GetInfoTotalPages(), 1);
}

// A refused write names the file and the system's reason, and leaves no temporary file.
TEST(FileCalls, RefusedWriteNamesTheFileAndTheReason)
{
    testimg::TempDir dir;
    // The inner folder keeps "taken" from being empty, so a plain remove could not clear it out of
    // the way.
    std::filesystem::create_directories(dir.File("taken/inside"));
    CMyLead lead;
    lead.SetEnableMethodErrors(false);
    ASSERT_EQ(lead.InsertBitmapListItem(-1, Tagged(1)), 0);
    const struct {
        std::string path;
        const char* reason;
    } rows[] = {
        {dir.File("no/such/folder.bmp"), "No such file or directory"},
        {dir.File("taken"), "Is a directory"},  // a folder where the file goes
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(lead.Save(r.path, FILE_BMP, 24, 0, 0), IMG_ERROR_FILE_OPEN);
        EXPECT_EQ(lead.GetLastErrorText(), "cannot write " + r.path + ": " + r.reason);
    }
    // The listing covers the top level only, so "inside" does not appear, while a temporary file
    // left beside the target would show up as an extra name.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.File("")))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"taken"});
}

}  // namespace
