// The main window's internet commands: sending the selected mails by SMTP, the SMTP settings
// and receiving into Inbox from a POP3 server, or from the carrier's IMAP server over its
// dial-up service.
#include "mailwindow/MailMainDlg.h"

#include "core/CodePage.h"
#include "core/StringTable.h"
#include "inet/VxInet.h"
#include "mailstore/MailBox.h"
#include "mailstore/MailListCtrl.h"
#include "mailstore/MailPhone.h"
#include "mailstore/MailRecord.h"
#include "mailstore/MailStoreStrings.h"
#include "mailstore/ProgressDlg.h"
#include "mailtools/AddressBook.h"
#include "mailtools/AuNetRas.h"
#include "mailtools/InetSettingDlg.h"
#include "ui/Cp932Text.h"
#include "ui/MessageBox.h"
#include "ui/QtText.h"
#include "vxext/PhoneSpecList.h"
#include "vxext/SpecChar.h"
#include "vxext/VxStrUtil.h"
#include "ui/WaitCursor.h"

#include <QtWidgets/QApplication>

#include <algorithm>
#include <memory>
#include <optional>

namespace {
using InetCmdDlg = CMailMainDlg;

// Messages of a send or receive that fell short.
constexpr unsigned kIdsInetSendFailed = 15180;
constexpr unsigned kIdsInetReceiveFailed = 15181;
// The progress box of a transfer: its titles and steps.
constexpr unsigned kIdsInetConnecting = 15182;
constexpr unsigned kIdsInetReceiving = 15183;
constexpr unsigned kIdsInetSending = 15184;
constexpr unsigned kIdsInetReceiveTitle = 15185;
constexpr unsigned kIdsInetSendTitle = 15186;
constexpr unsigned kIdsInetConnected = 15187;

// The string id's text with its "%d"s replaced by the counts in order and "%s" by the server's
// answer.
std::string InetFailureText(unsigned id, std::vector<int> counts, const std::string& answer)
{
    std::string text = CStringTable::Current().Get(id);
    // Each count replaces the first "%d" still left in the text, so {2, 5} turns "%d of %d" into
    // "2 of 5"; a count that finds no placeholder is dropped.
    for (int n : counts)
        if (const size_t at = text.find("%d"); at != std::string::npos)
            text.replace(at, 2, std::to_string(n));
    // The answer goes in last, so a "%d" inside the server's own words is not taken for the place
    // of a count.
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, answer);
    return text;
}

// The progress box over the window while a send or receive runs, until its connection is
// closed: the window repaints behind it, its text follows the library's connection and counts
// and its Cancel ends the transfer.
class CInetProgressBox {
public:
    // The box opens with the connecting text before the transfer starts; from then on its text
    // changes through the function that Hook() returns.
    CInetProgressBox(QWidget* parent, unsigned titleId, unsigned stepId) : m_dlg(parent), m_stepId(stepId)
    {
        m_dlg.setWindowTitle(QString::fromStdString(CStringTable::Current().Get(titleId)));
        m_dlg.Create(0, parent);
        m_dlg.SetPos(0, CStringTable::Current().Get(kIdsInetConnecting).c_str());
    }
    // Leaving the scope closes the box, after a failed transfer too. The callers therefore hold it
    // in an inner block that ends before they show their result message.
    ~CInetProgressBox() { m_dlg.DestroyWindow(); }
    // The function from Hook() points at this very object, so a copy would not receive the
    // library's reports.
    CInetProgressBox(const CInetProgressBox&) = delete;
    CInetProgressBox& operator=(const CInetProgressBox&) = delete;

    VxiProgress Hook()
    {
        // The returned function keeps a bare pointer to this box, so the box must live for as long
        // as the library may call it.
        return [this](int done, int total, bool connected) {
            // A report with unchanged values skips the redraw but still reaches PumpMessages
            // below. With 1 of 4 mails done the bar stands at 25 percent and the text names mail 2
            // of 4.
            if (done != m_done || total != m_total || connected != m_connected) {
                m_done = done;
                m_total = total;
                m_connected = connected;
                // Connecting, then the step under way; once all are done the last text stays
                // while the connection closes.
                if (!connected)
                    m_dlg.SetPos(total > 0 ? done * 100 / total : 0,
                                 CStringTable::Current().Get(kIdsInetConnecting).c_str());
                else if (total <= 0)
                    m_dlg.SetPos(0, CStringTable::Current().Get(kIdsInetConnected).c_str());
                else if (done < total)
                    m_dlg.SetPos(done * 100 / total, InetFailureText(m_stepId, {done + 1, total}, {}).c_str());
                else
                    m_dlg.SetPos(100);
            }
            // Messages are pumped on every report because the transfer runs on inside the command;
            // the result tells the library whether to go on.
            return m_dlg.PumpMessages();
        };
    }

private:
    CProgressDlg m_dlg;
    unsigned m_stepId;
    // No real count is -1, so the first report differs from the stored values and is drawn.
    int m_done = -1;
    int m_total = 0;
    bool m_connected = false;
};

