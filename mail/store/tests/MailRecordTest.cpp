/*
 * Checks the mail record by itself, without a phone: its status bits, the comparison of two mails,
 * its address and attachment helpers, and its stored form. Simple rules run through tables of
 * cases, in which a row holds an input and the expected result. The archive tests build bytes with
 * a separate builder and read them through the record, so a mistake shared by the record's reader
 * and writer would still show. Two small helpers carry records to bytes and back, and the later
 * tests for whole messages use the reading one too.
 */
#include "mailstore/MailRecord.h"

#include "mailstore/MailAddressBook.h"
#include "mailstore/MailStoreStrings.h"

#include "ByteBuilder.h"
#include "core/Archive.h"
#include "core/File.h"
#include "core/FileUtil.h"
#include "core/StringTable.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

class MailRecordTest : public testing::Test {
protected:
    // Texts for the user come from the current string table, so the module's strings must be added
    // before a test asks for one.
    void SetUp() override { mailstore::AddMailStoreStrings(CStringTable::Current()); }
};

// An unknown version throws out of this helper, so the test for bad versions does its reading
// itself.
CMailRecord Read(const std::vector<uint8_t>& bytes)
{
    CMemFile f(bytes);
    CArchive ar(&f, CArchive::load);
    CMailRecord r;
    r.Serialize(ar);
    return r;
}

std::vector<uint8_t> Write(CMailRecord& r)
{
    CMemFile f;
    {
        // The archive must be destroyed before the data is taken, because it may still hold
        // buffered bytes that reach the file when it closes. The record is not const because
        // Serialize works in both directions.
        CArchive ar(&f, CArchive::store);
        r.Serialize(ar);
    }
    return f.Data();
}

// --- status --------------------------------------------------------------------------------

struct NormalizeCase {
    int32_t in, out;
};

class MailRecordNormalize : public testing::TestWithParam<NormalizeCase> {};

// The low four bits form one group and 0x30 the other; the higher bits pass through. For 0x3E the
// lowest bit of the first group is 0x02 and of the second 0x10, giving 0x12. In 0x1F0 just 0x20 is
// dropped, giving 0x1D0.
TEST_P(MailRecordNormalize, LowestBitOfEachGroupWins)
{
    CMailRecord r;
    r.m_nStatus = GetParam().in;
    r.NormalizeStatus();
    EXPECT_EQ(r.m_nStatus, GetParam().out) << std::hex << GetParam().in;
}

INSTANTIATE_TEST_SUITE_P(Cases, MailRecordNormalize, testing::Values(
    NormalizeCase{0x03, 0x01}, NormalizeCase{0x0C, 0x04}, NormalizeCase{0x30, 0x10},
    NormalizeCase{0x1F0, 0x1D0}, NormalizeCase{0x0F, 0x01}, NormalizeCase{0x0A, 0x02},
    NormalizeCase{0x28, 0x28}, NormalizeCase{0x00, 0x00}, NormalizeCase{0x3E, 0x12},
    NormalizeCase{0x1C8, 0x1C8}));

TEST(MailRecord, FullConstructorNormalisesTheStatus)
{
    // Both groups of 0x33 have two bits set, and the constructor keeps the lower one of each: 0x01
    // and 0x10.
    CMailRecord r("a", "b", "", "", "s", "b", CMailTime(), 0x33, 1, 1, 0, 0, 1);
    EXPECT_EQ(r.m_nStatus, 0x11);
}

TEST(MailRecord, DefaultsAreANewUnsentMail)
{
    const CMailRecord r;
    EXPECT_EQ(r.m_nStatus, 4);
    EXPECT_EQ(r.m_nKind, 0);
    EXPECT_EQ(r.m_nOrigin, 0);
    EXPECT_EQ(r.m_nPictSet, 1);
    EXPECT_EQ(r.m_nDeliveryReport, 0);
    EXPECT_EQ(r.m_nNewsflash, 0);
}

