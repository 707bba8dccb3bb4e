/*
 * Runs the main window of a mail program: a folder tree beside one visible mail list at a time,
 * with menus, toolbar buttons and accelerator keys leading to one command router. The constructor
 * builds the widgets and registers handlers; the first show runs OnInitDialog, which makes the
 * toolbar, loads settings and folders, and later installs the key filter. Handlers wrapped by
 * Command hold m_bBusy while they work, then write changed lists to disk. A tree selection returns
 * as a notification that sets the current list, on which many command states depend. Options are
 * stored once at the end, and the lists are saved before the profile is freed.
 */
#include "mailwindow/MailMainDlg.h"
#include "mailwindow/MailImportExport.h"

#include "mailwindow/DetailMailDlg.h"
#include "mailwindow/MailFilterDlgs.h"
#include "mailwindow/MailListFont.h"
#include "mailwindow/MailToolbarArt.h"

#include "core/CodePage.h"
#include "core/FileUtil.h"
#include "core/Profile.h"
#include "core/StringTable.h"
#include "mailstore/FolderTree.h"
#include "mailstore/MailListCtrl.h"
#include "mailstore/MailPhone.h"
#include "mailstore/MailStoreStrings.h"
#include "mailtools/AddressBook.h"
#include "mailtools/MsgCenterList.h"
#include "mailtools/UserFormat.h"
#include "ui/CmdUI.h"
#include "ui/CommandRouter.h"
#include "ui/ControlId.h"
#include "ui/MenuTrim.h"
#include "ui/Message.h"
#include "ui/MessageBox.h"
#include "ui/QtText.h"
#include "ui/SettingsSave.h"
#include "ui/UiLanguage.h"
#include "vxext/CommSet.h"
#include "vxext/VxAppBase.h"
#include "ui/WaitCursor.h"

#include <QtCore/QTimerEvent>
#include <QtGui/QAction>
#include <QtGui/QBitmap>
#include <QtGui/QCloseEvent>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QFontMetrics>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <initializer_list>

namespace {

using MainDlg = CMailMainDlg;

// RemoveForEdition takes these off the menu bar and the toolbar. The router is not touched there,
// so a handler registered for one of them still answers ExecuteCommand.
constexpr unsigned kMainWithheldIds[] = {
    MainDlg::ID_MODE_CARD, MainDlg::ID_IMPORT_PREDECESSOR, MainDlg::ID_IMPORT_LUMETTA, MainDlg::ID_SEND_INET,
    MainDlg::ID_INET_SETTING, MainDlg::ID_IMAP_RECEIVE, MainDlg::ID_VOICE_GUIDE, MainDlg::ID_SELECT_BOXES,
    MainDlg::ID_DATE_FORMAT, MainDlg::ID_PHONE_INFO, MainDlg::ID_EXPORT_CSV, MainDlg::ID_EXPORT_TEXT,
    MainDlg::ID_EXPORT_EMAIL, MainDlg::ID_IMPORT_EMAIL, MainDlg::ID_EXPORT_ARCHIVE, MainDlg::ID_EXPORT_OUTLOOK,
    MainDlg::ID_PREVIEW, MainDlg::ID_ERASE_PHONE, MainDlg::ID_VIEW_ALL, MainDlg::ID_MODE_CABLE,
    MainDlg::ID_MODE_IRDA, MainDlg::ID_SUPPORT_MAIL, MainDlg::ID_DEVICE_DROP,
};
// Taken off the menu bar when m_bViewOnly is set. The toolbar has its own shorter list inside
// RemoveForEdition, so a new editing command that also has a button must be added in both places.
constexpr unsigned kMainViewOnlyMenuIds[] = {
    MainDlg::ID_NEW, MainDlg::ID_DELETE, MainDlg::ID_WRITE, MainDlg::ID_EXPORT, MainDlg::ID_IMPORT_OLD,
    MainDlg::ID_CREATE_FOLDER, MainDlg::ID_RENAME_FOLDER, MainDlg::ID_DELETE_FOLDER, MainDlg::ID_CONFIRM_DELETE,
    MainDlg::ID_ADDRESS_BOOK,
};
// The order here is the order of the buttons, and 0 makes a separator. OnInitDialog pairs this
// table with kImages by position, so inserting an entry here means inserting its image at the same
// place there.
constexpr unsigned kMainToolbarIds[] = {
    MainDlg::ID_NEW, MainDlg::ID_OPEN, MainDlg::ID_DELETE, MainDlg::ID_VIEW_ALL, MainDlg::ID_READ,
    MainDlg::ID_WRITE, MainDlg::ID_SEND_INET, MainDlg::ID_IMAP_RECEIVE, 0, MainDlg::ID_COMM_SETTING,
    MainDlg::ID_DEVICE_DROP,
};

// RemoveCommands receives a bare pointer with no length, so the table is closed with -1. Callers
// keep the returned vector in a named local, because the pointer from data() dies with it.
template <typename Range>
std::vector<int> MainIdTable(const Range& ids)
{
    std::vector<int> out(std::begin(ids), std::end(ids));
    out.push_back(-1);
    return out;
}

struct MainMenuItem {
    unsigned id;  // 0 with children: a submenu; 0 without: a separator
    const char* text;
    // Does not own its elements. The tables are written inside the call to AddMainMenuItems, so
    // the nested arrays live until that call returns; a MainMenuItem stored for later would point
    // at dead memory.
    std::initializer_list<MainMenuItem> children;
};

// Walks the table depth first, so a submenu is filled before the next entry of its parent is
// added. In an item text Qt shows the part after a tab in the shortcut column without binding a
// key; the real keys come from Accelerators().
void AddMainMenuItems(QMenu* menu, std::initializer_list<MainMenuItem> items)
{
    for (const MainMenuItem& it : items) {
        if (it.id == 0 && it.children.size() == 0) {
            menu->addSeparator();
        } else if (it.id == 0) {
            AddMainMenuItems(menu->addMenu(QString::fromUtf8(it.text)), it.children);
        } else {
            QAction* a = menu->addAction(QString::fromUtf8(it.text));
            SetControlId(a, int(it.id));
        }
    }
}

// A function-local static is built on first use, so a runner can be set before a window exists. It
// is shared by the whole process, not kept per window.
MainDlg::DialogRunner& MainDialogRunner()
{
    static MainDlg::DialogRunner runner;
    return runner;
}

// Saves the busy flag, sets it, restores the saved value at the end.
class MainBusyScope {
public:
    // Restoring the saved value instead of false lets scopes nest. If a command runs inside a drop
    // that already set the flag, the inner scope saves true and puts true back, and the window
    // stays busy until the outer scope ends.
    explicit MainBusyScope(bool& flag) : m_flag(flag), m_saved(flag) { m_flag = true; }
    ~MainBusyScope() { m_flag = m_saved; }
    MainBusyScope(const MainBusyScope&) = delete;
    MainBusyScope& operator=(const MainBusyScope&) = delete;

private:
    bool& m_flag;
    bool m_saved;
};

} // namespace

