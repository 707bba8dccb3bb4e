#pragma once
// First positions of windows: a rectangle kept where the user can see it.

#include <QtCore/QRect>

// r moved to lie inside area; where r is larger than area, its left or top edge is at the
// area's.
QRect VxMoveInside(QRect r, const QRect& area);
// r moved onto the available part of the screen that holds its centre (the primary screen
// when none does).
QRect VxKeepOnScreen(const QRect& r);
