// Plug and Play states, start and stop, removal, and the power paths around an open port.

#include "PortFixture.h"

namespace pnp_power_tests {

namespace cables = wdm::cables;
using Call = ClientDouble::Call;
using Fault = wdm::SimUsbDevice::Fault;
using FaultKind = wdm::SimUsbDevice::FaultKind;

// Sends Plug and Play and power requests to a started, stopped or removed cable and checks the
// states the driver moves through. PnpState, the flags Started, StopPending and RemovePending, and
// the port's own PortOpen and PortStarted are checked separately, because they can disagree. State
// cases first bring a cable to their starting state with real requests. Power tests send system
// requests and expect the driver to derive the device request, close the port for sleep and reopen
// it on wake.
POWER_STATE System(SYSTEM_POWER_STATE s)
{
    POWER_STATE p;
    p.SystemState = s;
    return p;
}

POWER_STATE Device(DEVICE_POWER_STATE d)
{
    POWER_STATE p;
    p.DeviceState = d;
    return p;
}

class PnpBase : public PortTest {
protected:
    NTSTATUS SendPnp(StartedCable& c, UCHAR minor) { return pnp->SendPnp(c.bus->Pdo(), minor); }
    // Runs the kernel to idle after the send, because reopening the port goes on after the request
    // itself has completed. The status is that of the send alone.
    NTSTATUS SetPower(StartedCable& c, POWER_STATE_TYPE type, POWER_STATE state)
    {
        NTSTATUS status = pnp->SendSetPower(c.bus->Pdo(), type, state);
        kernel.RunUntilIdle();
        return status;
    }
    // Asks the simulated kernel and not the extension, so it checks what the driver told the
    // system; DevicePowerState in the extension is the driver's own copy.
    DEVICE_POWER_STATE Reported(StartedCable& c) { return kernel.PowerState(c.fdo, DevicePowerState).DeviceState; }
    // Removes the cable here rather than in Finish.
    void RemoveNow(StartedCable& c)
    {
        EXPECT_EQ(Remove(*c.bus), STATUS_SUCCESS);
        // The extension goes with the device, so ext must not be used after this. The null fdo
        // tells Finish that there is nothing left to remove.
        c.fdo = nullptr;
    }
    NTSTATUS Kick(BOOLEAN useWorkItem)
    {
        return AtDispatch([&] { return table.KickTransmitter(table.Handle, useWorkItem); });
    }
};

class PnpPowerTest : public PnpBase, public ::testing::WithParamInterface<uint64_t> {
protected:
    void SetUp() override { Seed(GetParam()); }
};

// --- minor function by state ---------------------------------------------------------------------

struct PnpCase {
    // A request sent in one state, with the state and flags expected after it. Started is not the
    // same as PnpStarted: it stays true in the two pending states and after the surprise removal
    // of a started device, and goes false with a stop.
    const char* what;
    CablePnpState from;
    UCHAR minor;
    NTSTATUS status;
    CablePnpState to;
    bool started, stopPending, removePending;
    bool portOpen = false;  // the client holds the port when the request comes
    size_t gone = 0;        // device-gone calls the client gets
};

// The bus completes the state requests with success.
const PnpCase kPnpCases[] = {
    {"query_stop_started", PnpStarted, IRP_MN_QUERY_STOP_DEVICE, STATUS_SUCCESS, PnpStopPending, true, true, false},
    {"query_stop_not_started", PnpAdded, IRP_MN_QUERY_STOP_DEVICE, STATUS_SUCCESS, PnpAdded, false, false, false},
    {"cancel_stop_pending", PnpStopPending, IRP_MN_CANCEL_STOP_DEVICE, STATUS_SUCCESS, PnpStarted, true, false, false},
    {"cancel_stop_outside_its_state", PnpRemovePending, IRP_MN_CANCEL_STOP_DEVICE, STATUS_SUCCESS, PnpRemovePending,
     true, false, true},
    {"cancel_stop_not_started", PnpAdded, IRP_MN_CANCEL_STOP_DEVICE, STATUS_SUCCESS, PnpAdded, false, false, false},
    {"stop_after_query", PnpStopPending, IRP_MN_STOP_DEVICE, STATUS_SUCCESS, PnpStopped, false, false, false},
    {"stop_unqueried", PnpStarted, IRP_MN_STOP_DEVICE, STATUS_SUCCESS, PnpStopped, false, false, false},
    {"start_after_stop", PnpStopped, IRP_MN_START_DEVICE, STATUS_SUCCESS, PnpStarted, true, false, false},
    {"query_remove_started", PnpStarted, IRP_MN_QUERY_REMOVE_DEVICE, STATUS_SUCCESS, PnpRemovePending, true, false,
     true},
    {"query_remove_not_started", PnpAdded, IRP_MN_QUERY_REMOVE_DEVICE, STATUS_SUCCESS, PnpAdded, false, false, false},
    {"query_remove_stopped", PnpStopped, IRP_MN_QUERY_REMOVE_DEVICE, STATUS_SUCCESS, PnpStopped, false, false, false},
    {"cancel_remove_pending", PnpRemovePending, IRP_MN_CANCEL_REMOVE_DEVICE, STATUS_SUCCESS, PnpStarted, true, false,
     false},
    {"cancel_remove_outside_its_state", PnpStopPending, IRP_MN_CANCEL_REMOVE_DEVICE, STATUS_SUCCESS, PnpStopPending,
     true, true, false},
    {"cancel_remove_surprise_removed", PnpSurpriseRemoved, IRP_MN_CANCEL_REMOVE_DEVICE, STATUS_SUCCESS,
     PnpSurpriseRemoved, true, false, false},
    {"surprise_removal_started", PnpStarted, IRP_MN_SURPRISE_REMOVAL, STATUS_SUCCESS, PnpSurpriseRemoved, true, false,
     false},
    {"surprise_removal_not_started", PnpAdded, IRP_MN_SURPRISE_REMOVAL, STATUS_SUCCESS, PnpSurpriseRemoved, false,
     false, false},
    // Stop and surprise removal close an open port and tell the client, queried or not.
    {"stop_unqueried_port_open", PnpStarted, IRP_MN_STOP_DEVICE, STATUS_SUCCESS, PnpStopped, false, false, false, true,
     1},
    {"surprise_removal_port_open", PnpStarted, IRP_MN_SURPRISE_REMOVAL, STATUS_SUCCESS, PnpSurpriseRemoved, true,
     false, false, true, 1},
    // Passed down as it came: the bus answers none.
    {"device_relations_keep_state", PnpStarted, IRP_MN_QUERY_DEVICE_RELATIONS, STATUS_NOT_SUPPORTED, PnpStarted, true,
     false, false},
};

class PnpStateTest : public PnpBase, public ::testing::WithParamInterface<std::tuple<PnpCase, uint64_t>> {
protected:
    void SetUp() override { Seed(std::get<1>(GetParam())); }
    // A cable brought to the state by the requests that lead there.
    StartedCable& Reach(CablePnpState state)
    {
        if (state == PnpAdded) {
            StartedCable& c = Start(cables::CdcAcm(), 0, 0x81, {}, true);
            // Undo the start: a fresh device that has only been added.
            RemoveNow(c);
            auto& bus = Plug(cables::CdcAcm(), {0, 1});
            auto added = std::make_unique<StartedCable>();
            added->bus = &bus;
            added->fdo = Add(bus);
            added->ext = Ext(added->fdo);
            // The record is held by pointer in the fixture's list, so the returned reference stays
            // good when the list grows.
            started.push_back(std::move(added));
            return *started.back();
        }
        StartedCable& c = Start(cables::CdcAcm(), 0);
        std::vector<UCHAR> path;
        // PnpStopped takes both steps, so its path is query stop and then stop; PnpStopPending
        // ends after the first. The unqueried stop has its own row in the table.
        if (state == PnpStopPending || state == PnpStopped)
            path.push_back(IRP_MN_QUERY_STOP_DEVICE);
        if (state == PnpStopped)
            path.push_back(IRP_MN_STOP_DEVICE);
        if (state == PnpRemovePending)
            path.push_back(IRP_MN_QUERY_REMOVE_DEVICE);
        if (state == PnpSurpriseRemoved)
            path.push_back(IRP_MN_SURPRISE_REMOVAL);
        for (UCHAR minor : path) {
            EXPECT_EQ(SendPnp(c, minor), STATUS_SUCCESS);
        }
        EXPECT_EQ(c.ext->PnpState, state);
        return c;
    }
};

TEST_P(PnpStateTest, MinorFunctionMovesTheState)
{
    const PnpCase& pc = std::get<0>(GetParam());
    StartedCable& c = Reach(pc.from);
    ClientDouble client;
    if (pc.portOpen) {
        ASSERT_EQ(Open(c, client), STATUS_SUCCESS);
        kernel.RunUntilIdle();
    }
    EXPECT_EQ(SendPnp(c, pc.minor), pc.status);
    kernel.RunUntilIdle();
    // Zero is checked as well as one: a row without an open port must not reach a client at all.
    EXPECT_EQ(client.CallsOf(Call::Gone).size(), pc.gone);
    if (pc.portOpen) {
        EXPECT_FALSE(c.ext->PortOpen || c.ext->PortStarted);
        EXPECT_EQ(c.ext->Client.Context, nullptr);
        // Told first; the client's later calls find the port closed.
        EXPECT_EQ(Kick(FALSE), STATUS_UNSUCCESSFUL);
        client.ExpectAllAtDispatch();
    }
    EXPECT_EQ(c.ext->PnpState, pc.to);
    EXPECT_EQ(bool(c.ext->Started), pc.started);
    EXPECT_EQ(bool(c.ext->StopPending), pc.stopPending);
    EXPECT_EQ(bool(c.ext->RemovePending), pc.removePending);
    // Back at its resting value of 1, whatever the request did. A hold left by a request would
    // block the removal in Finish.
    EXPECT_EQ(c.ext->PendingCount, 1);
    Finish();
}

INSTANTIATE_TEST_SUITE_P(Cases, PnpStateTest, ::testing::Combine(::testing::ValuesIn(kPnpCases), ::testing::ValuesIn(CableSeeds())),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).what) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// --- start and stop ------------------------------------------------------------------------------

