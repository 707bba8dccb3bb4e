/*
 * Drives the application from start to exit: the constructor registers the menu commands,
 * InitInstance then builds the phone, the document template and the main frame in numbered steps,
 * and ExitInstance takes them down again. Command handlers look up the current phone, frame and
 * active document when they run, so they can be registered long before these exist. Images come in
 * through OpenDocumentFile, which asks the template for a document and puts the path in the recent
 * list; the template calls back into MakeChildFrame to give the document a window. Documents,
 * views and the phone class reach the application through static hooks that hold this object, so
 * the hooks have to be cleared before the members go.
 */
#include "screenmain/VxScreenApp.h"

#include "imageeditor/NewDocumentSource.h"

#include "screenmain/MainFrame.h"
#include "screendialogs/PhoneWriteDlgs.h"
#include "screenview/ScreenCommands.h"
#include "screendoc/ScreenDocument.h"
#include "screenview/ScreenProducers.h"
#include "screendialogs/ScreenStrings.h"
#include "screenview/ScreenViewClass.h"
#include "screenview/VxScreenView.h"
#include "screendialogs/WizardDlgs.h"

#include "imagephone/ImagePhone.h"
#include "imageeditor/NewDocumentSource.h"

#include "common/PhoneTables.h"
#include "core/FileUtil.h"
#include "core/Profile.h"
#include "ui/CmdLineInfo.h"
#include "ui/CmdUI.h"
#include "ui/CommandRouter.h"
#include "ui/MessageBox.h"
#include "ui/SettingsSave.h"
#include "ui/UiLanguage.h"
#include "ui/VxUtil.h"
#include "vxdll/ImageFileDialog.h"
#include "vxdll/PhoneSettingDlg.h"
#include "vxext/CommSet.h"
#include "vxext/PhoneCommDlg.h"
#include "vxext/PhoneSpecList.h"
#include "vxext/ProgramIcon.h"
#include "ui/WaitCursor.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>

#include <cstdio>

using namespace screencmd;

namespace {

// Used both for the buffer in AskImagePath and as the size told to the file dialog, so the two
// cannot drift apart.
constexpr int kImagePathSize = 292;
constexpr const char* kScreenRecentSection = "Recent File List";
// Ties three things together: the length of m_recentFiles, the run of command ids from
// ID_FILE_MRU_FILE1, and the profile keys File1 to File4.
constexpr int kScreenRecentCount = 4;

} // namespace

// The router must exist before RegisterCommands, which dereferences it. Phone, template and frame
// are still null here, so handlers capture this and not the objects.
CVxScreenApp::CVxScreenApp(std::string lockFolder, std::string programFolder)
    : CVxSdiMdiAppBase(kMutexName, CMainFrame::kProfileName, std::move(lockFolder), std::move(programFolder)),
      m_pCommandOwner(std::make_unique<QObject>())
{
    SetAppName(screenstr::kAppTitle);
    m_pRouter = new CCommandRouter(m_pCommandOwner.get());
    RegisterCommands();
}

// Covers an application object that is destroyed without ExitInstance having run; otherwise both
// pointers are already null. The frame goes first because its child windows hold a callback with a
// raw template pointer.
CVxScreenApp::~CVxScreenApp()
{
    m_pFrame.reset();
    m_pTemplate.reset();
}

CPhoneBase* CVxScreenApp::GetPhone() const { return m_pPhone.get(); }

// The assignments go to class statics, so they hold for the whole program and not for one dialog
// object.
void CVxScreenApp::InitCommDialogIds()
{
    CCommProgressDlg::c_nIdDialog = 506;
    CCommProgressDlg::c_nIdProgress = 2057;
    CCommProgressDlg::c_nIdMessage = 2059;
    CCommProgressDlg::c_nIdMessageSub = 2060;
    CCommProgressDlg::c_nIdSeparator = 2058;
}

