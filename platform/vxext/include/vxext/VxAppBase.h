#pragma once
// The class library's application base: one instance under the program's mutex, the
// edition, the product INI file's values, the voice-guide setting and the help commands
// every program shares (About, Homepage, Online Tech Support, Tech Support Mail, Voice
// Guide). Programs derive from it and hook its commands into their command router.

#include <memory>
#include <string>

class CAppStartup;
class CCommandRouter;
class CProfile;
class QMenuBar;
class QObject;
class QWidget;

class CVxAppBase {
public:
    // Command ids of the shared commands in one program's resources; 0: not offered.
    struct CommandIds {
        unsigned about = 0;
        unsigned homepage = 0;
        unsigned techSupport = 0;
        unsigned supportMail = 0;
        unsigned voiceGuide = 0;
    };

    // profileName: the program's profile ("MainOptions" / "VoiceGuide" lives there).
    // lockFolder and programFolder empty: the runtime and program folders.
    CVxAppBase(std::string mutexName, std::string profileName, std::string lockFolder = {},
               std::string programFolder = {});
    virtual ~CVxAppBase();
    CVxAppBase(const CVxAppBase&) = delete;
    CVxAppBase& operator=(const CVxAppBase&) = delete;

    // The base initialisation: false when another instance runs. Reads the edition and keeps
    // every dialog's title whole (ui/WholeTitles.h). From here to ExitInstance the program's
    // profile collects its writes (core/Profile.h); a dialog closed with OK saves them at once,
    // and SIGTERM, SIGHUP and SIGINT save them and quit (ui/SettingsSave.h). A failed save is told.
    virtual bool InitInstance();
    // Writes the voice-guide setting back when it was read (a refused start leaves it alone),
    // then saves the program's profile, telling a failure.
    virtual int ExitInstance();
    // Assigns the program's communication dialog resources; the base assigns none.
    virtual void InitCommDialogIds() {}

    int GetAppType() const { return m_nAppType; }
    const std::string& AppName() const { return m_strAppName; }
    void SetAppName(std::string name) { m_strAppName = std::move(name); }
    const std::string& ProfileName() const { return m_strProfileName; }
    const std::string& ProgramFolder() const { return m_programFolder; }

    // A value of the product INI file ("Velantrix.ini", section "VELANTRIX").
    std::string ProductIniString(const char* key, const std::string& def) const;

    // The voice guide: "MainOptions" / "VoiceGuide" (default 1) into CPhoneBase::EnableSound.
    void LoadVoiceGuide();

    // Shared commands. Addresses open through CVxUtil::OpenUrl / OpenMailTo.
    void OnAppAbout();
    // Homepage and Online Tech Support open HOMEPAGE / TECHSUPPORT (or the built-in page)
    // when it is an http or https address; anything else is refused with a message and
    // nothing is started.
    void OnHelpSupportPage();
    void OnHelpTechSupport();
    void OnHelpSupportMail();
    bool CanSupportMail() const;
    void OnOptionVoiceGuide();

    // Registers the shared commands (and their update handlers) under the program's ids.
    void RegisterCommands(CCommandRouter& router, const CommandIds& ids);

    // A plain splash window with the application name, above every other window of the
    // desktop, closed by a click or after splashMs milliseconds (0: SplashTime()).
    void ShowVxSplash(int splashMs = 0);
    // How long a splash shows by default (2 seconds); tests lengthen it.
    static int& SplashTime();
    static QWidget* SplashWindow();
    // Posts WM_COMMAND id to target now, or once the splash window has closed.
    static void PostCmdIfSplashDone(QObject* target, unsigned id);

    // The Language menu at position of bar; the choice is stored in profileName's profile.
    static void AddLanguageMenu(QMenuBar* bar, int position, const std::string& profileName);

    static constexpr const char* kDefaultHomepage = "https://www.velantrix.example/";
    static constexpr const char* kDefaultTechSupport = "https://support.velantrix.example/";

private:
    // Opens a web address from the product INI file's key, or says the page's address is not one.
    void OpenProductPage(const char* key, const char* def, const char* page);

    std::string m_strMutexName;
    std::string m_strProfileName;
    std::string m_lockFolder;
    std::string m_programFolder;
    std::unique_ptr<CAppStartup> m_pStartup;
    std::unique_ptr<CProfile> m_pHeldProfile;
    int m_nAppType = 0;
    std::string m_strAppName;
    bool m_bVoiceGuideRead = false;
};
