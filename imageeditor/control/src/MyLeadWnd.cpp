/*
 * Shows the current frame of a CMyLead, zoomed, in a scrolling viewport, and a small floating
 * window that outlines the visible part over the whole frame. The scroll bar values are the
 * display origin; both windows work out their geometry from them, the frame size and the zoom
 * percentage. A click in the small window sets the scroll bars, which repaints both. After the
 * bitmap changes, ForceRepaint or SetPaintZoom brings the scroll ranges up to date.
 */
#include "screencontrol/MyLeadWnd.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QResizeEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QScrollBar>

namespace {

// The part of the current frame within `part` (image pixels), every `step`-th pixel of it.
QImage LeadFrameImage(const CMyLead& lead, QRect part = {}, int step = 1)
{
    const CLeadBitmap* bmp = lead.Bitmap();
    if (!bmp || bmp->Width() <= 0 || bmp->Height() <= 0)
        return {};
    part = part.isNull() ? QRect(0, 0, bmp->Width(), bmp->Height()) : part.intersected(QRect(0, 0, bmp->Width(), bmp->Height()));
    if (part.isEmpty())
        return {};
    // Rounding up keeps the last partial step: 10 pixels at step 3 give 4 samples, at 0, 3, 6 and
    // 9, still inside the row.
    QImage image((part.width() + step - 1) / step, (part.height() + step - 1) / step, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uint8_t* src = bmp->Row(part.top() + y * step) + size_t(part.left()) * 3;
        for (int x = 0; x < image.width(); ++x, src += size_t(step) * 3)
            row[x] = qRgb(src[0], src[1], src[2]);
    }
    return image;
}

} // namespace

CMyLeadWnd::CMyLeadWnd(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("LeadControl"));
    setFrameShape(QFrame::NoFrame);
    viewport()->setMouseTracking(true);
    m_lead.SetEnableMethodErrors(false);
}

CMyLeadWnd::~CMyLeadWnd()
{
    // The pan window's Qt parent is the top-level window, so a child control deleted on its own
    // would leave it behind with a dangling m_owner.
    if (m_pPan) {
        m_onPan = nullptr;  // the owner is going: no more events
        delete m_pPan;
    }
}

void CMyLeadWnd::SetPaintZoom(int zoomPercent)
{
    m_nZoomPercent = zoomPercent > 0 ? zoomPercent : 100;
    ForceRepaint();
}

void CMyLeadWnd::ForceRepaint()
{
    // The ranges come first: narrowing one pulls the scroll value back into it, so the paint that
    // follows uses a valid origin.
    UpdateScrollRange();
    viewport()->update();
    if (m_pPan)
        m_pPan->update();
}

// The scroll bars clamp both values, so set the zoom before the origin. A changed value comes back
// through scrollContentsBy, which repaints.
void CMyLeadWnd::SetDisplayOrigin(int x, int y)
{
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
}

int CMyLeadWnd::DstLeft() const { return -horizontalScrollBar()->value(); }
int CMyLeadWnd::DstTop() const { return -verticalScrollBar()->value(); }
int CMyLeadWnd::DstWidth() const { return SrcWidth() * m_nZoomPercent / 100; }
int CMyLeadWnd::DstHeight() const { return SrcHeight() * m_nZoomPercent / 100; }

void CMyLeadWnd::UpdateScrollRange()
{
    // A scroll bar for each direction the image does not fit, the other bar's room counted
    // once that bar is needed.
    const QSize whole = contentsRect().size();
    const int barWidth = verticalScrollBar()->sizeHint().width();
    const int barHeight = horizontalScrollBar()->sizeHint().height();
    bool across = DstWidth() > whole.width();
    // With bars 16 thick, a 120 x 95 image in a 100 x 100 area needs the horizontal bar; that
    // leaves 84 rows, so it needs the vertical one too. The next line covers the opposite case,
    // and no third check is needed.
    const bool down = DstHeight() > whole.height() || (across && DstHeight() > whole.height() - barHeight);
    across = across || (down && DstWidth() > whole.width() - barWidth);
    const auto policy = [](bool on) { return on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff; };
    // The relayout can re-enter through resizeEvent. The policies are already set by then and
    // depend on the outer size, not the viewport, so the nested call skips this block.
    if (horizontalScrollBarPolicy() != policy(across) || verticalScrollBarPolicy() != policy(down)) {
        setHorizontalScrollBarPolicy(policy(across));
        setVerticalScrollBarPolicy(policy(down));
        // Lay the bars and the viewport out now, not at the next event.
        QResizeEvent relayout(size(), size());
        QCoreApplication::sendEvent(this, &relayout);
    }
    const QSize client = viewport()->size();
    horizontalScrollBar()->setRange(0, qMax(0, DstWidth() - client.width()));
    verticalScrollBar()->setRange(0, qMax(0, DstHeight() - client.height()));
    horizontalScrollBar()->setPageStep(client.width());
    verticalScrollBar()->setPageStep(client.height());
}

