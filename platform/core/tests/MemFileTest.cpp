// Writes into a memory file: over the bytes already there, past the end, and after a seek
// beyond the end (the gap reads as zeros).
#include "core/File.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace memfiletest {

struct WriteCase {
    const char* name;
    std::string start;  // the file's bytes before
    int64_t at;         // position of the write
    std::string bytes;  // what is written
    std::string after;  // the file's bytes after
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

class MemFileWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(MemFileWrite, OverwritesExtendsAndFillsGaps)
{
    const WriteCase& c = GetParam();
    CMemFile file(Bytes(c.start));
    file.Seek(c.at, CFile::begin);
    file.Write(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(file.Data(), Bytes(c.after));
    EXPECT_EQ(file.GetPosition(), uint64_t(c.at) + c.bytes.size());
    EXPECT_EQ(file.GetLength(), c.after.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, MemFileWrite, ::testing::Values(
    WriteCase{"IntoEmpty", "", 0, "abc", "abc"},
    WriteCase{"AtTheEnd", "ab", 2, "cd", "abcd"},
    WriteCase{"Inside", "abcdef", 1, "XY", "aXYdef"},
    WriteCase{"AcrossTheEnd", "abcd", 2, "XYZ", "abXYZ"},
    WriteCase{"PastTheEnd", "ab", 4, "X", std::string("ab\0\0X", 5)},
    WriteCase{"NothingPastTheEnd", "ab", 4, "", "ab"}),
    [](const auto& info) { return std::string(info.param.name); });

// Many small writes (the way archives write) keep every byte in order.
TEST(MemFileWrite, ManySmallWritesKeepTheirOrder)
{
    CMemFile file;
    std::vector<uint8_t> expected;
    for (uint32_t i = 0; i < 100000; ++i) {
        const uint8_t piece[3] = {uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16)};
        file.Write(piece, 1 + i % 3);
        expected.insert(expected.end(), piece, piece + 1 + i % 3);
    }
    EXPECT_EQ(file.Data(), expected);
    EXPECT_EQ(file.Detach(), expected);
    EXPECT_EQ(file.GetLength(), 0u);
}

} // namespace memfiletest
