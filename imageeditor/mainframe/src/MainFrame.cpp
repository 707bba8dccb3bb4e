/*
 * Builds and runs the image editor's MDI main window. Static tables describe menus, shortcuts and
 * toolbar buttons; OnCreate turns them into actions carrying a command id, trims them by edition
 * and spelling, restores the saved bar layout and connects the router. From then on
 * OnChildActivated is the hub: whenever the active child changes it rebuilds the command chain
 * (frame, view, application) and refreshes menu, status panes and title. The constructor registers
 * commands before any bar exists, so those handlers look the bars up when they run. OnDestroy
 * saves placement and layout once, whether reached by closing or by destruction.
 */
#include "screenmain/MainFrame.h"

#include "screenview/ColorOptionBar.h"

#include "screenmain/ScreenArt.h"
#include "screenview/ScreenCommands.h"
#include "screendoc/ScreenDocument.h"
#include "screendialogs/ScreenStrings.h"
#include "screendoc/IScreenChildView.h"
#include "screenview/ScreenViewClass.h"

#include "imagephone/ImagePhone.h"

#include "core/IniFile.h"
#include "core/Profile.h"
#include "ui/CmdUI.h"
#include "ui/CommandRouter.h"
#include "ui/ControlId.h"
#include "ui/MenuTrim.h"
#include "ui/QtText.h"
#include "ui/UiLanguage.h"
#include "vxext/VxAppBase.h"
#include "vxext/CommSet.h"
#include "vxext/ResizeToolbarDlg.h"

#include "common/PhoneTables.h"

#include <QtCore/QFile>
#include <QtGui/QAction>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QCloseEvent>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cstdio>

using namespace screencmd;

