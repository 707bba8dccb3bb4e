/*
 * Checks the cp932 functions for conversion to and from UTF-8, stepping over characters, cutting,
 * ASCII case folding and searching. Small tables pin exact bytes and positions, while two long
 * sweeps compare a function with a second way to the same result: RoundTripFromUtf8 with
 * converting there and back, and ToUtf8 with iconv. Both sweeps first gather pieces of text and
 * then join them at random from a fixed seed, so a failing mix comes back on every run. Many cases
 * use a trail byte of 5C, which is also the ASCII backslash, because code that goes byte by byte
 * would take it for a character.
 */
#include "core/CodePage.h"

#include "CoreTestSupport.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <random>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using std::string;
using namespace std::string_literals;
constexpr size_t npos = std::string::npos;

// Code point as UTF-8.
string Utf8(char32_t c)
{
    string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+8868 takes this branch: 8 goes into E8, the middle six bits 21 into A1 and the low six
        // bits 28 into A8.
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xF0 | (c >> 18));
        s += char(0x80 | ((c >> 12) & 0x3F));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

struct RoundTripCase {
    const char* name;
    string cp932;
    char32_t unicode;
};

// GoogleTest finds PrintTo by argument type and shows the case name in place of the struct's
// contents.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class Cp932RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(Cp932RoundTrip, ConvertsBothWaysWithoutLoss)
{
    const auto& c = GetParam();
    // Starts as true so that the check below proves the call clears the flag rather than leaving
    // it untouched.
    bool lossy = true;
    EXPECT_EQ(cp932::ToUtf8(c.cp932, &lossy), Utf8(c.unicode));
    EXPECT_FALSE(lossy);
    lossy = true;
    EXPECT_EQ(cp932::FromUtf8(Utf8(c.unicode), &lossy), c.cp932);
    EXPECT_FALSE(lossy);
}

INSTANTIATE_TEST_SUITE_P(Characters, Cp932RoundTrip, ::testing::Values(
    RoundTripCase{"Backslash", "\x5C", U'\\'},
    RoundTripCase{"Tilde", "\x7E", U'~'},
    RoundTripCase{"HalfwidthKatakana", "\xB1", U'\uFF71'},
    RoundTripCase{"KatakanaSo_5CTrail", "\x83\x5C", U'\u30BD'},
    RoundTripCase{"KanjiHyo_5CTrail", "\x95\x5C", U'\u8868'},
    RoundTripCase{"KanjiNou_5CTrail", "\x94\x5C", U'\u80FD'},
    RoundTripCase{"FullwidthBackslash", "\x81\x5F", U'\uFF3C'},
    RoundTripCase{"WaveDash", "\x81\x60", U'\uFF5E'},
    RoundTripCase{"CircledOne", "\x87\x40", U'\u2460'},
    RoundTripCase{"IbmExtension", "\xFA\x40", U'\u2170'},
    RoundTripCase{"PictographF89F", "\xF8\x9F", U'\uE63E'},
    RoundTripCase{"UserAreaFirst", "\xF0\x40", U'\uE000'},
    RoundTripCase{"UserAreaLast", "\xF9\xFC", U'\uE757'}),
    [](const auto& info) { return string(info.param.name); });

TEST(Cp932, WholeUserDefinedAreaRoundTripsThroughPrivateUse)
{
    // Pictographs are stored by their CP932 codes; every one must come back unchanged.
    char32_t expected = 0xE000;
    // Each lead byte has 188 trail bytes, 40 to FC without 7F, so ten leads cover 1880 (0x758)
    // code points and end just before U+E758. For F8 9F the offset is 8 * 188 + 94 = 1598 = 0x63E,
    // which gives U+E63E.
    for (int lead = 0xF0; lead <= 0xF9; ++lead) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F)
                continue;
            const string bytes{char(lead), char(trail)};
            bool lossy = true;
            const string utf8 = cp932::ToUtf8(bytes, &lossy);
            ASSERT_FALSE(lossy) << std::hex << lead << trail;
            ASSERT_EQ(utf8, Utf8(expected)) << std::hex << lead << trail;
            ASSERT_EQ(cp932::FromUtf8(utf8), bytes) << std::hex << lead << trail;
            ++expected;
        }
    }
    EXPECT_EQ(expected, char32_t(0xE758));
}

