// The view's selection: the selection commands and their marking drag, Select All, Inverse,
// Release, Delete, Copy, Cut, Paste with its floating image, and the animated outline. The
// region is in image pixels; the floater is placed in control coordinates.

#include "screenview/VxScreenView.h"

#include "screendoc/ClipboardImage.h"
#include "screenview/ScreenCommands.h"
#include "screendoc/ScreenDocument.h"

#include "imaging/ImagingError.h"
#include "ui/CmdUI.h"
#include "ui/CommandRouter.h"
#include "ui/MessageBox.h"

#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <algorithm>

using namespace screencmd;

namespace screenselect {

inline constexpr const char* kPasteFailed = "Unable to paste in different type of color depth.";  // 10004

// Copies row by row because QImage pads each line to a multiple of four bytes: at a width of 5 the
// pixels take 15 bytes but the line takes 16, so one block copy would shear the picture.
QImage ToQImage(const CLeadBitmap& bmp)
{
    QImage img(bmp.Width(), bmp.Height(), QImage::Format_RGB888);
    for (int y = 0; y < bmp.Height(); ++y)
        std::copy_n(bmp.Row(y), size_t(bmp.Width()) * 3, img.scanLine(y));
    return img;
}

}  // namespace screenselect

// Makes the drop in PlaceFloater take its failure path without an imaging error.
void CVxScreenView::SetCombineFailureForTest(bool fail) { m_bFailCombine = fail; }

// Starts the outline timer and ties each selection command to its handler and to its enabled and
// checked state. Most of the editing commands are enabled only while a region exists, whereas
// Paste looks at the clipboard instead.
void CVxScreenView::RegisterSelectCommands()
{
    m_pOutlineTimer = new QTimer(this);
    QObject::connect(m_pOutlineTimer, &QTimer::timeout, this, [this] { AdvanceOutline(); });
    m_pOutlineTimer->start(150);
    CCommandRouter& r = *m_pRouter;
    // Both spellings of the same-colour command map to type 5, so they share one checked state.
    const struct {
        unsigned id;
        int type;
    } types[] = {{ID_SELECT_RECT, 1}, {ID_SELECT_ELLIPSE, 2}, {ID_SELECT_FREE, 4}, {ID_SELECT_SAME_COLOR, 5},
                 {ID_SELECT_SAME_COLOUR, 5}};
    for (const auto& t : types) {
        OnViewCommand(t.id, [this, type = t.type] { OnSelectType(type); });
        r.OnUpdate(t.id, [this, type = t.type](CMyCmdUI& ui) {
            ui.SetCheck(m_nTool == TOOL_SELECT && m_nSelectType == type ? 1 : 0);
        });
    }
    OnViewCommand(ID_MOVE_SELECTION, [this] { OnToolMoveSelection(); });
    r.OnUpdate(ID_MOVE_SELECTION, [this](CMyCmdUI& ui) {
        // The state update also has an effect: once the selection is gone, move mode is switched
        // off, so a later selection does not start out movable.
        if (!HasSelection())
            m_bMoveMode = false;
        ui.Enable(HasSelection());
        ui.SetCheck(m_nTool == TOOL_SELECT && m_bMoveMode ? 1 : 0);
    });
    // Repeats the last marking type. If that type is already active with a selection, OnSelectType
    // drops the selection, just as the type's own command would.
    OnViewCommand(ID_SELECT_TOOL, [this] { OnSelectType(m_nLastSelectType); });
    r.OnUpdate(ID_SELECT_TOOL, [this](CMyCmdUI& ui) { ui.SetCheck(m_nTool == TOOL_SELECT ? 1 : 0); });
    auto needsRegion = [this](CMyCmdUI& ui) { ui.Enable(HasSelection()); };
    OnViewCommand(ID_EDIT_SELECT_ALL, [this] { OnEditSelectAll(); });
    OnViewCommand(ID_INVERSE_SELECTION, [this] { OnEditInverseSelection(); });
    r.OnUpdate(ID_INVERSE_SELECTION, needsRegion);
    OnViewCommand(ID_RELEASE_SELECTION, [this] { OnEditReleaseSelection(); });
    r.OnUpdate(ID_RELEASE_SELECTION, needsRegion);
    OnViewCommand(ID_EDIT_COPY, [this] { CopySelection(); });
    r.OnUpdate(ID_EDIT_COPY, needsRegion);
    OnViewCommand(ID_EDIT_CUT, [this] { OnEditCut(); });
    r.OnUpdate(ID_EDIT_CUT, needsRegion);
    OnViewCommand(ID_EDIT_CLEAR, [this] { OnEditClear(); });
    r.OnUpdate(ID_EDIT_CLEAR, needsRegion);
    OnViewCommand(ID_EDIT_PASTE, [this] { OnEditPaste(); });
    r.OnUpdate(ID_EDIT_PASTE, [](CMyCmdUI& ui) {
        const QClipboard* cb = QGuiApplication::clipboard();
        ui.Enable(cb && OffersImage(cb->mimeData()));
    });
}

