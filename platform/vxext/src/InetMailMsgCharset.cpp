/*
 * Converts mail text between UTF-8, code page 932 and the charsets found in mail. On the way out,
 * EncodeText and EncodeHeaderWords try ASCII, then ISO-2022-JP, then UTF-8, with strict iconv
 * conversions deciding. On the way in, FamilyOf maps a label to a decoder, and the JIS and EUC
 * decoders feed JpText, which gathers CP932 runs and turns them into UTF-8. These decoders do not
 * fail on bad bytes but put U+FFFD in their place. OwnCharsetToUtf8 adds the Latin-1 and ASCII
 * labels in front of the Japanese ones.
 */
#include "InetMailMsgCharset.h"

#include "core/CodePage.h"
#include "ui/Cp932Text.h"
#include "vxext/UnlabelledText.h"

#include <glib.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace inetmail {
namespace {

// Owns one iconv descriptor and closes it, hence no copying. Ok() must hold before a conversion is
// run.
class Iconv {
public:
    // iconv_open takes the target charset first, the reverse of the order used here.
    Iconv(const char* from, const char* to) : m_cd(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (Ok())
            iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as possible; returns errno of the stop (0 when all was taken).
    int Run(const char*& in, size_t& inLeft, std::string& out)
    {
        char buf[1024];
        // E2BIG only means that buf is full: its bytes are appended and iconv goes on from where
        // it stopped. Any other error ends the loop, with in and inLeft at the place of the stop.
        for (;;) {
            char* o = buf;
            size_t oLeft = sizeof buf;
            char* i = const_cast<char*>(in);
            const size_t r = iconv(m_cd, in ? &i : nullptr, in ? &inLeft : nullptr, &o, &oLeft);
            // errno is taken before append, which may change it.
            const int err = r == size_t(-1) ? errno : 0;
            out.append(buf, size_t(o - buf));
            if (in)
                in = i;
            if (err != E2BIG)
                return err;
        }
    }
    // A null input makes iconv write the sequence that returns to the initial state. ISO-2022-JP
    // text ending in kanji needs it to get back to ASCII.
    int Flush(std::string& out)
    {
        const char* none = nullptr;
        size_t zero = 0;
        return Run(none, zero, out);
    }
    // Strict conversion of a whole text from the initial state.
    bool Whole(std::string_view in, std::string& out)
    {
        // Drops the shift state an earlier, perhaps failed, run left behind, so one object can
        // serve many texts. When Whole returns false, out holds the part converted up to the stop.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        out.clear();
        const char* p = in.data();
        size_t left = in.size();
        return Run(p, left, out) == 0 && Flush(out) == 0;
    }

private:
    iconv_t m_cd;
};

// JIS X 0208 takes these in place of the Windows code page's forms.
const std::pair<std::string_view, std::string_view> kJisForms[] = {
    {"\xEF\xBD\x9E", "\xE3\x80\x9C"},  // U+FF5E -> U+301C wave dash
    {"\xE2\x88\xA5", "\xE2\x80\x96"},  // U+2225 -> U+2016 double vertical line
    {"\xEF\xBC\x8D", "\xE2\x88\x92"},  // U+FF0D -> U+2212 minus sign
    {"\xEF\xBF\xA0", "\xC2\xA2"},      // U+FFE0 -> U+00A2 cent
    {"\xEF\xBF\xA1", "\xC2\xA3"},      // U+FFE1 -> U+00A3 pound
    {"\xEF\xBF\xA2", "\xC2\xAC"},      // U+FFE2 -> U+00AC not
};

// Run before a strict conversion to ISO-2022-JP, which would otherwise fail on these forms.
std::string ToJisForms(std::string s)
{
    for (const auto& [from, to] : kJisForms) {
        // The search resumes after the replacement, whose length may differ: the cent sign shrinks
        // from three bytes to two.
        for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
            s.replace(p, from.size(), to);
    }
    return s;
}

// Length by lead byte, E3 giving 3. A stray continuation byte counts as 1, so a loop over
// malformed text still moves on; the caller limits the result to the bytes left.
size_t Utf8SeqLen(unsigned char c)
{
    return c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
}

enum class JpFamily { none, sjis, jis, euc };

// Blanks and quotes are dropped and ASCII letters lowered before the exact comparison, so a quoted
// "Shift_JIS" finds shift_jis.
JpFamily FamilyOf(std::string_view charset)
{
    std::string c;
    for (char ch : charset)
        if (ch != ' ' && ch != '\t' && ch != '"')
            c += g_ascii_tolower(ch);
    static const std::pair<const char*, JpFamily> kNames[] = {
        {"shift_jis", JpFamily::sjis},    {"shift-jis", JpFamily::sjis},   {"x-sjis", JpFamily::sjis},
        {"sjis", JpFamily::sjis},         {"x-shift_jis", JpFamily::sjis}, {"ms_kanji", JpFamily::sjis},
        {"csshiftjis", JpFamily::sjis},   {"windows-31j", JpFamily::sjis}, {"cswindows31j", JpFamily::sjis},
        {"cp932", JpFamily::sjis},        {"ms932", JpFamily::sjis},       {"x-ms-cp932", JpFamily::sjis},
        {"iso-2022-jp", JpFamily::jis},   {"csiso2022jp", JpFamily::jis},  {"iso-2022-jp-1", JpFamily::jis},
        {"iso-2022-jp-ms", JpFamily::jis}, {"cp50220", JpFamily::jis},     {"cp50221", JpFamily::jis},
        {"cp50222", JpFamily::jis},       {"euc-jp", JpFamily::euc},       {"x-euc-jp", JpFamily::euc},
        {"eucjp", JpFamily::euc},         {"cseucpkdfmtjapanese", JpFamily::euc},
        {"euc-jp-ms", JpFamily::euc},     {"eucjp-ms", JpFamily::euc},     {"eucjp-win", JpFamily::euc},
        {"cp51932", JpFamily::euc},
    };
    for (const auto& [name, family] : kNames)
        if (c == name)
            return family;
    return JpFamily::none;
}

// UTF-8 assembled from CP932 runs and single characters of other sets.
class JpText {
public:
    // bytes: the length of the text read, which its code-page runs never exceed.
    explicit JpText(size_t bytes) { m_cp932.reserve(bytes); }
    void Ascii(char c) { m_cp932 += c; }
    // A JIS X 0208 character (row and cell bytes 21-7E) at its CP932 place.
    void Jis0208(unsigned char j1, unsigned char j2)
    {
        // Two JIS rows share one lead byte. Row byte 30 with cell 21 gives 18 + 70 = 88 and, the
        // row being even, 21 + 7E = 9F: CP932 889F. Rows above 5E jump to E0 and up, past the
        // half-width katakana at A1-DF. In odd rows the offset grows from 1F to 20 at cell 60, so
        // that no trail byte is 7F.
        m_cp932 += char(((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0));
        m_cp932 += char(j2 + ((j1 & 1) ? (j2 < 0x60 ? 0x1F : 0x20) : 0x7E));
    }
    void Kana(unsigned char c) { m_cp932 += char(c | 0x80); }  // half-width katakana A1-DF
    // Goes through iconv as three-byte EUC instead of joining the CP932 run. The pending run is
    // flushed first, or this character would land ahead of text that precedes it.
    void Jis0212(unsigned char j1, unsigned char j2)
    {
        const char euc[] = {char(0x8F), char(j1 | 0x80), char(j2 | 0x80)};
        std::string u;
        Flush();
        m_utf8 += Convert(std::string_view(euc, 3), "EUC-JP-MS", "UTF-8", u) ? u : kReplacement;
    }
    void Bad()
    {
        Flush();
        m_utf8 += kReplacement;
    }
    std::string Take()
    {
        Flush();
        return std::move(m_utf8);
    }

private:
    static constexpr const char* kReplacement = "\xEF\xBF\xBD";
    void Flush()
    {
        m_utf8 += cp932::ToUtf8(m_cp932);
        m_cp932.clear();
    }
    // The pending run: its text comes after all that m_utf8 holds, so whatever appends to m_utf8
    // directly must call Flush first.
    std::string m_cp932;
    std::string m_utf8;
};

bool InJisRange(unsigned char c)
{
    return c >= 0x21 && c <= 0x7E;
}

// Keeps the current set and the shift state while going through the bytes. A branch takes at least
// one byte, so damaged input cannot stall the loop.
std::string JisToUtf8(std::string_view in)
{
    enum class Set { ascii, jis0208, kana, jis0212 } set = Set::ascii;
    bool shiftedOut = false;  // SO: half-width katakana until SI
    JpText out(in.size());
    for (size_t i = 0; i < in.size();) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        if (c == 0x1B) {
            const std::string_view rest = in.substr(i + 1);
            // None of these is the beginning of another, so their order does not matter.
            // JIS-Roman, "(J", is read as ASCII.
            static const std::pair<std::string_view, Set> kEscapes[] = {
                {"(B", Set::ascii},   {"(J", Set::ascii},   {"(H", Set::ascii}, {"$@", Set::jis0208},
                {"$B", Set::jis0208}, {"&@\x1B$B", Set::jis0208}, {"$(B", Set::jis0208},
                {"(I", Set::kana},    {"$(D", Set::jis0212},
            };
            bool known = false;
            for (const auto& [seq, to] : kEscapes) {
                if (rest.substr(0, seq.size()) == seq) {
                    set = to;
                    i += 1 + seq.size();
                    known = true;
                    break;
                }
            }
            // Only the ESC becomes U+FFFD; the bytes after it are read in the current set.
            if (!known) {
                out.Bad();
                ++i;
            }
            continue;
        }
        // The shift overrides the set without changing it, so SI returns to whatever set was
        // chosen last.
        if (c == 0x0E || c == 0x0F) {
            shiftedOut = c == 0x0E;
            ++i;
            continue;
        }
        if (c < 0x21 || c == 0x7F) {  // controls and blanks stand for themselves in every set
            out.Ascii(char(c));
            ++i;
            continue;
        }
        if (c >= 0x80) {
            out.Bad();
            ++i;
            continue;
        }
        if (shiftedOut || set == Set::kana) {
            // Seven-bit katakana end at 5F: 31 becomes B1, while 60-7E have no character.
            if (c <= 0x5F)
                out.Kana(c);
            else
                out.Bad();
            ++i;
        } else if (set == Set::ascii) {
            out.Ascii(char(c));
            ++i;
        } else if (i + 1 < in.size() && InJisRange(static_cast<unsigned char>(in[i + 1]))) {
            const unsigned char c2 = static_cast<unsigned char>(in[i + 1]);
            if (set == Set::jis0208)
                out.Jis0208(c, c2);
            else
                out.Jis0212(c, c2);
            i += 2;
        } else {
            // Half a character costs one byte: what follows is read afresh, so an escape or line
            // end after it still works.
            out.Bad();
            ++i;
        }
    }
    return out.Take();
}

std::string EucToUtf8(std::string_view in)
{
    JpText out(in.size());
    // False past the end, so a character cut off there falls through to Bad.
    auto high = [&](size_t at) {
        return at < in.size() && static_cast<unsigned char>(in[at]) >= 0xA1 && static_cast<unsigned char>(in[at]) <= 0xFE;
    };
    for (size_t i = 0; i < in.size();) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        if (c < 0x80) {
            out.Ascii(char(c));
            ++i;
        } else if (c == 0x8E && i + 1 < in.size() && static_cast<unsigned char>(in[i + 1]) >= 0xA1 &&
                   static_cast<unsigned char>(in[i + 1]) <= 0xDF) {
            out.Kana(static_cast<unsigned char>(in[i + 1]));
            i += 2;
        } else if (c == 0x8F && high(i + 1) && high(i + 2)) {
            out.Jis0212(in[i + 1] & 0x7F, in[i + 2] & 0x7F);
            i += 3;
        } else if (high(i) && high(i + 1)) {
            // Clearing the high bits gives the JIS bytes: B0 A1 becomes 30 21, which Jis0208
            // stores as 88 9F.
            out.Jis0208(c & 0x7F, in[i + 1] & 0x7F);
            i += 2;
        } else {
            out.Bad();
            ++i;
        }
    }
    return out.Take();
}

std::string Base64(const std::string& bytes)
{
    gchar* b = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string s(b);
    g_free(b);
    return s;
}

} // namespace

