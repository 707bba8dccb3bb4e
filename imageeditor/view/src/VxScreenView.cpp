/*
 * Shows one frame of a document's picture in a scrolling, zoomable child window and carries out
 * the user's view, edit, size, depth and print commands on it. The constructor registers the
 * commands and joins the document, and OnInitialUpdate must then run before the pan window may
 * appear. Edits go to the document, and OnUpdate copies its current frame back into the lead
 * window and repaints. Grid, pen, brush and pan window settings live in one object shared by the
 * views, read from the profile at construction and written back at destruction. Static hooks can
 * replace the dialogs and the beep.
 */
#include "screenview/VxScreenView.h"

#include "screendialogs/ImageDialogs.h"
#include "screenview/IScreenViewFrame.h"
#include "screenview/ScreenCommands.h"
#include "screendoc/ScreenDocument.h"
#include "screenview/ScreenProducers.h"
#include "screenview/ScreenViewClass.h"
#include "screendialogs/ScreenStrings.h"

#include "core/Profile.h"
#include "ui/CmdUI.h"
#include "ui/CommandRouter.h"
#include "ui/MessageBox.h"
#include "ui/SettingsSave.h"
#include "ui/WaitCursor.h"
#include "ui/WindowPlace.h"

#include <QtCore/QFile>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QStyle>

#include <algorithm>

using namespace screencmd;

namespace {

// The profile name and the hooks below belong to the whole process, not to one view. An empty hook
// means the normal dialog, beep or default depth is used.
std::string g_screenViewProfile = "VxScreen";
CVxScreenView::BeepHook g_screenViewBeep;
CVxScreenView::SizeAsker g_screenViewSizeAsker;
CVxScreenView::PrintAsker g_screenViewPrintAsker;
CVxScreenView::DepthAsker g_screenViewDepthAsker;
std::function<int()> g_screenViewUsableDepth;

// Calls visit(value, name) for the shared settings in profile order.
template <class V>
void ForEachViewSetting(CVxScreenView::Settings& s, V&& visit)
{
    // Loading and saving both walk this list, so a setting left out here would be neither read nor
    // written.
    visit(s.PanWindowShow, "PanWindowShow");
    visit(s.PanWindowPosX, "PanWindowPosX");
    visit(s.PanWindowPosY, "PanWindowPosY");
    visit(s.Grid, "Grid");
    visit(s.PenSize, "PenSize");
    visit(s.SolidBrush, "SolidBrush");
}

} // namespace

// The function's static object is created on first use and handed out by reference, so a change
// made through one view is seen at once by the others.
CVxScreenView::Settings& CVxScreenView::SharedSettings()
{
    static Settings settings;
    return settings;
}

void CVxScreenView::SetProfileName(const std::string& name) { g_screenViewProfile = name; }
void CVxScreenView::SetBeepHook(BeepHook hook) { g_screenViewBeep = std::move(hook); }
void CVxScreenView::SetImageSizeAsker(SizeAsker ask) { g_screenViewSizeAsker = std::move(ask); }
void CVxScreenView::SetPrintAsker(PrintAsker ask) { g_screenViewPrintAsker = std::move(ask); }
void CVxScreenView::SetDepthAsker(DepthAsker ask) { g_screenViewDepthAsker = std::move(ask); }
void CVxScreenView::SetUsableDepthSource(std::function<int()> source) { g_screenViewUsableDepth = std::move(source); }

void CVxScreenView::Beep(int type)
{
    if (g_screenViewBeep)
        g_screenViewBeep(type);
    else
        QApplication::beep();
}

