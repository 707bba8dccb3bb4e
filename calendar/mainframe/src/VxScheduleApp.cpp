/*
 * Starts the calendar program, answers its commands and takes it apart at the end. InitInstance
 * builds the phone, document, Outlook exchange and frame in that order and joins them with
 * callbacks, so a command or a saved file comes back here and is passed on to the object
 * concerned. The phone can be replaced while the program runs, so the callbacks look it up at each
 * call instead of keeping a pointer. ExitInstance releases the objects in an order that leaves
 * none with a pointer to a destroyed one. The recent file list lives in memory and is written to
 * the profile at each change.
 */
#include "calendarmain/VxScheduleApp.h"

#include "calendarmain/MainFrame.h"
#include "calendarmain/ScheduleCommands.h"

#include "calendar/ScheduleMigration.h"
#include "calendar/VxScheduleDoc.h"
#include "calendarphone/DateRangeDlg.h"
#include "calendarphone/PhoneCalendarInfoDlg.h"
#include "calendarphone/SchedulePhone.h"
#include "calendaroutlook/OutlookExchange.h"
#include "calendarphone/SchedulePhoneExchange.h"
#include "core/FileUtil.h"
#include "core/Profile.h"
#include "ui/CmdLineInfo.h"
#include "ui/CommandRouter.h"
#include "ui/DocTemplate.h"
#include "ui/MessageBox.h"
#include "ui/SettingsSave.h"
#include "ui/UiLanguage.h"
#include "ui/VxUtil.h"
#include "vxdll/PhoneSettingDlg.h"
#include "vxext/MyFileDialog.h"
#include "vxext/PhoneCommDlg.h"
#include "vxext/ProgramIcon.h"
#include "ui/WaitCursor.h"

#include <QtCore/QObject>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cctype>
#include <filesystem>

using namespace schedcmd;

namespace {

constexpr const char* kScheduleRecentSection = "Recent File List";
// One number for three things: the command ids counted up from ID_FILE_MRU_FILE1, the profile keys
// File1 to File4, and the longest list kept. A larger value also takes the ids that follow.
constexpr int kScheduleRecentCount = 4;

} // namespace

// The first name of the form digits, dot, digits wins: "1.10" gives major 1 and minor 10, not a
// decimal fraction. "1", ".5", "1." and "1.2.3" are passed over, the last because "2.3" is not all
// digits.
IScheduleComponentCheck::Version CVxScheduleApp::ParseRegisteredVersion(const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        if (name.size() > 260)
            continue;
        const auto dot = name.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
            continue;
        const auto isDigits = [](const std::string& s) {
            // isdigit is undefined for negative values, so each character is taken as unsigned
            // char.
            return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
        };
        const std::string major = name.substr(0, dot);
        const std::string minor = name.substr(dot + 1);
        // Nine digits at most, since 999999999 still fits a 32-bit int; std::stoi would throw on a
        // number too large for it.
        if (!isDigits(major) || !isDigits(minor) || major.size() > 9 || minor.size() > 9)
            continue;
        return {std::stoi(major), std::stoi(minor)};
    }
    return {};
}

bool CVxScheduleApp::CheckCalendarControl(IScheduleComponentCheck& check)
{
    // Without a usable registered version the control is simply registered. With 1.2 registered, a
    // file of 1.3 or 2.0 is registered anew, while 1.2 or 1.1 leaves things as they are.
    const auto reg = ParseRegisteredVersion(check.ControlTypeLibVersions());
    if (reg.major < 1 || reg.minor < 0)
        return check.RegisterControl(true);
    const auto file = check.ControlFileVersion();
    const bool newer = file.major > reg.major || (file.major == reg.major && file.minor > reg.minor);
    // The && keeps the order and skips the second call when the first fails, so either failure
    // makes the whole check fail.
    if (file.major > 0 && file.minor >= 0 && newer)
        return check.RegisterControl(false) && check.RegisterControl(true);
    return true;
}

