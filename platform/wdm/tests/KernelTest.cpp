// Scheduler, virtual clock, waits, spin locks, pool ledger and the rule checks.

#include "wdm/Io.h"
#include "wdm/Rtl.h"
#include "wdm/Sim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>

namespace {

using wdm::Kernel;

// Runs kernel-style code against wdm::Kernel, a simulated scheduler with its own clock, and checks
// what it allows, refuses and records. A test creates a Kernel first, because the Ke, Ex and Zw
// calls take no kernel argument. Threads and DPCs are queued and then run when the test itself
// waits or calls RunUntilIdle. Broken rules surface as BugCheck exceptions or as entries in
// Violations, and unreleased resources as entries in Leaks. Times are in 100 ns units, so kMs is
// one millisecond, and a negative timeout is relative to now.
constexpr LONGLONG kMs = 10000;
constexpr ULONG kTag = MakePoolTag("Jfun");

bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

TEST(KernelTest, FiveSecondWaitTimesOutAtOnceInVirtualTime)
{
    Kernel k;
    KEVENT e;
    KeInitializeEvent(&e, NotificationEvent, FALSE);
    LARGE_INTEGER timeout{-5000 * kMs};
    EXPECT_EQ(KeWaitForSingleObject(&e, Executive, KernelMode, FALSE, &timeout), STATUS_TIMEOUT);
    // The clock moves by exactly the timeout, 5000 * 10000 = 50,000,000 units, since nothing else
    // is due before it.
    EXPECT_EQ(k.Now(), 5000 * kMs);
    EXPECT_TRUE(k.Violations().empty());
}

TEST(KernelTest, RealTimeWaitTakesItsTimeOnTheSteadyClock)
{
    wdm::Kernel k;
    k.SetRealTime(true);
    KEVENT e;
    KeInitializeEvent(&e, NotificationEvent, FALSE);
    auto before = std::chrono::steady_clock::now();
    LARGE_INTEGER timeout{-30 * kMs};
    EXPECT_EQ(KeWaitForSingleObject(&e, Executive, KernelMode, FALSE, &timeout), STATUS_TIMEOUT);
    auto took = std::chrono::steady_clock::now() - before;
    EXPECT_GE(took, std::chrono::milliseconds(30));
    EXPECT_GE(k.Now(), 30 * kMs);
    // Nanoseconds / 100 gives clock units. If the wait took 31 ms, that is 310,000 units, and the
    // 30 ms margin puts the bound at 610,000.
    EXPECT_LT(k.Now(), std::chrono::duration_cast<std::chrono::nanoseconds>(took).count() / 100 + 30 * kMs);
}

TEST(KernelTest, WaitEndsWhenAThreadSignals)
{
    Kernel k;
    KEVENT e;
    KeInitializeEvent(&e, NotificationEvent, FALSE);
    // The body captures e by reference, which holds because the wait below ends only after the
    // signal, while e is still in scope.
    k.StartThread("signaller", [&] {
        LARGE_INTEGER d{-3 * kMs};
        KeDelayExecutionThread(KernelMode, FALSE, &d);
        KeSetEvent(&e, IO_NO_INCREMENT, FALSE);
    });
    LARGE_INTEGER timeout{-5000 * kMs};
    EXPECT_EQ(KeWaitForSingleObject(&e, Executive, KernelMode, FALSE, &timeout), STATUS_SUCCESS);
    // The wait ends at the signal, at 3 ms, and the rest of the 5000 ms timeout is not added to
    // the clock.
    EXPECT_EQ(k.Now(), 3 * kMs);
    EXPECT_EQ(KeReadStateEvent(&e), 1);  // a notification event stays signalled
}

TEST(KernelTest, SynchronizationEventReleasesOneWaiter)
{
    Kernel k;
    KEVENT e;
    KeInitializeEvent(&e, SynchronizationEvent, FALSE);
    int woken = 0;
    for (int i = 0; i < 2; ++i)
        k.StartThread("waiter", [&] {
            LARGE_INTEGER t{-10 * kMs};
            if (KeWaitForSingleObject(&e, Executive, KernelMode, FALSE, &t) == STATUS_SUCCESS)
                ++woken;
        });
    // Due at 1 ms, well inside the waiters' 10 ms timeout, so a waiter that stays asleep was
    // passed over and not merely late.
    k.QueueDpc("set", [&] { KeSetEvent(&e, IO_NO_INCREMENT, FALSE); }, 1 * kMs);
    k.RunUntilIdle();
    EXPECT_EQ(woken, 1);
    // The released waiter consumes the signal, so the event reads 0 again and the other waiter
    // runs into its timeout, which leaves the clock at 10 ms.
    EXPECT_EQ(KeReadStateEvent(&e), 0);
    EXPECT_EQ(k.Now(), 10 * kMs);
}

TEST(KernelTest, RecursiveSpinLockIsCaught)
{
    Kernel k;
    KSPIN_LOCK lock;
    KeInitializeSpinLock(&lock);
    KIRQL a, b;
    KeAcquireSpinLock(&lock, &a);
    EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
    try {
        // On a real single processor this would spin forever. Here it must throw, so reaching the
        // next line is a failure.
        KeAcquireSpinLock(&lock, &b);
        ADD_FAILURE() << "second acquisition returned";
    } catch (const wdm::BugCheck& e) {
        EXPECT_TRUE(Contains(e.what(), "recursive acquisition of a spin lock")) << e.what();
    }
    // Catching the BugCheck does not erase it: the violation stays recorded. The first acquisition
    // still stands, so the lock is released with the IRQL saved in a.
    ASSERT_EQ(k.Violations().size(), 1u);
    KeReleaseSpinLock(&lock, a);
    EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
}

TEST(KernelTest, PagedAllocationAtDispatchLevelIsCaught)
{
    Kernel k;
    void* ok = ExAllocatePoolWithTag(PagedPool, 16, kTag);  // fine at passive level
    ASSERT_NE(ok, nullptr);
    ExFreePool(ok);
    KIRQL old;
    KeRaiseIrql(DISPATCH_LEVEL, &old);
    try {
        // The tag differs from kTag so that the message check proves the report names the tag of
        // this very request.
        ExAllocatePoolWithTag(PagedPool, 32, MakePoolTag("Wdm "));
        ADD_FAILURE() << "allocation returned";
    } catch (const wdm::BugCheck& e) {
        EXPECT_TRUE(Contains(e.what(), "paged pool allocation at IRQL 2")) << e.what();
        EXPECT_TRUE(Contains(e.what(), "'Wdm '")) << e.what();
    }
    // Nonpaged pool is allowed at DISPATCH_LEVEL, and the kernel must still serve requests after
    // the caught BugCheck.
    void* nonPaged = ExAllocatePoolWithTag(NonPagedPool, 8, kTag);
    EXPECT_NE(nonPaged, nullptr);
    ExFreePool(nonPaged);
    KeLowerIrql(old);
}

TEST(KernelTest, WaitAtDispatchLevelIsCaughtButPollingIsAllowed)
{
    Kernel k;
    KEVENT e;
    KeInitializeEvent(&e, NotificationEvent, FALSE);
    KIRQL old;
    KeRaiseIrql(DISPATCH_LEVEL, &old);
    // A zero timeout only tests the event and returns at once, so it never blocks and breaks no
    // rule at DISPATCH_LEVEL.
    LARGE_INTEGER zero{0};
    EXPECT_EQ(KeWaitForSingleObject(&e, Executive, KernelMode, FALSE, &zero), STATUS_TIMEOUT);
    EXPECT_TRUE(k.Violations().empty());
    // One millisecond could block, and blocking at DISPATCH_LEVEL is forbidden, so the same call
    // now throws.
    LARGE_INTEGER t{-kMs};
    EXPECT_THROW(KeWaitForSingleObject(&e, Executive, KernelMode, FALSE, &t), wdm::BugCheck);
    KeLowerIrql(old);
}

TEST(KernelTest, LeakIsReportedWithItsTag)
{
    Kernel k;
    void* kept = ExAllocatePoolWithTag(NonPagedPool, 24, kTag);
    void* freed = ExAllocatePoolWithTag(NonPagedPool, 8, kTag);
    ExFreePoolWithTag(freed, kTag);
    // Only the 24-byte block is still out at this point; the 8-byte one was freed with its
    // matching tag and must not be listed.
    auto leaks = k.Leaks();
    ASSERT_EQ(leaks.size(), 1u);
    EXPECT_TRUE(Contains(leaks[0], "24 bytes with tag 'Jfun'")) << leaks[0];
    ExFreePool(kept);
    EXPECT_TRUE(k.Leaks().empty());
}

TEST(KernelTest, FreeingTwiceOrWithTheWrongTagIsCaught)
{
    Kernel k;
    void* p = ExAllocatePoolWithTag(NonPagedPool, 8, kTag);
    // The refused free must leave the block allocated, since the plain ExFreePool on the next line
    // has to succeed.
    EXPECT_THROW(ExFreePoolWithTag(p, MakePoolTag("Othr")), wdm::BugCheck);
    ExFreePool(p);
    EXPECT_THROW(ExFreePool(p), wdm::BugCheck);
}

TEST(KernelTest, NthAllocationFails)
{
    Kernel k;
    // Counts from this call and fails once: the first allocation succeeds, the second returns
    // null, the third succeeds again.
    k.FailAllocation(2);
    void* a = ExAllocatePoolWithTag(NonPagedPool, 4, kTag);
    EXPECT_FALSE(k.FailureInjected());
    void* b = ExAllocatePoolWithTag(NonPagedPool, 4, kTag);
    void* c = ExAllocatePoolWithTag(NonPagedPool, 4, kTag);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_NE(c, nullptr);
    EXPECT_TRUE(k.FailureInjected());
    ExFreePool(a);
    ExFreePool(c);
}

TEST(KernelTest, DeadlockListsEveryWaiter)
{
    Kernel k;
    KEVENT never, alsoNever;
    KeInitializeEvent(&never, NotificationEvent, FALSE);
    KeInitializeEvent(&alsoNever, SynchronizationEvent, FALSE);
    // A null timeout means no time limit, and nothing sets either event, so neither wait can end.
    k.StartThread("worker", [&] { KeWaitForSingleObject(&alsoNever, Executive, KernelMode, FALSE, nullptr); });
    try {
        // The test's own thread takes part in the schedule and appears in the report as "harness".
        // With no runnable work left, the wait throws instead of hanging.
        KeWaitForSingleObject(&never, Executive, KernelMode, FALSE, nullptr);
        ADD_FAILURE() << "wait returned";
    } catch (const wdm::Deadlock& e) {
        EXPECT_TRUE(Contains(e.what(), "harness waits on notification event")) << e.what();
        EXPECT_TRUE(Contains(e.what(), "worker waits on synchronization event")) << e.what();
    }
}

TEST(KernelTest, CompletionContextMustReleaseItsLocks)
{
    Kernel k;
    KSPIN_LOCK lock;
    KeInitializeSpinLock(&lock);
    KIRQL seen = PASSIVE_LEVEL;
    k.QueueDpc("completion", [&] {
        seen = KeGetCurrentIrql();
        KIRQL old;
        // The lock is left held on purpose. The breach is recorded when the DPC body ends, and
        // RunUntilIdle returns normally.
        KeAcquireSpinLock(&lock, &old);
    });
    k.RunUntilIdle();
    EXPECT_EQ(seen, DISPATCH_LEVEL);
    ASSERT_EQ(k.Violations().size(), 1u);
    EXPECT_TRUE(Contains(k.Violations()[0], "completion ended holding a spin lock")) << k.Violations()[0];
}

TEST(KernelTest, ThreadWaitingWithALockHeldIsCaught)
{
    Kernel k;
    KSPIN_LOCK lock;
    KeInitializeSpinLock(&lock);
    k.StartThread("holder", [&] {
        KIRQL old;
        KeAcquireSpinLock(&lock, &old);
        KeLowerIrql(DISPATCH_LEVEL);
        LARGE_INTEGER t{0};
        KEVENT e;
        KeInitializeEvent(&e, NotificationEvent, FALSE);
        KeWaitForSingleObject(&e, Executive, KernelMode, FALSE, &t);  // a poll is fine
        // A nonzero delay has to block, unlike the poll above, so this is the call whose message
        // the test looks for.
        LARGE_INTEGER d{-kMs};
        KeDelayExecutionThread(KernelMode, FALSE, &d);  // a delay is not
    });
    k.RunUntilIdle();
    ASSERT_FALSE(k.Violations().empty());
    EXPECT_TRUE(Contains(k.Violations()[0], "delay at DISPATCH_LEVEL")) << k.Violations()[0];
}

TEST(KernelTest, InvariantIsReportedOnce)
{
    Kernel k;
    int value = 0;
    // The steps take value through 1, 2 and 3. The condition is broken after the second and third,
    // yet a single violation is expected.
    k.AddInvariant("value stays small", [&]() -> std::string { return value > 1 ? "value is big" : ""; });
    for (int i = 0; i < 3; ++i)
        k.QueueDpc("step", [&] { ++value; });
    k.RunUntilIdle();
    ASSERT_EQ(k.Violations().size(), 1u);
    EXPECT_TRUE(Contains(k.Violations()[0], "value stays small")) << k.Violations()[0];
}

// Three threads that delay, signal and wait on each other, recording what each did.
std::vector<std::string> RunScenario(Kernel& k)
{
    // The bodies capture both shared pointers by value, so the log and the event live as long as a
    // body that uses them.
    auto log = std::make_shared<std::vector<std::string>>();
    auto e = std::make_shared<KEVENT>();
    KeInitializeEvent(e.get(), NotificationEvent, FALSE);
    for (int i = 0; i < 3; ++i) {
        k.StartThread("t" + std::to_string(i), [i, log, e] {
            log->push_back("start " + std::to_string(i));
            // Thread 0 releases the other two. The event stays signalled, so threads 1 and 2 get
            // through whether they wait before or after it is set.
            if (i == 0)
                KeSetEvent(e.get(), IO_NO_INCREMENT, FALSE);
            else
                KeWaitForSingleObject(e.get(), Executive, KernelMode, FALSE, nullptr);
            // Thread 1 gets -10000, one millisecond, while threads 0 and 2 get 0, so the scenario
            // mixes real and zero delays.
            LARGE_INTEGER d{-static_cast<LONGLONG>(i % 2) * kMs};
            KeDelayExecutionThread(KernelMode, FALSE, &d);
            log->push_back("end " + std::to_string(i));
        });
        k.QueueDpc("dpc" + std::to_string(i), [i, log] { log->push_back("dpc " + std::to_string(i)); });
    }
    k.RunUntilIdle();
    return *log;
}

TEST(KernelTest, SameReplayStringGivesTheSameTrace)
{
    // Declared outside the blocks so the first run's results outlive its Kernel. Each block
    // destroys its Kernel before the next one is created.
    std::vector<std::string> trace, log;
    std::string replay;
    {
        Kernel k;
        k.SetRandomPolicy(12345);
        log = RunScenario(k);
        trace = k.Trace();
        replay = k.ReplayString();
    }
    ASSERT_FALSE(replay.empty());
    {
        Kernel k;
        // The policy or replay has to be set before the scenario runs, as the choices are made
        // while it runs.
        k.SetReplay(replay);
        EXPECT_EQ(RunScenario(k), log);
        EXPECT_EQ(k.Trace(), trace);
        // A replayed run records the same choices again, so its own string can be replayed in
        // turn.
        EXPECT_EQ(k.ReplayString(), replay);
    }
    {
        Kernel k;
        k.SetRandomPolicy(12345);
        EXPECT_EQ(RunScenario(k), log);
        EXPECT_EQ(k.Trace(), trace);
    }
}

TEST(KernelTest, RandomPoliciesReachOtherOrders)
{
    // The set drops equal logs, so a size above 1 means at least two of the 20 seeds gave
    // different orders.
    std::set<std::vector<std::string>> orders;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        Kernel k;
        k.SetRandomPolicy(seed);
        orders.insert(RunScenario(k));
    }
    EXPECT_GT(orders.size(), 1u);
}

