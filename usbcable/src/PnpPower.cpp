// Plug and Play and power dispatch: start reads and configures the device, stop un-configures it,
// removal waits for every request of the device; system power states map to device states, and
// the port closes across a power-down and reopens after it.

#include "usbcable/UsbCable.h"

namespace {

// Clears each pointer after freeing it, so a second call does nothing. StartDevice relies on this
// when it runs again after a stop, and RemoveDevice when nothing was ever read.
void FreeDescriptors(UsbCableExtension* ext)
{
    if (ext->DeviceDescriptor) {
        ExFreePool(ext->DeviceDescriptor);
        ext->DeviceDescriptor = nullptr;
    }
    if (ext->ConfigurationDescriptor) {
        ExFreePool(ext->ConfigurationDescriptor);
        ext->ConfigurationDescriptor = nullptr;
    }
}

// Keeps one step of history for the cancel requests: going from PnpStarted to PnpStopPending
// leaves PnpStarted in PreviousPnpState. The cancel handlers write PnpState directly, so they do
// not disturb that saved value.
void SetPnpState(UsbCableExtension* ext, CablePnpState state)
{
    ext->PreviousPnpState = ext->PnpState;
    ext->PnpState = state;
}

// The status travels in a parameter because the request must not be touched after
// IoCompleteRequest. The count drops last, since a waiting removal may then go on to delete the
// extension.
NTSTATUS CompletePnp(UsbCableExtension* ext, PIRP irp, NTSTATUS status)
{
    irp->IoStatus.Status = status;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    DecrementPending(ext);
    return status;
}

// No completion routine is needed, so the stack location is skipped rather than copied. The count
// is held until IoCallDriver returns, which keeps LowerDeviceObject attached during the call.
NTSTATUS PassPnpDown(UsbCableExtension* ext, PIRP irp)
{
    IoSkipCurrentIrpStackLocation(irp);
    NTSTATUS status = IoCallDriver(ext->LowerDeviceObject, irp);
    DecrementPending(ext);
    return status;
}

// STATUS_MORE_PROCESSING_REQUIRED stops the completion here, so the request still belongs to
// SendPnpDownAndWait when it wakes and its status can still be read.
NTSTATUS SignalLowerDone(PDEVICE_OBJECT, PIRP, PVOID context)
{
    KeSetEvent(static_cast<PKEVENT>(context), IO_NO_INCREMENT, FALSE);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

// Sends the request down and waits until the lower drivers have completed it; the caller
// completes it again.
NTSTATUS SendPnpDownAndWait(UsbCableExtension* ext, PIRP irp)
{
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    IoCopyCurrentIrpStackLocationToNext(irp);
    // The three TRUE flags run the routine on success, error and cancellation alike. Without one
    // of them, such an outcome would leave the wait below without its signal.
    IoSetCompletionRoutine(irp, &SignalLowerDone, &done, TRUE, TRUE, TRUE);
    NTSTATUS status = IoCallDriver(ext->LowerDeviceObject, irp);
    if (status == STATUS_PENDING) {
        // The event lives on this stack, so the function may not return before it is signalled. A
        // KernelMode wait also keeps the stack from being paged out.
        KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
        status = irp->IoStatus.Status;
    }
    return status;
}

// Marks the device removed under the count lock, so that the export never takes a device that
// is going away.
void MarkRemoved(UsbCableExtension* ext)
{
    KIRQL irql;
    KeAcquireSpinLock(&ext->CountLock, &irql);
    ext->Removed = TRUE;
    KeReleaseSpinLock(&ext->CountLock, irql);
}

// Two counts are released here: the one DispatchPnp took for this request, and the one the device
// holds for its whole life. The second goes only after the port is closed and the request has been
// sent down.
NTSTATUS RemoveDevice(PDEVICE_OBJECT device, UsbCableExtension* ext, PIRP irp)
{
    // Without this release, the wait on RemoveEvent would be waiting for this very request.
    DecrementPending(ext);
    MarkRemoved(ext);
    EnterPortGate(ext);
    ClosePort(ext);
    LeavePortGate(ext);
    IoCopyCurrentIrpStackLocationToNext(irp);
    PDEVICE_OBJECT lower = ext->LowerDeviceObject;
    NTSTATUS status = IoCallDriver(lower, irp);
    DecrementPending(ext);  // the device's own count
    // Requests and work items still in progress use the extension, so the descriptors, the name
    // and the device object must stay until this wait ends.
    KeWaitForSingleObject(&ext->RemoveEvent, Executive, KernelMode, FALSE, nullptr);
    FreeDescriptors(ext);
    if (ext->DeviceName.Buffer) {
        ExFreePool(ext->DeviceName.Buffer);
        ext->DeviceName.Buffer = nullptr;
    }
    SetPnpState(ext, PnpRemoved);
    IoDetachDevice(lower);
    // The extension goes with the device object, so nothing after this line may use ext. That is
    // why the lower device and the status are held in locals.
    IoDeleteDevice(device);
    return status;
}

// The buffer belongs to this function until the full descriptor has arrived. Only then does the
// extension take it over, so a failure leaves DeviceDescriptor null.
NTSTATUS ReadDeviceDescriptor(UsbCableExtension* ext)
{
    auto* desc = static_cast<PUSB_DEVICE_DESCRIPTOR>(
        ExAllocatePoolWithTag(NonPagedPool, sizeof(USB_DEVICE_DESCRIPTOR), CABLE_POOL_TAG));
    if (!desc)
        return STATUS_INSUFFICIENT_RESOURCES;
    URB urb;
    UsbBuildGetDescriptorRequest(&urb, sizeof(_URB_CONTROL_DESCRIPTOR_REQUEST), USB_DEVICE_DESCRIPTOR_TYPE, 0, 0,
                                 desc, nullptr, sizeof(USB_DEVICE_DESCRIPTOR), nullptr);
    NTSTATUS status = SubmitUrb(ext->DeviceObject, &urb);
    // A short answer leaves fields of the descriptor unset: the start fails.
    if (NT_SUCCESS(status) && urb.UrbControlDescriptorRequest.TransferBufferLength < sizeof(USB_DEVICE_DESCRIPTOR))
        status = STATUS_DEVICE_DATA_ERROR;
    if (!NT_SUCCESS(status)) {
        ExFreePool(desc);
        return status;
    }
    ext->DeviceDescriptor = desc;
    return STATUS_SUCCESS;
}

NTSTATUS StartDevice(UsbCableExtension* ext)
{
    // A start can follow an earlier stop, and the descriptors from the previous start would
    // otherwise leak when they are replaced.
    FreeDescriptors(ext);
    NTSTATUS status = ReadDeviceDescriptor(ext);
    if (!NT_SUCCESS(status))
        return status;
    status = STATUS_UNSUCCESSFUL;  // a device without configurations
    // The first configuration that can be set up wins. With two configurations, a failure at index
    // 0 leads to index 1; if that fails too, its status becomes the result of the start.
    for (UCHAR index = 0; index < ext->DeviceDescriptor->bNumConfigurations; ++index) {
        status = ConfigureDevice(ext->DeviceObject, index);
        if (NT_SUCCESS(status))
            break;
    }
    if (!NT_SUCCESS(status))
        return status;
    // Default until the client sets its own: 115200 baud, one stop bit (0), no parity (0), 8 data
    // bits. OpenPort sends the stored values to the device on each successful start of the
    // transfers.
    ext->LineCoding = CDC_LINE_CODING{115200, 0, 0, 8};
    ext->ControlLines = 0;
    ext->Started = TRUE;
    // Only bits 8 to 11 decide: 0x0100 gives 1 and skips both requests, 0x0200 gives 2 and sends
    // them. Their results are not checked, so a refusal does not fail the start.
    if (((ext->FunctionDeviceType >> 8) & 0xF) != 1) {
        SetLineCoding(ext, ext->CommInterfaceNumber, &ext->LineCoding);
        SetControlLineState(ext, ext->CommInterfaceNumber, 0);
    }
    return STATUS_SUCCESS;
}

// Selecting a null configuration puts the device back in the unconfigured state. Started is
// cleared only if that worked, while StopPending is cleared either way.
NTSTATUS StopDevice(UsbCableExtension* ext)
{
    URB urb;
    UsbBuildSelectConfigurationRequest(&urb, sizeof(_URB_SELECT_CONFIGURATION), nullptr);
    NTSTATUS status = SubmitUrb(ext->DeviceObject, &urb);
    if (NT_SUCCESS(status))
        ext->Started = FALSE;
    ext->StopPending = FALSE;
    return status;
}

}  // namespace

NTSTATUS DispatchPnp(PDEVICE_OBJECT device, PIRP irp)
{
    UsbCableExtension* ext = CableExtension(device);
    // This count keeps the extension alive while the request is handled. Each case must release it
    // exactly once, through CompletePnp, PassPnpDown, RemoveDevice or its own DecrementPending.
    IncrementPending(ext);
    switch (IoGetCurrentIrpStackLocation(irp)->MinorFunction) {
    case IRP_MN_START_DEVICE: {
        // The lower drivers must have started first, because StartDevice sends USB requests
        // through them.
        NTSTATUS status = SendPnpDownAndWait(ext, irp);
        if (NT_SUCCESS(status)) {
            status = StartDevice(ext);
            SetPnpState(ext, PnpStarted);
            if (NT_SUCCESS(status))
                CreateChildDevnode(ext, ext->PhysicalDeviceObject);
        }
        return CompletePnp(ext, irp, status);
    }
    case IRP_MN_QUERY_STOP_DEVICE:
        if (ext->Started) {
            // An open port vetoes the stop: the request is completed here and never reaches the
            // lower drivers, and the state stays as it was.
            if (IsPortOpen(ext))
                return CompletePnp(ext, irp, STATUS_DEVICE_BUSY);
            ext->StopPending = TRUE;
            SetPnpState(ext, PnpStopPending);
            irp->IoStatus.Status = STATUS_SUCCESS;
        }
        return PassPnpDown(ext, irp);
    case IRP_MN_CANCEL_STOP_DEVICE:
        // A cancel can also arrive when the query was refused and no state was saved. The test
        // keeps such a cancel from restoring a stale PreviousPnpState.
        if (ext->PnpState == PnpStopPending)
            ext->PnpState = ext->PreviousPnpState;
        if (ext->Started) {
            ext->StopPending = FALSE;
            irp->IoStatus.Status = STATUS_SUCCESS;
        }
        return PassPnpDown(ext, irp);
    case IRP_MN_STOP_DEVICE: {
        // A stop that came without a query finds the device still taking requests: marked
        // pending, closing the port tells the client that the device is gone. StopDevice clears it.
        ext->StopPending = TRUE;
        EnterPortGate(ext);
        ClosePort(ext);
        LeavePortGate(ext);
        // The device is un-configured before the request goes down, while the lower drivers can
        // still carry the URB.
        NTSTATUS status = StopDevice(ext);
        SetPnpState(ext, PnpStopped);
        if (!NT_SUCCESS(status))
            return CompletePnp(ext, irp, status);
        irp->IoStatus.Status = status;
        return PassPnpDown(ext, irp);
    }
    case IRP_MN_QUERY_REMOVE_DEVICE:
        // Accepted at once: the requests still in progress end before the remove request goes on.
        if (ext->Started) {
            if (IsPortOpen(ext))
                return CompletePnp(ext, irp, STATUS_DEVICE_BUSY);
            SetPnpState(ext, PnpRemovePending);
            ext->RemovePending = TRUE;
            irp->IoStatus.Status = STATUS_SUCCESS;
        }
        return PassPnpDown(ext, irp);
    case IRP_MN_CANCEL_REMOVE_DEVICE:
        if (ext->PnpState == PnpRemovePending)
            ext->PnpState = ext->PreviousPnpState;
        if (ext->Started) {
            ext->RemovePending = FALSE;
            irp->IoStatus.Status = STATUS_SUCCESS;
        }
        return PassPnpDown(ext, irp);
    case IRP_MN_REMOVE_DEVICE:
        return RemoveDevice(device, ext, irp);
    case IRP_MN_SURPRISE_REMOVAL: {
        SetPnpState(ext, PnpSurpriseRemoved);
        // The count can go this early because the device's own count, which only RemoveDevice
        // releases, still protects the extension for the rest of this case.
        DecrementPending(ext);
        // Marked before the port is closed, because ClosePort calls the client's DeviceGone only
        // when the device no longer accepts requests.
        MarkRemoved(ext);
        EnterPortGate(ext);
        ClosePort(ext);
        LeavePortGate(ext);
        irp->IoStatus.Status = STATUS_SUCCESS;
        IoCopyCurrentIrpStackLocationToNext(irp);
        return IoCallDriver(ext->LowerDeviceObject, irp);
    }
    case IRP_MN_QUERY_DEVICE_RELATIONS:
        WriteDeviceDescription(ext);
        return PassPnpDown(ext, irp);
    case IRP_MN_QUERY_CAPABILITIES: {
        PDEVICE_CAPABILITIES caps = IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceCapabilities.Capabilities;
        // The lower drivers fill in the capabilities first. Writing the fields before the send
        // would let them overwrite these values.
        NTSTATUS status = SendPnpDownAndWait(ext, irp);
        if (NT_SUCCESS(status)) {
            caps->SurpriseRemovalOK = TRUE;
            caps->SystemWake = PowerSystemUnspecified;
            caps->DeviceWake = PowerDeviceUnspecified;
        }
        return CompletePnp(ext, irp, status);
    }
    default:
        return PassPnpDown(ext, irp);
    }
}

// --- power ---------------------------------------------------------------------------------------

namespace {

// Runs when the device power request made by SystemSetPower has finished, and sends the held
// system request on. It also releases the count that DispatchPower took for that system request.
void SystemPowerDone(PDEVICE_OBJECT, UCHAR, POWER_STATE, PVOID context, PIO_STATUS_BLOCK)
{
    auto* ext = static_cast<UsbCableExtension*>(context);
    PIRP held = ext->PendingSystemPowerIrp;
    // Cleared before the request is sent on, since the request may be gone afterwards;
    // PowerUpForOpen also reads this field as a sign of a transition in progress.
    ext->PendingSystemPowerIrp = nullptr;
    IoCopyCurrentIrpStackLocationToNext(held);
    PoStartNextPowerIrp(held);
    PoCallDriver(ext->LowerDeviceObject, held);
    DecrementPending(ext);
}

NTSTATUS PowerUpDone(PDEVICE_OBJECT device, PIRP irp, PVOID context)
{
    auto* ext = static_cast<UsbCableExtension*>(context);
    // A completion routine that lets completion continue has to pass the pending mark up to its
    // own stack location.
    if (irp->PendingReturned)
        IoMarkIrpPending(irp);
    ext->DevicePowerState = PowerDeviceD0;
    POWER_STATE state;
    state.DeviceState = PowerDeviceD0;
    // On the way up the power manager is told after the lower drivers have finished;
    // DeviceSetPower tells it before the request goes down when power is lowered.
    PoSetPowerState(device, DevicePowerState, state);
    irp->IoStatus.Status = STATUS_SUCCESS;
    DecrementPending(ext);
    return STATUS_SUCCESS;
}

void DevicePowerDone(PDEVICE_OBJECT, UCHAR, POWER_STATE, PVOID context, PIO_STATUS_BLOCK ioStatus)
{
    auto* ext = static_cast<UsbCableExtension*>(context);
    // The status is stored before the event is set, because RequestDevicePower reads it as soon as
    // it wakes.
    ext->PowerRequestStatus = ioStatus->Status;
    KeSetEvent(&ext->PowerEvent, IO_NO_INCREMENT, FALSE);
    DecrementPending(ext);
}

NTSTATUS SystemSetPower(UsbCableExtension* ext, PIRP irp, SYSTEM_POWER_STATE systemState)
{
    POWER_STATE wanted;
    // Only PowerSystemWorking maps to D0. Sleep, hibernation and shutdown all map to D3, so a
    // change from one of them to another finds the device already there and is simply passed on.
    wanted.DeviceState = systemState == PowerSystemWorking ? PowerDeviceD0 : PowerDeviceD3;
    if (wanted.DeviceState == ext->DevicePowerState) {
        PoStartNextPowerIrp(irp);
        IoCopyCurrentIrpStackLocationToNext(irp);
        NTSTATUS status = PoCallDriver(ext->LowerDeviceObject, irp);
        DecrementPending(ext);
        return status;
    }
    // Pending before the device request goes out: its callback may send this one on at once.
    IoMarkIrpPending(irp);
    ext->PendingSystemPowerIrp = irp;
    NTSTATUS status = PoRequestPowerIrp(ext->PhysicalDeviceObject, IRP_MN_SET_POWER, wanted, &SystemPowerDone, ext,
                                        nullptr);
    // The callback will not run after a failure, so the held request is completed and its count
    // released here. The return value stays STATUS_PENDING because the request was already marked
    // pending.
    if (!NT_SUCCESS(status)) {
        ext->PendingSystemPowerIrp = nullptr;
        PoStartNextPowerIrp(irp);
        irp->IoStatus.Status = status;
        IoCompleteRequest(irp, IO_NO_INCREMENT);
        DecrementPending(ext);
    }
    return STATUS_PENDING;
}

NTSTATUS DeviceSetPower(PDEVICE_OBJECT device, UsbCableExtension* ext, PIRP irp, DEVICE_POWER_STATE deviceState)
{
    if (deviceState == PowerDeviceD0) {
        // PowerUpDone lowers the count the dispatch took; the work after the send holds its own,
        // so that a removal waits for it.
        IncrementPending(ext);
        IoCopyCurrentIrpStackLocationToNext(irp);
        IoSetCompletionRoutine(irp, &PowerUpDone, ext, TRUE, TRUE, TRUE);
        PoStartNextPowerIrp(irp);
        NTSTATUS status = PoCallDriver(ext->LowerDeviceObject, irp);
        CreateChildDevnode(ext, ext->PhysicalDeviceObject);
        EnterPortGate(ext);
        // Set only by a power-down that found the port open, so a port the client had closed stays
        // closed. OpenPort sends the saved control lines and line coding again.
        if (ext->ReopenAfterPower) {
            ext->ReopenAfterPower = FALSE;
            SetPortOpen(ext, TRUE);
            OpenPort(ext);
            if (!ext->PortStarted)
                SetPortOpen(ext, FALSE);
        }
        LeavePortGate(ext);
        DecrementPending(ext);
        return status;
    }
    ext->DevicePowerState = deviceState;
    EnterPortGate(ext);
    // A second power-down, such as D2 followed by D3, finds the port already closed and leaves
    // ReopenAfterPower set, so the next D0 still reopens it.
    if (IsPortOpen(ext)) {
        // With port open clear, the close keeps the client's callbacks and only stops the transfers.
        SetPortOpen(ext, FALSE);
        ext->ReopenAfterPower = TRUE;
        ClosePort(ext);
    }
    LeavePortGate(ext);
    POWER_STATE state;
    state.DeviceState = deviceState;
    PoSetPowerState(device, DevicePowerState, state);
    PoStartNextPowerIrp(irp);
    IoCopyCurrentIrpStackLocationToNext(irp);
    NTSTATUS status = PoCallDriver(ext->LowerDeviceObject, irp);
    DecrementPending(ext);
    return status;
}

}  // namespace

NTSTATUS DispatchPower(PDEVICE_OBJECT device, PIRP irp)
{
    UsbCableExtension* ext = CableExtension(device);
    if (!IsAcceptingRequests(device)) {
        // The power manager may hold back the next power request until this call, so the paths
        // that refuse or merely forward a request make it too.
        PoStartNextPowerIrp(irp);
        if (!ext->Removed) {
            IoSkipCurrentIrpStackLocation(irp);
            return PoCallDriver(ext->LowerDeviceObject, irp);
        }
        irp->IoStatus.Status = STATUS_DELETE_PENDING;
        irp->IoStatus.Information = 0;
        IoCompleteRequest(irp, IO_NO_INCREMENT);
        return STATUS_DELETE_PENDING;
    }
    IncrementPending(ext);
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    if (stack->MinorFunction != IRP_MN_SET_POWER) {
        PoStartNextPowerIrp(irp);
        IoSkipCurrentIrpStackLocation(irp);
        NTSTATUS status = PoCallDriver(ext->LowerDeviceObject, irp);
        DecrementPending(ext);
        return status;
    }
    // Both helpers take over the count raised above and release it themselves or in their
    // callbacks, so it must not be lowered here.
    if (stack->Parameters.Power.Type == SystemPowerState)
        return SystemSetPower(ext, irp, stack->Parameters.Power.State.SystemState);
    return DeviceSetPower(device, ext, irp, stack->Parameters.Power.State.DeviceState);
}

NTSTATUS PowerUpForOpen(UsbCableExtension* ext)
{
    if (!IsAcceptingRequests(ext->DeviceObject))
        return STATUS_DELETE_PENDING;
    // A transition already under way is left alone, and the open goes on without a request of its
    // own.
    if (ext->PendingSystemPowerIrp || ext->PowerRequestInProgress)
        return STATUS_SUCCESS;
    DEVICE_POWER_STATE idle = ext->IdlePowerState;
    // Only a device with a low idle state needs waking: D2 leads to a request for D0, while D0 or
    // an unspecified state returns at once.
    if (idle != PowerDeviceD1 && idle != PowerDeviceD2 && idle != PowerDeviceD3)
        return STATUS_SUCCESS;
    return RequestDevicePower(ext, PowerDeviceD0);
}

NTSTATUS RequestDevicePower(UsbCableExtension* ext, DEVICE_POWER_STATE state)
{
    if (ext->DevicePowerState == state)
        return STATUS_SUCCESS;
    IncrementPending(ext);
    ext->PowerRequestInProgress = TRUE;
    // Cleared before the request is made. Clearing it afterwards could erase the signal of a
    // callback that had already run, and the wait would not end.
    KeClearEvent(&ext->PowerEvent);
    POWER_STATE wanted;
    wanted.DeviceState = state;
    NTSTATUS status = PoRequestPowerIrp(ext->PhysicalDeviceObject, IRP_MN_SET_POWER, wanted, &DevicePowerDone, ext,
                                        nullptr);
    if (status == STATUS_PENDING) {
        // Blocks until DevicePowerDone signals, so the caller must be at an IRQL where waiting is
        // allowed. On this path the callback releases the count.
        KeWaitForSingleObject(&ext->PowerEvent, Executive, KernelMode, FALSE, nullptr);
        status = ext->PowerRequestStatus;  // the request's own result
    } else if (!NT_SUCCESS(status)) {
        DecrementPending(ext);  // no callback will lower it
    }
    ext->PowerRequestInProgress = FALSE;
    return status;
}
