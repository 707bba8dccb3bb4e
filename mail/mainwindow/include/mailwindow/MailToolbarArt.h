#pragma once
// The main window's toolbar pictures ("Toolbar*.bmp" in the program folder's "Mail"), drawn
// here: the shipped files were made by tools/MakeMailToolbars.cpp, and a missing button strip
// falls back to the same drawing.

#include <QtGui/QPixmap>

namespace mailwindow {

inline constexpr int kMailToolbarImageSize = 20;
// Images: 0 New, 1 Open, 2 Delete, 3 View All, 4 Read, 5 Write, 6 Send via Internet,
// 7 carrier mail server, 8 cable, 9 IrDA, 10 Communication Setting, 11 device (none chosen).
inline constexpr int kMailToolbarImageCount = 12;
inline constexpr int kMailDeviceImage = 11;
// Bitmap resource ids of the three button strips.
enum : int { kMailStripDisabled = 221, kMailStripHot = 222, kMailStripNormal = 223 };

// A button strip by resource id, magenta where nothing is drawn; null for another id.
QPixmap DrawMailToolbarStrip(int resourceId, int imageSize = kMailToolbarImageSize);
// 0 background, 1 logo normal, 2 logo hot, 3 logo pushed.
QPixmap DrawMailToolbarPicture(int which);

} // namespace mailwindow