void CVxScreenApp::RegisterCommands()
{
    CommandIds ids;
    ids.about = ID_APP_ABOUT;
    ids.homepage = ID_HELP_HOMEPAGE;
    ids.supportMail = ID_HELP_SUPPORT_MAIL;
    ids.voiceGuide = ID_VOICE_GUIDE;
    CVxAppBase::RegisterCommands(*m_pRouter, ids);
    CCommandRouter& r = *m_pRouter;
    r.OnCommand(ID_HELP_TECH_SUPPORT, [this] { OnTechSupport(); });
    r.OnCommand(ID_FILE_OPEN, [this] {
        // In app type 10 the notice is skipped and the file dialog opens directly. Otherwise a
        // true result means the notice took the place of opening a file, whatever the answer to it
        // was.
        if (GetAppType() != 10 && CheckGifOnlyPhone())
            return;
        OpenImageFile();
    });
    r.OnCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    // The ids must be consecutive: i = 2 binds ID_FILE_MRU_FILE1 + 2 to m_recentFiles[2]. The size
    // test in the handler makes the command do nothing when the list is shorter.
    for (int i = 0; i < kScreenRecentCount; ++i)
        r.OnCommand(ID_FILE_MRU_FILE1 + unsigned(i), [this, i] {
            if (size_t(i) < m_recentFiles.size()) {
                const std::string path = m_recentFiles[size_t(i)];  // the open reorders the list
                OpenDocumentFile(path);
            }
        });
    r.OnCommand(ID_EASY_WIZARD, [this] { OnEasyWizard(); });
    r.OnCommand(ID_COMM_SETTING, [this] { ChoosePhoneSettings(); });
    r.OnCommand(ID_AUTO_DETECT, [this] { ChoosePhoneSettings(); });
    r.OnCommand(ID_STARTUP_CHECK, [this] { OnStartupCheck(); });
    // Device modes: Cable 32855 (0) to Manual 32860 (5).
    for (int device = CE_DEVICE_CABLE; device <= CE_DEVICE_MANUAL; ++device) {
        // Relies on the command ids following the order of the device constants: device 3 gives
        // 32855 + 3 = 32858.
        const unsigned id = ID_COMM_CABLE + unsigned(device);
        r.OnCommand(id, [this, device] { SetDeviceMode(device); });
        r.OnUpdate(id, [this, device](CMyCmdUI& ui) {
            ui.Enable();
            // Works like a radio group: the entry whose number equals the phone's current device
            // gets the check, and without a phone none does.
            ui.SetCheck(m_pPhone && m_pPhone->GetCurDevice() == device ? 1 : 0);
        });
    }
    // Steps to another device mode. The frame answers with a command id, 0 meaning there is
    // nothing to switch to, and running it through the router takes the same path as the menu
    // entry.
    r.OnCommand(ID_DEVICE_BUTTON, [this] {
        if (m_pFrame && m_pPhone)
            if (const unsigned next = m_pFrame->NextDeviceCommand(m_pPhone->GetCurDevice()))
                m_pRouter->Execute(next);
    });
    r.OnCommand(ID_WIZARD_AT_LAUNCH, [this] {
        // The stored flag means disabled, the opposite of what the menu shows: 0 becomes 1, and a
        // nonzero value goes back to 0.
        SetWizardDisabled(CMainFrame::kProfileName, IsWizardDisabled(CMainFrame::kProfileName) ? 0 : 1);
        VxSaveSettings(m_pFrame.get());
    });
    r.OnUpdate(ID_WIZARD_AT_LAUNCH, [](CMyCmdUI& ui) {
        ui.Enable();
        // Inverts the stored value. The default of 0 makes a profile without the entry show the
        // check mark.
        ui.SetCheck(CProfile(CMainFrame::kProfileName).GetProfileInt(screenwizard::kSection, screenwizard::kValue, 0) == 0
                        ? 1
                        : 0);
    });
    r.OnUpdate(ID_COMM_WRITE, [this](CMyCmdUI& ui) {
        const CImagePhoneInfo* info = m_pPhone ? m_pPhone->GetCurImageInfo() : nullptr;
        // Greyed without a phone, without image information for it, or when that information has
        // CanSet off.
        ui.Enable(info && info->CanSet);
    });
    // Commands whose work comes with later pieces of the editor (those of an open image are
    // the view's).
    r.OnCommand(ID_READ_CLIPBOARD, [this] {
        // The mode has to be set before OnFileNew, which takes no argument that could name the
        // clipboard as the source.
        TheNewDocumentMode() = NEWDOC_CLIPBOARD;
        OnFileNew();
    });
    RegisterSourceCommands();
    // Producers of a new document from the active image (ScreenProducers.cpp).
    r.OnCommand(ID_FRAME, [this] {
        // With no frame or no active child the document is null and the command does nothing.
        if (CScreenDocument* doc = m_pFrame && m_pFrame->ActiveChildView() ? m_pFrame->ActiveChildView()->GetDocument() : nullptr)
            screenproducers::OnFrame(*doc, m_pFrame.get());
    });
    r.OnCommand(ID_ANIMATION_EDITOR, [this] {
        CScreenDocument* doc = m_pFrame && m_pFrame->ActiveChildView() ? m_pFrame->ActiveChildView()->GetDocument() : nullptr;
        if (!doc)
            return;
        // 200 x 200 is the fallback size; GetDisplaySize overwrites both values through its
        // references when the phone has image information.
        int w = 200, h = 200;
        if (const CImagePhoneInfo* info = m_pPhone ? m_pPhone->GetCurImageInfo() : nullptr)
            info->GetDisplaySize(w, h);
        screenproducers::OnAnimationEditor(*doc, w, h, m_pFrame.get());
    });
    // Window > New Window: a second view of the active image. Help Topics has no handler
    // and stays greyed.
    r.OnCommand(ID_WINDOW_NEW, [this] {
        // The new window shares the document with the old one instead of loading a copy, so edits
        // belong to both.
        if (CScreenDocument* doc = m_pFrame && m_pFrame->ActiveChildView() ? m_pFrame->ActiveChildView()->GetDocument() : nullptr)
            MakeChildFrame(doc);
    });
    r.OnUpdate(ID_WINDOW_NEW, [this](CMyCmdUI& ui) { ui.Enable(m_pFrame && m_pFrame->ActiveChildView()); });
    RegisterUploadCommands();
}

