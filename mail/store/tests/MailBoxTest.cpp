/*
 * Checks the mail box as a byte format, as a container and as a file on disk. The format tests
 * build boxes by hand, load them and compare the records, the exception cause and the number of
 * records kept. Loading goes through an archive over the whole bytes or through a small moving
 * window, and both have to give the same result. EveryVersionBox and ExpectEveryVersionRecords
 * belong together, so a change to one needs the other. Two file tests alter process-wide state,
 * the file size limit and the environment, and put it back afterwards.
 */
#include "mailstore/MailBox.h"

#include "ByteBuilder.h"
#include "core/Archive.h"
#include "core/File.h"
#include "core/FileUtil.h"
#include "vxtest/DataDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <numeric>

#include <sys/resource.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Carries count and cause together because a failed load is not all or nothing: the records
// completed before the exception stay in the box.
struct LoadResult {
    int count = 0;
    CArchiveException::Cause cause = CArchiveException::none;
};

LoadResult LoadInto(CMailBox& box, const Bytes& bytes)
{
    CMemFile f(bytes);
    CArchive ar(&f, CArchive::load);
    LoadResult r;
    try {
        box.Serialize(ar);
    } catch (const CArchiveException& e) {
        r.cause = e.m_cause;
    }
    // Read after the catch block, so that the count also covers a load that threw.
    r.count = box.GetCount();
    return r;
}

// The same bytes read through a window that moves along them, handed out a few at a time.
LoadResult LoadThroughWindow(CMailBox& box, const Bytes& bytes, size_t window)
{
    // Lives outside the reader and is captured by reference, so each call continues where the last
    // one stopped.
    size_t at = 0;
    LoadResult r;
    try {
        box.Load(
            [&](uint8_t* buf, size_t max) {
                // Hands out at most 5 bytes per call, however many are asked for, so the loader
                // has to cope with short reads. With large requests, 12 bytes arrive as 5, 5, 2
                // and then 0, which marks the end.
                const size_t n = std::min({max, bytes.size() - at, size_t(5)});
                std::copy_n(bytes.begin() + long(at), n, buf);
                at += n;
                return n;
            },
            window);
    } catch (const CArchiveException& e) {
        r.cause = e.m_cause;
    }
    r.count = box.GetCount();
    return r;
}

LoadResult Load(const Bytes& bytes)
{
    CMailBox box;
    return LoadInto(box, bytes);
}

Bytes Save(CMailBox& box)
{
    // The archive lives in an inner block so that it is destroyed before the bytes are taken;
    // anything it still holds back is in the file by then.
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        box.Serialize(ar);
    }
    return f.Data();
}

const int kDate[6] = {2002, 12, 24, 18, 30, 0};

// One record of each version, in the order 200, 300, 400, 500.
Bytes EveryVersionBox(const std::string& signature = "VelantrixMailDataFile")
{
    // The 4 has to equal the number of records appended below; with a larger number the load would
    // run off the end.
    ByteBuilder b = BoxHeader(4, signature);
    AppendOldRecord(b, 200, "old@x.jp", "v200", "body200", kDate, 0x12, 1, 1);
    AppendOldRecord(b, 300, "to@x.jp", "v300", "body300", kDate, 0x08, 3, 0);
    // The last three ints are read back as m_nDeliveryReport, m_nNewsflash and m_nPictSet. They
    // are 0, 1, 2 here and 1, 0, 0 in the next record, so a mix-up between the first two would
    // show.
    AppendRecord(b, 400, MessageFields{"f4@x.jp", "t4@x.jp", "", "", "v400", {2003, 1, 2, 3, 4, 5}, "body400", {}},
                 RecordInts{0x01, 1, 1, 0, 1, 2});
    AppendRecord(b, 500,
                 MessageFields{"f5@x.jp", "t5@x.jp", "c5@x.jp", "b5@x.jp", "v500", {2004, 6, 7, 8, 9, 10}, "body500",
                               {{"a.txt", "data"}}},
                 RecordInts{0x18, 3, 1, 1, 0, 0});
    return b.Get();
}

