#pragma once
// Internal state of the simulated kernel, shared by the stand-in's sources.

#include "wdm/Sim.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace wdm {

// Thrown into simulated threads that are still blocked when the kernel ends.
struct SimAbort {};

struct Context {
    enum Kind { Harness, Thread, Dpc };
    Kind kind = Thread;
    std::string name;
    uint64_t id = 0;
    KIRQL irql = PASSIVE_LEVEL;
    std::vector<PKSPIN_LOCK> locks;

    // Thread and harness wait state.
    bool started = false;
    bool finished = false;
    bool blocked = false;
    DISPATCHER_HEADER* waitObject = nullptr;  // null for a pure delay
    LONGLONG deadline = -1;                   // -1: none
    NTSTATUS waitResult = STATUS_SUCCESS;
    uint64_t readySeq = 0;  // order in which contexts became ready; 0 when not ready
    uint64_t workOrder = 0;  // work items: place in the work queue; 0 for other threads

    std::function<void()> body;
    LONGLONG due = 0;  // Dpc: earliest time to run
    std::condition_variable cv;
    std::thread thread;
};

struct PoolBlock {
    SIZE_T size = 0;
    ULONG tag = 0;
    POOL_TYPE type = NonPagedPool;
    ULONG serial = 0;
    bool counted = true;
    bool byDriver = false;  // from ExAllocatePoolWithTag
};

// One device node of the configuration manager.
struct CmNode {
    std::string id;
    CmNode* parent = nullptr;
    std::vector<std::unique_ptr<CmNode>> children;
};

struct Kernel::Impl {
    // Scheduler; m_mutex guards the hand-over between real threads, only one context runs at a time.
    std::mutex mutex;
    Context* running = nullptr;
    Context harness;
    std::vector<std::unique_ptr<Context>> threads;
    std::vector<std::unique_ptr<Context>> dpcs;
    uint64_t nextId = 1;
    uint64_t nextSeq = 1;
    uint64_t nextWorkOrder = 0;
    LONGLONG now = 0;
    bool aborting = false;
    // Real-time mode: the clock follows the steady clock from realTimeStart; idle time is slept.
    bool realTime = false;
    std::chrono::steady_clock::time_point realTimeStart;

    enum class Policy { Fifo, Random, Replay } policy = Policy::Fifo;
    std::mt19937_64 rng;
    std::string replayIn;
    size_t replayPos = 0;
    std::string replayOut;
    std::vector<std::string> trace;
    bool histories = true;  // trace, replayOut, driverHistory and the bus logs grow only when set

    std::vector<std::pair<std::string, std::function<std::string()>>> invariants;
    std::vector<std::string> reportedInvariants;
    std::vector<std::string> violations;

    // Pool and handle ledgers.
    std::map<void*, PoolBlock> pool;
    std::vector<Kernel::PoolAllocation> driverHistory;
    ULONG allocationCount = 0;
    ULONG failAt = 0;
    bool failureInjected = false;
    std::map<HANDLE, RegistryKey*> handles;
    uintptr_t nextHandle = 0x1000;
    ULONG irpSerial = 0;

    std::map<PDEVICE_OBJECT, std::unique_ptr<RegistryKey>> deviceKeys;
    std::map<PDEVICE_OBJECT, std::unique_ptr<RegistryKey>> driverKeys;
    std::vector<std::pair<std::u16string, PDEVICE_OBJECT>> names;
    std::vector<std::pair<std::u16string, NTSTATUS>> reservedNames;
    std::vector<PDEVICE_OBJECT> refusingAttach;
    std::map<PDEVICE_OBJECT, POWER_STATE> systemPower, devicePower;
    std::map<PDEVICE_OBJECT, std::u16string> driverKeyNames;
    std::vector<DEVICE_POWER_STATE> powerRequests;
    NTSTATUS failPowerRequest = STATUS_SUCCESS;
    std::unique_ptr<CmNode> cmRoot;
    // Registry values of device ids (the enumeration branch), kept whether or not a node exists.
    std::map<std::string, std::vector<std::pair<std::string, RegistryKey::Value>>> enumValues;  // by lower-case id
    std::map<std::string, std::vector<std::pair<std::string, RegistryKey::Value>>> classKeys;  // by lower-case path
    std::vector<PDEVICE_OBJECT> deletePending;  // deleted while still referenced
    KSPIN_LOCK cancelLock = 0;

    Context& Current();
    void Wait(Context& c);  // blocks c until its wait is satisfied or timed out
    void RunScheduler(Context* until);
    bool Satisfied(Context& c);
    void Consume(Context& c);
    void Step(Context& c);
    void SwitchTo(Context& c);
    void ThreadMain(Context* c);
    void MarkReady(DISPATCHER_HEADER* object);
    std::string Waiters() const;
    size_t Choose(size_t count);
    void AfterStep(Context& c);

    void* Allocate(POOL_TYPE type, SIZE_T bytes, ULONG tag, bool counted);
    void Free(void* block, ULONG tag, bool checkTag);
    std::string DescribeObject(const void* object) const;
};

std::string TagText(ULONG tag);
std::string Hex(ULONG value);

// Shorthands for the current kernel's state and its rule reports (Rule: a driver broke a rule that
// fails the test; Note: a warning).
inline Kernel::Impl& K() { return Kernel::Current().impl(); }
inline void Rule(const std::string& text) { Kernel::Current().ReportViolation(text, true); }
inline void Note(const std::string& text) { Kernel::Current().ReportViolation(text, false); }

}  // namespace wdm