// In these cases a status is received if it is 0 or has bit 0x01 or 0x02, even next to sent bits
// as in 0x0F. A protection or reply bit alone, such as 0x10 or 0x40, does not make a mail
// received.
TEST(MailRecord, ReceivedStatus)
{
    for (int32_t s : {0x00, 0x01, 0x02, 0x12, 0x141, 0x03, 0x0F})
        EXPECT_TRUE(CMailRecord::IsReceivedStatus(s)) << s;
    for (int32_t s : {0x04, 0x08, 0x10, 0x20, 0x40, 0x100, 0x18})
        EXPECT_FALSE(CMailRecord::IsReceivedStatus(s)) << s;
}

TEST(MailRecord, SetSentSwapsTheSentBits)
{
    CMailRecord r;
    // The status 0x24 is 0x04 with 0x20. The call swaps 0x04 for 0x08 and must leave 0x20 alone.
    r.m_nStatus = 0x24;
    r.SetSent(true);
    EXPECT_EQ(r.m_nStatus, 0x28);
    r.SetSent(false);
    EXPECT_EQ(r.m_nStatus, 0x24);
}

struct TextCase {
    int32_t status;
    std::string text;
};

class MailRecordStatusText : public testing::TestWithParam<TextCase> {
protected:
    void SetUp() override { mailstore::AddMailStoreStrings(CStringTable::Current()); }
};

TEST_P(MailRecordStatusText, BuildsTheText)
{
    CMailRecord r;
    // The status is assigned directly and not normalised, so the table can hold ambiguous values
    // such as 0x003.
    r.m_nStatus = GetParam().status;
    EXPECT_EQ(r.GetStatusText(), GetParam().text);
}

// The parts are joined with slashes: 0x0A4 is 0x04, 0x20 and 0x80, hence "Not
// sent/Protected/Reply". Bit 0x100 adds "Report" with no slash to what stands before it. With no
// bit in the first group the text can begin with a slash, while a status of 0 gives a single
// space.
INSTANTIATE_TEST_SUITE_P(Cases, MailRecordStatusText, testing::Values(
    TextCase{0x000, " "},
    TextCase{0x141, "Not read/ForwardReport"},
    TextCase{0x018, "Sent/Not protected"},
    TextCase{0x022, "Read/Protected"},
    TextCase{0x0A4, "Not sent/Protected/Reply"},
    TextCase{0x003, ""},               // no single bit of the group: nothing
    TextCase{0x038, "Sent"},           // both protection bits: nothing for them
    TextCase{0x1C0, "/Forward/ReplyReport"}));

TEST_F(MailRecordTest, DateTextIgnoresTheListFormat)
{
    CMailRecord r("a", "b", "", "", "", "", CMailTime(2003, 5, 12, 22, 20, 0), 1, 1, 1, 0, 0, 1);
    EXPECT_EQ(r.GetDateText(0), "05/12/2003 10:20PM");
    EXPECT_EQ(r.GetDateText(3), "05/12/2003 10:20PM");
}

// --- equality ------------------------------------------------------------------------------

struct SameCase {
    const char* what;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*change)(CMailRecord&);
    bool same;
};

// Two calls with the same kind give equal mails, so a difference found by the comparison comes
// from the change made to one of them.
CMailRecord PhoneMail(int kind)
{
    return CMailRecord("f@x.jp", "t@x.jp", "c@x.jp", "b@x.jp", "subject", "body", CMailTime(2003, 1, 1, 0, 0, 0),
                       0x12, kind, 1, 0, 0, 1);
}

class MailRecordSame : public testing::TestWithParam<SameCase> {};

TEST_P(MailRecordSame, ComparesWhatIdentifiesAMail)
{
    for (int kind : {1, 2}) {
        const CMailRecord a = PhoneMail(kind);
        CMailRecord b = PhoneMail(kind);
        GetParam().change(b);
        // The subject counts for kind 1 and is ignored for kind 2, so the row's own expectation is
        // not used for it.
        const bool subjectOnly = std::string(GetParam().what) == "subject";
        const bool expected = subjectOnly ? kind == 2 : GetParam().same;
        EXPECT_EQ(a.IsSameMail(b), expected) << GetParam().what << " kind " << kind;
        // Equal mails must have equal hashes or a lookup by hash would miss them. Unequal mails
        // may share a hash, so that is not checked.
        if (expected) {
            EXPECT_EQ(a.SameMailHash(), b.SameMailHash()) << GetParam().what << " kind " << kind;
        }
    }
}

