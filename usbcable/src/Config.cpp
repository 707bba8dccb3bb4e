// Synchronous USB requests, the configuration descriptor, the choice of communication and data
// interfaces by layout, and the selection of the configuration and its pipes.

#include "usbcable/UsbCable.h"

namespace {

// Class-specific interface descriptors carry this type in byte 1 and one of the CDC subtypes below
// in byte 2; FindFunctional matches both.
constexpr UCHAR CS_INTERFACE = 0x24;
constexpr UCHAR CDC_CALL_MANAGEMENT = 0x01;
constexpr UCHAR CDC_ACM = 0x02;
constexpr UCHAR CDC_UNION = 0x06;
constexpr UCHAR CDC_DEVICE_MANAGEMENT = 0x14;
constexpr UCHAR VENDOR_DESCRIPTOR_TYPE = 0x44;
constexpr UCHAR VENDOR_DESCRIPTOR_KIND = 0x11;
constexpr UCHAR CLASS_COMM = 0x02;
constexpr UCHAR CLASS_DATA = 0x0A;
constexpr UCHAR CLASS_VENDOR = 0xFF;

PUCHAR Bytes(PVOID p) { return static_cast<PUCHAR>(p); }

// For type 0x121 LayoutBits gives 1 and ChannelKind gives 2; for 0x410 they give 4 and 1.
ULONG LayoutBits(ULONG type) { return (type >> 8) & 0x0F; }   // 1 for the vendor-mode cables
ULONG ChannelKind(ULONG type) { return (type >> 4) & 0x0F; }  // 2: no bulk pipes needed

// Descriptors from the interface descriptor up to the next interface descriptor or the end of
// the configuration, walking whole descriptors only.
ULONG InterfaceLength(PUSB_CONFIGURATION_DESCRIPTOR config, PUSB_INTERFACE_DESCRIPTOR iface)
{
    PUCHAR end = Bytes(config) + config->wTotalLength;
    PUCHAR p = Bytes(iface) + iface->bLength;
    // A length byte below 2 ends the walk, since 0 would loop forever, and so does a descriptor
    // that reaches past the end. An interface of 9 bytes followed by descriptors of 5, 4 and 7
    // bytes gives 25.
    while (end - p >= 2 && p[0] >= 2 && p[0] <= end - p && p[1] != USB_INTERFACE_DESCRIPTOR_TYPE)
        p += p[0];
    return static_cast<ULONG>(p - Bytes(iface));
}

// A class-specific descriptor of the interface that has at least minLength bytes; null otherwise.
PUCHAR FindFunctional(PUSB_CONFIGURATION_DESCRIPTOR config, PUSB_INTERFACE_DESCRIPTOR iface, UCHAR subtype,
                      UCHAR minLength)
{
    // Only the first descriptor of the subtype is considered; if it is too short, a later one is
    // not tried. Callers pass the highest index they read plus one as minLength.
    auto* d = FindClassDescriptor(iface, InterfaceLength(config, iface), CS_INTERFACE, subtype);
    return d && d->bLength >= minLength ? Bytes(d) : nullptr;
}

// Byte 3 of an endpoint descriptor holds the transfer type. The direction is not looked at here;
// SelectInterfaces takes only an IN pipe as the interrupt pipe.
bool HasInterruptEndpoint(PUSB_CONFIGURATION_DESCRIPTOR config, PUSB_INTERFACE_DESCRIPTOR iface)
{
    ULONG length = InterfaceLength(config, iface);
    PUCHAR p = Bytes(iface);
    for (ULONG off = 0; off + 2 <= length && p[off] >= 2 && off + p[off] <= length; off += p[off]) {
        if (p[off + 1] == USB_ENDPOINT_DESCRIPTOR_TYPE && p[off] >= sizeof(USB_ENDPOINT_DESCRIPTOR) &&
            (p[off + 3] & USB_ENDPOINT_TYPE_MASK) == USB_ENDPOINT_TYPE_INTERRUPT)
            return true;
    }
    return false;
}

// Passing -1 for a number or code matches anything. The search starts at the head of the
// configuration, so the first match is returned.
PUSB_INTERFACE_DESCRIPTOR FindInterface(PUSB_CONFIGURATION_DESCRIPTOR config, LONG number, LONG alternate,
                                        LONG cls, LONG subClass, LONG protocol)
{
    return USBD_ParseConfigurationDescriptorEx(config, config, number, alternate, cls, subClass, protocol);
}

// Each interface at alternate setting 0 with these codes, in order.
template <typename Fn>
PUSB_INTERFACE_DESCRIPTOR FirstWhere(PUSB_CONFIGURATION_DESCRIPTOR config, LONG cls, LONG subClass, LONG protocol,
                                     Fn accept)
{
    PVOID from = config;
    while (PUSB_INTERFACE_DESCRIPTOR d =
               USBD_ParseConfigurationDescriptorEx(config, from, -1, 0, cls, subClass, protocol)) {
        if (accept(d))
            return d;
        // Continues behind the rejected interface; starting from the interface itself would find
        // it again without end.
        from = Bytes(d) + d->bLength;
    }
    return nullptr;
}

// Keeps at most 15 modes of the vendor descriptor; the list length stays 0 unless wanted is
// among the kept modes.
bool TakeModeList(UsbCableExtension* ext, PUCHAR vendor, UCHAR wanted)
{
    RtlZeroMemory(ext->ModeList, sizeof ext->ModeList);
    // The modes start after a header of four bytes, and byte 0 is the length of the whole
    // descriptor. A length of 7 means three modes, and 4 or less means none.
    ULONG count = vendor[0] > 4 ? vendor[0] - 4u : 0u;
    ULONG kept = count < CABLE_MAX_MODES ? count : CABLE_MAX_MODES;
    RtlCopyMemory(ext->ModeList + 1, vendor + 4, kept);
    for (ULONG i = 0; i < kept; ++i) {
        if (ext->ModeList[1 + i] == wanted) {
            // The stored length counts its own byte: three modes in a descriptor of 7 bytes give
            // 4. It is capped at the array size because a longer descriptor has had its surplus
            // modes dropped.
            ULONG length = vendor[0] - 3u;
            ext->ModeList[0] = static_cast<UCHAR>(length < sizeof ext->ModeList ? length : sizeof ext->ModeList);
            ext->WantedMode = wanted;
            return true;
        }
    }
    return false;
}

PUCHAR FindVendorDescriptor(PUSB_CONFIGURATION_DESCRIPTOR config, PUSB_INTERFACE_DESCRIPTOR iface)
{
    // Only three bytes are certain in the result; TakeModeList checks the length before it reads
    // any modes.
    auto* d = FindClassDescriptor(iface, InterfaceLength(config, iface), VENDOR_DESCRIPTOR_TYPE, VENDOR_DESCRIPTOR_KIND);
    return Bytes(d);
}

// Device management descriptors of the interface set the command size; the last one wins.
ULONG EncapsulatedCommandSize(PUSB_CONFIGURATION_DESCRIPTOR config, PUSB_INTERFACE_DESCRIPTOR iface)
{
    ULONG size = 0;
    ULONG length = InterfaceLength(config, iface);
    PUCHAR p = Bytes(iface);
    for (ULONG off = 0; off + 2 <= length && p[off] >= 2 && off + p[off] <= length; off += p[off]) {
        PUCHAR d = p + off;
        if (d[1] != CS_INTERFACE || d[0] < 3 || d[2] != CDC_DEVICE_MANAGEMENT)
            continue;
        // Bytes 5 and 6 hold the maximum command size, low byte first, so 00 01 means 256. A
        // descriptor too short to hold them, or a size of zero, gets the default.
        ULONG wanted = d[0] >= 7 ? static_cast<ULONG>(d[5] | d[6] << 8) : 0;
        if (wanted == 0)
            wanted = CABLE_ENCAPSULATED_DEFAULT;
        // Capped so that a device cannot ask for more than CABLE_ENCAPSULATED_MAX. Without any
        // such descriptor the result stays 0.
        size = wanted < CABLE_ENCAPSULATED_MAX ? wanted : CABLE_ENCAPSULATED_MAX;
    }
    return size;
}

// A successful choice has comm set. When data is null, SelectInterfaces looks for bulk pipes on
// the communication interface, or the layout has recorded an alternate setting for
// SelectAlternateSetting.
struct Choice {
    PUSB_INTERFACE_DESCRIPTOR comm = nullptr;
    PUSB_INTERFACE_DESCRIPTOR data = nullptr;  // bulk pipes come from it when set
    UCHAR acmCaps = 0;
};

// A communications-class interface with its union's data interface.
bool ChooseStandardPair(PUSB_CONFIGURATION_DESCRIPTOR config, Choice& choice)
{
    PVOID from = config;
    while (PUSB_INTERFACE_DESCRIPTOR cand =
               USBD_ParseConfigurationDescriptorEx(config, from, -1, 0, CLASS_COMM, 2, 1)) {
        // Advanced before the checks, so that a continue moves on to the next candidate.
        from = Bytes(cand) + cand->bLength;
        PUCHAR acm = FindFunctional(config, cand, CDC_ACM, 4);
        PUCHAR un = FindFunctional(config, cand, CDC_UNION, 5);
        if (!un)
            continue;
        PUSB_INTERFACE_DESCRIPTOR data = FindInterface(config, un[4], 0, CLASS_DATA, 0, -1);
        // In a union descriptor byte 3 names the controlling interface and byte 4 the first
        // subordinate one. The pair counts only if the union names this candidate as controlling
        // and its data interface has room for a pipe in each direction. The ACM descriptor is
        // optional, and without it the capabilities are 0.
        if (data && data->bNumEndpoints >= 2 && un[3] == cand->bInterfaceNumber) {
            choice.comm = cand;
            choice.data = data;
            choice.acmCaps = acm ? acm[3] : 0;
            return true;
        }
    }
    return false;
}

// The interfaces of a layout named by FunctionDeviceType; false when anything it needs is missing.
bool ChooseByLayout(UsbCableExtension* ext, PUSB_CONFIGURATION_DESCRIPTOR config, Choice& choice)
{
    ULONG type = ext->FunctionDeviceType;
    // Matches 0x200 to 0x2FF, whatever the low byte. A vendor-class interface is preferred, and
    // the communications class is tried only when none fits. No data interface is set, so the bulk
    // pipes come from the chosen one.
    if ((type & ~0xFFu) == 0x200) {
        choice.comm = FirstWhere(config, CLASS_VENDOR, -1, -1, [&](PUSB_INTERFACE_DESCRIPTOR d) {
            return (d->bNumEndpoints == 3 && HasInterruptEndpoint(config, d)) || d->bNumEndpoints == 2;
        });
        if (choice.comm) {
            // Three endpoints include the interrupt endpoint here, and that form is taken to
            // support line coding; with two endpoints no capability is assumed.
            choice.acmCaps = choice.comm->bNumEndpoints == 3 ? ACM_CAP_LINE_CODING : 0;
            return true;
        }
        choice.comm = FirstWhere(config, CLASS_COMM, 0x0A, -1,
                                 [](PUSB_INTERFACE_DESCRIPTOR d) { return d->bNumEndpoints == 2; });
        return choice.comm != nullptr;
    }
    switch (type) {
    case 0x410:
    case 0x8FE: {
        choice.comm = FindInterface(config, -1, 0, CLASS_COMM, type == 0x410 ? 0x0B : 0xFE, -1);
        PUCHAR un = choice.comm ? FindFunctional(config, choice.comm, CDC_UNION, 5) : nullptr;
        if (!un)
            return false;
        // Takes the lowest alternate setting with at least two endpoints. If setting 0 has none
        // and setting 1 has two, 1 is recorded. A gap in the numbering ends the search.
        for (ULONG alt = 0; alt <= 0xFF; ++alt) {
            PUSB_INTERFACE_DESCRIPTOR d = FindInterface(config, un[4], static_cast<LONG>(alt), CLASS_DATA, 0, -1);
            if (!d)
                break;
            if (d->bNumEndpoints >= 2) {
                ext->DataInterfaceNumber = un[4];
                ext->DataAlternateSetting = static_cast<UCHAR>(alt);
                return true;
            }
        }
        return false;
    }
    case 0x420:
        choice.comm = FindInterface(config, -1, 0, CLASS_COMM, 9, -1);
        if (!choice.comm)
            return false;
        // May be 0 when the interface has no device management descriptor; the layout is accepted
        // all the same.
        ext->Encapsulated.CommandSize = EncapsulatedCommandSize(config, choice.comm);
        return true;
    case 0x101:
    case 0x111: {
        choice.comm = FindInterface(config, -1, 0, CLASS_COMM, 0x88, 1);
        if (!choice.comm)
            return false;
        // All these descriptors must be present, yet the data interface number comes from byte 4
        // of the call management descriptor and not from the union. Only type 0x101 needs the ACM
        // descriptor, so type 0x111 reports no capabilities.
        PUCHAR cm = FindFunctional(config, choice.comm, CDC_CALL_MANAGEMENT, 5);
        PUCHAR acm = type == 0x101 ? FindFunctional(config, choice.comm, CDC_ACM, 4) : nullptr;
        PUCHAR un = FindFunctional(config, choice.comm, CDC_UNION, 5);
        PUCHAR vendor = FindVendorDescriptor(config, choice.comm);
        if (!cm || (type == 0x101 && !acm) || !un || !vendor)
            return false;
        // Type 0x101 needs mode 1 in the device's list and type 0x111 needs mode 0x60. The
        // endpoint demanded here has to turn out to be interrupt IN, which SelectInterfaces checks
        // once the pipes are known.
        if (!TakeModeList(ext, vendor, type == 0x101 ? 1 : 0x60) || choice.comm->bNumEndpoints < 1)
            return false;
        choice.data = FindInterface(config, cm[4], 0, CLASS_DATA, 0, -1);
        if (!choice.data || choice.data->bNumEndpoints < 2)
            return false;
        ext->DataInterfaceNumber = cm[4];
        choice.acmCaps = acm ? acm[3] : 0;
        return true;
    }
    // Works without a data interface: mode 2 must be in the list, and the command size is the
    // fixed maximum because no descriptor is asked for it.
    case 0x121: {
        choice.comm = FindInterface(config, -1, 0, CLASS_COMM, 0x88, 1);
        PUCHAR vendor = choice.comm ? FindVendorDescriptor(config, choice.comm) : nullptr;
        if (!vendor || !TakeModeList(ext, vendor, 2) || choice.comm->bNumEndpoints < 1)
            return false;
        ext->Encapsulated.CommandSize = CABLE_ENCAPSULATED_MAX;
        return true;
    }
    case 0x801:
        choice.comm = FirstWhere(config, CLASS_VENDOR, 0xFF, 4, [&](PUSB_INTERFACE_DESCRIPTOR d) {
            return d->bNumEndpoints == 3 && HasInterruptEndpoint(config, d);
        });
        return choice.comm != nullptr;
    default:
        return false;
    }
}

void ClearPipes(UsbCableExtension* ext)
{
    RtlZeroMemory(&ext->BulkOutPipe, sizeof ext->BulkOutPipe);
    RtlZeroMemory(&ext->BulkInPipe, sizeof ext->BulkInPipe);
}

// The last bulk pipe in each direction wins. A direction without one keeps its old value, so
// callers run ClearPipes first.
void TakeBulkPipes(UsbCableExtension* ext, const USBD_INTERFACE_INFORMATION& info)
{
    for (ULONG i = 0; i < info.NumberOfPipes && i < USBD_MAX_PIPES; ++i) {
        const USBD_PIPE_INFORMATION& pipe = info.Pipes[i];
        if (pipe.PipeType != UsbdPipeTypeBulk)
            continue;
        if (USB_ENDPOINT_DIRECTION_IN(pipe.EndpointAddress))
            ext->BulkInPipe = pipe;
        else
            ext->BulkOutPipe = pipe;
    }
}

// Receive size in whole packets, never beyond the receive buffer.
void SetReceiveLength(UsbCableExtension* ext)
{
    // Multiplied in 64 bits so that a large MaxReqSize cannot wrap below the limit. 64-byte
    // packets and a MaxReqSize of 16 give 1024 if the limit allows it.
    ULONGLONG length = static_cast<ULONGLONG>(ext->BulkInPipe.MaximumPacketSize) * ext->MaxReqSize;
    ext->Receive.RequestLength = static_cast<ULONG>(length < CABLE_MAX_TRANSFER_SIZE ? length : CABLE_MAX_TRANSFER_SIZE);
}

// A bulk IN pipe that carries no packets would make the receive loop spin on empty reads.
bool BulkInUnusable(const UsbCableExtension* ext)
{
    // A missing pipe is not reported here, because some layouts get their bulk pipes later or need
    // none.
    return ext->BulkInPipe.PipeHandle && ext->BulkInPipe.MaximumPacketSize == 0;
}

}  // namespace

