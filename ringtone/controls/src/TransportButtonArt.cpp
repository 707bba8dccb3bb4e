/*
 * Draws the play and stop button pictures as a strip of four images side by side, in the order up,
 * disabled, pressed and up again. DrawTransportStrip picks the state for each slot, and
 * DrawTransportFace paints the bevel and the symbol.
 */
#include "ringtone/TransportButtonArt.h"

#include <QtGui/QPainter>
#include <QtGui/QPolygon>

namespace {

void DrawTransportFace(QPainter& p, const QRect& r, int bitmapId, int state)
{
    const QColor face(212, 208, 200);
    const QColor light = Qt::white;
    const QColor shadow(128, 128, 128);
    const bool pressed = state == 2;
    p.fillRect(r, face);
    // Raised bevel when up, sunken when pressed.
    p.setPen(pressed ? shadow : light);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(pressed ? light : Qt::black);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());

    QColor ink;
    if (state == 1)
        ink = shadow;
    else
        ink = bitmapId == kTransportPlayBitmap ? QColor(0, 128, 0) : QColor(160, 0, 0);
    // A pressed symbol moves one pixel right and down, in step with the sunken bevel.
    const int shift = pressed ? 1 : 0;
    const QPoint c = r.center() + QPoint(shift, shift);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    if (bitmapId == kTransportPlayBitmap) {
        const QPolygon triangle({c + QPoint(-4, -6), c + QPoint(-4, 6), c + QPoint(6, 0)});
        p.drawPolygon(triangle);
    } else {
        // The square reaches 5 pixels to each side of the centre, so its side is 5 + 1 + 5 = 11.
        p.drawRect(QRect(c - QPoint(5, 5), QSize(11, 11)));
    }
    p.setBrush(Qt::NoBrush);
}

} // namespace

QImage DrawTransportStrip(int bitmapId)
{
    if (bitmapId != kTransportPlayBitmap && bitmapId != kTransportStopBitmap)
        return {};
    QImage strip(kTransportButtonWidth * 4, kTransportButtonHeight, QImage::Format_RGB32);
    strip.fill(QColor(212, 208, 200));
    QPainter p(&strip);
    for (int state = 0; state < 4; ++state) {
        // The face is one pixel narrower and lower than its slot, so the last column and row keep
        // the fill colour.
        const QRect r(state * kTransportButtonWidth, 0, kTransportButtonWidth - 1, kTransportButtonHeight - 1);
        DrawTransportFace(p, r, bitmapId, state == 3 ? 0 : state);
    }
    return strip;
}
