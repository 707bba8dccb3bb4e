// Events, waits, delays, spin locks, interrupt levels, interlocked counters and pool.

#include "KernelImpl.h"
#include "RaceModel.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

using wdm::Context;
using wdm::Kernel;
using wdm::K;
using wdm::Note;
using wdm::Rule;

namespace {


// Shared by waits and delays; a null object means a plain delay. Tests the object first and goes
// to the scheduler only when the call would really block.
NTSTATUS BlockCurrent(DISPATCHER_HEADER* object, PLARGE_INTEGER timeout, const char* what)
{
    auto& k = K();
    Context& c = k.Current();
    // A zero timeout is a poll that cannot block, so it is allowed at DISPATCH_LEVEL.
    bool zeroTimeout = timeout && timeout->QuadPart == 0;
    if (!zeroTimeout && c.irql >= DISPATCH_LEVEL)
        Rule(std::string(what) + " at DISPATCH_LEVEL");
    if (object && object->SignalState != 0) {
        // A synchronization event is used up by the waiter it lets through, while a notification
        // event stays signalled for others.
        if (object->Type == SynchronizationEvent)
            object->SignalState = 0;
        wdm::race::Acquire(object);
        return STATUS_SUCCESS;
    }
    if (zeroTimeout)
        return STATUS_TIMEOUT;
    // Reached just when the context is about to block, so polling or finding the object signalled
    // is fine with a lock held.
    if (!c.locks.empty())
        Rule(std::string(what) + " while holding a spin lock");
    // From here the context describes what it waits for. A deadline of -1 means none, a negative
    // timeout counts from now, and a positive one is an absolute time: at 1000, a timeout of -500
    // gives 1500.
    c.waitObject = object;
    if (!timeout)
        c.deadline = -1;
    else if (timeout->QuadPart < 0)
        c.deadline = k.now - timeout->QuadPart;
    else
        c.deadline = timeout->QuadPart;
    k.Wait(c);
    // A wait that timed out learned nothing from the thread that sets the event, so it must not
    // count as ordered after it.
    if (object && c.waitResult == STATUS_SUCCESS)
        wdm::race::Acquire(object);
    return c.waitResult;
}

}  // namespace

void KeInitializeEvent(PRKEVENT event, EVENT_TYPE type, BOOLEAN state)
{
    event->Header.Type = type;
    event->Header.SignalState = state ? 1 : 0;
}

LONG KeSetEvent(PRKEVENT event, KPRIORITY, BOOLEAN)
{
    LONG previous = event->Header.SignalState;
    // Recorded before the event becomes signalled, pairing with the Acquire that a successful wait
    // performs on the same header.
    wdm::race::Release(&event->Header);
    event->Header.SignalState = 1;
    return previous;
}

void KeClearEvent(PRKEVENT event) { event->Header.SignalState = 0; }

// Differs from KeClearEvent in telling the caller whether the event was signalled.
LONG KeResetEvent(PRKEVENT event)
{
    LONG previous = event->Header.SignalState;
    event->Header.SignalState = 0;
    return previous;
}

LONG KeReadStateEvent(PRKEVENT event) { return event->Header.SignalState; }

NTSTATUS KeWaitForSingleObject(PVOID object, KWAIT_REASON, KPROCESSOR_MODE, BOOLEAN, PLARGE_INTEGER timeout)
{
    // Caught here because BlockCurrent would take null for a delay.
    if (!object)
        Rule("wait on a null object");
    return BlockCurrent(static_cast<DISPATCHER_HEADER*>(object), timeout, "wait");
}

NTSTATUS KeDelayExecutionThread(KPROCESSOR_MODE, BOOLEAN, PLARGE_INTEGER interval)
{
    // Works on a copy, so replacing a zero interval does not change the caller's variable.
    LARGE_INTEGER t = *interval;
    if (t.QuadPart == 0)
        t.QuadPart = -1;  // a zero delay still yields
    BlockCurrent(nullptr, &t, "delay");
    return STATUS_SUCCESS;
}

void KeInitializeSpinLock(PKSPIN_LOCK lock) { *lock = 0; }

