// Opening an image file and the blank new document. The 7-frame GIF was written by Pillow
// (delays 100 to 700 ms, colours red, green, blue, yellow, cyan, magenta, black).
#include "imageeditor/VxScreenDoc.h"

#include "vxtest/DataDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class MessageDoc : public CVxScreenDoc {
public:
    std::vector<std::pair<int, std::string>> messages;

protected:
    void ShowMessage(int id, const std::string& text) override { messages.emplace_back(id, text); }
};

std::string Fixture(const char* name) { return std::string(vxtest::DataDir()) + "/data/" + name; }

TEST(OpenNew, OpenKeepsEveryFrameAndItsDelay)
{
    MessageDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Fixture("seven_frames.gif")));
    const CMyLead& lead = doc.GetLead();
    ASSERT_EQ(lead.GetBitmapListCount(), 7);
    const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0),
                                RGB(0, 255, 255), RGB(255, 0, 255), RGB(0, 0, 0)};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(lead.GetBitmapListItemDelay(i), 100 * (i + 1)) << i;
        EXPECT_EQ(lead.BitmapListItem(i)->GetPixel(3, 3), colours[i]) << i;
        EXPECT_EQ(lead.BitmapListItem(i)->Bits(), 24) << i;
    }
    EXPECT_EQ(doc.GetCurrentFrame(), 0);
    EXPECT_EQ(doc.GetFormat(), FILE_GIF);
    EXPECT_GT(doc.GetBitsPixel(), 0);
    EXPECT_LE(doc.GetBitsPixel(), 8);  // the file's palette depth
    EXPECT_EQ(doc.GetLoopCount(), 0);  // the file loops forever
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetTitle().rfind("seven_frames.gif ", 0), 0u);
    EXPECT_TRUE(doc.messages.empty());
}

TEST(OpenNew, UnreadableFileShowsItsPathAndKeepsTheDocument)
{
    MessageDoc doc;
    ASSERT_TRUE(doc.OnNewDocument(20, 10));
    const std::string path = "/nonexistent/\xe7\x94\xbb\xe5\x83\x8f.png";  // UTF-8 file name
    EXPECT_FALSE(doc.OnOpenDocument(path));
    ASSERT_EQ(doc.messages.size(), 1u);
    EXPECT_EQ(doc.messages[0].first, 10030);
    EXPECT_EQ(doc.messages[0].second, "Unable to open " + path + ".\nEither file is used or may not exist.");
    EXPECT_EQ(doc.GetLead().GetBitmapWidth(), 20);
}

TEST(OpenNew, BlankNewIsWhiteAtTheGivenSize)
{
    MessageDoc doc;
    ASSERT_TRUE(doc.OnNewDocument(120, 160));
    const CMyLead& lead = doc.GetLead();
    ASSERT_EQ(lead.GetBitmapListCount(), 1);
    EXPECT_EQ(lead.GetBitmapWidth(), 120);
    EXPECT_EQ(lead.GetBitmapHeight(), 160);
    EXPECT_EQ(lead.GetPixel(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(lead.GetPixel(119, 159), RGB(255, 255, 255));
    EXPECT_EQ(doc.GetBitsPixel(), 24);
    EXPECT_EQ(doc.GetTitle(), "New Data Hor/Vert:120/160 True Color (24 bit)");
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_FALSE(doc.OnNewDocument(0, 10));
}

} // namespace
