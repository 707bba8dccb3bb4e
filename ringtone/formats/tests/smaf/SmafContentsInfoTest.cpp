/*
 * Tests the reader and writer of the SMAF "CNTI" chunk and the checks that seal a finished file.
 * Chunks are laid out by hand, parsed into CSmafContentsInfo, changed through its setters and
 * written back, then compared byte by byte. Texts stay in their escaped form from SetText through
 * Write and Parse to GetText. Write also fixes the positions of the check characters, so it has to
 * run before FillChecks, which needs the complete file image. The results of FillChecks are
 * compared with CRCs worked out by a Python process.
 */
#include "ringtone/smaf/SmafContentsInfo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A literal passed here ends at its first NUL, since string_view measures it that way; L below
// keeps the bytes after one.
Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }
// Bytes of a literal that may hold NUL bytes.
template <size_t N> Bytes L(const char (&s)[N]) { return Bytes(s, s + N - 1); }

// Most significant byte first, the order SMAF sizes use: 30 is appended as 00 00 00 1E.
void AppendBe32(Bytes& b, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<uint8_t>(v >> shift));
}

// A "CNTI" chunk laid out from the chunk table: tag, size of the rest, class, type, code type,
// copy status, copy count, then the option entries. sizeField overrides the size when set.
Bytes Chunk(std::string_view entries, uint8_t cls = 0, uint8_t type = 1, uint8_t code = 0,
            uint8_t copy = 0, uint8_t count = 0, int64_t sizeField = -1)
{
    Bytes b = B("CNTI");
    // The size covers the five header bytes and the entries but not the tag or the size field
    // itself: "ST:a," gives 5 + 5 = 10. Any value from 0 up overrides it, which lets a case claim
    // a wrong size.
    AppendBe32(b, sizeField >= 0 ? static_cast<uint32_t>(sizeField)
                                 : static_cast<uint32_t>(entries.size() + 5));
    for (uint8_t v : {cls, type, code, copy, count})
        b.push_back(v);
    b.insert(b.end(), entries.begin(), entries.end());
    return b;
}

std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Writes into a buffer with 20 bytes to spare, so a Write that goes past GetWriteSize shows up as
// a failed check. The result is trimmed to the length Write returned, so comparisons see the chunk
// alone.
Bytes WriteChunk(CSmafContentsInfo& info)
{
    Bytes out(info.GetWriteSize() + 20);
    const size_t n = info.Write(out);
    EXPECT_GT(n, 0u);
    EXPECT_LE(n, info.GetWriteSize());
    out.resize(n);
    return out;
}

// Runs a Python script; its standard output, or a failed assertion when Python is missing.
std::string RunPython(const std::string& script, bool& ok)
{
    ok = false;
    // The script is put between single quotes for the shell and must not contain one itself. Error
    // output is merged in, so a failed assertion on the result shows Python's own message.
    FILE* p = popen(("/usr/bin/python3 -c '" + script + "' 2>&1").c_str(), "r");
    if (p == nullptr)
        return {};
    std::string out;
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    // A script that starts but fails leaves ok false too, as the exit status has to be 0.
    ok = pclose(p) == 0;
    return out;
}

// Lower-case digits, to match the %04x that the Python scripts print.
std::string Hex(const Bytes& b)
{
    static const char* d = "0123456789abcdef";
    std::string s;
    for (uint8_t v : b) {
        s.push_back(d[v >> 4]);
        s.push_back(d[v & 15]);
    }
    return s;
}