TEST_P(PnpPowerTest, OpenPortRefusesQueryStopAndRemoveUntilClosed)
{
    ClientDouble client;
    StartedCable& c = Start(cables::CdcAcm(), 0);
    ASSERT_EQ(Open(c, client), STATUS_SUCCESS);
    for (UCHAR minor : {IRP_MN_QUERY_STOP_DEVICE, IRP_MN_QUERY_REMOVE_DEVICE}) {
        // The refusal must leave no trace: a StopPending or RemovePending set before the check of
        // the open port would make the device refuse the client's further requests. The int cast
        // prints the minor code as a number.
        EXPECT_EQ(SendPnp(c, minor), STATUS_DEVICE_BUSY) << int(minor);
        EXPECT_EQ(c.ext->PnpState, PnpStarted);
        EXPECT_FALSE(c.ext->StopPending || c.ext->RemovePending);
    }
    EXPECT_EQ(Close(c), STATUS_SUCCESS);
    EXPECT_EQ(SendPnp(c, IRP_MN_QUERY_REMOVE_DEVICE), STATUS_SUCCESS);
    EXPECT_EQ(c.ext->PnpState, PnpRemovePending);
    Finish();
}

TEST_P(PnpPowerTest, LowerDriverFailingStartKeepsThePreviousState)
{
    StartedCable& c = Start(cables::CdcAcm(), 0, 0x81,
                            [](wdm::SimUsbDevice& bus) { bus.FailPnp(IRP_MN_START_DEVICE, STATUS_UNSUCCESSFUL); }, true);
    EXPECT_EQ(c.startStatus, STATUS_UNSUCCESSFUL);
    // The state moves only after the bus has started the device, so a failure below leaves
    // PnpAdded. The next tests show the other half, where the bus succeeds and the driver's own
    // set-up fails.
    EXPECT_EQ(c.ext->PnpState, PnpAdded);
    EXPECT_FALSE(c.ext->Started);
    EXPECT_EQ(c.ext->ChildDevnode, nullptr);
    Finish();
}

