#pragma once
// The imaging control's text with a style: the text in the draw colour plus shadow, border or
// relief copies in the shadow and highlight colours, rotated about its top-left corner.

#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>

class QPainter;

struct CStyledText {
    // Text styles of the control.
    enum : int { STYLE_PLAIN = 0, STYLE_DIP = 2, STYLE_EMPHASIS = 4, STYLE_SHADOW = 5, STYLE_3D = 6,
                 STYLE_BORDER_SHADOW = 7 };
    // Style from the text tool's effect index (1 to 5); any other index gives 0.
    static int StyleForEffect(int effect);

    QString text;
    QFont font;
    QRect box;              // left, top, width and height of the text frame
    int style = STYLE_PLAIN;
    QColor fore = Qt::black;
    QColor highlight = Qt::white;
    QColor shadow = Qt::gray;
    int angleTenths = 0;    // counter-clockwise, tenths of a degree
    int shadowX = 0;        // shadow offset in the painter's units
    int shadowY = 0;
    int border = 1;         // border and relief offset in the painter's units
    bool wordWrap = false;

    // Draws onto painter (its transform maps the box's units to the device).
    void Draw(QPainter& painter) const;
};