// Texts are compared exactly: a capital letter in From or a trailing space in To makes another
// mail. Of the status, the direction counts, so 0x12 and 0x01 match because both are received,
// while 0x08 does not. Date, attachments and the remaining flags play no part.
INSTANTIATE_TEST_SUITE_P(Cases, MailRecordSame, testing::Values(
    SameCase{"nothing", [](CMailRecord&) {}, true},
    SameCase{"subject", [](CMailRecord& r) { r.m_mail.SetSubject("other"); }, false},
    SameCase{"status within received", [](CMailRecord& r) { r.m_nStatus = 0x01; }, true},
    SameCase{"direction", [](CMailRecord& r) { r.m_nStatus = 0x08; }, false},
    SameCase{"kind", [](CMailRecord& r) { r.m_nKind = 3; }, false},
    SameCase{"from", [](CMailRecord& r) { r.m_mail.SetFrom("F@x.jp"); }, false},
    SameCase{"to", [](CMailRecord& r) { r.m_mail.SetTo("t@x.jp "); }, false},
    SameCase{"cc", [](CMailRecord& r) { r.m_mail.SetCc(""); }, false},
    SameCase{"bcc", [](CMailRecord& r) { r.m_mail.SetBcc("x"); }, false},
    SameCase{"body", [](CMailRecord& r) { r.m_mail.SetBody("Body"); }, false},
    SameCase{"date", [](CMailRecord& r) { r.m_mail.SetDate(CMailTime(2010, 1, 1, 0, 0, 0)); }, true},
    SameCase{"attachments", [](CMailRecord& r) { r.m_mail.AddAttachment("a", "b"); }, true},
    SameCase{"flags", [](CMailRecord& r) { r.m_nOrigin = 0; r.m_nPictSet = 3; r.m_nNewsflash = 1; }, true}));

// --- addresses and attachments ----------------------------------------------------------------

class MapBook : public IMailAddressBook {
public:
    std::map<std::string, int> limits;
    // Records the order of the lookups; mutable because the overridden method is const.
    mutable std::vector<std::string> asked;
    int GetMaxReceiveChars(const std::string& a) const override
    {
        asked.push_back(a);
        auto it = limits.find(a);
        // An unknown address gives 0, which the record treats as no limit.
        return it == limits.end() ? 0 : it->second;
    }
};

TEST(MailRecord, ReceivableLimitIsTheSmallestPositive)
{
    MapBook book;
    book.limits = {{"a@x.jp", 500}, {"b@x.jp", 0}, {"c@x.jp", 250}, {"d@x.jp", -3}, {"f@x.jp", 10}};
    CMailRecord r("f@x.jp", "a@x.jp, Name <b@x.jp>", "\"C\" <c@x.jp>", "d@x.jp;e@x.jp", "", "", CMailTime(), 4,
                  0, 0, 0, 0, 1);
    EXPECT_EQ(r.GetReceivableLimit(book), 250);
    EXPECT_EQ(book.asked, (std::vector<std::string>{"a@x.jp", "b@x.jp", "c@x.jp", "d@x.jp", "e@x.jp"}));

    r.m_mail.SetCc("");
    r.m_mail.SetTo("b@x.jp");
    EXPECT_EQ(r.GetReceivableLimit(book), -1);
}

// Names, quotes and spaces go, empty entries are dropped, and a semicolon becomes a comma. A field
// holding nothing but separators ends up empty.
TEST(MailRecord, NormalizeAddressesKeepsBareAddresses)
{
    CMailRecord r("\"Taro\" <t@x.jp>", " a@x.jp ; B <b@x.jp>,", "", " , ", "", "", CMailTime(), 4, 0, 0, 0, 0, 1);
    r.NormalizeAddresses();
    EXPECT_EQ(r.m_mail.GetFrom(), "t@x.jp");
    EXPECT_EQ(r.m_mail.GetTo(), "a@x.jp,b@x.jp");
    EXPECT_EQ(r.m_mail.GetCc(), "");
    EXPECT_EQ(r.m_mail.GetBcc(), "");
}

