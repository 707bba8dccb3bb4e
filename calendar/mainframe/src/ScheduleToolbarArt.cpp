// The toolbar's pictures: read from the program folder's "Schedule/", or drawn here when a
// strip is missing. The drawing also made the shipped files (tools/MakeScheduleToolbar.cpp).
#include "calendarmain/MainFrame.h"
#include "calendarmain/ScheduleArt.h"

#include <QtCore/QFile>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace schedart {

namespace {

void DrawGlyph(QPainter& p, int index, const QColor& ink, const QColor& fill)
{
    p.setPen(QPen(ink, 1));
    p.setBrush(fill);
    switch (index) {
    case 0:  // New: a page with a folded corner
        p.drawPolygon(QPolygon({{3, 1}, {10, 1}, {13, 4}, {13, 14}, {3, 14}}));
        p.drawLine(10, 1, 10, 4);
        p.drawLine(10, 4, 13, 4);
        break;
    case 1:  // Open: a folder
        p.drawRect(1, 4, 13, 9);
        p.drawRect(1, 2, 5, 2);
        break;
    case 2:  // Save: a disk
        p.drawRect(2, 2, 12, 12);
        p.setBrush(Qt::white);
        p.drawRect(4, 2, 8, 4);
        p.drawRect(5, 9, 6, 5);
        break;
    case 3:  // Add New: a calendar page with a plus
        p.drawRect(2, 3, 12, 11);
        p.drawLine(2, 6, 14, 6);
        p.drawLine(8, 8, 8, 12);
        p.drawLine(6, 10, 10, 10);
        break;
    case 4:  // Delete: a cross
        p.setPen(QPen(ink, 2));
        p.drawLine(4, 4, 12, 12);
        p.drawLine(12, 4, 4, 12);
        break;
    case 5:  // Read: phone with an arrow toward the computer
    case 6:  // Write: phone with an arrow toward the phone
        p.drawRoundedRect(2, 1, 6, 13, 1, 1);
        p.setBrush(Qt::white);
        p.drawRect(3, 3, 4, 4);
        p.setBrush(ink);
        if (index == 5)
            p.drawPolygon(QPolygon({{15, 8}, {11, 5}, {11, 11}}));
        else
            p.drawPolygon(QPolygon({{9, 8}, {13, 5}, {13, 11}}));
        p.drawLine(9, 8, 15, 8);
        break;
    case 7:  // Communication Setting: a phone and a gear
        p.drawRoundedRect(1, 1, 6, 13, 1, 1);
        p.drawEllipse(8, 6, 7, 7);
        p.setBrush(Qt::white);
        p.drawEllipse(10, 8, 3, 3);
        break;
    case 10:  // cable: a plug
        p.drawRect(5, 1, 6, 7);
        p.drawLine(7, 1, 7, 0);
        p.drawLine(9, 1, 9, 0);
        p.setPen(QPen(ink, 2));
        p.drawLine(8, 8, 8, 15);
        break;
    case 11:  // IrDA: rays
        p.drawEllipse(1, 6, 4, 4);
        p.drawArc(3, 3, 8, 10, -60 * 16, 120 * 16);
        p.drawArc(3, 0, 12, 16, -60 * 16, 120 * 16);
        break;
    default:
        break;
    }
}

} // namespace

QPixmap DrawToolbarStrip(ButtonState state)
{
    QImage strip(kImageSize * kImageCount, kImageSize, QImage::Format_RGB32);
    strip.fill(QColor(192, 192, 192));
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor ink = state == disabledState ? QColor(128, 128, 128) : QColor(0, 0, 0);
    const QColor fill = state == disabledState ? QColor(208, 208, 208)
                      : state == hotState      ? QColor(255, 230, 120)
                                               : QColor(120, 170, 230);
    for (int i = 0; i < kImageCount; ++i) {
        p.save();
        p.translate(i * kImageSize, 0);
        DrawGlyph(p, i, ink, fill);
        p.restore();
    }
    p.end();
    return QPixmap::fromImage(strip);
}

QPixmap LoadToolbarStrip(const std::string& programFolder, ButtonState state)
{
    static const char* const kFiles[] = {"ToolbarBtnNormal.bmp", "ToolbarBtnHot.bmp", "ToolbarBtnDisable.bmp"};
    QPixmap strip(QString::fromStdString(programFolder + "/Schedule/" + kFiles[state]));
    if (strip.width() < kImageSize * kImageCount || strip.height() < kImageSize)
        strip = DrawToolbarStrip(state);
    // The strips' grey background is see-through.
    strip.setMask(strip.createMaskFromColor(QColor(192, 192, 192)));
    return strip;
}

QIcon ToolbarIcon(const std::string& programFolder, int index)
{
    QIcon icon;
    if (index < 0 || index >= kImageCount)
        return icon;
    const QRect cell(index * kImageSize, 0, kImageSize, kImageSize);
    icon.addPixmap(LoadToolbarStrip(programFolder, normalState).copy(cell), QIcon::Normal);
    icon.addPixmap(LoadToolbarStrip(programFolder, hotState).copy(cell), QIcon::Active);
    icon.addPixmap(LoadToolbarStrip(programFolder, disabledState).copy(cell), QIcon::Disabled);
    return icon;
}

QPixmap DrawLockIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(4, 1, 8, 10, 0, 180 * 16);
    p.drawLine(4, 6, 4, 8);
    p.drawLine(12, 6, 12, 8);
    p.setPen(QPen(QColor(120, 90, 0), 1));
    p.setBrush(QColor(230, 180, 40));
    p.drawRect(2, 7, 12, 8);
    p.setBrush(Qt::black);
    p.drawEllipse(7, 9, 2, 3);
    return pm;
}

} // namespace schedart