// The lock word holds the owner's id plus one, so 0 can mean free even for the context with id 0.
void KeAcquireSpinLock(PKSPIN_LOCK lock, PKIRQL oldIrql)
{
    Context& c = K().Current();
    if (c.irql > DISPATCH_LEVEL)
        Rule("spin lock acquired above DISPATCH_LEVEL");
    // Tested before the general case so that a context blocking itself gets its own message.
    if (*lock == c.id + 1)
        Rule("recursive acquisition of a spin lock this context already holds");
    if (*lock != 0)
        Rule("spin lock held by a context that is not running: it would spin for ever");
    *lock = c.id + 1;
    wdm::race::Acquire(lock);
    c.locks.push_back(lock);
    *oldIrql = c.irql;
    c.irql = DISPATCH_LEVEL;
}

void KeReleaseSpinLock(PKSPIN_LOCK lock, KIRQL newIrql)
{
    Context& c = K().Current();
    // Searches the list instead of expecting the last entry, so nested locks may be released in
    // any order.
    auto it = std::find(c.locks.begin(), c.locks.end(), lock);
    if (it == c.locks.end() || *lock != c.id + 1)
        Rule("release of a spin lock this context does not hold");
    c.locks.erase(it);
    wdm::race::Release(lock);
    *lock = 0;
    // The caller passes back the level it got from the acquire. For an inner lock that is
    // DISPATCH_LEVEL, which keeps the outer one protected.
    if (newIrql > c.irql)
        Rule("spin lock release raised the IRQL");
    c.irql = newIrql;
}

KIRQL KeGetCurrentIrql() { return K().Current().irql; }

void KeRaiseIrql(KIRQL newIrql, PKIRQL oldIrql)
{
    Context& c = K().Current();
    if (newIrql < c.irql)
        Rule("KeRaiseIrql to a lower level");
    *oldIrql = c.irql;
    c.irql = newIrql;
}

void KeLowerIrql(KIRQL newIrql)
{
    Context& c = K().Current();
    if (newIrql > c.irql)
        Rule("KeLowerIrql to a higher level");
    // A held lock requires DISPATCH_LEVEL, so going lower must be left to KeReleaseSpinLock.
    if (!c.locks.empty() && newIrql < DISPATCH_LEVEL)
        Rule("IRQL lowered below DISPATCH_LEVEL while holding a spin lock");
    c.irql = newIrql;
}

void KeQuerySystemTime(PLARGE_INTEGER time) { time->QuadPart = K().now; }

LONG InterlockedIncrement(LONG volatile* value)
{
    // fetch_add gives the old value, while the caller expects the new one, hence the + 1.
    // InterlockedExchange does return the old value.
    return std::atomic_ref<LONG>(*const_cast<LONG*>(value)).fetch_add(1) + 1;
}

LONG InterlockedDecrement(LONG volatile* value)
{
    return std::atomic_ref<LONG>(*const_cast<LONG*>(value)).fetch_sub(1) - 1;
}

LONG InterlockedExchange(LONG volatile* target, LONG value)
{
    return std::atomic_ref<LONG>(*const_cast<LONG*>(target)).exchange(value);
}

// --- pool ---------------------------------------------------------------------------------------

