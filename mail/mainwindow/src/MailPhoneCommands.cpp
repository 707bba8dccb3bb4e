// The main window's phone commands: the phone-support check, first run, read and merge,
// write, erase, the phone settings and the message-centre numbers.
#include "mailwindow/MailMainDlg.h"

#include "common/PhoneTables.h"
#include "core/StringTable.h"
#include "mailstore/FolderTree.h"
#include "mailstore/MailBox.h"
#include "mailstore/MailListCtrl.h"
#include "mailstore/MailPhone.h"
#include "mailstore/SaveSendMailDlg.h"
#include "mailtools/MsgCenterDlg.h"
#include "mailtools/MsgCenterList.h"
#include "ui/MessageBox.h"
#include "vxdll/PhoneSettingDlg.h"
#include "vxext/CommSet.h"
#include "ui/WaitCursor.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <unordered_map>
#include <vector>

namespace {

using PhoneCmdDlg = CMailMainDlg;

PhoneCmdDlg::PhoneSettingRunner& PhoneSettingHook()
{
    static PhoneCmdDlg::PhoneSettingRunner hook;
    return hook;
}

int RunPhoneSettingDialog(int* deviceType, QWidget* parent)
{
    if (PhoneSettingHook())
        return PhoneSettingHook()(deviceType, parent);
    return VxuPhoneSettingDialogEx(CMailPhone::kToolId, deviceType, nullptr, parent, 0);
}

// The row's record takes the message part and the six integers of fresh.
void TakePhoneState(CMailRecord& kept, const CMailRecord& fresh)
{
    kept.m_mail = fresh.m_mail;
    kept.m_nStatus = fresh.m_nStatus;
    kept.m_nKind = fresh.m_nKind;
    kept.m_nOrigin = fresh.m_nOrigin;
    kept.m_nPictSet = fresh.m_nPictSet;
    kept.m_nDeliveryReport = fresh.m_nDeliveryReport;
    kept.m_nNewsflash = fresh.m_nNewsflash;
}

// The rows of a list by the hash of what makes two mails the same, each bucket ascending.
// Replacing a row's phone state keeps every field the hash covers.
class SameMailRows {
public:
    explicit SameMailRows(const CMailListCtrl& list) : m_list(list)
    {
        for (int row = 0; row < list.GetItemCount(); ++row)
            m_rows[list.GetRecord(row)->SameMailHash()].push_back(row);
    }
    // The first row holding the same mail as record; -1 when none.
    int Find(const CMailRecord& record) const
    {
        const auto it = m_rows.find(record.SameMailHash());
        if (it == m_rows.end())
            return -1;
        for (int row : it->second)
            if (m_list.GetRecord(row)->IsSameMail(record))
                return row;
        return -1;
    }

private:
    const CMailListCtrl& m_list;
    std::unordered_map<size_t, std::vector<int>> m_rows;
};

// Replaces the first row of list that holds the same mail as a box record, the box's last
// record first; each matched box record is destroyed. True when a row was replaced.
bool ReplaceEqualMails(CMailBox& box, CMailListCtrl& list)
{
    if (box.GetCount() == 0 || list.GetItemCount() == 0)
        return false;
    const SameMailRows rows(list);
    bool replaced = false;
    for (int i = box.GetCount() - 1; i >= 0; --i) {
        const int row = rows.Find(*box.GetAt(i));
        if (row < 0)
            continue;
        const std::unique_ptr<CMailRecord> fresh = box.Detach(i);
        TakePhoneState(*list.GetRecord(row), *fresh);
        replaced = true;
    }
    // Rows show their records as they are; only the bold rows follow the new origins, once.
    if (replaced) {
        list.MarkChanged();
        list.RebuildBoldRows();
    }
    return replaced;
}

} // namespace

namespace mailwindow {

void AddMailPhoneCommandStrings(CStringTable& t)
{
    t.Add(PhoneCmdDlg::IDS_NOT_SUPPORTED, "The currently selected phone (%s) is not supported by the DIV Izivede.\n\n"
                                          "Please select a different phone.");
    t.Add(PhoneCmdDlg::IDS_NO_PHONE_SET,
          "Mobile phone was not set.  Set model from menu \n[Communication]--[Set Mobile Phone].");
}

} // namespace mailwindow

void PhoneCmdDlg::SetPhoneSettingRunner(PhoneSettingRunner runner)
{
    PhoneSettingHook() = std::move(runner);
}

void PhoneCmdDlg::RegisterPhoneCommands()
{
    Command(ID_FIRST_RUN, [this] { OnFirstRun(); });
    Command(ID_READ, [this] { OnRead(); });
    Command(ID_WRITE, [this] { OnWrite(); });
    Command(ID_ERASE_PHONE, [this] { OnErasePhone(); });
    Command(ID_COMM_SETTING, [this] { (void)OnCommSetting(); });
    Command(ID_CENTER_NUMBERS, [this] { OnCenterNumbers(); });
}

