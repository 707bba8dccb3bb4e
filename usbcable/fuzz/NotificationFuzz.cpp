// One interrupt-pipe notification of any bytes and length, read as the interrupt completion reads
// it. The first input byte picks the interface layout; the rest is the notification, in a buffer
// of exactly its length so that a read past it is caught.

#include "FuzzCable.h"

namespace {

struct Layout {
    ULONG type;
    wdm::cables::Cable (*cable)();
};

const Layout kLayouts[] = {
    {0, [] { return wdm::cables::CdcAcm(); }},
    {0x801, wdm::cables::VendorProtocol4},
    {0x420, [] { return wdm::cables::DeviceManagement(64); }},
    {0x101, [] { return wdm::cables::VendorMode({1}); }},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 + CABLE_INTERRUPT_BUFFER_SIZE)
        return 0;
    const Layout& layout = kLayouts[data[0] % (sizeof kLayouts / sizeof kLayouts[0])];
    std::vector<UCHAR> notification(data + 1, data + size);
    wdm::Kernel kernel;
    {
        fuzz_cable::StartedPort port(layout.cable(), layout.type);
        port.Cable().commandAnswer = [](const std::vector<UCHAR>& c) { return c; };
        auto exact = std::make_unique<UCHAR[]>(notification.size());
        std::copy(notification.begin(), notification.end(), exact.get());
        KIRQL old;
        KeRaiseIrql(DISPATCH_LEVEL, &old);  // as in the completion routine
        HandleNotification(port.ext, exact.get(), static_cast<ULONG>(notification.size()));
        KeLowerIrql(old);
        kernel.RunUntilIdle();
        if (port.ext->PendingCount != 1)
            fuzz_cable::Fail("pending count " + std::to_string(port.ext->PendingCount) + " after the notification");
    }
    fuzz_cable::CheckRules(kernel);
    return 0;
}
