/*
 * Keeps the user's standard formats, each a text with a number, in a list that is loaded from one
 * file and written back when its dialog closes. The list rows hold keys into m_records, which owns
 * the CUserFormatItem objects, so a row and its record are added and removed together. To add or
 * edit, CUserFormatDlg gives CUserFormatEditDlg a separate item, which reaches the list only after
 * OK. Closing renumbers the rows from the phone's start number and then saves, so the numbers on
 * disk follow row order.
 */
#include "mailtools/UserFormat.h"

#include "mailtools/SpecCharPicker.h"
#include "mailtools/ToolStrings.h"
#include "mailtools/UserFormatPhone.h"

#include "core/Archive.h"
#include "core/File.h"
#include "core/FileUtil.h"
#include "core/StringTable.h"
#include "ui/CommandRouter.h"
#include "ui/ControlId.h"
#include "ui/DragDrop.h"
#include "ui/MessageBox.h"
#include "ui/QtText.h"
#include "vxext/SpecCharEdit.h"
#include "ui/Cp932Text.h"
#include "ui/WaitCursor.h"

#include <QtCore/QCollator>
#include <QtCore/QMimeData>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QFontDatabase>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <climits>
#include <set>
#include <vector>

namespace userformat {

// The text as compared: width folded (NFKC), hiragana as katakana.
QString FoldForCompare(const std::string& cp932Text)
{
    // Normalisation comes first and brings half-width katakana to full width. The loop then shifts
    // hiragana by 0x60, so U+3042 becomes U+30A2 and both kana forms compare equal.
    QString s = Cp932ToQString(cp932Text).normalized(QString::NormalizationForm_KC);
    for (QChar& c : s)
        if (c.unicode() >= 0x3041 && c.unicode() <= 0x3096)
            c = QChar(char16_t(c.unicode() + 0x60));
    return s;
}

} // namespace userformat

// Reads or writes the whole file: signature, version, count, then version, number and text per
// item. A wrong signature or version throws, and items keeps what was read before that, which
// Serialize relies on to rescue a damaged file.
void SerializeUserFormats(CArchive& ar, std::vector<CUserFormatItem>& items)
{
    const std::string signature = CUserFormatListCtrl::kSignature;
    const int32_t version = CUserFormatListCtrl::kVersion;
    if (ar.IsStoring()) {
        ar << signature << version << int32_t(items.size());
        for (const CUserFormatItem& item : items)
            ar << version << item.m_nNumber << item.m_strText;
        return;
    }
    if (ar.ReadString() != signature)
        ThrowArchiveException(CArchiveException::badIndex, "not a user standard format file");
    if (ar.ReadInt32() != version)
        ThrowArchiveException(CArchiveException::badSchema, "user standard format file version");
    // Items are kept as they are read, so a count larger than the file ends in an
    // end-of-file fault after the last whole item; each item takes 9 bytes at least.
    const uint32_t count = ar.ReadUInt32();
    for (uint32_t i = 0; i < count; ++i) {
        if (ar.ReadInt32() != version)
            ThrowArchiveException(CArchiveException::badSchema, "user standard format item version");
        CUserFormatItem item;
        item.m_nNumber = ar.ReadInt32();
        item.m_strText = ar.ReadString();
        items.push_back(std::move(item));
    }
}

// Takes the lowest row, since selectedRows() promises no order. Child rows are ignored, and -1
// means no selection.
int GetFirstSelectedItem(const QAbstractItemView* list)
{
    if (!list || !list->selectionModel())
        return -1;
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    int first = -1;
    for (const QModelIndex& i : rows)
        if (!i.parent().isValid() && (first < 0 || i.row() < first))
            first = i.row();
    return first;
}

int UserFormatStartNumber(int start, int rows)
{
    // The last number is start + rows - 1, computed in 64 bits so that the test itself can't
    // overflow. Start 2147483647 fits one row; with two rows it would pass INT32_MAX, so numbering
    // begins at 1.
    if (rows > 0 && int64_t(start) + rows - 1 > INT32_MAX)
        return 1;
    return start;
}

