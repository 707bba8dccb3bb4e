/*
 * Lets the user browse a phone's ringtones or its folders in a modal dialog and save the chosen
 * entries to disk. BrowsePhoneFiles opens the communication engine, picks one of two dialogs by
 * the engine functions present, and keeps the engine object alive while the dialog runs. Each
 * dialog reads its records in Init, fills the tree and list, and stores in every list row the
 * index of the record behind it. Saving is shared: the base class collects the selected rows,
 * settles a destination, then has the dialog fetch the row from the phone and store it. List rows
 * and the record arrays must therefore change together.
 */
#include "ringtone/PhoneBrowserDlgs.h"

#include "vxext/FileFilter.h"
#include "ringtone/PhoneBrowserRecords.h"
#include "ringtone/RingtonePhone.h"
#include "ringtone/RingtonePhoneStrings.h"

#include "core/CodePage.h"
#include "core/FileUtil.h"
#include "ui/ControlId.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"
#include "vxext/CommEngOpener.h"

#include <QtCore/QFileInfo>
#include <QtCore/QThread>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFileIconProvider>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeWidget>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace phonebrowser {

namespace fs = std::filesystem;

// The image number doubles as the folder's state: OpenItem and OnExpanded read it back through
// kImageRole to decide whether a folder must be read, closed or left alone.
constexpr int kImageLeaf = 0;
constexpr int kImageClosed = 1;
constexpr int kImageOpen = 2;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kDataRole = Qt::UserRole;

// Expects code page 932 text. Paths returned by the file dialogs are UTF-8 already and go through
// QString::fromStdString instead; mixing the two garbles names outside ASCII.
QString Qs(const std::string& cp932) { return QString::fromStdString(cp932::ToUtf8(cp932)); }

template <size_t N>
std::string FieldText(const char (&field)[N]) {
    return BrowseFieldText(field);
}

// False when text does not fit the field with its terminator.
template <size_t N>
bool PutField(char (&field)[N], const std::string& text) {
    // One byte is kept for the terminator: a 4-byte field takes "abc" but refuses "abcd". A
    // refused text leaves the field as it was.
    if (text.size() >= N)
        return false;
    // Zeroing the whole field supplies the terminator and removes the tail of a longer earlier
    // text.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size());
    return true;
}

// Climbs from b to the root looking for a, so an item counts as its own ancestor and a null b
// gives false.
bool IsAncestorOrSelf(const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
    for (; b; b = b->parent())
        if (a == b)
            return true;
    return false;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Uses the error_code overload, so a failed copy is reported as false and not as a filesystem
// exception.
bool CopyReplacing(const std::string& from, const std::string& to) {
    std::error_code ec;
    return fs::copy_file(fs::path(from), fs::path(to), fs::copy_options::overwrite_existing, ec) && !ec;
}

class CQtBrowserFileDialogs : public IBrowserFileDialogs {
public:
    std::optional<std::string> ChooseFolder(QWidget* parent, const std::string& title,
                                            const std::string& start) override {
        // Qt returns an empty string when the user cancels, which becomes nullopt here.
        const QString dir = QFileDialog::getExistingDirectory(parent, Qs(title), QString::fromStdString(start));
        if (dir.isEmpty())
            return std::nullopt;
        return dir.toStdString();
    }
    std::optional<std::string> ChooseSaveFile(QWidget* parent, const std::string& name,
                                              const std::string& filter) override {
        QFileDialog dlg(parent);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setNameFilter(QString::fromStdString(ToQtFileFilter(filter)));
        // Borrows AddFilterExtension to find the filter's extension: "x" with a *.mid filter
        // becomes "x.mid", leaving ".mid", and the suffix is set without its dot. An all-files
        // filter leaves "x" unchanged, so the rest is empty and no suffix is set.
        const std::string ext = AddFilterExtension("x", filter).substr(1);
        if (!ext.empty())
            dlg.setDefaultSuffix(QString::fromStdString(ext.substr(1)));
        dlg.selectFile(QString::fromStdString(name));
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return std::nullopt;
        return dlg.selectedFiles().front().toStdString();
    }
};

QIcon FolderIcon(const QWidget* w, int image) {
    switch (image) {
    case kImageOpen: return w->style()->standardIcon(QStyle::SP_DirOpenIcon);
    case kImageClosed: return w->style()->standardIcon(QStyle::SP_DirClosedIcon);
    default: return w->style()->standardIcon(QStyle::SP_FileIcon);
    }
}

// Changes state and icon together; setting the icon alone would leave OpenItem acting on the old
// state.
void SetImage(const QWidget* w, QTreeWidgetItem* item, int image) {
    item->setData(0, kImageRole, image);
    item->setIcon(0, FolderIcon(w, image));
}

} // namespace phonebrowser