CVxScreenView::CVxScreenView(CScreenDocument* doc, int appType, QWidget* parent)
    : QWidget(parent), m_pDoc(doc), m_nAppType(appType), m_pLeadWnd(new CMyLeadWnd(this)),
      m_pRouter(new CCommandRouter(this))
{
    setObjectName(QStringLiteral("ScreenView"));
    // The profile name is read here and again on writing, so SetProfileName has to be called
    // before the first view is made for both to use the same profile.
    const CProfile profile(g_screenViewProfile);
    ForEachViewSetting(SharedSettings(), [&profile](int& v, const char* name) {
        // The current value is passed along as the default for the key.
        v = profile.GetProfileInt(kSettingSection, name, v);
    });
    // Later calls paint over earlier ones: the grid lies lowest, then the selection, then the tool
    // feedback, with the text preview on top.
    m_pLeadWnd->SetPaintedHandler([this](QPainter& p) {
        DrawGrid(p);
        DrawSelection(p);
        DrawFeedback(p);
        DrawTextPreview(p);
    });
    m_pLeadWnd->SetPanHandler([this](int code) { OnPanWindowEvent(code); });
    RegisterCommands();
    OnViewCommand(ID_TRIM, [this] { if (m_pDoc) m_pDoc->OnTrim(); });
    RegisterToolCommands();
    RegisterEffectCommands();
    RegisterSelectCommands();
    // Joining the document comes last, when the lead window, handlers and commands already exist,
    // so an update sent to this view finds them in place.
    if (m_pDoc)
        m_pDoc->AddView(this);
}

CVxScreenView::~CVxScreenView()
{
    // The handler holds this pointer, and the lead window is a child that outlives this body.
    // Clearing it first keeps a pan window event during teardown from reaching the dying view or
    // clearing PanWindowShow before it is written.
    m_pLeadWnd->SetPanHandler(nullptr);
    if (m_pDoc)
        m_pDoc->RemoveView(this);
    WriteSettings();
}

void CVxScreenView::WriteSettings()
{
    CProfile profile(g_screenViewProfile);
    ForEachViewSetting(SharedSettings(), [&profile](int& v, const char* name) {
        profile.WriteProfileInt(kSettingSection, name, v);
    });
}

// A setting the user took is on disk at once, as the view's end would write it.
void CVxScreenView::StoreSettings()
{
    WriteSettings();
    VxSaveSettings(this);
}

