// The main window's mail and folder commands.
#include "mailwindow/MailMainDlg.h"

#include "mailwindow/ConversationWnd.h"
#include "mailwindow/DetailMailDlg.h"
#include "mailwindow/DetailMailModes.h"
#include "mailwindow/MailFilterDlgs.h"
#include "mailwindow/MailListFont.h"

#include "core/CodePage.h"
#include "core/FileUtil.h"
#include "core/Profile.h"
#include "core/StringTable.h"
#include "mailstore/FolderTree.h"
#include "mailstore/MailListCtrl.h"
#include "mailstore/MailPhone.h"
#include "mailstore/MailStoreStrings.h"
#include "mailtools/AddressBook.h"
#include "mailtools/AddressDialogs.h"
#include "ui/MessageBox.h"
#include "ui/WaitCursor.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QFontDialog>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using CmdDlg = CMailMainDlg;

fs::path CmdPath(const std::string& localBytes) { return fs::path(localBytes); }

// The box file of a folder: folder names are CP932, file names UTF-8.
std::string CmdFolderFile(const std::string& dataFolder, const std::string& name)
{
    return dataFolder + "/" + cp932::ToUtf8(name) + ".zml";
}

// Moves a stray file at path aside: "<path>.bak", or "<path>.bak<n>" when that exists.
// False when it could not be moved.
bool KeepStrayFileAside(const std::string& path)
{
    std::error_code ec;
    std::string target = path + ".bak";
    // Looks for the first free name: with ".bak" and ".bak1" present the file becomes ".bak2". The
    // error code overload reports a failed look-up as not existing instead of throwing.
    for (int n = 1; fs::exists(CmdPath(target), ec); ++n)
        target = path + ".bak" + std::to_string(n);
    fs::rename(CmdPath(path), CmdPath(target), ec);
    return !ec;
}

int AskFormatted(unsigned id, const std::string& arg, unsigned type, QWidget* parent)
{
    const std::string& format = LoadStringId(id);
    std::string text;
    const size_t at = format.find("%s");
    // The argument is joined in rather than formatted, so a percent sign in a folder name stays as
    // it is. A text without "%s" is shown unchanged.
    text = at == std::string::npos ? format : format.substr(0, at) + arg + format.substr(at + 2);
    return VxMessageBox(text, type, parent);
}

} // namespace

// Takes the selected rows from the bottom up and puts each at the top of target, which keeps their
// order: for rows 1 and 3, 3 goes in first and 1 lands above it. Going upwards also keeps the
// remaining indexes valid while rows are detached. source and target must be different lists, as
// adding at the top would shift the rows still to come. Returns the number of rows handled.
int CmdDlg::MoveSelected(CMailListCtrl& source, CMailListCtrl& target, bool copy)
{
    const std::vector<int> rows = source.GetSelectedItems();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        // A copy leaves the source untouched; a move hands the record itself over to target.
        if (copy)
            target.AddRecord(0, std::make_unique<CMailRecord>(*source.GetRecord(*it)));
        else
            target.AddRecord(0, source.DetachRow(*it));
    }
    return int(rows.size());
}

void CmdDlg::OnNew()
{
    if (m_bViewOnly || !isEnabled())
        return;
    // From here the current list is Outbox, the list handed to the message window below.
    SelectFolder(CStringTable::Current().Get(mailstore::IDS_FOLDER_OUTBOX));
    if (m_pCurList->GetItemCount() > 0) {
        m_pCurList->SelectAll(false);
        ListSelectItem(*m_pCurList, 0, true);
    }
    RunMessageWindow(mailwindow::kModeNew, m_pCurList);
}

void CmdDlg::OnOpen()
{
    if (!isEnabled() || !m_pCurList || m_pCurList->GetItemCount() == 0 || m_pCurList->GetSelectedItems().empty())
        return;
    RunMessageWindow(mailwindow::kModeOpen, m_pCurList);
}