using namespace phonebrowser;

std::string PhoneFileFilter(const std::string& name) {
    // Tested in this order.
    static const std::pair<const char*, const char*> kFilters[] = {
        {".bmp", "Bitmap file (*.bmp)|*.bmp||"}, {".jpg", "Jpeg file (*.jpg)|*.jpg||"},
        {".gif", "Gif file (*.gif)|*.gif||"},    {".png", "PNG file (*.png)|*.png||"},
        {".wbmp", "WBMP file (*.wbmp)|*.wbmp||"}, {".3g2", "3g2 file (*.3g2)|*.3g2||"},
        {".3gp", "3gp file (*.3gp)|*.3gp||"},    {".mp4", "mp4 file (*.mp4)|*.mp4||"},
    };
    const std::string lower = cp932::ToLowerAscii(name);
    // The extension may stand anywhere in the name, so the table order decides when several occur:
    // "a.jpg.bmp" and "a.bmp.jpg" both get the bitmap filter. ".wbmp" does not contain ".bmp", so
    // the two entries do not clash.
    for (const auto& [ext, filter] : kFilters)
        if (lower.find(ext) != std::string::npos)
            return filter;
    return "All files (*.*)|*.*||";
}

std::string PhoneRingtoneFilter(const std::string& name, bool midi) {
    const std::string lower = cp932::ToLowerAscii(name);
    // Tested before the midi flag, so a name containing ".mp3" gets the MP3 filter even when the
    // phone reports MIDI ringtones.
    if (lower.find(".mp3") != std::string::npos)
        return "MP3 file (*.mp3)|*.mp3|All Files (*.*)|*.*||";
    if (midi || lower.find(".mid") != std::string::npos)
        return "Midi file (*.mid)|*.mid|All Files (*.*)|*.*||";
    return "All files (*.*)|*.*||";
}

// Appends the extension of the filter's first pattern to a path whose file name has no dot. With
// "Midi file (*.mid)|*.mid|..." the path "out/tune" becomes "out/tune.mid", while "out/v1.2" is
// returned unchanged because its dot counts as an extension.
std::string AddFilterExtension(const std::string& path, const std::string& filter) {
    const size_t bar = filter.find('|');
    if (bar == std::string::npos)
        return path;
    // The pattern runs from the first bar to the next bar or semicolon, so of several patterns in
    // a group the first one is used. With no further separator, substr stops at the end of the
    // filter.
    std::string pattern = filter.substr(bar + 1, filter.find_first_of("|;", bar + 1) - bar - 1);
    if (pattern.rfind("*.", 0) != 0 || pattern == "*.*")
        return path;
    // Looks at the last path component alone, so a dot in a folder name does not suppress the
    // extension.
    const std::string name = fs::path(path).filename().string();
    if (name.find('.') != std::string::npos)
        return path;
    return path + pattern.substr(1);
}

// --- CPhoneBrowserBase ---

CPhoneBrowserBase::CPhoneBrowserBase(CRingtonePhone& phone, QWidget* parent)
    : QDialog(parent), m_phone(phone), m_pDialogs(std::make_unique<CQtBrowserFileDialogs>()),
      m_pause([](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }) {}

CPhoneBrowserBase::~CPhoneBrowserBase() = default;

// Takes ownership and destroys the dialogs used until now. SaveRow calls through this pointer
// without testing it, so it must not be null.
void CPhoneBrowserBase::SetFileDialogs(std::unique_ptr<IBrowserFileDialogs> dialogs) {
    m_pDialogs = std::move(dialogs);
}

// SaveSelection calls the function untested between rows, so it must hold something callable. The
// constructor's default sleeps the calling thread.
void CPhoneBrowserBase::SetPause(std::function<void(int)> pause) { m_pause = std::move(pause); }

