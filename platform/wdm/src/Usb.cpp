// Request-block builders and the bounded descriptor parsers.

#include "KernelImpl.h"
#include "wdm/Usb.h"

#include <cstring>

namespace {

constexpr ULONG kUsbdTag = MakePoolTag("USBD");

// Next descriptor after p, or null when p is not a whole descriptor inside [p, end).
const UCHAR* Whole(const UCHAR* p, const UCHAR* end)
{
    // Both header bytes must lie inside the range before either is read.
    if (p >= end || end - p < 2)
        return nullptr;
    // A length of 0 would keep the callers' loops on the same spot forever. A nine-byte descriptor
    // with eight bytes left is refused as well.
    if (p[0] < 2 || p[0] > end - p)
        return nullptr;
    // This is p itself; the callers step on by p[0].
    return p;
}

}  // namespace

// length is the size of the request block, not of the transfer buffer, and must cover every field
// set here. The unnamed MDL and linked request are ignored.
void UsbBuildGetDescriptorRequest(PURB urb, USHORT length, UCHAR descriptorType, UCHAR index, USHORT languageId,
                                  PVOID transferBuffer, PVOID, ULONG transferBufferLength, PURB)
{
    std::memset(urb, 0, length);
    auto& r = urb->UrbControlDescriptorRequest;
    r.Hdr.Length = length;
    r.Hdr.Function = URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE;
    r.TransferBufferLength = transferBufferLength;
    r.TransferBuffer = transferBuffer;
    r.Index = index;
    r.DescriptorType = descriptorType;
    r.LanguageId = languageId;
}

// Only the pointer to config is stored, so the descriptor must stay valid until the request has
// completed. The interface list is left empty for the caller to fill.
void UsbBuildSelectConfigurationRequest(PURB urb, USHORT length, PUSB_CONFIGURATION_DESCRIPTOR config)
{
    std::memset(urb, 0, length);
    urb->UrbSelectConfiguration.Hdr.Length = length;
    urb->UrbSelectConfiguration.Hdr.Function = URB_FUNCTION_SELECT_CONFIGURATION;
    urb->UrbSelectConfiguration.ConfigurationDescriptor = config;
}

void UsbBuildInterruptOrBulkTransferRequest(PURB urb, USHORT length, USBD_PIPE_HANDLE pipe, PVOID buffer, PVOID,
                                            ULONG bufferLength, ULONG flags, PURB)
{
    std::memset(urb, 0, length);
    auto& r = urb->UrbBulkOrInterruptTransfer;
    r.Hdr.Length = length;
    r.Hdr.Function = URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER;
    r.PipeHandle = pipe;
    r.TransferFlags = flags;
    r.TransferBufferLength = bufferLength;
    r.TransferBuffer = buffer;
}

// function selects vendor or class and the recipient, while the direction travels in flags;
// neither is checked against the other.
void UsbBuildVendorRequest(PURB urb, USHORT function, USHORT length, ULONG flags, UCHAR reservedBits, UCHAR request,
                           USHORT value, USHORT index, PVOID buffer, PVOID, ULONG bufferLength, PURB)
{
    std::memset(urb, 0, length);
    auto& r = urb->UrbControlVendorClassRequest;
    r.Hdr.Length = length;
    r.Hdr.Function = function;
    r.TransferFlags = flags;
    r.TransferBufferLength = bufferLength;
    r.TransferBuffer = buffer;
    r.RequestTypeReservedBits = reservedBits;
    r.Request = request;
    r.Value = value;
    r.Index = index;
}

// The search includes startPosition itself, so to find the next match a caller must pass the
// address after the last one. It ends at the first malformed descriptor, even if whole ones
// follow.
PUSB_COMMON_DESCRIPTOR USBD_ParseDescriptors(PVOID buffer, ULONG totalLength, PVOID startPosition,
                                             LONG descriptorType)
{
    auto* begin = static_cast<const UCHAR*>(buffer);
    const UCHAR* end = begin + totalLength;
    auto* p = static_cast<const UCHAR*>(startPosition);
    if (p < begin)
        return nullptr;
    for (; Whole(p, end); p += p[0]) {
        if (p[1] == descriptorType)
            return reinterpret_cast<PUSB_COMMON_DESCRIPTOR>(const_cast<UCHAR*>(p));
    }
    return nullptr;
}

