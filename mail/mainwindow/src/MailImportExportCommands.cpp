// The main window's imports and exports, the support page and the nuisance-mail guide.
#include "mailwindow/MailMainDlg.h"

#include "mailwindow/DetailMailModes.h"
#include "mailwindow/MailImportExport.h"

#include "core/CodePage.h"
#include "core/FileError.h"
#include "core/FileUtil.h"
#include "core/IniFile.h"
#include "core/Profile.h"
#include "core/StringTable.h"
#include "mailstore/FolderTree.h"
#include "mailstore/MailListCtrl.h"
#include "mailstore/MailStoreStrings.h"
#include "mailtools/ExportFileDialog.h"
#include "mailtools/ImportStrings.h"
#include "mailtools/MorvanImport.h"
#include "mailtools/NuisanceMail.h"
#include "mailtools/OldMailImport.h"
#include "ui/Cp932Text.h"
#include "ui/MessageBox.h"
#include "ui/VxUtil.h"
#include "vxext/LumettaReader.h"
#include "vxext/MyFileDialog.h"
#include "vxext/VxStrUtil.h"
#include "ui/WaitCursor.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using IoDlg = CMailMainDlg;

// Any one of these is enough for HasPredecessorFiles to report a find. The list serves detection
// only; the import itself is left to each list's Reload.
constexpr const char* kPredecessorFiles[] = {"morvan.zml", "morvan.msg", "morvan_outbox.zml", "morvan_inbox.zml"};
constexpr const char* kProductIni = "Velantrix.ini";
constexpr const char* kProductSection = "VELANTRIX";
// Why a mail could not be saved as an e-mail file when no system call failed.
constexpr const char* kNoMimeText = "the mail could not be put in MIME form";

bool HasPredecessorFiles(const std::string& folder)
{
    // With an error code the check does not throw: a file that cannot be examined simply counts as
    // absent.
    std::error_code ec;
    for (const char* name : kPredecessorFiles)
        if (fs::is_regular_file(fs::path(folder) / name, ec))
            return true;
    return false;
}

// A value of the program folder's "Velantrix.ini"; def when the file cannot be read.
std::string ProductIniValue(const char* key, const std::string& def)
{
    const std::string path = vxfs::ProgramFolder() + "/" + kProductIni;
    CIniFile ini;
    if (!vxfs::FileExists(path) || !ini.Load(path))
        return def;
    return ini.GetString(kProductSection, key, def);
}

// Appends the CSV rows of list (the header first when nothing was written yet).
bool WriteCsvRows(std::FILE* fp, CMailListCtrl& list, char separator, bool& headerWritten)
{
    // Each line is flushed as it is written, so a full disk is noticed at the row that failed,
    // with errno still set by that call.
    auto put = [fp](const std::string& line) {
        const std::string bytes = line + "\r\n";
        return std::fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size() && std::fflush(fp) == 0;
    };
    // The flag belongs to the caller and lasts across calls, so an export of many folders gets a
    // single header. It is set only after the header was written. An empty list still produces the
    // header line.
    if (!headerWritten) {
        if (!put(mailwindow::CsvHeaderLine(separator)))
            return false;
        headerWritten = true;
    }
    for (int row = 0; row < list.GetItemCount(); ++row)
        if (!put(mailwindow::CsvRowLine(*list.GetRecord(row), separator)))
            return false;
    return true;
}

} // namespace