// Creates m_pTree and m_pList, so a derived constructor has to call this before it sets headers or
// connects signals. The widgets are children of the dialog, which deletes them.
void CPhoneBrowserBase::BuildControls(int saveId, const char* title, int exitId) {
    setWindowTitle(QString::fromUtf8(title));
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 330, 190);
    m_pTree = new QTreeWidget(this);
    SetControlId(m_pTree, IDC_TREE);
    m_pTree->setHeaderHidden(true);
    du.Place(m_pTree, 7, 7, 110, 155);
    m_pList = new QTreeWidget(this);
    SetControlId(m_pList, IDC_LIST);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setContextMenuPolicy(Qt::CustomContextMenu);
    du.Place(m_pList, 122, 7, 201, 155);
    connect(m_pList, &QWidget::customContextMenuRequested, this, &CPhoneBrowserBase::OnListMenu);
    auto* save = new QPushButton(QStringLiteral("Save"), this);
    SetControlId(save, saveId);
    du.Place(save, 219, 169, 50, 14);
    auto* exit = new QPushButton(QStringLiteral("Exit"), this);
    SetControlId(exit, exitId);
    du.Place(exit, 273, 169, 50, 14);
    connect(save, &QPushButton::clicked, this, &CPhoneBrowserBase::SaveSelection);
    // Exit accepts the dialog, so leaving by this button makes DoModal return IDOK whether or not
    // anything was saved.
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
}

void CPhoneBrowserBase::AddListRow(const std::string& name, uint32_t size, int data) {
    auto* item = new QTreeWidgetItem(m_pList);
    const QString text = Qs(name);
    item->setText(0, text);
    QIcon icon = QFileIconProvider().icon(QFileInfo(text));
    if (icon.isNull())  // no icon theme
        icon = style()->standardIcon(QStyle::SP_FileIcon);
    item->setIcon(0, icon);
    item->setText(1, QStringLiteral("%1 bytes").arg(size));
    // The record index travels with the row, so later lookups do not depend on the row's position
    // in the list.
    item->setData(0, kDataRole, data);
}

void CPhoneBrowserBase::OnListMenu(const QPoint& pos) {
    QMenu menu(this);
    QAction* save = menu.addAction(QStringLiteral("Save"));
    // The position is relative to the list's viewport, hence the mapping through it. A dismissed
    // menu returns null, which differs from the Save action.
    if (menu.exec(m_pList->viewport()->mapToGlobal(pos)) == save)
        SaveSelection();
}

// Meant to be called right after a failed engine call. A stored error of 0 would read as success,
// so it is replaced by CE_ERR_UNKNOWN.
int CPhoneBrowserBase::EngineError() const {
    const int error = m_phone.GetRingtoneDll()->GetStoredErr();
    return error ? error : CE_ERR_UNKNOWN;
}

void CPhoneBrowserBase::ShowEngineError(int error) { m_phone.DisplayCommErrMsg(error); }

// Saves the selected rows from top to bottom and stops at the first one that is cancelled or
// fails; rows saved before that stay on disk.
void CPhoneBrowserBase::SaveSelection() {
    const Strings texts = Texts();
    std::vector<int> rows;
    // Collecting ends once maxRows rows are found, so selected rows further down are left out of
    // this run.
    for (int i = 0; i < m_pList->topLevelItemCount() && rows.size() < texts.maxRows; ++i)
        if (m_pList->topLevelItem(i)->isSelected())
            rows.push_back(i);
    if (rows.empty()) {
        VxMessageBox(texts.noSelection, MB_OK | MB_ICONINFORMATION, this);
        return;
    }
    // The folder and the overwrite consent hold for one run. Clearing them before and after makes
    // the next run ask again, while m_strDestFolder survives as the starting folder.
    m_bDestChosen = false;
    m_bOverwriteConfirmed = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        // The pause falls between rows, not before the first: three rows give two pauses.
        if (i > 0)
            m_pause(kPauseMs);
        if (SaveRow(rows[i], rows.size(), i == 0) != RowResult::saved)
            break;
    }
    m_bDestChosen = false;
    m_bOverwriteConfirmed = false;
}

