/*
 * Builds the calendar window and connects its menus, keys and bars to whoever carries out each
 * command. OnCreateClient makes the two panes and routes view commands to them, OnCreate builds
 * the bars from the tables below, and InitLayout then places the window and divides the splitter.
 * Menu items, tool buttons and shortcuts meet only through their numeric ids, which the frame's
 * router maps to the frame, the document or a pane. The choice of active pane, the chosen layout
 * and the layout actually built are the state these methods share. OnDestroy writes the lasting
 * part of it to the profile once, whether the window is closed or just destroyed.
 */
#include "calendarmain/MainFrame.h"

#include "calendarmain/ScheduleArt.h"
#include "calendarmain/ScheduleCommands.h"

#include "calendar/ScheduleText.h"
#include "calendarphone/SchedulePhone.h"
#include "calendarviews/EditItemSheet.h"
#include "core/Profile.h"
#include "ui/CmdUI.h"
#include "ui/CommandRouter.h"
#include "ui/ControlId.h"
#include "ui/MenuTrim.h"
#include "ui/MessageBox.h"
#include "ui/QtText.h"
#include "ui/SettingsSave.h"
#include "ui/UiLanguage.h"
#include "vxext/VxAppBase.h"

#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QCloseEvent>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <cstdio>

using namespace schedcmd;

// ---- frame ----