namespace {

// Both markers sit at the top of the unsigned range, so they stay apart from 0, the separator, and
// from the ordinary command ids in the same field.
constexpr unsigned kScreenSubStart = ~0u;
constexpr unsigned kScreenSubEnd = ~1u;

// One row of a menu table, read in order by FillScreenMenuBar. The text is UTF-8 and may be null
// for separators and submenu ends, where it isn't read.
struct ScreenMenuItem {
    unsigned id;  // 0 separator, kScreenSubStart / kScreenSubEnd a submenu
    const char* text;
};

// A top-level menu with its rows. Submenus are not nested objects: their rows lie in the same flat
// list between a start and an end marker.
struct ScreenTopMenu {
    const char* title;
    std::vector<ScreenMenuItem> items;
};

// Shared by both menu tables, so a change here shows up with and without an open image. TrimMenu
// may later remove some of these rows for certain editions.
const std::vector<ScreenMenuItem>& ScreenHelpItems()
{
    static const std::vector<ScreenMenuItem> items = {
        {ID_HELP_TOPICS, "&Help Topics"},
        {0, nullptr},
        {ID_HELP_HOMEPAGE, "Home&page"},
        {ID_HELP_TECH_SUPPORT, "Online &Tech Support"},
        {ID_HELP_PHONE_MODELS, "\xe5\xaf\xbe\xe5\xbf\x9c\xe6\xa9\x9f\xe7\xa8\xae"},  // supported models
        {ID_APP_ABOUT, "&About Image Editor..."},
        {ID_HELP_SUPPORT_MAIL, "Tech Support &Mail"}};
    return items;
}

// The bar toggles shared by both View menus. The two palette rows differ only in spelling;
// TrimSpelling is run over the finished menus to deal with such pairs.
const std::vector<ScreenMenuItem>& ScreenBarItems(bool withStatusBar)
{
    static const std::vector<ScreenMenuItem> items = {
        {ID_VIEW_TOOLBAR, "&Main Toolbar"},          {ID_VIEW_EDIT_TOOLBAR, "&Edit Toolbar"},
        {ID_VIEW_DRAW_TOOLBAR, "&Drawing Toolbar"},   {ID_VIEW_VIEW_TOOLBAR, "&View Toolbar"},
        {0, nullptr},                                 {ID_VIEW_COLOR_PALETTE, "&Color Palette"},
        {ID_VIEW_COLOUR_PALETTE, "&Colour Palette"},  {ID_VIEW_STATUS_BAR, "&Status Bar"}};
    (void)withStatusBar;
    return items;
}

// Menu shown while an image is open. BuildMenus passes 6, the zero-based position of Option in
// this table, to AddLanguageMenu, so inserting or moving a top menu means changing that number
// too.
std::vector<ScreenTopMenu> ScreenDocumentMenuTable()
{
    // A copy, because ScreenBarItems returns a shared static list that the frame menu uses as
    // well; the preview, grid and zoom rows belong to this menu alone.
    std::vector<ScreenMenuItem> view = ScreenBarItems(true);
    view.insert(view.end(), {{0, nullptr},
                             {ID_PREVIEW, "Pre&view\tCtrl+W"},
                             {ID_GRID, "&Grid\tCtrl+G"},
                             {0, nullptr},
                             {ID_ZOOM_IN, "Zoom &In"},
                             {ID_ZOOM_OUT, "Zoom &Out"},
                             {ID_ZOOM_IMAGE_SIZE, "Change to Image Si&ze\tAlt+Enter"}});
    return {
        {"&File",
         {{ID_FILE_NEW, "&New\tCtrl+N"}, {ID_FILE_OPEN, "&Open...\tCtrl+O"}, {ID_FILE_SAVE, "&Save\tCtrl+S"},
          {ID_FILE_SAVE_AS, "Save &As..."}, {ID_FILE_CLOSE, "&Close"}, {0, nullptr},
          {ID_EASY_WIZARD, "Easy &Wizard..."}, {0, nullptr}, {ID_READ_CLIPBOARD, "Read from C&lipboard"},
          {ID_CAPTURE_SCREEN, "Capture Sc&reen"}, {0, nullptr}, {ID_FILE_PRINT, "&Print...\tCtrl+P"},
          {0, nullptr}, {ID_FILE_MRU_FILE1, "Recent File"}, {0, nullptr}, {ID_APP_EXIT, "E&xit"}}},
        {"&Edit",
         {{ID_EDIT_UNDO, "&Undo\tCtrl+Z"}, {ID_EDIT_REDO, "&Redo\tCtrl+Y"},
          {ID_CLEAR_HISTORY, "C&lear undo/Redo Memory"}, {0, nullptr}, {ID_EDIT_CUT, "Cu&t\tCtrl+X"},
          {ID_EDIT_COPY, "&Copy\tCtrl+C"}, {ID_EDIT_PASTE, "&Paste\tCtrl+V"}, {ID_EDIT_CLEAR, "&Delete\tDel"},
          {0, nullptr}, {ID_EDIT_SELECT_ALL, "Select &All\tCtrl+A"},
          {ID_INVERSE_SELECTION, "&Inverse Selected Area\tShift+A"},
          {ID_RELEASE_SELECTION, "R&elease Selection\tCtrl+Q"}, {0, nullptr},
          {ID_PREV_FRAME, "Move Animation to Pre&vious Frame\tCtrl+D"},
          {ID_NEXT_FRAME, "Move Animation to &Next Frame\tCtrl+F"}}},
        {"&Drawing Tool",
         {{ID_TOOL_PEN, "&Pen"}, {ID_TOOL_LINE, "&Line"}, {ID_TOOL_RECT, "&Rectangle"},
          {ID_TOOL_ELLIPSE, "&Circle/Ellipse"}, {ID_FILL_WITH, "&Fill With"}, {ID_PICK_COLOR, "Pick C&olor"},
          {ID_PICK_COLOUR, "Pick C&olour"}, {ID_TOOL_TEXT, "&Text"}, {ID_TOOL_STAMP, "&Stamp"}, {0, nullptr},
          {ID_SELECT_RECT, "Select Rect&angle"}, {ID_SELECT_ELLIPSE, "Select &Ellipse"},
          {ID_SELECT_FREE, "Selec&t"}, {ID_SELECT_SAME_COLOR, "Select Same Colo&r"},
          {ID_SELECT_SAME_COLOUR, "Select Same Colo&ur"}, {ID_RELEASE_SELECTION, "Release Selectio&n"},
          {ID_MOVE_SELECTION, "&Move Selected Area"}}},
        {"&Modify Image",
         {{ID_CHANGE_IMAGE_SIZE, "Change Image &Size..."}, {0, nullptr}, {ID_COLOR_DEPTH, "&Color Depth..."},
          {ID_COLOUR_DEPTH, "&Colour Depth..."}, {ID_TRIM, "&Trim..."}, {ID_ANIMATION_EDITOR, "&Animation Editor..."},
          {ID_FRAME, "&Frame..."}, {ID_GRADATION, "&Gradation..."}, {0, nullptr},
          {kScreenSubStart, "Adjust &Color Tone"}, {ID_BRIGHTNESS, "&Brightness..."}, {ID_CONTRAST, "C&ontrast..."},
          {ID_HUE, "&Hue..."}, {ID_SATURATION, "&Saturation..."}, {ID_INVERT, "&Invert"}, {kScreenSubEnd, nullptr},
          {kScreenSubStart, "Adjust &Colour Tone"}, {ID_BRIGHTNESS_AU, "&Brightness..."},
          {ID_CONTRAST_AU, "C&ontrast..."}, {ID_HUE_AU, "&Hue..."}, {ID_SATURATION_AU, "&Saturation..."},
          {ID_INVERT_AU, "&Invert"}, {kScreenSubEnd, nullptr},
          {kScreenSubStart, "&Effect"}, {ID_SOFTEN, "&Soften..."}, {ID_SHARPEN, "S&harpen..."},
          {ID_EMBOSS, "&Emboss..."}, {ID_MOSAIC, "&Mosaic..."}, {ID_CANCEL_NOISE, "Cancel &Noise..."},
          {kScreenSubEnd, nullptr},
          {kScreenSubStart, "F&lip/Rotate"}, {ID_FLIP_VERTICAL, "&Vertical Flip"},
          {ID_FLIP_HORIZONTAL, "&Horizontal Flip"}, {ID_ROTATE, "&Rotate..."},
          {ID_ROTATE_DIAGONAL, "Rotate Image &Diagonally"}, {kScreenSubEnd, nullptr}}},
        {"&Communication",
         {{ID_COMM_WRITE, "&Write"}, {ID_SEND_IMAGE, "&Send Image"}, {ID_DELETE_UPLOADED, "&Delete"}, {0, nullptr},
          {ID_COMM_SETTING, "Communication &Setting...\tF5"}, {ID_COMM_INTERNET, "&Internet..."},
          {ID_AUTO_DETECT, "&Auto Detect Phone"}}},
        {"&View", view},
        {"&Option", {{ID_WIZARD_AT_LAUNCH, "Display &Wizard at Launch"}, {ID_VOICE_GUIDE, "Use &Voice Guidance"}}},
        {"&Window",
         {{ID_WINDOW_NEW, "&New Window"}, {ID_WINDOW_CASCADE, "&Cascade"},
          {ID_WINDOW_TILE_HORZ, "&Tile Horizontally"}, {ID_WINDOW_ARRANGE, "&Arrange Icons"}}},
        {"&Help", ScreenHelpItems()},
    };
}

// Menu shown while no image is open, and for edition 10 in both situations. Option is at
// zero-based position 3 here, the number BuildMenus hands to AddLanguageMenu.
std::vector<ScreenTopMenu> ScreenFrameMenuTable()
{
    return {
        {"&File",
         {{ID_FILE_NEW, "&New\tCtrl+N"}, {ID_FILE_OPEN, "&Open...\tCtrl+O"}, {0, nullptr},
          {ID_EASY_WIZARD, "Easy &Wizard..."}, {0, nullptr}, {ID_READ_CLIPBOARD, "Read from C&lipboard"},
          {ID_CAPTURE_SCREEN, "Capture Sc&reen"}, {0, nullptr}, {ID_FILE_MRU_FILE1, "Recent File"}, {0, nullptr},
          {ID_APP_EXIT, "E&xit"}}},
        {"&Communication",
         {{ID_COMM_SETTING, "Communication &Setting...\tF5"}, {ID_COMM_INTERNET, "&Internet Setting..."},
          {ID_AUTO_DETECT, "&Auto Detect Phone"}}},
        {"&View", ScreenBarItems(true)},
        {"&Option", {{ID_WIZARD_AT_LAUNCH, "Display &Wizard at Launch"}, {ID_VOICE_GUIDE, "Use &Voice Guidance"}}},
        {"&Help", ScreenHelpItems()},
    };
}

// Accelerators of resource 102.
struct ScreenKey {
    unsigned id;
    // Qt key sequence text, parsed by QKeySequence in BuildMenus.
    const char* keys;
};
// These rows are what makes the keys work; the key names after the tab in the menu texts are
// display only, so the two have to be kept in step by hand. A command may appear more than once:
// Copy has Ctrl+C and Ctrl+Ins, and each row becomes an action of its own.
const ScreenKey kScreenKeys[] = {
    {ID_EDIT_SELECT_ALL, "Ctrl+A"}, {ID_INVERSE_SELECTION, "Shift+A"}, {ID_EDIT_COPY, "Ctrl+C"},
    {ID_EDIT_COPY, "Ctrl+Ins"},     {ID_PREV_FRAME, "Ctrl+D"},          {ID_NEXT_FRAME, "Ctrl+F"},
    {ID_GRID, "Ctrl+G"},            {ID_COLOR_COUNT, "Ctrl+Shift+Alt+I"}, {ID_FILE_NEW, "Ctrl+N"},
    {ID_FILE_OPEN, "Ctrl+O"},       {ID_FILE_PRINT, "Ctrl+P"},          {ID_RELEASE_SELECTION, "Ctrl+Q"},
    {ID_FILE_SAVE, "Ctrl+S"},       {ID_EDIT_PASTE, "Ctrl+V"},          {ID_EDIT_PASTE, "Shift+Ins"},
    {ID_EDIT_CUT, "Ctrl+X"},        {ID_EDIT_CUT, "Shift+Del"},         {ID_EDIT_CLEAR, "Del"},
    {ID_EDIT_UNDO, "Ctrl+Z"},       {ID_EDIT_UNDO, "Alt+Backspace"},    {ID_EDIT_REDO, "Ctrl+Y"},
    {ID_COMM_SETTING, "F5"},        {ID_NEXT_PANE, "F6"},               {ID_PREV_PANE, "Shift+F6"},
    {ID_ZOOM_IMAGE_SIZE, "Alt+Return"}, {ID_PREVIEW, "Ctrl+W"},
};

// One toolbar position, turned into an action or a separator by BuildToolBar.
struct ScreenBarButton {
    unsigned id;  // 0 separator
    // Zero-based position in the bar's strip, so it must follow the image order listed in
    // ScreenArt.h. Separators carry -1, which is never looked up.
    int image;
    const char* tip;
};

// Returns the buttons of a bar in display order. A strip may hold more images than its bar has
// buttons: the drawing bar's buttons use 0 to 8, and SetButtonImage can pick later ones. Any value
// other than the first three bars yields the view buttons.
const std::vector<ScreenBarButton>& ScreenBarButtons(int bar)
{
    static const std::vector<ScreenBarButton> mainButtons = {
        {ID_FILE_NEW, 0, "New"}, {ID_FILE_OPEN, 1, "Open"}, {ID_FILE_SAVE, 2, "Save"}, {0, -1, nullptr},
        {ID_COMM_WRITE, 3, "Write"}};
    static const std::vector<ScreenBarButton> editButtons = {
        {ID_EDIT_CUT, 0, "Cut"},     {ID_EDIT_COPY, 1, "Copy"},         {ID_EDIT_PASTE, 2, "Paste"},
        {ID_EDIT_UNDO, 3, "Undo"},   {ID_EDIT_REDO, 4, "Redo"},         {ID_SELECT_TOOL, 5, "Select"},
        {ID_MOVE_SELECTION, 6, "Move Selected Area"}};
    static const std::vector<ScreenBarButton> drawButtons = {
        {ID_DRAW_TOOL, 0, "Drawing Tool"}, {ID_FILL_WITH, 1, "Fill With"}, {ID_GRADATION, 2, "Gradation"},
        {ID_PICK_COLOR, 3, "Pick Color"},  {0, -1, nullptr},              {ID_PICK_COLOUR, 4, "Pick Colour"},
        {0, -1, nullptr},                  {ID_TOOL_TEXT, 5, "Text"},      {0, -1, nullptr},
        {ID_TOOL_STAMP, 6, "Stamp"},       {ID_FRAME, 7, "Frame"},         {ID_ANIMATION_EDITOR, 8, "Animation Editor"}};
    static const std::vector<ScreenBarButton> viewButtons = {
        {ID_ZOOM_IN, 0, "Zoom In"}, {ID_ZOOM_OUT, 1, "Zoom Out"}, {0, -1, nullptr}, {ID_PREVIEW, 2, "Preview"}};
    switch (bar) {
    case screenart::mainBar: return mainButtons;
    case screenart::editBar: return editButtons;
    case screenart::drawBar: return drawButtons;
    default: return viewButtons;
    }
}

// The id attached here is what the rest of the frame identifies an action by: trimming, greying,
// button lookup and the recent files all compare control ids, never texts. The parent owns the
// action.
QAction* MakeScreenAction(QObject* parent, unsigned id, const QString& text)
{
    auto* action = new QAction(text, parent);
    SetControlId(action, int(id));
    return action;
}

// Walks each flat list with a moving target: rows go to the top menu until a start marker opens a
// submenu, then into that submenu until the end marker. A start marker always adds to the top
// menu, so only one level of submenu is possible. In Modify Image, Brightness lands in Adjust
// Color Tone because it follows that marker.
void FillScreenMenuBar(QMenuBar* bar, const std::vector<ScreenTopMenu>& table)
{
    for (const ScreenTopMenu& top : table) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(top.title));
        QMenu* target = menu;
        for (const ScreenMenuItem& item : top.items) {
            if (item.id == kScreenSubStart)
                target = menu->addMenu(QString::fromUtf8(item.text));
            else if (item.id == kScreenSubEnd)
                target = menu;
            else if (item.id == 0)
                target->addSeparator();
            else
                target->addAction(MakeScreenAction(target, item.id, QString::fromUtf8(item.text)));
        }
    }
}

