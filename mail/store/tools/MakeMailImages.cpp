// Writes the folder images and the mail lists' row icons into the folder given on the
// command line (they ship in data/Mail/).
#include "mailstore/MailStoreArt.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <cstdio>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const struct {
        QImage image;
        const char* name;
    } strips[] = {{mailart::DrawFolderImages(), mailart::kFolderImagesFile},
                  {mailart::DrawRowIcons(), mailart::kRowIconsFile}};
    for (const auto& s : strips) {
        if (!s.image.convertToFormat(QImage::Format_RGB888).save(folder + QLatin1Char('/') + QLatin1String(s.name), "BMP")) {
            std::fprintf(stderr, "cannot write %s\n", s.name);
            return 1;
        }
    }
    return 0;
}
