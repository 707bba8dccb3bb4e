/*
 * Tags Qt objects with an integer id kept in a property and searches widgets and actions by it.
 * The setter, the getter and both finders share one property name. An id of 0 means "none", so a
 * search for 0 finds nothing.
 */
#include "ui/ControlId.h"

#include <QtGui/QAction>
#include <QtWidgets/QWidget>

namespace {
constexpr const char* kIdProperty = "vxControlId";
}

void SetControlId(QObject* obj, int id)
{
    if (obj)
        obj->setProperty(kIdProperty, id);
}

int GetControlId(const QObject* obj)
{
    if (!obj)
        return 0;
    const QVariant v = obj->property(kIdProperty);
    return v.isValid() ? v.toInt() : 0;
}

QWidget* FindControl(const QWidget* root, int id)
{
    if (!root || id == 0)
        return nullptr;
    // Direct children go first, so a deeper widget with the same id cannot win over root's own
    // child.
    for (QWidget* w : root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (GetControlId(w) == id)
            return w;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (GetControlId(w) == id)
            return w;
    return nullptr;
}

std::vector<QAction*> FindActions(const QObject* root, int id)
{
    std::vector<QAction*> found;
    if (!root || id == 0)
        return found;
    // findChildren leaves out root itself, so an action passed as root is tested here.
    if (auto* self = qobject_cast<QAction*>(const_cast<QObject*>(root)); self && GetControlId(self) == id)
        found.push_back(self);
    for (QAction* a : root->findChildren<QAction*>())
        if (GetControlId(a) == id)
            found.push_back(a);
    return found;
}
