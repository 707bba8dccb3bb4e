/*
 * Pins the archive form of CInetMailMsg from both sides: bytes built by hand must load into the
 * expected message, and that message must store back to the same bytes. Store and Load run
 * Serialize over an in-memory file, and LoadCause turns a thrown CArchiveException into a cause
 * that tests can compare. The failure tests alter or cut the same hand-built bytes.
 */
#include "vxext/InetMailMsg.h"

#include "core/Archive.h"
#include "core/File.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Store(CInetMailMsg& m)
{
    CMemFile f;
    {
        // The inner block destroys the archive before f.Data() is read, so the bytes are taken
        // only once storing has ended.
        CArchive ar(&f, CArchive::store);
        m.Serialize(ar);
    }
    return f.Data();
}

CInetMailMsg Load(const Bytes& bytes)
{
    CMemFile f(bytes);
    CArchive ar(&f, CArchive::load);
    CInetMailMsg m;
    m.Serialize(ar);
    return m;
}

CArchiveException::Cause LoadCause(const Bytes& bytes)
{
    try {
        Load(bytes);
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return CArchiveException::none;
}

void Append(Bytes& b, std::initializer_list<int> v)
{
    for (int x : v)
        b.push_back(uint8_t(x));
}

void AppendStr(Bytes& b, const std::string& s)
{
    // The length is a single byte, so this helper suits short strings only: a size of 300 would
    // wrap to 44.
    b.push_back(uint8_t(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

// The archive form, byte by byte: every mail box holds it, so it must never drift.
Bytes HandBuiltMessage(int32_t attachmentCount = 1)
{
    Bytes b;
    Append(b, {0x01, 0x00});  // version 1
    AppendStr(b, "a@b.jp");
    AppendStr(b, "c@d.jp, e@f.jp");
    AppendStr(b, "");
    AppendStr(b, "g@h.jp");
    AppendStr(b, "\x8C\x8F\x96\xBC");  // subject in CP932
    // Six 16-bit values, low byte first: 0x07D3 is 2003, then 5, 12, 10, 20 and 30, the time used
    // in ExpectedMessage.
    Append(b, {0xD3, 0x07, 0x05, 0x00, 0x0C, 0x00, 0x0A, 0x00, 0x14, 0x00, 0x1E, 0x00});
    AppendStr(b, "body\r\n");
    Append(b, {attachmentCount & 0xFF, (attachmentCount >> 8) & 0xFF, (attachmentCount >> 16) & 0xFF,
               (attachmentCount >> 24) & 0xFF});
    // With any other count the bytes end right after it, so a huge count has no data behind it.
    if (attachmentCount == 1) {
        AppendStr(b, "a.bin");
        // The explicit length keeps the leading NUL, which would otherwise end the string at once.
        AppendStr(b, std::string("\0\xFF\x01", 3));
    }
    return b;
}

CInetMailMsg ExpectedMessage()
{
    CInetMailMsg m("a@b.jp", "c@d.jp, e@f.jp", "", "g@h.jp", "\x8C\x8F\x96\xBC", "body\r\n",
                   CMailTime(2003, 5, 12, 10, 20, 30));
    m.AddAttachment("a.bin", std::string("\0\xFF\x01", 3));
    return m;
}

TEST(InetMailMsgArchive, ReadsTheFixedByteForm)
{
    EXPECT_EQ(Load(HandBuiltMessage()), ExpectedMessage());
}

TEST(InetMailMsgArchive, WritesTheFixedByteForm)
{
    CInetMailMsg m = ExpectedMessage();
    EXPECT_EQ(Store(m), HandBuiltMessage());
}

TEST(InetMailMsgArchive, RoundTripsLongTextsAndBinaryAttachments)
{
    // The sizes pass 255 and 65535, so neither length fits in one byte and the body's does not fit
    // in two.
    CInetMailMsg m("x@y.jp", "", "", "", std::string(300, 'S'), std::string(70000, 'b'),
                   CMailTime(1999, 12, 31, 23, 59, 59));
    std::string binary;
    for (int i = 0; i < 256; ++i)
        binary += char(i);
    m.AddAttachment("\x93\x59\x95\x74.dat", binary);
    m.AddAttachment("", "");
    EXPECT_EQ(Load(Store(m)), m);
}

TEST(InetMailMsgArchive, RejectsBadVersionAndCounts)
{
    Bytes v2 = HandBuiltMessage();
    v2[0] = 2;
    EXPECT_EQ(LoadCause(v2), CArchiveException::badSchema);

    EXPECT_EQ(LoadCause(HandBuiltMessage(-1)), CArchiveException::badSchema);
    // A count the remaining bytes cannot hold fails before anything is allocated.
    EXPECT_EQ(LoadCause(HandBuiltMessage(0x7FFFFFFF)), CArchiveException::endOfFile);
}

TEST(InetMailMsgArchive, EveryTruncationIsEndOfFileAndLeavesTheMessage)
{
    const Bytes full = HandBuiltMessage();
    for (size_t n = 0; n < full.size(); ++n) {
        CMemFile f(Bytes(full.begin(), full.begin() + long(n)));
        CArchive ar(&f, CArchive::load);
        CInetMailMsg m("keep", "", "", "", "", "", CMailTime());
        try {
            m.Serialize(ar);
            ADD_FAILURE() << "no exception at " << n;
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile) << n;
        }
        // A cut in the last attachment comes long after the sender was read, so a load that
        // assigned From as it went would fail here.
        EXPECT_EQ(m.GetFrom(), "keep");
    }
}

} // namespace