TEST(MailRecord, MatchAttachmentsTakesTheFirstNameIgnoringCase)
{
    CMailRecord r;
    r.m_mail.AddAttachment("Photo.JPG", "old");
    r.m_mail.AddAttachment("\x83\x65.txt", "old2");  // katakana with a trail byte that is 'e'
    r.m_mail.AddAttachment("none.bin", "keep");
    // The first match wins, and its name replaces the old one along with the data. The last entry
    // differs from the stored name by the trail byte 0x45 against 0x65, the codes of 'E' and 'e'.
    // Ignoring case byte by byte would match them, so the comparison must skip trail bytes.
    r.MatchAttachments({{"photo.jpg", "new"}, {"PHOTO.jpg", "second"}, {"\x83\x45.txt", "wrong"}});
    const std::vector<CInetMailAttachment> expected = {
        {"photo.jpg", "new"}, {"\x83\x65.txt", "old2"}, {"none.bin", "keep"}};
    EXPECT_EQ(r.m_mail.GetAttachments(), expected);
}

TEST(MailRecord, WriteMimeSavesAnEmlFile)
{
    CVxTempFolder dir;
    CMailRecord r("a@x.jp", "b@x.jp", "", "", "Hello", "Body\r\n", CMailTime(2003, 5, 12, 10, 20, 30), 4, 0, 0, 0,
                  0, 1);
    const std::string path = dir.FilePath("mail.eml");
    ASSERT_TRUE(r.WriteMime(path));
    const auto bytes = ReadWholeFile(path);
    CInetMailMsg back;
    ASSERT_TRUE(back.ParseMimeString(std::string(bytes.begin(), bytes.end())));
    EXPECT_EQ(back.GetSubject(), "Hello");
    EXPECT_EQ(back.GetBody(), "Body\r\n");
    // A folder that does not exist makes the call return false; it is not created.
    EXPECT_FALSE(r.WriteMime(dir.GetPath() + "/missing/mail.eml"));
}

// --- archive -------------------------------------------------------------------------------

// Read into a record (Serialize) and as a new one (Read), with and without an attachment: a
// record without one is read straight from the bytes in memory, one with one through the archive.
TEST(MailRecordArchive, ReadsVersions400And500)
{
    for (const bool attachment : {false, true}) {
        MessageFields m{"f@x.jp", "t@x.jp", "c@x.jp", "b@x.jp", "\x8C\x8F\x96\xBC", {2003, 5, 12, 10, 20, 30},
                        std::string(300, 'y'), {}};
        if (attachment)
            m.attachments = {{"a", "b"}};
        for (int version : {400, 500}) {
            ByteBuilder b;
            AppendRecord(b, version, m, RecordInts{0x03, 3, 1, 1, 1, 2});
            b.I32(0x55);  // what follows the record stays unread
            CMemFile f(b.Get());
            CArchive ar(&f, CArchive::load);
            // The record is read first, and the marker must come next. A record that took too few
            // or too many bytes would leave the archive at the wrong place for whatever follows it
            // in a box.
            const std::unique_ptr<CMailRecord> made = CMailRecord::Read(ar);
            EXPECT_EQ(ar.ReadInt32(), 0x55);
            // Both ways of reading must give the same record, so they share one set of
            // expectations.
            for (const CMailRecord& r : {Read(b.Get()), *made}) {
                SCOPED_TRACE(testing::Message() << version << (attachment ? " with attachment" : ""));
                EXPECT_EQ(r.m_mail.GetFrom(), "f@x.jp");
                EXPECT_EQ(r.m_mail.GetTo(), "t@x.jp");
                EXPECT_EQ(r.m_mail.GetCc(), "c@x.jp");
                EXPECT_EQ(r.m_mail.GetBcc(), "b@x.jp");
                EXPECT_EQ(r.m_mail.GetSubject(), "\x8C\x8F\x96\xBC");
                EXPECT_EQ(r.m_mail.GetBody(), std::string(300, 'y'));
                EXPECT_EQ(r.m_mail.GetDate(), CMailTime(2003, 5, 12, 10, 20, 30));
                EXPECT_EQ(r.m_mail.GetAttachments().size(), attachment ? 1u : 0u);
                EXPECT_EQ(r.m_nStatus, 0x01);  // normalised after reading
                EXPECT_EQ(r.m_nKind, 3);
                EXPECT_EQ(r.m_nOrigin, 1);
                EXPECT_EQ(r.m_nDeliveryReport, 1);
                EXPECT_EQ(r.m_nNewsflash, 1);
                EXPECT_EQ(r.m_nPictSet, 2);
            }
        }
    }
}

