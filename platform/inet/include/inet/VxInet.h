#pragma once
// The internet library: mail through an SMTP server, mail received from POP3 and IMAP servers
// and files uploaded to a web server, with the server settings kept in the profile "VxInet"
// (passwords protected, never in clear).
//
// Transport rules: TLS peers are verified; account and password travel only over TLS or to a
// loopback address. SMTP to any other host requires TLS (smtps:// or STARTTLS); an upload base
// address must be https:// unless its host is loopback.
//
// Calls block until done and run on the user-interface thread; a send or receive calls its
// progress function meanwhile, which may pump the window's events, until its connection is
// closed. A mail transfer fails with a text that says so when no byte moves on its connection
// either way for the stall limit, in every step from connecting to the closing QUIT; a
// transfer whose bytes keep moving, however slowly, is never cut. Handles are owned by the
// caller and ended with their Destroy call.

#include "vxext/MailTime.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QString;
class QWidget;

// One attachment of a registered message: its file name (CP932) and bytes.
struct VxiAttachment {
    std::string name;
    std::string data;
};

// The stored settings of one server kind.
struct VxiServerSettings {
    std::string address;   // SMTP: "smtp://host[:port]" or "smtps://..." (host[:port] of earlier
                           // files too); HTTP: the base address
    std::string user;      // SMTP: the sender's mail address; HTTP: the account
    std::string login;     // SMTP only: the account for authentication (empty: none)
    std::string password;  // clear text in memory only
};

enum class VxiServerKind { smtp, http };

// Settings and the settings dialog.
// Reads the stored settings; false when none are stored or the stored password cannot be
// recovered.
bool VxiLoadSettings(VxiServerKind kind, VxiServerSettings& settings);
// Stores settings, the password protected by the per-user key.
bool VxiSaveSettings(VxiServerKind kind, const VxiServerSettings& settings);
// The dialog that edits settings: true on OK (settings then hold the entries). Tests replace
// it; null restores the dialog on screen.
using VxiSettingsDialog = std::function<bool(VxiServerKind kind, VxiServerSettings& settings, QWidget* parent)>;
void VxiSetSettingsDialog(VxiSettingsDialog dialog);

// The SMTP server address and the sender address, cut to at most serverMax and senderMax bytes.
// mode 0: the stored settings; when none are stored, the settings dialog is shown first and
// OK stores its entries. mode 1: the dialog is shown and OK stores (nothing is returned).
// 0 when there are no settings (also after Cancel). told (when given) is set when the 0 was
// already explained to the user (a stored sender that cannot be sent), so the caller adds no
// message of its own.
int VxiGetSmtpSetting(std::string* server, size_t serverMax, std::string* sender, size_t senderMax, int mode,
                      bool* told = nullptr);
// The same for the upload: the base address and the account.
int VxiGetHttpSetting(std::string* base, size_t baseMax, std::string* account, size_t accountMax, int mode);

// The stall limit of mail transfers in seconds (30 unless set; at least 1): connecting, and
// once connected, every wait for a byte.
void VxiSetStallSeconds(int seconds);
int VxiGetStallSeconds();
// The limit of the wait for the reply to the end of a message's data, counted from when the
// server took its last byte (600 unless set; at least 1): a server may check the message
// first. Every other wait keeps the stall limit.
void VxiSetDataReplySeconds(int seconds);
int VxiGetDataReplySeconds();
// A PEM file of the certificate authorities TLS servers are verified against instead of the
// system's bundle (empty, the default: the system's). Peers and host names are verified either
// way; tests trust their own authority through it.
void VxiSetCaFile(const std::string& path);

// Called about ten times a second while a send or receive runs, also while nothing moves, and
// at once when the connection is made: done of total messages (total 0 while not known; a
// message is done once it arrived whole or the server took it, so done equals total while
// the connection closes) and whether a connection to the server stands. True cancels the
// transfer at once: it fails with "Cancelled.", and the whole messages received before it
// stay; a cancel while the connection closes ends only the connection.
using VxiProgress = std::function<bool(int done, int total, bool connected)>;

