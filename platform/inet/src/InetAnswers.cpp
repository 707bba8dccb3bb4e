// Multi-line POP3 answers and IMAP responses read as they arrive, up to their own end.
#include "inet/VxInet.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

namespace vxinet {

// Works on a stream cut at any point: m_lineStart is where the open line begins in m_text and
// equals m_text.size() between lines, so a line split over two calls is still judged whole.
// Returns the bytes used, which can be less than size once the terminator came; the rest is not
// part of this answer.
size_t CPop3MultiLine::Take(const char* data, size_t size)
{
    size_t used = 0;
    while (used < size && !m_done) {
        if (m_text.size() == m_lineStart && data[used] != '.') {
            // Lines that do not begin with "." go in as they are, in one piece up to the next
            // line that does or the end of data (where a line begun stays open).
            size_t lineBegin = used;
            size_t stop = size;
            while (const char* end = static_cast<const char*>(std::memchr(data + lineBegin, '\n', size - lineBegin))) {
                lineBegin = size_t(end - data) + 1;
                if (lineBegin == size || data[lineBegin] == '.') {
                    stop = lineBegin;
                    break;
                }
            }
            m_text.append(data + used, stop - used);
            // For "ab\ncd" lineBegin is 3 and stop is 5, so the open line starts 2 before the end
            // of m_text and the next call goes on with it below.
            m_lineStart = m_text.size() - (stop - lineBegin);
            used = stop;
            continue;
        }
        const char* end = static_cast<const char*>(std::memchr(data + used, '\n', size - used));
        const size_t take = end ? size_t(end - (data + used)) + 1 : size - used;
        m_text.append(data + used, take);
        used += take;
        if (!end)
            break;
        // A whole line: the terminator ends the answer, a stuffed dot goes.
        const size_t length = m_text.size() - m_lineStart;
        // The length counts the line end, so the terminator is 2 long with a bare '\n' and 3 with
        // "\r\n". A line ".." has a second dot instead of '\r' and only loses one dot.
        if (m_text[m_lineStart] == '.' &&
            (length == 2 || (length == 3 && m_text[m_lineStart + 1] == '\r'))) {
            m_text.resize(m_lineStart);
            m_done = true;
        } else {
            if (m_text[m_lineStart] == '.')
                m_text.erase(m_lineStart, 1);
            m_lineStart = m_text.size();
        }
    }
    return used;
}

namespace {

// The length a line (with its end) announces as "{n}" before its end; false for none.
bool AnnouncedLiteral(const std::string& text, size_t lineStart, unsigned long long& length)
{
    // The text must end in '\n'; Take calls this only after a whole line was appended.
    size_t end = text.size() - 1;  // at '\n'
    if (end > lineStart && text[end - 1] == '\r')
        --end;
    if (end == lineStart || text[end - 1] != '}')
        return false;
    const size_t open = text.rfind('{', end - 1);
    // The search can run back into an earlier line, whose brace does not count; "{}" holds no
    // number.
    if (open == std::string::npos || open < lineStart || open + 1 >= end - 1)
        return false;
    const char* first = text.data() + open + 1;
    const char* last = text.data() + end - 1;
    const auto [stop, ec] = std::from_chars(first, last, length);
    // The digits must reach up to the brace: "{12}" gives 12, while "{12+}" or a number too large
    // for the type announces nothing.
    return ec == std::errc() && stop == last;
}

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

} // namespace

// Switches between lines, gathered in m_text, and literal bytes, which go to m_literals and never
// into m_text. A line that announces a literal keeps the response open, and the first line that
// announces none ends it. Bytes after that end are left to the caller through the returned count.
size_t CImapResponse::Take(const char* data, size_t size)
{
    size_t used = 0;
    while (used < size && !m_done && !m_tooLong) {
        if (m_remaining > 0) {
            const size_t take = size_t(std::min<unsigned long long>(m_remaining, size - used));
            m_literals.back().bytes.append(data + used, take);
            m_remaining -= take;
            used += take;
            continue;
        }
        if (m_afterLiteral) {
            m_afterLiteral = false;
            // What follows a literal is ')' or a space when its announced length was right. Only
            // the first place where it is not is noted, and reading goes on.
            if (data[used] != ')' && data[used] != ' ' && m_lostAt == std::string::npos)
                m_lostAt = m_text.size();
        }
        const char* end = static_cast<const char*>(std::memchr(data + used, '\n', size - used));
        size_t take = end ? size_t(end - (data + used)) + 1 : size - used;
        // The inner min keeps the unsigned subtraction from wrapping. The limit holds for each
        // line by itself, since m_lineStart moves on after every line end.
        const size_t room = kLongestLine - std::min(kLongestLine, m_text.size() - m_lineStart);
        if (take > room) {
            take = room;
            m_tooLong = true;
        }
        m_text.append(data + used, take);
        used += take;
        if (!end || m_tooLong)
            break;
        unsigned long long length = 0;
        const bool literal = AnnouncedLiteral(m_text, m_lineStart, length);
        m_lineStart = m_text.size();
        if (literal) {
            // The position is where the literal would stand in m_text, just past its announcing
            // line; ImapFetchBody searches back from there.
            m_literals.push_back({m_text.size(), {}});
            m_remaining = length;
            m_afterLiteral = true;
        } else {
            m_done = true;
        }
    }
    return used;
}

// At most 40 characters of the line that went on wrongly after a literal; empty while the response
// is in step.
std::string CImapResponse::StepLostText() const
{
    if (m_lostAt == std::string::npos)
        return {};
    const size_t end = m_text.find_first_of("\r\n", m_lostAt);
    return m_text.substr(m_lostAt, std::min<size_t>(end == std::string::npos ? m_text.size() - m_lostAt : end - m_lostAt, 40));
}

// Gives 12 for "* 12 FETCH (...", with the keyword in either case. 0 can mean "no FETCH response"
// because a number of 0 is refused too.
unsigned ImapFetchNumber(const std::string& text)
{
    if (text.rfind("* ", 0) != 0)
        return 0;
    unsigned number = 0;
    const char* first = text.data() + 2;
    const char* last = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(first, last, number);
    if (ec != std::errc() || stop == first || number == 0 || Upper(text.substr(size_t(stop - text.data()), 7)) != " FETCH ")
        return 0;
    return number;
}

// The result points into the response's literals, so it must not be used after the response is
// gone. Literals announced for other items are passed over.
const std::string* ImapFetchBody(const CImapResponse& response)
{
    if (ImapFetchNumber(response.Text()) == 0)
        return nullptr;
    const std::string& text = response.Text();
    for (const CImapResponse::Literal& literal : response.Literals()) {
        // The announcing line ends "BODY[] {n}" and its line end.
        const size_t open = literal.at > 0 ? text.rfind('{', literal.at - 1) : std::string::npos;
        if (open != std::string::npos && open >= 7 && Upper(text.substr(open - 7, 7)) == "BODY[] ")
            return &literal.bytes;
    }
    return nullptr;
}

} // namespace vxinet
