// A memory image as the next new document's content: the source's values, the mode and the
// post of File > New; unreadable bytes leave everything as it was.
#include "imageeditor/NewDocumentSource.h"
#include "imageeditor/VxScreenDoc.h"

#include "vxtest/DataDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

class PostCountDoc : public CVxScreenDoc {
public:
    int posts = 0;

protected:
    void PostNewDocument() override { ++posts; }
};

std::vector<uint8_t> ReadMemoryFixture(const char* name)
{
    std::ifstream in(std::string(vxtest::DataDir()) + "/data/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ModeReset {
    ~ModeReset()
    {
        TheNewDocumentMode() = NEWDOC_BLANK;
        TheNewDocumentSource().Reset(16, 1000, 0);
    }
};

TEST(MemoryImageSource, FillsTheSourceAndPostsNew)
{
    ModeReset reset;
    // Pillow's seven-frame GIF (palette file; first frame red): its first frame is taken.
    const std::vector<uint8_t> gif = ReadMemoryFixture("seven_frames.gif");
    ASSERT_FALSE(gif.empty());
    struct Row {
        int depth;
        bool fileDepth;  // 0 takes the file's depth (a palette depth, 1..8)
    } rows[] = {{0, true}, {4, false}, {16, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.depth);
        PostCountDoc doc;
        TheNewDocumentSource().Reset(3, 50, 2);
        ASSERT_TRUE(doc.NewFromMemoryImage(gif, r.depth));
        EXPECT_EQ(doc.posts, 1);
        EXPECT_EQ(TheNewDocumentMode(), NEWDOC_SOURCE);
        const CNewDocumentSource& src = TheNewDocumentSource();
        EXPECT_EQ(src.LoopCount(), 16);
        EXPECT_EQ(src.Delay(), 1000);
        if (r.fileDepth) {
            EXPECT_GE(src.BitsPixel(), 1);
            EXPECT_LE(src.BitsPixel(), 8);
        } else {
            EXPECT_EQ(src.BitsPixel(), r.depth);
        }
        ASSERT_EQ(src.Images().size(), 1u);
        EXPECT_EQ(src.Images()[0].GetPixel(3, 3), RGB(255, 0, 0));
        // The new document built from it.
        PostCountDoc next;
        ASSERT_TRUE(next.OnNewDocument(10, 10));
        EXPECT_EQ(next.GetLead().GetBitmapWidth(), src.Images()[0].Width());
        EXPECT_EQ(next.GetBitsPixel(), src.BitsPixel());
        EXPECT_EQ(TheNewDocumentMode(), NEWDOC_BLANK);
    }
}

TEST(MemoryImageSource, UnreadableBytesChangeNothing)
{
    ModeReset reset;
    TheNewDocumentSource().Reset(3, 50, 2);
    for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{}, std::vector<uint8_t>{'G', 'I', 'F', '8'}}) {
        PostCountDoc doc;
        EXPECT_FALSE(doc.NewFromMemoryImage(bytes, 0));
        EXPECT_EQ(doc.posts, 0);
        EXPECT_EQ(TheNewDocumentMode(), NEWDOC_BLANK);
        EXPECT_EQ(TheNewDocumentSource().LoopCount(), 3);
    }
}

}  // namespace
