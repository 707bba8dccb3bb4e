#pragma once
// The message window's toolbar pictures ("DetailToolbar*.bmp" in the program folder's
// "Mail"), drawn here: the shipped files were made by tools/MakeMailToolbars.cpp, and a
// missing button strip falls back to the same drawing.

#include <QtGui/QPixmap>

namespace mailwindow {

inline constexpr int kDetailToolbarImageSize = 20;
inline constexpr int kDetailToolbarImageCount = 10;
// Bitmap resource ids of the three button strips.
enum : int { kDetailStripNormal = 209, kDetailStripHot = 208, kDetailStripDisabled = 207 };

// A button strip by resource id (normal, hot, disabled), magenta where nothing is drawn;
// null for another id.
QPixmap DrawDetailToolbarStrip(int resourceId, int imageSize = kDetailToolbarImageSize);
// 0 background, 1 logo normal, 2 logo hot, 3 logo pushed.
QPixmap DrawDetailToolbarPicture(int which);

} // namespace mailwindow
