// Terminal settings to the cable's line coding, against the communications class's table: rate
// little-endian, stop bits 0 one / 2 two, parity 0 none, 1 odd, 2 even, 3 mark, 4 space, data bits.

#include "cableport/TermiosCoding.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

// The name becomes part of the generated test name, so it must be unique in the table and hold
// only letters, digits and underscores. The wire bytes cover the whole seven-byte structure.
struct CodingCase {
    const char* name;
    speed_t speed;
    tcflag_t cflag;
    std::array<UCHAR, 7> wire;
};

// 115200 is 0x0001C200, hence 00 C2 01 00, followed by one stop bit, no parity and eight data
// bits.
const CodingCase kCodingCases[] = {
    {"b9600_7e2", B9600, CS7 | PARENB | CSTOPB, {0x80, 0x25, 0x00, 0x00, 0x02, 0x02, 0x07}},
    {"b115200_8n1", B115200, CS8, {0x00, 0xC2, 0x01, 0x00, 0x00, 0x00, 0x08}},
    {"b300_5o1", B300, CS5 | PARENB | PARODD, {0x2C, 0x01, 0x00, 0x00, 0x00, 0x01, 0x05}},
    {"b4800_6m1", B4800, CS6 | PARENB | PARODD | CMSPAR, {0xC0, 0x12, 0x00, 0x00, 0x00, 0x03, 0x06}},
    {"b19200_8s1", B19200, CS8 | PARENB | CMSPAR, {0x00, 0x4B, 0x00, 0x00, 0x00, 0x04, 0x08}},
    {"b921600_8n2", B921600, CS8 | CSTOPB, {0x00, 0x10, 0x0E, 0x00, 0x02, 0x00, 0x08}},
    // Odd without parity enabled is no parity.
    {"parodd_alone", B2400, CS8 | PARODD, {0x60, 0x09, 0x00, 0x00, 0x00, 0x00, 0x08}},
    {"hang_up_speed", B0, CS8, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08}},
};

class TermiosCodingTest : public ::testing::TestWithParam<CodingCase> {};

TEST_P(TermiosCodingTest, SettingsGiveTheLineCodingBytes)
{
    const CodingCase& c = GetParam();
    termios settings{};
    settings.c_cflag = c.cflag | CREAD;
    // Sets input and output speed alike, so these cases cannot tell which of them the conversion
    // reads; the separate output speed test does.
    cfsetspeed(&settings, c.speed);
    CDC_LINE_CODING coding = cableport::LineCodingOf(settings);
    std::array<UCHAR, 7> wire{};
    // Relies on the structure being packed to seven bytes; padding would carry the copy past the
    // end of the array.
    std::memcpy(wire.data(), &coding, sizeof coding);
    EXPECT_EQ(wire, c.wire);
}

INSTANTIATE_TEST_SUITE_P(Settings, TermiosCodingTest, ::testing::ValuesIn(kCodingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TermiosCodingTest, OutputSpeedCountsWhenTheInputSpeedIsUnset)
{
    termios settings{};
    settings.c_cflag = CS8;
    // In termios an input speed of B0 means that input runs at the output speed.
    cfsetispeed(&settings, B0);
    cfsetospeed(&settings, B57600);
    EXPECT_EQ(cableport::LineCodingOf(settings).DteRate, 57600u);
}

}  // namespace