CVxScheduleApp::CVxScheduleApp(std::string lockFolder, std::string programFolder)
    : CVxSdiMdiAppBase(kMutexName, CMainFrame::kProfileName, std::move(lockFolder), std::move(programFolder)),
      m_pCheck(&m_ownCheck), m_pCommandOwner(std::make_unique<QObject>())
{
    SetAppName(kAppName);
    // Bluetooth shares the cable's command and toolbar picture. 10 and 11 are cells of the toolbar
    // strip, where DrawGlyph puts the plug and the rays.
    AddDeviceMode(CE_DEVICE_CABLE, ID_COMM_CABLE, 10);
    AddDeviceMode(CE_DEVICE_IRDA, ID_COMM_IRDA, 11);
    AddDeviceMode(CE_DEVICE_BLUETOOTH, ID_COMM_CABLE, 10);
    // Commands are registered before any frame exists; InitInstance later chains this router
    // behind the frame's own.
    m_pRouter = new CCommandRouter(m_pCommandOwner.get());
    RegisterCommands();
}

CVxScheduleApp::~CVxScheduleApp()
{
    // The frame was given a plain pointer to the document, so it must go first. After ExitInstance
    // it is already null and this reset does nothing.
    m_pFrame.reset();
    m_pDoc.reset();
}

void CVxScheduleApp::InitCommDialogIds()
{
    // These are static members, so the ids apply to the class as a whole and must be set before a
    // progress dialog is made.
    CCommProgressDlg::c_nIdDialog = 209;
    CCommProgressDlg::c_nIdProgress = 1012;
    CCommProgressDlg::c_nIdMessage = 1014;
    CCommProgressDlg::c_nIdMessageSub = 1015;
    CCommProgressDlg::c_nIdSeparator = 1013;
}

// Null before step 8 of InitInstance and after ExitInstance. The wizard destroys the old phone
// when it installs a new one, so ask again rather than keep the result.
CPhoneBase* CVxScheduleApp::GetPhone() const { return m_pPhone.get(); }

void CVxScheduleApp::RegisterCommands()
{
    CommandIds ids;
    ids.about = ID_APP_ABOUT;
    ids.homepage = ID_HELP_HOMEPAGE;
    ids.techSupport = ID_HELP_TECH_SUPPORT;
    ids.supportMail = ID_HELP_SUPPORT_MAIL;
    ids.voiceGuide = ID_VOICE_GUIDE;
    CVxAppBase::RegisterCommands(*m_pRouter, ids);
    RegisterDeviceCommands(*m_pRouter, ID_INDICATOR_PHONE, {ID_COMM_CABLE, ID_COMM_IRDA, ID_COMM_MEMORY_CARD});
    m_pRouter->OnCommand(ID_FILE_OPEN, [this] {
        if (const auto path = AskOpenPath())
            OpenDocument(*path);
    });
    m_pRouter->OnCommand(ID_SYNC_PHONE_INFO, [this] { OnSyncPhoneInfo(); });
    m_pRouter->OnCommand(ID_COMM_SETTING, [this] { RunPhoneSettingWizard(); });
    m_pRouter->OnCommand(ID_COMM_DELETE, [this] { OnCommDelete(); });
    m_pRouter->OnCommand(ID_PHONE_CALENDAR_INFO, [this] { OnPhoneCalendarInfo(); });
    for (unsigned i = 0; i < kScheduleRecentCount; ++i) {
        // i is captured by value, so each command keeps its own place in the list. The list may be
        // shorter than the registered commands, hence the test.
        m_pRouter->OnCommand(ID_FILE_MRU_FILE1 + i, [this, i] {
            if (i < m_recentFiles.size())
                OpenDocument(m_recentFiles[i]);
        });
    }
}