// Why the library refused server; a server it takes but still refused leaves the account.
std::string UnusableServer(vxinet::MailProtocol protocol, const std::string& server)
{
    // The URL itself is not needed here: the call is repeated only for its verdict, because a
    // failed create returns a null handle that cannot be asked for an error.
    std::string url, why;
    return vxinet::MailServerUrl(protocol, server, url, why) ? std::string("No account is given.") : why;
}

// A received mail as the notice of folded characters names it: sender and subject as stored.
QString ReceivedMailName(const std::string& from, const std::string& subject)
{
    return Cp932ToQString(from) + QStringLiteral(", \"") + Cp932ToQString(subject) + QLatin1Char('"');
}

// The receive's one message: why it stopped (failureText, empty after success), then what was
// folded; nothing when both are empty.
void ShowReceiveResult(const std::string& failureText, const vxtext::FoldNotice& notice, bool failed, QWidget* parent)
{
    // Without folded characters the text goes out as it is; otherwise it is converted from CP932
    // so that it can be joined with the notice's Qt text.
    if (notice.Empty()) {
        if (!failureText.empty())
            VxMessageBox(failureText, MB_OK | (failed ? MB_ICONEXCLAMATION : MB_ICONINFORMATION), parent);
        return;
    }
    QString text = Cp932ToQString(failureText);
    if (!text.isEmpty())
        text += QStringLiteral("\n\n");
    VxMessageBoxQt(text + notice.Text(), MB_OK | (failed ? MB_ICONEXCLAMATION : MB_ICONINFORMATION), parent);
}

} // namespace

namespace mailwindow {

// Cuts body into consecutive parts of at most limit bytes: 250 single-byte characters with a limit
// of 100 give parts of 100, 100 and 50. The position advances by the size of each part, so
// StrCpyMax must return an unchanged start of the text it is given. An empty body gives no parts.
std::vector<std::string> SplitMailBody(const std::string& body, size_t limit)
{
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos < body.size()) {
        std::string part = CVxStrUtil::StrCpyMax(body.substr(pos), limit);
        // A limit below one double-byte character still takes that character whole.
        if (part.empty())
            part = CVxStrUtil::StrCpyMax(body.substr(pos), 2);
        // When even two bytes yield nothing, one raw byte is taken. Each turn thus consumes at
        // least one byte, without which the loop would not end.
        if (part.empty())
            part = body.substr(pos, 1);
        pos += part.size();
        parts.push_back(std::move(part));
    }
    return parts;
}

void AddInternetStrings(CStringTable& t)
{
    t.Add(InetCmdDlg::IDS_TOO_LONG_FOR_PHONE,
          "The message contains more characters than the repcipient's mobile phone can receive.\n"
          "Please delete some characters and try sending again.");
    t.Add(InetCmdDlg::IDS_PICTOGRAPHS_CONVERTED,
          "The message contains pictographs that only JPhone phones show.\n"
          "They will be sent as '='. Send anyway?");
    t.Add(InetCmdDlg::IDS_NO_CARRIER_MAIL, "The selected phone cannot use the carrier's mail server.");
    t.Add(InetCmdDlg::IDS_DIALUP_NOT_PREPARED, "The dial-up connection to the carrier could not be prepared.");
    t.Add(InetCmdDlg::IDS_CARRIER_MAILS_RECEIVED, "Received %d mail(s) from the carrier's mail server.");
    // InetFailureText fills the placeholders by position, so a changed wording must keep this
    // order: mails sent, mails to send, then the server's answer.
    t.Add(kIdsInetSendFailed, "Sending stopped: %d of %d mail(s) were sent.\n\n%s");
    t.Add(kIdsInetReceiveFailed, "Receiving stopped: %d mail(s) were received.\n\n%s");
    t.Add(kIdsInetConnecting, "Connecting to the server...");
    // The first number is the mail under way, not the number done, as Hook() passes done + 1.
    t.Add(kIdsInetReceiving, "Receiving mail %d of %d...");
    t.Add(kIdsInetSending, "Sending mail %d of %d...");
    t.Add(kIdsInetReceiveTitle, "Receiving Mail");
    t.Add(kIdsInetSendTitle, "Sending Mail");
    t.Add(kIdsInetConnected, "Connected. Waiting for the server...");
    mailtools::AddDialUpStrings(t);
}

} // namespace mailwindow