void CVxScreenView::RegisterCommands()
{
    CCommandRouter& r = *m_pRouter;
    OnViewCommand(ID_ZOOM_IN, [this] { OnViewZoomIn(); });
    r.OnUpdate(ID_ZOOM_IN, [this](CMyCmdUI& ui) { ui.Enable(m_nZoom < kMaxZoom && m_nTool != kFloatingTool); });
    OnViewCommand(ID_ZOOM_OUT, [this] { OnViewZoomOut(); });
    // The lower bound of 2 leaves one step down to zoom 1. Zooming is also disabled both ways
    // while the floating tool is current.
    r.OnUpdate(ID_ZOOM_OUT, [this](CMyCmdUI& ui) { ui.Enable(m_nZoom >= 2 && m_nTool != kFloatingTool); });
    OnViewCommand(ID_GRID, [this] { OnViewGrid(); });
    r.OnUpdate(ID_GRID, [](CMyCmdUI& ui) {
        ui.Enable();
        ui.SetCheck(SharedSettings().Grid ? 1 : 0);
    });
    OnViewCommand(ID_PREVIEW, [this] { OnViewPreview(); });
    r.OnUpdate(ID_PREVIEW, [](CMyCmdUI& ui) {
        ui.Enable();
        ui.SetCheck(SharedSettings().PanWindowShow ? 1 : 0);
    });
    OnViewCommand(ID_ZOOM_IMAGE_SIZE, [this] { OnViewFitFrame(); });
    OnViewCommand(ID_PREV_FRAME, [this] { OnEditPrevFrame(); });
    r.OnUpdate(ID_PREV_FRAME, [this](CMyCmdUI& ui) {
        ui.Enable(m_pDoc && m_pDoc->GetLead().GetBitmapListCount() > 1 && m_pDoc->GetCurrentFrame() > 0);
    });
    OnViewCommand(ID_NEXT_FRAME, [this] { OnEditNextFrame(); });
    r.OnUpdate(ID_NEXT_FRAME, [this](CMyCmdUI& ui) {
        const int count = m_pDoc ? m_pDoc->GetLead().GetBitmapListCount() : 0;
        // Without a document the count is 0, so the test stops at its first half and the document
        // pointer is not followed.
        ui.Enable(count > 1 && m_pDoc->GetCurrentFrame() < count - 1);
    });
    OnViewCommand(ID_EDIT_UNDO, [this] { OnEditUndo(); });
    r.OnUpdate(ID_EDIT_UNDO, [this](CMyCmdUI& ui) { ui.Enable(m_pDoc && m_pDoc->CanUndo()); });
    OnViewCommand(ID_EDIT_REDO, [this] { OnEditRedo(); });
    r.OnUpdate(ID_EDIT_REDO, [this](CMyCmdUI& ui) { ui.Enable(m_pDoc && m_pDoc->CanRedo()); });
    OnViewCommand(ID_CLEAR_HISTORY, [this] { OnEditClearHistory(); });
    r.OnUpdate(ID_CLEAR_HISTORY, [this](CMyCmdUI& ui) { ui.Enable(m_pDoc && (m_pDoc->CanUndo() || m_pDoc->CanRedo())); });
    OnViewCommand(ID_CHANGE_IMAGE_SIZE, [this] { OnImageSize(); });
    OnViewCommand(ID_FILE_PRINT, [this] { OnFilePrint(); });
    OnViewCommand(ID_COLOR_DEPTH, [this] { OnColorDepth(); });
    // Both spellings of the command have their own id but run the same handler, which asks the
    // document which spelling to show.
    OnViewCommand(ID_COLOUR_DEPTH, [this] { OnColorDepth(); });
    OnViewCommand(ID_FILE_SAVE, [this] { if (m_pDoc) m_pDoc->OnFileSave(); });
    OnViewCommand(ID_FILE_SAVE_AS, [this] { if (m_pDoc) m_pDoc->OnFileSaveAs(); });
    OnViewCommand(ID_COMM_WRITE, [this] { if (m_pDoc) m_pDoc->OnCommWrite(); });
    OnViewCommand(ID_SEND_IMAGE, [this] { if (m_pDoc) m_pDoc->OnSendInternet(); });
}

// Picks a larger zoom for smaller pictures, and one long side is enough to lower it: 99 x 99
// starts at 5, 120 x 80 at 3, and 300 x 10 at 1.
int CVxScreenView::StartZoom(int width, int height)
{
    if (width >= 250 || height >= 250)
        return 1;
    if (width >= 100 || height >= 100)
        return 3;
    return 5;
}

// Chooses the pan window's size and its title. A side over 150 gives a fixed 150 x 150 window;
// otherwise the width is at least 110 and the height at least 30. A picture of 200 x 20 gives 150
// x 150 and 80 x 20 gives 110 x 30, both titled as fitted, while 80 x 60 gives 110 x 60 titled as
// full scale.
void CVxScreenView::PanWindowLayout(int width, int height, int& panWidth, int& panHeight, std::string& title)
{
    if (width > 150 || height > 150) {
        panWidth = panHeight = 150;
        title = screenstr::kFitPreview;
        return;
    }
    panWidth = width < 110 ? 110 : width;
    if (height < 30) {
        panHeight = 30;
        title = screenstr::kFitPreview;
    } else {
        panHeight = height;
        title = screenstr::kFullScalePreview;
    }
}

// Fits the picture to the page width, then to a height limit if that comes out too tall, keeping
// its proportions. With a 1000 x 1400 page and a title height of 20 the limit is (1400 - 240) / 2
// = 580: a 100 x 50 picture prints at 1000 x 500, a 100 x 100 one at 580 x 580. The 64-bit
// products keep large printer resolutions from overflowing, and the zero tests avoid a division by
// zero.
void CVxScreenView::PrintedSize(int imageWidth, int imageHeight, int pageWidth, int pageHeight, int titleHeight,
                                int& width, int& height)
{
    width = pageWidth;
    height = imageWidth > 0 ? int(int64_t(pageWidth) * imageHeight / imageWidth) : 0;
    const int limit = (pageHeight - 12 * titleHeight) / 2;
    if (height >= limit) {
        height = limit;
        width = imageHeight > 0 ? int(int64_t(height) * imageWidth / imageHeight) : 0;
    }
}

