/*
 * Lets the user pick Outlook calendar folders and shows progress during an exchange with the
 * store. The tree control opens the automation session, keeps the folder objects in m_folders and
 * gives each folder item a number that leads back to its object. The folder dialog fills the tree
 * before it is shown and copies the folders out on OK, so its results do not point into the tree.
 * The progress window is modeless: the working code drives it through Step(), whose return value
 * says whether to go on, and it asks for a sleep lock while it is visible. Init() has to succeed
 * before Fill() does anything.
 */
#include "calendaroutlook/OutlookFolderDlgs.h"

#include "calendaroutlook/OutlookStrings.h"

#include "core/CodePage.h"
#include "core/VxTrace.h"
#include "ui/ControlId.h"
#include "ui/MessageBox.h"
#include "ui/QtText.h"
#include "ui/Cp932Text.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusInterface>
#include <QtDBus/QDBusReply>
#include <QtDBus/QDBusUnixFileDescriptor>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <unistd.h>

namespace {

// The image number doubles as the kind of the item: adding folders, collecting checks and enabling
// the button all branch on it.
constexpr int kOlImageRole = Qt::UserRole + 1;
constexpr int kOlFolderRole = Qt::UserRole + 2;  // index into the tree's folder list + 1

// Folder names and messages are CP932 on the Outlook side and Unicode in Qt, so text is converted
// each time it crosses over.
QString OlText(const std::string& cp932) { return QString::fromStdString(cp932::ToUtf8(cp932)); }
std::string OlCp932(const QString& s) { return cp932::FromUtf8(s.toStdString()); }

// The tree's 16 by 16 images, drawn: calendar, sub-folder, sub-folder selected, group, store.
QIcon OlTreeIcon(int image)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // The image number indexes this table directly, so it must be 0 to 4 and the colours must stay
    // in the order of the kOlImage values.
    static const QColor colours[] = {QColor(0x2a, 0x6f, 0xc9), QColor(0xe0, 0xb0, 0x30), QColor(0xf0, 0xc8, 0x50),
                                     QColor(0x70, 0x70, 0x70), QColor(0x30, 0x90, 0x50)};
    p.setPen(Qt::black);
    p.setBrush(colours[image]);
    if (image == kOlImageCalendar) {
        p.drawRect(1, 2, 13, 12);
        p.fillRect(2, 3, 12, 3, Qt::white);
    } else if (image == kOlImageStore) {
        p.drawRoundedRect(1, 3, 13, 10, 2, 2);
    } else {
        p.drawRect(1, 4, 13, 9);
        p.drawRect(1, 2, 6, 2);
    }
    return QIcon(pm);
}

} // namespace

// ---- tree ----

COutlookTreeCtrl::COutlookTreeCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setIconSize(QSize(16, 16));
    VXTrace::Open("ComTraceOL.log");
    VXTrace::SetMode(0);
    // AddFolder() asks for its name through this callable. No value means the user cancelled; an
    // accepted name can still be empty, which AddFolder() checks for itself.
    m_askFolderName = [this](const std::string& initial) -> std::optional<std::string> {
        CNewFolderDlg dlg(initial, this);
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return dlg.GetName();
    };
}

// The session is logged off and dropped before the application object it came from is released.
COutlookTreeCtrl::~COutlookTreeCtrl()
{
    if (m_pNameSpace)
        m_pNameSpace->Logoff();
    m_pNameSpace.reset();
    m_application.ReleaseDispatch();
    VXTrace::Close();
}

// On failure the tree stays empty. m_bOutlookAvailable is already set when the namespace is
// fetched, so it does not prove that a session exists; that is why Fill() tests m_pNameSpace as
// well.
bool COutlookTreeCtrl::Init()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.5);
    setFont(font);
    uint32_t scode = 0;
    if (!m_application.CreateDispatch("Outlook.Application", &scode)) {
        VxMessageBox("Failed to create the Outlook application object.\nSCODE = " + OutlookHex(scode),
                     MB_OK | MB_ICONERROR, this);
        return false;
    }
    m_bOutlookAvailable = true;
    m_pNameSpace = m_application.GetNamespace("MAPI");
    if (!m_pNameSpace)
        return false;
    m_pNameSpace->Logon();
    VXTrace::Trace("<Init> GetType()[%s]\n", m_pNameSpace->GetType().c_str());
    return true;
}

