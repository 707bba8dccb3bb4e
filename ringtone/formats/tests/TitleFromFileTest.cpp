// Titles from outside: the name an iMelody, eMelody or RTTTL text carries without naming its
// charset, read as code-page text, UTF-8 or Latin-1 and folded with a count; our own exports
// come back byte for byte, also where their bytes are UTF-8 too.
#include "RtttlTestSupport.h"

#include "core/CodePage.h"
#include "core/File.h"
#include "ringtone/MelodyText.h"
#include "ringtone/Rtttl.h"
#include "ringtone/TitleFromFile.h"

#include <gtest/gtest.h>

#include <QtCore/QString>

#include <algorithm>
#include <functional>
#include <random>

namespace titletest {

// One reader: the text around a name, and the read giving the title and what became of it.
struct Reader {
    const char* name;
    std::function<std::string(const std::string& name)> text;
    std::function<CSong*(const std::string& text, vxread::TitleFold& fold)> read;
    std::function<bool(const CSong& song, std::string& text)> write;
    std::function<std::string(const std::string& text)> writtenName;
};

// The value of the "NAME:" line of an iMelody or eMelody text.
std::string NameLine(const std::string& text)
{
    const size_t at = text.find("\r\nNAME:");
    if (at == std::string::npos)
        return {};
    const size_t start = at + 7;
    return text.substr(start, text.find("\r\n", start) - start);
}

void PrintTo(const Reader& r, std::ostream* os) { *os << r.name; }

// An iMelody or eMelody read; the song lives until the next read.
template <class Format>
CSong* ReadMelodyText(const std::string& text, vxread::TitleFold& fold)
{
    static Format format;
    CSong* song = format.Read(text);
    fold = format.GetTitleFold();
    return song;
}

const std::vector<Reader>& Readers()
{
    static const std::vector<Reader> readers = {
        {"iMelody",
         [](const std::string& name) {
             return "BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\nNAME:" + name + "\r\nMELODY:*5c2\r\nEND:IMELODY\r\n";
         },
         ReadMelodyText<CIMelodyFormat>,
         [](const CSong& song, std::string& text) { return CIMelodyFormat().Write(song, text); }, NameLine},
        {"eMelody",
         [](const std::string& name) {
             return "BEGIN:EMELODY\r\nVERSION:1.0\r\nNAME:" + name + "\r\nMELODY:c\r\nEND:EMELODY\r\n";
         },
         ReadMelodyText<CEMelodyFormat>,
         [](const CSong& song, std::string& text) { return CEMelodyFormat().Write(song, text); }, NameLine},
        {"RTTTL", [](const std::string& name) { return name + ":d=4,o=5,b=63:c"; },
         [](const std::string& text, vxread::TitleFold& fold) -> CSong* {
             static std::unique_ptr<CMemFile> file;
             static std::unique_ptr<CRtttlFileReader> reader;
             reader.reset();
             file = std::make_unique<CMemFile>(std::vector<uint8_t>(text.begin(), text.end()));
             reader = std::make_unique<CRtttlFileReader>(*file);
             CSong* song = reader->Read();
             fold = reader->GetTitleFold();
             return song;
         },
         [](const CSong& song, std::string& text) { return CRtttlWriter(&song, 0).Build(text); },
         [](const std::string& text) { return text.substr(0, text.find(':')); }},
    };
    return readers;
}

struct NameCase {
    const char* name;
    std::string bytes;  // as the file holds them
    std::string title;  // CP932, as stored
    std::string read;   // UTF-8, as the notice names it
    int changed;
};

const NameCase kNames[] = {
    // Another program's UTF-8: an accent folded and counted, Japanese stored as itself.
    {"Utf8FurElise", "F\xC3\xBCr Elise", "Fur Elise", "F\xC3\xBCr Elise", 1},
    {"Utf8CremeBrulee", "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e", "Creme brulee", "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e", 3},
    {"Utf8Senorita", "Se\xC3\xB1orita", "Senorita", "Se\xC3\xB1orita", 1},
    {"Utf8Photo", "\xE5\x86\x99\xE7\x9C\x9F", "\x8E\xCA\x90\x5E", "\xE5\x86\x99\xE7\x9C\x9F", 0},
    {"Utf8Euro", "\xE2\x82\xAC" "5", "EUR5", "\xE2\x82\xAC" "5", 1},
    {"Utf8Emoji", "\xF0\x9F\x98\x80", "?", "\xF0\x9F\x98\x80", 1},
    // Capitals and sharp s, whose code-page reading takes the next letter as a trail byte.
    {"Utf8Arger", "\xC3\x84rger", "Arger", "\xC3\x84rger", 1},
    {"Utf8Strasse", "Stra\xC3\x9F" "e", "Strasse", "Stra\xC3\x9F" "e", 1},
    {"Utf8CaPlane", "\xC3\x87" "a plane", "Ca plane", "\xC3\x87" "a plane", 1},
    {"Utf8Dvorak", "Dvo\xC5\x99\xC3\xA1k", "Dvorak", "Dvo\xC5\x99\xC3\xA1k", 2},
    {"Utf8RockNRoll", "Rock\xE2\x80\x99n\xE2\x80\x99Roll", "Rock\x81\x66n\x81\x66Roll",
     "Rock\xE2\x80\x99n\xE2\x80\x99Roll", 0},
    {"Utf8Sakura", "\xE3\x81\x95\xE3\x81\x8F\xE3\x82\x89", "\x82\xB3\x82\xAD\x82\xE7",
     "\xE3\x81\x95\xE3\x81\x8F\xE3\x82\x89", 0},
    // Latin-1: "Für" keeps its "r".
    {"Latin1Fur", "F\xFCr", "Fur", "F\xC3\xBCr", 1},
    {"Latin1Cafe", "Caf\xE9", "Cafe", "Caf\xC3\xA9", 1},
    // Code-page text, as we write it: as it is.
    {"CodePagePhoto", "\x8E\xCA\x90\x5E", "\x8E\xCA\x90\x5E", "\xE5\x86\x99\xE7\x9C\x9F", 0},
    {"CodePageHalfWidth", "\xB6\xD7\xB5\xB9", "\xB6\xD7\xB5\xB9", "\xEF\xBD\xB6\xEF\xBE\x97\xEF\xBD\xB5\xEF\xBD\xB9", 0},
    {"CodePageNecRow", "\x87\x40\x87\x8A", "\x87\x40\x87\x8A", "\xE2\x91\xA0\xE3\x88\xB1", 0},
    // Code-page text whose bytes are UTF-8 too ("μ", "з β"): still code-page text, the UTF-8
    // reading being no text; "è" weighs about as much as "ﾃｨ": the code page, told.
    {"CodePageHoshi", "\xCE\xBC", "\xCE\xBC", "\xEF\xBE\x8E\xEF\xBD\xBC", 0},
    {"CodePageMikiHoi", "\xD0\xB7 \xCE\xB2", "\xD0\xB7 \xCE\xB2", "\xEF\xBE\x90\xEF\xBD\xB7 \xEF\xBE\x8E\xEF\xBD\xB2", 0},
    {"CodePageTi", "\xC3\xA8", "\xC3\xA8", "\xEF\xBE\x83\xEF\xBD\xA8", 2},
    // UTF-8 "日本" and "ふるさと", whose code-page readings ("譌･譛ｬ") are no Japanese.
    {"Utf8Nihon", "\xE6\x97\xA5\xE6\x9C\xAC", "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC", 0},
    {"Utf8Furusato", "\xE3\x81\xB5\xE3\x82\x8B\xE3\x81\x95\xE3\x81\xA8", "\x82\xD3\x82\xE9\x82\xB3\x82\xC6",
     "\xE3\x81\xB5\xE3\x82\x8B\xE3\x81\x95\xE3\x81\xA8", 0},
    {"Ascii", "Elise", "Elise", "Elise", 0},
};

class TitleRead : public ::testing::TestWithParam<Reader> {};

TEST_P(TitleRead, NamesAreReadNotGuessed)
{
    const Reader& r = GetParam();
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.name);
        vxread::TitleFold fold;
        fold.changed = -1;
        const CSong* song = r.read(r.text(c.bytes), fold);
        ASSERT_NE(song, nullptr);
        EXPECT_EQ(song->m_strTitle, c.title);
        EXPECT_EQ(fold.read, c.read);
        EXPECT_EQ(fold.changed, c.changed);
    }
    // A text without a name names nothing and changes nothing.
    vxread::TitleFold fold{"left over", 3};
    ASSERT_NE(r.read(r.text(""), fold), nullptr);
    EXPECT_EQ(fold.read, "");
    EXPECT_EQ(fold.changed, 0);
}

