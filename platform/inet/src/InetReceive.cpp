// POP3 and IMAP receive on libcurl: every message of the mailbox fetched and parsed.
#include "inet/VxInet.h"
#include "InetInternal.h"
#include "InetSession.h"

#include "vxext/InetMailMsg.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <memory>
#include <set>
#include <sstream>

namespace vxinet {
namespace {

struct RecvCurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// A decimal message number of 1..UINT32_MAX; false for anything else.
bool ParseNumber(const std::string& word, unsigned& value)
{
    if (word.empty() || word.size() > 10 || !std::all_of(word.begin(), word.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    const unsigned long long v = std::stoull(word);
    if (v == 0 || v > 0xFFFFFFFFull)
        return false;
    value = unsigned(v);
    return true;
}

void AddOnce(std::vector<unsigned>& out, std::set<unsigned>& seen, unsigned n)
{
    if (seen.insert(n).second)
        out.push_back(n);
}

} // namespace

std::vector<Pop3ListEntry> ParsePop3ListEntries(const std::string& answer)
{
    std::vector<Pop3ListEntry> out;
    std::set<unsigned> seen;
    std::istringstream in(answer);
    for (std::string line; std::getline(in, line);) {
        if (in.eof())
            break;  // a line without its end was cut
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == ".")
            break;
        std::istringstream words(line);
        std::string number, size, rest;
        unsigned n = 0;
        if (!(words >> number >> size) || (words >> rest) || !ParseNumber(number, n) ||
            !std::all_of(size.begin(), size.end(), [](unsigned char c) { return std::isdigit(c); }))
            continue;
        unsigned long long octets = 0;
        if (std::from_chars(size.data(), size.data() + size.size(), octets).ec != std::errc())
            octets = ~0ull;
        if (seen.insert(n).second)
            out.push_back({n, octets});
    }
    return out;
}

bool ParsePop3Stat(const std::string& line, unsigned long long& count)
{
    std::istringstream words(line);
    std::string ok, number, octets;  // anything after the size is the server's
    if (!(words >> ok >> number >> octets) || ok != "+OK")
        return false;
    const auto digits = [](const std::string& w) {
        return std::all_of(w.begin(), w.end(), [](unsigned char c) { return std::isdigit(c); });
    };
    if (!digits(number) || !digits(octets))
        return false;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), count);
    return ec == std::errc() && end == number.data() + number.size();
}

std::vector<unsigned> ParsePop3List(const std::string& answer)
{
    std::vector<unsigned> out;
    for (const Pop3ListEntry& e : ParsePop3ListEntries(answer))
        out.push_back(e.number);
    return out;
}

std::vector<unsigned> ParseImapSearch(const std::string& answer)
{
    std::vector<unsigned> out;
    std::set<unsigned> seen;
    std::istringstream in(answer);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string star, keyword;
        if (!(words >> star >> keyword) || star != "*")
            continue;
        std::transform(keyword.begin(), keyword.end(), keyword.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        if (keyword != "SEARCH")
            continue;
        for (std::string word; words >> word;) {
            unsigned n = 0;
            if (ParseNumber(word, n))
                AddOnce(out, seen, n);
        }
    }
    return out;
}

} // namespace vxinet

// What both receivers share: the connection rules and the messages received.
struct VxiReceiverBase {
    std::string base;  // scheme://host[:port]
    bool loopback = false;
    bool implicitTls = false;
    std::string account;
    std::string password;
    std::vector<CInetMailMsg> messages;
    std::vector<int> folded;  // per message: characters the code page could not hold
    std::vector<int> foldedInNames;  // per message: those of them in attachment names
    std::string lastError;
    std::vector<std::string> notes;  // of messages kept, what the user should hear of
    vxinet::CTransferReport report;
    VxiProgress progress;
    std::unique_ptr<vxinet::CTransferWatch> watch;  // of the receive under way
    // A server may close the connection between two messages (an idle timer): the receive
    // then goes on over a new one after the last message kept.
    unsigned resumeAfter = 0;
    bool resumable = false;
    // IMAP: the numbers of the messages received, as the server numbers them now.
    std::set<unsigned> received;

