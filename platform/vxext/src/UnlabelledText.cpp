#include "vxext/UnlabelledText.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

namespace vxcharset {
namespace {

constexpr char32_t kBad = 0xFFFD;

struct Ch {
    char32_t cp;
    bool euckana = false;  // a CP932 kanji of the bytes EUC-JP gives a half-width kana (8E A1-DF)
};

const uint16_t kJoyo[] = {
#include "JoyoKanji.inc"
};

// One character of a charset through iconv; 0 when it is none.
char32_t IconvChar(iconv_t cd, const char* bytes, size_t n)
{
    char32_t out[2] = {0, 0};
    char* in = const_cast<char*>(bytes);
    char* o = reinterpret_cast<char*>(out);
    size_t inLeft = n, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in, &inLeft, &o, &outLeft) == size_t(-1) || inLeft != 0 || outLeft != sizeof out - 4)
        return 0;
    return out[0];
}

// CP932 as iconv reads it, by code: single bytes at 00-FF, double bytes at lead << 8 | trail.
const std::array<char32_t, 0x10000>& Cp932Table()
{
    static std::array<char32_t, 0x10000> table{};
    static std::once_flag once;
    std::call_once(once, [] {
        iconv_t cd = iconv_open("UTF-32LE", "CP932");
        if (cd == reinterpret_cast<iconv_t>(-1))
            return;
        for (unsigned b = 0; b < 0x80; ++b)
            table[b] = b;
        for (unsigned b = 0xA1; b <= 0xDF; ++b)
            table[b] = 0xFF61 + (b - 0xA1);
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (lead >= 0xA0 && lead < 0xE0)
                continue;
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                if (trail == 0x7F)
                    continue;
                const char pair[2] = {char(lead), char(trail)};
                table[lead << 8 | trail] = IconvChar(cd, pair, 2);
            }
        }
        iconv_close(cd);
    });
    return table;
}

bool IsCp932Lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool IsCp932Trail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

std::vector<Ch> DecodeCp932(std::string_view s)
{
    const auto& table = Cp932Table();
    std::vector<Ch> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (IsCp932Lead(c) && i + 1 < s.size() && IsCp932Trail(static_cast<unsigned char>(s[i + 1]))) {
            const auto t = static_cast<unsigned char>(s[i + 1]);
            const char32_t cp = table[c << 8 | t];
            // An undefined pair is one bad sequence.
            out.push_back({cp ? cp : kBad, c == 0x8E && t >= 0xA1 && t <= 0xDF});
            i += 2;
            continue;
        }
        const char32_t cp = table[c];
        out.push_back({cp || c == 0 ? cp : kBad});
        ++i;
    }
    return out;
}

// A JIS X 0208 row and cell (21-7E each) at its CP932 place, as CP932 reads it.
char32_t Jis0208(unsigned char j1, unsigned char j2)
{
    const unsigned lead = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
    const unsigned trail = j2 + ((j1 & 1) ? (j2 < 0x60 ? 0x1F : 0x20) : 0x7E);
    return Cp932Table()[(lead & 0xFF) << 8 | (trail & 0xFF)];
}

char32_t Jis0212(unsigned char j1, unsigned char j2)
{
    static std::mutex mutex;
    static iconv_t cd = iconv_open("UTF-32LE", "EUC-JP-MS");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return 0;
    const char euc[3] = {char(0x8F), char(j1 | 0x80), char(j2 | 0x80)};
    std::lock_guard lock(mutex);
    return IconvChar(cd, euc, 3);
}

std::vector<Ch> DecodeEucJp(std::string_view s)
{
    std::vector<Ch> out;
    out.reserve(s.size());
    const auto at = [&](size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0; };
    const auto high = [&](size_t k) { return at(k) >= 0xA1 && at(k) <= 0xFE; };
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = at(i);
        char32_t cp = kBad;
        size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if (c == 0x8E && at(i + 1) >= 0xA1 && at(i + 1) <= 0xDF) {
            cp = 0xFF61 + (at(i + 1) - 0xA1);
            n = 2;
        } else if (c == 0x8F && high(i + 1) && high(i + 2)) {
            cp = Jis0212(at(i + 1) & 0x7F, at(i + 2) & 0x7F);
            n = 3;
        } else if (high(i) && high(i + 1)) {
            cp = Jis0208(c & 0x7F, at(i + 1) & 0x7F);
            n = 2;
        }
        out.push_back({cp ? cp : kBad});
        i += n;
    }
    return out;
}