struct StartFault {
    const char* what;
    Fault fault;
};

// These faults strike after the bus has completed the start, while the driver reads the descriptor
// or selects the configuration.
const StartFault kStartFaults[] = {
    {"device_descriptor_fails", {URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE, USB_DEVICE_DESCRIPTOR_TYPE, FaultKind::Fail,
                                 STATUS_UNSUCCESSFUL}},
    // Fewer than the 18 bytes of a device descriptor.
    {"device_descriptor_short", {URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE, USB_DEVICE_DESCRIPTOR_TYPE,
                                 FaultKind::Truncate, STATUS_SUCCESS, 8}},
    {"configuration_refused", {URB_FUNCTION_SELECT_CONFIGURATION, -1, FaultKind::Fail, STATUS_UNSUCCESSFUL}},
};

class StartFaultTest : public PnpBase, public ::testing::WithParamInterface<StartFault> {
protected:
    void SetUp() override { Seed(CableSeeds().front()); }
};

TEST_P(StartFaultTest, StartedStateWithoutStartedFlag)
{
    Fault fault = GetParam().fault;
    StartedCable& c = Start(cables::CdcAcm(), 0, 0x81, [&](wdm::SimUsbDevice& bus) { bus.InjectFault(fault); }, true);
    EXPECT_FALSE(NT_SUCCESS(c.startStatus));
    // PnpState has already moved when the set-up fails, so it alone does not tell whether the
    // device can be used. Started does, and the create below is refused for that reason.
    EXPECT_EQ(c.ext->PnpState, PnpStarted);
    EXPECT_FALSE(c.ext->Started);
    EXPECT_EQ(c.ext->ChildDevnode, nullptr);
    EXPECT_EQ(pnp->Send(c.bus->Pdo(), IRP_MJ_CREATE), STATUS_DELETE_PENDING);
    Finish();
}