bool CVxScreenView::HasSelection() const { return !m_region.IsEmpty(); }

void CVxScreenView::OnSelectType(int type)
{
    if (m_nAppType == 10)
        return;
    // Must come before the region and tool are changed, because dropping a floater sets the tool
    // itself.
    EndFloatingWork();
    // The active selection command again drops the selection.
    if (HasSelection() && m_nSelectType == type) {
        m_region = CLeadRegion();
        CommitToDocument();
    }
    m_nTool = TOOL_SELECT;
    m_nSelectType = type;
    // Kept apart from m_nSelectType, which a release or paste sets to 0, so that ID_SELECT_TOOL
    // can still return to this type.
    m_nLastSelectType = type;
    SyncToolButtons();
    ApplyCursor(CURSOR_DRAW);
    m_pLeadWnd->viewport()->update();
}

// Only arms the move. The pixels are lifted by SelectMouseDown when the press falls inside the
// region; a press outside it starts a new marking instead.
void CVxScreenView::OnToolMoveSelection()
{
    if (m_nAppType == 10)
        return;
    ApplyCursor(0, 15);
    m_nTool = TOOL_SELECT;
    m_bMoveMode = true;
}

// Lifts the selected pixels into the floater. A background saved by the previous move goes back
// under them; without one their place takes the background colour.
void CVxScreenView::LiftSelection(int x, int y)
{
    m_ptAnchor = QPoint(x, y);
    // The pixels are taken before their place is filled below; in the other order the floater
    // would hold the fill.
    m_floater.SetFrom(*Lead().Bitmap(), &m_region);
    const CRgnBounds b = m_region.Bounds();
    // The start rectangle in control coordinates: with the image at 10, zoom 2 and the region at
    // column 30, the left edge is 10 + 30 * 2 = 70. It stays fixed during the drag while
    // m_floater's own position follows the mouse.
    m_rcFloater = QRect(m_pLeadWnd->DstLeft() + b.left * m_nZoom, m_pLeadWnd->DstTop() + b.top * m_nZoom,
                        b.width * m_nZoom, b.height * m_nZoom);
    m_floater.dstLeft = m_rcFloater.left();
    m_floater.dstTop = m_rcFloater.top();
    m_floater.dstWidth = m_rcFloater.width();
    m_floater.dstHeight = m_rcFloater.height();
    // In a move, m_leadWork holds the background that DropSelection saved. During a paste the same
    // member holds the pasted picture.
    if (!m_leadWork.IsEmpty()) {
        CLeadBitmap bmp = *Lead().Bitmap();
        imaging::Combine(bmp, b.left, b.top, b.width, b.height, m_leadWork, 0, 0, COMBINE_COPY);
        (void)Lead().SetBitmap(&bmp);
    } else {
        // Neither branch commits the frame with the hole in it; that waits until the pixels are
        // dropped.
        ClearSelectionToBackground();
    }
    m_floater.visible = true;
    m_bFloating = true;
}

