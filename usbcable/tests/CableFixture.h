#pragma once
// A loaded driver on the simulated kernel, with helpers to plug cables and inspect devices.

#include "usbcable/UsbCable.h"
#include "wdm/PnpManager.h"
#include "wdm/SimCables.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the build of the driver under test must show (tests/Expect<name>.cpp, one per build).
extern const std::u16string kNamePrefix;
extern const UCHAR kPortKind;

constexpr LONGLONG kMillisecond = 10000;  // 100 ns units

struct CableSettings {
    std::optional<ULONG> functionDeviceType;
    std::optional<ULONG> maxReqSize;
};

// Loads the driver, registers the pending-count rule and checks every rule when a test ends.
class CableTest : public ::testing::Test {
public:
    static std::u16string NameOf(PDEVICE_OBJECT fdo);

protected:
    CableTest();
    void TearDown() override;

    wdm::SimUsbDevice& Plug(const wdm::cables::Cable& cable, const CableSettings& settings = {});
    // AddDevice for the cable; the device object on top of its stack, or null on failure.
    PDEVICE_OBJECT Add(wdm::SimUsbDevice& bus, NTSTATUS* status = nullptr);
    NTSTATUS Remove(wdm::SimUsbDevice& bus);
    // What the start reads before configuring: the 18-byte device descriptor.
    NTSTATUS LoadDeviceDescriptor(PDEVICE_OBJECT fdo);
    static UsbCableExtension* Ext(PDEVICE_OBJECT fdo) { return CableExtension(fdo); }
    // Rules kept and nothing left in the pool or the handle table.
    void ExpectClean();
    // Every block the driver took so far: non-paged with the tag "Jfun", or paged for the texts
    // of the child device node (registry values and the driver key name, tagged "Wdm ").
    void ExpectPoolsAndTags();

    wdm::Kernel kernel;
    std::unique_ptr<wdm::PnpManager> pnp;
    std::vector<std::unique_ptr<wdm::SimUsbDevice>> buses;
    bool expectViolations = false;
};

// Adds the pending-count rule for every device of the driver.
void AddPendingCountRule(wdm::Kernel& kernel, PDRIVER_OBJECT driver);
std::string Narrow(const std::u16string& s);
// A pool tag as its four characters.
std::string TagText(ULONG tag);