// A false result ends the start. It can come from the base, the rights check, the frame, the
// imaging control, a command line file that does not open, or the dialog texts loaded last. The
// order matters: the template's callback needs the frame to make windows, and the frame must be on
// screen before a file is opened.
bool CVxScreenApp::InitInstance(const std::vector<std::string>& args)
{
    // 1. The base: one instance, the edition.
    if (!CVxAppBase::InitInstance())
        return false;
    const int edition = GetAppType();
    VxSetMessageBoxCaption(screenstr::kCaption);
    QGuiApplication::setWindowIcon(VxDrawProgramIcon(VxProgram::Screen));
    // 2. Administrator rights.
    const bool check = edition != 8;
    // Edition 8 passes false for both flags, other editions true. A result of zero or less refuses
    // the start before the phone and the frame are made.
    if (CVxUtil::IsAdmin(edition, check, check) <= 0) {
        VxMessageBox(screenstr::kAdminMessage, MB_OK | MB_ICONSTOP);
        return false;
    }
    // 3. Title.
    SetAppName(edition == 10 ? screenstr::kViewOnlyTitle : screenstr::kAppTitle);
    // 4. Recent files.
    LoadRecentFiles();
    // Lets documents add paths to the recent list by themselves. The lambda holds this, so
    // ExitInstance removes it.
    CScreenDocument::SetRecentFileSink([this](const std::string& path) { AddToRecentFiles(path); });
    // The phone and the frame do not exist yet; the write hooks read the members when called, so
    // installing them this early works.
    InstallWriteHooks();
    InstallSourceHooks();
    // 5. Command line.
    CVxCmdLineInfo cmdInfo;
    cmdInfo.ParseCommandLine(args);
    // From here on a silent start means no box about the imaging control, a plain show() instead
    // of InitLayout, and no start-up check.
    m_bSilent = cmdInfo.m_bRunEmbedded || cmdInfo.m_bRunAutomated;
    // 6. Voice guide.
    CProfile profile(CMainFrame::kProfileName);
    CUiLanguage::Instance().StartWithStoredChoice(profile);
    LoadVoiceGuide();
    // 7. The splash screen (never for a silent start: the command line drops it then).
    if (cmdInfo.m_bShowSplash)
        ShowVxSplash();
    // A language chosen while running gets a new phone object (its texts follow the language).
    QObject::connect(&CUiLanguage::Instance(), &CUiLanguage::changed, m_pCommandOwner.get(),
                     [this](unsigned) { LanguageHasChanged(); });
    // 8. Spelling.
    m_bAustralian = CUiLanguage::Instance().AustralianSpelling();
    // 9. Phone.
    m_pPhone = std::make_unique<CImagePhone>();
    m_pPhone->SetBTCOMPort(-1, 1);
    // 10. Template.
    m_pTemplate = std::make_unique<CScreenDocTemplate>(edition == 10 ? IDR_MAINFRAME : IDR_SCREENTYPE,
                                                       [this](CScreenDocument* doc) { return MakeChildFrame(doc); },
                                                       screenview::ViewClass(edition));
    // 11-12. Main frame (with the language menu in editions 0 and 7).
    const std::string programFolder = ProgramFolder().empty() ? vxfs::ProgramFolder() : ProgramFolder();
    m_pFrame = std::make_unique<CMainFrame>(edition, m_bAustralian, CUiLanguage::Instance().LangId(), programFolder);
    if (!m_pFrame->OnCreate())
        return false;
    m_pFrame->SetAppRouter(m_pRouter);
    // A function and not a pointer, because ReplacePhone destroys the phone object and puts
    // another in its place.
    m_pFrame->SetPhoneSource([this] { return m_pPhone.get(); });
    CVxScreenView::SetUsableDepthSource([this] {
        const CImagePhoneInfo* info = m_pPhone ? m_pPhone->GetCurImageInfo() : nullptr;
        // Views work with a depth of 24 while no phone or no image information is there to give
        // one.
        return info ? info->GetUsableDepth() : 24;
    });
    m_pFrame->SetAppTitle(AppName());
    m_pFrame->SetOpenFileHandler([this](const std::string& path) { OpenDocumentFile(path); });
    m_pFrame->SetRecentFiles(m_recentFiles);
    m_pFrame->UpdateDeviceButton(m_pPhone->GetCurDevice());
    // 13. The imaging control.
    if (!CMyLead::IsInstalled()) {
        // A silent start fails without a message; the false result is its only sign.
        if (!m_bSilent)
            VxMessageBox(screenstr::kNoImaging, MB_OK | MB_ICONSTOP);
        return false;
    }
    // 14. Show. Before any child frame: a child made inside a hidden frame is never laid out
    // (its view measures no border and it shrinks to nothing) and its pan window is placed and
    // shown against a frame that is not on the screen yet.
    if (m_bSilent)
        m_pFrame->show();
    else
        m_pFrame->InitLayout();
    // 15. The command line's file.
    if (cmdInfo.m_nShellCommand == CVxCmdLineInfo::FileOpen && !cmdInfo.m_strFileName.empty() &&
        !OpenDocumentFile(cmdInfo.m_strFileName))
        return false;
    m_pFrame->setAcceptDrops(true);
    m_pFrame->UpdateStatus();
    // 16. The start-up check, posted once the splash screen has closed.
    if (!m_bSilent)
        PostCmdIfSplashDone(m_pFrame.get(), ID_STARTUP_CHECK);
    // 17. An unsupported phone.
    if (!IsPhoneSupported())
        ChoosePhoneSettings();
    // 18. Imaging dialog texts.
    return LoadDialogStrings(programFolder);
}

