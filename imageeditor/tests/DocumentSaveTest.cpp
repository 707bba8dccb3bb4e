// Saving the image document: the questions and the depth written for each format (read
// back by gifsicle, pngcheck and Pillow), the save dialog's proposals, the question before
// closing, atomic saves, and new documents from the pending sources.
#include "core/CodePage.h"
#include "imageeditor/ImageStrings.h"
#include "imageeditor/NewDocumentSource.h"
#include "imageeditor/VxScreenDoc.h"

#include "vxtest/Command.h"
#include "vxtest/DataDir.h"
#include "vxtest/FullDisk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

// Asked question ids; answers come from the queue (Yes when empty).
class SaveTestDoc : public CVxScreenDoc {
public:
    // Shared by both kinds of question, so a test sees their order in one list.
    std::vector<int> asked;
    std::vector<std::string> texts;
    std::vector<int> messages;
    std::vector<std::string> messageTexts;
    // Used up from the front, one per yes-or-no question; the three-way question takes yesNoCancel
    // instead.
    std::deque<bool> answers;
    // 6 is Yes, 7 is No and 2 is Cancel, as the rows of SaveModifiedAnswers use them.
    int yesNoCancel = 7;
    std::string savePath;       // the save dialog's answer
    std::string proposed;       // what it was offered
    // False stands for the user cancelling the compression choice.
    bool jpegOk = true;
    int jpegQuality = 25;
    std::vector<std::string> recent;
    bool clipboardHasImage = false;

protected:
    bool AskYesNo(int id, const std::string& text) override
    {
        asked.push_back(id);
        texts.push_back(text);
        if (answers.empty())
            return true;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowMessage(int id, const std::string& text) override
    {
        messages.push_back(id);
        messageTexts.push_back(text);
    }
    int AskYesNoCancel(int id, const std::string& text) override
    {
        asked.push_back(id);
        texts.push_back(text);
        return yesNoCancel;
    }
    std::string AskSavePath(const std::string& p) override
    {
        proposed = p;
        return savePath;
    }
    bool AskJpegQuality(int* q) override
    {
        *q = jpegQuality;
        return jpegOk;
    }
    void AddToRecentFileList(const std::string& path) override { recent.push_back(path); }
    bool PasteClipboardImage(CMyLead& lead) override
    {
        if (!clipboardHasImage)
            return false;
        // The size of 7 by 5 differs from the blank size the tests ask for, so the width alone
        // shows which image the document took.
        CLeadBitmap bmp(7, 5, 24, RGB(1, 2, 3));
        return lead.SetBitmap(&bmp) == IMG_SUCCESS;
    }
};

// A folder for one test, deleted with everything in it when the object goes. Documents write into
// it by name, and Count then shows whether a save left anything extra behind.
class DocTempDir {
public:
    DocTempDir()
    {
        // A local array and not a literal, since mkdtemp writes the final name into it.
        char tmpl[] = "/tmp/vxdocsaveXXXXXX";
        m_path = mkdtemp(tmpl);
    }
    ~DocTempDir() { std::filesystem::remove_all(m_path); }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    // Counts the direct entries only, folders included, and does not look inside them.
    size_t Count() const
    {
        return size_t(std::distance(std::filesystem::directory_iterator(m_path), std::filesystem::directory_iterator()));
    }

private:
    std::string m_path;
};

// Frames of distinct colours: many for true colour, so reductions really happen.
void FillFrames(CVxScreenDoc& doc, int frames, int bits, int delayMs = 100)
{
    for (int f = 0; f < frames; ++f) {
        // Red depends on x and green on y, so the 384 pixels of a frame all differ: more than the
        // 256 entries of a GIF palette.
        CLeadBitmap bmp(24, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
                bmp.SetPixel(x, y, RGB(x * 10 + f * 7, y * 15, (x * y + f * 31) & 0xFF));
        // The second frame gets delay 0 whatever the caller passes, which
        // AnimatedGifThroughGifsicle relies on. A failed assertion leaves only this helper, not
        // the calling test.
        ASSERT_EQ(doc.GetLead().InsertBitmapListItem(-1, bmp, f == 1 ? 0 : delayMs), IMG_SUCCESS);
    }
    doc.GetLead().SetBitmapListIndex(0);
    // This sets just the nominal depth; the pixels keep their many colours, so a low depth makes
    // the save reduce them.
    doc.SetBitsPixel(bits);
}

// The script is wrapped in single quotes for the shell and so must not contain one. The path is
// not quoted and must hold no spaces. Errors are merged into the output, so they appear in a
// failed comparison.
std::string Py(const std::string& script, const std::string& path)
{
    return vxtest::CaptureOutput("/usr/bin/python3 -c '" + script + "' " + path + " 2>&1");
}

// True when the command exits with 0; its own output is dropped.
bool HaveChecker(const char* check) { return std::system((std::string(check) + " >/dev/null 2>&1").c_str()) == 0; }

// BMP header bit count (offset 28 of the file, the info header's biBitCount).
int BmpBitCount(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The two bytes are low byte first: 0x18 and 0x00 give 24. A file too short to hold the field
    // gives -1, which matches no row.
    return b.size() > 30 ? b[28] | (b[29] << 8) : -1;
}

// One save: the document's state before it, the questions it must raise, and what must be true of
// the document and the file afterwards.
struct SaveRow {
    const char* name;
    int format;
    int frames;
    int bits;
    std::vector<int> asked;     // question ids in order (all answered Yes)
    int docBitsAfter;           // the document's depth after saving
    const char* check;          // what the independent reader must print (substring)
};

TEST(DocumentSave, FormatAndDepthTable)
{
    // A missing tool fails the test and does not skip it, so the formats cannot go unchecked
    // unnoticed.
    ASSERT_TRUE(HaveChecker("command -v gifsicle")) << "gifsicle is missing: run scripts/setup";
    ASSERT_TRUE(HaveChecker("command -v pngcheck")) << "pngcheck is missing: run scripts/setup";
    ASSERT_TRUE(HaveChecker("/usr/bin/python3 -c 'import PIL'")) << "python3-pil is missing: run scripts/setup";
    // The depth in the file and the document's depth are separate. A 3-bit PNG is written with 4
    // bits while the document stays at 3, but a 24-bit image saved as GIF leaves the document
    // itself at 8. The animation rows show that BMP asks before dropping frames, while GIF and PCX
    // keep them without a question.
    const SaveRow rows[] = {
        {"png_3bit_asks_and_writes_4", FILE_PNG, 1, 3, {imagestr::IDS_DEPTH_CHANGE}, 3, "4-bit palette"},
        {"png_4bit_no_question", FILE_PNG, 1, 4, {}, 4, "4-bit palette"},
        {"png_1bit", FILE_PNG, 1, 1, {}, 1, "1-bit palette"},
        {"png_24bit", FILE_PNG, 1, 24, {}, 24, "24-bit RGB"},
        {"bmp_12bit_asks_writes_16", FILE_BMP, 1, 12, {imagestr::IDS_DEPTH_CHANGE}, 12, "bmp16"},
        {"bmp_8bit", FILE_BMP, 1, 8, {}, 8, "bmp8"},
        {"bmp_animation_asks", FILE_BMP, 3, 24, {imagestr::IDS_ANIMATION_LOSS}, 24, "bmp24"},
        {"gif_24bit_asks_loss", FILE_GIF, 1, 24, {imagestr::IDS_DEPTH_LOSS}, 8, "1 image"},
        {"gif_animation", FILE_GIF, 3, 8, {}, 8, "3 images"},
        {"jpeg_8bit_no_question", FILE_JPEG, 1, 8, {}, 8, "JPEG RGB"},
        {"pcx_pages", FILE_PCX, 3, 24, {}, 24, "PCX 3"},
    };
    DocTempDir dir;
    for (const SaveRow& row : rows) {
        SaveTestDoc doc;
        FillFrames(doc, row.frames, row.bits);
        doc.SetFormat(row.format);
        // The extension names no format, so the result depends on SetFormat alone.
        const std::string path = dir.File(std::string(row.name) + ".img");
        ASSERT_TRUE(doc.OnSaveDocument(path)) << row.name;
        EXPECT_EQ(doc.asked, row.asked) << row.name;
        EXPECT_EQ(doc.GetBitsPixel(), row.docBitsAfter) << row.name;
        EXPECT_FALSE(doc.IsModified()) << row.name;
        EXPECT_EQ(doc.GetPathName(), path) << row.name;
        std::string out;
        if (row.format == FILE_PNG)
            out = vxtest::CaptureOutput("pngcheck " + path);
        else if (row.format == FILE_BMP)
            out = "bmp" + std::to_string(BmpBitCount(path));
        else if (row.format == FILE_GIF)
            out = vxtest::CaptureOutput("gifsicle --info " + path);
        else if (row.format == FILE_JPEG)
            out = Py("import sys;from PIL import Image;im=Image.open(sys.argv[1]);print(im.format,im.mode)", path);
        else if (row.format == FILE_PCX) {
            // PCX pages are counted by loading the file back with the control, and Pillow then
            // confirms the format and the size. Both go into one text, so the row's own check can
            // look for the page count.
            CMyLead back;
            ASSERT_EQ(back.Load(path, 0, 1, 0), IMG_SUCCESS);
            out = "PCX " + std::to_string(back.GetBitmapListCount()) + " " +
                  Py("import sys;from PIL import Image;im=Image.open(sys.argv[1]);print(im.format,im.size)", path);
            EXPECT_NE(out.find("PCX (24, 16)"), std::string::npos) << out;
        }
        EXPECT_NE(out.find(row.check), std::string::npos) << row.name << ": " << out;
    }
    // One file per row; a temporary file left by any save would raise the count.
    EXPECT_EQ(dir.Count(), std::size(rows));  // no temporary files left
}

TEST(DocumentSave, DepthChangeTexts)
{
    struct Row {
        int bits;
        bool australian;
        const char* text;  // empty: no question
    };
    // The texts give numbers of colours, not bits: 3 bits are 8 colours, saved as 16, and 12 bits
    // are 4096, saved as 65536. Two bits are called a grey scale instead. Depths 4, 6 and 16
    // expect no question and an empty text.
    const Row rows[] = {
        {2, false, "Unable to use the specified file format with Gray Scale (4-Color).\nIt will be saved as 16-Color.\nContinue?"},
        {2, true, "Unable to use the specified file format with Gray Scale (4-Colour).\nIt will be saved as 16-Colour.\nContinue?"},
        {3, false, "Unable to use the specified file format with 8-Color.\nIt will be saved as 16-Color.\nContinue?"},
        {5, true, "Unable to use the specified file format with 32-Colour.\nIt will be saved as 256-Colour.\nContinue?"},
        {7, false, "Unable to use the specified file format with 128-Color.\nIt will be saved as 256-Color.\nContinue?"},
        {12, true, "Unable to use the specified file format with 4096-Colour.\nIt will be saved as 65536-Colour.\nContinue?"},
        {4, false, ""},
        {6, false, ""},
        {16, false, ""},
    };
    for (const Row& r : rows) {
        SaveTestDoc doc;
        doc.SetBitsPixel(r.bits);
        doc.SetAustralianSpelling(r.australian);
        std::string text;
        // The expected return value follows from the text: true exactly when the row has one.
        EXPECT_EQ(doc.GetDepthChangeText(&text), *r.text != 0) << r.bits;
        EXPECT_EQ(text, r.text) << r.bits;
    }
}

// An opened GIF keeps its own loop count when saved again, and a GIF without one (it plays
// once) is saved without one. The opened files are written by gifsicle; gifsicle and Pillow
// read the saved ones.
TEST(DocumentSave, OpenedGifKeepsItsLoopCount)
{
    ASSERT_TRUE(HaveChecker("command -v gifsicle")) << "gifsicle is missing: run scripts/setup";
    ASSERT_TRUE(HaveChecker("/usr/bin/python3 -c 'import PIL'")) << "python3-pil is missing: run scripts/setup";
    struct Row {
        const char* option;  // gifsicle's loop option for the opened file
        const char* saved;   // what gifsicle reads in the saved file; null: no loop line
        const char* pil;     // Pillow's loop of the saved file
        int count;
    };
    // 300 and 65535 do not fit in one byte, so they show that the high byte survives the
    // loop-count patch, which sets only the low one. A count of 0 means forever, and -1 means the
    // file has no loop entry at all.
    const Row rows[] = {{"--loopcount=forever", "loop forever", "0", 0},
                        {"--loopcount=1", "loop count 1", "1", 1},
                        {"--loopcount=300", "loop count 300", "300", 300},
                        {"--loopcount=65535", "loop count 65535", "65535", 65535},
                        {"--no-loopcount", nullptr, "none", -1}};
    DocTempDir dir;
    const std::string source = std::string(vxtest::DataDir()) + "/data/seven_frames.gif";
    for (const Row& r : rows) {
        // The name holds a space and Japanese characters, so the commands below quote it. Each
        // round writes over the previous round's file.
        const std::string opened = dir.File("\xe5\x8b\x95\xe7\x94\xbb opened.gif");  // UTF-8 name
        ASSERT_EQ(std::system(("gifsicle " + std::string(r.option) + " '" + source + "' -o '" + opened + "'").c_str()), 0);
        SaveTestDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(opened)) << r.option;
        EXPECT_EQ(doc.GetLoopCount(), r.count) << r.option;
        const std::string saved = dir.File("saved.gif");
        ASSERT_TRUE(doc.OnSaveDocument(saved)) << r.option;
        const std::string info = vxtest::CaptureOutput("gifsicle --info " + saved);
        // The frame count is checked as well, since a save that lost frames could still have the
        // right loop count.
        EXPECT_NE(info.find("7 images"), std::string::npos) << r.option << "\n" << info;
        // Without a loop entry the word must not appear anywhere in gifsicle's report.
        if (r.saved)
            EXPECT_NE(info.find(r.saved), std::string::npos) << r.option << "\n" << info;
        else
            EXPECT_EQ(info.find("loop"), std::string::npos) << r.option << "\n" << info;
        EXPECT_EQ(vxtest::CaptureOutput("/usr/bin/python3 -c 'import sys;from PIL import Image;"
                                        "print(Image.open(sys.argv[1]).info.get(\"loop\",\"none\"))' " + saved),
                  std::string(r.pil) + "\n")
            << r.option;
    }
}

// An animation's frame of delay 0 is written with the source's delay (1000 ms), the loop
// count lands in the file, and the palette holds at most 256 entries.
TEST(DocumentSave, AnimatedGifThroughGifsicle)
{
    ASSERT_TRUE(HaveChecker("command -v gifsicle")) << "gifsicle is missing: run scripts/setup";
    DocTempDir dir;
    SaveTestDoc doc;
    // Frames 0 and 2 get 250 ms and frame 1 gets 0, so both an ordinary delay and the replacement
    // show up in one file.
    FillFrames(doc, 3, 24, 250);
    doc.SetFormat(FILE_GIF);
    doc.SetLoopCount(7);
    const std::string path = dir.File("anim.gif");
    ASSERT_TRUE(doc.OnSaveDocument(path));
    const std::string info = vxtest::CaptureOutput("gifsicle --info " + path);
    EXPECT_NE(info.find("3 images"), std::string::npos) << info;
    EXPECT_NE(info.find("loop count 7"), std::string::npos) << info;
    EXPECT_NE(info.find("delay 0.25s"), std::string::npos) << info;
    EXPECT_NE(info.find("delay 1.00s"), std::string::npos) << info;  // the frame of delay 0
    EXPECT_EQ(info.find("delay 0s"), std::string::npos) << info;
    // The save also changes the delay in the document's own list, not just in the file.
    EXPECT_EQ(doc.GetLead().GetBitmapListItemDelay(1), 1000);
    // The palette is a flat list of red, green and blue values, so its length over 3 is the number
    // of entries.
    const std::string pal = vxtest::CaptureOutput("/usr/bin/python3 -c 'import sys;from PIL import Image;"
                                                  "im=Image.open(sys.argv[1]);print(len(im.getpalette())//3)' " + path);
    EXPECT_LE(std::atoi(pal.c_str()), 256) << pal;
    // An error message instead of a number converts to 0, so this also catches a script that
    // failed.
    EXPECT_GT(std::atoi(pal.c_str()), 0) << pal;
}

// A refused question writes nothing and leaves the image as it was.
TEST(DocumentSave, RefusalsWriteNothing)
{
    struct Row {
        int format;
        int frames;
        int bits;
        int refusedAt;
    };
    // Each row raises exactly one question, and the single false in the queue refuses it. The ids
    // cover the loss of depth, the loss of animation and the change of depth.
    const Row rows[] = {{FILE_GIF, 1, 24, imagestr::IDS_DEPTH_LOSS},
                        {FILE_BMP, 2, 24, imagestr::IDS_ANIMATION_LOSS},
                        {FILE_PNG, 1, 3, imagestr::IDS_DEPTH_CHANGE}};
    DocTempDir dir;
    for (const Row& r : rows) {
        SaveTestDoc doc;
        FillFrames(doc, r.frames, r.bits);
        doc.SetFormat(r.format);
        doc.answers = {false};
        // A copy by value, so the comparison after the save is against the old pixels and not
        // against the same object.
        const CLeadBitmap before = *doc.GetLead().Bitmap();
        EXPECT_FALSE(doc.OnSaveDocument(dir.File("x")));
        EXPECT_EQ(doc.asked, std::vector<int>{r.refusedAt});
        // The depth must stay as well: the GIF row would become 8 if the reduction ran before the
        // answer.
        EXPECT_EQ(doc.GetBitsPixel(), r.bits);
        EXPECT_EQ(*doc.GetLead().Bitmap(), before);
    }
    EXPECT_EQ(dir.Count(), 0u);
}

// A failed save leaves the old file whole and no temporary file beside it.
TEST(DocumentSave, FailedSaveKeepsTheOldFile)
{
    DocTempDir dir;
    const std::string path = dir.File("keep.bmp");
    // The temporary stream closes at the end of the statement, so the old contents are on disk
    // before the save starts.
    std::ofstream(path) << "old contents";
    SaveTestDoc doc;
    FillFrames(doc, 1, 24);
    doc.SetFormat(12345);  // a format the control cannot write
    EXPECT_FALSE(doc.OnSaveDocument(path));
    EXPECT_EQ(doc.messages, std::vector<int>{imagestr::IDS_SAVE_FAILED});
    std::ifstream in(path);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "old contents");
    EXPECT_EQ(dir.Count(), 1u);
    // A failed save must not make the document take over the path.
    EXPECT_TRUE(doc.GetPathName().empty());
}

