/*
 * Paints the toolbar's pictures at run time: a horizontal strip of square glyph cells in one of
 * three colour sets, and a background tile or a small logo. For the strip, the resource id selects
 * ink, paper and accent colours, then the glyph painter runs once per cell with the painter
 * already moved and scaled. Glyph coordinates can therefore stay in a 20 x 20 space whatever the
 * image size. Nothing is cached, so each call paints a new pixmap.
 */
#include "mailwindow/MailToolbarArt.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>

namespace mailwindow {

namespace {

// Fills the strip wherever no glyph paints, so code that masks the strip has to use exactly this
// colour.
const QColor kMailArtMask(255, 0, 255);

// One glyph in a 20 x 20 cell, by image number (see the header).
void DrawMailGlyph(QPainter& p, int index, const QColor& ink, const QColor& paper, const QColor& accent)
{
    // The starting state the helpers below count on: envelope and phone draw their outlines with
    // the current pen and leave the brush empty again.
    p.setPen(QPen(ink, 1.3));
    p.setBrush(Qt::NoBrush);
    // The flap lines meet at half the width and 55% of the height: for the New envelope at (2.5,
    // 6.5), sized 14 x 10, that is (9.5, 12).
    auto envelope = [&](qreal x, qreal y, qreal w, qreal h) {
        p.setBrush(paper);
        p.drawRect(QRectF(x, y, w, h));
        p.drawLine(QPointF(x, y), QPointF(x + w / 2, y + h * 0.55));
        p.drawLine(QPointF(x + w, y), QPointF(x + w / 2, y + h * 0.55));
        p.setBrush(Qt::NoBrush);
    };
    auto phone = [&](qreal x) {
        p.setBrush(paper);
        p.drawRoundedRect(QRectF(x, 2.5, 7, 15), 1.5, 1.5);
        p.setBrush(accent);
        p.drawRect(QRectF(x + 1.5, 4.5, 4, 5));
        p.setBrush(Qt::NoBrush);
    };
    // The head strokes run back from the tip at x1, so the order of x0 and x1 sets the direction.
    // With 10 and 18 at y 6, they end at x 14.5, y 2.5 and 9.5.
    auto arrow = [&](qreal x0, qreal x1, qreal y) {
        p.setPen(QPen(accent, 2));
        p.drawLine(QPointF(x0, y), QPointF(x1, y));
        const qreal d = x1 > x0 ? -3.5 : 3.5;
        p.drawLine(QPointF(x1, y), QPointF(x1 + d, y - 3.5));
        p.drawLine(QPointF(x1, y), QPointF(x1 + d, y + 3.5));
        // Read and Write draw another shape after the arrow, which would otherwise get a thick
        // accent outline.
        p.setPen(QPen(ink, 1.3));
    };
    switch (index) {
    case 0:  // New: envelope with a star
        envelope(2.5, 6.5, 14, 10);
        p.setBrush(accent);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(12, 1.5, 6, 6));
        break;
    case 1:  // Open: an open envelope with a sheet
        p.setBrush(paper);
        p.drawRect(QRectF(5.5, 2.5, 9, 9));
        p.drawLine(QPointF(7, 5), QPointF(13, 5));
        p.drawLine(QPointF(7, 7.5), QPointF(13, 7.5));
        // Drawn after the sheet so that its filled body hides the sheet's lowest two units, from y
        // 9.5 to 11.5.
        envelope(2.5, 9.5, 15, 8);
        break;
    case 2:  // Delete: a cross
        // The red part of the ink tells the colour sets apart: 40 and 0 give a red cross, while
        // the disabled set's 150 keeps the cross grey.
        p.setPen(QPen(ink.red() > 100 ? ink : QColor(200, 30, 30), 3));
        p.drawLine(QPointF(4, 4), QPointF(16, 16));
        p.drawLine(QPointF(16, 4), QPointF(4, 16));
        break;
    case 3:  // View All: stacked bubbles
        p.setBrush(paper);
        p.drawRoundedRect(QRectF(2.5, 2.5, 11, 7), 2, 2);
        p.setBrush(accent);
        p.drawRoundedRect(QRectF(6.5, 10.5, 11, 7), 2, 2);
        break;
    case 4:  // Read: phone to envelope
        phone(2.5);
        arrow(10, 18, 6);
        envelope(11.5, 11.5, 7, 6);
        break;
    case 5:  // Write: envelope to phone
        envelope(1.5, 3.5, 7, 6);
        arrow(2, 10, 14);
        phone(11.5);
        break;
    case 6:  // Send via Internet: a globe
    case 7:  // carrier mail server: a globe with a down arrow
        p.setBrush(paper);
        p.drawEllipse(QRectF(3, 3, 14, 14));
        p.drawEllipse(QRectF(7, 3, 6, 14));
        p.drawLine(QPointF(3, 10), QPointF(17, 10));
        if (index == 7) {
            p.setPen(QPen(accent, 2));
            p.drawLine(QPointF(16, 11), QPointF(16, 19));
        }
        break;
    case 8:  // cable: a plug
        p.setBrush(paper);
        p.drawRect(QRectF(4.5, 6.5, 9, 7));
        p.drawLine(QPointF(13.5, 10), QPointF(18.5, 10));
        p.drawLine(QPointF(6, 6.5), QPointF(6, 3));
        p.drawLine(QPointF(12, 6.5), QPointF(12, 3));
        break;
    case 9:  // IrDA: waves
        p.setPen(QPen(accent, 1.6));
        // Radii 3, 7 and 11 put the right edges at x 6.5, 12.5 and 18.5. Qt counts angles in
        // sixteenths of a degree, so each arc spans 120 degrees around the rightward direction.
        for (int r = 3; r <= 12; r += 4)
            p.drawArc(QRectF(2 - r / 2.0, 10 - r, 2.0 * r, 2.0 * r), -60 * 16, 120 * 16);
        break;
    case 10:  // Communication Setting: a gear
        p.setBrush(paper);
        p.drawEllipse(QRectF(4, 4, 12, 12));
        p.setBrush(ink);
        p.drawEllipse(QRectF(8, 8, 4, 4));
        break;
    default:  // device, none chosen: a phone with a question mark
        phone(6.5);
        p.setPen(QPen(ink, 1));
        p.drawText(QRectF(6.5, 9, 7, 8), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
}

} // namespace

QPixmap DrawMailToolbarStrip(int resourceId, int imageSize)
{
    QColor ink, paper, accent;
    switch (resourceId) {
    case kMailStripNormal:
        ink = QColor(40, 40, 40), paper = QColor(250, 250, 240), accent = QColor(30, 110, 200);
        break;
    case kMailStripHot:
        ink = QColor(0, 0, 0), paper = QColor(255, 255, 220), accent = QColor(230, 120, 0);
        break;
    case kMailStripDisabled:
        ink = QColor(150, 150, 150), paper = QColor(225, 225, 225), accent = QColor(170, 170, 170);
        break;
    default:
        // An unknown id yields a null pixmap, before any painting starts.
        return {};
    }
    QPixmap strip(imageSize * kMailToolbarImageCount, imageSize);
    strip.fill(kMailArtMask);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal scale = imageSize / 20.0;
    for (int i = 0; i < kMailToolbarImageCount; ++i) {
        // Save and restore keep one cell's pen, brush and transform out of the next. The move
        // comes before the scaling, so it counts in strip pixels: at image size 40, cell 3 starts
        // at 120 with scale 2; the reverse order would put it at 240.
        p.save();
        p.translate(i * imageSize, 0);
        p.scale(scale, scale);
        DrawMailGlyph(p, i, ink, paper, accent);
        p.restore();
    }
    return strip;
}

QPixmap DrawMailToolbarPicture(int which)
{
    if (which == 0) {
        QPixmap bg(8, 30);
        QPainter p(&bg);
        QLinearGradient g(0, 0, 0, 30);
        g.setColorAt(0, QColor(236, 242, 250));
        g.setColorAt(1, QColor(200, 214, 234));
        p.fillRect(bg.rect(), g);
        return bg;
    }
    QPixmap logo(64, 26);
    // Any value other than 0, 1 or 2 gets the darkest blue, so this function has no failure
    // result.
    logo.fill(which == 1 ? QColor(40, 90, 160) : which == 2 ? QColor(60, 120, 200) : QColor(20, 60, 120));
    QPainter p(&logo);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(12);
    p.setFont(f);
    p.drawText(QRectF(1, 2, 62, 22), Qt::AlignCenter, QStringLiteral("Mail"));
    return logo;
}

} // namespace mailwindow
