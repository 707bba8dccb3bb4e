#pragma once
// The Play and Stop pictures of the mixer's image buttons: one strip of four images (up,
// disabled, pressed, spare) for bitmap 246 (Play) and 247 (Stop).

#include <QtGui/QImage>

inline constexpr int kTransportPlayBitmap = 246;
inline constexpr int kTransportStopBitmap = 247;
inline constexpr int kTransportButtonWidth = 40;
inline constexpr int kTransportButtonHeight = 22;

// A null image for any other id.
QImage DrawTransportStrip(int bitmapId);
