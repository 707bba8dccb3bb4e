/*
 * Moves rectangles inside an area or a screen without resizing them.
 */
#include "ui/WindowPlace.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

QRect VxMoveInside(QRect r, const QRect& area)
{
    if (r.right() > area.right())
        r.moveRight(area.right());
    if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    // Left and top come last, so a rectangle larger than the area keeps its top left corner
    // inside.
    if (r.left() < area.left())
        r.moveLeft(area.left());
    if (r.top() < area.top())
        r.moveTop(area.top());
    return r;
}

QRect VxKeepOnScreen(const QRect& r)
{
    // A centre on no screen falls back to the primary one; with no screen at all the rectangle is
    // returned unchanged.
    QScreen* screen = QGuiApplication::screenAt(r.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? VxMoveInside(r, screen->availableGeometry()) : r;
}