// SMTP.
struct VxiSmtp;
// A handle for server (as VxiGetSmtpSetting gives it: a host, host:port or an smtp:// or
// smtps:// URL, see vxinet::MailServerUrl, which says why one cannot be used); null for an
// address that cannot be used. The owner window parents any message the library shows.
VxiSmtp* VxiSmtpCreate(const std::string& server, QWidget* owner);
// Registers one message (addresses are comma-separated lists; CP932 texts); false when the
// message cannot be built or an address is not a plain address.
bool VxiSmtpRegisterMsg(VxiSmtp* smtp, const std::string& from, const std::string& to, const std::string& cc,
                        const std::string& bcc, const std::string& subject, const std::string& body,
                        const std::vector<VxiAttachment>& attachments = {});
// The same with the file at attachmentPath (local file-name bytes) attached under its file
// name; false when the file cannot be read.
bool VxiSmtpRegisterMsgEx(VxiSmtp* smtp, const std::string& from, const std::string& to, const std::string& cc,
                          const std::string& bcc, const std::string& subject, const std::string& body,
                          const std::string& attachmentPath);
// Sends the registered messages in order, stopping at the first failure; the number sent. A
// message counts as sent only when the server answered 250 to the end of its DATA.
int VxiSmtpSendMessages(VxiSmtp* smtp);
// Why the last register or send failed: the server's refusal (its reply line), else the
// transfer's error text; empty when nothing failed. Printable ASCII.
std::string VxiSmtpGetLastError(const VxiSmtp* smtp);
void VxiSmtpSetProgress(VxiSmtp* smtp, VxiProgress progress);
void VxiSmtpDestroy(VxiSmtp* smtp);

// POP3 and IMAP receive. server is a host name ("host" or "host:port", plain port with
// STARTTLS) or a pop3://, pop3s://, imap:// or imaps:// address; a plain connection without
// TLS only to loopback. Create gives null for an address vxinet::MailServerUrl refuses or an
// empty account. Account and password are sent as given (UTF-8 from the dialogs). Receive
// fetches every message of the mailbox (POP3 leaves them on the server; IMAP reads the
// folder INBOX) and turns each into a message; false on any failure, the messages fetched
// before it are kept. A LIST answer with fewer entries than STAT's count fails the receive
// before any message ("fewer than n messages listed"). A POP3 message ends at its terminator
// line and an IMAP one at its literal's length: whatever the server writes after it is its next
// output, never part of a mail. IMAP fetches every message in one command, keeps each number
// once and fails naming the messages a FETCH answer left out (an EXPUNGE excuses one) or
// whose literal disagreed with its bytes. A message that arrives cut (the connection ends
// before its end, or far fewer bytes than the POP3 LIST answer's octet count) fails the
// receive there and is not kept; so does a line outside literals or a status line over 1 MB,
// and a POP3 message past twice its count and 1 MB more. Texts are CP932, a character the code
// page cannot hold as its plain form ("?" where none exists), and FoldedChars counts those of
// a message (POP3: of the texts it hands back, not of attachment names, as it takes no
// attachments); an index out of range gives
// empty values. GetLastError: why the
// receive failed (the server's refusal, the transfer's error text or the cut message), empty
// after success; printable ASCII.
struct VxiPop3;
VxiPop3* VxiPop3Create(const std::string& server, const std::string& account, const std::string& password,
                       QWidget* owner);
bool VxiPop3ReceiveMessages(VxiPop3* pop3);
int VxiPop3RetrieveNumMsg(const VxiPop3* pop3);
std::string VxiPop3GetLastError(const VxiPop3* pop3);
// What the user should hear of the messages kept, one line each: a message that ended at its
// terminator with a few bytes fewer than LIST said ("Message 2 had 261 bytes where the list
// said 271."); empty for none.
std::string VxiPop3GetNotice(const VxiPop3* pop3);
std::string VxiPop3RetrieveMsgBody(const VxiPop3* pop3, int index);
int VxiPop3RetrieveMsgBodyLen(const VxiPop3* pop3, int index);
CMailTime VxiPop3RetrieveMsgHeaderDate(const VxiPop3* pop3, int index);
std::string VxiPop3RetrieveMsgHeaderFrom(const VxiPop3* pop3, int index);
std::string VxiPop3RetrieveMsgHeaderTo(const VxiPop3* pop3, int index);
std::string VxiPop3RetrieveMsgHeaderCc(const VxiPop3* pop3, int index);
std::string VxiPop3RetrieveMsgHeaderBcc(const VxiPop3* pop3, int index);
std::string VxiPop3RetrieveMsgHeaderSubject(const VxiPop3* pop3, int index);
void VxiPop3SetProgress(VxiPop3* pop3, VxiProgress progress);
int VxiPop3RetrieveMsgFoldedChars(const VxiPop3* pop3, int index);
void VxiPop3Destroy(VxiPop3* pop3);