TEST(SmafContentsInfoParse, WholeFileAndBareChunkAlike)
{
    // The first comma in the title is escaped and stays in the value. The 5C after 83 is the trail
    // byte of a double-byte character, so it escapes nothing and the comma after it ends the
    // entry.
    const Bytes chunk = Chunk("M2:\x02,L2:\x03,ST:T\\,x\x83\x5c,AN:Art,CR:c,A0:X123  ,A1:Q,",
                              2, 3, 1, 1, 5);
    Bytes file = B("MMMD");
    // The file size counts the chunk and the two CRC bytes at the end. Those bytes stay zero here,
    // and the parse is still expected to succeed.
    AppendBe32(file, static_cast<uint32_t>(chunk.size() + 2));
    file.insert(file.end(), chunk.begin(), chunk.end());
    file.push_back(0);
    file.push_back(0);

    CSmafContentsInfo bare, whole;
    ASSERT_TRUE(bare.Parse(chunk.data(), chunk.size()));
    ASSERT_TRUE(whole.Parse(file.data(), file.size()));
    for (const CSmafContentsInfo* info : {&bare, &whole}) {
        // After a parse this is the size field, without the 8 bytes of tag and size.
        EXPECT_EQ(info->GetChunkSize(), chunk.size() - 8);
        EXPECT_EQ(info->GetContentsClass(), 2u);
        EXPECT_EQ(info->GetContentsType(), 3u);
        EXPECT_EQ(info->GetCodeType(), 1u);
        EXPECT_EQ(info->GetCopyStatus(), 1u);
        EXPECT_EQ(info->GetCopyCount(), 5u);
        EXPECT_EQ(info->GetM2(), 2u);
        EXPECT_EQ(info->GetL2(), 3u);
        EXPECT_EQ(info->GetText("ST"), "T\\,x\x83\x5c");
        EXPECT_EQ(info->GetText("AN"), "Art");
        EXPECT_EQ(info->GetText("CR"), "c");
        // A0 and A1 are kept as whole entries, with tag and closing comma, unlike the texts, which
        // come back as the bare value.
        EXPECT_EQ(info->GetA0(), "A0:X123  ,");
        EXPECT_EQ(info->GetA1(), "A1:Q,");
    }
}

struct ParseCase {
    const char* name;
    Bytes bytes;
    bool ok;
    uint32_t m2;
    std::string title;
    std::string artist;
    size_t length = 0;  // bytes handed to Parse; 0 for all
};

// An M2 byte is cut to its low nibble and then capped at 4: 0x33 gives 3 and 0x09 gives 4. Where
// an entry ends the parse, what was read before it stays and Parse still returns true. In the row
// with length 18, the 13 bytes of header and the 5 of "ST:a," use up the data, so AN is not
// reached.
std::vector<ParseCase> ParseCases()
{
    return {
        {"M2 byte 9 is capped", Chunk("M2:\x09,"), true, 4, "", ""},
        {"M2 byte 0x33 keeps the low nibble", Chunk("M2:\x33,"), true, 3, "", ""},
        {"no M2 entry reads as 4", Chunk("ST:a,"), true, 4, "a", ""},
        {"A0 value of 10 bytes ends the parse",
         Chunk("ST:a,A0:0123456789,AN:b,"), true, 4, "a", ""},
        {"A0 value of 9 bytes does not", Chunk("A0:012345678,AN:b,"), true, 4, "", "b"},
        {"unknown tag ends the parse", Chunk("ZZ:q,AN:b,"), true, 4, "", ""},
        {"escaped comma stays in the value", Chunk("ST:a\\,b,AN:c,"), true, 4, "a\\,b", "c"},
        {"double-byte trail 0x5C escapes nothing", Chunk("ST:\x95\x5c,AN:c,"), true, 4,
         "\x95\x5c", "c"},
        {"size field beyond the data", Chunk("ST:a,AN:b,", 0, 1, 0, 0, 0, 100000), true, 4,
         "a", "b"},
        {"size field beyond the given length", Chunk("ST:a,AN:b,"), true, 4, "a", "", 18},
        {"value without a closing comma is dropped", Chunk("ST:a,AN:bbb"), true, 4, "a", ""},
        {"size field below 6", Chunk("", 0, 1, 0, 0, 0, 5), false, 0, "", ""},
        {"shorter than 10 bytes", L("CNTI\0\0\0\6\0"), false, 0, "", ""},
        {"no CNTI tag", L("MMMD\0\0\0\0XNTI\0\0\0\6\0\0\0\0\0"), false, 0, "", ""},
        {"MMMD with a cut chunk header", L("MMMD\0\0\0\0CNTI\0\0"), false, 0, "", ""},
    };
}

TEST(SmafContentsInfoParse, Table)
{
    for (const auto& c : ParseCases()) {
        CSmafContentsInfo info;
        const size_t length = c.length != 0 ? c.length : c.bytes.size();
        EXPECT_EQ(info.Parse(c.bytes.data(), length), c.ok) << c.name;
        // The values in rows that must fail are fillers and are not compared.
        if (!c.ok)
            continue;
        EXPECT_EQ(info.GetM2(), c.m2) << c.name;
        EXPECT_EQ(info.GetText("ST"), c.title) << c.name;
        EXPECT_EQ(info.GetText("AN"), c.artist) << c.name;
    }
}