// Returns the first match. The walk stops at a descriptor shorter than two bytes or running past
// length, so what follows a malformed one is not found. Three bytes are needed before the subtype
// can be compared.
PUSB_COMMON_DESCRIPTOR FindClassDescriptor(PVOID start, ULONG length, UCHAR type, UCHAR subtype)
{
    PUCHAR p = Bytes(start);
    for (ULONG off = 0; off + 2 <= length && p[off] >= 2 && off + p[off] <= length; off += p[off]) {
        if (p[off + 1] == type && p[off] >= 3 && p[off + 2] == subtype)
            return reinterpret_cast<PUSB_COMMON_DESCRIPTOR>(p + off);
    }
    return nullptr;
}

// Blocks until the request is finished, so it must be called at PASSIVE_LEVEL. The URB stays with
// the caller, who reads the results from it and frees it; the I/O manager frees the IRP.
NTSTATUS SubmitUrb(PDEVICE_OBJECT device, PURB urb)
{
    UsbCableExtension* ext = CableExtension(device);
    KEVENT done;
    IO_STATUS_BLOCK ioStatus{};
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    PIRP irp = IoBuildDeviceIoControlRequest(IOCTL_INTERNAL_USB_SUBMIT_URB, ext->LowerDeviceObject, nullptr, 0,
                                             nullptr, 0, TRUE, &done, &ioStatus);
    if (!irp)
        return STATUS_INSUFFICIENT_RESOURCES;
    IoGetNextIrpStackLocation(irp)->Parameters.Others.Argument1 = urb;
    NTSTATUS status = IoCallDriver(ext->LowerDeviceObject, irp);
    if (status == STATUS_PENDING) {
        // The event and status block live on this stack and are written on completion, so the wait
        // has no timeout: returning early would leave the request pointing at a dead frame.
        KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
        status = ioStatus.Status;
    }
    return status;
}

