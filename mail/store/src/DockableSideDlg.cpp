/*
 * Floats a frameless tool window beside an owner window, snaps it to the owner's edges while it is
 * dragged, and keeps its state in a profile section. Create reads that state and sets the owner;
 * the first show docks the window by CalcDockRect, and later shows leave it where it was. A drag
 * runs from mousePressEvent through mouseMoveEvent to OnMoving, which picks the snapped or the
 * free rectangle. The profile has to outlive the window, because the destructor still writes to
 * it.
 */
#include "mailstore/DockableSideDlg.h"

#include "core/Profile.h"
#include "ui/ControlId.h"
#include "ui/Message.h"
#include "ui/WindowPlace.h"
#include "vxext/ButtonCtrls.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QStyle>

namespace {

// The band around an owner edge that snaps.
QRect SnapZone(const QRect& o, int side, int reach)
{
    // The band reaches equally far to both sides of the edge: with an owner 400 wide at left 300
    // and a reach of 10, kRight covers x 690 to 709. QRect::right() would be one less than left +
    // width.
    switch (side) {
    case CDockableSideDlg::kLeft: return QRect(o.left() - reach, o.top(), 2 * reach, o.height());
    case CDockableSideDlg::kRight: return QRect(o.left() + o.width() - reach, o.top(), 2 * reach, o.height());
    case CDockableSideDlg::kAbove: return QRect(o.left(), o.top() - reach, o.width(), 2 * reach);
    default: return QRect(o.left(), o.top() + o.height() - reach, o.width(), 2 * reach);
    }
}

} // namespace

CDockableSideDlg::CDockableSideDlg(int nTemplateId, const std::string& section, unsigned toggleCommand, int firstSide,
                                   int snapMask, CProfile* profile, QWidget* parent)
    : CResizeDlgBase(parent), m_nTemplateId(nTemplateId), m_section(section), m_toggleCommand(toggleCommand),
      m_nFirstSide(firstSide), m_nSnapMask(snapMask), m_pProfile(profile)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    resize(220, 300);
    m_pGrip = new QWidget(this);
    m_pGrip->setGeometry(0, 0, width(), kGripHeight);
    m_pGrip->hide();
    SetControlId(m_pGrip, IDC_GRIP);
    m_pClose = new CCloseButton(this);
    m_pClose->setGeometry(CloseBoxRect());
    SetControlId(m_pClose, IDC_CLOSE);
    m_pAlways = new QCheckBox(QStringLiteral("Show this window all the time"), this);
    m_pAlways->setGeometry(6, height() - 24, width() - 12, 20);
    SetControlId(m_pAlways, IDC_ALWAYS_SHOWN);
    AddCtrl(m_pGrip, kRightWhole);
    AddCtrl(m_pClose, kLeftWhole | kRightWhole);
    AddCtrl(m_pAlways, kRightWhole | kTopFollows | kBottomFollows);
    QObject::connect(m_pClose, &QToolButton::clicked, this, [this] { OnClose(); });
    QObject::connect(m_pAlways, &QCheckBox::toggled, this, [this](bool on) { m_bAlwaysShown = on; });
}

CDockableSideDlg::~CDockableSideDlg()
{
    if (CanWrite())
        m_pProfile->WriteProfileInt(m_section, "AlwaysShown", m_bAlwaysShown ? 1 : 0);
}

bool CDockableSideDlg::Create(QWidget* owner)
{
    if (CanWrite()) {
        m_bAlwaysShown = m_pProfile->GetProfileInt(m_section, "AlwaysShown", 0) != 0;
        m_pProfile->WriteProfileInt(m_section, "MinimumSizeX", width());
        m_pProfile->WriteProfileInt(m_section, "MinimumSizeY", height());
        // Written before the load below, so the placement read there no longer carries the show
        // command stored last time.
        if (!m_bAlwaysShown)
            m_pProfile->WriteProfileInt(m_section, "WndShowCmd", 0);
        LoadProfileWindowPlacement(*m_pProfile, m_section);
    }
    m_minSize = QSize(width(), height());
    m_pAlways->setChecked(m_bAlwaysShown);
    SetOwnerWnd(owner);
    if (m_bAlwaysShown && m_owner)
        show();
    return true;
}

QWidget* CDockableSideDlg::SetOwnerWnd(QWidget* owner)
{
    QWidget* old = m_owner;
    m_owner = owner;
    return old;
}