TEST(SmafContentsInfoWrite, AfterResetIs38Bytes)
{
    CSmafContentsInfo info;
    const Bytes out = WriteChunk(info);
    const std::string id(smaf::kCheckIdentifier);
    // The explicit length 18 keeps the NUL bytes: 8 for tag and size, 5 header bytes and 5 for the
    // M2 entry. A0 and A2 add 10 each, which makes 38, and the size field holds 38 - 8 = 0x1E.
    EXPECT_EQ(Str(out), std::string("CNTI\0\0\0\x1e\0\x01\0\0\0M2:\0,", 18) + "A0:" + id + "  ," +
                            "A2:" + id + "  ,");
    // After Write the chunk size is the full length with tag and size, not the size field that a
    // parse reports.
    EXPECT_EQ(info.GetChunkSize(), 38u);
    // Offsets from the start of the chunk to the two blanks after each identifier: 18 + 3 + 4 = 25
    // and 28 + 3 + 4 = 35.
    EXPECT_EQ(info.GetFirstCheckPosition(), 25u);
    EXPECT_EQ(info.GetSecondCheckPosition(), 35u);
    // One byte too few has to give 0 rather than a shortened chunk.
    EXPECT_EQ(info.Write(std::span<uint8_t>(Bytes(37).data(), 37)), 0u);
}

// The check positions count on four characters here; a longer or shorter identifier would move
// both.
TEST(SmafContentsInfoWrite, IdentifierIsLetterAndThreeDigits)
{
    ASSERT_EQ(smaf::kCheckIdentifier.size(), 4u);
    EXPECT_TRUE(smaf::kCheckIdentifier[0] >= 'A' && smaf::kCheckIdentifier[0] <= 'Z');
    for (char c : smaf::kCheckIdentifier.substr(1))
        EXPECT_TRUE(c >= '0' && c <= '9');
}

TEST(SmafContentsInfoWrite, ParsedChecksAndOptionsRoundTrip)
{
    // The old A2 has a different identifier, so the test shows that it is replaced while A0 and A1
    // pass through unchanged.
    const Bytes chunk = Chunk("M2:\x01,L2:\x02,CR:c,ST:t,A0:X123  ,A1:Q,A2:Y999  ,");
    CSmafContentsInfo info;
    ASSERT_TRUE(info.Parse(chunk.data(), chunk.size()));
    const Bytes out = WriteChunk(info);
    const std::string id(smaf::kCheckIdentifier);
    // Options in tag order (title before copyright); A0 and A1 copied, A2 new.
    const std::string body = std::string("\0\x01\0\0\0", 5) + "M2:\x01,L2:\x02,ST:t,CR:c," +
                             "A0:X123  ,A1:Q,A2:" + id + "  ,";
    Bytes expected = B("CNTI");
    AppendBe32(expected, static_cast<uint32_t>(body.size()));
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(Str(out), Str(expected));
    // A copied A0 already has its check characters, so there is no first position to fill in. The
    // second lies 3 bytes before the end: two blanks and the closing comma.
    EXPECT_EQ(info.GetFirstCheckPosition(), smaf::kNoCheckPosition);
    EXPECT_EQ(info.GetSecondCheckPosition(), out.size() - 3);
}