void CVxScreenView::LoadCurrentFrame()
{
    if (m_pDoc)
        m_pDoc->CopyCurrentFrameTo(Lead());
}

void CVxScreenView::ApplyZoom()
{
    // The lead window takes a percentage, so a zoom of 3 is passed as 300.
    m_pLeadWnd->SetPaintZoom(m_nZoom * 100);
}

// The order matters: the start zoom is chosen from the loaded frame's size, and the frame is
// fitted to the picture's size as zoomed.
void CVxScreenView::OnInitialUpdate()
{
    LoadCurrentFrame();
    m_nZoom = StartZoom(Lead().GetBitmapWidth(), Lead().GetBitmapHeight());
    ApplyZoom();
    OnViewFitFrame();
    FitScrollSizes();
    m_pLeadWnd->ForceRepaint();
    // Type 10, the one PrintTitle marks as view only, does not start with the pen.
    if (m_nAppType != 10)
        OnToolPen();
    // The top window need not be the application's frame, for instance when the view stands alone;
    // the cast then gives null and the option inputs are left out.
    if (auto* frame = dynamic_cast<IScreenViewFrame*>(window()))
        frame->SetOptionInputs(SharedSettings().PenSize, SharedSettings().SolidBrush == 1);
    m_bInitialUpdateDone = true;
    // An activation before this point (showing the child activates it) left the pan window out.
    if (m_bActive && SharedSettings().PanWindowShow)
        ShowPanWindow(true);
}

void CVxScreenView::FitScrollSizes()
{
    m_pLeadWnd->SetDisplayOrigin(0, 0);
}

// Resizes the surrounding MDI window to the zoomed picture plus its borders, widens it for the
// name, and then cuts and moves it to stay inside the area. A view without an MDI window as its
// parent is left as it is.
void CVxScreenView::OnViewFitFrame()
{
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!frame)
        return;
    // A minimized or maximized window has a size that says nothing about the picture, so it goes
    // back to normal before being measured.
    if (frame->isMinimized() || frame->isMaximized())
        frame->showNormal();
    // The frame's borders and title: what lies around the view once laid out.
    if (QLayout* layout = frame->layout())
        layout->activate();
    // This holds only if the view already has its laid-out size, which is why the layout was
    // activated just before.
    const QSize chrome = frame->size() - size();
    QSize want = chrome + QSize(m_pLeadWnd->DstWidth(), m_pLeadWnd->DstHeight());
    // Wide enough for the title bar to show the document's name whole (the size and depth
    // after it may be cut): a small picture's window still says what it shows.
    if (m_pDoc) {
        QFont bold = frame->font();
        bold.setBold(true);
        const QString name = QFile::decodeName(m_pDoc->GetDisplayName(screenstr::kNewData).c_str()) + QStringLiteral(" ...");
        const int button = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame);
        // Besides the name, room for three and a half title bar heights is kept on each side: at a
        // height of 20 that adds 2 * (60 + 10) = 140 pixels.
        want.setWidth(std::max(want.width(), QFontMetrics(bold).horizontalAdvance(name) + 2 * (3 * button + button / 2)));
    }
    QRect fitted(frame->pos(), want);
    // Inside the area's visible part: a larger picture scrolls in a frame the area holds. A
    // frame cut to the area's height takes the vertical bar's width too, so that the bar
    // does not force a horizontal one (and the other way round).
    if (const QWidget* area = frame->parentWidget(); area && !area->rect().isEmpty()) {
        const QSize room = area->size();
        const int barWidth = m_pLeadWnd->verticalScrollBar()->sizeHint().width();
        const int barHeight = m_pLeadWnd->horizontalScrollBar()->sizeHint().height();
        // Each bar uses space that may call for the other. With a 510 x 600 area and bars of 15, a
        // wanted 500 x 620 needs the vertical bar, and 500 + 15 > 510 then needs the horizontal
        // one too. The third line covers the reverse: 520 x 590 needs the horizontal bar, and 590
        // + 15 > 600 brings the vertical one.
        bool vertical = want.height() > room.height();
        const bool horizontal = want.width() + (vertical ? barWidth : 0) > room.width();
        vertical = vertical || (horizontal && want.height() + barHeight > room.height());
        if (vertical)
            want.rwidth() += barWidth;
        if (horizontal)
            want.rheight() += barHeight;
        // Cutting to the area's size comes first, so that the move that follows has a rectangle
        // that can fit inside.
        fitted.setSize(want.boundedTo(room));
        fitted = VxMoveInside(fitted, area->rect());
    }
    frame->setGeometry(fitted);
    frame->update();
}

