// Control transfers on the default pipe: the class and vendor requests of the serial line and the
// vendor-mode handshake, sent at passive level or moved to a work item above it.

#include "usbcable/UsbCable.h"

namespace {

// Carries out control requests for a serial function over USB and keeps the line coding and vendor
// mode state in the device extension in step with them. The request functions fill a
// ControlRequest on the stack and pass it to SendControlRequest, which checks the device state and
// either sends at once or queues a copy. Both ways meet in SendControlNow, which builds the URB
// and waits for it in SubmitUrbWithTimeout. The vendor mode commands also wait for an answer event
// before they change VendorModeState. StartVendorMode and StopVendorMode put those commands in
// order.
constexpr LONGLONG kControlTimeout = -5 * 10'000'000LL;  // 5 s, relative, 100 ns units
constexpr LONGLONG kVendorAnswerTimeout = -10'000'000LL;  // 1 s

constexpr UCHAR kSetLineCoding = 0x20;
constexpr UCHAR kGetLineCoding = 0x21;
constexpr UCHAR kSetControlLineState = 0x22;
constexpr UCHAR kSendBreak = 0x23;
constexpr UCHAR kGetEncapsulatedResponse = 0x01;
constexpr UCHAR kVendorControlLines = 0x02;
constexpr UCHAR kSetVendorMode = 0x60;
constexpr UCHAR kSendModeList = 0x62;
constexpr UCHAR kVendorModeOff = 0x63;

constexpr USHORT kReadBackVendor = 0x0FCE;
constexpr USHORT kReadBackProduct = 0x0802;

// A request copied for a work item, with its data behind it in the same block.
struct ControlWork {
    PIO_WORKITEM Item;
    UsbCableExtension* Ext;
    ControlRequest Request;
    // A separate nonpaged allocation with its own free, or null when the request carries no data.
    PVOID DataCopy;
};

// Blocks until the transfer ends, so the URB can live on this stack. Length goes in as the size
// asked for and comes out as the size moved.
NTSTATUS SendControlNow(UsbCableExtension* ext, ControlRequest* request)
{
    URB urb;
    // An inbound transfer may end early without being an error, since a device can answer with
    // fewer bytes than asked.
    ULONG flags = request->In ? (USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK) : 0;
    UsbBuildVendorRequest(&urb, request->Function, sizeof(_URB_CONTROL_VENDOR_OR_CLASS_REQUEST), flags, 0,
                          request->Request, request->Value, request->Index, request->Data, nullptr, request->Length,
                          nullptr);
    NTSTATUS status = SubmitUrbWithTimeout(ext->DeviceObject, &urb);
    ULONG moved = urb.UrbControlVendorClassRequest.TransferBufferLength;
    // The count is capped at the size asked for: with 64 asked, 10 moved gives 10 and 100 moved
    // would still give 64.
    request->Length = static_cast<USHORT>(moved < request->Length ? moved : request->Length);
    return status;
}

// The caller was already told STATUS_PENDING, so the result of the transfer is dropped here.
void ControlWorkRoutine(PDEVICE_OBJECT, PVOID context)
{
    auto* work = static_cast<ControlWork*>(context);
    // Kept in a local because the work block is freed before the last use of the extension.
    UsbCableExtension* ext = work->Ext;
    SendControlNow(ext, &work->Request);
    if (work->DataCopy)
        ExFreePool(work->DataCopy);
    IoFreeWorkItem(work->Item);
    ExFreePool(work);
    // Comes last because the pending count is what holds the extension for this routine.
    DecrementPending(ext);
}

// Returns STATUS_PENDING, which passes NT_SUCCESS, once the item is queued. Each failure path
// frees what was allocated before it, and the caller keeps its own buffer in every case.
NTSTATUS QueueControlRequest(UsbCableExtension* ext, const ControlRequest* request)
{
    auto* work = static_cast<ControlWork*>(ExAllocatePoolWithTag(NonPagedPool, sizeof(ControlWork), CABLE_POOL_TAG));
    if (!work)
        return STATUS_INSUFFICIENT_RESOURCES;
    work->Ext = ext;
    work->Request = *request;
    work->DataCopy = nullptr;
    if (request->Length && request->Data) {
        work->DataCopy = ExAllocatePoolWithTag(NonPagedPool, request->Length, CABLE_POOL_TAG);
        if (!work->DataCopy) {
            ExFreePool(work);
            return STATUS_INSUFFICIENT_RESOURCES;
        }
        RtlCopyMemory(work->DataCopy, request->Data, request->Length);
    }
    // Points the request at the copy, since the caller's buffer may be a local that is gone when
    // the work item runs, as in SetLineCoding.
    work->Request.Data = work->DataCopy;
    work->Item = IoAllocateWorkItem(ext->DeviceObject);
    if (!work->Item) {
        if (work->DataCopy)
            ExFreePool(work->DataCopy);
        ExFreePool(work);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    // Counted before queueing, because the routine can run and drop the count before
    // IoQueueWorkItem returns.
    IncrementPending(ext);
    IoQueueWorkItem(work->Item, ControlWorkRoutine, DelayedWorkQueue, work);
    return STATUS_PENDING;
}

NTSTATUS ClassRequest(UsbCableExtension* ext, UCHAR request, USHORT value, USHORT index, USHORT length, PVOID data,
                      BOOLEAN in)
{
    ControlRequest r{URB_FUNCTION_CLASS_INTERFACE, request, value, index, length, data, in};
    return SendControlRequest(ext, &r);
}

// Outbound only. The handshake commands get their answer through VendorResponse and not through
// this transfer.
NTSTATUS VendorRequest(UsbCableExtension* ext, UCHAR request, USHORT value, USHORT index, USHORT length, PVOID data)
{
    ControlRequest r{URB_FUNCTION_VENDOR_INTERFACE, request, value, index, length, data, FALSE};
    return SendControlRequest(ext, &r);
}

// Sends a vendor request and waits for the cable's answer on the interrupt pipe. Success means the
// answer's low byte was not 0; the answer is left in VendorResponse.
NTSTATUS VendorHandshake(UsbCableExtension* ext, UCHAR request, USHORT value, USHORT length, PVOID data)
{
    // The old answer and event are cleared before the request goes out. Clearing them afterwards
    // could wipe out a quick answer and turn it into a timeout.
    ext->VendorResponse = 0;
    KeClearEvent(&ext->VendorResponseEvent);
    NTSTATUS status = VendorRequest(ext, request, value, ext->CommInterfaceNumber, length, data);
    if (!NT_SUCCESS(status))
        return status;
    LARGE_INTEGER timeout{kVendorAnswerTimeout};
    // A wait of up to one second, so the handshake must run below DISPATCH_LEVEL.
    NTSTATUS wait = KeWaitForSingleObject(&ext->VendorResponseEvent, Executive, KernelMode, FALSE, &timeout);
    if (wait == STATUS_TIMEOUT)
        return STATUS_UNSUCCESSFUL;
    // An answer of 0x0100 has a low byte of 0 and counts as busy, while 0x0101 counts as success.
    if ((ext->VendorResponse & 0xFF) == 0)
        return STATUS_DEVICE_BUSY;
    return wait;
}

}  // namespace

// Sends the URB down synchronously and returns its final status. It must be called at
// PASSIVE_LEVEL, and the URB must stay valid until it returns.
NTSTATUS SubmitUrbWithTimeout(PDEVICE_OBJECT device, PURB urb)
{
    UsbCableExtension* ext = CableExtension(device);
    KEVENT done;
    IO_STATUS_BLOCK ioStatus{};
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    // TRUE makes this an internal device control IRP. The I/O manager frees it on completion,
    // after filling ioStatus and setting the event.
    PIRP irp = IoBuildDeviceIoControlRequest(IOCTL_INTERNAL_USB_SUBMIT_URB, ext->LowerDeviceObject, nullptr, 0,
                                             nullptr, 0, TRUE, &done, &ioStatus);
    if (!irp)
        return STATUS_INSUFFICIENT_RESOURCES;
    // The USB stack takes the URB from this argument, which is why no input or output buffer is
    // given above.
    IoGetNextIrpStackLocation(irp)->Parameters.Others.Argument1 = urb;
    NTSTATUS status = IoCallDriver(ext->LowerDeviceObject, irp);
    if (status != STATUS_PENDING)
        return status;
    LARGE_INTEGER timeout{kControlTimeout};
    if (KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, &timeout) == STATUS_TIMEOUT) {
        IoCancelIrp(irp);
        // Waits without a limit after the cancel, because the event, ioStatus and the URB are on
        // the stack and the lower driver may use them until the IRP completes.
        KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
        return STATUS_IO_TIMEOUT;
    }
    return ioStatus.Status;
}

