// Requests through a two-driver stack: completion routines, halts, pending, cancel and misuse.

#include "wdm/SimBus.h"
#include "wdm/SimCables.h"

#include <gtest/gtest.h>

namespace {

using wdm::Kernel;
using wdm::SimUsbDevice;

// A filter driver above the simulated USB device, whose dispatch the tests choose.
struct Filter {
    DRIVER_OBJECT driver{};
    PDEVICE_OBJECT device = nullptr;
    // The device that was below when the filter attached; forwarded requests go here.
    PDEVICE_OBJECT lower = nullptr;
};
// Dispatch routines have no context argument, so they find the current fixture's filter through
// this pointer. It is valid only while a fixture lives.
Filter* g_filter = nullptr;

// Shared by the tests and the driver routines: a test sets answer before sending, and Routine
// fills in the rest.
struct RoutineLog {
    int calls = 0;
    BOOLEAN pendingReturned = FALSE;
    NTSTATUS statusSeen = 0;
    NTSTATUS answer = STATUS_SUCCESS;
} g_log;

NTSTATUS Routine(PDEVICE_OBJECT, PIRP irp, PVOID)
{
    ++g_log.calls;
    g_log.pendingReturned = irp->PendingReturned;
    g_log.statusSeen = irp->IoStatus.Status;
    // When completion goes on upward, a pending mark from below must be passed on to this driver's
    // own stack location. When the routine halts it, ForwardWithRoutine has already marked the
    // request.
    if (g_log.answer != STATUS_MORE_PROCESSING_REQUIRED && irp->PendingReturned)
        IoMarkIrpPending(irp);
    return g_log.answer;
}

// The answer chosen for Routine also decides how the request is forwarded, because a routine that
// halts completion leaves the request with the filter and the dispatch result must say so.
NTSTATUS ForwardWithRoutine(PDEVICE_OBJECT, PIRP irp)
{
    // The copy clears the next location's control flags, so the completion routine has to be set
    // after it.
    IoCopyCurrentIrpStackLocationToNext(irp);
    IoSetCompletionRoutine(irp, Routine, nullptr, TRUE, TRUE, TRUE);
    if (g_log.answer == STATUS_MORE_PROCESSING_REQUIRED) {
        // Marked before the request goes down, while the filter still owns its stack location. The
        // result from below is dropped: even if the bus finished at once, the request has not
        // completed for the sender.
        IoMarkIrpPending(irp);
        IoCallDriver(g_filter->lower, irp);
        return STATUS_PENDING;
    }
    return IoCallDriver(g_filter->lower, irp);
}

NTSTATUS CompleteTwice(PDEVICE_OBJECT, PIRP irp)
{
    irp->IoStatus.Status = STATUS_SUCCESS;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_SUCCESS;
}

NTSTATUS CompleteThenForward(PDEVICE_OBJECT, PIRP irp)
{
    irp->IoStatus.Status = STATUS_SUCCESS;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    IoSkipCurrentIrpStackLocation(irp);
    return IoCallDriver(g_filter->lower, irp);  // a second completion of the same request
}

// Sets up a filter on top of a simulated CDC cable for each test. Plug and Play and internal
// control requests enter ForwardWithRoutine, pass to the bus and come back through Routine.
class IrpTest : public ::testing::Test {
protected:
    IrpTest()
        : bus(wdm::cables::CdcAcm().device, {wdm::cables::CdcAcm().config})
    {
        // The globals outlive a single test, so each one starts from a fresh log with the default
        // answer, STATUS_SUCCESS.
        g_log = RoutineLog{};
        g_filter = &filter;
        filter.driver.MajorFunction[IRP_MJ_PNP] = ForwardWithRoutine;
        filter.driver.MajorFunction[IRP_MJ_INTERNAL_DEVICE_CONTROL] = ForwardWithRoutine;
        filter.device = kernel.CreateHarnessDevice(&filter.driver, 0, u"");
        // Attaching also raises the filter's StackSize above that of the device below, which the
        // tests rely on when they size their requests.
        filter.lower = IoAttachDeviceToDeviceStack(filter.device, bus.Pdo());
    }
    ~IrpTest() override
    {
        // Runs before the members are destroyed, so the kernel and the bus still exist. The filter
        // is taken off the stack before its device is deleted.
        IoDetachDevice(filter.lower);
        kernel.DeleteHarnessDevice(filter.device);
        g_filter = nullptr;
    }