// Our own exports with Japanese titles come back byte for byte.
TEST_P(TitleRead, OwnExportsComeBackByteForByte)
{
    const Reader& r = GetParam();
    const std::string titles[] = {
        "\x8E\xCA\x90\x5E",                  // 写真
        "\x92\x85\x90\x4D\x83\x81\x83\x8D",  // 着信メロ
        "\xB6\xD7\xB5\xB9",                  // ｶﾗｵｹ
        "\x87\x40\xED\x40\xFA\x5C",          // ①, an NEC-selected and an IBM ideograph
        "Bell \x8B\xC8",                     // Bell 曲
    };
    for (const std::string& title : titles) {
        SCOPED_TRACE(testing::PrintToString(title));
        // 900: a tempo RTTTL keeps as it is.
        const auto song = rtttltest::MakeSong(title, 900, {{7, 60}});
        std::string text;
        ASSERT_TRUE(r.write(*song, text));
        ASSERT_EQ(r.writtenName(text), title);
        vxread::TitleFold fold;
        const CSong* back = r.read(text, fold);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->m_strTitle, title);
        EXPECT_EQ(fold.changed, 0);
        std::string again;
        ASSERT_TRUE(r.write(*back, again));
        EXPECT_EQ(again, text);
    }
}

// Every character the code page holds, as one byte or two, in CP932.
std::vector<std::string> CodePageCharacters()
{
    std::vector<std::string> out;
    const auto keep = [&out](const std::string& c) {
        bool lossy = false;
        const std::string utf8 = cp932::ToUtf8(c, &lossy);
        bool back = false;
        if (!lossy && cp932::FromUtf8(utf8, &back) == c && !back)
            out.push_back(c);
    };
    for (int b = 0x21; b <= 0xDF; ++b)
        if (b != ':' && (b < 0x7F || b >= 0xA1))
            keep(std::string(1, char(b)));
    for (int lead = 0x81; lead <= 0xFC; ++lead)
        if (cp932::IsLeadByte(uint8_t(lead)))
            for (int trail = 0x40; trail <= 0xFC; ++trail)
                if (trail != 0x7F)
                    keep(std::string{char(lead), char(trail)});
    return out;
}

