// Feeds arbitrary configuration descriptor sets to the stand-in's parsers and to the simulated
// device's configuration answer.

#include "wdm/SimBus.h"

#include <vector>

// Input shorter than a configuration header or longer than 4096 bytes is skipped. The rest is
// walked interface by interface, then sent as a select-configuration request to a simulated device
// that holds the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < sizeof(USB_CONFIGURATION_DESCRIPTOR) || size > 4096)
        return 0;
    std::vector<UCHAR> bytes(data, data + size);
    auto* config = reinterpret_cast<PUSB_CONFIGURATION_DESCRIPTOR>(bytes.data());
    // The length field comes from the input and bounds the parsers, so it is cut to the real
    // buffer: 9 bytes claiming 65535 become 9.
    if (config->wTotalLength > size)
        config->wTotalLength = static_cast<USHORT>(size);
    wdm::Kernel kernel;
    std::vector<USBD_INTERFACE_LIST_ENTRY> list;
    PVOID from = config;
    while (PUSB_INTERFACE_DESCRIPTOR d = USBD_ParseConfigurationDescriptorEx(config, from, -1, -1, -1, -1, -1)) {
        if (list.size() < 32)
            list.push_back({d, nullptr});
        USBD_ParseDescriptors(config, config->wTotalLength, d, USB_ENDPOINT_DESCRIPTOR_TYPE);
        from = reinterpret_cast<UCHAR*>(d) + d->bLength;
    }
    // The request builder finds the end of the list by a null interface descriptor.
    list.push_back({nullptr, nullptr});
    PURB urb = USBD_CreateConfigurationRequestEx(config, list.data());
    if (!urb)
        return 0;
    wdm::SimUsbDevice bus(wdm::MakeDeviceDescriptor(0, 1, 2), {bytes});
    KEVENT done;
    IO_STATUS_BLOCK iosb{};
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    PIRP irp = IoBuildDeviceIoControlRequest(IOCTL_INTERNAL_USB_SUBMIT_URB, bus.Pdo(), nullptr, 0, nullptr, 0, TRUE,
                                             &done, &iosb);
    // The URB travels in the stack location of the driver about to be called, so it must be set
    // before IoCallDriver.
    IoGetNextIrpStackLocation(irp)->Parameters.Others.Argument1 = urb;
    IoCallDriver(bus.Pdo(), irp);
    ExFreePool(urb);
    return 0;
}