void ExpectEveryVersionRecords(const CMailBox& box)
{
    // A failed ASSERT leaves only this helper, not the calling test. It still has to come first,
    // since the lines below reach up to index 3.
    ASSERT_EQ(box.GetCount(), 4);
    const CMailRecord* r = box.GetAt(0);
    EXPECT_EQ(r->m_mail.GetFrom(), "old@x.jp");
    EXPECT_EQ(r->m_mail.GetSubject(), "v200");
    // The builder got 1 in the place that gives the next record its kind 3, yet a version 200
    // record loads with kind 2. The single address of an old record also varies in where it lands:
    // in From here, in To for the next one.
    EXPECT_EQ(r->m_nKind, 2);
    EXPECT_EQ(r->m_nStatus, 0x12);
    EXPECT_EQ(r->m_mail.GetDate(), CMailTime(2002, 12, 24, 18, 30, 0));
    r = box.GetAt(1);
    EXPECT_EQ(r->m_mail.GetTo(), "to@x.jp");
    EXPECT_EQ(r->m_nKind, 3);
    EXPECT_EQ(r->m_nOrigin, 0);
    r = box.GetAt(2);
    EXPECT_EQ(r->m_mail.GetBody(), "body400");
    EXPECT_EQ(r->m_nNewsflash, 1);
    EXPECT_EQ(r->m_nPictSet, 2);
    r = box.GetAt(3);
    EXPECT_EQ(r->m_mail.GetBcc(), "b5@x.jp");
    EXPECT_EQ(r->m_mail.GetAttachments().at(0).data, "data");
    EXPECT_EQ(r->m_nStatus, 0x18);
    EXPECT_EQ(r->m_nDeliveryReport, 1);
}

TEST(MailBoxArchive, ReadsEveryRecordVersion)
{
    CMailBox box;
    EXPECT_EQ(LoadInto(box, EveryVersionBox()).cause, CArchiveException::none);
    ExpectEveryVersionRecords(box);
}

TEST(MailBoxArchive, ReadsTheOtherSignatureLikeItsOwn)
{
    CMailBox box;
    EXPECT_EQ(LoadInto(box, EveryVersionBox("MorvanVevorMailDataFile")).cause, CArchiveException::none);
    ExpectEveryVersionRecords(box);
}

TEST(MailBoxArchive, WritesSignatureVersionAndRecordVersion500)
{
    CMailBox in;
    // Starts from the other signature so that the header comparison means something: Save has to
    // write the signature BoxHeader uses by default, not the one that was read.
    LoadInto(in, EveryVersionBox("MorvanVevorMailDataFile"));
    const Bytes saved = Save(in);
    ByteBuilder head = BoxHeader(4);
    ASSERT_GT(saved.size(), head.Size() + 4);
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + long(head.Size())), head.Get());
    // F4 01 00 00 is 500 as a little-endian 32-bit number, 0xF4 + 0x100 = 244 + 256. The first
    // record was read as version 200, so saving has raised it.
    EXPECT_EQ(Bytes(saved.begin() + long(head.Size()), saved.begin() + long(head.Size()) + 4),
              (Bytes{0xF4, 0x01, 0, 0}));
    CMailBox back;
    EXPECT_EQ(LoadInto(back, saved).cause, CArchiveException::none);
    ExpectEveryVersionRecords(back);
}

struct BadCase {
    const char* what;
    Bytes bytes;
    CArchiveException::Cause cause;
    int kept;
};

// Puts the odd version between two good records. A kept count of 1 then shows that loading stops
// there: the record before it stays and the one after it is not picked up.
Bytes WithSecondRecordVersion(int version)
{
    ByteBuilder b = BoxHeader(3);
    AppendRecord(b, 500, MessageFields{"a"}, RecordInts{});
    AppendRecord(b, version, MessageFields{"b"}, RecordInts{});
    AppendRecord(b, 500, MessageFields{"c"}, RecordInts{});
    return b.Get();
}

// Three records, the second's From with the wide-character marker (FF FE FF) and 0xFFFE bytes
// after it that would read as a whole record if the marker were taken for a length.
Bytes WithWideCharacterString()
{
    ByteBuilder b = BoxHeader(3);
    AppendRecord(b, 500, MessageFields{"a"}, RecordInts{});
    // After the FF, the bytes FE FF read as a little-endian 16-bit length give 0xFFFE, which is
    // why exactly that many x's follow.
    b.I32(500).I16(1).Raw("\xFF\xFE\xFF").Raw(std::string(0xFFFE, 'x'));
    b.Raw(std::string(4, '\0'));  // To, Cc, Bcc, Subject empty
    for (int v : {2003, 5, 12, 10, 20, 30})
        b.I16(v);
    b.Raw(std::string(1 + 4 + 24, '\0'));  // body, attachment count, the six ints
    AppendRecord(b, 500, MessageFields{"c"}, RecordInts{});
    return b.Get();
}