// Runs the message window and acts on the button that closed it. A reply or forward goes round the
// loop again with a copy of the shown mail as its source and Outbox as its list; sending or a
// plain close ends the loop.
void CmdDlg::RunMessageWindow(int mode, CMailListCtrl* list)
{
    // Declared outside the loop because the window of the next round reads the mail copied in this
    // one.
    std::unique_ptr<CMailRecord> source;
    for (;;) {
        list->setFocus();
        const std::vector<int> rows = list->GetSelectedItems();
        // Of several selected rows only the first stays selected; an empty selection stays empty.
        if (!rows.empty()) {
            list->SelectAll(false);
            ListSelectItem(*list, rows.front(), true);
        }
        CDetailMailDlg dlg(mode, list, source.get(), m_pPhone.get(), m_pBook.get(), *m_pProfile, this);
        dlg.SetViewOnly(m_bViewOnly);
        const int result = RunDialog(dlg);
        if (result == int(CDetailMailDlg::ID_SEND) || result == int(CDetailMailDlg::ID_SEND_INET)) {
            // Write or internet sending for the shown (saved) mail alone.
            if (list != m_pCurList)
                SelectFolder(list->GetName());
            const CMailRecord* shown = dlg.GetShownMail();
            int row = -1;
            // The mail is looked up by its record's address, because the window may show another
            // mail than the row it was opened on. If there is no shown mail, or its folder did not
            // become the current list, row stays -1 and nothing is sent.
            for (int i = 0; shown && list == m_pCurList && i < list->GetItemCount(); ++i)
                if (list->GetRecord(i) == shown)
                    row = i;
            if (row >= 0) {
                // The send commands work on the selection, so it is narrowed to this one mail.
                list->SelectAll(false);
                ListSelectItem(*list, row, true);
                if (result == int(CDetailMailDlg::ID_SEND))
                    OnWrite();
                else
                    (void)OnSendInternet();
            }
            break;
        }
        if (result != int(CDetailMailDlg::ID_REPLY) && result != int(CDetailMailDlg::ID_FORWARD))
            break;
        const CMailRecord* shown = dlg.GetShownMail();
        if (!shown)
            break;
        source = std::make_unique<CMailRecord>(*shown);
        if (list != m_pOutbox)
            SelectFolder(CStringTable::Current().Get(mailstore::IDS_FOLDER_OUTBOX));
        list = m_pOutbox;
        mode = result == int(CDetailMailDlg::ID_REPLY) ? mailwindow::kModeReply : mailwindow::kModeForward;
    }
    list->setFocus();
    UpdateStatusMessage();
}

// Deletes for good in Trash and moves to Trash from other folders. Search Results is left out, and
// with m_bConfirmDelete set either way asks first.
void CmdDlg::OnDelete()
{
    if (!m_pCurList || m_pCurList == m_pSearch || m_pCurList->GetSelectedItems().empty())
        return;
    if (m_pCurList == m_pTrash) {
        if (m_bConfirmDelete && VxMessageBox(IDS_DELETE_TRASH, MB_YESNO | MB_ICONQUESTION, this) != IDYES)
            return;
        CWaitCursor wait;
        m_pTrash->DeleteSelected();
    } else {
        if (m_bConfirmDelete && VxMessageBox(IDS_MOVE_TO_TRASH, MB_YESNO | MB_ICONQUESTION, this) != IDYES)
            return;
        MoveSelected(*m_pCurList, *m_pTrash);
    }
    RefreshCommandStates();
}

// The key acts on whichever part has the focus: the folder tree deletes the folder, the mail list
// its selected mails, and with the focus elsewhere nothing happens.
void CmdDlg::OnDeleteKey()
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == m_pTree || m_pTree->isAncestorOf(focus)))
        OnDeleteFolder();
    else if (focus && m_pCurList && (focus == m_pCurList || m_pCurList->isAncestorOf(focus)))
        OnDelete();
}

