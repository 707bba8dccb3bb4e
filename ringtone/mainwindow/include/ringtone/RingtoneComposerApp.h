#pragma once
// The ringtone program's application object: one instance under "VelantrixRingToneMutex",
// the administrator check, the edition's title and flags, the command line, the voice-guide
// setting, and the main window run modally. The program ends when the window closes.

#include "ringtone/RingtoneComposerDlg.h"

#include <memory>
#include <string>
#include <vector>

class CCommandRouter;
class COlderSongReader;
class QObject;

class CRingtoneComposerApp {
public:
    static constexpr const char* kMutexName = "VelantrixRingToneMutex";
    static constexpr const char* kAdminMessage = "You have to have an administrator account to run Velantrix.";
    static constexpr const char* kViewOnlyAppName = "Velantrix Tervaline - Ringtone";

    using EditionFlags = CRingtoneComposerDlg::EditionFlags;
    // langId: the interface language (1033 US English).
    static EditionFlags FlagsForEdition(int edition, unsigned langId);
    static std::string AppNameForEdition(int edition);

    // lockFolder and programFolder empty: the runtime and program folders. Needs the Qt
    // application object.
    explicit CRingtoneComposerApp(std::string lockFolder = {}, std::string programFolder = {});
    virtual ~CRingtoneComposerApp();
    CRingtoneComposerApp(const CRingtoneComposerApp&) = delete;
    CRingtoneComposerApp& operator=(const CRingtoneComposerApp&) = delete;

    // args without the program name. Always false: the window has run (or the start was
    // refused) by the time it returns.
    bool InitInstance(const std::vector<std::string>& args);
    // Writes the voice-guide setting back when InitInstance read it (a refused start leaves
    // the user's setting alone).
    int ExitInstance();

    int Edition() const { return m_nEdition; }
    const std::string& AppName() const { return m_strAppName; }
    // The application's command handlers (about box, support page, voice guide, ...), next
    // after the main window's.
    CCommandRouter* Router() const { return m_pRouter; }
    static CRingtoneComposerApp* Current();

protected:
    // Runs the window modally; tests drive it instead.
    virtual int RunModal(CRingtoneComposerDlg& dlg);

private:
    void RegisterCommands();
    std::string ProductIniString(const char* key, const std::string& def) const;

    std::string m_lockFolder;
    std::string m_programFolder;
    std::unique_ptr<QObject> m_pCommandOwner;
    CCommandRouter* m_pRouter = nullptr;  // child of m_pCommandOwner
    std::unique_ptr<class CAppStartup> m_pStartup;
    int m_nEdition = 0;
    std::string m_strAppName;
    bool m_bVoiceGuideRead = false;
    std::unique_ptr<COlderSongReader> m_pOlderReader;  // the song loader's fallback while the application lives
};
