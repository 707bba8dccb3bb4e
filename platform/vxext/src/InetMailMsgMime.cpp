// MIME form of CInetMailMsg on GMime.

#include "vxext/InetMailMsg.h"

#include "InetMailMsgCharset.h"
#include "InetMailMsgWords.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

struct GObjectUnref {
    void operator()(gpointer p) const
    {
        if (p)
            g_object_unref(p);
    }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
    void operator()(gpointer p) const { g_free(p); }
};
using GString_ = std::unique_ptr<char, GFree>;

void EnsureGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Header text never carries line breaks of its own.
std::string OneLine(std::string s)
{
    for (char& c : s)
        if (c == '\r' || c == '\n')
            c = ' ';
    return s;
}

std::string ToLf(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const size_t cr = s.find('\r', i);
        out.append(s, i, (cr == std::string::npos ? s.size() : cr) - i);
        if (cr == std::string::npos)
            break;
        out += '\n';
        i = cr + (cr + 1 < s.size() && s[cr + 1] == '\n' ? 2 : 1);
    }
    return out;
}

std::string LfToCrLf(const std::string& s)
{
    std::string out;
    out.reserve(s.size() + s.size() / 16);
    for (size_t i = 0; i < s.size();) {
        const size_t lf = s.find('\n', i);
        out.append(s, i, (lf == std::string::npos ? s.size() : lf) - i);
        if (lf == std::string::npos)
            break;
        out += "\r\n";
        i = lf + 1;
    }
    return out;
}

// Every line end (CR LF, a lone CR or a lone LF) as CR LF, in one pass.
std::string ToCrLf(std::string_view s)
{
    std::string out;
    out.reserve(s.size() + s.size() / 16);
    for (size_t i = 0; i < s.size();) {
        const char* lf = static_cast<const char*>(std::memchr(s.data() + i, '\n', s.size() - i));
        size_t end = lf ? size_t(lf - s.data()) : s.size();
        if (const void* cr = std::memchr(s.data() + i, '\r', end - i))
            end = size_t(static_cast<const char*>(cr) - s.data());
        out.append(s, i, end - i);
        if (end == s.size())
            break;
        out += "\r\n";
        i = end + (s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n' ? 2 : 1);
    }
    return out;
}

std::string FormatAddress(InternetAddress* ia)
{
    if (INTERNET_ADDRESS_IS_MAILBOX(ia)) {
        const char* name = internet_address_get_name(ia);
        const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(ia));
        if (name && *name && !inetmail::IsAscii(name))
            return inetmail::EncodeHeaderWords(name) + " <" + (addr ? addr : "") + ">";
    }
    GString_ s(internet_address_to_string(ia, nullptr, TRUE));
    return s ? s.get() : "";
}

// Address list header, one address a line.
void AppendAddressHeader(std::string& out, const char* field, const std::string& cp932)
{
    const std::string text = OneLine(cp932);
    if (text.find_first_not_of(" \t") == std::string::npos)
        return;
    const std::string utf8 = inetmail::Cp932ToUtf8(text);
    GPtr<InternetAddressList> list(internet_address_list_parse(nullptr, utf8.c_str()));
    std::string value;
    if (list && internet_address_list_length(list.get()) > 0) {
        for (int i = 0; i < internet_address_list_length(list.get()); ++i) {
            if (i > 0)
                value += ",\n ";
            value += FormatAddress(internet_address_list_get_address(list.get(), i));
        }
    } else {
        value = inetmail::EncodeHeaderWords(utf8);
    }
    out += std::string(field) + ": " + value + "\n";
}

