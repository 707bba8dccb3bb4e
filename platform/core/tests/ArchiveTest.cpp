#include "core/Archive.h"
#include "core/FileUtil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>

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

// A file of some megabyte: reads of every size, seeks back and ahead, and reads past the end all
// give the file's bytes at the right place, and ReadWholeFile gives them all.
TEST(DiskFile, ReadsAndSeeksInALargeFile)
{
    constexpr size_t kBlock = 256u << 10;
    std::vector<uint8_t> bytes(3 * kBlock + 1000);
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
    // Small reads, then one wide read.
    size_t at = 0;
    for (size_t count : {1u, 3u, 250u, 65536u}) {
        expectRead(count, at);
        at += count;
    }
    while (at < kBlock + 10) {
        expectRead(4000, at);
        at += 4000;
    }
    expectRead(kBlock + 123, at);
    at += kBlock + 123;
    expectRead(17, at);
    at += 17;
    // Back a little, then far back and far ahead.
    EXPECT_EQ(f.Seek(-10, CFile::current), at - 10);
    expectRead(10, at - 10);
    EXPECT_EQ(f.Seek(5, CFile::begin), 5u);
    expectRead(300, 5);
    EXPECT_EQ(f.Seek(-500, CFile::end), bytes.size() - 500);
    expectRead(1000, bytes.size() - 500);
}

// A memory file whose reads all go through Read, as a file too large to hold does.
class ReadOnlyThroughRead : public CMemFile {
public:
    using CMemFile::CMemFile;
    ReadView GetReadView() override { return {}; }
};

// The same values, positions and end of data whether the archive takes them from the file's
// bytes in memory or through Read; and a position the file is moved to is where the archive
// goes on. Values are fixed bytes: integers little-endian, strings with 1- and 3-byte prefixes.
TEST(Archive, ReadsFromMemoryAsThroughRead)
{
    std::vector<uint8_t> bytes = {0xFE, 0xFF, 0xFF, 0xFF,  // int32 -2
                                  0x34, 0x12,              // uint16 0x1234
                                  0x00,                    // empty string
                                  0x02, 0x93, 0x8C,        // 2-byte string (CP932 lead/trail)
                                  0xFF, 0x2C, 0x01};       // 300-byte string
    for (int i = 0; i < 300; ++i)
        bytes.push_back(uint8_t(i));
    bytes.insert(bytes.end(), {0x03, 'a', 'b'});  // string that claims 3 bytes, has 2
    const std::string long300(reinterpret_cast<const char*>(bytes.data()) + 13, 300);

    CVxTempFolder dir("~VxCoreTest");
    const std::string path = dir.FilePath("mixed.bin");
    ASSERT_TRUE(vxfs::AtomicWriteBytes(path, bytes));
    CMemFile memory(bytes);
    ReadOnlyThroughRead throughRead(bytes);
    CDiskFile disk(path, CFile::modeRead);
    const std::unique_ptr<CReadOnlyMemFile> released = CDiskFile(path, CFile::modeRead).ReleaseBytes();
    ASSERT_NE(released, nullptr);
    ASSERT_NE(memory.GetReadView().pos, nullptr);
    ASSERT_NE(disk.GetReadView().pos, nullptr);
    ASSERT_NE(released->GetReadView().pos, nullptr);
    struct Source {
        const char* name;
        CFile* file;
    };
    for (const Source src : {Source{"memory", &memory}, Source{"through Read", &throughRead}, Source{"disk", &disk},
                             Source{"released", released.get()}}) {
        SCOPED_TRACE(src.name);
        CArchive ar(src.file, CArchive::load);
        EXPECT_EQ(ar.ReadInt32(), -2);
        EXPECT_EQ(ar.ReadUInt16(), 0x1234);
        std::string s = "old";
        ar >> s;
        EXPECT_EQ(s, "");
        EXPECT_EQ(ar.ReadString(), "\x93\x8C");
        EXPECT_EQ(src.file->GetPosition(), 10u);
        EXPECT_EQ(ar.ReadString(), long300);
        EXPECT_EQ(ar.Remaining(), 3u);
        // Moved back by the file itself: the archive reads from there.
        src.file->Seek(4, CFile::begin);
        EXPECT_EQ(ar.ReadUInt16(), 0x1234);
        src.file->Seek(-3, CFile::end);
        s = "kept";
        EXPECT_THROW(ar >> s, CArchiveException);
        EXPECT_EQ(s, "kept");
        EXPECT_EQ(ar.Remaining(), 2u);  // past the length byte only
        EXPECT_EQ(src.file->GetPosition(), bytes.size() - 2);
    }
}

// A read-only file read whole hands its bytes over from the start and closes; the bytes
// refuse writing as the file did. A file not read whole keeps its bytes and stays open.
TEST(DiskFile, ReleasedBytesAreTheFileReadOnly)
{
    CVxTempFolder dir("~VxCoreTest");
    const std::string path = dir.FilePath("\xE6\x97\xA5\xE7\xA8\x8B.bin");  // "日程"
    const std::string empty = dir.FilePath("empty.bin");
    ASSERT_TRUE(vxfs::AtomicWriteBytes(path, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_TRUE(vxfs::AtomicWriteBytes(empty, {}));

    CDiskFile f(path, CFile::modeRead);
    uint8_t buf[16] = {};
    ASSERT_EQ(f.Read(buf, 3), 3u);
    const std::unique_ptr<CReadOnlyMemFile> bytes = f.ReleaseBytes();
    ASSERT_NE(bytes, nullptr);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(bytes->GetFilePath(), path);
    EXPECT_EQ(bytes->GetLength(), 10u);
    EXPECT_EQ(bytes->GetPosition(), 0u);
    EXPECT_EQ(bytes->Read(buf, sizeof buf), 10u);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 10), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(bytes->Read(buf, 1), 0u);
    EXPECT_EQ(bytes->Seek(-2, CFile::end), 8u);
    EXPECT_EQ(bytes->Read(buf, 1), 1u);
    EXPECT_EQ(buf[0], 8);
    EXPECT_THROW(bytes->Seek(-1, CFile::begin), CFileException);
    try {
        bytes->Write("x", 1);
        ADD_FAILURE() << "wrote into a file opened for reading";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_lOsError, EBADF);
    }
    EXPECT_EQ(bytes->GetLength(), 10u);

    CDiskFile none(empty, CFile::modeRead);
    const auto noBytes = none.ReleaseBytes();
    ASSERT_NE(noBytes, nullptr);
    EXPECT_EQ(noBytes->GetLength(), 0u);
    EXPECT_EQ(noBytes->Read(buf, 1), 0u);

    CDiskFile writable(path, CFile::modeReadWrite);
    EXPECT_EQ(writable.ReleaseBytes(), nullptr);
    EXPECT_TRUE(writable.IsOpen());
    EXPECT_EQ(writable.Read(buf, 2), 2u);
    EXPECT_EQ(buf[1], 1);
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