TEST(KernelTest, RegistryHandleLeftOpenIsReported)
{
    Kernel k;
    PDEVICE_OBJECT pdo = k.CreateHarnessDevice(nullptr, 0, u"");
    k.CreateDriverKey(pdo).SubKey(u"Parameters").SetDword(u"Value", 7);
    HANDLE h = nullptr;
    ASSERT_EQ(IoOpenDeviceRegistryKey(pdo, PLUGPLAY_REGKEY_DRIVER, KEY_READ, &h), STATUS_SUCCESS);
    // Only the driver key was created, so the device key is not found. The failed open must leave
    // h alone, because ZwClose below still uses it.
    EXPECT_EQ(IoOpenDeviceRegistryKey(pdo, PLUGPLAY_REGKEY_DEVICE, KEY_READ, &h), STATUS_OBJECT_NAME_NOT_FOUND);
    ASSERT_EQ(k.Leaks().size(), 1u);
    EXPECT_TRUE(Contains(k.Leaks()[0], "registry handle")) << k.Leaks()[0];
    ZwClose(h);
    EXPECT_TRUE(k.Leaks().empty());
    // The handle is already closed, so closing it again counts as a broken rule.
    EXPECT_THROW(ZwClose(h), wdm::BugCheck);
    k.DeleteHarnessDevice(pdo);
}

