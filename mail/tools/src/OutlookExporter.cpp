/*
 * Copies the mails of a box into a default Outlook folder the user chooses, and adds their
 * correspondents to the contacts. ExportMails drives it all: dialog, contacts, then one Outlook
 * item per mail with a progress window. Attachments pass through a temporary folder, because
 * Outlook is given a path rather than bytes. Failures are handled close to where they occur, so a
 * lost attachment does not lose its mail, and an error partway leaves the count at the items
 * already saved. Texts are CP932 inside the mails, and file names are turned into UTF-8 for the
 * disk.
 */
#include "mailtools/OutlookExporter.h"

#include "mailtools/SpecCharPicker.h"

#include "mailstore/MailBox.h"
#include "mailstore/MailRecord.h"

#include "vxext/OutlookAutomation.h"
#include "vxext/VxEmailUtil.h"

#include "core/CodePage.h"
#include "core/FileUtil.h"

#include "ui/ControlId.h"
#include "ui/WaitCursor.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

// ---- the folder dialog ----

COutlookExportDlg::COutlookExportDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8("Outlookへエクスポート"));
    SetControlId(this, IDD);
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QString::fromUtf8("エクスポートするフォルダを選んでください"), this);
    auto* frameLayout = new QVBoxLayout(frame);
    const char* labels[3] = {"受信トレイ", "送信トレイ", "送信済みアイテム"};
    const int ids[3] = {IDC_INBOX, IDC_OUTBOX, IDC_SENT};
    // The ids 0 to 2 follow the order of the labels. GetFolder returns the same numbers and
    // ExportMails uses them as an index into kTargetFolders, so the three orders must match.
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        m_pButtons[i] = new QRadioButton(QString::fromUtf8(labels[i]), frame);
        SetControlId(m_pButtons[i], ids[i]);
        group->addButton(m_pButtons[i], i);
        frameLayout->addWidget(m_pButtons[i]);
    }
    m_pButtons[0]->setChecked(true);
    layout->addWidget(frame);
    auto* note = new QLabel(QString::fromUtf8("注意 : エクスポートしたデータの「受信日時」「送信日時」には現在の時間が設定されます。"),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

int COutlookExportDlg::GetFolder() const
{
    // One button is checked from the start and the group is exclusive, so the 0 after the loop is
    // only a fallback for inbox.
    for (int i = 0; i < 3; ++i)
        if (m_pButtons[i]->isChecked())
            return i;
    return 0;
}

// ---- the progress window ----

COutlookExportProgressDlg::COutlookExportProgressDlg(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QString::fromUtf8("Outlookにエクスポート中..."));
    SetControlId(this, IDD);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_pBar = new QProgressBar(this);
    SetControlId(m_pBar, IDC_PROGRESS);
    m_pBar->setTextVisible(false);
    m_pCounter = new QLabel(this);
    SetControlId(m_pCounter, IDC_COUNTER);
    m_pCounter->setAlignment(Qt::AlignCenter);
    // This label is not shown; it only holds the pattern that SetPos reads and fills.
    m_pFormat = new QLabel(QStringLiteral("%d/%d"), this);
    SetControlId(m_pFormat, IDC_FORMAT);
    m_pFormat->hide();
    layout->addWidget(m_pBar);
    layout->addWidget(m_pCounter);
    setMinimumWidth(300);
}

void COutlookExportProgressDlg::SetRange(int total)
{
    m_nTotal = total;
    // A negative total is raised to 0. Qt draws a range of 0 to 0 as a busy bar without a fixed
    // end.
    m_pBar->setRange(0, std::max(total, 0));
}

void COutlookExportProgressDlg::SetPos(int pos)
{
    m_pBar->setValue(pos);
    // The hidden format holds two "%d"; each is filled in turn.
    QString text = m_pFormat->text();
    // With position 3 of 10, the text goes from "%d/%d" to "3/%d" and then "3/10". Digits contain
    // no "%d", so the second search finds the second mark. A pattern with fewer marks ends the
    // loop early.
    for (int value : {pos, m_nTotal}) {
        const qsizetype at = text.indexOf(QStringLiteral("%d"));
        if (at < 0)
            break;
        text.replace(at, 2, QString::number(value));
    }
    m_pCounter->setText(text);
    // The export loop does not return to the event loop between mails, so both widgets are painted
    // immediately instead of being queued.
    m_pCounter->repaint();
    m_pBar->repaint();
}

QString COutlookExportProgressDlg::GetCounterText() const { return m_pCounter->text(); }

// ---- the exporter ----