void CVxScreenView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_pLeadWnd->setGeometry(rect());
}

// Raises the zoom by one step and beeps at the limit, checking it here as well as in the command's
// enabled state. The surrounding frame keeps its size; OnViewFitFrame is a separate command.
void CVxScreenView::OnViewZoomIn()
{
    if (m_nZoom >= kMaxZoom) {
        Beep(-1);
        return;
    }
    ++m_nZoom;
    ApplyZoom();
}

void CVxScreenView::OnViewZoomOut()
{
    if (m_nZoom <= kMinZoom) {
        Beep(-1);
        return;
    }
    --m_nZoom;
    ApplyZoom();
}

void CVxScreenView::SetBusy(bool busy)
{
    // DrawGrid leaves the grid out while this is set, so both turning it on and turning it off
    // need a repaint.
    m_bBusy = busy;
    m_pLeadWnd->ForceRepaint();
}

// Puts a grey dot near the middle of each zoomed pixel, within the visible part only. Below zoom 3
// the dots would cover too much of the picture, so none are drawn.
void CVxScreenView::DrawGrid(QPainter& painter)
{
    if (!SharedSettings().Grid || m_bBusy || m_nZoom < 3)
        return;
    // At zoom 5 with the picture's top scrolled to -7, the first row is -7 % 5 + 2 = 0, which is
    // the middle of the picture row that spans -2 to 2.
    const int z = m_nZoom;
    const int left = m_pLeadWnd->DstLeft(), top = m_pLeadWnd->DstTop();
    const int right = left + m_pLeadWnd->DstWidth(), bottom = top + m_pLeadWnd->DstHeight();
    const int width = m_pLeadWnd->viewport()->width(), height = m_pLeadWnd->viewport()->height();
    painter.setPen(QColor(127, 127, 127));
    // C++ remainder takes the sign of the dividend, as the rule asks.
    for (int y = top % z + z / 2; y < bottom && y < height; y += z)
        for (int x = left % z + z / 2; x < right && x < width; x += z)
            painter.drawPoint(x, y);
}

void CVxScreenView::OnViewGrid()
{
    SharedSettings().Grid = SharedSettings().Grid ? 0 : 1;
    StoreSettings();
    // The grid flag is shared, so the other views have to be repainted as well as this one.
    CScreenDocument::UpdateAllDocsAndViews(CVxScreenDoc::HINT_CONTENT_CHANGED);
}