namespace {

// One row of a menu. Rows are read in order, so a submenu is the run of rows between a start and
// an end marker; the end marker and separators carry no text.
struct SchedMenuItem {
    unsigned id;          // 0: separator; ~0u: submenu start; ~1u: submenu end
    const char* text;
    const char* keys;     // shortcut, or null
};

constexpr const char* kBarStateSection = "ToolBarsVer1000";
// The two markers sit at the top of the unsigned range (~1u is 4294967294), apart from the command
// ids and from 0, which already means a separator.
constexpr unsigned kSubStart = ~0u;
constexpr unsigned kSubEnd = ~1u;

struct SchedTopMenu {
    const char* title;
    std::vector<SchedMenuItem> items;
};

// BuildMenu walks this table once and keeps its order. Both spellings of the background colour
// command are listed, and TrimCommands later takes one of them out according to the language.
std::vector<SchedTopMenu> ScheduleMenuTable()
{
    return {
        {"&File",
         {{ID_FILE_NEW, "&New", "Ctrl+N"},
          {ID_FILE_OPEN, "&Open...", "Ctrl+O"},
          {ID_FILE_SAVE, "&Save", "Ctrl+S"},
          {ID_FILE_SAVE_AS, "Save &As...", nullptr},
          // The document's own command, so that a user can protect a calendar.
          {ID_PASSWORD_SETTING, "Pass&word Setting...", nullptr},
          {0, nullptr, nullptr},
          {ID_IMPORT_OUTLOOK, "&Import from Outlook...", nullptr},
          {ID_EXPORT_OUTLOOK, "&Export to Outlook...", nullptr},
          {0, nullptr, nullptr},
          {ID_FILE_PRINT, "&Print...", "Ctrl+P"},
          {ID_FILE_PRINT_PREVIEW, "Print Pre&view", nullptr},
          {ID_FILE_PRINT_SETUP, "P&rint Setup...", nullptr},
          {0, nullptr, nullptr},
          {ID_APP_EXIT, "E&xit", nullptr}}},
        {"&Edit",
         {{ID_EDIT_ADD_NEW, "&Add New", "F4"},
          {ID_EDIT_EDIT, "&Edit", "Return"},
          {ID_EDIT_DELETE, "&Delete", "Del"},
          {0, nullptr, nullptr},
          {ID_EDIT_CUT, "Cu&t", "Ctrl+X"},
          {ID_EDIT_COPY, "&Copy", "Ctrl+C"},
          {ID_EDIT_PASTE, "&Paste", "Ctrl+V"},
          {0, nullptr, nullptr},
          {ID_EDIT_SELECT_ALL, "Select A&ll", "Ctrl+A"}}},
        {"&Communication",
         {{ID_COMM_READ, "&Read", nullptr},
          {ID_COMM_WRITE, "&Write", nullptr},
          {ID_COMM_DELETE, "&Delete", nullptr},
          {0, nullptr, nullptr},
          {ID_COMM_SETTING, "Communication &Setting...", "F5"}}},
        {"&View",
         {{ID_VIEW_TOOLBAR, "&Toolbar", nullptr},
          {ID_VIEW_STATUS_BAR, "&Status Bar", nullptr},
          {0, nullptr, nullptr},
          {kSubStart, "&Layout", nullptr},
          {ID_LAYOUT_HORIZONTAL, "&Horizontal", nullptr},
          {ID_LAYOUT_VERTICAL, "&Vertical", nullptr},
          {kSubEnd, nullptr, nullptr},
          {kSubStart, "L&ist", nullptr},
          {ID_LIST_SELECTED_DAY, "&Selected Day's Data", nullptr},
          {ID_LIST_ALL_DATE, "&All Date", nullptr},
          {kSubEnd, nullptr, nullptr},
          {ID_SELECT_COLUMNS, "Select &Columns...", nullptr},
          {ID_REFRESH_LIST, "&Refresh List", nullptr},
          {0, nullptr, nullptr},
          {ID_TIME_ON_CALENDAR, "Ti&me on Calendar", nullptr}}},
        {"&Go To",
         {{ID_GOTO_TODAY, "&Today", "Home"},
          {0, nullptr, nullptr},
          {ID_GOTO_PREV_MONTH, "&Previous Month", "PgUp"},
          {ID_GOTO_NEXT_MONTH, "&Next Month", "PgDown"},
          {ID_GOTO_PREV_YEAR, "Previous &Year", "Ctrl+PgUp"},
          {ID_GOTO_NEXT_YEAR, "Next Y&ear", "Ctrl+PgDown"}}},
        {"&Option",
         {{ID_WALL_PAPER, "&Wall Paper...", nullptr},
          {ID_BACKGROUND_COLOR, "&Background Color...", nullptr},
          {ID_BACKGROUND_COLOUR, "&Background Colour...", nullptr},
          {0, nullptr, nullptr},
          {ID_SET_HOLIDAY, "Set Selected Day(s) to &Holiday", nullptr},
          {ID_SET_WEEKDAY, "Set Selected Day(s) to &Weekday", nullptr},
          {ID_RESET_HOLIDAYS, "&Reset Holiday Settings", nullptr}}},
        {"&Help",
         {{ID_HELP_TOPICS, "&Help Topics", nullptr},
          {0, nullptr, nullptr},
          {ID_HELP_HOMEPAGE, "Home&page", nullptr},
          {ID_HELP_TECH_SUPPORT, "Online &Tech Support", nullptr},
          {0, nullptr, nullptr},
          {ID_APP_ABOUT, "&About Velantrix Calendar...", nullptr}}},
    };
}

// Keys without a menu entry, and the second keys of the editing commands.
struct SchedExtraKey {
    unsigned id;
    const char* keys;
};

// BuildMenu turns each row into an action without text that belongs to the frame alone. An id may
// occur twice, as undo does, because every row makes its own action with one key.
const SchedExtraKey kSchedExtraKeys[] = {
    {ID_SWITCH_PANE, "Tab"},
    {ID_NEXT_PANE, "F6"},
    {ID_PREV_PANE, "Shift+F6"},
    {ID_PHONE_CALENDAR_INFO, "Ctrl+Shift+F8"},
    {ID_EDIT_UNDO, "Alt+Backspace"},
    {ID_EDIT_UNDO, "Ctrl+Z"},
    {ID_EDIT_CUT, "Shift+Del"},
    {ID_EDIT_COPY, "Ctrl+Ins"},
    {ID_EDIT_PASTE, "Shift+Ins"},
};

// One toolbar button. The image is an index into the toolbar strip; separators carry -1, which is
// not read because BuildToolBar skips on to the next row first.
struct SchedToolButton {
    unsigned id;  // 0: separator
    int image;
    const char* tip;
};

const SchedToolButton kSchedToolButtons[] = {
    {ID_FILE_NEW, 0, "New"},
    {ID_FILE_OPEN, 1, "Open"},
    {ID_FILE_SAVE, 2, "Save"},
    {0, -1, nullptr},
    {ID_EDIT_ADD_NEW, 3, "Add New"},
    {ID_EDIT_DELETE, 4, "Delete"},
    {0, -1, nullptr},
    {ID_COMM_READ, 5, "Read"},
    {ID_COMM_WRITE, 6, "Write"},
    {ID_COMM_SETTING, 7, "Communication Setting"},
};

// Id lists for RemoveCommands, each ending with -1.
const int kWithheld[] = {ID_COMM_MEMORY_CARD, -1};
// The lists from here on are applied by TrimCommands. The -1 at the end is the only sign of
// length, so a new id must be added before it.
const int kEdition4Menu[] = {ID_HELP_HOMEPAGE, ID_HELP_TECH_SUPPORT, -1};
const int kEdition8Menu[] = {ID_HELP_TECH_SUPPORT, -1};
const int kViewOnlyToolbar[] = {ID_FILE_NEW, ID_EDIT_ADD_NEW, ID_EDIT_DELETE, ID_COMM_WRITE, -1};
const int kViewOnlyMenu[] = {ID_FILE_NEW, ID_PASSWORD_SETTING, ID_IMPORT_OUTLOOK, ID_EXPORT_OUTLOOK, ID_EDIT_ADD_NEW,
                             ID_EDIT_EDIT, ID_EDIT_DELETE, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE,
                             ID_EDIT_SELECT_ALL, ID_COMM_WRITE, ID_COMM_DELETE, -1};
const int kAustralianRemoves[] = {ID_BACKGROUND_COLOR, -1};
const int kOtherLocaleRemoves[] = {ID_BACKGROUND_COLOUR, -1};

// Makes an action that carries its command id, which is how the router, the trimming and
// FindActions recognise it later. The parent owns the action. A null keys pointer leaves it
// without a shortcut; otherwise the key works anywhere in this window but not in other windows.
QAction* MakeSchedAction(QObject* parent, unsigned id, const char* text, const char* keys)
{
    auto* action = new QAction(QString::fromUtf8(text), parent);
    SetControlId(action, static_cast<int>(id));
    if (keys) {
        action->setShortcut(QKeySequence(QString::fromLatin1(keys)));
        action->setShortcutContext(Qt::WindowShortcut);
    }
    return action;
}

} // namespace