Bytes CountOnly(int32_t count)
{
    return BoxHeader(count).Get();
}

class MailBoxBad : public testing::TestWithParam<BadCase> {};

TEST_P(MailBoxBad, RaisesAndKeepsTheRecordsBefore)
{
    const LoadResult r = Load(GetParam().bytes);
    EXPECT_EQ(r.cause, GetParam().cause) << GetParam().what;
    EXPECT_EQ(r.count, GetParam().kept) << GetParam().what;
    CMailBox box;
    // Three bytes are fewer than one 32-bit number, so even a version field does not fit the
    // window at first. Cause and kept count must not depend on that.
    const LoadResult windowed = LoadThroughWindow(box, GetParam().bytes, 3);
    EXPECT_EQ(windowed.cause, GetParam().cause) << GetParam().what;
    EXPECT_EQ(windowed.count, GetParam().kept) << GetParam().what;
}

// The cause tells two kinds of failure apart: badSchema for values that are present but not
// accepted, endOfFile for data that stops too early. A count of 0x7FFFFFFF is therefore endOfFile,
// since the number itself is allowed and only the records are lacking, while -1 is badSchema. Box
// and record versions are separate: 500 is valid for a record but not for the box.
INSTANTIATE_TEST_SUITE_P(Cases, MailBoxBad, testing::Values(
    BadCase{"wrong signature", BoxHeader(0, "VelantrixMailDataFilf").Get(), CArchiveException::badSchema, 0},
    BadCase{"short signature", BoxHeader(0, "VelantrixMail").Get(), CArchiveException::badSchema, 0},
    BadCase{"empty signature", BoxHeader(0, "").Get(), CArchiveException::badSchema, 0},
    BadCase{"box version 201", BoxHeader(0, "VelantrixMailDataFile", 201).Get(), CArchiveException::badSchema, 0},
    BadCase{"box version 500", BoxHeader(0, "VelantrixMailDataFile", 500).Get(), CArchiveException::badSchema, 0},
    BadCase{"record version 600", WithSecondRecordVersion(600), CArchiveException::badSchema, 1},
    BadCase{"record version 450", WithSecondRecordVersion(450), CArchiveException::badSchema, 1},
    BadCase{"wide-character string", WithWideCharacterString(), CArchiveException::badSchema, 1},
    BadCase{"negative count", CountOnly(-1), CArchiveException::badSchema, 0},
    BadCase{"count beyond the data", CountOnly(0x7FFFFFFF), CArchiveException::endOfFile, 0},
    BadCase{"empty file", Bytes{}, CArchiveException::endOfFile, 0}));

TEST(MailBoxArchive, EveryTruncationIsEndOfFileWithCompleteRecordsKept)
{
    const Bytes full = EveryVersionBox();
    // Offsets where each record ends.
    std::vector<size_t> ends;
    {
        // Repeats the first three records of EveryVersionBox with the same arguments, so the sizes
        // on the way are the offsets where those records end. The fourth end is the full size,
        // which the loop below never reaches.
        ByteBuilder b = BoxHeader(4);
        AppendOldRecord(b, 200, "old@x.jp", "v200", "body200", kDate, 0x12, 1, 1);
        ends.push_back(b.Size());
        AppendOldRecord(b, 300, "to@x.jp", "v300", "body300", kDate, 0x08, 3, 0);
        ends.push_back(b.Size());
        AppendRecord(b, 400, MessageFields{"f4@x.jp", "t4@x.jp", "", "", "v400", {2003, 1, 2, 3, 4, 5}, "body400", {}},
                     RecordInts{0x01, 1, 1, 0, 1, 2});
        ends.push_back(b.Size());
    }
    for (size_t n = 0; n < full.size(); ++n) {
        const LoadResult r = Load(Bytes(full.begin(), full.begin() + long(n)));
        int complete = 0;
        // A record counts once its last byte is present. If the first ended at offset 100, a cut
        // at 99 would keep none and a cut at 100 would keep one, though the load still fails
        // because the header promises four.
        for (size_t e : ends)
            complete += n >= e ? 1 : 0;
        ASSERT_EQ(r.cause, CArchiveException::endOfFile) << n;
        ASSERT_EQ(r.count, complete) << n;
    }
}