// One run of "Q" encoded words of plain ASCII text, each within 63 characters, joined by
// LF + blank (the blank between two encoded words is not part of the text).
std::string QWords(const std::string& ascii)
{
    static const char* hex = "0123456789ABCDEF";
    const std::string prefix = "=?us-ascii?Q?";
    constexpr size_t kMaxPayload = 48;  // words of 63 characters fit a line after "Subject: "
    std::string out, word;
    auto emit = [&] {
        if (!out.empty())
            out += "\n ";
        out += prefix + word + "?=";
        word.clear();
    };
    for (unsigned char c : ascii) {
        std::string e;
        if (g_ascii_isalnum(c) || c == '!' || c == '*' || c == '+' || c == '-' || c == '/')
            e = char(c);
        else
            e = {'=', hex[c >> 4], hex[c & 15]};
        if (word.size() + e.size() > kMaxPayload)
            emit();
        word += e;
    }
    if (!word.empty() || out.empty())
        emit();
    return out;
}

// "field: value" of an unstructured ASCII value, folded with LF before a blank so that lines
// stay within 78 characters where the words allow and never exceed 998; a word that cannot
// fit a line of its own becomes encoded words. Ends with LF.
std::string FoldAsciiHeader(const std::string& field, const std::string& value)
{
    constexpr size_t kSoft = 78;
    constexpr size_t kHard = 998;
    std::string out = field + ":";
    size_t line = out.size();
    size_t pos = 0;
    bool first = true;
    while (pos < value.size() || first) {
        // A token: the blanks before a word and the word.
        const size_t wordAt = std::min(value.find_first_not_of(" \t", pos), value.size());
        const size_t wordEnd = std::min(value.find_first_of(" \t", wordAt), value.size());
        std::string blanks = value.substr(pos, wordAt - pos);
        std::string word = value.substr(wordAt, wordEnd - wordAt);
        pos = wordEnd;
        if (first) {
            blanks.insert(0, " ");  // the blank after the colon
            first = false;
        }
        if (blanks.size() > 64)  // a longer run of blanks cannot be folded within the limit
            blanks.resize(64);
        // The line the word would have to itself: after "field:" for the first token, else
        // folded, its blanks leading. Longer than the limit, it becomes encoded words.
        const size_t ownLine = (out.size() == field.size() + 1 ? out.size() : 0) + blanks.size() + word.size();
        if (ownLine > kHard)
            word = QWords(word);
        const size_t wordWidth = std::min(word.find('\n'), word.size());
        if (line + blanks.size() + wordWidth > kSoft && line > field.size() + 1 && !word.empty()) {
            out += "\n";
            line = 0;
        }
        out += blanks + word;
        const size_t lastBreak = out.rfind('\n');
        line = lastBreak == std::string::npos ? out.size() : out.size() - lastBreak - 1;
    }
    return out + "\n";
}

