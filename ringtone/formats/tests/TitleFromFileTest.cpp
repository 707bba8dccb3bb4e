// Titles from outside: the name an iMelody, eMelody or RTTTL text carries without naming its
// charset, read as code-page text, UTF-8 or Latin-1 and folded with a count; our own exports
// come back byte for byte, also where their bytes are UTF-8 too.
#include "RtttlTestSupport.h"

#include "core/CodePage.h"
#include "core/File.h"
#include "ringtone/MelodyText.h"
#include "ringtone/Rtttl.h"
#include "ringtone/TitleFromFile.h"
#include "ui/Cp932Text.h"
#include "ui/MessageBox.h"
#include "vxtest/Command.h"

#include <gtest/gtest.h>

#include <QtCore/QString>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <unistd.h>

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

namespace titletest {

// Everyday titles as other programs save them, written by Python: Japanese dictionary words (SKK)
// and Western words (wfrench, wngerman, wspanish) in UTF-8, and our own kind of title, ASCII words
// beside half-width and full-width Japanese, in CP932. Prints: kind hex-of-bytes hex-of-UTF-8.
const char kTitles[] = R"PY(
import random, unicodedata
rng = random.Random(105)
words = []
for line in open('/usr/share/skk/SKK-JISYO.L', encoding='euc-jp', errors='replace'):
    if line.startswith(';') or ' /' not in line:
        continue
    reading, rest = line.split(' /', 1)
    c = rest.split('/')[0].split(';')[0]
    if all('\u3041' <= ch <= '\u309f' for ch in reading) and c and len(c) <= 6 and \
       all('\u3041' <= ch <= '\u30ff' or '\u4e00' <= ch <= '\u9fff' for ch in c):
        try:
            c.encode('cp932'); words.append((c, reading))
        except UnicodeEncodeError:
            pass
ja = [w for w, _ in rng.sample(words, 800)] + [r for _, r in rng.sample(words, 200)]
ja += ['\u82b1', '\u6d77', '\u6771\u4eac', '\u65e5\u672c', '\u5bcc\u58eb\u5c71', '\u3075\u308b\u3055\u3068']
west = []
for path in ('/usr/share/dict/french', '/usr/share/dict/ngerman', '/usr/share/dict/spanish'):
    pool = [w.strip() for w in open(path, encoding='utf-8')]
    pool = [w for w in pool if any(ord(c) > 127 for c in w) and w.isalpha()]
    west += rng.sample(pool, 300) + [' '.join(rng.sample(pool, 2)) for _ in range(100)]
west += ['\u00c9t\u00e9', '\u00c9l']
half = {}
for cp in range(0xFF61, 0xFFA0):
    half[unicodedata.normalize('NFKC', chr(cp))] = chr(cp)
kana = [w for w, _ in words if all('\u30a1' <= ch <= '\u30f3' for ch in w)] + ['\u30cd\u30b3', '\u30cb\u30b7']
ascii_words = ['Mix', 'DJ', 'Remix', 'Ver', 'Bell', 'Live', 'A', 'Love', 'Song', 'No1', 'Ring']
own = ['\uff88\uff7aMix', 'DJ\uff86\uff7c', '\uff85\uff75Mix', 'A\uff83\uff70']
for _ in range(1000):
    k = rng.choice(kana + [w for w, _ in rng.sample(words, 3)])
    if rng.random() < 0.6 and all(ch in half for ch in k):
        k = ''.join(half[ch] for ch in k)
    a = rng.choice(ascii_words)
    own.append(rng.choice([a + k, k + a, a + ' ' + k, k + ' ' + a]))
for t in ja:
    print('utf8-ja', t.encode('utf-8').hex(), t.encode('utf-8').hex())
for t in west:
    print('utf8-west', t.encode('utf-8').hex(), t.encode('utf-8').hex())
for t in own:
    print('own', t.encode('cp932').hex(), t.encode('utf-8').hex())
)PY";

std::string Unhex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::string RunPython(const char* source)
{
    const std::string script = "/tmp/vxtitles_" + std::to_string(getpid()) + ".py";
    std::ofstream(script) << source;
    const std::string out = vxtest::CaptureOutput("/usr/bin/python3 " + script + " 2>&1");
    unlink(script.c_str());
    return out;
}

