/*
 * Shows the mails of a box as one scrolling column of read-only text boxes, with the date and a
 * direction icon painted above each. BuildBubbles lays the boxes out in unscrolled content
 * coordinates and fills m_bubbles and m_rects in step, one entry per mail. SetupScrollBar turns
 * the total height into a scroll range, PlaceBubbles moves the child widgets by the scroll value,
 * and paintEvent draws the dates and icons with the same rectangles and offset. A new width or a
 * new layout mode throws the boxes away and builds them again. Painting reads the mails by index,
 * so the order in the box must not change while the window is open.
 */
#include "mailwindow/ConversationWnd.h"

#include "core/StringTable.h"
#include "mailstore/MailBox.h"
#include "mailstore/MailStoreStrings.h"
#include "ui/ControlId.h"
#include "ui/MessageBox.h"
#include "ui/QtText.h"
#include "vxext/SpecCharEdit.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetrics>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

constexpr unsigned kConversationTooMany = 15075;

// The two header icons: an arrow out of (outgoing) or into (incoming) a letter.
QPixmap DrawConversationIcon(bool incoming)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(incoming ? QColor(255, 200, 140) : QColor(150, 220, 245));
    // Half-pixel coordinates put a one-pixel antialiased line on the pixel centres, so the outline
    // is not smeared over two pixels.
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    p.drawLine(QPointF(1.5, 4.5), QPointF(8, 10));
    p.drawLine(QPointF(14.5, 4.5), QPointF(8, 10));
    p.setPen(QPen(incoming ? QColor(200, 90, 0) : QColor(0, 110, 170), 2));
    if (incoming)
        p.drawLine(QPointF(12, 0.5), QPointF(12, 4));
    else
        p.drawLine(QPointF(4, 4), QPointF(4, 0.5));
    return pm;
}

std::string ConversationTooMany(int n)
{
    std::string text = LoadStringId(kConversationTooMany);
    // Each pass searches from the start again; the loop ends because the digits put in cannot form
    // another "%d".
    for (size_t at; (at = text.find("%d")) != std::string::npos;)
        text.replace(at, 2, std::to_string(n));
    return text;
}

} // namespace

CConversationWnd::CConversationWnd(const CMailBox& box, QWidget* parent) : QAbstractScrollArea(parent), m_box(box)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    const QFontMetrics fm(font());
    // The floor of 1 keeps margins, line gaps and the scroll step above zero for a font without
    // usable metrics.
    m_nCharWidth = std::max(1, fm.averageCharWidth());
    m_nCharHeight = std::max(1, fm.height());
    m_fixedFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // pointSizeF() is -1 for a font set in pixels; the system fixed font then keeps its own size.
    if (font().pointSizeF() > 0)
        m_fixedFont.setPointSizeF(font().pointSizeF());
    m_icons[0] = DrawConversationIcon(false);
    m_icons[1] = DrawConversationIcon(true);
    // The bubbles need the metrics and fixed font set above, and the scroll range needs the total
    // height computed here.
    BuildBubbles();
    SetupScrollBar();
    if (m_box.GetCount() > kMaxMails)
        VxMessageBox(ConversationTooMany(kMaxMails), MB_OK | MB_ICONINFORMATION, parent);
}

CConversationWnd::~CConversationWnd() { DestroyBubbles(); }

bool CConversationWnd::IsIncoming(int i) const { return m_box.GetAt(i)->IsReceived(); }

// Appends to m_bubbles and m_rects without clearing them, so both must be empty on entry; the
// callers run DestroyBubbles first, and the constructor starts with none.
void CConversationWnd::BuildBubbles()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int count = std::min(m_box.GetCount(), kMaxMails);
    const int width = std::max(viewport()->width(), 200);
    int bottom = 0;
    for (int i = 0; i < count; ++i) {
        const CMailRecord& mail = *m_box.GetAt(i);
        auto* bubble = new CSpecCharMultiEdit(mail.m_nPictSet, viewport());
        bubble->setReadOnly(true);
        bubble->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        bubble->setFrameShape(QFrame::Box);
        bubble->setFont(m_fixedFont);
        bubble->SetWindowText(mail.m_mail.GetBody());
        const bool incoming = mail.IsReceived();
        int left = kSideGap, right = width - m_nCharWidth;
        // With a width of 400 and m_nCharWidth 8, a bubble normally runs from kSideGap to 392. In
        // separate mode an outgoing one runs from 8 to 400 - kSideGap, which leaves its gap on the
        // right.
        if (m_bSeparate && !incoming) {
            left = m_nCharWidth;
            right = width - kSideGap;
        }
        // One and a half lines are left above a bubble: with a line height of 16 that is 24
        // pixels, the lower 16 for the date that paintEvent draws and 8 as spacing.
        const int top = bottom + m_nCharHeight * 3 / 2;
        // The height is measured from the text and font, so both are set before this.
        const int height = bubble->CalcWholeWndSize(right - left).height();
        QPalette pal = bubble->palette();
        pal.setColor(QPalette::Base, incoming ? kIncomingColor : kOutgoingColor);
        bubble->setPalette(pal);
        m_rects.emplace_back(left, top, right - left, height);
        m_bubbles.push_back(bubble);
        bubble->show();
        bottom = top + height;
    }
    m_nTotalHeight = bottom;
    PlaceBubbles();
    QApplication::restoreOverrideCursor();
}