namespace mailwindow {

// The strings of the other mail parts go into the same table first, then those of this window.
// Command ids double as string ids for the toolbar tips, which OnInitDialog looks up by button id.
void AddMailMainStrings(CStringTable& t)
{
    mailstore::AddMailStoreStrings(t);
    AddDetailMailStrings(t);
    AddOutlookCommandStrings(t);
    AddImportExportStrings(t);
    AddMailPhoneCommandStrings(t);
    AddInternetStrings(t);
    t.Add(MainDlg::IDS_DELETE_TRASH, "Delete all selected data.\nIs it OK?");
    t.Add(MainDlg::IDS_MOVE_TO_TRASH, "The selected data will be sent to the trash bin and\ndeleted when closing the "
                                      "application. Is this OK?");
    t.Add(MainDlg::IDS_DELETE_FOLDER, "Delete '%s' folder and send mail data in it to trash Bin.  Is this OK?");
    t.Add(MainDlg::IDS_DROP_ON_TRASH, "Data sent to Trash Bin will be deleted when closing the application.\nIs it OK?");
    t.Add(MainDlg::IDS_CANNOT_CREATE, "Unable to create specified folder.  Create it with different name.");
    t.Add(MainDlg::IDS_SYSTEM_NAME, "Unable to create folder with specified name.\nCreate it with different name.");
    t.Add(MainDlg::IDS_SAME_NAME, "It contains folder with same name.");
    t.Add(MainDlg::IDS_TOO_MANY_MAILS, "Number of mails matching exceeds %d mails.\nCannot display %d mails or more.");
    t.Add(MainDlg::IDS_UNKNOWN_MODEL, "Unknown machine name");
    // ReportSaveFailure fills the three %s from left to right with folder name, file path and
    // reason. A reworded or translated text has to keep that order.
    t.Add(MainDlg::IDS_SAVE_FAILED, "Unable to save the mail folder '%s'.\n%s: %s");
    t.Add(CFolderNameDlg::IDS_BAD_LETTERS,
          "Unable to use following letters as folder name.\n\n\\ / : , ; * ? \" < > |");
    // Toolbar tips: the text after "\n".
    t.Add(MainDlg::ID_NEW, "Create a new message\nNew");
    t.Add(MainDlg::ID_OPEN, "Open the selected message\nOpen");
    t.Add(MainDlg::ID_DELETE, "Delete the selected messages\nDelete");
    t.Add(MainDlg::ID_VIEW_ALL, "Show all mails with one address\nView All");
    t.Add(MainDlg::ID_READ, "Read messages from the phone\nRead");
    t.Add(MainDlg::ID_WRITE, "Write the selected messages into the phone\nWrite");
    t.Add(MainDlg::ID_SEND_INET, "Send selected mail via Internet.\nSend via Internet");
    t.Add(MainDlg::ID_IMAP_RECEIVE, "Receive mail from the carrier's server\nReceive");
    t.Add(MainDlg::ID_COMM_SETTING, "Communication Setting\nCommunication Setting");
    t.Add(MainDlg::ID_DEVICE_DROP, "Select device type.\nDevice");
}

} // namespace mailwindow

// HandleAccelerator takes the first entry that matches, so order matters if a key is listed twice.
// The table is static because the returned span only points into it. The Delete key has a command
// of its own, apart from the ID_DELETE used by menu and toolbar.
std::span<const MainDlg::Accelerator> MainDlg::Accelerators()
{
    static const Accelerator table[] = {
        {Qt::CTRL | Qt::Key_N, ID_NEW},
        {Qt::CTRL | Qt::Key_O, ID_OPEN},
        {Qt::CTRL | Qt::Key_P, ID_PRINT},
        {Qt::CTRL | Qt::Key_R, ID_READ},
        {Qt::CTRL | Qt::Key_W, ID_WRITE},
        {QKeyCombination(Qt::Key_Delete), ID_DELETE_KEY},
        {QKeyCombination(Qt::Key_Return), ID_OPEN},
        {QKeyCombination(Qt::Key_Enter), ID_OPEN},
        {Qt::ALT | Qt::Key_Left, ID_PREVIOUS},
        {Qt::ALT | Qt::Key_Right, ID_NEXT},
        {Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_D, ID_DUPLICATE},
        {Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_I, ID_POP3_RECEIVE},
    };
    return table;
}

std::span<const unsigned> MainDlg::WithheldCommands() { return kMainWithheldIds; }
std::span<const unsigned> MainDlg::ViewOnlyMenuCommands() { return kMainViewOnlyMenuIds; }
std::span<const unsigned> MainDlg::ToolbarCommands() { return kMainToolbarIds; }

void MainDlg::SetDialogRunner(DialogRunner runner) { MainDialogRunner() = std::move(runner); }

// Modal dialogs passed here go to the runner when one is set, and its return value replaces the
// result of exec(). Setting an empty runner brings exec() back.
int MainDlg::RunDialog(QDialog& dlg)
{
    if (MainDialogRunner())
        return MainDialogRunner()(dlg);
    return dlg.exec();
}

// The window keeps its own copy of the profile and frees it in the destructor. The order of the
// build steps matters: the lists take the profile pointer, and RegisterCommands ends by connecting
// the menu bar, which must be filled by then. Nothing is loaded into the lists here; that waits
// for the first show.
MainDlg::CMailMainDlg(const CProfile& profile, std::string mailDataFolder, QWidget* parent)
    : CVxMainDlgBase(IDR_MENU, IDC_STATUS, IDD, parent), m_pProfile(new CProfile(profile)),
      m_strDataFolder(std::move(mailDataFolder))
{
    setWindowTitle(QStringLiteral("Velantrix Mail"));
    CVxMainDlgBase::c_uiToolMsgId = 0;
    CCommSet().SetBTCOMPort(-1, 1);
    m_pPhone = std::make_unique<CMailPhone>();
    m_pCenters = std::make_unique<CMsgCenterList>(1);
    AddDeviceMode(0, ID_MODE_CABLE, 8);
    AddDeviceMode(1, ID_MODE_IRDA, 9);
    AddDeviceMode(6, ID_MODE_IRDA, 8);
    m_nDockSlot = LoadDockFolders(*m_pProfile);
    m_pMenuBar = new QMenuBar(this);
    BuildMenu();
    BuildControls();
    RegisterCommands();
}