// True for empty text and for control bytes, ESC included, so raw ISO-2022-JP passes as ASCII
// here.
bool IsAscii(std::string_view s)
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

bool Convert(std::string_view in, const char* from, const char* to, std::string& out)
{
    Iconv cd(from, to);
    return cd.Ok() && cd.Whole(in, out);
}

bool JapaneseToUtf8(std::string_view bytes, std::string_view charset, std::string& utf8)
{
    switch (FamilyOf(charset)) {
    case JpFamily::sjis:
        utf8 = cp932::ToUtf8(bytes);
        return true;
    case JpFamily::jis:
        utf8 = JisToUtf8(bytes);
        return true;
    case JpFamily::euc:
        utf8 = EucToUtf8(bytes);
        return true;
    case JpFamily::none:
        break;
    }
    return false;
}

bool IsJapaneseCharset(std::string_view charset)
{
    return FamilyOf(charset) != JpFamily::none;
}

bool LooksLikeRawJis(std::string_view text)
{
    if (!IsAscii(text))
        return false;
    for (std::string_view escape : {"\x1B$B", "\x1B$@", "\x1B(I", "\x1B$(D"})
        if (text.find(escape) != std::string_view::npos)
            return true;
    return false;
}

std::string UnlabelledToUtf8(std::string_view bytes, int* guessed)
{
    vxcharset::UnlabelledText text = vxcharset::ReadUnlabelled(bytes);
    if (guessed)
        *guessed += text.guessed;
    // A member is not moved from implicitly on return, hence the std::move.
    return std::move(text.utf8);
}