// Sets the pan window's size, title and position from the loaded picture and the shared settings,
// without showing it. ShowPanWindow runs this before each showing, so a change of picture size is
// picked up by hiding and showing again.
void CVxScreenView::SetupPanWindow()
{
    int w = 0, h = 0;
    std::string title;
    PanWindowLayout(Lead().GetBitmapWidth(), Lead().GetBitmapHeight(), w, h, title);
    m_pLeadWnd->SetPanWindowSize(w, h);
    m_pLeadWnd->SetPanWindowTitle(title);
    Settings& s = SharedSettings();
    // If either coordinate is still unset, both are replaced by the view's top right corner in
    // screen coordinates.
    if (s.PanWindowPosX == kNotPlaced || s.PanWindowPosY == kNotPlaced) {
        const QPoint corner = mapToGlobal(QPoint(width(), 0));
        s.PanWindowPosX = corner.x();
        s.PanWindowPosY = corner.y();
    }
    // On the screen, as wide as its title keeps it, with the borders it had when last shown.
    const QWidget* pan = m_pLeadWnd->PanWindow();
    const QSize borders = pan->frameGeometry().size() - pan->size();
    const QSize whole(std::max(pan->width(), VxTitleMinimumWidth(*pan)), pan->height());
    const QPoint placed = VxKeepOnScreen(QRect(QPoint(s.PanWindowPosX, s.PanWindowPosY), whole + borders)).topLeft();
    // The corrected position is stored, so the next showing and the profile start from a place
    // that is on the screen.
    s.PanWindowPosX = placed.x();
    s.PanWindowPosY = placed.y();
    m_pLeadWnd->SetPanWindowPosition(s.PanWindowPosX, s.PanWindowPosY);
}

void CVxScreenView::ShowPanWindow(bool show)
{
    if (!show) {
        m_pLeadWnd->ShowPanWindow(false);
        return;
    }
    SetupPanWindow();
    m_pLeadWnd->ShowPanWindow(true);
    // Shown, it may have grown to its title: on the screen still.
    QWidget* pan = m_pLeadWnd->PanWindow();
    if (const QRect kept = VxKeepOnScreen(pan->frameGeometry()); kept != pan->frameGeometry())
        pan->move(kept.topLeft());
    // Showing the pan window may take the activation, so the main window is brought back to the
    // front to keep receiving the keyboard.
    if (QWidget* top = window()) {
        top->raise();
        top->activateWindow();
    }
}

// Keeps the shared settings in step with the pan window. Its disappearance counts as switched off
// only while this view is active; hiding it because another view takes over leaves PanWindowShow
// set.
void CVxScreenView::OnPanWindowEvent(int code)
{
    Settings& s = SharedSettings();
    if (code == CMyLeadWnd::PAN_GONE) {
        if (m_bActive)
            s.PanWindowShow = 0;
    } else if (code == CMyLeadWnd::PAN_MOVED) {
        const QPoint pos = m_pLeadWnd->PanWindow()->pos();
        s.PanWindowPosX = pos.x();
        s.PanWindowPosY = pos.y();
    }
}

void CVxScreenView::OnViewPreview()
{
    Settings& s = SharedSettings();
    s.PanWindowShow = s.PanWindowShow ? 0 : 1;
    ShowPanWindow(s.PanWindowShow != 0);
}

void CVxScreenView::OnFrameActivate(bool activating)
{
    // This is set before the pan window is hidden below, since OnPanWindowEvent would otherwise
    // take the hiding for the user's own closing.
    m_bActive = activating;
    if (activating) {
        SyncToolButtons();
        // Before the first update there is no loaded picture to size the pan window by;
        // OnInitialUpdate shows it later if the view is active by then.
        if (SharedSettings().PanWindowShow && m_bInitialUpdateDone)
            ShowPanWindow(true);
    } else {
        m_pLeadWnd->ShowPanWindow(false);
    }
}

// Takes the pan window away while the picture changes, without losing the user's wish to see it.
// ShowPanAfterChange is its counterpart and relies on PanWindowShow still being 1.
void CVxScreenView::HidePanForChange()
{
    if (SharedSettings().PanWindowShow) {
        ShowPanWindow(false);
        SharedSettings().PanWindowShow = 1;  // hiding reported "gone"
    }
}

