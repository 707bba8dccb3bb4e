#pragma once
// The image editor's application object: one instance under "VelantrixScreenMutex", the
// start-up steps, the phone object, the document template over the main frame's child
// frames, and the commands that need no open image (open, new, Easy Wizard, phone settings,
// device modes, the wizard option, help).

#include "screencontrol/LeadDlg.h"
#include "screendoc/ScreenSources.h"
#include "vxext/VxSdiMdiAppBase.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CCommandRouter;
class CImagePhone;
class CMainFrame;
class CScreenDocTemplate;
class CScreenDocument;
class QObject;
class QWidget;

class CVxScreenApp : public CVxSdiMdiAppBase {
public:
    static constexpr const char* kMutexName = "VelantrixScreenMutex";

    // lockFolder and programFolder empty: the runtime and program folders.
    explicit CVxScreenApp(std::string lockFolder = {}, std::string programFolder = {});
    ~CVxScreenApp() override;

    // args without the program name. True when the program runs.
    bool InitInstance(const std::vector<std::string>& args);
    using CVxAppBase::InitInstance;
    int ExitInstance() override;
    void InitCommDialogIds() override;
    CPhoneBase* GetPhone() const override;

    bool IsPhoneSupported();
    void LanguageHasChanged();
    bool ChoosePhoneSettings();
    // The GIF-only notice of the current model; true when the model is one of the table's.
    bool CheckGifOnlyPhone();
    // The notice's text and whether it carries the question icon; empty for other models.
    static std::string GifOnlyMessage(int modelId, bool* questionIcon = nullptr);
    CScreenDocument* OpenImageFile();
    // New document: white, the current phone's display size.
    CScreenDocument* OnFileNew();
    void SetDeviceMode(int deviceType);
    void OnStartupCheck();
    void OnEasyWizard();
    void OnTechSupport();
    // Sends an existing GIF file unchanged; false until images can be written.
    bool SendGifFile();
    // The sources of new documents (ScreenAppSources.cpp): Capture Screen, the scanner (32782)
    // and the scanner selection (32786: 20090 silent, other failures 10125).
    void OnCaptureScreen();
    void OnReadScanner();
    void OnScannerSetting();
    // 32809 (withheld): deletes the uploaded images on the server after 10115.
    void OnDeleteUploaded();
    // The capture's grabber and its wait before grabbing (milliseconds); tests replace them.
    void SetScreenGrabber(std::unique_ptr<IScreenGrabber> grabber);
    void SetCaptureWait(std::function<void(int ms)> wait) { m_captureWait = std::move(wait); }

    CMainFrame* MainFrame() const { return m_pFrame.get(); }
    CImagePhone* Phone() const { return m_pPhone.get(); }
    CScreenDocTemplate* DocTemplate() const { return m_pTemplate.get(); }
    CCommandRouter* Router() const { return m_pRouter; }
    bool IsSilent() const { return m_bSilent; }
    bool IsAustralian() const { return m_bAustralian; }
    const std::string& CurrentImageName() const { return m_strCurrentImageName; }
    const std::vector<std::string>& RecentFiles() const { return m_recentFiles; }
    // The imaging dialogs' control and their texts, which LoadDialogStrings replaces from
    // <programFolder>/Screen/ScreenString.dat (the control keeps its own texts without the file).
    CMyLeadDlg& LeadDlg() { return m_leadDlg; }
    CDialogTexts& DialogTexts() { return m_dialogTexts; }
    bool LoadDialogStrings(const std::string& programFolder);
    // Before every imaging dialog: back colour white, method errors returned as codes.
    void PrepareImagingDialog();
    // Silent (false) for 0, 20150 and 20162; any other code is shown as message 10039 (true).
    bool ReportImagingError(int code);
    // Opens a file as a new document and puts it at the top of the recent files.
    CScreenDocument* OpenDocumentFile(const std::string& path);

protected:
    // VxuPhoneSettingDialogEx with tool 6; tests answer instead.
    virtual int RunPhoneSettingDialog(int* pnDeviceType, char* pBuffer, QWidget* parent);
    // VxuGetImageFileName; nullopt when cancelled.
    virtual std::optional<std::string> AskImagePath(QWidget* parent);
    // Dialog 541 / 542 modally; the dialog's result.
    virtual int RunWelcomeWizard();
    virtual int RunFinishWizard();
    // Fits the image to the phone as a new document (the image's name kept as the current
    // image name); false when none was asked for.
    virtual bool PrepareForPhone(CScreenDocument* doc);

private:
    void RegisterCommands();
    bool MakeChildFrame(CScreenDocument* doc);
    void ReplacePhone(int deviceType);
    // Phone, supported check, image name and spelling for Write; the area and name dialogs.
    void InstallWriteHooks();
    void RegisterSourceCommands();
    void RegisterUploadCommands();  // InternetSendDlg.cpp
    void InstallSourceHooks();

    std::unique_ptr<QObject> m_pCommandOwner;
    CCommandRouter* m_pRouter = nullptr;  // child of m_pCommandOwner
    std::unique_ptr<CImagePhone> m_pPhone;
    std::unique_ptr<IScreenGrabber> m_pGrabber;  // null: the desktop's
    std::function<void(int ms)> m_captureWait;   // null: an event loop waits
    std::unique_ptr<CMainFrame> m_pFrame;
    std::unique_ptr<CScreenDocTemplate> m_pTemplate;
    bool m_bSilent = false;
    bool m_bAustralian = false;
    std::string m_strCurrentImageName;
    std::vector<std::string> m_recentFiles;  // "Recent File List", "File1".."File4"
    CDialogTexts m_dialogTexts;
    CMyLeadDlg m_leadDlg{&m_dialogTexts};
    void LoadRecentFiles();
    void AddToRecentFiles(const std::string& path);
};
