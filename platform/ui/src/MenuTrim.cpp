#include "ui/MenuTrim.h"

#include "ui/ControlId.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>

#include <unordered_set>

namespace {

using IdSet = std::unordered_set<int>;

// Removes separators at the start, at the end and after another separator.
void RemoveStraySeparators(QWidget* w)
{
    const QList<QAction*> actions = w->actions();
    QAction* pending = nullptr;  // separator kept only if an item follows
    bool itemBefore = false;
    for (QAction* a : actions) {
        if (!a->isSeparator()) {
            pending = nullptr;
            itemBefore = true;
            continue;
        }
        if (!itemBefore || pending)
            w->removeAction(a);
        else
            pending = a;
    }
    if (pending)
        w->removeAction(pending);
}

bool HasItems(const QWidget* w)
{
    for (const QAction* a : w->actions())
        if (!a->isSeparator())
            return true;
    return false;
}

// Removes the listed items from w and its submenus; true when anything went. *count
// receives the number of command items removed.
bool Trim(QWidget* w, const IdSet& ids, int* count)
{
    bool changed = false;
    for (QAction* a : w->actions()) {
        if (a->isSeparator())
            continue;
        if (ids.count(GetControlId(a))) {
            w->removeAction(a);
            ++*count;
            changed = true;
            continue;
        }
        QMenu* sub = a->menu();
        if (sub && Trim(sub, ids, count)) {
            changed = true;
            if (!HasItems(sub))
                w->removeAction(a);
        }
    }
    if (changed)
        RemoveStraySeparators(w);
    return changed;
}

} // namespace

int RemoveCommands(QWidget* menuOrBar, const int* ids)
{
    if (!menuOrBar || !ids)
        return 0;
    IdSet set;
    for (const int* p = ids; *p != -1; ++p)
        if (*p != 0)
            set.insert(*p);
    int count = 0;
    if (!set.empty())
        Trim(menuOrBar, set, &count);
    return count;
}
