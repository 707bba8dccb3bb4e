/*
 * Checks the reader of lines "code points;DoCoMo;KDDI;SoftBank", which fill one set per carrier
 * with pairs of a Shift_JIS code and a Unicode sequence. Parse takes text and Load a path, both
 * fed with small made-up input here, while System gives the installed table, checked by its
 * counts. A malformed line costs only itself, and an unusable file gives empty sets.
 */
#include "vxext/EmojiSources.h"

#include "core/FileUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

struct EmojiLineCase {
    const char* name;
    std::string text;
    std::array<std::vector<unsigned>, 3> codes;  // DoCoMo, KDDI, SoftBank
};

} // namespace

TEST(EmojiSources, ReadsLinesAndSkipsMalformedOnes)
{
    // An empty codes value expects three empty sets, so one bad field drops the whole line even
    // beside a good F8A0. In the "ascending" row the codes arrive as F8A1, F8A0, F8A0 and come out
    // as F8A0, F8A1: sorted, with the repeat dropped.
    const EmojiLineCase cases[] = {
        {"all three", "2600;F8A0;F660;F98B\n", {{{0xF8A0}, {0xF660}, {0xF98B}}}},
        {"empty fields", "2002;;F7AA;\n", {{{}, {0xF7AA}, {}}}},
        {"sequence and CRLF", "0023 20E3;F985;F489;F7B0\r\n", {{{0xF985}, {0xF489}, {0xF7B0}}}},
        {"comment and blank", "# c\n\n2600;F8A0;;  # tail\n", {{{0xF8A0}, {}, {}}}},
        {"ascending, first of duplicates", "2601;F8A1;;\n2600;F8A0;;\n2602;F8A0;;\n", {{{0xF8A0, 0xF8A1}, {}, {}}}},
        {"three fields", "2600;F8A0;F660\n", {}},
        {"five fields", "2600;F8A0;F660;F98B;F98C\n", {}},
        {"short code", "2600;F8A;;\n", {}},
        {"bad trail byte", "2600;F87F;;\n", {}},
        {"single-byte code", "2600;0041;;\n", {}},
        {"not hex", "26G0;F8A0;;\n", {}},
        {"surrogate", "D800;F8A0;;\n", {}},
        {"beyond Unicode", "110000;F8A0;;\n", {}},
        {"no code point", ";F8A0;;\n", {}},
        {"bad line leaves the next", "2600;F8A0;;;\n2601;F8A1;;\n", {{{0xF8A1}, {}, {}}}},
    };
    for (const auto& c : cases) {
        const auto sets = vxemoji::Parse(c.text);
        for (size_t i = 0; i < 3; ++i) {
            std::vector<unsigned> got;
            for (const auto& p : sets.carriers[i])
                got.push_back(p.sjis);
            EXPECT_EQ(got, c.codes[i]) << c.name << " set " << i;
        }
    }
}

TEST(EmojiSources, KeepsTheUnicodeSequence)
{
    const auto sets = vxemoji::Parse("0023 20E3;F985;;\n");
    ASSERT_EQ(sets.carriers[0].size(), 1u);
    EXPECT_EQ(sets.carriers[0][0].unicode, std::u32string(U"\u0023\u20E3"));
}

TEST(EmojiSources, MissingOrOversizedFileGivesEmptySets)
{
    const CVxTempFolder tmp;
    const std::filesystem::path dir = tmp.GetPath();
    const auto big = dir / "big.txt";
    {
        // The inner block closes the stream, so the whole file is on disk before Load reads it.
        std::ofstream out(big, std::ios::binary);
        const std::string line = "2600;F8A0;;\n";
        // The inclusive bound writes one line more than fits. With a limit of 100 bytes and this
        // 12-byte line, 100 / 12 is 8, so 9 lines or 108 bytes would be written.
        for (size_t n = 0; n <= vxemoji::kMaxFileBytes / line.size(); ++n)
            out << line;
    }
    for (const auto& path : {dir / "missing.txt", big}) {
        const auto sets = vxemoji::Load(path.string());
        for (const auto& set : sets.carriers)
            EXPECT_TRUE(set.empty()) << path;
    }
}

TEST(EmojiSources, SystemTableHasTheCarriersCounts)
{
    // From unicode-data (scripts/setup installs it).
    const auto& sets = vxemoji::System();
    EXPECT_EQ(sets.carriers[0].size(), 244u);
    EXPECT_EQ(sets.carriers[1].size(), 633u);
    EXPECT_EQ(sets.carriers[2].size(), 469u);
}
