/*
 * Tests the record reader and the text field writer at their edges, and checks that C and C++
 * agree on the structure layouts. Record builds a buffer whose declared size may differ from its
 * real one. Destinations start with marker values, so a write that should not happen shows up.
 */
#include "engine/RecordView.h"
#include "engine/CommEngineSchedule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

extern "C" size_t CeSizeInC(int which);

namespace {

// The 0xAB filling reads as an integer that differs from the markers -1 and -7. The buffer needs
// at least 4 bytes, as the declared size is copied over its start.
std::vector<uint8_t> Record(int32_t declared, size_t actual) {
    std::vector<uint8_t> r(actual, 0xAB);
    std::memcpy(r.data(), &declared, 4);
    return r;
}

struct IntCase {
    int32_t declared;
    size_t available;
    size_t offset;
    bool read;
};

class ReadInsideDeclared : public ::testing::TestWithParam<IntCase> {};

TEST_P(ReadInsideDeclared, FieldOutsideKeepsDestination) {
    const auto& c = GetParam();
    auto bytes = Record(c.declared, c.available);
    auto view = CEngineRecordView::OfPhoneInfoBytes(bytes.data(), bytes.size());
    int value = -7;
    EXPECT_EQ(view.ReadInt32(c.offset, value), c.read);
    if (!c.read) {
        EXPECT_EQ(value, -7);
    }
}

// The last case guards against wrapping: with a 64-bit size_t, SIZE_MAX - 1 plus 4 would come out
// as 2, which looks like a place inside the record.
INSTANTIATE_TEST_SUITE_P(Cases, ReadInsideDeclared,
                         ::testing::Values(IntCase{40, 40, 36, true},    // last whole field
                                           IntCase{40, 40, 37, false},   // straddles the end
                                           IntCase{40, 100, 40, false},  // bytes exist, record says no
                                           IntCase{100, 40, 36, true},   // declares more than exists
                                           IntCase{100, 40, 40, false},
                                           IntCase{2, 40, 0, false},     // shorter than its size field
                                           IntCase{-5, 40, 0, false},
                                           IntCase{40, 40, SIZE_MAX - 1, false}));

TEST(RecordView, IntegersAreLittleEndian) {
    // The last byte, 0x82, sets the top bit, so the test covers a negative result too.
    uint8_t bytes[8] = {8, 0, 0, 0, 0x78, 0x56, 0x34, 0x82};
    int32_t v = 0;
    ASSERT_TRUE(CEngineRecordView(bytes, 8).ReadInt32(4, v));
    EXPECT_EQ(v, static_cast<int32_t>(0x82345678));
}

TEST(RecordView, ArraysStopAtTheRecordEnd) {
    auto bytes = Record(44, 44);
    int out[4] = {-1, -1, -1, -1};
    // Integers at 36 and 40 fit into 44 bytes; the third would start at 44, so it and the fourth
    // stay -1.
    EXPECT_EQ(CEngineRecordView::OfPhoneInfoBytes(bytes.data(), bytes.size()).ReadInt32s(36, out, 4), 2u);
    EXPECT_NE(out[1], -1);
    EXPECT_EQ(out[2], -1);
    EXPECT_EQ(out[3], -1);
}

TEST(RecordView, TextStopsAtZeroFieldOrRecord) {
    std::vector<uint8_t> bytes(20, 'x');
    bytes[6] = 0;
    CEngineRecordView view(bytes.data(), bytes.size());
    // Reading starts at 2 and the zero is at 6, which leaves four characters.
    EXPECT_EQ(view.ReadText(2, 10), "xxxx");    // zero inside the field
    EXPECT_EQ(view.ReadText(8, 5), "xxxxx");    // field full, no zero
    EXPECT_EQ(view.ReadText(16, 10), "xxxx");   // record ends first
    EXPECT_EQ(view.ReadText(25, 4), "");
}

TEST(RecordView, NullRecordIsEmpty) {
    EXPECT_EQ(CEngineRecordView::OfPhoneInfo(nullptr).Size(), 0u);
    int v = 3;
    EXPECT_FALSE(CEngineRecordView::OfPhoneInfo(nullptr).ReadInt32(0, v));
}

struct FieldCase {
    std::string text;
    size_t field;
    std::string stored;
};

class TextField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(TextField, CutOnCharacterAndTerminated) {
    const auto& c = GetParam();
    std::vector<char> field(c.field + 2, '#');  // two guard bytes after the field
    CopyTextField(field.data(), c.field, c.text);
    EXPECT_EQ(std::string(field.data()), c.stored);
    // The whole rest of the field must be zero, not just the byte after the text.
    for (size_t i = c.stored.size(); i < c.field; ++i)
        EXPECT_EQ(field[i], 0) << i;
    EXPECT_EQ(field[c.field], '#');
}

// A field of 5 leaves four bytes for text: "a" and the first pair take three, and the second pair
// needs two, so it is dropped whole. A field of 1 has room for the terminator alone.
INSTANTIATE_TEST_SUITE_P(Cases, TextField,
                         ::testing::Values(FieldCase{"abc", 8, "abc"}, FieldCase{"abcdefgh", 8, "abcdefg"},
                                           // "a" then two double-byte characters: the second would be split
                                           FieldCase{"a\x82\xa0\x82\xa2", 5, "a\x82\xa0"},
                                           FieldCase{"x", 1, ""}));

TEST(CommEngineHeader, CAndCppAgreeOnLayouts) {
    EXPECT_EQ(CeSizeInC(0), sizeof(CE_CommEnginePhone));
    EXPECT_EQ(CeSizeInC(1), sizeof(CE_CommEngineEnv));
    EXPECT_EQ(CeSizeInC(2), sizeof(CE_PhoneInfoBase));
    EXPECT_EQ(CeSizeInC(3), sizeof(CE_PhoneFormatData));
    EXPECT_EQ(CeSizeInC(4), sizeof(CE_PhoneFile));
    // Equal total sizes can hide a shifted member, so one offset is compared as well.
    EXPECT_EQ(CeSizeInC(5), offsetof(CE_PhoneFormatData, nCount));
    EXPECT_EQ(CeSizeInC(6), sizeof(SchedulePhoneRecord));
}

// A count taken from a record can then bound a loop over a fixed array.
TEST(RecordView, ClampCountToTheArray) {
    EXPECT_EQ(ClampCount(-3, 32), 0);
    EXPECT_EQ(ClampCount(5, 32), 5);
    EXPECT_EQ(ClampCount(33, 32), 32);
}

} // namespace