GPtr<GMimeDataWrapper> WrapBytes(const std::string& bytes)
{
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
    return GPtr<GMimeDataWrapper>(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
}

bool HasLongLine(const std::string& s)
{
    size_t run = 0;
    for (char c : s) {
        run = c == '\n' ? 0 : run + 1;
        if (run > 998)
            return true;
    }
    return false;
}

GPtr<GMimeObject> MakeTextPart(const std::string& cp932Body)
{
    std::string bytes;
    const std::string charset = inetmail::EncodeText(inetmail::Cp932ToUtf8(ToLf(cp932Body)), bytes);
    GMimeTextPart* text = g_mime_text_part_new_with_subtype("plain");
    GPtr<GMimeObject> part(GMIME_OBJECT(text));
    g_mime_text_part_set_charset(text, charset.c_str());
    g_mime_part_set_content(GMIME_PART(text), WrapBytes(bytes).get());
    // ISO-2022-JP is 7-bit text with escapes; GMime's guess would pick quoted-printable.
    GMimeContentEncoding enc = GMIME_CONTENT_ENCODING_7BIT;
    if (charset == "UTF-8")
        enc = GMIME_CONTENT_ENCODING_BASE64;
    else if (charset != "ISO-2022-JP" || HasLongLine(bytes))
        enc = g_mime_part_get_best_content_encoding(GMIME_PART(text), GMIME_ENCODING_CONSTRAINT_7BIT);
    g_mime_part_set_content_encoding(GMIME_PART(text), enc);
    return part;
}

GPtr<GMimeObject> MakeAttachmentPart(const CInetMailAttachment& a)
{
    GMimePart* p = g_mime_part_new_with_type("application", "octet-stream");
    GPtr<GMimeObject> part(GMIME_OBJECT(p));
    g_mime_part_set_filename(p, inetmail::Cp932ToUtf8(OneLine(a.name)).c_str());
    g_mime_part_set_content(p, WrapBytes(a.data).get());
    g_mime_part_set_content_encoding(p, GMIME_CONTENT_ENCODING_BASE64);
    return part;
}

// Unfolded raw value of the first header called name (all of them joined with ", " when
// joinAll); empty when absent.
std::string RawHeader(GMimeObject* obj, const char* name, bool joinAll)
{
    GMimeHeaderList* list = g_mime_object_get_header_list(obj);
    std::string out;
    for (int i = 0; list && i < g_mime_header_list_get_count(list); ++i) {
        GMimeHeader* h = g_mime_header_list_get_header_at(list, i);
        if (g_ascii_strcasecmp(g_mime_header_get_name(h), name) != 0)
            continue;
        const char* raw = g_mime_header_get_raw_value(h);
        GString_ unfolded(g_mime_utils_header_unfold(raw ? raw : ""));
        if (!out.empty())
            out += ", ";
        out += unfolded ? unfolded.get() : "";
        if (!joinAll)
            break;
    }
    return out;
}

std::string DecodedHeaderText(GMimeObject* obj, const char* name, int& guessed)
{
    GString_ text(g_mime_utils_header_decode_text(nullptr, inetmail::ReadableWords(RawHeader(obj, name, false), &guessed).c_str()));
    return text ? text.get() : "";
}

std::string Utf8OrEmpty(const char* s, int& folded);

std::string AddressesOf(GMimeObject* obj, const char* name, int& folded)
{
    const std::string raw = inetmail::ReadableWords(RawHeader(obj, name, true), &folded);
    GPtr<InternetAddressList> list(internet_address_list_parse(nullptr, raw.c_str()));
    if (!list || internet_address_list_length(list.get()) == 0)
        return {};
    GString_ s(internet_address_list_to_string(list.get(), nullptr, FALSE));
    return Utf8OrEmpty(s.get(), folded);
}

// File name as g_mime_part_get_filename finds it, with the "B" word repair; folded counts the
// characters replaced or read by a guess.
std::string FileNameOf(GMimeObject* obj, int& folded)
{
    std::string utf8;
    for (const auto& [header, parameter] : {std::pair{"Content-Disposition", "filename"}, std::pair{"Content-Type", "name"}}) {
        const std::string raw = RawHeader(obj, header, false);
        int guessed = 0;
        const char* fn = nullptr;
        if (inetmail::OwnCharsetParameter(raw, parameter, utf8, &guessed)) {
            fn = utf8.c_str();
        } else if (!raw.empty()) {
            utf8 = inetmail::ReadableWords(raw, &guessed);
            if (std::string_view(header) == "Content-Disposition") {
                GPtr<GMimeContentDisposition> d(g_mime_content_disposition_parse(nullptr, utf8.c_str()));
                fn = d ? g_mime_content_disposition_get_parameter(d.get(), parameter) : nullptr;
                utf8 = fn ? fn : "";
            } else {
                GPtr<GMimeContentType> ct(g_mime_content_type_parse(nullptr, utf8.c_str()));
                fn = ct ? g_mime_content_type_get_parameter(ct.get(), parameter) : nullptr;
                utf8 = fn ? fn : "";
            }
            fn = fn ? utf8.c_str() : nullptr;
        }
        if (fn) {
            folded += guessed;
            return Utf8OrEmpty(fn, folded);
        }
    }
    return {};
}

// A part's content with its transfer encoding undone, held in a memory stream.
class DecodedPart {
public:
    explicit DecodedPart(GMimePart* part)
    {
        GMimeDataWrapper* content = g_mime_part_get_content(part);
        if (!content)
            return;
        // Decoding never makes a part longer than its encoded form (base64, quoted-printable,
        // uuencode), so a buffer of that size takes it without growing.
        GMimeStream* encoded = g_mime_data_wrapper_get_stream(content);
        const gint64 length = encoded ? g_mime_stream_length(encoded) : -1;
        GByteArray* buffer = g_byte_array_sized_new(length > 0 && length < G_MAXINT ? guint(length) : 0);
        m_mem.reset(g_mime_stream_mem_new_with_byte_array(buffer));
        g_mime_data_wrapper_write_to_stream(content, m_mem.get());
    }

    // Valid while this object lives.
    std::string_view Bytes() const
    {
        GByteArray* arr = m_mem ? g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(m_mem.get())) : nullptr;
        return arr && arr->len ? std::string_view(reinterpret_cast<const char*>(arr->data), arr->len)
                               : std::string_view();
    }

private:
    GPtr<GMimeStream> m_mem;
};