TEST(SmafContentsInfoText, EscapingRoundTrips)
{
    // plain is what SetText takes, stored is what GetText returns and what stands in the chunk. 95
    // 5C 2C becomes 95 5C 5C 2C: the first 5C belongs to the double-byte character and is left
    // alone, and the added one escapes the comma.
    struct Case { const char* name; std::string plain; std::string stored; };
    const Case cases[] = {
        {"comma", "a,b", "a\\,b"},
        {"backslash", "a\\b", "a\\\\b"},
        {"trail byte 0x5C (kanji hyo) then comma", "\x95\x5c,", "\x95\x5c\\,"},
        {"katakana so then backslash", "\x83\x5c\\", "\x83\x5c\\\\"},
        {"katakana so", "\x83\x5c\x83\x5c", "\x83\x5c\x83\x5c"},
        {"lone lead byte at the end", "a\x95", "a\x95"},
    };
    for (const auto& c : cases) {
        CSmafContentsInfo info;
        info.SetText(c.plain, "ST");
        EXPECT_EQ(info.GetText("ST"), c.stored) << c.name;
        const Bytes out = WriteChunk(info);
        EXPECT_NE(Str(out).find("ST:" + c.stored + ","), std::string::npos) << c.name;
        // Parsing does not remove the escapes, so the stored form must come back as it is and is
        // not escaped a second time.
        CSmafContentsInfo back;
        ASSERT_TRUE(back.Parse(out.data(), out.size())) << c.name;
        EXPECT_EQ(back.GetText("ST"), c.stored) << c.name;
    }
}

TEST(SmafContentsInfoText, UnknownTagIgnored)
{
    CSmafContentsInfo info;
    // M2 is a valid entry but not a text, and tags are case-sensitive, so neither call may store
    // anything. The write size is compared with that of a new object.
    info.SetText("x", "M2");
    info.SetText("x", "st");
    EXPECT_EQ(info.GetWriteSize(), CSmafContentsInfo().GetWriteSize());
    EXPECT_EQ(info.GetText("M2"), "");
}

TEST(SmafContentsInfoText, CopyrightSetsCopyStatus)
{
    struct Case { const char* name; std::string_view tag; std::string text; uint32_t before, after; };
    const Case cases[] = {
        {"non-empty copyright", "CR", "(c) V", 0, 1},
        {"empty copyright leaves it", "CR", "", 0, 0},
        {"empty copyright keeps 3", "CR", "", 3, 3},
        {"other tag leaves it", "AN", "x", 0, 0},
    };
    for (const auto& c : cases) {
        CSmafContentsInfo info;
        info.SetCopyStatus(c.before);
        info.SetText(c.text, c.tag);
        EXPECT_EQ(info.GetCopyStatus(), c.after) << c.name;
    }
}

// Texts longer than the entry buffer are cut on a character boundary, never inside an escape.
TEST(SmafContentsInfoText, LongTextsCutOnCharacterBoundary)
{
    // The limit is 255 stored bytes. An escaped comma takes two, so 127 of them make 254 and
    // another would be split; with an x in front they fill 255. Double-byte characters follow the
    // same sum.
    struct Case { const char* name; std::string plain; size_t storedLength; };
    const Case cases[] = {
        {"ascii", std::string(300, 'a'), 255},
        {"commas", std::string(200, ','), 254},
        {"offset commas", "x" + std::string(200, ','), 255},
        {"double-byte", std::string("a") + [] { std::string s; for (int i = 0; i < 150; ++i) s += "\x95\x5c"; return s; }(), 255},
        {"double-byte even", [] { std::string s; for (int i = 0; i < 150; ++i) s += "\x95\x5c"; return s; }(), 254},
    };
    for (const auto& c : cases) {
        CSmafContentsInfo info;
        info.SetText(c.plain, "AN");
        const std::string stored = info.GetText("AN");
        EXPECT_EQ(stored.size(), c.storedLength) << c.name;
        // Every backslash is followed by what it escapes.
        for (size_t i = 0; i < stored.size(); ++i) {
            // Steps over the whole character, because its trail byte 5C would otherwise be taken
            // for an escape.
            if (stored[i] == '\x95') { ++i; continue; }
            if (stored[i] == '\\') {
                ASSERT_LT(i + 1, stored.size()) << c.name;
                EXPECT_TRUE(stored[i + 1] == ',' || stored[i + 1] == '\\') << c.name;
                // Steps over the escaped character too; in a stored pair of backslashes the second
                // does not start a new escape.
                ++i;
            }
        }
        const Bytes out = WriteChunk(info);
        CSmafContentsInfo back;
        ASSERT_TRUE(back.Parse(out.data(), out.size())) << c.name;
        EXPECT_EQ(back.GetText("AN"), stored) << c.name;
    }
    // A parsed value over the limit is cut too, and the entry after it is still read.
    const Bytes chunk = Chunk("ST:" + std::string(300, 'b') + ",AN:z,");
    CSmafContentsInfo info;
    ASSERT_TRUE(info.Parse(chunk.data(), chunk.size()));
    EXPECT_EQ(info.GetText("ST"), std::string(255, 'b'));
    EXPECT_EQ(info.GetText("AN"), "z");
}

