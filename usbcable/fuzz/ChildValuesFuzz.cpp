// The registry values that reach the child node's readers: "ChildID" of the device key, the
// "PortName" of another node and of the child from an earlier start, and the own node's "Driver".
// Input: the four values separated by zero bytes.

#include "FuzzCable.h"
#include "wdm/Cm.h"

#include <cstring>

// Feeds registry values to the driver's child-node creation and checks what comes out. The input
// is split into four fields, which are planted in the device key and the simulated device tree
// before CreateChildDevnode runs, since that call is what reads them. If a child results, its id,
// COM number and written PortName must agree with each other. The pending count and the kernel's
// rules are checked whether or not a child was made.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 2048)
        return 0;
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < size; ++i) {
        // Only the first three zero bytes separate; later ones stay in the last field, so A 0 B 0
        // C 0 D 0 E gives "A", "B", "C" and a fourth field of D, zero, E.
        if (data[i] == 0 && fields.size() < 4)
            fields.emplace_back();
        else
            fields.back() += static_cast<char>(data[i]);
    }
    // Short input leaves the missing fields empty.
    fields.resize(4);
    const std::string& childIdValue = fields[0];
    wdm::Kernel kernel;
    {
        fuzz_cable::StartedPort port(wdm::cables::CdcAcm(), 0x12);
        port.ext->PortOpen = FALSE;
        PDEVICE_OBJECT pdo = port.ext->PhysicalDeviceObject;
        kernel.SetDriverKeyName(pdo, u"Ports\\0000");
        kernel.CreateDeviceKey(pdo).SetString(u"ChildID", std::u16string(childIdValue.begin(), childIdValue.end()));
        DEVNODE other = wdm::DevnodeTree::Add(wdm::DevnodeTree::Root(), "SERENUM\\OTHER\\0");
        wdm::DevnodeTree::SetText(other, "PortName", fields[1]);
        DEVNODE own = wdm::DevnodeTree::Add(wdm::DevnodeTree::Root(), "USB\\VID_0FCE&PID_0802\\0");
        wdm::DevnodeTree::SetText(own, "Driver", fields[3]);
        wdm::DevnodeTree::SetText(own, "DeviceDesc", "USB Serial");
        std::string hardwareId = childIdValue.empty() ? "BRNPORT\\Vid_0fce&Pid_0802&PORT" : childIdValue;
        wdm::DevnodeTree::SetEnumText(hardwareId + "\\0", "PortName", fields[2]);

        CreateChildDevnode(port.ext, pdo);
        if (DEVNODE child = port.ext->ChildDevnode) {
            std::string id = wdm::DevnodeTree::DeviceId(child);
            // The last two characters are the instance suffix, a backslash and 0, which is not
            // part of the hardware id.
            if (id.size() > 259 || !IsValidChildHardwareId(id.data(), id.size() - 2))
                fuzz_cable::Fail("child made with the id " + id);
            if (port.ext->ComNumber > 255)
                fuzz_cable::Fail("COM number " + std::to_string(port.ext->ComNumber));
            // Zero means the child got no COM number, so there is no PortName to compare.
            if (port.ext->ComNumber) {
                const wdm::RegistryKey::Value* written = wdm::DevnodeTree::Value(child, "PortName");
                std::string expected = "COM" + std::to_string(port.ext->ComNumber);
                if (!written || std::string(written->data.begin(), written->data.end()) != expected)
                    fuzz_cable::Fail("PortName not written as " + expected);
            }
        }
        // The one remaining count is the device's own; a higher one would be a reference that
        // child creation never gave back.
        if (port.ext->PendingCount != 1)
            fuzz_cable::Fail("pending count " + std::to_string(port.ext->PendingCount));
    }
    fuzz_cable::CheckRules(kernel);
    return 0;
}