// Settles the destination before touching the phone, so a cancelled dialog costs no transfer. The
// fetched data passes through a file in a temporary folder or through the record itself, depending
// on the dialog's Fetch and Store.
CPhoneBrowserBase::RowResult CPhoneBrowserBase::SaveRow(int row, size_t count, bool) {
    const Strings texts = Texts();
    CVxTempFolder temp("~VX");
    if (!temp.IsValid())
        return RowResult::failed;
    const std::string transfer = temp.FilePath("vlantx.tmp");
    // The stream is a temporary that is closed again at the end of this condition, leaving an
    // empty file in place before Fetch runs.
    if (CreatesTransferFile() && !std::ofstream(transfer, std::ios::binary))
        return RowResult::failed;
    const std::string local = SafeLocalFileName(RowName(row));
    std::string destination;
    // With several rows the folder and the overwrite question come up on the first row and are
    // skipped afterwards through the two flags. The question is asked whether or not a file of
    // that name exists.
    if (count > 1) {
        if (!m_bDestChosen) {
            const std::optional<std::string> folder = m_pDialogs->ChooseFolder(this, texts.folderTitle, m_strDestFolder);
            if (!folder)
                return RowResult::cancelled;
            m_strDestFolder = *folder;
            m_bDestChosen = true;
        }
        if (!m_bOverwriteConfirmed) {
            if (VxMessageBox(texts.overwrite, MB_OKCANCEL | MB_ICONINFORMATION, this) != IDOK)
                return RowResult::cancelled;
            m_bOverwriteConfirmed = true;
        }
        destination = (fs::path(m_strDestFolder) / fs::path(local)).string();
    } else {
        const std::string filter = RowFilter(row);
        const std::optional<std::string> file = m_pDialogs->ChooseSaveFile(this, local, filter);
        if (!file)
            return RowResult::cancelled;
        // A name typed without an extension gets the filter's one; in the branch for several rows
        // the row's own name is used as it is.
        destination = AddFilterExtension(*file, filter);
    }
    // Runs for both branches, so a dialog can correct the final name however it was chosen.
    destination = FinishDestination(row, destination);
    int error = 0;
    if (!Fetch(row, transfer, error)) {
        ShowEngineError(error);
        // CE_ERR_BROWSE_RETRY leaves the dialog open for another attempt; any other error closes
        // it. Either way the failed result ends the run.
        if (error != CE_ERR_BROWSE_RETRY)
            accept();
        return RowResult::failed;
    }
    return Store(row, transfer, destination) ? RowResult::saved : RowResult::failed;
}

// --- CPhoneFileBrowserDlg ---

CPhoneFileBrowserDlg::CPhoneFileBrowserDlg(CRingtonePhone& phone, QWidget* parent) : CPhoneBrowserBase(phone, parent) {
    SetControlId(this, IDD);
    BuildControls(IDC_SAVE, "Phone Files", IDOK);
    m_pList->setHeaderLabels({Qs(RingtonePhoneText(IDS_FILE_NAME)), Qs(RingtonePhoneText(IDS_FILE_SIZE))});
    m_pList->header()->resizeSection(0, 200);
    connect(m_pTree, &QTreeWidget::itemSelectionChanged, this, &CPhoneFileBrowserDlg::OnSelectionChanged);
    connect(m_pTree, &QTreeWidget::itemExpanded, this, &CPhoneFileBrowserDlg::OnExpanded);
}

// Reads the top-level folders. m_folders and m_treeMap grow in step, so one index finds both the
// folder record and its tree item; FolderOf and ItemOfPath depend on that.
bool CPhoneFileBrowserDlg::Init() {
    CRingtonePhoneDll* dll = m_phone.GetRingtoneDll();
    std::vector<CE_WuFolder> buffer(CE_WU_MAX_FOLDERS);
    int32_t count = 0;
    if (!dll->Call(reinterpret_cast<CE_WuReadFolderList_t>(dll->CE_WuReadFolderList), buffer.data(), &count)) {
        ShowEngineError(EngineError());
        return false;
    }
    for (const BrowseFolderName& top : TakeFolderRecords(buffer, count)) {
        Folder folder;
        PutField(folder.record.szName, top.name);
        PutField(folder.record.szPath, top.path);
        m_folders.push_back(std::move(folder));
        const int index = int(m_folders.size()) - 1;
        // AddFolderItem reads the name out of m_folders, so the folder has to be appended first.
        // The last value is 0 for a top-level folder and the parent's index plus one for a
        // subfolder.
        m_treeMap.push_back({top.name, AddFolderItem(nullptr, index), 0});
    }
    return true;
}

int CPhoneFileBrowserDlg::DoModal() {
    if (!Init())
        return IDCANCEL;
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

QTreeWidgetItem* CPhoneFileBrowserDlg::AddFolderItem(QTreeWidgetItem* parent, int folder) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_pTree);
    item->setText(0, Qs(FieldText(m_folders[size_t(folder)].record.szName)));
    // Subfolders are unknown until the folder is opened. Forcing the indicator lets the user
    // expand an item that has no children yet.
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    SetImage(this, item, kImageClosed);
    return item;
}

