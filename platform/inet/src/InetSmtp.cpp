/*
 * Sends queued mails through libcurl and reads the server's replies to learn whether each was
 * taken. VxiSmtpCreate turns the server into a URL, the register functions check addresses and
 * build the message text, and VxiSmtpSendMessages gives each message a curl handle of its own, all
 * run by one watch. CTransferReport sees the reply lines through libcurl's header callback, and
 * the reply after the data, not libcurl's result code, decides whether a mail counts as sent. The
 * CA file is shared by the process and guarded by a mutex.
 */
#include "inet/VxInet.h"
#include "InetInternal.h"

#include "ui/Cp932Text.h"
#include "core/File.h"
#include "vxext/InetMailMsg.h"
#include "vxext/MailTime.h"

#include <curl/curl.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>

namespace vxinet {

bool IsLoopbackHost(const std::string& host)
{
    if (host == "localhost")
        return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

// Asks for one @ with text on both sides, and otherwise only visible ASCII without list, quote or
// bracket characters. Such an address can stand between < and > in an SMTP command and is not
// split by a comma in a list.
bool IsPlainAddress(const std::string& address)
{
    const size_t at = address.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= address.size() || address.find('@', at + 1) != std::string::npos)
        return false;
    return std::none_of(address.begin(), address.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c <= 0x20 || c >= 0x7F || std::strchr(",;<>\"()[]\\", ch) != nullptr;
    });
}

// Splits with libcurl's own URL parser. scheme comes back in lower case, so it can be compared
// with "smtps"; both outputs stay untouched on failure.
bool SplitUrl(const std::string& url, std::string& scheme, std::string& host)
{
    CURLU* u = curl_url();
    if (!u)
        return false;
    char* s = nullptr;
    char* h = nullptr;
    const bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
                    curl_url_get(u, CURLUPART_SCHEME, &s, 0) == CURLUE_OK &&
                    curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK;
    if (ok) {
        scheme = s;
        std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        host = h;
        // An IPv6 host comes in brackets; [::1] becomes ::1, the form inet_pton takes in
        // IsLoopbackHost.
        if (host.size() > 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
    }
    curl_free(s);
    curl_free(h);
    curl_url_cleanup(u);
    return ok;
}

namespace {
std::mutex g_caMutex;
std::string g_caFile;
} // namespace

void ApplyTransportDefaults(void* handle)
{
    CURL* curl = static_cast<CURL*>(handle);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Guards the read of g_caFile against VxiSetCaFile. libcurl copies the path, so a later change
    // does not reach this handle.
    std::lock_guard<std::mutex> lock(g_caMutex);
    if (!g_caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, g_caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 300L);
}

std::string PrintableText(const std::string& text)
{
    constexpr size_t kMax = 400;
    std::string out;
    for (char ch : text.substr(0, kMax))
        out += ch >= 0x20 && ch < 0x7F ? ch : '?';
    return out;
}

// Gives the printable text of a line that refuses, or empty for another line. "550 no such user"
// and "-ERR locked" come back whole, while "a1 NO denied" comes back as "NO denied", without its
// tag.
std::string ServerRefusal(const std::string& line)
{
    auto digit = [&](size_t i) { return i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); };
    // SMTP: a three-digit code of 4xx or 5xx.
    if (digit(0) && digit(1) && digit(2) && (line.size() == 3 || line[3] == ' ' || line[3] == '-') &&
        (line[0] == '4' || line[0] == '5'))
        return PrintableText(line);
    if (line.rfind("-ERR", 0) == 0)
        return PrintableText(line);
    // IMAP: "<tag> NO ..." or "<tag> BAD ...", an untagged "*" line is none.
    const size_t blank = line.find(' ');
    if (blank == std::string::npos || blank == 0 || line[0] == '*')
        return {};
    const std::string rest = line.substr(blank + 1);
    std::string word = rest.substr(0, rest.find(' '));
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return word == "NO" || word == "BAD" ? PrintableText(rest) : std::string();
}

