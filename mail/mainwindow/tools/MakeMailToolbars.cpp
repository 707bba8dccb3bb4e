// Writes the toolbar pictures of the main window and the message window into the folder given
// on the command line.
#include "mailwindow/DetailToolbarArt.h"
#include "mailwindow/MailToolbarArt.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <cstdio>

// Draws fourteen pictures, each paired in one table with its file name, and then saves them in
// turn as BMP files. All the drawing is done before the first save. The status is 2 for a wrong
// argument count, 1 for a failed save and 0 otherwise. A failed save ends the run at once, so
// files saved earlier stay in the folder and later ones are not written.
int main(int argc, char* argv[])
{
    // Comes before the table because a QPixmap needs a living QGuiApplication. It also takes Qt's
    // own options out of argc, so the count below sees only what is left.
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
        {mailwindow::DrawDetailToolbarStrip(mailwindow::kDetailStripNormal), "DetailToolbarBtnNormal.bmp"},
        {mailwindow::DrawDetailToolbarStrip(mailwindow::kDetailStripHot), "DetailToolbarBtnHot.bmp"},
        {mailwindow::DrawDetailToolbarStrip(mailwindow::kDetailStripDisabled), "DetailToolbarBtnDisable.bmp"},
        {mailwindow::DrawDetailToolbarPicture(0), "DetailToolbarBkgnd.bmp"},
        {mailwindow::DrawDetailToolbarPicture(1), "DetailToolbarLogoNormal.bmp"},
        {mailwindow::DrawDetailToolbarPicture(2), "DetailToolbarLogoHot.bmp"},
        {mailwindow::DrawDetailToolbarPicture(3), "DetailToolbarLogoPushed.bmp"},
    };
    for (const auto& f : files) {
        // RGB888 has no alpha channel, so no transparency reaches the file.
        const QImage image = f.picture.toImage().convertToFormat(QImage::Format_RGB888);
        if (!image.save(folder + QLatin1Char('/') + QLatin1String(f.name), "BMP")) {
            std::fprintf(stderr, "cannot write %s\n", f.name);
            return 1;
        }
    }
    return 0;
}
