// Writes the toolbar bitmaps into a folder: MakeToolbarBitmaps <folder>.
#include "ringtone/RingtoneMenus.h"

#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cstdio>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const char* names[] = {"ToolbarBtnNormal.bmp", "ToolbarBtnHot.bmp", "ToolbarBtnDisable.bmp", "ToolbarBkgnd.bmp",
                           "ToolbarLogoNormal.bmp", "ToolbarLogoHot.bmp", "ToolbarLogoPushed.bmp"};
    // BMP has no transparency: magenta marks what the toolbar does not draw.
    const QColor mask(255, 0, 255);
    for (int i = 0; i < 7; ++i) {
        const QPixmap pm = rtmenu::DrawToolbarPicture(i);
        QImage img(pm.size(), QImage::Format_RGB32);
        img.fill(i == 3 ? QColor(Qt::white) : mask);
        {
            QPainter p(&img);
            p.drawPixmap(0, 0, pm);
        }
        const QImage src_image = pm.toImage();
        if (i != 3)  // no half-transparent edges: they would blend with the mask colour
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QRgb src = src_image.pixel(x, y);
                    if (qAlpha(src) > 0 && qAlpha(src) < 128)
                        img.setPixel(x, y, qRgb(255, 0, 255));
                }
        if (!img.save(dir.filePath(QString::fromLatin1(names[i])), "BMP")) {
            std::fprintf(stderr, "cannot write %s\n", names[i]);
            return 1;
        }
    }
    return 0;
}
