/*
 * Checks how CVxCtrlUtil::SetupImageList turns a strip of equally wide pictures into icons: where
 * it cuts, which pixels become see-through, and when it returns no icons at all.
 */
#include "vxext/VxCtrlUtil.h"

#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

namespace {

// QPixmap needs a running application object. QApplication keeps references to argc and argv, so
// both are static, and the object is left alive for later tests.
void CtrlUtilTestApp()
{
    static int argc = 1;
    static char name[] = "vxext_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

TEST(VxCtrlUtil, SetupImageListCutsTheStripAndMasksOneColour)
{
    CtrlUtilTestApp();
    constexpr QRgb magenta = 0xFFFF00FF;
    // Ten pixels wide, three images: each 3 wide, the tenth column left over.
    QImage strip(10, 2, QImage::Format_RGB32);
    strip.fill(magenta);
    strip.setPixel(0, 0, qRgb(10, 20, 30));
    strip.setPixel(4, 1, qRgb(254, 0, 255));  // near the mask colour: stays
    strip.setPixel(8, 0, qRgb(0, 0, 0));

    const std::vector<QIcon> images = CVxCtrlUtil::SetupImageList(strip, 3, magenta);
    ASSERT_EQ(images.size(), 3u);
    // Strip column x lands in image x / 3 at column x % 3: the pixel set at (4, 1) is checked as
    // image 1, x 1, y 1.
    const struct {
        int image, x, y;
        QRgb pixel;  // ARGB; 0 is see-through
    } cases[] = {
        {0, 0, 0, 0xFF0A141E}, {0, 1, 0, 0}, {1, 1, 1, 0xFFFE00FF}, {1, 0, 0, 0}, {2, 2, 0, 0xFF000000}, {2, 2, 1, 0},
    };
    for (const auto& c : cases) {
        const QImage image = images[size_t(c.image)].pixmap(QSize(3, 2)).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(3, 2)) << c.image;
        EXPECT_EQ(image.pixel(c.x, c.y), c.pixel) << c.image << " " << c.x << "," << c.y;
    }

    EXPECT_TRUE(CVxCtrlUtil::SetupImageList(QImage(), 3, magenta).empty());
    EXPECT_TRUE(CVxCtrlUtil::SetupImageList(strip, 0, magenta).empty());
    // Width 11 exceeds the 10-pixel strip, so not even one image fits.
    EXPECT_TRUE(CVxCtrlUtil::SetupImageList(strip, 11, magenta).empty());
}

} // namespace