// Finds the byte count that a FETCH answer announces at its line end: "* 1 FETCH (BODY[] {2048}"
// gives 2048. length is written only on success.
bool ParseImapLiteralLength(const std::string& line, unsigned long long& length)
{
    if (line.rfind("* ", 0) != 0 || line.size() < 3 || line.back() != '}')
        return false;
    std::string upper = line;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    if (upper.find(" FETCH ") == std::string::npos)
        return false;
    const size_t open = line.rfind('{');
    // At least one character must stand between the braces: for "{5}" open + 2 is just the index
    // of the closing brace, for "{}" it is one beyond.
    if (open == std::string::npos || open + 2 > line.size() - 1)
        return false;
    const char* first = line.data() + open + 1;
    const char* last = line.data() + line.size() - 1;
    unsigned long long value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    // A number too big for the type sets ec, and a non-digit before the brace, as in "{12+}",
    // leaves end short of last.
    if (ec != std::errc() || end != last)
        return false;
    length = value;
    return true;
}

// libcurl keeps these pointers, so the report must outlive the handle's transfers.
void CTransferReport::Attach(CURL* curl)
{
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, m_error);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CTransferReport::OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
}

// Needed before each transfer: an acceptance or refusal left from the mail before would be taken
// for this one's, and old text in m_error for a new failure. m_replyBytes is not cleared and goes
// on as a running total.
void CTransferReport::Reset()
{
    m_lastReply.clear();
    m_refusal.clear();
    m_literal = -1;
    m_dataInvited = false;
    m_accepted = false;
    m_error[0] = '\0';
}

// Called by libcurl with each line the server answers. The full size must be returned, as another
// value makes libcurl abort the transfer.
size_t CTransferReport::OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* self = static_cast<CTransferReport*>(user);
    self->m_replyBytes += curl_off_t(size * count);
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    unsigned long long literal = 0;
    // A literal beyond the signed range is held at the largest signed value, so it cannot turn
    // into a negative one such as the -1 set by Reset.
    if (ParseImapLiteralLength(line, literal))
        self->m_literal = literal > 0x7FFFFFFFFFFFFFFFull ? 0x7FFFFFFFFFFFFFFFll : (long long)literal;
    if (std::string refusal = ServerRefusal(line); !refusal.empty())
        self->m_refusal = std::move(refusal);
    // SMTP: the last line of the reply that follows 354 answers the message's data.
    const bool lastLine = line.size() == 3 || (line.size() > 3 && line[3] == ' ');
    // A "250-" line has more to follow and changes nothing here; "250 " ends a reply. After "354
    // go ahead", "250 queued" sets m_accepted, while "552 too big" leaves it false. One reply uses
    // up the invitation, so a later one, as to QUIT, does not alter the result.
    if (lastLine && line.rfind("354", 0) == 0) {
        self->m_dataInvited = true;
    } else if (lastLine && self->m_dataInvited) {
        self->m_dataInvited = false;
        self->m_accepted = line.rfind("250", 0) == 0;
    }
    self->m_lastReply = std::move(line);
    return size * count;
}

std::string CTransferReport::FailureText(CURLcode code) const
{
    if (!m_refusal.empty())
        return m_refusal;
    // A reply that never came is reported with the errno of an earlier socket call (the
    // closed connection set none): the code's own text instead.
    const bool staleErrno = std::strstr(m_error, "(errno: ") != nullptr;
    return PrintableText(m_error[0] && !staleErrno ? m_error : curl_easy_strerror(code));
}

namespace {

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Comma-separated addresses, blanks around each removed; empty items dropped.
std::vector<std::string> SplitAddresses(const std::string& list)
{
    std::vector<std::string> out;
    size_t start = 0;
    // "a@x, ,b@y" gives a@x and b@y. Without a further comma end is the list's length, so start
    // passes it and the loop stops.
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        std::string item = list.substr(start, end - start);
        const size_t first = item.find_first_not_of(" \t");
        const size_t last = item.find_last_not_of(" \t");
        if (first != std::string::npos)
            out.push_back(item.substr(first, last - first + 1));
        start = end + 1;
    }
    return out;
}

struct ReadCursor {
    const std::string* text;
    size_t pos = 0;
    bool ended = false;  // libcurl was told the message ended
};

// Returning 0 is how libcurl learns that the message is over, so ended turns true at the call
// after the last byte, not with it.
size_t ReadMessage(char* buffer, size_t size, size_t count, void* user)
{
    auto* cursor = static_cast<ReadCursor*>(user);
    const size_t n = std::min(size * count, cursor->text->size() - cursor->pos);
    std::memcpy(buffer, cursor->text->data() + cursor->pos, n);
    cursor->pos += n;
    cursor->ended = n == 0;
    return n;
}

} // namespace
} // namespace vxinet