struct OldCase {
    // In version 300 kindOrFlag is the kind itself. In version 200 it does not decide the kind,
    // which is worked out from the origin and the status.
    int version, status, kindOrFlag, origin;
    bool toFrom;  // address lands in From
    int kind;
};

class MailRecordOldLayout : public testing::TestWithParam<OldCase> {};

// The old layouts hold one address, and the status tells whose it is: a received mail puts it in
// From, a sent or unsent one in To. The pictograph set is not among the values given to the
// builder, and the record must end up with 1.
TEST_P(MailRecordOldLayout, MapsAddressAndKind)
{
    const OldCase& c = GetParam();
    const int date[6] = {2001, 2, 3, 4, 5, 6};
    ByteBuilder b;
    AppendOldRecord(b, c.version, "who@x.jp", "subj", "body", date, c.status, c.kindOrFlag, c.origin, 1, 1);
    const CMailRecord r = Read(b.Get());
    EXPECT_EQ(r.m_mail.GetFrom(), c.toFrom ? "who@x.jp" : "");
    EXPECT_EQ(r.m_mail.GetTo(), c.toFrom ? "" : "who@x.jp");
    EXPECT_EQ(r.m_nKind, c.kind);
    EXPECT_EQ(r.m_nOrigin, c.origin);
    EXPECT_EQ(r.m_nPictSet, 1);
    EXPECT_EQ(r.m_nDeliveryReport, 1);
    EXPECT_EQ(r.m_nNewsflash, 1);
    EXPECT_EQ(r.m_mail.GetSubject(), "subj");
    EXPECT_EQ(r.m_mail.GetBody(), "body");
    EXPECT_EQ(r.m_mail.GetDate(), CMailTime(2001, 2, 3, 4, 5, 6));
}

// For version 200, origin 0 gives kind 0. With origin 1 a received mail becomes kind 2, whether
// the flag is 1 or 7, and a sent mail becomes kind 1. The version 300 rows keep the stored kind.
INSTANTIATE_TEST_SUITE_P(Cases, MailRecordOldLayout, testing::Values(
    OldCase{300, 0x08, 1, 1, false, 1},
    OldCase{300, 0x00, 2, 1, true, 2},
    OldCase{300, 0x02, 3, 0, true, 3},
    OldCase{300, 0x24, 0, 0, false, 0},
    OldCase{200, 0x12, 1, 0, true, 0},   // made here: kind 0 whatever the flag
    OldCase{200, 0x12, 1, 1, true, 2},
    OldCase{200, 0x12, 7, 1, true, 2},
    OldCase{200, 0x08, 0, 1, false, 1},
    OldCase{200, 0x01, 0, 0, true, 0}));

TEST(MailRecordArchive, OtherVersionsAreBadSchemaAndLeaveTheRecord)
{
    for (int version : {0, 100, 199, 201, 250, 301, 450, 501, 600, -500}) {
        ByteBuilder b;
        AppendRecord(b, version, MessageFields{}, RecordInts{});
        CMemFile f(b.Get());
        CArchive ar(&f, CArchive::load);
        CMailRecord r;
        // A value other than the default shows that the version is checked before the record is
        // changed.
        r.m_nKind = 3;
        try {
            r.Serialize(ar);
            ADD_FAILURE() << version;
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::badSchema) << version;
        }
        EXPECT_EQ(r.m_nKind, 3);
    }
}

