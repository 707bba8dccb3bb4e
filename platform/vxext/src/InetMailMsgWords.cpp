/*
 * Rewrites mail header text before GMime parses it, so that charsets handled here are decoded
 * here. ReadableWords first turns raw JIS or 8-bit text into UTF-8, then walks from one "=?" to
 * the next: EncodedWord splits and decodes a word, QWord writes the new one. OwnCharsetParameter
 * is a separate path that gathers the numbered pieces of one parameter, joins their bytes and only
 * then converts them, since a character may be split between pieces.
 */
#include "InetMailMsgWords.h"

#include "InetMailMsgCharset.h"

#include <glib.h>

#include <cstring>
#include <map>

namespace inetmail {
namespace {

// One RFC 2047 encoded word "=?charset?B|Q?payload?=" at start (no blank inside).
struct EncodedWord {
    size_t end = 0;  // just after "?="
    std::string charset;
    char encoding = 0;  // 'B' or 'Q'
    std::string payload;

    // Expects "=?" at start, which the callers have checked, and skips those two characters
    // unseen. After false the fields may be partly filled, so they count only after true.
    bool Parse(const std::string& raw, size_t start)
    {
        const size_t q1 = raw.find('?', start + 2);
        const size_t q2 = q1 == std::string::npos ? q1 : raw.find('?', q1 + 1);
        // The search begins after the third question mark, so a payload opening with an equals
        // sign, as in "=?x?Q?=41?=", is not taken for the end.
        const size_t stop = q2 == std::string::npos ? q2 : raw.find("?=", q2 + 1);
        // Exactly one letter must stand between q1 and q2. A failed search passes npos along, so
        // testing stop covers all three searches.
        if (stop == std::string::npos || q2 != q1 + 2 || raw.find_first_of(" \t", start) < stop)
            return false;
        encoding = g_ascii_toupper(raw[q1 + 1]);
        if (encoding != 'B' && encoding != 'Q')
            return false;
        charset = raw.substr(start + 2, q1 - start - 2);
        charset = charset.substr(0, charset.find('*'));  // RFC 2231 language suffix
        payload = raw.substr(q2 + 1, stop - q2 - 1);
        end = stop + 2;
        return true;
    }
    std::string Bytes() const
    {
        if (encoding == 'B') {
            gsize len = 0;
            guchar* b = g_base64_decode(payload.c_str(), &len);
            std::string out(reinterpret_cast<const char*>(b), len);
            g_free(b);
            return out;
        }
        std::string out;
        for (size_t i = 0; i < payload.size(); ++i) {
            const char c = payload[i];
            if (c == '_') {
                out += ' ';
            } else if (c == '=' && i + 2 < payload.size() && g_ascii_isxdigit(payload[i + 1]) &&
                       g_ascii_isxdigit(payload[i + 2])) {
                // For "=E3" this gives 14 * 16 + 3 = 227. An equals sign without two hex digits
                // after it falls to the next branch and stays as it is.
                out += char(g_ascii_xdigit_value(payload[i + 1]) * 16 + g_ascii_xdigit_value(payload[i + 2]));
                i += 2;
            } else {
                out += c;
            }
        }
        return out;
    }
};

std::string QWord(const std::string& charset, const std::string& bytes)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out = "=?" + charset + "?Q?";
    for (unsigned char c : bytes) {
        // Everything but ASCII letters and digits is escaped, so a space becomes "=20" and no "?"
        // or "_" of the text can be read as markup.
        if (g_ascii_isalnum(c)) {
            out += char(c);
        } else {
            out += '=';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out + "?=";
}

} // namespace

std::string ReadableWords(const std::string& header, int* guessed)
{
    std::string raw = header;
    // JIS text consists of 7-bit bytes with escape sequences, so it is tested first; the non-ASCII
    // test alone would let it through unchanged.
    if (std::string utf8; LooksLikeRawJis(raw) && JapaneseToUtf8(raw, "ISO-2022-JP", utf8))
        raw = utf8;
    else if (!IsAscii(raw))
        raw = UnlabelledToUtf8(raw, guessed);
    std::string out;
    size_t pos = 0;
    while (pos < raw.size()) {
        const size_t start = raw.find("=?", pos);
        if (start == std::string::npos)
            break;
        EncodedWord w;
        if (!w.Parse(raw, start)) {
            out.append(raw, pos, start + 2 - pos);
            pos = start + 2;
            continue;
        }
        out.append(raw, pos, start - pos);
        if (IsOwnCharset(w.charset)) {
            std::string bytes = w.Bytes();
            size_t next = w.end;
            for (;;) {  // adjacent words of the same charset: one text (a character may be split)
                // Blanks between two words of a run are dropped, as RFC 2047 asks, and words may
                // also touch. B and Q words may mix, since each is decoded by itself.
                const size_t at = raw.find_first_not_of(" \t", next);
                EncodedWord more;
                if (at == std::string::npos || raw.compare(at, 2, "=?") != 0 || !more.Parse(raw, at) ||
                    g_ascii_strcasecmp(more.charset.c_str(), w.charset.c_str()) != 0)
                    break;
                bytes += more.Bytes();
                next = more.end;
            }
            std::string utf8;
            OwnCharsetToUtf8(bytes, w.charset, utf8, guessed);
            out += QWord("UTF-8", utf8);
            pos = next;
        } else if (w.encoding == 'B') {
            out += QWord(w.charset, w.Bytes());
            pos = w.end;
        } else {
            out.append(raw, start, w.end - start);
            pos = w.end;
        }
    }
    out.append(raw, pos, std::string::npos);
    return out;
}

bool OwnCharsetParameter(const std::string& raw, const char* name, std::string& utf8, int* guessed)
{
    std::map<int, std::pair<bool, std::string>> segments;  // index: extended, value
    const size_t nameLen = strlen(name);
    size_t pos = raw.find(';');
    while (pos != std::string::npos && pos < raw.size()) {
        const size_t at = raw.find_first_not_of(" \t;", pos);
        if (at == std::string::npos)
            break;
        const size_t eq = raw.find('=', at);
        if (eq == std::string::npos)
            break;
        std::string attr = raw.substr(at, eq - at);
        attr.erase(attr.find_last_not_of(" \t") + 1);
        size_t valueAt = raw.find_first_not_of(" \t", eq + 1);
        std::string value;
        if (valueAt != std::string::npos && raw[valueAt] == '"') {
            size_t i = valueAt + 1;
            for (; i < raw.size() && raw[i] != '"'; ++i) {
                if (raw[i] == '\\' && i + 1 < raw.size())
                    ++i;
                value += raw[i];
            }
            pos = raw.find(';', i);
        } else {
            pos = valueAt == std::string::npos ? valueAt : raw.find(';', valueAt);
            if (valueAt != std::string::npos)
                value = raw.substr(valueAt, (pos == std::string::npos ? raw.size() : pos) - valueAt);
            value.erase(value.find_last_not_of(" \t") + 1);
        }
        // The length test comes first, so attr[nameLen] exists. A plain "filename" without an
        // asterisk is passed over.
        if (attr.size() <= nameLen || g_ascii_strncasecmp(attr.c_str(), name, nameLen) != 0 || attr[nameLen] != '*')
            continue;
        std::string rest = attr.substr(nameLen + 1);  // "", "N", "N*"
        const bool extended = rest.empty() || rest.back() == '*';
        if (!rest.empty() && rest.back() == '*')
            rest.pop_back();
        // At most three digits, so std::stoi cannot overflow.
        if (!rest.empty() && (rest.size() > 3 || rest.find_first_not_of("0123456789") != std::string::npos))
            continue;
        // The map orders the pieces by number, whatever their order in the header; a repeated
        // number replaces the earlier piece. "name*" and "name*0*" both land on 0.
        segments[rest.empty() ? 0 : std::stoi(rest)] = {extended, value};
    }
    if (segments.empty() || !segments.begin()->second.first)
        return false;
    std::string first = segments.begin()->second.second;
    // In "iso-2022-jp'ja'abc" q1 is 11 and q2 is 14: the charset is the first 11 characters, the
    // language is skipped and the text starts at 15.
    const size_t q1 = first.find('\'');
    const size_t q2 = q1 == std::string::npos ? q1 : first.find('\'', q1 + 1);
    if (q2 == std::string::npos || !IsOwnCharset(first.substr(0, q1)))
        return false;
    const std::string charset = first.substr(0, q1);
    segments.begin()->second.second = first.substr(q2 + 1);
    std::string bytes;
    for (const auto& [index, seg] : segments) {
        const std::string& v = seg.second;
        for (size_t i = 0; i < v.size(); ++i) {
            // Percent escapes count only in pieces marked as extended: there "%41" becomes 4 * 16
            // + 1 = 65, "A", elsewhere it stays three characters.
            if (seg.first && v[i] == '%' && i + 2 < v.size() && g_ascii_isxdigit(v[i + 1]) &&
                g_ascii_isxdigit(v[i + 2])) {
                bytes += char(g_ascii_xdigit_value(v[i + 1]) * 16 + g_ascii_xdigit_value(v[i + 2]));
                i += 2;
            } else {
                bytes += v[i];
            }
        }
    }
    return OwnCharsetToUtf8(bytes, charset, utf8, guessed);
}

} // namespace inetmail
