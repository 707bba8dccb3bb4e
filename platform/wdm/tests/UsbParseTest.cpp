// Descriptor sets as built for the simulated cables, and the bounded parsers over bad sets.

#include "wdm/SimBus.h"
#include "wdm/SimCables.h"

#include <gtest/gtest.h>

namespace {

// Checks descriptor bytes at both ends: the sets built for a simulated cable, and the USBD parsers
// that walk such sets. Set and Cat assemble small configurations from a header and interface
// pieces, with a total length that can be made too short. The ParseCase table feeds them to one
// parameterized test that compares the offset found. The last tests cover the plain descriptor
// search and the building of a select-configuration request.
TEST(UsbParseTest, CdcAcmSetIsByteExact)
{
    // The rows add up to the total length in the header: 9+9+5+5+4+5+7+9+7+7 = 67. Adding or
    // resizing a row means changing that byte too.
    const std::vector<UCHAR> expected = {
        9, 2, 67, 0, 2, 1, 0, 0x80, 50,        // configuration
        9, 4, 0, 0, 1, 2, 2, 1, 0,             // interface 0: communications, ACM
        5, 0x24, 0x00, 0x10, 0x01,             // header
        5, 0x24, 0x01, 0x03, 0x01,             // call management, data interface 1
        4, 0x24, 0x02, 0x02,                   // ACM capabilities
        5, 0x24, 0x06, 0x00, 0x01,             // union 0 -> 1
        7, 5, 0x81, 0x03, 16, 0, 10,           // interrupt IN
        9, 4, 1, 0, 2, 0x0A, 0, 0, 0,          // interface 1: data
        7, 5, 0x02, 0x02, 64, 0, 0,            // bulk OUT
        7, 5, 0x83, 0x02, 64, 0, 0,            // bulk IN
    };
    EXPECT_EQ(wdm::cables::CdcAcm().config, expected);
    const std::vector<UCHAR> device = {18, 1, 0x10, 0x01, 2, 0, 0, 8, 0x34, 0x12, 0x78, 0x56, 0, 1, 1, 2, 0, 1};
    EXPECT_EQ(wdm::cables::CdcAcm().device, device);
}

struct ParseCase {
    const char* what;
    std::vector<UCHAR> bytes;  // configuration header first; wTotalLength as given
    LONG number;
    int found;  // offset of the interface found, -1 for none
};

// Bytes 2 and 3, the total length, stay zero here and are filled in by Set.
const std::vector<UCHAR> kHeader = {9, 2, 0, 0, 1, 1, 0, 0x80, 50};

// A negative total means the real size. With two interfaces that is 9+9+9 = 27; passing 20 keeps
// all 27 bytes but declares 20, stored low byte first.
std::vector<UCHAR> Set(std::vector<UCHAR> tail, int total = -1)
{
    std::vector<UCHAR> v = kHeader;
    for (UCHAR b : tail)
        v.push_back(b);
    size_t t = total < 0 ? v.size() : static_cast<size_t>(total);
    v[2] = static_cast<UCHAR>(t & 0xFF);
    v[3] = static_cast<UCHAR>(t >> 8);
    return v;
}

const std::vector<UCHAR> kIf0 = {9, 4, 0, 0, 0, 0xFF, 0, 0, 0};
const std::vector<UCHAR> kIf1 = {9, 4, 1, 0, 0, 0xFF, 0, 0, 0};

std::vector<UCHAR> Cat(std::initializer_list<std::vector<UCHAR>> parts)
{
    std::vector<UCHAR> v;
    for (auto& p : parts)
        for (UCHAR b : p)
            v.push_back(b);
    return v;
}

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, FindsOnlyWholeInterfacesInsideTheTotalLength)
{
    const ParseCase& c = GetParam();
    // The buffer holds exactly the bytes, so a read past them shows under the address sanitizer.
    std::vector<UCHAR> buffer = c.bytes;
    auto* config = reinterpret_cast<PUSB_CONFIGURATION_DESCRIPTOR>(buffer.data());
    // The parser knows the end only from wTotalLength, so a case may declare less than the buffer
    // holds but never more.
    ASSERT_LE(config->wTotalLength, buffer.size());
    // Only the interface number is matched; -1 accepts any alternate setting, class, subclass and
    // protocol.
    PUSB_INTERFACE_DESCRIPTOR d = USBD_ParseConfigurationDescriptorEx(config, config, c.number, -1, -1, -1, -1);
    int offset = d ? static_cast<int>(reinterpret_cast<UCHAR*>(d) - buffer.data()) : -1;
    EXPECT_EQ(offset, c.found);
}