namespace {

bool IsLatinLabel(std::string_view charset)
{
    static const char* const kNames[] = {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "l1", "cp819",
                                         "ibm819", "csisolatin1", "iso-ir-100", "windows-1252", "cp1252",
                                         "x-cp1252", "iso_8859-1:1987"};
    // The label needs no terminating NUL: its size limits the comparison, and the name must end at
    // the same place. So "iso-8859" does not match "iso-8859-1". Unlike FamilyOf, this strips no
    // blanks or quotes.
    return std::any_of(std::begin(kNames), std::end(kNames),
                       [&](const char* n) { return g_ascii_strncasecmp(charset.data(), n, charset.size()) == 0 && !n[charset.size()]; });
}

bool IsAsciiLabel(std::string_view charset)
{
    for (const char* n : {"us-ascii", "ascii", "us", "ansi_x3.4-1968", "iso646-us", "csascii"})
        if (g_ascii_strncasecmp(charset.data(), n, charset.size()) == 0 && !n[charset.size()])
            return true;
    return false;
}

} // namespace

// Has to name the same labels that OwnCharsetToUtf8 handles.
bool IsOwnCharset(std::string_view charset)
{
    return IsJapaneseCharset(charset) || IsLatinLabel(charset) || IsAsciiLabel(charset);
}

