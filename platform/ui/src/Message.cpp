/*
 * Carries numbered messages with two integer parameters to Qt objects as custom events, either
 * queued or delivered at once. Commands are posted messages; timers send WM_TIMER to their target.
 * A target's timers live in one CTimerSet, a child object found again through the target, with one
 * QTimer for each id.
 */
#include "ui/Message.h"

#include "TimerSet.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>

CVxMessageEvent::CVxMessageEvent(unsigned msg, intptr_t wParam, intptr_t lParam)
    : QEvent(EventType()), m_msg(msg), m_wParam(wParam), m_lParam(lParam)
{
}

QEvent::Type CVxMessageEvent::EventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool VxPostMessage(QObject* target, unsigned msg, intptr_t wParam, intptr_t lParam)
{
    if (!target)
        return false;
    // Qt drops events posted to an object that is deleted before delivery.
    QCoreApplication::postEvent(target, new CVxMessageEvent(msg, wParam, lParam));
    // True means queued, not handled.
    return true;
}

intptr_t VxSendMessage(QObject* target, unsigned msg, intptr_t wParam, intptr_t lParam)
{
    if (!target)
        return 0;
    // sendEvent returns after the handler has run and takes no ownership, so the event can live on
    // the stack and its result be read afterwards. A posted event must be on the heap, as Qt
    // deletes it.
    CVxMessageEvent ev(msg, wParam, lParam);
    QCoreApplication::sendEvent(target, &ev);
    return ev.result();
}

bool VxPostCommand(QObject* target, unsigned id)
{
    // Just the low 16 bits of the id travel: 0x12345 arrives as 0x2345.
    return VxPostMessage(target, WM_COMMAND, static_cast<intptr_t>(id & 0xFFFF));
}

unsigned VxRegisterMessage(const std::string& name)
{
    if (name.empty())
        return 0;
    // ASCII letters are lowered, so "Foo" and "foo" share one number.
    std::string key = name;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    static std::mutex lock;
    static std::map<std::string, unsigned> numbers;
    const std::lock_guard guard(lock);
    if (auto it = numbers.find(key); it != numbers.end())
        return it->second;
    // Numbers follow the order of first registration, so they hold for this process alone. After
    // 0xFFFF a new name gets 0, while known names keep their number.
    const unsigned next = 0xC000 + static_cast<unsigned>(numbers.size());
    if (next > 0xFFFF)
        return 0;
    numbers.emplace(std::move(key), next);
    return next;
}

CTimerSet::CTimerSet(QObject* target) : QObject(target) {}

CTimerSet* CTimerSet::Of(QObject* target, bool create)
{
    if (!target)
        return nullptr;
    if (auto* set = target->findChild<CTimerSet*>(QString(), Qt::FindDirectChildrenOnly))
        return set;
    return create ? new CTimerSet(target) : nullptr;
}

void CTimerSet::Set(uintptr_t id, unsigned elapseMs)
{
    // A new id starts as a null entry, filled through this reference. A known id keeps its timer,
    // which start() below restarts with the new interval.
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        QObject* target = parent();
        connect(timer, &QTimer::timeout, this, [target, id] {
            VxSendMessage(target, WM_TIMER, static_cast<intptr_t>(id));
        });
    }
    // QTimer takes an int, so longer times are capped instead of turning negative.
    timer->start(static_cast<int>(std::min<unsigned>(elapseMs, INT32_MAX)));
}

bool CTimerSet::Kill(uintptr_t id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return false;
    // The handler may kill its own timer while it runs: delete later.
    it->second->stop();
    it->second->deleteLater();
    // Erased at once, so a Set with the same id from inside the handler gets a fresh timer, not
    // the one about to be deleted.
    m_timers.erase(it);
    return true;
}

void VxSetTimer(QObject* target, uintptr_t id, unsigned elapseMs)
{
    if (CTimerSet* set = CTimerSet::Of(target, true))
        set->Set(id, elapseMs);
}

bool VxKillTimer(QObject* target, uintptr_t id)
{
    CTimerSet* set = CTimerSet::Of(target, false);
    return set && set->Kill(id);
}
