#pragma once
// The folder pane: hosts one child (the folder tree) below a grip bar that the user drags
// to one of the main window's five docking slots.

#include <QtWidgets/QWidget>

#include <array>
#include <functional>

class CProfile;
class QRubberBand;

// Notifications of the hosted child (WM_NOTIFY, Message.h) go on to the pane's parent with
// the pane's control id and the pane as sender; the child's header is restored afterwards
// and the parent's result returned to the child.

// A rectangle as the window system gives it: right and bottom are exclusive.
struct VxRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
    static VxRect From(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
    bool operator==(const VxRect&) const = default;
};

struct DockSlot {
    VxRect rect;
    bool enabled = false;
};
using DockSlots = std::array<DockSlot, 5>;

class CFolderSplitter : public QWidget {
public:
    static constexpr int kGripHeight = 8;  // the child fills the client area below it

    explicit CFolderSplitter(QWidget* parent = nullptr);

    // Hosts child (not owned; it becomes the pane's child).
    void CreateChild(QWidget* child);
    QWidget* GetChild() const { return m_pChild; }
    // The main window's slots, in its client coordinates; they must outlive the pane.
    void SetSlots(const DockSlots* slots) { m_pSlots = slots; }
    // Makes slot current (-1 keeps the current one) and moves the pane to its rectangle.
    void MoveToSlot(int slot);
    int GetCurrentSlot() const { return m_nSlot; }
    // Called from the event loop with the slot chosen by a drag.
    void SetSlotHandler(std::function<void(int)> handler) { m_onSlot = std::move(handler); }

    // The enabled slot whose centre is nearest the centre of rect; the lower number on
    // ties; -1 without an enabled slot.
    static int NearestSlot(const DockSlots& slots, const VxRect& rect);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int NearestSlotForDrag() const;
    void ShowFeedback();
    void EndDrag();

    QWidget* m_pChild = nullptr;
    const DockSlots* m_pSlots = nullptr;
    QPoint m_ptStart;
    QPoint m_ptCurrent;
    bool m_bDragging = false;
    int m_nSlot = -1;
    QRubberBand* m_pFeedback = nullptr;
    std::function<void(int)> m_onSlot;
};

// The main window's placeholders in its client coordinates: the left column (2046), the
// left edge of the lists when the pane is left (2047) and the right column (2048).
struct FolderPanePlaceholders {
    VxRect left, listLeft, right;
};

// Slots 2 (left column) and 4 (right column) enabled, the others empty.
DockSlots ComputeDockSlots(const FolderPanePlaceholders& ph);
// The lists' area for the pane in slot.
VxRect FolderListArea(const FolderPanePlaceholders& ph, int slot);
// Recomputes slots, moves the pane to slot (-1: its current one) and the lists to their area.
void LayoutFolderPane(CFolderSplitter& pane, DockSlots& slots, const FolderPanePlaceholders& ph, int slot,
                      const std::vector<QWidget*>& lists);

// Profile "Settings"/"DockFolders" (default 2, also for a value outside the slots 0-4).
int LoadDockFolders(const CProfile& profile);
bool SaveDockFolders(CProfile& profile, int slot);