// Reads the descriptor, checks it and hands it to SelectInterfaces. On success the extension owns
// the buffer; on any failure it is freed and ConfigurationDescriptor is not left pointing at it.
NTSTATUS ConfigureDevice(PDEVICE_OBJECT device, UCHAR configurationIndex)
{
    UsbCableExtension* ext = CableExtension(device);
    constexpr USHORT urbSize = sizeof(_URB_CONTROL_DESCRIPTOR_REQUEST);
    auto* urb = static_cast<PURB>(ExAllocatePoolWithTag(NonPagedPool, urbSize, CABLE_POOL_TAG));
    if (!urb)
        return STATUS_INSUFFICIENT_RESOURCES;

    ULONG size = CABLE_CONFIG_BUFFER_SIZE;
    auto* config = static_cast<PUSB_CONFIGURATION_DESCRIPTOR>(ExAllocatePoolWithTag(NonPagedPool, size, CABLE_POOL_TAG));
    NTSTATUS status = STATUS_INSUFFICIENT_RESOURCES;
    ULONG received = 0;
    if (config) {
        UsbBuildGetDescriptorRequest(urb, urbSize, USB_CONFIGURATION_DESCRIPTOR_TYPE, configurationIndex, 0, config,
                                     nullptr, size, nullptr);
        status = SubmitUrb(device, urb);
        received = urb->UrbControlDescriptorRequest.TransferBufferLength;
        // wTotalLength occupies bytes 2 and 3, so it means something only once four bytes have
        // arrived. A configuration larger than the first buffer is read again in full into one of
        // the size it states.
        if (NT_SUCCESS(status) && received >= 4 && config->wTotalLength > size) {
            size = config->wTotalLength;
            ExFreePool(config);
            config = static_cast<PUSB_CONFIGURATION_DESCRIPTOR>(ExAllocatePoolWithTag(NonPagedPool, size, CABLE_POOL_TAG));
            if (!config) {
                status = STATUS_INSUFFICIENT_RESOURCES;
            } else {
                UsbBuildGetDescriptorRequest(urb, urbSize, USB_CONFIGURATION_DESCRIPTOR_TYPE, configurationIndex, 0,
                                             config, nullptr, size, nullptr);
                status = SubmitUrb(device, urb);
                // Has to be taken again, because the check below compares the second answer with
                // the bytes that really came.
                received = urb->UrbControlDescriptorRequest.TransferBufferLength;
            }
        }
    }
    ExFreePool(urb);

    // Every later walk is bounded by wTotalLength, so it must lie within the bytes received.
    if (NT_SUCCESS(status) &&
        (received < sizeof(USB_CONFIGURATION_DESCRIPTOR) || config->wTotalLength < sizeof(USB_CONFIGURATION_DESCRIPTOR) ||
         config->wTotalLength > received || config->bDescriptorType != USB_CONFIGURATION_DESCRIPTOR_TYPE))
        status = STATUS_INSUFFICIENT_RESOURCES;
    if (!NT_SUCCESS(status)) {
        if (config)
            ExFreePool(config);
        return status;
    }

    ext->ConfigurationDescriptor = config;
    status = SelectInterfaces(device, config);
    if (!NT_SUCCESS(status)) {
        ExFreePool(config);
        ext->ConfigurationDescriptor = nullptr;
    }
    return status;
}

