#pragma once
// Window messages as Qt events: a message number with two parameters, posted (queued) or
// sent (handled at once, with a result); named messages registered at run time; and
// timers keyed by a numeric id that deliver WM_TIMER messages.

#include <QtCore/QEvent>
#include <cstdint>
#include <string>

class QObject;

// Message numbers with a fixed meaning here.
enum : unsigned {
    WM_NOTIFY = 0x004E,   // wParam: the sender's control id; lParam: its VxNotifyHeader*
    WM_COMMAND = 0x0111,  // wParam: command id in the low word
    WM_TIMER = 0x0113,    // wParam: timer id
    WM_USER = 0x0400,     // first number for a window's own messages
    WM_APP = 0x8000,
};

// What a control's notification to its parent begins with.
struct VxNotifyHeader {
    QObject* hwndFrom = nullptr;  // the control
    intptr_t idFrom = 0;          // its control id
    int code = 0;                 // the notification
};

class CVxMessageEvent : public QEvent {
public:
    CVxMessageEvent(unsigned msg, intptr_t wParam, intptr_t lParam);
    static QEvent::Type EventType();

    unsigned message() const { return m_msg; }
    intptr_t wParam() const { return m_wParam; }
    intptr_t lParam() const { return m_lParam; }
    // Set by the handler; what VxSendMessage returns.
    intptr_t result() const { return m_result; }
    void setResult(intptr_t r) { m_result = r; }

private:
    unsigned m_msg;
    intptr_t m_wParam;
    intptr_t m_lParam;
    intptr_t m_result = 0;
};

// Queues the message for target; it is delivered by the event loop (and dropped if
// target ends before). False when target is null.
bool VxPostMessage(QObject* target, unsigned msg, intptr_t wParam = 0, intptr_t lParam = 0);
// Delivers the message now and returns the handler's result (0 when nothing handled it).
intptr_t VxSendMessage(QObject* target, unsigned msg, intptr_t wParam = 0, intptr_t lParam = 0);
// Posts WM_COMMAND with id.
bool VxPostCommand(QObject* target, unsigned id);

// The number of the message called name (ASCII case ignored): the same name gives the same
// number throughout the process, numbers lie in 0xC000 .. 0xFFFF; 0 when name is empty or
// the range is used up.
unsigned VxRegisterMessage(const std::string& name);

// Starts (or restarts with the new period) timer id of target: every elapseMs
// milliseconds target is sent WM_TIMER with wParam id. A period of 0 fires each time the
// event loop has nothing else to do. The timer ends with KillTimer or with target.
void VxSetTimer(QObject* target, uintptr_t id, unsigned elapseMs);
// Stops timer id; false when it was not running.
bool VxKillTimer(QObject* target, uintptr_t id);
