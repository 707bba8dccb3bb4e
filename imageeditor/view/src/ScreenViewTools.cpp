// The view's drawing tools: tool commands, pen and fill options, and the mouse protocol of the
// line, rectangle, ellipse, pen, fill and pick-colour tools. Persistent drawing goes into the
// frame through QPainter on a copy of its pixels; rubber bands are screen-only shapes drawn by
// inversion over the control and never reach the image.

#include "screenview/VxScreenView.h"

#include "screenview/ColorOptionBar.h"
#include "screenview/IScreenViewFrame.h"
#include "screenview/ScreenProducers.h"
#include "screenview/ScreenCommands.h"
#include "screendoc/ScreenDocument.h"
#include "screendialogs/ScreenStrings.h"

#include "imaging/Region.h"
#include "ui/CmdUI.h"
#include "ui/CommandRouter.h"
#include "ui/MessageBox.h"

#include <QtGui/QCursor>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QPolygon>
#include <QtGui/QPainter>

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace screencmd;

namespace screentools {

inline constexpr const char* kValidPenSize = "Valid number is 1 ~ 20";  // 10041

// While this is empty, OnToolStamp goes to the stamp dialog. One chooser serves all views.
CVxScreenView::StampChooser g_stampChooser;

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The frame's pixels as a QImage and back.
QImage ToImage(const CLeadBitmap& bmp)
{
    // Row by row, since QImage rounds its scan lines up to four bytes while a row of pixels is
    // exactly three bytes per pixel.
    QImage img(bmp.Width(), bmp.Height(), QImage::Format_RGB888);
    for (int y = 0; y < bmp.Height(); ++y)
        std::copy_n(bmp.Row(y), size_t(bmp.Width()) * 3, img.scanLine(y));
    return img;
}

// Runs over the bitmap's size, so img must be at least that large; DrawPersistent passes the image
// it made from the same bitmap.
void FromImage(const QImage& img, CLeadBitmap& bmp)
{
    for (int y = 0; y < bmp.Height(); ++y)
        std::copy_n(img.constScanLine(y), size_t(bmp.Width()) * 3, bmp.Row(y));
}

// The tools' cursors, drawn here: 2061 a cross with an open centre, 2063 a paint bucket, 2067 a
// dropper. Hot spots: the cross's centre, the bucket's spout, the dropper's tip.
QCursor ToolCursor(int id)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // Draws a shape twice, 3 pixels wide in white and then 1 pixel wide in black. The white left
    // on both sides keeps the cursor visible on dark and light pictures; in the other order the
    // white would cover the black.
    auto outlined = [&p](const std::function<void()>& draw) {
        p.setPen(QPen(Qt::white, 3));
        draw();
        p.setPen(QPen(Qt::black, 1));
        draw();
    };
    switch (id) {
    case 2063:
        outlined([&p] {
            p.drawPolygon(QPolygon({QPoint(8, 14), QPoint(16, 6), QPoint(26, 16), QPoint(18, 24)}));
            p.drawLine(8, 14, 4, 22);
        });
        // Painting has to end before the cursor is made from the pixmap, as the painter would
        // otherwise still be active on it in the return statement.
        p.end();
        return QCursor(pm, 4, 22);
    case 2067:
        outlined([&p] {
            p.drawLine(2, 29, 18, 13);
            p.drawRect(18, 6, 8, 8);
        });
        p.end();
        return QCursor(pm, 2, 29);
    // Any other id gets the cross. Its arms stop at 12 and resume at 18, leaving the pixels around
    // the hot spot at 15, 15 uncovered.
    default:
        outlined([&p] {
            p.drawLine(15, 2, 15, 12);
            p.drawLine(15, 18, 15, 28);
            p.drawLine(2, 15, 12, 15);
            p.drawLine(18, 15, 28, 15);
        });
        p.end();
        return QCursor(pm, 15, 15);
    }
}

}  // namespace screentools

