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
    constexpr size_t kLongest = CImapResponse::kLongestLine;
    m_lineTooLong = false;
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
            m_lineTooLong = true;
            m_error = kLineTooLong;
            return false;
        }
        if (!Fill())
            return false;
    }
}

bool CMailSession::Read(CPop3MultiLine& answer, size_t limit)
{
    for (;;) {
        m_pos += answer.Take(m_buffer.data() + m_pos, m_buffer.size() - m_pos);
        if (answer.Done())
            return true;
        if (answer.Text().size() > limit) {
            m_error = "more than " + std::to_string(limit) + " bytes arrived without its end.";
            return false;
        }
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
        if (response.TooLong()) {
            m_error = kLineTooLong;
            return false;
        }
        if (!Fill())
            return false;
    }
}

void CMailSession::Drain()
{
    // Unasked output is looked through line by line as it comes and not kept: only the line
    // still open waits for its end, and of it no more than a refusal needs. A status line is
    // at most 512 bytes (RFC 1939 3, RFC 3501 does not come near): an open line longer than
    // that is no answer to come but output still under way, so it is drained to its end while
    // it keeps arriving.
    constexpr size_t kKept = 1024, kStatusLine = 512;
    std::string open = m_buffer.substr(m_pos);
    m_buffer.clear();
    m_pos = 0;
    size_t openLength = 0;  // of the open line, with what was not kept
    auto lookThrough = [this, &open, &openLength](size_t added, bool ended) {
        const size_t before = open.size() - added;
        size_t start = 0;
        for (size_t end; (end = open.find('\n', start)) != std::string::npos; start = end + 1)
            NoteRefusal(open.substr(start, end - start));
        openLength = start > 0 ? open.size() - start : openLength + (open.size() - before);
        open.erase(0, start);
        if (ended && !open.empty())
            NoteRefusal(open);
        if (open.size() > kKept)
            open.resize(kKept);
    };
    lookThrough(open.size(), false);
    char chunk[16384];
    for (bool waited = false; !m_closed;) {
        size_t n = 0;
        const CURLcode code = curl_easy_recv(m_curl, chunk, sizeof chunk, &n);
        if (code == CURLE_AGAIN) {
            // Only while it keeps coming: a server that stops mid-line is not waited for.
            if (openLength <= kStatusLine || waited || !m_watch.Await(m_curl, false, Counted()))
                break;
            waited = true;
            continue;
        }
        waited = false;
        if (code != CURLE_OK || n == 0)
            m_closed = true;
        open.append(chunk, n);
        m_moved += curl_off_t(n);
        lookThrough(n, false);
    }
    lookThrough(0, true);
}

void CMailSession::NoteRefusal(std::string line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (std::string refusal = ServerRefusal(line); !refusal.empty())
        m_reason = std::move(refusal);
}

} // namespace vxinet