bool CVxScheduleApp::InitInstance(const std::vector<std::string>& args)
{
    // 1. One instance, the edition, the dialog ids.
    if (!CVxAppBase::InitInstance())
        return false;
    const int edition = GetAppType();
    VxSetMessageBoxCaption(AppName());
    QGuiApplication::setWindowIcon(VxDrawProgramIcon(VxProgram::Schedule));

    // 2. Administrator rights.
    const bool check = edition != 8;
    if (CVxUtil::IsAdmin(edition, check, check) <= 0) {
        VxMessageBox(kAdminMessage, MB_OK | MB_ICONERROR);
        return false;
    }
    // 3-4. Components.
    if (!m_pCheck->ImagingTypeLibRegistered()) {
        VxMessageBox(kLoadFailedMessage, MB_OK | MB_ICONERROR);
        return false;
    }
    if (!CheckCalendarControl(*m_pCheck)) {
        VxMessageBox(kComponentUpdateMessage, MB_OK | MB_ICONERROR);
        return false;
    }
    // 5. Recent files.
    LoadRecentFiles();
    // 6. Voice guide.
    CProfile profile(CMainFrame::kProfileName);
    // Must come before the frame is built, whose constructor takes the language id chosen here.
    CUiLanguage::Instance().StartWithStoredChoice(profile);
    LoadVoiceGuide();
    // 7. Command line and the splash screen.
    CVxCmdLineInfo cmdInfo;
    cmdInfo.ParseCommandLine(args);
    if (cmdInfo.m_bShowSplash && !cmdInfo.m_bRunEmbedded && !cmdInfo.m_bRunAutomated)
        ShowVxSplash();
    // 8. Phone (its construction switches the voice guide off).
    m_pPhone = std::make_unique<CSchedulePhone>();
    m_pPhone->SetBTCOMPort(-1, 0);
    // 9-10. Document template, document and frame.
    CSingleDocTemplate docTemplate(IDR_MAINFRAME, kDocStrings);
    docTemplate.EnableShellOpen();
    m_pDoc = std::make_unique<CVxScheduleDoc>(edition == 10);
    // Both callbacks are called later and read m_pPhone at that time; a pointer taken now would
    // dangle after RunPhoneSettingWizard.
    auto exchange = std::make_unique<COutlookScheduleExchange>([this] { return m_pPhone.get(); },
                                                               [this] { return AskWriteRange(); }, nullptr);
    // Taken before the move empties the unique_ptr; the frame, which becomes the exchange's
    // parent, is built only further down.
    COutlookScheduleExchange* outlookExchange = exchange.get();
    m_pExchange = std::move(exchange);
    m_pDoc->SetExchange(m_pExchange.get());
    const std::string programFolder = ProgramFolder().empty() ? vxfs::ProgramFolder() : ProgramFolder();
    m_pFrame = std::make_unique<CMainFrame>(m_pDoc.get(), edition, CUiLanguage::Instance().LangId(), programFolder);
    outlookExchange->SetParent(m_pFrame.get());
    m_pFrame->Router()->SetNext(m_pRouter);
    m_pFrame->OnCreateClient();
    m_pFrame->SetPhoneSource([this] { return m_pPhone.get(); });
    m_pFrame->OnCreate();
    m_pFrame->SetOpenFileHandler([this](const std::string& path) { OpenDocument(path); });
    m_pDoc->SetSavedHandler([this](const std::string& path) { AddToRecentFiles(path); });
    m_pFrame->SetRecentFiles(m_recentFiles);
    m_pFrame->SetDocTitle(AppName());
    if (!m_pDoc->OnNewDocument())
        return false;
    // 11. The command line's file.
    const bool fileGiven = cmdInfo.m_nShellCommand == CVxCmdLineInfo::FileOpen && !cmdInfo.m_strFileName.empty();
    // The result is not looked at: a file that cannot be opened does not end the start. Step 14 is
    // still skipped, because fileGiven tells only that a name was given.
    if (fileGiven)
        OpenDocument(cmdInfo.m_strFileName);
    // 12. Outlook's store.
    m_bOutlookInstalled = std::filesystem::is_directory(vxfs::DataFolder() + "/OutlookStore");
    // 13. Layout and title.
    m_pFrame->InitLayout();
    // 14. Previous version's data, else the most recent file.
    if (!fileGiven && MigratePreviousData(*m_pDoc) == 0)
        OpenRecentFile();
    // 15. Dropped files.
    m_pFrame->setAcceptDrops(true);
    m_pFrame->UpdateStatus();
    // 16. Phone. Its engine is asked: a new profile holds no capability record yet.
    if (m_pPhone->IsPhoneSpecified() && IsPhoneSupported()) {
        SyncPhoneInfo(*m_pPhone);
        OnCurDeviceChanged();
    } else if (!RunPhoneSettingWizard()) {
        // Reached when the wizard is cancelled, for a phone not yet chosen as well as an
        // unsupported one. The start still succeeds.
        VxMessageBox(kPhoneNotSetMessage, MB_OK, m_pFrame.get());
    }
    return true;
}