MainDlg::~CMailMainDlg()
{
    qApp->removeEventFilter(this);
    // OnDestroy normally runs from the finished signal. This covers a window deleted without
    // finishing, while a window that was never shown has no loaded settings and must not write its
    // defaults over the stored ones.
    if (m_bInitDone && !m_bDestroyed)
        OnDestroy();
    SaveDockFolders(*m_pProfile, m_pPane ? m_pPane->GetCurrentSlot() : m_nDockSlot);
    // Each list saves its folder as it goes; they use the profile, so they go first.
    for (CMailListCtrl* list :
         std::initializer_list<CMailListCtrl*>{m_pOutbox, m_pInbox, m_pTrash, m_pSearch, m_pUser, m_pSpare}) {
        // The spare list is left out because it only holds a folder for the length of a
        // WithSpareList call, which does its own saving.
        if (list && list != m_pSpare)
            (void)list->SaveFolder();
        // Deleting a child widget takes it off its parent's child list, so Qt does not delete the
        // lists a second time when the window itself goes.
        delete list;
    }
    delete m_pProfile;
}

// A folder given to the constructor wins; an empty one means the program's usual mail data folder.
std::string MainDlg::MailDataFolder() const
{
    return m_strDataFolder.empty() ? ::GetMailDataFolder() : m_strDataFolder;
}

void MainDlg::BuildMenu()
{
    AddMainMenuItems(m_pMenuBar->addMenu(QStringLiteral("&File")), {
        {ID_NEW, "New\tCtrl+N", {}},
        {ID_OPEN, "Open...\tCtrl+O", {}},
        {ID_DELETE, "Delete\tDelete", {}},
        {0, nullptr, {}},
        {ID_CREATE_FOLDER, "Create Folder...", {}},
        {ID_RENAME_FOLDER, "Rename Folder...", {}},
        {ID_DELETE_FOLDER, "Delete Folder...", {}},
        {0, nullptr, {}},
        {0, "Import", {
            {ID_IMPORT_PREDECESSOR, "Predecessor Mail...", {}},
            {ID_IMPORT_LUMETTA, "Lumetta Mail...", {}},
            {ID_IMPORT_EMAIL, "Import from Email", {}},
        }},
        {ID_IMPORT_OLD, "Old Velantrix Mail...", {}},
        {0, "Export", {
            {ID_EXPORT_CSV, "Csv...", {}},
            {ID_EXPORT_TEXT, "Text...", {}},
            {ID_EXPORT_EMAIL, "Email...", {}},
            {ID_EXPORT_OUTLOOK, "Outlook...", {}},
            {ID_EXPORT_ARCHIVE, "Archive...", {}},
        }},
        {ID_EXPORT, "Export...", {}},
        {ID_SAVE_AS_TEXT, "Save As Text...", {}},
        {0, nullptr, {}},
        {ID_FIND, "Find...", {}},
        {ID_VIEW_ALL, "View All", {}},
        {0, nullptr, {}},
        {ID_APP_EXIT, "Exit", {}},
    });
    AddMainMenuItems(m_pMenuBar->addMenu(QStringLiteral("&Communication")), {
        {ID_READ, "Read...\tCtrl+R", {}},
        {ID_WRITE, "Write...\tCtrl+W", {}},
        {ID_ERASE_PHONE, "&Delete Mail in Mobile Phone...", {}},
        {0, nullptr, {}},
        {ID_MODE_CABLE, "&Cable", {}},
        {ID_MODE_IRDA, "&IrDA", {}},
        {ID_MODE_CARD, "&Memory Card", {}},
        {0, nullptr, {}},
        {ID_COMM_SETTING, "Communication Setting", {}},
        {0, nullptr, {}},
        {ID_SEND_INET, "Send via Internet...", {}},
        {ID_INET_SETTING, "Internet Setting...", {}},
        {ID_IMAP_RECEIVE, "Receive from Carrier Mail Server...", {}},
    });
    AddMainMenuItems(m_pMenuBar->addMenu(QStringLiteral("&Option")), {
        {ID_CONFIRM_DELETE, "Display Delete Confirmation...", {}},
        {ID_SELECT_BOXES, "Select In-box/Out-box during Reading from Mobile Phone", {}},
        {ID_DATE_FORMAT, "Date/Time Format...", {}},
        {ID_ADJUST_COLUMNS, "Adjust Column Width...", {}},
        {ID_FONT, "Font...", {}},
        {ID_VOICE_GUIDE, "Voice Guide", {}},
        {ID_PREVIEW, "Display Preview Window", {}},
    });
    AddMainMenuItems(m_pMenuBar->addMenu(QStringLiteral("&Tool")), {
        {ID_ADDRESS_BOOK, "Address Book...", {}},
    });
    AddMainMenuItems(m_pMenuBar->addMenu(QStringLiteral("&Help")), {
        {ID_HELP_TOPICS, "Help Topics", {}},
        {0, nullptr, {}},
        {ID_HOMEPAGE, "Homepage...", {}},
        {ID_PHONE_INFO, "Supported Phones...", {}},
        {ID_ONLINE_SUPPORT, "Online Tech Support", {}},
        {ID_SUPPORT_MAIL, "Tech Support Mail...", {}},
        {0, nullptr, {}},
        {ID_ABOUT, "About...", {}},
    });
    // An action has to be checkable before a check state can show on it. The loop looks at the
    // direct items of each top menu and not into submenus, so a check item moved into a submenu
    // would be missed.
    for (QAction* a : m_pMenuBar->actions())
        if (QMenu* m = a->menu())
            for (QAction* item : m->actions())
                if (GetControlId(item) == int(ID_CONFIRM_DELETE) || GetControlId(item) == int(ID_SELECT_BOXES))
                    item->setCheckable(true);
}

