// Opening an image file and the blank new document. The 7-frame GIF was written by Pillow
// (delays 100 to 700 ms, colours red, green, blue, yellow, cyan, magenta, black).
#include "imageeditor/VxScreenDoc.h"

#include "core/CodePage.h"
#include "vxtest/DataDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

// "GIF89a", a logical screen of 8200 x 8200 with a two-entry global table (flags 0x80), one
// 1 x 1 image at the origin and its LZW data (minimum code size 2: clear, index 1, end), trailer.
std::string OversizedGif()
{
    static const unsigned char bytes[] = {'G', 'I', 'F', '8', '9', 'a', 0x08, 0x20, 0x08, 0x20, 0x80, 0, 0,
                                          255, 255, 255, 0, 0, 0, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0,
                                          2, 2, 0x4C, 0x01, 0, ';'};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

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

// The message keeps its text and adds the file and why it could not be read; the document
// stays as it was.
TEST(OpenNew, UnreadableFileShowsItsPathAndWhyAndKeepsTheDocument)
{
    struct Case {
        const char* name;
        enum Kind { Missing, FolderIsAFile, Bytes, CutPng } kind;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", Case::Missing, {}, "No such file or directory"},
        // Its folder cannot be read: a file stands where it should be (permissions do not stop root).
        {"folder is a file", Case::FolderIsAFile, {}, "Not a directory"},
        {"text named .gif", Case::Bytes, "this is only some text, not a picture", "unknown image file format"},
        {"truncated PNG", Case::CutPng, {}, "PNG: image data ends early (a chunk runs past the end of the file)"},
        // A valid GIF whose 8200 x 8200 screen is beyond the pixel limit: too large, not corrupt.
        {"screen over the limit", Case::Bytes, OversizedGif(), "the picture is too large (8200 x 8200): a picture may be 1 to 32,767 pixels wide and high and hold at "
         "most 67,108,864 pixels"},
    };
    const std::string root = ::testing::TempDir() + "vxscreen_open_errors";
    std::filesystem::remove_all(root);
    // Japanese and accented names (画像.gif, Café.gif) reach the message as the file system spells them.
    for (const char* name : {"\xe7\x94\xbb\xe5\x83\x8f.gif", "Caf\xc3\xa9.gif"})
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + name);
        const std::string folder = root + "/" + c.name + " " + name;
        const std::string path = folder + "/" + name;
        if (c.kind == Case::FolderIsAFile) {
            std::filesystem::create_directories(root);
            std::ofstream(folder) << "x";
        } else {
            std::filesystem::create_directories(folder);
        }
        if (c.kind == Case::Bytes)
            std::ofstream(path, std::ios::binary) << c.bytes;
        if (c.kind == Case::CutPng) {
            // A whole PNG as the program saves it, cut in half.
            MessageDoc source;
            ASSERT_TRUE(source.OnNewDocument(64, 48));
            source.SetFormat(FILE_PNG);
            ASSERT_TRUE(source.OnSaveDocument(path));
            std::ifstream in(path, std::ios::binary);
            const std::string whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            ASSERT_GT(whole.size(), 8u);
            std::ofstream(path, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
        }
        MessageDoc doc;
        ASSERT_TRUE(doc.OnNewDocument(20, 10));
        EXPECT_FALSE(doc.OnOpenDocument(path));
        ASSERT_EQ(doc.messages.size(), 1u);
        EXPECT_EQ(doc.messages[0].first, 10030);
        EXPECT_EQ(doc.messages[0].second, "Unable to open " + path +
                                              ".\nEither file is used or may not exist.\n\n" + c.reason);
        EXPECT_EQ(doc.GetLead().GetBitmapWidth(), 20);
    }
    std::filesystem::remove_all(root);
}

// A GIF cut within its last image opens its whole images and says that the file was cut.
TEST(OpenNew, GifCutInItsLastImageOpensTheWholeOnes)
{
    std::ifstream in(Fixture("seven_frames.gif"), std::ios::binary);
    const std::string whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string root = ::testing::TempDir() + "vxscreen_open_cut";
    std::filesystem::create_directories(root);
    const std::string path = root + "/\xe5\x88\x87\xe3\x82\x8c\xe3\x81\x9f.gif";  // 切れた.gif
    for (size_t cut : {size_t(2), size_t(5), size_t(9)}) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() - cut);
        MessageDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path)) << cut;
        EXPECT_EQ(doc.GetLead().GetBitmapListCount(), 6) << cut;
        EXPECT_EQ(doc.GetLead().BitmapListItem(5)->GetPixel(3, 3), RGB(255, 0, 255)) << cut;
        ASSERT_EQ(doc.messages.size(), 1u) << cut;
        EXPECT_EQ(doc.messages[0].first, 20000);
        EXPECT_EQ(doc.messages[0].second,
                  "Only the whole frames of the file were opened.\n\n" + path + ": the file is cut short after 6 whole images");
        EXPECT_FALSE(doc.IsModified());
    }
    std::filesystem::remove_all(root);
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

// Stepping forward as the view does (it lets its copy go, the document steps, the view
// takes the new frame) draws one image a step, and the view, the snapshot and the
// document's screen hold one set of pixels. Saving at a middle frame walks the frames on
// its own: the shown screen stays, and the bytes are those saved from the first frame.
TEST(OpenNew, SteppingDrawsOneImageAndSavingKeepsTheShownScreen)
{
    MessageDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Fixture("seven_frames.gif")));
    CMyLead fresh;
    ASSERT_EQ(fresh.Load(Fixture("seven_frames.gif"), 0, 1, 0), 0);
    CMyLead view;
    doc.CopyCurrentFrameTo(view);
    const CMyLead& lead = doc.GetLead();
    auto step = [&](int i) {
        const size_t drawn = lead.FramesDrawn();
        view.SetBitmap(nullptr);
        ASSERT_TRUE(doc.NextFrame());
        doc.CopyCurrentFrameTo(view);
        EXPECT_EQ(lead.FramesDrawn() - drawn, 1u) << "frame " << i;
        EXPECT_TRUE(view.Bitmap()->SharesPixels(*lead.Bitmap())) << "frame " << i;
        ASSERT_NE(doc.GetHistory().Current(), nullptr);
        EXPECT_TRUE(doc.GetHistory().Current()->SharesPixels(*lead.Bitmap())) << "frame " << i;
        EXPECT_EQ(view.Bitmap()->Pixels(), fresh.BitmapListItem(i)->Pixels()) << "frame " << i;
    };
    for (int i = 1; i <= 4; ++i)
        step(i);

    const std::string dir = testing::TempDir() + "vx_save_shown";
    std::filesystem::create_directories(dir);
    const size_t drawn = lead.FramesDrawn();
    ASSERT_TRUE(doc.WriteImageFile(dir + "/middle.gif", 8, 25));
    EXPECT_EQ(lead.FramesDrawn(), drawn);
    EXPECT_TRUE(view.Bitmap()->SharesPixels(*lead.Bitmap()));
    EXPECT_EQ(lead.Bitmap()->Pixels(), fresh.BitmapListItem(4)->Pixels());
    for (int i = 5; i < 7; ++i)
        step(i);

    MessageDoc first;
    ASSERT_TRUE(first.OnOpenDocument(Fixture("seven_frames.gif")));
    ASSERT_TRUE(first.WriteImageFile(dir + "/first.gif", 8, 25));
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(bytes(dir + "/middle.gif"), bytes(dir + "/first.gif"));
    std::filesystem::remove_all(dir);
}

} // namespace
