#pragma once
// What the library's sources share: the settings dialog and the URL checks.

#include "inet/VxInet.h"

#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <set>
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
    // Bytes of reply lines received since the report was made.
    curl_off_t ReplyBytes() const { return m_replyBytes; }
    // -1 when no literal was announced since Reset.
    long long LiteralLength() const { return m_literal; }
    // Whether an SMTP server answered 250 to the end of a message's data since Reset.
    bool DataAccepted() const { return m_accepted; }
    // Whether an SMTP server invited a message's data (354) and has not answered its end yet.
    bool DataInvited() const { return m_dataInvited; }

private:
    static size_t OnHeader(char* data, size_t size, size_t count, void* user);

    std::string m_lastReply;
    std::string m_refusal;
    long long m_literal = -1;
    bool m_dataInvited = false;  // a 354 came, its message's reply not yet
    bool m_accepted = false;
    curl_off_t m_replyBytes = 0;
    char m_error[CURL_ERROR_SIZE] = {};
};

// Runs the transfers of one send or receive on a multi handle of its own (a connection stays
// for the next transfer) and watches each: every byte that moves on the connection either way
// counts (received as it arrives, sent as the peer takes it, from the kernel's counts), and
// one that moves none for the stall limit stops, while connecting, greeting, logging in,
// transferring and closing alike. The progress function runs about ten times a second, also
// while libcurl waits for a reply inside a call (there about once a second); its true cancels
// at once.
class CTransferWatch {
public:
    CTransferWatch(const CTransferReport& report, VxiProgress progress);
    // Ends what is left of the connection without waiting for the server.
    ~CTransferWatch();
    CTransferWatch(const CTransferWatch&) = delete;
    CTransferWatch& operator=(const CTransferWatch&) = delete;

    // The counts the progress function is given.
    void SetCounts(int done, int total);
    // While this is true and every byte sent was acknowledged, the wait is for the reply to
    // the end of a message's data: it may last the DATA reply limit instead of the stall limit.
    void SetDataEnd(std::function<bool()> dataEnd) { m_dataEnd = std::move(dataEnd); }
    // One transfer of curl, its options set: libcurl's code, or a timeout or abort code when
    // the watch stopped it. With CURLOPT_FORBID_REUSE the connection's closing command and its
    // reply are part of the transfer.
    CURLcode Perform(CURL* curl);
    // Connects and logs in as curl's URL says (CURLOPT_CONNECT_ONLY), keeping the handle for
    // curl_easy_send and curl_easy_recv on that connection until Release.
    CURLcode Connect(CURL* curl);
    // Waits up to a tenth of a second for the connection to take bytes (write) or give some,
    // keeping the stall limit, the progress function and its cancel; counted: the bytes moved
    // so far. False once the watch stopped the transfer.
    bool Await(CURL* curl, bool write, curl_off_t counted);
    // Ends the connection made by Connect without a word to the server.
    void Release(CURL* curl);
    // The text for a failed Perform: the stall or the cancel, else the report's.
    std::string FailureText(CURLcode code) const;
    // Whether the watch stopped the last transfer (a stall or a cancel).
    bool Stopped() const { return m_stop != Stop::none; }
    // Whether it stopped it waiting past the DATA reply limit.
    bool StoppedAwaitingData() const { return m_stop == Stop::unconfirmed; }
    // Whether a connection stands that the server has not closed.
    bool Connected() const;

private:
    enum class Stop { none, unreachable, stalled, unconfirmed, cancelled };
    // What the kernel counts on the watch's sockets: bytes received plus bytes the peer
    // acknowledged, and whether a connection stands.
    struct Traffic {
        unsigned long long bytes = 0;
        bool connected = false;
        bool unacknowledged = false;  // bytes sent that the peer has not acknowledged
    };
    static int OnProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow);
    static int OnSocketOpened(void* user, curl_socket_t socket, curlsocktype purpose);
    static int OnSocketClosed(void* user, curl_socket_t socket);
    Traffic Measure() const;
    CURLcode Run(CURL* curl, bool keep);
    // Notes what moved; true when the transfer must stop.
    bool Tick(curl_off_t counted);
    // Shuts the connection's sockets down.
    void StopBecause(Stop why);

    const CTransferReport& m_report;
    VxiProgress m_progress;
    std::function<bool()> m_dataEnd;
    CURLM* m_multi = nullptr;
    CURL* m_kept = nullptr;  // the handle of Connect
    std::set<curl_socket_t> m_sockets;  // open, of this watch's connections
    bool m_connected = false;
    Stop m_stop = Stop::none;
    int m_done = 0;
    int m_total = 0;
    unsigned long long m_moved = 0;
    std::chrono::steady_clock::time_point m_lastMove;
    std::chrono::steady_clock::time_point m_lastMoveSending;  // the last before the wait for a DATA reply
    std::chrono::steady_clock::time_point m_lastCall;
    std::chrono::steady_clock::time_point m_lastTick;  // of Await
};

// Printable ASCII of text (others as '?'), cut to a length a message box can show.
std::string PrintableText(const std::string& text);

} // namespace vxinet