// The strip of a bar and state: the shipped file, else the drawing.
QPixmap ScreenStrip(const std::string& programFolder, screenart::Bar bar, screenart::State state)
{
    const std::string path = programFolder + "/Screen/" + screenart::StripFileName(bar, state);
    QPixmap file(QFile::decodeName(path.c_str()));
    // A shipped strip is used only when it loads, is exactly 24 pixels high and is wide enough for
    // all images of the bar; a three-image strip needs at least 72 pixels. Anything else falls
    // back to the drawn strip, so a missing or short file never leaves buttons without pictures.
    if (!file.isNull() && file.height() == screenart::kImageSize &&
        file.width() >= screenart::kImageSize * screenart::ImageCount(bar)) {
        // Magenta (255, 0, 255) is the transparent colour of both shipped and drawn strips, so an
        // image must not use it as a visible colour.
        file.setMask(file.createMaskFromColor(QColor(255, 0, 255)));
        return file;
    }
    QPixmap drawn = screenart::DrawStrip(bar, state);
    drawn.setMask(drawn.createMaskFromColor(QColor(255, 0, 255)));
    return drawn;
}

// Combines the same image position from the normal, hot and disabled strips into one icon. Nothing
// is cached: each call loads or draws all three strips again, so call it when a button changes
// rather than on every update.
QIcon ScreenIcon(const std::string& programFolder, screenart::Bar bar, int index)
{
    CToolbarImages images;
    images.normal = ScreenStrip(programFolder, bar, screenart::normalState);
    images.hot = ScreenStrip(programFolder, bar, screenart::hotState);
    images.disabled = ScreenStrip(programFolder, bar, screenart::disabledState);
    images.imageSize = screenart::kImageSize;
    return ToolbarButtonIcon(images, index);
}

} // namespace

namespace {
// The first frame constructed, not owned. It is null before that and again after that frame's
// destructor.
CMainFrame* g_screenMainFrame = nullptr;
} // namespace

// ---- client ----

