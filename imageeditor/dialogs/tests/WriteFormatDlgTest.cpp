// The write format and compression dialog: preselection, enabled controls, the JPEG-only
// layout, the size estimate and its depths.
#include "screendialogs/WriteFormatDlg.h"

#include "vxtest/Screenshot.h"

#include "imaging/Lead.h"
#include "ui/ControlId.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSlider>

namespace {

// Fills the image with a colour gradient plus noise, so that compression has real work to do and
// sizes react to the quality. The generator starts from a fixed seed and relies on unsigned
// wraparound, so each run gives the same pixels.
void FillNoisy(CMyLead& lead, int w, int h)
{
    CLeadBitmap bmp(w, h);
    unsigned v = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            v = v * 1103515245u + 12345u;
            bmp.SetPixel(x, y, RGB(x * 4 + (v >> 28), y * 3 + ((v >> 20) & 15), (v >> 8) & 0xFF));
        }
    lead.SetBitmap(&bmp);
}

// Finds a control by its id among the children of type T, at any depth, and returns null if there
// is none. T must fit the control; QWidget matches any kind.
template <class T>
T* Child(QWidget* dlg, int id)
{
    for (T* w : dlg->findChildren<T*>())
        if (GetControlId(w) == id)
            return w;
    return nullptr;
}

TEST(WriteFormatDlg, PreselectionAndEnabledControls)
{
    struct Row {
        bool png, jpeg, gif, bmp;
        int format;
    };
    // The first permitted format in the order PNG, JPEG, GIF, BMP is preselected. The last row
    // leaves a gap at JPEG and must still give PNG.
    const Row rows[] = {
        {true, true, true, true, FILE_PNG}, {false, true, true, true, FILE_JPEG}, {false, false, true, true, FILE_GIF},
        {false, false, false, true, FILE_BMP}, {true, false, true, true, FILE_PNG},
    };
    CMyLead image;
    FillNoisy(image, 20, 20);
    for (const Row& r : rows) {
        CWriteFormatDlg dlg(image, r.png, r.jpeg, r.gif, r.bmp, 24);
        EXPECT_EQ(dlg.Format(), r.format);
        EXPECT_TRUE(dlg.Radio(r.format)->isChecked());
        EXPECT_EQ(dlg.Radio(FILE_PNG)->isEnabled(), r.png);
        EXPECT_EQ(dlg.Radio(FILE_JPEG)->isEnabled(), r.jpeg);
        EXPECT_EQ(dlg.Radio(FILE_GIF)->isEnabled(), r.gif);
        EXPECT_EQ(dlg.Radio(FILE_BMP)->isEnabled(), r.bmp);
        // The slider follows the selected format, not the permitted ones: in the first row JPEG is
        // permitted, but PNG is selected and the slider stays disabled.
        EXPECT_EQ(dlg.QualitySlider()->isEnabled(), r.format == FILE_JPEG);
        EXPECT_EQ(Child<QLabel>(&dlg, CWriteFormatDlg::IDC_LOW_LABEL)->isEnabled(), r.format == FILE_JPEG);
        EXPECT_EQ(dlg.QualitySlider()->minimum(), 2);
        EXPECT_EQ(dlg.QualitySlider()->maximum(), 255);
        EXPECT_EQ(dlg.QualitySlider()->value(), 25);
    }
}

TEST(WriteFormatDlg, JpegOnlyLayoutIsShorter)
{
    CMyLead image;
    FillNoisy(image, 20, 20);
    CWriteFormatDlg all(image, true, true, true, true, 24);
    CWriteFormatDlg jpeg(image, false, true, false, false, 24);
    // isVisible() is false for any child of a window that is not shown, so both dialogs must be
    // shown before the checks below mean anything.
    all.show();
    jpeg.show();
    EXPECT_EQ(jpeg.windowTitle(), QStringLiteral("Set Jpg Compression Ratio"));
    EXPECT_EQ(all.windowTitle(), QStringLiteral("Write Image Format & Compression Setting"));
    EXPECT_FALSE(Child<QGroupBox>(&jpeg, CWriteFormatDlg::IDC_FORMAT_GROUP)->isVisible());
    EXPECT_FALSE(jpeg.Radio(FILE_PNG)->isVisible());
    EXPECT_TRUE(Child<QLabel>(&jpeg, CWriteFormatDlg::IDC_NOTE)->isVisible());
    EXPECT_FALSE(Child<QLabel>(&all, CWriteFormatDlg::IDC_NOTE)->isVisible());
    EXPECT_LT(jpeg.height(), all.height());
    // The compression group sits one margin below the top; nothing overlaps the note.
    const QWidget* group = Child<QGroupBox>(&jpeg, CWriteFormatDlg::IDC_JPG_GROUP);
    const QWidget* margin = Child<QLabel>(&jpeg, CWriteFormatDlg::IDC_MARGIN);
    EXPECT_EQ(group->y(), margin->height());
    const QWidget* note = Child<QLabel>(&jpeg, CWriteFormatDlg::IDC_NOTE);
    const QWidget* sizeGroup = Child<QGroupBox>(&jpeg, CWriteFormatDlg::IDC_SIZE_GROUP);
    const QWidget* ok = Child<QWidget>(&jpeg, 1);
    EXPECT_LE(sizeGroup->geometry().bottom(), note->y());
    EXPECT_LE(note->geometry().bottom(), ok->y());
    // The effect sliders lie below the window's bottom: out of reach.
    EXPECT_GE(Child<QSlider>(&all, CWriteFormatDlg::IDC_CONTRAST)->y(), all.height());
    EXPECT_EQ(all.Contrast(), 0);
    EXPECT_EQ(all.Sharpen(), 0);
}

