#pragma once
// The calendar program's main window: the splitter with the calendar pane and the list pane
// (above each other or side by side, as the profile says), menu 100, toolbar 100 with the
// connection-device drop-down, the status bar with the phone, clock and lock panes, the
// placement and split position kept in the profile, and dropped files.
//
// The panes are the month view and the item list; a view's command goes to the active pane
// first, then to the other one.

#include "calendar/VxScheduleDoc.h"
#include "calendarviews/VxScheduleCalView.h"
#include "calendarviews/VxScheduleListView.h"
#include "vxext/VxMainSdiFrameBase.h"

#include <QtCore/QDateTime>

#include <functional>
#include <string>
#include <vector>

class CSchedulePhone;
class QAction;
class QSplitter;
class QToolBar;
class QToolButton;
class QTimer;

class CMainFrame : public CVxMainSdiFrameBase {
public:
    static constexpr const char* kProfileName = "VxSchedule";
    static constexpr const char* kSection = "MainWindow";
    static constexpr const char* kLayoutChanged =
        "Setting was changed.\nThe new setting will take effect on next launch of Velantrix Calendar.";
    static constexpr const char* kIdleFormat = "%d Lines %d Selected";
    static constexpr int kMinWidth = 640;
    static constexpr int kMinHeight = 450;

    using Clock = std::function<QDateTime()>;

    // doc is not owned and outlives the frame. langId: the user-interface language.
    // programFolder: where "Schedule/" holds the toolbar bitmaps.
    CMainFrame(CVxScheduleDoc* doc, int appType, unsigned langId, const std::string& programFolder,
               QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The splitter from the profile ("SplitPosX", "SplitPosY", "LayoutHorizontal").
    void OnCreateClient();
    // Bars, trimming and the clock's timer.
    void OnCreate();
    void InitLayout() override;

    bool IsLayoutHorizontal() const { return m_bLayoutHorizontal; }
    QSplitter* Splitter() const { return m_pSplitter; }
    CVxScheduleCalView* CalendarPane() const { return m_pCalView; }
    CVxScheduleListView* ListPane() const { return m_pListView; }
    QWidget* ActivePane() const { return m_pActive; }
    // Where the views find the phone (its current capability record and pictograph set).
    void SetPhoneSource(std::function<CSchedulePhone*()> phone);
    QToolBar* ToolBar() const { return m_pToolBar; }

    // Text for a status message id: the idle message becomes the list's counts.
    std::string GetMessageString(unsigned id) const;

    void SetClock(Clock clock) { m_clock = std::move(clock); }
    // The timer's work: when the minute changed since the clock pane was drawn, the panes update.
    void OnTimer();
    // All panes now (message, phone, clock, lock).
    void UpdateStatus();
    // The device button's image (the application's current device).
    void SetDeviceImage(int imageIndex);

    // Dropped paths at pos (frame coordinates): pictures on the calendar pane go to it, else
    // the first file opens as the document. Returns true when the files were taken.
    bool OnDropFiles(const QPoint& pos, const std::vector<std::string>& paths);
    // Opens a dropped document (the application installs it).
    void SetOpenFileHandler(std::function<void(const std::string&)> open) { m_openFile = std::move(open); }

    // The application's name for the title "name - document".
    void SetDocTitle(const std::string& appName) { m_strAppName = appName; }
    // The recent files under File, before Exit (at most four, ids from 57616).
    void SetRecentFiles(const std::vector<std::string>& paths);

    // Writes placement, split and layout (also run when the window closes).
    void OnDestroy();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildMenu();
    void BuildToolBar();
    void BuildStatusBar();
    void TrimCommands();
    void RegisterFrameCommands();
    void SetLayoutChoice(bool horizontal);
    void DisableUnhandled();
    void RouteViewCommands();
    CCommandRouter* PaneRouter(QWidget* pane) const;

    CVxScheduleDoc* m_pDoc;
    unsigned m_nLangId;
    std::string m_programFolder;
    QSplitter* m_pSplitter = nullptr;
    bool m_bLayoutHorizontal = true;
    bool m_bBuiltHorizontal = true;  // the layout the window was built with
    int m_nSplitPosX = 0;
    int m_nSplitPosY = 0;
    CVxScheduleCalView* m_pCalView = nullptr;
    CVxScheduleListView* m_pListView = nullptr;
    QWidget* m_pActive = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QToolButton* m_pDeviceButton = nullptr;
    QLabel* m_pMessagePane = nullptr;
    QTimer* m_pTimer = nullptr;
    QDateTime m_timeShown;
    Clock m_clock;
    std::function<void(const std::string&)> m_openFile;
    std::string m_strAppName;
    QAction* m_pExitAction = nullptr;
    QAction* m_pRecentSeparator = nullptr;
    bool m_bDestroyed = false;
};