// Each title in an iMelody, an eMelody and an RTTTL file: our own come back byte for byte, the
// UTF-8 ones read right (99 %), and every one that does not is told. A UTF-8 file says so by a
// byte-order mark or by a COMPOSER line only UTF-8 reads; then its title is read as UTF-8.
TEST(TitleProperty, OwnExportsExactUtf8TitlesReadRightTheRestTold)
{
    std::istringstream lines(RunPython(kTitles));
    const std::string composer = "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E";  // 山田太郎 in UTF-8
    std::map<std::string, std::array<int, 4>> tally;  // texts, right, wrong but told, right but told
    std::vector<std::string> untold;
    int titles = 0;
    for (std::string kind, bytes, utf8; lines >> kind >> bytes >> utf8; ++titles) {
        const std::string b = Unhex(bytes), want = Unhex(utf8);
        const std::string stored = kind == "own" ? b : vxtext::FoldUtf8ToCp932(want);
        struct Form {
            const char* name;
            std::string text;
        };
        std::vector<Form> forms;
        for (const Reader& r : Readers()) {
            forms.push_back({r.name, r.text(b)});
            if (kind != "own") {
                forms.push_back({"bom", "\xEF\xBB\xBF" + r.text(b)});
                if (r.name != std::string("RTTTL")) {
                    std::string t = r.text(b);
                    t.insert(t.find("MELODY:"), "COMPOSER:" + composer + "\r\n");
                    forms.push_back({"composer", t});
                }
            }
            for (const Form& f : forms) {
                vxread::TitleFold fold;
                const CSong* song = r.read(f.text, fold);
                ASSERT_NE(song, nullptr) << r.name << " " << f.name;
                const bool right = song->m_strTitle == stored;
                const std::string way = kind + " " + (std::string(f.name) == r.name ? "plain" : f.name);
                auto& t = tally[way];
                ++t[0];
                t[1] += right;
                t[2] += !right && fold.changed > 0;
                t[3] += right && fold.guessed > 0;
                if (!right && fold.changed == 0)
                    untold.push_back(way + " " + r.name + ": " + want + " read as " + fold.read);
                if (kind == "own" || std::string(f.name) != r.name) {
                    EXPECT_TRUE(right) << r.name << " " << f.name << ": " << want << " read as " << fold.read;
                }
            }
            forms.clear();
        }
    }
    for (const auto& [way, t] : tally) {
        std::printf("%s: %d titles, %d right (%.2f %%), %d wrong of which %d told, %d right but told as a guess\n",
                    way.c_str(), t[0], t[1], 100.0 * t[1] / t[0], t[0] - t[1], t[2], t[3]);
        EXPECT_GE(t[1] * 100, t[0] * 99) << way;
    }
    EXPECT_GT(titles, 3000);
    EXPECT_TRUE(untold.empty()) << untold.size() << " misread without a word, first: " << untold.front();
}

} // namespace titletest

namespace titletest {

// What the user is told: a title read by a guess says so, with the count; one only folded keeps
// the folding notice; one read surely tells nothing.
TEST(TitleNotice, AGuessIsToldAsAGuess)
{
    const struct {
        std::string bytes;
        const char* told;  // UTF-8; empty: nothing shown
    } rows[] = {
        {"\xC3\xA8",
         "The file does not name the charset of its title, and the title reads as text more than one way. 2 "
         "characters were read by a guess:\n\xEF\xBE\x83\xEF\xBD\xA8: 2"},
        {"F\xC3\xBCr Elise", "1 character that cannot be stored was replaced:\nF\xC3\xBCr Elise: 1"},
        {"\xE8\x8A\xB1", ""},
    };
    for (const auto& r : rows) {
        CMessageBoxScript boxes;
        vxread::TitleFold fold;
        (void)vxread::TitleFromBytes(r.bytes, &fold);
        vxread::TellTitleFold(fold, nullptr);
        const std::vector<std::string> texts = boxes.Texts();
        if (*r.told) {
            ASSERT_EQ(texts.size(), 1u) << r.told;
            EXPECT_EQ(texts[0], r.told);
        } else {
            EXPECT_TRUE(texts.empty()) << texts.front();
        }
    }
}

} // namespace titletest