// Through a window of any size, a box reads as it does whole: the same records (saved to the
// same bytes), or the same exception after the same records. A record longer than the window
// grows it.
TEST(MailBoxArchive, ReadThroughAWindowGivesWhatTheWholeBytesGive)
{
    // The strings here are far longer than the small windows, in old and new records and in an
    // attachment. The short record at the end shows that reading resumes at the right byte after
    // the window has grown.
    ByteBuilder longStrings = BoxHeader(3);
    AppendOldRecord(longStrings, 300, "a@x.jp", std::string(300, 's'), std::string(0x10000, 'b'), kDate, 0x08, 1, 1);
    AppendRecord(longStrings, 500,
                 MessageFields{"f@x.jp", "t@x.jp", "", "", "s", {2003, 1, 2, 3, 4, 5}, std::string(70000, 'b'),
                               {{"\x8E\xCA\x90\x5E.jpg", std::string(300, 'x')}}},
                 RecordInts{0x01, 1, 1, 0, 1, 2});
    AppendRecord(longStrings, 500, MessageFields{"g"}, RecordInts{});
    std::vector<Bytes> inputs = {longStrings.Get(), WithSecondRecordVersion(600), CountOnly(0x7FFFFFFF)};
    const Bytes full = EveryVersionBox();
    // Runs up to and including the full size, so the list holds each cut of the box, the empty
    // input and the intact box.
    for (size_t n = 0; n <= full.size(); ++n)
        inputs.emplace_back(full.begin(), full.begin() + long(n));
    for (const size_t window : {size_t(1), size_t(2), size_t(7), size_t(64), size_t(4096), CMailBox::kLoadWindow}) {
        for (size_t i = 0; i < inputs.size(); ++i) {
            CMailBox whole, windowed;
            // The load from the whole bytes serves as the reference, so broken inputs need no
            // expectations of their own.
            const LoadResult want = LoadInto(whole, inputs[i]);
            const LoadResult got = LoadThroughWindow(windowed, inputs[i], window);
            ASSERT_EQ(got.cause, want.cause) << "window " << window << " input " << i;
            ASSERT_EQ(got.count, want.count) << "window " << window << " input " << i;
            ASSERT_TRUE(Save(windowed) == Save(whole)) << "window " << window << " input " << i;
        }
    }
}

// Strings cross the prefix sizes: 1 byte below 255, FF + 16 bits below 0xFFFE, else 32 bits.
class MailBoxStringPrefix : public testing::TestWithParam<size_t> {};

TEST_P(MailBoxStringPrefix, ReadsHandBuiltAndWritesTheSameBytes)
{
    const std::string body(GetParam(), 'x');
    ByteBuilder b = BoxHeader(1);
    AppendRecord(b, 500, MessageFields{"a", "b", "", "", "s", {2003, 5, 12, 10, 20, 30}, body, {}}, RecordInts{});
    const Bytes bytes = b.Get();

    CMailBox box;
    ASSERT_EQ(LoadInto(box, bytes).cause, CArchiveException::none);
    ASSERT_EQ(box.GetCount(), 1);
    EXPECT_EQ(box.GetAt(0)->m_mail.GetBody().size(), GetParam());
    // A body length has one valid prefix form, so equal bytes prove both that the length was read
    // correctly and that writing picks the same form again.
    EXPECT_EQ(Save(box), bytes);
}

// The lengths sit on both sides of each switch: 254 still fits one byte, 255 to 0xFFFD take FF and
// 16 bits, and 0xFFFE upwards take 32 bits. Written in 16 bits, 0xFFFE would come out as FF FE FF,
// the wide-character marker.
INSTANTIATE_TEST_SUITE_P(Lengths, MailBoxStringPrefix,
                         testing::Values(0, 1, 254, 255, 256, 0xFFFD, 0xFFFE, 0xFFFF, 0x10000, 70000));

TEST(MailBoxArchive, OldRecordsWithLongStrings)
{
    ByteBuilder b = BoxHeader(1);
    // Old records use the same string prefixes as new ones: 300 bytes need the 16-bit form and
    // 0x10000 the 32-bit form.
    AppendOldRecord(b, 300, "a@x.jp", std::string(300, 's'), std::string(0x10000, 'b'), kDate, 0x08, 1, 1);
    CMailBox box;
    ASSERT_EQ(LoadInto(box, b.Get()).cause, CArchiveException::none);
    EXPECT_EQ(box.GetAt(0)->m_mail.GetSubject().size(), 300u);
    EXPECT_EQ(box.GetAt(0)->m_mail.GetBody().size(), 0x10000u);
}

