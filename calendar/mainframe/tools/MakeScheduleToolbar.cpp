// Writes the calendar toolbar's three strips into the folder given on the command line.
#include "calendarmain/ScheduleArt.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <cstdio>

// Draws one toolbar image per button state and saves it as a 24-bit BMP, stopping at the first
// failed write with exit code 1.
int main(int argc, char* argv[])
{
    // Must come before the argument check: Qt removes its own options, such as -platform
    // offscreen, from argc and argv here, so only the folder is left to count.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const struct {
        schedart::ButtonState state;
        const char* name;
    } strips[] = {{schedart::normalState, "ToolbarBtnNormal.bmp"},
                  {schedart::hotState, "ToolbarBtnHot.bmp"},
                  {schedart::disabledState, "ToolbarBtnDisable.bmp"}};
    for (const auto& s : strips) {
        const QImage image = schedart::DrawToolbarStrip(s.state).toImage().convertToFormat(QImage::Format_RGB888);
        if (!image.save(folder + QLatin1Char('/') + QLatin1String(s.name), "BMP")) {
            std::fprintf(stderr, "cannot write %s\n", s.name);
            return 1;
        }
    }
    return 0;
}