constexpr char16_t k1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

std::vector<Ch> DecodeWindows1252(std::string_view s)
{
    std::vector<Ch> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        const char32_t cp = c >= 0x80 && c < 0xA0 ? k1252[c - 0x80] : c;
        out.push_back({cp ? cp : (c ? kBad : 0)});
    }
    return out;
}

// Well-formed UTF-8; a bad sequence (its longest well-formed start, or one byte) is one U+FFFD.
std::vector<Ch> DecodeUtf8(std::string_view s)
{
    std::vector<Ch> out;
    out.reserve(s.size());
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = b(i);
        if (c < 0x80) {
            out.push_back({c});
            ++i;
            continue;
        }
        size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        char32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
            lo = c == 0xE0 ? 0xA0 : 0x80;
            hi = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
            lo = c == 0xF0 ? 0x90 : 0x80;
            hi = c == 0xF4 ? 0x8F : 0xBF;
        }
        size_t n = 1;
        for (; len && n < len && i + n < s.size(); ++n) {
            const unsigned char lower = n == 1 ? lo : 0x80, upper = n == 1 ? hi : 0xBF;
            if (b(i + n) < lower || b(i + n) > upper)
                break;
            cp = cp << 6 | (b(i + n) & 0x3F);
        }
        out.push_back({len && n == len ? cp : kBad});
        i += n;
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// ---- Plausibility -------------------------------------------------------------------------

bool IsAsciiLetter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsKana(char32_t c) { return (c >= 0x3041 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF); }
bool IsHalfWidthKana(char32_t c) { return c >= 0xFF61 && c <= 0xFF9F; }
bool IsKanji(char32_t c) { return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF); }
bool IsJoyo(char32_t c) { return c < 0x10000 && std::binary_search(std::begin(kJoyo), std::end(kJoyo), uint16_t(c)); }

// Latin letters as words of Western languages hold them.
bool IsLatinLetter(char32_t c)
{
    return (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x250 && c <= 0x2AF);
}
bool IsWordLetter(char32_t c) { return IsAsciiLetter(c) || IsLatinLetter(c); }
bool IsUpper(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
           (c >= 0x100 && c <= 0x17F && c % 2 == 0 && c != 0x138) || c == 0x178;
}
bool IsLower(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7) || (c >= 0x100 && c <= 0x17F && c % 2 == 1);
}

// What a Latin letter costs by itself: the letters of French, German, Spanish, Portuguese and
// the Scandinavian languages nothing (œ a little); the rest of Latin-1 and Latin Extended-A more; Latin
// Extended-B, IPA and the dotless i much (no accented word of these languages has them).
double LatinLetterCost(char32_t c)
{
    if (c == 0xD0 || c == 0xF0 || c == 0xDE || c == 0xFE)  // Ð ð Þ þ
        return 1.5;
    if (c <= 0xFF)
        return 0;
    if (c == 0x152 || c == 0x153)  // Œ œ
        return 0.5;
    if (c == 0x160 || c == 0x161 || c == 0x17D || c == 0x17E || c == 0x178)  // Š š Ž ž Ÿ
        return 1;
    if (c <= 0x17F && c != 0x131)
        return 1.5;
    return 3;
}

// Signs of Western text: typographic quotes, dashes, the ellipsis, bullets and the euro sign
// stand anywhere; their opening and closing forms may touch a word on their own side.
enum class Sign { none, opening, closing, either, free, loose, rare };
Sign SignOf(char32_t c)
{
    switch (c) {
    case 0xA1: case 0xBF: case 0xAB: case 0x201E: case 0x201A: case 0x2039:  // ¡ ¿ « „ ‚ ‹
        return Sign::opening;
    case 0xBB: case 0x203A: case 0xB2: case 0xB3: case 0xAA: case 0xBA: case 0xB0:  // » › ² ³ ª º °
        return Sign::closing;
    case 0x2018: case 0x2019: case 0x201C: case 0x201D:  // ‘ ’ “ ”
        return Sign::either;
    case 0x2013: case 0x2014: case 0x2026: case 0x2022: case 0x20AC: case 0x2122: case 0xA0:
        return Sign::free;  // – — … • € ™ nbsp
    case 0xA3: case 0xA7: case 0xA9: case 0xAE: case 0xBD: case 0xB7: case 0xA2: case 0xA5: case 0xB5: case 0xB1:
        return Sign::loose;  // £ § © ® ½ · ¢ ¥ µ ±
    case 0xA4: case 0xA6: case 0xA8: case 0xAC: case 0xAD: case 0xAF: case 0xB4: case 0xB6: case 0xB8:
    case 0xB9: case 0xBC: case 0xBE: case 0xD7: case 0xF7: case 0x2020: case 0x2021: case 0x2030:
    case 0x2C6: case 0x2DC: case 0x192:
        return Sign::rare;  // ¤ ¦ ¨ ¬ soft hyphen ¯ ´ ¶ ¸ ¹ ¼ ¾ × ÷ † ‡ ‰ ˆ ˜ ƒ
    default:
        return Sign::none;
    }
}

