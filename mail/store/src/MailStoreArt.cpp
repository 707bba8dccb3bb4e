/*
 * Supplies the folder and mail row icons from an image file or, when that is missing or too small,
 * from drawings made here. The two loaders pass a file name, a cell count and a drawing function
 * to LoadStrip, which picks the source and has the strip turned into icons. Each drawing function
 * fills one horizontal strip of square cells; the shape helpers draw in coordinates local to a
 * cell, and InCell shifts and clips the painter for them. A cell's position is its icon's index,
 * so files and drawings must keep the same order.
 */
#include "mailstore/MailStoreArt.h"

#include "core/FileUtil.h"
#include "vxext/VxCtrlUtil.h"

#include <QtGui/QPainter>
#include <QtGui/QPolygon>

namespace mailart {
namespace {

// Cells are drawn without smoothing, so no edge pixel blends with the mask colour.
QImage NewStrip(int cells)
{
    // This format carries no transparency, so the mask colour marks the empty parts. The fill is
    // needed because a new QImage starts with undefined pixels.
    QImage strip(cells * kCellSize, kCellSize, QImage::Format_RGB32);
    strip.fill(kMaskColour);
    return strip;
}

void Folder(QPainter& p, QColor body)
{
    p.setPen(QColor(128, 96, 0));
    p.setBrush(body.darker(115));
    p.drawRect(1, 3, 5, 2);
    p.setBrush(body);
    // Painted after the tab to cover its lower edge. The one-pixel outline adds to the size, so a
    // width of 13 from x 1 reaches x 14.
    p.drawRect(1, 4, 13, 9);
}

void Tray(QPainter& p)
{
    p.setPen(QColor(40, 60, 100));
    p.setBrush(QColor(150, 180, 220));
    p.drawPolygon(QPolygon({QPoint(1, 9), QPoint(4, 9), QPoint(5, 11), QPoint(10, 11), QPoint(11, 9), QPoint(14, 9),
                            QPoint(14, 14), QPoint(1, 14)}));
}

void Arrow(QPainter& p, bool down, QColor colour)
{
    p.setPen(colour.darker(150));
    p.setBrush(colour);
    if (down)
        p.drawPolygon(QPolygon({QPoint(6, 1), QPoint(9, 1), QPoint(9, 5), QPoint(12, 5), QPoint(7, 10), QPoint(7, 10),
                                QPoint(3, 5), QPoint(6, 5)}));
    else
        p.drawPolygon(QPolygon({QPoint(7, 0), QPoint(12, 5), QPoint(9, 5), QPoint(9, 9), QPoint(6, 9), QPoint(6, 5),
                                QPoint(3, 5)}));
}

void Trash(QPainter& p)
{
    p.setPen(QColor(60, 60, 60));
    p.setBrush(QColor(190, 190, 190));
    p.drawRect(3, 4, 9, 10);
    p.drawRect(2, 2, 11, 2);
    p.drawRect(6, 1, 3, 1);
    for (int x : {5, 7, 9})
        p.drawLine(x + 0, 6, x + 0, 12);
}

void Magnifier(QPainter& p)
{
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(200, 230, 255));
    p.drawEllipse(1, 1, 9, 9);
    p.setPen(QPen(QColor(100, 60, 20), 2));
    p.drawLine(9, 9, 14, 14);
}

void Envelope(QPainter& p, QColor paper)
{
    p.setPen(QColor(70, 70, 70));
    p.setBrush(paper);
    p.drawRect(1, 3, 13, 9);
    p.drawPolyline(QPolygon({QPoint(1, 3), QPoint(7, 8), QPoint(8, 8), QPoint(14, 3)}));
}

void Phone(QPainter& p)
{
    p.setPen(QColor(30, 30, 30));
    p.setBrush(QColor(90, 100, 120));
    p.drawRect(4, 1, 7, 14);
    p.setBrush(QColor(170, 220, 170));
    p.drawRect(5, 3, 5, 4);
    p.setPen(QColor(230, 230, 230));
    for (int y : {9, 11, 13})
        for (int x : {5, 7, 9})
            p.drawPoint(x, y);
}

void Bubble(QPainter& p)
{
    p.setPen(QColor(30, 80, 30));
    p.setBrush(QColor(200, 240, 200));
    p.drawRoundedRect(1, 2, 13, 9, 3, 3);
    // The tail starts at y 11, on the lower outline of the bubble, which is top 2 plus height 9.
    p.drawPolygon(QPolygon({QPoint(4, 11), QPoint(4, 14), QPoint(7, 11)}));
    p.setPen(QColor(30, 80, 30));
    p.drawLine(4, 5, 11, 5);
    p.drawLine(4, 8, 9, 8);
}

void Globe(QPainter& p)
{
    // The envelope goes first so that the globe covers its lower right corner.
    Envelope(p, QColor(255, 255, 240));
    p.setPen(QColor(0, 60, 140));
    p.setBrush(QColor(80, 150, 230));
    p.drawEllipse(8, 7, 7, 7);
    p.drawLine(8, 10, 15, 10);
    p.drawLine(11, 7, 11, 14);
}

template <class Draw>
void InCell(QPainter& p, int cell, Draw draw)
{
    // translate adds to the current position, so without save and restore cell 2 drawn after cell
    // 1 would land three cells along. The clip is set after the shift and is therefore local to
    // the cell; it keeps strokes out of the neighbours.
    p.save();
    p.translate(cell * kCellSize, 0);
    p.setClipRect(0, 0, kCellSize, kCellSize);
    draw();
    p.restore();
}

std::vector<QIcon> LoadStrip(const std::string& folder, const char* file, int count, QImage (*drawn)())
{
    const std::string dir = folder.empty() ? vxfs::ProgramFolder() + "/Mail" : folder;
    QImage strip(QString::fromStdString(dir + "/" + file));
    // An unreadable file gives an empty image of width 0, so this test covers that case too. For 4
    // icons the file must be at least 4 * kCellSize wide.
    if (strip.width() < count * kCellSize || strip.height() < kCellSize)
        strip = drawn();
    return CVxCtrlUtil::SetupImageList(strip, count, kMaskColour);
}

} // namespace

QImage DrawFolderImages()
{
    QImage strip = NewStrip(kFolderImageCount);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing, false);
    InCell(p, 0, [&] { Folder(p, QColor(250, 210, 90)); });
    // The arrow overlaps the tray and must be painted after it.
    InCell(p, 1, [&] { Tray(p); Arrow(p, true, QColor(40, 170, 60)); });
    InCell(p, 2, [&] { Tray(p); Arrow(p, false, QColor(230, 120, 30)); });
    InCell(p, 3, [&] { Trash(p); });
    // Another cell also needs a higher kFolderImageCount, which sets both the strip width and the
    // number of icons made.
    InCell(p, 4, [&] { Folder(p, QColor(250, 210, 90)); Magnifier(p); });
    return strip;
}

QImage DrawRowIcons()
{
    QImage strip = NewStrip(kRowIconCount);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing, false);
    InCell(p, 0, [&] { Envelope(p, QColor(255, 255, 240)); });
    InCell(p, 1, [&] { Phone(p); });
    InCell(p, 2, [&] { Bubble(p); });
    InCell(p, 3, [&] { Globe(p); });
    return strip;
}

std::vector<QIcon> LoadFolderImages(const std::string& folder)
{
    return LoadStrip(folder, kFolderImagesFile, kFolderImageCount, &DrawFolderImages);
}

std::vector<QIcon> LoadRowIcons(const std::string& folder)
{
    return LoadStrip(folder, kRowIconsFile, kRowIconCount, &DrawRowIcons);
}

} // namespace mailart