namespace {

// The items of a default folder of the store; null when anything on the way is missing.
std::unique_ptr<OL8_MAPIFolder> OutlookExportFolder(int folderType)
{
    // Each step depends on the one before, and a null result covers all of them. Callers test only
    // the folder.
    OL8_DApplication app;
    if (!app.CreateDispatch("Outlook.Application"))
        return nullptr;
    const auto ns = app.GetNamespace("MAPI");
    return ns ? ns->GetDefaultFolder(folderType) : nullptr;
}

const std::string* OutlookAddressFields(const CMailRecord& mail, int i)
{
    const CInetMailMsg& m = mail.m_mail;
    // The order is sender, To, Cc, Bcc, and i must be 0 to 3. The pointers refer into the mail
    // record and are good only as long as it is.
    const std::string* fields[4] = {&m.GetFrom(), &m.GetTo(), &m.GetCc(), &m.GetBcc()};
    return fields[i];
}

} // namespace

int COutlookExporter::ExportMails(const CMailBox& box, bool* cancelled, QWidget* owner)
{
    // The flag is optional. It is cleared first so that true means the user cancelled the dialog,
    // not that nothing could be exported.
    if (cancelled)
        *cancelled = false;
    if (box.GetCount() == 0)
        return 0;
    COutlookExportDlg dlg(owner);
    if (mailtools::RunToolDialog(dlg) != QDialog::Accepted) {
        if (cancelled)
            *cancelled = true;
        return 0;
    }
    const int folderType = kTargetFolders[dlg.GetFolder()];

    CWaitCursor wait;
    COutlookExportProgressDlg progress(owner);
    progress.show();
    int saved = 0;
    try {
        // Contacts come before the mails, and a false result does not stop the export.
        SyncContacts(box);
        const auto folder = OutlookExportFolder(folderType);
        const auto items = folder ? folder->GetItems() : nullptr;
        if (!items) {
            progress.close();
            return 0;
        }
        progress.SetRange(box.GetCount());
        for (int i = 0; i < box.GetCount(); ++i) {
            progress.SetPos(i + 1);
            const auto item = items->AddMail(kOlMailItem);
            // A mail for which Outlook gives no item is skipped and not counted, though the
            // progress still moves on.
            if (!item)
                continue;
            FillMailItem(*item, *box.GetAt(i));
            item->Save();
            // Counted only after Save has returned, so an exception in filling or saving leaves
            // this mail out.
            ++saved;
        }
    } catch (const std::exception&) {
        // The items saved before stay in the folder and are counted.
    }
    progress.close();
    return saved;
}

std::string COutlookExporter::JoinAddressParts(const std::string& text)
{
    std::string joined;
    for (const std::string& one : CVxEmailUtil::SplitEmailAddress(text))
        CVxEmailUtil::ConcatEmailAddress(joined, CVxEmailUtil::ParseMailAddress(one).address);
    return joined;
}

bool COutlookExporter::FillMailItem(OL9_MailItem& item, const CMailRecord& mail)
{
    const CInetMailMsg& m = mail.m_mail;
    item.SetSubject(m.GetSubject());
    // The two added line breaks are four characters. AddAttachment relies on that 4 when it works
    // out where attachments go, so the two must change together.
    item.SetBody(m.GetBody() + "\r\n\r\n");
    item.SetMessageClass("IPM.Note");
    // An empty address text leaves its field as it is.
    if (!m.GetFrom().empty())
        item.SetSentOnBehalfOfName(JoinAddressParts(m.GetFrom()));
    if (!m.GetTo().empty())
        item.SetTo(JoinAddressParts(m.GetTo()));
    if (!m.GetCc().empty())
        item.SetCc(JoinAddressParts(m.GetCc()));
    if (!m.GetBcc().empty())
        item.SetBcc(JoinAddressParts(m.GetBcc()));
    if (!m.GetAttachments().empty()) {
        // Made only when there is something to attach, and shared by all attachments of this mail.
        // It must outlive the loop, as each file is written inside it.
        CVxTempFolder folder("~VX");
        // A failed attachment is passed over and the mail keeps the rest. The index still moves
        // on, so later positions do not shift.
        for (size_t i = 0; i < m.GetAttachments().size(); ++i)
            AddAttachment(item, m.GetAttachments()[i], int(i), folder, m.GetBody().size());
    }
    return true;
}

std::string COutlookExporter::SafeAttachmentName(const std::string& nameCp932)
{
    // The last part after any separator; a trail byte 0x5C of a double-byte character is none.
    size_t start = 0;
    for (size_t i = 0; i < nameCp932.size(); i = cp932::NextChar(nameCp932, i))
        if (nameCp932[i] == '/' || nameCp932[i] == '\\')
            start = i + 1;
    std::string base = nameCp932.substr(start);
    // Trailing blanks and dots are removed: "report.txt. " becomes "report.txt". A name made only
    // of them, such as "...", ends up empty and takes the fallback.
    const size_t blank = base.find_last_not_of(" .");
    base = blank == std::string::npos ? std::string() : base.substr(0, blank + 1);
    if (base.empty())
        return "attachment";
    // 160 CP932 bytes stay below 255 bytes of UTF-8.
    const std::string safe = cp932::ToUtf8(vxfs::MakeSafeFileName(cp932::CutBytes(base, 160)));
    return vxfs::IsSafeFileName(safe) ? safe : std::string("attachment");
}