void MainDlg::BuildControls()
{
    resize(760, 520);
    auto* toolbarLine = new QFrame(this);
    toolbarLine->setFrameShape(QFrame::HLine);
    SetControlId(toolbarLine, IDC_TOOLBAR);
    toolbarLine->setGeometry(0, 0, width(), 30);

    m_pStatus = new QLabel(this);
    SetControlId(m_pStatus, IDC_STATUS);
    m_pStatus->setFrameShape(QFrame::StyledPanel);

    m_pOutbox = new CSentListCtrl(m_pProfile, this);
    m_pInbox = new CReceivedListCtrl(m_pProfile, this);
    m_pTrash = new CTrashListCtrl(m_pProfile, this);
    m_pSearch = new CFilterListCtrl(m_pProfile, this);
    m_pUser = new CUserListCtrl(m_pProfile, this);
    // Built without a profile, unlike the other lists: it is a work list that WithSpareList fills
    // and empties again.
    m_pSpare = new CUserListCtrl(nullptr, this);
    const std::pair<CMailListCtrl*, int> lists[] = {
        {m_pOutbox, IDC_OUTBOX_LIST}, {m_pInbox, IDC_INBOX_LIST}, {m_pTrash, IDC_TRASH_LIST},
        {m_pSearch, IDC_SEARCH_LIST}, {m_pUser, IDC_USER_LIST}, {m_pSpare, IDC_SPARE_LIST},
    };
    for (const auto& [list, id] : lists) {
        SetControlId(list, id);
        // A drop on a list does not pass through Command, so the save that follows a command has
        // to be hooked up here as well.
        list->SetDropHandler([this] { SaveChangedBoxes(); });
        // Without an override the lists are left with their own default folder, in line with the
        // fallback in MailDataFolder.
        if (!m_strDataFolder.empty())
            list->SetMailDataFolder(m_strDataFolder);
        list->hide();
    }

    m_pPane = new CFolderSplitter(this);
    SetControlId(m_pPane, IDC_FOLDERS);
    const std::string folder = MailDataFolder();
    // With no mail folder the tree gets an empty path and not "/MailData.ini", which would point
    // at the root of the file system.
    m_pTree = new CMailFolderTree(folder.empty() ? std::string() : folder + "/MailData.ini");
    m_pPane->CreateChild(m_pTree);
    m_pTree->setRootIsDecorated(false);
    m_pTree->setAllColumnsShowFocus(true);
    m_pTree->setHeaderHidden(true);
    m_pTree->setContextMenuPolicy(Qt::DefaultContextMenu);
    // Drops on the tree follow the same rule as commands: one arriving while other work runs is
    // ignored, and an accepted one holds the busy flag until its handler returns.
    m_pTree->SetMailDropHandler([this](int target) {
        if (m_bBusy)
            return;
        MainBusyScope busy(m_bBusy);
        OnDropMailData(target);
    });
    m_pTree->SetEmailDropHandler([this](int target) {
        if (m_bBusy)
            return;
        MainBusyScope busy(m_bBusy);
        OnDropEmlData(target);
    });
    // The pane reports a new docking slot here, and Layout then moves the pane and the lists to
    // suit it.
    m_pPane->SetSlotHandler([this](int slot) { Layout(slot); });
}

// Registers a handler together with its optional enabled test. Without a test no update handler is
// added, and IsCommandEnabled then counts the command as enabled simply because it is registered.
void MainDlg::Command(unsigned id, std::function<void()> run, std::function<bool()> enabled)
{
    // Handlers that do work hold the busy flag while they run.
    m_pRouter->OnCommand(id, [this, run = std::move(run)] {
        {
            // The inner block ends this scope before SaveChangedBoxes runs, so the save and any
            // message it shows happen with the flag back at its former value.
            MainBusyScope busy(m_bBusy);
            run();
        }
        // What the command changed is on disk before the next one.
        SaveChangedBoxes();
    });
    if (enabled)
        m_pRouter->OnUpdate(id, [enabled = std::move(enabled)](CMyCmdUI& ui) { ui.Enable(enabled()); });
}

void MainDlg::RegisterCommands()
{
    // Many handlers capture this and read m_pCurList when they run, so they follow the folder
    // selected at that moment. The list pointer is null until a folder has been shown, which is
    // why the tests below check it first.
    m_pRouter = new CCommandRouter(this);
    m_pRouter->SetNext(CCommandRouter::Of(QCoreApplication::instance()));
    auto selected = [this] { return m_pCurList && !m_pCurList->GetSelectedItems().empty(); };
    auto oneSelected = [this] { return m_pCurList && m_pCurList->GetSelectedItems().size() == 1; };
    auto userFolder = [this] { return m_pTree->TreeGetSelIndex() >= CMailFolderTree::kFirstUserFolder; };

    Command(ID_NEW, [this] { OnNew(); });
    Command(ID_OPEN, [this] { OnOpen(); }, oneSelected);
    // The search list shows results and is no folder of its own for this command, so ID_DELETE is
    // off there even with rows selected.
    Command(ID_DELETE, [this] { OnDelete(); }, [this, selected] { return selected() && m_pCurList != m_pSearch; });
    Command(ID_DELETE_KEY, [this] { OnDeleteKey(); });
    Command(ID_CREATE_FOLDER, [this] { OnCreateFolder(); }, [] { return true; });
    Command(ID_RENAME_FOLDER, [this] { OnRenameFolder(); }, userFolder);
    Command(ID_DELETE_FOLDER, [this] { OnDeleteFolder(); }, userFolder);
    Command(ID_FIND, [this] { OnFind(); });
    Command(ID_VIEW_ALL, [this] { OnViewAll(); });
    Command(ID_DATE_FORMAT, [this] { OnDateFormat(); });
    Command(ID_FONT, [this] { OnFont(); });
    Command(ID_ADJUST_COLUMNS, [this] { OnAdjustColumns(); });
    Command(ID_DUPLICATE, [this] { OnDuplicate(); });
    Command(ID_ADDRESS_BOOK, [this] { OnAddressBook(); });
    // This choice is written to disk at once through StoreOptions, so it survives even if the
    // window does not end normally.
    Command(ID_CONFIRM_DELETE, [this] {
        m_bConfirmDelete = !m_bConfirmDelete;
        StoreOptions();
    });
    m_pRouter->OnUpdate(ID_CONFIRM_DELETE, [this](CMyCmdUI& ui) { ui.SetCheck(m_bConfirmDelete ? 1 : 0); });
    // Unlike the delete confirmation this is not stored at once, and LoadSettings turns it off at
    // the next start, so the choice lasts for the current run.
    Command(ID_SELECT_BOXES, [this] { m_bSelInOutBox = !m_bSelInOutBox; });
    m_pRouter->OnUpdate(ID_SELECT_BOXES, [this](CMyCmdUI& ui) { ui.SetCheck(m_bSelInOutBox ? 1 : 0); });
    Command(ID_APP_EXIT, [this] { reject(); });
    // The selection-dependent states of the phone and export commands.
    m_pRouter->OnUpdate(ID_WRITE, [this](CMyCmdUI& ui) {
        // Comparing the list pointers first also covers a null m_pCurList: it equals neither list,
        // so the selection is not asked for. After that a single selected row whose m_nOrigin is
        // not 0 switches the command off; origins 0, 0, 1 give off.
        bool on = (m_pCurList == m_pOutbox || m_pCurList == m_pUser) && !m_pCurList->GetSelectedItems().empty();
        if (on)
            for (int row : m_pCurList->GetSelectedItems())
                on = on && m_pCurList->GetRecord(row)->m_nOrigin == 0;
        ui.Enable(on);
    });
    for (unsigned id : {ID_SAVE_AS_TEXT, ID_EXPORT_TEXT, ID_EXPORT_OUTLOOK})
        m_pRouter->OnUpdate(id, [selected](CMyCmdUI& ui) { ui.Enable(selected()); });
    m_pRouter->OnUpdate(ID_EXPORT_EMAIL, [oneSelected](CMyCmdUI& ui) { ui.Enable(oneSelected()); });
    m_pRouter->OnUpdate(ID_EXPORT_ARCHIVE, [this](CMyCmdUI& ui) {
        // One selected mail with an attachment is enough, in contrast to ID_WRITE, where each
        // selected row has to qualify.
        bool any = false;
        if (m_pCurList)
            for (int row : m_pCurList->GetSelectedItems())
                any = any || !m_pCurList->GetRecord(row)->m_mail.GetAttachments().empty();
        ui.Enable(any);
    });
    // The internet, import and export, and phone handlers live in their own sources.
    RegisterInternetCommands();
    RegisterImportExportCommands();
    RegisterPhoneCommands();
    Command(ID_USER_FORMATS, [this] { mailtools::RunUserFormatCommand(m_pProfile); });
    Command(ID_PREVIEW, [] {});
    Command(ID_NOTHING, [] {});
    // Replaces the stand-in registered above.
    Command(ID_EXPORT_OUTLOOK, [this] { OnExportOutlook(); });
    RegisterDeviceCommands(*m_pRouter, {ID_MODE_CARD, ID_DEVICE_DROP});
    // The folder pane passes on the tree's selection change.
    m_pRouter->OnMessage(WM_NOTIFY, [this](intptr_t id, intptr_t lParam) -> intptr_t {
        // For this message lParam carries a pointer to the notification header. It is checked for
        // null and read only when the sender is the folder pane.
        const auto* header = reinterpret_cast<const VxNotifyHeader*>(lParam);
        if (id == IDC_FOLDERS && header && header->code == CFolderTreeCtrl::kNotifySelChanged)
            OnFolderSelected();
        return 0;
    });
    // The menu bar is connected last, after the handlers are in place. The toolbar does not exist
    // yet and is connected in OnInitDialog.
    m_pRouter->Connect(m_pMenuBar);
}

