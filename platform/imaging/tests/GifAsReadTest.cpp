// Frames still as a GIF file gives them are written as read: their rectangles, tables,
// transparency and disposal stay (gifsicle reads them back), and every frame composes as
// before. An image whose indices pass its table is composed instead (giflib would mask them).
#include "GifBytes.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using testimg::Bytes;

std::vector<uint8_t> AsReadIndices(int w, int h, int colours, int transparentEvery = 0, int transparent = 0)
{
    std::vector<uint8_t> p(size_t(w) * size_t(h));
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = transparentEvery && i % size_t(transparentEvery) == 0 ? uint8_t(transparent) : uint8_t(i % size_t(colours));
    return p;
}

std::vector<CLeadBitmap> AsReadFrames(const CLead13& lead)
{
    std::vector<CLeadBitmap> frames;
    for (int i = 0; i < lead.GetBitmapListCount(); ++i) {
        frames.push_back(*lead.BitmapListItem(i));
        frames.back().SetBits(24);
    }
    return frames;
}

TEST(GifAsRead, ImagesKeepTheirRectanglesTablesAndDisposal)
{
    ASSERT_TRUE(testimg::HaveTool("command -v gifsicle")) << "gifsicle is missing: run scripts/setup";
    const std::vector<COLORREF> four = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(9, 9, 9)};
    std::vector<COLORREF> sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.push_back(RGB(i * 16, 255 - i * 8, i * 3));
    struct Row {
        const char* name;
        Bytes bytes;
        std::vector<const char*> info;  // in gifsicle --info of the saved file, in order
    };
    std::vector<Row> rows;
    {
        // A whole first image; a 3 x 3 rectangle with its own table, transparent index 3 and
        // disposal to the background; a 2 x 2 one restored to the previous screen.
        Bytes b = gifbytes::Screen(8, 6, four, 2);
        gifbytes::Loop(b, 0);
        gifbytes::Control(b, 1, 10);
        gifbytes::Image(b, 0, 0, 8, 6, AsReadIndices(8, 6, 4));
        gifbytes::Control(b, 2, 20, 3);
        gifbytes::Image(b, 2, 1, 3, 3, AsReadIndices(3, 3, 16, 2, 3), false, sixteen);
        gifbytes::Control(b, 3, 30);
        gifbytes::Image(b, 4, 2, 2, 2, AsReadIndices(2, 2, 4));
        gifbytes::Trailer(b);
        rows.push_back({"rectangles", b,
                        {"background 2", "image #0 8x6", "image #1 3x3 at 2,1 transparent 3", "local color table [16]",
                         "disposal background", "image #2 2x2 at 4,2", "disposal previous"}});
    }
    {
        // Indices 0 to 5 in a two-entry table: beyond the table a reader draws black.
        Bytes b = gifbytes::Screen(4, 4, {RGB(255, 255, 255), RGB(0, 0, 255)});
        gifbytes::Image(b, 0, 0, 4, 4, AsReadIndices(4, 4, 6));
        gifbytes::Trailer(b);
        rows.push_back({"indices beyond the table", b, {"image #0 4x4"}});
    }
    testimg::TempDir dir;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CMyLead lead;
        ASSERT_EQ(lead.LoadMemory(r.bytes, 0, 1, 0), IMG_SUCCESS);
        const std::vector<CLeadBitmap> before = AsReadFrames(lead);
        std::vector<uint8_t> saved;
        ASSERT_EQ(lead.SaveMemory(&saved, FILE_GIF, 8, 25), IMG_SUCCESS);
        EXPECT_EQ(AsReadFrames(lead), before);  // the file's images are as they were
        CMyLead back;
        ASSERT_EQ(back.LoadMemory(saved, 0, 1, 0), IMG_SUCCESS);
        EXPECT_EQ(AsReadFrames(back), before);
        const std::string path = dir.File("saved.gif");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(saved.data()), std::streamsize(saved.size()));
        const std::string info = testimg::Capture("gifsicle --info " + path + " 2>&1");
        size_t at = 0;
        for (const char* line : r.info) {
            at = info.find(line, at);
            EXPECT_NE(at, std::string::npos) << line << "\n" << info;
        }
    }
}

}  // namespace