TEST(MailRecordArchive, WritesVersion500AndKeepsEverything)
{
    // Status 0x1A8 has at most one bit in each group, so normalising on reading leaves it as it
    // was.
    CMailRecord r("f", "t", "c", "b", "s", "body", CMailTime(2003, 5, 12, 10, 20, 30), 0x1A8, 2, 1, 1, 1, 3);
    r.m_mail.AddAttachment("n", std::string("\0\1", 2));
    const auto bytes = Write(r);
    ASSERT_GE(bytes.size(), 4u);
    // The version comes first, low byte first: 0xF4 and 0x01 make 0x01F4, which is 500.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{0xF4, 0x01, 0, 0}));
    const CMailRecord back = Read(bytes);
    EXPECT_EQ(back.m_mail, r.m_mail);
    EXPECT_EQ(back.m_nStatus, r.m_nStatus);
    EXPECT_EQ(back.m_nKind, 2);
    EXPECT_EQ(back.m_nOrigin, 1);
    EXPECT_EQ(back.m_nDeliveryReport, 1);
    EXPECT_EQ(back.m_nNewsflash, 1);
    EXPECT_EQ(back.m_nPictSet, 3);

    ByteBuilder expected;
    AppendRecord(expected, 500, MessageFields{"f", "t", "c", "b", "s", {2003, 5, 12, 10, 20, 30}, "body", {{"n", std::string("\0\1", 2)}}},
                 RecordInts{0x1A8, 2, 1, 1, 1, 3});
    // Comparing with bytes built separately fixes the stored layout itself; the round trip above
    // would still pass if reading and writing changed together.
    EXPECT_EQ(bytes, expected.Get());
}

} // namespace

namespace {

// Stands in for a full disk, so the file exception can be provoked without a real one. WriteMime
// must catch it and return false.
class FailingFile : public CMemFile {
public:
    void Write(const void*, size_t) override { ThrowFileException(CFileException::diskFull, 28, "full"); }
};

TEST(MailRecord, WriteMimeReportsAFailedWrite)
{
    CMailRecord r("a@x.jp", "b@x.jp", "", "", "s", "b", CMailTime(), 4, 0, 0, 0, 0, 1);
    FailingFile bad;
    EXPECT_FALSE(r.WriteMime(bad));
    CMemFile good;
    EXPECT_TRUE(r.WriteMime(good));
    EXPECT_GT(good.GetLength(), 0u);
}

// A message another mail program wrote (Shift-JIS declared body, ISO-2022-JP subject) becomes
// a record that a box stores and reads back unchanged.
TEST(MailRecord, ForeignMessageBecomesAStoredRecord)
{
    const std::string eml =
        "Date: Tue, 01 Jun 2004 09:00:00 +0900\r\n"
        "From: \"Sender\" <s@example.ne.jp>\r\n"
        "To: r@example.jp\r\n"
        "Subject: =?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=\r\n"
        "MIME-Version: 1.0\r\n"
        "Content-Type: text/plain; charset=Shift_JIS\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "\r\n"
        "grGC8YLJgr+CzQ0K\r\n";
    CMailRecord r;
    // Parsing fills m_mail; the status, kind and origin belong to the record and are set by hand.
    r.m_nStatus = CMailRecord::statusNotRead;
    r.m_nKind = CMailRecord::kindInternet;
    r.m_nOrigin = 1;
    ASSERT_TRUE(r.m_mail.ParseMimeString(eml));
    // The header is declared as ISO-2022-JP but the record holds Shift-JIS bytes, so the parser
    // must convert it. The quotes around the sender's name are dropped below.
    EXPECT_EQ(r.m_mail.GetSubject(), "\x83\x65\x83\x58\x83\x67");  // テスト
    EXPECT_EQ(r.m_mail.GetFrom(), "Sender <s@example.ne.jp>");
    EXPECT_EQ(r.m_mail.GetBody(), "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD\r\n");

    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        r.Serialize(ar);
    }
    const CMailRecord back = Read(f.Data());
    // The whole message is compared, so converted texts must pass through the archive byte for
    // byte.
    EXPECT_EQ(back.m_mail, r.m_mail);
    EXPECT_EQ(back.m_nKind, CMailRecord::kindInternet);
}

} // namespace