// Ties the command ids to their handlers. The handlers' results are dropped here because each
// handler shows its own failure message.
void InetCmdDlg::RegisterInternetCommands()
{
    Command(ID_SEND_INET, [this] { (void)OnSendInternet(); });
    // No buffers are passed, so the settings are not handed back here; OnSendInternet asks for
    // them itself, with 0 as the last argument.
    Command(ID_INET_SETTING, [] { (void)VxiGetSmtpSetting(nullptr, 0, nullptr, 0, 1); });
    Command(ID_POP3_RECEIVE, [this] { (void)OnPop3Receive(); });
    Command(ID_IMAP_RECEIVE, [this] { (void)OnImapReceive(); });
}

// Sends the selected mails in a fixed order of steps: settings, length question, splitting,
// pictograph question, registering with the library, sending, and marking what went out. Splitting
// changes the rows and the selection, so the selection is read again after it. The result is true
// only when every row was registered and sent.
bool InetCmdDlg::OnSendInternet()
{
    std::string server, sender;
    if (!VxiGetSmtpSetting(&server, 255, &sender, 256, 0))
        return false;
    CMailListCtrl* list = m_pCurList;
    if (!list)
        return false;
    const CStringTable& strings = CStringTable::Current();
    // The address book comes with the window's start; before it no mail has a limit.
    auto limitOf = [this](const CMailRecord& rec) { return m_pBook ? rec.GetReceivableLimit(*m_pBook) : -1; };

    // Length check: one Yes covers every mail.
    for (int row : list->GetSelectedItems()) {
        const CMailRecord* rec = list->GetRecord(row);
        // Without an address book the limit is -1, and the tests for a limit above 0 let such a
        // mail pass at its full length.
        const int limit = limitOf(*rec);
        // The body is measured in bytes, and one that exactly fills the limit passes: with a limit
        // of 100, 100 bytes are fine and 101 bring the question.
        if (limit > 0 && size_t(limit) < rec->m_mail.GetBody().size()) {
            if (VxMessageBox(strings.Get(IDS_TOO_LONG_FOR_PHONE), MB_YESNO | MB_ICONEXCLAMATION, this) != IDYES)
                return false;
            break;
        }
    }

    // Long mails become parts directly after their row, the long row removed.
    const std::vector<int> selected = list->GetSelectedItems();
    // Works from the bottom row up, because adding and deleting rows shifts those below. With rows
    // 2 and 5 selected, splitting 5 first leaves 2 pointing at its own mail.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        const int row = *it;
        const CMailRecord* rec = list->GetRecord(row);
        const int limit = limitOf(*rec);
        if (limit <= 0 || rec->m_mail.GetBody().size() <= size_t(limit))
            continue;
        const std::vector<std::string> parts = mailwindow::SplitMailBody(rec->m_mail.GetBody(), size_t(limit));
        for (size_t k = 0; k < parts.size(); ++k) {
            // A part starts as a copy of the whole record, so the recipients and the other fields
            // carry over and only body and subject are replaced.
            auto part = std::make_unique<CMailRecord>(*rec);
            part->m_mail.SetBody(parts[k]);
            // The parts are numbered from 1 directly behind the subject: "Hello" becomes "Hello1",
            // "Hello2" and so on.
            part->m_mail.SetSubject(rec->m_mail.GetSubject() + std::to_string(k + 1));
            // Each part goes in at the same place and pushes the earlier ones down, so three parts
            // stand as 3, 2, 1 from the top.
            list->AddRecord(row + 1, std::move(part));
            // Only selected rows are sent, so each part has to join the selection in place of the
            // long mail.
            ListSelectItem(*list, row + 1, true);
        }
        // The long row goes last, since rec points at its record and the loop above reads the
        // subject from it. Its index still holds because the parts were added below it.
        list->DeleteRow(row);
    }

    // Pictographs of set 3: one Yes converts this and every later such mail.
    const std::vector<int> rows = list->GetSelectedItems();
    const CSpecChar set3(CSpecChar::JPhone);
    bool convert = false;
    for (int row : rows) {
        CMailRecord* rec = list->GetRecord(row);
        if (rec->m_nPictSet != CSpecChar::JPhone)
            continue;
        // Once convert is set, the search and the question are skipped. Mails passed before the
        // question held no such pictographs and need no conversion.
        if (!convert && (set3.HasSpecChar(rec->m_mail.GetSubject()) || set3.HasSpecChar(rec->m_mail.GetBody()))) {
            if (VxMessageBox(strings.Get(IDS_PICTOGRAPHS_CONVERTED), MB_YESNO | MB_ICONQUESTION, this) != IDYES)
                return false;
            convert = true;
        }
        if (convert) {
            rec->m_mail.SetSubject(set3.TransSpecialChar(rec->m_mail.GetSubject()));
            rec->m_mail.SetBody(set3.TransSpecialChar(rec->m_mail.GetBody()));
        }
    }

    VxiSmtp* smtp = VxiSmtpCreate(server, this);
    if (!smtp) {
        // Nothing has been registered yet, so the message counts 0 sent, and there is no handle to
        // ask for the reason.
        VxMessageBox(InetFailureText(kIdsInetSendFailed, {0, int(rows.size())},
                                     UnusableServer(vxinet::MailProtocol::smtp, server)),
                     MB_OK | MB_ICONEXCLAMATION, this);
        return false;
    }
    std::vector<int> registered;
    for (int row : rows) {
        CMailRecord* rec = list->GetRecord(row);
        // The stored record takes the configured sender too, so it agrees with the address
        // registered below.
        rec->m_mail.SetFrom(sender);
        std::vector<VxiAttachment> attachments;
        for (const CInetMailAttachment& a : rec->m_mail.GetAttachments())
            attachments.push_back({a.name, a.data});
        const CInetMailMsg& m = rec->m_mail;
        // A mail that cannot be registered ends the list, so the count sent still names
        // the first rows.
        if (!VxiSmtpRegisterMsg(smtp, sender, m.GetTo(), m.GetCc(), m.GetBcc(), m.GetSubject(), m.GetBody(),
                                attachments))
            break;
        // Keeps the row of each registered mail in the library's order, which lets the count sent
        // be traced back to rows.
        registered.push_back(row);
    }
    int sent = 0;
    {
        CInetProgressBox progress(this, kIdsInetSendTitle, kIdsInetSending);
        VxiSmtpSetProgress(smtp, progress.Hook());
        sent = VxiSmtpSendMessages(smtp);
    }
    // The count sent covers the first registered mails. With rows 1, 4 and 6 registered and 2
    // sent, rows 1 and 4 are marked and 6 stays as it was.
    for (int i = 0; i < sent && size_t(i) < registered.size(); ++i) {
        CMailRecord* rec = list->GetRecord(registered[size_t(i)]);
        rec->m_nOrigin = 1;
        rec->SetSent(true);
        rec->m_nKind = CMailRecord::kindInternet;
        rec->m_mail.SetDate(CMailTime::GetCurrentTime());
        list->RefreshRow(registered[size_t(i)]);
    }
    // The error text is fetched while the handle still exists; VxiSmtpDestroy ends it.
    const std::string answer = VxiSmtpGetLastError(smtp);
    VxiSmtpDestroy(smtp);
    RefreshCommandStates();
    // Both halves are needed: with 5 rows, 4 registered and 4 sent, the second test holds but the
    // first fails, and the message reads 4 of 5.
    const bool all = registered.size() == rows.size() && size_t(sent) == registered.size();
    if (!all)
        VxMessageBox(InetFailureText(kIdsInetSendFailed, {sent, int(rows.size())}, answer),
                     MB_OK | MB_ICONEXCLAMATION, this);
    return all;
}