bool COutlookExporter::AddAttachment(OL9_MailItem& item, const CInetMailAttachment& attachment, int index,
                                     const CVxTempFolder& folder, size_t bodyLength)
{
    if (!folder.IsValid())
        return false;
    const std::string path = vxfs::JoinSafe(folder.GetPath(), SafeAttachmentName(attachment.name));
    // O_EXCL makes the open fail if the name exists already, even as a symbolic link, and 0600
    // keeps the file to its owner. Two attachments with the same name still work, because each
    // file is removed before the next is written.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    bool ok = true;
    // write may take fewer bytes than asked, so the loop continues from where it stopped. An
    // interrupted call is repeated, and any other failure ends it. Empty data skips the loop and
    // leaves an empty file to attach.
    while (ok && done < attachment.data.size()) {
        const ssize_t n = ::write(fd, attachment.data.data() + done, attachment.data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? size_t(n) : 0;
    }
    // close stands first in the test so that it runs even after a failed write. The file is thus
    // complete and closed before Outlook is given its path.
    ok = ::close(fd) == 0 && ok;
    if (ok) {
        try {
            // The position counts from 1 and lies behind the body and its four added characters. A
            // body of 100 bytes puts attachment 0 at 105 and attachment 1 at 106.
            item.GetAttachments().Add(path, kOlByValue, long(bodyLength + 4 + size_t(index) + 1), attachment.name);
        } catch (const COutlookAutomationError&) {
            ok = false;
        }
    }
    // The file lives only while its attachment is added.
    ::unlink(path.c_str());
    return ok;
}

// Gathers name and address pairs mail by mail, and within a mail from sender to Bcc. Entries
// without an address are left out. Repeats are removed from the end, so the first occurrence stays
// and erasing does not shift entries still to be checked: A, B, A becomes A, B.
std::vector<CCorrespondent> COutlookExporter::CollectCorrespondents(const CMailBox& box)
{
    std::vector<CCorrespondent> list;
    for (int m = 0; m < box.GetCount(); ++m)
        for (int f = 0; f < 4; ++f)
            for (const std::string& one : CVxEmailUtil::SplitEmailAddress(*OutlookAddressFields(*box.GetAt(m), f))) {
                const CVxEmailUtil::ParsedAddress parsed = CVxEmailUtil::ParseMailAddress(one);
                if (!parsed.address.empty())
                    list.push_back({parsed.address, parsed.name});
            }
    // From the last down to the second: a correspondent an earlier one repeats goes.
    for (size_t n = list.size(); n-- > 1;)
        if (std::find(list.begin(), list.begin() + std::ptrdiff_t(n), list[n]) != list.begin() + std::ptrdiff_t(n))
            list.erase(list.begin() + std::ptrdiff_t(n));
    return list;
}

bool COutlookExporter::SyncContacts(const CMailBox& box)
{
    std::vector<CCorrespondent> list = CollectCorrespondents(box);
    const auto folder = OutlookExportFolder(kOlFolderContacts);
    const auto items = folder ? folder->GetContactItems() : nullptr;
    if (!items)
        return false;
    // Outlook collections count from 1, hence the start and the inclusive end.
    for (long i = 1; i <= items->GetCount(); ++i) {
        const auto contact = items->Item(i);
        // A contact that cannot be read ends the work before anything is added, since it might be
        // one of those in the list.
        if (!contact)
            return false;
        const CCorrespondent known{contact->GetEmail1Address(), contact->GetFullName()};
        // The list has no repeats, so one match is all there can be. The base of a reverse
        // iterator lies one past its element, and stepping once further first makes erase hit the
        // match itself.
        const auto last = std::find(list.rbegin(), list.rend(), known);
        if (last != list.rend())
            list.erase(std::next(last).base());
    }
    // What is left in the list is new to Outlook. Contacts saved before a failure stay there, and
    // the next run finds them among the known ones.
    try {
        for (const CCorrespondent& c : list) {
            const auto contact = items->Add(kOlContactItem);
            if (!contact)
                return false;
            contact->SetFullName(c.m_strName);
            contact->SetEmail1Address(c.m_strAddress);
            contact->Save();
        }
    } catch (const COutlookAutomationError&) {
        return false;
    }
    return true;
}
