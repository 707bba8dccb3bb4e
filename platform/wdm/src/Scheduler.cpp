// The deterministic scheduler: one context runs at a time; the harness thread picks the next
// ready context, and the virtual clock jumps to the next time-out only when nothing is ready.

#include "KernelImpl.h"
#include "RaceModel.h"

#include <algorithm>
#include <cstdio>

namespace wdm {

namespace {
// Runs simulated threads and DPCs one at a time under a virtual clock counted in 100 ns units.
// RunScheduler, on the harness thread, collects the ready contexts, lets Choose pick one and hands
// it to Step; a DPC then runs as a plain call, while a thread has its own real thread that
// SwitchTo wakes and waits for. Control comes back when that thread blocks in Wait or ends in
// ThreadMain. The field running, guarded by the mutex, says whose turn it is, and the scheduler's
// lists are touched without the lock because only that context executes. A harness wait runs the
// same loop until its own condition holds.
Kernel* g_kernel = nullptr;
// Per real thread, so code can find its own context; a DPC borrows the harness thread and swaps
// this for its duration.
thread_local Context* t_context = nullptr;
}  // namespace

std::string Hex(ULONG value)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", value);
    return buf;
}

// The constructing thread becomes the harness, so the scheduler has to be driven from it.
Kernel::Kernel() : m_impl(std::make_unique<Impl>())
{
    if (g_kernel)
        throw std::logic_error("only one simulated kernel at a time");
    g_kernel = this;
    auto& h = m_impl->harness;
    h.kind = Context::Harness;
    h.name = "harness";
    h.started = true;
    m_impl->running = &h;
    t_context = &h;
}

Kernel::~Kernel()
{
    Impl& k = *m_impl;
    // Must be set before the switches below: a blocked thread then wakes into SimAbort and
    // unwinds, and one that has not begun skips its body. Without this the joins would wait
    // forever.
    k.aborting = true;
    for (auto& t : k.threads) {
        if (!t->finished)
            k.SwitchTo(*t);
    }
    for (auto& t : k.threads) {
        if (t->thread.joinable())
            t->thread.join();
    }
    // Pool blocks are freed only after all threads have ended, as their unwinding code may still
    // use them.
    for (auto& [p, b] : k.pool)
        std::free(p);
    t_context = nullptr;
    g_kernel = nullptr;
}

Kernel& Kernel::Current()
{
    if (!g_kernel)
        throw std::logic_error("no simulated kernel");
    return *g_kernel;
}

LONGLONG Kernel::Now() const { return m_impl->now; }

Context& Kernel::Impl::Current() { return t_context ? *t_context : harness; }

void Kernel::StartThread(std::string name, std::function<void()> body)
{
    auto c = std::make_unique<Context>();
    c->kind = Context::Thread;
    c->name = std::move(name);
    c->id = m_impl->nextId++;
    c->body = std::move(body);
    // Pairs with the acquire in ThreadMain, so the body sees what its creator wrote before. The
    // hand-over itself is hidden from the sanitizer.
    race::Release(c.get());
    m_impl->threads.push_back(std::move(c));
}

void Kernel::QueueDpc(std::string name, std::function<void()> fn, LONGLONG delay)
{
    auto c = std::make_unique<Context>();
    c->kind = Context::Dpc;
    c->name = std::move(name);
    c->id = m_impl->nextId++;
    c->irql = DISPATCH_LEVEL;
    c->body = std::move(fn);
    // A negative delay counts as zero, which makes the DPC due at once.
    c->due = m_impl->now + std::max<LONGLONG>(delay, 0);
    race::Release(c.get());
    m_impl->dpcs.push_back(std::move(c));
}

void Kernel::RunUntilIdle()
{
    if (&m_impl->Current() != &m_impl->harness)
        throw std::logic_error("RunUntilIdle belongs to the harness thread");
    m_impl->RunScheduler(nullptr);
}