PUSB_INTERFACE_DESCRIPTOR USBD_ParseConfigurationDescriptorEx(PUSB_CONFIGURATION_DESCRIPTOR config,
                                                              PVOID startPosition, LONG interfaceNumber,
                                                              LONG alternateSetting, LONG interfaceClass,
                                                              LONG interfaceSubClass, LONG interfaceProtocol)
{
    auto* begin = reinterpret_cast<const UCHAR*>(config);
    // The end comes from the descriptor's own total length, so the caller's buffer must really
    // hold that many bytes.
    const UCHAR* end = begin + config->wTotalLength;
    auto* p = static_cast<const UCHAR*>(startPosition);
    if (p < begin)
        return nullptr;
    for (; Whole(p, end); p += p[0]) {
        // An interface descriptor too short for its fields is stepped over, not read; continue
        // still advances by its length.
        if (p[1] != USB_INTERFACE_DESCRIPTOR_TYPE || p[0] < sizeof(USB_INTERFACE_DESCRIPTOR))
            continue;
        auto* d = reinterpret_cast<PUSB_INTERFACE_DESCRIPTOR>(const_cast<UCHAR*>(p));
        // The wanted value is a LONG so that -1, meaning any, stays distinct from a real 0xFF such
        // as the vendor class.
        auto match = [](LONG want, UCHAR have) { return want == -1 || want == have; };
        if (match(interfaceNumber, d->bInterfaceNumber) && match(alternateSetting, d->bAlternateSetting) &&
            match(interfaceClass, d->bInterfaceClass) && match(interfaceSubClass, d->bInterfaceSubClass) &&
            match(interfaceProtocol, d->bInterfaceProtocol))
            return d;
    }
    return nullptr;
}

// Puts the request and one information block per list entry into a single allocation. The list
// ends at a null InterfaceDescriptor. Each entry's Interface is set to point into that allocation,
// so what is needed from it must be copied before the caller frees the request.
PURB USBD_CreateConfigurationRequestEx(PUSB_CONFIGURATION_DESCRIPTOR config, PUSBD_INTERFACE_LIST_ENTRY list)
{
    ULONG count = 0;
    for (auto* e = list; e->InterfaceDescriptor; ++e) {
        // The Pipes array has a fixed size, so a larger endpoint count would run past it. Refusing
        // here comes before the allocation, with nothing to release.
        if (e->InterfaceDescriptor->bNumEndpoints > USBD_MAX_PIPES)
            return nullptr;
        ++count;
    }
    SIZE_T bytes = sizeof(URB) + count * sizeof(USBD_INTERFACE_INFORMATION);
    // The USB library's own block: counted and freed by the driver, but not the driver's allocation.
    auto* urb = static_cast<PURB>(wdm::K().Allocate(NonPagedPool, bytes, kUsbdTag, true));
    if (!urb)
        return nullptr;
    std::memset(urb, 0, bytes);
    // This clears the whole URB again, so it has to come before the interface count and pointer
    // are set.
    UsbBuildSelectConfigurationRequest(urb, sizeof(URB), config);
    auto* interfaces = reinterpret_cast<PUSBD_INTERFACE_INFORMATION>(urb + 1);
    urb->UrbSelectConfiguration.NumberOfInterfaces = count;
    urb->UrbSelectConfiguration.Interfaces = interfaces;
    for (ULONG i = 0; i < count; ++i) {
        PUSB_INTERFACE_DESCRIPTOR d = list[i].InterfaceDescriptor;
        auto& info = interfaces[i];
        info.Length = sizeof(USBD_INTERFACE_INFORMATION);
        info.InterfaceNumber = d->bInterfaceNumber;
        info.AlternateSetting = d->bAlternateSetting;
        info.NumberOfPipes = d->bNumEndpoints;
        // Only the transfer limit is preset; the other pipe fields stay zero until the
        // configuration is selected.
        for (ULONG p = 0; p < info.NumberOfPipes; ++p)
            info.Pipes[p].MaximumTransferSize = 4096;
        list[i].Interface = &info;
    }
    return urb;
}