// Whether half-width c may follow prev as katakana words spell: the voiced and semi-voiced marks
// after the kana that take them, the long mark and small kana after a kana.
bool KanaFollows(char32_t prev, char32_t c)
{
    const auto in = [](char32_t x, std::u32string_view set) { return set.find(x) != std::u32string_view::npos; };
    if (c == 0xFF9E)  // ﾞ
        return prev == 0xFF73 || (prev >= 0xFF76 && prev <= 0xFF84) || (prev >= 0xFF8A && prev <= 0xFF8E);
    if (c == 0xFF9F)  // ﾟ
        return prev >= 0xFF8A && prev <= 0xFF8E;
    // Small vowels after the kana of loanword sounds (ﾌｧ ﾃｨ ﾄｩ ｼｪ ｳｫ, ﾞ for ｳﾞｧ and ﾃﾞｨ).
    if (c == 0xFF67 || c == 0xFF6B)  // ｧ ｫ
        return in(prev, U"\uFF73\uFF78\uFF82\uFF8C\uFF9E");
    if (c == 0xFF68)  // ｨ
        return in(prev, U"\uFF73\uFF78\uFF7D\uFF82\uFF83\uFF8C\uFF9E");
    if (c == 0xFF69)  // ｩ
        return in(prev, U"\uFF84\uFF9E");
    if (c == 0xFF6A)  // ｪ
        return in(prev, U"\uFF72\uFF73\uFF77\uFF78\uFF7C\uFF81\uFF82\uFF8C\uFF9E");
    if (c >= 0xFF6C && c <= 0xFF6E)  // ｬｭｮ
        return in(prev, U"\uFF77\uFF7C\uFF81\uFF83\uFF86\uFF8B\uFF8C\uFF90\uFF98\uFF9E\uFF9F");
    if (c == 0xFF6F || c == 0xFF70)  // ｯ ｰ
        return prev >= 0xFF66 && prev <= 0xFF9F && prev != 0xFF6F && prev != 0xFF70;
    return true;
}

// Whether the run of half-width kana at i is followed by an ASCII letter.
bool EndsInLetter(const std::vector<Ch>& chars, size_t i, size_t count)
{
    while (i < count && IsHalfWidthKana(chars[i].cp))
        ++i;
    return i < count && IsAsciiLetter(chars[i].cp);
}

// Whether the run of half-width kana starting at i touches an ASCII word of four or more letters,
// all lower case ("ﾃｼberwandst", "manchﾃｺ": the accented letter of a Western word), where our own
// titles put kana beside words such as "Mix" and "DJ".
bool BesideLowerCaseWord(const std::vector<Ch>& chars, size_t i, size_t count)
{
    const auto lowerWord = [&](size_t from, int step) {
        size_t n = 0;
        for (size_t k = from; k < count && (chars[k].cp >= 'a' && chars[k].cp <= 'z'); k += size_t(step))
            ++n;
        const size_t after = from + size_t(step) * n;
        return n >= 4 && !(after < count && IsAsciiLetter(chars[after].cp));
    };
    size_t end = i;
    while (end < count && IsHalfWidthKana(chars[end].cp))
        ++end;
    return (i > 0 && lowerWord(i - 1, -1)) || lowerWord(end, 1);
}

struct Profile {
    bool japaneseTouchingAscii = true;  // kanji and kana inside ASCII words weigh against a reading
};