// cch counts characters including the terminator: 12 leaves 11 for text, which cuts
// "\Device\cable12" to "\Device\cab", and 1 leaves room for the terminator alone.
struct PrintfCase {
    const char16_t* expected;
    size_t cch;
    NTSTATUS status;
};

TEST(KernelTest, BoundedPrintfCutsAndTerminates)
{
    const PrintfCase cases[] = {
        {u"\\Device\\cable12", 33, STATUS_SUCCESS},
        {u"\\Device\\cab", 12, STATUS_BUFFER_OVERFLOW},
        {u"", 1, STATUS_BUFFER_OVERFLOW},
    };
    Kernel k;
    for (const auto& c : cases) {
        WCHAR buf[40];
        // The filler makes a missing terminator visible, as '#' characters would follow the text
        // in the comparison.
        std::fill(std::begin(buf), std::end(buf), u'#');
        EXPECT_EQ(RtlStringCchPrintfW(buf, c.cch, u"%ws%d", u"\\Device\\cable", 12), c.status);
        EXPECT_EQ(std::u16string(buf), c.expected);
    }
    WCHAR buf[40];
    EXPECT_EQ(RtlStringCchPrintfW(buf, 40, u"Vid_%04x&%hs&%ws", 0x0FCE, "P", u"AT"), STATUS_SUCCESS);
    EXPECT_EQ(std::u16string(buf), u"Vid_0fce&P&AT");
    char narrow[16];
    EXPECT_EQ(RtlStringCchPrintfA(narrow, sizeof narrow, "COM%d", 5), STATUS_SUCCESS);
    EXPECT_EQ(std::string(narrow), "COM5");
    // With no room even for a terminator the call is refused, and so is the unknown conversion %q
    // below.
    EXPECT_EQ(RtlStringCchPrintfW(buf, 0, u"x"), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(RtlStringCchPrintfW(buf, 40, u"%q"), STATUS_INVALID_PARAMETER);
}

}  // namespace