int CVxScheduleApp::ExitInstance()
{
    // The frame goes first because it uses the document. The document then lets go of the exchange
    // before that is destroyed, and the phone outlives the exchange that asks for it.
    m_pFrame.reset();
    if (m_pDoc)
        m_pDoc->SetExchange(nullptr);
    m_pExchange.reset();
    m_pPhone.reset();
    return CVxSdiMdiAppBase::ExitInstance();
}

void CVxScheduleApp::OnCurDeviceChanged()
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(nullptr, hintDeviceChanged);
    if (m_pFrame) {
        m_pFrame->SetDeviceImage(GetCurDeviceImageIndex());
        m_pFrame->UpdateStatus();
    }
}

int CVxScheduleApp::RunPhoneSettingDialog(int* pnDeviceType, char* pBuffer, QWidget* parent)
{
    return VxuPhoneSettingDialogEx(CSchedulePhone::kToolId, pnDeviceType, pBuffer, parent, 0);
}

bool CVxScheduleApp::RunPhoneSettingWizard()
{
    // The dialog starts from the current device and writes the user's choice back into this
    // variable.
    int device = m_pPhone ? m_pPhone->GetCurDevice() : CE_DEVICE_CABLE;
    char buffer[254] = {};
    if (RunPhoneSettingDialog(&device, buffer, m_pFrame.get()) != 1)
        return false;
    CWaitCursor wait;
    // The new phone gets its device and records before it replaces the old one, so callers of
    // GetPhone never meet a half-prepared phone. A cancelled dialog has returned by now with the
    // old phone untouched.
    auto phone = std::make_unique<CSchedulePhone>();
    phone->SetCurDevice(device);
    SyncPhoneInfo(*phone);
    m_pPhone = std::move(phone);
    OnCurDeviceChanged();
    CProfile(CMainFrame::kProfileName).WriteProfileInt("CalendarWizard", "NoMoreWizard", 1);
    return true;
}

void CVxScheduleApp::SyncPhoneInfo(CSchedulePhone& phone)
{
    // Asks the engine and saves the records; when it cannot answer, the saved ones stay.
    CWaitCursor wait;
    phone.SyncAllPhoneInfo(true);
}

void CVxScheduleApp::OnSyncPhoneInfo()
{
    if (m_pPhone && m_pPhone->IsPhoneSpecified()) {
        // Records already read are not asked for again. A phone not yet specified goes to the
        // wizard below, which does its own sync.
        if (m_pPhone->IsSyncAllPhoneInfoDone())
            return;
        SyncPhoneInfo(*m_pPhone);
        OnCurDeviceChanged();
        return;
    }
    if (!RunPhoneSettingWizard())
        VxMessageBox(kPhoneNotSetMessage, MB_OK, m_pFrame.get());
}

bool CVxScheduleApp::IsPhoneSupported() { return CSchedulePhoneExchange::IsPhoneSupported(m_pFrame.get()); }