// Both values are recorded because the stamp and pick tools save them and restore the cursor from
// them later. A positive cursorId wins over pointer and is recorded as pointer 99, which is how
// restoring code recognises a drawn cursor.
void CVxScreenView::ApplyCursor(int cursorId, int pointer)
{
    m_nCursorId = cursorId;
    m_nPointer = cursorId > 0 ? 99 : pointer;
    QWidget* vp = m_pLeadWnd->viewport();
    if (cursorId > 0) {
        vp->setCursor(screentools::ToolCursor(cursorId));
        return;
    }
    // The control's pointer codes: 1 arrow, 3 I-beam, 15 move; 0 and others the default.
    switch (pointer) {
    case 1: vp->setCursor(Qt::ArrowCursor); break;
    case 3: vp->setCursor(Qt::IBeamCursor); break;
    case 15: vp->setCursor(Qt::SizeAllCursor); break;
    default: vp->unsetCursor(); break;
    }
}

// A slot holds no colour itself: reading and assigning both go to the document class's static
// functions, so every view sees the same two colours.
CVxScreenView::ColourSlot::operator COLORREF() const
{
    return m_bFore ? CScreenDocument::GetForeColor() : CScreenDocument::GetBackColor();
}

// Const because the assignment changes the document's colour and not the slot. This lets the pick
// tool write straight into whatever ForeColor() or BackColor() returns.
const CVxScreenView::ColourSlot& CVxScreenView::ColourSlot::operator=(COLORREF c) const
{
    if (m_bFore)
        CScreenDocument::SetForeColor(c);
    else
        CScreenDocument::SetBackColor(c);
    return *this;
}

void CVxScreenView::SetStampChooser(StampChooser choose) { screentools::g_stampChooser = std::move(choose); }

// Image 0 is a real one, the pen's, so -1 is what marks a tool without an image.
int CVxScreenView::DrawToolImage(int tool)
{
    switch (tool) {
    case TOOL_LINE: return 9;
    case TOOL_RECT: return 10;
    case TOOL_ELLIPSE: return 11;
    case TOOL_PEN: return 0;
    default: return -1;
    }
}

int CVxScreenView::SelectTypeImage(int type)
{
    switch (type) {
    case 1: return 5;
    case 2: return 7;
    case 4: return 8;
    case 5: return 9;
    default: return -1;
    }
}

// The buttons show the last used tools, not the current one, since a drawing button press starts
// m_nLastDrawTool again. A window that does not implement the frame interface is skipped.
void CVxScreenView::SyncToolButtons()
{
    if (auto* frame = dynamic_cast<IScreenViewFrame*>(window())) {
        frame->SetButtonImage(ID_DRAW_TOOL, DrawToolImage(m_nLastDrawTool));
        frame->SetButtonImage(ID_SELECT_TOOL, SelectTypeImage(m_nLastSelectType));
    }
}

// Floating work is ended before the stamp is asked for, so it is ended even if the choice is then
// cancelled. A cancelled choice or a stamp without area keeps the current tool and the previous
// stamp.
void CVxScreenView::OnToolStamp()
{
    if (m_nAppType == 10)
        return;
    EndFloatingWork();
    CLeadBitmap stamp;
    CLeadRegion shape;
    // Tests install a chooser; the program asks the stamp selection dialog, which keeps the last
    // stamp that loaded.
    bool chosen = false;
    if (screentools::g_stampChooser) {
        chosen = screentools::g_stampChooser(stamp, shape);
    } else if (screenproducers::OnToolStamp(this)) {
        stamp = screenproducers::CurrentStamp();
        shape = screenproducers::CurrentStampShape();
        chosen = true;
    }
    if (!chosen || stamp.Width() <= 0 || stamp.Height() <= 0)
        return;
    m_stampImage = std::move(stamp);
    m_stampShape = std::move(shape);
    if (m_nTool != TOOL_STAMP) {  // a new stamp while stamping keeps the tool to go back to
        m_nSavedTool = m_nTool;
        m_nSavedPointer = m_nPointer;
        m_nSavedCursor = m_nCursorId;
    }
    m_nTool = TOOL_STAMP;
    ApplyCursor(0, 1);
    m_pLeadWnd->viewport()->update();
}