int COutlookTreeCtrl::ItemImage(const QTreeWidgetItem* item)
{
    // Real kinds start at zero, so -1 for "no item" matches none of them and callers can pass
    // currentItem() unchecked.
    return item ? item->data(0, kOlImageRole).toInt() : -1;
}

void COutlookTreeCtrl::SetItemImage(QTreeWidgetItem* item, int image)
{
    item->setData(0, kOlImageRole, image);
    item->setIcon(0, OlTreeIcon(image));
}

const OL8_MAPIFolder* COutlookTreeCtrl::ItemFolder(const QTreeWidgetItem* item) const
{
    // An item without this role reads as 0, which is why the stored numbers start at 1: store
    // items then give null. With three folders, 3 gives m_folders[2] and 4 gives null. The tree
    // keeps ownership, and the pointer ends with the next Fill().
    const int index = item ? item->data(0, kOlFolderRole).toInt() : 0;
    return index > 0 && index <= int(m_folders.size()) ? m_folders[size_t(index - 1)].get() : nullptr;
}

// Takes ownership of the folder, so its name has to be read before the move further down.
QTreeWidgetItem* COutlookTreeCtrl::AppendFolderItem(QTreeWidgetItem* parent, std::unique_ptr<OL8_MAPIFolder> folder,
                                                    int image)
{
    auto* item = new QTreeWidgetItem(parent, QStringList(OlText(folder->GetName())));
    item->setData(0, kOlImageRole, image);
    item->setIcon(0, OlTreeIcon(image));
    // A sub-folder's icon carries a second pixmap that Qt shows while the item is selected.
    if (image == kOlImageSubFolder)
        item->setIcon(0, [] {
            QIcon icon = OlTreeIcon(kOlImageSubFolder);
            icon.addPixmap(OlTreeIcon(kOlImageSubFolderSelected).pixmap(16, 16), QIcon::Selected);
            return icon;
        }());
    // The check box is given only at creation, so changing m_bCheckable later does not alter
    // existing items.
    if (m_bCheckable) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    m_folders.push_back(std::move(folder));
    // Stored after the push, so the size is the one-based number of this folder: the first one
    // gets 1.
    item->setData(0, kOlFolderRole, int(m_folders.size()));
    return item;
}

// Adds sub-folders depth first, each directly followed by its own children. Unlike the top level
// in Fill(), there is no test of the item type here.
void COutlookTreeCtrl::AddSubFolders(QTreeWidgetItem* parent, const OL8_MAPIFolder& folder)
{
    auto subs = folder.GetFolders();
    // The limit is tested against m_folders, so it covers the whole tree and not one level or one
    // store.
    for (auto sub = subs->GetFirst(); sub && int(m_folders.size()) < kMaxTreeFolders; sub = subs->GetNext()) {
        VXTrace::Trace("\tFound SubFolder [%s]\n", sub->GetName().c_str());
        // The move empties sub, but the folder object itself stays where it is on the heap. This
        // reference therefore remains good for the recursion, even when m_folders grows and moves
        // its pointers.
        const OL8_MAPIFolder& ref = *sub;
        QTreeWidgetItem* item = AppendFolderItem(parent, std::move(sub), kOlImageSubFolder);
        AddSubFolders(item, ref);
    }
}