// Drops the lifted pixels: the region moves by the drag in whole image pixels (a part pixel left
// or up counts as one, right or down as none) and the background they cover is kept.
void CVxScreenView::DropSelection(int x, int y)
{
    m_bFloating = false;
    // The lower bound of 1 keeps the divisions below from dividing by zero.
    const int srcW = m_pLeadWnd->SrcWidth(), dstW = std::max(1, m_pLeadWnd->DstWidth());
    const int srcH = m_pLeadWnd->SrcHeight(), dstH = std::max(1, m_pLeadWnd->DstHeight());
    const int ddx = x - m_ptAnchor.x(), ddy = y - m_ptAnchor.y();
    // Rounds down, where plain integer division would round towards zero. At double size (100
    // image pixels over 200), a drag of 3 gives 300 / 200 = 1, and one of -3 gives (-300 - 199) /
    // 200 = -2.
    const int dx = ddx >= 0 ? ddx * srcW / dstW : (ddx * srcW - dstW + 1) / dstW;
    const int dy = ddy >= 0 ? ddy * srcH / dstH : (ddy * srcH - dstH + 1) / dstH;
    m_region.Offset(dx, dy);
    // The floater's corner converted back to image pixels. With zoom 2, the image at 0 and a
    // region at column 10, a drag of -3 gives (20 - 3) / 2 = 8, which agrees with the region's own
    // move of -2.
    const int px = (x + m_rcFloater.left() - m_ptAnchor.x() - m_pLeadWnd->DstLeft()) / m_nZoom;
    const int py = (y + m_rcFloater.top() - m_ptAnchor.y() - m_pLeadWnd->DstTop()) / m_nZoom;
    CLeadBitmap bmp = *Lead().Bitmap();
    const CRgnBounds b = m_region.Bounds();
    m_leadWork = CLeadBitmap(m_floater.bitmap.Width(), m_floater.bitmap.Height(), bmp.Bits());
    // Saves the full rectangle under the new place and must run before the next call covers it.
    // The next lift of this selection puts it back, so repeated moves leave no trail.
    imaging::Combine(m_leadWork, 0, 0, m_leadWork.Width(), m_leadWork.Height(), bmp, b.left, b.top, COMBINE_COPY);
    // Only pixels inside the floater's region are written, so the corners around an ellipse keep
    // the image beneath.
    imaging::Combine(bmp, px, py, m_floater.bitmap.Width(), m_floater.bitmap.Height(), m_floater.bitmap, 0, 0,
                     COMBINE_COPY, &m_floater.region);
    (void)Lead().SetBitmap(&bmp);
    m_floater.Reset();
    CommitToDocument();
    // One command allows one move; the next needs ID_MOVE_SELECTION again.
    m_bMoveMode = false;
}

void CVxScreenView::SelectMouseDown(int button, int x, int y)
{
    if (button != CMyLeadWnd::BUTTON_LEFT || !Lead().HasBitmap())
        return;
    const int w = Lead().GetBitmapWidth(), h = Lead().GetBitmapHeight();
    // The region is in image pixels, so the mouse position is converted before the test.
    if (m_bMoveMode && HasSelection() && m_region.Contains(ImageX(x), ImageY(y))) {
        LiftSelection(x, y);
        // LiftSelection has just used the saved background, so it is cleared only now.
        // DropSelection will store a new one.
        m_leadWork = CLeadBitmap();
        m_pLeadWnd->viewport()->update();
        return;
    }
    switch (m_nSelectType) {
    case 1: m_marker.Begin(RGN_MARK_RECT, ImageX(x), ImageY(y)); break;
    case 2: m_marker.Begin(RGN_MARK_ELLIPSE, ImageX(x), ImageY(y)); break;
    case 4: m_marker.Begin(RGN_MARK_FREEHAND, ImageX(x), ImageY(y)); break;
    case 5:
        // Every pixel of exactly the clicked colour anywhere in the image.
        m_region = CLeadRegion(w, h);
        m_region.CombineColor(*Lead().Bitmap(), Lead().GetPixel(ImageX(x), ImageY(y)), RGN_COMBINE_SET);
        ShareRegion();
        break;
    default: break;
    }
    // A saved background belongs to the region that was moved. With a new marking it no longer
    // fits, and the next lift must fill with the background colour.
    m_leadWork = CLeadBitmap();
    m_pLeadWnd->viewport()->update();
}