// Only the frame's own commands are registered here. Panes and bars do not exist yet, so those
// handlers test their pointers when they run. The clock defaults to the system time and can be
// replaced with SetClock.
CMainFrame::CMainFrame(CVxScheduleDoc* doc, int appType, unsigned langId, const std::string& programFolder,
                       QWidget* parent)
    : CVxMainSdiFrameBase(kProfileName, kSection, appType, parent), m_pDoc(doc), m_nLangId(langId),
      m_programFolder(programFolder), m_clock([] { return QDateTime::currentDateTime(); })
{
    setObjectName(QStringLiteral("ScheduleMainFrame"));
    setMinimumSize(kMinWidth, kMinHeight);
    resize(900, 640);
    RegisterFrameCommands();
}

CMainFrame::~CMainFrame()
{
    // Covers a frame that is destroyed without having been closed; after a close it does nothing.
    // It has to come before the splitter is deleted, because it reads the calendar pane's size.
    OnDestroy();
    // The panes leave the document before it can outlive them.
    delete m_pSplitter;
}

// Creates the splitter and both panes, links the panes to each other and makes the calendar the
// active one. It must run before SetPhoneSource, which skips panes that do not exist, and before
// InitLayout, which divides the splitter.
void CMainFrame::OnCreateClient()
{
    CProfile profile(kProfileName);
    m_nSplitPosX = profile.GetProfileInt(kSection, "SplitPosX", 0);
    m_nSplitPosY = profile.GetProfileInt(kSection, "SplitPosY", 0);
    m_bLayoutHorizontal = profile.GetProfileInt(kSection, "LayoutHorizontal", 1) != 0;
    // Remembers what is really on screen. SetLayoutChoice may change m_bLayoutHorizontal later
    // without rebuilding the splitter, and the difference decides whether the split position is
    // worth keeping.
    m_bBuiltHorizontal = m_bLayoutHorizontal;
    // Writes the value straight back, so the profile holds an explicit 0 or 1 even when the entry
    // was absent and the default of 1 was used.
    profile.WriteProfileInt(kSection, "LayoutHorizontal", m_bLayoutHorizontal ? 1 : 0);

    // The horizontal layout means a horizontal dividing line: the panes lie above each other,
    // which Qt calls a vertical splitter. Its split is therefore a height, SplitPosY, while the
    // other layout uses the width in SplitPosX.
    m_pSplitter = new QSplitter(m_bLayoutHorizontal ? Qt::Vertical : Qt::Horizontal, this);
    m_pSplitter->setObjectName(QStringLiteral("ScheduleSplitter"));
    m_pSplitter->setChildrenCollapsible(true);
    // The first pane keeps its size when the window is resized; the list takes the change.
    m_pCalView = new CVxScheduleCalView(m_pDoc, GetAppType(), int(m_nLangId), m_pSplitter);
    m_pListView = new CVxScheduleListView(m_pDoc, GetAppType(), m_pSplitter);
    m_pSplitter->addWidget(m_pCalView);
    m_pSplitter->addWidget(m_pListView);
    const int first = m_bLayoutHorizontal ? m_nSplitPosY : m_nSplitPosX;
    m_pSplitter->setStretchFactor(0, 0);
    m_pSplitter->setStretchFactor(1, 1);
    // A provisional division, with 300 pixels for the calendar when nothing was saved. InitLayout
    // sets the final sizes once the window has its restored size.
    m_pSplitter->setSizes({first > 0 ? first : 300, 0});
    m_pCalView->SetListView(m_pListView);
    m_pListView->SetCalendarLink(m_pCalView);
    m_pActive = m_pCalView;
    setCentralWidget(m_pSplitter);
    // The pane that gets the focus becomes the active one.
    connect(qApp, &QApplication::focusChanged, m_pSplitter, [this](QWidget*, QWidget* now) {
        // The focus is often on a child inside a pane, so the search climbs through the parents.
        // When it goes somewhere else, such as a bar or a dialog, or nowhere at all, the active
        // pane stays as it was and commands still reach the pane last used.
        for (QWidget* w = now; w; w = w->parentWidget())
            if (w == m_pCalView || w == m_pListView) {
                m_pActive = w;
                return;
            }
    });
    // The view commands have to be in the router before OnCreate calls DisableUnhandled, which
    // would otherwise grey their menu items and buttons.
    RouteViewCommands();
}

