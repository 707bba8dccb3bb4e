/*
 * Runs callbacks after a delay, once or periodically, in two ways: on real threads, or on a clock
 * moved by hand. In the threaded service each timer has its own thread, which waits on the timer's
 * condition variable until it is due or stopped. A thread cannot join itself, so one that ends on
 * its own, or is killed from its own callback, is parked in m_finished and joined by a later
 * SetEvent or the destructor. The manual service starts no threads: callbacks run inside
 * AdvanceTo, on the caller's thread.
 */
#include "audio/MmTimer.h"

using Clock = std::chrono::steady_clock;

CMmTimerService& CMmTimerService::Instance()
{
    static CMmTimerService service;
    return service;
}

CMmTimerService::CMmTimerService() = default;

CMmTimerService::~CMmTimerService()
{
    // The ids are copied first because KillEvent takes m_mutex itself and erases from the map
    // being walked.
    std::vector<unsigned> ids;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [id, t] : m_timers)
            ids.push_back(id);
    }
    for (unsigned id : ids)
        KillEvent(id);
    ReapFinished();
}

int64_t CMmTimerService::TimeMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_epoch).count();
}

unsigned CMmTimerService::SetEvent(unsigned delayMs, bool periodic, Callback callback)
{
    ReapFinished();
    auto timer = std::make_shared<Timer>();
    std::lock_guard lock(m_mutex);
    unsigned id = m_nextId++;
    if (m_nextId == 0)
        m_nextId = 1;
    m_timers[id] = timer;
    // Started with m_mutex held, so a callback that kills its own timer at once waits in KillEvent
    // until the thread member is assigned.
    timer->thread = std::thread(&CMmTimerService::Run, this, timer, id, delayMs, periodic, std::move(callback));
    return id;
}

void CMmTimerService::Run(std::shared_ptr<Timer> timer, unsigned id, unsigned delayMs, bool periodic, Callback cb)
{
    auto due = Clock::now() + std::chrono::milliseconds(delayMs);
    for (;;) {
        {
            std::unique_lock lock(timer->mutex);
            // The predicate decides, not the clock: a timer stopped by the time it falls due ends
            // without calling back.
            if (timer->wake.wait_until(lock, due, [&] { return timer->stop; }))
                break;
        }
        cb(id);
        if (!periodic)
            break;
        // Counted from the previous due time, so the callback's own duration adds no drift. With a
        // 10 ms period, a callback begun at 10 and ending at 35 makes the next call due at 35,
        // then 45.
        due += std::chrono::milliseconds(delayMs ? delayMs : 1);
        const auto now = Clock::now();
        if (due < now)
            due = now;  // late: keep the period from now instead of bursting
    }
    std::lock_guard lock(m_mutex);
    auto it = m_timers.find(id);
    // Absent if KillEvent took it out first; the join is then arranged there, and parking it here
    // too would list it twice.
    if (it != m_timers.end() && it->second == timer) {
        m_finished.push_back(timer);
        m_timers.erase(it);
    }
}

// From another thread this returns only after a running callback has finished, so the caller must
// not hold a lock that callback needs.
void CMmTimerService::KillEvent(unsigned id)
{
    std::shared_ptr<Timer> timer;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_timers.find(id);
        if (it == m_timers.end())
            return;
        timer = it->second;
        m_timers.erase(it);
        if (timer->thread.get_id() == std::this_thread::get_id()) {
            m_finished.push_back(timer);  // cannot join ourselves: joined later
        }
    }
    {
        // Set under the timer's mutex so that the wake-up cannot fall between the thread's check
        // of stop and its sleep.
        std::lock_guard lock(timer->mutex);
        timer->stop = true;
    }
    timer->wake.notify_all();
    if (timer->thread.get_id() != std::this_thread::get_id() && timer->thread.joinable())
        timer->thread.join();
}

void CMmTimerService::ReapFinished()
{
    std::vector<std::shared_ptr<Timer>> done;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_finished.begin(); it != m_finished.end();) {
            if ((*it)->thread.get_id() == std::this_thread::get_id()) {
                ++it;
                continue;
            }
            // Joined only after m_mutex is released, since callbacks still running elsewhere may
            // need it.
            done.push_back(*it);
            it = m_finished.erase(it);
        }
    }
    for (auto& t : done)
        if (t->thread.joinable())
            t->thread.join();
}

unsigned CManualTimerService::SetEvent(unsigned delayMs, bool periodic, Callback callback)
{
    const unsigned id = m_nextId++;
    m_timers[id] = Timer{m_now + delayMs, delayMs ? delayMs : 1, periodic, std::move(callback)};
    return id;
}

void CManualTimerService::KillEvent(unsigned id)
{
    m_timers.erase(id);
}

void CManualTimerService::AdvanceTo(int64_t ms)
{
    // The search restarts after each call because a callback may add or kill timers. A 10 ms
    // periodic timer set at 0 and advanced to 25 fires at 10 and 20, and stays due at 30.
    for (;;) {
        auto next = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
            if (it->second.due <= ms && (next == m_timers.end() || it->second.due < next->second.due))
                next = it;
        if (next == m_timers.end())
            break;
        const unsigned id = next->first;
        // The clock stands at the due time during the callback, so a timer set there counts from
        // that moment, not from ms.
        m_now = next->second.due;
        if (next->second.periodic)
            next->second.due += next->second.delay;
        // Taken out of the entry before the call, as the callback may kill its own timer and
        // destroy the stored one.
        Callback cb = next->second.periodic ? next->second.cb : std::move(next->second.cb);
        if (!next->second.periodic)
            m_timers.erase(next);
        cb(id);
    }
    m_now = ms;
}