// ---- list

CUserFormatListCtrl::CUserFormatListCtrl(QWidget* parent)
    : CSpecListBase(CSpecChar::DoCoMo, parent), m_strPath(DefaultFilePath())
{
    SetControlId(this, IDC);
    SetDrawSpecChar(true);
    SetSpecChar(std::make_unique<CSpecChar>(CSpecChar::DoCoMo));
    SetShowSelectionAlways(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setRootIsDecorated(false);
    setColumnCount(1);  // rows need a column to be selected before the dialog titles it
}

CUserFormatListCtrl::~CUserFormatListCtrl()
{
    DeleteAllItems();
    m_records.clear();
}

std::string CUserFormatListCtrl::DefaultFilePath()
{
    return vxfs::DocumentsFolder() + "/Velantrix/Mail/" + kFileName;
}

// Can be called again: the drop target and column are set up once, while rows and records are
// cleared and read anew from the file.
void CUserFormatListCtrl::Init()
{
    if (!m_pDropTarget) {
        m_pDropTarget = std::make_unique<CUserFormatDropTarget>(*this);
        setAcceptDrops(true);
        viewport()->setAcceptDrops(true);
        setDropIndicatorShown(false);
    }
    if (!m_bColumnSet) {
        // The view starts with a numbered column; it becomes the one column of the list.
        setColumnCount(1);
        setHeaderLabels({Cp932ToQString(LoadStringId(mailtools::IDS_FORMAT_COLUMN))});
        m_bColumnSet = true;
    }
    if (CSortHeaderCtrl* header = GetSortHeader())
        header->SetSortImage(std::abs(m_nSortKey) - 1, m_nSortKey > 0);
    QFont headerFont = font();
    headerFont.setWeight(QFont::Normal);
    header()->setFont(headerFont);
    DeleteAllItems();
    m_records.clear();
    LoadFile();
}

// A file that can't be opened returns false without being marked damaged. If reading fails midway,
// the items read so far stay in the list, m_bLoadDamaged is set and false is returned, so that
// SaveFile knows the file may hold more than the list.
bool CUserFormatListCtrl::LoadFile()
{
    CWaitCursor wait;
    m_bLoadDamaged = false;
    CDiskFile file;
    if (!file.Open(m_strPath, CFile::modeRead))
        return false;
    setUpdatesEnabled(false);
    bool ok = true;
    try {
        CArchive ar(&file, CArchive::load);
        Serialize(ar);
    } catch (const CArchiveException&) {
        ok = false;
    } catch (const CFileException&) {
        ok = false;
    }
    m_bLoadDamaged = !ok;
    Sort();
    FitColumns();
    if (GetItemCount() > 0)
        SelectRow(0);
    setUpdatesEnabled(true);
    return ok;
}

bool CUserFormatListCtrl::SaveFile()
{
    // After a damaged load the list may lack items the file still has, so the old file is set
    // aside before it is replaced. If that fails, nothing is written. Otherwise the flag is
    // cleared, so later saves don't repeat the step.
    if (m_bLoadDamaged && vxfs::FileExists(m_strPath)) {
        if (vxfs::KeepAside(m_strPath).empty())
            return false;
        m_bLoadDamaged = false;
    }
    const size_t slash = m_strPath.rfind('/');
    if (slash != std::string::npos)
        vxfs::MakeDirectories(m_strPath.substr(0, slash));
    return vxfs::AtomicSave(m_strPath, [this](CFile& file) {
        CArchive ar(&file, CArchive::store);
        Serialize(ar);
        ar.Flush();
    });
}

void CUserFormatListCtrl::Serialize(CArchive& ar)
{
    std::vector<CUserFormatItem> items;
    if (ar.IsStoring()) {
        for (int row = 0; row < GetItemCount(); ++row)
            items.push_back(GetFormat(row) ? *GetFormat(row) : CUserFormatItem{});
        SerializeUserFormats(ar, items);
        return;
    }
    // Called after a full read and also from the catch block, so whole items read before a fault
    // become rows and the exception still reaches LoadFile.
    auto adopt = [this, &items] {
        for (CUserFormatItem& item : items) {
            // Copied first, because the order in which the arguments below are evaluated is not
            // fixed and one of them moves the item away.
            const std::string text = item.m_strText;
            InsertItem(GetItemCount(), text, Adopt(std::make_unique<CUserFormatItem>(std::move(item))));
        }
    };
    try {
        SerializeUserFormats(ar, items);
    } catch (...) {
        adopt();
        throw;
    }
    adopt();
}

// Takes ownership and uses the object's address as the key stored in the row. The map holds
// pointers, so the address stays valid as other records come and go, until this record is erased.
intptr_t CUserFormatListCtrl::Adopt(std::unique_ptr<CUserFormatItem> item)
{
    const auto key = reinterpret_cast<intptr_t>(item.get());
    m_records[key] = std::move(item);
    return key;
}

CUserFormatItem* CUserFormatListCtrl::GetFormat(int row) const
{
    if (row < 0 || row >= GetItemCount())
        return nullptr;
    const auto it = m_records.find(GetItemData(row));
    return it == m_records.end() ? nullptr : it->second.get();
}

int CUserFormatListCtrl::GetSelectedCount() const
{
    return selectionModel() ? int(selectionModel()->selectedRows().size()) : 0;
}

CUserFormatItem* CUserFormatListCtrl::GetSelectedFormat() const
{
    return GetFormat(GetFirstSelectedItem(this));
}

void CUserFormatListCtrl::ResetTexts()
{
    for (int row = 0; row < GetItemCount(); ++row)
        if (const CUserFormatItem* item = GetFormat(row))
            SetItemText(row, 0, item->m_strText);
}

// Inserts a copy before the first selected row, or at the end without a selection. The list is not
// sorted again, so the item stays where it was put.
void CUserFormatListCtrl::AddFormat(const CUserFormatItem& item)
{
    const int first = GetFirstSelectedItem(this);
    const int row = first >= 0 ? first : GetItemCount();
    InsertItem(row, item.m_strText, Adopt(std::make_unique<CUserFormatItem>(item)));
    ResetTexts();
}

void CUserFormatListCtrl::ReplaceSelected(const CUserFormatItem& item)
{
    if (CUserFormatItem* target = GetSelectedFormat())
        *target = item;
    ResetTexts();
}

void CUserFormatListCtrl::RemoveRow(int row)
{
    // The key has to be read while the row exists; afterwards the record could not be found.
    const intptr_t key = GetItemData(row);
    DeleteItem(row);
    m_records.erase(key);
}

int CUserFormatListCtrl::DeleteSelected()
{
    std::vector<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    // Deleting from the bottom up keeps the remaining row numbers valid: for rows 2 and 4, row 4
    // goes first and 2 still means the same row. The returned lowest row, 2, is where the former
    // row 3 now stands.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        RemoveRow(*it);
    return rows.empty() ? -1 : rows.front();
}

// Finds the lowest unused number from 0 to 9999: with 0, 1 and 3 taken it returns 2. Numbers
// outside that range are ignored, and -1 means all are taken.
int CUserFormatListCtrl::GetFreeNumber() const
{
    std::vector<bool> taken(10000, false);
    for (int row = 0; row < GetItemCount(); ++row)
        if (const CUserFormatItem* item = GetFormat(row); item && item->m_nNumber >= 0 && item->m_nNumber < 10000)
            taken[size_t(item->m_nNumber)] = true;
    const auto it = std::find(taken.begin(), taken.end(), false);
    return it == taken.end() ? -1 : int(it - taken.begin());
}

int CUserFormatListCtrl::FindNumber(int number) const
{
    for (int row = 0; row < GetItemCount(); ++row)
        if (const CUserFormatItem* item = GetFormat(row); item && item->m_nNumber == number)
            return row;
    return -1;
}

// Numbers follow row order. The base should come from UserFormatStartNumber, otherwise base + row
// may not fit in 32 bits.
int CUserFormatListCtrl::Renumber(int base)
{
    for (int row = 0; row < GetItemCount(); ++row)
        if (CUserFormatItem* item = GetFormat(row))
            item->m_nNumber = int32_t(int64_t(base) + row);
    return GetItemCount();
}

int CUserFormatListCtrl::CompareFormats(const CUserFormatItem& a, const CUserFormatItem& b, int sortKey)
{
    // 1 sorts ascending and -1 descending; any other key makes all items equal, and the stable
    // sort then leaves the order alone.
    if (sortKey != 1 && sortKey != -1)
        return 0;
    static thread_local QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const int r = collator.compare(userformat::FoldForCompare(a.m_strText), userformat::FoldForCompare(b.m_strText));
    const int sign = r < 0 ? -1 : r > 0 ? 1 : 0;
    return sortKey == -1 ? -sign : sign;
}

// Sorts the record keys and rebuilds the rows from them. Only the rows are removed; m_records is
// left as it is, so the keys still lead to their records. Texts that compare equal keep their
// previous order.
void CUserFormatListCtrl::Sort()
{
    std::vector<intptr_t> keys;
    for (int row = 0; row < GetItemCount(); ++row)
        keys.push_back(GetItemData(row));
    std::stable_sort(keys.begin(), keys.end(), [this](intptr_t a, intptr_t b) {
        const auto ia = m_records.find(a), ib = m_records.find(b);
        if (ia == m_records.end() || ib == m_records.end())
            return false;
        return CompareFormats(*ia->second, *ib->second, m_nSortKey) < 0;
    });
    DeleteAllItems();
    for (intptr_t key : keys) {
        const auto it = m_records.find(key);
        InsertItem(GetItemCount(), it != m_records.end() ? it->second->m_strText : std::string(), key);
    }
}

void CUserFormatListCtrl::FitColumns()
{
    resizeColumnToContents(0);
    const int sum = columnWidth(0);
    const int client = contentsRect().width();
    // Half of the excess, rounded up, is taken off: a width of 300 in a client area of 200 becomes
    // 250.
    if (sum > client)
        setColumnWidth(0, sum - (sum - client + 1) / 2);
}

// A negative row selects all rows. A row past the end only clears the selection.
void CUserFormatListCtrl::SelectRow(int row)
{
    clearSelection();
    if (row < 0) {
        selectAll();
        return;
    }
    if (row >= GetItemCount())
        return;
    const QModelIndex index = model()->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    scrollTo(index);
}

bool CUserFormatListCtrl::DropText(const std::string& text)
{
    if (text.empty())
        return false;
    CUserFormatItem item;
    item.m_nNumber = GetFreeNumber();
    item.m_strText = text;
    AddFormat(item);
    return true;
}

Qt::DropAction CUserFormatDropTarget::OnDragOver(const QMimeData& data) const
{
    return VxGetDropText(data) ? Qt::CopyAction : Qt::IgnoreAction;
}

bool CUserFormatDropTarget::OnDrop(const QMimeData& data)
{
    int folded = 0;
    const std::optional<std::string> text = VxGetDropText(data, &folded);
    if (!text)
        return false;
    if (m_list.DropText(*text))
        vxtext::TellFolded(QStringLiteral("Dropped text"), folded, &m_list);
    return true;
}

void CUserFormatListCtrl::dragEnterEvent(QDragEnterEvent* e)
{
    dragMoveEvent(e);
}

void CUserFormatListCtrl::dragMoveEvent(QDragMoveEvent* e)
{
    const Qt::DropAction effect = m_pDropTarget ? m_pDropTarget->OnDragOver(*e->mimeData()) : Qt::IgnoreAction;
    if (effect == Qt::IgnoreAction) {
        e->ignore();
        return;
    }
    e->setDropAction(effect);
    e->accept();
}

void CUserFormatListCtrl::dropEvent(QDropEvent* e)
{
    if (m_pDropTarget && m_pDropTarget->OnDrop(*e->mimeData())) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        e->ignore();
    }
}