// A frozen file of the current version: reading and writing it must never change.
TEST(MailBoxArchive, GoldenFileReadsAndWritesUnchanged)
{
    const char* env = std::getenv("VX_TEST_DATA");
    // The environment variable replaces the built-in data folder when it is set, so the tests can
    // run with the data elsewhere.
    const std::string path = std::string(env ? env : vxtest::DataDir()) + "/data/golden-500.zml";
    const Bytes golden = ReadWholeFile(path);
    CMailBox box;
    ASSERT_EQ(LoadInto(box, golden).cause, CArchiveException::none);
    ASSERT_EQ(box.GetCount(), 2);
    const CMailRecord* r = box.GetAt(0);
    EXPECT_EQ(r->m_mail.GetFrom(), "\x8E\x52\x93\x63 <taro@example.jp>");
    EXPECT_EQ(r->m_mail.GetSubject(), "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD");
    EXPECT_EQ(r->m_mail.GetBody(), "\x96\x7B\x95\xB6\r\n");
    EXPECT_EQ(r->m_mail.GetDate(), CMailTime(2003, 5, 12, 10, 20, 30));
    EXPECT_EQ(r->m_nStatus, 0x12);
    EXPECT_EQ(r->m_nKind, 1);
    r = box.GetAt(1);
    EXPECT_EQ(r->m_mail.GetTo(), "a@example.jp,b@example.jp");
    EXPECT_EQ(r->m_mail.GetCc(), "c@example.jp");
    ASSERT_EQ(r->m_mail.GetAttachments().size(), 1u);
    EXPECT_EQ(r->m_mail.GetAttachments()[0].name, "photo.jpg");
    // The length 6 is spelled out because the data contains a zero byte, where a plain literal
    // would end after four bytes.
    EXPECT_EQ(r->m_mail.GetAttachments()[0].data, std::string("\xFF\xD8\xFF\xE0\0\x10", 6));
    EXPECT_EQ(r->m_nStatus, 0x1A8);
    EXPECT_EQ(r->m_nKind, 3);
    EXPECT_EQ(r->m_nPictSet, 2);
    EXPECT_EQ(Save(box), golden);
}

// --- box operations and files ----------------------------------------------------------------

TEST(MailBox, DetachHandsTheRecordOver)
{
    CMailBox box;
    CMailRecord* a = box.Add(std::make_unique<CMailRecord>());
    box.Add(std::make_unique<CMailRecord>());
    // Detach has to return the very object that Add took in, so the pointer Add gave out stays
    // valid for as long as the new owner keeps the record.
    std::unique_ptr<CMailRecord> taken = box.Detach(0);
    EXPECT_EQ(taken.get(), a);
    EXPECT_EQ(box.GetCount(), 1);
}

TEST(MailBox, CollectsAndMatchesAttachments)
{
    CMailBox box;
    box.Add(std::make_unique<CMailRecord>())->m_mail.AddAttachment("A.txt", "1");
    box.Add(std::make_unique<CMailRecord>());
    CMailRecord* r = box.Add(std::make_unique<CMailRecord>());
    r->m_mail.AddAttachment("b.bin", "2");
    r->m_mail.AddAttachment("a.TXT", "3");
    std::vector<std::string> names = {"first"};
    // The names are appended to what the list already holds, and the result is the new size of the
    // list: 1 + 3 = 4. Names that differ only in case are both listed.
    EXPECT_EQ(box.CollectAttachmentNames(names), 4);
    EXPECT_EQ(names, (std::vector<std::string>{"first", "A.txt", "b.bin", "a.TXT"}));
    // Matching ignores case and reaches each record, not just the first hit. The match replaces
    // name and data together, so "a.TXT" becomes "a.txt", while "b.bin" keeps its data.
    box.MatchAttachments({{"a.txt", "new"}});
    EXPECT_EQ(box.GetAt(0)->m_mail.GetAttachments()[0].data, "new");
    EXPECT_EQ(r->m_mail.GetAttachments()[1], (CInetMailAttachment{"a.txt", "new"}));
    EXPECT_EQ(r->m_mail.GetAttachments()[0].data, "2");
}