NTSTATUS SendControlRequest(UsbCableExtension* ext, ControlRequest* request)
{
    // A pending stop or removal still lets requests through.
    if (ext->Removed || !ext->Started)
        return STATUS_DELETE_PENDING;
    // The synchronous path waits and needs PASSIVE_LEVEL. On the queued path the caller's request
    // is left unchanged, so its Length says nothing about the transfer.
    if (KeGetCurrentIrql() == PASSIVE_LEVEL)
        return SendControlNow(ext, request);
    return QueueControlRequest(ext, request);
}

NTSTATUS SetLineCoding(UsbCableExtension* ext, UCHAR interfaceNumber, const CDC_LINE_CODING* coding)
{
    NTSTATUS status = STATUS_SUCCESS;
    if (ext->acmCaps & ACM_CAP_LINE_CODING) {
        CDC_LINE_CODING copy = *coding;
        status = ClassRequest(ext, kSetLineCoding, 0, interfaceNumber, sizeof copy, &copy, FALSE);
    }
    // For a queued request the cache changes before the transfer has been sent.
    if (NT_SUCCESS(status))  // sent, queued, or not supported
        ext->LineCoding = *coding;
    const PUSB_DEVICE_DESCRIPTOR device = ext->DeviceDescriptor;
    // For this one device the setting is read back, which replaces the cached coding with what the
    // device reports. The outcome of the read does not affect the returned status.
    if (device && device->idVendor == kReadBackVendor && device->idProduct == kReadBackProduct) {
        CDC_LINE_CODING readBack;
        GetLineCoding(ext, interfaceNumber, &readBack);
    }
    return status;
}