// "Failed to save file." names the file and the system's reason.
TEST(DocumentSave, FailedSaveNamesTheFileAndWhy)
{
    DocTempDir dir;
    // Sets up the obstacles for the rows: a plain file used as if it were a folder, and two
    // folders that sit where the saved file should go.
    std::ofstream(dir.File("plain")) << "x";
    std::filesystem::create_directory(dir.File("\xe7\x94\xbb"));
    std::filesystem::create_directory(dir.File("Caf\xc3\xa9"));
    struct Row {
        std::string path;
        const char* reason;
    };
    const Row rows[] = {
        {dir.File("missing") + "/a.bmp", "No such file or directory"},
        {dir.File("plain") + "/a.bmp", "Not a directory"},  // the folder is a file
        {dir.File("\xe7\x94\xbb"), "Is a directory"},         // a Japanese folder where the file should go
        {dir.File("Caf\xc3\xa9"), "Is a directory"},           // a name the code page cannot hold
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        SaveTestDoc doc;
        FillFrames(doc, 1, 24);
        doc.SetFormat(FILE_BMP);
        EXPECT_FALSE(doc.OnSaveDocument(r.path));
        EXPECT_EQ(doc.messages, std::vector<int>{imagestr::IDS_SAVE_FAILED});
        // The whole message is compared, so the path must come through byte for byte, including
        // the name that CP932 cannot hold.
        EXPECT_EQ(doc.messageTexts,
                  std::vector<std::string>{"Failed to save file.\n\n" + r.path + ": " + r.reason});
    }
}

