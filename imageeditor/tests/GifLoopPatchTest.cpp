// Loop count of saved animations: the patch of the "NETSCAPE2.0" block, and the
// document's write, whose patch must leave counts above 255 whole.
#include "imageeditor/GifLoopPatch.h"
#include "imageeditor/VxScreenDoc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

struct PatchCase {
    const char* name;
    size_t length;
    size_t textAt;     // where the text is written (npos: nowhere)
    const char* text;
    int result;
    bool patched;
};

// Equals std::string::npos; a row with it leaves the buffer as plain filler.
constexpr size_t kNone = size_t(-1);

// The count byte sits 13 past the start of the text, and the window rows pin the search limit:
// text at 986 puts it at 999 and is patched, text at 987 puts it at 1000 and is not. In the
// 24-byte row the text fits (11 to 21), but 11 + 13 = 24 is one past the last index, so nothing
// may be written.
const PatchCase kPatchCases[] = {
    {"at_start", 40, 0, "NETSCAPE2.0", 1, true},
    {"any_case", 40, 5, "netscape2.0", 1, true},
    {"last_offset_in_window", 1100, 986, "NETSCAPE2.0", 1, true},
    {"first_offset_beyond_window", 1100, 987, "NETSCAPE2.0", 0, false},
    {"count_byte_past_the_end", 24, 11, "NETSCAPE2.0", 0, false},
    {"other_block", 40, 3, "ANIMEXTS1.0", 0, false},
    {"none", 40, kNone, "", 0, false},
};

TEST(GifLoopPatch, Buffers)
{
    // A null buffer reports 1 even with a non-zero length, the same result as a patched one.
    EXPECT_EQ(PatchGifLoopCount(nullptr, 100, 5), 1);
    for (const PatchCase& c : kPatchCases) {
        // The filler differs from the expected 0x2C, so a stray or absent write shows up in the
        // whole-buffer comparison.
        std::vector<uint8_t> buf(c.length, 0xAA);
        if (c.textAt != kNone)
            std::memcpy(buf.data() + c.textAt, c.text, std::min(std::strlen(c.text), c.length - c.textAt));
        const std::vector<uint8_t> before = buf;
        // 300 is 0x012C, but only 0x2C is written; the byte at offset 14 must keep its filler.
        EXPECT_EQ(PatchGifLoopCount(buf.data(), buf.size(), 300), c.result) << c.name;
        std::vector<uint8_t> want = before;
        if (c.patched)
            want[c.textAt + 13] = 0x2C;  // low byte of 300
        EXPECT_EQ(buf, want) << c.name;
    }
}

// A saved file gets the patched byte and keeps every other byte; a missing file is a failure.
TEST(GifLoopPatch, Files)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vxpatch" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "a.gif").string();
    // Longer than the 1100-byte buffers above, so the comparison also covers the file's tail far
    // behind the patched byte.
    std::vector<uint8_t> bytes(1500, 0x11);
    std::memcpy(bytes.data() + 20, "NETSCAPE2.0", 11);
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the patch opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    EXPECT_EQ(PatchGifFileLoopCount(path, 300), 1);
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes[20 + 13] = 0x2C;  // low byte of 300
    EXPECT_EQ(after, bytes);
    EXPECT_EQ(PatchGifFileLoopCount((dir / "missing.gif").string(), 300), 0);
    std::filesystem::remove_all(dir);
}

// Collects message ids so that the test can require a write without any message.
class LoopDoc : public CVxScreenDoc {
public:
    std::vector<int> messages;

protected:
    void ShowMessage(int id, const std::string&) override { messages.push_back(id); }
};

struct LoopCase {
    int fileLoop;  // count in the file the document holds
    int docLoop;   // the document's loop count
};

// The saved file carries the document's count in full, whatever the opened file had.
TEST(GifLoopPatch, DocumentWritesItsCount)
{
    // Pairs differ in the high byte too: changing only the low byte would turn 300 into 272
    // instead of 16, and 5 into 44 instead of 300.
    const LoopCase cases[] = {{300, 16}, {5, 300}, {300, 300}, {0, 65535}};
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vxloop" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (const LoopCase& c : cases) {
        const std::string opened = (dir / "opened.gif").string();
        const std::string saved = (dir / "saved.gif").string();
        CMyLead writer;
        writer.SetAnimationLoopCount(c.fileLoop);
        for (int f = 0; f < 3; ++f)
            ASSERT_EQ(writer.InsertBitmapListItem(-1, CLeadBitmap(8, 6, 24, RGB(40 * f, 90, 10)), 100), 0);
        ASSERT_EQ(writer.Save(opened, FILE_GIF, 8, 25, 0), 0);

        LoopDoc doc;
        ASSERT_EQ(doc.GetLead().Load(opened, 0, 1, 0), 0);
        // Makes sure the opened file really holds the other count; otherwise the row would prove
        // nothing.
        ASSERT_EQ(doc.GetLead().GetAnimationLoopCount(), c.fileLoop);
        doc.SetFormat(FILE_GIF);
        doc.SetLoopCount(c.docLoop);
        ASSERT_TRUE(doc.WriteImageFile(saved, 8, 25));
        EXPECT_TRUE(doc.messages.empty());

        std::ifstream in(saved, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t at = bytes.find("NETSCAPE2.0");
        ASSERT_NE(at, std::string::npos);
        // The count is stored low byte first: 0x2C | 0x01 << 8 = 300. The casts matter where char
        // is signed, as 0xFF would otherwise widen to -1.
        EXPECT_EQ(uint8_t(bytes[at + 13]) | (uint8_t(bytes[at + 14]) << 8), c.docLoop) << c.fileLoop << "/" << c.docLoop;
        CMyLead back;
        ASSERT_EQ(back.Load(saved, 0, 1, 0), 0);
        EXPECT_EQ(back.GetAnimationLoopCount(), c.docLoop) << c.fileLoop << "/" << c.docLoop;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
