// Interface choice by layout, pipes and sizes, bad descriptor sets and alternate settings.

#include "CableFixture.h"

namespace {

using wdm::cables::Cable;
namespace cables = wdm::cables;

// The bus pointer is borrowed from the fixture, whose list of buses RemoveAll walks, so a test
// must not use it or the device object after that call.
struct Configured {
    NTSTATUS status;
    PDEVICE_OBJECT fdo;
    wdm::SimUsbDevice* bus;
};

class ConfigTest : public CableTest {
protected:
    // The device descriptor is loaded before the configuration, the order the other tests here
    // keep as well. Deferred completion is switched on before the device is added, so it holds for
    // the requests from the first one on.
    Configured Configure(const Cable& cable, ULONG type, ULONG maxReq = 1, bool deferred = false)
    {
        auto& bus = Plug(cable, {type, maxReq});
        bus.SetDeferredCompletion(deferred);
        PDEVICE_OBJECT fdo = Add(bus);
        EXPECT_NE(fdo, nullptr);
        EXPECT_EQ(LoadDeviceDescriptor(fdo), STATUS_SUCCESS);
        // Only this last status goes back unchecked, because many cases expect it to fail; a
        // failure in the steps before it is reported here.
        return {ConfigureDevice(fdo, 0), fdo, &bus};
    }
    // Tests end with this call after failures as well as successes, so the clean check also covers
    // what a failed configuration left behind.
    void RemoveAll()
    {
        for (auto& b : buses) {
            // Removal runs with requests completing at once, whatever mode the test body used.
            b->SetDeferredCompletion(false);
            // A bus with nothing attached above its device object has no stack to take down and is
            // passed over.
            if (b->Pdo()->AttachedDevice)
                Remove(*b);
        }
        ExpectClean();
    }
};

// --- one table over every layout -----------------------------------------------------------------

struct LayoutCase {
    const char* what;
    Cable (*cable)();
    ULONG type;
    ULONG maxReq;
    NTSTATUS status;
    // expected on success
    UCHAR comm = 0;
    UCHAR acmCaps = 0;
    UCHAR bulkOut = 0, bulkIn = 0, interruptIn = 0;  // endpoint addresses, 0 for none
    // The size comes from the device management descriptor: 512 stays 512, 0 becomes 256 and 4096
    // is capped at 2048. Without that descriptor it is 0, and of two descriptors the last one
    // counts.
    ULONG command = 0;                              // encapsulated command size
    UCHAR dataInterface = 0, dataAlternate = 0;
    // The length byte counts itself, so the three modes 3, 1 and 2 give 4, and 0 means that the
    // layout has no mode list.
    UCHAR modeListLength = 0, wantedMode = 0;
    // This is the bulk IN packet size times maxReq, capped at 4096: 64 times 4 gives 256, while 64
    // times 100 would be 6400 and gives 4096. It is 0 without a bulk IN pipe.
    ULONG receive = 0;
};

constexpr NTSTATUS kOk = STATUS_SUCCESS;
// Expected where the descriptors do not fit the layout that the type asks for, or cannot be used
// at all.
constexpr NTSTATUS kNone = STATUS_INSUFFICIENT_RESOURCES;

// Fills the list with a mode that no layout here wants and puts the interesting one at the end.
// The count must be at least 1, since back() on an empty vector is undefined.
std::vector<UCHAR> Modes(int count, UCHAR last)
{
    std::vector<UCHAR> m(static_cast<size_t>(count), 0x30);
    m.back() = last;
    return m;
}

// The values after the status follow the field order of LayoutCase, and rows that fail leave them
// at zero. Mode 1 in fifteenth place is still found, since 15 modes and the length byte fill 16
// bytes; in sixteenth place it is not found and the layout is refused. Type 0x101 needs both the
// ACM descriptor and the interrupt pipe, while 0x111 does without ACM and reports its capabilities
// as 0 even when it is there.
const LayoutCase kLayouts[] = {
    {"cdc_acm", [] { return cables::CdcAcm(); }, 0, 1, kOk, 0, 0x02, 0x02, 0x83, 0x81, 0, 1, 0, 0, 0, 64},
    {"cdc_acm_4_packets", [] { return cables::CdcAcm(); }, 0, 4, kOk, 0, 0x02, 0x02, 0x83, 0x81, 0, 1, 0, 0, 0, 256},
    {"cdc_acm_receive_capped", [] { return cables::CdcAcm(); }, 0, 100, kOk, 0, 0x02, 0x02, 0x83, 0x81, 0, 1, 0, 0, 0,
     4096},
    {"cdc_acm_ignores_type", [] { return cables::CdcAcm(); }, 0x200, 1, kOk, 0, 0x02, 0x02, 0x83, 0x81, 0, 1, 0, 0, 0,
     64},
    {"cdc_last_of_each_pipe", cables::CdcAcmTwoOfEachPipe, 0, 1, kOk, 0, 0x02, 0x05, 0x86, 0x84, 0, 1, 0, 0, 0, 32},
    {"cdc_data_one_endpoint", [] { return cables::CdcAcm(64, 1); }, 0, 1, kNone},
    {"cdc_bulk_in_packet_0", [] { return cables::CdcAcm(0); }, 0, 1, kNone},
    {"vendor_3_endpoints", cables::VendorThreeEndpoints, 0x200, 1, kOk, 0, 0x02, 0x01, 0x82, 0x83, 0, 0, 0, 0, 0, 64},
    {"vendor_2_endpoints", cables::VendorTwoEndpoints, 0x212, 2, kOk, 0, 0, 0x01, 0x82, 0, 0, 0, 0, 0, 0, 128},
    {"mobile_direct_line", cables::MobileDirectLine, 0x2FF, 1, kOk, 0, 0, 0x01, 0x82, 0, 0, 0, 0, 0, 0, 64},
    {"vendor_without_type", cables::VendorThreeEndpoints, 0, 1, kNone},
    {"obex_alternate", [] { return cables::WithDataAlternate(0x0B); }, 0x410, 1, kOk, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0},
    {"fe_alternate", [] { return cables::WithDataAlternate(0xFE); }, 0x8FE, 1, kOk, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0},
    {"obex_wrong_subclass", [] { return cables::WithDataAlternate(0xFE); }, 0x410, 1, kNone},
    {"device_management", [] { return cables::DeviceManagement(512); }, 0x420, 1, kOk, 0, 0, 0, 0, 0x81, 512, 0, 0, 0,
     0, 0},
    {"device_management_0", [] { return cables::DeviceManagement(0); }, 0x420, 1, kOk, 0, 0, 0, 0, 0x81, 256, 0, 0, 0,
     0, 0},
    {"device_management_capped", [] { return cables::DeviceManagement(4096); }, 0x420, 1, kOk, 0, 0, 0, 0, 0x81, 2048,
     0, 0, 0, 0, 0},
    {"device_management_short", [] { return cables::DeviceManagement(512, 5); }, 0x420, 1, kOk, 0, 0, 0, 0, 0x81, 256,
     0, 0, 0, 0, 0},
    {"device_management_absent", [] { return cables::DeviceManagement(512, 0); }, 0x420, 1, kOk, 0, 0, 0, 0, 0x81, 0,
     0, 0, 0, 0, 0},
    {"device_management_last_wins", [] { return cables::DeviceManagementTwice(512, 1024); }, 0x420, 1, kOk, 0, 0, 0,
     0, 0x81, 1024, 0, 0, 0, 0, 0},
    {"vendor_mode_1", [] { return cables::VendorMode({1}); }, 0x101, 1, kOk, 0, 0x06, 0x02, 0x83, 0x81, 0, 1, 0, 2, 1,
     64},
    {"vendor_mode_1_of_3", [] { return cables::VendorMode({3, 1, 2}); }, 0x101, 1, kOk, 0, 0x06, 0x02, 0x83, 0x81, 0,
     1, 0, 4, 1, 64},
    {"vendor_mode_1_fifteenth", [] { return cables::VendorMode(Modes(15, 1)); }, 0x101, 1, kOk, 0, 0x06, 0x02, 0x83,
     0x81, 0, 1, 0, 16, 1, 64},
    {"vendor_mode_1_sixteenth", [] { return cables::VendorMode(Modes(16, 1)); }, 0x101, 1, kNone},
    {"vendor_mode_missing", [] { return cables::VendorMode({2, 3}); }, 0x101, 1, kNone},
    {"vendor_mode_without_acm", [] { return cables::VendorMode({1}, false); }, 0x101, 1, kNone},
    {"vendor_mode_without_interrupt", [] { return cables::VendorMode({1}, true, false); }, 0x101, 1, kNone},
    {"vendor_mode_60", [] { return cables::VendorMode({0x60}, false); }, 0x111, 1, kOk, 0, 0, 0x02, 0x83, 0x81, 0, 1,
     0, 2, 0x60, 64},
    {"vendor_mode_60_ignores_acm", [] { return cables::VendorMode({0x60}); }, 0x111, 1, kOk, 0, 0, 0x02, 0x83, 0x81, 0,
     1, 0, 2, 0x60, 64},
    {"command_channel", [] { return cables::CommandChannel({2}); }, 0x121, 1, kOk, 0, 0, 0, 0, 0x81, 2048, 0, 0, 2, 2,
     0},
    {"command_channel_without_mode_2", [] { return cables::CommandChannel({1}); }, 0x121, 1, kNone},
    {"vendor_protocol_4", cables::VendorProtocol4, 0x801, 1, kOk, 0, 0, 0x01, 0x82, 0x83, 0, 0, 0, 0, 0, 64},
    {"vendor_protocol_other", cables::VendorThreeEndpoints, 0x801, 1, kNone},
    {"unknown_layout", [] { return cables::VendorThreeEndpoints(); }, 0x300, 1, kNone},
};

// Each layout runs twice, with requests completed at once and deferred, and has to give the same
// result both times.
class LayoutTest : public ConfigTest, public ::testing::WithParamInterface<std::tuple<LayoutCase, bool>> {};

TEST_P(LayoutTest, ChoosesInterfacesAndPipes)
{
    // The binding copies the parameter, so the case stays valid for the whole test without
    // referring to gtest's storage.
    auto [c, deferred] = GetParam();
    Configured r = Configure(c.cable(), c.type, c.maxReq, deferred);
    ASSERT_NE(r.fdo, nullptr);
    EXPECT_EQ(r.status, c.status);
    UsbCableExtension* ext = Ext(r.fdo);
    if (NT_SUCCESS(c.status)) {
        EXPECT_TRUE(r.bus->Configured());
        EXPECT_NE(ext->ConfigurationDescriptor, nullptr);
        EXPECT_NE(ext->ConfigurationHandle, nullptr);
        EXPECT_EQ(ext->CommInterfaceNumber, c.comm);
        EXPECT_EQ(ext->acmCaps, c.acmCaps);
        EXPECT_EQ(ext->BulkOutPipe.EndpointAddress, c.bulkOut);
        EXPECT_EQ(ext->BulkInPipe.EndpointAddress, c.bulkIn);
        EXPECT_EQ(ext->InterruptInPipe.EndpointAddress, c.interruptIn);
        // A handle must be there exactly when the address is: an address without a handle would
        // name a pipe that cannot be used.
        EXPECT_EQ(ext->BulkOutPipe.PipeHandle != nullptr, c.bulkOut != 0);
        EXPECT_EQ(ext->InterruptInPipe.PipeHandle != nullptr, c.interruptIn != 0);
        EXPECT_EQ(ext->Encapsulated.CommandSize, c.command);
        EXPECT_EQ(ext->DataInterfaceNumber, c.dataInterface);
        EXPECT_EQ(ext->DataAlternateSetting, c.dataAlternate);
        EXPECT_EQ(ext->ModeList[0], c.modeListLength);
        // WantedMode is compared only where a mode list exists; the table's 0 says nothing about
        // it for the other layouts.
        if (c.modeListLength) {
            EXPECT_EQ(ext->WantedMode, c.wantedMode);
        }
        EXPECT_EQ(ext->Receive.RequestLength, c.receive);
        if (c.bulkOut) {
            EXPECT_EQ(ext->BulkOutPipe.MaximumTransferSize, 4096u);
        }
    } else {
        // A failed configuration has to clear what it had already stored, so the extension never
        // points at a descriptor or pipe from a half-finished attempt.
        EXPECT_EQ(ext->ConfigurationDescriptor, nullptr);
        EXPECT_EQ(ext->BulkInPipe.PipeHandle, nullptr);
    }
    RemoveAll();
}

// The suffix keeps the two runs of a layout apart, as gtest requires distinct names within a
// suite.
INSTANTIATE_TEST_SUITE_P(Layouts, LayoutTest, ::testing::Combine(::testing::ValuesIn(kLayouts), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).what) +
                                    (std::get<1>(info.param) ? "_deferred" : "");
                         });

