#pragma once
// The pictures of the note-entry buttons: one strip of four images (up, disabled, pressed or
// on, spare) per bitmap id 221..241.

#include <QtGui/QImage>

inline constexpr QRgb kNoteButtonMask = 0xFFFF00FF;  // magenta: not drawn
inline constexpr int kNoteButtonWidth = 24;
inline constexpr int kNoteButtonHeight = 24;

// A null image for an id without a picture.
QImage DrawNoteButtonStrip(int bitmapId);