// Brings back the tool that was active before stamping and removes the stamp's outline. A saved
// pointer of 99 means the earlier cursor was a drawn one, so it is restored by its id.
void CVxScreenView::EndStamp()
{
    m_nTool = m_nSavedTool;
    m_feedback.clear();
    if (m_nSavedPointer == 99)
        ApplyCursor(m_nSavedCursor);
    else
        ApplyCursor(0, m_nSavedPointer);
}

// Works on a copy of the frame and commits at once, so each click is a change of its own.
void CVxScreenView::StampAt(int x, int y)
{
    const CLeadBitmap* shown = Lead().Bitmap();
    if (!shown)
        return;
    CLeadBitmap bmp = *shown;
    // Centred on the image pixel under the point; the shape's pixels replace the image's.
    const int left = int(ImageX(x) - m_stampImage.Width() * 0.5);
    // A stamp 10 pixels high placed at image row 40 starts at row 35.
    const int top = int(ImageY(y) - m_stampImage.Height() * 0.5);
    // The shape is used as a mask only if its size equals the stamp's; otherwise the whole
    // rectangle is copied.
    const bool shaped = m_stampShape.ImageWidth() == m_stampImage.Width() &&
                        m_stampShape.ImageHeight() == m_stampImage.Height();
    imaging::Combine(bmp, left, top, bmp.Width(), bmp.Height(), m_stampImage, 0, 0, COMBINE_COPY,
                     shaped ? &m_stampShape : nullptr);
    (void)Lead().SetBitmap(&bmp);
    CommitToDocument();
}

// Connects the tool commands, their check marks and the control's mouse events to this view. The
// two pick-colour ids lead to the same tool and handler.
void CVxScreenView::RegisterToolCommands()
{
    CCommandRouter& r = *m_pRouter;
    const struct {
        unsigned id;
        int tool;
        void (CVxScreenView::*handler)();
    } tools[] = {
        {ID_TOOL_LINE, TOOL_LINE, &CVxScreenView::OnToolLine},
        {ID_TOOL_RECT, TOOL_RECT, &CVxScreenView::OnToolRectangle},
        {ID_TOOL_ELLIPSE, TOOL_ELLIPSE, &CVxScreenView::OnToolEllipse},
        {ID_TOOL_PEN, TOOL_PEN, &CVxScreenView::OnToolPen},
        {ID_FILL_WITH, TOOL_FILL, &CVxScreenView::OnToolFill},
        {ID_PICK_COLOR, TOOL_PICK, &CVxScreenView::OnToolPickColor},
        {ID_PICK_COLOUR, TOOL_PICK, &CVxScreenView::OnToolPickColor},
        {ID_TOOL_TEXT, TOOL_TEXT, &CVxScreenView::OnToolText},
        {ID_TOOL_STAMP, TOOL_STAMP, &CVxScreenView::OnToolStamp},
    };
    for (const auto& t : tools) {
        // Handler and tool number are captured by value, because the table is local and gone by
        // the time a command runs.
        OnViewCommand(t.id, [this, h = t.handler] { (this->*h)(); });
        r.OnUpdate(t.id, [this, tool = t.tool](CMyCmdUI& ui) { ui.SetCheck(m_nTool == tool ? 1 : 0); });
    }
    m_pLeadWnd->SetMouseDownHandler([this](int b, int s, int x, int y) { OnMouseDown(b, s, x, y); });
    m_pLeadWnd->SetMouseMoveHandler([this](int b, int s, int x, int y) { OnMouseMove(b, s, x, y); });
    m_pLeadWnd->SetMouseUpHandler([this](int b, int s, int x, int y) { OnMouseUp(b, s, x, y); });
    OnViewCommand(ID_DRAW_TOOL, [this] { OnSelectDrawingTool(); });
    r.OnUpdate(ID_DRAW_TOOL, [this](CMyCmdUI& ui) {
        // A range test: it relies on the drawing tools' numbers lying between TOOL_LINE and
        // TOOL_PEN.
        ui.SetCheck(m_nTool >= TOOL_LINE && m_nTool <= TOOL_PEN ? 1 : 0);
        if (auto* frame = dynamic_cast<IScreenViewFrame*>(window()))
            frame->EnableFill(m_nTool == TOOL_RECT || m_nTool == TOOL_ELLIPSE);
    });
}