// The position in m_treeMap is also the index into m_folders; -1 means the item has no entry.
int CPhoneFileBrowserDlg::FolderOf(const QTreeWidgetItem* item) const {
    for (size_t i = 0; i < m_treeMap.size(); ++i)
        if (m_treeMap[i].item == item)
            return int(i);
    return -1;
}

// Compares by path alone and returns the first match, or null if no folder has that path.
QTreeWidgetItem* CPhoneFileBrowserDlg::ItemOfPath(const std::string& path) const {
    for (size_t i = 0; i < m_folders.size(); ++i)
        if (FieldText(m_folders[i].record.szPath) == path)
            return m_treeMap[i].item;
    return nullptr;
}

void CPhoneFileBrowserDlg::OnSelectionChanged() {
    // The signal also fires when a selection is cleared, and the current item may then be
    // unselected; nothing is opened in that case.
    if (QTreeWidgetItem* item = m_pTree->currentItem(); item && item->isSelected())
        OpenItem(item);
}

// Makes expanding a closed folder with its arrow act like selecting it. Expansions made by
// OpenItem itself, and those of folders already open, are ignored, so the phone is not read again.
void CPhoneFileBrowserDlg::OnExpanded(QTreeWidgetItem* item) {
    if (item == m_pUnderWay || item->data(0, kImageRole).toInt() != kImageClosed)
        return;
    // Setting the item that is already current would change no selection and raise no signal, so
    // it is opened directly. Otherwise the selection change leads to OpenItem through
    // OnSelectionChanged.
    if (m_pTree->currentItem() == item)
        OpenItem(item);
    else
        m_pTree->setCurrentItem(item);
}

// Closes the item and everything below it. Items and folder records stay, but with the closed
// image the next opening reads the phone again.
void CPhoneFileBrowserDlg::CollapseBranch(QTreeWidgetItem* item) {
    item->setExpanded(false);
    if (item->data(0, kImageRole).toInt() == kImageOpen)
        SetImage(this, item, kImageClosed);
    for (int i = 0; i < item->childCount(); ++i)
        CollapseBranch(item->child(i));
}

// Acts on the state held in the item's image. m_pUnderWay marks the item during the work so that
// the expand signal raised here does not start it anew; the former value is restored at the end
// because calls can nest.
void CPhoneFileBrowserDlg::OpenItem(QTreeWidgetItem* item) {
    QTreeWidgetItem* const before = m_pUnderWay;
    m_pUnderWay = item;
    switch (item->data(0, kImageRole).toInt()) {
    case kImageClosed:
        if (m_pOpenItem && m_pOpenItem != item) {
            // The open folder's branch up to where it parts from the new folder's.
            QTreeWidgetItem* branch = m_pOpenItem;
            // Climbs from the open folder while its parent does not also contain the new one. With
            // A/B/C open and A/D chosen, it moves from C to B and stops, since A holds both; B is
            // collapsed and A stays open.
            while (branch->parent() && !IsAncestorOrSelf(branch->parent(), item))
                branch = branch->parent();
            // If the new folder lies inside the open one, the branch is an ancestor of the new
            // item and must stay expanded.
            if (!IsAncestorOrSelf(branch, item))
                CollapseBranch(branch);
        }
        m_pOpenItem = item;
        // Reading comes before expanding so that the subfolder items exist when the branch
        // unfolds.
        ReadFolder(item);
        SetImage(this, item, kImageOpen);
        item->setExpanded(true);
        break;
    case kImageOpen:
        // Selecting a folder that is already open, such as the parent of the current one, closes
        // its branch without reading. The list and m_nCurFolder keep the folder read last.
        CollapseBranch(item);
        break;
    default:
        item->setExpanded(true);
        break;
    }
    m_pUnderWay = before;
}