// Gives both panes the same phone lookup and the same item editor. The phone is asked for again at
// each use, so a change of phone or of its capability record takes effect without calling this
// again.
void CMainFrame::SetPhoneSource(std::function<CSchedulePhone*()> phone)
{
    const auto source = [phone = std::move(phone)] {
        // An empty function and a null phone are treated alike: the views get a default PhoneState
        // instead of a failure.
        CSchedulePhone* p = phone ? phone() : nullptr;
        if (!p)
            return CVxScheduleListView::PhoneState{};
        return CVxScheduleListView::PhoneState{p->GetCurCapability(), p->GetSpecCharTypeByCarrierName()};
    };
    // Both views edit items in the sheet over the current capability record.
    const auto editor = [this, source](CScheduleItem& values, const std::string& caption, const QFont& font) {
        const CVxScheduleListView::PhoneState phone = source();
        return RunEditItemSheet(values, caption, font, phone.capability, phone.specCharType, this);
    };
    if (m_pListView) {
        m_pListView->SetPhoneSource(source);
        m_pListView->SetItemEditor(editor);
    }
    if (m_pCalView) {
        m_pCalView->SetPhoneSource(source);
        m_pCalView->SetItemEditor(editor);
    }
}

// Maps a pane to its own command router. The null test on pane comes first because a null pane
// would otherwise match a view that has not been created, and that view would then be
// dereferenced.
CCommandRouter* CMainFrame::PaneRouter(QWidget* pane) const
{
    if (pane && pane == m_pListView)
        return m_pListView->Router();
    if (pane && pane == m_pCalView)
        return m_pCalView->Router();
    return nullptr;
}

void CMainFrame::RouteViewCommands()
{
    // As the framework routes a command: the active view, then the other view.
    const unsigned ids[] = {ID_EDIT_ADD_NEW,      ID_EDIT_EDIT,       ID_EDIT_DELETE,    ID_EDIT_CUT,
                            ID_EDIT_COPY,         ID_EDIT_PASTE,      ID_EDIT_SELECT_ALL, ID_SELECT_COLUMNS,
                            ID_LIST_SELECTED_DAY, ID_LIST_ALL_DATE,   ID_REFRESH_LIST,   ID_GOTO_TODAY,
                            ID_GOTO_PREV_MONTH,   ID_GOTO_NEXT_MONTH, ID_GOTO_PREV_YEAR, ID_GOTO_NEXT_YEAR,
                            ID_WALL_PAPER,        ID_BACKGROUND_COLOR, ID_BACKGROUND_COLOUR, ID_SET_HOLIDAY,
                            ID_SET_WEEKDAY,       ID_RESET_HOLIDAYS,  ID_TIME_ON_CALENDAR, ID_FILE_PRINT,
                            ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_SETUP};
    CCommandRouter* r = Router();
    for (unsigned id : ids) {
        // The panes are looked up when the command runs, not when it is registered, so the same
        // handler follows every change of the active pane. The first pane that knows the id takes
        // the command and the other is not asked; if neither knows it, nothing happens.
        r->OnCommand(id, [this, id] {
            QWidget* other = m_pActive == m_pCalView ? static_cast<QWidget*>(m_pListView) : m_pCalView;
            for (QWidget* pane : {m_pActive, other})
                if (CCommandRouter* pr = PaneRouter(pane); pr && pr->HasCommand(id)) {
                    pr->Execute(id);
                    return;
                }
        });
        // The state is asked in the same order as the command, so a menu item shows the state of
        // the pane that would carry it out. If the active pane knows the command and disables it,
        // the item stays disabled even if the other pane could do it.
        r->OnUpdate(id, [this, id](CMyCmdUI& ui) {
            QWidget* other = m_pActive == m_pCalView ? static_cast<QWidget*>(m_pListView) : m_pCalView;
            for (QWidget* pane : {m_pActive, other})
                if (CCommandRouter* pr = PaneRouter(pane); pr && pr->HasCommand(id)) {
                    // A false answer from QueryState leaves the state undecided here, and the
                    // command counts as available.
                    if (!pr->QueryState(ui))
                        ui.Enable(true);
                    return;
                }
            ui.Enable(false);
        });
    }
}

// The order matters: trimming needs the finished bars, restoring their layout needs the toolbar
// with its object name, and the router can connect only actions that already exist, including
// those of the language menu.
void CMainFrame::OnCreate()
{
    BuildMenu();
    BuildToolBar();
    BuildStatusBar();
    TrimCommands();
    // The bars' layout as the last run left it.
    if (const auto state = CProfile(kProfileName).GetProfileBinary(kBarStateSection, "State"))
        restoreState(QByteArray(reinterpret_cast<const char*>(state->data()), qsizetype(state->size())));
    if (GetAppType() == 0)
        CVxAppBase::AddLanguageMenu(menuBar(), 3, kProfileName);
    // Connecting comes before greying, and both come after the last action is added. Actions made
    // later, such as recent files, need the same two calls again, and SetRecentFiles makes them.
    Router()->Connect(this);
    DisableUnhandled();
    // The timer ticks each second although the clock shows minutes, so a new minute appears at
    // most about a second late and the list's counts stay current.
    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(1000);
    connect(m_pTimer, &QTimer::timeout, this, [this] { OnTimer(); });
    m_pTimer->start();
}

