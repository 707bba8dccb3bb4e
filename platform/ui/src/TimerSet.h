#pragma once
// The timers of one object, keyed by id; a child of that object.

#include <QtCore/QObject>
#include <cstdint>
#include <map>

class QTimer;

class CTimerSet : public QObject {
    Q_OBJECT
public:
    explicit CTimerSet(QObject* target);
    static CTimerSet* Of(QObject* target, bool create);

    void Set(uintptr_t id, unsigned elapseMs);
    bool Kill(uintptr_t id);

private:
    std::map<uintptr_t, QTimer*> m_timers;  // owned as children
};