// ---- dialog

CUserFormatDlg::CUserFormatDlg(CProfile* profile, QWidget* parent, const std::string& filePath)
    : CResizeDlgBase(parent), m_pProfile(profile), m_pPhone(std::make_unique<CUserFormatPhone>())
{
    setWindowTitle(QStringLiteral("Edit User Standard Format"));
    resize(420, 320);
    m_pList = new CUserFormatListCtrl(this);
    // The path has to be set before Init(), which reads the file.
    if (!filePath.empty())
        m_pList->SetFilePath(filePath);
    m_pList->setGeometry(8, 8, 310, 304);
    struct ButtonDef {
        int id;
        const char* text;
        int y;
    };
    const ButtonDef defs[] = {{1, "Close", 8},         {IDC_READ, "Read", 48},     {IDC_UPDATE, "Update", 80},
                              {IDC_ADD, "Add", 128},   {IDC_EDIT, "Edit", 160},    {IDC_DELETE, "Delete", 192}};
    for (const ButtonDef& d : defs) {
        auto* b = new QPushButton(QString::fromLatin1(d.text), this);
        SetControlId(b, d.id);
        b->setGeometry(326, d.y, 86, 26);
        AddCtrl(b, kLeftWhole | kRightWhole);
        if (d.id == 1)
            QObject::connect(b, &QPushButton::clicked, this, [this] { done(IDOK); });
        else if (d.id == IDC_ADD)
            QObject::connect(b, &QPushButton::clicked, this, [this] { OnAdd(); });
        else if (d.id == IDC_EDIT)
            m_pEdit = b, QObject::connect(b, &QPushButton::clicked, this, [this] { OnEdit(); });
        else if (d.id == IDC_DELETE)
            m_pDelete = b, QObject::connect(b, &QPushButton::clicked, this, [this] { OnDelete(); });
        // Read and Update have no action.
    }
    AddCtrl(m_pList, kRightWhole | kBottomFollows);
    QObject::connect(m_pList, &QAbstractItemView::clicked, this, [this] { UpdateButtons(); });
    QObject::connect(m_pList, &QAbstractItemView::doubleClicked, this, [this] { OnEdit(); });
    m_pList->setAllColumnsShowFocus(true);
    m_pList->Init();
    UpdateButtons();
}