void CMainFrame::BuildMenu()
{
    QMenuBar* bar = menuBar();
    for (const SchedTopMenu& top : ScheduleMenuTable()) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(top.title));
        // Rows go to target, which is either the top menu or the submenu opened last. An end
        // marker returns straight to the top menu, so the table can nest one level only.
        QMenu* target = menu;
        for (const SchedMenuItem& item : top.items) {
            if (item.id == kSubStart) {
                target = menu->addMenu(QString::fromUtf8(item.text));
            } else if (item.id == kSubEnd) {
                target = menu;
            } else if (item.id == 0) {
                target->addSeparator();
            } else {
                QAction* action = MakeSchedAction(target, item.id, item.text, item.keys);
                target->addAction(action);
                // SetRecentFiles uses the exit action twice: as the place to insert before, and
                // through its parent to find the File menu. It must stay a direct child of that
                // menu.
                if (item.id == ID_APP_EXIT)
                    m_pExitAction = action;
                // Menu keys work while the menu bar is closed.
                addAction(action);
            }
        }
    }
    for (const SchedExtraKey& key : kSchedExtraKeys) {
        QAction* action = MakeSchedAction(this, key.id, "", key.keys);
        addAction(action);
    }
}

// Fills the toolbar from the button table and then adds the connection-device button with its own
// menu. The object names are needed later: Qt matches the saved bar layout by the toolbar's name,
// and TrimCommands finds the device menu by its name.
void CMainFrame::BuildToolBar()
{
    m_pToolBar = new QToolBar(QStringLiteral("Standard"), this);
    m_pToolBar->setObjectName(QStringLiteral("ToolBar100"));
    m_pToolBar->setIconSize(QSize(schedart::kImageSize, schedart::kImageSize));
    SetControlId(m_pToolBar, IDR_MAINFRAME);
    for (const SchedToolButton& b : kSchedToolButtons) {
        if (b.id == 0) {
            m_pToolBar->addSeparator();
            continue;
        }
        QAction* action = MakeSchedAction(m_pToolBar, b.id, b.tip, nullptr);
        action->setIcon(schedart::ToolbarIcon(m_programFolder, b.image));
        action->setToolTip(QString::fromUtf8(b.tip));
        action->setStatusTip(QString::fromUtf8(b.tip));
        m_pToolBar->addAction(action);
    }
    // The connection-device drop-down (menu 103).
    auto* deviceMenu = new QMenu(this);
    deviceMenu->setObjectName(QStringLiteral("Menu103"));
    deviceMenu->addAction(MakeSchedAction(deviceMenu, ID_COMM_CABLE, "&Cable", nullptr));
    deviceMenu->addAction(MakeSchedAction(deviceMenu, ID_COMM_IRDA, "&IrDA", nullptr));
    deviceMenu->addAction(MakeSchedAction(deviceMenu, ID_COMM_MEMORY_CARD, "&Memory Card", nullptr));
    QAction* device = MakeSchedAction(m_pToolBar, ID_COMM_DEVICE, "Connection Device", nullptr);
    device->setToolTip(QStringLiteral("Connection Device"));
    // Image 10 is only the starting picture; SetDeviceImage replaces it when the current device is
    // known.
    device->setIcon(schedart::ToolbarIcon(m_programFolder, 10));
    device->setMenu(deviceMenu);
    m_pToolBar->addAction(device);
    // The button exists only after the action has been added to the toolbar, so it is fetched
    // here. The result can be null, and both this method and the device command check for that.
    m_pDeviceButton = qobject_cast<QToolButton*>(m_pToolBar->widgetForAction(device));
    if (m_pDeviceButton)
        m_pDeviceButton->setPopupMode(QToolButton::MenuButtonPopup);
    addToolBar(Qt::TopToolBarArea, m_pToolBar);
}

// Ids of 0 or less are skipped, so separators and retired recent-file entries are left alone. The
// search covers all actions below the frame, in menus, toolbar and extra keys alike.
void CMainFrame::DisableUnhandled()
{
    // As in the framework: a command nobody handles is greyed.
    for (QAction* action : findChildren<QAction*>()) {
        const int id = GetControlId(action);
        if (id > 0 && !Router()->HasCommand(unsigned(id)))
            action->setEnabled(false);
    }
}

void CMainFrame::SetDeviceImage(int imageIndex)
{
    for (QAction* action : FindActions(this, ID_COMM_DEVICE))
        action->setIcon(schedart::ToolbarIcon(m_programFolder, imageIndex));
}