// Puts the window outside the owner's first side, or inside that side when the owner is maximized.
// For an owner 400 wide at left 300 and a window 220 wide, kRight gives left 700, or 480 when
// maximized. Without an owner the current geometry comes back unchanged.
QRect CDockableSideDlg::CalcDockRect() const
{
    QRect r = geometry();
    if (!m_owner)
        return r;
    const QRect o = m_owner->frameGeometry();
    const bool maximized = m_owner->isMaximized();
    const bool across = m_nFirstSide == kLeft || m_nFirstSide == kRight;
    switch (m_nFirstSide) {
    case kLeft: r.moveLeft(maximized ? o.left() : o.left() - r.width()); break;
    case kRight: r.moveLeft(maximized ? o.left() + o.width() - r.width() : o.left() + o.width()); break;
    case kAbove: r.moveTop(maximized ? o.top() : o.top() - r.height()); break;
    case kBelow: r.moveTop(maximized ? o.top() + o.height() - r.height() : o.top() + o.height()); break;
    default: return r;
    }
    // Over a maximized owner the window starts below the title bar, which stays reachable.
    const int refTop = o.top() + (maximized ? style()->pixelMetric(QStyle::PM_TitleBarHeight) : 0);
    if (IsResizable()) {
        if (across)
            r.setCoords(r.left(), refTop, r.right(), o.bottom());
        else
            r.setCoords(o.left(), r.top(), o.right(), r.bottom());
    } else if (across) {
        r.moveTop(refTop);
    } else {
        r.moveLeft(o.left());
    }
    return VxKeepOnScreen(r);
}

// Falls back to the keys written by Create until m_minSize is set. Callers must take a part of 0
// or less as unknown: OnMoving then does not snap and DockToOwner does not shrink.
QSize CDockableSideDlg::MinimumSize()
{
    if (m_minSize.width() > 0 && m_minSize.height() > 0)
        return m_minSize;
    if (CanWrite())
        m_minSize = QSize(m_pProfile->GetProfileInt(m_section, "MinimumSizeX", 0),
                          m_pProfile->GetProfileInt(m_section, "MinimumSizeY", 0));
    return m_minSize;
}

// Decides by the cursor, not by the window's edges, whether to snap. Sides in m_nSnapMask are
// tried in the order left, right, above, below and the first hit wins, so a cursor where the left
// and above zones overlap snaps left. The snapped rectangle goes to m_pending for mouseMoveEvent.
QRect CDockableSideDlg::OnMoving(const QRect& proposed, QPoint cursor, bool ctrlHeld)
{
    if (!m_owner)
        return proposed;
    const QSize minSize = MinimumSize();
    if (minSize.width() <= 0 || minSize.height() <= 0 || ctrlHeld)
        return proposed;
    const QRect o = m_owner->frameGeometry();
    for (int side : {kLeft, kRight, kAbove, kBelow}) {
        if (!(m_nSnapMask & side) || !SnapZone(o, side, kSnapReach).contains(cursor))
            continue;
        // Only the first snap stores the cursor's distances to the four sides, as later moves
        // propose the snapped size. The flag survives the button release, so a window dropped
        // while snapped gets its old size back when a later drag pulls it away.
        if (!m_bGrabStored) {
            m_grab = QMargins(cursor.x() - proposed.left(), cursor.y() - proposed.top(),
                              proposed.left() + proposed.width() - cursor.x(), proposed.top() + proposed.height() - cursor.y());
            m_bGrabStored = true;
        }
        const bool across = side == kLeft || side == kRight;
        QRect r = proposed;
        if (IsResizable())
            r.setSize(across ? QSize(minSize.width(), o.height()) : QSize(o.width(), minSize.height()));
        if (across)
            r.moveTop(o.top());
        else
            r.moveLeft(o.left());
        switch (side) {
        case kLeft: r.moveLeft(o.left() - r.width()); break;
        case kRight: r.moveLeft(o.left() + o.width()); break;
        case kAbove: r.moveTop(o.top() - r.height()); break;
        default: r.moveTop(o.top() + o.height()); break;
        }
        m_pending = VxKeepOnScreen(r);
        return m_pending;
    }
    m_pending = QRect();
    if (!m_bGrabStored)
        return proposed;
    m_bGrabStored = false;
    // Rebuilds the size from before the snap. A 220 x 300 window held at 50, 10 stored the margins
    // 50, 10, 170 and 290; with the cursor at 600, 400 it returns to 550, 390 at 220 x 300.
    return QRect(cursor.x() - m_grab.left(), cursor.y() - m_grab.top(), m_grab.left() + m_grab.right(),
                 m_grab.top() + m_grab.bottom());
}