std::string DecodedContent(GMimePart* part)
{
    return std::string(DecodedPart(part).Bytes());
}

std::string Utf8OrEmpty(const char* s, int& folded)
{
    return s ? inetmail::Utf8ToCp932(s, &folded) : std::string();
}

// Walks the part tree: the body is the first plain text part that is not an attachment
// (else the first other text part); named or attachment parts become attachments.
class PartCollector {
public:
    void Walk(GMimeObject* obj, int depth)
    {
        if (!obj || depth > kMaxDepth)
            return;
        if (GMIME_IS_MULTIPART(obj)) {
            GMimeMultipart* mp = GMIME_MULTIPART(obj);
            for (int i = 0; i < g_mime_multipart_get_count(mp); ++i)
                Walk(g_mime_multipart_get_part(mp, i), depth + 1);
        } else if (GMIME_IS_MESSAGE_PART(obj)) {
            GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(obj));
            if (!inner)
                return;
            std::string name = FileNameOf(obj, folded);
            GString_ text(g_mime_object_to_string(GMIME_OBJECT(inner), nullptr));
            attachments.push_back({name.empty() ? std::string("message.eml") : name,
                                   text ? std::string(text.get()) : std::string()});
        } else if (GMIME_IS_PART(obj)) {
            GMimePart* part = GMIME_PART(obj);
            const char* filename = g_mime_part_get_filename(part);
            const bool attached = g_mime_part_is_attachment(part) || filename;
            if (!attached && GMIME_IS_TEXT_PART(obj)) {
                GMimeContentType* ct = g_mime_object_get_content_type(obj);
                const bool plain = ct && g_mime_content_type_is_type(ct, "text", "plain");
                if (!plainBody && plain)
                    plainBody = GMIME_TEXT_PART(obj);
                else if (!otherBody)
                    otherBody = GMIME_TEXT_PART(obj);
                return;
            }
            if (attached)
                attachments.push_back({FileNameOf(obj, folded), DecodedContent(part)});
        }
    }

    static constexpr int kMaxDepth = 64;
    GMimeTextPart* plainBody = nullptr;
    GMimeTextPart* otherBody = nullptr;
    std::vector<CInetMailAttachment> attachments;
    int folded = 0;  // characters of the names the code page could not hold
};

// GMime reads a part labelled UTF-8 through iconv, which gives well-formed text without NUL
// back unchanged; such text is taken as it was decoded, without decoding the part again.
bool ReadsAsItIs(const char* charset, std::string_view bytes)
{
    return charset && (g_ascii_strcasecmp(charset, "utf-8") == 0 || g_ascii_strcasecmp(charset, "utf8") == 0) &&
           g_utf8_validate_len(bytes.data(), bytes.size(), nullptr);
}