int CVxScreenApp::ExitInstance()
{
    // The hooks go first, because their lambdas hold this and read members that are reset below.
    // Then the frame goes before the template, whose pointer its child windows keep, and the phone
    // goes last because the frame's phone source still reads it.
    CVxScreenView::SetUsableDepthSource(nullptr);
    CVxScreenView::SetImagingHost({});
    CScreenDocument::SetRecentFileSink(nullptr);
    CScreenDocument::SetWriteContext({});
    CScreenDocument::SetSourceContext({});
    CImagePhone::SetAreaChooser(nullptr);
    CImagePhone::SetNameChooser(nullptr);
    m_pFrame.reset();
    m_pTemplate.reset();
    m_pPhone.reset();
    return CVxSdiMdiAppBase::ExitInstance();
}

// Says false only for a phone whose specification is known and lacks this tool. No phone, an
// unspecified phone or an id missing from the list all count as supported. The refusal shows a
// message box, so this is more than a query.
bool CVxScreenApp::IsPhoneSupported()
{
    const CPhoneSpecList specs(nullptr, 1);
    if (!m_pPhone || !m_pPhone->IsPhoneSpecified())
        return true;
    const CPhoneSpec* spec = specs.FindPhoneSpec(m_pPhone->GetPhoneId());
    if (!spec || spec->SupportsTool(CImagePhone::kToolId))
        return true;
    std::string text = screenstr::kNotSupported;
    text.replace(text.find("%s"), 2, m_pPhone->GetModelName());
    VxMessageBox(text, MB_OK | MB_ICONINFORMATION, m_pFrame.get(), screenstr::kCaption);
    return false;
}

