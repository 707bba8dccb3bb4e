// The driver's export: the serial port client opens the cable by its child device node, hands over
// its callbacks and gets the table of entry points; the modem and line status it is shown.

#include "usbcable/UsbCable.h"

namespace {

// Modem status image (16550 layout).
constexpr UCHAR kDeltaCts = 0x01;
constexpr UCHAR kDeltaDsr = 0x02;
constexpr UCHAR kTrailingRing = 0x04;
constexpr UCHAR kDeltaCarrier = 0x08;
constexpr UCHAR kDeltaBits = kDeltaCts | kDeltaDsr | kTrailingRing | kDeltaCarrier;
constexpr UCHAR kCts = 0x10;
constexpr UCHAR kDsr = 0x20;
constexpr UCHAR kRing = 0x40;
constexpr UCHAR kCarrier = 0x80;
constexpr UCHAR kModemAtOpen = kCts | kDsr | kDeltaCts | kDeltaDsr;  // 0x33

// Communications-class serial state, first byte.
constexpr UCHAR kStateCarrier = 0x01;
constexpr UCHAR kStateDsr = 0x02;
constexpr UCHAR kStateBreak = 0x04;
constexpr UCHAR kStateRing = 0x08;
constexpr UCHAR kStateFraming = 0x10;
constexpr UCHAR kStateParity = 0x20;
constexpr UCHAR kStateOverrun = 0x40;

template <typename Fn>
void CallAtDispatch(Fn fn)
{
    KIRQL old = KeGetCurrentIrql();
    bool raise = old < DISPATCH_LEVEL;
    if (raise)
        KeRaiseIrql(DISPATCH_LEVEL, &old);
    fn();
    if (raise)
        KeLowerIrql(old);
}

// The device whose child node this is, with its pending count raised; null when none or removed.
// The test and the raise happen under the count lock, which removal takes to mark the device.
UsbCableExtension* ReferenceByDevnode(PVOID devnode)
{
    if (!g_CableDriverObject)
        return nullptr;
    for (PDEVICE_OBJECT d = g_CableDriverObject->DeviceObject; d; d = d->NextDevice) {
        UsbCableExtension* ext = CableExtension(d);
        KIRQL irql;
        KeAcquireSpinLock(&ext->CountLock, &irql);
        bool match = ext->ChildDevnode == devnode && !ext->Removed;
        if (match)
            InterlockedIncrement(&ext->PendingCount);
        KeReleaseSpinLock(&ext->CountLock, irql);
        if (match)
            return ext;
    }
    return nullptr;
}

UsbCableExtension* OpenHandle(PVOID handle)
{
    auto* ext = static_cast<UsbCableExtension*>(handle);
    return ext && IsPortOpen(ext) ? ext : nullptr;
}

struct PortWork {
    PIO_WORKITEM Item;
    UsbCableExtension* Ext;
    bool ControlLines;  // else a transmit kick
    UCHAR Lines;
};

void PortWorkRoutine(PDEVICE_OBJECT, PVOID context)
{
    auto* work = static_cast<PortWork*>(context);
    UsbCableExtension* ext = work->Ext;
    if (work->ControlLines)
        SetControlLineState(ext, ext->CommInterfaceNumber, work->Lines);
    else
        KickTransmit(ext);
    IoFreeWorkItem(work->Item);
    ExFreePool(work);
    DecrementPending(ext);
}

bool QueuePortWork(UsbCableExtension* ext, bool controlLines, UCHAR lines)
{
    auto* work = static_cast<PortWork*>(ExAllocatePoolWithTag(NonPagedPool, sizeof(PortWork), CABLE_POOL_TAG));
    if (!work)
        return false;
    work->Item = IoAllocateWorkItem(ext->DeviceObject);
    if (!work->Item) {
        ExFreePool(work);
        return false;
    }
    work->Ext = ext;
    work->ControlLines = controlLines;
    work->Lines = lines;
    IncrementPending(ext);
    IoQueueWorkItem(work->Item, PortWorkRoutine, DelayedWorkQueue, work);
    return true;
}

// --- the table's entries -------------------------------------------------------------------------

NTSTATUS PortKickTransmitter(PVOID handle, BOOLEAN useWorkItem)
{
    UsbCableExtension* ext = OpenHandle(handle);
    if (!ext)
        return STATUS_UNSUCCESSFUL;
    if (!useWorkItem)
        return KickTransmit(ext);
    return QueuePortWork(ext, false, 0) ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

NTSTATUS PortPollReceiver(PVOID handle)
{
    UsbCableExtension* ext = OpenHandle(handle);
    if (!ext)
        return STATUS_UNSUCCESSFUL;
    PortReceiveFunction receive = ext->Client.Receive;
    if (receive)
        CallAtDispatch([&] { receive(ext->Client.Context, nullptr, 0); });
    return STATUS_SUCCESS;
}

NTSTATUS PortSetControlLines(PVOID handle, UCHAR lines)
{
    UsbCableExtension* ext = OpenHandle(handle);
    if (!ext)
        return STATUS_UNSUCCESSFUL;
    ext->ControlLines = lines;
    return QueuePortWork(ext, true, lines) ? STATUS_PENDING : STATUS_UNSUCCESSFUL;
}

NTSTATUS PortSetLineCoding(PVOID handle, const CDC_LINE_CODING* coding)
{
    UsbCableExtension* ext = OpenHandle(handle);
    if (!ext)
        return STATUS_UNSUCCESSFUL;
    if (!coding)
        return STATUS_INVALID_PARAMETER;
    ext->LineCoding = *coding;
    return SetLineCoding(ext, ext->CommInterfaceNumber, coding);
}

NTSTATUS PortGetLineCoding(PVOID handle, CDC_LINE_CODING* result)
{
    UsbCableExtension* ext = OpenHandle(handle);
    if (!ext)
        return STATUS_UNSUCCESSFUL;
    if (!result)
        return STATUS_INVALID_PARAMETER;
    return GetLineCoding(ext, ext->CommInterfaceNumber, result);
}

NTSTATUS PortSetBreak(PVOID handle, BOOLEAN on)
{
    UsbCableExtension* ext = OpenHandle(handle);
    if (!ext)
        return STATUS_UNSUCCESSFUL;
    return SendBreak(ext, ext->CommInterfaceNumber, on ? 0xFFFF : 0);
}

NTSTATUS PortRestartReceive(PVOID handle)
{
    UsbCableExtension* ext = OpenHandle(handle);
    if (!ext)
        return STATUS_UNSUCCESSFUL;
    return StartReceive(ext);
}

NTSTATUS Open(UsbCableExtension* ext, const PortClientCallbacks* callbacks, ULONG callbacksSize,
              PortFunctionTable* table, ULONG tableSize, PULONG tableSizeOut)
{
    if (!callbacks || !table || callbacksSize < sizeof(PortClientCallbacks) || tableSize < sizeof(PortFunctionTable))
        return STATUS_BUFFER_TOO_SMALL;
    if (IsPortOpen(ext))
        return STATUS_INVALID_PARAMETER;
    NTSTATUS status = PowerUpForOpen(ext);
    if (!NT_SUCCESS(status))
        return status;
    ext->ModemStatus = kModemAtOpen;
    ext->LineStatus = 0;
    // The callbacks are in place before the loops start, so nothing they deliver at once is lost.
    ext->Client = *callbacks;
    SetPortOpen(ext, TRUE);
    status = OpenPort(ext);
    if (!NT_SUCCESS(status)) {
        RtlZeroMemory(&ext->Client, sizeof ext->Client);
        return status;
    }
    table->Handle = ext;
    table->KickTransmitter = PortKickTransmitter;
    table->PollReceiver = PortPollReceiver;
    table->SetControlLines = PortSetControlLines;
    table->SetLineCoding = PortSetLineCoding;
    table->GetLineCoding = PortGetLineCoding;
    table->SetBreak = PortSetBreak;
    table->RestartReceive = PortRestartReceive;
    *tableSizeOut = sizeof(PortFunctionTable);
    return STATUS_SUCCESS;
}

}  // namespace

extern "C" NTSTATUS WdmExportIoctlFunc(PVOID childDevnode, ULONG code, PortClientCallbacks* callbacks,
                                       ULONG callbacksSize, PortFunctionTable* table, PULONG tableSize)
{
    if (!childDevnode || !tableSize)
        return STATUS_INVALID_PARAMETER;
    ULONG tableCount = *tableSize;
    UsbCableExtension* ext = ReferenceByDevnode(childDevnode);
    if (!ext)
        return STATUS_UNSUCCESSFUL;
    NTSTATUS status = STATUS_INVALID_PARAMETER;
    if (code == PORT_IOCTL_OPEN) {
        EnterPortGate(ext);
        status = Open(ext, callbacks, callbacksSize, table, tableCount, tableSize);
        LeavePortGate(ext);
    } else if (code == PORT_IOCTL_CLOSE) {
        EnterPortGate(ext);
        ClosePort(ext);
        SetPortOpen(ext, FALSE);
        ext->ReopenAfterPower = FALSE;
        LeavePortGate(ext);
        status = STATUS_SUCCESS;
    }
    DecrementPending(ext);
    return status;
}

NTSTATUS OpenPort(UsbCableExtension* ext)
{
    ext->PortStarted = TRUE;
    NTSTATUS status = STATUS_SUCCESS;
    if (ext->DataAlternateSetting) {
        status = SelectAlternateSetting(ext->DeviceObject, ext->DataInterfaceNumber, ext->DataAlternateSetting);
        if (NT_SUCCESS(status) && (!ext->BulkInPipe.PipeHandle || !ext->BulkOutPipe.PipeHandle))
            status = STATUS_INSUFFICIENT_RESOURCES;
    }
    if (NT_SUCCESS(status)) {
        status = StartTransfers(ext);
        SetControlLineState(ext, ext->CommInterfaceNumber, ext->ControlLines);
        SetLineCoding(ext, ext->CommInterfaceNumber, &ext->LineCoding);
    }
    if (!NT_SUCCESS(status)) {
        // Closed as a started port only: the client is not told the device is gone.
        BOOLEAN open = IsPortOpen(ext);
        SetPortOpen(ext, FALSE);
        ClosePort(ext);
        SetPortOpen(ext, open && ext->PortStarted);
    }
    return status;
}

// Power and Plug and Play requests arrive on their own threads, and after PoStartNextPowerIrp a
// device power request may overlap the one before; the gate keeps their opens and closes, and the
// client's, from running into each other.
void EnterPortGate(UsbCableExtension* ext)
{
    KeWaitForSingleObject(&ext->PortGate, Executive, KernelMode, FALSE, nullptr);
}

void LeavePortGate(UsbCableExtension* ext) { KeSetEvent(&ext->PortGate, IO_NO_INCREMENT, FALSE); }

BOOLEAN IsPortOpen(UsbCableExtension* ext)
{
    KIRQL irql;
    KeAcquireSpinLock(&ext->CountLock, &irql);
    BOOLEAN open = ext->PortOpen;
    KeReleaseSpinLock(&ext->CountLock, irql);
    return open;
}

void SetPortOpen(UsbCableExtension* ext, BOOLEAN open)
{
    KIRQL irql;
    KeAcquireSpinLock(&ext->CountLock, &irql);
    ext->PortOpen = open;
    KeReleaseSpinLock(&ext->CountLock, irql);
}

void ClosePort(UsbCableExtension* ext)
{
    if (IsPortOpen(ext)) {
        SetPortOpen(ext, FALSE);
        PortDeviceGoneFunction gone = ext->Client.DeviceGone;
        if (gone && !IsAcceptingRequests(ext->DeviceObject))
            CallAtDispatch([&] { gone(ext->Client.Context); });
        RtlZeroMemory(&ext->Client, sizeof ext->Client);
    }
    if (ext->PortStarted) {
        ext->PortStarted = FALSE;
        SetControlLineState(ext, ext->CommInterfaceNumber, 0);
        StopTransfers(ext);
        if (ext->DataAlternateSetting)
            SelectAlternateSetting(ext->DeviceObject, ext->DataInterfaceNumber, 0);
    }
}

// Decision table, from the serial state's first byte to the 16550 images:
//   carrier 0x01 -> modem 0x80 (delta 0x08)   line: overrun 0x40 -> 0x02
//   DSR     0x02 -> modem 0x20 (delta 0x02)         parity  0x20 -> 0x04
//   ring    0x08 -> modem 0x40 (delta 0x04)         framing 0x10 -> 0x08
//                                                   break   0x04 -> 0x10
// Deltas compare with the image before the change; CTS (0x10) and its delta are kept.
void TranslateSerialState(UsbCableExtension* ext, UCHAR serialState)
{
    IncrementPending(ext);
    if (IsPortOpen(ext)) {
        UCHAR lines = static_cast<UCHAR>(((serialState & kStateCarrier) ? kCarrier : 0) |
                                         ((serialState & kStateDsr) ? kDsr : 0) |
                                         ((serialState & kStateRing) ? kRing : 0));
        UCHAR image = ext->ModemStatus;
        UCHAR delta = 0;
        if ((lines & kCarrier) != (image & kCarrier))
            delta |= kDeltaCarrier;
        if ((lines & kRing) != (image & kRing))
            delta |= kTrailingRing;
        if ((lines & kDsr) != (image & kDsr))
            delta |= kDeltaDsr;
        ext->ModemStatus = static_cast<UCHAR>(((image | delta) & 0x1F) | lines);
        ext->LineStatus = static_cast<UCHAR>(((serialState & kStateOverrun) ? 0x02 : 0) |
                                             ((serialState & kStateParity) ? 0x04 : 0) |
                                             ((serialState & kStateFraming) ? 0x08 : 0) |
                                             ((serialState & kStateBreak) ? 0x10 : 0));
        PortStatusFunction status = ext->Client.Status;
        if (status)
            CallAtDispatch([&] { status(ext->Client.Context, ext->ModemStatus, ext->LineStatus); });
        ext->ModemStatus &= static_cast<UCHAR>(~kDeltaBits);
    }
    DecrementPending(ext);
}
