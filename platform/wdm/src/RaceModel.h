#pragma once
// What the thread sanitizer is told about the simulated kernel. Contexts run one at a time and
// hand over through a mutex, which would order every access of one context before the next;
// on a real machine they run at once. Under the sanitizer the hand-over is therefore no
// synchronisation, and driver memory is ordered only by the kernel objects the driver uses:
// spin locks, events, requests passed down and completed, work items and DPCs queued.
// Without the sanitizer every call here is empty.

#if defined(__SANITIZE_THREAD__)
#define WDM_RACE_MODEL 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define WDM_RACE_MODEL 1
#endif
#endif

namespace wdm::race {

#ifdef WDM_RACE_MODEL
// What happened in this context before is seen by whoever acquires the same object after.
void Release(const void* object);
void Acquire(const void* object);

// Scope of a hand-over between contexts: synchronisation inside it is not counted.
class HandOver {
public:
    HandOver();
    ~HandOver();
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;
};
#else
inline void Release(const void*) {}
inline void Acquire(const void*) {}
struct HandOver {
    HandOver() {}
};
#endif

// An object passed on: both ends see what the other did before.
inline void Pass(const void* object)
{
    Acquire(object);
    Release(object);
}

}  // namespace wdm::race