// Common path of the four drawing tools. Floating work ends while the old tool is still current,
// and the choice is also kept in m_nLastDrawTool, so the drawing button can return to it after a
// selection, text or stamp.
void CVxScreenView::SelectDrawTool(int tool)
{
    EndFloatingWork();
    m_nTool = tool;
    m_nLastDrawTool = tool;
    SyncToolButtons();
    ApplyCursor(CURSOR_DRAW);
    m_pLeadWnd->viewport()->update();
}

void CVxScreenView::OnToolLine() { SelectDrawTool(TOOL_LINE); }
void CVxScreenView::OnToolRectangle() { SelectDrawTool(TOOL_RECT); }
void CVxScreenView::OnToolEllipse() { SelectDrawTool(TOOL_ELLIPSE); }

// In application type 10 the pen cannot be selected; the check comes before SelectDrawTool so that
// nothing is ended or changed.
void CVxScreenView::OnToolPen()
{
    if (m_nAppType == 10)
        return;
    SelectDrawTool(TOOL_PEN);
}

void CVxScreenView::OnToolFill()
{
    EndFloatingWork();
    m_nTool = TOOL_FILL;
    ApplyCursor(CURSOR_FILL);
    m_pLeadWnd->viewport()->update();
}

// Picking is a detour: the tool and cursor saved here come back in OnMouseUp as soon as the button
// is released.
void CVxScreenView::OnToolPickColor()
{
    EndFloatingWork();
    m_nSavedTool = m_nTool;
    m_nSavedPointer = m_nPointer;
    m_nSavedCursor = m_nCursorId;
    m_nTool = TOOL_PICK;
    ApplyCursor(CURSOR_PICK);
    m_pLeadWnd->viewport()->update();
}

// Starts the last drawing tool again, with the pen for any value that is not line, rectangle or
// ellipse.
void CVxScreenView::OnSelectDrawingTool()
{
    switch (m_nLastDrawTool) {
    case TOOL_LINE: OnToolLine(); break;
    case TOOL_RECT: OnToolRectangle(); break;
    case TOOL_ELLIPSE: OnToolEllipse(); break;
    default: OnToolPen(); break;
    }
}

// Returns the size really stored, so the caller can show it: 25 is answered with the message and
// becomes 20, -3 becomes 1.
int CVxScreenView::OnPenSizeChange(int value)
{
    if (value < 0 || value > 20) {
        VxMessageBox(screentools::kValidPenSize, MB_OK, this);
        value = value > 20 ? 20 : 1;
    }
    SharedSettings().PenSize = value;
    StoreSettings();
    return value;
}

// Stored as exactly 1 or 0, because OnMouseUp fills a shape only when the value equals 1.
void CVxScreenView::OnFillCheck(bool ticked)
{
    SharedSettings().SolidBrush = ticked ? 1 : 0;
    StoreSettings();
}

// Turns a control column into an image column. With DstLeft 8 and zoom 4, x from 20 to 23 all give
// 3. The zoom must not be 0, and the result is not limited to the picture's width.
int CVxScreenView::ImageX(int x) const { return (x - m_pLeadWnd->DstLeft()) / m_nZoom; }
int CVxScreenView::ImageY(int y) const { return (y - m_pLeadWnd->DstTop()) / m_nZoom; }

