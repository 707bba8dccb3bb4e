#include "core/Archive.h"
#include "core/FileUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

std::vector<uint8_t> Store(const std::function<void(CArchive&)>& write)
{
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        write(ar);
        ar.Flush();
    }
    return f.Data();
}

struct PrefixCase {
    size_t length;
    std::vector<uint8_t> prefix;
};

class StringPrefix : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(StringPrefix, WritesPrefixAndReadsBack)
{
    const auto& c = GetParam();
    std::string s(c.length, '\0');
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = char(i * 7);  // includes NUL and high bytes: strings are binary-safe
    const auto bytes = Store([&](CArchive& ar) { ar << s; });
    ASSERT_EQ(bytes.size(), c.prefix.size() + c.length);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + c.prefix.size()), c.prefix);

    CMemFile in(bytes);
    CArchive ar(&in, CArchive::load);
    EXPECT_EQ(ar.ReadString(), s);
    EXPECT_EQ(ar.Remaining(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Boundaries, StringPrefix, ::testing::Values(
    PrefixCase{0, {0x00}},
    PrefixCase{254, {0xFE}},
    PrefixCase{255, {0xFF, 0xFF, 0x00}},
    PrefixCase{300, {0xFF, 0x2C, 0x01}},
    PrefixCase{65533, {0xFF, 0xFD, 0xFF}},
    PrefixCase{65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
    PrefixCase{70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}}));

TEST(Archive, IntegersAreLittleEndian)
{
    const auto bytes = Store([](CArchive& ar) {
        ar << int32_t(-2) << uint16_t(0x1234) << uint8_t(0xAB) << int16_t(-1);
    });
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0xAB, 0xFF, 0xFF}));
    CMemFile in(bytes);
    CArchive ar(&in, CArchive::load);
    EXPECT_EQ(ar.ReadInt32(), -2);
    EXPECT_EQ(ar.ReadUInt16(), 0x1234);
    EXPECT_EQ(ar.ReadByte(), 0xAB);
    EXPECT_EQ(ar.ReadInt16(), -1);
}

struct TruncatedCase {
    const char* name;
    std::vector<uint8_t> bytes;
    std::function<void(CArchive&)> read;
};

