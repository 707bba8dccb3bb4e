// The watch over mail transfers: the stall limit, the progress function and its cancel.
#include "InetInternal.h"

#include <atomic>
#include <cstddef>

#include <linux/sockios.h>
#include <linux/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
std::atomic<int> g_stallSeconds{30};
std::atomic<int> g_dataReplySeconds{600};
constexpr int kPollMs = 100;
constexpr auto kProgressEvery = std::chrono::milliseconds(80);
constexpr auto kDataReplyEarly = std::chrono::milliseconds(500);
// libcurl's own limits, set beyond any wait: the watch is the only one.
constexpr long kNoLimitSeconds = 24L * 60 * 60;
// Kernel TCP states (include/net/tcp_states.h).
constexpr unsigned char kTcpEstablished = 1;
constexpr unsigned char kTcpSynSent = 2;
constexpr unsigned char kTcpClose = 7;
} // namespace

void VxiSetStallSeconds(int seconds) { g_stallSeconds = seconds < 1 ? 1 : seconds; }
int VxiGetStallSeconds() { return g_stallSeconds; }
void VxiSetDataReplySeconds(int seconds) { g_dataReplySeconds = seconds < 1 ? 1 : seconds; }
int VxiGetDataReplySeconds() { return g_dataReplySeconds; }

namespace vxinet {

CTransferWatch::CTransferWatch(const CTransferReport& report, VxiProgress progress)
    : m_report(report), m_progress(std::move(progress)), m_multi(curl_multi_init())
{
}

CTransferWatch::~CTransferWatch()
{
    // The cleanup would close a connection still open with a command whose reply nothing
    // watches: it ends without one.
    for (curl_socket_t socket : m_sockets)
        ::shutdown(socket, SHUT_RDWR);
    if (m_kept)
        curl_multi_remove_handle(m_multi, m_kept);
    if (m_multi)
        curl_multi_cleanup(m_multi);
}

void CTransferWatch::SetCounts(int done, int total)
{
    m_done = done;
    m_total = total;
}

int CTransferWatch::OnProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow)
{
    auto* self = static_cast<CTransferWatch*>(user);
    return self->Tick(dlnow + ulnow + self->m_report.ReplyBytes()) ? 1 : 0;
}

int CTransferWatch::OnSocketOpened(void* user, curl_socket_t socket, curlsocktype)
{
    static_cast<CTransferWatch*>(user)->m_sockets.insert(socket);
    return CURL_SOCKOPT_OK;
}

int CTransferWatch::OnSocketClosed(void* user, curl_socket_t socket)
{
    static_cast<CTransferWatch*>(user)->m_sockets.erase(socket);
    return ::close(socket);
}

CTransferWatch::Traffic CTransferWatch::Measure() const
{
    Traffic traffic;
    constexpr socklen_t kCounted = offsetof(tcp_info, tcpi_bytes_received) + sizeof(tcp_info::tcpi_bytes_received);
    for (curl_socket_t socket : m_sockets) {
        tcp_info info{};
        socklen_t length = sizeof info;
        if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 || length < 1)
            continue;
        traffic.connected |= info.tcpi_state != kTcpSynSent && info.tcpi_state != kTcpClose;
        if (length >= kCounted)
            traffic.bytes += info.tcpi_bytes_received + info.tcpi_bytes_acked;
        int queued = 0;
        traffic.unacknowledged |= ::ioctl(socket, SIOCOUTQ, &queued) != 0 || queued > 0;
    }
    return traffic;
}

bool CTransferWatch::Connected() const
{
    for (curl_socket_t socket : m_sockets) {
        tcp_info info{};
        socklen_t length = sizeof info;
        if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && length >= 1 &&
            info.tcpi_state == kTcpEstablished)
            return true;
    }
    return false;
}

void CTransferWatch::StopBecause(Stop why)
{
    m_stop = why;
    // libcurl then fails on its own, in whatever step it waits, and ends the connection
    // without a closing command; a message under way is never ended as if whole.
    for (curl_socket_t socket : m_sockets)
        ::shutdown(socket, SHUT_RDWR);
}

