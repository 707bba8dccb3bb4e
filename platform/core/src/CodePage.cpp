#include "core/CodePage.h"

#include <array>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <stdexcept>

namespace cp932 {

namespace {

// A lead byte pairs only with a byte from the trail range; otherwise it stands alone,
// so a damaged lead byte never swallows the ASCII character (often a line end) after it.
bool IsTrailByte(unsigned char c)
{
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

char FoldUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
char FoldLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

template <typename Fold>
std::string FoldAscii(std::string_view s, Fold fold)
{
    std::string out(s);
    for (size_t i = 0; i < out.size();) {
        const size_t next = NextChar(s, i);
        if (next == i + 1)
            out[i] = fold(out[i]);
        i = next;
    }
    return out;
}

// Bytes to drop for the character at the start of s that did not convert: the whole
// sequence when it is well-formed (or a well-formed start cut short), else one byte.
size_t Utf8SkipLength(std::string_view s)
{
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF)
        len = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else
        return 1;
    size_t n = 1;
    for (; n < len && n < s.size(); ++n) {
        const unsigned char lower = n == 1 ? lo : 0x80, upper = n == 1 ? hi : 0xBF;
        if (b(n) < lower || b(n) > upper)
            break;
    }
    return n;
}

// One converter per direction and thread; iconv_t is not safe to share between threads.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from))
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts in; for bytes that do not convert, skip(rest) tells how many input bytes to
    // drop and replacement is written in their place.
    template <typename Skip>
    std::string Run(std::string_view in, std::string_view replacement, Skip skip, bool* lossy)
    {
        std::string out;
        out.reserve(in.size() * 3 / 2 + 16);
        char buf[4096];
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        while (srcLeft > 0) {
            char* dst = buf;
            size_t dstLeft = sizeof buf;
            const size_t rc = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            const int err = errno;
            out.append(buf, size_t(dst - buf));
            if (rc != size_t(-1) || err == E2BIG)
                continue;
            // EILSEQ or EINVAL (incomplete at the end): replace and go on.
            const size_t n = skip(std::string_view(src, srcLeft));
            out += replacement;
            src += n;
            srcLeft -= n;
            if (lossy)
                *lossy = true;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        iconv(m_cd, nullptr, nullptr, &dst, &dstLeft);
        out.append(buf, size_t(dst - buf));
        return out;
    }

private:
    iconv_t m_cd;
};

} // namespace

bool IsLeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

size_t NextChar(std::string_view s, size_t pos)
{
    if (pos >= s.size())
        return s.size();
    if (IsLeadByte(static_cast<unsigned char>(s[pos])) && pos + 1 < s.size() &&
        IsTrailByte(static_cast<unsigned char>(s[pos + 1])))
        return pos + 2;
    return pos + 1;
}

size_t CharCount(std::string_view s)
{
    size_t n = 0;
    for (size_t i = 0; i < s.size(); i = NextChar(s, i))
        ++n;
    return n;
}

std::string CutBytes(std::string_view s, size_t maxBytes)
{
    size_t end = 0;
    while (end < s.size()) {
        const size_t next = NextChar(s, end);
        if (next > maxBytes)
            break;
        end = next;
    }
    return std::string(s.substr(0, end));
}

bool IsCharStart(std::string_view s, size_t pos)
{
    if (pos > s.size())
        return false;
    size_t i = 0;
    while (i < pos)
        i = NextChar(s, i);
    return i == pos;
}

std::string ToUpperAscii(std::string_view s) { return FoldAscii(s, FoldUpper); }
std::string ToLowerAscii(std::string_view s) { return FoldAscii(s, FoldLower); }

size_t Find(std::string_view haystack, std::string_view needle, size_t from)
{
    if (from > haystack.size())
        return std::string_view::npos;
    size_t i = 0;
    while (i < from)
        i = NextChar(haystack, i);
    for (; i <= haystack.size(); i = NextChar(haystack, i)) {
        if (haystack.size() - i < needle.size())
            break;
        if (haystack.compare(i, needle.size(), needle) != 0)
            continue;
        // The match must also end between characters, not inside one.
        size_t end = i;
        while (end < i + needle.size())
            end = NextChar(haystack, end);
        if (end == i + needle.size())
            return i;
    }
    return std::string_view::npos;
}

size_t FindNoCase(std::string_view haystack, std::string_view needle, size_t from)
{
    // Folding touches only single-byte letters, so character boundaries stay where they were.
    return Find(ToUpperAscii(haystack), ToUpperAscii(needle), from);
}

namespace {

// The converter's reading; a byte or pair it cannot read becomes U+FFFD.
std::string ConverterToUtf8(std::string_view cp932Bytes, bool* lossy)
{
    if (lossy)
        *lossy = false;
    thread_local Converter conv("UTF-8", "CP932");
    return conv.Run(cp932Bytes, "\xEF\xBF\xBD", [](std::string_view rest) {
        return rest.size() >= 2 && IsLeadByte(static_cast<unsigned char>(rest[0])) &&
                       IsTrailByte(static_cast<unsigned char>(rest[1]))
                   ? size_t(2)
                   : size_t(1);
    }, lossy);
}

} // namespace

std::string FromUtf8(std::string_view utf8, bool* lossy)
{
    if (lossy)
        *lossy = false;
    thread_local Converter conv("CP932", "UTF-8");
    return conv.Run(utf8, "?", Utf8SkipLength, lossy);
}

namespace {

// What the converter makes of each character, asked once per process: the code point each
// code of the code page decodes to (0xFFFF: none), single bytes and pairs of a lead and a
// trail byte, and for each code point of the basic plane the code it encodes to when that
// code decodes back to it (0xFFFF: none; a single byte b is b, a pair lead * 256 + trail).
struct CodeTables {
    std::array<char16_t, 256> single{};
    std::unique_ptr<std::array<std::array<char16_t, 256>, 256>> pair =
        std::make_unique<std::array<std::array<char16_t, 256>, 256>>();
    std::unique_ptr<std::array<uint16_t, 0x10000>> code = std::make_unique<std::array<uint16_t, 0x10000>>();
    bool asciiSame = true;  // every ASCII character is its own code
    bool asciiOwn = true;  // every ASCII byte decodes to itself

