/*
 * Feeds hand-built byte records to CMailBox and checks which mails come out and with what fields.
 * MorvanRecord lays out one fixed-size header with its body behind it, and Concat joins several
 * into one stream, so a test can cut them short or give them a false length. The parameterized
 * test covers how type, file kind and asked direction decide the resulting mail. The others cover
 * truncated data, field ends, tags in the body and the choice by file name extension.
 */
#include "mailstore/MailBox.h"

#include "core/File.h"
#include "core/FileUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace {

using Bytes = std::vector<uint8_t>;

// One 304-byte record and its body, as the predecessor wrote them.
Bytes MorvanRecord(const std::string& address, const std::string& date, const std::string& subject, int32_t type,
                   const std::string& body, int32_t bodyLength = -2)
{
    // Zero filled, so a text shorter than its field is followed by a zero, while one that fills
    // the field has no terminator. The texts start at 0, 64 and 160, and the last one ends at 292,
    // where the integers begin.
    Bytes r(304, 0);
    std::memcpy(r.data(), address.data(), std::min<size_t>(address.size(), 64));
    std::memcpy(r.data() + 64, date.data(), std::min<size_t>(date.size(), 96));
    std::memcpy(r.data() + 160, subject.data(), std::min<size_t>(subject.size(), 132));
    // -2 means the real body size. Any other value is written as given, even a negative one, so a
    // header can contradict the bytes that follow it.
    const int32_t length = bodyLength == -2 ? int32_t(body.size()) : bodyLength;
    for (int i = 0; i < 4; ++i) {
        // Written low byte first whatever the host's byte order. The cast to unsigned makes the
        // shift plain for negative values: type -1 becomes four 0xFF bytes.
        r[292 + size_t(i)] = uint8_t(uint32_t(type) >> (8 * i));
        r[296 + size_t(i)] = uint8_t(uint32_t(length) >> (8 * i));
        r[300 + size_t(i)] = 0xEE;  // never read
    }
    r.insert(r.end(), body.begin(), body.end());
    return r;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Rows for records that are not taken stop after the fourth value; the expected fields keep their
// defaults and are not looked at.
struct TypeCase {
    int32_t type = 0;
    bool msgFile = false;
    bool sent = false;  // direction asked for
    bool taken = false;
    int32_t status = 0, origin = 0, kind = 0;
    bool inFrom = false;
};

class MorvanTypes : public testing::TestWithParam<TypeCase> {};

TEST_P(MorvanTypes, BuildsRecordsOfTheAskedDirection)
{
    const TypeCase& c = GetParam();
    CMemFile f(MorvanRecord("addr@x.jp", "03/05/12 10:20", "subj", c.type, "body"));
    CMailBox box;
    // A record of the other direction is passed over without being an error: the read still
    // returns true and the box stays empty.
    EXPECT_TRUE(box.ReadMorvanData(f, c.msgFile, c.sent));
    ASSERT_EQ(box.GetCount(), c.taken ? 1 : 0);
    if (!c.taken)
        return;
    const CMailRecord* r = box.GetAt(0);
    EXPECT_EQ(r->m_nStatus, c.status);
    EXPECT_EQ(r->m_nOrigin, c.origin);
    EXPECT_EQ(r->m_nKind, c.kind);
    // The record has a single address field. It becomes the sender of a received mail or the
    // receiver of an outgoing one, and the opposite field stays empty.
    EXPECT_EQ(r->m_mail.GetFrom(), c.inFrom ? "addr@x.jp" : "");
    EXPECT_EQ(r->m_mail.GetTo(), c.inFrom ? "" : "addr@x.jp");
    EXPECT_EQ(r->m_mail.GetSubject(), "subj");
    EXPECT_EQ(r->m_mail.GetBody(), "body");
    // The two-digit year 03 is read as 2003, and the missing seconds become 0.
    EXPECT_EQ(r->m_mail.GetDate(), CMailTime(2003, 5, 12, 10, 20, 0));
    EXPECT_EQ(r->m_nPictSet, 1);
    EXPECT_EQ(r->m_nDeliveryReport, 0);
    EXPECT_EQ(r->m_nNewsflash, 0);
}

// Example: {4, true, true, true, 0x28, 1, 2, false} is type 4 from a message file with sent mails
// asked for; it is taken with status 0x28, origin 1 and kind 2, the address being the receiver.
// For most types msgFile selects kind 2 over kind 1, but types 2 and 6 give origin 0 and kind 0
// either way.
INSTANTIATE_TEST_SUITE_P(Cases, MorvanTypes, testing::Values(
    // received types 1 and 5
    TypeCase{1, false, false, true, 0x12, 1, 1, true},
    TypeCase{1, true, false, true, 0x12, 1, 2, true},
    TypeCase{5, true, false, true, 0x12, 1, 2, true},
    TypeCase{1, false, true, false},
    TypeCase{5, true, true, false},
    // outgoing: 0 and 4 sent, 2 and 6 made in the predecessor, others not sent
    TypeCase{0, false, true, true, 0x28, 1, 1, false},
    TypeCase{4, true, true, true, 0x28, 1, 2, false},
    TypeCase{2, false, true, true, 0x14, 0, 0, false},
    TypeCase{6, true, true, true, 0x14, 0, 0, false},
    TypeCase{3, true, true, true, 0x24, 1, 2, false},
    TypeCase{7, false, true, true, 0x24, 1, 1, false},
    TypeCase{-1, false, true, true, 0x24, 1, 1, false},
    TypeCase{0, false, false, false},
    TypeCase{2, true, false, false}));

TEST(MorvanFile, CutOffLastRecordKeepsTheCompleteOnes)
{
    const Bytes two = Concat({MorvanRecord("a", "", "s1", 1, "one"), MorvanRecord("b", "", "s2", 1, "two")});
    const Bytes third = MorvanRecord("c", "", "s3", 1, "three");
    // Cuts of 1, 200 and 303 end inside the header, 304 leaves a whole header without its body,
    // and 306 leaves two of the five body bytes. In each case the partial record is dropped and
    // the read still succeeds.
    for (size_t cut : {size_t(1), size_t(200), size_t(303), size_t(304), size_t(306)}) {
        CMemFile f(Concat({two, Bytes(third.begin(), third.begin() + long(cut))}));
        CMailBox box;
        EXPECT_TRUE(box.ReadMorvanData(f, true, false)) << cut;
        ASSERT_EQ(box.GetCount(), 2) << cut;
        EXPECT_EQ(box.GetAt(1)->m_mail.GetBody(), "two");
    }
}

TEST(MorvanFile, BodyLengthBeyondTheFileEndsIt)
{
    // The second body starts at offset 609 and claims 0x7FFFFFF0 bytes, only 15 below the largest
    // int32. A bounds check that added the two in 32 bits would overflow, so this also guards the
    // arithmetic.
    CMemFile f(Concat({MorvanRecord("a", "", "s", 1, "x"), MorvanRecord("b", "", "s", 1, "short", 0x7FFFFFF0)}));
    CMailBox box;
    EXPECT_TRUE(box.ReadMorvanData(f, false, false));
    EXPECT_EQ(box.GetCount(), 1);
}

TEST(MorvanFile, FieldsStopAtTheirTerminatorOrSize)
{
    // With no terminator, the byte after the address is the first digit of the date, and the one
    // after the subject belongs to the type. Reading past a field would show up as extra
    // characters in the comparisons below.
    const std::string longAddress(64, 'A');  // fills the field, no terminator
    const std::string longSubject(132, 'S');
    // The explicit length keeps the embedded zero and the text after it. The body's text ends at
    // the zero, yet the next record is found only by skipping all 11 bytes.
    std::string body("text\0hidden", 11);
    CMemFile f(Concat({MorvanRecord(longAddress, "20030512T102030", longSubject, 1, body),
                       MorvanRecord("n", "", "", 1, "ignored", -5)}));
    CMailBox box;
    EXPECT_TRUE(box.ReadMorvanData(f, false, false));
    // The seven bytes of "ignored" left behind the second header are too few for another header,
    // so they add no third mail.
    ASSERT_EQ(box.GetCount(), 2);
    EXPECT_EQ(box.GetAt(0)->m_mail.GetFrom(), longAddress);
    EXPECT_EQ(box.GetAt(0)->m_mail.GetSubject(), longSubject);
    EXPECT_EQ(box.GetAt(0)->m_mail.GetBody(), "text");
    EXPECT_EQ(box.GetAt(0)->m_mail.GetDate(), CMailTime(2003, 5, 12, 10, 20, 30));
    // A negative length is no body; the bytes after the record are the next record.
    EXPECT_EQ(box.GetAt(1)->m_mail.GetBody(), "");
}

TEST(MorvanFile, BodyTagsBecomePictographBytes)
{
    // Short tag names are padded with blanks to five characters, so a tag takes seven with its
    // percent signs. Neighbouring tags share no sign: the text reads as HEART, a, TEL, CLOCK, CUP,
    // HEART and gives six bytes.
    CMemFile f(MorvanRecord("a", "", "", 1, "%HEART%a%TEL  %%CLOCK%%CUP  %%HEART%"));
    CMailBox box;
    box.ReadMorvanData(f, false, false);
    ASSERT_EQ(box.GetCount(), 1);
    // The literal is split after \x11 because a hex escape takes in every hex digit that follows,
    // and the a would become part of it.
    EXPECT_EQ(box.GetAt(0)->m_mail.GetBody(), "\x11" "a\x12\x13\x14\x11");
}

TEST(MorvanFile, ChecksTheExtensionAndTheFile)
{
    CVxTempFolder dir;
    const Bytes bytes = MorvanRecord("a@x.jp", "", "s", 1, "b");
    // All files get the same bytes, so only the name can decide the outcome. "zml" has no dot, and
    // "mail.zmlx" merely begins with a known extension.
    for (const char* name : {"mail.zml", "SMS.MSG", "x.Zml", "mail.txt", "zml", "mail.zmlx"}) {
        // The stream is a temporary that closes at the end of this statement, so the data is on
        // file before the box reads it.
        std::ofstream(dir.FilePath(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                  std::streamsize(bytes.size()));
    }
    struct {
        const char* name;
        bool ok;
        int kind;
    } cases[] = {{"mail.zml", true, 1}, {"SMS.MSG", true, 2}, {"x.Zml", true, 1},
                 {"mail.txt", false, 0}, {"zml", false, 0}, {"mail.zmlx", false, 0}, {"absent.zml", false, 0}};
    for (const auto& c : cases) {
        CMailBox box;
        EXPECT_EQ(box.ReadMorvanFile(dir.FilePath(c.name), false), c.ok) << c.name;
        EXPECT_EQ(box.GetCount(), c.ok ? 1 : 0) << c.name;
        if (c.ok) {
            EXPECT_EQ(box.GetAt(0)->m_nKind, c.kind) << c.name;
        }
    }
    CMailBox box;
    EXPECT_FALSE(box.ReadMorvanFile(dir.GetPath() + "/folder.zml", false));
}

} // namespace