// Switches the device by building a fresh phone object, where SetDeviceMode keeps the present one.
// The new phone is fully set up before the swap, so m_pPhone is never left half ready.
void CVxScreenApp::ReplacePhone(int deviceType)
{
    CWaitCursor wait;
    auto phone = std::make_unique<CImagePhone>();
    phone->SetCurDevice(deviceType);
    phone->SyncAllPhoneInfo(true);  // a new profile holds no capabilities yet
    // Destroys the old phone. A pointer obtained earlier from GetPhone or GetCurImageInfo must not
    // be used after this.
    m_pPhone = std::move(phone);
    if (m_pFrame) {
        m_pFrame->UpdateDeviceButton(m_pPhone->GetCurDevice());
        m_pFrame->UpdateStatus();
    }
}

void CVxScreenApp::LanguageHasChanged()
{
    // The new phone takes over the device of the old one, or starts on the cable when there was
    // none.
    ReplacePhone(m_pPhone ? m_pPhone->GetCurDevice() : CE_DEVICE_CABLE);
}

int CVxScreenApp::RunPhoneSettingDialog(int* pnDeviceType, char* pBuffer, QWidget* parent)
{
    return VxuPhoneSettingDialogEx(CImagePhone::kToolId, pnDeviceType, pBuffer, parent, 0);
}

bool CVxScreenApp::ChoosePhoneSettings()
{
    // Goes in as the dialog's starting device and comes back as the chosen one.
    int device = m_pPhone ? m_pPhone->GetCurDevice() : CE_DEVICE_CABLE;
    char buffer[254] = {};
    // A result other than 1 leaves the present phone untouched, and the caller learns this from
    // false.
    if (RunPhoneSettingDialog(&device, buffer, m_pFrame.get()) != 1)
        return false;
    ReplacePhone(device);
    // The result is ignored: the settings have been taken whether or not the notice appeared.
    CheckGifOnlyPhone();
    return true;
}

std::string CVxScreenApp::GifOnlyMessage(int modelId, bool* questionIcon)
{
    return CScreenDocument::GifOnlyNotice(modelId, questionIcon);
}

// Returns whether the notice was shown, not what was answered. Callers stop on true, since the
// user has then either had the GIF sent or declined. An empty text means the phone needs no
// notice.
bool CVxScreenApp::CheckGifOnlyPhone()
{
    bool question = false;
    const std::string text = GifOnlyMessage(m_pPhone ? m_pPhone->GetPhoneId() : 0, &question);
    if (text.empty())
        return false;
    const int answer = VxMessageBox(text, MB_OKCANCEL | (question ? MB_ICONQUESTION : 0u), m_pFrame.get(),
                                    screenstr::kCaption);
    if (answer == IDOK)
        SendGifFile();
    return true;
}