// A save refused by a full disk names the file and the system's reason, leaves the old file as
// it was and no temporary file beside it: one frame, an animated GIF (patched after writing)
// and PCX pages.
struct FullDiskRow {
    // Becomes the second half of the test's name, so it is kept to letters.
    const char* name;
    int format;
    int frames;
};

// GoogleTest calls this to print the parameter, which otherwise would appear as raw bytes.
void PrintTo(const FullDiskRow& r, std::ostream* os) { *os << r.name; }

// Each test pairs a way of filling the disk with one kind of save.
class FullDiskSave : public testing::TestWithParam<std::tuple<vxtest::FullDisk::Kind, FullDiskRow>> {};

TEST_P(FullDiskSave, NamesTheFileAndTheReasonAndKeepsTheOldFile)
{
    const auto& [kind, row] = GetParam();
    vxtest::FullDisk disk(kind);
    // A kind of full disk that cannot be set up on this machine is skipped with its reason and
    // does not count as a failure.
    if (!disk.Ready())
        GTEST_SKIP() << disk.Reason();
    const std::string name = "\xe7\x94\xbb\xe5\x83\x8f.img";  // 画像.img
    const std::string path = disk.Path(name);
    // The old file has to be written before the disk is filled, or there would be no room for it.
    std::ofstream(path) << "old contents";
    ASSERT_TRUE(disk.MakeFull());
    SaveTestDoc doc;
    FillFrames(doc, row.frames, 8);
    doc.SetFormat(row.format);
    EXPECT_FALSE(doc.OnSaveDocument(path));
    EXPECT_EQ(doc.messages, std::vector<int>{imagestr::IDS_SAVE_FAILED});
    EXPECT_EQ(doc.messageTexts,
              std::vector<std::string>{"Failed to save file.\n\n" + path + ": No space left on device"});
    std::ifstream in(path);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "old contents");
    // The old file must be the only name left, so a partly written temporary file would fail here.
    EXPECT_EQ(disk.Names(), std::vector<std::string>{name});
    EXPECT_TRUE(doc.GetPathName().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FullDiskSave,
    testing::Combine(testing::Values(vxtest::FullDisk::kSeam, vxtest::FullDisk::kTmpfs),
                     testing::Values(FullDiskRow{"Bmp", FILE_BMP, 1}, FullDiskRow{"AnimatedGif", FILE_GIF, 3},
                                     FullDiskRow{"PcxPages", FILE_PCX, 2})),
    [](const auto& info) {
        // Joins the disk kind and the row name, which keeps the names unique across all the
        // combinations.
        return std::string(vxtest::KindName(std::get<0>(info.param))) + std::get<1>(info.param).name;
    });