// Ties the menu commands to their handlers. The CSV and text exports are each reachable through
// two ids that share one handler, so a change there affects both entries.
void IoDlg::RegisterImportExportCommands()
{
    Command(ID_EXPORT_CSV, [this] { OnExportCsv(); });
    Command(ID_EXPORT, [this] { OnExportCsv(); });
    Command(ID_EXPORT_TEXT, [this] { OnExportText(); });
    Command(ID_SAVE_AS_TEXT, [this] { OnExportText(); });
    Command(ID_EXPORT_EMAIL, [this] { OnExportEmail(); });
    Command(ID_EXPORT_ARCHIVE, [this] { OnExportArchive(); });
    Command(ID_IMPORT_EMAIL, [this] { OnImportEmail(); });
    Command(ID_IMPORT_PREDECESSOR, [this] { OnImportPredecessor(); });
    Command(ID_IMPORT_LUMETTA, [this] { OnImportLumetta(); });
    Command(ID_IMPORT_OLD, [this] { OnImportOld(); });
    Command(ID_IMPORT_OLD_FOLDER, [this] { OnImportPredecessorFolder(); });
    Command(ID_ONLINE_SUPPORT, [this] { OnOnlineSupport(); });
    Command(ID_NUISANCE_GUIDE, [this] {
        // Read each time the command runs, not at registration, so an edited ini file takes effect
        // without a restart.
        const std::string guide = ProductIniValue("NUISANCEGUIDE", mailtools::kDefaultNuisanceGuide);
        mailtools::RunNuisanceMailCommand(this, *m_pProfile, guide, [this] {
            // The outbox folder is selected first, so the main window shows the same list that the
            // message window is then opened on.
            SelectFolder(CStringTable::Current().Get(mailstore::IDS_FOLDER_OUTBOX));
            RunMessageWindow(mailwindow::kModeAddressChange, m_pOutbox);
        });
    });
}

// Exports either the current list or, for a nonzero m_nTarget, the folders of the tree one after
// another into the same file. The variable ok carries the first failure through each stage and
// decides which message ends the command.
void IoDlg::OnExportCsv()
{
    CExportFileDialog dlg = mailtools::MakeCsvExportDialog(this, m_pProfile);
    if (dlg.DoModal() != IDOK)
        return;
    CWaitCursor wait;
    const char separator = dlg.m_nStyle != 0 ? '\t' : ',';
    // Written in place: rows written before a failure stay in the file.
    std::FILE* fp = std::fopen(dlg.GetPathName().c_str(), "wb");
    // Taken at once, before another call can change errno. Zero means that no system error is
    // known yet.
    int osError = fp ? 0 : errno;  // the first failing call's
    bool ok = fp != nullptr;
    bool headerWritten = false;
    // An exception has to be caught here because the stream is a plain FILE pointer: leaving the
    // function early would skip the fclose below.
    try {
        if (ok && dlg.m_nTarget != 0) {
            for (int i = 0; ok && i < m_pTree->TreeGetCount(); ++i) {
                const std::string name = m_pTree->TreeGetItemText(i);
                // A folder without a list of its own gives null and is read through a spare list
                // instead. Trash and search results are left out of the export.
                CMailListCtrl* list = ListOfFolder(name);
                if (list == m_pTrash || list == m_pSearch)
                    continue;
                if (list)
                    ok = WriteCsvRows(fp, *list, separator, headerWritten);
                else
                    WithSpareList(
                        name, [&](CMailListCtrl& spare) { ok = WriteCsvRows(fp, spare, separator, headerWritten); },
                        false);
            }
        } else if (ok && m_pCurList) {
            ok = WriteCsvRows(fp, *m_pCurList, separator, headerWritten);
        }
    } catch (...) {
        ok = false;
    }
    if (!ok && osError == 0)
        osError = errno;
    // Closing can fail too, and the export then counts as failed. Its errno is used only when the
    // rows went well, so that an earlier error is not replaced by a later one.
    if (fp && std::fclose(fp) != 0) {
        if (ok)
            osError = errno;
        ok = false;
    }
    if (ok)
        VxMessageBox(mailwindow::IDS_EXPORT_DONE, MB_OK | MB_ICONINFORMATION, this);
    else
        VxFileErrorBox(LoadStringId(mailwindow::IDS_EXPORT_FAILED), dlg.GetPathName(),
                                         vxfs::SystemReason(osError),
                     MB_OK | MB_ICONEXCLAMATION, this);
}

