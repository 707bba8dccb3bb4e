/*
 * Shows the editor's current track as a horizontally scrolling score and turns mouse input into
 * selections. Relayout rebuilds positions and chords, then ShowCursor and SetScrollRange settle
 * the first visible column, the caret and the scroll bar; paintEvent hands the result to
 * CScoreRenderer. m_nFirstColumn links the parts: hit testing adds its pixel offset, while caret
 * placement and painting subtract it. While a drag runs, a timer repeats the last mouse move near
 * an edge so that scrolling goes on. Relayout has to run after the track or song changes, as
 * painting uses the stored layout.
 */
#include "ringtone/ScoreView.h"

#include "core/Profile.h"
#include "ringtone/ScoreGlyphs.h"
#include "ringtone/ScoreRenderer.h"
#include "ringtone/ScoreServices.h"
#include "ui/Message.h"
#include "ui/SettingsSave.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyleOptionSlider>

#include <algorithm>

namespace {
const char kSection[] = "ScoreView";

// Fusion draws the thumb lighter than the trough, so on the white score the grey trough beside
// a light thumb reads as the thumb itself and the bar seems to run backwards. This style draws
// the thumb as a solid dark bar over the trough.
class CScoreScrollStyle final : public QProxyStyle {
public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        // With an empty range there is no thumb to move, so the base drawing is left as it is.
        if (control != CC_ScrollBar || !bar || bar->maximum <= bar->minimum)
            return;
        const QRect thumb = subControlRect(control, option, SC_ScrollBarSlider, widget).adjusted(1, 2, -1, -2);
        const bool active = bar->activeSubControls & SC_ScrollBarSlider;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(option->palette.color(active ? QPalette::Shadow : QPalette::Dark));
        painter->drawRoundedRect(QRectF(thumb), 3, 3);
        painter->restore();
    }
};

const char kShowChords[] = "ShowCodeName";
constexpr int kColumn = CScoreLayout::kColumn;
}  // namespace

// editor must not be null, as it is used at once; phone, palette and profile may be. The layout
// takes its sizes from the glyph cells, so positions and drawing agree, and Relayout fills in its
// entries.
CScoreView::CScoreView(CScoreEditor* editor, const IScorePhone* phone, const QPalette* palette, CProfile* profile,
                       QWidget* parent)
    : QWidget(parent), m_pEditor(editor), m_pPhone(phone), m_pAnalysis(&CNoChordAnalysis::Instance()),
      m_pProfile(profile)
{
    const CScoreGlyphs& g = CScoreGlyphs::Shared();
    m_layout = CScoreLayout(g.CellWidth(CScoreGlyphs::Note), g.CellWidth(CScoreGlyphs::BarLine),
                            g.CellHeight(CScoreGlyphs::StaffStart));
    if (palette)
        setPalette(*palette);
    setFocusPolicy(Qt::StrongFocus);
    // Qt then skips clearing the background, which relies on the renderer filling the whole clip
    // with white.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_pScrollBar = new QScrollBar(Qt::Horizontal, this);
    m_pScrollBar->setSingleStep(1);
    m_pScrollStyle = std::make_unique<CScoreScrollStyle>();
    m_pScrollBar->setStyle(m_pScrollStyle.get());
    m_pScrollBar->hide();
    // actionTriggered comes before the bar takes its new value, so OnScrollAction can still
    // replace it.
    connect(m_pScrollBar, &QScrollBar::actionTriggered, this, [this](int action) { OnScrollAction(action); });
    if (m_pProfile)
        m_bShowChords = m_pProfile->GetProfileInt(kSection, kShowChords, 1) != 0;
    m_pAnalysis->ComputeChords(m_pEditor->Song(), m_chords);
}

CScoreView::~CScoreView()
{
    // The editor may already be gone here: touch only the view's own state.
    VxKillTimer(this, kScrollTimer);
    if (m_pProfile)
        (void)m_pProfile->WriteProfileInt(kSection, kShowChords, m_bShowChords ? 1 : 0);
}

void CScoreView::SetPhone(const IScorePhone* phone)
{
    m_pPhone = phone;
    update();
}

// Null falls back to CNoChordAnalysis, so m_pAnalysis is never null. m_chords keeps its old
// content until the next Relayout.
void CScoreView::SetChordAnalysis(const IChordAnalysis* analysis)
{
    m_pAnalysis = analysis ? analysis : &CNoChordAnalysis::Instance();
}

void CScoreView::SetShowChordNames(bool show)
{
    m_bShowChords = show;
    // On disk at once, as the view's end writes it.
    if (m_pProfile) {
        (void)m_pProfile->WriteProfileInt(kSection, kShowChords, m_bShowChords ? 1 : 0);
        VxSaveSettings(this);
    }
    update();
}

QRect CScoreView::ClientRect() const
{
    QRect r = rect();
    // isVisibleTo also holds while the view itself is not yet shown, so sizes computed before that
    // already allow for the bar.
    if (m_pScrollBar->isVisibleTo(this))
        r.setBottom(m_pScrollBar->geometry().top() - 1);
    return r;
}

