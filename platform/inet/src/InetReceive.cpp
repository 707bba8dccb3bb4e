// POP3 and IMAP receive on libcurl: every message of the mailbox fetched and parsed.
#include "inet/VxInet.h"
#include "InetInternal.h"

#include "vxext/InetMailMsg.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <set>
#include <sstream>

namespace vxinet {
namespace {

struct RecvCurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

size_t AppendAnswer(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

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
    vxinet::CTransferReport report;
    VxiProgress progress;
    std::unique_ptr<vxinet::CTransferWatch> watch;  // of the receive under way

    // A message to fetch: its number and the fewest bytes a whole copy has (POP3: the LIST
    // answer's count; IMAP: 0, its literal's length is read from the answer).
    struct Wanted {
        unsigned number;
        unsigned long long least;
    };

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

    // Fetches url's answer on the shared connection; false on a transfer failure (the reason
    // in lastError).
    bool Fetch(CURL* curl, const std::string& url, std::string& answer)
    {
        answer.clear();
        report.Reset();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendFn());
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
        const CURLcode code = watch->Perform(curl);
        if (code != CURLE_OK)
            lastError = watch->FailureText(code);
        return code == CURLE_OK;
    }
    static curl_write_callback AppendFn() { return vxinet::AppendAnswer; }

    // Sends command, whose whole answer is its one reply line (POP3 STAT), into reply.
    bool Command(CURL* curl, const std::string& url, const char* command, std::string& reply)
    {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, command);
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        std::string none;
        const bool ok = Fetch(curl, url, none);
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
        curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
        reply = report.LastReply();
        return ok;
    }

    // Ends the connection with its closing command under the watch: a NOOP whose transfer may
    // not keep the connection, so the wait for the server's last reply stops at the stall
    // limit and the progress function (Cancel too) runs meanwhile. Nothing for a connection
    // the server or the watch has ended; the receive's outcome stays as it was.
    void Close(CURL* curl)
    {
        if (watch->Stopped() || !watch->Connected())
            return;
        const std::string kept = lastError;
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
        std::string reply;
        (void)Command(curl, base + "/", "NOOP", reply);
        lastError = kept;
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

    // Fetches each wanted message under prefix; false at the first failure. A message cut in
    // transfer (fewer bytes than it should have) ends the receive and is not kept.
    bool FetchAll(CURL* curl, const std::vector<Wanted>& wanted, const std::string& prefix)
    {
        bool ok = true;
        int done = 0;
        for (const Wanted& w : wanted) {
            watch->SetCounts(done++, int(wanted.size()));
            std::string raw;
            if (!Fetch(curl, prefix + std::to_string(w.number), raw)) {
                lastError = "Message " + std::to_string(w.number) + ": " + lastError;
                return false;
            }
            const long long literal = report.LiteralLength();
            const unsigned long long least = std::max(w.least, literal > 0 ? (unsigned long long)literal : 0ull);
            if (raw.size() < least) {
                lastError = "Message " + std::to_string(w.number) + " arrived cut: " + std::to_string(raw.size()) +
                            " of " + std::to_string(least) + " bytes.";
                return false;
            }
            CInetMailMsg msg;
            int changed = 0, inNames = 0;
            if (msg.ParseMimeString(raw, nullptr, &changed, &inNames)) {
                messages.push_back(std::move(msg));
                folded.push_back(changed);
                foldedInNames.push_back(inNames);
            } else {
                lastError = "Message " + std::to_string(w.number) + " could not be read.";
                ok = false;
            }
        }
        watch->SetCounts(done, done);
        return ok;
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

bool ReceivePop3(VxiPop3* pop3, CURL* curl)
{
    std::string stat, list;
    if (!pop3->Command(curl, pop3->base + "/", "STAT", stat) || !pop3->Fetch(curl, pop3->base + "/", list))
        return false;
    // libcurl ends a LIST answer without error when the connection closes before its "."
    // line; STAT's one line says how many it must hold.
    unsigned long long count = 0;
    if (!vxinet::ParsePop3Stat(stat, count)) {
        pop3->lastError = "The server gave no message count: " + vxinet::PrintableText(stat);
        return false;
    }
    std::vector<VxiReceiverBase::Wanted> wanted;
    for (const vxinet::Pop3ListEntry& e : vxinet::ParsePop3ListEntries(list))
        wanted.push_back({e.number, e.octets});
    // libcurl holds back the end of the last line it got, so a whole entry may look cut.
    if (wanted.size() < count) {
        pop3->lastError = "The message list arrived cut: fewer than " + std::to_string(count) + " messages listed.";
        return false;
    }
    // RETR only: the messages stay on the server.
    return pop3->FetchAll(curl, wanted, pop3->base + "/");
}

bool ReceiveImap(VxiIMAP* imap, CURL* curl)
{
    std::string search;
    if (!imap->Fetch(curl, imap->base + "/INBOX?ALL", search))
        return false;
    std::vector<VxiReceiverBase::Wanted> wanted;
    for (unsigned n : vxinet::ParseImapSearch(search))
        wanted.push_back({n, 0});
    return imap->FetchAll(curl, wanted, imap->base + "/INBOX;MAILINDEX=");
}

template <class T>
bool Receive(T* r, bool (*receive)(T*, CURL*))
{
    if (!r)
        return false;
    r->lastError.clear();
    auto curl = r->Open();
    bool ok = false;
    if (curl) {
        ok = receive(r, curl.get());
        r->Close(curl.get());
    }
    curl.reset();
    r->watch.reset();
    return ok;
}

} // namespace
} // namespace vxinet

bool VxiPop3ReceiveMessages(VxiPop3* pop3) { return vxinet::Receive(pop3, vxinet::ReceivePop3); }

int VxiPop3RetrieveNumMsg(const VxiPop3* pop3) { return pop3 ? int(pop3->messages.size()) : 0; }
std::string VxiPop3GetLastError(const VxiPop3* pop3) { return pop3 ? pop3->lastError : std::string(); }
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

bool VxiIMAPReceiveMessages(VxiIMAP* imap) { return vxinet::Receive(imap, vxinet::ReceiveImap); }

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