std::string TextOf(GMimeTextPart* part, int& folded)
{
    std::string utf8;
    const char* charset = g_mime_text_part_get_charset(part);
    const DecodedPart decoded(GMIME_PART(part));
    const std::string_view bytes = decoded.Bytes();
    // Charsets read here: unlabelled 8-bit text (no charset, or us-ascii) in its most plausible
    // reading, 7-bit text with ISO-2022-JP escapes as such, Latin-1 as windows-1252, Japanese
    // charsets with the vendor rows; others through GMime.
    if (!charset && inetmail::LooksLikeRawJis(bytes))
        charset = "ISO-2022-JP";
    if (!charset && !inetmail::IsAscii(bytes)) {
        utf8 = inetmail::UnlabelledToUtf8(bytes, &folded);
    } else if (ReadsAsItIs(charset, bytes)) {
        return inetmail::Utf8ToCp932(ToCrLf(bytes), &folded);
    } else if (!charset || !inetmail::OwnCharsetToUtf8(bytes, charset, utf8, &folded)) {
        GString_ text(g_mime_text_part_get_text(part));
        if (!text)
            return {};
        utf8 = text.get();
    }
    return inetmail::Utf8ToCp932(ToCrLf(utf8), &folded);
}

} // namespace

std::string CInetMailMsg::GetMimeString() const
{
    return BuildMime(true);
}

std::string CInetMailMsg::GetTransportString() const
{
    return BuildMime(false);
}

std::string CInetMailMsg::BuildMime(bool withBcc) const
{
    EnsureGMime();
    std::string out;
    if (m_date.IsValid()) {
        GDateTime* dt = g_date_time_new_local(m_date.GetYear(), m_date.GetMonth(), m_date.GetDay(),
                                              m_date.GetHour(), m_date.GetMinute(), m_date.GetSecond());
        if (dt) {
            GString_ s(g_mime_utils_header_format_date(dt));
            g_date_time_unref(dt);
            out += std::string("Date: ") + s.get() + "\n";
        }
    }
    {
        // Message-ID on the sender's domain; a From without one takes "localhost".
        std::string domain = "localhost";
        const std::string from = OneLine(m_strFrom);
        const size_t at = from.rfind('@');
        if (at != std::string::npos) {
            std::string d = from.substr(at + 1);
            d = d.substr(0, d.find_first_of(">,; \t"));
            if (!d.empty() && d.size() < 200 &&
                d.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") ==
                    std::string::npos)
                domain = d;
        }
        GString_ id(g_mime_utils_generate_message_id(domain.c_str()));
        out += std::string("Message-ID: <") + id.get() + ">\n";
    }
    AppendAddressHeader(out, "From", m_strFrom);
    AppendAddressHeader(out, "To", m_strTo);
    AppendAddressHeader(out, "Cc", m_strCc);
    if (withBcc)
        AppendAddressHeader(out, "Bcc", m_strBcc);
    const std::string subject = inetmail::Cp932ToUtf8(OneLine(m_strSubject));
    if (inetmail::IsAscii(subject))
        out += FoldAsciiHeader("Subject", subject);
    else
        out += "Subject: " + inetmail::EncodeHeaderWords(subject) + "\n";
    out += "MIME-Version: 1.0\n";

    GPtr<GMimeObject> body = MakeTextPart(m_strBody);
    if (!m_attachments.empty()) {
        GPtr<GMimeObject> mixed(GMIME_OBJECT(g_mime_multipart_new_with_subtype("mixed")));
        g_mime_multipart_add(GMIME_MULTIPART(mixed.get()), body.get());
        for (const auto& a : m_attachments)
            g_mime_multipart_add(GMIME_MULTIPART(mixed.get()), MakeAttachmentPart(a).get());
        body = std::move(mixed);
    }
    GString_ part(g_mime_object_to_string(body.get(), nullptr));
    if (!part)
        return {};
    out += part.get();
    return LfToCrLf(out);
}

