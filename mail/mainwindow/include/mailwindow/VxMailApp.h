#pragma once
// The mail program's application object: one instance under "VelantrixMailMutex", the
// administrator check, the edition's title and window flags, the command line and splash,
// the carrier model table, and the main window run modally. The program ends when the window
// closes. The voice guide is off at every start; its flag is written back at exit.

#include "mailstore/PhoneInfo.h"
#include "vxext/VxAppBase.h"

#include <memory>
#include <string>
#include <vector>

class CCommandRouter;
class CMailMainDlg;
class QObject;

class CVxMailApp : public CVxAppBase {
public:
    static constexpr const char* kMutexName = "VelantrixMailMutex";
    enum : unsigned {
        IDS_APP_NAME = 57671, IDS_APP_NAME_VIEW_ONLY = 57670, IDS_ADMIN = 57672,
        // The class library's progress box: template, bar, separator, message, sub-message.
        IDD_PROGRESS = 510, IDC_PROGRESS_BAR = 2021, IDC_PROGRESS_SEPARATOR = 2022, IDC_PROGRESS_MESSAGE = 2023,
        IDC_PROGRESS_SUBMESSAGE = 2024,
    };
    static constexpr const char* kAppName = "Velantrix DIV Izivede";
    static constexpr const char* kViewOnlyAppName = "Velantrix Tervaline - SMS";
    static constexpr const char* kAdminMessage = "You have to have an administrator account to run this application.";

    // The main window's flags of an edition.
    struct EditionFlags {
        bool supportLinksRemoved = false;
        bool viewOnly = false;
    };
    static EditionFlags FlagsForEdition(int edition);
    static std::string AppNameForEdition(int edition);

    // lockFolder, programFolder, mailDataFolder empty: the runtime, program and user's
    // folders. Needs the Qt application object.
    explicit CVxMailApp(std::string lockFolder = {}, std::string programFolder = {}, std::string mailDataFolder = {});
    ~CVxMailApp() override;
    CVxMailApp(const CVxMailApp&) = delete;
    CVxMailApp& operator=(const CVxMailApp&) = delete;

    // args without the program name. Always false: the window has run (or the start was
    // refused) by the time it returns.
    bool InitInstance(const std::vector<std::string>& args);
    using CVxAppBase::InitInstance;
    // Writes "MainOptions"/"VoiceGuide" when the start got past the single-instance check.
    int ExitInstance() override;
    void InitCommDialogIds() override;

    const CPhoneInfo& PhoneInfo() const { return m_phoneInfo; }
    CCommandRouter* Router() const { return m_pRouter; }

protected:
    // Runs the window modally; tests drive it instead.
    virtual int RunModal(CMailMainDlg& dlg);

private:
    void RegisterCommands();

    std::string m_strMailDataFolder;
    CPhoneInfo m_phoneInfo;
    std::unique_ptr<QObject> m_pCommandOwner;
    CCommandRouter* m_pRouter = nullptr;
    bool m_bStarted = false;
};
