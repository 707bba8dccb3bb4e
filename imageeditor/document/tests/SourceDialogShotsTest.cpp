// Pictures of the trim dialog and the scanner list, compared with the references in tests/data.
#include "screendoc/ScreenSources.h"

#include "vxdll/ImagePrep.h"

#include "vxtest/Screenshot.h"

#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace {

TEST(SourceDialogScreenshots, TrimAndScannerList)
{
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    const QFont old = QApplication::font();
    QApplication::setFont(vxtest::FixedFont());
    {
        // A 320 x 240 picture (colour bands and a frame) cropped for a 128 x 128 display.
        CLeadBitmap image(320, 240, 24);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                image.SetPixel(x, y, x < 4 || y < 4 || x >= 316 || y >= 236
                                         ? RGB(0, 0, 0)
                                         : RGB(x * 255 / 319, y * 255 / 239, (x / 40) % 2 ? 200 : 60));
        CTrimImageDlg trim(image, 128, 128);
        vxtest::ExpectMatchesReference(trim.grab().toImage(), "dialog_trim.png");

        const std::vector<vxscan::Device> devices = {
            {"test:0", "Noname frontend-tester virtual device (test:0)"},
            {"test:1", "Noname frontend-tester virtual device (test:1)"},
        };
        vxscan::CScannerSelectDlg list(devices, "test:1");
        vxtest::ExpectMatchesReference(list.grab().toImage(), "dialog_scanner_list.png");
    }
    QApplication::setFont(old);
}

} // namespace