// server is the finished URL; implicitTls and loopback are derived from it once, at creation.
// Sending leaves messages in place, so a second call goes through the whole list again.
struct VxiSmtp {
    struct Message {
        std::string from;
        std::vector<std::string> recipients;
        std::string text;
    };
    std::string server;
    bool implicitTls = false;
    bool loopback = false;
    std::vector<Message> messages;
    std::string lastError;
    VxiProgress progress;
};

// Returns null for a server that cannot be used. The caller owns the result and ends it with
// VxiSmtpDestroy.
VxiSmtp* VxiSmtpCreate(const std::string& server, QWidget*)
{
    std::string url, why, scheme, host;
    if (!vxinet::MailServerUrl(vxinet::MailProtocol::smtp, server, url, why) || !vxinet::SplitUrl(url, scheme, host))
        return nullptr;
    auto* smtp = new VxiSmtp;
    smtp->server = url;
    smtp->implicitTls = scheme == "smtps";
    smtp->loopback = vxinet::IsLoopbackHost(host);
    return smtp;
}

// The mail joins the queue only when it passed the checks and was built; otherwise the queue is
// unchanged and lastError says why.
bool VxiSmtpRegisterMsg(VxiSmtp* smtp, const std::string& from, const std::string& to, const std::string& cc,
                        const std::string& bcc, const std::string& subject, const std::string& body,
                        const std::vector<VxiAttachment>& attachments)
{
    if (!smtp)
        return false;
    if (!vxinet::IsPlainAddress(from)) {
        smtp->lastError = "The sender is not a plain mail address: " + vxinet::PrintableText(from);
        return false;
    }
    VxiSmtp::Message message;
    message.from = from;
    for (const std::string* list : {&to, &cc, &bcc})
        for (std::string& a : vxinet::SplitAddresses(*list))
            message.recipients.push_back(std::move(a));
    if (message.recipients.empty()) {
        smtp->lastError = "The mail has no recipient.";
        return false;
    }
    const auto bad = std::find_if_not(message.recipients.begin(), message.recipients.end(), vxinet::IsPlainAddress);
    if (bad != message.recipients.end()) {
        smtp->lastError = "Not a plain mail address: " + vxinet::PrintableText(*bad);
        return false;
    }
    CInetMailMsg mail(from, to, cc, bcc, subject, body, CMailTime::GetCurrentTime());
    for (const VxiAttachment& a : attachments)
        mail.AddAttachment(a.name, a.data);
    message.text = mail.GetTransportString();
    if (message.text.empty()) {
        smtp->lastError = "The mail could not be built.";
        return false;
    }
    smtp->messages.push_back(std::move(message));
    return true;
}

bool VxiSmtpRegisterMsgEx(VxiSmtp* smtp, const std::string& from, const std::string& to, const std::string& cc,
                          const std::string& bcc, const std::string& subject, const std::string& body,
                          const std::string& attachmentPath)
{
    CDiskFile file;
    const std::string unreadable = "The attachment cannot be read: " + vxinet::PrintableText(attachmentPath);
    if (!file.Open(attachmentPath, CFile::modeRead)) {
        if (smtp)
            smtp->lastError = unreadable;
        return false;
    }
    std::string data;
    try {
        data.resize(size_t(file.GetLength()));
        // A short read counts as unreadable, so no cut-off attachment is queued.
        if (file.Read(data.data(), data.size()) != data.size()) {
            if (smtp)
                smtp->lastError = unreadable;
            return false;
        }
    } catch (const std::exception&) {
        if (smtp)
            smtp->lastError = unreadable;
        return false;
    }
    const size_t slash = attachmentPath.find_last_of('/');
    const std::string name = slash == std::string::npos ? attachmentPath : attachmentPath.substr(slash + 1);
    // File names are local (UTF-8) bytes; the message holds CP932, a character it cannot hold
    // as its plain form.
    return VxiSmtpRegisterMsg(smtp, from, to, cc, bcc, subject, body,
                              {{vxtext::FoldUtf8ToCp932(name), std::move(data)}});
}

