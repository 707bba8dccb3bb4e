/*
 * Carries one child widget under a grip and lets the user drag the pane to another dock slot of
 * its parent. The pane stays in place during a drag while a rubber band marks the nearest enabled
 * slot; the release moves it there and reports the slot through m_onSlot. The free functions fill
 * the slots from placeholder rectangles and give the lists the room beside the pane. The pane
 * holds only a pointer to the slots, so the caller has to keep them alive.
 */
#include "mailstore/FolderSplitter.h"

#include "core/Profile.h"
#include "ui/ControlId.h"
#include "ui/Message.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QRubberBand>

#include <cmath>

CFolderSplitter::CFolderSplitter(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
}

void CFolderSplitter::CreateChild(QWidget* child)
{
    m_pChild = child;
    if (!child)
        return;
    // setParent hides a widget, which is why show() follows once the child is placed.
    child->setParent(this);
    child->setFont(font());
    child->setGeometry(0, kGripHeight, width(), std::max(0, height() - kGripHeight));
    child->show();
}

// A negative slot means the current one, whose rectangle is then applied again. The slot is
// remembered even when the table is missing or too short, but the pane then does not move.
void CFolderSplitter::MoveToSlot(int slot)
{
    if (slot >= 0)
        m_nSlot = slot;
    if (!m_pSlots || m_nSlot < 0 || m_nSlot >= int(m_pSlots->size()))
        return;
    setGeometry((*m_pSlots)[size_t(m_nSlot)].rect.ToQRect());
    resizeEvent(nullptr);  // a hidden pane gets no resize event
}

bool CFolderSplitter::event(QEvent* event)
{
    if (event->type() == CVxMessageEvent::EventType()) {
        auto* msg = static_cast<CVxMessageEvent*>(event);
        auto* header = reinterpret_cast<VxNotifyHeader*>(msg->lParam());
        if (msg->message() == WM_NOTIFY && header && m_pChild && header->hwndFrom == m_pChild) {
            // The parent is to see the pane as the sender, so the child's header is rewritten for
            // the call and put back afterwards. The parent's answer returns to the child as the
            // result.
            const VxNotifyHeader saved = *header;
            header->hwndFrom = this;
            header->idFrom = GetControlId(this);
            const intptr_t result = VxSendMessage(parentWidget(), WM_NOTIFY, header->idFrom, msg->lParam());
            *header = saved;
            msg->setResult(result);
            return true;
        }
    }
    return QWidget::event(event);
}

// Compares centre points. With enabled slots centred at x 100 and 700 on the same height, a
// rectangle centred at x 300 is 200 and 400 away and takes the first; on equal distances the lower
// index wins. Gives -1 when no slot is enabled.
int CFolderSplitter::NearestSlot(const DockSlots& slots, const VxRect& rect)
{
    const double cx = (rect.left + rect.right) / 2.0;
    const double cy = (rect.top + rect.bottom) / 2.0;
    double best = 1000000.0;
    int nearest = -1;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i].enabled)
            continue;
        const VxRect& r = slots[i].rect;
        const double d = std::hypot((r.left + r.right) / 2.0 - cx, (r.top + r.bottom) / 2.0 - cy);
        if (d < best) {
            best = d;
            nearest = int(i);
        }
    }
    return nearest;
}

int CFolderSplitter::NearestSlotForDrag() const
{
    if (!m_pSlots)
        return -1;
    // Only the difference of the two global points is used, so it fits the parent coordinates of
    // geometry().
    return NearestSlot(*m_pSlots, VxRect::From(geometry().translated(m_ptCurrent - m_ptStart)));
}

void CFolderSplitter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect grip(QPoint(2, 2), QPoint(width() - 3, 4));
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(grip.topLeft(), grip.topRight());
    p.drawLine(grip.topLeft(), grip.bottomLeft());
    p.setPen(palette().color(QPalette::Shadow));
    p.drawLine(grip.bottomLeft(), grip.bottomRight());
    p.drawLine(grip.topRight(), grip.bottomRight());
}

void CFolderSplitter::resizeEvent(QResizeEvent*)
{
    if (m_pChild)
        m_pChild->setGeometry(0, kGripHeight, width(), std::max(0, height() - kGripHeight));
}

