/*
 * Sets up the simulated cables that the driver tests share. The constructor loads the driver, Plug
 * creates a bus with its registry settings, and Add puts the driver's device on that bus, so they
 * are called in this order; LoadDeviceDescriptor then works on the device Add returned. Broken
 * rules are reported at teardown, but leaks only where ExpectClean is called.
 */
#include "CableFixture.h"

// Cuts each UTF-16 unit to a char, so only ASCII text comes through intact.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

std::string TagText(ULONG tag)
{
    std::string s;
    // Takes the lowest byte first, the order in memory: 0x6E75664A gives "Jfun".
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((tag >> (8 * i)) & 0xFF);
    return s;
}

void AddPendingCountRule(wdm::Kernel& kernel, PDRIVER_OBJECT driver)
{
    kernel.AddInvariant("pending count never negative", [driver]() -> std::string {
        // Walks the device list afresh at each check, so devices added after registration are
        // covered too.
        for (PDEVICE_OBJECT d = driver->DeviceObject; d; d = d->NextDevice) {
            LONG count = CableExtension(d)->PendingCount;
            if (count < 0)
                return "device " + Narrow(CableTest::NameOf(d)) + " has pending count " + std::to_string(count);
        }
        return {};
    });
}

CableTest::CableTest()
{
    pnp = std::make_unique<wdm::PnpManager>(DriverEntry, u"brnwucam");
    AddPendingCountRule(kernel, pnp->Driver());
}

void CableTest::TearDown()
{
    // A test that breaks a rule on purpose sets this flag to keep teardown from failing it.
    if (!expectViolations) {
        for (auto& v : kernel.Violations())
            ADD_FAILURE() << "rule broken: " << v;
    }
}

wdm::SimUsbDevice& CableTest::Plug(const wdm::cables::Cable& cable, const CableSettings& settings)
{
    // Held by pointer so that the returned reference stays valid when a later Plug makes the
    // vector grow.
    buses.push_back(std::make_unique<wdm::SimUsbDevice>(cable.device, std::vector<std::vector<UCHAR>>{cable.config}));
    wdm::SimUsbDevice& bus = *buses.back();
    wdm::RegistryKey& params = kernel.CreateDriverKey(bus.Pdo()).SubKey(u"Parameters");
    // An unset option writes no value at all, which differs from writing 0.
    if (settings.functionDeviceType)
        params.SetDword(u"FunctionDeviceType", *settings.functionDeviceType);
    if (settings.maxReqSize)
        params.SetDword(u"MaxReqSize", *settings.maxReqSize);
    return bus;
}

PDEVICE_OBJECT CableTest::Add(wdm::SimUsbDevice& bus, NTSTATUS* status)
{
    NTSTATUS s = pnp->AddDevice(bus.Pdo());
    if (status)
        *status = s;
    return NT_SUCCESS(s) ? IoGetAttachedDevice(bus.Pdo()) : nullptr;
}

NTSTATUS CableTest::Remove(wdm::SimUsbDevice& bus) { return pnp->SendPnp(bus.Pdo(), IRP_MN_REMOVE_DEVICE); }

NTSTATUS CableTest::LoadDeviceDescriptor(PDEVICE_OBJECT fdo)
{
    auto* desc = static_cast<PUSB_DEVICE_DESCRIPTOR>(
        ExAllocatePoolWithTag(NonPagedPool, sizeof(USB_DEVICE_DESCRIPTOR), CABLE_POOL_TAG));
    if (!desc)
        return STATUS_INSUFFICIENT_RESOURCES;
    URB urb;
    UsbBuildGetDescriptorRequest(&urb, sizeof(_URB_CONTROL_DESCRIPTOR_REQUEST), USB_DEVICE_DESCRIPTOR_TYPE, 0, 0, desc,
                                 nullptr, sizeof(USB_DEVICE_DESCRIPTOR), nullptr);
    NTSTATUS status = SubmitUrb(fdo, &urb);
    if (!NT_SUCCESS(status)) {
        ExFreePool(desc);
        return status;
    }
    // From here the block belongs to the extension; the failure path above frees it instead.
    Ext(fdo)->DeviceDescriptor = desc;
    return status;
}

std::u16string CableTest::NameOf(PDEVICE_OBJECT fdo)
{
    const UNICODE_STRING& n = CableExtension(fdo)->DeviceName;
    // Length counts bytes, so 32 bytes make 16 characters; no terminator is needed.
    return n.Buffer ? std::u16string(n.Buffer, n.Length / sizeof(WCHAR)) : std::u16string();
}

void CableTest::ExpectClean()
{
    for (auto& v : kernel.Violations())
        ADD_FAILURE() << "rule broken: " << v;
    for (auto& l : kernel.Leaks())
        ADD_FAILURE() << "left behind: " << l;
}

void CableTest::ExpectPoolsAndTags()
{
    for (const auto& b : kernel.DriverAllocations(false)) {
        const std::string tag = TagText(b.tag);
        if (b.type == NonPagedPool) {
            EXPECT_EQ(tag, "Jfun") << "non-paged block of " << b.size << " bytes";
        } else {
            EXPECT_EQ(b.type, PagedPool);
            EXPECT_EQ(tag, "Wdm ") << "paged block of " << b.size << " bytes";
        }
    }
}