// Work can run its own event loop, for example in a dialog, and keys or clicks may then arrive in
// the middle of it. They are dropped and not queued, while the return value still tells the caller
// that the command is known.
bool MainDlg::ExecuteCommand(unsigned id)
{
    if (m_bBusy)
        return m_pRouter->HasCommand(id);  // taken and dropped
    return m_pRouter->Execute(id);
}

// An update handler may set only a check mark, as the one for ID_CONFIRM_DELETE does. The enabled
// value then stays unset and counts as true. With no update handler a registered command is
// enabled and an unknown one is not.
bool MainDlg::IsCommandEnabled(unsigned id) const
{
    CMyCmdUI ui(id);
    return m_pRouter->QueryState(ui) ? ui.enabled().value_or(true) : m_pRouter->HasCommand(id);
}

bool MainDlg::IsCommandChecked(unsigned id) const
{
    CMyCmdUI ui(id);
    return m_pRouter->QueryState(ui) && ui.check().value_or(0) != 0;
}

CPhoneBase* MainDlg::GetPhone() const { return m_pPhone.get(); }

// The toolbar is made in OnInitDialog, so a device change before that finds none and updates just
// the status line and the command states.
void MainDlg::OnCurDeviceChanged()
{
    if (m_pToolBar)
        for (QAction* a : m_pToolBar->actions())
            if (GetControlId(a) == int(ID_DEVICE_DROP))
                a->setIcon(ToolbarButtonIcon(ToolbarImages(), GetCurDeviceImageIndex()));
    UpdateStatusMessage();
    RefreshCommandStates();
}

// Closing during a command would end the window under a handler that is still using its lists, so
// the request is ignored and the user has to close again.
void MainDlg::closeEvent(QCloseEvent* e)
{
    if (m_bBusy) {
        e->ignore();
        return;
    }
    CVxMainDlgBase::closeEvent(e);
}

// The setup runs before the base class handles the first show, so the window appears already
// filled. Later shows skip it.
void MainDlg::showEvent(QShowEvent* e)
{
    if (!m_bInitDone)
        OnInitDialog();
    CVxMainDlgBase::showEvent(e);
}

void MainDlg::OnInitDialog()
{
    if (m_bInitDone)
        return;
    // Set before the work begins: a show event raised meanwhile does not start the setup again,
    // while a resize already lays out the window, with Layout coping with the missing toolbar.
    m_bInitDone = true;
    // Held until the function returns, so commands are dropped and closing is ignored during
    // setup. OnCommSetting is called directly at the end because ExecuteCommand would drop it
    // under this flag.
    MainBusyScope busy(m_bBusy);
    const int menuHeight = m_pMenuBar->sizeHint().height();
    m_pMenuBar->setGeometry(0, 0, width(), menuHeight);
    if (QWidget* line = FindControl(this, IDC_TOOLBAR))
        line->setGeometry(0, menuHeight, width(), 30);

    // 2-3. The toolbar; the device button shows the current device; no Communication Setting.
    CToolbarCreate create;
    create.normal = {mailwindow::kMailStripNormal, "ToolbarBtnNormal.bmp"};
    create.hot = {mailwindow::kMailStripHot, "ToolbarBtnHot.bmp"};
    create.disabled = {mailwindow::kMailStripDisabled, "ToolbarBtnDisable.bmp"};
    create.background = {-1, "ToolbarBkgnd.bmp"};
    create.logoNormal = {-1, "ToolbarLogoNormal.bmp"};
    create.logoHot = {-1, "ToolbarLogoHot.bmp"};
    create.logoPushed = {-1, "ToolbarLogoPushed.bmp"};
    create.logoCommand = ID_HOMEPAGE;
    create.drawFallback = [](int id, int size) {
        // Pixels of pure magenta, 255, 0, 255, become transparent. A null strip has nothing to
        // mask and is returned as it is.
        QPixmap strip = mailwindow::DrawMailToolbarStrip(id, size);
        if (!strip.isNull())
            strip.setMask(strip.createMaskFromColor(QColor(255, 0, 255)));
        return strip;
    };
    // The tip is the part after the line break: "Open the selected message\nOpen" gives "Open". A
    // string without a break, and the separator, give an empty tip, so the positions still match
    // the button table.
    std::vector<std::string> tips;
    for (unsigned id : kMainToolbarIds) {
        const std::string& s = id ? LoadStringId(id) : std::string();
        const size_t nl = s.find('\n');
        tips.push_back(cp932::ToUtf8(nl == std::string::npos ? std::string() : s.substr(nl + 1)));
    }
    // Images of the buttons in order (MailToolbarArt.h).
    constexpr int kImages[] = {0, 1, 2, 3, 4, 5, 6, 7, -1, 10, mailwindow::kMailDeviceImage};
    // Stops the build when a button is added to one table only; otherwise the loop below would
    // read past the shorter one or shift the pictures.
    static_assert(std::size(kImages) == std::size(kMainToolbarIds));
    std::vector<CToolbarButton> buttons;
    // The buttons hold plain pointers into tips. The vector is complete by now and must neither
    // grow nor go away before CreateToolbar has returned.
    for (size_t i = 0; i < std::size(kMainToolbarIds); ++i)
        buttons.push_back({kMainToolbarIds[i], kImages[i], tips[i].c_str()});
    m_pToolBar = CreateToolbar(IDC_TOOLBAR, vxfs::ProgramFolder() + "/Mail", create, buttons);
    if (m_pToolBar) {
        m_pToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
        const int devImage = GetCurDeviceImageIndex();
        for (QAction* a : m_pToolBar->actions())
            if (GetControlId(a) == int(ID_DEVICE_DROP) && devImage >= 0)
                a->setIcon(ToolbarButtonIcon(ToolbarImages(), devImage));
        // The command loses only its button here; its menu entry and its handler stay.
        const std::vector<int> noSetting = MainIdTable(std::initializer_list<unsigned>{ID_COMM_SETTING});
        RemoveCommands(m_pToolBar, noSetting.data());
        m_pRouter->Connect(m_pToolBar);
    }

    // 5-7. Title, anchors, settings.
    setWindowTitle(Cp932ToQString(m_strAppName));
    AddCtrl(m_pMenuBar, kRightWhole);
    if (m_pToolBar)
        AddCtrl(m_pToolBar, kRightWhole);
    // Needs the lists and the tree, and selects the folder of the last run, which sets m_pCurList
    // for the steps below.
    LoadSettings();

    // 8-12.
    UpdateStatusMessage();
    // Comes after the toolbar is made, because the upper edge of the pane and lists is taken from
    // the toolbar's geometry.
    Layout(m_nDockSlot);
    m_pBook = std::make_unique<CAddressBook>();
    // Remembered until the end, when OnDestroy hands it to SaveAtExit, so that call can tell
    // whether the load returned more than 0.
    m_bBookLoaded = m_pBook->Load(nullptr, this) > 0;
    CheckPredecessorAtStart();
    SaveChangedBoxes();
    RefreshCommandStates();
    if (m_pCurList && m_pCurList->GetItemCount() > 0)
        ListSelectItem(*m_pCurList, 0, true);

    // 13-15.
    CVxAppBase::PostCmdIfSplashDone(this, ID_FIRST_RUN);
    RemoveForEdition();
    // Installed on the application, since a key press goes to the focused child and not to the
    // window. Until this line the accelerators do nothing.
    qApp->installEventFilter(this);
    // Connected after the first row has been selected, so the setup itself raises no refresh
    // timers. The spare list is not included.
    for (CMailListCtrl* list : VisibleLists()) {
        QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                         [this] { OnListSelectionChanged(); });
        // Goes through ExecuteCommand so that a double click during other work is dropped like any
        // other command.
        QObject::connect(list, &QAbstractItemView::doubleClicked, this, [this] { ExecuteCommand(ID_OPEN); });
    }
    // The flag lets this handler and the destructor share the work: whichever comes first runs
    // OnDestroy, and the other finds m_bDestroyed set.
    QObject::connect(this, &QDialog::finished, this, [this] {
        if (!m_bDestroyed)
            OnDestroy();
    });

    // 17.
    if (!CheckPhoneSupport())
        (void)OnCommSetting();
}