TEST(Cp932, MixedTextRoundTrips)
{
    const string text = "Ring \x95\x5C\x83\x5C-\xF8\x9F\x0D\x0A\x00end"s;
    EXPECT_EQ(cp932::FromUtf8(cp932::ToUtf8(text)), text);
    const string big(100000, 'x');  // longer than one conversion buffer
    EXPECT_EQ(cp932::FromUtf8(cp932::ToUtf8(big + "\x95\x5C")), big + "\x95\x5C");
}

// The table lookup gives what converting there and back gives, for every code point of the
// basic plane and a sample of the others, alone and between ASCII and kanji, for malformed
// UTF-8, and for seeded mixes of them.
TEST(Cp932, RoundTripFromUtf8AgreesWithTheConverter)
{
    // The slow reference: a text counts as a round trip only if encoding loses nothing and
    // decoding gives the same UTF-8 again.
    const auto converted = [](const string& utf8, string& bytes) {
        bool lossy = false;
        bytes = cp932::FromUtf8(utf8, &lossy);
        return !lossy && cp932::ToUtf8(bytes) == utf8;
    };
    int differing = 0, roundTrips = 0;
    const auto check = [&](const string& utf8) {
        string expected, got;
        const bool want = converted(utf8, expected);
        const bool have = cp932::RoundTripFromUtf8(utf8, got);
        // The bytes are compared only where a round trip is expected; for other texts just the two
        // verdicts have to agree.
        if (want != have || (want && got != expected)) {
            // Prints the first ten differences only, but counts them all for the final check, so a
            // broken table doesn't flood the log.
            if (++differing <= 10)
                ADD_FAILURE() << testing::PrintToString(utf8);
        }
        return want;
    };
    std::vector<string> pieces;
    // Steps by 1 through the basic plane and by 89 from U+10000 on, which keeps the sweep short.
    for (char32_t c = 0; c < 0x30000; c += c < 0x10000 ? 1 : 89) {
        // Surrogates are not characters and have no valid UTF-8 form; an encoded one is tried
        // among the malformed inputs below.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const string one = Utf8(c);
        roundTrips += check(one);
        check("a" + one + "\xE6\xBC\xA2\r\n");
        // Taken whether or not it converts, so the random mixes also hold characters that CP932
        // lacks.
        if (c % 53 == 0)
            pieces.push_back(one);
    }
    // Without this floor the test would also pass if both ways refused everything.
    EXPECT_GT(roundTrips, 7000);
    for (const char* bad : {"\x80", "\xC0\xAF", "\xE6\xBC", "\xED\xA0\x80", "\xF8\x88\x80\x80\x80", "\xFF", "\xEF\xBF\xBF"}) {
        check(bad);
        pieces.push_back(bad);
    }
    // One-way characters the converter encodes but decodes to another: 〜 to ～, ‖ to ∥, − to －.
    for (const char* oneWay : {"\xE3\x80\x9C", "\xE2\x80\x96", "\xE2\x88\x92"})
        EXPECT_FALSE(check(oneWay));
    std::mt19937 rng(99);
    for (int i = 0; i < 5000; ++i) {
        string text;
        for (int n = int(rng() % 12); n > 0; --n)
            text += pieces[rng() % pieces.size()] + (rng() % 3 == 0 ? "x" : "");
        check(text);
    }
    EXPECT_EQ(differing, 0);
}

