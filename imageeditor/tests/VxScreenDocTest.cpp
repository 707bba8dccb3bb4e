/*
 * Checks the document's editing state: frame stepping, commits, undo and redo, titles, resizing,
 * colour reduction and the cap on snapshot memory. TestDoc turns view updates and yes/no questions
 * into recorded lists with queued answers, and RefusalDoc also records messages. Most tests seed
 * frames through Open without a file, change them through Edit, then compare the top left pixel,
 * the history and the recorded calls. Red identifies a frame: Open numbers its frames from 10.
 * Frames must be in the list before ClearUndoMemory, which starts the history from the current
 * one.
 */
#include "imageeditor/VxScreenDoc.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

namespace {

// Records hints and questions; answers from a queue (Yes when empty).
class TestDoc : public CVxScreenDoc {
public:
    std::vector<int> hints;
    std::vector<int> questions;
    // Used up from the front, one for each question, so a test that wants No has to queue false.
    std::deque<bool> answers;

protected:
    void UpdateAllViews(int hint) override { hints.push_back(hint); }
    bool AskYesNo(int id, const std::string&) override
    {
        questions.push_back(id);
        // Calling front() on an empty deque is undefined, so the empty case has to return first.
        if (answers.empty())
            return true;
        // Copied before pop_front, which destroys the element.
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
};

// The tag is stored in red, so it has to stay within 0 to 255 to read back unchanged.
CLeadBitmap TaggedFrame(int tag, int w = 6, int h = 4) { return CLeadBitmap(w, h, 24, RGB(tag, 10, 20)); }
int Tag(const CLead13& lead) { return GetRValue(lead.GetPixel(0, 0)); }

// Three different values, so a delay that moves to another frame shows. All are multiples of 10
// because GIF stores hundredths of a second: 250 is written as 25 and comes back exactly.
const int kDelays[] = {100, 250, 40};

// A document as opening leaves it: frames at 24 bits, the first snapshot pushed.
void Open(CVxScreenDoc& doc, int frames, int bits = 24)
{
    // Position -1 appends, so frame i has red 10 + i and delay kDelays[i % 3].
    for (int i = 0; i < frames; ++i)
        doc.GetLead().InsertBitmapListItem(-1, TaggedFrame(10 + i), kDelays[i % 3]);
    doc.GetLead().SetBitmapListIndex(0);
    // The depth is set before the first snapshot is pushed, because Undo brings back the depth
    // kept with a snapshot.
    doc.SetBitsPixel(bits);
    doc.ClearUndoMemory();
    // Comes last because the title is built from the frame size and the depth.
    doc.UpdateTitle();
}

// The view edits its copy of the current frame and hands it back.
void Edit(CVxScreenDoc& doc, int tag)
{
    CMyLead view;
    doc.CopyCurrentFrameTo(view);
    // Changes the one pixel that Tag reads; the rest of the frame keeps its old red.
    view.SetPixel(0, 0, RGB(tag, 10, 20));
    doc.CommitFrame(view);
}

TEST(VxScreenDoc, UndoRightAfterOpeningReturnsFalse)
{
    TestDoc doc;
    Open(doc, 1);
    // The only snapshot is the opened state itself, so there is nothing to step to on either side,
    // and a refused step sends no hint.
    EXPECT_FALSE(doc.Undo());
    EXPECT_FALSE(doc.Redo());
    EXPECT_EQ(doc.GetHistory().GetCount(), 1);
    EXPECT_TRUE(doc.hints.empty());
}

// Sequences of edits, undos and redos against the frame they leave and the history.
TEST(VxScreenDoc, HistorySequences)
{
    // op is 'e' for edit, 'u' for undo or 'r' for redo. arg is the tag of an edit, and result is
    // compared for undo and redo only.
    struct Step { char op; int arg; bool result; };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int shownTag, count, current;
    };
    // In the second case the snapshots are 10, 1, 2, 3. Two undos move back to index 1, and the
    // next edit drops 2 and 3 and adds 4, which leaves 10, 1, 4: count 3, current 2, nothing to
    // redo.
    const Case cases[] = {
        {"edit_undo_redo", {{'e', 1, true}, {'u', 0, true}, {'r', 0, true}, {'r', 0, false}}, 1, 2, 1},
        {"edit_after_two_undos_drops_tail",
         {{'e', 1, true}, {'e', 2, true}, {'e', 3, true}, {'u', 0, true}, {'u', 0, true}, {'e', 4, true}, {'r', 0, false}},
         4, 3, 2},
        {"undo_to_opened", {{'e', 1, true}, {'e', 2, true}, {'u', 0, true}, {'u', 0, true}, {'u', 0, false}}, 10, 3, 0},
    };
    for (const Case& c : cases) {
        TestDoc doc;
        Open(doc, 1);
        for (const Step& s : c.steps) {
            switch (s.op) {
            case 'e': Edit(doc, s.arg); break;
            case 'u': EXPECT_EQ(doc.Undo(), s.result) << c.name; break;
            case 'r': EXPECT_EQ(doc.Redo(), s.result) << c.name; break;
            }
        }
        EXPECT_EQ(Tag(doc.GetLead()), c.shownTag) << c.name;
        EXPECT_EQ(doc.GetHistory().GetCount(), c.count) << c.name;
        EXPECT_EQ(doc.GetHistory().GetCurrent(), c.current) << c.name;
        // Holds for the last case too: undoing back to the opened frame does not clear the
        // modified flag.
        EXPECT_TRUE(doc.IsModified()) << c.name;
    }
}

TEST(VxScreenDoc, FrameSteppingResetsHistory)
{
    TestDoc doc;
    Open(doc, 3);
    EXPECT_FALSE(doc.PrevFrame());
    Edit(doc, 1);
    EXPECT_EQ(doc.GetHistory().GetCount(), 2);
    ASSERT_TRUE(doc.NextFrame());
    EXPECT_EQ(doc.GetCurrentFrame(), 1);
    EXPECT_EQ(Tag(doc.GetLead()), 11);
    ASSERT_TRUE(doc.PrevFrame());
    // The committed edit lives in the frame list, so it survives stepping away and back, while the
    // history that could undo it does not.
    EXPECT_EQ(Tag(doc.GetLead()), 1);
    EXPECT_FALSE(doc.Undo());
    EXPECT_EQ(doc.GetHistory().GetCount(), 1);
    // One hint for each of the two steps that succeeded; the refused PrevFrame, the commit and the
    // refused Undo sent none.
    EXPECT_EQ(doc.hints, (std::vector<int>{0, 0}));

    // At the last frame, NextFrame changes nothing.
    ASSERT_TRUE(doc.NextFrame());
    ASSERT_TRUE(doc.NextFrame());
    Edit(doc, 5);
    EXPECT_FALSE(doc.NextFrame());
    // A refused step must not reset the history, so the snapshot of the frame and that of the edit
    // are both still there.
    EXPECT_EQ(doc.GetHistory().GetCount(), 2);
    EXPECT_EQ(doc.GetCurrentFrame(), 2);
}

// Frame numbers go past what 16 bits hold: 40,000 frames stepped to the end and back, each
// frame the one asked for.
TEST(VxScreenDoc, SteppingThroughFortyThousandFrames)
{
    constexpr int kFrames = 40000;
    TestDoc doc;
    // The frame number is split over two channels: 39,999 is 0x9C3F, so red holds 0x3F and green
    // 0x9C.
    for (int i = 0; i < kFrames; ++i)
        doc.GetLead().InsertBitmapListItem(-1, CLeadBitmap(1, 1, 24, RGB(i & 0xFF, (i >> 8) & 0xFF, 7)), 10);
    doc.GetLead().SetBitmapListIndex(0);
    doc.ClearUndoMemory();
    auto shown = [&doc] {
        const COLORREF c = doc.GetLead().GetPixel(0, 0);
        // Shift binds tighter than |, so this is red plus 256 times green: 63 + 156 * 256 =
        // 39,999.
        return GetRValue(c) | GetGValue(c) << 8;
    };
    // Mismatches are counted rather than checked in the loops, so a fault gives one failure
    // instead of tens of thousands.
    int wrong = 0;
    while (doc.NextFrame())
        wrong += shown() != doc.GetCurrentFrame();
    EXPECT_EQ(doc.GetCurrentFrame(), kFrames - 1);
    while (doc.PrevFrame())
        wrong += shown() != doc.GetCurrentFrame();
    EXPECT_EQ(doc.GetCurrentFrame(), 0);
    EXPECT_EQ(wrong, 0);
    // 39,999 steps each way send one hint each; the refused step that ends each loop sends none.
    EXPECT_EQ(int(doc.hints.size()), 2 * (kFrames - 1));
}

TEST(VxScreenDoc, DelaysSurviveCommitUndoAndSave)
{
    TestDoc doc;
    Open(doc, 3, 8);
    ASSERT_TRUE(doc.NextFrame());
    Edit(doc, 77);
    ASSERT_TRUE(doc.Undo());
    ASSERT_TRUE(doc.Redo());
    // Commit, undo and redo replace the picture of the middle frame and must leave its delay of
    // 250 in the list.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(doc.GetLead().GetBitmapListItemDelay(i), kDelays[i]);
    std::vector<uint8_t> gif;
    ASSERT_EQ(doc.GetLead().SaveMemory(&gif, FILE_GIF, 8, 25), 0);
    CMyLead back;
    ASSERT_EQ(back.LoadMemory(gif, 0, 1, 0), 0);
    ASSERT_EQ(back.GetBitmapListCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(back.GetBitmapListItemDelay(i), kDelays[i]);
    // Tag reads the current frame, so the edited one has to be selected first.
    ASSERT_EQ(back.SetBitmapListIndex(1), 0);
    // Red comes back exactly because the few colours of these frames fit in 256 palette entries.
    EXPECT_EQ(Tag(back), 77);
}

TEST(VxScreenDoc, Titles)
{
    struct Case { int bits; bool au; const char* path; const char* title; };
    const Case cases[] = {
        {1, false, "", "New Data Hor/Vert:6/4 Black and White2Gray Scale"},
        {2, false, "", "New Data Hor/Vert:6/4 Black and White4Gray Scale"},
        {4, false, "", "New Data Hor/Vert:6/4 16-Color"},
        {8, true, "", "New Data Hor/Vert:6/4 256-Colour"},
        {12, false, "", "New Data Hor/Vert:6/4 4096-Color"},
        {16, false, "/home/u/pics/photo.png", "photo.png Hor/Vert:6/4 High Color (16 bit)"},
        {15, true, "", "New Data Hor/Vert:6/4 High Colour (15 bit)"},
        {24, false, "", "New Data Hor/Vert:6/4 True Color (24 bit)"},
        {24, true, "", "New Data Hor/Vert:6/4 True Colour (24 bit)"},
    };
    for (const Case& c : cases) {
        TestDoc doc;
        // Spelling and path go in before Open, which ends by building the title. Only the file
        // name of the path appears in it, and an empty path gives "New Data".
        doc.SetAustralianSpelling(c.au);
        doc.SetPathName(c.path);
        Open(doc, 1, c.bits);
        EXPECT_EQ(doc.GetTitle(), c.title);
    }
    // Without a frame there is no size or depth to show, so the title is the bare name.
    TestDoc empty;
    empty.UpdateTitle();
    EXPECT_EQ(empty.GetTitle(), "New Data");
}

TEST(VxScreenDoc, ResizeAllAsksForAnimations)
{
    struct Case { int frames; std::deque<bool> answers; bool result; int questions; int width; };
    const Case cases[] = {
        {1, {}, true, 0, 20},
        {3, {false}, false, 1, 6},
        {3, {true}, true, 1, 20},
    };
    for (const Case& c : cases) {
        TestDoc doc;
        Open(doc, c.frames);
        Edit(doc, 3);
        // Edit has set the flag; clearing it means that a set flag below can only come from
        // ResizeAll.
        doc.SetModifiedFlag(false);
        doc.answers = c.answers;
        EXPECT_EQ(doc.ResizeAll(20, 9), c.result);
        EXPECT_EQ(int(doc.questions.size()), c.questions);
        // Every frame is checked, not just the current one: No must leave all at width 6, Yes must
        // resize all.
        for (int i = 0; i < c.frames; ++i)
            EXPECT_EQ(doc.GetLead().BitmapListItem(i)->Width(), c.width);
        if (c.result) {
            EXPECT_TRUE(doc.IsModified());
            EXPECT_EQ(doc.hints.back(), CVxScreenDoc::HINT_IMAGE_REPLACED);
            // An animation's history starts again; a still image keeps its undo.
            EXPECT_EQ(doc.GetHistory().GetCount(), c.frames > 1 ? 1 : 3);
            EXPECT_EQ(doc.GetTitle(), "New Data Hor/Vert:20/9 True Color (24 bit)");
        } else {
            EXPECT_FALSE(doc.IsModified());
            EXPECT_EQ(doc.GetHistory().GetCount(), 2);
        }
    }
    TestDoc doc;
    Open(doc, 1);
    EXPECT_FALSE(doc.ResizeAll(0, 9));
    EXPECT_EQ(doc.GetLead().GetBitmapWidth(), 6);
}

// A size the control refuses is found before the question, so the history stays and the
// next edit can still be undone back to the opened frame.
TEST(VxScreenDoc, ResizeAllRefusedSizeKeepsHistory)
{
    struct Case { int width, height; };
    // The third size breaks the limit of 32,767 a side. The fourth keeps both sides within it but
    // makes 400,000,000 pixels, over the 67,108,864 a picture may hold.
    for (Case c : {Case{0, 9}, Case{9, -1}, Case{40000, 9}, Case{20000, 20000}}) {
        TestDoc doc;
        Open(doc, 3);
        Edit(doc, 3);
        EXPECT_FALSE(doc.ResizeAll(c.width, c.height)) << c.width << "x" << c.height;
        EXPECT_TRUE(doc.questions.empty()) << c.width << "x" << c.height;
        EXPECT_EQ(doc.GetLead().GetBitmapWidth(), 6);
        EXPECT_EQ(doc.GetHistory().GetCount(), 2);
        // The history is now 10, 3, 5, so two undos show 3 and then 10. Had the refusal reset it,
        // the second undo would fail.
        Edit(doc, 5);
        ASSERT_TRUE(doc.Undo()) << c.width << "x" << c.height;
        EXPECT_EQ(Tag(doc.GetLead()), 3);
        ASSERT_TRUE(doc.Undo());
        EXPECT_EQ(Tag(doc.GetLead()), 10);
    }
}

// A whole-picture change the control refuses says why, with the limit, before any question,
// and leaves every frame and the history as they were: 300 frames of 320 x 240 take
// 640 x 480 but not 800 x 600, 1500 or 3000 wide.
class RefusalDoc : public TestDoc {
public:
    std::vector<std::pair<int, std::string>> messages;

protected:
    void ShowMessage(int id, const std::string& text) override { messages.emplace_back(id, text); }
};

TEST(VxScreenDoc, RefusedResizeSaysWhyWithTheLimit)
{
    RefusalDoc doc;
    const CLeadBitmap frame(320, 240, 24, RGB(10, 20, 30));  // copies share its pixels
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(doc.GetLead().InsertBitmapListItem(-1, frame, 40), IMG_SUCCESS);
    doc.ClearUndoMemory();
    struct Row {
        int width, height;
        const char* reason;  // after "Unable to change the image size to W x H.\n\n"
    };
    // The share of a frame is 134,217,728 / 300, rounded down to 447,392; 800 x 600 needs 480,000.
    // The last two rows already break the limit for a single picture, and that reason is given
    // instead of the one for all frames.
    const Row rows[] = {
        {800, 600, "The frames are too large together for this change: 300 frames of 800 x 600 pixels make "
                   "144,000,000 pixels, and all frames together may hold at most 134,217,728 (447,392 a frame "
                   "for 300 frames)."},
        {1500, 1125, "The frames are too large together for this change: 300 frames of 1500 x 1125 pixels make "
                     "506,250,000 pixels, and all frames together may hold at most 134,217,728 (447,392 a frame "
                     "for 300 frames)."},
        {3000, 2250, "The frames are too large together for this change: 300 frames of 3000 x 2250 pixels make "
                     "2,025,000,000 pixels, and all frames together may hold at most 134,217,728 (447,392 a frame "
                     "for 300 frames)."},
        {40000, 9, "The picture is too large (40000 x 9): a picture may be 1 to 32,767 pixels wide and high and "
                   "hold at most 67,108,864 pixels."},
        {9000, 9000, "The picture is too large (9000 x 9000): a picture may be 1 to 32,767 pixels wide and high "
                     "and hold at most 67,108,864 pixels."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.width) + "x" + std::to_string(r.height));
        // The same document serves every row, so the messages are emptied to count one for each
        // refusal.
        doc.messages.clear();
        EXPECT_FALSE(doc.ResizeAll(r.width, r.height));
        EXPECT_TRUE(doc.questions.empty());
        ASSERT_EQ(doc.messages.size(), 1u);
        EXPECT_EQ(doc.messages[0].first, 20000);
        EXPECT_EQ(doc.messages[0].second, "Unable to change the image size to " + std::to_string(r.width) + " x " +
                                              std::to_string(r.height) + ".\n\n" + r.reason);
        EXPECT_EQ(doc.GetLead().GetBitmapListCount(), 300);
        EXPECT_EQ(doc.GetLead().BitmapListItem(299)->Width(), 320);
        EXPECT_EQ(doc.GetHistory().GetCount(), 1);
        EXPECT_FALSE(doc.IsModified());
    }
    doc.messages.clear();
    // 640 x 480 is 307,200 pixels a frame, within the share of 447,392, and 92,160,000 for all
    // 300.
    ASSERT_TRUE(doc.ResizeAll(640, 480));
    EXPECT_TRUE(doc.messages.empty());
    // The questions were not cleared between rows, so a single entry also shows that no refusal
    // asked anything.
    EXPECT_EQ(doc.questions, std::vector<int>{10026});
    EXPECT_EQ(doc.GetLead().BitmapListItem(299)->Width(), 640);
}

// Three 1 x 1 images on a screen of 8000 x 8000 (a two-entry global table, flags 0x80): each
// frame is 64,000,000 pixels once it is a picture of its own, 192,000,000 together.
std::string ThreeFramesOnAHugeScreen()
{
    const unsigned char head[] = {'G', 'I', 'F', '8', '9', 'a', 0x40, 0x1F, 0x40, 0x1F, 0x80, 0, 0, 255, 255, 255, 0, 0, 0};
    const unsigned char image[] = {',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0};
    // The length is passed because the bytes contain zeros, at which a plain C string would end.
    std::string bytes(reinterpret_cast<const char*>(head), sizeof head);
    for (int i = 0; i < 3; ++i)
        bytes.append(reinterpret_cast<const char*>(image), sizeof image);
    return bytes + ";";
}

// Reducing colours beyond the limit of all frames, from Colour Depth and from the save's
// question, says why with the limit and changes no frame; the save writes nothing.
TEST(VxScreenDoc, RefusedReductionSaysWhyWithTheLimit)
{
    char tmpl[] = "/tmp/vxrefusedXXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string path = dir + "/\xe5\xb7\xa8\xe5\xa4\xa7.gif";  // 巨大.gif
    {
        // The inner block closes the stream, so the file is fully written before it is opened for
        // reading.
        std::ofstream out(path, std::ios::binary);
        out << ThreeFramesOnAHugeScreen();
    }
    const std::string reason = "the frames are too large together for this change: 3 frames make 192,000,000 pixels, "
                               "and all frames together may hold at most 134,217,728 (44,739,242 a frame for 3 frames)";
    for (bool australian : {false, true}) {
        RefusalDoc doc;
        doc.SetAustralianSpelling(australian);
        ASSERT_TRUE(doc.OnOpenDocument(path));
        EXPECT_FALSE(doc.ReduceColors(false, 4));
        ASSERT_EQ(doc.messages.size(), 1u);
        EXPECT_EQ(doc.messages[0].first, 20000);
        std::string expected = australian ? "Unable to reduce the colours of the image.\n\n" : "Unable to reduce the colors of the image.\n\n";
        // Here the reason stands as a sentence, with a capital T and a full stop; the save below
        // puts it unchanged after the path and a colon.
        expected += "T" + reason.substr(1) + ".";
        EXPECT_EQ(doc.messages[0].second, expected);
        EXPECT_EQ(doc.GetBitsPixel(), 1);
        // No frame may have been given pixels of its own by the refused attempt.
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(doc.GetLead().GetBitmapList().OwnsPixels(size_t(i))) << i;
    }
    RefusalDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // At 24 bits the document is too deep for GIF, so saving asks first. The empty queue answers
    // Yes, and the save then meets the refused reduction.
    doc.SetBitsPixel(24);
    const std::string saved = dir + "/saved.gif";
    EXPECT_FALSE(doc.OnSaveDocument(saved));
    EXPECT_EQ(doc.questions, std::vector<int>{10000});
    ASSERT_EQ(doc.messages.size(), 1u);
    EXPECT_EQ(doc.messages[0], std::make_pair(10056, "Failed to save file.\n\n" + saved + ": " + reason));
    EXPECT_FALSE(std::filesystem::exists(saved));
    // The failed save must not leave the reduced depth behind.
    EXPECT_EQ(doc.GetBitsPixel(), 24);
    std::filesystem::remove_all(dir);
}

TEST(VxScreenDoc, ReduceColorsThroughTheHook)
{
    // Default reduction: optimised palette, frames back at 24 bits, depth kept nominally.
    TestDoc doc;
    // Each frame has 32 x 8 = 256 different colours, so a reduction to 4 bits has to merge them.
    for (int i = 0; i < 2; ++i) {
        CLeadBitmap many(32, 8);
        for (int x = 0; x < 32; ++x)
            for (int y = 0; y < 8; ++y)
                many.SetPixel(x, y, RGB(x * 8, y * 30, i * 100));
        doc.GetLead().InsertBitmapListItem(-1, many, 100);
    }
    doc.GetLead().SetBitmapListIndex(0);
    doc.ClearUndoMemory();
    EXPECT_TRUE(doc.ReduceColors(true, 4));
    EXPECT_EQ(doc.GetBitsPixel(), 4);
    EXPECT_EQ(doc.questions, (std::vector<int>{10026}));
    for (int i = 0; i < 2; ++i) {
        const CLeadBitmap* f = doc.GetLead().BitmapListItem(i);
        EXPECT_EQ(f->Bits(), 24);
        std::set<COLORREF> colours;
        for (int x = 0; x < 32; ++x)
            for (int y = 0; y < 8; ++y)
                colours.insert(f->GetPixel(x, y));
        // A depth of 4 allows 2^4 = 16 colours, although the pixels are still held at 24 bits.
        EXPECT_LE(colours.size(), 16u);
    }
    EXPECT_EQ(doc.GetHistory().GetCount(), 1);

    // A refused reduction is found before the question: nothing is asked, the picture is not
    // marked modified and its history stays, for one frame and for an animation.
    for (int frames : {1, 2}) {
        TestDoc failing;
        Open(failing, frames);
        Edit(failing, 3);
        failing.SetModifiedFlag(false);
        int calls = 0;
        // Stands in for the reduction and refuses by returning false. It also checks that
        // ReduceColors hands on its dither and depth arguments unchanged.
        failing.SetColorReduction([&](CMyLead&, bool dither, int depth) {
            ++calls;
            EXPECT_FALSE(dither);
            EXPECT_EQ(depth, 8);
            return false;
        });
        EXPECT_FALSE(failing.ReduceColors(false, 8));
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(failing.questions.empty()) << frames;
        EXPECT_EQ(failing.GetBitsPixel(), 24);
        EXPECT_FALSE(failing.IsModified()) << frames;
        EXPECT_EQ(failing.GetHistory().GetCount(), 2) << frames;
        EXPECT_EQ(Tag(failing.GetLead()), 3) << frames;
        EXPECT_TRUE(failing.hints.empty()) << frames;
    }

    // Undo brings the depth of the snapshot back.
    TestDoc undo;
    Open(undo, 1);
    // A single frame keeps its history, so the reduction can be undone; an animation's history
    // starts again, as checked above.
    ASSERT_TRUE(undo.ReduceColors(false, 1));
    EXPECT_EQ(undo.GetTitle(), "New Data Hor/Vert:6/4 Black and White2Gray Scale");
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(undo.GetBitsPixel(), 24);
    EXPECT_EQ(Tag(undo.GetLead()), 10);

    // No on an animation changes nothing.
    TestDoc refused;
    Open(refused, 2);
    refused.answers = {false};
    EXPECT_FALSE(refused.ReduceColors(true, 4));
    EXPECT_EQ(refused.GetBitsPixel(), 24);
    EXPECT_FALSE(refused.IsModified());
}

TEST(VxScreenDoc, CopyCurrentFrameLeavesExactlyThatFrame)
{
    TestDoc doc;
    Open(doc, 3);
    ASSERT_TRUE(doc.NextFrame());
    CMyLead target;
    // The target starts with four frames and the last one selected, so frames left over or an
    // index left at 3 would show.
    for (int i = 0; i < 4; ++i)
        target.InsertBitmapListItem(-1, TaggedFrame(90 + i), 5);
    target.SetBitmapListIndex(3);
    doc.CopyCurrentFrameTo(target);
    EXPECT_EQ(target.GetBitmapListCount(), 1);
    EXPECT_EQ(target.GetBitmapListIndex(), 0);
    EXPECT_EQ(Tag(target), 11);
}

// Long editing of a large image stays within the cap.
TEST(VxScreenDoc, SnapshotCapHoldsDuringLongEditing)
{
    TestDoc doc;
    doc.GetLead().InsertBitmapListItem(-1, TaggedFrame(1, 200, 100), 0);  // 60000 bytes a frame
    // Room for four snapshots: 4 * 60,000 is 240,000, and a fifth would make 300,000.
    doc.GetHistory().SetByteLimit(250000);
    doc.ClearUndoMemory();
    for (int i = 0; i < 50; ++i)
        Edit(doc, i);
    EXPECT_LE(doc.GetHistory().GetBytes(), 250000u);
    EXPECT_EQ(doc.GetHistory().GetCount(), 4);
    int undos = 0;
    while (doc.Undo())
        ++undos;
    // Four snapshots allow three steps back, as the oldest has nothing before it. Edits 46 to 49
    // are the ones left, so undo ends at 46.
    EXPECT_EQ(undos, 3);
    EXPECT_EQ(Tag(doc.GetLead()), 46);
}

}  // namespace