    // A capabilities query from the top of the stack, as the Plug and Play manager sends it.
    PIRP QueryCapabilities(KEVENT& done, IO_STATUS_BLOCK& iosb, DEVICE_CAPABILITIES& caps)
    {
        // done, iosb and caps belong to the caller and must live until the request completes,
        // since completion writes to them.
        KeInitializeEvent(&done, NotificationEvent, FALSE);
        PIRP irp = kernel.AllocateHarnessIrp(filter.device->StackSize);
        irp->UserEvent = &done;
        irp->UserIosb = &iosb;
        // Plug and Play requests start out as not supported, so a final success shows that a
        // driver really handled it.
        irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
        PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
        next->MajorFunction = IRP_MJ_PNP;
        next->MinorFunction = IRP_MN_QUERY_CAPABILITIES;
        next->Parameters.DeviceCapabilities.Capabilities = &caps;
        return irp;
    }

    // Declared first, so it is built before the bus and destroyed after it.
    Kernel kernel;
    SimUsbDevice bus;
    Filter filter;
};

TEST_F(IrpTest, MoreProcessingRequiredHaltsCompletionUntilTheOwnerCompletesAgain)
{
    g_log.answer = STATUS_MORE_PROCESSING_REQUIRED;
    KEVENT done;
    IO_STATUS_BLOCK iosb{};
    DEVICE_CAPABILITIES caps{};
    PIRP irp = QueryCapabilities(done, iosb, caps);
    // The bus has already completed the request here, as the two checks below show; STATUS_PENDING
    // comes from the filter, which now holds it.
    EXPECT_EQ(IoCallDriver(filter.device, irp), STATUS_PENDING);
    EXPECT_EQ(g_log.calls, 1);
    EXPECT_EQ(g_log.statusSeen, STATUS_SUCCESS);
    EXPECT_FALSE(KeReadStateEvent(&done)) << "completion went past the halting routine";
    irp->IoStatus.Status = STATUS_SUCCESS;
    // Completion resumes above the filter's routine instead of starting over, so the event is set
    // and the call count stays at 1.
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    EXPECT_TRUE(KeReadStateEvent(&done));
    EXPECT_EQ(iosb.Status, STATUS_SUCCESS);
    EXPECT_EQ(g_log.calls, 1);
    EXPECT_TRUE(kernel.Violations().empty());
}

// With deferred completion the bus returns STATUS_PENDING first, so Routine has not run when
// IoCallDriver returns. It runs during the wait and sees PendingReturned set.
TEST_F(IrpTest, PendingFromBelowReachesTheCompletionRoutine)
{
    bus.SetDeferredCompletion(true);
    KEVENT done;
    IO_STATUS_BLOCK iosb{};
    DEVICE_CAPABILITIES caps{};
    PIRP irp = QueryCapabilities(done, iosb, caps);
    EXPECT_EQ(IoCallDriver(filter.device, irp), STATUS_PENDING);
    EXPECT_EQ(g_log.calls, 0);
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    EXPECT_EQ(g_log.calls, 1);
    EXPECT_TRUE(g_log.pendingReturned);
    EXPECT_EQ(iosb.Status, STATUS_SUCCESS);
    EXPECT_TRUE(kernel.Violations().empty());
}

TEST_F(IrpTest, CompletedRequestMayNeitherCompleteAgainNorGoDown)
{
    const std::pair<PDRIVER_DISPATCH, const char*> cases[] = {
        {CompleteTwice, "completed twice"},
        {CompleteThenForward, "sent on after it was completed"},
    };
    for (auto& [dispatch, message] : cases) {
        filter.driver.MajorFunction[IRP_MJ_PNP] = dispatch;
        KEVENT done;
        IO_STATUS_BLOCK iosb{};
        DEVICE_CAPABILITIES caps{};
        PIRP irp = QueryCapabilities(done, iosb, caps);
        // Both cases share one kernel and its violations add up, so each case compares with the
        // count before it.
        size_t before = kernel.Violations().size();
        EXPECT_THROW(IoCallDriver(filter.device, irp), wdm::BugCheck);
        // A fatal check, because the next line reads the last violation and needs one to exist.
        ASSERT_EQ(kernel.Violations().size(), before + 1);
        EXPECT_NE(kernel.Violations().back().find(message), std::string::npos) << kernel.Violations().back();
    }
}

// The test owns this request but sets no completion routine of its own. The filter's Routine
// answers STATUS_SUCCESS, so completion runs off the top of the stack, which is recorded as a
// violation rather than thrown.
TEST_F(IrpTest, OwnRequestMustStopCompletionInItsRoutine)
{
    PIRP irp = IoAllocateIrp(filter.device->StackSize, FALSE);
    ASSERT_NE(irp, nullptr);
    DEVICE_CAPABILITIES caps{};
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->MajorFunction = IRP_MJ_PNP;
    next->MinorFunction = IRP_MN_QUERY_CAPABILITIES;
    next->Parameters.DeviceCapabilities.Capabilities = &caps;
    IoCallDriver(filter.device, irp);
    ASSERT_EQ(kernel.Violations().size(), 1u);
    EXPECT_NE(kernel.Violations()[0].find("completed past its owner's completion routine"), std::string::npos)
        << kernel.Violations()[0];
    // The I/O manager does not free a request made with IoAllocateIrp, so the test does.
    IoFreeIrp(irp);
}

// Everything one submitted request points to. It must stay in scope until the request has ended.
struct HeldUrb {
    URB urb{};
    KEVENT done{};
    IO_STATUS_BLOCK iosb{};
    PIRP irp = nullptr;
};

// Prepares a request that the bus will hold without answering, but does not send it; the test
// calls IoCallDriver with h.irp.
void SendHeld(SimUsbDevice& bus, PDEVICE_OBJECT top, HeldUrb& h)
{
    bus.InjectFault({URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE, -1, SimUsbDevice::FaultKind::NoAnswer});
    // Static because the request can still point to the buffer long after this function has
    // returned.
    static UCHAR buffer[18];
    UsbBuildGetDescriptorRequest(&h.urb, sizeof(_URB_CONTROL_DESCRIPTOR_REQUEST), USB_DEVICE_DESCRIPTOR_TYPE, 0, 0,
                                 buffer, nullptr, sizeof buffer, nullptr);
    KeInitializeEvent(&h.done, NotificationEvent, FALSE);
    // A request built this way is freed by the I/O manager on completion, so the tests do not free
    // it. TRUE selects the internal device control function.
    h.irp = IoBuildDeviceIoControlRequest(IOCTL_INTERNAL_USB_SUBMIT_URB, top, nullptr, 0, nullptr, 0, TRUE, &h.done,
                                          &h.iosb);
    // The block goes into the next location, because that is the one the filter will see as its
    // current location.
    IoGetNextIrpStackLocation(h.irp)->Parameters.Others.Argument1 = &h.urb;
}

TEST_F(IrpTest, CancelEndsARequestTheDeviceNeverAnswers)
{
    HeldUrb h;
    SendHeld(bus, filter.device, h);
    EXPECT_EQ(IoCallDriver(filter.device, h.irp), STATUS_PENDING);
    // Negative means relative, in units of 100 ns: 5000 times 10000 units make five seconds.
    LARGE_INTEGER timeout{-5000 * 10000LL};
    EXPECT_EQ(KeWaitForSingleObject(&h.done, Executive, KernelMode, FALSE, &timeout), STATUS_TIMEOUT);
    EXPECT_EQ(bus.PendingRequests(), 1u);
    // TRUE means a cancel routine was set and has been called. The statuses are read only after
    // the wait, when completion has filled them in.
    EXPECT_TRUE(IoCancelIrp(h.irp));
    EXPECT_EQ(KeWaitForSingleObject(&h.done, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
    EXPECT_EQ(h.iosb.Status, STATUS_CANCELLED);
    EXPECT_EQ(h.urb.UrbHeader.Status, USBD_STATUS_CANCELED);
    EXPECT_EQ(bus.PendingRequests(), 0u);
    EXPECT_TRUE(kernel.Violations().empty());
    EXPECT_TRUE(kernel.Leaks().empty());
}

// An unplug must end a held request with an error both in the I/O status and in the URB, or its
// sender would wait forever.
TEST_F(IrpTest, UnplugCompletesHeldRequests)
{
    HeldUrb h;
    SendHeld(bus, filter.device, h);
    EXPECT_EQ(IoCallDriver(filter.device, h.irp), STATUS_PENDING);
    bus.Unplug();
    KeWaitForSingleObject(&h.done, Executive, KernelMode, FALSE, nullptr);
    EXPECT_EQ(h.iosb.Status, STATUS_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(h.urb.UrbHeader.Status, USBD_STATUS_DEVICE_GONE);
    EXPECT_TRUE(kernel.Violations().empty());
}

TEST_F(IrpTest, FreeingARequestStillBelowIsCaught)
{
    HeldUrb h;
    SendHeld(bus, filter.device, h);
    IoCallDriver(filter.device, h.irp);
    PIRP own = IoAllocateIrp(filter.device->StackSize, FALSE);
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(own);
    next->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
    next->Parameters.DeviceIoControl.IoControlCode = IOCTL_INTERNAL_USB_SUBMIT_URB;
    next->Parameters.Others.Argument1 = &h.urb;
    // The second request needs a fault of its own so that it, too, stays with the bus.
    bus.InjectFault({URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE, -1, SimUsbDevice::FaultKind::NoAnswer});
    EXPECT_EQ(IoCallDriver(filter.device, own), STATUS_PENDING);
    // The bus still holds the request, so freeing it must stop the kernel instead of leaving the
    // bus with a dead pointer.
    EXPECT_THROW(IoFreeIrp(own), wdm::BugCheck);
    // The held requests point into h, so they are ended and the kernel is drained before h goes
    // out of scope.
    bus.Unplug();
    kernel.RunUntilIdle();
}

TEST_F(IrpTest, RequestWithTooFewStackLocationsIsCaught)
{
    // One location is enough to enter the filter, but forwarding to the bus takes a second. The
    // filter runs inside IoCallDriver, so the bug check comes out through that call.
    PIRP irp = IoAllocateIrp(1, FALSE);
    DEVICE_CAPABILITIES caps{};
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->MajorFunction = IRP_MJ_PNP;
    next->MinorFunction = IRP_MN_QUERY_CAPABILITIES;
    next->Parameters.DeviceCapabilities.Capabilities = &caps;
    EXPECT_THROW(IoCallDriver(filter.device, irp), wdm::BugCheck);
    ASSERT_FALSE(kernel.Violations().empty());
    EXPECT_NE(kernel.Violations()[0].find("no stack location left"), std::string::npos);
}

TEST_F(IrpTest, TransferLogNamesEachRequest)
{
    HeldUrb h;
    SendHeld(bus, filter.device, h);
    IoCallDriver(filter.device, h.irp);
    IoCancelIrp(h.irp);
    // The single entry still shows 0x00000103, STATUS_PENDING, after the cancel: the hold is
    // logged once and cancelling adds no entry of its own. 0x000B is the get-descriptor function
    // code.
    ASSERT_EQ(bus.Log().size(), 1u);
    EXPECT_EQ(bus.Log()[0], "function 0x000B held without answer -> 0x00000103");
}

// Adds a selected configuration to the fixture, so tests can submit transfers on real pipe handles
// through the filter.
class BulkTest : public IrpTest {
protected:
    NTSTATUS Submit(PURB urb, KEVENT& done, IO_STATUS_BLOCK& iosb)
    {
        // Reset on each call, so a test can use the same event for one request after another.
        KeInitializeEvent(&done, NotificationEvent, FALSE);
        PIRP irp = IoBuildDeviceIoControlRequest(IOCTL_INTERNAL_USB_SUBMIT_URB, filter.device, nullptr, 0, nullptr, 0,
                                                 TRUE, &done, &iosb);
        IoGetNextIrpStackLocation(irp)->Parameters.Others.Argument1 = urb;
        return IoCallDriver(filter.device, irp);
    }
    // Selects the cable's configuration; its data interface's OUT and IN pipes.
    void Configure()
    {
        // The request built below points into this copy and into the list, so both have to outlive
        // Submit. The check for STATUS_SUCCESS shows the selection finished before it returned.
        std::vector<UCHAR> set = wdm::cables::CdcAcm().config;
        auto* config = reinterpret_cast<PUSB_CONFIGURATION_DESCRIPTOR>(set.data());
        USBD_INTERFACE_LIST_ENTRY list[3] = {
            {USBD_ParseConfigurationDescriptorEx(config, config, 0, 0, -1, -1, -1), nullptr},
            {USBD_ParseConfigurationDescriptorEx(config, config, 1, 0, -1, -1, -1), nullptr},
            {nullptr, nullptr}};
        PURB select = USBD_CreateConfigurationRequestEx(config, list);
        KEVENT done;
        IO_STATUS_BLOCK iosb{};
        ASSERT_EQ(Submit(select, done, iosb), STATUS_SUCCESS);
        // Fatal checks return only from this function, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_EQ(list[1].Interface->NumberOfPipes, 2u);
        // The pipes stand in the order of the endpoint descriptors, OUT 0x02 and then IN 0x83.
        // They are copied because the interface block is part of select, which is freed next.
        out = list[1].Interface->Pipes[0];
        in = list[1].Interface->Pipes[1];
        ExFreePool(select);
    }
    // Flags of 0 mean an OUT transfer. The bytes are not copied here, so they must stay valid
    // until the write completes.
    void BuildWrite(URB& urb, UCHAR* bytes, ULONG length)
    {
        UsbBuildInterruptOrBulkTransferRequest(&urb, sizeof(_URB_BULK_OR_INTERRUPT_TRANSFER), out.PipeHandle, bytes,
                                               nullptr, length, 0, nullptr);
    }

    USBD_PIPE_INFORMATION out{}, in{};
};

TEST_F(BulkTest, BulkReadWaitsForDataAndWritesAreRecorded)
{
    ASSERT_NO_FATAL_FAILURE(Configure());
    KEVENT done;
    IO_STATUS_BLOCK iosb{};
    EXPECT_EQ(in.EndpointAddress, 0x83);
    EXPECT_EQ(in.PipeType, UsbdPipeTypeBulk);
    EXPECT_EQ(in.MaximumPacketSize, 64);

    UCHAR buffer[16] = {};
    URB read;
    UsbBuildInterruptOrBulkTransferRequest(&read, sizeof(_URB_BULK_OR_INTERRUPT_TRANSFER), in.PipeHandle, buffer,
                                           nullptr, sizeof buffer, USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK,
                                           nullptr);
    ASSERT_EQ(Submit(&read, done, iosb), STATUS_PENDING);
    // Even with all work drained the read stays open: an empty pipe makes it wait, not complete
    // with zero bytes.
    kernel.RunUntilIdle();
    EXPECT_FALSE(KeReadStateEvent(&done));
    bus.QueueInData(0x83, {1, 2, 3});
    EXPECT_EQ(KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
    EXPECT_EQ(iosb.Status, STATUS_SUCCESS);
    // The bus writes the real count back over the requested size, here 3 out of 16.
    EXPECT_EQ(read.UrbBulkOrInterruptTransfer.TransferBufferLength, 3u);
    EXPECT_EQ(buffer[2], 3);

    UCHAR bytes[] = {'A', 'T'};
    URB write;
    UsbBuildInterruptOrBulkTransferRequest(&write, sizeof(_URB_BULK_OR_INTERRUPT_TRANSFER), out.PipeHandle, bytes,
                                           nullptr, sizeof bytes, 0, nullptr);
    // No OutReady callback is set in this test, so the write is taken at once. The event and
    // status of the finished read are used again.
    EXPECT_EQ(Submit(&write, done, iosb), STATUS_SUCCESS);
    EXPECT_EQ(bus.OutData(), (std::vector<UCHAR>{'A', 'T'}));
    EXPECT_TRUE(kernel.Violations().empty());
    EXPECT_TRUE(kernel.Leaks().empty());
}

// A device without room answers NAK: writes wait in order, go out when a read makes room, and an
// unplug ends the one still waiting.
TEST_F(BulkTest, WritesWithoutRoomWaitInOrderUntilAReadMakesRoom)
{
    ASSERT_NO_FATAL_FAILURE(Configure());
    // The callback captures this by reference, so changing it switches the device between
    // accepting and refusing.
    bool room = false;
    std::vector<size_t> offered;
    bus.SetOutReady([&](UCHAR address, size_t bytes) {
        EXPECT_EQ(address, 0x02);
        offered.push_back(bytes);
        return room;
    });
    UCHAR a[] = {'A'}, b[] = {'B', 'C'}, c[] = {'D'};
    URB first, second, third;
    BuildWrite(first, a, 1);
    BuildWrite(second, b, 2);
    BuildWrite(third, c, 1);
    KEVENT done[3];
    IO_STATUS_BLOCK iosb[3]{};
    EXPECT_EQ(Submit(&first, done[0], iosb[0]), STATUS_PENDING);
    room = true;  // a later write does not pass one that waits
    EXPECT_EQ(Submit(&second, done[1], iosb[1]), STATUS_PENDING);
    // Closed again before the kernel runs, so neither waiting write can slip out before the check.
    room = false;
    kernel.RunUntilIdle();
    EXPECT_TRUE(bus.OutData().empty());
    EXPECT_EQ(bus.PendingRequests(), 2u);

    // Setting the flag alone sends nothing; the waiting writes are offered again once a read has
    // taken data.
    room = true;
    UCHAR buffer[8];
    URB read;
    UsbBuildInterruptOrBulkTransferRequest(&read, sizeof(_URB_BULK_OR_INTERRUPT_TRANSFER), in.PipeHandle, buffer,
                                           nullptr, sizeof buffer, USBD_TRANSFER_DIRECTION_IN, nullptr);
    KEVENT readDone;
    IO_STATUS_BLOCK readStatus{};
    EXPECT_EQ(Submit(&read, readDone, readStatus), STATUS_PENDING);
    bus.QueueInData(0x83, {1});
    // The open read took the byte directly, so none is left queued.
    EXPECT_EQ(bus.QueuedInBytes(0x83), 0u);
    for (KEVENT* e : {&readDone, &done[0], &done[1]})
        EXPECT_EQ(KeWaitForSingleObject(e, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
    // The bytes arrive in the order of submission, although room was there when the second write
    // was submitted and not for the first.
    EXPECT_EQ(bus.OutData(), (std::vector<UCHAR>{'A', 'B', 'C'}));
    EXPECT_EQ(iosb[0].Status, STATUS_SUCCESS);
    EXPECT_EQ(iosb[1].Status, STATUS_SUCCESS);

    room = false;
    EXPECT_EQ(Submit(&third, done[2], iosb[2]), STATUS_PENDING);
    bus.Unplug();
    // STATUS_SUCCESS here is the result of the wait; the failure of the write itself is in
    // iosb[2].
    EXPECT_EQ(KeWaitForSingleObject(&done[2], Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
    EXPECT_EQ(iosb[2].Status, STATUS_DEVICE_NOT_CONNECTED);
    // Still A, B and C: the write ended by the unplug left no bytes behind.
    EXPECT_EQ(bus.OutData().size(), 3u);
    EXPECT_EQ(bus.PendingRequests(), 0u);
    EXPECT_EQ(offered.front(), 1u);
    EXPECT_TRUE(kernel.Violations().empty());
    EXPECT_TRUE(kernel.Leaks().empty());
}

}  // namespace

namespace stand_in_additions {

// Counts the call through context and frees the request. STATUS_MORE_PROCESSING_REQUIRED is then
// essential, as it keeps the I/O manager from touching the freed memory.
NTSTATUS FreeOwnRequest(PDEVICE_OBJECT, PIRP irp, PVOID context)
{
    *static_cast<int*>(context) += 1;
    IoFreeIrp(irp);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

// A driver's own request freed by its completion routine: the usual way to end one.
TEST(OwnRequestTest, CompletionRoutineMayFreeItsOwnRequest)
{
    Kernel k;
    wdm::cables::Cable cable = wdm::cables::CdcAcm();
    SimUsbDevice bus(cable.device, {cable.config});
    bus.SetDeferredCompletion(true);
    int completions = 0;
    for (int i = 0; i < 3; ++i) {
        // Sent straight to the bus with no filter between, so the bus device's own stack size is
        // enough.
        PIRP irp = IoAllocateIrp(bus.Pdo()->StackSize, FALSE);
        ASSERT_NE(irp, nullptr);
        PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
        next->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
        next->Parameters.DeviceIoControl.IoControlCode = IOCTL_INTERNAL_USB_SUBMIT_URB;
        next->Parameters.Others.Argument1 = nullptr;  // refused by the bus: completes at once
        IoSetCompletionRoutine(irp, FreeOwnRequest, &completions, TRUE, TRUE, TRUE);
        // The completion routine may already have freed the request when this returns, so irp must
        // not be used afterwards.
        IoCallDriver(bus.Pdo(), irp);
    }
    k.RunUntilIdle();
    EXPECT_EQ(completions, 3);
    EXPECT_TRUE(k.Violations().empty()) << ::testing::PrintToString(k.Violations());
    // No leaks means the routine freed each of the three requests.
    EXPECT_TRUE(k.Leaks().empty()) << ::testing::PrintToString(k.Leaks());
}

// Work items leave the queue in the order queued, whatever the schedule.
TEST(KernelTest, WorkItemsStartInTheOrderQueued)
{
    for (uint64_t seed : {1u, 7u, 99u, 1234u}) {
        // Each seed gets a new kernel, so one schedule leaves nothing behind for the next.
        Kernel k;
        k.SetRandomPolicy(seed);
        DRIVER_OBJECT driver{};
        PDEVICE_OBJECT device = k.CreateHarnessDevice(&driver, 8, u"");
        std::vector<int> started;
        std::vector<PIO_WORKITEM> items;
        struct Ctx {
            std::vector<int>* started;
            int id;
        };
        // Sized up front because the queued items keep pointers to its elements; growing it later
        // could move them.
        std::vector<Ctx> contexts(6);
        for (int i = 0; i < 6; ++i) {
            contexts[static_cast<size_t>(i)] = {&started, i};
            items.push_back(IoAllocateWorkItem(device));
            IoQueueWorkItem(
                items.back(),
                [](PDEVICE_OBJECT, PVOID c) {
                    auto* ctx = static_cast<Ctx*>(c);
                    ctx->started->push_back(ctx->id);
                    // A relative wait of 100 ns gives up the processor in the middle of an item,
                    // so others can run before it ends. The id is recorded before it, so the test
                    // checks the order of starting, not of finishing.
                    LARGE_INTEGER d{-1};
                    KeDelayExecutionThread(KernelMode, FALSE, &d);
                },
                DelayedWorkQueue, &contexts[static_cast<size_t>(i)]);
        }
        k.RunUntilIdle();
        EXPECT_EQ(started, (std::vector<int>{0, 1, 2, 3, 4, 5})) << "seed " << seed;
        // The items are freed only once the kernel is idle, when none is queued or running, and
        // before the device they were allocated for is deleted.
        for (PIO_WORKITEM item : items)
            IoFreeWorkItem(item);
        k.DeleteHarnessDevice(device);
    }
}

}  // namespace stand_in_additions