struct VxiIMAP;
VxiIMAP* VxiIMAPCreate(const std::string& server, const std::string& account, const std::string& password,
                       QWidget* owner);
bool VxiIMAPReceiveMessages(VxiIMAP* imap);
int VxiIMAPRetrieveNumMsg(const VxiIMAP* imap);
std::string VxiIMAPGetLastError(const VxiIMAP* imap);
std::string VxiIMAPRetrieveMsgBody(const VxiIMAP* imap, int index);
int VxiIMAPRetrieveMsgBodyLen(const VxiIMAP* imap, int index);
CMailTime VxiIMAPRetrieveMsgHeaderDate(const VxiIMAP* imap, int index);
std::string VxiIMAPRetrieveMsgHeaderFrom(const VxiIMAP* imap, int index);
std::string VxiIMAPRetrieveMsgHeaderTo(const VxiIMAP* imap, int index);
std::string VxiIMAPRetrieveMsgHeaderCc(const VxiIMAP* imap, int index);
std::string VxiIMAPRetrieveMsgHeaderBcc(const VxiIMAP* imap, int index);
std::string VxiIMAPRetrieveMsgHeaderSubject(const VxiIMAP* imap, int index);
int VxiIMAPRetrieveMsgFoldedChars(const VxiIMAP* imap, int index);
int VxiIMAPRetrieveMsgAttachmentNum(const VxiIMAP* imap, int index);
std::string VxiIMAPRetrieveMsgAttachmentName(const VxiIMAP* imap, int index, int attachment);
int VxiIMAPRetrieveMsgAttachmentDataSize(const VxiIMAP* imap, int index, int attachment);
std::string VxiIMAPRetrieveMsgAttachmentData(const VxiIMAP* imap, int index, int attachment);
void VxiIMAPSetProgress(VxiIMAP* imap, VxiProgress progress);
void VxiIMAPDestroy(VxiIMAP* imap);

// HTTP upload: one PUT per file to <base>/<name>/<file name>, the account and password as
// basic authentication, the notification address in the header "X-Vx-Notify".
struct VxiHttp;
// Null when base is not an https:// address (http:// only to loopback) or name is not a plain
// name.
VxiHttp* VxiHttpCreate(const std::string& base, const std::string& account, const std::string& name,
                       QWidget* owner);
bool VxiHttpRegisterFileName(VxiHttp* http, const std::string& fullPath, const std::string& fileName);
// Where the server mails the address of the upload (the name is spelt so).
void VxiHttpRegisterNotificatioin(VxiHttp* http, const std::string& address);
// Uploads every registered file in order; true when all arrived (2xx answers).
bool VxiHttpPutFiles(VxiHttp* http);
// Removes the uploaded files: one HTTP DELETE of <base>/<name>/; true on a 2xx answer.
bool VxiHttpDeleteFiles(VxiHttp* http);
void VxiHttpDestroy(VxiHttp* http);
// Shows the upload settings dialog; on OK checks them with one request to the base address
// and stores them when the server accepts (marked certified). True when certified.
bool VxiCertifyHttpServer(QWidget* parent = nullptr);
// Whether the stored upload settings were certified.
bool VxiIsHttpServerCertified();