// Does more than check: without oldName it creates the new folder's empty file, with oldName it
// renames the existing one. The callers change the tree only after true; each refusal has shown
// its own message.
bool CmdDlg::ValidateFolderFile(const std::string& name, const std::string* oldName)
{
    const std::string folder = MailDataFolder();
    const std::string path = CmdFolderFile(folder, name);
    if (m_pOutbox->IsSystemFileName(name) || m_pInbox->IsSystemFileName(name)) {
        VxMessageBox(IDS_SYSTEM_NAME, MB_OK | MB_ICONEXCLAMATION, this);
        return false;
    }
    std::error_code ec;
    // A rename that changes only the case, such as "Work" to "work", skips these checks, as the
    // folder would otherwise collide with itself.
    if (!oldName || cp932::ToLowerAscii(name) != cp932::ToLowerAscii(*oldName)) {
        if (m_pTree->TreeFindItem(name) >= 0) {
            VxMessageBox(IDS_SAME_NAME, MB_OK | MB_ICONEXCLAMATION, this);
            return false;
        }
        // A stray file (a lost folder list, a file that could not be deleted) may hold mail:
        // it is kept aside, never deleted.
        if (fs::exists(CmdPath(path), ec) && !KeepStrayFileAside(path)) {
            VxMessageBox(IDS_CANNOT_CREATE, MB_OK | MB_ICONEXCLAMATION, this);
            return false;
        }
    }
    if (oldName) {
        // The rename moves the file as it is on disk, so the caller must have saved the shown list
        // before.
        fs::rename(CmdPath(CmdFolderFile(folder, *oldName)), CmdPath(path), ec);
        if (ec) {
            VxMessageBox(IDS_CANNOT_CREATE, MB_OK | MB_ICONEXCLAMATION, this);
            return false;
        }
        return true;
    }
    // The "x" mode fails when the file exists, so a file that appeared since the check above is
    // not overwritten.
    std::FILE* f = std::fopen(path.c_str(), "wx");
    if (!f) {
        VxMessageBox(IDS_CANNOT_CREATE, MB_OK | MB_ICONEXCLAMATION, this);
        return false;
    }
    std::fclose(f);
    return true;
}

void CmdDlg::OnCreateFolder()
{
    CFolderNameDlg dlg(this);
    if (RunDialog(dlg) != QDialog::Accepted)
        return;
    if (!ValidateFolderFile(dlg.m_strName, nullptr))
        return;
    // The folder enters the tree only once its file exists; sorting comes before selecting by
    // name, since it may move the new entry.
    m_pTree->TreeAddItem(dlg.m_strName);
    m_pTree->Sort();
    SelectFolder(dlg.m_strName);
    (void)m_pTree->Save();
}

void CmdDlg::OnRenameFolder()
{
    const int index = m_pTree->TreeGetSelIndex();
    // Entries before the first user folder cannot be renamed.
    if (index < CMailFolderTree::kFirstUserFolder)
        return;
    const std::string oldName = m_pTree->TreeGetItemText(index);
    CFolderNameDlg dlg(this);
    dlg.SetName(oldName);
    if (RunDialog(dlg) != QDialog::Accepted)
        return;
    // The shown list saves under the old name first, so the file that moves is current.
    if (m_pCurList == m_pUser)
        (void)m_pUser->SaveFolder();
    if (!ValidateFolderFile(dlg.m_strName, &oldName))
        return;
    m_pTree->TreeSetItemText(index, dlg.m_strName);
    // The shown list takes the new name as well, so that it goes on belonging to the file just
    // moved.
    m_pCurList->SetFolderName(dlg.m_strName);
    (void)m_pTree->Save();
}

// Moves the folder's mails to Trash first and only then removes its file and its tree entry. The
// closing OnFolderSelected brings the window in line with the tree's new selection.
void CmdDlg::OnDeleteFolder()
{
    const int index = m_pTree->TreeGetSelIndex();
    if (index < CMailFolderTree::kFirstUserFolder)
        return;
    const std::string name = m_pTree->TreeGetItemText(index);
    // No is the default button, so a stray Enter does not delete the folder.
    if (AskFormatted(IDS_DELETE_FOLDER, name, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, this) != IDYES)
        return;
    m_pCurList->SelectAll(true);
    MoveSelected(*m_pCurList, *m_pTrash);
    // The list gives up the folder's name before the file is removed, so it no longer stands for
    // that file.
    m_pCurList->SetFolderName({});
    std::error_code ec;
    // A failure is not reported: a file left behind is moved aside by ValidateFolderFile when a
    // folder of that name is created again.
    fs::remove(CmdPath(CmdFolderFile(MailDataFolder(), name)), ec);
    m_pTree->TreeDeleteItem(index);
    (void)m_pTree->Save();
    OnFolderSelected();
}