int CScoreView::PageColumns() const
{
    return ClientRect().width() / kColumn;
}

int CScoreView::MaxFirstColumn() const
{
    // The first column that puts the last one at the page's right end: MaxColumn 99 with 30
    // columns gives 70, showing 70 to 99.
    return std::max(0, m_layout.MaxColumn() - PageColumns() + 1);
}

int CScoreView::HitTest(const QPoint& pt) const
{
    return m_layout.HitTest(pt.x() + kColumn * m_nFirstColumn);
}

void CScoreView::Relayout()
{
    m_layout.Build(m_pEditor->GetCurTrackPtr());
    m_pAnalysis->ComputeChords(m_pEditor->Song(), m_chords);
    const CTrack* track = m_pEditor->GetCurTrackPtr();
    // Twice, since showing or hiding the scroll bar changes the client area.
    for (int pass = 0; pass < 2; ++pass) {
        ShowCursor(track ? track->m_nCursor : 0, false);
        SetScrollRange();
    }
    update();
}

void CScoreView::SetScrollRange()
{
    // The bar shows while the staff is wider than one page of columns.
    const bool needed = m_layout.MaxColumn() + 1 > PageColumns();
    if (needed != m_pScrollBar->isVisibleTo(this)) {
        m_pScrollBar->setVisible(needed);
        PlaceScrollBar();
    }
    const QSignalBlocker block(m_pScrollBar);
    m_pScrollBar->setRange(0, MaxFirstColumn());
    m_pScrollBar->setPageStep(std::max(1, PageColumns()));
    m_pScrollBar->setValue(m_nFirstColumn);
}

void CScoreView::PlaceScrollBar()
{
    const int h = m_pScrollBar->sizeHint().height();
    m_pScrollBar->setGeometry(0, height() - h, width(), h);
}

bool CScoreView::ShowCursor(int position, bool repaint)
{
    // Position Count() is valid and means behind the last note, where CursorSpan gives the staff's
    // end and width 0.
    position = std::clamp(position, 0, m_layout.Count());
    const int first = m_layout.ColumnShowing(position, m_nFirstColumn, PageColumns());
    const bool changed = first != m_nFirstColumn;
    // Scroll first: the caret's x below is computed from the new m_nFirstColumn.
    ScrollTo(first);
    int x = 0;
    int width = 0;
    m_layout.CursorSpan(position, x, width);
    PlaceCaret(x - CScoreGlyphs::Shared().CellWidth(CScoreGlyphs::Caret) / 2 - kColumn * m_nFirstColumn);
    if (repaint)
        update();
    return changed;
}

// Leaves the caret alone, so a caller must place it again afterwards.
void CScoreView::ScrollTo(int firstColumn)
{
    if (firstColumn == m_nFirstColumn)
        return;
    m_nFirstColumn = firstColumn;
    {
        const QSignalBlocker block(m_pScrollBar);
        m_pScrollBar->setValue(firstColumn);
    }
    update(ClientRect());
}

// Line steps move one column, page steps four, the thumb goes where it is dragged.
void CScoreView::OnScrollAction(int action)
{
    int pos = m_nFirstColumn;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: pos += 1; break;
    case QAbstractSlider::SliderSingleStepSub: pos -= 1; break;
    case QAbstractSlider::SliderPageStepAdd: pos += kPageColumns; break;
    case QAbstractSlider::SliderPageStepSub: pos -= kPageColumns; break;
    case QAbstractSlider::SliderMove: pos = m_pScrollBar->sliderPosition(); break;
    case QAbstractSlider::SliderToMinimum: pos = 0; break;
    case QAbstractSlider::SliderToMaximum: pos = MaxFirstColumn(); break;
    default: return;
    }
    pos = std::clamp(pos, 0, MaxFirstColumn());
    // Qt takes the slider position as the new value after this slot returns, so setting it here
    // replaces Qt's own step.
    m_pScrollBar->setSliderPosition(pos);
    // Needs the old m_nFirstColumn, so it comes before ScrollTo. Going from column 5 to 7 shifts
    // the caret by -2 * kColumn, along with the notes.
    const int caretShift = kColumn * (m_nFirstColumn - pos);
    ScrollTo(pos);
    PlaceCaret(m_caretPos.x() + caretShift);
}

QRect CScoreView::CaretRect() const
{
    const CScoreGlyphs& g = CScoreGlyphs::Shared();
    return QRect(m_caretPos, QSize(g.CellWidth(CScoreGlyphs::Caret), g.CellHeight(CScoreGlyphs::Caret)));
}

// Both the old and the new place are marked for repainting; without the first a copy of the caret
// would stay behind.
void CScoreView::PlaceCaret(int x)
{
    if (m_bCaretShown)
        update(CaretRect());
    m_caretPos = QPoint(x, 0);
    if (m_bCaretShown)
        update(CaretRect());
}