void CVxScreenView::SelectMouseMove(int x, int y)
{
    if (m_bFloating && m_bMoveMode) {
        // Computed from the start rectangle and the anchor on each move, so no error builds up
        // over a long drag. The frame is not touched until the drop.
        m_floater.dstLeft = m_rcFloater.left() - m_ptAnchor.x() + x;
        m_floater.dstTop = m_rcFloater.top() - m_ptAnchor.y() + y;
        m_pLeadWnd->viewport()->update();
        return;
    }
    if (m_marker.IsMarking()) {
        m_marker.MoveTo(ImageX(x), ImageY(y));
        m_pLeadWnd->viewport()->update();
    }
}

void CVxScreenView::SelectMouseUp(int button, int x, int y)
{
    if (button != CMyLeadWnd::BUTTON_LEFT)
        return;
    // Without a marker the release either ends a move or, as after a same-colour pick, has nothing
    // to finish.
    if (!m_marker.IsMarking()) {
        if (m_bFloating && m_bMoveMode) {
            DropSelection(x, y);
            ApplyCursor(0, 0);
            m_pLeadWnd->viewport()->update();
        }
        return;
    }
    // The release point is added first, so the region reaches to where the button came up even if
    // no move event was sent for it.
    m_marker.MoveTo(ImageX(x), ImageY(y));
    m_region = m_marker.End(Lead().GetBitmapWidth(), Lead().GetBitmapHeight());
    ShareRegion();
    m_pLeadWnd->viewport()->update();
}

// The document keeps the marked region; the other views of the document take it.
void CVxScreenView::ShareRegion()
{
    if (!m_pDoc)
        return;
    m_pDoc->SetRegion(&m_region);
    // A region is built for one image size, so a view showing a frame of another size keeps its
    // own. The others are assigned directly rather than through ShareRegion, which keeps the views
    // from calling each other in turn.
    for (CVxScreenView* other : m_pDoc->Views())
        if (other != this && other->Lead().GetBitmapWidth() == m_region.ImageWidth() &&
            other->Lead().GetBitmapHeight() == m_region.ImageHeight()) {
            other->m_region = m_region;
            other->m_pLeadWnd->viewport()->update();
        }
}

void CVxScreenView::AdvanceOutline()
{
    if (m_region.IsEmpty())
        return;
    // Eight steps match the outline's dash pattern of 4 on and 4 off, so going from 7 back to 0
    // shows no jump. At 150 ms a step, one round takes 1.2 seconds.
    m_nOutlinePhase = (m_nOutlinePhase + 1) % 8;
    m_pLeadWnd->viewport()->update();
}

void CVxScreenView::OnEditSelectAll()
{
    if (!Lead().HasBitmap())
        return;
    // Starts from a fresh region of the present frame size, so nothing of a region made for
    // another size carries over.
    m_region = CLeadRegion(Lead().GetBitmapWidth(), Lead().GetBitmapHeight());
    m_region.CombineRect(0, 0, Lead().GetBitmapWidth(), Lead().GetBitmapHeight(), RGN_COMBINE_SET);
    m_pLeadWnd->viewport()->update();
}

void CVxScreenView::OnEditInverseSelection()
{
    if (!HasSelection())
        return;
    // Combining with the full frame by exclusive or swaps inside and outside. After Select All
    // this leaves nothing, and the empty result is handled as a release so that the tool and type
    // are reset too.
    m_region.CombineRect(0, 0, Lead().GetBitmapWidth(), Lead().GetBitmapHeight(), RGN_COMBINE_XOR);
    if (m_region.IsEmpty())
        OnEditReleaseSelection();
    m_pLeadWnd->viewport()->update();
}

void CVxScreenView::OnEditReleaseSelection()
{
    m_region = CLeadRegion();
    // Only a view still in the select tool gives up its tool and commits; with another tool
    // active, just the region and the type are cleared.
    if (m_nTool == TOOL_SELECT) {
        m_nTool = TOOL_NONE;
        CommitToDocument();
    }
    m_nSelectType = 0;
    ApplyCursor(0, 0);
    m_pLeadWnd->viewport()->update();
}