// Call this after the new pixels are in the control, since the document takes its frame from
// there. Without a document it does nothing.
void CVxScreenView::CommitToDocument()
{
    if (!m_pDoc)
        return;
    m_pDoc->CommitFrame(Lead());
    // Every committed change reaches the pan window and the document's other views.
    m_pLeadWnd->ForceRepaint();
    // Walks a copy of the view list, so a change to the list during an update cannot upset the
    // loop. This view is left out because it already shows the new frame.
    for (CVxScreenView* other : std::vector<CVxScreenView*>(m_pDoc->Views()))
        if (other != this)
            other->OnUpdate(CVxScreenDoc::HINT_CONTENT_CHANGED);
}

// Takes control coordinates and converts them to image pixels itself. It changes the control's
// frame but does not commit, so a caller can draw several pieces and pass them on as one change.
// penWidth arrives multiplied by the zoom and is divided here.
void CVxScreenView::DrawPersistent(int tool, int x1, int y1, int x2, int y2, COLORREF pen, bool fill,
                                   COLORREF fillColour, int penWidth)
{
    const CLeadBitmap* shown = Lead().Bitmap();
    if (!shown)
        return;
    CLeadBitmap bmp = *shown;
    QImage img = screentools::ToImage(bmp);
    {
        QPainter p(&img);
        QPen qpen(screentools::ToQColor(pen));
        // The pen is zoom x size control pixels wide: size image pixels.
        qpen.setWidth(std::max(0, penWidth / std::max(1, m_nZoom)));
        // The round cap is what turns a line of zero length into a dot, as DrawPenDot needs; the
        // mitred join keeps the corners of rectangles sharp.
        qpen.setCapStyle(Qt::RoundCap);
        qpen.setJoinStyle(Qt::MiterJoin);
        p.setPen(qpen);
        p.setBrush(fill ? QBrush(screentools::ToQColor(fillColour)) : Qt::NoBrush);
        const QPoint a(ImageX(x1), ImageY(y1)), b(ImageX(x2), ImageY(y2));
        // Outline from corner a to corner b, both included; a box without area is a line.
        const int l = std::min(a.x(), b.x()), t = std::min(a.y(), b.y());
        // These are distances, not pixel counts. Qt's outline reaches one pixel past the
        // rectangle's width, so corners at columns 3 and 7 give w = 4 and an outline covering 3 to
        // 7.
        const int w = std::abs(b.x() - a.x()), hgt = std::abs(b.y() - a.y());
        if (tool == TOOL_LINE || w == 0 || hgt == 0)
            p.drawLine(tool == TOOL_LINE ? a : QPoint(l, t), tool == TOOL_LINE ? b : QPoint(l + w, t + hgt));
        else if (tool == TOOL_RECT)
            p.drawRect(QRect(l, t, w, hgt));
        else
            p.drawEllipse(QRect(l, t, w, hgt));
    }
    // The painter's block has ended here, so its drawing is complete when the pixels are read.
    screentools::FromImage(img, bmp);
    (void)Lead().SetBitmap(&bmp);
}

// Size 1 sets a single pixel directly and avoids copying the whole frame. The right button draws
// in the background colour, the others in the foreground colour. Nothing is committed here.
void CVxScreenView::DrawPenDot(int button, int x, int y)
{
    const COLORREF colour = button == CMyLeadWnd::BUTTON_RIGHT ? BackColor() : ForeColor();
    const int size = SharedSettings().PenSize;
    if (size == 1) {
        (void)Lead().SetPixel(ImageX(x), ImageY(y), colour);
        return;
    }
    // Start and end are the same point, so the round cap alone makes the dot.
    DrawPersistent(TOOL_LINE, x, y, x, y, colour, false, 0, int(int16_t(m_nZoom * size)));
}