// How implausible chars are as text, summed over its characters (0: ordinary text). The table
// of what each character costs, beside the code that applies it:
//
//   character of the reading                                        cost
//   ASCII                                                           0
//   U+FFFD (a bad sequence), C0 and C1 controls                     8
//   kana, Japanese punctuation, full-width forms                    0
//   everyday (Joyo) kanji                                           0
//   other kanji                                                     1
//   + a kanji in a run of three or more, in a text without kana     0.3
//   + a CP932 kanji of the bytes of an EUC-JP half-width kana       0.5
//   half-width katakana in a run of two or more                     0.25
//   + a half-width mark or small kana after a kana it cannot follow  1.5
//   half-width katakana alone, half-width ｡｢｣､･                     1.5
//   circled numbers, unit signs, arrows and shapes of JIS           0.5
//   Greek, Cyrillic in a word of its script                         1.5
//   a Greek or Cyrillic letter alone                                3
//   box drawing, user-defined codes (pictographs), anything else    2
//   + kanji, half-width kana or a user-defined code touching an
//     ASCII letter, in a text without kana                          3
//     (titles: only a run of half-width kana with ASCII letters on
//     both sides, "Fﾃｼr", or beside a lower-case word of four or
//     more letters, "ﾃｼberall", and that once                       1.5)
//   Latin letter: LatinLetterCost, plus
//     in a word with an ASCII letter 0, a word of its own 0.3,
//     in a longer word without ASCII letters 1
//     + an upper-case letter after a lower-case one in its word     1
//   sign: opening, closing, either-side forms, free and loose signs 0, rare ones 1.5
//     + touching a letter on a side its form does not allow         2
//       (’ between two letters is the apostrophe: allowed; a loose
//       sign such as © or ± touches none)
//     + beside another sign or a rare ASCII one ({ } [ ] \ ^ ` | ~ @ # _ < > = * +)  2
double Implausibility(const std::vector<Ch>& chars, size_t count, const Profile& profile)
{
    bool kana = false;
    for (size_t i = 0; i < count; ++i)
        kana |= IsKana(chars[i].cp);
    const auto cp = [&](size_t i) { return i < count ? chars[i].cp : char32_t(0); };
    double cost = 0;
    size_t wordStart = 0;  // of the run of word letters holding i
    bool wordAscii = false;
    size_t kanjiRun = 0, halfRun = 0;
    for (size_t i = 0; i < count; ++i) {
        const char32_t c = cp(i);
        const char32_t prev = i ? cp(i - 1) : 0, next = cp(i + 1);
        if (IsWordLetter(c) && (i == 0 || !IsWordLetter(prev))) {
            wordStart = i;
            wordAscii = false;
            for (size_t k = i; k < count && IsWordLetter(cp(k)); ++k)
                wordAscii |= IsAsciiLetter(cp(k));
        }
        kanjiRun = IsKanji(c) ? kanjiRun + 1 : 0;
        halfRun = IsHalfWidthKana(c) ? halfRun + 1 : 0;
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != 0x1B && c != 0x0C)
                cost += 8;
            continue;
        }
        const bool touchesAscii = IsAsciiLetter(prev) || IsAsciiLetter(next);
        double japaneseInWord = !kana && touchesAscii ? 3 : 0;
        if (c == kBad || c < 0xA0) {
            cost += 8;
        } else if (IsKana(c) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF5E) || c == 0xFFE5) {
        } else if (IsKanji(c)) {
            cost += (IsJoyo(c) ? 0 : 1) + japaneseInWord + (chars[i].euckana ? 0.5 : 0);
            if (!kana && (kanjiRun >= 3 || (kanjiRun >= 1 && IsKanji(next) && IsKanji(cp(i + 2)))))
                cost += 0.3;
        } else if (IsHalfWidthKana(c)) {
            const bool inRun = !(c >= 0xFF61 && c <= 0xFF65) && (halfRun >= 2 || IsHalfWidthKana(next));
            cost += (inRun ? 0.25 : 1.5) + (KanaFollows(prev, c) ? 0 : 1.5);
            if (profile.japaneseTouchingAscii)
                cost += japaneseInWord;
            else if (halfRun == 1 && ((IsAsciiLetter(prev) && EndsInLetter(chars, i, count)) ||
                                      BesideLowerCaseWord(chars, i, count)))
                cost += 1.5;
        } else if (c >= 0xE000 && c <= 0xF8FF) {
            cost += 2 + japaneseInWord;
        } else if (IsLatinLetter(c)) {
            cost += LatinLetterCost(c);
            size_t wordEnd = i;
            while (wordEnd < count && IsWordLetter(cp(wordEnd)))
                ++wordEnd;
            cost += wordAscii ? 0 : wordEnd - wordStart == 1 ? 0.3 : 1;
            if (i > wordStart && IsUpper(c) && IsLower(prev))
                cost += 1;
        } else if (const Sign s = SignOf(c); s != Sign::none) {
            cost += s == Sign::rare ? 1.5 : 0;
            const bool before = IsWordLetter(prev), after = IsWordLetter(next);
            bool allowed = !before && !after;
            if (s == Sign::opening)
                allowed |= !before;
            else if (s == Sign::closing)
                allowed |= !after;
            else if (s == Sign::either || s == Sign::free)
                allowed |= !(before && after) || c == 0x2019;
            if (!allowed)
                cost += 2;
            // Beside another sign or a rare ASCII one: no text puts them there.
            const auto odd = [](char32_t n) {
                return (n >= 0x80 && !IsWordLetter(n) && n != 0xA0) ||
                       (n && n < 0x80 && std::string_view("{}[]\\^`|~@#_<>=*+").find(char(n)) != std::string_view::npos);
            };
            if (odd(prev) || odd(next))
                cost += 2;
        } else if ((c >= 0x2460 && c <= 0x24FF) || (c >= 0x3200 && c <= 0x33FF) || (c >= 0x2190 && c <= 0x21FF) ||
                   (c >= 0x25A0 && c <= 0x266F) || (c >= 0x2010 && c <= 0x22FF) || c == 0xFFE0 || c == 0xFFE1 ||
                   c == 0xFFE2 || c == 0xA7 || c == 0xA8 || c == 0xB4 || c == 0xB6 || c == 0xB0 || c == 0xB1 ||
                   c == 0xD7 || c == 0xF7) {
            cost += 0.5;
        } else if (c >= 0x370 && c <= 0x4FF) {
            const auto greekOrCyrillic = [](char32_t n) { return n >= 0x370 && n <= 0x4FF; };
            cost += greekOrCyrillic(prev) || greekOrCyrillic(next) ? 1.5 : 3;
        } else {
            cost += 2;
        }
    }
    return cost;
}