// Well-formed UTF-8 with a byte over 0x7F: what a UTF-8 reading could take.
bool IsUtf8(const std::string& bytes)
{
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return !ascii && QString::fromUtf8(bytes).toUtf8().toStdString() == bytes;
}

// Random titles of code-page characters through each writer and reader come back byte for byte;
// the few whose bytes are UTF-8 too (about 11 in 3000) come back, or are told.
TEST_P(TitleRead, RandomCodePageTitlesComeBack)
{
    const Reader& r = GetParam();
    static const std::vector<std::string> chars = CodePageCharacters();
    ASSERT_GT(chars.size(), 7000u);
    for (const unsigned seed : {83u, 93u, 2026u}) {
        std::mt19937 random(seed);
        int exact = 0, alsoUtf8 = 0;
        constexpr int kRuns = 3000;
        for (int run = 0; run < kRuns; ++run) {
            std::string title;
            const int length = 1 + int(random() % 6);
            for (int i = 0; i < length; ++i)
                title += chars[random() % chars.size()];
            const auto song = rtttltest::MakeSong(title, 63, {{7, 60}});
            std::string text;
            ASSERT_TRUE(r.write(*song, text));
            const std::string written = r.writtenName(text);
            alsoUtf8 += IsUtf8(written);
            vxread::TitleFold fold;
            const CSong* back = r.read(text, fold);
            ASSERT_NE(back, nullptr) << testing::PrintToString(text);
            const bool same = back->m_strTitle == written;
            if (IsUtf8(written)) {
                EXPECT_TRUE(same || fold.changed > 0) << testing::PrintToString(written);
            } else {
                EXPECT_TRUE(same) << seed;
                EXPECT_EQ(fold.changed, 0) << testing::PrintToString(written);
            }
            exact += same;
        }
        std::printf("%s, seed %u: %d of %d random titles exact; %d of them UTF-8 too\n", r.name, seed, exact, kRuns,
                    alsoUtf8);
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, TitleRead, ::testing::ValuesIn(Readers()),
                         [](const testing::TestParamInfo<Reader>& info) {
                             return std::string(info.param.name == std::string("RTTTL") ? "Rtttl"
                                                : info.param.name[0] == 'i'       ? "IMelody"
                                                                                  : "EMelody");
                         });

// Titles made of file names: folded, counted and named as the user named the file.
TEST(TitleFromFileName, FoldsAndCounts)
{
    const struct {
        const char* name;
        std::string title;
        int changed;
    } rows[] = {
        {"F\xC3\xBCr Elise", "Fur Elise", 1},
        {"\xE7\x9D\x80\xE4\xBF\xA1", "\x92\x85\x90\x4D", 0},
        {"Caf\xC3\xA9 \xE2\x82\xAC" "5", "Cafe EUR5", 2},
        {"Bell", "Bell", 0},
    };
    for (const auto& row : rows) {
        vxread::TitleFold fold;
        EXPECT_EQ(vxread::TitleFromFileName(row.name, &fold), row.title) << row.name;
        EXPECT_EQ(fold.read, row.name);
        EXPECT_EQ(fold.changed, row.changed) << row.name;
    }
}

} // namespace titletest