CScreenMdiClient::CScreenMdiClient(const std::string& programFolder, QWidget* parent) : CBkGndMdiClient(parent)
{
    CIniFile ini;
    // Without the ini file the client keeps the base class's background settings.
    if (!ini.Load(programFolder + "/miscinf.ini"))
        return;
    // Turns a name from the ini file into a path: "logo.bmp" becomes "<programFolder>/logo.bmp",
    // an absolute path stays as it is and an empty name stays empty. The limit cuts the name in
    // bytes before the folder is put in front, so the finished path can be longer than the limit.
    const auto resolve = [&programFolder](std::string name, size_t limit) {
        if (name.size() > limit)
            name.resize(limit);
        if (!name.empty() && name.front() != '/')
            name = programFolder + "/" + name;
        return name;
    };
    EnableGradation(ini.GetInt("Background", "Gradation", 0) != 0);
    SetLogo(resolve(ini.GetString("Background", "Logo"), 256));
    SetWallpaper(resolve(ini.GetString("Background", "Wallpaper"), 260));
}

// ---- main frame ----

CMainFrame::CMainFrame(int appType, bool australian, unsigned langId, const std::string& programFolder,
                       QWidget* parent)
    : CVxMainMdiFrameBase(kProfileName, kSection, appType, parent), m_bAustralian(australian), m_nLangId(langId),
      m_programFolder(programFolder)
{
    setObjectName(QStringLiteral("ScreenMainFrame"));
    // Only the first frame becomes the instance and supplies the document's colours; a further
    // frame leaves both alone. The lambda asks for the pane on each call because the option bar is
    // created later, in OnCreate. Since it captures this, the destructor has to remove it.
    if (!g_screenMainFrame) {
        g_screenMainFrame = this;
        CScreenDocument::SetColorSource([this]() -> IScreenColors* { return ColorPane(); });
    }
    resize(900, 680);
    RegisterFrameCommands();
}

CMainFrame* CMainFrame::Instance() { return g_screenMainFrame; }

// Null until OnCreate has made the option bar, so callers must check it.
CColorSelectionPane* CMainFrame::ColorPane() const { return m_pOptionBar ? m_pOptionBar->Pane() : nullptr; }

// Shows the values of a view in the option bar. setText and setChecked do not emit textEdited or
// clicked, the signals OnCreate listens to, so the values are not sent back to the view. Before
// OnCreate the fields are null and nothing happens.
void CMainFrame::SetOptionInputs(int penSize, bool solidBrush)
{
    if (m_pPenSize)
        m_pPenSize->setText(QString::number(penSize));
    if (m_pFill)
        m_pFill->setChecked(solidBrush);
}

void CMainFrame::EnableFill(bool enable)
{
    if (m_pFill)
        m_pFill->setEnabled(enable);
}

// Changes the picture of a button on the drawing or edit bar, for instance when a drop-down tool
// is chosen. The main and view bars are not searched. The first button with the command wins; if
// there is none, nothing is recorded and ButtonImage goes on returning its earlier answer.
void CMainFrame::SetButtonImage(unsigned command, int image)
{
    const struct {
        QToolBar* bar;
        screenart::Bar art;
    } bars[] = {{m_pDrawBar, screenart::drawBar}, {m_pEditBar, screenart::editBar}};
    for (const auto& b : bars) {
        if (!b.bar)
            continue;
        for (QAction* a : b.bar->actions())
            if (GetControlId(a) == int(command)) {
                // An image outside the strip clears the icon instead of reading past the end. With
                // 13 images, 0 to 12 are shown and 13 or -1 gives an empty icon. The requested
                // number is still remembered for ButtonImage.
                const bool shown = image >= 0 && image < screenart::ImageCount(b.art);
                a->setIcon(shown ? ScreenIcon(m_programFolder, b.art, image) : QIcon());
                auto it = std::find_if(m_buttonImages.begin(), m_buttonImages.end(),
                                       [command](const auto& e) { return e.first == command; });
                if (it == m_buttonImages.end())
                    m_buttonImages.emplace_back(command, image);
                else
                    it->second = image;
                return;
            }
    }
}

// Reports the last number given to SetButtonImage, or -1 when the button was never changed; the
// picture set by BuildToolBar does not count.
int CMainFrame::ButtonImage(unsigned command) const
{
    for (const auto& [id, image] : m_buttonImages)
        if (id == command)
            return image;
    return -1;
}

CMainFrame::~CMainFrame()
{
    // Clears the colour source together with the instance, because its lambda would otherwise
    // point to a destroyed frame. A frame that never became the instance must not clear the other
    // one's registration.
    if (g_screenMainFrame == this) {
        g_screenMainFrame = nullptr;
        CScreenDocument::SetColorSource(nullptr);
    }
    // Does nothing if closeEvent has already saved. Otherwise the layout is saved now, while the
    // bars still exist, before the children are closed.
    OnDestroy();
    if (MdiClient())
        MdiClient()->closeAllSubWindows();
}

// Removes the commands an edition does not offer. Editions 8 and 4 drop the help links, edition 4
// only when the language is not US English; edition 10 also loses the editing menus' list.
// DeviceMenuCommands runs its list through here too, so a change also affects which devices the
// device button cycles through.
void CMainFrame::TrimMenu(QWidget* menu) const
{
    RemoveCommands(menu, kWithheldAll);
    const int edition = GetAppType();
    if (edition == 8 || (edition == 4 && m_nLangId != CUiLanguage::EnglishUS))
        RemoveCommands(menu, kHelpLinks);
    if (edition == 10)
        RemoveCommands(menu, kViewOnlyMenus);
}

// Toolbar counterpart of TrimMenu, with its own list for edition 10. It also settles the spelling:
// the drawing bar is built with both Pick Color and Pick Colour, and the one not wanted is
// removed.
void CMainFrame::TrimToolbar(QToolBar* bar) const
{
    RemoveCommands(bar, kWithheldAll);
    if (GetAppType() == 10)
        RemoveCommands(bar, kViewOnlyToolbars);
    RemoveCommands(bar, m_bAustralian ? kPickColor : kPickColour);
}

// The tables hold both spellings of a command under different ids. This removes the set that does
// not fit, so a new command with two spellings needs an entry in each of the lists used here.
void CMainFrame::TrimSpelling(QWidget* menu) const
{
    RemoveCommands(menu, m_bAustralian ? kUnitedStatesOnly : kAustralianOnly);
}