// Reads one folder from the phone, adds subfolders not seen before to the tree and shows its files
// in the list.
bool CPhoneFileBrowserDlg::ReadFolder(QTreeWidgetItem* item) {
    const int index = FolderOf(item);
    if (index < 0)
        return false;
    CRingtonePhoneDll* dll = m_phone.GetRingtoneDll();
    std::vector<CE_WuFileEntry> files(CE_WU_MAX_FILES);
    std::vector<CE_WuFolder> subs(CE_WU_MAX_FOLDERS);
    // The first record of the subfolder buffer carries the path of the folder to read into the
    // call; the same buffer brings the subfolders back.
    std::memcpy(subs[0].szPath, m_folders[size_t(index)].record.szPath, sizeof subs[0].szPath);
    int32_t subCount = 0;
    int32_t fileCount = 0;
    // Old files, the record's pointer to them and the list rows go together before the call. If it
    // fails, no row is left that refers to a dropped entry.
    m_folders[size_t(index)].files.clear();
    m_folders[size_t(index)].record.pFiles = nullptr;
    m_folders[size_t(index)].record.nFiles = 0;
    m_pList->clear();
    if (!dll->Call(reinterpret_cast<CE_WuReadOneFolder_t>(dll->CE_WuReadOneFolder), subs.data(), &subCount,
                   files.data(), &fileCount)) {
        ShowEngineError(EngineError());
        return false;
    }
    TakeFileEntries(files, fileCount);
    for (const BrowseFolderName& sub : TakeFolderRecords(subs, subCount)) {
        const std::string& name = sub.name;
        const std::string& path = sub.path;
        // Reopening a folder reports its subfolders again; those with the same name and path are
        // skipped. As m_folders grows inside the loop, a duplicate within one answer is skipped
        // too.
        const bool known = std::any_of(m_folders.begin(), m_folders.end(), [&](const Folder& f) {
            return FieldText(f.record.szName) == name && FieldText(f.record.szPath) == path;
        });
        if (known)
            continue;
        Folder folder;
        PutField(folder.record.szName, name);
        PutField(folder.record.szPath, path);
        m_folders.push_back(std::move(folder));
        const int added = int(m_folders.size()) - 1;
        m_treeMap.push_back({name, AddFolderItem(item, added), index + 1});
    }
    // The reference is taken after the loop because push_back above may reallocate m_folders and
    // leave an earlier reference dangling.
    Folder& folder = m_folders[size_t(index)];
    folder.files = std::move(files);
    folder.record.pFiles = folder.files.data();
    folder.record.nFiles = uint32_t(folder.files.size());
    for (size_t i = 0; i < folder.files.size(); ++i)
        AddListRow(FieldText(folder.files[i].szName), folder.files[i].nSize, int(i));
    // Set once the rows are in place: Fetch and RowName look up the rows' indexes in this folder's
    // files.
    m_nCurFolder = index;
    return true;
}

bool CPhoneFileBrowserDlg::Fetch(int row, const std::string& transfer, int& error) {
    // Failures found before the engine is called have no stored error, so they report this value.
    // After a success the caller does not look at it.
    error = CE_ERR_UNKNOWN;
    if (m_nCurFolder < 0)
        return false;
    Folder& folder = m_folders[size_t(m_nCurFolder)];
    const int index = m_pList->topLevelItem(row)->data(0, kDataRole).toInt();
    if (index < 0 || size_t(index) >= folder.files.size() || !PutField(folder.files[size_t(index)].szTransferPath, transfer))
        return false;
    // Pointer and count are taken from the vector at the time of the call, so they are right even
    // if m_folders has moved its elements since the folder was read.
    CE_WuFolder record = folder.record;
    record.pFiles = folder.files.data();
    record.nFiles = uint32_t(folder.files.size());
    CRingtonePhoneDll* dll = m_phone.GetRingtoneDll();
    if (!dll->Call(reinterpret_cast<CE_WuReadOneFile_t>(dll->CE_WuReadOneFile), record, static_cast<int32_t>(index))) {
        error = EngineError();
        return false;
    }
    return true;
}

bool CPhoneFileBrowserDlg::Store(int, const std::string& transfer, const std::string& destination) {
    return CopyReplacing(transfer, destination);
}

// Needs a row that is in the list, which implies that m_nCurFolder names the folder the row came
// from.
std::string CPhoneFileBrowserDlg::RowName(int row) const {
    const Folder& folder = m_folders[size_t(m_nCurFolder)];
    const int index = m_pList->topLevelItem(row)->data(0, kDataRole).toInt();
    return FieldText(folder.files[size_t(index)].szName);
}

std::string CPhoneFileBrowserDlg::RowFilter(int row) const { return PhoneFileFilter(RowName(row)); }