// The shown size is the size of the image written that way; PNG ignores the quality.
TEST(WriteFormatDlg, SizeEstimate)
{
    CMyLead image;
    FillNoisy(image, 64, 48);
    CWriteFormatDlg dlg(image, true, true, true, true, 24);
    // Saves a separate copy in memory and returns its byte count, an independent figure to hold
    // the estimate against. It uses EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    auto sizeOf = [&](int format, int bits, int quality) {
        CMyLead copy;
        copy.SetBitmap(image.Bitmap());
        std::vector<uint8_t> bytes;
        EXPECT_EQ(copy.SaveMemory(&bytes, format, bits, quality), IMG_SUCCESS);
        return static_cast<long long>(bytes.size());
    };
    QLineEdit* shown = Child<QLineEdit>(&dlg, CWriteFormatDlg::IDC_SIZE);
    EXPECT_EQ(dlg.EstimatedSize(), sizeOf(FILE_PNG, 24, 0));
    dlg.QualitySlider()->setValue(200);
    EXPECT_EQ(dlg.EstimatedSize(), sizeOf(FILE_PNG, 24, 0));
    // click() acts like the user and emits clicked(), which setChecked() would not.
    dlg.Radio(FILE_JPEG)->click();
    EXPECT_EQ(dlg.Format(), FILE_JPEG);
    EXPECT_EQ(dlg.EstimatedSize(), sizeOf(FILE_JPEG, 24, 200));
    const long long at200 = dlg.EstimatedSize();
    dlg.QualitySlider()->setValue(2);
    EXPECT_EQ(dlg.Quality(), 2);
    // A lower value means less compression: 2 must give a larger file than 200.
    EXPECT_GT(dlg.EstimatedSize(), at200);
    EXPECT_EQ(shown->text().toLongLong(), dlg.EstimatedSize());
    dlg.Radio(FILE_GIF)->click();
    // The dialog was built for 24 bits, yet GIF is estimated at 8, the most that format holds.
    EXPECT_EQ(dlg.EstimatedSize(), sizeOf(FILE_GIF, 8, 2));

    struct Row {
        int format, bits, depth;
    };
    // The depth is raised to the next one the format offers. BMP turns 12 into 16, 5 into 8 and 17
    // into 24; PNG has no step at 16 here, so 12 becomes 24. GIF is capped at 8, and JPEG gives 24
    // even for 8.
    const Row rows[] = {{FILE_GIF, 24, 8}, {FILE_GIF, 4, 4}, {FILE_BMP, 12, 16}, {FILE_BMP, 1, 1}, {FILE_BMP, 5, 8},
                        {FILE_BMP, 17, 24}, {FILE_PNG, 12, 24}, {FILE_PNG, 3, 4}, {FILE_JPEG, 8, 24}};
    for (const Row& r : rows)
        EXPECT_EQ(CWriteFormatDlg::EstimateDepth(r.format, r.bits), r.depth) << r.format << "/" << r.bits;
}

TEST(WriteFormatDlg, WithoutAnImageShowsZero)
{
    // No bitmap is set, so there is nothing to save; the estimate must be 0 and the field must
    // show "0" rather than stay blank.
    CMyLead empty;
    CWriteFormatDlg dlg(empty, true, false, false, false, 24);
    EXPECT_EQ(dlg.EstimatedSize(), 0);
    EXPECT_EQ(Child<QLineEdit>(&dlg, CWriteFormatDlg::IDC_SIZE)->text(), QStringLiteral("0"));
}

TEST(WriteFormatDlgScreenshots, BothLayouts)
{
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    const QFont old = QApplication::font();
    // Set before the dialogs are built, because their layout depends on the font. The block
    // destroys them before the old font returns.
    QApplication::setFont(vxtest::FixedFont());
    {
        CMyLead image;
    FillNoisy(image, 64, 48);
        CWriteFormatDlg all(image, true, true, true, true, 24);
        vxtest::ExpectMatchesReference(all.grab().toImage(), "dialog_229.png");
        CWriteFormatDlg jpeg(image, false, true, false, false, 24);
        vxtest::ExpectMatchesReference(jpeg.grab().toImage(), "dialog_229_jpeg.png");
    }
    QApplication::setFont(old);
}

}  // namespace