// Asks for the account, receives all mails into the library's handle and then copies them from
// there into Inbox. The copying does not depend on success, so mails that came before a failure
// are kept and counted in the message.
bool InetCmdDlg::OnPop3Receive()
{
    CInetSettingDlg dlg(this);
    if (RunDialog(dlg) != QDialog::Accepted)
        return false;
    // The dialog's server name is CP932 and is converted to UTF-8 for the library; account and
    // password are passed on as they are.
    const std::string server = cp932::ToUtf8(dlg.m_strServer);
    VxiPop3* pop3 = VxiPop3Create(server, dlg.m_strAccount, dlg.m_strPassword, this);
    if (!pop3) {
        VxMessageBox(InetFailureText(kIdsInetReceiveFailed, {0}, UnusableServer(vxinet::MailProtocol::pop3, server)),
                     MB_OK | MB_ICONEXCLAMATION, this);
        return false;
    }
    bool received = false;
    {
        CInetProgressBox progress(this, kIdsInetReceiveTitle, kIdsInetReceiving);
        VxiPop3SetProgress(pop3, progress.Hook());
        received = VxiPop3ReceiveMessages(pop3);
    }
    const int count = VxiPop3RetrieveNumMsg(pop3);
    // The received mails are tagged with the pictograph set of the current phone, or 0 when there
    // is none.
    const int pictSet = m_pPhone ? m_pPhone->GetPictographType() : 0;
    vxtext::FoldNotice notice;
    for (int i = 0; i < count; ++i) {
        notice.Add(ReceivedMailName(VxiPop3RetrieveMsgHeaderFrom(pop3, i), VxiPop3RetrieveMsgHeaderSubject(pop3, i)),
                   VxiPop3RetrieveMsgFoldedChars(pop3, i));
        std::string body = VxiPop3RetrieveMsgBody(pop3, i);
        // The body is only ever shortened: 120 bytes with a reported length of 100 keep 100, while
        // a longer length changes nothing. A negative length counts as 0 and leaves the body
        // empty.
        body.resize(std::min(body.size(), size_t(std::max(0, VxiPop3RetrieveMsgBodyLen(pop3, i)))));
        // Each mail goes in at the top, so the last one retrieved ends up first in the list.
        m_pInbox->AddRecord(0, std::make_unique<CMailRecord>(
                                   VxiPop3RetrieveMsgHeaderFrom(pop3, i), VxiPop3RetrieveMsgHeaderTo(pop3, i),
                                   VxiPop3RetrieveMsgHeaderCc(pop3, i), VxiPop3RetrieveMsgHeaderBcc(pop3, i),
                                   VxiPop3RetrieveMsgHeaderSubject(pop3, i), std::move(body),
                                   VxiPop3RetrieveMsgHeaderDate(pop3, i), 0, CMailRecord::kindInternet, 1, 0, 0,
                                   pictSet));
    }
    const std::string answer = VxiPop3GetLastError(pop3);
    // Mails kept whose size differed from the server's list are told, after a failure too.
    const std::string told = VxiPop3GetNotice(pop3);
    VxiPop3Destroy(pop3);
    // Empty after a success, so that a notice from the library then stands alone without a blank
    // line before it.
    std::string result = received ? std::string() : InetFailureText(kIdsInetReceiveFailed, {count}, answer);
    if (!told.empty())
        result += (result.empty() ? "" : "\n\n") + told;
    ShowReceiveResult(result, notice, !received, this);
    return received;
}