    CodeTables()
    {
        for (auto& row : *pair)
            row.fill(0xFFFF);
        code->fill(0xFFFF);
        for (int b = 0; b < 256; ++b)
            single[size_t(b)] = One(std::string(1, char(b)));
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!IsLeadByte((unsigned char)lead))
                continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail)
                if (IsTrailByte((unsigned char)trail))
                    (*pair)[size_t(lead)][size_t(trail)] = One(std::string{char(lead), char(trail)});
        }
        for (char16_t c : single)
            Encode(c);
        for (const auto& row : *pair)
            for (char16_t c : row)
                Encode(c);
        for (char16_t c = 0; c < 0x80; ++c) {
            asciiSame = asciiSame && (*code)[c] == c;
            asciiOwn = asciiOwn && single[c] == c;
        }
    }

    // The one BMP code point bytes decode to; 0xFFFF for anything else.
    static char16_t One(const std::string& bytes)
    {
        bool lossy = false;
        const std::string utf8 = ConverterToUtf8(bytes, &lossy);
        char32_t c = 0;
        if (lossy || utf8.empty())
            return 0xFFFF;
        const auto [n, ok] = DecodeUtf8(utf8, 0, c);
        return ok && n == utf8.size() && c <= 0xFFFE ? char16_t(c) : char16_t(0xFFFF);
    }

    // Notes the code c encodes to when it decodes back to c.
    void Encode(char16_t c)
    {
        if (c == 0xFFFF || (*code)[c] != 0xFFFF)
            return;
        bool lossy = false;
        const std::string bytes = FromUtf8(Utf8Of(c), &lossy);
        const auto b = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
        if (lossy)
            return;
        if (bytes.size() == 1 && single[b(0)] == c)
            (*code)[c] = b(0);
        else if (bytes.size() == 2 && IsLeadByte(b(0)) && IsTrailByte(b(1)) && (*pair)[b(0)][b(1)] == c)
            (*code)[c] = uint16_t(b(0) << 8 | b(1));
    }

    static std::string Utf8Of(char32_t c)
    {
        std::string out;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
        return out;
    }

    // The code point at utf8[pos] (pos before its end) and the bytes it takes; false for a
    // malformed one.
    static std::pair<size_t, bool> DecodeUtf8(std::string_view utf8, size_t pos, char32_t& c)
    {
        const auto b = [&](size_t i) { return static_cast<unsigned char>(utf8[pos + i]); };
        const size_t n = Utf8SkipLength(utf8.substr(pos));
        const unsigned char first = b(0);
        const size_t want = first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
        if (n != want || (first >= 0x80 && first < 0xC2))
            return {n, false};
        if (n == 1) {
            c = first;
        } else {
            c = first & (0xFF >> (n + 1));
            for (size_t i = 1; i < n; ++i)
                c = (c << 6) | (b(i) & 0x3F);
        }
        return {n, true};
    }
};