void CMainFrame::BuildStatusBar()
{
    m_pMessagePane = new QLabel(statusBar());
    m_pMessagePane->setObjectName(QStringLiteral("MessagePane"));
    statusBar()->addWidget(m_pMessagePane, 1);
    // The message label is added first and takes all the spare width, which keeps these panes at
    // the right end of the bar.
    SetIndicators({0, ID_INDICATOR_PHONE, ID_INDICATOR_DATETIME, ID_INDICATOR_PASSWORD});
    SetPaneWidth(ID_INDICATOR_PHONE, 300);
    if (QLabel* clock = Pane(ID_INDICATOR_DATETIME)) {
        // The clock pane is sized once from a long sample, a two-digit month and day plus a time,
        // with 12 pixels to spare, so that it does not shift as the time changes.
        const QString widest = QStringLiteral("%1 00:00 AM").arg(Cp932ToQString(FormatScheduleDate(20001231)));
        clock->setMinimumWidth(clock->fontMetrics().horizontalAdvance(widest) + 12);
    }
    if (QLabel* lock = Pane(ID_INDICATOR_PASSWORD))
        lock->setMinimumWidth(schedart::kImageSize + 8);
}

// Takes commands out of the finished menus and toolbar by edition and language. The rules add up:
// an edition's list is applied on top of the general one, and the spelling rule at the end applies
// to every edition.
void CMainFrame::TrimCommands()
{
    QMenuBar* bar = menuBar();
    QMenu* deviceMenu = findChild<QMenu*>(QStringLiteral("Menu103"));
    RemoveCommands(bar, kWithheld);
    RemoveCommands(m_pToolBar, kWithheld);
    RemoveCommands(deviceMenu, kWithheld);
    const int edition = GetAppType();
    if (edition == 4 && m_nLangId != CUiLanguage::EnglishUS)
        RemoveCommands(bar, kEdition4Menu);
    if (edition == 8)
        RemoveCommands(bar, kEdition8Menu);
    // This edition loses the commands that create, change, import, export or write items, while
    // opening, saving, reading and printing remain. The toolbar and the menu have separate lists
    // because they hold different commands.
    if (edition == 10) {
        RemoveCommands(m_pToolBar, kViewOnlyToolbar);
        RemoveCommands(bar, kViewOnlyMenu);
    }
    // Exactly one list is applied, so one spelling of the background colour command survives:
    // "Colour" for Australian English and "Color" for every other language.
    RemoveCommands(bar, m_nLangId == CUiLanguage::EnglishAustralia ? kAustralianRemoves : kOtherLocaleRemoves);
}

void CMainFrame::RegisterFrameCommands()
{
    CCommandRouter* r = Router();
    r->OnCommand(ID_LAYOUT_HORIZONTAL, [this] { SetLayoutChoice(true); });
    r->OnCommand(ID_LAYOUT_VERTICAL, [this] { SetLayoutChoice(false); });
    // The mark follows the chosen layout, not the one on screen, so after a change the menu
    // already shows what the next start will use.
    r->OnUpdate(ID_LAYOUT_HORIZONTAL, [this](CMyCmdUI& ui) { ui.SetRadio(m_bLayoutHorizontal); });
    r->OnUpdate(ID_LAYOUT_VERTICAL, [this](CMyCmdUI& ui) { ui.SetRadio(!m_bLayoutHorizontal); });
    r->OnCommand(ID_SWITCH_PANE, [this] {
        if (!m_pActive)
            return;
        // The active pane is switched before the focus is moved, so the switch holds even if the
        // pane cannot take the focus. Before the panes exist the command does nothing.
        m_pActive = m_pActive == m_pCalView ? static_cast<QWidget*>(m_pListView) : m_pCalView;
        m_pActive->setFocus();
    });
    r->OnCommand(ID_VIEW_TOOLBAR, [this] {
        if (m_pToolBar)
            m_pToolBar->setVisible(!m_pToolBar->isVisible());
    });
    // isHidden is true only when the bar itself was hidden, so the check mark stays right while
    // the frame has not been shown yet; isVisible would be false then.
    r->OnUpdate(ID_VIEW_TOOLBAR, [this](CMyCmdUI& ui) { ui.SetCheck(m_pToolBar && !m_pToolBar->isHidden() ? 1 : 0); });
    r->OnCommand(ID_VIEW_STATUS_BAR, [this] { statusBar()->setVisible(statusBar()->isHidden()); });
    r->OnUpdate(ID_VIEW_STATUS_BAR, [this](CMyCmdUI& ui) { ui.SetCheck(statusBar()->isHidden() ? 0 : 1); });
    r->OnCommand(ID_APP_EXIT, [this] { close(); });
    // Pressing the main part of the split button opens the same menu as its arrow does.
    r->OnCommand(ID_COMM_DEVICE, [this] {
        if (m_pDeviceButton)
            m_pDeviceButton->showMenu();
    });
    r->OnUpdate(ID_INDICATOR_DATETIME, [this](CMyCmdUI& ui) {
        // Drawing the clock pane also records the time drawn, and OnTimer compares against that
        // record to decide whether an update is due.
        m_timeShown = m_clock();
        const QDate d = m_timeShown.date();
        const QTime t = m_timeShown.time();
        // Date and time are packed into decimal digits: 5 March 2024 becomes 20240305 and 14:07
        // becomes 140700. The seconds are left at zero.
        const int32_t date = d.year() * 10000 + d.month() * 100 + d.day();
        const int32_t time = t.hour() * 10000 + t.minute() * 100;
        ui.SetText(FormatScheduleDateTime(date, time));
    });
    // The document's commands; the rest go on to the application.
    const unsigned docCommands[] = {ID_FILE_NEW,       ID_FILE_SAVE,      ID_FILE_SAVE_AS,
                                    ID_COMM_READ,      ID_COMM_WRITE,     ID_IMPORT_OUTLOOK,
                                    ID_EXPORT_OUTLOOK, ID_SCHED_PASSWORD_SETTING};
    for (unsigned id : docCommands) {
        r->OnCommand(id, [this, id] {
            if (m_pDoc)
                m_pDoc->OnCmdMsg(id);
            UpdateStatus();  // the lock pane and the title follow at once
        });
    }
}