INSTANTIATE_TEST_SUITE_P(Faults, StartFaultTest, ::testing::ValuesIn(kStartFaults),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_P(PnpPowerTest, FailingStopCompletesWithItsFailureStillStarted)
{
    StartedCable& c = Start(cables::CdcAcm(), 0);
    ASSERT_EQ(SendPnp(c, IRP_MN_QUERY_STOP_DEVICE), STATUS_SUCCESS);
    // Injected only now, because the start selects a configuration too and would have met the
    // fault first.
    c.bus->InjectFault({URB_FUNCTION_SELECT_CONFIGURATION, -1, FaultKind::Fail, STATUS_UNSUCCESSFUL});
    EXPECT_EQ(SendPnp(c, IRP_MN_STOP_DEVICE), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(c.ext->PnpState, PnpStopped);
    // The state has moved to PnpStopped although the stop failed, while Started stays set. Code
    // that needs to know whether the device was really torn down cannot go by PnpState.
    EXPECT_TRUE(c.ext->Started);
    EXPECT_FALSE(c.ext->StopPending);
    Finish();
}

TEST_P(PnpPowerTest, CapabilitiesAlwaysCarrySurpriseRemovalOk)
{
    StartedCable& c = Start(cables::CdcAcm(), 0, 0x81, [](wdm::SimUsbDevice& bus) {
        // The bus reports the opposite of each expected value, so the checks below fail if the
        // driver passes the capabilities on as they came.
        bus.Capabilities().SurpriseRemovalOK = FALSE;
        bus.Capabilities().SystemWake = PowerSystemSleeping3;
        bus.Capabilities().DeviceWake = PowerDeviceD2;
    });
    DEVICE_CAPABILITIES caps{};
    caps.Size = sizeof caps;
    caps.Version = 1;
    EXPECT_EQ(pnp->QueryCapabilities(c.bus->Pdo(), &caps), STATUS_SUCCESS);
    EXPECT_TRUE(caps.SurpriseRemovalOK);
    EXPECT_EQ(caps.SystemWake, PowerSystemUnspecified);
    EXPECT_EQ(caps.DeviceWake, PowerDeviceUnspecified);
    Finish();
}

// --- removal -------------------------------------------------------------------------------------

TEST_P(PnpPowerTest, RemovalWaitsForLoopsAndWorkItems)
{
    ClientDouble client;
    StartedCable& c = Start(cables::CdcAcm(), 0);
    c.cable->LoopBack(0x83);
    ASSERT_EQ(Open(c, client), STATUS_SUCCESS);
    client.toSend = {Pattern(3000, 7)};
    EXPECT_EQ(Kick(TRUE), STATUS_SUCCESS);  // a work item is queued, not yet run
    // The kernel has not run since the kick, so the removal begins with the work item and the
    // loops' requests outstanding and has to wait for them all.
    RemoveNow(c);
    kernel.RunUntilIdle();
    EXPECT_EQ(client.CallsOf(Call::Gone).size(), 1u);
    Finish();
}

TEST_P(PnpPowerTest, SurpriseRemovalTellsTheClientOnceAndTheNumberIsReused)
{
    ClientDouble client;
    StartedCable& c = Start(cables::CdcAcm(), 0);
    std::u16string name = NameOf(c.fdo);
    ASSERT_EQ(Open(c, client), STATUS_SUCCESS);
    EXPECT_EQ(SendPnp(c, IRP_MN_SURPRISE_REMOVAL), STATUS_SUCCESS);
    kernel.RunUntilIdle();
    EXPECT_EQ(client.CallsOf(Call::Gone).size(), 1u);
    EXPECT_EQ(c.bus->PendingRequests(), 0u);
    // After a surprise removal a power request is refused, even though the device object is still
    // there until the remove request.
    EXPECT_EQ(SetPower(c, DevicePowerState, Device(PowerDeviceD3)), STATUS_DELETE_PENDING);
    RemoveNow(c);
    // The remove request must not tell the client again; the callbacks were dropped when the
    // surprise removal closed the port.
    EXPECT_EQ(client.CallsOf(Call::Gone).size(), 1u);
    StartedCable& again = Start(cables::CdcAcm(), 0);
    // The first name was saved before the removal, since its device no longer exists here. An
    // equal name shows that the number was given back.
    EXPECT_EQ(NameOf(again.fdo), name);
    Finish();
}

// --- power ---------------------------------------------------------------------------------------

TEST_P(PnpPowerTest, SleepClosesThePortAndWakeReopensItWithTheSameSettings)
{
    ClientDouble client;
    StartedCable& c = Start(cables::CdcAcm(), 0);
    ASSERT_EQ(Open(c, client), STATUS_SUCCESS);
    // 9600 baud, two stop bits, even parity, seven data bits: unlike common defaults, so a reopen
    // that sent defaults would be noticed.
    CDC_LINE_CODING coding{9600, 2, 2, 7};
    // At dispatch level both go out on work items.
    EXPECT_EQ(AtDispatch([&] { return table.SetLineCoding(table.Handle, &coding); }), STATUS_PENDING);
    EXPECT_EQ(AtDispatch([&] { return table.SetControlLines(table.Handle, 0x03); }), STATUS_PENDING);
    kernel.RunUntilIdle();
    // Read from the cable only after the kernel has run, since both calls returned STATUS_PENDING.
    // These values are the reference for every wake below.
    auto lineCoding = c.cable->lineCoding;
    auto lines = c.cable->controlLines;
    ASSERT_EQ(lines, 0x03);

    // Three rounds on one open port: a reopen that did not prepare for the next sleep would pass
    // the first round and fail the second.
    for (SYSTEM_POWER_STATE sleep : {PowerSystemSleeping1, PowerSystemSleeping3, PowerSystemHibernate}) {
        EXPECT_EQ(SetPower(c, SystemPowerState, System(sleep)), STATUS_SUCCESS);
        EXPECT_EQ(c.ext->DevicePowerState, PowerDeviceD3);
        EXPECT_EQ(Reported(c), PowerDeviceD3);
        EXPECT_FALSE(c.ext->PortStarted);
        EXPECT_EQ(c.ext->Client.Context, &client) << "callbacks kept across the power-down";
        // No request of the loops may be left at the bus while the cable sleeps, so the port must
        // be stopped before the power goes down.
        EXPECT_EQ(c.bus->PendingRequests(), 0u);

        EXPECT_EQ(SetPower(c, SystemPowerState, System(PowerSystemWorking)), STATUS_SUCCESS);
        EXPECT_EQ(Reported(c), PowerDeviceD0);
        EXPECT_TRUE(c.ext->PortOpen && c.ext->PortStarted);
        EXPECT_EQ(c.cable->lineCoding, lineCoding);
        EXPECT_EQ(c.cable->controlLines, lines);
    }
    EXPECT_TRUE(client.CallsOf(Call::Gone).empty());
    Finish();
}

// A device power request may come while the one before still works after its send: a sleep
// that arrives while the wake reopens the port (its first control request hangs until the
// time-out) closes the port only after the reopen, so the sleeping cable's last request drops
// the lines.
TEST_P(PnpPowerTest, SleepDuringTheWakesReopenClosesThePortAfterIt)
{
    ClientDouble client;
    StartedCable& c = Start(cables::CdcAcm(), 0);
    ASSERT_EQ(Open(c, client), STATUS_SUCCESS);
    ASSERT_EQ(SetPower(c, SystemPowerState, System(PowerSystemSleeping3)), STATUS_SUCCESS);
    // Set while the cable sleeps and no port request is out, so the first class request of the
    // reopen meets it and keeps the reopen busy.
    c.bus->InjectFault({URB_FUNCTION_CLASS_INTERFACE, -1, FaultKind::NoAnswer});
    NTSTATUS wake = STATUS_PENDING, sleep = STATUS_PENDING;
    kernel.StartThread("power manager", [&] {
        wake = pnp->SendSetPower(c.bus->Pdo(), SystemPowerState, System(PowerSystemWorking));
        LARGE_INTEGER tick{-10'000};  // 1 ms
        // PortStarted turns true while the reopen is still held by the unanswered request. Polling
        // for it each millisecond places the sleep inside the reopen and not before it.
        while (!c.ext->PortStarted)
            KeDelayExecutionThread(KernelMode, FALSE, &tick);
        sleep = pnp->SendSetPower(c.bus->Pdo(), SystemPowerState, System(PowerSystemSleeping3));
    });
    kernel.RunUntilIdle();
    EXPECT_EQ(wake, STATUS_SUCCESS);
    EXPECT_EQ(sleep, STATUS_SUCCESS);
    EXPECT_EQ(Reported(c), PowerDeviceD3);
    EXPECT_FALSE(c.ext->PortStarted);
    // The port counts as closed by the power-down, not by the client, so the next wake will open
    // it again.
    EXPECT_TRUE(c.ext->ReopenAfterPower);
    EXPECT_EQ(c.bus->PendingRequests(), 0u);
    const auto& log = c.bus->ControlLog();
    ASSERT_FALSE(log.empty());
    // Request 0x22 with value 0 is the CDC control line request that drops DTR and RTS. It must be
    // last: a late request of the reopen would raise them on a sleeping cable.
    EXPECT_EQ(log.back(), (wdm::SimUsbDevice::SetupPacket{0x21, 0x22, 0, 0, 0, {}})) << "a request of the reopen came after the lines were dropped";
    Finish();
}

TEST_P(PnpPowerTest, OpenOnASleepingDeviceAsksForFullPowerFirst)
{
    ClientDouble client;
    StartedCable& c = Start(cables::CdcAcm(), 0, 0x81, [](wdm::SimUsbDevice& bus) {
        bus.Capabilities().DeviceState[PowerSystemSleeping1] = PowerDeviceD2;
    });
    ASSERT_EQ(c.ext->IdlePowerState, PowerDeviceD2);
    // In D0: the open asks for nothing.
    ASSERT_EQ(Open(c, client), STATUS_SUCCESS);
    EXPECT_TRUE(kernel.PowerRequests().empty());
    EXPECT_EQ(Close(c), STATUS_SUCCESS);

    EXPECT_EQ(SetPower(c, DevicePowerState, Device(PowerDeviceD2)), STATUS_SUCCESS);
    EXPECT_EQ(Reported(c), PowerDeviceD2);
    ASSERT_EQ(Open(c, client), STATUS_SUCCESS);
    // Exactly one request, for D0. The D2 above was sent by the test and is not in this list,
    // which holds what the driver asked for itself.
    EXPECT_EQ(kernel.PowerRequests(), std::vector<DEVICE_POWER_STATE>{PowerDeviceD0});
    EXPECT_EQ(Reported(c), PowerDeviceD0);
    Finish();
}

TEST_P(PnpPowerTest, SystemRequestIsNotLeftBehindWhenTheDeviceRequestCannotBeMade)
{
    StartedCable& c = Start(cables::CdcAcm(), 0);
    kernel.FailNextPowerRequest(STATUS_INSUFFICIENT_RESOURCES);
    EXPECT_EQ(SetPower(c, SystemPowerState, System(PowerSystemSleeping3)), STATUS_INSUFFICIENT_RESOURCES);
    // The system request is stored while the device request runs. If it stayed after the failure,
    // the driver would hold a pointer to a request that is already completed.
    EXPECT_EQ(c.ext->PendingSystemPowerIrp, nullptr);
    EXPECT_EQ(c.ext->PendingCount, 1);
    // The next one goes through.
    EXPECT_EQ(SetPower(c, SystemPowerState, System(PowerSystemSleeping3)), STATUS_SUCCESS);
    EXPECT_EQ(Reported(c), PowerDeviceD3);
    EXPECT_EQ(SetPower(c, SystemPowerState, System(PowerSystemWorking)), STATUS_SUCCESS);
    Finish();
}

TEST_P(PnpPowerTest, DevicePowerRequestReportsItsOwnResult)
{
    StartedCable& c = Start(cables::CdcAcm(), 0);
    c.bus->FailPower(STATUS_UNSUCCESSFUL);
    // Here the request is made and the bus fails it; below, the request cannot be made at all.
    // Both must reach the caller as its own status and clear the way for the next call.
    EXPECT_EQ(RequestDevicePower(c.ext, PowerDeviceD2), STATUS_UNSUCCESSFUL);
    EXPECT_FALSE(c.ext->PowerRequestInProgress);
    kernel.FailNextPowerRequest(STATUS_INSUFFICIENT_RESOURCES);
    EXPECT_EQ(RequestDevicePower(c.ext, PowerDeviceD0), STATUS_INSUFFICIENT_RESOURCES);
    kernel.RunUntilIdle();
    EXPECT_EQ(c.ext->PendingCount, 1);
    // This succeeds only if neither failure left PowerRequestInProgress set.
    EXPECT_EQ(RequestDevicePower(c.ext, PowerDeviceD0), STATUS_SUCCESS);
    EXPECT_EQ(Reported(c), PowerDeviceD0);
    Finish();
}

INSTANTIATE_TEST_SUITE_P(Seeds, PnpPowerTest, ::testing::ValuesIn(CableSeeds()));

}  // namespace pnp_power_tests