std::vector<Ch> Decode(Reading r, std::string_view s)
{
    switch (r) {
    case Reading::Utf8: return DecodeUtf8(s);
    case Reading::Cp932: return DecodeCp932(s);
    case Reading::EucJp: return DecodeEucJp(s);
    case Reading::Windows1252: return DecodeWindows1252(s);
    case Reading::Ascii: break;
    }
    return DecodeWindows1252(s);
}

// The text of bytes in reading r (decided: its characters when they were decoded already).
// Longer text is decoded a piece at a time, cut after a byte below 40, which no charset here
// uses inside a character, so that what is held beside the result stays small.
UnlabelledText Text(Reading r, std::string_view bytes, const std::vector<Ch>* decided, bool sure)
{
    UnlabelledText out;
    out.reading = r;
    out.utf8.reserve(bytes.size() + bytes.size() / 2);
    int nonAscii = 0;
    const auto take = [&](const std::vector<Ch>& chars) {
        for (const Ch& c : chars) {
            AppendUtf8(out.utf8, c.cp);
            out.replaced += c.cp == kBad;
            nonAscii += c.cp >= 0x80;
        }
    };
    if (decided) {
        take(*decided);
    } else {
        constexpr size_t kPiece = 64 * 1024;
        for (size_t at = 0; at < bytes.size();) {
            size_t end = std::min(at + kPiece, bytes.size());
            if (end < bytes.size()) {
                size_t cut = end;
                while (cut > at && static_cast<unsigned char>(bytes[cut - 1]) >= 0x40)
                    --cut;
                end = cut > at ? cut : bytes.size();  // no such byte: the rest at once
            }
            take(Decode(r, bytes.substr(at, end - at)));
            at = end;
        }
    }
    out.guessed = sure ? 0 : nonAscii;
    return out;
}

