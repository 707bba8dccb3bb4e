/*
 * Carries an application from start to exit and serves the commands its windows share: about box,
 * support pages, support mail and voice guide. InitInstance has to succeed first; it creates the
 * startup object and the held profile and installs the filter that saves settings after an
 * accepted dialog. LoadVoiceGuide reads the sound state, the menu command flips it in memory, and
 * ExitInstance writes it back. Support addresses are read from the product ini file at each use.
 * The splash is one window shared through g_vxSplash, and commands can be held back until it is
 * gone.
 */
#include "vxext/VxAppBase.h"

#include "vxext/PhoneBase.h"

#include "core/FileUtil.h"
#include "core/IniFile.h"
#include "core/Profile.h"
#include "ui/AppStartup.h"
#include "ui/CmdUI.h"
#include "ui/CommandRouter.h"
#include "ui/Edition.h"
#include "ui/Message.h"
#include "ui/MessageBox.h"
#include "ui/QtText.h"
#include "ui/SettingsSave.h"
#include "ui/UiLanguage.h"
#include "ui/VxUtil.h"
#include "ui/WholeTitles.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtWidgets/QDialog>
#include <QtWidgets/QSplashScreen>

namespace {
// Becomes null by itself when the splash is deleted, so null means that no splash exists.
QPointer<QSplashScreen> g_vxSplash;

// What a dialog's OK stored is on disk when the dialog has closed: once the code after its
// exec() has run too, the collected profile writes are saved (a failure is told).
class CSaveSettingsOnOk final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The zero timer fires only when control is back in an event loop, after the code that
        // follows exec() has stored its values. The parent may be gone by then, hence the
        // QPointer. Returning false below lets the dialog handle the event as usual.
        if (event->type() == QEvent::Hide)
            if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow() && dialog->result() == QDialog::Accepted)
                QTimer::singleShot(0, [owner = QPointer<QWidget>(dialog->parentWidget())] { VxSaveSettings(owner); });
        return false;
    }
};

void SaveSettingsOnOk()
{
    // Guards against a second filter, which would save twice for one OK. The application object
    // owns the filter, so the pointer turns null when that object is destroyed.
    static QPointer<CSaveSettingsOnOk> installed;
    if (installed || !QCoreApplication::instance())
        return;
    installed = new CSaveSettingsOnOk(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
}
} // namespace

CVxAppBase::CVxAppBase(std::string mutexName, std::string profileName, std::string lockFolder,
                       std::string programFolder)
    : m_strMutexName(std::move(mutexName)), m_strProfileName(std::move(profileName)),
      m_lockFolder(std::move(lockFolder)), m_programFolder(std::move(programFolder))
{
}

CVxAppBase::~CVxAppBase() = default;

bool CVxAppBase::InitInstance()
{
    VxKeepTitlesWhole();
    m_pStartup = std::make_unique<CAppStartup>(m_strMutexName, m_lockFolder, m_programFolder);
    // On failure nothing below has run: no profile is held and no dialog filter is installed.
    if (!m_pStartup->InitInstance())
        return false;
    m_nAppType = m_pStartup->GetAppType();
    m_pHeldProfile = std::make_unique<CProfile>(m_strProfileName);
    SaveSettingsOnOk();
    VxQuitOnSignals();
    InitCommDialogIds();
    return true;
}

int CVxAppBase::ExitInstance()
{
    // Without this check, a run that never called LoadVoiceGuide would overwrite the stored choice
    // with whatever the sound state happens to be.
    if (m_bVoiceGuideRead) {
        CProfile profile(m_strProfileName);
        profile.WriteProfileInt("MainOptions", "VoiceGuide", CPhoneBase::IsSoundEnabled() ? 1 : 0);
    }
    (void)VxSaveSettings();
    // Released only after the save above, so the profile is still held while the settings are
    // written.
    m_pHeldProfile.reset();
    return 0;
}

std::string CVxAppBase::ProductIniString(const char* key, const std::string& def) const
{
    // A folder given to the constructor takes precedence over the one vxfs reports.
    const std::string folder = m_programFolder.empty() ? vxfs::ProgramFolder() : m_programFolder;
    const CIniFile ini(folder + "/" + kProductIniName);
    return ini.GetString(kProductSection, key, def);
}

void CVxAppBase::LoadVoiceGuide()
{
    const CProfile profile(m_strProfileName);
    // A missing entry counts as 1, so sound starts switched on; any stored value other than 0 also
    // enables it.
    CPhoneBase::EnableSound(profile.GetProfileInt("MainOptions", "VoiceGuide", 1) != 0);
    m_bVoiceGuideRead = true;
}