void CVxScreenView::ShowPanAfterChange()
{
    if (SharedSettings().PanWindowShow && m_bActive)
        ShowPanWindow(true);
}

// Runs a document step that changes the shown picture and adjusts the windows around it. The step
// returns false when there was nothing to do.
template <class Step>
void CVxScreenView::SwitchImage(Step step, bool beepWhenNothing)
{
    if (!m_pDoc)
        return;
    // Floating work is ended before the size is taken, so that the comparison below starts from
    // the picture the step really begins with.
    EndFloatingWork();
    const int w = Lead().GetBitmapWidth(), h = Lead().GetBitmapHeight();
    HidePanForChange();
    // The shown frame shares its pixels with the document's screen: let it go, so that the
    // next frame is drawn over that screen rather than over a copy of it.
    Lead().SetBitmap(nullptr);
    // The lead window's bitmap was released above, so a step that did nothing must have the
    // current frame loaded again or the view would stay empty.
    if (!step()) {
        LoadCurrentFrame();
        if (beepWhenNothing)
            Beep(0x30);
    }
    // The frame is fitted only when the size differs, which leaves a window the user has resized
    // alone while stepping through frames of equal size.
    if (Lead().GetBitmapWidth() != w || Lead().GetBitmapHeight() != h) {
        OnViewFitFrame();
        m_pLeadWnd->ForceRepaint();
    }
    ShowPanAfterChange();
}

// Moving past the first or last frame stays silent, while undo and redo beep when nothing is left
// to take back or repeat.
void CVxScreenView::OnEditPrevFrame() { SwitchImage([this] { return m_pDoc->PrevFrame(); }, false); }
void CVxScreenView::OnEditNextFrame() { SwitchImage([this] { return m_pDoc->NextFrame(); }, false); }
void CVxScreenView::OnEditUndo() { SwitchImage([this] { return m_pDoc->Undo(); }, true); }
void CVxScreenView::OnEditRedo() { SwitchImage([this] { return m_pDoc->Redo(); }, true); }

void CVxScreenView::OnEditClearHistory()
{
    if (m_pDoc)
        m_pDoc->ClearUndoMemory();
}

void CVxScreenView::OnImageSize()
{
    if (!m_pDoc)
        return;
    EndFloatingWork();
    const int w = Lead().GetBitmapWidth(), h = Lead().GetBitmapHeight();
    std::optional<std::pair<int, int>> size;
    if (g_screenViewSizeAsker) {
        size = g_screenViewSizeAsker(w, h);
    } else {
        CImageSizeDlg dlg(w, h, this);
        if (dlg.exec() == QDialog::Accepted)
            size = std::make_pair(dlg.Width(), dlg.Height());
    }
    // Cancelling returns before the pan window is touched, though floating work has already been
    // ended by then.
    if (!size)
        return;
    HidePanForChange();
    {
        // The inner block ends the wait cursor as soon as the resizing is done, before the windows
        // are rearranged.
        CWaitCursor wait;
        m_pDoc->ResizeAll(size->first, size->second);
    }
    if (Lead().GetBitmapWidth() != w || Lead().GetBitmapHeight() != h) {
        OnViewFitFrame();
        m_pLeadWnd->ForceRepaint();
    }
    ShowPanAfterChange();
}

void CVxScreenView::OnColorDepth()
{
    if (!m_pDoc)
        return;
    EndFloatingWork();
    // Without a source for the usable depth the maximum is 24 bits.
    const int maximum = g_screenViewUsableDepth ? g_screenViewUsableDepth() : 24;
    const bool australian = m_pDoc->IsAustralianSpelling();
    std::optional<std::pair<int, bool>> choice;
    if (g_screenViewDepthAsker) {
        choice = g_screenViewDepthAsker(m_pDoc->GetBitsPixel(), maximum, australian);
    } else {
        CColorDepthDlg dlg(m_pDoc->GetBitsPixel(), maximum, true, australian, this);
        if (dlg.exec() == QDialog::Accepted)
            choice = std::make_pair(dlg.Depth(), dlg.Dither());
    }
    if (!choice)
        return;
    CWaitCursor wait;
    // The choice holds depth first and dither second, but ReduceColors takes them the other way
    // round.
    m_pDoc->ReduceColors(choice->second, choice->first);
}

