#pragma once
// Multimedia timers: one-shot or periodic callbacks on a thread of their own, timed on
// std::chrono::steady_clock. ITimerService lets tests drive time by hand.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct TimerCaps {
    unsigned periodMin = 1;       // ms
    unsigned periodMax = 1000000; // ms
};

class ITimerService {
public:
    using Callback = std::function<void(unsigned id)>;
    virtual ~ITimerService() = default;

    virtual TimerCaps GetDevCaps() = 0;
    virtual void BeginPeriod(unsigned ms) = 0;
    virtual void EndPeriod(unsigned ms) = 0;
    // Milliseconds on a monotonic clock.
    virtual int64_t TimeMs() = 0;
    // Returns a non-zero id. A periodic timer calls back every delay ms, a one-shot once.
    virtual unsigned SetEvent(unsigned delayMs, bool periodic, Callback callback) = 0;
    // Cancels the timer. Called from another thread it returns only after a running callback
    // has finished; called from the timer's own callback it returns at once and the timer
    // thread ends after the callback. Unknown or finished ids are ignored.
    virtual void KillEvent(unsigned id) = 0;
};

class CMmTimerService : public ITimerService {
public:
    static CMmTimerService& Instance();
    CMmTimerService();
    ~CMmTimerService() override;

    TimerCaps GetDevCaps() override { return {}; }
    void BeginPeriod(unsigned) override {}
    void EndPeriod(unsigned) override {}
    int64_t TimeMs() override;
    unsigned SetEvent(unsigned delayMs, bool periodic, Callback callback) override;
    void KillEvent(unsigned id) override;

private:
    struct Timer {
        std::thread thread;
        std::mutex mutex;
        std::condition_variable wake;
        bool stop = false;  // guarded by mutex
    };
    void Run(std::shared_ptr<Timer> timer, unsigned id, unsigned delayMs, bool periodic, Callback cb);
    void ReapFinished();  // joins timers that ended by themselves; not from a timer thread

    std::mutex m_mutex;
    std::map<unsigned, std::shared_ptr<Timer>> m_timers;  // guarded by m_mutex
    std::vector<std::shared_ptr<Timer>> m_finished;       // guarded by m_mutex
    unsigned m_nextId = 1;
    std::chrono::steady_clock::time_point m_epoch = std::chrono::steady_clock::now();
};

// A timer service whose time and ticks the caller drives (tests).
class CManualTimerService : public ITimerService {
public:
    TimerCaps GetDevCaps() override { return m_caps; }
    void BeginPeriod(unsigned ms) override { m_period = ms; }
    void EndPeriod(unsigned) override { m_period = 0; }
    int64_t TimeMs() override { return m_now; }
    unsigned SetEvent(unsigned delayMs, bool periodic, Callback callback) override;
    void KillEvent(unsigned id) override;

    // Moves time forward to ms, firing every tick due on the way, in order.
    void AdvanceTo(int64_t ms);
    bool HasTimers() const { return !m_timers.empty(); }
    unsigned Period() const { return m_period; }

    TimerCaps m_caps;

private:
    struct Timer { int64_t due; unsigned delay; bool periodic; Callback cb; };
    std::map<unsigned, Timer> m_timers;
    int64_t m_now = 0;
    unsigned m_nextId = 1;
    unsigned m_period = 0;
};
