/*
 * Draws one text in a chosen style by painting the same layout several times at small offsets. The
 * fore colour goes last, so it stays on top of the shadow and outline copies. Effect numbers
 * without a style of their own draw plain.
 */
#include "screencontrol/StyledText.h"

#include <QtGui/QPainter>
#include <QtGui/QTextOption>

int CStyledText::StyleForEffect(int effect)
{
    switch (effect) {
    case 1: return STYLE_SHADOW;
    case 2: return STYLE_BORDER_SHADOW;
    case 3: return STYLE_3D;
    case 4: return STYLE_DIP;
    case 5: return STYLE_EMPHASIS;
    default: return STYLE_PLAIN;
    }
}

void CStyledText::Draw(QPainter& painter) const
{
    painter.save();
    painter.setFont(font);
    painter.translate(box.topLeft());
    // Qt turns clockwise for positive angles, hence the minus: 900 tenths turn the text 90 degrees
    // counter-clockwise about the box's top-left corner, shadow offsets included.
    if (angleTenths != 0)
        painter.rotate(-angleTenths / 10.0);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(wordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    const QRectF frame(0, 0, box.width(), box.height());
    auto copy = [&](const QColor& colour, int dx, int dy) {
        painter.setPen(colour);
        painter.drawText(frame.translated(dx, dy), text, option);
    };
    // A border of zero must not reach outline as the step, since its loops would then never
    // advance.
    const int step = border > 0 ? border : 1;
    auto outline = [&](const QColor& colour) {
        for (int dy = -step; dy <= step; dy += step)
            for (int dx = -step; dx <= step; dx += step)
                if (dx || dy)
                    copy(colour, dx, dy);
    };
    switch (style) {
    case STYLE_SHADOW:
        copy(shadow, shadowX, shadowY);
        break;
    case STYLE_BORDER_SHADOW:
        copy(shadow, shadowX, shadowY);
        outline(highlight);
        break;
    case STYLE_3D:
        copy(highlight, -step, -step);
        copy(shadow, shadowX, shadowY);
        break;
    case STYLE_DIP:
        copy(shadow, -step, -step);
        copy(highlight, step, step);
        break;
    case STYLE_EMPHASIS:
        outline(highlight);
        break;
    default:
        break;
    }
    copy(fore, 0, 0);
    painter.restore();
}