// --- reading the configuration descriptor ----------------------------------------------------

TEST_F(ConfigTest, LongConfigurationIsReadAgainAtItsFullLength)
{
    wdm::ConfigBuilder b;
    b.Interface(0, 0, 0xFF, 0, 0).Endpoint(0x01, USB_ENDPOINT_TYPE_BULK, 64).Endpoint(0x82, USB_ENDPOINT_TYPE_BULK, 64);
    // The 40 descriptors of 16 bytes add 640 bytes, enough on their own to pass the 521 of the
    // first read. Each starts with its true length, so a walk can step over it.
    for (int i = 0; i < 40; ++i)
        b.Raw({16, 0x41, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // unknown descriptors are skipped
    Cable cable{wdm::MakeDeviceDescriptor(0, cables::kVendorId, cables::kProductId), b.Build()};
    // The test proves nothing about a second read unless the set is longer than the first one asks
    // for, so the size is a precondition.
    ASSERT_GT(cable.config.size(), 521u);
    Configured r = Configure(cable, 0x200);
    EXPECT_EQ(r.status, STATUS_SUCCESS);
    std::vector<std::string> reads;
    for (auto& line : r.bus->Log()) {
        // A match at position 0 keeps only the lines that begin with this text; 2 is the
        // configuration descriptor type.
        if (line.rfind("get descriptor 2", 0) == 0)
            reads.push_back(line);
    }
    // Exactly two reads are expected, and the assertion also guards the two index accesses below.
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_NE(reads[0].find("length 521"), std::string::npos) << reads[0];
    EXPECT_NE(reads[1].find("length " + std::to_string(cable.config.size())), std::string::npos) << reads[1];
    RemoveAll();
}

struct BadSetCase {
    const char* what;
    // A function and not a vector, so the bytes are built when the test runs; lambdas without
    // captures convert to it.
    std::vector<UCHAR> (*config)();
    ULONG type;
    NTSTATUS status;
    // Put on the bus before the device is added; unset means that the bytes alone cause the
    // failure.
    std::optional<wdm::SimUsbDevice::Fault> fault = std::nullopt;
};

std::vector<UCHAR> Acm() { return cables::CdcAcm().config; }
// The set is taken by value, so the caller's copy is untouched, and at() throws on a wrong offset
// instead of writing past the end.
std::vector<UCHAR> Patched(std::vector<UCHAR> c, size_t at, UCHAR v)
{
    c.at(at) = v;
    return c;
}
// Offsets in the CDC-ACM set: 9 interface 0, 18 header, 23 call management, 28 ACM, 32 union,
// 37 interrupt endpoint, 44 interface 1, 53 and 60 bulk endpoints; 67 bytes in all.
constexpr size_t kUnion = 32, kInterface1 = 44, kBulkIn = 60;

// Byte 2 is the low byte of the total length: 80 claims more than the 67 bytes present, and 5 is
// less than the 9-byte header. kUnion - 4 is 28, the ACM descriptor, so a length of 0 or 1 there
// blocks the way to the union. An endpoint count of 3 with two descriptors present ends in another
// status than a count of 31.
const BadSetCase kBadSets[] = {
    {"total_beyond_bytes", [] { return Patched(Acm(), 2, 80); }, 0, kNone},
    {"total_below_header", [] { return Patched(Acm(), 2, 5); }, 0, kNone},
    {"not_a_configuration", [] { return Patched(Acm(), 1, 4); }, 0, kNone},
    {"only_the_header", [] { auto c = Acm(); c.resize(9); return c; }, 0, kNone},
    {"five_bytes", [] { auto c = Acm(); c.resize(5); return c; }, 0, kNone},
    {"empty", [] { return std::vector<UCHAR>{}; }, 0, kNone},
    {"length_0_before_union", [] { return Patched(Acm(), kUnion - 4, 0); }, 0, kNone},
    {"length_1_before_union", [] { return Patched(Acm(), kUnion - 4, 1); }, 0, kNone},
    {"union_runs_past_end", [] { auto c = Acm(); c.resize(kUnion + 3); c[2] = UCHAR(c.size()); c[kUnion] = 200; return c; },
     0, kNone},
    {"union_too_short", [] { auto c = Acm(); c[kUnion] = 4; c.insert(c.begin() + kUnion + 4, 0x24); c[kUnion + 5] = 0x00;
                             // The total is raised from 67 to 68 for the inserted byte, so it
                             // still matches the bytes present and the short union is what remains
                             // wrong.
                             c[2] = UCHAR(c.size()); return c; }, 0, kNone},
    {"union_master_elsewhere", [] { return Patched(Acm(), kUnion + 3, 5); }, 0, kNone},
    {"union_to_missing_interface", [] { return Patched(Acm(), kUnion + 4, 7); }, 0, kNone},
    {"data_interface_shorter_than_9", [] { return Patched(Acm(), kInterface1, 8); }, 0, kNone},
    {"endpoint_count_above_descriptors", [] { return Patched(Acm(), kInterface1 + 4, 3); }, 0, STATUS_DEVICE_DATA_ERROR},
    {"endpoint_count_31", [] { return Patched(Acm(), kInterface1 + 4, 31); }, 0, kNone},
    {"no_interfaces_counted", [] { return Patched(Acm(), 4, 0); }, 0, kNone},
    {"bulk_in_packet_0", [] { auto c = Patched(Acm(), kBulkIn + 4, 0); return Patched(c, kBulkIn + 5, 0); }, 0, kNone},
    {"truncated_answer", Acm, 0, kNone,
     wdm::SimUsbDevice::Fault{URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE, USB_CONFIGURATION_DESCRIPTOR_TYPE,
                              wdm::SimUsbDevice::FaultKind::Truncate, 0, 40, -1}},
    {"stall", Acm, 0, STATUS_UNSUCCESSFUL,
     wdm::SimUsbDevice::Fault{URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE, USB_CONFIGURATION_DESCRIPTOR_TYPE,
                              wdm::SimUsbDevice::FaultKind::Stall}},
    {"select_fails", Acm, 0, STATUS_IO_TIMEOUT,
     wdm::SimUsbDevice::Fault{URB_FUNCTION_SELECT_CONFIGURATION, -1, wdm::SimUsbDevice::FaultKind::Fail,
                              STATUS_IO_TIMEOUT}},
};

class BadSetTest : public ConfigTest, public ::testing::WithParamInterface<BadSetCase> {};

// The steps of Configure are written out because a fault has to be injected between plugging in
// the cable and adding the device. The device descriptor is sound and must load, so the failure
// belongs to the configuration.
TEST_P(BadSetTest, FailsCleanly)
{
    const BadSetCase& c = GetParam();
    Cable cable{wdm::MakeDeviceDescriptor(2, cables::kVendorId, cables::kProductId), c.config()};
    auto& bus = Plug(cable, {c.type, 1});
    if (c.fault)
        bus.InjectFault(*c.fault);
    PDEVICE_OBJECT fdo = Add(bus);
    ASSERT_NE(fdo, nullptr);
    ASSERT_EQ(LoadDeviceDescriptor(fdo), STATUS_SUCCESS);
    EXPECT_EQ(ConfigureDevice(fdo, 0), c.status);
    // The same three pointers must be null whether the set was refused while parsing or the select
    // request failed afterwards.
    EXPECT_EQ(Ext(fdo)->ConfigurationDescriptor, nullptr);
    EXPECT_EQ(Ext(fdo)->BulkInPipe.PipeHandle, nullptr);
    EXPECT_EQ(Ext(fdo)->BulkOutPipe.PipeHandle, nullptr);
    RemoveAll();
}

INSTANTIATE_TEST_SUITE_P(BadSets, BadSetTest, ::testing::ValuesIn(kBadSets),
                         [](const auto& info) { return std::string(info.param.what); });

// The cable has a single configuration at index 0, so the request for index 1 is refused on the
// bus and gives the same status as the stall row above.
TEST_F(ConfigTest, MissingConfigurationIndexIsRefusedByTheDevice)
{
    auto& bus = Plug(cables::CdcAcm());
    PDEVICE_OBJECT fdo = Add(bus);
    ASSERT_EQ(LoadDeviceDescriptor(fdo), STATUS_SUCCESS);
    EXPECT_EQ(ConfigureDevice(fdo, 1), STATUS_UNSUCCESSFUL);
    RemoveAll();
}

TEST_F(ConfigTest, FindClassDescriptorStaysInsideItsLength)
{
    // interface, then a union whose last byte lies beyond the given length
    UCHAR bytes[] = {9, 4, 0, 0, 1, 2, 2, 1, 0, 5, 0x24, 0x06, 0, 1, 4, 0x24, 0x02, 0x02};
    // The union takes bytes 9 to 13. With a length of 13 its last byte is outside and it must not
    // be returned; with 14 it just fits.
    EXPECT_EQ(FindClassDescriptor(bytes, 13, 0x24, 0x06), nullptr);
    EXPECT_EQ(FindClassDescriptor(bytes, 14, 0x24, 0x06), reinterpret_cast<PUSB_COMMON_DESCRIPTOR>(bytes + 9));
    EXPECT_EQ(FindClassDescriptor(bytes, sizeof bytes, 0x24, 0x02), reinterpret_cast<PUSB_COMMON_DESCRIPTOR>(bytes + 14));
    bytes[9] = 0;  // a zero length ends the walk instead of looping
    EXPECT_EQ(FindClassDescriptor(bytes, sizeof bytes, 0x24, 0x02), nullptr);
    // A length of 1 would move the walk forward but cannot cover the descriptor's own type byte,
    // so it ends the walk just as 0 does.
    bytes[9] = 1;
    EXPECT_EQ(FindClassDescriptor(bytes, sizeof bytes, 0x24, 0x02), nullptr);
    // One byte cannot hold even the length and type of a descriptor, so nothing may be read beyond
    // it.
    EXPECT_EQ(FindClassDescriptor(bytes, 1, 9, 4), nullptr);
}

// --- alternate settings ------------------------------------------------------------------------

Cable AlternateCable(USHORT bulkInPacket)
{
    // Setting 0 of the data interface has no endpoints, and settings 1 and 2 use different
    // addresses, so the pipes alone show which setting is in force.
    wdm::ConfigBuilder b;
    b.Interface(0, 0, 2, 0x0B, 0)
        .Functional(0x06, {0x00, 0x01})
        .Interface(1, 0, 0x0A, 0, 0)
        .Interface(1, 1, 0x0A, 0, 0)
        .Endpoint(0x02, USB_ENDPOINT_TYPE_BULK, 64)
        .Endpoint(0x81, USB_ENDPOINT_TYPE_BULK, 64)
        .Interface(1, 2, 0x0A, 0, 0)
        .Endpoint(0x03, USB_ENDPOINT_TYPE_BULK, 32)
        .Endpoint(0x84, USB_ENDPOINT_TYPE_BULK, bulkInPacket);
    return {wdm::MakeDeviceDescriptor(2, cables::kVendorId, cables::kProductId), b.Build()};
}

struct AlternateCase {
    const char* what;
    USHORT packet2;  // bulk IN packet size of alternate setting 2
    std::optional<UCHAR> from;  // selected first, so that the switch starts with its pipes
    UCHAR alternate;
    std::optional<wdm::SimUsbDevice::Fault> fault;
    NTSTATUS status;
    // The addresses expected after the call, whether it worked or not; 0 means that the pipe is
    // gone or never existed.
    UCHAR bulkOut, bulkIn;
    ULONG receive;
};

class AlternateTest : public ConfigTest, public ::testing::WithParamInterface<AlternateCase> {};

TEST_P(AlternateTest, SelectsThePipesOfTheSetting)
{
    const AlternateCase& c = GetParam();
    // With three packets per request, a bulk IN packet of 64 gives a receive length of 192 and one
    // of 16 gives 48.
    Configured r = Configure(AlternateCable(c.packet2), 0x410, 3);
    ASSERT_EQ(r.status, STATUS_SUCCESS);
    UsbCableExtension* ext = Ext(r.fdo);
    // Configuring only records the setting for this layout. Its pipes appear with the first
    // SelectAlternateSetting, which is why the "absent" and "refused" rows end without any.
    EXPECT_EQ(ext->DataInterfaceNumber, 1);
    EXPECT_EQ(ext->DataAlternateSetting, 1);
    if (c.from) {
        ASSERT_EQ(SelectAlternateSetting(r.fdo, 1, *c.from), STATUS_SUCCESS);
        ASSERT_NE(ext->BulkInPipe.PipeHandle, nullptr);
    }
    // Injected after the optional first selection, so that the fault meets the switch under test
    // and not the preparation.
    if (c.fault)
        r.bus->InjectFault(*c.fault);
    EXPECT_EQ(SelectAlternateSetting(r.fdo, 1, c.alternate), c.status);
    EXPECT_EQ(ext->BulkOutPipe.EndpointAddress, c.bulkOut);
    EXPECT_EQ(ext->BulkInPipe.EndpointAddress, c.bulkIn);
    EXPECT_EQ(ext->BulkInPipe.PipeHandle != nullptr, c.bulkIn != 0);
    // After a failure the receive length and transfer size are left unchecked; only the pipes have
    // a defined state then.
    if (NT_SUCCESS(c.status)) {
        EXPECT_EQ(ext->Receive.RequestLength, c.receive);
        EXPECT_EQ(ext->BulkInPipe.MaximumTransferSize, c.bulkIn ? 4096u : 0u);
    }
    RemoveAll();
}

// Rows that begin from setting 1 hold pipes 0x02 and 0x81 before the switch. When it fails,
// through a packet size of 0 or a refusal by the device, these are expected to be gone: a failed
// switch does not fall back to the old pipes.
INSTANTIATE_TEST_SUITE_P(
    Alternates, AlternateTest,
    ::testing::Values(
        AlternateCase{"first", 64, std::nullopt, 1, std::nullopt, STATUS_SUCCESS, 0x02, 0x81, 192},
        AlternateCase{"second", 16, std::nullopt, 2, std::nullopt, STATUS_SUCCESS, 0x03, 0x84, 48},
        AlternateCase{"first_to_second", 16, 1, 2, std::nullopt, STATUS_SUCCESS, 0x03, 0x84, 48},
        AlternateCase{"back_to_0", 64, 1, 0, std::nullopt, STATUS_SUCCESS, 0, 0, 0},
        AlternateCase{"absent", 64, std::nullopt, 5, std::nullopt, STATUS_INVALID_PARAMETER, 0, 0, 0},
        AlternateCase{"bulk_in_packet_0", 0, 1, 2, std::nullopt, STATUS_INSUFFICIENT_RESOURCES, 0, 0, 0},
        AlternateCase{"refused", 64, std::nullopt, 1,
                      wdm::SimUsbDevice::Fault{URB_FUNCTION_SELECT_INTERFACE, -1, wdm::SimUsbDevice::FaultKind::Stall},
                      STATUS_UNSUCCESSFUL, 0, 0, 0},
        AlternateCase{"refused_after_first", 64, 1, 2,
                      wdm::SimUsbDevice::Fault{URB_FUNCTION_SELECT_INTERFACE, -1, wdm::SimUsbDevice::FaultKind::Stall},
                      STATUS_UNSUCCESSFUL, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.what); });

// The cable does have an interface 1, so the refusal comes from the configuration step that was
// left out and not from a wrong number.
TEST_F(ConfigTest, AlternateSettingWithoutConfigurationIsRefused)
{
    auto& bus = Plug(cables::CdcAcm());
    PDEVICE_OBJECT fdo = Add(bus);
    EXPECT_EQ(SelectAlternateSetting(fdo, 1, 0), STATUS_INVALID_PARAMETER);
    RemoveAll();
}

// The cable is pulled after the device descriptor was read, so the first request to fail is one of
// the configuration. Removal still has to work on the unplugged device.
TEST_F(ConfigTest, UnpluggedCableFailsTheConfiguration)
{
    auto& bus = Plug(cables::CdcAcm());
    PDEVICE_OBJECT fdo = Add(bus);
    ASSERT_EQ(LoadDeviceDescriptor(fdo), STATUS_SUCCESS);
    bus.Unplug();
    EXPECT_EQ(ConfigureDevice(fdo, 0), STATUS_DEVICE_NOT_CONNECTED);
    RemoveAll();
}

}  // namespace
