// Commands and answers on a connection libcurl made, under the transfer watch.
#include "InetSession.h"

#include <algorithm>

namespace vxinet {

CMailSession::CMailSession(CURL* curl, CTransferWatch& watch, const CTransferReport& report)
    : m_curl(curl), m_watch(watch), m_report(report)
{
}

void CMailSession::Closing(const std::string& why)
{
    m_closed = true;
    m_error = !m_reason.empty() ? m_reason : why;
}

bool CMailSession::Fill()
{
    if (m_closed) {
        Closing(curl_easy_strerror(CURLE_RECV_ERROR));
        return false;
    }
    if (m_pos > 0 && m_pos * 2 >= m_buffer.size()) {
        m_buffer.erase(0, m_pos);
        m_pos = 0;
    }
    char chunk[16384];
    for (;;) {
        size_t n = 0;
        const CURLcode code = curl_easy_recv(m_curl, chunk, sizeof chunk, &n);
        if (code == CURLE_OK && n > 0) {
            m_buffer.append(chunk, n);
            m_moved += curl_off_t(n);
            return true;
        }
        if (code != CURLE_AGAIN) {
            Closing(curl_easy_strerror(CURLE_RECV_ERROR));
            return false;
        }
        if (!m_watch.Await(m_curl, false, Counted())) {
            m_error = m_watch.FailureText(CURLE_OPERATION_TIMEDOUT);
            return false;
        }
    }
}

bool CMailSession::Send(const std::string& command)
{
    size_t done = 0;
    while (done < command.size()) {
        if (m_closed) {
            Closing(curl_easy_strerror(CURLE_RECV_ERROR));
            return false;
        }
        size_t n = 0;
        const CURLcode code = curl_easy_send(m_curl, command.data() + done, command.size() - done, &n);
        if (code == CURLE_OK) {
            done += n;
            m_moved += curl_off_t(n);
        } else if (code != CURLE_AGAIN) {
            Closing(curl_easy_strerror(code));
            return false;
        } else if (!m_watch.Await(m_curl, true, Counted())) {
            m_error = m_watch.FailureText(CURLE_OPERATION_TIMEDOUT);
            return false;
        }
    }
    return true;
}

bool CMailSession::ReadLine(std::string& line)
{
    if (!PeekLine(line))
        return false;
    m_pos = m_buffer.find('\n', m_pos) + 1;
    return true;
}

bool CMailSession::PeekLine(std::string& line)
{
    // Fill may move the unread bytes to the buffer's start: only m_pos keeps their place.
    constexpr size_t kLongest = size_t(1) << 20;
    for (size_t looked = 0;;) {
        const size_t end = m_buffer.find('\n', m_pos + looked);
        if (end != std::string::npos) {
            line.assign(m_buffer, m_pos, end - m_pos);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
        looked = m_buffer.size() - m_pos;
        if (looked > kLongest) {
            m_error = "The server's answer line is longer than 1 MB.";
            return false;
        }
        if (!Fill())
            return false;
    }
}

bool CMailSession::Read(CPop3MultiLine& answer)
{
    for (;;) {
        m_pos += answer.Take(m_buffer.data() + m_pos, m_buffer.size() - m_pos);
        if (answer.Done())
            return true;
        if (!Fill())
            return false;
    }
}

bool CMailSession::Read(CImapResponse& response)
{
    for (;;) {
        m_pos += response.Take(m_buffer.data() + m_pos, m_buffer.size() - m_pos);
        if (response.Done())
            return true;
        if (!Fill())
            return false;
    }
}

void CMailSession::Drain()
{
    std::string unasked = m_buffer.substr(m_pos);
    m_buffer.clear();
    m_pos = 0;
    char chunk[16384];
    while (!m_closed) {
        size_t n = 0;
        const CURLcode code = curl_easy_recv(m_curl, chunk, sizeof chunk, &n);
        if (code == CURLE_AGAIN)
            break;
        if (code != CURLE_OK || n == 0)
            m_closed = true;
        unasked.append(chunk, n);
        m_moved += curl_off_t(n);
    }
    size_t start = 0;
    while (start < unasked.size()) {
        size_t end = unasked.find('\n', start);
        end = end == std::string::npos ? unasked.size() : end;
        std::string line = unasked.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (std::string refusal = ServerRefusal(line); !refusal.empty())
            m_reason = std::move(refusal);
        start = end + 1;
    }
}

} // namespace vxinet