// Gathers the matching mails of the whole tree into box. A folder that has a list of its own is
// searched there; the others are loaded one by one into the spare list. Trash and Search Results
// are passed over.
void CmdDlg::CollectAll(const CMailFilterDlg& filter, CMailBox& box)
{
    const auto match = [&filter](const CMailRecord& r) { return filter.IsMatch(r); };
    for (int i = 0; i < m_pTree->TreeGetCount(); ++i) {
        const std::string name = m_pTree->TreeGetItemText(i);
        if (CMailListCtrl* list = ListOfFolder(name)) {
            if (list != m_pTrash && list != m_pSearch)
                list->CollectMatching(match, box);
        } else {
            WithSpareList(name, [&](CMailListCtrl& spare) { spare.CollectMatching(match, box); }, false);
        }
    }
}

void CmdDlg::OnFind()
{
    CFindMailDlg dlg(*m_pProfile, this);
    if (RunDialog(dlg) != QDialog::Accepted)
        return;
    CWaitCursor wait;
    m_pSearch->Reload();  // Search Results has no file: the reload empties it
    CMailBox box;
    CollectAll(dlg, box);
    // Detaching from the end while adding at the top keeps the order of the box, and no remaining
    // index shifts.
    for (int i = box.GetCount() - 1; i >= 0; --i)
        m_pSearch->AddRecord(0, box.Detach(i));
    SelectFolder(m_pSearch->GetName());
    m_pSearch->AdjustColumnWidths(true);
    RefreshCommandStates();
}

void CmdDlg::OnViewAll()
{
    CLoveLoveDlg dlg(*m_pProfile, this);
    if (RunDialog(dlg) != QDialog::Accepted)
        return;
    CMailBox box;
    {
        // The block ends the wait cursor before the window opens.
        CWaitCursor wait;
        CollectAll(dlg, box);
        box.SortByDate();
    }
    CAllMailsDlg view(box, this);
    RunDialog(view);
}

void CmdDlg::OnDateFormat()
{
    CDateTimeFormatDlg dlg(this);
    dlg.SetFormat(m_nDateFormat);
    // Only the formats 0 to 2 are accepted; another value leaves the setting alone.
    if (RunDialog(dlg) != QDialog::Accepted || dlg.m_nFormat < 0 || dlg.m_nFormat > 2)
        return;
    m_nDateFormat = dlg.m_nFormat;
    // The hidden lists and the spare one change too, so a folder shown later has the same format.
    for (CMailListCtrl* list : {static_cast<CMailListCtrl*>(m_pOutbox), static_cast<CMailListCtrl*>(m_pInbox),
                                static_cast<CMailListCtrl*>(m_pTrash), static_cast<CMailListCtrl*>(m_pSearch),
                                static_cast<CMailListCtrl*>(m_pUser), static_cast<CMailListCtrl*>(m_pSpare)})
        list->SetDateFormat(m_nDateFormat);
    StoreOptions();
}

void CmdDlg::OnFont()
{
    // A record that cannot be parsed gives way to the window's own font as the starting choice.
    auto record = mailwindow::MailListFontRecord::Parse(m_fontRecord);
    QFontDialog dlg(record ? record->ToFont() : font(), this);
    dlg.setOption(QFontDialog::DontUseNativeDialog);
    if (RunDialog(dlg) != QDialog::Accepted)
        return;
    QFont chosen = dlg.selectedFont();
    // A font sized in pixels reports -1 points and keeps its size; otherwise 4 points become 6 and
    // 40 become 30.
    if (chosen.pointSizeF() > 0)
        chosen.setPointSizeF(std::clamp(chosen.pointSizeF(), 6.0, 30.0));
    mailwindow::MailListFontRecord r = mailwindow::MailListFontRecord::FromFont(chosen);
    // The weight is stored as normal whatever was chosen, so a bold choice does not carry over to
    // the list.
    r.weight = 400;
    m_fontRecord = r.Serialize();
    ApplyListFont();
    StoreOptions();
}

