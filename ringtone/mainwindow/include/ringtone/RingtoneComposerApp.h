#pragma once
// The ringtone program's application object: one instance under "VelantrixRingToneMutex",
// the administrator check, the edition's title and flags, the command line, the voice-guide
// setting, and the main window run modally. The program ends when the window closes.

#include "ringtone/RingtoneComposerDlg.h"

#include "vxext/VxAppBase.h"

#include <memory>
#include <string>
#include <vector>

class CCommandRouter;
class COlderSongReader;
class QObject;

class CRingtoneComposerApp : public CVxAppBase {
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
    ~CRingtoneComposerApp() override;
    CRingtoneComposerApp(const CRingtoneComposerApp&) = delete;
    CRingtoneComposerApp& operator=(const CRingtoneComposerApp&) = delete;

    // args without the program name. Always false: the window has run (or the start was
    // refused) by the time it returns.
    bool InitInstance(const std::vector<std::string>& args);
    using CVxAppBase::InitInstance;

    int Edition() const { return GetAppType(); }
    // The application's command handlers (about box, support page, voice guide, ...), next
    // after the main window's.
    CCommandRouter* Router() const { return m_pRouter; }
    static CRingtoneComposerApp* Current();

protected:
    // The progress box of the class library takes the program's own template and control ids.
    void InitCommDialogIds() override;
    // Runs the window modally; tests drive it instead.
    virtual int RunModal(CRingtoneComposerDlg& dlg);

private:
    void RegisterCommands();

    std::unique_ptr<QObject> m_pCommandOwner;
    CCommandRouter* m_pRouter = nullptr;  // child of m_pCommandOwner
    std::unique_ptr<COlderSongReader> m_pOlderReader;  // the song loader's fallback while the application lives
};