void COutlookTreeCtrl::Fill()
{
    if (!m_bOutlookAvailable || !m_pNameSpace)
        return;
    VXTrace::Trace("<OpenContactRoot> Start\n");
    // Items hold numbers into m_folders, so both are emptied together. Pointers obtained earlier
    // from ItemFolder() end here.
    clear();
    m_folders.clear();
    // One try block covers all stores: an automation error ends the whole fill, and whatever was
    // added before it stays in the tree.
    try {
        auto stores = m_pNameSpace->GetFolders();
        VXTrace::Trace("<OpenContactRoot> rootFolders's GetCount() %d\n", stores->GetCount());
        int s = 1;
        for (auto store = stores->GetFirst(); store; store = stores->GetNext(), ++s) {
            const std::string name = store->GetName();
            // A store without a name is left out together with its folders.
            if (name.empty())
                continue;
            VXTrace::Trace("\n<OpenContactRoot> %d [%s] ", s, name.c_str());
            auto* root = new QTreeWidgetItem(this, QStringList(OlText(name)));
            VXTrace::Trace("SetItem ");
            root->setData(0, kOlImageRole, int(kOlImageStore));
            root->setIcon(0, OlTreeIcon(kOlImageStore));
            // Stores start checked and folders unchecked. A store's check chooses nothing by
            // itself, because CollectChecked() passes over that kind.
            if (m_bCheckable) {
                root->setFlags(root->flags() | Qt::ItemIsUserCheckable);
                root->setCheckState(0, Qt::Checked);
            }
            VXTrace::Trace("SetCheck ");
            VXTrace::Trace("OL_8 ");
            auto folders = store->GetFolders();
            auto folder = folders->GetFirst();
            VXTrace::Trace("GetFirst:");
            VXTrace::Trace("(0x%x)\n", folder ? 1u : 0u);
            for (; folder && int(m_folders.size()) < kMaxTreeFolders; folder = folders->GetNext()) {
                // Only folders with this default item type are listed at the top level. A folder
                // skipped here is not searched either, so sub-folders below it do not appear.
                if (folder->GetDefaultItemType() != 1)
                    continue;
                VXTrace::Trace("Found Folder [%s]\n", folder->GetName().c_str());
                const OL8_MAPIFolder& ref = *folder;
                QTreeWidgetItem* item = AppendFolderItem(root, std::move(folder), kOlImageCalendar);
                AddSubFolders(item, ref);
            }
        }
    } catch (const COutlookAutomationError& e) {
        // The error text is cut to 255 bytes before it goes into the message.
        const std::string message = FormatOutlookString(
            IDS_OL_ROOT_OLE_ERROR, {OutlookHex(e.GetStatusCode()), std::string(e.what()).substr(0, 255)});
        VxMessageBox(message, MB_OK, this);
        VXTrace::Trace("%s\n", message.c_str());
    } catch (const std::exception&) {
        VxMessageBox(OutlookString(IDS_OL_ROOT_UNKNOWN_ERROR), MB_OK, this);
        VXTrace::Trace("%s(%d): Something wrong with OOM!!\n", "OutlookTreeCtrl", 1);
    }
}

void COutlookTreeCtrl::ExpandAll()
{
    // A std::function, because a lambda has no name by which to call itself. Items without
    // children end the recursion.
    std::function<void(QTreeWidgetItem*)> expand = [&](QTreeWidgetItem* item) {
        if (item->childCount() == 0)
            return;
        VXTrace::Trace("Expand [%s]\n", OlCp932(item->text(0)).c_str());
        item->setExpanded(true);
        for (int i = 0; i < item->childCount(); ++i)
            expand(item->child(i));
    };
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = topLevelItem(i);
        VXTrace::Trace("Expand [%s]\n", OlCp932(root->text(0)).c_str());
        root->setExpanded(true);
        for (int j = 0; j < root->childCount(); ++j)
            expand(root->child(j));
    }
}