void CVxScreenView::DrawPenSegment(int button, int x1, int y1, int x2, int y2)
{
    const COLORREF colour = button == CMyLeadWnd::BUTTON_RIGHT ? BackColor() : ForeColor();
    DrawPersistent(TOOL_LINE, x1, y1, x2, y2, colour, false, 0, int(int16_t(m_nZoom * SharedSettings().PenSize)));
}

// Drawing the same shape again erases it (inversion), so a shape shown twice is gone.
void CVxScreenView::ToggleFeedback(const Feedback& f)
{
    // The search needs an equal record, so a caller removes a shape by passing exactly the values
    // it was added with.
    const auto it = std::find(m_feedback.begin(), m_feedback.end(), f);
    if (it != m_feedback.end())
        m_feedback.erase(it);
    else
        m_feedback.push_back(f);
    m_pLeadWnd->viewport()->update();
}

// Repaints the whole list of current shapes each time; adding and removing happens in the list and
// not on the screen.
void CVxScreenView::DrawFeedback(QPainter& painter)
{
    if (m_feedback.empty())
        return;
    painter.save();
    // Exclusive-or with white flips every colour bit, for example 0x20 becomes 0xDF, so the band
    // stands out on most colours.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::NoBrush);
    for (const Feedback& f : m_feedback) {
        // Normalised so that a drag up or to the left still gives a proper box. The line uses the
        // raw end points, as sorting them could mirror its slope.
        const QRect box = QRect(QPoint(f.x1, f.y1), QPoint(f.x2, f.y2)).normalized();
        if (f.tool == TOOL_LINE)
            painter.drawLine(f.x1, f.y1, f.x2, f.y2);
        else if (f.tool == TOOL_RECT)
            painter.drawRect(box);
        else
            painter.drawEllipse(box);
    }
    painter.restore();
}

// Starts the current tool's action. Fill, stamp and text do their work on the press, while line,
// rectangle and ellipse just record the start and draw on release.
void CVxScreenView::OnMouseDown(int button, int shift, int x, int y)
{
    m_bButtonDown = true;
    // Equal start and last points tell OnMouseMove that no move has been handled yet.
    m_ptStart = m_ptLast = QPoint(x, y);
    switch (m_nTool) {
    case TOOL_PEN:
        // The stroke's pixels go into the control's frame from here on, but the document gets them
        // in one commit when the button is released.
        DrawPenDot(button, x, y);
        SetBusy(true);
        m_pLeadWnd->viewport()->update();
        break;
    case TOOL_FILL: {
        const CLeadBitmap* shown = Lead().Bitmap();
        if (!shown)
            break;
        CLeadBitmap bmp = *shown;
        // Left fills with the foreground colour and any other button with the background colour.
        // For the pen it is the right button alone that selects the background.
        const COLORREF colour = button == CMyLeadWnd::BUTTON_LEFT ? ForeColor() : BackColor();
        imaging::FloodFill(bmp, ImageX(x), ImageY(y), colour);
        (void)Lead().SetBitmap(&bmp);
        CommitToDocument();
        m_pLeadWnd->viewport()->update();
        break;
    }
    // Samples on the press and again on moves while the button is held. The colour goes to the
    // foreground for the left button and to the background for any other.
    case TOOL_PICK:
        (button == CMyLeadWnd::BUTTON_LEFT ? ForeColor() : BackColor()) = Lead().GetPixel(ImageX(x), ImageY(y));
        break;
    case TOOL_SELECT:
        SelectMouseDown(button, x, y);
        break;
    case TOOL_STAMP:
        if (button == CMyLeadWnd::BUTTON_RIGHT) {
            EndStamp();
            m_bSwallowRelease = true;
        } else {
            StampAt(x, y);
            // The stamp is complete on the press. Its outline keeps following the pointer, since
            // OnMouseMove lets the stamp tool through without a held button.
            m_bButtonDown = false;
        }
        m_pLeadWnd->viewport()->update();
        break;
    case kFloatingTool:
        FloaterMouseDown(x, y);
        break;
    case TOOL_TEXT: {
        m_ptAnchor = QPoint(x, y);
        // Text is not dragged: the preview follows the pointer because a text is pending, not
        // because a button is down.
        m_bButtonDown = false;
        // First click: the dialog; with a pending text the left click places it, any other
        // button drops it.
        if (!m_bTextPending) {
            if (EditTextSettings() == 1) {
                m_bTextPending = true;
                SetBusy(true);
            }
            break;
        }
        // Half a zoomed pixel moves the point towards the pixel's centre. At zoom 4 a click at
        // (100, 50) places the text at (102, 43), as 50 - 9 + 2 = 43.
        const int h = m_nZoom / 2;
        if (button == CMyLeadWnd::BUTTON_LEFT)
            RenderText(1, shift, m_ptStart.x() + h, m_ptStart.y() - 9 + h);
        m_bTextPending = false;
        m_textPreview.reset();
        SetBusy(false);
        m_pLeadWnd->viewport()->update();
        break;
    }
    default:
        break;
    }
}