CUserFormatDlg::~CUserFormatDlg()
{
    SaveOnce();
}

void CUserFormatDlg::UpdateButtons()
{
    const int selected = m_pList->GetSelectedCount();
    m_pEdit->setEnabled(selected == 1);
    m_pDelete->setEnabled(selected >= 1);
}

void CUserFormatDlg::OnAdd()
{
    CUserFormatItem item;
    // The new item lives here until the edit dialog is accepted; a number already in the list is
    // refused with a message and the item is dropped.
    item.m_nNumber = m_pList->GetFreeNumber();
    CUserFormatEditDlg dlg(&item, m_pList, m_pPhone->GetUserFormatInfo(m_pPhone->GetCurDevice()), m_pProfile, nullptr);
    if (mailtools::RunToolDialog(dlg) != QDialog::Accepted)
        return;
    if (m_pList->FindNumber(item.m_nNumber) >= 0) {
        VxMessageBox(mailtools::IDS_FORMAT_SAME_NUMBER, MB_OK, this);
        return;
    }
    m_pList->AddFormat(item);
}

void CUserFormatDlg::OnEdit()
{
    if (m_pList->GetSelectedCount() != 1)
        return;
    const CUserFormatItem* selected = m_pList->GetSelectedFormat();
    if (!selected)
        return;
    // The dialog edits a copy, so Cancel leaves the list as it was.
    CUserFormatItem copy = *selected;
    CUserFormatEditDlg dlg(&copy, m_pList, m_pPhone->GetUserFormatInfo(m_pPhone->GetCurDevice()), m_pProfile, nullptr);
    if (mailtools::RunToolDialog(dlg) != QDialog::Accepted)
        return;
    m_pList->ReplaceSelected(copy);
}