// Appends copies of the checked folders in display order and does not empty the vector first.
void COutlookTreeCtrl::CollectChecked(std::vector<OL8_MAPIFolder>& chosen) const
{
    // Each item counts for itself: children are visited even under an unchecked parent, and a
    // checked parent does not bring them along. Calendar A checked with sub-folder B unchecked
    // yields only A.
    std::function<void(const QTreeWidgetItem*)> walk = [&](const QTreeWidgetItem* item) {
        if (item->checkState(0) == Qt::Checked) {
            const std::string name = OlCp932(item->text(0));
            const int image = ItemImage(item);
            const OL8_MAPIFolder* folder = ItemFolder(item);
            if (image == kOlImageCalendar && folder) {
                chosen.push_back(*folder);
                VXTrace::Trace("Calendar Selected:%s\n", name.c_str());
            } else if (image == kOlImageSubFolder && folder) {
                chosen.push_back(*folder);
                VXTrace::Trace("Folder Selected:%s\n", name.c_str());
            } else if (image == kOlImageGroup) {
                VXTrace::Trace("Group Selected:%s\n", name.c_str());
            }
        }
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        walk(topLevelItem(i));
}

void COutlookTreeCtrl::AddFolder()
{
    QTreeWidgetItem* selected = currentItem();
    if (!selected) {
        VxMessageBox(OutlookString(IDS_OL_NO_FOLDER_SELECTED), MB_OK | MB_ICONERROR, this);
        return;
    }
    const int image = ItemImage(selected);
    if (image == kOlImageGroup) {
        VxMessageBox(OutlookString(IDS_OL_GROUP_SELECTED), MB_OK | MB_ICONERROR, this);
        return;
    }
    const OL8_MAPIFolder* parent = ItemFolder(selected);
    // Store items carry no folder number, so nothing can be created directly under them, and the
    // call ends without a message.
    if (image == kOlImageStore || !parent)
        return;
    const auto name = m_askFolderName(OutlookString(IDS_OL_NEW_FOLDER));
    // Cancelling and accepting an empty name are treated alike: nothing is created.
    if (!name || name->empty())
        return;
    std::unique_ptr<OL8_MAPIFolder> folder;
    try {
        // The folder is created in Outlook before the tree is touched, so if Outlook refuses the
        // name the tree stays as it was.
        folder = parent->GetFolders()->Add(*name, kOlFolderCalendar);
    } catch (const COutlookAutomationError& e) {
        VxMessageBox(FormatOutlookString(IDS_OL_IMPORT_OLE_ERROR,
                                         {OutlookHex(e.GetStatusCode()), std::string(e.what()).substr(0, 255)}),
                     MB_OK | MB_ICONERROR, this);
        return;
    }
    QTreeWidgetItem* item = AppendFolderItem(selected, std::move(folder), kOlImageSubFolder);
    selected->setExpanded(true);
    // Making the new folder current also makes it the one that OK takes in export mode.
    setCurrentItem(item);
}

// ---- new folder ----

CNewFolderDlg::CNewFolderDlg(const std::string& initial, QWidget* parent) : QDialog(parent)
{
    SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("Please input a new folder name"));
    auto* layout = new QVBoxLayout(this);
    m_pEdit = new QLineEdit(OlText(initial), this);
    SetControlId(m_pEdit, IDC_NAME);
    // With the suggested name selected, the first key typed replaces it.
    m_pEdit->selectAll();
    layout->addWidget(m_pEdit);
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    ok->setDefault(true);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void CNewFolderDlg::OnOK()
{
    // If no text comes back, the dialog stays open and m_strName keeps its old value.
    const auto name = vxtext::TakeTyped(m_pEdit->text(), *m_pEdit);
    if (!name)
        return;
    m_strName = *name;
    accept();
}

// Keeps the typed text on Cancel too, so GetName() has a value either way and only the dialog
// result tells the cases apart. Escape also arrives here through QDialog.
void CNewFolderDlg::reject()
{
    m_strName = OlCp932(m_pEdit->text());
    QDialog::reject();
}

// ---- folder dialog ----

COutlookFolderDlg::COutlookFolderDlg(bool importMode, QWidget* parent) : QDialog(parent), m_bImportMode(importMode)
{
    SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("MS Outlook"));
    resize(320, 360);
    auto* layout = new QVBoxLayout(this);
    m_pTree = new COutlookTreeCtrl(this);
    SetControlId(m_pTree, IDC_TREE);
    layout->addWidget(m_pTree);
    auto* row = new QHBoxLayout;
    m_pAddFolder = new QPushButton(QStringLiteral("Add Folder"), this);
    SetControlId(m_pAddFolder, IDC_ADD_FOLDER);
    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    row->addWidget(m_pAddFolder);
    row->addStretch();
    row->addWidget(m_pOk);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_pAddFolder, &QPushButton::clicked, this, [this] { m_pTree->AddFolder(); });
    connect(m_pTree, &QTreeWidget::currentItemChanged, this, [this] { OnSelectionChanged(); });
}