// Trims menus and toolbar to what this edition offers. The separator check has to come last,
// because it depends on which buttons are left after the removals.
void MainDlg::RemoveForEdition()
{
    const std::vector<int> withheld = MainIdTable(kMainWithheldIds);
    RemoveCommands(m_pMenuBar, withheld.data());
    RemoveCommands(m_pToolBar, withheld.data());
    if (m_bSupportLinksRemoved) {
        const std::vector<int> links = MainIdTable(std::initializer_list<unsigned>{ID_HOMEPAGE, ID_ONLINE_SUPPORT,
                                                                                   ID_SUPPORT_MAIL});
        RemoveCommands(m_pMenuBar, links.data());
    }
    if (m_bViewOnly) {
        const std::vector<int> menuIds = MainIdTable(kMainViewOnlyMenuIds);
        const std::vector<int> barIds = MainIdTable(std::initializer_list<unsigned>{ID_NEW, ID_WRITE, ID_DELETE});
        RemoveCommands(m_pMenuBar, menuIds.data());
        RemoveCommands(m_pToolBar, barIds.data());
    }
    if (m_nEdition == 0)
        CVxAppBase::AddLanguageMenu(m_pMenuBar, 3, kProfileName);
    // A separator with no command button after it (only the logo) goes too.
    if (m_pToolBar) {
        // A copy of the action list, so removing a separator from the toolbar does not shift the
        // indexes of the loops.
        const QList<QAction*> actions = m_pToolBar->actions();
        for (qsizetype i = 0; i < actions.size(); ++i) {
            if (!actions[i]->isSeparator())
                continue;
            bool buttonAfter = false;
            // Looks for an action with an id other than the logo's. With the communication, device
            // and other withheld buttons gone, only ID_HOMEPAGE follows the separator, so the
            // result stays false and the separator is removed.
            for (qsizetype j = i + 1; j < actions.size(); ++j)
                buttonAfter = buttonAfter || (GetControlId(actions[j]) != 0 &&
                                              GetControlId(actions[j]) != int(ID_HOMEPAGE));
            if (!buttonAfter)
                m_pToolBar->removeAction(actions[i]);
        }
    }
}

void MainDlg::LoadSettings()
{
    const CProfile& p = *m_pProfile;
    LoadProfileWindowPlacement(p, "MainWindow");
    m_bConfirmDelete = p.GetProfileInt("Option", "ConfirmDelete", 1) != 0;
    m_bSelInOutBox = p.GetProfileInt("Option", "SelInOutBox", 0) != 0;
    m_bSelInOutBox = false;  // every run starts without it
    // A stored value outside the range is pulled to the nearest end: 7 becomes 2 and -1 becomes 0.
    // A missing entry gives 2.
    m_nDateFormat = std::clamp(p.GetProfileInt("Option", "DateTimeFormat", 2), 0, 2);
    // Starts from the window's own font and takes the stored record only if it parses, so a
    // damaged entry leaves a usable font.
    m_fontRecord = mailwindow::MailListFontRecord::FromFont(font()).Serialize();
    if (const auto stored = p.GetProfileBinary("Option", "Font"))
        if (mailwindow::MailListFontRecord::Parse(*stored))
            m_fontRecord = *stored;
    ApplyListFont();
    for (CMailListCtrl* list : std::initializer_list<CMailListCtrl*>{m_pOutbox, m_pInbox, m_pTrash, m_pSearch, m_pUser,
                                                                    m_pSpare}) {
        list->InitControl();
        list->SetDateFormat(m_nDateFormat);
    }
    m_pTree->Initialize();
    // Both results are taken before they are combined. Written as one && expression, a loaded
    // outbox would stop the inbox from being loaded at all.
    const bool outboxLoaded = m_pOutbox->Reload();
    const bool inboxLoaded = m_pInbox->Reload();
    m_bOwnBoxesMissing = !outboxLoaded && !inboxLoaded;
    const std::string inbox = CStringTable::Current().Get(mailstore::IDS_FOLDER_INBOX);
    const std::string cur = p.GetProfileString("Settings", "CurFolder", inbox);
    // The folder of the last run may have been deleted or renamed, or the language may have
    // changed its name, so a failed lookup falls back to the inbox under its current name.
    if (!SelectFolder(cur))
        SelectFolder(inbox);
}