CPhoneBrowserBase::Strings CPhoneFileBrowserDlg::Texts() const {
    // The last value is the most rows one run of SaveSelection takes.
    return {"No item selected", RingtonePhoneText(IDS_SELECT_FILES_PATH), RingtonePhoneText(IDS_FILES_OVERWRITE), 512};
}

// --- CPhoneRingtoneBrowserDlg ---

CPhoneRingtoneBrowserDlg::CPhoneRingtoneBrowserDlg(CRingtonePhone& phone, QWidget* parent)
    : CPhoneBrowserBase(phone, parent) {
    SetControlId(this, IDD);
    BuildControls(IDC_SAVE, "Ringtone Files", IDC_EXIT);
    m_pList->setHeaderLabels(
        {Qs(RingtonePhoneText(IDS_RINGTONE_FILE_NAME)), Qs(RingtonePhoneText(IDS_RINGTONE_SIZE))});
    m_pList->header()->resizeSection(0, 200);
    m_pTree->setRootIsDecorated(false);
    connect(m_pTree, &QTreeWidget::itemSelectionChanged, this, &CPhoneRingtoneBrowserDlg::OnCategoryChanged);
}

// Reads all ringtones and categories in one call; choosing a category later filters m_entries
// without going back to the phone.
bool CPhoneRingtoneBrowserDlg::Init() {
    CRingtonePhoneDll* dll = m_phone.GetRingtoneDll();
    m_entries.assign(CE_CM_MAX_RINGTONES, CE_CmRingtoneEntry{});
    std::vector<CE_CmRingtoneCategory> categories(CE_CM_MAX_CATEGORIES);
    int32_t count = 0, categoryCount = 0, midi = 0;
    if (!dll->Call(reinterpret_cast<CE_CmReadMelodyData_t>(dll->CE_CmReadMelodyData), m_entries.data(), &count,
                   categories.data(), &categoryCount, &midi)) {
        // Drops the blank entries prepared for the call, so a failed read leaves no ringtones
        // behind.
        m_entries.clear();
        ShowEngineError(EngineError());
        return false;
    }
    TakeRingtoneEntries(m_entries, count);
    m_bMidi = midi != 0;
    TakeRingtoneCategories(categories, categoryCount);
    for (const CE_CmRingtoneCategory& c : categories) {
        auto* item = new QTreeWidgetItem(m_pTree);
        item->setText(0, Qs(FieldText(c.szName)));
        item->setData(0, kDataRole, c.nId);
        item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    }
    return true;
}

int CPhoneRingtoneBrowserDlg::DoModal() {
    if (!Init())
        return IDCANCEL;
    if (m_entries.empty()) {
        // The dialog itself has not been shown at this point, so the message belongs to its
        // parent.
        VxMessageBox(RingtonePhoneText(IDS_NO_RINGTONE_FILES), MB_OK | MB_ICONINFORMATION, parentWidget());
        return IDCANCEL;
    }
    if (m_pTree->topLevelItemCount() > 0)
        m_pTree->setCurrentItem(m_pTree->topLevelItem(0));
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CPhoneRingtoneBrowserDlg::OnCategoryChanged() {
    m_pList->clear();
    const QTreeWidgetItem* item = m_pTree->currentItem();
    if (!item)
        return;
    const uint32_t category = item->data(0, kDataRole).toUInt();
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].nCategory == category)
            AddListRow(RowName(-1 - int(i)), m_entries[i].nSize, int(i));
}

// Undoes the negative form: entry 0 is passed as -1 and entry 4 as -5, and -1 - (-5) gives 4
// again. Rows from 0 up are real list rows and yield their stored index.
int CPhoneRingtoneBrowserDlg::EntryOfRow(int row) const {
    return row < 0 ? -1 - row : m_pList->topLevelItem(row)->data(0, kDataRole).toInt();
}

std::string CPhoneRingtoneBrowserDlg::RowName(int row) const {
    // Negative rows name entries directly (while listing).
    std::string name = FieldText(m_entries[size_t(EntryOfRow(row))].szName);
    // The comparison ignores ASCII case, so "Song.MID" stays as it is while "Song" becomes
    // "Song.mid".
    if (m_bMidi && !EndsWith(cp932::ToLowerAscii(name), ".mid"))
        name += ".mid";
    return name;
}

std::string CPhoneRingtoneBrowserDlg::RowFilter(int row) const { return PhoneRingtoneFilter(RowName(row), m_bMidi); }