void IoDlg::OnExportText()
{
    if (!m_pCurList)
        return;
    // These pointers refer to records the list still owns, so the list must not lose rows until
    // SaveMailsAsText has returned.
    std::vector<const CMailRecord*> mails;
    for (int row : m_pCurList->GetSelectedItems())
        mails.push_back(m_pCurList->GetRecord(row));
    if (!mails.empty())
        (void)mailwindow::SaveMailsAsText(mails, m_pBook.get(), this);
}

void IoDlg::OnExportEmail()
{
    // An e-mail file holds one mail, so nothing happens unless exactly one row is selected.
    if (!m_pCurList || m_pCurList->GetSelectedItems().size() != 1)
        return;
    const CMailRecord& mail = *m_pCurList->GetRecord(m_pCurList->GetSelectedItems().front());
    const std::string name = CVxPathUtil::GetValidFileName(mail.m_mail.GetSubject(),
                                                           LoadStringId(mailwindow::IDS_MAIL_DATA));
    CMyFileDialog dlg(false, "eml", cp932::ToUtf8(name) + ".eml",
                      CMyFileDialog::OFN_HIDEREADONLY | CMyFileDialog::OFN_OVERWRITEPROMPT,
                      LoadStringId(mailwindow::IDS_EML_FILTER), this);
    if (dlg.DoModal() != IDOK)
        return;
    int osError = 0;
    // If osError is still 0 after a failure, no system call was to blame, and the message gives
    // the MIME text instead of a system reason.
    if (!mail.WriteMime(dlg.GetPathName(), &osError))
        VxFileErrorBox(LoadStringId(mailwindow::IDS_EXPORT_FAILED), dlg.GetPathName(),
                                         osError != 0 ? vxfs::SystemReason(osError) : kNoMimeText,
                     MB_OK | MB_ICONEXCLAMATION, this);
}

void IoDlg::OnExportArchive()
{
    if (!m_pCurList)
        return;
    // Attachments from all selected mails are gathered into one archive, in row order. The
    // pointers lead into the records, which therefore have to stay in the list until the export is
    // done.
    std::vector<const CInetMailAttachment*> attachments;
    for (int row : m_pCurList->GetSelectedItems())
        for (const CInetMailAttachment& a : m_pCurList->GetRecord(row)->m_mail.GetAttachments())
            attachments.push_back(&a);
    if (!attachments.empty())
        (void)mailwindow::ExportAttachmentsToArchive(attachments, this);
}

void IoDlg::OnImportEmail()
{
    if (!m_pCurList)
        return;
    CMyFileDialog dlg(true, "eml", {}, 0, LoadStringId(mailwindow::IDS_EML_FILTER), this);
    if (dlg.DoModal() != IDOK)
        return;
    std::string reason;
    int folded = 0;
    // The record is added at the end of the list on screen, whatever folder that is. On failure
    // nothing is added and reason explains why.
    if (std::unique_ptr<CMailRecord> record = mailwindow::ReadEmlFile(dlg.GetPathName(), &reason, &folded)) {
        m_pCurList->AddRecord(m_pCurList->GetItemCount(), std::move(record));
        vxtext::TellFolded(QFileInfo(QFile::decodeName(QByteArray::fromStdString(dlg.GetPathName()))).fileName(),
                           folded, this);
    } else  // 15079 "Unable to open file.", the program's text for a file it cannot use
        VxFileErrorBox(LoadStringId(mailwindow::IDS_ARCHIVE_FILE_FAILED), dlg.GetPathName(), reason,
                     MB_OK | MB_ICONEXCLAMATION, this);
}