TEST(SmafContentsInfoXf, LyricsHeader)
{
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        uint32_t codeType;
        std::vector<std::pair<const char*, std::string>> texts;
    };
    // The fields after the language go to ST, SW, WW, AW and AN in that order, and a missing or
    // empty one keeps the old text. JP, L1 and VN set code types 0, 1 and 6. Names arrive
    // unescaped and are stored escaped, as the comma in the L1 title shows.
    const Case cases[] = {
        {"JP with five names", "XFln:JP:Title:Song:Words:Arr:Artist", true, 0,
         {{"ST", "Title"}, {"SW", "Song"}, {"WW", "Words"}, {"AW", "Arr"}, {"AN", "Artist"}}},
        {"L1 with two names", "XFln:L1:\x95\x5c,:Song", true, 1,
         {{"ST", "\x95\x5c\\,"}, {"SW", "Song"}, {"WW", "old"}, {"AW", "old"}, {"AN", "old"}}},
        {"VN language", "XFln:VN:T", true, 6, {{"ST", "T"}, {"SW", "old"}}},
        {"other language leaves code type", "XFln:EN:T:", true, 2, {{"ST", "T"}, {"SW", "old"}}},
        {"not XFln", "XFhd:JP:T", false, 2, {{"ST", "old"}}},
    };
    for (const auto& c : cases) {
        CSmafContentsInfo info;
        // Starts with code type 2, which none of the known languages gives, so a header that
        // leaves it alone can be told from one that sets it.
        const Bytes start = Chunk("M2:\x01,", 0, 1, 2);
        ASSERT_TRUE(info.Parse(start.data(), start.size()));
        for (const char* tag : {"ST", "SW", "WW", "AW", "AN"})
            info.SetText("old", tag);
        EXPECT_EQ(info.SetFromXfLyricsHeader(c.text.data(), c.text.size()), c.ok) << c.name;
        EXPECT_EQ(info.GetCodeType(), c.codeType) << c.name;
        for (const auto& [tag, text] : c.texts)
            EXPECT_EQ(info.GetText(tag), text) << c.name << " " << tag;
    }
}

TEST(SmafContentsInfoMerge, CopiesHeaderAndNonEmptyTexts)
{
    // Every header value differs from the one in dst below, so each check shows which side won.
    const Bytes src = Chunk("M2:\x03,ST:New,CR:c,A0:X111  ,", 5, 9, 4, 2);
    CSmafContentsInfo other;
    ASSERT_TRUE(other.Parse(src.data(), src.size()));
    CSmafContentsInfo info;
    const Bytes dst = Chunk("ST:Old,AN:Keep,A0:X222  ,", 0, 1, 0, 1);
    ASSERT_TRUE(info.Parse(dst.data(), dst.size()));
    info.MergeFrom(other);
    EXPECT_EQ(info.GetChunkSize(), other.GetChunkSize());
    EXPECT_EQ(info.GetContentsClass(), 5u);
    // The one header value checked here that is not taken over: the source has 9 and the target
    // keeps its 1.
    EXPECT_EQ(info.GetContentsType(), 1u);
    EXPECT_EQ(info.GetCodeType(), 4u);
    EXPECT_EQ(info.GetCopyStatus(), 2u);
    EXPECT_EQ(info.GetM2(), 3u);
    EXPECT_EQ(info.GetText("ST"), "New");
    EXPECT_EQ(info.GetText("AN"), "Keep");
    EXPECT_EQ(info.GetText("CR"), "c");
    // The target keeps its own A0 although the source has one too.
    EXPECT_EQ(info.GetA0(), "A0:X222  ,");

    CSmafContentsInfo zero;  // copy status 0 in the other leaves ours
    info.MergeFrom(zero);
    EXPECT_EQ(info.GetCopyStatus(), 2u);
    EXPECT_EQ(info.GetText("ST"), "New");
}