// Changes the shown frame but does not commit it. Cut and Clear commit afterwards, while
// LiftSelection leaves that to the drop. Without a frame or a selection it does nothing.
void CVxScreenView::ClearSelectionToBackground()
{
    const CLeadBitmap* shown = Lead().Bitmap();
    if (!shown || !HasSelection())
        return;
    CLeadBitmap bmp = *shown;
    const COLORREF back = BackColor();
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            if (m_region.Contains(x, y))
                bmp.SetPixel(x, y, back);
    (void)Lead().SetBitmap(&bmp);
}

// Takes the whole frame when nothing is selected. Only the piece's bitmap goes to the clipboard,
// not the region that shaped it.
void CVxScreenView::CopySelection()
{
    const CLeadBitmap* shown = Lead().Bitmap();
    if (!shown)
        return;
    CLeadFloater piece;
    piece.SetFrom(*shown, HasSelection() ? &m_region : nullptr);
    if (QClipboard* cb = QGuiApplication::clipboard())
        cb->setImage(screenselect::ToQImage(piece.bitmap));
}

void CVxScreenView::OnEditCut()
{
    if (!HasSelection())
        return;
    // The copy must come first, since the next call overwrites the same pixels.
    CopySelection();
    ClearSelectionToBackground();
    m_pLeadWnd->viewport()->update();
    CommitToDocument();
}

void CVxScreenView::OnEditClear()
{
    if (!HasSelection())
        return;
    ClearSelectionToBackground();
    m_pLeadWnd->viewport()->update();
    CommitToDocument();
}

bool CVxScreenView::TakeClipboardImage()
{
    // Outside bytes: sized before they are decoded, refused beyond the control's limits.
    const QImage img = ReadClipboardImage();
    if (img.isNull())
        return false;
    // Taken at 24 bits whatever the clipboard's depth.
    const QImage rgb = img.convertToFormat(QImage::Format_RGB888);
    CLeadBitmap bmp(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y)
        std::copy_n(rgb.constScanLine(y), size_t(rgb.width()) * 3, bmp.Row(y));
    // Written only after a successful read, so a clipboard without a usable image leaves
    // m_leadWork as it was.
    m_leadWork = std::move(bmp);
    return true;
}

void CVxScreenView::OnEditPaste()
{
    if (m_nAppType == 10)
        return;
    // An earlier floater has to be finished before the clipboard is read: its drop empties
    // m_leadWork, which would discard the new picture, and PlaceFloater takes its first phase only
    // while nothing floats.
    EndFloatingWork();
    if (!TakeClipboardImage())
        return;
    PlaceFloater(0, 0, 0);
    m_nTool = kFloatingTool;
    m_region = CLeadRegion();
    // Type 0 makes the later drop end with no tool, rather than going back to selecting.
    m_nSelectType = 0;
    ApplyCursor(0, 15);
}

// Called twice for one paste: m_bFloating tells the phases apart. The first call ignores the
// button and position, which is why OnEditPaste can pass zeros; the second needs the left button.
void CVxScreenView::PlaceFloater(int button, int x, int y)
{
    if (!m_bFloating) {
        // First phase: the pasted image floats at the image's top-left corner.
        m_floater.SetFrom(m_leadWork, nullptr);
        m_floater.dstLeft = m_pLeadWnd->DstLeft();
        m_floater.dstTop = m_pLeadWnd->DstTop();
        m_floater.dstWidth = m_floater.bitmap.Width() * m_nZoom;
        m_floater.dstHeight = m_floater.bitmap.Height() * m_nZoom;
        m_floater.visible = true;
        m_rcFloater = QRect(m_floater.dstLeft, m_floater.dstTop, m_floater.dstWidth, m_floater.dstHeight);
        m_bFloating = true;
        m_pLeadWnd->viewport()->update();
        return;
    }
    if (button != CMyLeadWnd::BUTTON_LEFT)
        return;
    // Second phase: drop it where the drag put it.
    m_bFloating = false;
    const int px = (x + m_rcFloater.left() - m_ptAnchor.x() - m_pLeadWnd->DstLeft()) / m_nZoom;
    const int py = (y + m_rcFloater.top() - m_ptAnchor.y() - m_pLeadWnd->DstTop()) / m_nZoom;
    bool failed = m_bFailCombine;
    // With no frame to receive it, the floater is discarded without a message.
    if (const CLeadBitmap* shown = Lead().Bitmap(); shown && !failed) {
        CLeadBitmap bmp = *shown;
        try {
            imaging::Combine(bmp, px, py, m_floater.bitmap.Width(), m_floater.bitmap.Height(), m_floater.bitmap, 0, 0,
                             COMBINE_COPY, &m_floater.region);
            (void)Lead().SetBitmap(&bmp);
        } catch (const CImagingException&) {
            failed = true;
        }
    }
    if (failed)
        VxMessageBox(screenselect::kPasteFailed, MB_OK, this);
    // Success and failure share this cleanup, so a failed paste does not stay afloat.
    m_floater.Reset();
    m_nTool = TOOL_NONE;
    m_leadWork = CLeadBitmap();
    CommitToDocument();
    ApplyCursor(0, 0);
    // A lifted selection ended through EndFloatingWork still has its type and returns to the
    // select tool. A paste set the type to 0 and stays at TOOL_NONE.
    if (m_nSelectType != 0)
        m_nTool = TOOL_SELECT;
    m_pLeadWnd->viewport()->update();
}