void CMainFrame::BuildMenus()
{
    // The two menu resources live in hidden bars; the shown bar carries the one in use.
    m_pFrameMenu = new QMenuBar(this);
    m_pFrameMenu->setObjectName(QStringLiteral("Menu102"));
    m_pFrameMenu->setNativeMenuBar(false);
    m_pFrameMenu->hide();
    FillScreenMenuBar(m_pFrameMenu, ScreenFrameMenuTable());
    m_pDocMenu = new QMenuBar(this);
    m_pDocMenu->setObjectName(QStringLiteral("Menu101"));
    m_pDocMenu->setNativeMenuBar(false);
    m_pDocMenu->hide();
    // Edition 10 gets the short table here as well, so opening an image does not bring up the
    // editing menus.
    FillScreenMenuBar(m_pDocMenu, GetAppType() == 10 ? ScreenFrameMenuTable() : ScreenDocumentMenuTable());
    for (QMenuBar* bar : {m_pFrameMenu, m_pDocMenu}) {
        TrimSpelling(bar);
        TrimMenu(bar);
    }
    if (GetAppType() == 0 || GetAppType() == 7) {
        CVxAppBase::AddLanguageMenu(m_pFrameMenu, 3, kProfileName);
        CVxAppBase::AddLanguageMenu(m_pDocMenu, GetAppType() == 10 ? 3 : 6, kProfileName);
    }
    // As in the framework: a menu item no router in the chain handles is greyed when its
    // menu opens (Help Topics has no handler). Connected before the router's own update.
    for (QMenuBar* bar : {m_pFrameMenu, m_pDocMenu})
        for (QMenu* menu : bar->findChildren<QMenu*>())
            connect(menu, &QMenu::aboutToShow, this, [this, menu] { GreyUnhandled(menu); });
    for (const ScreenKey& key : kScreenKeys) {
        // Each shortcut hangs on a textless action added to the frame itself, not on a menu item.
        // It therefore keeps working when SyncMenu swaps the menus or trimming removes the visible
        // item.
        QAction* action = MakeScreenAction(this, key.id, QString());
        action->setShortcut(QKeySequence(QString::fromLatin1(key.keys)));
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    // Fills the shown bar for the first time; until now both menu sets exist only in the hidden
    // bars.
    SyncMenu();
}

// Runs when a menu is about to open, because the router chain changes with the active view.
// Submenu titles and separators are skipped; a submenu's own items are handled when it opens,
// since BuildMenus connected it separately.
void CMainFrame::GreyUnhandled(QMenu* menu)
{
    static const char* kGreyed = "vxGreyedUnhandled";
    for (QAction* a : menu->actions()) {
        const int id = GetControlId(a);
        if (id <= 0 || a->isSeparator() || a->menu())
            continue;
        if (!Router()->HasCommand(unsigned(id))) {
            a->setEnabled(false);
            // The mark records that the item was greyed here. Only marked items are enabled again,
            // so an item disabled for some other reason is left as it is.
            a->setProperty(kGreyed, true);
        } else if (a->property(kGreyed).toBool()) {
            a->setEnabled(true);  // handled again, by the view now active
            a->setProperty(kGreyed, false);
        }
    }
}

// Shows the document menu while a child is active and the frame menu otherwise. The hidden bars
// keep owning the menus and the shown bar only borrows their actions, so clearing it destroys
// nothing and changes made to a menu appear without another swap.
void CMainFrame::SyncMenu()
{
    QMenuBar* wanted = ActiveChild() ? m_pDocMenu : m_pFrameMenu;
    // OnChildActivated calls this on each activation; switching from one image to another keeps
    // the bar as it is.
    if (wanted == m_pShownMenu)
        return;
    QMenuBar* shown = menuBar();
    shown->clear();
    shown->addActions(wanted->actions());
    m_pShownMenu = wanted;
}

QToolBar* CMainFrame::BuildToolBar(int barIndex, unsigned windowId, const char* title)
{
    const auto bar = screenart::Bar(barIndex);
    auto* toolbar = new QToolBar(QString::fromUtf8(title), this);
    // saveState and restoreState find toolbars by object name, so changing this pattern or a
    // window id makes the saved layout of that bar unusable.
    toolbar->setObjectName(QStringLiteral("ToolBar%1").arg(windowId));
    SetControlId(toolbar, int(windowId));
    toolbar->setIconSize(QSize(screenart::kImageSize, screenart::kImageSize));
    for (const ScreenBarButton& b : ScreenBarButtons(barIndex)) {
        if (b.id == 0) {
            toolbar->addSeparator();
            continue;
        }
        QAction* action = MakeScreenAction(toolbar, b.id, QString::fromUtf8(b.tip));
        action->setIcon(ScreenIcon(m_programFolder, bar, b.image));
        action->setToolTip(QString::fromUtf8(b.tip));
        toolbar->addAction(action);
        // The button exists only once the action is in the toolbar, so the size is set after
        // addAction. All buttons are 46 by 36 around a 24 pixel image.
        if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action)))
            button->setFixedSize(46, 36);
    }
    return toolbar;
}