// Filters out moves that change nothing, then lets the current tool follow the pointer. m_ptLast
// and m_ptHover have separate uses: the first identifies the band now shown, the second is where
// the pen's next segment starts.
void CVxScreenView::OnMouseMove(int button, int shift, int x, int y)
{
    const QPoint pt(x, y);
    if (pt == m_ptHover)
        return;
    // The tool was changed while a text was waiting; the text is given up on the first move after
    // that.
    if (m_nTool != TOOL_TEXT && m_bTextPending) {
        m_bTextPending = false;
        m_textPreview.reset();
        SetBusy(false);
    }
    // With no button held, only the stamp outline and a pending text follow the pointer. Other
    // tools just note the position.
    if (!m_bButtonDown && m_nTool != TOOL_STAMP && !m_bTextPending) {
        m_ptHover = pt;
        return;
    }
    // Moving back onto the start point is ignored, and m_ptLast stays as it was, so the band drawn
    // for it can still be found and removed by the next move.
    if (pt == m_ptLast || pt == m_ptStart)
        return;
    const QPoint prev = m_ptLast;
    m_ptLast = pt;
    const int h = m_nZoom / 2;
    switch (m_nTool) {
    case TOOL_LINE:
    case TOOL_RECT:
    case TOOL_ELLIPSE:
        // Removes the previous band before adding the new one. Press at (10, 10), move to (20,
        // 15), then to (30, 18): the first move adds the band to (20, 15), the second takes it out
        // and adds the one to (30, 18). On the first move there is nothing to remove.
        if (prev != m_ptStart)
            ToggleFeedback({m_nTool, m_ptStart.x(), m_ptStart.y(), prev.x(), prev.y()});
        ToggleFeedback({m_nTool, m_ptStart.x(), m_ptStart.y(), x, y});
        break;
    case TOOL_PEN:
        // The first move of a stroke draws nothing.
        if (prev == m_ptStart)
            break;
        DrawPenDot(button, x, y);
        // m_ptHover still holds the previous move's point here, so the segment joins that point to
        // the present one.
        DrawPenSegment(button, m_ptHover.x() - h, m_ptHover.y() - h, x - h, y - h);
        m_pLeadWnd->viewport()->update();
        break;
    case TOOL_PICK:
        (button == CMyLeadWnd::BUTTON_LEFT ? ForeColor() : BackColor()) = Lead().GetPixel(ImageX(x), ImageY(y));
        break;
    case TOOL_STAMP: {
        // The stamp's outline centred on the cursor, replacing the previous one.
        const int w = m_stampImage.Width() * m_nZoom, hgt = m_stampImage.Height() * m_nZoom;
        const int left = int(x - w * 0.5), top = int(y - hgt * 0.5);
        // The list is replaced, not toggled, as the stamp shows a single outline. It is measured
        // in control pixels: a stamp 20 wide at zoom 2 is 40 wide, so with the pointer at x 100 it
        // spans 80 to 120.
        m_feedback.assign(1, Feedback{TOOL_RECT, left, top, left + w, top + hgt});
        m_pLeadWnd->viewport()->update();
        break;
    }
    case TOOL_SELECT:
        SelectMouseMove(x, y);
        break;
    case kFloatingTool:
        FloaterMouseMove(button, x, y);
        break;
    case TOOL_TEXT:
        // Raised by the same 9 control pixels that the placing click applies.
        PreviewText(button, shift, x, y - 9);
        break;
    default:
        break;
    }
    // Updated last, because the pen branch above needs the old value.
    m_ptHover = pt;
}