bool CScoreView::event(QEvent* e)
{
    // The type check must come before the static_cast. Other messages and events go on to QWidget.
    if (e->type() == CVxMessageEvent::EventType()) {
        auto* m = static_cast<CVxMessageEvent*>(e);
        if (m->message() == WM_TIMER && m->wParam() == kScrollTimer) {
            OnScrollTimer();
            return true;
        }
    }
    return QWidget::event(e);
}

void CScoreView::paintEvent(QPaintEvent* e)
{
    const QRect client = ClientRect();
    const QRect clip = e->rect() & client;
    QPainter screen(this);
    if (!clip.isEmpty()) {
        SScoreScene scene;
        scene.layout = &m_layout;
        scene.song = &m_pEditor->Song();
        scene.track = m_pEditor->GetCurTrackPtr();
        scene.chords = &m_chords;
        scene.phone = m_pPhone;
        scene.trackUnsupported = scene.track && m_pPhone && m_pPhone->IsTrackUnsupported(*m_pEditor);
        scene.showChords = m_bShowChords;
        scene.firstColumn = m_nFirstColumn;
        if (s_bOffscreenPaint) {
            // The buffer lasts between paints and is kept at the client's size, so clip means the
            // same area in it as on screen and only that area is redrawn and copied.
            if (m_buffer.size() != client.size())
                m_buffer = QImage(client.size(), QImage::Format_ARGB32_Premultiplied);
            QPainter mem(&m_buffer);
            mem.setFont(font());
            mem.setClipRect(clip);
            CScoreRenderer::Paint(mem, clip, scene);
            // Closes the painter before the buffer is read as an image.
            mem.end();
            screen.drawImage(clip.topLeft(), m_buffer, clip);
        } else {
            screen.setClipRect(clip);
            CScoreRenderer::Paint(screen, clip, scene);
        }
    }
    // The caret goes straight to the screen on top of the score, so the buffer never contains it.
    if (m_bCaretShown) {
        screen.setClipRect(client);
        CScoreGlyphs::Shared().Draw(screen, CScoreGlyphs::Caret, 0, m_caretPos.x(), m_caretPos.y());
    }
}

void CScoreView::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The bar moves first, because Relayout measures the client area from the bar's top edge.
    PlaceScrollBar();
    Relayout();
}

void CScoreView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(e);
        return;
    }
    m_lastMouse = e->position().toPoint();
    m_lastModifiers = e->modifiers();
    setFocus(Qt::MouseFocusReason);
    m_pEditor->StopPlayback();
    if (!m_bDragging)
        StartDragging();
    // Uses the scroll position as it was at the click; ShowCursor may scroll afterwards.
    const int hit = HitTest(m_lastMouse);
    // Shift keeps the other end, extending the selection.
    m_pEditor->SetSelection(hit, (e->modifiers() & Qt::ShiftModifier) ? -1 : hit);
    const CTrack* track = m_pEditor->GetCurTrackPtr();
    ShowCursor(track ? track->m_nCursor : 0, true);
}

void CScoreView::mouseMoveEvent(QMouseEvent* e)
{
    m_lastMouse = e->position().toPoint();
    m_lastModifiers = e->modifiers();
    if (!m_bDragging)
        return;
    m_pEditor->SetSelection(HitTest(m_lastMouse), -1);
    const CTrack* track = m_pEditor->GetCurTrackPtr();
    ShowCursor(track ? track->m_nCursor : 0, true);
}

void CScoreView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        StopDragging();
    else
        QWidget::mouseReleaseEvent(e);
}

void CScoreView::StartDragging()
{
    m_bDragging = true;
    VxSetTimer(this, kScrollTimer, kScrollTimerMs);
}

// Called from both release and loss of focus, so it does nothing when no drag is running.
void CScoreView::StopDragging()
{
    if (!m_bDragging)
        return;
    m_bDragging = false;
    VxKillTimer(this, kScrollTimer);
}

// While the mouse stays near an edge, repeat its last move so that the drag keeps scrolling.
// The mouse is held down, so the last move seen is where it still is.
void CScoreView::OnScrollTimer()
{
    if (!m_bDragging)
        return;
    const QRect client = ClientRect();
    const int x = m_lastMouse.x();
    if (x >= client.left() + kScrollEdge && x <= client.right() - kScrollEdge)
        return;
    const QPointF local(m_lastMouse);
    // The posted move passes through mouseMoveEvent, whose ShowCursor scrolls when the cursor
    // comes within a column of the page's edge. m_bDragging decides there, not the buttons given
    // here.
    QCoreApplication::postEvent(this, new QMouseEvent(QEvent::MouseMove, local, mapToGlobal(local), Qt::NoButton,
                                                      Qt::LeftButton, m_lastModifiers));
}

void CScoreView::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    m_bCaretShown = true;
    update(CaretRect());
}

void CScoreView::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    // update only schedules a paint, which runs after the flag below is cleared and so erases the
    // caret.
    update(CaretRect());
    m_bCaretShown = false;
    // Another window taking the focus cancels a drag.
    StopDragging();
}
