#pragma once
// Control of the simulated kernel: one deterministic scheduler with a virtual clock, the rule
// checks, the pool and handle ledgers with failure injection, the registry contents and the
// object name space. Tests create one Kernel; the creating thread is the harness thread, which
// runs at passive level and drives the scheduler whenever it waits.

#include "wdm/Rtl.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace wdm {

// A broken kernel rule that a real system would stop on (the text names the rule).
class BugCheck : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The harness waited while nothing else could run; the text lists every waiter.
class Deadlock : public BugCheck {
public:
    using BugCheck::BugCheck;
};

// One registry key with values and sub-keys; names compare without regard to ASCII case.
class RegistryKey {
public:
    struct Value {
        ULONG type = REG_NONE;
        std::vector<UCHAR> data;
    };

    RegistryKey& SubKey(const std::u16string& name);  // created when missing
    RegistryKey* FindSubKey(const std::u16string& name, bool caseInsensitive = true);
    void RemoveSubKey(const std::u16string& name);
    void SetDword(const std::u16string& name, ULONG value);
    void SetString(const std::u16string& name, const std::u16string& value);
    void SetValue(const std::u16string& name, Value value);
    void RemoveValue(const std::u16string& name);
    const Value* FindValue(const std::u16string& name) const;

private:
    std::vector<std::pair<std::u16string, Value>> m_values;
    std::vector<std::pair<std::u16string, std::unique_ptr<RegistryKey>>> m_subKeys;
};

bool EqualsNoCase(const std::u16string& a, const std::u16string& b);

class Kernel {
public:
    Kernel();
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;
    ~Kernel();

    static Kernel& Current();

    // Virtual time in 100 ns units; it only moves when nothing can run.
    LONGLONG Now() const;

    // A passive-level system thread; it first runs when the scheduler picks it.
    void StartThread(std::string name, std::function<void()> body);
    // A completion context at dispatch level, run after delay (100 ns units); it must not wait.
    void QueueDpc(std::string name, std::function<void()> fn, LONGLONG delay = 0);
    // Runs whatever can run, moving the clock through pending time-outs, until nothing is left.
    void RunUntilIdle();

    // Real-time mode: the virtual clock follows the steady clock, and time with nothing to run is
    // slept rather than skipped (for programs that host a driver).
    void SetRealTime(bool on);
    // Schedule policy: first-ready-first (default), seeded random, or a replay of earlier choices.
    void SetRandomPolicy(uint64_t seed);
    void SetReplay(const std::string& replay);
    // The choices made so far, as a string SetReplay accepts.
    std::string ReplayString() const;
    // One line per step: virtual time and the context that ran.
    const std::vector<std::string>& Trace() const;
    // Histories that grow with every step, request and allocation (the trace, the replay string,
    // the driver's allocations since the start, each bus's request log and OUT data) are kept for
    // the tests that read them; a program that hosts a driver for good switches them off, so that
    // its memory follows what is held, not what has passed. On by default.
    void KeepHistories(bool on);
    bool KeepsHistories() const;

    // Checked after every step; a non-empty answer is recorded as a violation once per name.
    void AddInvariant(std::string name, std::function<std::string()> check);
    void CheckInvariants();
    const std::vector<std::string>& Violations() const;
    // Records a violation; a fatal one also throws BugCheck in the offending context.
    void ReportViolation(const std::string& text, bool fatal);

    // Pool: the n-th counted allocation from now fails (1 = the next one); 0 switches it off.
    void FailAllocation(ULONG n);
    bool FailureInjected() const;
    ULONG AllocationCount() const;
    // Outstanding driver allocations (with tag and size) and open handles.
    std::vector<std::string> Leaks() const;
    // Blocks the driver took with ExAllocatePoolWithTag, in order: every one since the kernel
    // started, or only those it still holds.
    struct PoolAllocation {
        SIZE_T size = 0;
        ULONG tag = 0;
        POOL_TYPE type = NonPagedPool;
    };
    std::vector<PoolAllocation> DriverAllocations(bool heldOnly) const;

    // Registry keys of a device: hardware key and driver software key; null when absent.
    RegistryKey& CreateDeviceKey(PDEVICE_OBJECT pdo);
    RegistryKey& CreateDriverKey(PDEVICE_OBJECT pdo);
    RegistryKey* DeviceKey(PDEVICE_OBJECT pdo);
    RegistryKey* DriverKey(PDEVICE_OBJECT pdo);

    // Object name space: IoCreateDevice with this name then fails with status.
    void ReserveName(const std::u16string& name, NTSTATUS status);
    void ReleaseName(const std::u16string& name);
    bool NameInUse(const std::u16string& name) const;

    // IoAttachDeviceToDeviceStack onto this device's stack returns null.
    void RefuseAttach(PDEVICE_OBJECT target, bool refuse);

    // Last state the device reported with PoSetPowerState.
    POWER_STATE PowerState(PDEVICE_OBJECT device, POWER_STATE_TYPE type) const;

    // The driver key name IoGetDeviceProperty gives for this device.
    void SetDriverKeyName(PDEVICE_OBJECT pdo, const std::u16string& name);
    // The next PoRequestPowerIrp fails with this status instead of sending a request.
    void FailNextPowerRequest(NTSTATUS status);
    // Device states the driver asked for with PoRequestPowerIrp, in order.
    const std::vector<DEVICE_POWER_STATE>& PowerRequests() const;

    // Harness-side allocations that the driver ledger does not count.
    PDEVICE_OBJECT CreateHarnessDevice(PDRIVER_OBJECT driver, ULONG extensionSize, const std::u16string& name);
    void DeleteHarnessDevice(PDEVICE_OBJECT device);
    PIRP AllocateHarnessIrp(CCHAR stackSize);

    struct Impl;
    Impl& impl() { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace wdm
