#pragma once
// The calendar frame's pictures: the toolbar strip (16 x 16 images side by side: New, Open,
// Save, Add New, Delete, Read, Write, Communication Setting, two spare, cable, IrDA) and the
// lock icon of the password pane.

#include <QtGui/QIcon>
#include <QtGui/QPixmap>

#include <string>

namespace schedart {

enum ButtonState { normalState = 0, hotState = 1, disabledState = 2 };
inline constexpr int kImageSize = 16;
inline constexpr int kImageCount = 12;

QPixmap DrawToolbarStrip(ButtonState state);
// "Schedule/ToolbarBtnNormal.bmp", "...Hot.bmp" or "...Disable.bmp" under programFolder; the
// drawing when the file is missing or too small.
QPixmap LoadToolbarStrip(const std::string& programFolder, ButtonState state);
// Image index of the strip in its three states; empty for an index outside it.
QIcon ToolbarIcon(const std::string& programFolder, int index);
QPixmap DrawLockIcon();

} // namespace schedart