// Output gathered in a small buffer and appended to a string a piece at a time.
class PieceOut {
public:
    explicit PieceOut(std::string& out) : m_out(out) {}
    PieceOut(const PieceOut&) = delete;
    PieceOut& operator=(const PieceOut&) = delete;

    // Makes room for the next eight bytes.
    void Room()
    {
        if (m_n > sizeof m_buf - 8)
            Flush();
    }
    // Copies the eight bytes at in when all are ASCII; false (nothing copied) otherwise.
    bool Ascii8(const unsigned char*& in, const unsigned char* end)
    {
        uint64_t word = 0;
        if (end - in < 8 || (std::memcpy(&word, in, 8), (word & 0x8080808080808080ull) != 0))
            return false;
        std::memcpy(m_buf + m_n, in, 8);
        in += 8;
        m_n += 8;
        return true;
    }
    void Put(char c) { m_buf[m_n++] = c; }
    void Flush()
    {
        m_out.append(m_buf, m_n);
        m_n = 0;
    }

private:
    std::string& m_out;
    char m_buf[4096];
    size_t m_n = 0;
};

const CodeTables& Tables()
{
    static const CodeTables tables;
    return tables;
}

// The text read through the tables, each byte or pair as the converter reads it alone (the
// code page keeps no state between characters); false when one is not in them.
bool TableToUtf8(std::string_view cp932Bytes, std::string& out)
{
    const CodeTables& t = Tables();
    out.clear();
    out.reserve(cp932Bytes.size() * 3 / 2 + 16);
    const auto* in = reinterpret_cast<const unsigned char*>(cp932Bytes.data());
    const auto* const end = in + cp932Bytes.size();
    PieceOut o(out);
    while (in < end) {
        o.Room();
        if (t.asciiOwn && o.Ascii8(in, end))
            continue;
        const unsigned char c = *in;
        char16_t u = 0xFFFF;
        if (!IsLeadByte(c)) {
            u = t.single[c];
            in += 1;
        } else if (end - in >= 2 && IsTrailByte(in[1])) {
            u = (*t.pair)[c][in[1]];
            in += 2;
        }
        if (u == 0xFFFF)
            return false;
        if (u < 0x80) {
            o.Put(char(u));
        } else if (u < 0x800) {
            o.Put(char(0xC0 | (u >> 6)));
            o.Put(char(0x80 | (u & 0x3F)));
        } else {
            o.Put(char(0xE0 | (u >> 12)));
            o.Put(char(0x80 | ((u >> 6) & 0x3F)));
            o.Put(char(0x80 | (u & 0x3F)));
        }
    }
    o.Flush();
    return true;
}

} // namespace

std::string ToUtf8(std::string_view cp932Bytes, bool* lossy)
{
    std::string out;
    if (TableToUtf8(cp932Bytes, out)) {
        if (lossy)
            *lossy = false;
        return out;
    }
    return ConverterToUtf8(cp932Bytes, lossy);
}

bool RoundTripFromUtf8(std::string_view utf8, std::string& out)
{
    const CodeTables& tables = Tables();
    const std::array<uint16_t, 0x10000>& code = *tables.code;
    // Every character takes at most as many bytes in the code page as in UTF-8 (when ASCII is
    // its own code), so out does not grow after this.
    out.clear();
    out.reserve(utf8.size());
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = in + utf8.size();
    PieceOut o(out);
    const auto done = [&](bool whole) {
        o.Flush();
        return whole;
    };
    const auto trail = [](unsigned char b, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return b >= lo && b <= hi;
    };
    while (in < end) {
        o.Room();
        if (tables.asciiSame && o.Ascii8(in, end))
            continue;
        // The code point of a well-formed sequence of at most three bytes; anything else
        // (a malformed sequence, a character outside the basic plane) does not round-trip.
        const unsigned char c = *in;
        char32_t cp = 0;
        if (c < 0x80) {
            cp = c;
            in += 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if (end - in < 2 || !trail(in[1]))
                return done(false);
            cp = char32_t(c & 0x1F) << 6 | (in[1] & 0x3F);
            in += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (end - in < 3 || !trail(in[1], c == 0xE0 ? 0xA0 : 0x80, c == 0xED ? 0x9F : 0xBF) || !trail(in[2]))
                return done(false);
            cp = char32_t(c & 0x0F) << 12 | char32_t(in[1] & 0x3F) << 6 | (in[2] & 0x3F);
            in += 3;
        } else {
            return done(false);
        }
        const uint16_t bytes = code[cp];
        if (bytes == 0xFFFF)
            return done(false);
        if (bytes > 0xFF)
            o.Put(char(bytes >> 8));
        o.Put(char(bytes & 0xFF));
    }
    return done(true);
}

} // namespace cp932
