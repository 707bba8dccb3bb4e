#pragma once
// Control helpers of the class library.

#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtGui/QImage>

#include <vector>

class CVxCtrlUtil {
public:
    // Cuts a horizontal strip into count images of equal width (strip width / count, the
    // strip's height); pixels of maskColour become transparent. Empty for a null strip, a
    // count below 1 or a strip narrower than count pixels.
    static std::vector<QIcon> SetupImageList(const QImage& strip, int count, QRgb maskColour);
};