bool OwnCharsetToUtf8(std::string_view bytes, std::string_view charset, std::string& utf8, int* guessed)
{
    if (IsLatinLabel(charset)) {
        utf8 = vxcharset::Windows1252ToUtf8(bytes);
        return true;
    }
    if (IsAsciiLabel(charset)) {
        // Tested before the unlabelled reading, since mail labelled us-ascii may still carry
        // ISO-2022-JP escapes.
        if (LooksLikeRawJis(bytes))
            return JapaneseToUtf8(bytes, "ISO-2022-JP", utf8);
        utf8 = UnlabelledToUtf8(bytes, guessed);
        return true;
    }
    return JapaneseToUtf8(bytes, charset, utf8);
}

std::string Cp932ToUtf8(std::string_view cp932)
{
    return cp932::ToUtf8(cp932);
}

std::string Utf8ToCp932(std::string_view utf8, int* changed)
{
    int n = 0;
    std::string out = vxtext::FoldUtf8ToCp932(utf8, &n);
    if (changed)
        *changed += n;
    return out;
}

std::string EncodeText(const std::string& utf8, std::string& bytes)
{
    if (IsAscii(utf8)) {
        bytes = utf8;
        return "us-ascii";
    }
    // All or nothing: one character that ISO-2022-JP lacks sends the whole text out as UTF-8.
    if (Convert(ToJisForms(utf8), "UTF-8", "ISO-2022-JP", bytes))
        return "ISO-2022-JP";
    // Also replaces what the failed conversion left in bytes.
    bytes = utf8;
    return "UTF-8";
}

std::string EncodeHeaderWords(const std::string& utf8)
{
    if (IsAscii(utf8))
        return utf8;
    std::string jis = ToJisForms(utf8);
    std::string probe;
    // Converting the whole text once settles the charset for all words, and is why the result of
    // Whole can be ignored in the loop below.
    const bool useJis = Convert(jis, "UTF-8", "ISO-2022-JP", probe);
    const std::string& text = useJis ? jis : utf8;
    const std::string prefix = useJis ? "=?ISO-2022-JP?B?" : "=?UTF-8?B?";
    // A word stays within 75 characters: at most 42 encoded bytes (56 base64 characters).
    constexpr size_t kMaxBytes = 42;

    Iconv toJis("UTF-8", "ISO-2022-JP");
    std::string result;
    std::string chunk;      // UTF-8 of the current word
    std::string chunkEnc;   // its bytes in the word's charset
    auto emit = [&] {
        if (chunk.empty())
            return;
        // Readers drop the blank between two encoded words, so folding here adds nothing to the
        // text.
        if (!result.empty())
            result += "\n ";
        result += prefix + Base64(chunkEnc) + "?=";
        chunk.clear();
        chunkEnc.clear();
    };
    for (size_t i = 0; i < text.size();) {
        const size_t n = std::min(Utf8SeqLen(static_cast<unsigned char>(text[i])), text.size() - i);
        // The word is converted anew with one more character, since its size includes the escapes
        // at both ends: 18 kanji take 3 + 36 + 3 = 42 bytes. Thus a word starts and ends in ASCII
        // and no character is split between words.
        const std::string next = chunk + text.substr(i, n);
        std::string enc;
        if (useJis)
            toJis.Whole(next, enc);
        else
            enc = next;
        // The test for an empty chunk lets a first character in whatever its size; without it the
        // loop could retry the same character forever.
        if (enc.size() > kMaxBytes && !chunk.empty()) {
            emit();
            continue;  // start a new word with this character
        }
        chunk = next;
        chunkEnc = std::move(enc);
        i += n;
    }
    // Writes the last word, which the loop leaves pending.
    emit();
    return result;
}

} // namespace inetmail