TEST(Archive, TruncatedInputRaisesEndOfFile)
{
    const TruncatedCase cases[] = {
        {"empty int", {}, [](CArchive& ar) { ar.ReadInt32(); }},
        {"short int", {1, 2, 3}, [](CArchive& ar) { ar.ReadInt32(); }},
        {"short word", {1}, [](CArchive& ar) { ar.ReadUInt16(); }},
        {"string body short", {5, 'a', 'b'}, [](CArchive& ar) { ar.ReadString(); }},
        {"16-bit prefix cut", {0xFF, 0x10}, [](CArchive& ar) { ar.ReadString(); }},
        // A prefix that claims 4 GiB must fail before anything that size is allocated.
        {"huge claim", {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 'x'}, [](CArchive& ar) { ar.ReadString(); }},
        {"signature short", {'A', 'B'}, [](CArchive& ar) { ar.ReadSignature(4); }},
        {"bytes short", {1, 2}, [](CArchive& ar) { ar.ReadBytes(1u << 30); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMemFile in(c.bytes);
        CArchive ar(&in, CArchive::load);
        try {
            c.read(ar);
            ADD_FAILURE() << "no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
    }
}

TEST(Archive, CheckCountGuardsElementArrays)
{
    CMemFile in(std::vector<uint8_t>(40));
    CArchive ar(&in, CArchive::load);
    EXPECT_NO_THROW(ar.CheckCount(10, 4));
    EXPECT_THROW(ar.CheckCount(11, 4), CArchiveException);
    EXPECT_THROW(ar.CheckCount(UINT64_MAX, 8), CArchiveException);
}

TEST(Archive, WideStringMarkerIsRefused)
{
    CMemFile in(std::vector<uint8_t>{0xFF, 0xFE, 0xFF, 0x01, 'a', 0});
    CArchive ar(&in, CArchive::load);
    EXPECT_THROW(ar.ReadString(), CArchiveException);
}

TEST(Archive, DirectionIsEnforced)
{
    CMemFile f;
    CArchive ar(&f, CArchive::store);
    EXPECT_THROW(ar.ReadInt32(), CArchiveException);
    CArchive in(&f, CArchive::load);
    EXPECT_THROW(in << int32_t(1), CArchiveException);
}

// Position and length as the archive sees them while it reads a file on disk.
TEST(DiskFile, ReadingTracksPositionAndLength)
{
    CVxTempFolder dir("~VxCoreTest");
    const std::string path = dir.FilePath("ten.bin");
    ASSERT_TRUE(vxfs::AtomicWriteBytes(path, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    CDiskFile f(path, CFile::modeRead);
    uint8_t buf[16] = {};
    EXPECT_EQ(f.GetLength(), 10u);
    EXPECT_EQ(f.Read(buf, 3), 3u);
    EXPECT_EQ(f.GetPosition(), 3u);
    EXPECT_EQ(f.GetRemaining(), 7u);
    EXPECT_EQ(f.Seek(-2, CFile::end), 8u);
    EXPECT_EQ(f.Read(buf, sizeof buf), 2u);
    EXPECT_EQ(buf[0], 8);
    EXPECT_EQ(f.GetRemaining(), 0u);
    EXPECT_EQ(f.Seek(-4, CFile::current), 6u);
    EXPECT_EQ(f.Read(buf, 1), 1u);
    EXPECT_EQ(buf[0], 6);
    EXPECT_THROW(f.Seek(-1, CFile::begin), CFileException);
    EXPECT_EQ(f.GetPosition(), 7u);
}

// Bytes still in the write buffer count in the length.
TEST(DiskFile, WrittenBytesCountBeforeFlush)
{
    CVxTempFolder dir("~VxCoreTest");
    CDiskFile f(dir.FilePath("w.bin"), CFile::modeCreate | CFile::modeReadWrite);
    f.Write("abcde", 5);
    EXPECT_EQ(f.GetLength(), 5u);
    EXPECT_EQ(f.GetPosition(), 5u);
    EXPECT_EQ(f.Seek(1, CFile::begin), 1u);
    f.Write("X", 1);
    EXPECT_EQ(f.GetLength(), 5u);
    EXPECT_EQ(f.SeekToEnd(), 5u);
    f.SeekToBegin();
    char back[6] = {};
    EXPECT_EQ(f.Read(back, 5), 5u);
    EXPECT_STREQ(back, "aXcde");
}

// An archive over a disk file reads counted strings and refuses a count past the end.
TEST(DiskFile, ArchiveChecksCountsAgainstTheFile)
{
    CVxTempFolder dir("~VxCoreTest");
    const std::string good = dir.FilePath("good.bin"), cut = dir.FilePath("cut.bin");
    ASSERT_TRUE(vxfs::AtomicWriteBytes(good, {3, 'a', 'b', 'c', 2, 'd', 'e'}));
    ASSERT_TRUE(vxfs::AtomicWriteBytes(cut, {3, 'a', 'b', 'c', 5, 'd', 'e'}));
    {
        CDiskFile f(good, CFile::modeRead);
        CArchive ar(&f, CArchive::load);
        EXPECT_EQ(ar.ReadString(), "abc");
        EXPECT_EQ(ar.ReadString(), "de");
    }
    CDiskFile f(cut, CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    EXPECT_EQ(ar.ReadString(), "abc");
    EXPECT_THROW(ar.ReadString(), CArchiveException);
}

// A file several read windows long: reads of every size across the window's edges, seeks
// inside and outside the bytes at hand, and a read larger than the window all give the file's
// bytes at the right place.
TEST(DiskFile, ReadsAcrossTheWindowAndSeeks)
{
    constexpr size_t kWindow = CDiskFile::kReadWindow;
    std::vector<uint8_t> bytes(3 * kWindow + 1000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + i / 251);
    CVxTempFolder dir("~VxCoreTest");
    const std::string path = dir.FilePath("\xE5\xA4\xA7\xE3\x81\x8D\xE3\x81\x84.bin");  // "大きい"
    ASSERT_TRUE(vxfs::AtomicWriteBytes(path, bytes));
    EXPECT_EQ(ReadWholeFile(path), bytes);

    CDiskFile f(path, CFile::modeRead);
    EXPECT_EQ(f.GetLength(), bytes.size());
    const auto expectRead = [&](size_t count, size_t at) {
        std::vector<uint8_t> buf(count);
        const size_t want = std::min(count, bytes.size() - std::min(at, bytes.size()));
        ASSERT_EQ(f.Read(buf.data(), count), want) << at;
        buf.resize(want);
        ASSERT_TRUE(std::equal(buf.begin(), buf.end(), bytes.begin() + long(at))) << at;
        ASSERT_EQ(f.GetPosition(), at + want);
    };
    // Small reads up to and over the first edge, then one read wider than the window.
    size_t at = 0;
    for (size_t count : {1u, 3u, 250u, 65536u}) {
        expectRead(count, at);
        at += count;
    }
    while (at < kWindow + 10) {  // the last of these crosses the edge
        expectRead(4000, at);
        at += 4000;
    }
    expectRead(kWindow + 123, at);
    at += kWindow + 123;
    expectRead(17, at);
    at += 17;
    // Back a little (inside what was read last), then far back and far ahead.
    EXPECT_EQ(f.Seek(-10, CFile::current), at - 10);
    expectRead(10, at - 10);
    EXPECT_EQ(f.Seek(5, CFile::begin), 5u);
    expectRead(300, 5);
    EXPECT_EQ(f.Seek(-500, CFile::end), bytes.size() - 500);
    expectRead(1000, bytes.size() - 500);
}

TEST(DiskFile, MissingFileRaisesFileException)
{
    try {
        CDiskFile f("/nonexistent/dir/file.bin", CFile::modeRead);
        FAIL();
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    }
}

} // namespace
