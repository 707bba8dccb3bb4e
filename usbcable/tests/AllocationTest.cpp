// The n-th allocation fails, for every n the flow reaches: nothing leaks and no rule breaks.

#include "CableFixture.h"

namespace {

namespace cables = wdm::cables;

// The cast to unsigned and the padding to eight digits print a status as its raw bits, so an error
// such as STATUS_INSUFFICIENT_RESOURCES reads 0xC000009A. The clean-run check relies on that 0xC
// prefix.
std::string Hex(NTSTATUS status)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(status));
    return buf;
}

wdm::cables::Cable LongConfig()
{
    wdm::ConfigBuilder b;
    b.Interface(0, 0, 0xFF, 0, 0).Endpoint(0x01, USB_ENDPOINT_TYPE_BULK, 64).Endpoint(0x82, USB_ENDPOINT_TYPE_BULK, 64);
    // Forty blocks of 16 bytes put 640 extra bytes into the configuration besides the interface
    // and its two endpoints.
    for (int i = 0; i < 40; ++i)
        b.Raw(std::vector<UCHAR>(16, 0x41));
    return {wdm::MakeDeviceDescriptor(0, cables::kVendorId, cables::kProductId), b.Build()};
}

struct Flow {
    const char* what;
    // A plain function pointer, so the table's lambdas must stay without captures. Each run calls
    // it again for a fresh cable.
    cables::Cable (*cable)();
    ULONG type;
    bool alternate;  // also select the data alternate setting
};

const Flow kFlows[] = {
    {"cdc_acm", [] { return cables::CdcAcm(); }, 0, false},
    {"long_configuration", LongConfig, 0x200, false},
    {"data_alternate", [] { return cables::WithDataAlternate(0x0B); }, 0x410, true},
    {"vendor_mode", [] { return cables::VendorMode({1}); }, 0x101, false},
};

struct Outcome {
    // False when the flow finished before reaching the n-th allocation, which is how the caller
    // finds the end of its search.
    bool injected;
    std::string steps;
};

// One run of add, read, configure and remove with the n-th counted allocation failing.
Outcome RunWithFailure(const Flow& flow, bool deferred, ULONG n)
{
    // Declared first and so destroyed last, after the bus and the driver that live on it. A new
    // kernel per run also keeps violations and leaks of one n out of the next.
    wdm::Kernel kernel;
    wdm::PnpManager pnp(DriverEntry, u"brnwucam");
    AddPendingCountRule(kernel, pnp.Driver());
    cables::Cable cable = flow.cable();
    wdm::SimUsbDevice bus(cable.device, {cable.config});
    kernel.CreateDriverKey(bus.Pdo()).SubKey(u"Parameters").SetDword(u"FunctionDeviceType", flow.type);
    bus.SetDeferredCompletion(deferred);

    // Armed only after the driver is loaded and the registry is filled, so the failure cannot hit
    // that setup.
    kernel.FailAllocation(n);
    std::string steps;
    NTSTATUS status = pnp.AddDevice(bus.Pdo());
    steps += "add " + Hex(status);
    if (NT_SUCCESS(status)) {
        PDEVICE_OBJECT fdo = IoGetAttachedDevice(bus.Pdo());
        UsbCableExtension* ext = CableExtension(fdo);
        auto* desc = static_cast<PUSB_DEVICE_DESCRIPTOR>(
            ExAllocatePoolWithTag(NonPagedPool, sizeof(USB_DEVICE_DESCRIPTOR), CABLE_POOL_TAG));
        // A failed allocation skips the read and leaves the extension without a descriptor; the
        // flow then goes straight to removal.
        if (desc) {
            URB urb;
            UsbBuildGetDescriptorRequest(&urb, sizeof(_URB_CONTROL_DESCRIPTOR_REQUEST), USB_DEVICE_DESCRIPTOR_TYPE, 0,
                                         0, desc, nullptr, sizeof *desc, nullptr);
            status = SubmitUrb(fdo, &urb);
            // On success the extension takes the block over, and this function no longer frees it;
            // on failure nobody else holds it.
            if (NT_SUCCESS(status))
                ext->DeviceDescriptor = desc;
            else
                ExFreePool(desc);
            steps += ", descriptor " + Hex(status);
        }
        if (ext->DeviceDescriptor) {
            status = ConfigureDevice(fdo, 0);
            steps += ", configure " + Hex(status);
            // The configuration descriptor must be present exactly when configuring succeeded, so
            // a failure halfway may not leave one behind.
            EXPECT_EQ(ext->ConfigurationDescriptor != nullptr, NT_SUCCESS(status)) << steps;
            if (NT_SUCCESS(status) && flow.alternate) {
                status = SelectAlternateSetting(fdo, ext->DataInterfaceNumber, ext->DataAlternateSetting);
                steps += ", alternate " + Hex(status);
                EXPECT_EQ(ext->BulkInPipe.PipeHandle != nullptr, NT_SUCCESS(status)) << steps;
            }
        }
        // Removal runs with deferral off in both variants.
        bus.SetDeferredCompletion(false);
        status = pnp.SendPnp(bus.Pdo(), IRP_MN_REMOVE_DEVICE);
        steps += ", remove " + Hex(status);
    } else {
        // A failed add is accepted only with this status, and no removal follows, so AddDevice
        // must have undone its own work before the checks below.
        EXPECT_EQ(status, STATUS_INSUFFICIENT_RESOURCES) << steps;
    }
    for (auto& v : kernel.Violations())
        ADD_FAILURE() << "failing allocation " << n << " (" << steps << "): " << v;
    for (auto& l : kernel.Leaks())
        ADD_FAILURE() << "failing allocation " << n << " (" << steps << "): left behind " << l;
    EXPECT_EQ(pnp.Driver()->DeviceObject, nullptr);
    return {kernel.FailureInjected(), steps};
}

class AllocationFailureTest : public ::testing::TestWithParam<std::tuple<Flow, bool>> {};

TEST_P(AllocationFailureTest, EveryAllocationPointCleansUp)
{
    auto [flow, deferred] = GetParam();
    ULONG n = 1;
    std::vector<std::string> seen;
    // If a flow makes 12 allocations, runs 1 to 12 are recorded and run 13 injects nothing and
    // ends the loop. Reaching 200 fails the assertion below.
    for (; n < 200; ++n) {
        Outcome o = RunWithFailure(flow, deferred, n);
        if (!o.injected)
            break;
        seen.push_back(o.steps);
    }
    ASSERT_LT(n, 200u) << "the flow never ran out of allocations to fail";
    // Name buffer, device object, capabilities request, registry reads, descriptor reads, the
    // interface list and the select request at least.
    EXPECT_GE(seen.size(), 7u);
    // The run without a failure succeeds all the way.
    Outcome clean = RunWithFailure(flow, deferred, 0);
    // Looks for an error status in any step. Padding keeps a small value such as 0x0000000C from
    // matching.
    EXPECT_EQ(clean.steps.find("0xC"), std::string::npos) << clean.steps;
}

INSTANTIATE_TEST_SUITE_P(Flows, AllocationFailureTest,
                         ::testing::Combine(::testing::ValuesIn(kFlows), ::testing::Bool()),
                         [](const auto& info) {
                             // Gives names such as cdc_acm_deferred; the suffix keeps the two runs
                             // of one flow distinct.
                             return std::string(std::get<0>(info.param).what) +
                                    (std::get<1>(info.param) ? "_deferred" : "");
                         });

}  // namespace
