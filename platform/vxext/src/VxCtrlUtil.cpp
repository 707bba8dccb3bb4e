/*
 * Cuts a horizontal strip of pictures into icons of equal width, with the mask colour made
 * transparent.
 */
#include "vxext/VxCtrlUtil.h"

#include <QtGui/QPixmap>

std::vector<QIcon> CVxCtrlUtil::SetupImageList(const QImage& strip, int count, QRgb maskColour)
{
    std::vector<QIcon> images;
    if (strip.isNull() || count < 1 || strip.width() < count)
        return images;
    // Whole pixels only: a strip 50 wide with 3 images gives 16 each, and the last 2 columns are
    // unused.
    const int width = strip.width() / count;
    QImage argb = strip.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        // The comparison ignores alpha.
        auto* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (maskColour & 0xFFFFFF))
                line[x] = 0;
    }
    images.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        images.emplace_back(QPixmap::fromImage(argb.copy(i * width, 0, width, argb.height())));
    return images;
}