// Reading the code page gives what glibc's converter gives for every byte and every lead byte
// with every byte after it, alone and between ASCII, and for seeded mixes of them; what the
// converter refuses is reported as lossy.
TEST(Cp932, ToUtf8ReadsAsTheConverter)
{
    iconv_t cd = iconv_open("UTF-8", "CP932");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    // The converter's reading; false where it refuses a byte.
    const auto converter = [cd](const string& bytes, string& utf8) {
        // Null arguments put the descriptor back into its initial state, so a text that was
        // refused cannot affect the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Large enough for each input here: the longest mix has 39 pieces of at most two bytes.
        char buf[4096];
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = bytes.size();
        char* out = buf;
        size_t outLeft = sizeof buf;
        // iconv returns -1 both for an invalid sequence and for a lead byte cut off at the end, so
        // either one makes the reading incomplete.
        const bool whole = iconv(cd, &in, &inLeft, &out, &outLeft) != size_t(-1) && inLeft == 0;
        utf8.assign(buf, size_t(out - buf));
        return whole;
    };
    int differing = 0, read = 0;
    std::vector<string> pieces;
    const auto check = [&](const string& bytes) {
        string expected;
        const bool whole = converter(bytes, expected);
        bool lossy = false;
        const string got = cp932::ToUtf8(bytes, &lossy);
        // The flags have opposite senses, so equal values mean disagreement. For refused input the
        // texts are not compared, because iconv stops at the bad byte while ToUtf8 replaces it and
        // goes on.
        if (lossy == whole || (whole && got != expected)) {
            if (++differing <= 10)
                ADD_FAILURE() << testing::PrintToString(bytes);
        }
        read += whole;
        return whole;
    };
    for (int first = 0; first < 256; ++first) {
        const string one(1, char(first));
        // A lead byte is refused on its own, so it never becomes a piece here; its pairs are tried
        // below.
        if (check(one) && check("ab" + one + "cdefghijk"))
            pieces.push_back(one);
        if (!cp932::IsLeadByte((unsigned char)first))
            continue;
        // Runs over all 256 values, so bytes that cannot be a trail are covered too.
        for (int second = 0; second < 256; ++second) {
            const string two{char(first), char(second)};
            if (check(two) && check("abcdefgh" + two + "z") && second % 7 == 0)
                pieces.push_back(two);
        }
    }
    // Each accepted byte or pair is counted twice, once alone and once between ASCII, hence the
    // factor 2.
    EXPECT_GT(read, 2 * 7000);
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        string text;
        // About one piece in nine is a random byte. If it is a lead byte, it can pair with the
        // first byte of the next piece and shift how the rest is read.
        for (int n = int(rng() % 40); n > 0; --n)
            text += rng() % 9 == 0 ? string(1, char(rng())) : pieces[rng() % pieces.size()];
        check(text);
    }
    // The checks in the loops are non-fatal, so a difference still lets the run reach this close.
    iconv_close(cd);
    EXPECT_EQ(differing, 0);
}

// Serves both directions: in is CP932 for the ToUtf8 cases and UTF-8 for the FromUtf8 cases.
struct LossyCase {
    const char* name;
    string in;
    string out;
};

void PrintTo(const LossyCase& c, std::ostream* os) { *os << c.name; }

class Cp932ToUtf8Lossy : public ::testing::TestWithParam<LossyCase> {};

TEST_P(Cp932ToUtf8Lossy, ReplacesBadBytesAndKeepsTheRest)
{
    bool lossy = false;
    EXPECT_EQ(cp932::ToUtf8(GetParam().in, &lossy), GetParam().out);
    EXPECT_TRUE(lossy);
}

// U+FFFD, the replacement character, in UTF-8.
const string kFffd = "\xEF\xBF\xBD";

// A lead byte before a newline is replaced alone and the newline survives, but the unassigned pair
// 85 40 becomes one replacement for both bytes. The literal is split after \x80 because the b
// would otherwise be read as a further hex digit.
INSTANTIATE_TEST_SUITE_P(BadBytes, Cp932ToUtf8Lossy, ::testing::Values(
    LossyCase{"SingleByteNotMapped", "a\x80" "b", "a" + kFffd + "b"},
    LossyCase{"LeadAtEnd", "ab\x81", "ab" + kFffd},
    LossyCase{"LeadBeforeNewline", "\x81\nx", kFffd + "\nx"},
    LossyCase{"UnassignedPair", "\x85\x40z", kFffd + "z"},
    LossyCase{"HighSingleBytes", "\xFD\xFE\xFF", kFffd + kFffd + kFffd}),
    [](const auto& info) { return string(info.param.name); });