TEST(MailBoxFile, SavesAtomicallyAndLoadsBack)
{
    CVxTempFolder dir;
    const std::string path = dir.FilePath("~Sys~inbox.zml");
    CMailBox box;
    LoadInto(box, EveryVersionBox());
    ASSERT_TRUE(SaveMailBoxFile(box, path));
    CMailBox back;
    LoadMailBoxFile(back, path);
    ExpectEveryVersionRecords(back);

    // A box that cannot be written leaves no file behind.
    EXPECT_FALSE(SaveMailBoxFile(box, dir.GetPath() + "/missing/x.zml"));
    EXPECT_FALSE(vxfs::FileExists(dir.GetPath() + "/missing/x.zml"));
    // The two directions report trouble differently: a failed save returns false, while loading an
    // absent file throws.
    EXPECT_THROW(LoadMailBoxFile(back, dir.FilePath("absent.zml")), CFileException);
}

// A save that fails half way (the file size limit stops the writes past 300 KB) returns false
// with the system's error, and the old file stays whole with nothing left beside it.
TEST(MailBoxFile, SaveFailingHalfWayKeepsTheOldFile)
{
    CVxTempFolder dir;
    const std::string path = dir.FilePath("\xE5\x8F\x97\xE4\xBF\xA1.zml");  // "受信" in UTF-8
    const Bytes old = EveryVersionBox();
    ASSERT_TRUE(vxfs::AtomicWriteBytes(path, old));
    CMailBox box;
    // 40 bodies of 20000 bytes make 800000 bytes, well over the limit of 300 << 10 = 307200, so
    // writing is cut off part of the way through.
    for (int i = 0; i < 40; ++i)
        box.Add(std::make_unique<CMailRecord>("a@x.jp", "b@x.jp", "", "", "s", std::string(20000, 'b'),
                                              CMailTime(2003, 1, 1, 0, 0, i), 0x01, 1, 1, 0, 0, 1));
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, which lets an ordinary process raise
    // the soft limit again afterwards.
    small.rlim_cur = 300 << 10;
    // By default SIGXFSZ ends the process. With the signal ignored, the write past the limit fails
    // with EFBIG instead, which is the error expected below.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int osError = 0;
    const bool saved_ok = SaveMailBoxFile(box, path, &osError);
    // Limit and handler are put back before the checks, so that a failing check does not leave
    // them in force for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved_ok);
    EXPECT_EQ(osError, EFBIG);
    EXPECT_TRUE(ReadWholeFile(path) == old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.GetPath()), {}), 1);
}

// A box of some hundred kilobytes, with texts of every length prefix and a long one, opened
// from disk, sorted and saved: the file holds the same records, oldest first,
// byte for byte. Every date differs, so the order has one answer.
TEST(MailBoxFile, OpenSortSaveKeepsEveryByte)
{
    constexpr int kRecords = 700;
    // Depends on nothing but i, so the input, the sort key and the expected output can each call
    // it and get the same record.
    const auto record = [](int i) {
        MessageFields m;
        m.from = "sender" + std::to_string(i) + "@example.jp";
        m.to = i % 3 ? "me@example.jp" : "a@example.jp,b@example.jp";
        m.cc = i % 7 ? "" : "cc@example.jp";
        m.subject = "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD " + std::to_string(i);  // "こんにちは"
        const int minutes = (i * 389) % kRecords;  // a permutation of 0..699: dates all differ
        // Month and minute together give minutes back, since minutes / 60 is at most 11. For i =
        // 1, minutes is 389, which gives month 7, day 26, hour 5, minute 29 and the date
        // 2002-07-26 05:29:01. Days stop at 28, so they exist in each month.
        const int date[6] = {2001 + i % 5, 1 + minutes / 60 % 12, 1 + minutes % 28, minutes % 24, minutes % 60, i % 60};
        std::copy(std::begin(date), std::end(date), std::begin(m.date));
        static const size_t kBodies[] = {0, 1, 254, 255, 400, 0xFFFD, 0xFFFE, 70000, 300000};
        // Each 50th record takes a length from the table. That makes 14 such records for nine
        // entries, so each entry occurs; 300000 comes at i = 400. The other bodies have 200 to 499
        // bytes.
        const size_t body = i % 50 == 0 ? kBodies[size_t(i / 50) % std::size(kBodies)] : size_t(200 + i % 300);
        m.body = std::string(body, char('a' + i % 26));
        if (i % 11 == 0)
            m.attachments = {{"\x8E\xCA\x90\x5E.jpg", std::string("\xFF\xD8\0\x01", 4)}};  // "写真"
        return m;
    };
    const auto key = [&](int i) {
        const MessageFields m = record(i);
        return std::array<int, 6>{m.date[0], m.date[1], m.date[2], m.date[3], m.date[4], m.date[5]};
    };
    std::vector<int> sorted(kRecords);
    std::iota(sorted.begin(), sorted.end(), 0);
    std::sort(sorted.begin(), sorted.end(), [&](int a, int b) { return key(a) < key(b); });
    // Equal keys would be neighbours after sorting. They would leave the order of the tied records
    // open, and the byte comparison at the end could then fail without a real fault.
    ASSERT_EQ(std::adjacent_find(sorted.begin(), sorted.end(), [&](int a, int b) { return key(a) == key(b); }),
              sorted.end());

    ByteBuilder in = BoxHeader(kRecords), out = BoxHeader(kRecords);
    for (int i = 0; i < kRecords; ++i)
        AppendRecord(in, 500, record(i), RecordInts{});
    // The expected file is built from the independently sorted indexes, not from the box, so it
    // also checks SortByDate.
    for (int i : sorted)
        AppendRecord(out, 500, record(i), RecordInts{});
    ASSERT_GT(in.Size(), 500000u);

    CVxTempFolder dir;
    const std::string path = dir.FilePath("\xE5\x8F\x97\xE4\xBF\xA1.zml");  // "受信" in UTF-8
    ASSERT_TRUE(vxfs::AtomicWriteBytes(path, in.Get()));
    CMailBox box;
    LoadMailBoxFile(box, path);
    ASSERT_EQ(box.GetCount(), kRecords);
    box.SortByDate();
    ASSERT_TRUE(SaveMailBoxFile(box, path));
    EXPECT_TRUE(ReadWholeFile(path) == out.Get());
}

