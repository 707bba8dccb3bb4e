#pragma once
// Whole titles under a window manager: every dialog and tool window of the application is kept
// at least as wide as its title needs (VxTitleMinimumWidth, MessageBox.h) when it shows and
// when its title changes while it shows. The programs' application base installs it; tests
// that check dialog widths install it as the programs do.

class QWidget;

// Installs the rule on the running application, once; false when there is none.
bool VxKeepTitlesWhole();
// Widens a dialog or tool window (with a title bar) whose title needs more than its width,
// and keeps that width as its minimum; true when it changed anything.
bool VxFitWindowToTitle(QWidget& window);
