// The four transfer loops (transmit, receive, interrupt, encapsulated command), each with at most
// one request of the driver's own in flight, and the pipe operations they use.
//
// Ownership: a loop's Irp field is set by the context that sends the request and cleared by its
// completion routine, which also frees it. Every loop guards Irp and its enabled (running) flag
// with its spin lock, so that a stop either sees the request in flight or keeps the next one from
// going out; the transmit and encapsulated loops guard Busy with it too.

#include "usbcable/UsbCable.h"

namespace {

constexpr LONGLONG kStopGrace = -30 * 10'000LL;  // 30 ms, relative
constexpr ULONG kNotificationHeader = 8;
constexpr UCHAR kClassNotification = 0xA1;
constexpr UCHAR kVendorNotification = 0xC1;
constexpr UCHAR kResponseAvailable = 0x01;
constexpr UCHAR kSerialState = 0x20;
constexpr UCHAR kVendorAnswer = 0x31;
constexpr UCHAR kSendEncapsulatedCommand = 0x00;

// Runs a client callback at dispatch level whatever the caller's level.
template <typename Fn>
auto AtDispatch(Fn fn)
{
    KIRQL old = KeGetCurrentIrql();
    bool raise = old < DISPATCH_LEVEL;
    if (raise)
        KeRaiseIrql(DISPATCH_LEVEL, &old);
    auto result = fn();
    if (raise)
        KeLowerIrql(old);
    return result;
}

void Pause(LONGLONG interval)
{
    LARGE_INTEGER t{interval};
    KeDelayExecutionThread(KernelMode, FALSE, &t);
}

void Wait(PKEVENT event) { KeWaitForSingleObject(event, Executive, KernelMode, FALSE, nullptr); }

// A field of a loop read under the loop's lock: true when set.
template <typename Field>
bool IsSetUnder(PKSPIN_LOCK lock, const Field& field)
{
    KIRQL irql;
    KeAcquireSpinLock(lock, &irql);
    bool set = field != Field{};
    KeReleaseSpinLock(lock, irql);
    return set;
}

// A request for the lower driver carrying urb, with the completion routine for every outcome.
PIRP BuildRequest(UsbCableExtension* ext, PURB urb, PIO_COMPLETION_ROUTINE routine)
{
    PIRP irp = IoAllocateIrp(ext->LowerDeviceObject->StackSize, FALSE);
    if (!irp)
        return nullptr;
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
    next->Parameters.DeviceIoControl.IoControlCode = IOCTL_INTERNAL_USB_SUBMIT_URB;
    next->Parameters.Others.Argument1 = urb;
    IoSetCompletionRoutine(irp, routine, ext, TRUE, TRUE, TRUE);
    return irp;
}

void Send(UsbCableExtension* ext, PIRP irp)
{
    IncrementPending(ext);
    IoCallDriver(ext->LowerDeviceObject, irp);
}

// --- transmit ------------------------------------------------------------------------------------

NTSTATUS TransmitComplete(PDEVICE_OBJECT, PIRP irp, PVOID context)
{
    auto* ext = static_cast<UsbCableExtension*>(context);
    TransmitSide& side = ext->Transmit;
    NTSTATUS status = irp->IoStatus.Status;
    KIRQL irql;
    KeAcquireSpinLock(&side.Lock, &irql);
    side.Irp = nullptr;
    bool again = NT_SUCCESS(status) && side.Enabled;
    if (!again) {
        side.Busy = FALSE;
        side.Enabled = FALSE;
        KeSetEvent(&side.IdleEvent, IO_NO_INCREMENT, FALSE);
    }
    KeReleaseSpinLock(&side.Lock, irql);
    IoFreeIrp(irp);
    if (again)
        TransmitStep(ext);  // busy stays set
    DecrementPending(ext);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

// --- encapsulated commands -----------------------------------------------------------------------

NTSTATUS EncapsulatedComplete(PDEVICE_OBJECT, PIRP irp, PVOID context)
{
    auto* ext = static_cast<UsbCableExtension*>(context);
    EncapsulatedSide& side = ext->Encapsulated;
    NTSTATUS status = irp->IoStatus.Status;
    KIRQL irql;
    KeAcquireSpinLock(&side.Lock, &irql);
    side.Irp = nullptr;
    // A stop cancelling this request still holds it; the stop frees it once the cancel returns.
    bool freeHere = !side.CancelHeld;
    bool again = NT_SUCCESS(status) && side.Enabled;
    if (!again) {
        side.Busy = FALSE;
        side.Enabled = FALSE;
        KeSetEvent(&side.IdleEvent, IO_NO_INCREMENT, FALSE);
    }
    KeReleaseSpinLock(&side.Lock, irql);
    if (freeHere)
        IoFreeIrp(irp);
    if (again)
        SendEncapsulatedCommand(ext);
    DecrementPending(ext);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

// Cancels the command in flight and waits until its loop is idle.
void CancelEncapsulated(UsbCableExtension* ext)
{
    EncapsulatedSide& side = ext->Encapsulated;
    KIRQL irql;
    KeAcquireSpinLock(&side.Lock, &irql);
    PIRP irp = side.Irp;
    if (irp)
        side.CancelHeld = TRUE;
    KeReleaseSpinLock(&side.Lock, irql);
    if (!irp)
        return;
    IoCancelIrp(irp);
    KeAcquireSpinLock(&side.Lock, &irql);
    side.CancelHeld = FALSE;
    bool completed = side.Irp != irp;  // the completion ran and left the request to us
    KeReleaseSpinLock(&side.Lock, irql);
    if (completed)
        IoFreeIrp(irp);
    Wait(&side.IdleEvent);
}

// --- receive -------------------------------------------------------------------------------------

NTSTATUS ReceiveComplete(PDEVICE_OBJECT, PIRP irp, PVOID context)
{
    auto* ext = static_cast<UsbCableExtension*>(context);
    ReceiveSide& side = ext->Receive;
    NTSTATUS status = irp->IoStatus.Status;
    ULONG length = side.Urb.UrbBulkOrInterruptTransfer.TransferBufferLength;
    KIRQL irql;
    KeAcquireSpinLock(&side.Lock, &irql);
    side.Irp = nullptr;
    bool again = NT_SUCCESS(status) && side.Enabled;
    if (!again) {
        side.Enabled = FALSE;
        KeSetEvent(&side.IdleEvent, IO_NO_INCREMENT, FALSE);
    }
    KeReleaseSpinLock(&side.Lock, irql);
    IoFreeIrp(irp);
    if (again) {
        if (length > sizeof side.Buffer)
            length = sizeof side.Buffer;
        PortReceiveFunction receive = ext->Client.Receive;
        LONG result = receive ? AtDispatch([&] { return receive(ext->Client.Context, side.Buffer, length); }) : 0;
        if (result == -1)
            KeSetEvent(&side.IdleEvent, IO_NO_INCREMENT, FALSE);  // paused until the client restarts it
        else
            StartReceive(ext);
    }
    DecrementPending(ext);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

// --- interrupt -----------------------------------------------------------------------------------

void SendInterruptRequest(UsbCableExtension* ext);

NTSTATUS InterruptComplete(PDEVICE_OBJECT, PIRP irp, PVOID context)
{
    auto* ext = static_cast<UsbCableExtension*>(context);
    InterruptSide& side = ext->Interrupt;
    NTSTATUS status = irp->IoStatus.Status;
    ULONG length = side.Urb.UrbBulkOrInterruptTransfer.TransferBufferLength;
    KIRQL irql;
    KeAcquireSpinLock(&side.Lock, &irql);
    side.Irp = nullptr;
    bool again = NT_SUCCESS(status) && side.Running;
    if (!again) {
        side.Running = FALSE;
        KeSetEvent(&side.IdleEvent, IO_NO_INCREMENT, FALSE);
    }
    KeReleaseSpinLock(&side.Lock, irql);
    IoFreeIrp(irp);
    if (again) {
        HandleNotification(ext, side.Buffer, length < sizeof side.Buffer ? length : sizeof side.Buffer);
        SendInterruptRequest(ext);
    }
    DecrementPending(ext);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

// Sends the next request while the loop runs and has none in flight; a stop that cleared running
// meanwhile gets the idle event instead.
void SendInterruptRequest(UsbCableExtension* ext)
{
    InterruptSide& side = ext->Interrupt;
    KIRQL irql;
    KeAcquireSpinLock(&side.Lock, &irql);
    if (side.Irp) {
        KeReleaseSpinLock(&side.Lock, irql);
        return;
    }
    PIRP irp = side.Running ? BuildRequest(ext, &side.Urb, InterruptComplete) : nullptr;
    if (!irp) {
        KeSetEvent(&side.IdleEvent, IO_NO_INCREMENT, FALSE);  // stopped, or running but idle
        KeReleaseSpinLock(&side.Lock, irql);
        return;
    }
    ULONG length = ext->InterruptInPipe.MaximumPacketSize;
    if (length > sizeof side.Buffer)
        length = sizeof side.Buffer;
    UsbBuildInterruptOrBulkTransferRequest(&side.Urb, sizeof(_URB_BULK_OR_INTERRUPT_TRANSFER),
                                           ext->InterruptInPipe.PipeHandle, side.Buffer, nullptr, length,
                                           USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK, nullptr);
    side.Irp = irp;
    KeClearEvent(&side.IdleEvent);
    KeReleaseSpinLock(&side.Lock, irql);
    Send(ext, irp);
}

// --- the answer behind a response-available notification ----------------------------------------

struct ResponseWork {
    PIO_WORKITEM Item;
    UsbCableExtension* Ext;
    USHORT Index;
};

void ResponseWorkRoutine(PDEVICE_OBJECT, PVOID context)
{
    auto* work = static_cast<ResponseWork*>(context);
    UsbCableExtension* ext = work->Ext;
    auto* buffer = static_cast<PUCHAR>(ExAllocatePoolWithTag(NonPagedPool, CABLE_ENCAPSULATED_MAX, CABLE_POOL_TAG));
    if (buffer) {
        // Items start in the order queued; the gate keeps their answers in that order too.
        KeWaitForSingleObject(&ext->ResponseGate, Executive, KernelMode, FALSE, nullptr);
        ULONG length = CABLE_ENCAPSULATED_MAX;
        GetEncapsulatedResponse(ext, work->Index, &length, buffer);
        PortReceiveFunction receive = ext->Client.Receive;
        if (length && receive)
            AtDispatch([&] { return receive(ext->Client.Context, buffer, length); });
        KeSetEvent(&ext->ResponseGate, IO_NO_INCREMENT, FALSE);
        ExFreePool(buffer);
    }
    IoFreeWorkItem(work->Item);
    ExFreePool(work);
    DecrementPending(ext);
}

}  // namespace

// --- pipes ---------------------------------------------------------------------------------------

NTSTATUS ResetPipe(PDEVICE_OBJECT device, USBD_PIPE_HANDLE pipe)
{
    URB urb{};
    urb.UrbPipeRequest.Hdr.Length = sizeof(_URB_PIPE_REQUEST);
    urb.UrbPipeRequest.Hdr.Function = URB_FUNCTION_SYNC_RESET_PIPE_AND_CLEAR_STALL;
    urb.UrbPipeRequest.PipeHandle = pipe;
    return SubmitUrb(device, &urb);
}

NTSTATUS AbortPipe(UsbCableExtension* ext, USBD_PIPE_HANDLE pipe)
{
    if (!pipe)
        return STATUS_SUCCESS;
    URB urb{};
    urb.UrbPipeRequest.Hdr.Length = sizeof(_URB_PIPE_REQUEST);
    urb.UrbPipeRequest.Hdr.Function = URB_FUNCTION_ABORT_PIPE;
    urb.UrbPipeRequest.PipeHandle = pipe;
    return SubmitUrbWithTimeout(ext->DeviceObject, &urb);
}

// --- start and stop ------------------------------------------------------------------------------

NTSTATUS StartTransfers(UsbCableExtension* ext)
{
    StartInterrupt(ext);
    NTSTATUS status = STATUS_SUCCESS;
    if (HasVendorModes(ext))
        status = StartVendorMode(ext);
    if (HasCommandChannel(ext)) {
        EncapsulatedSide& side = ext->Encapsulated;
        KeInitializeSpinLock(&side.Lock);
        KeInitializeEvent(&side.IdleEvent, NotificationEvent, FALSE);
        side.Enabled = TRUE;
        side.Busy = FALSE;
        return status;
    }
    if (!ext->BulkInPipe.PipeHandle || !ext->BulkOutPipe.PipeHandle)
        return STATUS_INSUFFICIENT_RESOURCES;
    // The vendor-mode result gives way to the pipe resets here: those layouts start regardless.
    status = ResetPipe(ext->DeviceObject, ext->BulkInPipe.PipeHandle);
    if (ext->FunctionDeviceType == 0x801)
        status = ResetPipe(ext->DeviceObject, ext->BulkOutPipe.PipeHandle);
    TransmitSide& tx = ext->Transmit;
    KeInitializeSpinLock(&tx.Lock);
    KeInitializeEvent(&tx.IdleEvent, NotificationEvent, FALSE);
    tx.Enabled = TRUE;
    tx.Busy = FALSE;
    ext->Receive.Enabled = TRUE;
    StartReceive(ext);
    return status;
}

NTSTATUS StopTransfers(UsbCableExtension* ext)
{
    NTSTATUS status = STATUS_SUCCESS;
    KIRQL irql;
    KeAcquireSpinLock(&ext->Transmit.Lock, &irql);
    bool anyEnabled = ext->Transmit.Enabled;
    ext->Transmit.Enabled = FALSE;
    KeReleaseSpinLock(&ext->Transmit.Lock, irql);
    KeAcquireSpinLock(&ext->Encapsulated.Lock, &irql);
    anyEnabled = anyEnabled || ext->Encapsulated.Enabled;
    ext->Encapsulated.Enabled = FALSE;
    KeReleaseSpinLock(&ext->Encapsulated.Lock, irql);
    KeAcquireSpinLock(&ext->Receive.Lock, &irql);
    anyEnabled = anyEnabled || ext->Receive.Enabled;
    ext->Receive.Enabled = FALSE;
    KeReleaseSpinLock(&ext->Receive.Lock, irql);

    if (anyEnabled) {
        Pause(kStopGrace);
        // With the loops disabled under their locks, a request seen here is the last one: its
        // completion signals the idle event and sends no other.
        if (IsSetUnder(&ext->Receive.Lock, ext->Receive.Irp)) {
            AbortPipe(ext, ext->BulkInPipe.PipeHandle);
            Wait(&ext->Receive.IdleEvent);
        }
        if (IsSetUnder(&ext->Transmit.Lock, ext->Transmit.Irp)) {
            AbortPipe(ext, ext->BulkOutPipe.PipeHandle);
            Wait(&ext->Transmit.IdleEvent);
            status = ResetPipe(ext->DeviceObject, ext->BulkOutPipe.PipeHandle);
        }
        CancelEncapsulated(ext);
        KeAcquireSpinLock(&ext->Encapsulated.Lock, &irql);
        ext->Encapsulated.Busy = FALSE;
        KeReleaseSpinLock(&ext->Encapsulated.Lock, irql);
    }
    if (HasVendorModes(ext))
        StopVendorMode(ext);
    StopInterrupt(ext);
    return status;
}

// --- transmit and encapsulated steps -------------------------------------------------------------

NTSTATUS KickTransmit(UsbCableExtension* ext)
{
    bool command = HasCommandChannel(ext);
    PKSPIN_LOCK lock = command ? &ext->Encapsulated.Lock : &ext->Transmit.Lock;
    BOOLEAN& busy = command ? ext->Encapsulated.Busy : ext->Transmit.Busy;
    // The lock covers only the test-and-set; the step takes it again itself.
    KIRQL irql;
    KeAcquireSpinLock(lock, &irql);
    bool mine = !busy;
    busy = TRUE;
    KeReleaseSpinLock(lock, irql);
    if (!mine)
        return STATUS_SUCCESS;  // the running step pulls again when its request completes
    return command ? SendEncapsulatedCommand(ext) : TransmitStep(ext);
}

NTSTATUS TransmitStep(UsbCableExtension* ext)
{
    TransmitSide& side = ext->Transmit;
    KIRQL irql;
    KeAcquireSpinLock(&side.Lock, &irql);
    NTSTATUS refusal = STATUS_SUCCESS;
    bool refuse = true;
    if (!IsAcceptingRequests(ext->DeviceObject))
        refusal = STATUS_DELETE_PENDING;
    else if (side.Enabled && !side.Irp)
        refuse = false;
    ULONG length = 0;
    if (!refuse) {
        PortTransmitFunction transmit = ext->Client.Transmit;
        length = transmit ? transmit(ext->Client.Context, side.Buffer, sizeof side.Buffer) : 0;  // at dispatch level
        if (length > sizeof side.Buffer)
            length = sizeof side.Buffer;
        refuse = length == 0;
    }
    PIRP irp = refuse ? nullptr : BuildRequest(ext, &side.Urb, TransmitComplete);
    if (!refuse && !irp)
        refusal = STATUS_INSUFFICIENT_RESOURCES;
    if (!irp) {
        side.Busy = FALSE;
        KeReleaseSpinLock(&side.Lock, irql);
        return refusal;
    }
    side.Irp = irp;
    KeClearEvent(&side.IdleEvent);
    KeReleaseSpinLock(&side.Lock, irql);
    UsbBuildInterruptOrBulkTransferRequest(&side.Urb, sizeof(_URB_BULK_OR_INTERRUPT_TRANSFER),
                                           ext->BulkOutPipe.PipeHandle, side.Buffer, nullptr, length,
                                           USBD_SHORT_TRANSFER_OK, nullptr);
    Send(ext, irp);
    return STATUS_SUCCESS;
}

NTSTATUS SendEncapsulatedCommand(UsbCableExtension* ext)
{
    EncapsulatedSide& side = ext->Encapsulated;
    KIRQL irql;
    KeAcquireSpinLock(&side.Lock, &irql);
    NTSTATUS refusal = STATUS_SUCCESS;
    bool refuse = true;
    if (!IsAcceptingRequests(ext->DeviceObject))
        refusal = STATUS_DELETE_PENDING;
    else if (side.Enabled && !side.Irp)
        refuse = false;
    ULONG length = 0;
    if (!refuse) {
        ULONG room = side.CommandSize < sizeof side.Command ? side.CommandSize : sizeof side.Command;
        PortTransmitFunction transmit = ext->Client.Transmit;
        length = transmit && room ? transmit(ext->Client.Context, side.Command, room) : 0;
        if (length > room)
            length = room;
        refuse = length == 0;
    }
    PIRP irp = refuse ? nullptr : BuildRequest(ext, &side.Urb, EncapsulatedComplete);
    if (!refuse && !irp)
        refusal = STATUS_INSUFFICIENT_RESOURCES;
    if (!irp) {
        side.Busy = FALSE;
        KeReleaseSpinLock(&side.Lock, irql);
        return refusal;
    }
    side.Irp = irp;
    KeClearEvent(&side.IdleEvent);
    KeReleaseSpinLock(&side.Lock, irql);
    UsbBuildVendorRequest(&side.Urb, URB_FUNCTION_CLASS_INTERFACE, sizeof(_URB_CONTROL_VENDOR_OR_CLASS_REQUEST), 0, 0,
                          kSendEncapsulatedCommand, 0, ext->CommInterfaceNumber, side.Command, nullptr, length,
                          nullptr);
    Send(ext, irp);
    return STATUS_SUCCESS;
}

// --- receive and interrupt -----------------------------------------------------------------------

NTSTATUS StartReceive(UsbCableExtension* ext)
{
    ReceiveSide& side = ext->Receive;
    if (!IsAcceptingRequests(ext->DeviceObject))
        return STATUS_DELETE_PENDING;
    KIRQL irql;
    KeAcquireSpinLock(&side.Lock, &irql);
    if (!side.Enabled || side.Irp) {
        if (!side.Enabled)
            KeSetEvent(&side.IdleEvent, IO_NO_INCREMENT, FALSE);
        KeReleaseSpinLock(&side.Lock, irql);
        return STATUS_SUCCESS;
    }
    PIRP irp = BuildRequest(ext, &side.Urb, ReceiveComplete);
    if (!irp) {
        KeReleaseSpinLock(&side.Lock, irql);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    UsbBuildInterruptOrBulkTransferRequest(&side.Urb, sizeof(_URB_BULK_OR_INTERRUPT_TRANSFER),
                                           ext->BulkInPipe.PipeHandle, side.Buffer, nullptr, side.RequestLength,
                                           USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK, nullptr);
    side.Irp = irp;
    KeClearEvent(&side.IdleEvent);
    KeReleaseSpinLock(&side.Lock, irql);
    Send(ext, irp);
    return STATUS_SUCCESS;
}

void StartInterrupt(UsbCableExtension* ext)
{
    InterruptSide& side = ext->Interrupt;
    if (!ext->InterruptInPipe.PipeHandle || IsSetUnder(&side.Lock, side.Running))
        return;
    ResetPipe(ext->DeviceObject, ext->InterruptInPipe.PipeHandle);
    KeInitializeEvent(&side.IdleEvent, NotificationEvent, FALSE);
    KIRQL irql;
    KeAcquireSpinLock(&side.Lock, &irql);
    side.Running = TRUE;
    KeReleaseSpinLock(&side.Lock, irql);
    SendInterruptRequest(ext);
}

void StopInterrupt(UsbCableExtension* ext)
{
    InterruptSide& side = ext->Interrupt;
    KIRQL irql;
    KeAcquireSpinLock(&side.Lock, &irql);
    bool running = side.Running;
    side.Running = FALSE;
    KeReleaseSpinLock(&side.Lock, irql);
    if (!running)
        return;
    Pause(kStopGrace);
    if (IsSetUnder(&side.Lock, side.Irp)) {
        AbortPipe(ext, ext->InterruptInPipe.PipeHandle);
        Wait(&side.IdleEvent);
    }
}

// Decision table for one notification:
//   layout 0x801, any bytes          byte 0 bit 0x04: serial state 3, else 2
//   0xA1, >= 8 bytes, 0x01           response available: fetch the answer (command layouts only)
//   0xA1, >= 9 bytes, 0x20           serial state from byte 8
//   0xC1, >= 4 bytes, 0x31           vendor answer from wValue
//   anything else                    ignored
// A notification too short for the byte it carries is ignored.
void HandleNotification(UsbCableExtension* ext, const UCHAR* data, ULONG length)
{
    if (ext->FunctionDeviceType == 0x801) {
        if (length > 0)
            TranslateSerialState(ext, (data[0] & 0x04) ? 3 : 2);
        return;
    }
    if (length >= kNotificationHeader && data[0] == kClassNotification) {
        if (data[1] == kResponseAvailable && HasCommandChannel(ext))
            QueueResponseWorkItem(ext, static_cast<USHORT>(data[4] | data[5] << 8));
        else if (data[1] == kSerialState && length > kNotificationHeader)
            TranslateSerialState(ext, data[kNotificationHeader]);
        return;
    }
    if (length >= 4 && data[0] == kVendorNotification && data[1] == kVendorAnswer) {
        ext->VendorResponse = static_cast<USHORT>(data[2] | data[3] << 8);
        KeSetEvent(&ext->VendorResponseEvent, IO_NO_INCREMENT, FALSE);
    }
}

bool QueueResponseWorkItem(UsbCableExtension* ext, USHORT index)
{
    auto* work = static_cast<ResponseWork*>(ExAllocatePoolWithTag(NonPagedPool, sizeof(ResponseWork), CABLE_POOL_TAG));
    if (!work)
        return false;
    work->Item = IoAllocateWorkItem(ext->DeviceObject);
    if (!work->Item) {
        ExFreePool(work);
        return false;
    }
    work->Ext = ext;
    work->Index = index;
    IncrementPending(ext);
    IoQueueWorkItem(work->Item, ResponseWorkRoutine, DelayedWorkQueue, work);
    return true;
}