void CMyLeadWnd::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
}

void CMyLeadWnd::scrollContentsBy(int, int)
{
    viewport()->update();
    if (m_pPan)
        m_pPan->update();
}

void CMyLeadWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), QColor(128, 128, 128));
    // Only the image pixels under the viewport are converted: a large frame costs its
    // visible part.
    const int zoom = qMax(1, m_nZoomPercent / 100);
    const QRect shown = QRect(DstLeft(), DstTop(), DstWidth(), DstHeight()).intersected(viewport()->rect());
    if (!shown.isEmpty() && m_nZoomPercent % 100 == 0) {
        // Rounded outwards to include partly visible pixels. At zoom 3, with DstLeft -10 and a
        // viewport 50 wide, a wide image gives x0 = 3 and x1 = 20: 17 columns, drawn 51 wide from
        // -1.
        const int x0 = (shown.left() - DstLeft()) / zoom, y0 = (shown.top() - DstTop()) / zoom;
        const int x1 = (shown.right() + 1 - DstLeft() + zoom - 1) / zoom, y1 = (shown.bottom() + 1 - DstTop() + zoom - 1) / zoom;
        const QImage image = LeadFrameImage(m_lead, QRect(x0, y0, x1 - x0, y1 - y0));
        if (!image.isNull())
            painter.drawImage(QRect(DstLeft() + x0 * zoom, DstTop() + y0 * zoom, image.width() * zoom, image.height() * zoom), image);
    } else if (!shown.isEmpty()) {
        // At 150 percent, say, an image pixel has no whole screen size, so the full frame is
        // converted and the painter scales it.
        const QImage image = LeadFrameImage(m_lead);
        if (!image.isNull())
            painter.drawImage(QRect(DstLeft(), DstTop(), DstWidth(), DstHeight()), image);
    }
    // Called last so the handler draws over the image, and called even when there is no frame.
    if (m_onPainted)
        m_onPainted(painter);
}

QImage CMyLeadWnd::RenderedImage()
{
    UpdateScrollRange();
    return viewport()->grab().toImage();
}

void CMyLeadWnd::Fire(const MouseHandler& h, QMouseEvent* event, bool released)
{
    if (!h)
        return;
    // On release, buttons() no longer holds the button that went up, so button() supplies it;
    // otherwise all held buttons are combined.
    const Qt::MouseButtons buttons = released ? Qt::MouseButtons(event->button()) : event->buttons();
    int button = 0;
    if (buttons & Qt::LeftButton)
        button |= BUTTON_LEFT;
    if (buttons & Qt::RightButton)
        button |= BUTTON_RIGHT;
    if (buttons & Qt::MiddleButton)
        button |= BUTTON_MIDDLE;
    int shift = 0;
    if (event->modifiers() & Qt::ShiftModifier)
        shift |= SHIFT_SHIFT;
    if (event->modifiers() & Qt::ControlModifier)
        shift |= SHIFT_CTRL;
    if (event->modifiers() & Qt::AltModifier)
        shift |= SHIFT_ALT;
    // These are viewport coordinates; a handler that wants image pixels has to take out scroll and
    // zoom itself.
    const QPoint pos = event->position().toPoint();
    h(button, shift, pos.x(), pos.y());
}

void CMyLeadWnd::mousePressEvent(QMouseEvent* event) { Fire(m_onDown, event, false); }
void CMyLeadWnd::mouseMoveEvent(QMouseEvent* event) { Fire(m_onMove, event, false); }
void CMyLeadWnd::mouseReleaseEvent(QMouseEvent* event) { Fire(m_onUp, event, true); }

void CMyLeadWnd::FirePan(int code)
{
    if (m_onPan)
        m_onPan(code);
}

void CMyLeadWnd::SetPanWindowSize(int width, int height)
{
    // Created on first use and left hidden, so size, title and position can be set in any order
    // before showing.
    if (!m_pPan)
        m_pPan = new CPanWindow(this);
    m_pPan->resize(width, height);
}