COutlookFolderDlg::~COutlookFolderDlg() = default;

// Runs before exec(), so the tree is filled while this dialog is still hidden; the progress window
// is what the user sees meanwhile.
void COutlookFolderDlg::OnInitDialog()
{
    m_chosen.clear();
    // Qt stacks override cursors, so this needs the matching restore at the end. No path returns
    // between the two.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QWidget* mainWindow = parentWidget();
    COutlookProgressDlg progress(mainWindow);
    progress.Open(OutlookString(IDS_OL_DETERMINING));
    // No Step() call is made while the tree fills, so the bar would only stand at zero.
    progress.ShowBar(false);
    // The main window is disabled so that it takes no input during the fill.
    if (mainWindow)
        mainWindow->setEnabled(false);
    // Must come before Fill(), since items get their check box when they are created.
    m_pTree->SetCheckable(m_bImportMode);
    // The dialog still opens without a session, but with OK and Add Folder disabled.
    if (!m_pTree->Init()) {
        m_pOk->setEnabled(false);
        m_pAddFolder->setEnabled(false);
    } else {
        m_pTree->Fill();
        m_pTree->ExpandAll();
        if (m_bImportMode) {
            m_pAddFolder->hide();
            setWindowTitle(QString::fromStdString(OutlookString(IDS_OL_IMPORT_CAPTION)));
        } else {
            m_pAddFolder->show();
            // Stays off until OnSelectionChanged() sees a calendar or sub-folder become current.
            m_pAddFolder->setEnabled(false);
            setWindowTitle(QString::fromStdString(OutlookString(IDS_OL_EXPORT_CAPTION)));
        }
    }
    progress.close();
    if (mainWindow)
        mainWindow->setEnabled(true);
    QGuiApplication::restoreOverrideCursor();
}

void COutlookFolderDlg::OnSelectionChanged()
{
    // In import mode the button is hidden, so its state does not matter.
    if (m_bImportMode)
        return;
    const int image = COutlookTreeCtrl::ItemImage(m_pTree->currentItem());
    m_pAddFolder->setEnabled(image == kOlImageCalendar || image == kOlImageSubFolder);
}

void COutlookFolderDlg::OnOK()
{
    // Copies all folders in the tree, including those made with Add Folder during this session.
    m_allFolders.clear();
    for (const auto& f : m_pTree->Folders())
        m_allFolders.push_back(*f);
    // The dialog accepts even when nothing suitable is checked or selected, so IDOK can come with
    // an empty m_chosen and callers have to allow for that.
    m_chosen.clear();
    if (m_bImportMode) {
        m_pTree->CollectChecked(m_chosen);
    } else {
        const QTreeWidgetItem* item = m_pTree->currentItem();
        const int image = COutlookTreeCtrl::ItemImage(item);
        if ((image == kOlImageCalendar || image == kOlImageSubFolder) && m_pTree->ItemFolder(item))
            m_chosen.push_back(*m_pTree->ItemFolder(item));
    }
    accept();
}

// The entry point for callers: exec() alone would show an unfilled tree.
int COutlookFolderDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// ---- sleep inhibitor ----

bool CSleepInhibitor::Acquire(const QString& why)
{
    // A lock already held is kept, so repeated calls do not pile up descriptors.
    if (m_fd >= 0)
        return true;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    QDBusInterface manager(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"), bus);
    if (!manager.isValid())
        return false;
    // logind answers with a file descriptor, and sleep stays blocked for as long as a copy of it
    // is open.
    QDBusReply<QDBusUnixFileDescriptor> reply =
        manager.call(QStringLiteral("Inhibit"), QStringLiteral("sleep"), QCoreApplication::applicationName(), why,
                     QStringLiteral("block"));
    if (!reply.isValid() || !reply.value().isValid())
        return false;
    // The reply object owns its descriptor and closes it when it goes out of scope. The duplicate
    // keeps the lock alive until Release().
    m_fd = ::dup(reply.value().fileDescriptor());
    return m_fd >= 0;
}

void CSleepInhibitor::Release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Marks the lock as gone, so a second Release() does nothing and Acquire() can ask again.
    m_fd = -1;
}

