#pragma once
// Dialog units: layouts given in dialog units scale with the dialog's font. One horizontal
// unit is a quarter of the font's average character width (the width of "A".."Z" "a".."z"
// over 52, rounded), one vertical unit an eighth of its height. Conversions round to the
// nearest pixel, halves away from zero.

class QFont;
class QWidget;
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>

class CDialogUnits {
public:
    // Base units of font.
    explicit CDialogUnits(const QFont& font);
    // Given base units (pixels per 4 horizontal and 8 vertical units); both at least 1.
    CDialogUnits(int avgCharWidth, int charHeight);
    // Base units of w's font.
    static CDialogUnits For(const QWidget* w);

    int BaseX() const { return m_avgWidth; }
    int BaseY() const { return m_height; }

    int ToPixelsX(int dluX) const;
    int ToPixelsY(int dluY) const;
    QPoint ToPixels(QPoint dlu) const;
    QSize ToPixels(QSize dlu) const;
    // x, y, width and height, each converted on its own (as dialog templates are).
    QRect ToPixels(const QRect& dlu) const;

    // Places w at x, y with size cx, cy, all in dialog units, inside its parent.
    void Place(QWidget* w, int x, int y, int cx, int cy) const;
    // Gives w a client size of cx, cy dialog units.
    void Resize(QWidget* w, int cx, int cy) const;

private:
    int m_avgWidth = 1;
    int m_height = 1;
};