// Finishes whatever floats by acting out a left-button drop with no movement. Anchor and drop
// point are both the start rectangle's corner, so they cancel out: with that corner at 70, the
// image at 10 and zoom 2, the pixels land at column (70 - 10) / 2 = 30.
void CVxScreenView::EndFloatingWork()
{
    if (!m_bFloating)
        return;
    m_ptAnchor = m_rcFloater.topLeft();
    PlaceFloater(CMyLeadWnd::BUTTON_LEFT, m_ptAnchor.x(), m_ptAnchor.y());
}

// Remembers where the floater was gripped, so that it moves by the drag and does not jump its
// corner to the mouse.
void CVxScreenView::FloaterMouseDown(int x, int y) { m_ptAnchor = QPoint(x, y); }

void CVxScreenView::FloaterMouseMove(int button, int x, int y)
{
    if (button != CMyLeadWnd::BUTTON_LEFT || !m_bFloating)
        return;
    m_floater.dstLeft = m_rcFloater.left() - m_ptAnchor.x() + x;
    m_floater.dstTop = m_rcFloater.top() - m_ptAnchor.y() + y;
    m_pLeadWnd->viewport()->update();
}

// Paints the floater first and the region's outline over it, both in control coordinates.
void CVxScreenView::DrawSelection(QPainter& painter)
{
    const int dl = m_pLeadWnd->DstLeft(), dt = m_pLeadWnd->DstTop();
    if (m_floater.visible && !m_floater.IsEmpty()) {
        const QImage img = screenselect::ToQImage(m_floater.bitmap);
        painter.drawImage(QRect(m_floater.dstLeft, m_floater.dstTop, m_floater.dstWidth, m_floater.dstHeight), img);
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        // Qt draws a rectangle outline one pixel beyond the given width and height, so 1 is taken
        // off to keep the frame on the floater's last row and column.
        painter.drawRect(m_floater.dstLeft, m_floater.dstTop, m_floater.dstWidth - 1, m_floater.dstHeight - 1);
    }
    if (m_region.IsEmpty())
        return;
    // The outline: black and white dashes along the region's pixel borders.
    QPen dark(Qt::black, 1, Qt::CustomDashLine);
    dark.setDashPattern({4, 4});
    dark.setDashOffset(m_nOutlinePhase);
    QPen light(Qt::white, 1);
    for (const CRgnEdge& e : m_region.Outline()) {
        // Edges lie on pixel borders, so they scale directly: an edge at x 3 with zoom 4 and the
        // image at 10 is drawn at 22.
        const QLine line(dl + e.x0 * m_nZoom, dt + e.y0 * m_nZoom, dl + e.x1 * m_nZoom, dt + e.y1 * m_nZoom);
        // The solid white line goes down first and the black dashes over it, so white shows in the
        // gaps and the outline stands out on dark and light pixels alike.
        painter.setPen(light);
        painter.drawLine(line);
        painter.setPen(dark);
        painter.drawLine(line);
    }
}
