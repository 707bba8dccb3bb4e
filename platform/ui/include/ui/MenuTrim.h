#pragma once
// Removing commands from menus and toolbars by id tables. A table lists command ids and
// ends with -1; several tables may be stored back to back with one -1 after the last, so a
// pointer into the middle runs on to that end.
//
// Items go out of the menu or toolbar (the actions and their handlers stay). A submenu that
// this removal leaves without items goes too, up through its parents; a submenu that was
// empty before is kept (it may be filled later). Where items were removed, separators left
// at the start, at the end or next to each other are removed as well.

class QWidget;

// menuOrBar is a QMenuBar, a QMenu or a QToolBar; null ids or a null widget do nothing.
// Returns the number of command items removed (separators and submenus not counted).
int RemoveCommands(QWidget* menuOrBar, const int* ids);