TEST(DocumentSave, SaveAsProposals)
{
    struct Row {
        const char* path;
        bool saveAs;
        const char* proposed;
    };
    // Save As drops the extension, as "/d/photo.png" gives "/d/photo", but the .jpeg row keeps it.
    // A plain save proposes the path unchanged. In "/d.dir/photo" the dot belongs to the folder,
    // so nothing is cut. Without a path, both kinds propose the default name.
    const Row rows[] = {
        {"/d/photo.jpeg", true, "/d/photo.jpeg"},
        {"/d/photo.png", true, "/d/photo"},
        {"/d/photo.png", false, "/d/photo.png"},
        {"/d/a.b", true, "/d/a"},
        {"/d.dir/photo", true, "/d.dir/photo"},
        {"/d/\xe5\x86\x99\xe7\x9c\x9f.gif", true, "/d/\xe5\x86\x99\xe7\x9c\x9f"},
        {"", true, "Velantrix"},
        {"", false, "Velantrix"},
    };
    for (const Row& r : rows) {
        SaveTestDoc doc;
        doc.SetPathName(r.path);
        EXPECT_EQ(doc.ProposedSaveName(r.saveAs), r.proposed) << r.path;
    }
}

// The chosen extension sets the format; JPEG's compression choice is the quality written.
TEST(DocumentSave, SaveAsChoosesFormatAndJpegQuality)
{
    DocTempDir dir;
    SaveTestDoc doc;
    FillFrames(doc, 1, 24);
    doc.SetPathName(dir.File("photo.png"));
    // The upper-case extension shows that case does not matter when the format is chosen.
    doc.savePath = dir.File("high.JPG");
    doc.jpegQuality = 250;
    ASSERT_TRUE(doc.OnFileSaveAs());
    // The dialog is offered the old name without its .png.
    EXPECT_EQ(doc.proposed, dir.File("photo"));
    EXPECT_EQ(doc.GetFormat(), FILE_JPEG);
    EXPECT_EQ(doc.GetJpegQuality(), 250);
    EXPECT_EQ(doc.recent, std::vector<std::string>{dir.File("high.JPG")});

    // The same picture is encoded at both qualities as a reference. The sizes must differ first;
    // only then does a file of the first size show that 250 was used and not the default 25.
    CMyLead ref;
    ref.SetBitmap(doc.GetLead().Bitmap());
    std::vector<uint8_t> at250, at25;
    ASSERT_EQ(ref.SaveMemory(&at250, FILE_JPEG, 24, 250), IMG_SUCCESS);
    ASSERT_EQ(ref.SaveMemory(&at25, FILE_JPEG, 24, 25), IMG_SUCCESS);
    ASSERT_NE(at250.size(), at25.size());
    EXPECT_EQ(std::filesystem::file_size(dir.File("high.JPG")), at250.size());

    // Cancel of the compression choice ends Save As without writing.
    doc.savePath = dir.File("other.jpg");
    // The path dialog still answers here, so only the cancelled compression choice can stop the
    // save.
    doc.jpegOk = false;
    EXPECT_FALSE(doc.OnFileSaveAs());
    EXPECT_FALSE(std::filesystem::exists(dir.File("other.jpg")));

    // Other extensions, any case; an unknown one keeps the format.
    const struct {
        const char* ext;
        // The fallback passed in is FILE_NEWDOC, so that value in a row means the extension was
        // not recognised.
        int format;
    } exts[] = {{"bmp", FILE_BMP}, {"Gif", FILE_GIF}, {"PNG", FILE_PNG}, {"pcx", FILE_PCX}, {"tif", FILE_NEWDOC}, {"", FILE_NEWDOC}};
    for (const auto& e : exts)
        EXPECT_EQ(CVxScreenDoc::FormatFromExtension(e.ext, FILE_NEWDOC), e.format) << e.ext;
}

