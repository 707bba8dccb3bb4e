// The watch over mail transfers: the stall limit, the progress function and its cancel.
#include "InetInternal.h"

#include <atomic>

#include <sys/socket.h>
#include <unistd.h>

namespace {
std::atomic<int> g_stallSeconds{30};
constexpr int kPollMs = 100;
constexpr auto kProgressEvery = std::chrono::milliseconds(80);
} // namespace

void VxiSetStallSeconds(int seconds) { g_stallSeconds = seconds < 1 ? 1 : seconds; }
int VxiGetStallSeconds() { return g_stallSeconds; }

namespace vxinet {

CTransferWatch::CTransferWatch(const CTransferReport& report, VxiProgress progress)
    : m_report(report), m_progress(std::move(progress)), m_multi(curl_multi_init())
{
}

CTransferWatch::~CTransferWatch()
{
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

void CTransferWatch::StopBecause(Stop why)
{
    m_stop = why;
    // libcurl then fails on its own, in whatever step it waits, and ends the connection
    // without a closing command; a message under way is never ended as if whole.
    for (curl_socket_t socket : m_sockets)
        ::shutdown(socket, SHUT_RDWR);
}

bool CTransferWatch::Tick(curl_off_t moved)
{
    if (m_stop != Stop::none)
        return true;
    const auto now = std::chrono::steady_clock::now();
    if (moved != m_moved) {
        m_moved = moved;
        m_lastMove = now;
    }
    if (!m_connected) {
        // Until connected the connection's own limit applies; a reused one has no connect time.
        curl_off_t connect = 0;
        curl_easy_getinfo(m_curl, CURLINFO_CONNECT_TIME_T, &connect);
        m_connected = connect > 0;
        m_lastMove = now;
    }
    if (m_connected && now - m_lastMove >= std::chrono::seconds(VxiGetStallSeconds())) {
        StopBecause(Stop::stalled);
    } else if (m_progress && now - m_lastCall >= kProgressEvery) {
        m_lastCall = now;
        if (m_progress(m_done, m_total))
            StopBecause(Stop::cancelled);
    }
    return m_stop != Stop::none;
}

CURLcode CTransferWatch::Perform(CURL* curl)
{
    if (!m_multi)
        return CURLE_OUT_OF_MEMORY;
    // The stall limit replaces the whole-transfer limit; libcurl's own wait for a reply is a
    // little longer, for the waits where it calls nothing of ours.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 0L);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(VxiGetStallSeconds() + 5));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CTransferWatch::OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, &CTransferWatch::OnSocketOpened);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, this);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &CTransferWatch::OnSocketClosed);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, this);
    m_curl = curl;
    m_stop = Stop::none;
    m_moved = m_report.ReplyBytes();
    m_lastMove = std::chrono::steady_clock::now();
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
    curl_multi_remove_handle(m_multi, curl);
    m_curl = nullptr;
    if (m_stop == Stop::stalled)
        return CURLE_OPERATION_TIMEDOUT;
    if (m_stop == Stop::cancelled)
        return CURLE_ABORTED_BY_CALLBACK;
    return result;
}

std::string CTransferWatch::FailureText(CURLcode code) const
{
    if (m_stop == Stop::stalled)
        return "The server stopped answering: no data moved for " + std::to_string(VxiGetStallSeconds()) +
               " seconds.";
    if (m_stop == Stop::cancelled)
        return "Cancelled.";
    return m_report.FailureText(code);
}

} // namespace vxinet
