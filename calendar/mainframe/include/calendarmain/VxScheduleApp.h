#pragma once
// The calendar program's application object: one instance under "VelantrixScheduleMutex",
// the start-up checks, the document with its frame, the phone object, and the
// application's commands (device modes, phone setting wizard, phone information, help).

#include "vxext/VxSdiMdiAppBase.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CCommandRouter;
class CMainFrame;
class CPhoneCalendarInfoDlg;
class CSchedulePhone;
class CSchedulePhoneExchange;
class CVxScheduleDoc;
class QObject;
class QWidget;

// The components the program checks at start: the imaging control's type library and the
// calendar control. Here both are the program's own, so the default answers that they are
// registered and current; tests drive the rule through their own answers.
class IScheduleComponentCheck {
public:
    struct Version {
        int major = -1;
        int minor = -1;
    };
    virtual ~IScheduleComponentCheck() = default;
    virtual bool ImagingTypeLibRegistered() const = 0;
    // The sub-key names under the calendar control's type library, in order.
    virtual std::vector<std::string> ControlTypeLibVersions() const = 0;
    // The control file's version; -1, -1 when it cannot be asked.
    virtual Version ControlFileVersion() const = 0;
    // Registers (true) or unregisters (false) the control; false when that failed.
    virtual bool RegisterControl(bool bRegister) = 0;
};

class COwnComponentCheck final : public IScheduleComponentCheck {
public:
    bool ImagingTypeLibRegistered() const override { return true; }
    std::vector<std::string> ControlTypeLibVersions() const override { return {"1.0"}; }
    Version ControlFileVersion() const override { return {1, 0}; }
    bool RegisterControl(bool) override { return true; }
};

class CVxScheduleApp : public CVxSdiMdiAppBase {
public:
    static constexpr const char* kMutexName = "VelantrixScheduleMutex";
    static constexpr const char* kAppName = "Velantrix Calendar";
    static constexpr const char* kDocStrings =
        "Calendar\nNew File\nVxSche\nVelantrix Scheduler File (*.vxs)\n.vxs\nVxSchedule.Document\n"
        "Velantrix Scheduler File";
    static constexpr const char* kAdminMessage = "You have to have an administrator account to run Velantrix.";
    static constexpr const char* kLoadFailedMessage =
        "Execute module can not be loaded.\nThe program execute environment may be corrupted.\n"
        "Please reinstall your program and try again.";
    static constexpr const char* kComponentUpdateMessage =
        "A component for Calendar has been updated and Administrative rights is necessary to complete "
        "the update.  Please start Calendar as an Administrator at least once so that the update can "
        "complete.\n\nThank you.";
    static constexpr const char* kPhoneNotSetMessage =
        "Phone model was not set.\nPlease go to [Communication][Communication Setting] menu and select the "
        "phone model before attempting any communication.";

    // The registered version from the type library's sub-key names: the first "digits.digits".
    static IScheduleComponentCheck::Version ParseRegisteredVersion(const std::vector<std::string>& names);
    // Registers the control when it is not registered, registers it again when the file is
    // newer; false when a registration failed.
    static bool CheckCalendarControl(IScheduleComponentCheck& check);

    // lockFolder and programFolder empty: the runtime and program folders. Needs the Qt
    // application object.
    explicit CVxScheduleApp(std::string lockFolder = {}, std::string programFolder = {});
    ~CVxScheduleApp() override;

    // args without the program name. True when the program runs (the main window is up).
    bool InitInstance(const std::vector<std::string>& args);
    using CVxAppBase::InitInstance;
    int ExitInstance() override;
    void InitCommDialogIds() override;
    CPhoneBase* GetPhone() const override;
    void OnCurDeviceChanged() override;

    bool RunPhoneSettingWizard();
    void OnSyncPhoneInfo();
    bool IsPhoneSupported();
    void OnPhoneCalendarInfo();
    void OnCommDelete();

    // Not owned; null restores the program's own components.
    void SetComponentCheck(IScheduleComponentCheck* check) { m_pCheck = check; }

    CMainFrame* MainFrame() const { return m_pFrame.get(); }
    CVxScheduleDoc* Document() const { return m_pDoc.get(); }
    CSchedulePhone* Phone() const { return m_pPhone.get(); }
    CCommandRouter* Router() const { return m_pRouter; }
    bool IsOutlookInstalled() const { return m_bOutlookInstalled; }
    const std::vector<std::string>& RecentFiles() const { return m_recentFiles; }

protected:
    // VxuPhoneSettingDialogEx with tool 5; tests answer instead.
    virtual int RunPhoneSettingDialog(int* pnDeviceType, char* pBuffer, QWidget* parent);
    // Dialog 221; nullopt when cancelled.
    virtual std::optional<std::pair<int32_t, int32_t>> AskWriteRange();
    virtual void RunInfoDialog(CPhoneCalendarInfoDlg& dlg);

private:
    void RegisterCommands();
    // The open dialog with the calendar filter, starting in the document's folder.
    std::optional<std::string> AskOpenPath();
    // The phone's capabilities from its engine, saved in the profile.
    static void SyncPhoneInfo(CSchedulePhone& phone);
    // path by value: it may be an entry of the recent-file list, which the open reorders.
    bool OpenDocument(std::string path);
    void LoadRecentFiles();
    void AddToRecentFiles(const std::string& path);
    void OpenRecentFile();

    COwnComponentCheck m_ownCheck;
    IScheduleComponentCheck* m_pCheck = nullptr;
    std::unique_ptr<QObject> m_pCommandOwner;
    CCommandRouter* m_pRouter = nullptr;  // child of m_pCommandOwner
    std::unique_ptr<CSchedulePhone> m_pPhone;
    std::unique_ptr<CVxScheduleDoc> m_pDoc;
    std::unique_ptr<CSchedulePhoneExchange> m_pExchange;
    std::unique_ptr<CMainFrame> m_pFrame;
    std::vector<std::string> m_recentFiles;
    bool m_bOutlookInstalled = false;
};