// Catches names that AddFilterExtension leaves alone because they contain a dot: for a MIDI row
// "v1.2" becomes "v1.2.mid". Rows with another filter keep their destination.
std::string CPhoneRingtoneBrowserDlg::FinishDestination(int row, std::string destination) const {
    if (RowFilter(row).rfind("Midi file", 0) == 0 && !EndsWith(cp932::ToLowerAscii(destination), ".mid"))
        destination += ".mid";
    return destination;
}

bool CPhoneRingtoneBrowserDlg::Fetch(int row, const std::string& transfer, int& error) {
    error = CE_ERR_UNKNOWN;
    const int index = EntryOfRow(row);
    CE_CmRingtoneEntry& entry = m_entries[size_t(index)];
    if (!PutField(entry.szTransferPath, transfer))
        return false;
    // Cleared before the call so that Store cannot take data left from an earlier fetch for the
    // result of this one.
    entry.pData = nullptr;
    CRingtonePhoneDll* dll = m_phone.GetRingtoneDll();
    if (!dll->Call(reinterpret_cast<CE_CmReadMelody_t>(dll->CE_CmReadMelody), m_entries.data(),
                   static_cast<int32_t>(index))) {
        error = EngineError();
        return false;
    }
    return true;
}

// Writes the ringtone from the transfer file or from the bytes attached to the entry, depending on
// its kind, so Fetch must have succeeded for the same row just before.
bool CPhoneRingtoneBrowserDlg::Store(int row, const std::string& transfer, const std::string& destination) {
    const CE_CmRingtoneEntry& entry = m_entries[size_t(EntryOfRow(row))];
    bool ok;
    if (entry.nKind == CE_CM_RINGTONE_FILE) {
        ok = CopyReplacing(transfer, destination);
    } else {
        std::span<const uint8_t> bytes;
        ok = RingtoneEntryBytes(entry, bytes);  // a size without data fails the row
        if (ok) {
            std::ofstream out(fs::path(destination), std::ios::binary | std::ios::trunc);
            // The flush forces buffered bytes out while the result can still be checked; an error
            // met later, in the stream's destructor, would go unnoticed.
            ok = bool(out) && bool(out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()))) &&
                 bool(out.flush());
        }
    }
    std::error_code ec;
    // An empty result counts as a failure even if the copy or write succeeded, and the empty file
    // is removed.
    if (fs::exists(fs::path(destination), ec) && fs::file_size(fs::path(destination), ec) == 0 && !ec) {
        fs::remove(fs::path(destination), ec);
        return false;
    }
    return ok;
}

CPhoneBrowserBase::Strings CPhoneRingtoneBrowserDlg::Texts() const {
    return {RingtonePhoneText(IDS_NO_ITEM_IS_SELECTED), RingtonePhoneText(IDS_SELECT_RINGTONE_PATH),
            RingtonePhoneText(IDS_RINGTONES_OVERWRITE), 500};
}

// --- entry ---

PhoneBrowseResult BrowsePhoneFiles(CRingtonePhone& phone, QWidget* parent) {
    CRingtonePhoneDll* dll = phone.GetRingtoneDll();
    // Declared outside the dialogs' scopes, so it is destroyed after them and outlives their
    // engine calls.
    CCommEngOpener opener(phone.GetCurDevice(), dll, &phone);
    if (!opener.CreateOnly()) {
        phone.DisplayCommErrMsg(opener.GetLastErr());
        return PhoneBrowseResult::failed;
    }
    // The dialogs call these functions without testing them, so a kind of browsing is offered when
    // its full set is present. If both sets are, the ringtone dialog is used.
    const bool ringtones = dll->CE_CmReadMelodyData && dll->CE_CmReadMelody;
    const bool folders = dll->CE_WuReadFolderList && dll->CE_WuReadOneFolder && dll->CE_WuReadOneFile;
    if (!ringtones && !folders)
        return PhoneBrowseResult::notBrowsable;
    if (!opener.OpenOnly()) {
        phone.DisplayCommErrMsg(opener.GetLastErr());
        return PhoneBrowseResult::failed;
    }
    if (ringtones) {
        CPhoneRingtoneBrowserDlg dlg(phone, parent);
        dlg.DoModal();
    } else {
        CPhoneFileBrowserDlg dlg(phone, parent);
        dlg.DoModal();
    }
    // Also returned when the dialog's Init failed or found nothing, since the user has already
    // been told by then.
    return PhoneBrowseResult::shown;
}