void CMyLeadWnd::SetPanWindowTitle(const std::string& title)
{
    if (!m_pPan)
        m_pPan = new CPanWindow(this);
    m_pPan->setWindowTitle(QString::fromStdString(title));
}

void CMyLeadWnd::SetPanWindowPosition(int x, int y)
{
    if (!m_pPan)
        m_pPan = new CPanWindow(this);
    m_pPan->move(x, y);
}

void CMyLeadWnd::ShowPanWindow(bool show)
{
    if (!m_pPan) {
        if (!show)
            return;
        m_pPan = new CPanWindow(this);
    }
    m_pPan->setVisible(show);
}

bool CMyLeadWnd::IsPanWindowVisible() const { return m_pPan && m_pPan->isVisible(); }

// ---- pan window ----

CPanWindow::CPanWindow(CMyLeadWnd* owner)
    : QWidget(owner->window(), Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_owner(owner)
{
    setObjectName(QStringLiteral("PanWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    resize(150, 150);
}

QRect CPanWindow::ImageRect() const
{
    const int w = m_owner->SrcWidth(), h = m_owner->SrcHeight();
    if (w <= 0 || h <= 0)
        return {};
    // The whole image, scaled to fit and centred; never enlarged.
    const double scale = qMin(1.0, qMin(double(width()) / w, double(height()) / h));
    // A 200 x 100 image in a 150 x 150 window gets scale 0.75 and lands at (0, 37), 150 x 75. The
    // minimum of 1 keeps very thin images visible and ScrollTo's divisors above zero.
    const int sw = qMax(1, int(w * scale)), sh = qMax(1, int(h * scale));
    return QRect((width() - sw) / 2, (height() - sh) / 2, sw, sh);
}

QRect CPanWindow::ViewRect() const
{
    const QRect img = ImageRect();
    if (img.isEmpty() || m_owner->DstWidth() <= 0 || m_owner->DstHeight() <= 0)
        return {};
    const double sx = double(img.width()) / m_owner->DstWidth();
    const double sy = double(img.height()) / m_owner->DstHeight();
    const QSize client = m_owner->viewport()->size();
    // For a 200 x 100 image at 300 percent in a 150 x 150 window both factors are 0.25, so an 80 x
    // 80 viewport scrolled to (200, 100) is outlined at (50, 62), 20 x 20.
    QRect r(img.left() + int(-m_owner->DstLeft() * sx), img.top() + int(-m_owner->DstTop() * sy),
            int(qMin(client.width(), m_owner->DstWidth()) * sx), int(qMin(client.height(), m_owner->DstHeight()) * sy));
    return r.intersected(img);
}

void CPanWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    // A picture many times the window's size is sampled first: a large frame costs about
    // the window's pixels.
    const QRect target = ImageRect();
    // Half the reduction is left to the smooth scaling: 3000 x 2000 shown at 150 x 100 is a ratio
    // of 20, so step 10 samples 300 x 200.
    const int step = target.isEmpty() ? 1 : qMax(1, qMin(m_owner->SrcWidth() / target.width(), m_owner->SrcHeight() / target.height()) / 2);
    const QImage image = LeadFrameImage(m_owner->Lead(), {}, step);
    if (image.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(ImageRect(), image);
    p.setPen(QPen(QColor(0, 0, 255), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(ViewRect());
}

void CPanWindow::ScrollTo(const QPoint& pos)
{
    const QRect img = ImageRect();
    if (img.isEmpty())
        return;
    const double sx = double(m_owner->DstWidth()) / img.width();
    const double sy = double(m_owner->DstHeight()) / img.height();
    const QSize client = m_owner->viewport()->size();
    // The inverse of ViewRect, less half the viewport to centre the clicked point; near an edge
    // the scroll bars clamp the result.
    m_owner->SetDisplayOrigin(int((pos.x() - img.left()) * sx) - client.width() / 2,
                              int((pos.y() - img.top()) * sy) - client.height() / 2);
}

void CPanWindow::mousePressEvent(QMouseEvent* event) { ScrollTo(event->position().toPoint()); }
void CPanWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        ScrollTo(event->position().toPoint());
}

void CPanWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (isVisible())
        m_owner->FirePan(CMyLeadWnd::PAN_MOVED);
}

// Reached by the close button and by ShowPanWindow(false) alike, so both report PAN_GONE.
void CPanWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_owner->FirePan(CMyLeadWnd::PAN_GONE);
}