// Chooses the interfaces, selects the configuration with each listed interface at alternate
// setting 0, and copies the wanted pipes into the extension. The fields reset first are those the
// layouts fill in only in part, so values from an earlier selection cannot survive.
NTSTATUS SelectInterfaces(PDEVICE_OBJECT device, PUSB_CONFIGURATION_DESCRIPTOR config)
{
    UsbCableExtension* ext = CableExtension(device);
    ULONG type = ext->FunctionDeviceType;
    ext->DataAlternateSetting = 0;
    ext->DataInterfaceNumber = 0;
    ext->Encapsulated.CommandSize = 0;
    ext->ModeList[0] = 0;

    Choice choice;
    // The standard pair is tried only when the device descriptor itself names the communications
    // class. In other cases, or when no pair fits, FunctionDeviceType decides.
    bool chosen = ext->DeviceDescriptor && ext->DeviceDescriptor->bDeviceClass == CLASS_COMM &&
                  ChooseStandardPair(config, choice);
    if (chosen)
        ext->DataInterfaceNumber = choice.data->bInterfaceNumber;
    else
        chosen = ChooseByLayout(ext, config, (choice = Choice{}));
    if (!chosen || !choice.comm)
        return STATUS_INSUFFICIENT_RESOURCES;

    ULONG count = config->bNumInterfaces;
    // The extra entry holds the null descriptor that ends the list for
    // USBD_CreateConfigurationRequestEx.
    auto* list = static_cast<PUSBD_INTERFACE_LIST_ENTRY>(
        ExAllocatePoolWithTag(NonPagedPool, (count + 1) * sizeof(USBD_INTERFACE_LIST_ENTRY), CABLE_POOL_TAG));
    if (!list)
        return STATUS_INSUFFICIENT_RESOURCES;
    ULONG listed = 0;
    bool commListed = false, dataListed = false;
    // Interface numbers may have gaps, so numbers are tried until as many interfaces are found as
    // the configuration declares.
    for (ULONG number = 0; number < 255 && listed < count; ++number) {
        PUSB_INTERFACE_DESCRIPTOR d = FindInterface(config, static_cast<LONG>(number), 0, -1, -1, -1);
        if (!d)
            continue;
        list[listed].InterfaceDescriptor = d;
        list[listed].Interface = nullptr;
        ++listed;
        commListed = commListed || number == choice.comm->bInterfaceNumber;
        dataListed = dataListed || (choice.data && number == choice.data->bInterfaceNumber);
    }
    list[listed].InterfaceDescriptor = nullptr;
    list[listed].Interface = nullptr;
    // Refused only when neither chosen interface was listed; one of them is enough to go on.
    if (!commListed && !dataListed) {
        ExFreePool(list);
        return STATUS_INSUFFICIENT_RESOURCES;
    }

    PURB urb = USBD_CreateConfigurationRequestEx(config, list);
    if (!urb) {
        ExFreePool(list);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    // The request has filled in the Interface pointers by now. The transfer size must be set
    // before the request is submitted, because the bus driver reads it when it opens the pipes.
    for (ULONG i = 0; i < listed; ++i) {
        PUSBD_INTERFACE_INFORMATION info = list[i].Interface;
        for (ULONG p = 0; p < info->NumberOfPipes && p < USBD_MAX_PIPES; ++p)
            info->Pipes[p].MaximumTransferSize = ext->MaximumTransferSize;
    }
    NTSTATUS status = SubmitUrb(device, urb);

    // Cleared whether or not the request succeeded, since handles from an earlier configuration
    // are no longer valid.
    RtlZeroMemory(&ext->InterruptInPipe, sizeof ext->InterruptInPipe);
    ClearPipes(ext);
    if (NT_SUCCESS(status)) {
        ext->ConfigurationHandle = urb->UrbSelectConfiguration.ConfigurationHandle;
        for (ULONG i = 0; i < listed; ++i) {
            const USBD_INTERFACE_INFORMATION& info = *list[i].Interface;
            if (info.InterfaceNumber == choice.comm->bInterfaceNumber) {
                for (ULONG p = 0; p < info.NumberOfPipes && p < USBD_MAX_PIPES; ++p) {
                    if (info.Pipes[p].PipeType == UsbdPipeTypeInterrupt &&
                        USB_ENDPOINT_DIRECTION_IN(info.Pipes[p].EndpointAddress))
                        ext->InterruptInPipe = info.Pipes[p];
                }
            }
            // Data interface if it was listed, else the communication interface. dataListed is
            // true only when choice.data is set, so the pointer may be followed.
            UCHAR bulkSource = dataListed ? choice.data->bInterfaceNumber : choice.comm->bInterfaceNumber;
            if (info.InterfaceNumber == bulkSource)
                TakeBulkPipes(ext, info);
        }

        // Bulk pipes are not demanded yet when an alternate setting other than 0 was recorded:
        // they appear only after SelectAlternateSetting. Type 0x410 with setting 1 therefore
        // passes without them, while type 0x101 must have both.
        bool needBulk = ChannelKind(type) != 2 && ext->DataAlternateSetting == 0;
        // These two types are left out of the packet size check, so an odd bulk IN pipe does not
        // make them fail.
        bool receiveOnBulk = type != 0x420 && type != 0x121;
        if ((LayoutBits(type) == 1 && !ext->InterruptInPipe.PipeHandle) ||
            (needBulk && (!ext->BulkOutPipe.PipeHandle || !ext->BulkInPipe.PipeHandle)) ||
            (receiveOnBulk && BulkInUnusable(ext))) {
            // No partial set of pipes is left behind, so a pipe handle in the extension means that
            // the selection was accepted.
            RtlZeroMemory(&ext->InterruptInPipe, sizeof ext->InterruptInPipe);
            ClearPipes(ext);
            status = STATUS_INSUFFICIENT_RESOURCES;
        }
    }
    if (NT_SUCCESS(status)) {
        SetReceiveLength(ext);
        ext->CommInterfaceNumber = choice.comm->bInterfaceNumber;
        ext->acmCaps = choice.acmCaps;
        // The events start unsignalled and are set up only after a successful selection. An event
        // must not be initialised again while something waits on it, so no transfer may be running
        // when this function is called.
        KeInitializeEvent(&ext->VendorResponseEvent, NotificationEvent, FALSE);
        KeInitializeEvent(&ext->Interrupt.IdleEvent, NotificationEvent, FALSE);
        KeInitializeEvent(&ext->Transmit.IdleEvent, NotificationEvent, FALSE);
        KeInitializeEvent(&ext->Receive.IdleEvent, NotificationEvent, FALSE);
    }
    // The pipe data was copied by value, which matters because the Interface pointers in the list
    // refer to memory inside this request.
    ExFreePool(urb);
    ExFreePool(list);
    return status;
}

// Needs a configuration already selected by ConfigureDevice, whose stored descriptor and handle it
// uses. It replaces the two bulk pipes and the receive length and leaves the interrupt pipe alone.
NTSTATUS SelectAlternateSetting(PDEVICE_OBJECT device, UCHAR interfaceNumber, UCHAR alternateSetting)
{
    UsbCableExtension* ext = CableExtension(device);
    PUSB_INTERFACE_DESCRIPTOR iface =
        ext->ConfigurationDescriptor
            ? FindInterface(ext->ConfigurationDescriptor, interfaceNumber, alternateSetting, -1, -1, -1)
            : nullptr;
    if (!iface)
        return STATUS_INVALID_PARAMETER;
    // The loop below writes one Pipes entry per endpoint into a request of fixed size, so more
    // endpoints than USBD_MAX_PIPES would run past it.
    if (iface->bNumEndpoints > USBD_MAX_PIPES)
        return STATUS_INSUFFICIENT_RESOURCES;

    constexpr USHORT urbSize = GET_SELECT_INTERFACE_REQUEST_SIZE();
    auto* urb = static_cast<PURB>(ExAllocatePoolWithTag(NonPagedPool, urbSize, CABLE_POOL_TAG));
    if (!urb)
        return STATUS_INSUFFICIENT_RESOURCES;
    RtlZeroMemory(urb, urbSize);
    auto& request = urb->UrbSelectInterface;
    request.Hdr.Length = urbSize;
    request.Hdr.Function = URB_FUNCTION_SELECT_INTERFACE;
    request.ConfigurationHandle = ext->ConfigurationHandle;
    request.Interface.Length = sizeof(USBD_INTERFACE_INFORMATION);
    request.Interface.InterfaceNumber = interfaceNumber;
    request.Interface.AlternateSetting = alternateSetting;
    request.Interface.NumberOfPipes = iface->bNumEndpoints;
    for (ULONG p = 0; p < request.Interface.NumberOfPipes; ++p)
        request.Interface.Pipes[p].MaximumTransferSize = ext->MaximumTransferSize;

    NTSTATUS status = SubmitUrb(device, urb);
    // Selecting a setting closes the interface's old pipes, so their handles are dropped first.
    // After a failed request both bulk pipes stay empty, and the caller must not transfer on them.
    ClearPipes(ext);
    if (NT_SUCCESS(status)) {
        TakeBulkPipes(ext, request.Interface);
        if (BulkInUnusable(ext)) {
            ClearPipes(ext);
            status = STATUS_INSUFFICIENT_RESOURCES;
        } else {
            // The packet size can differ between settings, so the length is worked out again from
            // the new pipe. A setting without a bulk IN pipe succeeds and gives length 0.
            SetReceiveLength(ext);
        }
    }
    ExFreePool(urb);
    return status;
}
