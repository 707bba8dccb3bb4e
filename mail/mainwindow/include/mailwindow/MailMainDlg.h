#pragma once
// The mail program's main window: the folder pane with the folder tree beside the mail list
// of the selected folder. It owns the six mail lists (five shown one at a time, and a spare
// one that loads folders not shown), the phone, the address book and the message-centre
// list, keeps the options in the profile and routes every menu, toolbar and key command.
//
// Handlers that do work set the busy flag for their duration; commands arriving while it is
// set do nothing. Dialogs run through RunDialog, which tests replace.

#include "mailstore/FolderSplitter.h"
#include "vxext/VxMainDlgBase.h"

#include <QtGui/QFont>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CAddressBook;
class CMailBox;
class CCommandRouter;
class CFilterListCtrl;
class CMailFilterDlg;
class CMailFolderTree;
class CMailListCtrl;
class CMailPhone;
class CMailRecord;
class CMsgCenterList;
class CProfile;
class CReceivedListCtrl;
class CSentListCtrl;
class CStringTable;
class CTrashListCtrl;
class CUserListCtrl;
class QLabel;
class QMenu;
class QMenuBar;
class QToolBar;

namespace mailwindow {
// Messages and folder names of the main window and its dialogs.
void AddMailMainStrings(CStringTable& table);
// The Outlook export command's message (MailOutlookCommand.cpp).
void AddOutlookCommandStrings(CStringTable& table);
// Messages of the phone commands.
void AddMailPhoneCommandStrings(CStringTable& table);
// The messages of the internet commands.
void AddInternetStrings(CStringTable& table);
// A body cut into parts of at most limit bytes (never half a double-byte character), each
// holding at least one whole character.
std::vector<std::string> SplitMailBody(const std::string& body, size_t limit);
}

class CMailMainDlg : public CVxMainDlgBase {
public:
    static constexpr int IDD = 517, IDR_MENU = 100, IDR_ACCELERATORS = 100, IDR_TOOLBAR = 100;
    static constexpr int IDC_STATUS = 2158, IDC_TOOLBAR = 2153, IDC_FOLDERS = 2085, IDC_SEARCH_LIST = 2123,
                         IDC_INBOX_LIST = 2124, IDC_OUTBOX_LIST = 2125, IDC_TRASH_LIST = 2128, IDC_USER_LIST = 2129,
                         IDC_SPARE_LIST = 2122;
    static constexpr unsigned kRefreshTimer = 1971;
    static constexpr const char* kProfileName = "VxMail";

