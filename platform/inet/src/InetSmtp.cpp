#include "inet/VxInet.h"
#include "InetInternal.h"

#include "core/CodePage.h"
#include "core/File.h"
#include "vxext/InetMailMsg.h"
#include "vxext/MailTime.h"

#include <curl/curl.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cstring>
#include <memory>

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

bool IsPlainAddress(const std::string& address)
{
    const size_t at = address.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= address.size() || address.find('@', at + 1) != std::string::npos)
        return false;
    return std::none_of(address.begin(), address.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c <= 0x20 || c == 0x7F || std::strchr(",;<>\"()[]\\", ch) != nullptr;
    });
}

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
        if (host.size() > 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
    }
    curl_free(s);
    curl_free(h);
    curl_url_cleanup(u);
    return ok;
}

void ApplyTransportDefaults(void* handle)
{
    CURL* curl = static_cast<CURL*>(handle);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 300L);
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
};

size_t ReadMessage(char* buffer, size_t size, size_t count, void* user)
{
    auto* cursor = static_cast<ReadCursor*>(user);
    const size_t n = std::min(size * count, cursor->text->size() - cursor->pos);
    std::memcpy(buffer, cursor->text->data() + cursor->pos, n);
    cursor->pos += n;
    return n;
}

} // namespace
} // namespace vxinet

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
};

VxiSmtp* VxiSmtpCreate(const std::string& server, QWidget*)
{
    std::string scheme, host;
    if (!vxinet::SplitUrl(server, scheme, host) || (scheme != "smtp" && scheme != "smtps"))
        return nullptr;
    auto* smtp = new VxiSmtp;
    smtp->server = server;
    smtp->implicitTls = scheme == "smtps";
    smtp->loopback = vxinet::IsLoopbackHost(host);
    return smtp;
}

bool VxiSmtpRegisterMsg(VxiSmtp* smtp, const std::string& from, const std::string& to, const std::string& cc,
                        const std::string& bcc, const std::string& subject, const std::string& body,
                        const std::vector<VxiAttachment>& attachments)
{
    if (!smtp || !vxinet::IsPlainAddress(from))
        return false;
    VxiSmtp::Message message;
    message.from = from;
    for (const std::string* list : {&to, &cc, &bcc})
        for (std::string& a : vxinet::SplitAddresses(*list))
            message.recipients.push_back(std::move(a));
    if (message.recipients.empty() ||
        !std::all_of(message.recipients.begin(), message.recipients.end(), vxinet::IsPlainAddress))
        return false;
    CInetMailMsg mail(from, to, cc, bcc, subject, body, CMailTime::GetCurrentTime());
    for (const VxiAttachment& a : attachments)
        mail.AddAttachment(a.name, a.data);
    message.text = mail.GetTransportString();
    if (message.text.empty())
        return false;
    smtp->messages.push_back(std::move(message));
    return true;
}

bool VxiSmtpRegisterMsgEx(VxiSmtp* smtp, const std::string& from, const std::string& to, const std::string& cc,
                          const std::string& bcc, const std::string& subject, const std::string& body,
                          const std::string& attachmentPath)
{
    CDiskFile file;
    if (!file.Open(attachmentPath, CFile::modeRead))
        return false;
    std::string data;
    try {
        data.resize(size_t(file.GetLength()));
        if (file.Read(data.data(), data.size()) != data.size())
            return false;
    } catch (const std::exception&) {
        return false;
    }
    const size_t slash = attachmentPath.find_last_of('/');
    const std::string name = slash == std::string::npos ? attachmentPath : attachmentPath.substr(slash + 1);
    // File names are local (UTF-8) bytes; the message holds CP932.
    return VxiSmtpRegisterMsg(smtp, from, to, cc, bcc, subject, body, {{cp932::FromUtf8(name), std::move(data)}});
}

int VxiSmtpSendMessages(VxiSmtp* smtp)
{
    if (!smtp)
        return 0;
    VxiServerSettings settings;
    const bool stored = VxiLoadSettings(VxiServerKind::smtp, settings) && settings.address == smtp->server;
    int sent = 0;
    for (const VxiSmtp::Message& m : smtp->messages) {
        std::unique_ptr<CURL, vxinet::CurlDeleter> curl(curl_easy_init());
        if (!curl)
            break;
        vxinet::ApplyTransportDefaults(curl.get());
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
            curl_slist* next = curl_slist_append(rcpt.get(), ("<" + r + ">").c_str());
            if (!next)
                return sent;
            (void)rcpt.release();
            rcpt.reset(next);
        }
        curl_easy_setopt(curl.get(), CURLOPT_MAIL_RCPT, rcpt.get());
        vxinet::ReadCursor cursor{&m.text};
        curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, vxinet::ReadMessage);
        curl_easy_setopt(curl.get(), CURLOPT_READDATA, &cursor);
        curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
        if (curl_easy_perform(curl.get()) != CURLE_OK)
            break;
        ++sent;
    }
    return sent;
}

void VxiSmtpDestroy(VxiSmtp* smtp) { delete smtp; }