// An empty optional means the dialog returned no file, which keeps that case apart from an empty
// path.
std::optional<std::string> CVxScreenApp::AskImagePath(QWidget* parent)
{
    char path[kImagePathSize] = {};
    if (!VxuGetImageFileName(CImagePhone::kToolId, parent, path, kImagePathSize))
        return std::nullopt;
    return std::string(path);
}

CScreenDocument* CVxScreenApp::OpenImageFile()
{
    const auto path = AskImagePath(m_pFrame.get());
    if (!path || !m_pTemplate)
        return nullptr;
    return OpenDocumentFile(*path);
}

CScreenDocument* CVxScreenApp::OpenDocumentFile(const std::string& path)
{
    // A path enters the recent list only after the document has opened, so a failed open leaves
    // the list alone.
    CScreenDocument* doc = m_pTemplate ? m_pTemplate->OpenDocumentFile(path) : nullptr;
    if (doc)
        AddToRecentFiles(path);
    return doc;
}

void CVxScreenApp::LoadRecentFiles()
{
    const CProfile profile(CMainFrame::kProfileName);
    m_recentFiles.clear();
    for (int i = 1; i <= kScreenRecentCount; ++i) {
        // Keys count from 1 and the list from 0. Empty entries are skipped, which closes gaps:
        // with only File1 and File3 stored, they become entries 0 and 1.
        std::string path = profile.GetProfileString(kScreenRecentSection, "File" + std::to_string(i));
        if (!path.empty())
            m_recentFiles.push_back(std::move(path));
    }
}

// Moves the path to the front without duplicates. From A, B, C, D, adding C gives C, A, B, D, and
// adding E instead gives E, A, B, C.
void CVxScreenApp::AddToRecentFiles(const std::string& path)
{
    // The path must not refer to an element of m_recentFiles, since erasing moves or destroys the
    // strings. The comparison is exact, so two spellings of one file are two entries.
    std::erase(m_recentFiles, path);
    m_recentFiles.insert(m_recentFiles.begin(), path);
    if (m_recentFiles.size() > size_t(kScreenRecentCount))
        m_recentFiles.resize(size_t(kScreenRecentCount));
    CProfile profile(CMainFrame::kProfileName);
    // Writes all four keys, with empty strings beyond the end of the list, so that no stale entry
    // remains for LoadRecentFiles to pick up.
    for (int i = 0; i < kScreenRecentCount; ++i)
        profile.WriteProfileString(kScreenRecentSection, "File" + std::to_string(i + 1),
                                   i < int(m_recentFiles.size()) ? m_recentFiles[size_t(i)] : std::string());
    // On disk at once: a killed program still lists the file.
    VxSaveSettings(m_pFrame.get());
    if (m_pFrame)
        m_pFrame->SetRecentFiles(m_recentFiles);
}

CScreenDocument* CVxScreenApp::OnFileNew()
{
    if (!m_pTemplate)
        return nullptr;
    int w = 200, h = 200;
    if (const CImagePhoneInfo* info = m_pPhone ? m_pPhone->GetCurImageInfo() : nullptr)
        info->GetDisplaySize(w, h);
    return m_pTemplate->OpenNewDocument(w, h);
}

bool CVxScreenApp::MakeChildFrame(CScreenDocument* doc)
{
    if (!m_pFrame)
        return true;  // no windows: the document stands alone
    CScreenDocTemplate* tmpl = m_pTemplate.get();
    doc->SetAustralianSpelling(m_bAustralian);
    doc->UpdateTitle();
    // The callback closes the document only when no view is left. With a second window from New
    // Window, the first close finds one view remaining and the document stays open. The raw
    // template pointer requires the template to outlive the child windows.
    return m_pFrame->AddChildView(tmpl->CreateView(doc), [tmpl, doc] {
        if (doc->Views().empty())
            tmpl->CloseDocument(doc);
    });
}

void CVxScreenApp::SetDeviceMode(int deviceType)
{
    if (!m_pPhone)
        return;
    m_pPhone->SetCurDevice(deviceType);
    m_pPhone->PrepareUsingDevice(true);
    if (m_pFrame) {
        // Shows the device the phone reports after the preparation, not the one that was asked
        // for.
        m_pFrame->UpdateDeviceButton(m_pPhone->GetCurDevice());
        m_pFrame->UpdateStatus();
    }
}

