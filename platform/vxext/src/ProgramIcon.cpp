/*
 * Draws the programs' icons in code, so no image files are needed. VxDrawProgramIcon paints a
 * rounded badge with a colour gradient for each icon size and lets DrawSign put the program's
 * white sign on it. Both work in a 32 by 32 coordinate space that the painter scales to the real
 * pixel size.
 */
#include "vxext/ProgramIcon.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>

namespace {

struct BadgeColours {
    QColor top;
    QColor bottom;
};

// Ringtone leaves the switch and takes the final colours, which also serve a value outside the
// enumeration.
BadgeColours ColoursOf(VxProgram program)
{
    switch (program) {
    case VxProgram::Mail:
        return {QColor(235, 140, 40), QColor(150, 70, 10)};
    case VxProgram::Schedule:
        return {QColor(70, 170, 90), QColor(20, 90, 40)};
    case VxProgram::Screen:
        return {QColor(160, 80, 200), QColor(80, 30, 110)};
    case VxProgram::Ringtone:
        break;
    }
    return {QColor(60, 110, 210), QColor(25, 45, 100)};
}

// The sign on a 32 by 32 badge, in white.
void DrawSign(QPainter& p, VxProgram program)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    switch (program) {
    case VxProgram::Ringtone:
        // A pair of eighth notes.
        p.drawEllipse(QRectF(6, 20, 8, 6));
        p.drawEllipse(QRectF(18, 17, 8, 6));
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(13, 23), QPointF(13, 7));
        p.drawLine(QPointF(25, 20), QPointF(25, 4));
        // The beam joining the two stems, thicker than they are.
        p.setPen(QPen(Qt::white, 3.4, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(13, 8), QPointF(25, 5));
        return;
    case VxProgram::Mail: {
        // An envelope.
        const QRectF body(6, 9, 20, 14);
        p.drawRect(body);
        // The flap is drawn in the badge's dark lower colour, so it looks cut out of the white
        // body.
        p.setPen(QPen(ColoursOf(program).bottom, 1.6));
        p.drawPolyline(QPolygonF({body.topLeft(), QPointF(16, 17), body.topRight()}));
        return;
    }
    case VxProgram::Schedule:
        // A calendar page: rings, a heading bar and a grid of days.
        p.drawRect(QRectF(6, 8, 20, 18));
        p.setBrush(ColoursOf(program).bottom);
        p.drawRect(QRectF(6, 8, 20, 4));
        // The grid stays inside the page, which ends at 26 both ways: the last column ends at 8 +
        // 3 * 4.5 + 3 = 24.5 and the last row at 14 + 2 * 4 + 2.5 = 24.5.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col)
                p.drawRect(QRectF(8 + col * 4.5, 14 + row * 4, 3, 2.5));
        // Back to white for the rings, which start above the page and reach down into the dark
        // heading bar.
        p.setBrush(Qt::white);
        p.drawRect(QRectF(10, 5, 2, 5));
        p.drawRect(QRectF(20, 5, 2, 5));
        return;
    case VxProgram::Screen:
        // A picture: a frame, a sun and a mountain.
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(6, 8, 20, 16));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(19, 10, 5, 5));
        p.drawPolygon(QPolygonF({QPointF(7, 23), QPointF(14, 13), QPointF(19, 19), QPointF(21, 17), QPointF(25, 23)}));
        return;
    }
}

} // namespace

QIcon VxDrawProgramIcon(VxProgram program)
{
    const BadgeColours colours = ColoursOf(program);
    QIcon icon;
    // Each size is painted afresh rather than scaled from one bitmap, which keeps the edges sharp.
    for (int s : {16, 24, 32, 48, 64, 128}) {
        QPixmap pm(s, s);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // At 16 pixels the factor is 0.5, so a pen 2 units wide becomes one pixel.
        p.scale(s / 32.0, s / 32.0);
        QLinearGradient g(0, 0, 0, 32);
        g.setColorAt(0, colours.top);
        g.setColorAt(1, colours.bottom);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
        DrawSign(p, program);
        // Painting must be over before the icon takes the pixmap.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}