// Takes the records over: they are moved into the folder's list, or are destroyed with the vector
// when the name is refused. A folder not yet in the tree is added and the tree saved before any
// mail goes in.
void IoDlg::AppendToFolder(const std::string& name, std::vector<std::unique_ptr<CMailRecord>> records)
{
    // A name no mail folder may have is skipped with its mails, so no path leaves the folder.
    if (!CMailFolderTree::IsValidFolderName(name))
        return;
    if (m_pTree->TreeFindItem(name) < 0) {
        m_pTree->TreeAddItem(name);
        (void)m_pTree->Save();
    }
    // Usable once only, as the moves leave empty pointers behind in records. The two branches
    // below each call it at most once, depending on whether the folder has a list of its own.
    auto addAll = [&records](CMailListCtrl& list) {
        for (auto& record : records)
            list.AddRecord(list.GetItemCount(), std::move(record));
    };
    if (CMailListCtrl* list = ListOfFolder(name)) {
        addAll(*list);
        list->AdjustColumnWidths(true);
    } else {
        WithSpareList(name, addAll);
    }
}

void IoDlg::OnImportPredecessor()
{
    std::string folder;
    if (!mailtools::SelectMorvanMailFolder(folder))
        return;
    CWaitCursor wait;
    // One box file; a box that cannot be read adds nothing.
    auto readBox = [&folder](const std::string& name) {
        CMorvanMailSet set;
        std::vector<std::unique_ptr<CMailRecord>> records;
        // Folder names are kept in CP932 but paths are UTF-8, so the name is converted before it
        // becomes part of the path.
        if (set.ReadMailBoxFile(folder + "/" + cp932::ToUtf8(name) + ".zml"))
            records = set.TakeRecords();
        return records;
    };
    auto addTo = [](CMailListCtrl& list, std::vector<std::unique_ptr<CMailRecord>> records) {
        for (auto& record : records)
            list.AddRecord(list.GetItemCount(), std::move(record));
    };
    addTo(*m_pInbox, readBox("morvan_inbox"));
    addTo(*m_pOutbox, readBox("morvan_outbox"));
    CMorvanMailSet list;
    // Inbox and outbox are imported by now and stay so even when the folder list cannot be read;
    // only the other folders are then left out.
    if (!list.ReadFolderList(folder))
        return;
    for (const std::string& name : list.GetFolderNames())
        AppendToFolder(name, readBox(name));
}

// Imports in two passes, received mail first and sent mail second. Each pass creates its folders,
// then draws mails from the reader until it has no more, and files them at the end.
void IoDlg::OnImportLumetta()
{
    VxMessageBox(mailwindow::IDS_LUMETTA_NOTICE, MB_OK | MB_ICONINFORMATION, this);
    std::unique_ptr<CLumettaReader> reader = CLumettaReader::Create();
    if (!reader || !reader->ReadMail())
        return;
    CWaitCursor wait;
    for (const bool sent : {false, true}) {
        const int folderCount = sent ? reader->GetFolderSendCount() : reader->GetFolderReciveCount();
        auto folderName = [&](int index) {
            std::string name;
            // An index outside the pass's folders gives an empty name, not a call to the reader.
            // Such mails are still grouped, and AppendToFolder decides about the name.
            if (index >= 0 && index < folderCount)
                (void)(sent ? reader->GetFolderSendData(index, name) : reader->GetFolderReciveData(index, name));
            return name;
        };
        // Folders are created before any mail is read, so those without mails appear in the tree
        // as well.
        for (int i = 0; i < folderCount; ++i) {
            const std::string name = folderName(i);
            if (CMailFolderTree::IsValidFolderName(name) && m_pTree->TreeFindItem(name) < 0) {
                m_pTree->TreeAddItem(name);
                (void)m_pTree->Save();
            }
        }
        // Mails grouped by folder in the reader's order.
        std::vector<std::pair<std::string, std::vector<std::unique_ptr<CMailRecord>>>> byFolder;
        // The cast gives both branches the common base type, which the conditional expression
        // needs.
        CMailListCtrl* box = sent ? static_cast<CMailListCtrl*>(m_pOutbox) : m_pInbox;
        CLumettaReader::Mail mail;
        while (sent ? reader->GetMailSendData(mail) : reader->GetMailReciveData(mail)) {
            auto record = std::make_unique<CMailRecord>();
            CInetMailMsg& m = record->m_mail;
            if (sent) {
                m.SetTo(mail.recipient);
                std::string cc;
                // Blank entries are passed over so that no stray commas arise: "a", "" and "b"
                // become "a,b".
                for (const std::string& field : mail.moreAddresses) {
                    if (field.empty())
                        continue;
                    if (!cc.empty())
                        cc += ",";
                    cc += field;
                }
                m.SetCc(cc);
            } else {
                m.SetFrom(mail.sender);
            }
            m.SetSubject(mail.subject);
            m.SetBody(mail.body);
            m.SetDate(CMailTime(mail.year, mail.month, mail.day, mail.hour, mail.minute, mail.second));
            record->m_nOrigin = 0;
            record->m_nStatus = mail.read ? CMailRecord::statusRead : CMailRecord::statusNotRead;
            // Folder 0 means the box itself, so the mail goes straight to the inbox or outbox. A
            // value of 1 means the first folder, which folderName knows as index 0.
            if (mail.folder == 0) {
                box->AddRecord(box->GetItemCount(), std::move(record));
                continue;
            }
            // The folder index counts from 1 among the pass's folders.
            const std::string name = folderName(mail.folder - 1);
            // A linear search in a vector keeps the folders in the order they were first met.
            // Collecting the mails first lets AppendToFolder handle each folder once, not once for
            // every mail.
            auto it = std::find_if(byFolder.begin(), byFolder.end(), [&](const auto& f) { return f.first == name; });
            if (it == byFolder.end()) {
                byFolder.emplace_back();
                byFolder.back().first = name;
                it = std::prev(byFolder.end());
            }
            it->second.push_back(std::move(record));
        }
        for (auto& [name, records] : byFolder)
            AppendToFolder(name, std::move(records));
    }
}

