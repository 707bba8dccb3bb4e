// Writes the main window's toolbar pictures into the folder given on the command line.
#include "mailwindow/MailToolbarArt.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <cstdio>

// Draws the toolbar pictures and saves each as a BMP under its fixed name. All are drawn before
// the first is saved; the first failed save ends the run with 1 and leaves the files already
// written. A wrong argument count gives 2.
int main(int argc, char* argv[])
{
    // Has to exist before the first QPixmap is drawn.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const struct {
        QPixmap picture;
        const char* name;
    } files[] = {
        {mailwindow::DrawMailToolbarStrip(mailwindow::kMailStripNormal), "ToolbarBtnNormal.bmp"},
        {mailwindow::DrawMailToolbarStrip(mailwindow::kMailStripHot), "ToolbarBtnHot.bmp"},
        {mailwindow::DrawMailToolbarStrip(mailwindow::kMailStripDisabled), "ToolbarBtnDisable.bmp"},
        {mailwindow::DrawMailToolbarPicture(0), "ToolbarBkgnd.bmp"},
        {mailwindow::DrawMailToolbarPicture(1), "ToolbarLogoNormal.bmp"},
        {mailwindow::DrawMailToolbarPicture(2), "ToolbarLogoHot.bmp"},
        {mailwindow::DrawMailToolbarPicture(3), "ToolbarLogoPushed.bmp"},
    };
    for (const auto& f : files) {
        // RGB888 has no alpha channel, so only three colour bytes a pixel reach the BMP.
        const QImage image = f.picture.toImage().convertToFormat(QImage::Format_RGB888);
        if (!image.save(folder + QLatin1Char('/') + QLatin1String(f.name), "BMP")) {
            std::fprintf(stderr, "cannot write %s\n", f.name);
            return 1;
        }
    }
    return 0;
}