TEST(MailBoxFile, DataFolderIsUnderTheDocuments)
{
    CVxTempFolder home;
    const char* old = std::getenv("HOME");
    // The value is copied at once, because setenv may invalidate the pointer getenv returned.
    const std::string saved = old ? old : "";
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    setenv("HOME", home.GetPath().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.GetPath() + "/.config").c_str(), 1);
    const std::string folder = GetMailDataFolder();
    EXPECT_EQ(folder, vxfs::DocumentsFolder() + "/Velantrix/Mail");
    // The home folder is new and empty, so the mail folder found here must have been made during
    // the test.
    EXPECT_TRUE(vxfs::DirectoryExists(folder));
    setenv("HOME", saved.c_str(), 1);
    // Unset and empty are different states for a variable, so one that was not there before is
    // removed again.
    if (oldXdg)
        setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

} // namespace

namespace {

// A non-owning box points at records that live elsewhere (here on the stack: deleting one
// would abort) and refuses every call that would give or take ownership.
TEST(MailBoxNonOwning, NeverDeletesAndRefusesOwnershipCalls)
{
    CMailRecord a, b;
    a.m_mail.SetSubject("a");
    {
        CMailBox box{CMailBox::NonOwning{}};
        EXPECT_FALSE(box.IsOwning());
        box.AddRef(&a);
        box.AddRef(&b);
        ASSERT_EQ(box.GetCount(), 2);
        EXPECT_EQ(box.GetAt(0), &a);
        // In a non-owning box this only forgets the pointers; a is still alive and is added again
        // right after.
        box.RemoveAll();
        EXPECT_EQ(box.GetCount(), 0);
        box.AddRef(&a);
        EXPECT_THROW(box.Add(std::make_unique<CMailRecord>()), std::logic_error);
        EXPECT_THROW((void)box.Detach(0), std::logic_error);
        CMemFile f(Bytes{});
        CArchive ar(&f, CArchive::load);
        // The archive is empty, so reading from it would raise an archive exception. Getting
        // logic_error shows that the ownership check comes before the first read.
        EXPECT_THROW(box.Serialize(ar), std::logic_error);
        // The refused calls have left the box as it was.
        EXPECT_EQ(box.GetCount(), 1);
    }  // ends holding &a
    EXPECT_EQ(a.m_mail.GetSubject(), "a");

    CMailBox owning;
    EXPECT_TRUE(owning.IsOwning());
    // The reverse case: an owning box would later delete a record that lives on the stack.
    EXPECT_THROW(owning.AddRef(&a), std::logic_error);
}

} // namespace