void CVxAppBase::OnAppAbout()
{
    VxMessageBox(m_strAppName + "\n\nVersion 1.0", MB_OK | MB_ICONINFORMATION);
}

void CVxAppBase::OpenProductPage(const char* key, const char* def, const char* page)
{
    if (!CVxUtil::OpenUrl(ProductIniString(key, def)))
        VxMessageBox("The " + std::string(page) + " address in " + std::string(kProductIniName) +
                         " is not a web address.",
                     MB_OK | MB_ICONEXCLAMATION);
}

void CVxAppBase::OnHelpSupportPage() { OpenProductPage("HOMEPAGE", kDefaultHomepage, "home page"); }

void CVxAppBase::OnHelpTechSupport() { OpenProductPage("TECHSUPPORT", kDefaultTechSupport, "support page"); }

void CVxAppBase::OnHelpSupportMail() { CVxUtil::OpenMailTo(ProductIniString("SUPPORTMAIL", {})); }

bool CVxAppBase::CanSupportMail() const
{
    return !ProductIniString("SUPPORTMAIL", {}).empty();
}

void CVxAppBase::OnOptionVoiceGuide()
{
    // Changes only the running state; ExitInstance stores it.
    CPhoneBase::EnableSound(!CPhoneBase::IsSoundEnabled());
}

void CVxAppBase::RegisterCommands(CCommandRouter& router, const CommandIds& ids)
{
    // An id of 0 means the program lacks that command, and nothing is registered for it.
    if (ids.about)
        router.OnCommand(ids.about, [this] { OnAppAbout(); });
    if (ids.homepage)
        router.OnCommand(ids.homepage, [this] { OnHelpSupportPage(); });
    if (ids.techSupport)
        router.OnCommand(ids.techSupport, [this] { OnHelpTechSupport(); });
    if (ids.supportMail) {
        router.OnCommand(ids.supportMail, [this] { OnHelpSupportMail(); });
        router.OnUpdate(ids.supportMail, [this](CMyCmdUI& ui) { ui.Enable(CanSupportMail()); });
    }
    if (ids.voiceGuide) {
        router.OnCommand(ids.voiceGuide, [this] { OnOptionVoiceGuide(); });
        router.OnUpdate(ids.voiceGuide, [](CMyCmdUI& ui) { ui.SetCheck(CPhoneBase::IsSoundEnabled() ? 1 : 0); });
    }
}

void CVxAppBase::AddLanguageMenu(QMenuBar* bar, int position, const std::string& profileName)
{
    CUiLanguage::AddLanguageMenu(bar, position, profileName);
}

void CVxAppBase::ShowVxSplash(int splashMs)
{
    if (g_vxSplash)
        return;
    QPixmap picture(360, 160);
    picture.fill(QColor(0, 64, 128));
    QPainter p(&picture);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(14);
    f.setBold(true);
    p.setFont(f);
    p.drawText(picture.rect(), Qt::AlignCenter, Cp932ToQString(m_strAppName));
    // Painting has to end before the pixmap is handed to the splash.
    p.end();
    // Above every other window until it closes: a window manager would otherwise stack the main
    // window and the first dialogs over it.
    auto* splash = new QSplashScreen(picture, Qt::WindowStaysOnTopHint);
    // Closing must delete the window, because deletion is what clears g_vxSplash and emits the
    // signal PostCmdIfSplashDone waits for.
    splash->setAttribute(Qt::WA_DeleteOnClose);
    g_vxSplash = splash;
    splash->show();
    // Zero or a negative time selects SplashTime(), 2000 ms unless changed. With the splash as
    // context, the timer does nothing if the window was closed earlier.
    QTimer::singleShot(splashMs > 0 ? splashMs : SplashTime(), splash, &QWidget::close);
}

// Returns a reference, so a caller can assign a new default before the splash is shown.
int& CVxAppBase::SplashTime()
{
    static int ms = 2000;
    return ms;
}

QWidget* CVxAppBase::SplashWindow() { return g_vxSplash.data(); }

void CVxAppBase::PostCmdIfSplashDone(QObject* target, unsigned id)
{
    if (!g_vxSplash) {
        VxPostCommand(target, id);
        return;
    }
    QPointer<QObject> guard(target);
    // Using the target as context drops the connection if the target is destroyed before the
    // splash.
    QObject::connect(g_vxSplash.data(), &QObject::destroyed, target, [guard, id] {
        if (guard)
            VxPostCommand(guard.data(), id);
    });
}