void Kernel::SetRealTime(bool on)
{
    m_impl->realTime = on;
    // Puts the start into the past by the virtual time already elapsed, so the clock continues
    // without a jump: at now = 10,000,000 the start lies one second back.
    m_impl->realTimeStart = std::chrono::steady_clock::now() - std::chrono::nanoseconds(m_impl->now * 100);
}

void Kernel::SetRandomPolicy(uint64_t seed)
{
    m_impl->policy = Impl::Policy::Random;
    m_impl->rng.seed(seed);
}

void Kernel::SetReplay(const std::string& replay)
{
    m_impl->policy = Impl::Policy::Replay;
    m_impl->replayIn = replay;
    m_impl->replayPos = 0;
}

std::string Kernel::ReplayString() const { return m_impl->replayOut; }
const std::vector<std::string>& Kernel::Trace() const { return m_impl->trace; }
void Kernel::KeepHistories(bool on) { m_impl->histories = on; }
bool Kernel::KeepsHistories() const { return m_impl->histories; }

void Kernel::AddInvariant(std::string name, std::function<std::string()> check)
{
    m_impl->invariants.emplace_back(std::move(name), std::move(check));
}

// A check returns an empty string while its rule holds. Each name is reported once only, since a
// broken rule would otherwise be recorded again after every step.
void Kernel::CheckInvariants()
{
    for (auto& [name, check] : m_impl->invariants) {
        std::string what = check();
        if (what.empty())
            continue;
        auto& seen = m_impl->reportedInvariants;
        if (std::find(seen.begin(), seen.end(), name) != seen.end())
            continue;
        seen.push_back(name);
        m_impl->violations.push_back("rule '" + name + "' broken: " + what);
    }
}

const std::vector<std::string>& Kernel::Violations() const { return m_impl->violations; }

// Records first and throws second: ThreadMain and Step swallow BugCheck and rely on the entry
// being there. On the harness thread the exception reaches the caller.
void Kernel::ReportViolation(const std::string& text, bool fatal)
{
    std::string where = m_impl->Current().name;
    m_impl->violations.push_back(text + " [in " + where + "]");
    if (fatal)
        throw BugCheck(text + " [in " + where + "]");
}

// --- scheduling -------------------------------------------------------------------------------

bool Kernel::Impl::Satisfied(Context& c) { return c.waitObject && c.waitObject->SignalState != 0; }

// Only a synchronization event is reset by the wait it satisfies; a notification event stays
// signalled and releases its other waiters too.
void Kernel::Impl::Consume(Context& c)
{
    if (c.waitObject && c.waitObject->Type == SynchronizationEvent)
        c.waitObject->SignalState = 0;
}

// The caller fills in the object and deadline beforehand, and the result is in waitResult
// afterwards. The harness runs the scheduler itself, whereas a thread gives the turn back and
// sleeps until it is picked.
void Kernel::Impl::Wait(Context& c)
{
    c.blocked = true;
    c.readySeq = 0;
    if (c.kind == Context::Harness) {
        RunScheduler(&c);
    } else {
        {
            race::HandOver handOver;
            std::unique_lock lk(mutex);
            running = &harness;
            harness.cv.notify_all();
            // The predicate guards against spurious wake-ups; Step has set the wait result by the
            // time the turn comes back.
            c.cv.wait(lk, [&] { return running == &c; });
        }
        if (aborting)
            throw SimAbort{};
    }
    c.waitObject = nullptr;
    c.deadline = -1;
}

void Kernel::Impl::ThreadMain(Context* c)
{
    {
        race::HandOver handOver;
        std::unique_lock lk(mutex);
        // The turn may have been given before this thread got here; testing running rather than
        // relying on the notification covers that.
        c->cv.wait(lk, [&] { return running == c; });
    }
    race::Acquire(c);
    t_context = c;
    if (!aborting) {
        try {
            c->body();
        } catch (const SimAbort&) {
        } catch (const BugCheck&) {
            // already recorded where it was raised
        } catch (const std::exception& e) {
            violations.push_back(std::string("exception escaped ") + c->name + ": " + e.what());
        }
    }
    c->finished = true;
    c->blocked = false;
    // Declared before the lock, so it is destroyed after it and the unlock also falls inside the
    // ignored scope.
    race::HandOver handOver;
    std::lock_guard lk(mutex);
    running = &harness;
    harness.cv.notify_all();
}