namespace wdm {

std::string TagText(ULONG tag)
{
    std::string s;
    for (int i = 0; i < 4; ++i) {
        // Reads the lowest byte first, the order in which a tag lies in memory: 0x41424344 becomes
        // "DCBA". Unprintable bytes show as a question mark.
        char ch = static_cast<char>((tag >> (8 * i)) & 0xFF);
        s += (ch >= 0x20 && ch < 0x7F) ? ch : '?';
    }
    return s;
}

// Each block is entered in the pool map, which Free, the leak list and IoCompleteRequest consult.
// Null means an injected failure or an exhausted host heap.
void* Kernel::Impl::Allocate(POOL_TYPE type, SIZE_T bytes, ULONG tag, bool counted)
{
    Context& c = Current();
    if (type == PagedPool && c.irql > APC_LEVEL)
        Rule("paged pool allocation at IRQL " + std::to_string(c.irql) + " (tag '" + TagText(tag) + "', " +
             std::to_string(bytes) + " bytes)");
    ULONG serial = 0;
    if (counted) {
        serial = ++allocationCount;
        // Serials keep rising, so one setting of failAt makes a single allocation fail. Uncounted
        // blocks keep serial 0 and are passed over.
        if (failAt != 0 && serial == failAt) {
            failureInjected = true;
            return nullptr;
        }
    }
    // Asks for at least one byte so that a zero-sized request still gets an address of its own.
    void* p = std::malloc(std::max<SIZE_T>(bytes, 1));
    if (!p)
        return nullptr;
    std::memset(p, 0xCD, bytes);  // pool memory is not zeroed
    pool[p] = PoolBlock{bytes, tag, type, serial, counted};
    return p;
}

void Kernel::Impl::Free(void* block, ULONG tag, bool checkTag)
{
    if (!block)
        Rule("free of a null pool block");
    // The map is consulted before the memory is touched, so a second free is reported instead of
    // reaching the heap.
    auto it = pool.find(block);
    if (it == pool.end())
        Rule("free of a block that is not allocated (freed twice?)");
    if (checkTag && it->second.tag != tag)
        Rule("pool block freed with tag '" + TagText(tag) + "' but allocated with '" + TagText(it->second.tag) + "'");
    pool.erase(it);
    std::free(block);
}

void Kernel::FailAllocation(ULONG n)
{
    // Counts from now: after 7 allocations, n = 2 makes number 9 fail. Zero switches injection
    // off.
    m_impl->failAt = n == 0 ? 0 : m_impl->allocationCount + n;
    m_impl->failureInjected = false;
}

bool Kernel::FailureInjected() const { return m_impl->failureInjected; }
ULONG Kernel::AllocationCount() const { return m_impl->allocationCount; }

std::vector<std::string> Kernel::Leaks() const
{
    std::vector<std::string> out;
    for (auto& [p, b] : m_impl->pool) {
        // Harness blocks and finished requests are uncounted and so are left out.
        if (b.counted)
            out.push_back("pool block of " + std::to_string(b.size) + " bytes with tag '" + TagText(b.tag) +
                          "' (allocation " + std::to_string(b.serial) + ")");
    }
    for (auto& [h, key] : m_impl->handles)
        out.push_back("registry handle " + Hex(static_cast<ULONG>(reinterpret_cast<uintptr_t>(h))) + " not closed");
    return out;
}

// The history includes blocks freed since, while heldOnly lists those still in the pool.
std::vector<Kernel::PoolAllocation> Kernel::DriverAllocations(bool heldOnly) const
{
    if (!heldOnly)
        return m_impl->driverHistory;
    std::vector<std::pair<ULONG, PoolAllocation>> held;
    for (auto& [p, b] : m_impl->pool) {
        if (b.byDriver)
            held.emplace_back(b.serial, PoolAllocation{b.size, b.tag, b.type});
    }
    // The pool is keyed by address, so sorting by serial restores the order of allocation.
    std::sort(held.begin(), held.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<PoolAllocation> out;
    for (auto& [serial, a] : held)
        out.push_back(a);
    return out;
}

}  // namespace wdm

PVOID ExAllocatePoolWithTag(POOL_TYPE type, SIZE_T bytes, ULONG tag)
{
    void* p = K().Allocate(type, bytes, tag, true);
    if (p) {
        // Marked here and not in Allocate, so devices, requests and work items made on a driver's
        // behalf stay out of DriverAllocations.
        K().pool[p].byDriver = true;
        if (K().histories)
            K().driverHistory.push_back({bytes, tag, type});
    }
    return p;
}

// There is no tag to compare, so the check is turned off and the 0 goes unused.
void ExFreePool(PVOID block) { K().Free(block, 0, false); }

void ExFreePoolWithTag(PVOID block, ULONG tag) { K().Free(block, tag, true); }

void RtlZeroMemory(PVOID dest, SIZE_T length) { std::memset(dest, 0, length); }

// Uses memmove, so overlapping ranges are copied correctly.
void RtlCopyMemory(PVOID dest, const void* source, SIZE_T length) { std::memmove(dest, source, length); }
