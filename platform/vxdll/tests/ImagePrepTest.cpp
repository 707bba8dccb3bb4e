// Preparing an image for a phone's display: the centre crop, the fitting with its depth
// reduction and the trim dialog. Results are read back with Qt's PNG reader.
#include "vxdll/ImagePrep.h"

#include "imaging/Lead.h"

#include <QtGui/QImage>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <set>

namespace {

QApplication& PrepTestApp()
{
    static int argc = 1;
    static char name[] = "vxdll_tests";
    static char* argv[] = {name, nullptr};
    // Reuses an application that another test in the same program has made, since Qt allows only
    // one at a time.
    if (!QApplication::instance())
        new QApplication(argc, argv);
    return *qApp;
}

// Bands of red, green and blue across (vertical) or down (horizontal) the picture, as a PNG.
std::vector<uint8_t> BandsPng(int w, int h, bool across)
{
    CLeadBitmap bmp(w, h);
    const COLORREF bands[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    // Integer division picks the band: with w = 300, x = 99 gives 0, x = 100 gives 1 and x = 299
    // gives 2, so the index never passes 2.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp.SetPixel(x, y, bands[across ? x * 3 / w : y * 3 / h]);
    CMyLead lead;
    lead.SetBitmap(&bmp);
    std::vector<uint8_t> png;
    lead.SaveMemory(&png, FILE_PNG, 24, 0);
    return png;
}

QImage ReadPrepPng(const std::vector<uint8_t>& png)
{
    return QImage::fromData(png.data(), int(png.size()), "PNG");
}

// Alpha is forced to opaque so that the values compare equal to those made by qRgb.
std::set<QRgb> PrepColours(const QImage& img)
{
    std::set<QRgb> colours;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            colours.insert(img.pixel(x, y) | 0xFF000000u);
    return colours;
}

TEST(ImagePrep, CentreCropKeepsTheDisplayAspect)
{
    // The crop is the largest centred rectangle of the display's aspect. For 200 x 100 on a square
    // it is 100 wide at x = (200 - 100) / 2 = 50. For 100 x 300 on 120 x 160 it is 100 * 160 / 120
    // = 133 high, at y = (300 - 133) / 2 = 83, both rounded down. A zero side gives an empty
    // rectangle.
    struct Row {
        int iw, ih, dw, dh;
        QRect want;
    } rows[] = {
        {200, 100, 128, 128, QRect(50, 0, 100, 100)},  // wider than the display
        {100, 300, 120, 160, QRect(0, 83, 100, 133)},  // taller
        {64, 48, 128, 96, QRect(0, 0, 64, 48)},        // same aspect
        {0, 10, 10, 10, QRect()},
        {10, 10, 0, 10, QRect()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.iw << "x" << r.ih << " on " << r.dw << "x" << r.dh);
        EXPECT_EQ(VxuCentreCrop(r.iw, r.ih, r.dw, r.dh), r.want);
    }
}

TEST(ImagePrep, CookCoversTheDisplayWithTheCentre)
{
    PrepTestApp();
    // Each centre crop falls inside the green band: 300 x 100 on a square keeps columns 100 to
    // 199, 100 x 300 on 64 x 32 keeps rows 125 to 174, and 30 x 10 keeps columns 10 to 19, which
    // are then enlarged. A crop that is off, or scaling that blends in a neighbour, adds a second
    // colour.
    struct Row {
        int w, h;
        bool across;
        int dw, dh;
    } rows[] = {{300, 100, true, 64, 64}, {100, 300, false, 64, 32}, {30, 10, true, 120, 120}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.w << "x" << r.h);
        const QImage out = ReadPrepPng(VxuCookImageData(6, BandsPng(r.w, r.h, r.across), r.dw, r.dh, 24));
        ASSERT_FALSE(out.isNull());
        EXPECT_EQ(out.size(), QSize(r.dw, r.dh));
        EXPECT_EQ(PrepColours(out), std::set<QRgb>{qRgb(0, 255, 0)});  // the middle band only
    }
}

TEST(ImagePrep, CookReducesToTheUsableDepthWithDithering)
{
    PrepTestApp();
    // A grey ramp left to right.
    CLeadBitmap ramp(256, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 256; ++x)
            ramp.SetPixel(x, y, RGB(x, x, x));
    CMyLead lead;
    lead.SetBitmap(&ramp);
    std::vector<uint8_t> png;
    ASSERT_EQ(lead.SaveMemory(&png, FILE_PNG, 24, 0), 0);
    for (int depth : {1, 4, 8}) {
        SCOPED_TRACE(depth);
        const QImage out = ReadPrepPng(VxuCookImageData(6, png, 256, 32, depth));
        ASSERT_FALSE(out.isNull());
        // The limits are 2, 16 and 256 colours; the ramp has 256 greys, so depths 1 and 4 pass
        // only if colours are really reduced.
        EXPECT_LE(PrepColours(out).size(), size_t(1) << depth);
        EXPECT_LE(out.depth(), 8);  // a palette file
    }
    // One bit: the middle of the ramp mixes black and white within a column (dithered).
    const QImage mono = ReadPrepPng(VxuCookImageData(6, png, 256, 32, 1));
    ASSERT_FALSE(mono.isNull());
    // In the source, column 128 is one grey from top to bottom. A plain threshold would make it
    // all black or all white, so two colours in it show dithering.
    std::set<QRgb> column;
    for (int y = 0; y < 32; ++y)
        column.insert(mono.pixel(128, y) | 0xFF000000u);
    EXPECT_EQ(column.size(), 2u);
}

TEST(ImagePrep, CookRefusesWhatItCannotMake)
{
    PrepTestApp();
    const std::vector<uint8_t> png = BandsPng(30, 10, true);
    // Refusals in turn: no display width, no colour depth, bytes that are no image, and no bytes.
    // Each must give an empty result.
    EXPECT_TRUE(VxuCookImageData(6, png, 0, 10, 24).empty());
    EXPECT_TRUE(VxuCookImageData(6, png, 10, 10, 0).empty());
    EXPECT_TRUE(VxuCookImageData(6, {'x', 'y'}, 10, 10, 24).empty());
    EXPECT_TRUE(VxuCookImageData(6, {}, 10, 10, 24).empty());
}

// The script is shared by all trim dialogs and captures locals of the test, so it is cleared on
// every way out, including an early return from a failed ASSERT.
struct TrimScriptGuard {
    ~TrimScriptGuard() { CTrimImageDlg::SetScript(nullptr); }
};

TEST(ImagePrep, TrimGivesTheChosenCropAtTheDisplaySize)
{
    PrepTestApp();
    TrimScriptGuard guard;
    // 300 x 100: red, green, blue thirds; the display is square.
    const std::vector<uint8_t> png = BandsPng(300, 100, true);
    // The square display forces a square crop. In the 300 x 100 picture x = 250 is pulled back to
    // 300 - 100 = 200. A width of 500 is held to 100, as a larger square would be higher than the
    // picture. For 40 x 5 the width decides and the height becomes 40.
    struct Row {
        QRect asked;
        QRect kept;  // after the dialog's bounds and aspect
        QRgb colour;
    } rows[] = {
        {QRect(0, 0, 100, 100), QRect(0, 0, 100, 100), qRgb(255, 0, 0)},
        {QRect(250, 0, 100, 100), QRect(200, 0, 100, 100), qRgb(0, 0, 255)},  // moved inside
        {QRect(100, 0, 500, 20), QRect(100, 0, 100, 100), qRgb(0, 255, 0)},   // width held, aspect kept
        {QRect(110, 10, 40, 5), QRect(110, 10, 40, 40), qRgb(0, 255, 0)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.asked.x() << "," << r.asked.y() << " " << r.asked.width());
        QRect initial, kept;
        // Answers for the user while VxuTrimImageData runs; returning true accepts the crop. The
        // captured rectangles are read only after that call.
        CTrimImageDlg::SetScript([&](CTrimImageDlg& dlg) {
            initial = dlg.Crop();
            dlg.SetCrop(r.asked);
            // Read back because SetCrop adjusts what it is given.
            kept = dlg.Crop();
            return true;
        });
        const QImage out = ReadPrepPng(VxuTrimImageData(png, 40, 40));
        // The dialog starts from the centre crop: 100 wide at x = (300 - 100) / 2 = 100.
        EXPECT_EQ(initial, QRect(100, 0, 100, 100));
        EXPECT_EQ(kept, r.kept);
        ASSERT_FALSE(out.isNull());
        EXPECT_EQ(out.size(), QSize(40, 40));
        EXPECT_EQ(PrepColours(out), std::set<QRgb>{r.colour});
    }
}

// Every pixel of the kept rectangle arrives at its place: the source's pixels differ from
// each other, and the display is the crop's size, so nothing is scaled.
TEST(ImagePrep, TrimKeepsExactlyTheChosenRectangle)
{
    PrepTestApp();
    TrimScriptGuard guard;
    constexpr int kW = 120, kH = 80;
    CLeadBitmap source(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            source.SetPixel(x, y, RGB(x, y, (x * 7 + y * 3) & 0xFF));
    CMyLead lead;
    ASSERT_EQ(lead.SetBitmap(&source), 0);
    std::vector<uint8_t> png;
    ASSERT_EQ(lead.SaveMemory(&png, FILE_PNG, 24, 0), 0);
    // The display is 40 x 30, so the last possible corner is (120 - 40, 80 - 30) = (80, 50), where
    // (100, 60) ends up. For the row at (-5, -3) the height becomes 40 * 30 / 40 = 30 and the
    // corner moves to (0, 0).
    struct Row {
        QRect asked;
        QRect kept;
    } rows[] = {
        {QRect(10, 7, 40, 30), QRect(10, 7, 40, 30)},
        {QRect(0, 0, 40, 30), QRect(0, 0, 40, 30)},
        {QRect(80, 50, 40, 30), QRect(80, 50, 40, 30)},   // the last column and row
        {QRect(100, 60, 40, 30), QRect(80, 50, 40, 30)},  // moved inside
        {QRect(-5, -3, 40, 9), QRect(0, 0, 40, 30)},      // height follows the aspect
        {QRect(1, 1, 40, 30), QRect(1, 1, 40, 30)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.asked.x() << "," << r.asked.y());
        CTrimImageDlg::SetScript([&](CTrimImageDlg& dlg) {
            dlg.SetCrop(r.asked);
            EXPECT_EQ(dlg.Crop(), r.kept);
            return true;
        });
        const QImage out = ReadPrepPng(VxuTrimImageData(png, 40, 30));
        // Must stop here on a wrong size, since the loops below read pixels at fixed coordinates.
        ASSERT_EQ(out.size(), QSize(40, 30));
        // Counted so that a bad crop gives one failure instead of up to 1200.
        int wrong = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                // Output pixel (0, 0) comes from the corner of the kept rectangle, (10, 7) in the
                // first row.
                const COLORREF want = source.GetPixel(r.kept.x() + x, r.kept.y() + y);
                const QRgb got = out.pixel(x, y);
                wrong += qRed(got) != GetRValue(want) || qGreen(got) != GetGValue(want) || qBlue(got) != GetBValue(want);
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ImagePrep, TrimCancelOrUnreadableGivesNothing)
{
    PrepTestApp();
    TrimScriptGuard guard;
    int runs = 0;
    CTrimImageDlg::SetScript([&](CTrimImageDlg&) {
        ++runs;
        return false;
    });
    EXPECT_TRUE(VxuTrimImageData(BandsPng(30, 10, true), 10, 10).empty());
    // The cancelled call did reach the dialog, so its empty result comes from the refusal and not
    // from an earlier failure.
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(VxuTrimImageData({'x'}, 10, 10).empty());
    EXPECT_TRUE(VxuTrimImageData(BandsPng(30, 10, true), 0, 10).empty());
    // Still one run: unreadable bytes and a zero display width are turned away before a dialog
    // opens.
    EXPECT_EQ(runs, 1);
}

}  // namespace