// Finishes what the press began: draws the final shape or ends the stroke, then commits. The
// button flag is cleared even when the release is swallowed.
void CVxScreenView::OnMouseUp(int button, int shift, int x, int y)
{
    m_bButtonDown = false;
    if (m_bSwallowRelease) {
        // The right press ended the stamp: the restored tool must not act on this release.
        m_bSwallowRelease = false;
        m_pLeadWnd->viewport()->update();
        return;
    }
    // The middle button keeps the pen colour of the previous operation.
    if (button == CMyLeadWnd::BUTTON_LEFT || button == CMyLeadWnd::BUTTON_RIGHT)
        m_nPenColourButton = button;
    const COLORREF pen = m_nPenColourButton == CMyLeadWnd::BUTTON_RIGHT ? BackColor() : ForeColor();
    const bool solid = SharedSettings().SolidBrush == 1;
    // In control pixels: zoom 3 and size 5 give 15, which DrawPersistent divides back to 5 image
    // pixels.
    const int width = int(int16_t(m_nZoom * SharedSettings().PenSize));
    m_ptLast = QPoint(x, y);
    const int h = m_nZoom / 2;
    // The rubber bands go before the final shape is drawn, so none stays on the screen over it.
    m_feedback.clear();
    switch (m_nTool) {
    case TOOL_LINE:
        // The line and its end dot are both drawn before the single commit, so the document
        // receives them as one change.
        DrawPersistent(TOOL_LINE, m_ptStart.x() - h, m_ptStart.y() - h, x - h, y - h, pen, false, 0, width);
        DrawPenDot(button, x, y);
        CommitToDocument();
        break;
    case TOOL_RECT:
    case TOOL_ELLIPSE: {
        // The top left corner moves back by half a zoomed pixel and the size grows by the same
        // amount, leaving the far edge in place. At zoom 4, a drag from x 40 to 80 gives left 38
        // and width 42, which ends at 80.
        const int left = std::min(m_ptStart.x(), x) - h, top = std::min(m_ptStart.y(), y) - h;
        const int w = std::abs(x - m_ptStart.x()) + h, hh = std::abs(y - m_ptStart.y()) + h;
        DrawPersistent(m_nTool, left, top, left + w, top + hh, pen, solid, BackColor(), width);
        CommitToDocument();
        break;
    }
    case TOOL_PEN:
        // The stroke is already in the frame; the release only clears the busy state and commits
        // it.
        SetBusy(false);
        CommitToDocument();
        break;
    case TOOL_PICK:
        m_nTool = m_nSavedTool;
        // A saved pointer of 99 passes the drawn cursor's id, which then takes precedence;
        // otherwise id 0 lets the saved pointer code apply.
        ApplyCursor(m_nSavedPointer == 99 ? m_nSavedCursor : 0, m_nSavedPointer);
        break;
    case TOOL_SELECT:
        SelectMouseUp(button, x, y);
        break;
    case kFloatingTool:
        PlaceFloater(button, x, y);
        break;
    default:
        break;
    }
    m_pLeadWnd->viewport()->update();
}