void CFolderSplitter::focusInEvent(QFocusEvent*)
{
    if (m_pChild && !m_bDragging)
        m_pChild->setFocus();
}

void CFolderSplitter::ShowFeedback()
{
    const int slot = NearestSlotForDrag();
    if (slot < 0 || !parentWidget()) {
        if (m_pFeedback)
            m_pFeedback->hide();
        return;
    }
    if (!m_pFeedback)
        m_pFeedback = new QRubberBand(QRubberBand::Rectangle, parentWidget());
    m_pFeedback->setGeometry((*m_pSlots)[size_t(slot)].rect.ToQRect().adjusted(-2, -2, 2, 2));
    m_pFeedback->show();
    m_pFeedback->raise();
}

void CFolderSplitter::EndDrag()
{
    if (m_pFeedback)
        m_pFeedback->hide();
    m_bDragging = false;
    releaseMouse();
}

void CFolderSplitter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    setFocus();
    grabMouse();
    m_ptStart = m_ptCurrent = event->globalPosition().toPoint();
    m_bDragging = true;
    ShowFeedback();
}

void CFolderSplitter::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_bDragging)
        return QWidget::mouseMoveEvent(event);
    m_ptCurrent = event->globalPosition().toPoint();
    ShowFeedback();
}

void CFolderSplitter::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_bDragging || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_ptCurrent = event->globalPosition().toPoint();
    // Has to come before MoveToSlot, which changes the geometry this measures from.
    const int slot = NearestSlotForDrag();
    EndDrag();
    MoveToSlot(slot);
    // Runs after the mouse handler has returned, and not at all once the pane is gone. The slot
    // may be -1.
    QTimer::singleShot(0, this, [this, slot] {
        if (m_onSlot)
            m_onSlot(slot);
    });
}

void CFolderSplitter::keyPressEvent(QKeyEvent* event)
{
    // Escape ends the drag without moving the pane or calling m_onSlot.
    if (m_bDragging && event->key() == Qt::Key_Escape) {
        EndDrag();
        return;
    }
    QWidget::keyPressEvent(event);
}

DockSlots ComputeDockSlots(const FolderPanePlaceholders& ph)
{
    DockSlots slots{};
    slots[2] = {ph.left, true};
    slots[4] = {ph.right, true};
    return slots;
}

// The gap between pane and list, listLeft.left - left.right, is the same on either side. With left
// 0 to 150, listLeft at 156 and right 450 to 600, slot 2 gives 156 to 600 and slot 4 gives 0 to
// 450 + 150 - 156 = 444, both 444 wide.
VxRect FolderListArea(const FolderPanePlaceholders& ph, int slot)
{
    if (slot == 2)
        return {ph.listLeft.left, ph.left.top, ph.right.right, ph.right.bottom};
    if (slot == 4)
        return {ph.left.left, ph.left.top, ph.right.left + ph.left.right - ph.listLeft.left, ph.right.bottom};
    return ph.right;
}

void LayoutFolderPane(CFolderSplitter& pane, DockSlots& slots, const FolderPanePlaceholders& ph, int slot,
                      const std::vector<QWidget*>& lists)
{
    slots = ComputeDockSlots(ph);
    pane.SetSlots(&slots);
    pane.MoveToSlot(slot);
    // Asks the pane for its slot, since a negative slot argument keeps the earlier one.
    const QRect area = FolderListArea(ph, pane.GetCurrentSlot()).ToQRect();
    for (QWidget* list : lists)
        if (list)
            list->setGeometry(area);
    pane.show();
    if (QWidget* top = pane.parentWidget())
        top->update();
}

int LoadDockFolders(const CProfile& profile)
{
    // The value indexes the five slots: anything else takes the default.
    const int slot = profile.GetProfileInt("Settings", "DockFolders", 2);
    return slot >= 0 && slot < int(DockSlots{}.size()) ? slot : 2;
}

bool SaveDockFolders(CProfile& profile, int slot)
{
    return profile.WriteProfileInt("Settings", "DockFolders", slot);
}
