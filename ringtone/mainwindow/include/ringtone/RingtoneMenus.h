#pragma once
// Menu 100, accelerator table 100, the toolbar and its images, and the language menu of the
// ringtone main window.

#include "vxext/ResizeToolbarDlg.h"

#include <QtCore/QKeyCombination>
#include <QtGui/QPixmap>
#include <span>
#include <string>

class QIcon;
class QMenu;
class QMenuBar;
class QToolBar;
class QToolButton;
class QWidget;

namespace rtmenu {

// Builds menu 100 into bar; every command item carries its id.
void BuildMainMenu(QMenuBar* bar);
// The drop-down menu 205 of the Write button: the transfer modes 32873, 32874, 32875.
QMenu* BuildWriteModeMenu(QWidget* parent);

struct Accelerator {
    QKeyCombination key;
    unsigned command;
};
std::span<const Accelerator> Accelerators();
// The command of key (with its modifiers); 0 when the table has none.
unsigned FindAccelerator(QKeyCombination key);

// Toolbar bitmaps: strips of equal-width images, one strip per state.
using ToolbarImages = CToolbarImages;
inline constexpr int kToolbarImageCount = 22;
// Reads the bitmaps from folder (the program folder's "Ringtone"); a missing button strip
// falls back to the built-in one.
ToolbarImages LoadToolbarImages(const std::string& folder);
// The built-in strips and pictures: 0 normal, 1 hot, 2 disabled, 3 background, 4 logo normal,
// 5 logo hot, 6 logo pushed.
QPixmap DrawToolbarPicture(int which, int imageSize = 20);
// The program's window icon, drawn in the logo's colours at the usual icon sizes.
QIcon DrawProgramIcon();
// Image index of a toolbar command; -1 when it has none.
int ToolbarImageOf(unsigned command);
using ::ToolbarImage;

// Fills bar with the toolbar buttons (ids on their actions), the Write button with its
// drop-down menu and, at the end, the logo that sends 32796.
void BuildMainToolbar(QToolBar* bar, const ToolbarImages& images, QMenu* writeModeMenu);
// Shows image index on the toolbar button of command (-1: no image).
void SetToolbarButtonImage(QToolBar* bar, const ToolbarImages& images, unsigned command, int index);

} // namespace rtmenu
