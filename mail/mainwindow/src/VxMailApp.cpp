/*
 * Carries the mail program from start to exit. The constructor fills the string table and binds
 * the commands; InitInstance then makes the start checks, prepares title and model table, and runs
 * the main window to its end before returning. The edition number decides the title, the
 * administrator check's arguments and the window's restrictions. ExitInstance saves the voice
 * guide state, but only if the base class let this instance start.
 */
#include "mailwindow/VxMailApp.h"

#include "mailwindow/MailMainDlg.h"

#include "mailtools/AddressDialogs.h"
#include "mailtools/ImportStrings.h"
#include "mailtools/MsgCenterDlg.h"
#include "mailtools/ToolStrings.h"

#include "core/Profile.h"
#include "core/StringTable.h"
#include "ui/CmdLineInfo.h"
#include "ui/CommandRouter.h"
#include "ui/MessageBox.h"
#include "ui/VxUtil.h"
#include "vxext/PhoneBase.h"
#include "vxext/PhoneCommDlg.h"
#include "vxext/ProgramIcon.h"

#include <QtCore/QObject>
#include <QtWidgets/QApplication>

namespace {

// Has to run before the first lookup by id, such as the administrator message or the edition's
// title.
void AddMailAppStrings(CStringTable& t)
{
    mailwindow::AddMailMainStrings(t);
    mailtools::AddMsgCenterStrings(t);
    mailtools::AddAddressDialogStrings(t);
    mailtools::AddToolStrings(t);
    mailtools::AddImportStrings(t);
    t.Add(CVxMailApp::IDS_APP_NAME, CVxMailApp::kAppName);
    t.Add(CVxMailApp::IDS_APP_NAME_VIEW_ONLY, CVxMailApp::kViewOnlyAppName);
    t.Add(CVxMailApp::IDS_ADMIN, CVxMailApp::kAdminMessage);
}

} // namespace

// Editions 4 and 8 lose the support links and 10 is view-only, so the two flags are never set
// together.
CVxMailApp::EditionFlags CVxMailApp::FlagsForEdition(int edition)
{
    EditionFlags f;
    f.supportLinksRemoved = edition == 4 || edition == 8;
    f.viewOnly = edition == 10;
    return f;
}

// Tests for edition 10 just as FlagsForEdition does; change both together, or title and behaviour
// disagree.
std::string CVxMailApp::AppNameForEdition(int edition)
{
    return LoadStringId(edition == 10 ? IDS_APP_NAME_VIEW_ONLY : IDS_APP_NAME);
}

CVxMailApp::CVxMailApp(std::string lockFolder, std::string programFolder, std::string mailDataFolder)
    : CVxAppBase(kMutexName, CMailMainDlg::kProfileName, std::move(lockFolder), std::move(programFolder)),
      m_strMailDataFolder(std::move(mailDataFolder)), m_pCommandOwner(std::make_unique<QObject>())
{
    AddMailAppStrings(CStringTable::Current());
    SetAppName(kAppName);
    // Must precede RegisterCommands, which dereferences the router.
    m_pRouter = new CCommandRouter(m_pCommandOwner.get());
    RegisterCommands();
}

// The current phone info may point at the member m_phoneInfo, which is destroyed right after this
// body; clearing it first leaves no dangling pointer.
CVxMailApp::~CVxMailApp() { CPhoneInfo::SetCurrent(nullptr); }

void CVxMailApp::RegisterCommands()
{
    CommandIds ids;
    ids.about = CMailMainDlg::ID_ABOUT;
    ids.homepage = CMailMainDlg::ID_HOMEPAGE;
    ids.supportMail = CMailMainDlg::ID_SUPPORT_MAIL;
    ids.voiceGuide = CMailMainDlg::ID_VOICE_GUIDE;
    CVxAppBase::RegisterCommands(*m_pRouter, ids);
    // The supported-model list lives with the maker's web pages; the entry is withheld.
    m_pRouter->OnCommand(CMailMainDlg::ID_PHONE_INFO, [] {});
}

void CVxMailApp::InitCommDialogIds()
{
    // These are static members, so the ids apply to the whole process and not to one dialog.
    CCommProgressDlg::c_nIdDialog = IDD_PROGRESS;
    CCommProgressDlg::c_nIdProgress = IDC_PROGRESS_BAR;
    CCommProgressDlg::c_nIdSeparator = IDC_PROGRESS_SEPARATOR;
    CCommProgressDlg::c_nIdMessage = IDC_PROGRESS_MESSAGE;
    CCommProgressDlg::c_nIdMessageSub = IDC_PROGRESS_SUBMESSAGE;
}

// Returns false on every path, even after a normal session, so the result does not tell a refused
// start from a finished run.
bool CVxMailApp::InitInstance(const std::vector<std::string>& args)
{
    // 1. Single instance and edition.
    if (!CVxAppBase::InitInstance())
        return false;
    // Set before the administrator check, so ExitInstance also writes the profile when that check
    // fails, but not when the base class refuses the start.
    m_bStarted = true;
    const int edition = GetAppType();

    // 2. Administrator check.
    if (CVxUtil::IsAdmin(edition, edition != 8, edition != 8) < 1) {
        VxMessageBox(IDS_ADMIN, MB_OK | MB_ICONSTOP);
        return false;
    }

    // 4-5. Title; the voice guide starts off.
    SetAppName(AppNameForEdition(edition));
    // Follows SetAppName so that message boxes carry the edition's title and not the constructor's
    // default.
    VxSetMessageBoxCaption(AppName());
    QGuiApplication::setWindowIcon(VxDrawProgramIcon(VxProgram::Mail));
    CPhoneBase::EnableSound(false);

    // 6. Command line.
    CVxCmdLineInfo cmdInfo;
    cmdInfo.ParseCommandLine(args);
    if (cmdInfo.m_bShowSplash && !cmdInfo.m_bRunEmbedded && !cmdInfo.m_bRunAutomated)
        ShowVxSplash();

    // 7. The carrier model table, before the window.
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        (void)m_phoneInfo.Load();
        QApplication::restoreOverrideCursor();
    }
    // The load result is ignored above, so the table is published and the window opens even if
    // loading failed.
    CPhoneInfo::SetCurrent(&m_phoneInfo);

    // 8-9. The main window, run modally.
    {
        CMailMainDlg dlg(CProfile(CMailMainDlg::kProfileName), m_strMailDataFolder);
        const EditionFlags flags = FlagsForEdition(edition);
        // The restrictions, edition and name are set before RunModal, which blocks until the
        // window closes.
        dlg.SetSupportLinksRemoved(flags.supportLinksRemoved);
        dlg.SetViewOnly(flags.viewOnly);
        dlg.SetEdition(edition);
        dlg.SetAppName(AppName());
        RunModal(dlg);
    }
    return false;
}

int CVxMailApp::RunModal(CMailMainDlg& dlg) { return dlg.DoModal(); }

int CVxMailApp::ExitInstance()
{
    if (m_bStarted) {
        CProfile profile(ProfileName());
        // InitInstance switches sound off before the window opens, so after a full session 1 means
        // it was switched on and left on.
        profile.WriteProfileInt("MainOptions", "VoiceGuide", CPhoneBase::IsSoundEnabled() ? 1 : 0);
    }
    return CVxAppBase::ExitInstance();
}
