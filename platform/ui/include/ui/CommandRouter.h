#pragma once
// A window's command map: id -> handler, id -> update handler, message -> handler.
//
// Menu items, toolbar buttons and push buttons carry their command id (SetControlId).
// Connect() hooks them to the router: choosing one runs the handler of its id. Update
// handlers run for a menu's items just before it shows, and for every item of the window
// whenever the event loop is about to wait while the window is visible; toolbar buttons
// show the state of their actions. Ids the window does not handle go on to the next router
// (the application's), both for commands and for updates. Messages posted or sent to the
// window (Message.h) reach the handler registered for their number; WM_COMMAND runs the
// command in the low word of wParam.

#include "ui/CmdUI.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <cstdint>
#include <functional>
#include <map>

class QMenu;
class QWidget;

class CCommandRouter : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;
    using UpdateHandler = std::function<void(CMyCmdUI&)>;
    using MessageHandler = std::function<intptr_t(intptr_t wParam, intptr_t lParam)>;

    // The router of owner (a window, or the application object), a child of owner. Create
    // it after the application object (the idle hook needs the event loop). Items count as
    // the owner's when they are its descendants: give menus and actions a parent.
    explicit CCommandRouter(QObject* owner);
    ~CCommandRouter() override;
    // The router created for owner; null when it has none.
    static CCommandRouter* Of(const QObject* owner);

    void OnCommand(unsigned id, Handler handler);
    void OnUpdate(unsigned id, UpdateHandler handler);
    void OnMessage(unsigned msg, MessageHandler handler);
    // Where ids this router does not handle go; null ends the chain.
    void SetNext(CCommandRouter* next) { m_next = next; }

    // True when this router or one after it handles id.
    bool HasCommand(unsigned id) const;
    // Runs the handler of id; false when no router in the chain has one.
    bool Execute(unsigned id);
    // Runs the update handler of id into state; false when there is none.
    bool QueryState(CMyCmdUI& state) const;

    // Hooks the menus, actions and buttons with ids under root (the owner when null).
    // Call again for items created later; an item is never hooked twice.
    void Connect(QObject* root = nullptr);

    // Runs the update handler of id and applies it to every item with id under the owner.
    void Update(unsigned id);
    // Same for every id that has items under the owner and an update handler.
    void UpdateAll();
    // Same for the items of menu (not its submenus: they update when they show).
    void UpdateMenu(QMenu* menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void OnActionTriggered();
    void OnButtonClicked();
    void OnMenuAboutToShow();
    void OnIdle();

private:
    const UpdateHandler* FindUpdate(unsigned id) const;
    bool HasUpdates() const;

    QObject* m_owner;
    QPointer<CCommandRouter> m_next;
    std::map<unsigned, Handler> m_commands;
    std::map<unsigned, UpdateHandler> m_updates;
    std::map<unsigned, MessageHandler> m_messages;
    bool m_updating = false;
};