// Checks the phone, prepares the dial-up entry, asks for the account, dials, receives and hangs up
// before the mails are taken over. From Connect on, each way out has to pass through HangUp, or a
// line dialled here would stay open.
bool InetCmdDlg::OnImapReceive()
{
    const CStringTable& strings = CStringTable::Current();
    // Filled only after the phone has passed its check, and declared out here because dialling
    // happens after the wait cursor's block has ended.
    std::optional<CAuNetRas> ras;
    {
        CWaitCursor wait;
        const CPhoneSpecList specs(nullptr, 0);
        // Without a phone the id searched for is 0; a phone that is not found and one without
        // carrier mail are refused alike.
        const CPhoneSpec* spec = specs.FindPhoneSpec(m_pPhone ? m_pPhone->GetPhoneId() : 0);
        if (!spec || spec->carrierMail == 0) {
            VxMessageBox(strings.Get(IDS_NO_CARRIER_MAIL), MB_OK | MB_ICONEXCLAMATION, this);
            return false;
        }
        ras.emplace(CAuNetRas::FromProfile(*m_pProfile));
        // Preparing the entry comes before the account dialog, so nobody types in an account for a
        // connection that cannot be set up.
        if (!ras->PrepareEntry()) {
            VxMessageBox(strings.Get(IDS_DIALUP_NOT_PREPARED), MB_OK | MB_ICONEXCLAMATION, this);
            return false;
        }
    }
    CInetSettingImapDlg dlg(this);
    if (RunDialog(dlg) != QDialog::Accepted)
        return false;
    // Only a connection dialled here is hung up; one that stood before stays.
    const CMyRas::HRasConn conn = ras->Connect();
    if (!ras->ReportError()) {
        CMyRas::HangUp(conn);
        return false;
    }
    const std::string server = cp932::ToUtf8(dlg.m_strServer);
    VxiIMAP* imap = VxiIMAPCreate(server, dlg.m_strAccount, dlg.m_strPassword, this);
    if (!imap) {
        // Hangs up before the message, so the line does not stay open while the box waits for an
        // answer.
        CMyRas::HangUp(conn);
        VxMessageBox(InetFailureText(kIdsInetReceiveFailed, {0}, UnusableServer(vxinet::MailProtocol::imap, server)),
                     MB_OK | MB_ICONEXCLAMATION, this);
        return false;
    }
    bool received = false;
    {
        CInetProgressBox progress(this, kIdsInetReceiveTitle, kIdsInetReceiving);
        VxiIMAPSetProgress(imap, progress.Hook());
        received = VxiIMAPReceiveMessages(imap);
    }
    // The line is dropped as soon as the receive returns; the calls below read from the handle
    // without it.
    CMyRas::HangUp(conn);

    // The mails are gathered here first and reach Inbox in one step through MergeBox.
    CMailBox box;
    vxtext::FoldNotice notice;
    const int count = VxiIMAPRetrieveNumMsg(imap);
    for (int i = 0; i < count; ++i) {
        notice.Add(ReceivedMailName(VxiIMAPRetrieveMsgHeaderFrom(imap, i), VxiIMAPRetrieveMsgHeaderSubject(imap, i)),
                   VxiIMAPRetrieveMsgFoldedChars(imap, i));
        std::string body = VxiIMAPRetrieveMsgBody(imap, i);
        body.resize(std::min(body.size(), size_t(std::max(0, VxiIMAPRetrieveMsgBodyLen(imap, i)))));
        // The pictograph set is fixed to Au here, unlike the POP3 receive, which takes it from the
        // current phone.
        auto rec = std::make_unique<CMailRecord>(
            VxiIMAPRetrieveMsgHeaderFrom(imap, i), VxiIMAPRetrieveMsgHeaderTo(imap, i),
            VxiIMAPRetrieveMsgHeaderCc(imap, i), VxiIMAPRetrieveMsgHeaderBcc(imap, i),
            VxiIMAPRetrieveMsgHeaderSubject(imap, i), std::move(body), VxiIMAPRetrieveMsgHeaderDate(imap, i), 0,
            CMailRecord::kindInternet, 1, 0, 0, CSpecChar::Au);
        const int attachments = VxiIMAPRetrieveMsgAttachmentNum(imap, i);
        for (int j = 0; j < attachments; ++j) {
            std::string name = VxiIMAPRetrieveMsgAttachmentName(imap, i, j);
            std::string data = VxiIMAPRetrieveMsgAttachmentData(imap, i, j);
            const int size = VxiIMAPRetrieveMsgAttachmentDataSize(imap, i, j);
            // An attachment lacking a name, data or a positive size is left out; the mail itself
            // is still taken.
            if (name.empty() || data.empty() || size <= 0)
                continue;
            data.resize(std::min(data.size(), size_t(size)));
            rec->m_mail.AddAttachment(std::move(name), std::move(data));
        }
        rec->NormalizeAddresses();
        box.Add(std::move(rec));
    }
    const std::string answer = VxiIMAPGetLastError(imap);
    VxiIMAPDestroy(imap);
    // Runs after a failed receive as well, so the mails that did arrive are not lost.
    MergeBox(box, *m_pInbox);
    RefreshCommandStates();
    // The view changes to Inbox only when something came in.
    if (count > 0)
        SelectFolder(strings.Get(mailstore::IDS_FOLDER_INBOX));
    // One message: the count received, or why the receive stopped and how many came first.
    if (!received)
        ShowReceiveResult(InetFailureText(kIdsInetReceiveFailed, {count}, answer), notice, true, this);
    else if (count > 0)
        ShowReceiveResult(InetFailureText(IDS_CARRIER_MAILS_RECEIVED, {count}, {}), notice, false, this);
    // A successful receive that brought no mail gets here without any message.
    return received;
}