class Utf8ToCp932Lossy : public ::testing::TestWithParam<LossyCase> {};

TEST_P(Utf8ToCp932Lossy, OneQuestionMarkPerBadCharacter)
{
    bool lossy = false;
    EXPECT_EQ(cp932::FromUtf8(GetParam().in, &lossy), GetParam().out);
    EXPECT_TRUE(lossy);
}

// A sequence cut short counts as one bad character, so E2 82 before "a" gives one mark. In ED A0
// 80 the A0 may not follow ED, so each of the three bytes gets its own mark, as do both bytes of
// C0 AF.
INSTANTIATE_TEST_SUITE_P(BadText, Utf8ToCp932Lossy, ::testing::Values(
    LossyCase{"EuroSign", "1\xE2\x82\xAC", "1?"},
    LossyCase{"FourByteEmoji", "\xF0\x9F\x98\x80!", "?!"},
    LossyCase{"TruncatedAtEnd", "a\xE2\x82", "a?"},
    LossyCase{"TruncatedInside", "\xE2\x82" "a\xF0\x9F\x98" "b", "?a?b"},
    LossyCase{"StrayContinuation", "\x80z", "?z"},
    LossyCase{"EncodedSurrogate", "\xED\xA0\x80", "???"},
    LossyCase{"Overlong", "\xC0\xAF", "??"}),
    [](const auto& info) { return string(info.param.name); });