void CUserFormatDlg::OnDelete()
{
    if (VxMessageBox(mailtools::IDS_ASK_DELETE_FORMAT, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, this) != IDYES)
        return;
    m_pList->setUpdatesEnabled(false);
    int position = m_pList->DeleteSelected();
    // When the last rows were deleted, the selection moves up to the new last row. An emptied list
    // gives -1, and SelectRow then selects all of no rows.
    if (position >= m_pList->GetItemCount())
        position = m_pList->GetItemCount() - 1;
    m_pList->SelectRow(position);
    m_pList->setUpdatesEnabled(true);
    UpdateButtons();
}

// Runs from done() or the destructor, whichever comes first; the flag stops a second save.
// Renumbering has to precede saving, as the numbers are written with the items.
void CUserFormatDlg::SaveOnce()
{
    if (m_bSaved)
        return;
    m_bSaved = true;
    m_pList->Renumber(UserFormatStartNumber(m_pPhone->GetStartRecordNo(), m_pList->GetItemCount()));
    (void)m_pList->SaveFile();  // a failed save closes anyway
}

// Saving doesn't depend on r, so a dialog closed with a reject result keeps its changes too.
void CUserFormatDlg::done(int r)
{
    SaveOnce();
    CResizeDlgBase::done(r);
}

