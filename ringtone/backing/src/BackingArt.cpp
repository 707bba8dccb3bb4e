/*
 * Paints the dialog's pictures at run time: number 250 is the wide banner, 251 to 260 are the
 * genre tiles, and other numbers give a null pixmap. Both kinds share DrawNotes, and the same
 * number gives the same picture.
 */
#include "ringtone/BackingArt.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace backingart_detail {

// A row of note heads with stems over staff lines, in colour.
void DrawNotes(QPainter& p, const QRect& r, const QColor& ink, int notes, int seed)
{
    p.setPen(QPen(ink.lighter(150), 1));
    for (int i = 0; i < 5; ++i) {
        const int y = r.top() + r.height() * (3 + i) / 10;
        p.drawLine(r.left() + 4, y, r.right() - 4, y);
    }
    p.setPen(QPen(ink, 2));
    p.setBrush(ink);
    for (int i = 0; i < notes; ++i) {
        const int x = r.left() + r.width() * (i + 1) / (notes + 1);
        // Scatters the heads in a repeatable way over steps 0 to 4. With seed 3 the first note
        // gets 3 * 3 * 7 = 63, step 3, so in a height of 60 it sits at 42.
        const int step = (seed * (i + 3) * 7) % 5;
        const int y = r.top() + r.height() * (4 + step) / 10;
        const int h = std::max(4, r.height() / 8);
        p.drawEllipse(QPoint(x, y), h * 5 / 4, h);
        p.drawLine(x + h * 5 / 4, y, x + h * 5 / 4, y - r.height() * 3 / 10);
    }
}

} // namespace backingart_detail

QPixmap BackingPicture(unsigned id)
{
    if (id == 250) {
        QPixmap pm(520, 60);
        QPainter p(&pm);
        QLinearGradient g(0, 0, 520, 0);
        g.setColorAt(0, QColor(30, 60, 140));
        g.setColorAt(1, QColor(120, 170, 230));
        p.fillRect(pm.rect(), g);
        p.setRenderHint(QPainter::Antialiasing);
        backingart_detail::DrawNotes(p, QRect(260, 0, 260, 60), Qt::white, 7, 3);
        QFont font = p.font();
        font.setPixelSize(22);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(12, 0, 260, 60), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Auto Ensemble"));
        return pm;
    }
    if (id < 251 || id > 260)
        return {};
    // One hue per genre picture.
    const int n = int(id - 251);
    QPixmap pm(56, 40);
    // n runs from 0 to 9, so the hue ends at 324, inside the 0 to 359 that fromHsv accepts.
    pm.fill(QColor::fromHsv(n * 36, 60, 250));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    backingart_detail::DrawNotes(p, pm.rect(), QColor::fromHsv(n * 36, 200, 150), 2 + n % 3, n + 1);
    p.setPen(QPen(QColor::fromHsv(n * 36, 200, 120), 1));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel past the rectangle's width and height, hence the -1.
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return pm;
}