// Puts the document's title on the child window, and refreshes the application's title only if
// this is the active view, so a background view does not replace it.
void CVxScreenView::ShowTitle()
{
    if (!m_pDoc)
        return;
    if (QWidget* frame = parentWidget())
        frame->setWindowTitle(QFile::decodeName(m_pDoc->GetTitle().c_str()));
    if (auto* main = dynamic_cast<IScreenViewFrame*>(window()); main && main->ActiveView() == this)
        main->RefreshAppTitle();
}

// Brings the view up to date after the document changed. The frame is loaded first because the
// fitting and the pan window's layout both read the new size.
void CVxScreenView::OnUpdate(int hint)
{
    LoadCurrentFrame();
    ShowTitle();
    if (hint == CVxScreenDoc::HINT_IMAGE_REPLACED) {
        OnViewFitFrame();
        if (SharedSettings().PanWindowShow && m_bActive) {
            // Hiding and showing again makes SetupPanWindow compute its size and title for the
            // replaced picture.
            HidePanForChange();
            ShowPanAfterChange();
        }
    }
    m_pLeadWnd->ForceRepaint();
}

std::string CVxScreenView::PrintTitle() const
{
    std::string title = m_pDoc ? m_pDoc->GetDisplayName(screenstr::kNewData) : screenstr::kNewData;
    if (m_nAppType == 10)
        title = screenstr::kViewOnlyPrefix + title;
    return title;
}

// Prints the title line with the picture below it on one page. Returns false when there is no
// bitmap or the printer cannot be started.
bool CVxScreenView::PrintTo(QPrinter& printer)
{
    const CLeadBitmap* bmp = Lead().Bitmap();
    if (!bmp)
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    CWaitCursor wait;
    const QString title = QString::fromStdString(PrintTitle());
    const int h = painter.fontMetrics().height();
    // Text is placed by its baseline, so starting at the ascent puts its top edge at the page's
    // top; the picture then begins one line height down.
    painter.drawText(QPoint(0, painter.fontMetrics().ascent()), title);
    int width = 0, height = 0;
    PrintedSize(bmp->Width(), bmp->Height(), painter.device()->width(), painter.device()->height(), h, width, height);
    QImage image(bmp->Width(), bmp->Height(), QImage::Format_RGB32);
    for (int y = 0; y < bmp->Height(); ++y)
        for (int x = 0; x < bmp->Width(); ++x) {
            // COLORREF keeps red in its lowest byte and QImage's 32-bit format keeps blue there,
            // so each pixel is taken apart and put together again.
            const COLORREF c = bmp->GetPixel(x, y);
            image.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
    painter.drawImage(QRect(1, h, width, height), image);
    return painter.end();
}

void CVxScreenView::OnFilePrint()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromStdString(std::string("Print from ") + screenstr::kAppTitle));
    bool go = false;
    if (g_screenViewPrintAsker) {
        go = g_screenViewPrintAsker(printer);
    } else {
        QPrintDialog dialog(&printer, this);
        // PrintTo draws the whole picture, so the dialog does not offer to print a selection.
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        go = dialog.exec() == QDialog::Accepted;
    }
    if (go)
        PrintTo(printer);
}

CScreenDocTemplate::ViewMaker screenview::ViewClass(int appType)
{
    // The type is captured by value, so the maker can be kept and called after this function has
    // returned. The view is created without a parent widget.
    return [appType](CScreenDocument* doc) -> IScreenChildView* { return new CVxScreenView(doc, appType); };
}

// Gives null when the child view is of another class, so callers have to test the result.
CVxScreenView* screenview::ViewOf(IScreenChildView* view) { return dynamic_cast<CVxScreenView*>(view); }