// Shrinks the window first, because CalcDockRect starts from geometry(). The edge facing the owner
// stays put: for kLeft, a width of 300 and a minimum of 220 move the left edge 80 to the right.
void CDockableSideDlg::DockToOwner()
{
    const QSize minSize = MinimumSize();
    if (m_owner && IsResizable() && minSize.width() > 0 && minSize.height() > 0) {
        QRect r = geometry();
        switch (m_nFirstSide) {
        case kLeft: r.setLeft(r.left() + r.width() - minSize.width()); break;
        case kRight: r.setWidth(minSize.width()); break;
        case kAbove: r.setTop(r.top() + r.height() - minSize.height()); break;
        case kBelow: r.setHeight(minSize.height()); break;
        default: break;
        }
        setGeometry(r);
    }
    setGeometry(CalcDockRect());
}

QRect CDockableSideDlg::CloseBoxRect() const
{
    return QRect(width() - kGripHeight, 0, kGripHeight, kGripHeight);
}

void CDockableSideDlg::showEvent(QShowEvent* e)
{
    CResizeDlgBase::showEvent(e);
    if (!m_owner)
        return;
    // The profile mark lasts across runs, so a stored placement is not replaced later; without a
    // profile, a property on the widget serves for its lifetime.
    if (CanWrite()) {
        if (m_pProfile->GetProfileInt(m_section, "EverShown", 0) != 0)
            return;
        m_pProfile->WriteProfileInt(m_section, "EverShown", 1);
    } else if (property("vxEverShown").toBool()) {
        return;
    } else {
        setProperty("vxEverShown", true);
    }
    setGeometry(CalcDockRect());
}

void CDockableSideDlg::hideEvent(QHideEvent* e)
{
    SavePlacement();
    CResizeDlgBase::hideEvent(e);
}

void CDockableSideDlg::SavePlacement()
{
    if (CanWrite())
        SaveProfileWindowPlacement(*m_pProfile, m_section);
}

// With an owner the window only posts the toggle command and does not hide itself; the owner's
// handler decides what happens.
void CDockableSideDlg::OnClose()
{
    if (m_owner)
        VxPostCommand(m_owner, m_toggleCommand);
    else
        hide();
}

void CDockableSideDlg::resizeEvent(QResizeEvent* e)
{
    CResizeDlgBase::resizeEvent(e);
    update();
}

void CDockableSideDlg::paintEvent(QPaintEvent* e)
{
    CResizeDlgBase::paintEvent(e);
    QPainter p(this);
    const QRect line(4, m_pGrip->y() + 4, width() - 8 - kGripHeight, 3);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(line.topLeft(), line.topRight());
    p.drawLine(line.topLeft(), line.bottomLeft());
    p.setPen(palette().color(QPalette::Shadow));
    p.drawLine(line.bottomLeft(), line.bottomRight());
    p.drawLine(line.topRight(), line.bottomRight());
}

void CDockableSideDlg::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return CResizeDlgBase::mousePressEvent(e);
    m_bDragging = true;
    m_dragOffset = e->globalPosition().toPoint() - pos();
    e->accept();
}

void CDockableSideDlg::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_bDragging)
        return CResizeDlgBase::mouseMoveEvent(e);
    const QPoint cursor = e->globalPosition().toPoint();
    const QRect r = OnMoving(QRect(cursor - m_dragOffset, size()), cursor, e->modifiers() & Qt::ControlModifier);
    setGeometry(r);
    // A window restored after a snap can sit differently under the cursor, so the offset is
    // measured again. While snapped it stays, since the window does not follow the cursor.
    if (m_pending.isNull())
        m_dragOffset = cursor - r.topLeft();
    e->accept();
}

void CDockableSideDlg::mouseReleaseEvent(QMouseEvent* e)
{
    m_bDragging = false;
    m_pending = QRect();
    CResizeDlgBase::mouseReleaseEvent(e);
}

void CDockableSideDlg::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        DockToOwner();
}
