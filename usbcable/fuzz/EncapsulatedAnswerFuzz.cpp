// The command channel's answer of any bytes and length, fetched after a response-available
// notification and handed to the client. The first two input bytes are the notification's wIndex.

#include "FuzzCable.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 2 + 2 * CABLE_ENCAPSULATED_MAX)
        return 0;
    USHORT index = static_cast<USHORT>(data[0] | data[1] << 8);
    std::vector<UCHAR> answer(data + 2, data + size);
    wdm::Kernel kernel;
    {
        fuzz_cable::StartedPort port(wdm::cables::CommandChannel({2}), 0x121);
        port.Cable().commandAnswer = [&](const std::vector<UCHAR>&) { return answer; };
        // A command, so that the cable holds its answer.
        UCHAR command = 'A';
        ControlRequest send{URB_FUNCTION_CLASS_INTERFACE, 0x00, 0, 0, 1, &command, FALSE};
        if (!NT_SUCCESS(SendControlRequest(port.ext, &send)))
            fuzz_cable::Fail("command not sent");
        KIRQL old;
        KeRaiseIrql(DISPATCH_LEVEL, &old);  // as in the interrupt completion
        std::vector<UCHAR> notification = wdm::cables::ResponseAvailableNotification(index);
        HandleNotification(port.ext, notification.data(), static_cast<ULONG>(notification.size()));
        KeLowerIrql(old);
        kernel.RunUntilIdle();
        size_t expected = std::min<size_t>(answer.size(), CABLE_ENCAPSULATED_MAX);
        if (port.received != std::vector<UCHAR>(answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(expected)))
            fuzz_cable::Fail("the client did not get the answer's first bytes");
        if (port.ext->PendingCount != 1)
            fuzz_cable::Fail("pending count " + std::to_string(port.ext->PendingCount) + " after the answer");
    }
    fuzz_cable::CheckRules(kernel);
    return 0;
}