    enum : unsigned {
        ID_NEW = 32845, ID_OPEN = 32846, ID_DELETE = 32829, ID_CREATE_FOLDER = 32819, ID_RENAME_FOLDER = 32820,
        ID_DELETE_FOLDER = 32818, ID_EXPORT_CSV = 32831, ID_EXPORT = 32832, ID_EXPORT_TEXT = 32858,
        ID_SAVE_AS_TEXT = 32859, ID_EXPORT_EMAIL = 32857, ID_EXPORT_OUTLOOK = 32808, ID_IMPORT_PREDECESSOR = 32837,
        ID_IMPORT_LUMETTA = 32838, ID_IMPORT_OLD = 32835, ID_IMPORT_EMAIL = 32836, ID_FIND = 32833,
        ID_VIEW_ALL = 32844, ID_EXPORT_ARCHIVE = 32860, ID_APP_EXIT = 57665, ID_READ = 32783, ID_WRITE = 32786,
        ID_ERASE_PHONE = 32782, ID_MODE_CABLE = 32778, ID_MODE_IRDA = 32779, ID_MODE_CARD = 32780,
        ID_DEVICE_DROP = 32781, ID_COMM_SETTING = 32785, ID_SEND_INET = 32841, ID_INET_SETTING = 32842,
        ID_IMAP_RECEIVE = 32834, ID_POP3_RECEIVE = 32840, ID_CONFIRM_DELETE = 32848, ID_SELECT_BOXES = 32851,
        ID_DATE_FORMAT = 32849, ID_ADJUST_COLUMNS = 32847, ID_FONT = 32850, ID_VOICE_GUIDE = 32852,
        ID_PREVIEW = 32863, ID_ADDRESS_BOOK = 32798, ID_HELP_TOPICS = 57666, ID_HOMEPAGE = 32824,
        ID_PHONE_INFO = 32822, ID_ONLINE_SUPPORT = 32885, ID_ABOUT = 32821, ID_SUPPORT_MAIL = 32823,
        ID_DUPLICATE = 32830, ID_DELETE_KEY = 32787, ID_FIRST_RUN = 32777, ID_CENTER_NUMBERS = 32784,
        ID_USER_FORMATS = 32804, ID_NUISANCE_GUIDE = 32870, ID_IMPORT_OLD_FOLDER = 32839, ID_NOTHING = 32843,
        ID_PRINT = 57607, ID_PREVIOUS = 32795, ID_NEXT = 32794,
    };
    enum : unsigned {
        IDS_DELETE_TRASH = 15013, IDS_MOVE_TO_TRASH = 15009, IDS_DELETE_FOLDER = 15012, IDS_DROP_ON_TRASH = 15031,
        IDS_CANNOT_CREATE = 15059, IDS_SYSTEM_NAME = 15060, IDS_SAME_NAME = 15061, IDS_TOO_MANY_MAILS = 15075,
        IDS_UNKNOWN_MODEL = 10131, IDS_NOT_SUPPORTED = 15103, IDS_NO_PHONE_SET = 15080,
        IDS_TOO_LONG_FOR_PHONE = 15029, IDS_PICTOGRAPHS_CONVERTED = 15023, IDS_NO_CARRIER_MAIL = 15082,
        IDS_DIALUP_NOT_PREPARED = 15098, IDS_CARRIER_MAILS_RECEIVED = 15099, IDS_SAVE_FAILED = 57690,
    };

    // mailDataFolder: where the box files and the folder list lie; empty: the user's.
    explicit CMailMainDlg(const CProfile& profile, std::string mailDataFolder = {}, QWidget* parent = nullptr);
    ~CMailMainDlg() override;
    CMailMainDlg(const CMailMainDlg&) = delete;
    CMailMainDlg& operator=(const CMailMainDlg&) = delete;

    // Set by the application before the window runs.
    void SetSupportLinksRemoved(bool removed) { m_bSupportLinksRemoved = removed; }
    void SetViewOnly(bool viewOnly) { m_bViewOnly = viewOnly; }
    void SetEdition(int edition) { m_nEdition = edition; }
    // The window title (the application name, CP932).
    void SetAppName(const std::string& name) { m_strAppName = name; }
    bool IsViewOnly() const { return m_bViewOnly; }
    int DoModal() { return exec(); }

    // Runs once, when the window is first shown.
    void OnInitDialog();

    // Runs a command as WM_COMMAND would (nothing while busy); false when no handler has it.
    bool ExecuteCommand(unsigned id);
    bool IsCommandEnabled(unsigned id) const;
    bool IsCommandChecked(unsigned id) const;
    bool IsBusy() const { return m_bBusy; }
    // Refreshes the command states (the timer's work); counted for tests.
    void RefreshCommandStates();
    int RefreshCount() const { return m_nRefreshCount; }

    CPhoneBase* GetPhone() const override;
    void OnCurDeviceChanged() override;