// Records a layout for the next start; the splitter on screen is not touched. The message appears
// even when the current layout is chosen again.
void CMainFrame::SetLayoutChoice(bool horizontal)
{
    VxMessageBox(kLayoutChanged, MB_OK | MB_ICONINFORMATION, this);
    m_bLayoutHorizontal = horizontal;
    // On disk at once, as the window's end writes it: a layout other than the one shown starts
    // with its split in the middle.
    CProfile profile(kProfileName);
    profile.WriteProfileInt(kSection, "LayoutHorizontal", m_bLayoutHorizontal ? 1 : 0);
    // A split measured in one layout is no use in the other, so both positions are cleared and
    // InitLayout falls back to its default share. Going back to the built layout leaves the zeros
    // until OnDestroy writes the real sizes.
    if (m_bLayoutHorizontal != m_bBuiltHorizontal) {
        profile.WriteProfileInt(kSection, "SplitPosX", 0);
        profile.WriteProfileInt(kSection, "SplitPosY", 0);
    }
    VxSaveSettings(this);
}

void CMainFrame::InitLayout()
{
    // The placement comes first, because the total measured below depends on the restored window
    // size.
    RestorePlacement();
    if (m_pSplitter) {
        const int total = m_bLayoutHorizontal ? m_pSplitter->height() : m_pSplitter->width();
        int first = m_bLayoutHorizontal ? m_nSplitPosY : m_nSplitPosX;
        // One missing position is enough to drop both, and the calendar then gets 70 percent: with
        // a total of 600 pixels, 420 for the calendar and 180 for the list.
        if (m_nSplitPosX <= 0 || m_nSplitPosY <= 0)
            first = static_cast<int>(total * 0.7);
        // A saved position can exceed a window that is now smaller; the list's share is then held
        // at zero instead of going negative.
        m_pSplitter->setSizes({first, std::max(total - first, 0)});
    }
    UpdateStatus();
}

std::string CMainFrame::GetMessageString(unsigned id) const
{
    if (id == AFX_IDS_IDLEMESSAGE && m_pListView) {
        char text[64];
        // Two ints of up to 11 characters each plus the fixed text need fewer than 40 characters,
        // so the buffer is large enough for every count.
        std::snprintf(text, sizeof text, "%d Lines %d Selected", m_pListView->GetItemCount(),
                      m_pListView->GetSelectedCount());
        return text;
    }
    return id == AFX_IDS_IDLEMESSAGE ? "Ready" : std::string();
}

// Replaces the whole block of recent files in the File menu. An empty list just removes the old
// entries and their separator. Without an exit action there is no place to insert, so the method
// stops after the removal.
void CMainFrame::SetRecentFiles(const std::vector<std::string>& paths)
{
    // The chosen entry may be the one running this: old entries go later, unnamed.
    const auto retire = [](QAction* action) {
        if (auto* menu = qobject_cast<QMenu*>(action->parent()))
            menu->removeAction(action);
        // Clearing the id keeps FindActions from returning this entry again in the time before Qt
        // really deletes it.
        SetControlId(action, 0);
        action->deleteLater();
    };
    for (unsigned i = 0; i < 4; ++i)
        for (QAction* action : FindActions(this, ID_FILE_MRU_FILE1 + i))
            retire(action);
    if (m_pRecentSeparator)
        retire(m_pRecentSeparator);
    m_pRecentSeparator = nullptr;
    if (!m_pExitAction)
        return;
    QMenu* fileMenu = qobject_cast<QMenu*>(m_pExitAction->parent());
    if (!fileMenu)
        return;
    for (std::size_t i = 0; i < paths.size() && i < 4; ++i) {
        // The path is filled in last, so a percent sign in a file name is not taken for a
        // placeholder. The number becomes the access key: the first file reads "1" with the 1
        // underlined.
        const QString text = QStringLiteral("&%1 %2").arg(i + 1).arg(QFile::decodeName(paths[i].c_str()));
        auto* action = new QAction(text, fileMenu);
        SetControlId(action, static_cast<int>(ID_FILE_MRU_FILE1 + i));
        // Each entry goes directly before Exit and so after the previous one, which keeps the
        // order of the list. The separator added below then divides the last entry from Exit.
        fileMenu->insertAction(m_pExitAction, action);
    }
    if (!paths.empty())
        m_pRecentSeparator = fileMenu->insertSeparator(m_pExitAction);
    Router()->Connect(this);
    DisableUnhandled();
}

