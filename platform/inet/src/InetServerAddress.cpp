// Mail server addresses as users type them: a host, host:port or a URL of the protocol.
#include "inet/VxInet.h"
#include "InetInternal.h"

#include <curl/curl.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <string_view>

namespace vxinet {
namespace {

// Turns what a user typed as a mail server into a URL for libcurl, or into a sentence saying why
// it cannot be used. The text is first checked for emptiness and blanks, then either kept as a URL
// of the right protocol or given the plain scheme. libcurl's URL parser has the last word on host
// and port. Failures leave the URL empty, and the result is read from that.
struct Schemes {
    const char* plain;
    const char* tls;
};

Schemes SchemesOf(MailProtocol protocol)
{
    switch (protocol) {
    case MailProtocol::smtp:
        return {"smtp", "smtps"};
    case MailProtocol::pop3:
        return {"pop3", "pop3s"};
    case MailProtocol::imap:
        break;
    }
    return {"imap", "imaps"};
}

std::string Quoted(const std::string& typed) { return "\"" + PrintableText(typed) + "\""; }

} // namespace

bool MailServerUrl(MailProtocol protocol, const std::string& typed, std::string& url, std::string& why)
{
    url.clear();
    why.clear();
    const Schemes schemes = SchemesOf(protocol);
    if (typed.empty()) {
        why = "No mail server is given.";
        return false;
    }
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and
    // count as control characters.
    if (std::any_of(typed.begin(), typed.end(), [](char ch) { return static_cast<unsigned char>(ch) <= 0x20 || ch == 0x7F; })) {
        why = "The mail server " + Quoted(typed) + " holds a blank or a control character.";
        return false;
    }
    std::string candidate;
    if (const size_t colon = typed.find("://"); colon != std::string::npos) {
        std::string scheme = typed.substr(0, colon);
        // Lowercased for the comparison only; the candidate keeps the scheme as typed.
        std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (scheme != schemes.plain && scheme != schemes.tls) {
            // "an smtp://", "an imap://", "a pop3://": the article goes by the sound of the first letter.
            const char* article = std::string_view(schemes.plain).starts_with('p') ? "a " : "an ";
            why = "The mail server " + Quoted(typed) + " is not a host name, host:port or " + article + schemes.plain +
                  ":// or " + schemes.tls + ":// address.";
            return false;
        }
        candidate = typed;
    } else {
        // A bare IPv6 address takes the brackets a URL needs.
        in6_addr v6{};
        const bool bareV6 = inet_pton(AF_INET6, typed.c_str(), &v6) == 1;
        candidate = std::string(schemes.plain) + "://" + (bareV6 ? "[" + typed + "]" : typed);
    }
    CURLU* u = curl_url();
    if (!u) {
        why = "Out of memory.";
        return false;
    }
    char* host = nullptr;
    char* port = nullptr;
    CURLUcode rc = curl_url_set(u, CURLUPART_URL, candidate.c_str(), 0);
    if (rc == CURLUE_OK)
        rc = curl_url_get(u, CURLUPART_HOST, &host, 0);
    // A URL without a port makes this query fail, which leaves rc at CURLUE_OK.
    if (rc == CURLUE_OK && curl_url_get(u, CURLUPART_PORT, &port, 0) == CURLUE_OK && std::string(port) == "0")
        rc = CURLUE_BAD_PORT_NUMBER;
    if (rc == CURLUE_OK && host && *host)
        url = candidate;
    else if (rc == CURLUE_BAD_PORT_NUMBER)
        why = "The mail server " + Quoted(typed) + " cannot be used: give a port from 1 to 65535.";
    else
        why = "The mail server " + Quoted(typed) + " cannot be used: " +
              PrintableText(rc == CURLUE_OK ? "No host part in the URL" : curl_url_strerror(rc)) + ".";
    // Both are still null if parsing failed, which curl_free accepts.
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(u);
    return !url.empty();
}

} // namespace vxinet