TEST(SmafContentsInfoM2, SetM2Range)
{
    // Values above 4 are capped, not masked: 5 gives 4, and so does the largest 32-bit value.
    for (auto [in, out] : {std::pair{0u, 0u}, {3u, 3u}, {4u, 4u}, {5u, 4u}, {0xFFFFFFFFu, 4u}}) {
        CSmafContentsInfo info;
        info.SetM2(in);
        EXPECT_EQ(info.GetM2(), out) << in;
    }
}

TEST(SmafChecks, CheckCharacters)
{
    // The low nibble of each byte is used, low byte first: 0x0A0B gives B and then A. The second
    // pair shows that the high nibbles are dropped, as F1F2 gives 2 and then 1.
    EXPECT_EQ(smaf::CheckChars(0x0A0B)[0], 'B');
    EXPECT_EQ(smaf::CheckChars(0x0A0B)[1], 'A');
    EXPECT_EQ(smaf::CheckChars(0xF1F2)[0], '2');
    EXPECT_EQ(smaf::CheckChars(0xF1F2)[1], '1');
}

// The check characters and the file CRC of a whole image agree with Python's crc_hqx.
TEST(SmafChecks, AgreeWithPython)
{
    CSmafContentsInfo info;
    info.SetText("Title", "ST");
    Bytes chunk(info.GetWriteSize() + 20);
    chunk.resize(info.Write(chunk));
    const Bytes track = L("MTR\x01\0\0\0\x04\x01\x02\x03\x04");
    Bytes file = B("MMMD");
    // The two bytes at the end hold the file CRC and count towards the file size.
    AppendBe32(file, static_cast<uint32_t>(chunk.size() + track.size() + 2));
    file.insert(file.end(), chunk.begin(), chunk.end());
    file.insert(file.end(), track.begin(), track.end());
    file.push_back(0);
    file.push_back(0);
    // 8 is where the chunk starts, after the MMMD tag and size. Both positions are relative to the
    // chunk, so the script adds 8 to them.
    ASSERT_TRUE(smaf::FillChecks(file, 8, chunk.size(), info.GetFirstCheckPosition(),
                                 info.GetSecondCheckPosition()));

    // Works the checks out on the finished image. The first covers what follows the chunk, without
    // the last two bytes. The second covers the chunk with its own two characters set back to
    // blanks but the first check already in place. The CRC covers all but the last two bytes, so
    // it depends on both. This fixes the order in which they can be filled.
    const std::string script =
        "import binascii\n"
        "f = bytearray.fromhex(\"" + Hex(file) + "\")\n"
        "K = " + std::to_string(smaf::kCheckConstant) + "\n"
        "p1, p2, n = 8 + " + std::to_string(info.GetFirstCheckPosition()) + ", 8 + " +
        std::to_string(info.GetSecondCheckPosition()) + ", " + std::to_string(chunk.size()) + "\n"
        "def chk(b):\n"
        "    v = (~binascii.crc_hqx(bytes(b), 0xFFFF) & 0xFFFF) ^ K\n"
        "    return \"%X%X\" % (v & 15, (v >> 8) & 15)\n"
        "a = chk(f[8 + n:-2])\n"
        "g = bytearray(f); g[p2:p2 + 2] = b\"  \"\n"
        "b = chk(g[8:8 + n])\n"
        "t = ~binascii.crc_hqx(bytes(f[:-2]), 0xFFFF) & 0xFFFF\n"
        "print(a + b + \"%04x\" % t + \" \" + chk(b\"\"))\n";
    bool ok = false;
    const std::string out = RunPython(script, ok);
    ASSERT_TRUE(ok) << out;
    const std::string got = std::string(file.begin() + 8 + info.GetFirstCheckPosition(),
                                        file.begin() + 10 + info.GetFirstCheckPosition()) +
                            std::string(file.begin() + 8 + info.GetSecondCheckPosition(),
                                        file.begin() + 10 + info.GetSecondCheckPosition()) +
                            Hex(Bytes(file.end() - 2, file.end()));
    // Without data the CRC keeps its start value 0xFFFF, which inverts to 0, so the characters
    // come from kCheckConstant alone.
    const auto empty = smaf::CheckChars(smaf::CheckValue({}));
    EXPECT_EQ(out, got + " " + std::string(empty.begin(), empty.end()) + "\n");
}