    const CInetMailMsg* At(int index) const
    {
        return index >= 0 && size_t(index) < messages.size() ? &messages[size_t(index)] : nullptr;
    }
    int FoldedAt(int index) const
    {
        return index >= 0 && size_t(index) < folded.size() ? folded[size_t(index)] : 0;
    }
    int FoldedInNamesAt(int index) const
    {
        return index >= 0 && size_t(index) < foldedInNames.size() ? foldedInNames[size_t(index)] : 0;
    }

    // Keeps message number's whole text; false when it cannot be read.
    bool Keep(unsigned number, const std::string& raw)
    {
        CInetMailMsg msg;
        int changed = 0, inNames = 0;
        if (!msg.ParseMimeString(raw, nullptr, &changed, &inNames)) {
            lastError = "Message " + std::to_string(number) + " could not be read.";
            return false;
        }
        messages.push_back(std::move(msg));
        folded.push_back(changed);
        foldedInNames.push_back(inNames);
        return true;
    }

    // A handle for one receive; its connection lives in the watch, which outlives it.
    std::unique_ptr<CURL, vxinet::RecvCurlDeleter> Open()
    {
        watch = std::make_unique<vxinet::CTransferWatch>(report, progress);
        std::unique_ptr<CURL, vxinet::RecvCurlDeleter> curl(curl_easy_init());
        if (!curl) {
            lastError = "The transfer library could not start.";
            return curl;
        }
        vxinet::ApplyTransportDefaults(curl.get());
        report.Attach(curl.get());
        // Anything but loopback goes over TLS (implicit or STARTTLS, required).
        if (!implicitTls && !loopback)
            curl_easy_setopt(curl.get(), CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(curl.get(), CURLOPT_USERNAME, account.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, password.c_str());
        return curl;
    }
};

struct VxiPop3 : VxiReceiverBase {};
struct VxiIMAP : VxiReceiverBase {};

namespace vxinet {
namespace {

// Fills the connection part of r from server; false for an address that cannot be used.
bool SetServer(VxiReceiverBase& r, const std::string& server, MailProtocol protocol, const char* tls)
{
    std::string url, why, scheme, host;
    if (!MailServerUrl(protocol, server, url, why) || !SplitUrl(url, scheme, host))
        return false;
    CURLU* u = curl_url();
    if (!u)
        return false;
    char* built = nullptr;
    const bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
                    curl_url_set(u, CURLUPART_PATH, "/", 0) == CURLUE_OK &&
                    curl_url_set(u, CURLUPART_QUERY, nullptr, 0) == CURLUE_OK &&
                    curl_url_set(u, CURLUPART_USER, nullptr, 0) == CURLUE_OK &&
                    curl_url_set(u, CURLUPART_PASSWORD, nullptr, 0) == CURLUE_OK &&
                    curl_url_get(u, CURLUPART_URL, &built, 0) == CURLUE_OK;
    if (ok) {
        r.base = built;
        if (!r.base.empty() && r.base.back() == '/')
            r.base.pop_back();
    }
    curl_free(built);
    curl_url_cleanup(u);
    r.loopback = IsLoopbackHost(host);
    r.implicitTls = scheme == tls;
    return ok;
}

template <class T>
T* CreateReceiver(const std::string& server, const std::string& account, const std::string& password,
                  MailProtocol protocol, const char* tls)
{
    if (account.empty())
        return nullptr;
    auto r = std::make_unique<T>();
    if (!SetServer(*r, server, protocol, tls))
        return nullptr;
    r->account = account;
    r->password = password;
    return r.release();
}

template <class T>
std::string Field(const T* r, int index, const std::string& (CInetMailMsg::*get)() const)
{
    const CInetMailMsg* m = r ? r->At(index) : nullptr;
    return m ? (m->*get)() : std::string();
}

} // namespace
} // namespace vxinet

VxiPop3* VxiPop3Create(const std::string& server, const std::string& account, const std::string& password, QWidget*)
{
    return vxinet::CreateReceiver<VxiPop3>(server, account, password, vxinet::MailProtocol::pop3, "pop3s");
}

namespace vxinet {
namespace {

// Sends a POP3 command whose status line must be "+OK"; false with the refusal or the
// connection's end in why. What the server wrote before, unasked, is never taken as the answer.
bool Pop3Command(CMailSession& session, const std::string& command, std::string& status, std::string& why)
{
    status.clear();
    session.Drain();
    if (!session.Send(command + "\r\n") || !session.ReadLine(status)) {
        why = session.Error();
        return false;
    }
    if (status.rfind("+OK", 0) != 0) {
        why = PrintableText(status);
        return false;
    }
    return true;
}

// Whether line is a POP3 status line ("+OK" or "-ERR" alone or before a space), which no mail
// starts with: a mail's first line is a header field or empty.
bool Pop3StatusLine(const std::string& line)
{
    for (const char* word : {"+OK", "-ERR"}) {
        const size_t n = std::char_traits<char>::length(word);
        if (line.compare(0, n, word) == 0 && (line.size() == n || line[n] == ' '))
            return true;
    }
    return false;
}

// The most a message listed with octets may bring before its end: twice that (a server
// counting bare line ends), and a line's 1 MB more.
size_t Pop3MessageLimit(unsigned long long octets)
{
    constexpr unsigned long long most = std::numeric_limits<size_t>::max() / 4;
    return size_t(std::min(octets, most) * 2 + CImapResponse::kLongestLine);
}

// How many bytes fewer than listed a whole message may have and still be kept.
unsigned long long Pop3CountSlack(unsigned long long octets) { return 16 + octets / 32; }

bool ReceivePop3(VxiPop3* pop3, CMailSession& session)
{
    std::string stat, status, why;
    if (!Pop3Command(session, "STAT", stat, why)) {
        pop3->lastError = why;
        return false;
    }
    unsigned long long count = 0;
    if (!vxinet::ParsePop3Stat(stat, count)) {
        pop3->lastError = "The server gave no message count: " + vxinet::PrintableText(stat);
        return false;
    }
    vxinet::CPop3MultiLine list;
    if (!Pop3Command(session, "LIST", status, why)) {
        pop3->lastError = why;
        return false;
    }
    // A LIST line is "n size": 32 bytes hold any, the status line rule's 1 MB more.
    const size_t listLimit = CImapResponse::kLongestLine + 32 * size_t(std::min<unsigned long long>(count, 1u << 20));
    const bool listed = session.Read(list, listLimit);
    if (!listed && !session.Closed()) {
        pop3->lastError = session.Error();
        return false;
    }
    const std::vector<vxinet::Pop3ListEntry> entries = vxinet::ParsePop3ListEntries(list.Text());
    // STAT's one line says how many the list must hold.
    if (entries.size() < count) {
        pop3->lastError = "The message list arrived cut: fewer than " + std::to_string(count) + " messages listed.";
        return false;
    }
    if (!listed) {
        pop3->lastError = "The message list arrived cut.";
        return false;
    }
    // RETR only: the messages stay on the server. Each ends at its terminator line, and a
    // message with fewer bytes than LIST's count is cut: not kept, the receive ends there.
    int done = 0;
    bool ok = true;
    for (const vxinet::Pop3ListEntry& e : entries) {
        pop3->watch->SetCounts(done++, int(entries.size()));
        if (e.number <= pop3->resumeAfter)
            continue;  // kept over an earlier connection
        const std::string name = "Message " + std::to_string(e.number);
        // Unasked output may arrive only after the command went out and be taken for its
        // answer: a refusal, a status line followed by another or a close before the first line
        // of the message. Nothing of this message is kept then, and the receive goes on over a
        // new connection.
        if (!Pop3Command(session, "RETR " + std::to_string(e.number), status, why)) {
            pop3->lastError = name + ": " + why;
            pop3->resumable = session.Closed() || !status.empty() || session.LineTooLong();
            return false;
        }
        std::string first;
        if (!session.PeekLine(first)) {
            pop3->lastError = name + ": " + session.Error();
            pop3->resumable = session.Closed();
            return false;
        }
        if (Pop3StatusLine(first)) {
            pop3->lastError = name + ": the server's answers were out of step: " + PrintableText(status) +
                              " then " + PrintableText(first);
            pop3->resumable = true;
            return false;
        }
        vxinet::CPop3MultiLine message;
        const size_t limit = Pop3MessageLimit(e.octets);
        const bool whole = session.Read(message, limit);
        const size_t got = message.Text().size();
        if (!whole && got > limit) {
            pop3->lastError = name + " is far larger than the " + std::to_string(e.octets) + " bytes listed: " +
                              session.Error();
            return false;
        }
        if (!whole && !session.Closed()) {
            pop3->lastError = name + ": " + session.Error();
            return false;
        }
        // Ended at its terminator: a count a few bytes off is the server's way of counting,
        // far fewer bytes are a message cut (or an empty one out of step).
        if (!whole || got + Pop3CountSlack(e.octets) < e.octets) {
            pop3->lastError = name + " arrived cut: " + std::to_string(got) +
                              (got < e.octets ? " of " + std::to_string(e.octets) + " bytes." : " bytes and no end.");
            return false;
        }
        if (got < e.octets)
            pop3->notes.push_back(name + " had " + std::to_string(got) + " bytes where the list said " +
                                  std::to_string(e.octets) + ".");
        ok = pop3->Keep(e.number, message.Text()) && ok;
        pop3->resumeAfter = e.number;
    }
    pop3->watch->SetCounts(done, done);
    return ok;
}

void ClosePop3(CMailSession& session)
{
    std::string status, why;
    (void)Pop3Command(session, "QUIT", status, why);
}

// Sends an IMAP command and reads its responses up to the tagged one, handing each untagged
// one to untagged (false there ends the read); false with why (the refusal, the connection's
// end, the watch's stop, or answers out of step: a literal whose bytes disagree with its length,
// or a response that is neither untagged nor tagged, is handed on as not whole).
template <class F>
bool ImapCommand(CMailSession& session, int& tag, const std::string& command, F untagged, std::string& why)
{
    const std::string name = "V" + std::to_string(++tag);
    if (!session.Send(name + " " + command + "\r\n")) {
        why = session.Error();
        return false;
    }
    for (;;) {
        vxinet::CImapResponse response;
        if (!session.Read(response)) {
            why = session.Error();
            untagged(response, false);
            return false;
        }
        const std::string& text = response.Text();
        if (text.rfind(name + " ", 0) == 0 && response.InStep()) {
            std::string line = text.substr(0, text.find('\n'));
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            why = vxinet::ServerRefusal(line);
            return why.empty();
        }
        if (!response.InStep() || text.rfind("* ", 0) != 0) {
            const std::string seen = response.InStep() ? text.substr(0, text.find_first_of("\r\n")) : response.StepLostText();
            session.Fail(std::string("the server's answers were out of step: ") +
                         (response.InStep() ? "a response began " : "a literal went on with ") + "\"" +
                         PrintableText(seen.substr(0, 40)) + "\".");
            why = session.Error();
            untagged(response, false);
            return false;
        }
        if (text.size() >= 5 && (text.compare(0, 6, "* BYE ") == 0 || text.compare(0, 6, "* bye ") == 0))
            session.NoteReason(text.substr(0, text.find_first_of("\r\n")));
        if (!untagged(response, true)) {
            why = session.Error();
            return false;
        }
    }
}

// The number n of an untagged "* n keyword" response (keyword in upper case); 0 for another.
unsigned ImapNumbered(const std::string& text, const char* keyword)
{
    if (text.rfind("* ", 0) != 0)
        return 0;
    unsigned n = 0;
    const char* first = text.data() + 2;
    const auto [stop, ec] = std::from_chars(first, text.data() + text.size(), n);
    if (ec != std::errc() || stop == first || *stop != ' ')
        return 0;
    const size_t at = size_t(stop - text.data()) + 1;
    const size_t length = std::char_traits<char>::length(keyword);
    for (size_t i = 0; i < length; ++i)
        if (at + i >= text.size() || std::toupper((unsigned char)text[at + i]) != keyword[i])
            return 0;
    const size_t after = at + length;
    return after == text.size() || text[after] == ' ' || text[after] == '\r' || text[after] == '\n' ? n : 0;
}

// "Message 2", "Messages 2, 5 and 7" or, past ten, the first ten and how many more.
std::string NameMessages(const std::vector<unsigned>& numbers)
{
    std::string text = numbers.size() == 1 ? "Message " : "Messages ";
    const size_t shown = std::min<size_t>(numbers.size(), 10);
    for (size_t i = 0; i < shown; ++i)
        text += (i == 0 ? "" : i + 1 == numbers.size() ? " and " : ", ") + std::to_string(numbers[i]);
    if (numbers.size() > shown)
        text += " and " + std::to_string(numbers.size() - shown) + " more";
    return text;
}

// The messages 1..exists not received, in order.
std::vector<unsigned> ImapMissing(const std::set<unsigned>& received, unsigned long long exists)
{
    std::vector<unsigned> out;
    for (unsigned long long n = 1; n <= exists; ++n)
        if (!received.count(unsigned(n)))
            out.push_back(unsigned(n));
    return out;
}

// One connection's SELECT and FETCH of every message not yet received: from the lowest number
// missing to the last, each number kept once however often or in whatever order it is
// answered. An EXPUNGE takes its number out of what was asked and moves those after it down.
// When the tagged OK comes, every asked number arrived or the receive fails naming the rest.
bool ReceiveImap(VxiIMAP* imap, CMailSession& session, int& tag)
{
    std::string why;
    unsigned long long exists = 0;
    const auto count = [&exists](const vxinet::CImapResponse& r, bool) {
        std::string upper = r.Text();
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        unsigned long long n = 0;
        const size_t at = upper.find(" EXISTS");
        if (upper.rfind("* ", 0) == 0 && at != std::string::npos &&
            std::from_chars(upper.data() + 2, upper.data() + at, n).ptr == upper.data() + at)
            exists = n;
        return true;
    };
    if (!ImapCommand(session, tag, "SELECT INBOX", count, why)) {
        imap->lastError = why;
        return false;
    }
    exists = std::min<unsigned long long>(exists, 0x7FFFFFFF);
    std::set<unsigned>& received = imap->received;
    // Numbers past what the mailbox now holds were moved by an EXPUNGE the server told another
    // connection of; the mails are kept all the same.
    received.erase(received.upper_bound(unsigned(exists)), received.end());
    std::vector<unsigned> missing = ImapMissing(received, exists);
    if (missing.empty())
        return true;
    const unsigned first = missing.front();
    unsigned last = unsigned(exists);  // of the asked range, as EXPUNGE moves it
    int done = int(exists) - int(missing.size());
    bool ok = true;
    std::string failure;
    imap->watch->SetCounts(done, int(exists));
    const auto underWay = [&] {
        for (unsigned n = first; n <= last; ++n)
            if (!received.count(n))
                return n;
        return last;
    };
    const auto take = [&](const vxinet::CImapResponse& r, bool whole) {
        const unsigned number = vxinet::ImapFetchNumber(r.Text());
        if (!whole) {
            // Closed before a byte of the next response: nothing of that message is lost.
            imap->resumable = session.Closed() && r.Text().empty() && r.InStep();
            const unsigned named = number ? number : underWay();
            failure = "Message " + std::to_string(named) +
                      (number && r.InStep() && session.Closed() && r.Remaining() > 0
                           ? " arrived cut: the connection closed with " + std::to_string(r.Remaining()) +
                                 " bytes remaining to read."
                           : ": " + session.Error());
            return false;
        }
        if (const unsigned gone = ImapNumbered(r.Text(), "EXPUNGE")) {
            std::set<unsigned> moved;
            for (unsigned n : received)
                if (n != gone)
                    moved.insert(n > gone ? n - 1 : n);
            received.swap(moved);
            if (gone <= last && last > 0)
                --last;
            return true;
        }
        const std::string* body = vxinet::ImapFetchBody(r);
        if (!body || number < first || number > last || received.count(number))
            return true;  // not a message asked for, or one already kept
        received.insert(number);
        if (!imap->Keep(number, *body)) {
            failure = imap->lastError;
            ok = false;
            return true;  // the other messages are still read
        }
        imap->watch->SetCounts(++done, int(exists));
        return true;
    };
    const std::string range = std::to_string(first) + ":" + std::to_string(last);
    const auto left = [&] {
        std::vector<unsigned> out;
        for (unsigned n = first; n <= last; ++n)
            if (!received.count(n))
                out.push_back(n);
        return out;
    };
    if (!ImapCommand(session, tag, "FETCH " + range + " BODY[]", take, why)) {
        imap->lastError = !failure.empty() ? failure : "Message " + std::to_string(underWay()) + ": " + why;
        if (const std::vector<unsigned> notYet = left(); notYet.size() > 1)
            imap->lastError += " " + NameMessages(notYet) + " were not received.";
        return false;
    }
    if (const std::vector<unsigned> notYet = left(); !notYet.empty()) {
        imap->lastError = NameMessages(notYet) + (notYet.size() == 1 ? " was" : " were") +
                          " not received: the server's answer to FETCH " + range + " left " +
                          (notYet.size() == 1 ? "it" : "them") + " out.";
        return false;
    }
    if (!ok)
        imap->lastError = failure;
    imap->watch->SetCounts(done, done);
    return ok;
}

void CloseImap(CMailSession& session, int& tag)
{
    std::string why;
    (void)ImapCommand(session, tag, "LOGOUT", [](const vxinet::CImapResponse&, bool) { return true; }, why);
}

// Connects and logs in through libcurl, then runs receive on the connection and ends it with
// its closing command under the watch (nothing for a connection the server or the watch has
// ended; the receive's outcome stays as it was).
template <class T, class R, class C>
bool Receive(T* r, R receive, C close)
{
    if (!r)
        return false;
    r->lastError.clear();
    r->notes.clear();
    r->resumeAfter = 0;
    r->received.clear();
    bool ok = false;
    for (bool again = true; again;) {
        again = false;
        r->resumable = false;
        auto curl = r->Open();
        if (!curl) {
            r->watch.reset();
            break;
        }
        curl_easy_setopt(curl.get(), CURLOPT_URL, (r->base + "/").c_str());
        const CURLcode code = r->watch->Connect(curl.get());
        if (code != CURLE_OK) {
            r->lastError = r->watch->FailureText(code);
        } else {
            const size_t kept = r->messages.size();
            CMailSession session(curl.get(), *r->watch, r->report);
            ok = receive(r, session);
            if (!r->watch->Stopped() && !session.Closed())
                close(session);
            // Only a connection that brought a message is made again.
            again = !ok && r->resumable && r->messages.size() > kept;
        }
        r->watch->Release(curl.get());
        curl.reset();
        r->watch.reset();
    }
    if (ok)
        r->lastError.clear();
    return ok;
}

} // namespace
} // namespace vxinet

bool VxiPop3ReceiveMessages(VxiPop3* pop3)
{
    return vxinet::Receive(pop3, vxinet::ReceivePop3, vxinet::ClosePop3);
}

int VxiPop3RetrieveNumMsg(const VxiPop3* pop3) { return pop3 ? int(pop3->messages.size()) : 0; }
std::string VxiPop3GetLastError(const VxiPop3* pop3) { return pop3 ? pop3->lastError : std::string(); }
std::string VxiPop3GetNotice(const VxiPop3* pop3)
{
    std::string text;
    for (const std::string& note : pop3 ? pop3->notes : std::vector<std::string>())
        text += (text.empty() ? "" : "\n") + note;
    return text;
}
std::string VxiPop3RetrieveMsgBody(const VxiPop3* pop3, int i) { return vxinet::Field(pop3, i, &CInetMailMsg::GetBody); }
int VxiPop3RetrieveMsgBodyLen(const VxiPop3* pop3, int i) { return int(VxiPop3RetrieveMsgBody(pop3, i).size()); }
CMailTime VxiPop3RetrieveMsgHeaderDate(const VxiPop3* pop3, int i)
{
    const CInetMailMsg* m = pop3 ? pop3->At(i) : nullptr;
    return m ? m->GetDate() : CMailTime();
}
std::string VxiPop3RetrieveMsgHeaderFrom(const VxiPop3* p, int i) { return vxinet::Field(p, i, &CInetMailMsg::GetFrom); }
std::string VxiPop3RetrieveMsgHeaderTo(const VxiPop3* p, int i) { return vxinet::Field(p, i, &CInetMailMsg::GetTo); }
std::string VxiPop3RetrieveMsgHeaderCc(const VxiPop3* p, int i) { return vxinet::Field(p, i, &CInetMailMsg::GetCc); }
std::string VxiPop3RetrieveMsgHeaderBcc(const VxiPop3* p, int i) { return vxinet::Field(p, i, &CInetMailMsg::GetBcc); }
std::string VxiPop3RetrieveMsgHeaderSubject(const VxiPop3* p, int i)
{
    return vxinet::Field(p, i, &CInetMailMsg::GetSubject);
}
void VxiPop3SetProgress(VxiPop3* pop3, VxiProgress progress)
{
    if (pop3)
        pop3->progress = std::move(progress);
}
// POP3 takes no attachments, so their names' changes are not the user's to hear of.
int VxiPop3RetrieveMsgFoldedChars(const VxiPop3* p, int i) { return p ? p->FoldedAt(i) - p->FoldedInNamesAt(i) : 0; }
void VxiPop3Destroy(VxiPop3* pop3) { delete pop3; }

VxiIMAP* VxiIMAPCreate(const std::string& server, const std::string& account, const std::string& password, QWidget*)
{
    return vxinet::CreateReceiver<VxiIMAP>(server, account, password, vxinet::MailProtocol::imap, "imaps");
}

bool VxiIMAPReceiveMessages(VxiIMAP* imap)
{
    int tag = 0;
    return vxinet::Receive(
        imap, [&tag](VxiIMAP* r, vxinet::CMailSession& s) { return vxinet::ReceiveImap(r, s, tag); },
        [&tag](vxinet::CMailSession& s) { vxinet::CloseImap(s, tag); });
}

int VxiIMAPRetrieveNumMsg(const VxiIMAP* imap) { return imap ? int(imap->messages.size()) : 0; }
std::string VxiIMAPGetLastError(const VxiIMAP* imap) { return imap ? imap->lastError : std::string(); }
std::string VxiIMAPRetrieveMsgBody(const VxiIMAP* imap, int i) { return vxinet::Field(imap, i, &CInetMailMsg::GetBody); }
int VxiIMAPRetrieveMsgBodyLen(const VxiIMAP* imap, int i) { return int(VxiIMAPRetrieveMsgBody(imap, i).size()); }
CMailTime VxiIMAPRetrieveMsgHeaderDate(const VxiIMAP* imap, int i)
{
    const CInetMailMsg* m = imap ? imap->At(i) : nullptr;
    return m ? m->GetDate() : CMailTime();
}
std::string VxiIMAPRetrieveMsgHeaderFrom(const VxiIMAP* p, int i) { return vxinet::Field(p, i, &CInetMailMsg::GetFrom); }
std::string VxiIMAPRetrieveMsgHeaderTo(const VxiIMAP* p, int i) { return vxinet::Field(p, i, &CInetMailMsg::GetTo); }
std::string VxiIMAPRetrieveMsgHeaderCc(const VxiIMAP* p, int i) { return vxinet::Field(p, i, &CInetMailMsg::GetCc); }
std::string VxiIMAPRetrieveMsgHeaderBcc(const VxiIMAP* p, int i) { return vxinet::Field(p, i, &CInetMailMsg::GetBcc); }
std::string VxiIMAPRetrieveMsgHeaderSubject(const VxiIMAP* p, int i)
{
    return vxinet::Field(p, i, &CInetMailMsg::GetSubject);
}
int VxiIMAPRetrieveMsgFoldedChars(const VxiIMAP* p, int i) { return p ? p->FoldedAt(i) : 0; }

namespace {
const CInetMailAttachment* ImapAttachment(const VxiIMAP* imap, int index, int attachment)
{
    const CInetMailMsg* m = imap ? imap->At(index) : nullptr;
    if (!m || attachment < 0 || size_t(attachment) >= m->GetAttachments().size())
        return nullptr;
    return &m->GetAttachments()[size_t(attachment)];
}
} // namespace

int VxiIMAPRetrieveMsgAttachmentNum(const VxiIMAP* imap, int i)
{
    const CInetMailMsg* m = imap ? imap->At(i) : nullptr;
    return m ? int(m->GetAttachments().size()) : 0;
}
std::string VxiIMAPRetrieveMsgAttachmentName(const VxiIMAP* imap, int i, int j)
{
    const CInetMailAttachment* a = ImapAttachment(imap, i, j);
    return a ? a->name : std::string();
}
int VxiIMAPRetrieveMsgAttachmentDataSize(const VxiIMAP* imap, int i, int j)
{
    const CInetMailAttachment* a = ImapAttachment(imap, i, j);
    return a ? int(std::min<size_t>(a->data.size(), size_t(INT32_MAX))) : 0;
}
std::string VxiIMAPRetrieveMsgAttachmentData(const VxiIMAP* imap, int i, int j)
{
    const CInetMailAttachment* a = ImapAttachment(imap, i, j);
    return a ? a->data : std::string();
}
void VxiIMAPSetProgress(VxiIMAP* imap, VxiProgress progress)
{
    if (imap)
        imap->progress = std::move(progress);
}
void VxiIMAPDestroy(VxiIMAP* imap) { delete imap; }