struct StepCase {
    const char* name;
    string text;
    size_t chars;
    std::vector<size_t> starts;  // every character start, then the size
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class Cp932Stepping : public ::testing::TestWithParam<StepCase> {};

TEST_P(Cp932Stepping, FindsCharacterStarts)
{
    const auto& c = GetParam();
    EXPECT_EQ(cp932::CharCount(c.text), c.chars);
    std::vector<size_t> starts;
    // Records the position before testing for the end, so the size is always the last entry and an
    // empty text gives {0}.
    for (size_t i = 0;; i = cp932::NextChar(c.text, i)) {
        starts.push_back(i);
        if (i >= c.text.size())
            break;
    }
    EXPECT_EQ(starts, c.starts);
    // Goes one past the size: the end itself counts as a character start, the position after it
    // does not.
    for (size_t pos = 0; pos <= c.text.size() + 1; ++pos) {
        const bool start = std::find(c.starts.begin(), c.starts.end(), pos) != c.starts.end();
        EXPECT_EQ(cp932::IsCharStart(c.text, pos), start) << pos;
    }
}

// In 81 0A 81 41 the newline is no trail byte, so the first 81 stands alone, while 41 is one and
// joins the second 81. That gives three characters, starting at 0, 1 and 2.
INSTANTIATE_TEST_SUITE_P(Texts, Cp932Stepping, ::testing::Values(
    StepCase{"Empty", "", 0, {0}},
    StepCase{"Ascii", "ab", 2, {0, 1, 2}},
    StepCase{"TrailLooksLikeAscii", "\x83\x5C\x95\x5C" "a", 3, {0, 2, 4, 5}},
    StepCase{"HalfwidthIsSingle", "\xB1\xDF", 2, {0, 1, 2}},
    StepCase{"LoneLeadAtEnd", "a\x81", 2, {0, 1, 2}},
    StepCase{"LeadWithoutTrail", "\x81\n\x81" "A", 3, {0, 1, 2, 4}}),
    [](const auto& info) { return string(info.param.name); });

struct CutCase {
    string text;
    size_t maxBytes;
    string expected;
};

// The text is raw CP932, so it is escaped to keep the test output readable.
void PrintTo(const CutCase& c, std::ostream* os) { *os << Printable(c.text) << " / " << c.maxBytes; }

class Cp932Cut : public ::testing::TestWithParam<CutCase> {};

TEST_P(Cp932Cut, NeverSplitsADoubleByteCharacter)
{
    EXPECT_EQ(cp932::CutBytes(GetParam().text, GetParam().maxBytes), GetParam().expected);
}

// Two double-byte characters cut at 3 bytes leave 2, and cut at 1 leave nothing. A lone lead byte
// at the end counts as a whole character and stays if it fits.
INSTANTIATE_TEST_SUITE_P(Cuts, Cp932Cut, ::testing::Values(
    CutCase{"abc", 2, "ab"},
    CutCase{"abc", 10, "abc"},
    CutCase{"a\x83\x5C", 2, "a"},
    CutCase{"a\x83\x5C", 3, "a\x83\x5C"},
    CutCase{"\x95\x5C\x95\x5C", 3, "\x95\x5C"},
    CutCase{"\x95\x5C\x95\x5C", 1, ""},
    CutCase{"\xF8\x9F" "b", 2, "\xF8\x9F"},
    CutCase{"ab\x81", 3, "ab\x81"},
    CutCase{"x", 0, ""}));

TEST(Cp932, CaseFoldingLeavesTrailBytesAlone)
{
    // 83 61 and 83 41 are two different katakana; their trail bytes look like 'a' and 'A'.
    EXPECT_EQ(cp932::ToUpperAscii("ab\x83\x61z\x82\x81"), "AB\x83\x61Z\x82\x81");
    // The trail 5A of the last pair equals 'Z' and must stay, while the single Z before it is
    // folded.
    EXPECT_EQ(cp932::ToLowerAscii("AB\x83\x41Z\x81\x5A"), "ab\x83\x41z\x81\x5A");
    EXPECT_EQ(cp932::ToUpperAscii("\xB1q"), "\xB1Q");  // halfwidth katakana is one byte
}

struct FindCase {
    const char* name;
    string haystack;
    string needle;
    size_t from;
    size_t expected;
    // Last and defaulted, so that rows for the exact search can leave it out.
    bool noCase = false;
};

void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class Cp932Find : public ::testing::TestWithParam<FindCase> {};

TEST_P(Cp932Find, MatchesOnlyWholeCharacters)
{
    const auto& c = GetParam();
    const size_t got = c.noCase ? cp932::FindNoCase(c.haystack, c.needle, c.from)
                                : cp932::Find(c.haystack, c.needle, c.from);
    EXPECT_EQ(got, c.expected);
}

// In 82 82 A0 the needle 82 A0 matches the bytes at 1, but that is inside the pair 82 82, so
// nothing is found. A start inside a character moves on to the next one, from 1 to 2 here. An
// empty needle matches at the start position unless that lies past the end.
INSTANTIATE_TEST_SUITE_P(Searches, Cp932Find, ::testing::Values(
    FindCase{"BackslashInTrail", "\x95\x5C", "\\", 0, npos},
    FindCase{"BackslashAfterTrail", "\x95\x5C\\", "\\", 0, 2},
    FindCase{"Path", "C:\\\x83\x5C\\x", "\\", 3, 5},
    FindCase{"TrailPlusNext", "a\x83\x5C" "b", "\\b", 0, npos},
    FindCase{"LeadOnlyNeedle", "\x83\x5C", "\x83", 0, npos},
    FindCase{"SecondByteOfPairStartsNothing", "\x82\x82\xA0", "\x82\xA0", 0, npos},
    FindCase{"AsciiAfterKanji", "\x95\x5C" "abc", "bc", 0, 3},
    FindCase{"FromInsideCharacter", "\x95\x5C\x95\x5C", "\x95\x5C", 1, 2},
    FindCase{"EmptyNeedle", "ab", "", 1, 1},
    FindCase{"FromPastEnd", "ab", "", 3, npos},
    FindCase{"NoCaseAscii", "FileName.TXT", "name.txt", 0, 4, true},
    FindCase{"NoCaseKeepsKatakanaApart", "\x83\x61", "\x83\x41", 0, npos, true},
    FindCase{"NoCaseAfterKanji", "\x95\x5C" "ABC", "bc", 0, 3, true}),
    [](const auto& info) { return string(info.param.name); });

} // namespace
