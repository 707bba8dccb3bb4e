// Writes the image editor's toolbar strips into the folder given on the command line.
#include "screenmain/ScreenArt.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <cstdio>

// Draws each of four bars in three states and saves the twelve strips as BMP files, stopping at
// the first failed save. Exits with 0 when all are written, 1 after a failed save, 2 for wrong
// arguments.
int main(int argc, char* argv[])
{
    // Comes before the argument check because Qt removes its own options from argc and argv.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int bar = 0; bar < 4; ++bar)
        for (int state = 0; state < 3; ++state) {
            const auto b = screenart::Bar(bar);
            const auto s = screenart::State(state);
            // RGB888 has no alpha channel, so the BMP gets 24 bits per pixel.
            const QImage image = screenart::DrawStrip(b, s).toImage().convertToFormat(QImage::Format_RGB888);
            const QString name = QString::fromStdString(screenart::StripFileName(b, s));
            // The folder must already exist: save does not create it.
            if (!image.save(folder + QLatin1Char('/') + name, "BMP")) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
                return 1;
            }
        }
    return 0;
}