bool PhoneCmdDlg::CheckPhoneSupport()
{
    const CCommSet settings;  // the current settings, read afresh
    const int id = m_pPhone->GetPhoneId();
    if (settings.IsToolSupported(CMailPhone::kToolId) || id == 0)
        return true;
    const char* name = GetPhoneModelName(id);
    const std::string model = name ? std::string(name) : LoadStringId(IDS_UNKNOWN_MODEL);
    std::string text = LoadStringId(IDS_NOT_SUPPORTED);
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, model);
    QWidget* owner = QApplication::activeWindow() ? QApplication::activeWindow() : this;
    VxMessageBox(text, MB_OK | MB_ICONINFORMATION, owner, "DIV Izivede");
    return false;
}

void PhoneCmdDlg::OnFirstRun()
{
    if (m_pPhone->GetPhoneId() < 1) {
        if (!OnCommSetting())
            VxMessageBox(IDS_NO_PHONE_SET, MB_OK | MB_ICONINFORMATION, this);
    } else if (!m_pPhone->IsSyncAllPhoneInfoDone()) {
        m_pPhone->SyncAllPhoneInfo(true);  // a new profile holds no capabilities yet
        UpdateStatusMessage();
    }
}

void PhoneCmdDlg::OnRead()
{
    if (!CheckPhoneSupport() || !m_pPhone->PrepareRead())
        return;
    CMailBox outBox, inBox;  // a failed read leaves them empty
    m_pPhone->GetData(&outBox, &inBox, m_bSelInOutBox);
    MergeBox(outBox, *m_pOutbox);
    MergeBox(inBox, *m_pInbox);
    RefreshCommandStates();
}

void PhoneCmdDlg::MergeBox(CMailBox& box, CMailListCtrl& target)
{
    // Folders in tree order; Trash and Search Results keep what they hold. Once the box is
    // empty no folder can change any more.
    for (int i = 0; i < m_pTree->TreeGetCount() && box.GetCount() > 0; ++i) {
        const std::string name = m_pTree->TreeGetItemText(i);
        if (CMailListCtrl* list = ListOfFolder(name)) {
            if (list == m_pTrash || list == m_pSearch)
                continue;
            if (ReplaceEqualMails(box, *list) && list->isVisible())
                list->AdjustColumnWidths(true);
        } else {
            CWaitCursor wait;
            // A folder that holds none of the read mails is left as it is on disk.
            WithSpareList(
                name,
                [&box](CMailListCtrl& spare) {
                    if (ReplaceEqualMails(box, spare))
                        (void)spare.SaveFolder();
                },
                false);
        }
    }
    std::vector<std::unique_ptr<CMailRecord>> added;
    for (int i = box.GetCount() - 1; i >= 0; --i)
        added.push_back(box.Detach(i));
    target.AddRecords(target.GetItemCount(), std::move(added));
    target.AdjustColumnWidths(true);
}

void PhoneCmdDlg::OnWrite()
{
    if (!IsCommandEnabled(ID_WRITE))
        return;
    CMailListCtrl& list = *m_pCurList;
    const std::vector<int> rows = list.GetSelectedItems();
    // The list keeps the records; the boxes only point at them.
    CMailBox outBox{CMailBox::NonOwning{}}, inBox{CMailBox::NonOwning{}};
    for (int row : rows) {
        CMailRecord* r = list.GetRecord(row);
        (r->IsReceived() ? inBox : outBox).AddRef(r);
    }
    CSaveSendMailDlg dlg(*m_pCenters, this);
    if (RunDialog(*dlg.GetDialog()) != QDialog::Accepted)
        return;
    const uint8_t mode = dlg.GetMode() == 1 ? 1 : 0;
    std::string number;
    if (mode == 1)
        number = ExtractCenterNumber(m_pCenters->GetCenter(dlg.GetCenterIndex()));
    m_pPhone->PutData(outBox.GetCount() ? &outBox : nullptr, inBox.GetCount() ? &inBox : nullptr, mode, number);
    // Marked also after a failure: what the engine took is on the phone.
    for (int row : rows)
        list.RefreshRow(row);
    RefreshCommandStates();
}

void PhoneCmdDlg::OnErasePhone()
{
    if (m_pPhone->PrepareErase()) {
        m_pPhone->EraseData();
        RefreshCommandStates();
    }
}

bool PhoneCmdDlg::OnCommSetting()
{
    int deviceType = m_pPhone->GetCurDevice();
    if (RunPhoneSettingDialog(&deviceType, this) != 1)
        return false;
    {
        CWaitCursor wait;
        auto phone = std::make_unique<CMailPhone>();
        phone->SetCurDevice(deviceType);
        phone->SyncAllPhoneInfo(true);
        m_pPhone = std::move(phone);
    }
    UpdateStatusMessage();
    RefreshCommandStates();
    return true;
}

void PhoneCmdDlg::OnCenterNumbers()
{
    CMsgCenterDlg dlg(*m_pCenters, this);
    if (RunDialog(dlg) == QDialog::Accepted)
        UpdateStatusMessage();
}
