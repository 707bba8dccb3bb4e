/*
 * Routes command ids to handlers and handler-supplied states back to the items showing them.
 * Connect ties menus, actions and buttons to a router; a trigger, a click or a WM_COMMAND message
 * ends in Execute, which searches this router and then those linked through m_next. For display,
 * an update handler fills a CMyCmdUI, whose Apply sets only what was filled in. This happens on
 * request, before a menu opens, and for a visible owner widget whenever the event loop is about to
 * wait.
 */
#include "ui/CommandRouter.h"
#include "ui/QtText.h"

#include "ui/ControlId.h"
#include "ui/Message.h"

#include "core/CodePage.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QScopedValueRollback>
#include <QtGui/QAction>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QRadioButton>

#include <set>
#include <unordered_map>
#include <vector>

namespace {

// Items with an id under root, by id.
struct Items {
    // One id may belong to several items, such as a menu entry and a toolbar button, so each id
    // keeps a list.
    std::unordered_map<unsigned, std::vector<QAction*>> actions;
    std::unordered_map<unsigned, std::vector<QWidget*>> controls;
};

Items CollectItems(QObject* root)
{
    Items items;
    // The search goes through all levels below root but does not include root itself.
    for (QObject* obj : root->findChildren<QObject*>()) {
        const int id = GetControlId(obj);
        if (id == 0)
            continue;
        if (auto* action = qobject_cast<QAction*>(obj))
            items.actions[static_cast<unsigned>(id)].push_back(action);
        else if (auto* w = qobject_cast<QWidget*>(obj))
            items.controls[static_cast<unsigned>(id)].push_back(w);
    }
    return items;
}

void ApplyToItems(const CMyCmdUI& state, const Items& items)
{
    if (auto it = items.actions.find(state.m_nID); it != items.actions.end())
        for (QAction* a : it->second)
            state.Apply(a);
    if (auto it = items.controls.find(state.m_nID); it != items.controls.end())
        for (QWidget* c : it->second)
            state.Apply(c);
}

} // namespace

// ---- CMyCmdUI

void CMyCmdUI::Apply(QAction* action) const
{
    if (!action)
        return;
    if (m_enabled)
        action->setEnabled(*m_enabled);
    if (m_check) {
        action->setCheckable(true);
        // An action has no partial state, so a check value of 2 shows as checked, like 1.
        action->setChecked(*m_check != 0);
    }
    if (m_radio) {
        action->setCheckable(true);
        action->setChecked(*m_radio);
    }
    if (m_text)
        action->setText(Cp932ToQString(*m_text));
}

void CMyCmdUI::Apply(QWidget* control) const
{
    if (!control)
        return;
    if (m_enabled)
        control->setEnabled(*m_enabled);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        if (m_check) {
            // Only a check box can show the partial state: 2 gives PartiallyChecked there, while
            // another button with 2 is simply checked.
            if (auto* box = qobject_cast<QCheckBox*>(button); box && *m_check == 2) {
                box->setTristate(true);
                box->setCheckState(Qt::PartiallyChecked);
            } else {
                button->setCheckable(true);
                // setChecked has no effect on a button that is not checkable, so setCheckable must
                // come first.
                button->setChecked(*m_check != 0);
            }
        }
        if (m_radio) {
            button->setCheckable(true);
            button->setChecked(*m_radio);
        }
        if (m_text)
            button->setText(Cp932ToQString(*m_text));
        return;
    }
    if (!m_text)
        return;
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(Cp932ToQString(*m_text));
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(Cp932ToQString(*m_text));
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(Cp932ToQString(*m_text));
}

void CMyCmdUI::DoUpdateEx(QWidget* window, std::initializer_list<unsigned> ids)
{
    CCommandRouter* router = CCommandRouter::Of(window);
    if (!router)
        return;
    for (unsigned id : ids)
        router->Update(id);
}

// ---- CCommandRouter

CCommandRouter::CCommandRouter(QObject* owner) : QObject(owner), m_owner(owner)
{
    if (!owner)
        return;
    // The filter lets the router see message events sent to the owner before the owner handles
    // them.
    owner->installEventFilter(this);
    if (owner->isWidgetType()) {
        // aboutToBlock comes when the event loop has run out of work. Without a dispatcher in this
        // thread there is no idle update.
        if (auto* dispatcher = QAbstractEventDispatcher::instance())
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &CCommandRouter::OnIdle);
    }
}

CCommandRouter::~CCommandRouter() = default;