    // Folder access.
    CMailListCtrl* ListOfFolder(const std::string& name) const;
    // Selects the folder by name through the tree; false when the tree has no such folder.
    bool SelectFolder(const std::string& name);
    void OnFolderSelected();
    CMailListCtrl* CurrentList() const { return m_pCurList; }
    CMailFolderTree* FolderTree() const { return m_pTree; }
    CFolderSplitter* FolderPane() const { return m_pPane; }
    CSentListCtrl* Outbox() const { return m_pOutbox; }
    CReceivedListCtrl* Inbox() const { return m_pInbox; }
    CTrashListCtrl* Trash() const { return m_pTrash; }
    CFilterListCtrl* SearchResults() const { return m_pSearch; }
    CUserListCtrl* UserList() const { return m_pUser; }
    CUserListCtrl* SpareList() const { return m_pSpare; }
    CAddressBook* AddressBook() const { return m_pBook.get(); }
    QMenuBar* MenuBar() const { return m_pMenuBar; }
    QToolBar* ToolBar() const { return m_pToolBar; }
    const QFont& ListFont() const { return m_listFont; }
    bool ConfirmDelete() const { return m_bConfirmDelete; }
    int DateFormat() const { return m_nDateFormat; }
    std::string MailDataFolder() const;

    // Validates name (and old name when renaming) and creates or moves the folder file.
    // A stray file of the new name is kept aside first. False after its message.
    bool ValidateFolderFile(const std::string& name, const std::string* oldName);
    // Moves the selected mails of source into target (top, former order), or copies them
    // when copy; the count.
    static int MoveSelected(CMailListCtrl& source, CMailListCtrl& target, bool copy = false);
    // Mails dropped on the tree's folder at position (the tree's handler).
    void OnDropMailData(int target);
    void OnDropEmlData(int target);
    // Runs the message window in mode on list, following Reply and Forward.
    void RunMessageWindow(int mode, CMailListCtrl* list);

    // Phone commands (MailPhoneCommands.cpp).
    // False, after message 15103 naming the model, when the set phone model has a model id
    // and no mail support.
    bool CheckPhoneSupport();
    // Replaces equal mails of box in every folder but Trash and Search Results (the box's
    // record is destroyed), then appends what is left to target, the box's last record first.
    void MergeBox(CMailBox& box, CMailListCtrl& target);
    // The phone-model and connection settings dialog for the mail tool; tests replace it.
    // 1: OK, with the chosen device type in *deviceType; anything else changes nothing.
    using PhoneSettingRunner = std::function<int(int* deviceType, QWidget* parent)>;
    static void SetPhoneSettingRunner(PhoneSettingRunner runner);

    // Every dialog runs here; tests replace it (the result as exec gives it).
    using DialogRunner = std::function<int(QDialog&)>;
    static void SetDialogRunner(DialogRunner runner);
    static int RunDialog(QDialog& dlg);

    // Accelerator table 100, and the commands withheld in every edition and by view-only.
    struct Accelerator {
        QKeyCombination key;
        unsigned command;
    };
    static std::span<const Accelerator> Accelerators();
    static std::span<const unsigned> WithheldCommands();
    static std::span<const unsigned> ViewOnlyMenuCommands();
    static std::span<const unsigned> ToolbarCommands();  // 0: separator

protected:
    void showEvent(QShowEvent* e) override;
    // A close request while a command runs (a transfer pumps events) is refused.
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildMenu();
    void BuildControls();
    void RegisterCommands();
    void Command(unsigned id, std::function<void()> run, std::function<bool()> enabled = {});
    void RemoveForEdition();
    void LoadSettings();
    void ApplyListFont();
    void Layout(int slot = -1);
    std::vector<CMailListCtrl*> VisibleLists() const;
    void ShowList(CMailListCtrl* list);
    void OnListSelectionChanged();
    void OnDestroy();
    // The options (delete confirmation, date format, list font) into the profile; StoreOptions
    // also saves them at once.
    void WriteOptions();
    void StoreOptions();
    bool HandleAccelerator(QKeyEvent* key);
    // Works on folder name through the spare list: loaded before, saved (unless only read)
    // and emptied after.
    void WithSpareList(const std::string& name, const std::function<void(CMailListCtrl&)>& work, bool save = true);
    // Saves the box of every list changed since it was loaded or saved, once: the lists that
    // only gained or changed mails first, and those that lost mails only when all of these are
    // on disk, so that a moved mail is always in a file. A list that could not be saved stays
    // changed (tried again after the next command and at close) and is reported. Runs after
    // every command and drop.
    void SaveChangedBoxes();
    // Message IDS_SAVE_FAILED with the folder, its file and the reason.
    void ReportSaveFailure(const CMailListCtrl& list);
    void CollectAll(const CMailFilterDlg& filter, class CMailBox& box);
    // Imports and exports (MailImportExportCommands.cpp).
    void RegisterImportExportCommands();
    void OnExportCsv();
    void OnExportText();
    void OnExportEmail();
    void OnExportArchive();
    void OnImportEmail();
    void OnImportPredecessor();
    void OnImportLumetta();
    void OnImportOld();
    void OnImportPredecessorFolder();
    void OnOnlineSupport();
    // The predecessor's mail files of folder into the Outbox and the Inbox, with the result's message.
    void ImportPredecessorFiles(const std::string& folder);
    // Start-up: the program folder's predecessor files when the system boxes had no file.
    void CheckPredecessorAtStart();
    // Appends name to the tree when missing and the records to its list (through the spare
    // list when it has none); names no mail folder may have are skipped with their records.
    void AppendToFolder(const std::string& name, std::vector<std::unique_ptr<CMailRecord>> records);