// The file CRC goes on from the head over a body whose own CRC is already known: bodies of
// lengths around the eight-byte step and long ones, with and without the first check, against
// Python's crc_hqx over the whole file.
TEST(SmafChecks, FileCrcOverBodiesOfManyLengths)
{
    CSmafContentsInfo withFirst;
    withFirst.SetText("Title", "ST");
    // The parsed A0 is copied by Write, which leaves this object without a first check to fill.
    const Bytes copied = Chunk("A0:X123  ,");
    CSmafContentsInfo withoutFirst;
    ASSERT_TRUE(withoutFirst.Parse(copied.data(), copied.size()));
    // All 24 images go into a single Python list, so the interpreter starts once. Together they
    // make about 60,000 hex characters in one command argument; Linux limits an argument to 128
    // KiB, which matters when longer bodies are added.
    std::string script = "import binascii\nfor h in [\n";
    std::string got;
    // A fixed seed gives the same body bytes on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (CSmafContentsInfo* info : {&withFirst, &withoutFirst})
        for (size_t length : {0, 1, 2, 7, 8, 9, 15, 16, 17, 255, 4097, 10007}) {
            Bytes chunk(info->GetWriteSize() + 20);
            chunk.resize(info->Write(chunk));
            // The file size is left at 0; FillChecks and the script both work from the actual
            // length of the image.
            Bytes file = L("MMMD\0\0\0\0");
            file.insert(file.end(), chunk.begin(), chunk.end());
            for (size_t i = 0; i < length; ++i) {
                seed = seed * 1103515245u + 12345u;
                file.push_back(uint8_t(seed >> 16));
            }
            file.insert(file.end(), {0, 0});
            ASSERT_TRUE(smaf::FillChecks(file, 8, chunk.size(), info->GetFirstCheckPosition(),
                                         info->GetSecondCheckPosition()));
            script += "\"" + Hex(file) + "\",\n";
            got += Hex(Bytes(file.end() - 2, file.end())) + "\n";
        }
    // Confirms that the two objects really cover both variants. It stands after the loop because
    // the positions come from Write.
    EXPECT_NE(withFirst.GetFirstCheckPosition(), smaf::kNoCheckPosition);
    EXPECT_EQ(withoutFirst.GetFirstCheckPosition(), smaf::kNoCheckPosition);
    script += "]:\n    f = bytes.fromhex(h)\n"
              "    print(\"%04x\" % (~binascii.crc_hqx(f[:-2], 0xFFFF) & 0xFFFF))\n";
    bool ok = false;
    const std::string out = RunPython(script, ok);
    ASSERT_TRUE(ok) << out.substr(0, 400);
    EXPECT_EQ(out, got);
}

TEST(SmafChecks, CopiedA0IsNotFilledAndBadPositionsRefused)
{
    const Bytes src = Chunk("A0:X123  ,");
    CSmafContentsInfo info;
    ASSERT_TRUE(info.Parse(src.data(), src.size()));
    Bytes chunk(info.GetWriteSize() + 20);
    chunk.resize(info.Write(chunk));
    Bytes file = L("MMMD\0\0\0\0");
    file.insert(file.end(), chunk.begin(), chunk.end());
    file.insert(file.end(), {0, 0});
    ASSERT_TRUE(smaf::FillChecks(file, 8, chunk.size(), info.GetFirstCheckPosition(),
                                 info.GetSecondCheckPosition()));
    // Skips the 8 bytes of the file header, then 18 of the chunk up to A0, and looks at the 10
    // bytes of that entry.
    EXPECT_EQ(Str(Bytes(file.begin() + 8, file.begin() + 8 + 10 + 18)).substr(18), "A0:X123  ,");

    const Bytes before = file;
    // Three requests that do not fit: a chunk length that reaches into the two CRC bytes, a second
    // position at the end of the chunk, and a first position with room for one of its two
    // characters. The comparison after them shows that a refused call leaves the image unchanged.
    EXPECT_FALSE(smaf::FillChecks(file, 8, chunk.size() + 1, 254, 10));
    EXPECT_FALSE(smaf::FillChecks(file, 8, chunk.size(), 254, static_cast<uint32_t>(chunk.size())));
    EXPECT_FALSE(smaf::FillChecks(file, 8, chunk.size(), static_cast<uint32_t>(chunk.size() - 1), 10));
    EXPECT_EQ(file, before);
}

} // namespace