void Kernel::Impl::SwitchTo(Context& c)
{
    // The real thread is created only at the first turn, so a context that never runs costs none
    // until the kernel is destroyed.
    if (!c.started) {
        c.started = true;
        c.thread = std::thread(&Impl::ThreadMain, this, &c);
    }
    race::HandOver handOver;
    std::unique_lock lk(mutex);
    running = &c;
    c.cv.notify_all();
    harness.cv.wait(lk, [&] { return running == &harness; });
    t_context = &harness;
}

size_t Kernel::Impl::Choose(size_t count)
{
    // A forced choice is neither drawn nor recorded, so the replay string lists only real
    // decisions, and a replay consumes its entries at the same points.
    if (count <= 1)
        return 0;
    size_t pick = 0;
    switch (policy) {
    case Policy::Fifo:
        break;
    case Policy::Random:
        pick = static_cast<size_t>(rng() % count);
        break;
    case Policy::Replay: {
        size_t end = replayIn.find(',', replayPos);
        std::string item = replayIn.substr(replayPos, end == std::string::npos ? std::string::npos : end - replayPos);
        replayPos = end == std::string::npos ? replayIn.size() : end + 1;
        // Replaying "2,0" picks index 2, then 0, and index 0 from then on, as the string is used
        // up. The remainder keeps an entry in range when fewer contexts are ready than in the
        // recording.
        pick = item.empty() ? 0 : static_cast<size_t>(std::stoul(item)) % count;
        break;
    }
    }
    if (histories) {
        if (!replayOut.empty())
            replayOut += ',';
        replayOut += std::to_string(pick);
    }
    return pick;
}

std::string Kernel::Impl::DescribeObject(const void* object) const
{
    if (!object)
        return "a delay";
    char buf[48];
    auto* h = static_cast<const DISPATCHER_HEADER*>(object);
    std::snprintf(buf, sizeof buf, "%s event %p", h->Type == SynchronizationEvent ? "synchronization" : "notification",
                  object);
    return buf;
}

std::string Kernel::Impl::Waiters() const
{
    std::string out;
    auto add = [&](const Context& c) {
        if (!c.blocked)
            return;
        out += "\n  " + c.name + " waits on " + DescribeObject(c.waitObject);
    };
    add(harness);
    for (auto& t : threads)
        add(*t);
    return out;
}

void Kernel::Impl::AfterStep(Context& c)
{
    if (c.kind != Context::Harness) {
        KIRQL expected = c.kind == Context::Dpc ? DISPATCH_LEVEL : PASSIVE_LEVEL;
        // A thread that merely blocked is not held to this; only an ended context must have
        // released its locks and restored its IRQL.
        bool ended = c.kind == Context::Dpc || c.finished;
        if (ended && !c.locks.empty())
            violations.push_back(c.name + " ended holding a spin lock");
        else if (ended && c.irql != expected)
            violations.push_back(c.name + " ended at IRQL " + std::to_string(c.irql));
    }
    g_kernel->CheckInvariants();
}

void Kernel::Impl::Step(Context& c)
{
    if (histories)
        trace.push_back(std::to_string(now) + " " + c.name);
    if (c.kind == Context::Dpc) {
        Context* prev = t_context;
        t_context = &c;
        race::Acquire(&c);
        try {
            c.body();
        } catch (const BugCheck&) {
        } catch (const std::exception& e) {
            violations.push_back(std::string("exception escaped ") + c.name + ": " + e.what());
        }
        t_context = prev;
        AfterStep(c);
        return;
    }
    if (c.blocked) {
        // The signal is tested before the time-out is assumed, so an event that is set when the
        // deadline arrives counts as success.
        c.waitResult = Satisfied(c) ? STATUS_SUCCESS : STATUS_TIMEOUT;
        if (c.waitResult == STATUS_SUCCESS)
            Consume(c);
        c.blocked = false;
    }
    c.readySeq = 0;
    SwitchTo(c);
    AfterStep(c);
}

