/*
 * Paints the note button pictures in code, giving one strip of four equal cells for a bitmap id.
 * DrawNoteButtonStrip turns away ids without a picture, paints the face and frame of each cell and
 * then calls DrawPicture, which builds the symbol from notes, rests, small shapes or a character.
 * The drawing helpers take their colour from the painter's current pen and use coordinates inside
 * one cell, so the pen and the translation must be set before they run.
 */
#include "ringtone/NoteButtonArt.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace {

constexpr int W = kNoteButtonWidth;
constexpr int H = kNoteButtonHeight;

// A note head at x (left) with the stem up; flags: 0..3; hollow for half and whole notes.
void DrawNote(QPainter& p, qreal x, qreal y, bool hollow, bool stem, int flags)
{
    // A hollow head is left unfilled and shows only the pen's outline.
    p.setBrush(hollow ? Qt::NoBrush : QBrush(p.pen().color()));
    p.drawEllipse(QRectF(x, y, 6, 4.5));
    if (!stem)
        return;
    // The stem stands just inside the right edge of the 6 wide head. A head at x 7, y 15 gets a
    // stem at x 12.8 from y 17 up to y 4.
    const qreal sx = x + 5.8;
    p.drawLine(QPointF(sx, y + 2), QPointF(sx, y - 11));
    for (int i = 0; i < flags; ++i) {
        QPainterPath flag;
        // Flags start at the stem's top, each 3 lower than the one before: with y 15 they begin at
        // 4, 7 and 10.
        flag.moveTo(sx, y - 11 + i * 3);
        flag.quadTo(sx + 5, y - 8 + i * 3, sx + 3.5, y - 4 + i * 3);
        p.setBrush(Qt::NoBrush);
        p.drawPath(flag);
    }
}

// A rest of length code: 1 whole ... 11 thirty-second.
void DrawRest(QPainter& p, int code)
{
    p.setBrush(p.pen().color());
    // The whole rest hangs below its line (box from 9 to 12), the half rest sits on top of it (box
    // from 10 to 13); this is all that tells them apart.
    if (code == 1) {
        p.drawLine(QPointF(6, 9), QPointF(18, 9));
        p.drawRect(QRectF(9, 9, 6, 3));
    } else if (code == 3) {
        p.drawLine(QPointF(6, 13), QPointF(18, 13));
        p.drawRect(QRectF(9, 10, 6, 3));
    } else if (code == 5) {
        QPainterPath z;
        z.moveTo(10, 4);
        z.lineTo(14, 9);
        z.lineTo(10, 13);
        z.lineTo(14, 17);
        z.quadTo(9, 16, 11, 20);
        p.setBrush(Qt::NoBrush);
        p.drawPath(z);
    } else {
        // Code 7 has one hook and 9 has two; any other code that gets here, 11 among them, has
        // three.
        const int flags = code == 7 ? 1 : code == 9 ? 2 : 3;
        p.drawLine(QPointF(15, 5), QPointF(11, 19));
        for (int i = 0; i < flags; ++i) {
            // Each further dot moves 4 down and 1 left to follow the slanting stem.
            p.drawEllipse(QRectF(8.5 - i * 1, 5 + i * 4, 3, 3));
            p.drawLine(QPointF(10 - i, 7 + i * 4), QPointF(15 - i * 1.1, 5.5 + i * 4));
        }
    }
}

void DrawPicture(QPainter& p, int id)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    auto text = [&](const QString& t) { p.drawText(QRectF(0, 0, W, H), Qt::AlignCenter, t); };
    switch (id) {
    case 221: DrawRest(p, 11); break;
    case 222: DrawRest(p, 9); break;
    case 223: DrawRest(p, 7); break;
    case 224: DrawRest(p, 5); break;
    case 225: DrawRest(p, 3); break;
    case 227: DrawNote(p, 7, 15, false, true, 3); break;
    case 228: DrawNote(p, 7, 15, false, true, 2); break;
    case 229: DrawNote(p, 7, 15, false, true, 1); break;
    case 230: DrawNote(p, 7, 15, false, true, 0); break;
    case 231: DrawNote(p, 7, 15, true, true, 0); break;
    case 232: DrawNote(p, 8, 10, true, false, 0); break;
    case 233:  // dotted
        DrawNote(p, 5, 15, false, true, 0);
        p.setBrush(p.pen().color());
        p.drawEllipse(QRectF(15, 15, 2.5, 2.5));
        break;
    case 234: text(QStringLiteral("3")); break;
    case 235:  // staccato
        // The head is at 9 instead of 15 to leave room for the mark under it.
        DrawNote(p, 7, 9, false, true, 0);
        p.setBrush(p.pen().color());
        p.drawEllipse(QRectF(9, 17, 2.5, 2.5));
        break;
    case 236:  // tenuto
        DrawNote(p, 7, 9, false, true, 0);
        p.drawLine(QPointF(6, 18), QPointF(15, 18));
        break;
    case 237: {  // tie
        DrawNote(p, 2, 13, false, false, 0);
        DrawNote(p, 15, 13, false, false, 0);
        QPainterPath arc;
        arc.moveTo(5, 18.5);
        // The curve only bends towards its control point: with ends at 18.5 and the control at 23,
        // its lowest point is 20.75.
        arc.quadTo(12, 23, 18, 18.5);
        p.setBrush(Qt::NoBrush);
        p.drawPath(arc);
        break;
    }
    case 238: text(QStringLiteral("\u266F")); break;
    case 239: text(QStringLiteral("\u266D")); break;
    case 240: text(QStringLiteral("+")); break;
    case 241: text(QStringLiteral("\u2212")); break;
    default: break;
    }
}

} // namespace

QImage DrawNoteButtonStrip(int bitmapId)
{
    // Ids outside 221 to 241, and 226 within them, give a null image.
    if (bitmapId < 221 || bitmapId > 241 || bitmapId == 226)
        return {};
    QImage strip(W * 4, H, QImage::Format_RGB32);
    strip.fill(QColor(kNoteButtonMask));
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 4; ++i) {
        // Saving and restoring undoes the translation; without it the offsets would add up and the
        // third cell would land at 3 * W instead of 2 * W.
        p.save();
        p.translate(i * W, 0);
        const bool pressed = i == 2;
        // Square face edge to edge: no blended pixel meets the mask colour.
        p.fillRect(QRect(0, 0, W, H), pressed ? QColor(190, 205, 235) : QColor(246, 246, 246));
        // Smoothing is off for the frame to keep it one sharp pixel wide. The rectangle is one
        // less than the cell each way because its outline adds a pixel at the right and bottom.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(pressed ? QColor(70, 90, 150) : QColor(170, 170, 170));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(0, 0, W - 1, H - 1));
        p.setRenderHint(QPainter::Antialiasing, true);
        // Cell 1 has a grey symbol for the disabled look; cell 2 differs by its face and frame,
        // set above.
        p.setPen(QPen(i == 1 ? QColor(165, 165, 165) : QColor(20, 20, 40), 1.3));
        DrawPicture(p, bitmapId);
        p.restore();
    }
    // The painter must let go of the image before it is returned.
    p.end();
    return strip;
}