TEST(DocumentSave, SaveModifiedAnswers)
{
    struct Row {
        bool modified;
        int answer;
        bool pathSet;
        bool closes;
        bool asked;
    };
    // Closing is allowed when nothing changed, on No, and on Yes once the save has worked. Cancel
    // keeps the document open, and so does a Yes whose save dialog is cancelled: that row sets no
    // path, and the test's empty savePath is the dialog's answer.
    const Row rows[] = {
        {false, 2, true, true, false},
        {true, 7, true, true, true},   // No
        {true, 2, true, false, true},  // Cancel
        {true, 6, true, true, true},   // Yes, saved
        {true, 6, false, false, true}, // Yes, the save dialog cancelled
    };
    DocTempDir dir;
    for (const Row& r : rows) {
        SaveTestDoc doc;
        FillFrames(doc, 1, 24);
        doc.SetFormat(FILE_BMP);
        if (r.pathSet)
            doc.SetPathName(dir.File("\xe7\x94\xbb\xe5\x83\x8f.bmp"));
        // Set after the frames and the path, so the row's value is the one SaveModified sees.
        doc.SetModifiedFlag(r.modified);
        doc.yesNoCancel = r.answer;
        EXPECT_EQ(doc.SaveModified(), r.closes) << r.answer;
        EXPECT_EQ(!doc.asked.empty(), r.asked);
        if (r.asked) {
            // The question names the file as the file system spells it (画像.bmp).
            EXPECT_EQ(doc.texts[0], std::string(r.pathSet ? "\xe7\x94\xbb\xe5\x83\x8f.bmp" : "This file") +
                                        " has been changed.  Do you want to save?");
        }
    }
}