// Builds the window's contents in dependent steps: client, menus, bars, option bar, then layout,
// trimming and router. Returns false when the option bar can't be created; the bars are then not
// laid out and the router is not connected.
bool CMainFrame::OnCreate()
{
    SetMdiClient(new CScreenMdiClient(m_programFolder, this));
    connect(MdiClient(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) { OnChildActivated(w); });
    BuildMenus();

    m_pMainBar = BuildToolBar(screenart::mainBar, AFX_IDW_TOOLBAR, "Main Toolbar");
    m_pEditBar = BuildToolBar(screenart::editBar, ID_EDIT_TOOLBAR_WND, "Edit Toolbar");
    m_pDrawBar = BuildToolBar(screenart::drawBar, ID_DRAW_TOOLBAR_WND, "Drawing Toolbar");
    m_pViewBar = BuildToolBar(screenart::viewBar, ID_VIEW_TOOLBAR_WND, "View Toolbar");
    // The device button the frame base provides on the main toolbar.
    QAction* device = MakeScreenAction(m_pMainBar, ID_DEVICE_BUTTON, QStringLiteral("Connection Device"));
    device->setToolTip(QStringLiteral("Connection Device"));
    m_pMainBar->addAction(device);
    m_pDeviceButton = qobject_cast<QToolButton*>(m_pMainBar->widgetForAction(device));
    if (m_pDeviceButton)
        m_pDeviceButton->setFixedSize(46, 36);
    // The two drop-down buttons (menus 114 and 115).
    const struct {
        QToolBar* bar;
        unsigned id;
        std::vector<ScreenMenuItem> items;
        const char* name;
    } drops[] = {{m_pDrawBar, ID_DRAW_TOOL,
                  {{ID_TOOL_PEN, "&Pen"}, {ID_TOOL_LINE, "&Line"}, {ID_TOOL_RECT, "&Square"},
                   {ID_TOOL_ELLIPSE, "&Circle/Ellipse"}},
                  "Menu114"},
                 {m_pEditBar, ID_SELECT_TOOL,
                  {{ID_SELECT_RECT, "Select &Rectangle"}, {ID_SELECT_ELLIPSE, "Select &Ellipse"},
                   {ID_SELECT_FREE, "&Select"}, {ID_SELECT_SAME_COLOR, "Select Same &Color"}, {0, nullptr},
                   {ID_RELEASE_SELECTION, "Re&lease Selection"}, {ID_INVERSE_SELECTION, "&Inverse Selected Area"},
                   {ID_INVERT, "In&vert Color"}},
                  "Menu115"}};
    // Each menu is attached to the existing button with the same command id, so an id missing from
    // the bar's table would leave the menu unattached.
    for (const auto& d : drops) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(d.name));
        for (const ScreenMenuItem& item : d.items) {
            if (item.id == 0)
                menu->addSeparator();
            else
                menu->addAction(MakeScreenAction(menu, item.id, QString::fromUtf8(item.text)));
        }
        TrimMenu(menu);
        for (QAction* a : d.bar->actions())
            if (GetControlId(a) == int(d.id)) {
                a->setMenu(menu);
                // With this mode the button itself still triggers its command, and only the arrow
                // beside it opens the menu.
                if (auto* b = qobject_cast<QToolButton*>(d.bar->widgetForAction(a)))
                    b->setPopupMode(QToolButton::MenuButtonPopup);
            }
    }

    BuildStatusBar();

    // The colour option bar; the view reads pen size and Fill from it and reaches the colours
    // through its pane.
    m_pOptionBar = new CColorOptionBar(CColorOptionBar::IDS_COLOR_PALETTE, kProfileName, m_bAustralian, this);
    m_pOptionBar->setObjectName(QStringLiteral("ColorOptionBar"));
    if (!m_pOptionBar->Create(int(m_bAustralian ? ID_VIEW_COLOUR_PALETTE : ID_VIEW_COLOR_PALETTE)))
        return false;
    m_pColorBar = m_pOptionBar;
    m_pPenSize = m_pOptionBar->PenSizeEdit();
    m_pFill = m_pOptionBar->FillCheck();
    // textEdited reports typing only, so the setText below does not call this again. If 50 is
    // typed and the view answers 30, the field changes to 30. If "ab" is typed, the view gets 0
    // and the text is left for the user to finish.
    connect(m_pPenSize, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Read as a signed integer (0 when it is none); only a corrected value is written back.
        if (IScreenChildView* view = ActiveChildView()) {
            bool number = false;
            const int typed = text.trimmed().toInt(&number);
            const int value = view->OnPenSizeChange(number ? typed : 0);
            if (number && value != typed)
                m_pPenSize->setText(QString::number(value));
        }
    });
    // clicked, unlike toggled, is not emitted by setChecked, so only the user's own click reaches
    // the view.
    connect(m_pFill, &QAbstractButton::clicked, this, [this](bool ticked) {
        if (IScreenChildView* view = ActiveChildView())
            view->OnFillCheck(ticked);
    });

    // Without a chevron bar: main and edit on the top row, drawing and view on the next,
    // the option bar on the right.
    addToolBar(Qt::TopToolBarArea, m_pMainBar);
    addToolBar(Qt::TopToolBarArea, m_pEditBar);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, m_pDrawBar);
    addToolBar(Qt::TopToolBarArea, m_pViewBar);
    addDockWidget(Qt::RightDockWidgetArea, m_pColorBar);
    // Must come after all bars and the dock are added: restoreState can place only those that
    // already exist. Without a saved state the arrangement above stands.
    if (const auto state = CProfile(kProfileName).GetProfileBinary(kBarStateSection, "State"))
        restoreState(QByteArray(reinterpret_cast<const char*>(state->data()), qsizetype(state->size())));

    for (QToolBar* bar : {m_pMainBar, m_pEditBar, m_pDrawBar, m_pViewBar})
        TrimToolbar(bar);
    // Done after restoreState, which could otherwise show these bars again from a saved layout.
    if (GetAppType() == 10) {
        m_pEditBar->hide();
        m_pDrawBar->hide();
        m_pColorBar->hide();
    }
    // Comes last so that the menus, shortcuts and buttons made above are all in place.
    // AddChildView and SetRecentFiles connect again because they add children or actions later.
    Router()->Connect(this);
    return true;
}

void CMainFrame::BuildStatusBar()
{
    SetIndicators({0, ID_INDICATOR_PHONE, ID_INDICATOR_IMAGE, ID_INDICATOR_ZOOM});
    statusBar()->setObjectName(QStringLiteral("StatusBar%1").arg(AFX_IDW_STATUS_BAR));
    // The pane handlers fetch the phone and the active view anew on each update instead of keeping
    // a pointer, so a replaced phone or closed view is not used. With no phone, the model name is
    // empty and the device type 0.
    Router()->OnUpdate(ID_INDICATOR_PHONE, [this](CMyCmdUI& ui) {
        CImagePhone* phone = m_phone ? m_phone() : nullptr;
        const CCommSet set;
        ui.SetText(PhonePaneText(phone ? phone->GetModelName() : std::string(), phone ? phone->GetCurDevice() : 0,
                                 set.GetCOMPort(), set.GetBTCOMPort()));
    });
    Router()->OnUpdate(ID_INDICATOR_IMAGE, [this](CMyCmdUI& ui) {
        CImagePhone* phone = m_phone ? m_phone() : nullptr;
        ui.SetText(ImagePaneText(phone ? phone->GetCurImageInfo() : nullptr,
                                 phone && !phone->GetModelName().empty(), m_bAustralian));
    });
    Router()->OnUpdate(ID_INDICATOR_ZOOM, [this](CMyCmdUI& ui) {
        const IScreenChildView* view = ActiveChildView();
        ui.SetText(view ? ZoomPaneText(view->Zoom()) : std::string());
    });
}

void CMainFrame::UpdateStatus()
{
    // The widths are set on the first update only; later calls just refresh the texts.
    if (!m_bPaneWidthsSet) {
        SetPaneWidth(ID_INDICATOR_PHONE, 250);
        SetPaneWidth(ID_INDICATOR_IMAGE, 160);
        SetPaneWidth(ID_INDICATOR_ZOOM, 125);
        m_bPaneWidthsSet = true;
    }
    UpdatePanes();
}

// Gives "<model> / <connection>". Model "X1" on cable with port 3 reads "X1 / COM3"; port 0 or
// below reads as not connected. Bluetooth checks its own port but shows no number. Device types
// not listed leave the part after the slash empty.
std::string CMainFrame::PhonePaneText(const std::string& modelName, int deviceType, int comPort, int btComPort)
{
    std::string text = modelName.empty() ? screenstr::kUnknownModel : modelName;
    text += " / ";
    char port[32];
    switch (deviceType) {
    case CE_DEVICE_CABLE:
        if (comPort > 0) {
            std::snprintf(port, sizeof port, "COM%d", comPort);
            text += port;
        } else {
            text += screenstr::kNotConnected;
        }
        break;
    case CE_DEVICE_IRDA:
        text += "IrDA";
        break;
    case CE_DEVICE_BLUETOOTH:
        text += btComPort > 0 ? screenstr::kBluetooth : screenstr::kNotConnected;
        break;
    default:
        break;
    }
    return text;
}

