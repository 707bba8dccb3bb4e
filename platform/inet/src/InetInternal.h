#pragma once
// What the library's sources share: the settings dialog and the URL checks.

#include "inet/VxInet.h"

#include <curl/curl.h>

#include <string>

namespace vxinet {

bool AskSettings(VxiServerKind kind, VxiServerSettings& settings, QWidget* parent);

// Scheme (lower case) and host of an absolute URL; false when it is not one.
bool SplitUrl(const std::string& url, std::string& scheme, std::string& host);

// Applies the TLS and redirect rules every transfer shares.
void ApplyTransportDefaults(void* curl);

// What the server and libcurl said during one transfer: the last reply line and the last
// refusal among them (libcurl hands SMTP, POP3 and IMAP replies to the header function, the
// reply to its closing QUIT or LOGOUT too), the last IMAP literal's announced length and
// libcurl's error text.
class CTransferReport {
public:
    CTransferReport() = default;
    CTransferReport(const CTransferReport&) = delete;
    CTransferReport& operator=(const CTransferReport&) = delete;

    // Routes curl's reply lines and error text here; the report outlives the handle's use.
    void Attach(CURL* curl);
    // Before each transfer.
    void Reset();
    // The text for a failed transfer: the server's refusal, else libcurl's error text.
    std::string FailureText(CURLcode code) const;
    const std::string& LastReply() const { return m_lastReply; }
    // -1 when no literal was announced since Reset.
    long long LiteralLength() const { return m_literal; }

private:
    static size_t OnHeader(char* data, size_t size, size_t count, void* user);

    std::string m_lastReply;
    std::string m_refusal;
    long long m_literal = -1;
    char m_error[CURL_ERROR_SIZE] = {};
};

// Printable ASCII of text (others as '?'), cut to a length a message box can show.
std::string PrintableText(const std::string& text);

} // namespace vxinet