void CConversationWnd::DestroyBubbles()
{
    for (CSpecCharMultiEdit* b : m_bubbles)
        delete b;
    m_bubbles.clear();
    m_rects.clear();
    m_nTotalHeight = 0;
}

void CConversationWnd::SetupScrollBar()
{
    QScrollBar* bar = verticalScrollBar();
    const int page = viewport()->height();
    bar->setSingleStep(m_nCharHeight);
    bar->setPageStep(std::max(1, page - 1));
    // A content height of 1000 in a viewport of 300 gives the range 0 to 700. Content that fits
    // gives 0 to 0, and the bar stays visible but disabled.
    bar->setRange(0, std::max(0, m_nTotalHeight - page));
    bar->setEnabled(m_nTotalHeight > page);
}

// Starts from the unscrolled rectangles on each call, so repeated scrolling adds up no error.
void CConversationWnd::PlaceBubbles()
{
    const int pos = verticalScrollBar()->value();
    for (size_t i = 0; i < m_bubbles.size(); ++i)
        m_bubbles[i]->setGeometry(m_rects[i].translated(0, -pos));
}

void CConversationWnd::SetSeparate(bool separate)
{
    if (separate == m_bSeparate)
        return;
    m_bSeparate = separate;
    DestroyBubbles();
    // The list is empty at this point, so the scroll this triggers moves nothing, and the new
    // bubbles are placed from the top.
    verticalScrollBar()->setValue(0);
    BuildBubbles();
    SetupScrollBar();
    viewport()->update();
}

void CConversationWnd::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // The bubbles follow the new width.
    DestroyBubbles();
    BuildBubbles();
    SetupScrollBar();
    // The new range may have lowered the scroll value, so the bubbles are placed once more with
    // the value that is left.
    PlaceBubbles();
}

// The deltas are ignored; positions come from the scroll bar's current value.
void CConversationWnd::scrollContentsBy(int, int)
{
    PlaceBubbles();
    viewport()->update();
}

void CConversationWnd::mousePressEvent(QMouseEvent* e)
{
    setFocus();
    QAbstractScrollArea::mousePressEvent(e);
}

void CConversationWnd::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    p.setFont(font());
    p.setPen(palette().color(QPalette::Text));
    const int pos = verticalScrollBar()->value();
    const std::string& format = LoadStringId(mailstore::IDS_DATE_FORMAT);
    for (size_t i = 0; i < m_bubbles.size(); ++i) {
        const QRect r = m_rects[i].translated(0, -pos);
        const bool incoming = IsIncoming(int(i));
        const int dateTop = r.top() - m_nCharHeight;
        const QString date = Cp932ToQString(m_box.GetAt(int(i))->m_mail.GetDate().FormatTime(format));
        p.drawText(QRect(r.left() + m_nCharWidth, dateTop, r.width(), m_nCharHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   date);
        // QRect::right() is left + width - 1, so the 1 gives the true edge and the 4 a gap. A
        // bubble at 8 with width 300 has right() 307 and its icon at 312.
        const int iconX = (m_bSeparate && !incoming) ? r.right() + 1 + 4 : r.left() - kIconLeft;
        p.drawPixmap(iconX, dateTop, m_icons[incoming ? 1 : 0]);
    }
}

CAllMailsDlg::CAllMailsDlg(const CMailBox& box, QWidget* parent) : CResizeDlgBase(parent)
{
    setWindowTitle(QStringLiteral("Display All Mails"));
    resize(480, 520);
    auto* layout = new QVBoxLayout(this);
    m_pSeparate = new QCheckBox(QStringLiteral("Separate mails and locate them on the right and left"), this);
    SetControlId(m_pSeparate, IDC_SEPARATE);
    m_pSeparate->hide();  // hidden by the template
    layout->addWidget(m_pSeparate);
    m_pWnd = new CConversationWnd(box, this);
    SetControlId(m_pWnd, IDC_FRAME);
    layout->addWidget(m_pWnd, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The connection holds although the box is hidden, so toggling it from code still switches the
    // layout.
    QObject::connect(m_pSeparate, &QCheckBox::toggled, this, [this](bool on) { m_pWnd->SetSeparate(on); });
}