void CMainFrame::UpdateStatus()
{
    if (m_pDoc)
        UpdateFrameTitle(m_strAppName, m_pDoc->GetTitle());
    if (m_pMessagePane)
        m_pMessagePane->setText(Cp932ToQString(GetMessageString(AFX_IDS_IDLEMESSAGE)));
    UpdatePanes();
    // The lock picture is set after the general pane update because a QLabel shows either text or
    // a picture, and a text set later would remove it.
    if (QLabel* lock = Pane(ID_INDICATOR_PASSWORD)) {
        const bool locked = m_pDoc && m_pDoc->OnUpdatePasswordPane().lockIcon;
        lock->setPixmap(locked ? schedart::DrawLockIcon() : QPixmap());
    }
}

void CMainFrame::OnTimer()
{
    const QDateTime now = m_clock();
    // Whole minutes since the epoch are compared, so 10:14:59 and 10:15:00 differ while 10:15:00
    // and 10:15:59 do not. A clock never drawn counts as -1, which makes the first tick update
    // everything.
    const auto minuteOf = [](const QDateTime& t) { return t.isValid() ? t.toSecsSinceEpoch() / 60 : -1; };
    if (minuteOf(now) != minuteOf(m_timeShown))
        UpdateStatus();
    else if (m_pMessagePane)
        m_pMessagePane->setText(Cp932ToQString(GetMessageString(AFX_IDS_IDLEMESSAGE)));
}

// Pictures count as wallpaper only over a visible calendar pane. When at least one is found, the
// other files of the drop are ignored; with none, the drop is handled as a document, as it is
// anywhere else in the frame.
bool CMainFrame::OnDropFiles(const QPoint& pos, const std::vector<std::string>& paths)
{
    if (m_pCalView && m_pCalView->isVisible()) {
        const QRect calRect(m_pCalView->mapTo(this, QPoint(0, 0)), m_pCalView->size());
        if (calRect.contains(pos)) {
            std::vector<std::string> pictures;
            for (const std::string& path : paths) {
                // The lower limit keeps the subtraction below from going under zero. The last four
                // characters decide, in either case: "A.JPG" is taken, while "a.jpeg" ends in
                // "jpeg" and is not.
                if (path.size() < 4 || path.size() > 260)
                    continue;
                const QString ext = QString::fromStdString(path.substr(path.size() - 4)).toLower();
                if (ext == QLatin1String(".jpg") || ext == QLatin1String(".png") || ext == QLatin1String(".gif") ||
                    ext == QLatin1String(".bmp"))
                    pictures.push_back(path);
            }
            if (!pictures.empty()) {
                m_pCalView->ApplyDroppedWallpapers(pictures);
                return true;
            }
        }
    }
    if (paths.empty())
        return false;
    if (isVisible()) {
        raise();
        activateWindow();
    }
    if (m_openFile)
        m_openFile(paths.front());
    return true;
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths;
    // Links that are not local files are dropped here, since dragEnterEvent accepts any link. If
    // none remain, OnDropFiles returns false and the drop is not accepted.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    if (OnDropFiles(event->position().toPoint(), paths))
        event->acceptProposedAction();
}

void CMainFrame::OnDestroy()
{
    // Closing and destruction both come here, and only the first call writes. Without a splitter
    // there is nothing to measure, and saved positions are not overwritten with zeros.
    if (m_bDestroyed || !m_pSplitter)
        return;
    m_bDestroyed = true;
    SavePlacement();
    CProfile profile(kProfileName);
    const QByteArray state = saveState();
    profile.WriteProfileBinary(kBarStateSection, "State", std::vector<uint8_t>(state.begin(), state.end()));
    int x = 0, y = 0;
    // Both sizes of the calendar pane are saved, though only one is the split in use, because
    // InitLayout wants both above zero. After a layout change both remain 0, and the next start
    // uses the default share.
    if (m_bBuiltHorizontal == m_bLayoutHorizontal && m_pCalView) {
        x = m_pCalView->width();
        y = m_pCalView->height();
    }
    profile.WriteProfileInt(kSection, "SplitPosX", x);
    profile.WriteProfileInt(kSection, "SplitPosY", y);
    profile.WriteProfileInt(kSection, "LayoutHorizontal", m_bLayoutHorizontal ? 1 : 0);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The document is asked before anything is written. If SaveModified returns false, the window
    // stays open and OnDestroy has not yet used up its single run.
    if (m_pDoc && !m_pDoc->SaveModified()) {
        event->ignore();
        return;
    }
    OnDestroy();
    event->accept();
}
