/*
 * Paints the detail window's toolbar images in code instead of loading bitmaps.
 * DrawDetailToolbarStrip picks three colours from the resource ID, then has DrawDetailGlyph draw
 * each button into its own square cell of one long image. DrawDetailToolbarPicture makes either a
 * background gradient or one of three tinted logos. An unknown ID or picture number gives a null
 * pixmap.
 */
#include "mailwindow/DetailToolbarArt.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace mailwindow {

namespace {

// Fills whatever a glyph or logo leaves uncovered. The images have no alpha channel, so this exact
// colour is what marks the empty pixels; keep it out of the palettes.
const QColor kDetailArtMask(255, 0, 255);

// One glyph in a 20 x 20 cell, in toolbar order: Previous, Next, Save and Close, Send
// Message, Send via Internet, Reply, Forward, Pictograph, Face Mark, Character Map.
void DrawDetailGlyph(QPainter& p, int index, const QColor& ink, const QColor& paper, const QColor& accent)
{
    p.setPen(QPen(ink, 1.3));
    p.setBrush(Qt::NoBrush);
    // The two flap lines meet at mid-width, 55% of the way down: for (2.5, 9.5, 15, 8) that is the
    // point (10, 13.9). The outline uses the current pen, and the brush is left empty afterwards.
    auto envelope = [&](qreal x, qreal y, qreal w, qreal h) {
        p.setBrush(paper);
        p.drawRect(QRectF(x, y, w, h));
        p.drawLine(QPointF(x, y), QPointF(x + w / 2, y + h * 0.55));
        p.drawLine(QPointF(x + w, y), QPointF(x + w / 2, y + h * 0.55));
        p.setBrush(Qt::NoBrush);
    };
    // The head sits at x1, so the order of x0 and x1 sets the direction. With x0 = 9 and x1 = 1.5,
    // d is +3.5 and both barbs run back to x = 5. The ink pen is put back for later strokes.
    auto arrow = [&](qreal x0, qreal x1, qreal y) {
        p.setPen(QPen(accent, 2));
        p.drawLine(QPointF(x0, y), QPointF(x1, y));
        const qreal d = x1 > x0 ? -3.5 : 3.5;
        p.drawLine(QPointF(x1, y), QPointF(x1 + d, y - 3.5));
        p.drawLine(QPointF(x1, y), QPointF(x1 + d, y + 3.5));
        p.setPen(QPen(ink, 1.3));
    };
    switch (index) {
    case 0:  // Previous: envelope with an up arrow
    case 1:  // Next: envelope with a down arrow
    {
        // Placed low in the cell to leave the top rows free for the triangle.
        envelope(2.5, 9.5, 15, 8);
        p.setBrush(accent);
        p.setPen(Qt::NoPen);
        if (index == 0)
            p.drawPolygon(QPolygonF({{10, 1.5}, {15, 7}, {5, 7}}));
        else
            p.drawPolygon(QPolygonF({{10, 7.5}, {15, 2}, {5, 2}}));
        break;
    }
    case 2:  // Save and Close: a disk
        p.setBrush(paper);
        p.drawRect(QRectF(3.5, 3.5, 13, 13));
        p.setBrush(accent);
        p.drawRect(QRectF(6, 3.5, 8, 5));
        p.setBrush(ink);
        p.drawRect(QRectF(6.5, 11.5, 7, 5));
        break;
    case 3:  // Send Message: a phone with an arrow
        p.setBrush(paper);
        p.drawRoundedRect(QRectF(10.5, 2.5, 7, 15), 1.5, 1.5);
        p.setBrush(accent);
        p.drawRect(QRectF(12, 4.5, 4, 5));
        arrow(1.5, 9, 12);
        break;
    case 4:  // Send via Internet: a globe
        p.setBrush(paper);
        p.drawEllipse(QRectF(3, 3, 14, 14));
        p.drawEllipse(QRectF(7, 3, 6, 14));
        p.drawLine(QPointF(3, 10), QPointF(17, 10));
        p.setPen(QPen(accent, 1.3));
        p.drawLine(QPointF(4.5, 6.5), QPointF(15.5, 6.5));
        p.drawLine(QPointF(4.5, 13.5), QPointF(15.5, 13.5));
        break;
    case 5:  // Reply: envelope with a left arrow
        envelope(6.5, 4.5, 11.5, 9);
        arrow(9, 1.5, 15.5);
        break;
    case 6:  // Forward: envelope with a right arrow
        envelope(2, 4.5, 11.5, 9);
        arrow(10, 18, 15.5);
        break;
    case 7:  // Pictograph: a face in a square
        p.setBrush(accent);
        p.drawRoundedRect(QRectF(3, 3, 14, 14), 3, 3);
        p.setBrush(ink);
        p.drawEllipse(QRectF(6.5, 7, 2, 2));
        p.drawEllipse(QRectF(11.5, 7, 2, 2));
        p.setBrush(Qt::NoBrush);
        // Qt measures arc angles in sixteenths of a degree, counterclockwise from three o'clock.
        // Starting at 200 degrees and sweeping 140 ends at 340, which is the lower curve, a smile.
        p.drawArc(QRectF(6.5, 8, 7, 6), 200 * 16, 140 * 16);
        break;
    case 8:  // Face Mark: "^_^"
    {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(9);
        f.setBold(true);
        p.setFont(f);
        p.setBrush(paper);
        p.drawRoundedRect(QRectF(1.5, 4.5, 17, 11), 2, 2);
        p.setPen(accent);
        p.drawText(QRectF(1.5, 4.5, 17, 11), Qt::AlignCenter, QStringLiteral("^_^"));
        break;
    }
    case 9:  // Character Map: a grid
        p.setBrush(paper);
        p.drawRect(QRectF(2.5, 2.5, 15, 15));
        // Lines at 7.5 and 12.5 cut the 15-unit square into three 5-unit columns and rows; the
        // accent square below fills the middle cell.
        for (qreal v : {7.5, 12.5}) {
            p.drawLine(QPointF(v, 2.5), QPointF(v, 17.5));
            p.drawLine(QPointF(2.5, v), QPointF(17.5, v));
        }
        p.setBrush(accent);
        p.drawRect(QRectF(7.5, 7.5, 5, 5));
        break;
    // An index without a glyph leaves its cell in the mask colour.
    default:
        break;
    }
}

} // namespace