    // Handlers.
    void OnNew();
    void OnOpen();
    void OnDelete();
    void OnDeleteKey();
    void OnCreateFolder();
    void OnRenameFolder();
    void OnDeleteFolder();
    void OnFind();
    void OnViewAll();
    void OnDateFormat();
    void OnFont();
    void OnAdjustColumns();
    void OnDuplicate();
    void OnAddressBook();
    void OnExportOutlook();
    void RegisterPhoneCommands();
    void OnFirstRun();
    void OnRead();
    void OnWrite();
    void OnErasePhone();
    bool OnCommSetting();
    void OnCenterNumbers();
    // The internet commands (MailInternetCommands.cpp); true when everything arrived.
    void RegisterInternetCommands();
    bool OnSendInternet();
    bool OnPop3Receive();
    bool OnImapReceive();

    CProfile* m_pProfile;  // owned
    std::string m_strDataFolder;
    std::unique_ptr<CMailPhone> m_pPhone;
    std::unique_ptr<CAddressBook> m_pBook;
    std::unique_ptr<CMsgCenterList> m_pCenters;
    bool m_bBookLoaded = false;
    CCommandRouter* m_pRouter = nullptr;
    QMenuBar* m_pMenuBar = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QLabel* m_pStatus = nullptr;
    CFolderSplitter* m_pPane = nullptr;
    CMailFolderTree* m_pTree = nullptr;
    CSentListCtrl* m_pOutbox = nullptr;
    CReceivedListCtrl* m_pInbox = nullptr;
    CTrashListCtrl* m_pTrash = nullptr;
    CFilterListCtrl* m_pSearch = nullptr;
    CUserListCtrl* m_pUser = nullptr;
    CUserListCtrl* m_pSpare = nullptr;
    CMailListCtrl* m_pCurList = nullptr;
    DockSlots m_slots{};
    int m_nDockSlot = 2;
    bool m_bConfirmDelete = true;
    bool m_bSelInOutBox = false;
    int m_nDateFormat = 2;
    QFont m_listFont;
    std::vector<uint8_t> m_fontRecord;  // the 60 bytes kept in the profile
    bool m_bSupportLinksRemoved = false;
    bool m_bViewOnly = false;
    int m_nEdition = 0;
    std::string m_strAppName = "Velantrix DIV Izivede";
    bool m_bBusy = false;
    bool m_bInitDone = false;
    bool m_bOwnBoxesMissing = false;  // neither system box loaded its file at start
    bool m_bDestroyed = false;
    int m_nTimerId = 0;
    int m_nRefreshCount = 0;
};