NTSTATUS GetLineCoding(UsbCableExtension* ext, UCHAR interfaceNumber, CDC_LINE_CODING* result)
{
    NTSTATUS status = STATUS_SUCCESS;
    if (ext->acmCaps & ACM_CAP_LINE_CODING) {
        // Starts from the cached coding, so a short reply leaves the old bytes in the part it does
        // not fill.
        CDC_LINE_CODING answer = ext->LineCoding;
        status = ClassRequest(ext, kGetLineCoding, 0, interfaceNumber, sizeof answer, &answer, TRUE);
        // A queued request reads into the work item's copy, which is not returned.
        if (status == STATUS_SUCCESS)
            ext->LineCoding = answer;
    }
    *result = ext->LineCoding;
    return status;
}

// Bit 0 of lines is DTR and bit 1 is RTS. A device with neither form of the request gets nothing
// sent and the call succeeds.
NTSTATUS SetControlLineState(UsbCableExtension* ext, UCHAR interfaceNumber, UCHAR lines)
{
    if (ext->acmCaps & ACM_CAP_LINE_CODING)
        return ClassRequest(ext, kSetControlLineState, lines & 3, interfaceNumber, 0, nullptr, FALSE);
    if (ext->FunctionDeviceType == 0x801) {
        // Vendor form: bit 1 DTR, bit 0 RTS.
        USHORT value = static_cast<USHORT>(((lines & 1) << 1) | ((lines >> 1) & 1));
        return VendorRequest(ext, kVendorControlLines, value, 0, 0, nullptr);
    }
    return STATUS_SUCCESS;
}