void CVxScheduleApp::OnPhoneCalendarInfo()
{
    CPhoneCalendarInfoDlg dlg(m_pPhone ? m_pPhone->GetCurCapability() : nullptr, m_pFrame.get());
    RunInfoDialog(dlg);
}

void CVxScheduleApp::RunInfoDialog(CPhoneCalendarInfoDlg& dlg) { dlg.DoModal(); }

void CVxScheduleApp::OnCommDelete()
{
    if (m_pExchange)
        m_pExchange->DeletePhone();
}

std::optional<std::pair<int32_t, int32_t>> CVxScheduleApp::AskWriteRange()
{
    // An empty result means the user cancelled; otherwise the pair is start, then end.
    CConfirmCommPutDlg dlg(m_pPhone ? m_pPhone->GetCurCapability() : nullptr, m_pFrame.get());
    if (dlg.DoModal() != 1)
        return std::nullopt;
    return std::make_pair(dlg.RangeStart(), dlg.RangeEnd());
}

std::optional<std::string> CVxScheduleApp::AskOpenPath()
{
    CMyFileDialog dlg(true, CVxScheduleDoc::kDefaultExt, {},
                      CMyFileDialog::OFN_HIDEREADONLY | CMyFileDialog::OFN_FILEMUSTEXIST, CVxScheduleDoc::kFilter,
                      m_pFrame.get());
    if (m_pDoc)
        dlg.SetInitialFolder(m_pDoc->GetFolder());
    if (dlg.DoModal() != IDOK)
        return std::nullopt;
    return dlg.GetPathName();
}

// The path is taken by value on purpose: callers pass elements of m_recentFiles, and
// AddToRecentFiles erases and moves those while still using the path.
bool CVxScheduleApp::OpenDocument(std::string path)
{
    if (!m_pDoc || !m_pDoc->OpenDocumentFile(path))
        return false;
    AddToRecentFiles(path);
    if (m_pFrame)
        m_pFrame->UpdateStatus();
    return true;
}

void CVxScheduleApp::LoadRecentFiles()
{
    const CProfile profile(CMainFrame::kProfileName);
    m_recentFiles.clear();
    // Empty entries are skipped, so gaps close: with File1 empty and File2 set, the second file
    // becomes the first in the list.
    for (int i = 1; i <= kScheduleRecentCount; ++i) {
        std::string path = profile.GetProfileString(kScheduleRecentSection, "File" + std::to_string(i));
        if (!path.empty())
            m_recentFiles.push_back(std::move(path));
    }
}

void CVxScheduleApp::AddToRecentFiles(const std::string& path)
{
    // Newest first, without duplicates: opening c in a, b, c, d gives c, a, b, d; opening e then
    // gives e, c, a, b and drops d. Paths are compared as plain text, so two spellings of one file
    // count as two.
    std::erase(m_recentFiles, path);
    m_recentFiles.insert(m_recentFiles.begin(), path);
    if (m_recentFiles.size() > kScheduleRecentCount)
        m_recentFiles.resize(kScheduleRecentCount);
    CProfile profile(CMainFrame::kProfileName);
    // All four keys are written, the unused ones as empty strings, so that no older entry survives
    // in the profile.
    for (int i = 0; i < kScheduleRecentCount; ++i)
        profile.WriteProfileString(kScheduleRecentSection, "File" + std::to_string(i + 1),
                                   i < int(m_recentFiles.size()) ? m_recentFiles[i] : std::string());
    // On disk at once: a killed program still lists the file.
    VxSaveSettings(m_pFrame.get());
    if (m_pFrame)
        m_pFrame->SetRecentFiles(m_recentFiles);
}

void CVxScheduleApp::OpenRecentFile()
{
    // Only the newest entry is tried; when its file is gone, the later ones are not opened in its
    // place.
    if (!m_recentFiles.empty() && std::filesystem::is_regular_file(m_recentFiles.front()))
        OpenDocument(m_recentFiles.front());
}
