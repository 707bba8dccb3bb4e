#include "InetMailMsgCharset.h"

#include "core/CodePage.h"
#include "ui/Cp932Text.h"

#include <glib.h>
#include <iconv.h>

#include <cerrno>
#include <utility>

namespace inetmail {
namespace {

class Iconv {
public:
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
        for (;;) {
            char* o = buf;
            size_t oLeft = sizeof buf;
            char* i = const_cast<char*>(in);
            const size_t r = iconv(m_cd, in ? &i : nullptr, in ? &inLeft : nullptr, &o, &oLeft);
            const int err = r == size_t(-1) ? errno : 0;
            out.append(buf, size_t(o - buf));
            if (in)
                in = i;
            if (err != E2BIG)
                return err;
        }
    }
    int Flush(std::string& out)
    {
        const char* none = nullptr;
        size_t zero = 0;
        return Run(none, zero, out);
    }
    // Strict conversion of a whole text from the initial state.
    bool Whole(std::string_view in, std::string& out)
    {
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

std::string ToJisForms(std::string s)
{
    for (const auto& [from, to] : kJisForms) {
        for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
            s.replace(p, from.size(), to);
    }
    return s;
}

size_t Utf8SeqLen(unsigned char c)
{
    return c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
}

std::string Base64(const std::string& bytes)
{
    gchar* b = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string s(b);
    g_free(b);
    return s;
}

} // namespace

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
    if (Convert(ToJisForms(utf8), "UTF-8", "ISO-2022-JP", bytes))
        return "ISO-2022-JP";
    bytes = utf8;
    return "UTF-8";
}

std::string EncodeHeaderWords(const std::string& utf8)
{
    if (IsAscii(utf8))
        return utf8;
    std::string jis = ToJisForms(utf8);
    std::string probe;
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
        if (!result.empty())
            result += "\n ";
        result += prefix + Base64(chunkEnc) + "?=";
        chunk.clear();
        chunkEnc.clear();
    };
    for (size_t i = 0; i < text.size();) {
        const size_t n = std::min(Utf8SeqLen(static_cast<unsigned char>(text[i])), text.size() - i);
        const std::string next = chunk + text.substr(i, n);
        std::string enc;
        if (useJis)
            toJis.Whole(next, enc);
        else
            enc = next;
        if (enc.size() > kMaxBytes && !chunk.empty()) {
            emit();
            continue;  // start a new word with this character
        }
        chunk = next;
        chunkEnc = std::move(enc);
        i += n;
    }
    emit();
    return result;
}

} // namespace inetmail