TEST(DocumentNew, SourcesByMode)
{
    CNewDocumentSource& source = TheNewDocumentSource();
    // The source is shared by the whole program, so it is reset first: loop count 3, a delay of
    // 400 ms and a depth of 4.
    source.Reset(3, 400, 4);
    source.Append(CLeadBitmap(10, 6, 24, RGB(255, 0, 0)));
    source.Append(CLeadBitmap(10, 6, 24, RGB(0, 0, 255)));
    {
        SaveTestDoc doc;
        // The mode is used once, so it has to be set before each new document; the checks below
        // confirm that it falls back to blank even after a failure.
        TheNewDocumentMode() = NEWDOC_SOURCE;
        ASSERT_TRUE(doc.OnNewDocument(50, 50));
        EXPECT_EQ(TheNewDocumentMode(), NEWDOC_BLANK);
        EXPECT_EQ(doc.GetLead().GetBitmapListCount(), 2);
        EXPECT_EQ(doc.GetLead().GetBitmapListItemDelay(1), 400);
        // The width is that of the pending images and not the 50 asked for, so the blank frame was
        // replaced.
        EXPECT_EQ(doc.GetLead().GetBitmapWidth(), 10);
        EXPECT_EQ(doc.GetLoopCount(), 3);
        // The images are 24 bits deep; the 4 comes from the source's own depth, which takes
        // precedence.
        EXPECT_EQ(doc.GetBitsPixel(), 4);
        EXPECT_TRUE(doc.IsModified());
        // Blue was added second, so this confirms that the frames keep the order in which they
        // were added.
        EXPECT_EQ(doc.GetLead().BitmapListItem(1)->GetPixel(0, 0), RGB(0, 0, 255));
    }
    struct Row {
        int mode;
        bool clipboard;
        bool ok;
        std::vector<int> messages;
    };
    // An empty clipboard and a missing scanner each give one message and no document, while the
    // blank mode succeeds without any.
    const Row rows[] = {
        {NEWDOC_CLIPBOARD, false, false, {imagestr::IDS_CLIPBOARD_EMPTY}},
        {NEWDOC_CLIPBOARD, true, true, {}},
        {NEWDOC_SCANNER, false, false, {imagestr::IDS_NO_SCANNER}},
        {NEWDOC_BLANK, false, true, {}},
    };
    for (const Row& r : rows) {
        SaveTestDoc doc;
        doc.clipboardHasImage = r.clipboard;
        TheNewDocumentMode() = r.mode;
        EXPECT_EQ(doc.OnNewDocument(30, 20), r.ok) << r.mode;
        EXPECT_EQ(TheNewDocumentMode(), NEWDOC_BLANK);
        EXPECT_EQ(doc.messages, r.messages) << r.mode;
        if (r.ok) {
            // 7 is the width of the pasted test image and 30 that of the blank one.
            EXPECT_EQ(doc.GetLead().GetBitmapWidth(), r.clipboard ? 7 : 30);
        }
    }
    // Puts back the values the source starts with, so tests that run later in the same process do
    // not see these images.
    source.Reset(16, 1000, 0);
}

}  // namespace