NTSTATUS SendBreak(UsbCableExtension* ext, UCHAR interfaceNumber, USHORT duration)
{
    if (!(ext->acmCaps & ACM_CAP_BREAK))
        return STATUS_SUCCESS;
    return ClassRequest(ext, kSendBreak, duration, interfaceNumber, 0, nullptr, FALSE);
}

// On entry length is the buffer size, on return the bytes received. It is 0 for a failed or queued
// request, since queued data never reaches the caller's buffer.
NTSTATUS GetEncapsulatedResponse(UsbCableExtension* ext, USHORT index, PULONG length, PVOID buffer)
{
    USHORT asked = static_cast<USHORT>(*length < CABLE_ENCAPSULATED_MAX ? *length : CABLE_ENCAPSULATED_MAX);
    ControlRequest r{URB_FUNCTION_CLASS_INTERFACE, kGetEncapsulatedResponse, 0, index, asked, buffer, TRUE};
    NTSTATUS status = SendControlRequest(ext, &r);
    *length = status == STATUS_SUCCESS ? r.Length : 0;
    return status;
}

NTSTATUS SetVendorMode(UsbCableExtension* ext, UCHAR mode)
{
    NTSTATUS status = VendorHandshake(ext, kSetVendorMode, mode, 0, nullptr);
    // An answer of 0x0101 gives state 2 and 0x0001 gives state 1. CurrentMode is left to the
    // callers.
    if (status == STATUS_SUCCESS)
        ext->VendorModeState = (ext->VendorResponse & 0xFF00) ? 2 : 1;
    return status;
}

NTSTATUS SendModeList(UsbCableExtension* ext)
{
    // The length byte counts itself; the list never reaches past its 16 bytes.
    USHORT length = ext->ModeList[0] < sizeof ext->ModeList ? ext->ModeList[0] : sizeof ext->ModeList;
    NTSTATUS status = VendorHandshake(ext, kSendModeList, 0, length, ext->ModeList);
    if (status == STATUS_SUCCESS)
        ext->VendorModeState = 1;
    return status;
}

// The state drops to 0 only when the cable confirms; StopVendorMode clears it regardless.
NTSTATUS VendorModeOff(UsbCableExtension* ext)
{
    NTSTATUS status = VendorHandshake(ext, kVendorModeOff, 0, 0, nullptr);
    if (status == STATUS_SUCCESS)
        ext->VendorModeState = 0;
    return status;
}

// Tests bits 8 to 11 alone: 0x121 gives 1 and matches, while 0x420 gives 4 and 0x801 gives 8.
bool HasVendorModes(const UsbCableExtension* ext) { return ((ext->FunctionDeviceType >> 8) & 0x0F) == 1; }

bool HasCommandChannel(const UsbCableExtension* ext)
{
    return ext->FunctionDeviceType == 0x420 || ext->FunctionDeviceType == 0x121;
}

NTSTATUS StartVendorMode(UsbCableExtension* ext)
{
    NTSTATUS status = STATUS_SUCCESS;
    if (ext->VendorModeState == 0)
        status = SendModeList(ext);
    // The mode change is tried whatever the list returned, and its status then replaces that of
    // the list.
    if (ext->WantedMode != ext->CurrentMode) {
        status = SetVendorMode(ext, ext->WantedMode);
        if (NT_SUCCESS(status))
            ext->CurrentMode = ext->WantedMode;
    }
    return status;
}

void StopVendorMode(UsbCableExtension* ext)
{
    // The mode is reset first because a successful SetVendorMode sets VendorModeState to 1 or 2.
    // Done after the switch-off, it would leave the state nonzero.
    if (ext->CurrentMode != 0) {
        SetVendorMode(ext, 0);
        ext->CurrentMode = 0;
    }
    if (ext->VendorModeState != 0) {
        VendorModeOff(ext);
        ext->VendorModeState = 0;
    }
}