bool IsAsciiText(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The first 64 KiB decide; the cut falls after a line end where there is one.
constexpr size_t kDecidingBytes = 64 * 1024;
std::string_view DecidingPart(std::string_view s)
{
    if (s.size() <= kDecidingBytes)
        return s;
    const size_t lf = s.rfind('\n', kDecidingBytes);
    return s.substr(0, lf != std::string_view::npos && lf > kDecidingBytes / 2 ? lf + 1 : kDecidingBytes);
}

// A choice is sure when the next reading weighs at least this much more.
constexpr double kMargin = 2.0;
// What a title's code-page reading is given ahead of UTF-8.
constexpr double kTitlePrior = 1.0;

struct Weighed {
    Reading reading;
    std::vector<Ch> chars;  // of the deciding part
    double cost;
};

Weighed Weigh(Reading r, std::string_view part, const Profile& profile)
{
    Weighed w{r, Decode(r, part), 0};
    w.cost = Implausibility(w.chars, w.chars.size(), profile);
    return w;
}

UnlabelledText Choose(std::string_view bytes, std::vector<Weighed>& readings, bool sureWithout)
{
    std::stable_sort(readings.begin(), readings.end(), [](const Weighed& a, const Weighed& b) { return a.cost < b.cost; });
    const Weighed& best = readings.front();
    bool sure = sureWithout || readings.size() == 1 || readings[1].cost - best.cost >= kMargin;
    const bool whole = DecidingPart(bytes).size() == bytes.size();
    return Text(best.reading, bytes, whole ? &best.chars : nullptr, sure);
}

} // namespace

std::string Windows1252ToUtf8(std::string_view bytes, int* replaced)
{
    UnlabelledText t = Text(Reading::Windows1252, bytes, nullptr, true);
    if (replaced)
        *replaced += t.replaced;
    return std::move(t.utf8);
}

UnlabelledText ReadUnlabelled(std::string_view bytes)
{
    if (IsAsciiText(bytes))
        return {std::string(bytes), Reading::Ascii, 0, 0};
    const std::string_view part = DecidingPart(bytes);
    std::vector<Weighed> readings;
    for (Reading r : {Reading::Utf8, Reading::Cp932, Reading::EucJp, Reading::Windows1252})
        readings.push_back(Weigh(r, part, Profile{}));
    return Choose(bytes, readings, false);
}

UnlabelledText ReadUnlabelledTitle(std::string_view bytes, bool fileSaysUtf8)
{
    if (IsAsciiText(bytes))
        return {std::string(bytes), Reading::Ascii, 0, 0};
    Profile titles;
    titles.japaneseTouchingAscii = false;  // our own titles put half-width kana beside letters
    std::vector<Weighed> readings;
    for (Reading r : {Reading::Cp932, Reading::Utf8}) {
        Weighed w = Weigh(r, bytes, titles);
        if (std::none_of(w.chars.begin(), w.chars.end(), [](const Ch& c) { return c.cp == kBad; }))
            readings.push_back(std::move(w));
    }
    if (readings.empty())  // neither: weighed as any unlabelled text
        return ReadUnlabelled(bytes);
    if (fileSaysUtf8 && readings.back().reading == Reading::Utf8)
        return Text(Reading::Utf8, bytes, &readings.back().chars, true);
    if (readings.size() == 1)
        return Choose(bytes, readings, true);
    // Our own files and the phones' are code-page text: UTF-8 must weigh clearly less to win;
    // the choice is sure when the two readings lie the margin apart.
    const Weighed& cp932 = readings[0];
    const Weighed& utf8 = readings[1];
    const bool sure = std::abs(cp932.cost - utf8.cost) >= kMargin;
    const Weighed& taken = utf8.cost + kTitlePrior < cp932.cost ? utf8 : cp932;
    return Text(taken.reading, bytes, &taken.chars, sure);
}

bool ReadsOnlyAsUtf8(std::string_view bytes)
{
    if (IsAsciiText(bytes))
        return false;
    const std::vector<Ch> utf8 = DecodeUtf8(bytes);
    if (std::any_of(utf8.begin(), utf8.end(), [](const Ch& c) { return c.cp == kBad; }))
        return false;
    Profile titles;
    titles.japaneseTouchingAscii = false;
    const std::vector<Ch> cp932 = DecodeCp932(bytes);
    const bool cp932Bad = std::any_of(cp932.begin(), cp932.end(), [](const Ch& c) { return c.cp == kBad; });
    return cp932Bad ||
           Implausibility(cp932, cp932.size(), titles) - Implausibility(utf8, utf8.size(), titles) >= kMargin;
}

} // namespace vxcharset