// Interface 1 sits at 9+9 = 18 in the plain case. A total of 20 covers two of its bytes and 26 all
// but the last, so neither finds it. Lengths 0 and 1 cannot cover a descriptor's own two-byte
// head, and the walk ends there. The five-byte interface is stepped over, giving 9+5 = 14.
INSTANTIATE_TEST_SUITE_P(
    Parse, ParseTest,
    ::testing::Values(ParseCase{"plain", Set(Cat({kIf0, kIf1})), 1, 18},
                      ParseCase{"zero_length_ends_walk", Set(Cat({{0, 0x24, 1}, kIf1})), 1, -1},
                      ParseCase{"length_1_ends_walk", Set(Cat({{1, 0x24}, kIf1})), 1, -1},
                      ParseCase{"interface_beyond_total", Set(Cat({kIf0, kIf1}), 20), 1, -1},
                      ParseCase{"interface_cut_by_total", Set(Cat({kIf0, kIf1}), 26), 1, -1},
                      ParseCase{"short_interface_skipped", Set(Cat({{5, 4, 1, 0, 0}, kIf1})), 1, 14},
                      ParseCase{"descriptor_past_end", Set(Cat({{200, 0x24, 1, 2}})), 0, -1},
                      ParseCase{"header_only", Set({}), 0, -1}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(UsbParseTest, ParseDescriptorsStopsAtTheEnd)
{
    std::vector<UCHAR> b = {9, 4, 0, 0, 1, 0xFF, 0, 0, 0, 7, 5, 0x81, 3, 8, 0, 1};
    // The endpoint takes bytes 9 to 15, so 16 bytes just hold it and 15 do not.
    EXPECT_EQ(reinterpret_cast<UCHAR*>(USBD_ParseDescriptors(b.data(), 16, b.data(), 5)), b.data() + 9);
    EXPECT_EQ(USBD_ParseDescriptors(b.data(), 15, b.data(), 5), nullptr);  // endpoint cut off
    // Starting at byte 10 reads a length of 5 and type 0x81, then steps to byte 15, where a single
    // byte is left.
    EXPECT_EQ(USBD_ParseDescriptors(b.data(), 16, b.data() + 10, 5), nullptr);
}

TEST(UsbParseTest, ConfigurationRequestRefusesTooManyEndpoints)
{
    wdm::Kernel kernel;
    std::vector<UCHAR> set = Set(Cat({kIf0}));
    auto* config = reinterpret_cast<PUSB_CONFIGURATION_DESCRIPTOR>(set.data());
    auto* iface = reinterpret_cast<PUSB_INTERFACE_DESCRIPTOR>(set.data() + 9);
    // The entry with a null descriptor ends the list.
    USBD_INTERFACE_LIST_ENTRY list[2] = {{iface, nullptr}, {nullptr, nullptr}};

    iface->bNumEndpoints = 30;
    PURB urb = USBD_CreateConfigurationRequestEx(config, list);
    ASSERT_NE(urb, nullptr);
    EXPECT_EQ(urb->UrbSelectConfiguration.NumberOfInterfaces, 1u);
    // The call points the list entry into the URB, so list[0].Interface must not be used once the
    // URB is freed.
    EXPECT_EQ(list[0].Interface, &urb->UrbSelectConfiguration.Interfaces[0]);
    EXPECT_EQ(list[0].Interface->NumberOfPipes, 30u);
    ExFreePool(urb);

    // 30 endpoints is the most accepted; 31 gives null.
    iface->bNumEndpoints = 31;
    EXPECT_EQ(USBD_CreateConfigurationRequestEx(config, list), nullptr);
    // Back to a valid count, so the null below can come only from the failed allocation.
    iface->bNumEndpoints = 1;
    kernel.FailAllocation(1);
    EXPECT_EQ(USBD_CreateConfigurationRequestEx(config, list), nullptr);
    EXPECT_TRUE(kernel.Leaks().empty());
}

}  // namespace
