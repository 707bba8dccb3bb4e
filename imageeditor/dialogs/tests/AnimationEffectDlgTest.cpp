// The animation effect dialog: images collected from the open documents, the three modes,
// rotation and blend effects, the speed slider, Generate into the pending content, and the
// generated animation saved as GIF and read back by gifsicle and Pillow.
#include "ScreenFixture.h"
#include "screendialogs/AnimationEffectDlg.h"

#include "vxtest/Screenshot.h"
#include "imageeditor/NewDocumentSource.h"
#include "imageeditor/VxScreenDoc.h"
#include "vxtest/Command.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>

#include <cstdlib>
#include <filesystem>

namespace animationtest {

using screentest::ScreenFolders;
namespace fs = std::filesystem;

// A document of frames, each one colour, with the delay.
void FillDoc(CVxScreenDoc& doc, const std::vector<COLORREF>& colours, int w = 40, int h = 40, int delay = 0)
{
    // Replaces whatever frames the document holds, so the number of colours is the number of
    // frames.
    CMyLead& lead = doc.GetLead();
    if (lead.GetBitmapListCount() > 0)
        lead.DeleteBitmapListItems(0, -1);
    for (COLORREF c : colours)
        lead.InsertBitmapListItem(-1, CLeadBitmap(w, h, 24, c), delay);
    // Makes the first frame current; a later SetBitmap in the tests relies on this to replace
    // frame 0.
    lead.SetBitmapListIndex(0);
}

// The middle pixel stands for the whole frame, which is enough for frames of one colour and avoids
// fitted borders.
COLORREF Centre(const CLeadBitmap& bmp) { return bmp.GetPixel(bmp.Width() / 2, bmp.Height() / 2); }

class AnimationDialogTest : public ScreenFolders {
protected:
    void SetUp() override
    {
        ScreenFolders::SetUp();
        // The source is shared by the whole process, so each test starts from the same state. The
        // 16 and 1000 reappear in the tests as loop count and delay.
        TheNewDocumentSource().Reset(16, 1000, 0);
    }
};

TEST_F(AnimationDialogTest, OneSingleFrameImageGivesOneFrame)
{
    CVxScreenDoc doc;
    FillDoc(doc, {RGB(10, 20, 30)});
    CAnimationEffectDlg dlg(40, 40, doc, {&doc});
    // Entry 0 is the fixed first choice. An unnamed document with one frame appears as "New Data",
    // without the number that frames of a longer one get.
    EXPECT_EQ(dlg.ImageNames(), (std::vector<std::string>{"Default Setting", "New Data"}));
    EXPECT_EQ(Centre(dlg.SlotImage(0)), RGB(10, 20, 30));
    for (int i = 1; i < CAnimationEffectDlg::kSlots; ++i)
        EXPECT_TRUE(dlg.SlotImage(i).IsEmpty()) << i;
    EXPECT_EQ(dlg.Mode(), CAnimationEffectDlg::MODE_PICK);
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(TheNewDocumentSource().Images().size(), 1u);
    // The dialog was not told otherwise, so the loop count and delay from SetUp pass through
    // unchanged.
    EXPECT_EQ(TheNewDocumentSource().LoopCount(), 16);
    EXPECT_EQ(TheNewDocumentSource().Delay(), 1000);
    // Makes OnNewDocument build the document from the images that OnOK has just stored.
    TheNewDocumentMode() = NEWDOC_SOURCE;
    CVxScreenDoc generated;
    ASSERT_TRUE(generated.OnNewDocument(40, 40));
    EXPECT_EQ(generated.GetLead().GetBitmapListCount(), 1);
}

// An opened GIF whose later frames are only the rectangles that changed: each image of
// the dialog is the whole frame as shown, fitted.
TEST_F(AnimationDialogTest, FramesOfAnOpenedGifComeComposed)
{
    CMyLead source;
    // Declared outside the loop, so the marks add up: frame 0 has one at x 4, frame 1 adds x 16
    // and frame 2 adds x 28.
    CLeadBitmap frame(40, 40, 24, RGB(0, 0, 255));
    for (int f = 0; f < 3; ++f) {
        for (int y = 16; y < 24; ++y)
            frame.SetPixel(4 + 12 * f, y, RGB(255, 0, 0));  // one more red mark a frame
        source.InsertBitmapListItem(-1, frame, 100);
    }
    const std::string path = (fs::temp_directory_path() / "vx_anim_marks.gif").string();
    ASSERT_EQ(source.Save(path, FILE_GIF, 8, 25, 0), 0);
    CVxScreenDoc doc;
    // Reading the file back is the point of the test, because the frames in source are already
    // whole.
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CAnimationEffectDlg dlg(40, 40, doc, {&doc});
    for (int slot = 0; slot < 3; ++slot) {
        const CLeadBitmap& shown = dlg.SlotImage(slot);
        ASSERT_FALSE(shown.IsEmpty()) << slot;
        // This corner has no mark in any frame. A slot holding just the changed rectangle would
        // not show blue here.
        EXPECT_EQ(shown.GetPixel(39, 0), RGB(0, 0, 255)) << slot;
        for (int mark = 0; mark < 3; ++mark)
            EXPECT_EQ(shown.GetPixel(4 + 12 * mark, 20), mark <= slot ? RGB(255, 0, 0) : RGB(0, 0, 255))
                << "slot " << slot << ", mark " << mark;
    }
    fs::remove(path);
}

TEST_F(AnimationDialogTest, ImagesComeFromEveryDocumentFittedIntoTheFrame)
{
    CVxScreenDoc doc, other;
    FillDoc(doc, {RGB(255, 0, 0), RGB(0, 255, 0)}, 40, 40, 300);
    other.SetPathName("/tmp/\xE5\x86\x99\xE7\x9C\x9F.png");  // 写真.png
    FillDoc(other, {RGB(0, 0, 255)}, 80, 20);                 // wider than the frame
    // The dialog's own document is listed first in the names although it is passed second in the
    // vector.
    CAnimationEffectDlg dlg(40, 40, doc, {&other, &doc});
    EXPECT_EQ(dlg.ImageNames(), (std::vector<std::string>{"Default Setting", "New Data-1", "New Data-2",
                                                           "\xE5\x86\x99\xE7\x9C\x9F.png"}));
    EXPECT_EQ(dlg.FrameDelay(), 300);  // the document's delay
    EXPECT_EQ(Centre(dlg.SlotImage(1)), RGB(0, 255, 0));
    // Only the two frames of the dialog's own document fill slots at the start; images of other
    // documents have to be picked.
    EXPECT_TRUE(dlg.SlotImage(2).IsEmpty());
    // Entry 3 is the 80 x 20 image of the other document, as entry 0 is "Default Setting" and 1
    // and 2 are the two frames.
    dlg.OnFrameBoxChanged(2, 3);
    const CLeadBitmap& wide = dlg.SlotImage(2);
    ASSERT_EQ(wide.Width(), 40);
    ASSERT_EQ(wide.Height(), 40);
    EXPECT_EQ(wide.GetPixel(20, 20), RGB(0, 0, 255));
    // Fitting 80 x 20 into 40 x 40 halves both sides, so rows 15 to 24 are blue and row 2 lies in
    // the white border.
    EXPECT_EQ(wide.GetPixel(20, 2), RGB(255, 255, 255));  // 40 x 10 centred on white
    // Slot 0 never shows "no image".
    dlg.OnFrameBoxChanged(0, 0);
    EXPECT_EQ(Centre(dlg.SlotImage(0)), RGB(255, 0, 0));
}

TEST_F(AnimationDialogTest, RotationTurnsTheFirstImageInFourOrFiveFrames)
{
    // White square with a red block in its upper-left quarter: turning clockwise moves it round.
    CVxScreenDoc doc;
    FillDoc(doc, {RGB(255, 255, 255)});
    CLeadBitmap img(40, 40, 24, RGB(255, 255, 255));
    for (int y = 4; y < 14; ++y)
        for (int x = 4; x < 14; ++x)
            img.SetPixel(x, y, RGB(255, 0, 0));
    // Replaces the plain white frame with the marked one, keeping a single frame in the document.
    doc.GetLead().SetBitmap(&img);
    struct Case {
        int item;
        int effect;
        size_t frames;
        std::vector<std::pair<int, int>> redAt;  // per slot, a point inside the block
    };
    // Four frames turn by 90 degrees each, which takes (8, 8) to (31, 8) in a 40-pixel square.
    // Five frames turn by 72 degrees, which takes the block's centre to about (27, 6). The points
    // lie well inside the block, so rounding at its edges does not matter.
    const std::vector<Case> cases = {
        {1, 5, 4, {{8, 8}, {31, 8}, {31, 31}, {8, 31}}},
        {0, 4, 5, {{8, 8}, {27, 6}, {35, 22}, {22, 35}, {6, 27}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        CAnimationEffectDlg dlg(40, 40, doc, {&doc});
        // Changing the mode asks for confirmation, so the answer has to be queued before the
        // click.
        m_boxes->Queue(IDOK);
        dlg.OnModeClicked(CAnimationEffectDlg::MODE_ROTATE);
        dlg.OnRotationChanged(c.item);
        EXPECT_EQ(dlg.Mode(), CAnimationEffectDlg::MODE_ROTATE);
        EXPECT_EQ(dlg.Effect(), c.effect);
        ASSERT_EQ(dlg.PreviewFrames().size(), c.frames);
        for (size_t i = 0; i < c.redAt.size(); ++i) {
            const auto [x, y] = c.redAt[i];
            EXPECT_EQ(dlg.SlotImage(int(i)).GetPixel(x, y), RGB(255, 0, 0)) << "slot " << i;
        }
        // With four frames the fifth slot must be cleared, not left with an older image.
        if (c.frames == 4) {
            EXPECT_TRUE(dlg.SlotImage(4).IsEmpty());
        }
        // The later slots are computed from the first, so their boxes are locked.
        for (int i = 1; i < CAnimationEffectDlg::kSlots; ++i)
            EXPECT_FALSE(dlg.SlotEnabled(i)) << i;
    }
}

TEST_F(AnimationDialogTest, BlendsMixTwoImagesByMeanOrMaximum)
{
    // Chosen so that the channels differ and some means are odd, which shows how halves are
    // rounded.
    const COLORREF a = RGB(200, 0, 0), b = RGB(0, 100, 50);
    struct Case {
        int item;
        int pickSlot;  // where the second image is chosen
        std::vector<COLORREF> frames;
    };
    // For item 0 the middle is (100, 50, 25). Its mean with A is (150, 25, 12), as 12.5 is cut to
    // 12, and its mean with B is (50, 75, 37). For item 2 the middle is the maximum (200, 100,
    // 50), and the outer means are taken from that.
    const std::vector<Case> cases = {
        // mean of A and B in the middle, then the means of that with A and with B.
        {0, 4, {a, RGB(150, 25, 12), RGB(100, 50, 25), RGB(50, 75, 37), b}},
        // through a middle image M = B: A, mix, M, mix.
        {1, 2, {a, RGB(100, 50, 25), b, RGB(100, 50, 25)}},
        // the channel maximum in the middle, means at its sides.
        {2, 4, {a, RGB(200, 50, 25), RGB(200, 100, 50), RGB(100, 100, 50), b}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        CVxScreenDoc doc;
        FillDoc(doc, {a, b});
        CAnimationEffectDlg dlg(40, 40, doc, {&doc});
        m_boxes->Queue(IDOK);
        dlg.OnModeClicked(CAnimationEffectDlg::MODE_BLEND);
        dlg.OnBlendChanged(c.item);
        // Checked before the second image is chosen: the mode alone decides which box is open.
        for (int i = 1; i < CAnimationEffectDlg::kSlots; ++i)
            EXPECT_EQ(dlg.SlotEnabled(i), i == c.pickSlot) << i;
        dlg.OnFrameBoxChanged(c.pickSlot, 2);  // "New Data-2" is B
        std::vector<COLORREF> got;
        for (const CLeadBitmap& f : dlg.PreviewFrames())
            got.push_back(Centre(f));
        // Comparing the whole vectors also checks the number of frames, which is 4 for item 1 and
        // 5 for the others.
        EXPECT_EQ(got, c.frames);
    }
}

TEST_F(AnimationDialogTest, CancelOfTheModeQuestionKeepsPickMode)
{
    CVxScreenDoc doc;
    FillDoc(doc, {RGB(1, 1, 1), RGB(2, 2, 2)});
    CAnimationEffectDlg dlg(40, 40, doc, {&doc});
    m_boxes->Queue(IDCANCEL);
    auto* rotate = FindControl<QRadioButton>(&dlg, CAnimationEffectDlg::IDC_MODE_ROTATE);
    ASSERT_NE(rotate, nullptr);
    // A real click is used instead of OnModeClicked, because it ticks the rotate button before the
    // question is asked. Cancel then has to restore the earlier button, which the checks below
    // look at.
    rotate->click();
    EXPECT_EQ(m_boxes->Texts(), (std::vector<std::string>{"Do you want to change the effect type?\n"
                                                          "The current effect setting will be canceled."}));
    EXPECT_EQ(dlg.Mode(), CAnimationEffectDlg::MODE_PICK);
    EXPECT_TRUE(FindControl<QRadioButton>(&dlg, CAnimationEffectDlg::IDC_MODE_PICK)->isChecked());
    EXPECT_FALSE(rotate->isChecked());
    EXPECT_FALSE(FindControl(&dlg, CAnimationEffectDlg::IDC_ROTATION)->isEnabled());
    // The two picked images survive the cancelled change.
    EXPECT_EQ(dlg.PreviewFrames().size(), 2u);
}

TEST_F(AnimationDialogTest, SliderPositionTimesTwoHundredIsTheDelay)
{
    CVxScreenDoc doc;
    FillDoc(doc, {RGB(1, 1, 1)});
    CAnimationEffectDlg dlg(40, 40, doc, {&doc});
    // 1000 ms from SetUp divided by 200 puts the slider at 5.
    EXPECT_EQ(FindControl<QSlider>(&dlg, CAnimationEffectDlg::IDC_SPEED)->value(), 5);  // the initial 1000 ms
    for (const auto& [position, delay] : std::vector<std::pair<int, int>>{{5, 1000}, {1, 200}, {15, 3000}}) {
        dlg.OnSpeedReleased(position);
        EXPECT_EQ(dlg.FrameDelay(), delay) << position;
    }
}

TEST_F(AnimationDialogTest, EmptySlotBetweenFilledOnesIsSkipped)
{
    CVxScreenDoc doc;
    FillDoc(doc, {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)});
    CAnimationEffectDlg dlg(40, 40, doc, {&doc});
    // Entry 0 empties every slot but the first, which keeps its image as the fitting test shows.
    dlg.OnFrameBoxChanged(1, 0);  // no image in the second slot
    dlg.OnOK();
    std::vector<COLORREF> got;
    for (const CLeadBitmap& img : TheNewDocumentSource().Images())
        got.push_back(Centre(img));
    // The gap closes up and the order is kept: red comes first, then blue, with no blank frame
    // between them.
    EXPECT_EQ(got, (std::vector<COLORREF>{RGB(255, 0, 0), RGB(0, 0, 255)}));
}

TEST_F(AnimationDialogTest, GeneratedAnimationSavedAsGifIsReadBackByOtherTools)
{
    // A missing tool fails the test instead of skipping it, so the check by other programs cannot
    // drop out unnoticed.
    ASSERT_EQ(std::system("command -v gifsicle >/dev/null 2>&1"), 0) << "gifsicle is missing: run scripts/setup";
    ASSERT_EQ(std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1"), 0)
        << "python3-pil is missing: run scripts/setup";
    CVxScreenDoc doc;
    FillDoc(doc, {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)});
    CAnimationEffectDlg dlg(40, 40, doc, {&doc});
    // Position 3 times 200 gives the delay that both tools must report below.
    dlg.OnSpeedReleased(3);  // 600 ms
    FindControl<QSpinBox>(&dlg, CAnimationEffectDlg::IDC_REPEAT)->setValue(5);
    dlg.OnOK();
    TheNewDocumentMode() = NEWDOC_SOURCE;
    CVxScreenDoc generated;
    ASSERT_TRUE(generated.OnNewDocument(40, 40));
    // The generated document needs its format set before saving, so that the animation is written
    // as a GIF.
    generated.SetFormat(FILE_GIF);
    const std::string path = m_root + "/anim.gif";
    ASSERT_TRUE(generated.OnSaveDocument(path));
    const std::string info = vxtest::CaptureOutput("gifsicle --info " + path);
    EXPECT_NE(info.find("3 images"), std::string::npos) << info;
    EXPECT_NE(info.find("loop count 5"), std::string::npos) << info;
    // GIF stores delays in hundredths of a second, so 600 ms is kept exactly as 60 and shown as
    // 0.60s.
    EXPECT_NE(info.find("delay 0.60s"), std::string::npos) << info;
    // The script prints the frame count, the duration of each frame in milliseconds and the loop
    // count. Error output is merged in, so a Python failure appears in the comparison below.
    const std::string pil = vxtest::CaptureOutput(
        "/usr/bin/python3 -c 'import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1])\nd=[]\n"
        "for i in range(im.n_frames):\n im.seek(i); d.append(im.info.get(\"duration\"))\n"
        "print(im.n_frames, d, im.info.get(\"loop\"))' " +
        path + " 2>&1");
    EXPECT_EQ(pil, "3 [600, 600, 600] 5\n");
}

TEST_F(AnimationDialogTest, ScreenshotInBlendMode)
{
    // Text is part of the compared image, so the result depends on the font.
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    const QFont old = QApplication::font();
    QApplication::setFont(vxtest::FixedFont());
    {
        // The inner scope destroys the dialog and documents before the application's old font is
        // put back.
        CVxScreenDoc doc;
        FillDoc(doc, {RGB(230, 60, 60), RGB(60, 90, 230)}, 48, 64);
        CLeadBitmap art(48, 64, 24, RGB(230, 60, 60));
        for (int y = 10; y < 40; ++y)
            for (int x = 10; x < 38; ++x)
                art.SetPixel(x, y, RGB(250, 220, 40));
        // Replaces the first frame with the one holding a yellow block, so the blended slots show
        // a shape and not just flat colours.
        doc.GetLead().SetBitmap(&art);
        CAnimationEffectDlg dlg(48, 64, doc, {&doc});
        m_boxes->Queue(IDOK);
        dlg.OnModeClicked(CAnimationEffectDlg::MODE_BLEND);
        // Slot 4 takes entry 2, the second frame, which fills in the other end of the blend before
        // the picture is taken.
        dlg.OnFrameBoxChanged(4, 2);
        vxtest::ExpectMatchesReference(dlg.grab().toImage(), "dialog_528_mode2.png");
    }
    QApplication::setFont(old);
}

} // namespace animationtest
