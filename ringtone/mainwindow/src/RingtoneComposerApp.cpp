#include "ringtone/RingtoneComposerApp.h"

#include "core/FileUtil.h"
#include "core/IniFile.h"
#include "core/Profile.h"
#include "ringtone/OlderFiles.h"
#include "ringtone/RingtoneCommands.h"
#include "ringtone/ScoreEditor.h"
#include "ringtone/RingtoneComposerDlg.h"
#include "ringtone/RingtoneMenus.h"
#include "ui/AppStartup.h"
#include "ui/CmdLineInfo.h"
#include "ui/CommandRouter.h"
#include "ui/Edition.h"
#include "ui/MessageBox.h"
#include "ui/UiLanguage.h"
#include "ui/VxUtil.h"
#include "vxext/PhoneBase.h"

#include <QtCore/QObject>
#include <QtGui/QGuiApplication>

using namespace rtcmd;

namespace {

CRingtoneComposerApp* g_current = nullptr;

constexpr const char* kDefaultHomepage = "https://www.velantrix.example/";

} // namespace

CRingtoneComposerApp::EditionFlags CRingtoneComposerApp::FlagsForEdition(int edition, unsigned langId)
{
    EditionFlags f;
    f.hideSupportLinks = edition == 8 || (edition == 4 && langId != CUiLanguage::EnglishUS);
    f.viewOnly = edition == 10;
    f.audioTools = edition == 0 || edition == 7;
    f.languageMenu = edition == 0 || edition == 7;
    return f;
}

std::string CRingtoneComposerApp::AppNameForEdition(int edition)
{
    return edition == 10 ? kViewOnlyAppName : CRingtoneComposerDlg::kDefaultAppName;
}

CRingtoneComposerApp::CRingtoneComposerApp(std::string lockFolder, std::string programFolder)
    : m_lockFolder(std::move(lockFolder)), m_programFolder(std::move(programFolder)),
      m_pCommandOwner(std::make_unique<QObject>()), m_strAppName(CRingtoneComposerDlg::kDefaultAppName)
{
    m_pRouter = new CCommandRouter(m_pCommandOwner.get());
    RegisterCommands();
    g_current = this;
    // Song files in the older layout open through the loader's fallback.
    m_pOlderReader = std::make_unique<CLegacyOlderSongReader>();
    CScoreEditor::SetOlderSongReader(m_pOlderReader.get());
}

CRingtoneComposerApp::~CRingtoneComposerApp()
{
    if (g_current == this)
        g_current = nullptr;
    CScoreEditor::SetOlderSongReader(nullptr);
}

CRingtoneComposerApp* CRingtoneComposerApp::Current() { return g_current; }

std::string CRingtoneComposerApp::ProductIniString(const char* key, const std::string& def) const
{
    const std::string folder = m_programFolder.empty() ? vxfs::ProgramFolder() : m_programFolder;
    const CIniFile ini(folder + "/" + kProductIniName);
    return ini.GetString(kProductSection, key, def);
}

void CRingtoneComposerApp::RegisterCommands()
{
    m_pRouter->OnCommand(ID_APP_ABOUT, [this] {
        VxMessageBox(m_strAppName + "\n\nVersion 1.0", MB_OK | MB_ICONINFORMATION);
    });
    m_pRouter->OnCommand(ID_HELP_HOMEPAGE, [this] {
        MainWindowServices::Current().UrlOpener().OpenUrl(ProductIniString("HOMEPAGE", kDefaultHomepage));
    });
    // The list of supported models lives with the maker's web pages; the entry is withheld in
    // every edition and its handler has nothing to show here.
    m_pRouter->OnCommand(ID_HELP_PHONE_LIST, [] {});
    m_pRouter->OnCommand(ID_VOICE_GUIDE, [] { CPhoneBase::EnableSound(!CPhoneBase::IsSoundEnabled()); });
    m_pRouter->OnUpdate(ID_VOICE_GUIDE, [](CMyCmdUI& ui) { ui.SetCheck(CPhoneBase::IsSoundEnabled() ? 1 : 0); });
    m_pRouter->OnCommand(ID_HELP_SUPPORT_MAIL, [this] {
        const std::string address = ProductIniString("SUPPORTMAIL", {});
        if (!address.empty())
            MainWindowServices::Current().UrlOpener().OpenUrl("mailto:" + address);
    });
    m_pRouter->OnUpdate(ID_HELP_SUPPORT_MAIL,
                        [this](CMyCmdUI& ui) { ui.Enable(!ProductIniString("SUPPORTMAIL", {}).empty()); });
}

bool CRingtoneComposerApp::InitInstance(const std::vector<std::string>& args)
{
    m_pStartup = std::make_unique<CAppStartup>(kMutexName, m_lockFolder, m_programFolder);
    if (!m_pStartup->InitInstance())
        return false;
    m_nEdition = m_pStartup->GetAppType();

    const bool check = m_nEdition != 8;
    if (CVxUtil::IsAdmin(m_nEdition, check, check) <= 0) {
        VxMessageBox(kAdminMessage, MB_OK | MB_ICONSTOP);
        return false;
    }

    m_strAppName = AppNameForEdition(m_nEdition);
    // The name goes into the titles once: a display name would be appended to every title.
    VxSetMessageBoxCaption(m_strAppName);
    QGuiApplication::setWindowIcon(rtmenu::DrawProgramIcon());

    CVxCmdLineInfo startInfo;
    startInfo.ParseCommandLine(args);  // the splash screen is not shown on this platform

    CProfile profile(CRingtoneComposerDlg::kProfileName);
    CUiLanguage::Instance().StartWithStoredChoice(profile);
    CPhoneBase::EnableSound(profile.GetProfileInt("MainOptions", "VoiceGuide", 1) != 0);
    m_bVoiceGuideRead = true;

    CVxCmdLineInfo openInfo;
    openInfo.ParseCommandLine(args);
    const std::string file = openInfo.m_nShellCommand == CVxCmdLineInfo::FileOpen ? openInfo.m_strFileName : "";

    {
        CRingtoneComposerDlg dlg(file);
        const EditionFlags flags = FlagsForEdition(m_nEdition, CUiLanguage::Instance().LangId());
        dlg.SetEditionFlags(flags);
        dlg.SetAppName(m_strAppName);
        RunModal(dlg);
    }
    return false;
}

int CRingtoneComposerApp::RunModal(CRingtoneComposerDlg& dlg) { return dlg.exec(); }

int CRingtoneComposerApp::ExitInstance()
{
    if (!m_bVoiceGuideRead)
        return 0;
    CProfile profile(CRingtoneComposerDlg::kProfileName);
    profile.WriteProfileInt("MainOptions", "VoiceGuide", CPhoneBase::IsSoundEnabled() ? 1 : 0);
    return 0;
}