// Imports an older mail store: the store is opened and checked, then each record is placed by the
// name its folder number stands for. Mails for the two standard boxes go directly into their
// lists, the others are grouped and appended by folder.
void IoDlg::OnImportOld()
{
    const std::string folder = mailtools::SelectOldMailFolder();
    if (folder.empty())
        return;
    CWaitCursor wait;
    COldMailStore store(folder);
    if (!store.IsValid()) {
        VxFileErrorBox(LoadStringId(mailtools::IDS_NO_OLD_MAIL), store.TreePath(), store.FailureReason(),
                     MB_OK | MB_ICONEXCLAMATION, this);
        return;
    }
    std::vector<std::string> names;
    store.GetFolderNames(names);
    const std::string inbox = "Inbox", sentItems = "Sent Items";
    std::vector<std::pair<std::string, std::vector<std::unique_ptr<CMailRecord>>>> byFolder;
    for (std::unique_ptr<COldMailRecord>& old : store.TakeRecords()) {
        // The number is used as an index into names, so anything outside 0 to size - 1 is skipped
        // along with its mail. The test for a negative value comes first because the cast to
        // size_t would turn it into a huge number.
        if (old->m_nFolder < 0 || size_t(old->m_nFolder) >= names.size())
            continue;
        const std::string& name = names[size_t(old->m_nFolder)];
        // Held as a plain record: the lists own and delete CMailRecord.
        auto record = std::make_unique<CMailRecord>(static_cast<CMailRecord&&>(std::move(*old)));
        // These two names are compared exactly. Any other spelling is treated as an ordinary
        // folder and goes through AppendToFolder.
        if (name == inbox || name == sentItems) {
            CMailListCtrl* list = name == inbox ? static_cast<CMailListCtrl*>(m_pInbox) : m_pOutbox;
            list->AddRecord(list->GetItemCount(), std::move(record));
            continue;
        }
        auto it = std::find_if(byFolder.begin(), byFolder.end(), [&](const auto& f) { return f.first == name; });
        if (it == byFolder.end()) {
            byFolder.emplace_back();
            byFolder.back().first = name;
            it = std::prev(byFolder.end());
        }
        it->second.push_back(std::move(record));
    }
    for (auto& [name, records] : byFolder)
        AppendToFolder(name, std::move(records));
}