namespace {

void NoteTruncation(gint64, GMimeParserWarning code, const gchar*, gpointer endsEarly)
{
    if (code == GMIME_WARN_TRUNCATED_MESSAGE)
        *static_cast<bool*>(endsEarly) = true;
}

// The local time zone, read again only when TZ changes: with TZ unset GLib reads the zone
// file anew on every g_date_time_to_local.
GTimeZone* LocalZone()
{
    struct Zone {
        std::string tz;
        GTimeZone* zone = nullptr;
        ~Zone()
        {
            if (zone)
                g_time_zone_unref(zone);
        }
    };
    thread_local Zone kept;
    const char* env = std::getenv("TZ");
    const std::string tz = env ? std::string("=") + env : std::string();
    if (!kept.zone || kept.tz != tz) {
        if (kept.zone)
            g_time_zone_unref(kept.zone);
        kept.zone = g_time_zone_new_local();
        kept.tz = tz;
    }
    return kept.zone;
}

} // namespace

bool CInetMailMsg::ParseMimeString(const std::string& mime, std::string* problem, int* folded, int* inNames)
{
    EnsureGMime();
    // The parser reads the text where it stands: the stream's array borrows mime's bytes, and
    // the array (freed last, after all that reads it) leaves them to mime.
    struct Borrowed {
        void operator()(GByteArray* a) const { g_byte_array_free(a, FALSE); }
    };
    std::unique_ptr<GByteArray, Borrowed> bytes(
        g_byte_array_new_take(reinterpret_cast<guint8*>(const_cast<char*>(mime.data())), mime.size()));
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(bytes.get()));
    g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream.get()), FALSE);
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    bool endsEarly = false;
    GMimeParserOptions* options = nullptr;
    if (problem) {
        options = g_mime_parser_options_clone(g_mime_parser_options_get_default());
        g_mime_parser_options_set_warning_callback(options, NoteTruncation, &endsEarly);
    }
    GPtr<GMimeMessage> msg(g_mime_parser_construct_message(parser.get(), options));
    if (options)
        g_mime_parser_options_free(options);
    if (!msg) {
        if (problem)
            *problem = "not an e-mail message";
        return false;
    }
    if (endsEarly) {
        *problem = "the message ends early";
        return false;
    }

    CInetMailMsg m;
    GMimeObject* top = GMIME_OBJECT(msg.get());
    int changed = 0;
    m.m_strFrom = AddressesOf(top, "From", changed);
    m.m_strTo = AddressesOf(top, "To", changed);
    m.m_strCc = AddressesOf(top, "Cc", changed);
    m.m_strBcc = AddressesOf(top, "Bcc", changed);
    m.m_strSubject = inetmail::Utf8ToCp932(DecodedHeaderText(top, "Subject", changed), &changed);
    if (GDateTime* date = g_mime_message_get_date(msg.get())) {
        if (GDateTime* local = g_date_time_to_timezone(date, LocalZone())) {
            m.m_date = CMailTime(g_date_time_get_year(local), g_date_time_get_month(local),
                                 g_date_time_get_day_of_month(local), g_date_time_get_hour(local),
                                 g_date_time_get_minute(local), g_date_time_get_second(local));
            g_date_time_unref(local);
        }
    }

    PartCollector parts;
    parts.Walk(g_mime_message_get_mime_part(msg.get()), 0);
    if (GMimeTextPart* body = parts.plainBody ? parts.plainBody : parts.otherBody)
        m.m_strBody = TextOf(body, changed);
    m.m_attachments = std::move(parts.attachments);
    *this = std::move(m);
    if (folded)
        *folded = changed + parts.folded;
    if (inNames)
        *inNames = parts.folded;
    return true;
}
