/*
 * Converts dialog units to pixels from a font's average character width and its height: 4
 * horizontal units make one width, 8 vertical units one height. Place and Resize go through the
 * ToPixels overloads, which scale each coordinate on its own.
 */
#include "ui/DialogUnits.h"

#include <QtGui/QFontMetrics>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>

namespace {

// n * mul / div rounded to nearest, halves away from zero.
int MulDiv(int n, int mul, int div)
{
    return static_cast<int>(std::lround(static_cast<double>(n) * mul / div));
}

} // namespace

CDialogUnits::CDialogUnits(const QFont& font)
{
    const QFontMetrics fm(font);
    const int width52 = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // width52 / 26 is twice the average letter width, so adding 1 and halving rounds it: 340 / 26
    // = 13, (13 + 1) / 2 = 7.
    m_avgWidth = std::max(1, (width52 / 26 + 1) / 2);
    m_height = std::max(1, fm.height());
}

CDialogUnits::CDialogUnits(int avgCharWidth, int charHeight)
    : m_avgWidth(std::max(1, avgCharWidth)), m_height(std::max(1, charHeight))
{
}

CDialogUnits CDialogUnits::For(const QWidget* w)
{
    return CDialogUnits(w ? w->font() : QFont());
}

int CDialogUnits::ToPixelsX(int dluX) const { return MulDiv(dluX, m_avgWidth, 4); }
int CDialogUnits::ToPixelsY(int dluY) const { return MulDiv(dluY, m_height, 8); }

QPoint CDialogUnits::ToPixels(QPoint dlu) const
{
    return {ToPixelsX(dlu.x()), ToPixelsY(dlu.y())};
}

QSize CDialogUnits::ToPixels(QSize dlu) const
{
    return {ToPixelsX(dlu.width()), ToPixelsY(dlu.height())};
}

QRect CDialogUnits::ToPixels(const QRect& dlu) const
{
    // The size is scaled by itself, not from the far corner, so equal sizes stay equal in pixels
    // at any position.
    return {ToPixels(dlu.topLeft()), ToPixels(dlu.size())};
}

void CDialogUnits::Place(QWidget* w, int x, int y, int cx, int cy) const
{
    if (w)
        w->setGeometry(ToPixels(QRect(x, y, cx, cy)));
}

void CDialogUnits::Resize(QWidget* w, int cx, int cy) const
{
    if (w)
        w->resize(ToPixels(QSize(cx, cy)));
}