void CmdDlg::OnAdjustColumns()
{
    CWaitCursor wait;
    for (CMailListCtrl* list : VisibleLists())
        list->AdjustColumnWidths(true);
}

void CmdDlg::OnDuplicate()
{
    if (!m_pCurList)
        return;
    CWaitCursor wait;
    // Painting is held back until all copies are in.
    m_pCurList->setUpdatesEnabled(false);
    m_pCurList->DuplicateMail(1, true);
    m_pCurList->setUpdatesEnabled(true);
}

void CmdDlg::OnAddressBook()
{
    if (!m_pBook)
        return;
    CAddressBookDlg dlg(*m_pBook, m_pProfile, this);
    // The dialog edits a copy of the book, so Cancel leaves the real one unchanged.
    if (RunDialog(dlg) == QDialog::Accepted)
        *m_pBook = dlg.GetWorkingCopy();
}

// Handles mails dragged from the list onto a folder of the tree. The source is the folder selected
// in the tree. A target with a list of its own takes the mails directly, others go through the
// spare list. Dropping on the source itself does nothing.
void CmdDlg::OnDropMailData(int target)
{
    const std::string sourceName = m_pTree->TreeGetSelText();
    const std::string targetName = m_pTree->TreeGetItemText(target);
    CMailListCtrl* source = ListOfFolder(sourceName);
    if (sourceName == targetName || !source)
        return;
    if (CMailListCtrl* to = ListOfFolder(targetName)) {
        if (to == m_pSearch) {
            // Search Results receives copies, so the mails stay in their own folder.
            MoveSelected(*source, *to, true);
        } else if (to != m_pTrash || !m_bConfirmDelete ||
                   VxMessageBox(IDS_DROP_ON_TRASH, MB_YESNO | MB_ICONQUESTION, this) == IDYES) {
            MoveSelected(*source, *to);
        } else {
            // A refused move to Trash leaves before anything is changed or saved.
            return;
        }
        to->AdjustColumnWidths(true);
    } else {
        WithSpareList(
            targetName,
            [&](CMailListCtrl& spare) {
                // The mails leave the source only once the target's file holds them.
                MoveSelected(*source, spare, true);
                if (spare.SaveFolder())
                    source->DeleteSelected();
                else
                    ReportSaveFailure(spare);
            },
            false);
    }
    SaveChangedBoxes();
    RefreshCommandStates();
}

// Takes over the mails the tree has read from dropped files. Search Results accepts none, and
// after a No for Trash they stay in the tree's box.
void CmdDlg::OnDropEmlData(int target)
{
    const std::string targetName = m_pTree->TreeGetItemText(target);
    CMailBox& dropped = m_pTree->GetDroppedMails();
    auto takeAll = [&dropped](CMailListCtrl& to) {
        // Going backwards here as well keeps the dropped mails in their order at the top of the
        // list.
        for (int i = dropped.GetCount() - 1; i >= 0; --i)
            to.AddRecord(0, dropped.Detach(i));
    };
    if (CMailListCtrl* to = ListOfFolder(targetName)) {
        if (to != m_pSearch) {
            if (to == m_pTrash && m_bConfirmDelete &&
                VxMessageBox(IDS_DROP_ON_TRASH, MB_YESNO | MB_ICONQUESTION, this) != IDYES)
                return;
            takeAll(*to);
        }
        to->AdjustColumnWidths(true);
    } else {
        WithSpareList(targetName, takeAll);
    }
    SaveChangedBoxes();
    RefreshCommandStates();
}
