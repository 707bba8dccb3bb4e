/*
 * Checks the readers of MIDI variable-length quantities, where each byte gives seven bits and a
 * set top bit means that another byte follows. ReadMidiVarLen and its two single-result companions
 * run over one table and must agree; C0 00, for example, is 0x40 shifted left by 7, or 0x2000.
 */
#include "ringtone/smaf/MidiVarLen.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct VarLenCase {
    const char* name;
    std::vector<uint8_t> data;
    size_t pos;
    bool ok;
    uint32_t value;
    size_t next;  // position after the quantity; pos when it runs to the end
};

// Values from the standard MIDI file description's examples of variable-length quantities.
const VarLenCase kVarLenCases[] = {
    {"zero", {0x00}, 0, true, 0, 1},
    {"one byte", {0x7F, 0x55}, 0, true, 0x7F, 1},
    {"two bytes", {0x81, 0x00}, 0, true, 0x80, 2},
    {"three bytes", {0xFF, 0xFF, 0x7F}, 0, true, 0x1FFFFF, 3},
    {"four bytes", {0x81, 0x80, 0x80, 0x00}, 0, true, 0x200000, 4},
    {"from an offset", {0x11, 0xC0, 0x00, 0x22}, 1, true, 0x2000, 3},
    {"runs past the end", {0x81, 0x80}, 0, false, 0, 0},
    {"last byte continues", {0x00, 0x90}, 1, false, 0, 1},
    {"empty", {}, 0, false, 0, 0},
    {"start past the end", {0x05}, 3, false, 0, 3},
};

TEST(MidiVarLen, ReadersAgreeOnTable)
{
    for (const auto& c : kVarLenCases) {
        // Starting values that no row expects, so outputs left unwritten show up. A failed read
        // must still set value to 0 and next to the start position.
        uint32_t value = 12345;
        size_t next = 999;
        EXPECT_EQ(smaf::ReadMidiVarLen(c.data, c.pos, value, next), c.ok) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
        EXPECT_EQ(next, c.next) << c.name;
        EXPECT_EQ(smaf::MidiVarLenValue(c.data, c.pos), c.value) << c.name;
        EXPECT_EQ(smaf::MidiVarLenEnd(c.data, c.pos), c.next) << c.name;
    }
}

} // namespace