// Describes the phone's display. No info gives an empty pane. An unsupported device gives the
// bracketed notice only when a model name is known; otherwise the size and depth are still shown.
std::string CMainFrame::ImagePaneText(const CImagePhoneInfo* info, bool hasModelName, bool australian)
{
    if (!info)
        return {};
    if (!info->IsDeviceSupported() && hasModelName)
        return std::string("(") + screenstr::kNotSupport + ")";
    int w = 0, h = 0;
    info->GetDisplaySize(w, h);
    char size[64];
    std::snprintf(size, sizeof size, screenstr::kHorVert, w, h);
    // 24 bits or more count as true colour and 16 to 23 as high colour. Below that the number of
    // colours is worked out as a power of two: depth 8 gives 256 and depth 12 gives 4096. A
    // negative depth is treated as 0, since shifting by a negative amount is undefined.
    const int d = info->GetUsableDepth();
    std::string depth;
    if (d >= 24) {
        depth = australian ? screenstr::kTrueColour : screenstr::kTrueColor;
    } else if (d >= 16) {
        depth = australian ? screenstr::kHighColour : screenstr::kHighColor;
    } else {
        char colours[32];
        std::snprintf(colours, sizeof colours, australian ? screenstr::kNColour : screenstr::kNColor,
                      1 << (d < 0 ? 0 : d));
        depth = colours;
    }
    return std::string(size) + " " + depth;
}

std::string CMainFrame::ZoomPaneText(int zoom)
{
    // Zero or a negative zoom has no ratio to show, so the pane stays empty.
    if (zoom <= 0)
        return {};
    char text[64];
    std::snprintf(text, sizeof text, screenstr::kZoomRatio, zoom);
    return text;
}

int CMainFrame::DeviceImageIndex(int deviceType)
{
    // The device pictures follow the first six images of the main strip, so types 0 to 6 map to
    // images 6 to 12; type 2 gives image 8. Any other type gives 0.
    return deviceType >= 0 && deviceType <= 6 ? deviceType + 6 : 0;
}

// The image number is stored even when the button does not exist yet.
void CMainFrame::UpdateDeviceButton(int deviceType)
{
    m_nDeviceImage = DeviceImageIndex(deviceType);
    if (m_pDeviceButton)
        m_pDeviceButton->setIcon(ScreenIcon(m_programFolder, screenart::mainBar, m_nDeviceImage));
}

// Puts the device commands into a temporary menu that is never shown, so that TrimMenu decides
// what this edition offers. The order of the list is the order in which NextDeviceCommand cycles.
std::vector<unsigned> CMainFrame::DeviceMenuCommands() const
{
    QMenu menu;
    for (unsigned id : {ID_COMM_CABLE, ID_COMM_IRDA, ID_COMM_MEMORY_STICK, ID_COMM_INTERNET_MODE, ID_COMM_MAIL,
                        ID_COMM_MANUAL})
        menu.addAction(MakeScreenAction(&menu, id, QString()));
    TrimMenu(&menu);
    std::vector<unsigned> ids;
    for (QAction* a : menu.actions())
        if (GetControlId(a) > 0)
            ids.push_back(unsigned(GetControlId(a)));
    return ids;
}

// Finds the command after the current device's and wraps at the end: with all six present, the one
// after the last is at (5 + 1) % 6 = 0. Returns 0 when trimming left nothing, and the first
// command when the current device is not in the list.
unsigned CMainFrame::NextDeviceCommand(int deviceType) const
{
    const std::vector<unsigned> ids = DeviceMenuCommands();
    if (ids.empty())
        return 0;
    // Bluetooth has no entry of its own in the list, so the cycle goes on from cable.
    if (deviceType == CE_DEVICE_BLUETOOTH)
        deviceType = CE_DEVICE_CABLE;
    // Relies on the device command ids being consecutive and in the same order as the device
    // types.
    const unsigned current = ID_COMM_CABLE + unsigned(deviceType);
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == current)
            return ids[(i + 1) % ids.size()];
    return ids.front();
}

void CMainFrame::RegisterFrameCommands()
{
    CCommandRouter& r = *Router();
    r.OnCommand(ID_APP_EXIT, [this] { close(); });
    // The bars are given as functions because this runs in the constructor, when the pointers are
    // still null. Both palette ids lead to the same bar. The handlers copy the function, as the
    // table is gone when this method returns.
    const struct {
        unsigned command;
        std::function<QWidget*()> bar;
    } toggles[] = {
        {ID_VIEW_TOOLBAR, [this] { return static_cast<QWidget*>(m_pMainBar); }},
        {ID_VIEW_EDIT_TOOLBAR, [this] { return static_cast<QWidget*>(m_pEditBar); }},
        {ID_VIEW_DRAW_TOOLBAR, [this] { return static_cast<QWidget*>(m_pDrawBar); }},
        {ID_VIEW_VIEW_TOOLBAR, [this] { return static_cast<QWidget*>(m_pViewBar); }},
        {ID_VIEW_COLOR_PALETTE, [this] { return static_cast<QWidget*>(m_pColorBar); }},
        {ID_VIEW_COLOUR_PALETTE, [this] { return static_cast<QWidget*>(m_pColorBar); }},
        {ID_VIEW_STATUS_BAR, [this] { return static_cast<QWidget*>(statusBar()); }},
    };
    for (const auto& t : toggles) {
        auto bar = t.bar;
        r.OnCommand(t.command, [bar] {
            if (QWidget* w = bar())
                w->setVisible(!w->isVisible());
        });
        r.OnUpdate(t.command, [bar](CMyCmdUI& ui) {
            QWidget* w = bar();
            // Before its bar exists, a toggle is greyed and unchecked.
            ui.Enable(w != nullptr);
            ui.SetCheck(w && w->isVisible() ? 1 : 0);
        });
    }
    r.OnCommand(ID_WINDOW_CASCADE, [this] { MdiClient()->cascadeSubWindows(); });
    r.OnCommand(ID_WINDOW_TILE_HORZ, [this] { MdiClient()->tileSubWindows(); });
    r.OnCommand(ID_WINDOW_ARRANGE, [this] { MdiClient()->tileSubWindows(); });
    r.OnCommand(ID_FILE_CLOSE, [this] {
        if (QMdiSubWindow* child = ActiveChild())
            child->close();
    });
    r.OnCommand(ID_NEXT_PANE, [this] { MdiClient()->activateNextSubWindow(); });
    r.OnCommand(ID_PREV_PANE, [this] { MdiClient()->activatePreviousSubWindow(); });
}

CChildFrame* CMainFrame::ActiveChildFrame() const { return dynamic_cast<CChildFrame*>(ActiveChild()); }

// Null when no child is active or the active child is not a CChildFrame; the callers here all
// check for it.
IScreenChildView* CMainFrame::ActiveChildView() const
{
    CChildFrame* child = ActiveChildFrame();
    return child ? child->View() : nullptr;
}

CVxScreenView* CMainFrame::ActiveView() const { return screenview::ViewOf(ActiveChildView()); }

