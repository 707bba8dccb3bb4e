#pragma once
// The image editor's main window: the MDI client with its background, four toolbars with
// strips from the program's "Screen" folder, the colour option bar's place, the status bar
// with the phone, image and zoom panes, the menus of the frame (102) and of an open image
// (101) trimmed per edition and spelling, the device button, and the placement. Views come
// from the document template's view maker and are held as IScreenChildView in CChildFrame.

#include "screendialogs/ScreenStrings.h"
#include "screendoc/ScreenDocument.h"
#include "screendoc/ScreenChildFrame.h"
#include "screenview/IScreenViewFrame.h"
#include "vxext/VxMainMdiFrameBase.h"

#include "imaging/LeadBitmap.h"

#include <functional>
#include <string>
#include <vector>

class CColorOptionBar;
class CColorSelectionPane;
class CImagePhone;
class QAbstractButton;
class QLineEdit;
class CImagePhoneInfo;
class CScreenDocument;
class CVxScreenView;
class QDockWidget;
class QMenu;
class QMenuBar;
class QToolBar;
class QToolButton;

// The client window: colour gradation, logo and wallpaper from "miscinf.ini" of the program
// folder, section "Background" ("Gradation", "Logo", "Wallpaper"; pictures relative to the
// program folder unless absolute).
class CScreenMdiClient : public CBkGndMdiClient {
public:
    explicit CScreenMdiClient(const std::string& programFolder, QWidget* parent = nullptr);
};

class CMainFrame : public CVxMainMdiFrameBase, public IScreenViewFrame {
public:
    static constexpr const char* kProfileName = screenstr::kProfileName;
    static constexpr const char* kSection = "MainWindow";
    static constexpr const char* kBarStateSection = "ToolBarsVer1000";

    // australian: the "Colour" spellings; langId: the user-interface language; programFolder:
    // where "Screen/" and "miscinf.ini" are.
    CMainFrame(int appType, bool australian, unsigned langId, const std::string& programFolder,
               QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Client, bars, panes, trimming; false when a bar cannot be made.
    bool OnCreate();

    // The commands of the tables, the edition and the spelling out of a menu bar, menu or toolbar.
    void TrimMenu(QWidget* menu) const;
    void TrimToolbar(QToolBar* bar) const;
    void TrimSpelling(QWidget* menu) const;

    QMenuBar* FrameMenu() const { return m_pFrameMenu; }    // 102
    QMenuBar* DocumentMenu() const { return m_pDocMenu; }   // 101 (102 in edition 10)
    QToolBar* MainToolBar() const { return m_pMainBar; }
    QToolBar* EditToolBar() const { return m_pEditBar; }
    QToolBar* DrawToolBar() const { return m_pDrawBar; }
    QToolBar* ViewToolBar() const { return m_pViewBar; }
    QDockWidget* ColorOptionBar() const { return m_pColorBar; }
    // The program's main frame (the first one alive), or null.
    static CMainFrame* Instance();
    // The colour option bar and its Fore/Back pane (the first frame makes it the document's
    // colour source); null before OnCreate.
    CColorOptionBar* OptionBar() const { return m_pOptionBar; }
    CColorSelectionPane* ColorPane() const;
    // The option bar's pen size (edit 2134) and fill (box 2160), reporting to the active view;
    // the view's initial update writes them.
    QLineEdit* PenSizeEdit() const { return m_pPenSize; }
    QAbstractButton* FillCheck() const { return m_pFill; }
    void SetOptionInputs(int penSize, bool solidBrush) override;
    void EnableFill(bool enable) override;
    // The image a drop-down button (32818 on the drawing bar, 32832 on the edit bar) shows from
    // its bar's strip; -1 shows none.
    void SetButtonImage(unsigned command, int image) override;
    int ButtonImage(unsigned command) const;
    QToolButton* DeviceButton() const { return m_pDeviceButton; }
    // Image index the device button shows.
    int DeviceImage() const { return m_nDeviceImage; }
    // The device button shows the image of the device type (type + 6; 0 for unknown types).
    void UpdateDeviceButton(int deviceType);
    static int DeviceImageIndex(int deviceType);
    // The device menu (205) as trimmed: the commands it offers, in order.
    std::vector<unsigned> DeviceMenuCommands() const;
    // The command after the current device's in the device menu (Bluetooth counts as Cable).
    unsigned NextDeviceCommand(int deviceType) const;

    // Where the panes take the phone from; null: no phone.
    void SetPhoneSource(std::function<CImagePhone*()> phone) { m_phone = std::move(phone); }
    void UpdateStatus();
    static std::string PhonePaneText(const std::string& modelName, int deviceType, int comPort, int btComPort);
    static std::string ImagePaneText(const CImagePhoneInfo* info, bool hasModelName, bool australian);
    static std::string ZoomPaneText(int zoom);

    // A child frame around a view from the document template (which it takes), shown and
    // initialised; false for null.
    bool AddChildView(IScreenChildView* view, std::function<void()> onClosed);
    // The same for a frame without a template: a new view of doc of the view module's class.
    bool AddChild(CScreenDocument* doc, std::function<void()> onClosed);
    CChildFrame* ActiveChildFrame() const;
    IScreenChildView* ActiveChildView() const;
    CVxScreenView* ActiveView() const override;
    // The menu of the state: the document menu while an image is open, else the frame's.
    void SyncMenu();
    // Where the view's commands go after it: the application's router.
    void SetAppRouter(CCommandRouter* router);

    // The title "application - active image" (the application name alone without one).
    void SetAppTitle(const std::string& appName);
    // The title again with the active image's current title.
    void RefreshAppTitle() override;
    // The recent files under File in place of the placeholder (ids from 57616, at most four;
    // file-name bytes). A menu whose placeholder was trimmed away shows none.
    void SetRecentFiles(const std::vector<std::string>& paths);
    // Dropped local files (file-name bytes) open one by one through the handler.
    void SetOpenFileHandler(std::function<void(const std::string&)> open) { m_openFile = std::move(open); }
    void OnDropFiles(const std::vector<std::string>& paths);

    void InitLayout() override { RestorePlacement(); }
    void OnDestroy();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildMenus();
    // Greys the items of menu that no router in the chain handles.
    void GreyUnhandled(QMenu* menu);
    QToolBar* BuildToolBar(int bar, unsigned windowId, const char* title);
    void BuildStatusBar();
    void RegisterFrameCommands();
    void OnChildActivated(QMdiSubWindow* child);

    bool m_bAustralian;
    unsigned m_nLangId;
    std::string m_programFolder;
    QMenuBar* m_pFrameMenu = nullptr;
    QMenuBar* m_pDocMenu = nullptr;
    QMenuBar* m_pShownMenu = nullptr;
    QToolBar* m_pMainBar = nullptr;
    QToolBar* m_pEditBar = nullptr;
    QToolBar* m_pDrawBar = nullptr;
    CColorOptionBar* m_pOptionBar = nullptr;
    QLineEdit* m_pPenSize = nullptr;
    QAbstractButton* m_pFill = nullptr;
    std::vector<std::pair<unsigned, int>> m_buttonImages;
    QToolBar* m_pViewBar = nullptr;
    QDockWidget* m_pColorBar = nullptr;
    QToolButton* m_pDeviceButton = nullptr;
    int m_nDeviceImage = 0;
    std::function<CImagePhone*()> m_phone;
    CCommandRouter* m_pAppRouter = nullptr;
    bool m_bPaneWidthsSet = false;
    std::string m_strAppName;
    std::function<void(const std::string&)> m_openFile;
    bool m_bDestroyed = false;
};