// ---- progress ----

COutlookProgressDlg::COutlookProgressDlg(QWidget* mainWindow) : QDialog(mainWindow)
{
    SetControlId(this, IDD);
    // The title bar has no close button, which leaves Cancel and Escape as the user's ways to
    // stop.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) &
                   ~(Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
    setWindowTitle(QStringLiteral("Velantrix Scheduler"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_pText = new QLabel(this);
    SetControlId(m_pText, IDC_TEXT);
    m_pText->setMinimumWidth(300);
    m_pBar = new QProgressBar(this);
    SetControlId(m_pBar, IDC_PROGRESS);
    m_pBar->setTextVisible(false);
    m_pBar->setRange(0, 100);
    m_pBar->setValue(0);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // An auto-default button with the focus would take Enter as a click before keyPressEvent()
    // could ignore it.
    cancel->setAutoDefault(false);
    layout->addWidget(m_pText);
    layout->addWidget(m_pBar);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

COutlookProgressDlg::~COutlookProgressDlg() = default;

// Prepares the window for a new run, so one object can serve several. Bar visibility is not reset:
// ShowBar(false) holds until ShowBar(true).
void COutlookProgressDlg::Open(const std::string& text)
{
    m_bCancelled = false;
    // No real position or range is -1, so the first Step() applies both values even if they are
    // zero.
    m_nLastPos = -1;
    m_nLastRange = -1;
    m_strText = text;
    m_pText->setText(OlText(text));
    m_pBar->setRange(0, 100);
    m_pBar->setValue(0);
    show();
    // Placed after show(), when the layout has given the window its size. With the main window
    // centred on (800, 500) and this one 320 by 120, the corner goes to (641, 441).
    if (QWidget* main = parentWidget())
        move(main->geometry().center() - rect().center());
}

void COutlookProgressDlg::ShowBar(bool on) { m_pBar->setVisible(on); }

// Called by the working code between its steps; false means stop. Text, range and position are
// each compared with the last values, so unchanged ones cost no redraw.
bool COutlookProgressDlg::Step(const std::string& text, int position, int range)
{
    if (text != m_strText) {
        m_strText = text;
        m_pText->setText(OlText(text));
    }
    if (range != m_nLastRange) {
        m_nLastRange = range;
        // Only the low 16 bits are used, so a range must not exceed 65535 to be shown as given.
        m_pBar->setRange(0, range & 0xFFFF);
    }
    if (position != m_nLastPos) {
        m_nLastPos = position;
        m_pBar->setValue(position);
        // Draws at once instead of waiting for a paint event, since the caller keeps the thread
        // busy.
        m_pBar->repaint();
    }
    // The caller's loop blocks normal event handling, so Cancel clicks and Escape get through only
    // here. Other handlers may run inside this call too, which callers must expect.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Tested after the events, because one of them may have started the shutdown.
    if (QCoreApplication::closingDown())
        return false;
    return !m_bCancelled;
}

void COutlookProgressDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The result is ignored on purpose of the flow: without a lock the exchange goes on all the
    // same. Show events can repeat, and Acquire() then keeps what it has.
    m_inhibitor.Acquire(QStringLiteral("Calendar exchange with the Outlook store"));
}

// Ties the lock to visibility, so closing or hiding the window gives it back without a separate
// call.
void COutlookProgressDlg::hideEvent(QHideEvent* e)
{
    m_inhibitor.Release();
    QDialog::hideEvent(e);
}

void COutlookProgressDlg::keyPressEvent(QKeyEvent* e)
{
    // Enter does nothing; Escape cancels and leaves the window open.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return;
    // QDialog would answer Escape with reject() and hide the window, which would also give up the
    // sleep lock while the caller is still working.
    if (e->key() == Qt::Key_Escape) {
        OnCancel();
        return;
    }
    QDialog::keyPressEvent(e);
}