// Returns how many mails the server took, in queue order, and stops at the first failure.
int VxiSmtpSendMessages(VxiSmtp* smtp)
{
    if (!smtp)
        return 0;
    VxiServerSettings settings;
    std::string storedUrl, why;
    // The stored login is used only when the stored server comes out as the same URL as this one,
    // so the password is not given to a different server.
    const bool stored = VxiLoadSettings(VxiServerKind::smtp, settings) &&
                        vxinet::MailServerUrl(vxinet::MailProtocol::smtp, settings.address, storedUrl, why) &&
                        storedUrl == smtp->server;
    int sent = 0;
    vxinet::CTransferReport report;
    // The mail under way counts as done once the server has taken it.
    VxiProgress progress;
    if (smtp->progress)
        progress = [&sent, &report, user = smtp->progress](int, int total, bool connected) {
            return user(sent + (report.DataAccepted() ? 1 : 0), total, connected);
        };
    // One connection for every message, closed by the last one's transfer under the watch.
    vxinet::CTransferWatch watch(report, progress);
    for (const VxiSmtp::Message& m : smtp->messages) {
        const bool last = &m == &smtp->messages.back();
        std::unique_ptr<CURL, vxinet::CurlDeleter> curl(curl_easy_init());
        if (!curl) {
            smtp->lastError = "The transfer library could not start.";
            break;
        }
        vxinet::ApplyTransportDefaults(curl.get());
        // Must come before the transfer, or progress would count the previous mail both in sent
        // and as accepted.
        report.Reset();
        report.Attach(curl.get());
        curl_easy_setopt(curl.get(), CURLOPT_URL, smtp->server.c_str());
        // Anything but loopback goes over TLS (implicit or STARTTLS, required).
        if (!smtp->implicitTls && !smtp->loopback)
            curl_easy_setopt(curl.get(), CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        if (stored && !settings.login.empty()) {
            curl_easy_setopt(curl.get(), CURLOPT_USERNAME, settings.login.c_str());
            curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, settings.password.c_str());
        }
        const std::string from = "<" + m.from + ">";
        curl_easy_setopt(curl.get(), CURLOPT_MAIL_FROM, from.c_str());
        std::unique_ptr<curl_slist, vxinet::SlistDeleter> rcpt;
        for (const std::string& r : m.recipients) {
            // On failure curl_slist_append leaves the old list alone, still owned by rcpt. On
            // success it may return the same head, so rcpt gives up its pointer first; reset()
            // would otherwise free the list it is to keep.
            curl_slist* next = curl_slist_append(rcpt.get(), ("<" + r + ">").c_str());
            if (!next) {
                smtp->lastError = "Out of memory.";
                return sent;
            }
            (void)rcpt.release();
            rcpt.reset(next);
        }
        // libcurl does not copy this list, so rcpt must live until Perform has returned.
        curl_easy_setopt(curl.get(), CURLOPT_MAIL_RCPT, rcpt.get());
        vxinet::ReadCursor cursor{&m.text};
        curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, vxinet::ReadMessage);
        curl_easy_setopt(curl.get(), CURLOPT_READDATA, &cursor);
        curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_FORBID_REUSE, long(last));
        watch.SetCounts(sent, int(smtp->messages.size()));
        // The server may check the message before it answers its end (RFC 5321 4.5.3.2.6).
        watch.SetDataEnd([&cursor, &report] { return cursor.ended && report.DataInvited(); });
        const CURLcode code = watch.Perform(curl.get());
        // The function refers to this round's cursor, which is gone after the round.
        watch.SetDataEnd(nullptr);
        // Sent means the server took the message: its reply to the end of DATA was 250. A stop
        // after it (in the last one's closing QUIT) ends only the connection.
        if (report.DataAccepted()) {
            ++sent;
            // With three mails, an error after the second was accepted gives sent = 2, but the
            // third is not tried and the error goes into lastError. After the last mail such an
            // error is passed over.
            if (code == CURLE_OK || last)
                continue;
        }
        smtp->lastError = code != CURLE_OK ? watch.FailureText(code)
                                           : "The server did not confirm the message: " +
                                                 vxinet::PrintableText(report.LastReply());
        break;
    }
    return sent;
}

std::string VxiSmtpGetLastError(const VxiSmtp* smtp) { return smtp ? smtp->lastError : std::string(); }

// Sending copies the function when it starts, so one set later serves the next call.
void VxiSmtpSetProgress(VxiSmtp* smtp, VxiProgress progress)
{
    if (smtp)
        smtp->progress = std::move(progress);
}

void VxiSmtpDestroy(VxiSmtp* smtp) { delete smtp; }

// Holds for handles set up from now on. With an empty path ApplyTransportDefaults leaves libcurl's
// own default in place.
void VxiSetCaFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(vxinet::g_caMutex);
    vxinet::g_caFile = path;
}
