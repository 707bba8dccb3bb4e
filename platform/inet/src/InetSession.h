#pragma once
// A POP3 or IMAP connection made by libcurl (greeting, TLS and login) on which the receiver
// sends its own commands and reads their answers up to their own end, under the watch.

#include "InetInternal.h"

#include <string>

namespace vxinet {

// What a line longer than CImapResponse::kLongestLine (1 MB) fails with.
inline constexpr const char* kLineTooLong = "The server's answer line is longer than 1 MB.";

class CMailSession {
public:
    CMailSession(CURL* curl, CTransferWatch& watch, const CTransferReport& report);

    // Sends command (with its line end); false when the connection ended or the watch stopped.
    bool Send(const std::string& command);
    // The next line, its line end removed; false for one longer than 1 MB (LineTooLong).
    bool ReadLine(std::string& line);
    // The next line as ReadLine gives it, left to be read.
    bool PeekLine(std::string& line);
    bool LineTooLong() const { return m_lineTooLong; }
    // Reads until answer is whole; false too once it holds more than limit bytes.
    bool Read(CPop3MultiLine& answer, size_t limit);
    bool Read(CImapResponse& response);
    // Discards what the server wrote that no command asked for, remembering a refusal in it
    // as the reason the connection may end. A line of it that is still arriving and is
    // already longer than any status line is read to its end while it keeps arriving.
    void Drain();
    // Notes why the next step cannot go on (the answers out of step) as Error.
    void Fail(const std::string& why) { m_error = why; }
    // Notes a line that says why the server may end the connection (an IMAP BYE).
    void NoteReason(const std::string& line) { m_reason = PrintableText(line); }
    // Why the last call failed: the watch's stop, the server's reason or the connection's end.
    const std::string& Error() const { return m_error; }
    // Whether the connection ended (not the watch's stop).
    bool Closed() const { return m_closed; }

private:
    // More bytes into the buffer; false when none can come.
    bool Fill();
    void Closing(const std::string& why);
    // Remembers line (its line end left on or not) as the reason when it is a refusal.
    void NoteRefusal(std::string line);
    curl_off_t Counted() const { return m_moved + m_report.ReplyBytes(); }

    CURL* m_curl;
    CTransferWatch& m_watch;
    const CTransferReport& m_report;
    std::string m_buffer;  // received, not yet taken from m_pos on
    size_t m_pos = 0;
    curl_off_t m_moved = 0;
    bool m_closed = false;
    bool m_lineTooLong = false;
    std::string m_reason;
    std::string m_error;
};

} // namespace vxinet