void Kernel::Impl::RunScheduler(Context* until)
{
    constexpr LONGLONG kNever = INT64_MAX;
    auto steadyNow = [this] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - realTimeStart)
                   .count() /
               100;
    };
    for (;;) {
        if (realTime)
            now = std::max(now, static_cast<LONGLONG>(steadyNow()));
        if (until) {
            // The harness goes first: once its wait is satisfied or has expired it continues, even
            // if other contexts are ready.
            if (Satisfied(*until)) {
                Consume(*until);
                until->waitResult = STATUS_SUCCESS;
                until->blocked = false;
                return;
            }
            if (until->deadline >= 0 && until->deadline <= now) {
                until->waitResult = STATUS_TIMEOUT;
                until->blocked = false;
                return;
            }
        }
        std::vector<Context*> ready;
        for (auto& d : dpcs) {
            if (d->due <= now)
                ready.push_back(d.get());
        }
        // Work items start in queue order: of unstarted items 4 and 5 only 4 may begin. Once it
        // has started, 5 becomes eligible, even if 4 then blocks.
        uint64_t firstQueuedWork = UINT64_MAX;
        for (auto& t : threads) {
            if (!t->started && t->workOrder)
                firstQueuedWork = std::min(firstQueuedWork, t->workOrder);
        }
        for (auto& t : threads) {
            if (t->finished)
                continue;
            bool queuedBehind = !t->started && t->workOrder && t->workOrder != firstQueuedWork;
            bool isReady = (!t->started && !queuedBehind) ||
                           (t->blocked && (Satisfied(*t) || (t->deadline >= 0 && t->deadline <= now)));
            if (isReady)
                ready.push_back(t.get());
        }
        for (Context* c : ready) {
            // DPCs were collected first, so among contexts that become ready in the same round
            // they get the lower numbers.
            if (c->readySeq == 0)
                c->readySeq = nextSeq++;
        }
        if (ready.empty()) {
            LONGLONG next = kNever;
            for (auto& d : dpcs)
                next = std::min(next, d->due);
            for (auto& t : threads) {
                if (!t->finished && t->blocked && t->deadline >= 0)
                    next = std::min(next, t->deadline);
            }
            if (until && until->deadline >= 0)
                next = std::min(next, until->deadline);
            // Nothing is ready and no time-out is pending. For RunUntilIdle that is the normal
            // end, even with threads still blocked; for a waiting harness it is a deadlock.
            if (next == kNever) {
                if (!until)
                    return;
                // Built before the harness's blocked flag is cleared, because Waiters lists
                // blocked contexts only.
                std::string text = "deadlock:" + Waiters();
                violations.push_back(text);
                until->blocked = false;
                throw Deadlock(text);
            }
            if (realTime && next > now)
                std::this_thread::sleep_until(realTimeStart + std::chrono::nanoseconds(next * 100));
            // Jumps straight to the earliest due time or deadline, for example from 100 to 250
            // when those are 250 and 400, and looks again.
            now = std::max(now, next);
            continue;
        }
        // Oldest first, so index 0, the Fifo choice, is the context that has been ready longest.
        std::stable_sort(ready.begin(), ready.end(),
                         [](const Context* a, const Context* b) { return a->readySeq < b->readySeq; });
        Context* pick = ready[Choose(ready.size())];
        if (pick->kind == Context::Dpc) {
            auto it = std::find_if(dpcs.begin(), dpcs.end(), [&](auto& d) { return d.get() == pick; });
            // Taken off the list before it runs: the body may queue further DPCs, which would
            // invalidate the iterator, and a DPC must run only once. It is destroyed after its
            // step.
            std::unique_ptr<Context> owned = std::move(*it);
            dpcs.erase(it);
            Step(*owned);
        } else {
            Step(*pick);
        }
    }
}

}  // namespace wdm