QPixmap DrawDetailToolbarStrip(int resourceId, int imageSize)
{
    // These defaults are the normal palette; the hot and disabled cases replace all three colours.
    QColor ink(40, 48, 72), paper(250, 250, 244), accent(36, 120, 200);
    switch (resourceId) {
    case kDetailStripNormal: break;
    case kDetailStripHot:
        ink = QColor(10, 30, 90);
        accent = QColor(230, 120, 20);
        paper = QColor(255, 250, 220);
        break;
    case kDetailStripDisabled:
        ink = QColor(150, 150, 150);
        accent = QColor(185, 185, 185);
        paper = QColor(236, 236, 236);
        break;
    default: return {};
    }
    QImage strip(imageSize * kDetailToolbarImageCount, imageSize, QImage::Format_RGB32);
    strip.fill(kDetailArtMask);
    QPainter p(&strip);
    // Smoothed edges would mix glyph colours with the mask, leaving a fringe of pixels that no
    // longer equal it.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < kDetailToolbarImageCount; ++i) {
        p.save();
        // Translating before scaling keeps the offset in image pixels. With imageSize 24, glyph 3
        // starts at x = 72 and is drawn at 1.2 times its 20-unit design. The save and restore
        // around it stop transforms, pens and fonts from carrying over into the next cell.
        p.translate(i * imageSize, 0);
        p.scale(imageSize / 20.0, imageSize / 20.0);
        DrawDetailGlyph(p, i, ink, paper, accent);
        p.restore();
    }
    p.end();
    return QPixmap::fromImage(strip);
}

QPixmap DrawDetailToolbarPicture(int which)
{
    if (which == 0) {
        // The gradient changes only from top to bottom over the full 32 rows, so a narrow 8-pixel
        // image holds all of it.
        QImage back(8, 32, QImage::Format_RGB32);
        QPainter p(&back);
        QLinearGradient g(0, 0, 0, 32);
        g.setColorAt(0, QColor(248, 250, 253));
        g.setColorAt(1, QColor(214, 224, 238));
        p.fillRect(back.rect(), g);
        p.end();
        return QPixmap::fromImage(back);
    }
    // Keeps the index into fills within bounds: pictures 1 to 3 use entries 0 to 2.
    if (which < 1 || which > 3)
        return {};
    const QColor fills[] = {QColor(36, 120, 200), QColor(60, 150, 230), QColor(20, 90, 160)};
    QImage logo(64, 26, QImage::Format_RGB32);
    logo.fill(kDetailArtMask);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(fills[which - 1]);
    p.drawRoundedRect(QRectF(1, 2, 62, 22), 6, 6);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(1, 2, 62, 22), Qt::AlignCenter, QStringLiteral("VxMail"));
    // Painting has to be finished before the image is converted to a pixmap.
    p.end();
    return QPixmap::fromImage(logo);
}

} // namespace mailwindow