void MainDlg::ApplyListFont()
{
    auto record = mailwindow::MailListFontRecord::Parse(m_fontRecord);
    if (!record)
        return;
    // Only the local copy is made bold. m_fontRecord keeps the weight the user chose, and that is
    // what WriteOptions stores.
    record->weight = 700;
    m_listFont = record->ToFont();
    for (CMailListCtrl* list : VisibleLists()) {
        list->setFont(m_listFont);
        // Grown and moved back, so the rows are measured again.
        const QRect g = list->geometry();
        list->setGeometry(g.adjusted(-10, -10, 10, 10));
        list->setGeometry(g);
    }
}

// Leaves out m_pSpare, so code that shows, lays out or connects lists through this does not touch
// the work list.
std::vector<CMailListCtrl*> MainDlg::VisibleLists() const { return {m_pOutbox, m_pInbox, m_pTrash, m_pSearch, m_pUser}; }

// Works out the rectangles the pane and lists may use and lets LayoutFolderPane place them for the
// slot. A negative slot names no new position; if the pane has none yet either, the slot from the
// last run is used.
void MainDlg::Layout(int slot)
{
    const int top = (m_pToolBar ? m_pToolBar->geometry().bottom() + 1 : m_pMenuBar->sizeHint().height() + 30) + 4;
    const int statusHeight = 22;
    m_pStatus->setGeometry(0, height() - statusHeight, width(), statusHeight);
    const int bottom = height() - statusHeight - 4;
    // A quarter of the width, kept between 120 and 220: 760 gives 190, 400 gives 120 and 1000
    // gives 220. At 760 the left pane then spans 4 to 194 and the right one 566 to 756.
    const int column = std::clamp(width() / 4, 120, 220);
    FolderPanePlaceholders ph;
    ph.left = {4, top, 4 + column, bottom};
    ph.listLeft = {8 + column, top, 8 + column + 10, bottom};
    ph.right = {width() - 4 - column, top, width() - 4, bottom};
    const std::vector<CMailListCtrl*> shown = VisibleLists();
    const std::vector<QWidget*> lists(shown.begin(), shown.end());
    LayoutFolderPane(*m_pPane, m_slots, ph, slot < 0 && m_pPane->GetCurrentSlot() < 0 ? m_nDockSlot : slot, lists);
    // Follows the pane, so the destructor and the next layout see the slot in use now.
    if (m_pPane->GetCurrentSlot() >= 0)
        m_nDockSlot = m_pPane->GetCurrentSlot();
}

void MainDlg::resizeEvent(QResizeEvent* e)
{
    CVxMainDlgBase::resizeEvent(e);
    // Before the setup there are no settings to lay out by, and OnInitDialog calls Layout itself.
    if (m_bInitDone && m_pStatus)
        Layout(-1);
}

// Returns null for a user folder that is not loaded at the moment, which tells OnFolderSelected to
// load it into m_pUser. The search goes by name, so it relies on folder names being distinct.
CMailListCtrl* MainDlg::ListOfFolder(const std::string& name) const
{
    for (CMailListCtrl* list : std::initializer_list<CMailListCtrl*>{m_pOutbox, m_pInbox, m_pTrash, m_pSearch})
        if (list->GetName() == name)
            return list;
    // While no user folder is loaded the name is empty, and without this test an empty search name
    // would match it.
    if (!m_pUser->GetFolderName().empty() && m_pUser->GetFolderName() == name)
        return m_pUser;
    return nullptr;
}

// Returns false when the tree has no such folder, leaving the selection as it was.
bool MainDlg::SelectFolder(const std::string& name)
{
    for (int i = 0; i < m_pTree->TreeGetCount(); ++i) {
        if (m_pTree->TreeGetItemText(i) == name) {
            // Selecting the row that is already selected changes nothing in the tree and brings no
            // notification, so the handler is called directly.
            if (m_pTree->TreeGetSelIndex() == i)
                OnFolderSelected();
            else
                m_pTree->TreeSelectItem(i);  // the pane's notification selects it
            return true;
        }
    }
    return false;
}

void MainDlg::OnFolderSelected()
{
    const std::string name = m_pTree->TreeGetSelText();
    if (name.empty())
        return;
    CMailListCtrl* list = ListOfFolder(name);
    if (!list) {
        // One list serves all user folders in turn. The old folder is saved before its rows are
        // cleared and before the name changes; in another order its unsaved changes would be lost,
        // or its mails would be written under the new name.
        CWaitCursor wait;
        (void)m_pUser->SaveFolder();
        m_pUser->SelectAll(true);
        m_pUser->DeleteSelected();
        m_pUser->SetFolderName(name);
        m_pUser->Reload();
        list = m_pUser;
    }
    ShowList(list);
    if (list->GetItemCount() > 0) {
        list->SelectAll(false);
        ListSelectItem(*list, 0, true);
    }
    RefreshCommandStates();
}

// Exactly the given list is shown and enabled. Disabling the others as well keeps a hidden list
// from taking the focus or keys. Calling it again with the same list is harmless, and
// RefreshCommandStates does so.
void MainDlg::ShowList(CMailListCtrl* list)
{
    m_pCurList = list;
    for (CMailListCtrl* l : VisibleLists()) {
        l->setVisible(l == list);
        l->setEnabled(l == list);
    }
}

bool MainDlg::eventFilter(QObject* watched, QEvent* e)
{
    // The filter sees events of the whole application. A dialog on top makes this window inactive,
    // so its keys pass through untouched, as do keys that arrive during a command.
    if (e->type() == QEvent::KeyPress && isActiveWindow() && !m_bBusy) {
        // Key events also pass through objects that are not widgets, such as the native window
        // object. The cast skips those, so one key press is not handled twice.
        if (auto* w = qobject_cast<QWidget*>(watched); w && (w == this || isAncestorOf(w)))
            if (HandleAccelerator(static_cast<QKeyEvent*>(e)))
                return true;
    }
    return CVxMainDlgBase::eventFilter(watched, e);
}

bool MainDlg::HandleAccelerator(QKeyEvent* key)
{
    for (const Accelerator& a : Accelerators()) {
        // The second test ignores the keypad flag. Enter on the number pad arrives with
        // KeypadModifier and fails the exact comparison with the plain Qt::Key_Enter entry, but
        // matches once the flag is masked out.
        if (a.key == key->keyCombination() ||
            (a.key.key() == key->key() && a.key.keyboardModifiers() == (key->modifiers() & ~Qt::KeypadModifier))) {
            // A key whose command has no handler is passed on to the focused widget. With a
            // handler it counts as used, whatever the command then does.
            if (!m_pRouter->HasCommand(a.command))
                return false;
            ExecuteCommand(a.command);
            return true;
        }
    }
    return false;
}