// Reads the outbox and inbox found in folder into the lists of this program, keeping the mails
// already there. The closing message reports success when at least one of the two could be read.
void IoDlg::ImportPredecessorFiles(const std::string& folder)
{
    CWaitCursor wait;
    // The reload empties a list before it reads: the mails it held are put back after.
    auto reload = [&folder](CMailListCtrl& list) {
        std::vector<std::unique_ptr<CMailRecord>> kept;
        // Always detaching row 0 keeps the mails in their order and passes their ownership to kept
        // until they are added again.
        while (list.GetItemCount() > 0)
            kept.push_back(list.DetachRow(0));
        const bool imported = list.Reload(folder);
        // The kept mails return whether or not the reload worked, so a failed import does not cost
        // the user what was there. They land behind the imported ones, which is why the list is
        // sorted afterwards.
        for (auto& record : kept)
            list.AddRecord(list.GetItemCount(), std::move(record));
        if (!kept.empty())
            list.SortRows();
        return imported;
    };
    // Both calls run before their results are combined. Written directly into the "or", a
    // successful outbox would keep the inbox from being read.
    const bool outbox = reload(*m_pOutbox);
    const bool inbox = reload(*m_pInbox);
    if (outbox || inbox)
        VxMessageBox(mailwindow::IDS_PREDECESSOR_DONE, MB_OK | MB_ICONINFORMATION, this);
    else
        VxMessageBox(mailwindow::IDS_PREDECESSOR_FAILED, MB_OK | MB_ICONEXCLAMATION, this);
}

void IoDlg::CheckPredecessorAtStart()
{
    // The offer is made only while the program's own boxes are missing. With boxes present, the
    // start goes on without looking for earlier files.
    if (!m_bOwnBoxesMissing)
        return;
    std::string folder = vxfs::ProgramFolder();
    // Trailing slashes are removed so that the message shows a tidy path: "/opt/mail//" becomes
    // "/opt/mail". The size test leaves a bare "/" intact.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (!HasPredecessorFiles(folder))
        return;
    // The folder as the file system spells it.
    VxMessageBoxQt(QString::fromStdString(cp932::ToUtf8(LoadStringId(mailwindow::IDS_PREDECESSOR_FOUND)) + folder),
                   MB_OK | MB_ICONINFORMATION, this);
    // The message above only informs, with OK as its one button, so the import follows in any
    // case.
    ImportPredecessorFiles(folder);
}

void IoDlg::OnImportPredecessorFolder()
{
    const fs::path program(vxfs::ProgramFolder());
    // Browsing begins one level above the program folder, where a neighbouring installation can be
    // seen.
    const std::string start = program.parent_path().string();
    const std::string folder =
        mailtools::BrowseForFolder(this, cp932::ToUtf8(LoadStringId(mailwindow::IDS_PREDECESSOR_PROMPT)), start);
    if (folder.empty())
        return;
    // Checked before the import so that a wrong choice gets its own message and the lists are not
    // emptied and refilled for nothing.
    if (HasPredecessorFiles(folder))
        ImportPredecessorFiles(folder);
    else
        VxMessageBox(mailwindow::IDS_NO_PREDECESSOR_FILES, MB_OK | MB_ICONEXCLAMATION, this);
}

void IoDlg::OnOnlineSupport()
{
    // Also serves as the default for the ini lookup, so a missing file or value leads to the
    // built-in page at the first attempt.
    const std::string fallback = LoadStringId(mailwindow::IDS_SUPPORT_ADDRESS);
    // Only a web address opens; anything else falls back to the built-in page.
    if (!CVxUtil::OpenUrl(ProductIniValue("TECHSUPPORT", fallback)))
        (void)CVxUtil::OpenUrl(fallback);
}
