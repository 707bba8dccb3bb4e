// Driver entry, device names, registry values, capabilities, create/close and pending count.

#include "CableFixture.h"

#include <algorithm>

namespace {

// Appends the decimal form of n to the shared prefix. Widening the digits one char at a time is
// enough because they are plain ASCII, so 12 gives the prefix followed by u"12".
std::u16string NameWith(int n)
{
    std::string digits = std::to_string(n);
    return kNamePrefix + std::u16string(digits.begin(), digits.end());
}

// Checks both directions: the five listed major functions must have a handler, and every other
// slot must be null.
TEST_F(CableTest, EntryInstallsOnlyItsHandlers)
{
    ASSERT_EQ(pnp->LoadStatus(), STATUS_SUCCESS);
    PDRIVER_OBJECT d = pnp->Driver();
    EXPECT_EQ(g_CableDriverObject, d);
    // The bound is inclusive because IRP_MJ_MAXIMUM_FUNCTION is itself the last valid index of the
    // table.
    for (int major = 0; major <= IRP_MJ_MAXIMUM_FUNCTION; ++major) {
        bool handled = major == IRP_MJ_CREATE || major == IRP_MJ_CLOSE || major == IRP_MJ_POWER ||
                       major == IRP_MJ_PNP || major == IRP_MJ_SYSTEM_CONTROL;
        EXPECT_EQ(d->MajorFunction[major] != nullptr, handled) << "major function " << major;
    }
    EXPECT_NE(d->DriverUnload, nullptr);
    EXPECT_NE(d->DriverExtension->AddDevice, nullptr);
}

TEST_F(CableTest, AddDeviceBuildsTheStack)
{
    auto& bus = Plug(wdm::cables::CdcAcm());
    PDEVICE_OBJECT fdo = Add(bus);
    ASSERT_NE(fdo, nullptr);
    UsbCableExtension* ext = Ext(fdo);
    EXPECT_EQ(ext->LowerDeviceObject, bus.Pdo());
    EXPECT_EQ(ext->PhysicalDeviceObject, bus.Pdo());
    EXPECT_EQ(ext->DeviceObject, fdo);
    EXPECT_EQ(ext->portKind, kPortKind);
    // The resting value of the count is 1, not 0. Later tests compare against this base after each
    // request, and zero is kept for signalling removal.
    EXPECT_EQ(ext->PendingCount, 1);
    EXPECT_EQ(ext->DevicePowerState, PowerDeviceD0);
    EXPECT_EQ(kernel.PowerState(fdo, DevicePowerState).DeviceState, PowerDeviceD0);
    EXPECT_EQ(ext->MaximumTransferSize, 4096u);
    // DO_DEVICE_INITIALIZING is in the mask but not in the expected value, so this also demands
    // that the flag has been cleared. While it stays set, the I/O manager refuses further opens
    // and attachments.
    EXPECT_EQ(fdo->Flags & (DO_BUFFERED_IO | DO_POWER_PAGABLE | DO_DEVICE_INITIALIZING),
              DO_BUFFERED_IO | DO_POWER_PAGABLE);
    EXPECT_EQ(fdo->DeviceType, FILE_DEVICE_UNKNOWN);
    // Attaching makes the stack size one more than that of the device below, so 2 means the
    // function device sits directly on a bus device of size 1.
    EXPECT_EQ(fdo->StackSize, 2);
    // The length is in bytes, so 66 leaves room for 33 UTF-16 units.
    EXPECT_EQ(ext->DeviceName.MaximumLength, 66);
    EXPECT_EQ(ext->PnpState, PnpAdded);
    // The capabilities query went down with its preset fields.
    EXPECT_EQ(ext->Capabilities.Size, 64);
    EXPECT_EQ(ext->Capabilities.Version, 1);

    // From here on fdo and ext must not be touched, because removal deletes the device object. The
    // remaining checks go through the bus device and the driver object instead.
    EXPECT_EQ(Remove(bus), STATUS_SUCCESS);
    EXPECT_EQ(bus.Pdo()->AttachedDevice, nullptr);
    EXPECT_EQ(pnp->Driver()->DeviceObject, nullptr);
    ExpectClean();
}

// A number is taken when a device is added, not when it is plugged in, and the lowest free one
// wins. With 0 and 1 in use and 0 then released, the third device gets 0 rather than 2.
TEST_F(CableTest, NamesAreNumberedFromZeroAndReusedAfterRemoval)
{
    auto& first = Plug(wdm::cables::CdcAcm());
    auto& second = Plug(wdm::cables::CdcAcm());
    auto& third = Plug(wdm::cables::CdcAcm());
    PDEVICE_OBJECT a = Add(first);
    PDEVICE_OBJECT b = Add(second);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(NameOf(a), NameWith(0));
    EXPECT_EQ(NameOf(b), NameWith(1));
    EXPECT_EQ(Ext(b)->DeviceNumber, 1u);
    EXPECT_TRUE(kernel.NameInUse(NameWith(0)));

    ASSERT_EQ(Remove(first), STATUS_SUCCESS);
    EXPECT_FALSE(kernel.NameInUse(NameWith(0)));
    PDEVICE_OBJECT c = Add(third);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(NameOf(c), NameWith(0));

    Remove(second);
    Remove(third);
    ExpectClean();
}

// One row of the name search. The expected number is read only when the expected status is a
// success, so failing rows just put 0 there.
struct NameCase {
    const char* what;
    std::vector<std::pair<int, NTSTATUS>> taken;  // number and what creating it answers
    NTSTATUS status;
    int number;  // expected on success
};

class NameTest : public CableTest, public ::testing::WithParamInterface<NameCase> {};

// Only the two "name taken" statuses move the search to the next number; another failure ends it
// and becomes the result of the add. With 0 colliding and 1 answering
// STATUS_INSUFFICIENT_RESOURCES, number 2 is never reached.
TEST_P(NameTest, CreationSkipsTakenNames)
{
    const NameCase& c = GetParam();
    for (auto& [n, s] : c.taken)
        kernel.ReserveName(NameWith(n), s);
    auto& bus = Plug(wdm::cables::CdcAcm());
    NTSTATUS status = 0;
    PDEVICE_OBJECT fdo = Add(bus, &status);
    EXPECT_EQ(status, c.status);
    if (NT_SUCCESS(c.status)) {
        ASSERT_NE(fdo, nullptr);
        EXPECT_EQ(NameOf(fdo), NameWith(c.number));
        EXPECT_EQ(Ext(fdo)->DeviceNumber, static_cast<ULONG>(c.number));
        Remove(bus);
    } else {
        // A failed add must leave nothing attached to the bus device and no device object on the
        // driver's list.
        EXPECT_EQ(bus.Pdo()->AttachedDevice, nullptr);
        EXPECT_EQ(pnp->Driver()->DeviceObject, nullptr);
    }
    ExpectClean();  // the name buffer is freed on every failure
}

// Takes all 256 numbers from 0 to 255, even ones with a collision and odd ones with "exists", so a
// full search has to accept both statuses in turn. Dropping the last entry leaves exactly 255
// free.
std::vector<std::pair<int, NTSTATUS>> AllTaken()
{
    std::vector<std::pair<int, NTSTATUS>> v;
    for (int n = 0; n <= 255; ++n)
        v.emplace_back(n, n % 2 ? STATUS_OBJECT_NAME_EXISTS : STATUS_OBJECT_NAME_COLLISION);
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameTest,
    ::testing::Values(NameCase{"collision", {{0, STATUS_OBJECT_NAME_COLLISION}}, STATUS_SUCCESS, 1},
                      NameCase{"exists", {{0, STATUS_OBJECT_NAME_EXISTS}}, STATUS_SUCCESS, 1},
                      NameCase{"both", {{0, STATUS_OBJECT_NAME_EXISTS}, {1, STATUS_OBJECT_NAME_COLLISION}},
                               STATUS_SUCCESS, 2},
                      NameCase{"gap", {{0, STATUS_OBJECT_NAME_COLLISION}, {2, STATUS_OBJECT_NAME_COLLISION}},
                               STATUS_SUCCESS, 1},
                      NameCase{"last free", [] { auto v = AllTaken(); v.pop_back(); return v; }(), STATUS_SUCCESS,
                               255},
                      NameCase{"all 256 taken", AllTaken(), STATUS_INSUFFICIENT_RESOURCES, 0},
                      NameCase{"other failure", {{0, STATUS_INVALID_PARAMETER}}, STATUS_INVALID_PARAMETER, 0},
                      NameCase{"other failure after a collision",
                               {{0, STATUS_OBJECT_NAME_COLLISION}, {1, STATUS_INSUFFICIENT_RESOURCES}},
                               STATUS_INSUFFICIENT_RESOURCES, 0}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "all 256 taken" becomes
        // "all_256_taken". The cast to unsigned char is needed because isalnum is undefined for
        // negative values.
        std::string s = info.param.what;
        for (char& ch : s)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return s;
    });

// Here the name is held by an existing device object instead of a reserved answer, so the
// collision comes from a real name clash. The test owns that device and has to delete it before
// the clean check.
TEST_F(CableTest, NameCollidesWithAnotherDriversDevice)
{
    PDEVICE_OBJECT other = kernel.CreateHarnessDevice(nullptr, 0, NameWith(0));
    auto& bus = Plug(wdm::cables::CdcAcm());
    PDEVICE_OBJECT fdo = Add(bus);
    ASSERT_NE(fdo, nullptr);
    EXPECT_EQ(NameOf(fdo), NameWith(1));
    Remove(bus);
    kernel.DeleteHarnessDevice(other);
    ExpectClean();
}

// The attach comes after the name and the device object have been made, so its failure has to undo
// both. A name left in use would push the next device on to number 1.
TEST_F(CableTest, FailedAttachFreesTheNameAndTheDevice)
{
    auto& bus = Plug(wdm::cables::CdcAcm());
    kernel.RefuseAttach(bus.Pdo(), true);
    NTSTATUS status = 0;
    EXPECT_EQ(Add(bus, &status), nullptr);
    EXPECT_EQ(status, STATUS_UNSUCCESSFUL);
    EXPECT_EQ(pnp->Driver()->DeviceObject, nullptr);
    EXPECT_FALSE(kernel.NameInUse(NameWith(0)));
    ExpectClean();
}

// --- configuration values ----------------------------------------------------------------------

struct RegistryCase {
    const char* what;
    bool driverKey;
    const char16_t* subKey;  // null: no sub-key
    std::vector<std::pair<std::u16string, wdm::RegistryKey::Value>> values;
    ULONG functionDeviceType;
    ULONG maxReqSize;
};

// Stores the number in little-endian order, as REG_DWORD data is laid out: 0x420 becomes 20 04 00
// 00.
wdm::RegistryKey::Value Dword(ULONG v) { return {REG_DWORD, {UCHAR(v), UCHAR(v >> 8), UCHAR(v >> 16), UCHAR(v >> 24)}}; }
// Builds UTF-16LE text by following each char with a zero byte. The end test comes after the two
// pushes, so the terminator is stored as well: "64" gives 36 00 34 00 00 00.
wdm::RegistryKey::Value Text(const char* s)
{
    wdm::RegistryKey::Value v{REG_SZ, {}};
    for (const char* p = s;; ++p) {
        v.data.push_back(static_cast<UCHAR>(*p));
        v.data.push_back(0);
        if (!*p)
            break;
    }
    return v;
}

class RegistryTest : public CableTest, public ::testing::WithParamInterface<RegistryCase> {};

TEST_P(RegistryTest, ValuesComeFromTheParametersKey)
{
    const RegistryCase& c = GetParam();
    auto cable = wdm::cables::CdcAcm();
    // The vector owns the device through a pointer, so the reference taken next stays valid even
    // if the vector grows. The key and its values must be in place before the add, which is when
    // they are read.
    buses.push_back(std::make_unique<wdm::SimUsbDevice>(cable.device, std::vector<std::vector<UCHAR>>{cable.config}));
    auto& bus = *buses.back();
    if (c.driverKey) {
        wdm::RegistryKey& key = kernel.CreateDriverKey(bus.Pdo());
        wdm::RegistryKey& target = c.subKey ? key.SubKey(c.subKey) : key;
        for (auto& [name, value] : c.values)
            target.SetValue(name, value);
    }
    PDEVICE_OBJECT fdo = Add(bus);
    ASSERT_NE(fdo, nullptr);
    EXPECT_EQ(Ext(fdo)->FunctionDeviceType, c.functionDeviceType);
    EXPECT_EQ(Ext(fdo)->MaxReqSize, c.maxReqSize);
    // The device is still present, so other resources may rightly be held. Only registry handles
    // are looked for, since these must be closed by the end of the add and not merely by removal.
    for (auto& l : kernel.Leaks())
        EXPECT_EQ(l.find("registry handle"), std::string::npos) << l;
    Remove(bus);
    ExpectClean();
}

// Without a usable value the results are 0 for the type and 1 for the request size, and a stored
// size of 0 also ends up as 1. Values placed beside the Parameters key instead of in it are
// ignored. Text("x") is four bytes long, the same as a number, so its size alone cannot rule it
// out; the type has to be checked.
INSTANTIATE_TEST_SUITE_P(
    Registry, RegistryTest,
    ::testing::Values(
        RegistryCase{"no_driver_key", false, nullptr, {}, 0, 1},
        RegistryCase{"no_parameters_key", true, nullptr, {{u"FunctionDeviceType", Dword(0x420)}}, 0, 1},
        RegistryCase{"no_values", true, u"Parameters", {}, 0, 1},
        RegistryCase{"both_values", true, u"Parameters",
                     {{u"FunctionDeviceType", Dword(0x420)}, {u"MaxReqSize", Dword(8)}}, 0x420, 8},
        RegistryCase{"max_req_size_zero", true, u"Parameters", {{u"MaxReqSize", Dword(0)}}, 0, 1},
        RegistryCase{"type_only", true, u"Parameters", {{u"FunctionDeviceType", Dword(0x101)}}, 0x101, 1},
        RegistryCase{"key_name_case", true, u"PARAMETERS", {{u"maxreqsize", Dword(3)}}, 0, 3},
        // A value of another type is refused rather than written over the number.
        RegistryCase{"text_value", true, u"Parameters",
                     {{u"MaxReqSize", Text("64")}, {u"FunctionDeviceType", Text("x")}}, 0, 1},
        RegistryCase{"short_binary", true, u"Parameters", {{u"MaxReqSize", {REG_BINARY, {5}}}}, 0, 1}),
    [](const auto& info) { return std::string(info.param.what); });

// --- capabilities -----------------------------------------------------------------------------

struct IdleCase {
    DEVICE_POWER_STATE s1, s2, s3;
    DEVICE_POWER_STATE idle;
};

class IdleStateTest : public CableTest, public ::testing::WithParamInterface<std::tuple<IdleCase, bool>> {};

// Going from S1 to S3, the last state that is neither D3 nor unspecified becomes the idle state.
// For D2, D1, D3 the result is D1: the later entry wins although it is shallower. Unspecified has
// a lower enum value than D3, so a bare "less than D3" test would wrongly let it replace an
// earlier D2.
TEST_P(IdleStateTest, LastSleepingStateShallowerThanD3)
{
    auto [c, deferred] = GetParam();
    auto& bus = Plug(wdm::cables::CdcAcm());
    bus.Capabilities().DeviceState[PowerSystemSleeping1] = c.s1;
    bus.Capabilities().DeviceState[PowerSystemSleeping2] = c.s2;
    bus.Capabilities().DeviceState[PowerSystemSleeping3] = c.s3;
    bus.SetDeferredCompletion(deferred);
    PDEVICE_OBJECT fdo = Add(bus);
    ASSERT_NE(fdo, nullptr);
    EXPECT_EQ(Ext(fdo)->IdlePowerState, c.idle);
    EXPECT_EQ(Ext(fdo)->Capabilities.DeviceState[PowerSystemSleeping1], c.s1);
    bus.SetDeferredCompletion(false);
    Remove(bus);
    ExpectClean();
}

// The seven rows are each run with deferred completion off and on, 14 tests in all, and the idle
// state must not depend on which is used.
INSTANTIATE_TEST_SUITE_P(
    Idle, IdleStateTest,
    ::testing::Combine(
        ::testing::Values(IdleCase{PowerDeviceD3, PowerDeviceD3, PowerDeviceD3, PowerDeviceUnspecified},
                          IdleCase{PowerDeviceD1, PowerDeviceD3, PowerDeviceD3, PowerDeviceD1},
                          IdleCase{PowerDeviceD1, PowerDeviceD2, PowerDeviceD3, PowerDeviceD2},
                          IdleCase{PowerDeviceD2, PowerDeviceD1, PowerDeviceD3, PowerDeviceD1},
                          IdleCase{PowerDeviceD3, PowerDeviceD3, PowerDeviceD2, PowerDeviceD2},
                          IdleCase{PowerDeviceD2, PowerDeviceUnspecified, PowerDeviceUnspecified, PowerDeviceD2},
                          IdleCase{PowerDeviceD0, PowerDeviceD3, PowerDeviceD3, PowerDeviceD0}),
        ::testing::Bool()));

// Losing the capabilities request does not fail the add; the device comes up with no idle state
// chosen.
TEST_F(CableTest, FailedCapabilitiesQueryLeavesNoSleepState)
{
    auto& bus = Plug(wdm::cables::CdcAcm());
    kernel.FailAllocation(3);  // name buffer, device object, then the capabilities request
    PDEVICE_OBJECT fdo = Add(bus);
    // Proves that the planned failure really happened. If the add made fewer allocations than
    // three, the checks below would say nothing about the failure path.
    ASSERT_TRUE(kernel.FailureInjected());
    ASSERT_NE(fdo, nullptr);
    EXPECT_EQ(Ext(fdo)->IdlePowerState, PowerDeviceUnspecified);
    EXPECT_EQ(Ext(fdo)->Capabilities.Size, 64);
    Remove(bus);
    ExpectClean();
}

// --- create, close and system control ----------------------------------------------------------

struct CreateCase {
    const char* what;
    bool started, removed, removePending, stopPending;
    NTSTATUS create;
};

class CreateTest : public CableTest, public ::testing::WithParamInterface<CreateCase> {};

// The flags are written straight into the extension, so each state can be tested without sending
// the PnP requests that lead to it.
TEST_P(CreateTest, CreateNeedsAStartedDeviceAndCloseAlwaysSucceeds)
{
    const CreateCase& c = GetParam();
    auto& bus = Plug(wdm::cables::CdcAcm());
    PDEVICE_OBJECT fdo = Add(bus);
    ASSERT_NE(fdo, nullptr);
    UsbCableExtension* ext = Ext(fdo);
    ext->Started = c.started;
    ext->Removed = c.removed;
    ext->RemovePending = c.removePending;
    ext->StopPending = c.stopPending;
    EXPECT_EQ(pnp->Send(bus.Pdo(), IRP_MJ_CREATE), c.create);
    EXPECT_EQ(pnp->Send(bus.Pdo(), IRP_MJ_CLOSE), STATUS_SUCCESS);
    // The count must be back at its base after a refused create as well as an accepted one,
    // otherwise a later removal would wait for a request that has already ended.
    EXPECT_EQ(ext->PendingCount, 1);
    // Cleared so that the removal below meets a device not yet marked as removed.
    ext->Removed = FALSE;
    Remove(bus);
    ExpectClean();
}

// Each failing row differs from "started" in a single flag, which shows that any one of them is
// enough to refuse a create.
INSTANTIATE_TEST_SUITE_P(Create, CreateTest,
                         ::testing::Values(CreateCase{"started", true, false, false, false, STATUS_SUCCESS},
                                           CreateCase{"not_started", false, false, false, false, STATUS_DELETE_PENDING},
                                           CreateCase{"stop_pending", true, false, false, true, STATUS_DELETE_PENDING},
                                           CreateCase{"remove_pending", true, false, true, false, STATUS_DELETE_PENDING},
                                           CreateCase{"removed", true, true, false, false, STATUS_DELETE_PENDING}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(CableTest, SystemControlGoesDownWithItsStatusCleared)
{
    auto& bus = Plug(wdm::cables::CdcAcm());
    PDEVICE_OBJECT fdo = Add(bus);
    ASSERT_NE(fdo, nullptr);
    // The request starts as not supported with information set; the bus completes it as it came.
    EXPECT_EQ(pnp->Send(bus.Pdo(), IRP_MJ_SYSTEM_CONTROL), STATUS_SUCCESS);
    // A count of exactly one shows that the request was passed down once, and the logged 0 shows
    // that its information field was reset on the way.
    EXPECT_EQ(std::count(bus.Log().begin(), bus.Log().end(), "system control, information 0 -> 0x00000000"), 1)
        << ::testing::PrintToString(bus.Log());
    EXPECT_EQ(Ext(fdo)->PendingCount, 1);
    Remove(bus);
    ExpectClean();
}

// --- pending count -------------------------------------------------------------------------------

TEST_F(CableTest, PendingCountSignalsIdleAtOneAndRemoveAtZero)
{
    // The two events have separate thresholds. Falling from 3 to 2 signals nothing, reaching 1
    // sets the idle event while the remove event stays clear, and only 0 sets the remove event.
    auto& bus = Plug(wdm::cables::CdcAcm());
    PDEVICE_OBJECT fdo = Add(bus);
    ASSERT_NE(fdo, nullptr);
    UsbCableExtension* ext = Ext(fdo);
    EXPECT_EQ(IncrementPending(ext), 2);
    EXPECT_EQ(IncrementPending(ext), 3);
    EXPECT_EQ(DecrementPending(ext), 2);
    EXPECT_FALSE(KeReadStateEvent(&ext->IdleEvent));
    EXPECT_EQ(DecrementPending(ext), 1);
    EXPECT_TRUE(KeReadStateEvent(&ext->IdleEvent));
    EXPECT_FALSE(KeReadStateEvent(&ext->RemoveEvent));
    EXPECT_EQ(DecrementPending(ext), 0);
    EXPECT_TRUE(KeReadStateEvent(&ext->RemoveEvent));
    // Restores the base count of a freshly added device before the normal removal runs.
    EXPECT_EQ(IncrementPending(ext), 1);
    Remove(bus);
    ExpectClean();
}

TEST_F(CableTest, RemovalWaitsForTheLastRequestToEnd)
{
    auto& bus = Plug(wdm::cables::CdcAcm());
    PDEVICE_OBJECT fdo = Add(bus);
    ASSERT_NE(fdo, nullptr);
    UsbCableExtension* ext = Ext(fdo);
    // Raised before the thread starts and before removal begins, so removal is sure to find the
    // request outstanding.
    IncrementPending(ext);  // a request in progress, ending 20 ms from now
    kernel.StartThread("request", [ext] {
        // A negative value means a delay relative to now; a positive one would be taken as an
        // absolute time.
        LARGE_INTEGER delay{-20 * kMillisecond};
        KeDelayExecutionThread(KernelMode, FALSE, &delay);
        // The extension is still valid here because removal cannot finish, and so cannot free it,
        // until this call has been made.
        DecrementPending(ext);
    });
    EXPECT_EQ(Remove(bus), STATUS_SUCCESS);
    // Removal has to end at the very moment the request does: earlier would mean it did not wait,
    // later that it missed the wake-up.
    EXPECT_EQ(kernel.Now(), 20 * kMillisecond);
    EXPECT_EQ(pnp->Driver()->DeviceObject, nullptr);
    ExpectClean();
}

// The extra count is never given back, so nothing can wake the waiting removal and the harness
// throws instead of hanging. There is no clean check at the end because the device was never fully
// removed.
TEST_F(CableTest, RemovalWithARequestThatNeverEndsIsReportedAsDeadlock)
{
    expectViolations = true;
    auto& bus = Plug(wdm::cables::CdcAcm());
    PDEVICE_OBJECT fdo = Add(bus);
    ASSERT_NE(fdo, nullptr);
    IncrementPending(Ext(fdo));
    try {
        Remove(bus);
        ADD_FAILURE() << "removal returned";
    } catch (const wdm::Deadlock& e) {
        EXPECT_NE(std::string(e.what()).find("harness waits on notification event"), std::string::npos) << e.what();
    }
}

// Two decrements are needed to break the rule: from the base of 1 the first gives 0, which is
// still allowed, and the second gives -1.
TEST_F(CableTest, NegativePendingCountBreaksTheRule)
{
    expectViolations = true;
    auto& bus = Plug(wdm::cables::CdcAcm());
    PDEVICE_OBJECT fdo = Add(bus);
    ASSERT_NE(fdo, nullptr);
    DecrementPending(Ext(fdo));
    DecrementPending(Ext(fdo));
    kernel.CheckInvariants();
    // This is an ASSERT because the next line indexes the first entry, which would be out of range
    // on an empty list.
    ASSERT_EQ(kernel.Violations().size(), 1u);
    EXPECT_NE(kernel.Violations()[0].find("pending count never negative"), std::string::npos);
    // Brings the count from -1 back to 1 so that the removal can run normally.
    IncrementPending(Ext(fdo));
    IncrementPending(Ext(fdo));
    Remove(bus);
}

TEST_F(CableTest, PowerRequestsGoDownUntilTheDeviceIsRemoved)
{
    auto& bus = Plug(wdm::cables::CdcAcm());
    PDEVICE_OBJECT fdo = Add(bus);
    ASSERT_NE(fdo, nullptr);
    POWER_STATE d0;
    d0.DeviceState = PowerDeviceD0;
    EXPECT_EQ(pnp->SendSetPower(bus.Pdo(), DevicePowerState, d0), STATUS_SUCCESS);
    EXPECT_EQ(Ext(fdo)->PendingCount, 1);
    // Set by hand while the device is still attached, so the same request that has just succeeded
    // is now refused because of this flag alone.
    Ext(fdo)->Removed = TRUE;
    EXPECT_EQ(pnp->SendSetPower(bus.Pdo(), DevicePowerState, d0), STATUS_DELETE_PENDING);
    Ext(fdo)->Removed = FALSE;
    Remove(bus);
    ExpectClean();
}

// The order matters: a driver may be unloaded only when it has no device objects left, so the
// removal comes first.
TEST_F(CableTest, UnloadAfterEveryDeviceIsGone)
{
    auto& bus = Plug(wdm::cables::CdcAcm());
    ASSERT_NE(Add(bus), nullptr);
    Remove(bus);
    pnp->Unload();
    ExpectClean();
}

// --- pool ----------------------------------------------------------------------------------------

// Adding, configuring and switching the data alternate setting take no registry texts, so
// every block on the way comes from non-paged pool with the driver's tag.
TEST_F(CableTest, EveryBlockIsNonPagedAndTaggedJfun)
{
    auto& bus = Plug(wdm::cables::WithDataAlternate(0x0B), {0x410, 1});
    PDEVICE_OBJECT fdo = Add(bus);
    ASSERT_NE(fdo, nullptr);
    // The steps build on each other: the device descriptor is loaded first, then the configuration
    // is selected, and only then can an interface switch to another alternate setting.
    ASSERT_EQ(LoadDeviceDescriptor(fdo), STATUS_SUCCESS);
    ASSERT_EQ(ConfigureDevice(fdo, 0), STATUS_SUCCESS);
    ASSERT_EQ(SelectAlternateSetting(fdo, 1, 1), STATUS_SUCCESS);

    // Both lists are taken before the removal, while the descriptors are still allocated. The
    // minimum size checked below keeps the loop from passing on an empty list.
    const auto held = kernel.DriverAllocations(true);
    const auto all = kernel.DriverAllocations(false);
    // Name buffer, device descriptor and configuration descriptor at least.
    EXPECT_GE(held.size(), 3u);
    for (const auto* blocks : {&held, &all}) {
        for (const auto& b : *blocks) {
            EXPECT_EQ(b.type, NonPagedPool) << b.size << " bytes tagged " << TagText(b.tag);
            EXPECT_EQ(TagText(b.tag), "Jfun") << b.size << " bytes";
        }
    }
    Remove(bus);
    EXPECT_TRUE(kernel.DriverAllocations(true).empty());
    ExpectClean();
}

}  // namespace