namespace vxinet {
// A mail server as a user types it: "host", "host:port" (a bare IPv6 address, or "[v6]:port") or
// a URL of the protocol's plain or TLS scheme. True with its URL (the plain scheme added to a
// host); false with why it cannot be used (printable ASCII): empty, a blank or control
// character, another scheme, no host, a port outside 1..65535.
enum class MailProtocol { smtp, pop3, imap };
bool MailServerUrl(MailProtocol protocol, const std::string& typed, std::string& url, std::string& why);
// Whether host (a URL's host part, IPv6 without brackets) is a loopback address.
bool IsLoopbackHost(const std::string& host);
// A plain mail address: ASCII, one "@", non-empty local part and domain, no blanks, control
// characters, commas, angle brackets or quotes.
bool IsPlainAddress(const std::string& address);
// What a user is told for a typed text that is no plain mail address of another kind.
inline constexpr const char* kEnterPlainAddress = "Enter a mail address such as name@example.com.";
// A typed mail address (the sender of the mail server settings, a recipient) as it is stored
// and sent: one plain address, blanks around it dropped. nullopt otherwise, why (optional)
// receiving what to tell the user: the characters that are not ASCII, each named once
// ("ü cannot be used in a mail address."), else kEnterPlainAddress.
std::optional<std::string> TakePlainAddress(const QString& typed, QString* why = nullptr);
// Stored-secret protection with the per-user key (a 0600 file under the config folder).
std::string ProtectSecret(const std::string& clear);
// False when the text was not protected with this user's key or was altered.
bool RevealSecret(const std::string& stored, std::string& clear);

// What the receivers make of server answers (outside bytes: every count comes from the
// text itself). The message numbers of a POP3 LIST answer ("n size" lines, a "." line or a
// line without its end ends it) and of an IMAP SEARCH answer ("* SEARCH n ..." lines), in order, each number once;
// malformed lines are skipped.
std::vector<unsigned> ParsePop3List(const std::string& answer);
std::vector<unsigned> ParseImapSearch(const std::string& answer);
// The POP3 LIST answer's numbers with their octet counts (a count too large for 64 bits is
// the largest value).
struct Pop3ListEntry {
    unsigned number;
    unsigned long long octets;
    bool operator==(const Pop3ListEntry&) const = default;
};
std::vector<Pop3ListEntry> ParsePop3ListEntries(const std::string& answer);
// The message count of a POP3 STAT reply ("+OK n size"); false for any other line.
bool ParsePop3Stat(const std::string& line, unsigned long long& count);
// The length of the literal an IMAP FETCH answer line announces ("* 2 FETCH (BODY[] {1979}");
// false for any other line.
bool ParseImapLiteralLength(const std::string& line, unsigned long long& length);
// A POP3 multi-line answer (after its status line) as it arrives. Take consumes bytes up to
// and with the terminating "." line and gives how many it took: what follows is the server's
// next output, never part of the answer. Text: the lines so far, each with its line end, the
// leading dot of a stuffed line removed (a line cut short last).
class CPop3MultiLine {
public:
    size_t Take(const char* data, size_t size);
    bool Done() const { return m_done; }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
    size_t m_lineStart = 0;  // of the line under way, in m_text
    bool m_done = false;
};
// One IMAP response as it arrives: its lines and the literals they announce ("{n}" ending a
// line). Take consumes bytes up to the response's end (a line end outside any literal) and
// gives how many it took; it takes nothing more once a line outside the literals is longer
// than kLongestLine (TooLong).
class CImapResponse {
public:
    static constexpr size_t kLongestLine = size_t(1) << 20;
    size_t Take(const char* data, size_t size);
    bool Done() const { return m_done; }
    bool TooLong() const { return m_tooLong; }
    // Whether every literal went on with ")" or " " (RFC 3501: the literal is one item of a
    // list or the list's last); anything else means the literal's length and its bytes
    // disagree. Where the step was lost: the text after the literal (empty when in step).
    bool InStep() const { return m_lostAt == std::string::npos; }
    std::string StepLostText() const;
    // The lines without the literals' bytes.
    const std::string& Text() const { return m_text; }
    struct Literal {
        size_t at;  // where in Text it came: right after its announcing line
        std::string bytes;
    };
    const std::vector<Literal>& Literals() const { return m_literals; }
    // Bytes still to come of the literal under way (0 outside one).
    unsigned long long Remaining() const { return m_remaining; }

private:
    std::string m_text;
    std::vector<Literal> m_literals;
    size_t m_lineStart = 0;  // of the line under way, in m_text
    unsigned long long m_remaining = 0;
    size_t m_lostAt = std::string::npos;  // in m_text, after the literal that lost the step
    bool m_afterLiteral = false;  // a literal ended and no text followed yet
    bool m_done = false;
    bool m_tooLong = false;
};
// The message number of an untagged FETCH response ("* 3 FETCH ..."), 0 for any other, and
// the message its BODY[] literal holds (null when it has none).
unsigned ImapFetchNumber(const std::string& text);
const std::string* ImapFetchBody(const CImapResponse& response);
// A server reply line that refuses: SMTP 4xx/5xx, POP3 "-ERR", an IMAP tagged NO or BAD (from
// that word on); empty for any other line.
std::string ServerRefusal(const std::string& line);
} // namespace vxinet
