#pragma once
// Numeric ids on controls and actions: a dialog's controls and a window's menu items and
// toolbar buttons carry the id they are known by, and are found by it.

#include <QtCore/QObject>
#include <vector>

class QAction;
class QWidget;

// Sets the id that obj (a control or an action) is known by.
void SetControlId(QObject* obj, int id);
// The id set on obj; 0 when it has none (or obj is null).
int GetControlId(const QObject* obj);

// The control with id among root's descendants: root's direct children first (as a dialog
// looks up its items), then the whole tree in depth-first order. Null when there is none.
QWidget* FindControl(const QWidget* root, int id);

template <class T>
T* FindControl(const QWidget* root, int id)
{
    return qobject_cast<T*>(FindControl(root, id));
}

// Every action with id among root and its descendants (menus, toolbars, the window itself).
std::vector<QAction*> FindActions(const QObject* root, int id);