void MainDlg::OnListSelectionChanged()
{
    // A burst of changes refreshes once, when the event loop comes back to the timer.
    if (m_nTimerId == 0)
        m_nTimerId = startTimer(0);
}

void MainDlg::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != m_nTimerId) {
        CVxMainDlgBase::timerEvent(e);
        return;
    }
    // A Qt timer repeats until it is killed. The id is cleared before the refresh, so a selection
    // change raised by the refresh can start a new timer.
    killTimer(m_nTimerId);
    m_nTimerId = 0;
    RefreshCommandStates();
}

void MainDlg::RefreshCommandStates()
{
    ++m_nRefreshCount;
    if (m_pCurList)
        ShowList(m_pCurList);
    m_pRouter->UpdateAll();
}

void MainDlg::contextMenuEvent(QContextMenuEvent* e)
{
    // childAt returns the innermost child, often the viewport inside a list or tree, hence the
    // isAncestorOf tests beside the direct comparisons.
    QWidget* at = childAt(e->pos());
    const bool onTree = at && (at == m_pPane || m_pPane->isAncestorOf(at));
    bool onList = false;
    for (CMailListCtrl* list : VisibleLists())
        onList = onList || (at && (at == list || list->isAncestorOf(at)));
    if (!onTree && !onList) {
        CVxMainDlgBase::contextMenuEvent(e);
        return;
    }
    QMenu menu(this);
    if (onTree)
        AddMainMenuItems(&menu, {{ID_CREATE_FOLDER, "Create New Folder...", {}},
                                 {ID_RENAME_FOLDER, "Rename Folder...", {}},
                                 {ID_DELETE_FOLDER, "Delete Folder", {}}});
    else
        AddMainMenuItems(&menu, {{ID_NEW, "New...", {}}, {ID_OPEN, "Open...", {}}, {ID_DELETE, "Delete", {}}});
    // This menu lives for one call and is not connected to the router, so the enabled states are
    // asked for here and the choice is carried out by hand.
    for (QAction* a : menu.actions())
        a->setEnabled(IsCommandEnabled(unsigned(GetControlId(a))));
    // exec returns null when the menu is dismissed without a choice.
    if (QAction* chosen = menu.exec(e->globalPos()))
        ExecuteCommand(unsigned(GetControlId(chosen)));
}

void MainDlg::OnDestroy()
{
    // Set first, so neither the finished signal nor the destructor can start a second round.
    m_bDestroyed = true;
    CProfile& p = *m_pProfile;
    SaveProfileWindowPlacement(p, "MainWindow");
    WriteOptions();
    // Stored by name, not by index; LoadSettings looks the name up again at the next start.
    p.WriteProfileString("Settings", "CurFolder", m_pTree->TreeGetSelText());
    (void)m_pTree->Save();
    if (m_pBook)
        (void)m_pBook->SaveAtExit(m_bBookLoaded);
}

// Puts the options into the profile. OnDestroy uses it as part of the final save, and StoreOptions
// adds the step that saves the settings at once.
void MainDlg::WriteOptions()
{
    CProfile& p = *m_pProfile;
    p.WriteProfileInt("Option", "ConfirmDelete", m_bConfirmDelete ? 1 : 0);
    p.WriteProfileInt("Option", "SelInOutBox", m_bSelInOutBox ? 1 : 0);
    p.WriteProfileInt("Option", "DateTimeFormat", m_nDateFormat);
    p.WriteProfileBinary("Option", "Font", m_fontRecord);
}

// An option the user took is on disk at once, as the window's end would write it.
void MainDlg::StoreOptions()
{
    WriteOptions();
    VxSaveSettings(this);
}

// Lets a caller work on a folder without disturbing the list on screen. There is a single spare
// list, so the work must not call this again, since that would replace the rows it is using, nor
// keep references to the rows after it returns.
void MainDlg::WithSpareList(const std::string& name, const std::function<void(CMailListCtrl&)>& work, bool save)
{
    m_pSpare->SetFolderName(name);
    m_pSpare->Reload();
    work(*m_pSpare);
    if (save)
        (void)m_pSpare->SaveFolder();
    // Emptied whole: without a folder name the reload finds no file.
    m_pSpare->SetFolderName({});
    m_pSpare->Reload();
}

void MainDlg::SaveChangedBoxes()
{
    CMailListCtrl* const lists[] = {m_pOutbox, m_pInbox, m_pUser, m_pSpare, m_pTrash, m_pSearch};
    bool gainsSaved = true;
    // Two passes: lists without removals are written first, lists that lost mails second. When a
    // mail moves from the inbox to the trash, the trash file is written before the inbox file
    // drops it, so an interruption between the two leaves the mail twice and not nowhere.
    for (const bool lost : {false, true}) {
        for (CMailListCtrl* list : lists) {
            const unsigned changes = list->GetChanges();
            // A list with both gains and removals has the removed bit set and therefore waits for
            // the second pass.
            if (changes == CMailListCtrl::changeNone || ((changes & CMailListCtrl::changeRemoved) != 0) != lost)
                continue;
            // After a failed gain the lists that lost mails keep their old files. Their change
            // marks are not touched here, so the next call tries them again.
            if (lost && !gainsSaved)
                continue;  // its mails may be in a file that is not written yet
            if (!list->SaveIfChanged()) {
                // Only a failure in the first pass clears the flag. In the second pass lost is
                // true and the value stays, so one failed list does not hold back the others.
                gainsSaved = gainsSaved && lost;
                ReportSaveFailure(*list);
            }
        }
    }
}

void MainDlg::ReportSaveFailure(const CMailListCtrl& list)
{
    // An error number of 0 means the system gave no reason, and a fixed text stands in for
    // strerror.
    const int error = list.GetSaveError();
    const std::string reason = error != 0 ? std::strerror(error) : "the data could not be written";
    // UTF-8, so the path shows as the file system spells it.
    const std::string args[] = {cp932::ToUtf8(list.GetName()), list.GetFilePath(), reason};
    std::string text = cp932::ToUtf8(LoadStringId(IDS_SAVE_FAILED));
    size_t at = 0;
    for (const std::string& arg : args) {
        // The search goes on behind the text just inserted, so a folder named "a%s" does not
        // swallow the place meant for the path. If a translated text has fewer %s, the remaining
        // values are left out.
        at = text.find("%s", at);
        if (at == std::string::npos)
            break;
        text.replace(at, 2, arg);
        at += arg.size();
    }
    VxMessageBoxQt(QString::fromStdString(text), MB_OK | MB_ICONEXCLAMATION, this);
}
