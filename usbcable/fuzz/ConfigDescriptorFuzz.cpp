// A cable whose configuration descriptor set is the input, configured by the driver as its start
// does it for each interface layout. The first input byte picks the layout, the second the
// device class; the device is removed afterwards and nothing may be left behind.

#include "usbcable/UsbCable.h"
#include "wdm/PnpManager.h"
#include "wdm/SimBus.h"

#include <cstdlib>
#include <cstdio>
#include <vector>

namespace {

constexpr ULONG kTypes[] = {0, 0x200, 0x212, 0x220, 0x410, 0x8FE, 0x420, 0x101, 0x111, 0x121, 0x801, 0x300};

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    ULONG type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
    UCHAR deviceClass = (data[1] & 1) ? 2 : 0;
    std::vector<UCHAR> config(data + 2, data + size);

    wdm::Kernel kernel;
    {
        wdm::PnpManager pnp(DriverEntry, u"brnwucam");
        wdm::SimUsbDevice bus(wdm::MakeDeviceDescriptor(deviceClass, 0x1234, 0x5678), {config});
        kernel.CreateDriverKey(bus.Pdo()).SubKey(u"Parameters").SetDword(u"FunctionDeviceType", type);
        if (!NT_SUCCESS(pnp.AddDevice(bus.Pdo())))
            Fail("add-device failed");
        PDEVICE_OBJECT fdo = IoGetAttachedDevice(bus.Pdo());
        UsbCableExtension* ext = CableExtension(fdo);
        auto* desc = static_cast<PUSB_DEVICE_DESCRIPTOR>(
            ExAllocatePoolWithTag(NonPagedPool, sizeof(USB_DEVICE_DESCRIPTOR), CABLE_POOL_TAG));
        URB urb;
        UsbBuildGetDescriptorRequest(&urb, sizeof(_URB_CONTROL_DESCRIPTOR_REQUEST), USB_DEVICE_DESCRIPTOR_TYPE, 0, 0,
                                     desc, nullptr, sizeof *desc, nullptr);
        if (!NT_SUCCESS(SubmitUrb(fdo, &urb)))
            Fail("device descriptor not read");
        ext->DeviceDescriptor = desc;
        if (NT_SUCCESS(ConfigureDevice(fdo, 0)) && ext->DataAlternateSetting)
            SelectAlternateSetting(fdo, ext->DataInterfaceNumber, ext->DataAlternateSetting);
        pnp.SendPnp(bus.Pdo(), IRP_MN_REMOVE_DEVICE);
    }
    if (!kernel.Violations().empty())
        Fail("rule broken: " + kernel.Violations().front());
    if (!kernel.Leaks().empty())
        Fail("left behind: " + kernel.Leaks().front());
    return 0;
}
