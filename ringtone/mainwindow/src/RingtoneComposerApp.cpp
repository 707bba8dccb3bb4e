/*
 * Takes the ringtone program from its start to the end of the session. The constructor sets up the
 * application's command router and the reader for older songs; InitInstance then checks rights,
 * applies the edition's name and flags, starts the language and runs the main window modally. The
 * window reaches this object through Current() to put the application's router behind its own.
 */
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
#include "vxext/PhoneCommDlg.h"

#include <QtCore/QObject>
#include <QtGui/QGuiApplication>

using namespace rtcmd;

namespace {

// Does not own the object. It is null before the constructor and after the destructor, so users of
// Current() must test it.
CRingtoneComposerApp* g_current = nullptr;

} // namespace

CRingtoneComposerApp::EditionFlags CRingtoneComposerApp::FlagsForEdition(int edition, unsigned langId)
{
    EditionFlags f;
    // Edition 4 hides the support links in every language but US English; edition 8 hides them in
    // all.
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
    : CVxAppBase(kMutexName, CRingtoneComposerDlg::kProfileName, std::move(lockFolder), std::move(programFolder)),
      m_pCommandOwner(std::make_unique<QObject>())
{
    SetAppName(CRingtoneComposerDlg::kDefaultAppName);
    // The owner object comes from the initialiser list and so exists by now. The commands can be
    // registered only once the router is there.
    m_pRouter = new CCommandRouter(m_pCommandOwner.get());
    RegisterCommands();
    g_current = this;
    // Song files in the older layout open through the loader's fallback.
    m_pOlderReader = std::make_unique<CLegacyOlderSongReader>();
    // The editor class gets a bare pointer while this object owns the reader, so the destructor
    // has to withdraw it before the reader is freed.
    CScoreEditor::SetOlderSongReader(m_pOlderReader.get());
}

CRingtoneComposerApp::~CRingtoneComposerApp()
{
    // If another application object has registered itself since, its entry is left alone.
    if (g_current == this)
        g_current = nullptr;
    CScoreEditor::SetOlderSongReader(nullptr);
}

CRingtoneComposerApp* CRingtoneComposerApp::Current() { return g_current; }

void CRingtoneComposerApp::InitCommDialogIds()
{
    // These are static members, so the numbers are shared by all progress dialogs rather than set
    // for one.
    CCommProgressDlg::c_nIdDialog = 521;
    CCommProgressDlg::c_nIdProgress = 2001;
    CCommProgressDlg::c_nIdSeparator = 2002;
    CCommProgressDlg::c_nIdMessage = 2003;
    CCommProgressDlg::c_nIdMessageSub = 2004;
}

void CRingtoneComposerApp::RegisterCommands()
{
    CommandIds ids;
    ids.about = ID_APP_ABOUT;
    ids.homepage = ID_HELP_HOMEPAGE;
    ids.techSupport = ID_ONLINE_SUPPORT;
    ids.supportMail = ID_HELP_SUPPORT_MAIL;
    ids.voiceGuide = ID_VOICE_GUIDE;
    CVxAppBase::RegisterCommands(*m_pRouter, ids);
    // The list of supported models lives with the maker's web pages; the entry is withheld in
    // every edition and its handler has nothing to show here.
    m_pRouter->OnCommand(ID_HELP_PHONE_LIST, [] {});
}

bool CRingtoneComposerApp::InitInstance(const std::vector<std::string>& args)
{
    if (!CVxAppBase::InitInstance())
        return false;
    const int edition = GetAppType();

    // Edition 8 passes false for both flags; a result of 0 or less ends the start with a message.
    const bool check = edition != 8;
    if (CVxUtil::IsAdmin(edition, check, check) <= 0) {
        VxMessageBox(kAdminMessage, MB_OK | MB_ICONSTOP);
        return false;
    }

    // Must come before the message box caption, which is taken from AppName().
    SetAppName(AppNameForEdition(edition));
    // The name goes into the titles once: a display name would be appended to every title.
    VxSetMessageBoxCaption(AppName());
    QGuiApplication::setWindowIcon(rtmenu::DrawProgramIcon());

    // An embedded or automated start only keeps the splash away (see README).
    CVxCmdLineInfo startInfo;
    startInfo.ParseCommandLine(args);
    if (startInfo.m_bShowSplash)
        ShowVxSplash();

    CProfile profile(CRingtoneComposerDlg::kProfileName);
    // The language has to be settled before the window is made, as its id also enters the edition
    // flags below.
    CUiLanguage::Instance().StartWithStoredChoice(profile);
    LoadVoiceGuide();

    CVxCmdLineInfo openInfo;
    openInfo.ParseCommandLine(args);
    // A file name counts only if the arguments ask for a file to be opened; otherwise the window
    // starts with an empty path.
    const std::string file = openInfo.m_nShellCommand == CVxCmdLineInfo::FileOpen ? openInfo.m_strFileName : "";

    {
        CRingtoneComposerDlg dlg(file);
        const EditionFlags flags = FlagsForEdition(edition, CUiLanguage::Instance().LangId());
        // Flags and name go in before the window runs, because its first show reads them to trim
        // the menus and set the title.
        dlg.SetEditionFlags(flags);
        dlg.SetAppName(AppName());
        RunModal(dlg);
    }
    // False even after a normal session: the window has run and closed by now, and no main loop is
    // left to start.
    return false;
}

int CRingtoneComposerApp::RunModal(CRingtoneComposerDlg& dlg) { return dlg.exec(); }