int CVxScreenApp::RunWelcomeWizard()
{
    CWelcomeWizardDlg dlg(CMainFrame::kProfileName, m_pFrame.get());
    return dlg.exec();
}

int CVxScreenApp::RunFinishWizard()
{
    CFinishWizardDlg dlg(m_pFrame.get());
    return dlg.exec();
}

// Settles the phone before offering the wizard. An id of zero or less means that no phone has been
// chosen, so the settings dialog opens; a chosen phone without synchronised data is synchronised
// instead.
void CVxScreenApp::OnStartupCheck()
{
    if (!m_pPhone || m_pPhone->GetPhoneId() <= 0) {
        if (!ChoosePhoneSettings())
            VxMessageBox(screenstr::kPhoneNotSet, MB_OK | MB_ICONINFORMATION, m_pFrame.get());
    } else if (!m_pPhone->IsSyncAllPhoneInfoDone()) {
        m_pPhone->SyncAllPhoneInfo(true);
        if (m_pFrame) {
            m_pFrame->UpdateDeviceButton(m_pPhone->GetCurDevice());
            m_pFrame->UpdateStatus();
        }
    }
    // The welcome dialog opens only while the stored flag is 0, and the wizard follows only if
    // that dialog is accepted.
    if (IsWizardDisabled(CMainFrame::kProfileName) == 0 && RunWelcomeWizard() == QDialog::Accepted)
        OnEasyWizard();
}

// Uses the active image if there is one and asks for a file otherwise. A GIF-only notice, a
// cancelled or failed open, or a failed PrepareForPhone ends the wizard quietly.
void CVxScreenApp::OnEasyWizard()
{
    if (CheckGifOnlyPhone())
        return;
    CScreenDocument* doc = nullptr;
    if (m_pFrame && m_pFrame->ActiveChildView())
        doc = m_pFrame->ActiveChildView()->GetDocument();
    if (!doc)
        doc = OpenImageFile();
    if (!doc || !PrepareForPhone(doc))
        return;
    // The finish dialog returns the command id itself when the user wants to write. The zero timer
    // starts the write from the event loop, after this handler has returned, and is dropped if the
    // frame is destroyed first.
    if (RunFinishWizard() == int(ID_COMM_WRITE))
        QTimer::singleShot(0, m_pFrame.get(), [this] { m_pFrame->Router()->Execute(ID_COMM_WRITE); });
}

void CVxScreenApp::OnTechSupport()
{
    // The product INI's address (else the built-in one), opened only when it is a web address.
    OnHelpTechSupport();
}

// Gives the document and phone classes access to the application's state and dialogs. The lambdas
// read the members at each call, so they follow ReplacePhone without being installed again.
void CVxScreenApp::InstallWriteHooks()
{
    CScreenDocument::WriteContext context;
    context.phone = [this] { return m_pPhone.get(); };
    context.isSupported = [this] { return IsPhoneSupported(); };
    context.currentImageName = [this] { return m_strCurrentImageName; };
    context.australian = [this] { return m_bAustralian; };
    CScreenDocument::SetWriteContext(std::move(context));
    CImagePhone::SetAreaChooser([this](const std::vector<std::string>& names) {
        CPhoneImageAreaDlg dlg(names, m_pFrame.get());
        // A dialog that is not accepted reports -1, which cannot be confused with the index of an
        // area.
        return dlg.exec() == QDialog::Accepted ? dlg.Selected() : -1;
    });
    CImagePhone::SetNameChooser([this](const std::vector<std::string>& offered, const std::string& extension) {
        CPhoneFileNameDlg dlg(offered, extension, m_pFrame.get());
        // An empty name stands for a dialog that was not accepted.
        return dlg.exec() == QDialog::Accepted ? dlg.Name() : std::string();
    });
}

// Without a phone the answer is false and nothing is sent.
bool CVxScreenApp::SendGifFile() { return m_pPhone && m_pPhone->SendGifFile(); }