bool CTransferWatch::Tick(curl_off_t counted)
{
    if (m_stop != Stop::none)
        return true;
    const auto now = std::chrono::steady_clock::now();
    // The kernel's counts take every byte as it moves; libcurl's besides, for a socket the
    // kernel counts nothing of.
    const Traffic traffic = Measure();
    const bool connectionChanged = traffic.connected != m_connected;
    m_connected = traffic.connected;
    // The reply to the end of a message's data has a limit of its own once the peer took
    // every byte. libcurl sends a mail's end and waits for the reply inside one call, letting
    // the watch look about once a second: the bytes it sent are first counted there, so that
    // wait counts from the last move seen before it, and stops up to half a second early
    // rather than up to a second late.
    const bool awaitingData = m_connected && m_dataEnd && m_dataEnd() && !traffic.unacknowledged;
    const unsigned long long moved = traffic.bytes + static_cast<unsigned long long>(counted);
    if (moved != m_moved || connectionChanged)
        m_lastMove = now;
    m_moved = moved;
    if (!awaitingData)
        m_lastMoveSending = m_lastMove;
    // Connecting, too, may take the limit, no longer.
    const bool over = awaitingData
                          ? now - m_lastMoveSending >= std::chrono::seconds(VxiGetDataReplySeconds()) - kDataReplyEarly
                          : now - m_lastMove >= std::chrono::seconds(VxiGetStallSeconds());
    if (over) {
        StopBecause(awaitingData ? Stop::unconfirmed : m_connected ? Stop::stalled : Stop::unreachable);
    } else if (m_progress && (connectionChanged || now - m_lastCall >= kProgressEvery)) {
        m_lastCall = now;
        if (m_progress(m_done, m_total, m_connected))
            StopBecause(Stop::cancelled);
    }
    return m_stop != Stop::none;
}

CURLcode CTransferWatch::Perform(CURL* curl) { return Run(curl, false); }

CURLcode CTransferWatch::Connect(CURL* curl)
{
    curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
    return Run(curl, true);
}

bool CTransferWatch::Await(CURL* curl, bool write, curl_off_t counted)
{
    curl_socket_t socket = CURL_SOCKET_BAD;
    bool ready = false;
    if (curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK && socket != CURL_SOCKET_BAD) {
        pollfd p{socket, short(write ? POLLOUT : POLLIN), 0};
        ready = ::poll(&p, 1, kPollMs) > 0;
    }
    // Bytes that are ready move now: the kernel's counts are asked again (and the progress
    // function called) only once a poll's time has passed since the last look.
    const auto now = std::chrono::steady_clock::now();
    if (ready && m_stop == Stop::none && now - m_lastTick < std::chrono::milliseconds(kPollMs))
        return true;
    m_lastTick = now;
    return !Tick(counted);
}

void CTransferWatch::Release(CURL* curl)
{
    // libcurl would say goodbye and wait for the answer on its own: the connection ends first.
    for (curl_socket_t socket : m_sockets)
        ::shutdown(socket, SHUT_RDWR);
    if (m_kept == curl) {
        curl_multi_remove_handle(m_multi, curl);
        m_kept = nullptr;
    }
}

CURLcode CTransferWatch::Run(CURL* curl, bool keep)
{
    if (!m_multi)
        return CURLE_OUT_OF_MEMORY;
    // libcurl's limits (the connection's, which covers greeting and login, a reply's and the
    // whole transfer's) would cut transfers that move: the stall limit replaces them all.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 0L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kNoLimitSeconds);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, kNoLimitSeconds);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CTransferWatch::OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, &CTransferWatch::OnSocketOpened);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, this);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &CTransferWatch::OnSocketClosed);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, this);
    m_stop = Stop::none;
    m_lastMove = m_lastMoveSending = std::chrono::steady_clock::now();
    if (curl_multi_add_handle(m_multi, curl) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    // After a stop libcurl normally ends within one round; the bound is for safety only.
    int roundsAfterStop = 0;
    for (bool done = false; !done && roundsAfterStop < 20;) {
        curl_off_t down = 0, up = 0;
        curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &down);
        curl_easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &up);
        if (Tick(down + up + m_report.ReplyBytes()))
            ++roundsAfterStop;
        int running = 0;
        if (curl_multi_perform(m_multi, &running) != CURLM_OK) {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(m_multi, &left))
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == curl) {
                result = msg->data.result;
                done = true;
            }
        if (!done)
            curl_multi_poll(m_multi, nullptr, 0, kPollMs, nullptr);
    }
    // A connection for curl_easy_send and curl_easy_recv stays with its multi handle.
    if (keep && result == CURLE_OK && m_stop == Stop::none)
        m_kept = curl;
    else
        curl_multi_remove_handle(m_multi, curl);
    if (m_stop == Stop::stalled || m_stop == Stop::unreachable || m_stop == Stop::unconfirmed)
        return CURLE_OPERATION_TIMEDOUT;
    if (m_stop == Stop::cancelled)
        return CURLE_ABORTED_BY_CALLBACK;
    return result;
}

std::string CTransferWatch::FailureText(CURLcode code) const
{
    const std::string seconds = std::to_string(VxiGetStallSeconds());
    if (m_stop == Stop::stalled)
        return "The server stopped answering: no data moved for " + seconds + " seconds.";
    if (m_stop == Stop::unreachable)
        return "The server could not be reached within " + seconds + " seconds.";
    if (m_stop == Stop::unconfirmed)
        return "The server did not confirm the message within " + std::to_string(VxiGetDataReplySeconds()) +
               " seconds of its end.";
    if (m_stop == Stop::cancelled)
        return "Cancelled.";
    return m_report.FailureText(code);
}

} // namespace vxinet