void CMainFrame::SetAppRouter(CCommandRouter* router)
{
    m_pAppRouter = router;
    // Runs the activation again for the current child, so that the new router takes its place at
    // the end of the chain at once.
    OnChildActivated(ActiveChild());
}

// Called by the client's signal and also directly, with null when no child is active. It may run
// twice for the same child, so its steps can be repeated without harm.
void CMainFrame::OnChildActivated(QMdiSubWindow* child)
{
    // Commands go to the frame, then the active view, then the application.
    auto* frame = dynamic_cast<CChildFrame*>(child);
    IScreenChildView* view = frame ? frame->View() : nullptr;
    // With a view the chain is frame, view, application. Without one the frame is linked straight
    // to the application, which also drops the link to the previous view's router.
    if (view) {
        view->Router()->SetNext(m_pAppRouter);
        Router()->SetNext(view->Router());
    } else {
        Router()->SetNext(m_pAppRouter);
    }
    // The other views are deactivated before the new one is activated, so two views are not active
    // together.
    if (MdiClient())
        for (QMdiSubWindow* w : MdiClient()->subWindowList())
            if (auto* f = dynamic_cast<CChildFrame*>(w); f && f != frame && f->View())
                f->View()->OnFrameActivate(false);
    // The check keeps a view that is already active from being activated a second time when this
    // runs again.
    if (view && !view->IsActive())
        view->OnFrameActivate(true);
    SyncMenu();
    UpdateStatus();
    if (!m_strAppName.empty())
        SetAppTitle(m_strAppName);
}

// ViewClass picks the view maker for the edition, which is then called with the document.
bool CMainFrame::AddChild(CScreenDocument* doc, std::function<void()> onClosed)
{
    return AddChildView(screenview::ViewClass(GetAppType())(doc), std::move(onClosed));
}

// Returns false for a null view; onClosed is then dropped without being called. Otherwise the
// client takes over the new child frame.
bool CMainFrame::AddChildView(IScreenChildView* view, std::function<void()> onClosed)
{
    if (!view)
        return false;
    auto* child = new CChildFrame(view, std::move(onClosed));
    MdiClient()->addSubWindow(child);
    if (const CScreenDocument* doc = view->GetDocument())
        child->setWindowTitle(QFile::decodeName(doc->GetTitle().c_str()));
    Router()->Connect(this);
    child->show();
    // Runs after the child is shown but before the explicit activation, so the view has had its
    // initial update by the time the call below sets up the commands, menu and title.
    view->OnInitialUpdate();
    MdiClient()->setActiveSubWindow(child);
    // Called directly so that the chain is right on return, whether or not the client has sent its
    // signal.
    OnChildActivated(child);
    return true;
}

// Reached from closeEvent and from the destructor; the flag lets only the first call save. The
// profile section and the name "State" must match those OnCreate reads.
void CMainFrame::OnDestroy()
{
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    SavePlacement();
    const QByteArray state = saveState();
    CProfile(kProfileName)
        .WriteProfileBinary(kBarStateSection, "State",
                            std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(state.constData()),
                                                 reinterpret_cast<const uint8_t*>(state.constData()) + state.size()));
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (MdiClient()) {
        // The children are closed first. One that refuses stays in the list, and then the main
        // window stays open too and nothing is saved.
        MdiClient()->closeAllSubWindows();
        if (!MdiClient()->subWindowList().isEmpty()) {
            event->ignore();
            return;
        }
    }
    OnDestroy();
    CVxMainMdiFrameBase::closeEvent(event);
}

void CMainFrame::changeEvent(QEvent* event)
{
    CVxMainMdiFrameBase::changeEvent(event);
}

// The name is kept so that the title can be rebuilt on each activation. With "Editor" and a
// document "cat.gif" active the title is "Editor - cat.gif"; without a view it is just the name.
void CMainFrame::SetAppTitle(const std::string& appName)
{
    m_strAppName = appName;
    const IScreenChildView* view = ActiveChildView();
    QString title = QString::fromStdString(m_strAppName);
    if (view && view->GetDocument())
        title += QStringLiteral(" - ") + QFile::decodeName(view->GetDocument()->GetTitle().c_str());
    setWindowTitle(title);
}

void CMainFrame::RefreshAppTitle()
{
    // Until SetAppTitle has been given a name there is nothing to rebuild.
    if (!m_strAppName.empty())
        SetAppTitle(m_strAppName);
}

// Updates the recent files in both menu sets, including the one not in use. The first entry always
// stays, because its position marks where the others go; at most three more are inserted after it.
void CMainFrame::SetRecentFiles(const std::vector<std::string>& paths)
{
    for (QMenuBar* bar : {m_pFrameMenu, m_pDocMenu}) {
        if (!bar)
            continue;
        for (QAction* top : bar->actions()) {
            QMenu* menu = top->menu();
            if (!menu)
                continue;
            QAction* first = nullptr;
            // actions() returns a copy of the list, so deleting entries inside the loop does not
            // disturb it. A deleted action also disappears from the menu.
            for (QAction* a : menu->actions()) {
                const int id = GetControlId(a);
                if (id == int(ID_FILE_MRU_FILE1))
                    first = a;
                else if (id > int(ID_FILE_MRU_FILE1) && id < int(ID_FILE_MRU_FILE1) + 4)
                    delete a;  // rebuilt below
            }
            if (!first)
                continue;
            // Numbers from 1 and shows only the file name: "/pics/cat.gif" at index 2 becomes "&3
            // cat.gif", with 3 as its access key.
            const auto label = [&paths](size_t i) {
                const QString name = QFile::decodeName(paths[i].c_str());
                return QStringLiteral("&%1 %2").arg(i + 1).arg(name.section(QLatin1Char('/'), -1));
            };
            // An empty list leaves the first entry as a disabled placeholder, so a later call
            // still finds it.
            first->setEnabled(!paths.empty());
            first->setText(paths.empty() ? QStringLiteral("Recent File") : label(0));
            // The others go before whatever follows the first (null: at the end).
            const QList<QAction*> actions = menu->actions();
            const qsizetype at = actions.indexOf(first) + 1;
            // All new entries are inserted before the same following action, which keeps them in
            // list order.
            QAction* next = at < actions.size() ? actions.at(at) : nullptr;
            for (size_t i = 1; i < paths.size() && i < 4; ++i)
                menu->insertAction(next, MakeScreenAction(menu, ID_FILE_MRU_FILE1 + unsigned(i), label(i)));
        }
    }
    Router()->Connect(this);
}

void CMainFrame::OnDropFiles(const std::vector<std::string>& paths)
{
    // Without an open handler the dropped files are ignored.
    if (!m_openFile)
        return;
    for (const std::string& path : paths)
        m_openFile(path);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Any URL is let in at this point; dropEvent sorts out which ones are local files.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    // A drop with no local file, such as a web link, is not accepted; in a mixed drop the local
    // files are opened and the rest skipped.
    if (paths.empty())
        return;
    event->acceptProposedAction();
    OnDropFiles(paths);
}