// ---- item dialog

CUserFormatEditDlg::CUserFormatEditDlg(CUserFormatItem* item, CUserFormatListCtrl*, const CUserFormatPhoneInfo*,
                                       CProfile* profile, QWidget* parent)
    : QDialog(parent), m_pItem(item)
{
    setWindowTitle(QStringLiteral("Standard Format"));
    resize(360, 110);
    auto* router = new CCommandRouter(this);
    m_pPalette = std::make_unique<CSpecCharPopup>(CSpecChar::DoCoMo, this, profile);
    m_pEdit = new CSpecCharEdit(CSpecChar::DoCoMo, this);
    SetControlId(m_pEdit, IDC_TEXT);
    m_pEdit->setGeometry(8, 12, 344, 26);
    m_pEdit->setFont(mailtools::CreateFixedPitchFont(font()));
    m_pEdit->SetWindowText(item ? item->m_strText : std::string());
    m_pButton = new QPushButton(QStringLiteral("Pictograph"), this);
    SetControlId(m_pButton, IDC_PICTOGRAPH);
    m_pButton->setCheckable(true);
    m_pButton->setGeometry(8, 74, 100, 26);
    m_pButton->setChecked(m_pPalette->isVisible());
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, 1);
    ok->setGeometry(190, 74, 76, 26);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, 2);
    cancel->setGeometry(276, 74, 76, 26);
    QObject::connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    QObject::connect(m_pButton, &QPushButton::clicked, this, [this] { TogglePalette(true); });
    // The button passes true to make this window active again after the palette changes; the
    // toggle command passes false and leaves activation alone.
    router->OnCommand(CSpecCharPopup::kToggleCommand, [this] { TogglePalette(false); });
    // The palette sends this after storing its choice, so the code is fetched from it here.
    router->OnCommand(CSpecCharPopup::kInsertCommand, [this] { m_pEdit->CmdInsertChar(m_pPalette->GetChosenCode()); });
}

CUserFormatEditDlg::~CUserFormatEditDlg()
{
    // Destroys the palette, which has this dialog as owner, while the other members still exist.
    m_pPalette.reset();
}

void CUserFormatEditDlg::TogglePalette(bool reactivate)
{
    if (m_pPalette->isVisible())
        m_pPalette->hide();
    else
        m_pPalette->show();
    // The state is read back from the window, so the button shows the real visibility whichever
    // way the toggle came.
    m_pButton->setChecked(m_pPalette->isVisible());
    if (reactivate)
        activateWindow();
}

void CUserFormatEditDlg::accept()
{
    // Without a text the dialog stays open. The caller's item is written only here, so Cancel
    // leaves it unchanged.
    const auto text = m_pEdit->TakeText();
    if (!text)
        return;
    if (m_pItem)
        m_pItem->m_strText = *text;
    QDialog::accept();
}

namespace mailtools {

void RunUserFormatCommand(CProfile* profile)
{
    CUserFormatDlg dlg(profile, nullptr);
    RunToolDialog(dlg);
}

} // namespace mailtools
