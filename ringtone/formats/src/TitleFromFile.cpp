#include "ringtone/TitleFromFile.h"

#include "core/CodePage.h"
#include "ui/Cp932Text.h"
#include "ui/MessageBox.h"

#include <QtCore/QString>
#include <QtCore/QStringDecoder>

#include <algorithm>
#include <vector>

namespace vxread {

namespace {

bool IsAscii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The text of bytes when they are well-formed UTF-8.
bool DecodeUtf8(std::string_view bytes, QString& text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decoder.hasError();
}

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A letter of Latin-1 and Latin Extended-A/B, without the signs x and /.
bool IsLatinLetter(char32_t c) { return c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7; }

// Quotes, dashes, the ellipsis and the euro sign of Latin text.
bool IsLatinPunctuation(char32_t c)
{
    return c == 0x2018 || c == 0x2019 || c == 0x201C || c == 0x201D || c == 0x2013 || c == 0x2014 || c == 0x2026 ||
           c == 0x20AC;
}

// Kana, CJK punctuation, full-width forms and first-level kanji (CP932 889F-9872) that the
// code page holds: the characters of everyday Japanese titles.
bool IsEverydayJapanese(std::string_view utf8, char32_t c)
{
    const bool kanji = c >= 0x4E00 && c <= 0x9FFF;
    if (!kanji && !(c >= 0x3000 && c <= 0x30FF) && !(c >= 0xFF01 && c <= 0xFF5E))
        return false;
    bool lossy = false;
    const std::string cp = cp932::FromUtf8(utf8, &lossy);
    if (lossy)
        return false;
    const unsigned code = cp.size() == 2 ? unsigned(uint8_t(cp[0])) << 8 | uint8_t(cp[1]) : 0;
    return !kanji || (code >= 0x889F && code <= 0x9872);
}

struct Utf8Char {
    size_t start, size;
    char32_t code;
};

// The characters of well-formed UTF-8.
std::vector<Utf8Char> Utf8Chars(std::string_view bytes)
{
    std::vector<Utf8Char> out;
    for (size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t code = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        for (size_t k = 1; k < n && i + k < bytes.size(); ++k)
            code = code << 6 | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        out.push_back({i, n, code});
        i += n;
    }
    return out;
}

// For bytes that are both well-formed UTF-8 and code-page text: true when they read as UTF-8.
// The code page wins unless the UTF-8 reading is text the code-page reading cannot pass for:
//   Latin words: every letter outside ASCII is a Latin letter in a word with ASCII letters, and
//     the code-page reading keeps an ASCII letter of its own ("Fﾃｼr": half-width kana among
//     letters); quotes, dashes and the euro sign may stand anywhere;
//   everyday Japanese: kana, CJK punctuation, full-width forms and first-level kanji only, where
//     the code-page reading holds no half-width kana and splits no ASCII character off a
//     double-byte one (the code-page reading of "写真" is three double-byte characters).
// Everything else, such as a lone Greek or Cyrillic letter ("ﾎｼ", "ﾐｷ ﾎｲ") or Japanese whose
// code-page reading has half-width kana ("譌･譛ｬ"), stays code-page text: our own titles.
bool ReadsAsUtf8(std::string_view bytes)
{
    std::vector<bool> codePageStart(bytes.size(), false);
    bool halfWidthKana = false, codePageLetter = false;
    for (size_t i = 0; i < bytes.size(); i = cp932::NextChar(bytes, i)) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        codePageStart[i] = true;
        halfWidthKana |= b >= 0xA1 && b <= 0xDF;
        codePageLetter |= IsAsciiLetter(b);
    }
    const std::vector<Utf8Char> chars = Utf8Chars(bytes);
    const auto isLetter = [&](size_t k) {
        return chars[k].size == 1 ? IsAsciiLetter(static_cast<unsigned char>(chars[k].code))
                                  : IsLatinLetter(chars[k].code);
    };
    bool latin = false, japanese = false;
    for (size_t k = 0; k < chars.size(); ++k) {
        const Utf8Char& c = chars[k];
        if (c.size == 1)
            continue;
        if (c.size == 2 && IsLatinLetter(c.code)) {
            size_t first = k, last = k;
            while (first > 0 && isLetter(first - 1))
                --first;
            while (last + 1 < chars.size() && isLetter(last + 1))
                ++last;
            bool ascii = false;
            for (size_t w = first; w <= last; ++w)
                ascii |= chars[w].size == 1;
            if (!ascii)
                return false;
            latin = true;
        } else if (c.size == 3 && IsLatinPunctuation(c.code)) {
            continue;
        } else if (c.size == 3 && IsEverydayJapanese(bytes.substr(c.start, c.size), c.code)) {
            japanese = true;
        } else {
            return false;
        }
    }
    if (latin && !codePageLetter)
        return false;
    if (japanese) {
        if (halfWidthKana)
            return false;
        for (const Utf8Char& c : chars)
            if (c.size == 1 && !codePageStart[c.start])
                return false;
    }
    return true;
}

} // namespace

std::string TitleFromBytes(std::string_view bytes, TitleFold* fold)
{
    if (IsAscii(bytes)) {
        if (fold)
            *fold = {std::string(bytes), 0};
        return std::string(bytes);
    }
    QString text;
    const bool utf8 = DecodeUtf8(bytes, text);
    bool lossy = false;
    std::string codePage = cp932::ToUtf8(bytes, &lossy);
    if (!lossy && (!utf8 || !ReadsAsUtf8(bytes))) {
        if (fold)
            *fold = {std::move(codePage), 0};
        return std::string(bytes);
    }
    if (!utf8)
        text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    int changed = 0;
    std::string out = vxtext::FoldToCp932(text, &changed);
    if (fold)
        *fold = {text.toStdString(), changed};
    return out;
}

std::string TitleFromFileName(std::string_view utf8, TitleFold* fold)
{
    int changed = 0;
    std::string out = vxtext::FoldUtf8ToCp932(utf8, &changed);
    if (fold)
        *fold = {std::string(utf8), changed};
    return out;
}

void TellTitleFold(const TitleFold& fold, QWidget* parent)
{
    vxtext::TellFolded(QString::fromStdString(fold.read), fold.changed, parent);
}

} // namespace vxread