CCommandRouter* CCommandRouter::Of(const QObject* owner)
{
    // Direct children only, so the router of a nested widget is not taken for this owner's.
    return owner ? owner->findChild<CCommandRouter*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void CCommandRouter::OnCommand(unsigned id, Handler handler) { m_commands[id] = std::move(handler); }
void CCommandRouter::OnUpdate(unsigned id, UpdateHandler handler) { m_updates[id] = std::move(handler); }
void CCommandRouter::OnMessage(unsigned msg, MessageHandler handler) { m_messages[msg] = std::move(handler); }

bool CCommandRouter::HasCommand(unsigned id) const
{
    for (const CCommandRouter* r = this; r; r = r->m_next)
        if (r->m_commands.count(id))
            return true;
    return false;
}

bool CCommandRouter::Execute(unsigned id)
{
    // The nearest router with a non-empty handler wins; an empty one lets the search go on along
    // the chain.
    for (CCommandRouter* r = this; r; r = r->m_next) {
        auto it = r->m_commands.find(id);
        if (it == r->m_commands.end() || !it->second)
            continue;
        // Copy: the handler may replace its own map entry while it runs.
        const Handler handler = it->second;
        handler();
        return true;
    }
    return false;
}

const CCommandRouter::UpdateHandler* CCommandRouter::FindUpdate(unsigned id) const
{
    for (const CCommandRouter* r = this; r; r = r->m_next)
        if (auto it = r->m_updates.find(id); it != r->m_updates.end() && it->second)
            return &it->second;
    return nullptr;
}

bool CCommandRouter::HasUpdates() const
{
    for (const CCommandRouter* r = this; r; r = r->m_next)
        if (!r->m_updates.empty())
            return true;
    return false;
}

bool CCommandRouter::QueryState(CMyCmdUI& state) const
{
    const UpdateHandler* update = FindUpdate(state.m_nID);
    if (!update)
        return false;
    (*update)(state);
    return true;
}

void CCommandRouter::Connect(QObject* root)
{
    if (!root)
        root = m_owner;
    if (!root)
        return;
    // findChildren leaves out root, so it is put in by hand; root may itself be a menu or a
    // button.
    std::vector<QObject*> objects{root};
    for (QObject* obj : root->findChildren<QObject*>())
        objects.push_back(obj);
    for (QObject* obj : objects) {
        if (auto* menu = qobject_cast<QMenu*>(obj)) {
            // UniqueConnection lets Connect run again after items were added without a command
            // running twice per click.
            connect(menu, &QMenu::aboutToShow, this, &CCommandRouter::OnMenuAboutToShow, Qt::UniqueConnection);
            continue;
        }
        if (GetControlId(obj) == 0)
            continue;
        // triggered and clicked are not emitted by setChecked, so applying a check state does not
        // execute the command.
        if (auto* action = qobject_cast<QAction*>(obj))
            connect(action, &QAction::triggered, this, &CCommandRouter::OnActionTriggered, Qt::UniqueConnection);
        else if (auto* button = qobject_cast<QAbstractButton*>(obj))
            connect(button, &QAbstractButton::clicked, this, &CCommandRouter::OnButtonClicked, Qt::UniqueConnection);
    }
}

void CCommandRouter::Update(unsigned id)
{
    if (!m_owner)
        return;
    CMyCmdUI state(id);
    if (!QueryState(state))
        return;
    ApplyToItems(state, CollectItems(m_owner));
}

void CCommandRouter::UpdateAll()
{
    if (!m_owner || m_updating)
        return;
    // A handler that leads back into UpdateAll returns at the test above; the guard resets the
    // flag however this function is left.
    const QScopedValueRollback<bool> guard(m_updating, true);
    const Items items = CollectItems(m_owner);
    // The set merges both maps: an id on one action and one button is queried once and applied
    // twice.
    std::set<unsigned> ids;
    for (const auto& entry : items.actions)
        ids.insert(entry.first);
    for (const auto& entry : items.controls)
        ids.insert(entry.first);
    for (unsigned id : ids) {
        CMyCmdUI state(id);
        if (!QueryState(state))
            continue;
        ApplyToItems(state, items);
    }
}

void CCommandRouter::UpdateMenu(QMenu* menu)
{
    if (!menu)
        return;
    // Covers this menu's own entries only; a submenu connected by Connect updates when it is about
    // to show itself.
    for (QAction* a : menu->actions()) {
        const int id = GetControlId(a);
        if (id == 0 || a->isSeparator())
            continue;
        CMyCmdUI state(static_cast<unsigned>(id));
        if (QueryState(state))
            state.Apply(a);
    }
}

bool CCommandRouter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_owner || event->type() != CVxMessageEvent::EventType())
        return QObject::eventFilter(watched, event);
    auto* msg = static_cast<CVxMessageEvent*>(event);
    // A handler registered for the message goes first, even for WM_COMMAND. Its result is stored
    // in the event for the sender, and true keeps the event from the owner.
    if (auto it = m_messages.find(msg->message()); it != m_messages.end() && it->second) {
        const MessageHandler handler = it->second;
        msg->setResult(handler(msg->wParam(), msg->lParam()));
        return true;
    }
    if (msg->message() == WM_COMMAND)
        return Execute(static_cast<unsigned>(msg->wParam() & 0xFFFF));
    return false;
}

void CCommandRouter::OnActionTriggered()
{
    if (const int id = GetControlId(sender()))
        Execute(static_cast<unsigned>(id));
}

void CCommandRouter::OnButtonClicked()
{
    if (const int id = GetControlId(sender()))
        Execute(static_cast<unsigned>(id));
}

void CCommandRouter::OnMenuAboutToShow()
{
    UpdateMenu(qobject_cast<QMenu*>(sender()));
}

void CCommandRouter::OnIdle()
{
    auto* window = qobject_cast<QWidget*>(m_owner);
    // HasUpdates spares routers without update handlers the walk over all children at each idle
    // moment.
    if (window && window->isVisible() && HasUpdates())
        UpdateAll();
}
