#pragma once
// A modeless side window beside an owner window: placed beside it the first time it shows,
// snapping against the owner's edges while dragged (not while Ctrl is held), dragged by any
// free point of its surface, with a close box and an "always shown" check box. Its
// placement, minimum size and choice live in the profile section given.

#include "vxext/ResizeDlgBase.h"

#include <QtCore/QPointer>

#include <string>

class CProfile;
class QCheckBox;
class CCloseButton;

class CDockableSideDlg : public CResizeDlgBase {
public:
    enum Side : int { kLeft = 1, kRight = 2, kAbove = 4, kBelow = 8 };
    static constexpr int IDC_GRIP = 2013;
    static constexpr int IDC_CLOSE = 2020;
    static constexpr int IDC_ALWAYS_SHOWN = 2145;
    static constexpr int kGripHeight = 16;
    // Half the width of the band around an owner edge that snaps.
    static constexpr int kSnapReach = 10;

    // profile may be null, and section empty: then nothing is read or written.
    CDockableSideDlg(int nTemplateId, const std::string& section, unsigned toggleCommand, int firstSide, int snapMask,
                     CProfile* profile, QWidget* parent = nullptr);
    ~CDockableSideDlg() override;

    // Reads "AlwaysShown", records the size as the minimum size, restores the placement and
    // sets the owner; when always shown with an owner, places the window beside it (first
    // time only) and shows it.
    bool Create(QWidget* owner);
    // Changes the window to dock against; returns the previous one.
    QWidget* SetOwnerWnd(QWidget* owner);
    QWidget* GetOwnerWnd() const { return m_owner; }

    bool IsAlwaysShown() const { return m_bAlwaysShown; }
    int GetTemplateId() const { return m_nTemplateId; }

    // The rectangle beside the owner on the first-show side (the window's own without owner).
    QRect CalcDockRect() const;
    // Where a drag that proposes rect with the cursor at cursor puts the window; remembers
    // the grab while snapped.
    QRect OnMoving(const QRect& proposed, QPoint cursor, bool ctrlHeld);
    // Moves to CalcDockRect, first narrowed to the minimum thickness against the owner edge.
    void DockToOwner();

    // The area (in window coordinates) that closes the window, and whether pos drags it.
    QRect CloseBoxRect() const;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    bool CanWrite() const { return m_pProfile && !m_section.empty(); }
    QSize MinimumSize();
    void OnClose();
    void SavePlacement();
    bool IsResizable() const { return isSizeGripEnabled(); }

    int m_nTemplateId;
    std::string m_section;
    unsigned m_toggleCommand;
    int m_nFirstSide;
    int m_nSnapMask;
    CProfile* m_pProfile;
    bool m_bAlwaysShown = false;
    QPointer<QWidget> m_owner;
    QSize m_minSize;
    QRect m_pending;          // snapped rectangle to apply; null when none
    QMargins m_grab;          // cursor to the four edges when a snap began
    bool m_bGrabStored = false;
    QPoint m_dragOffset;      // cursor minus window position while dragging
    bool m_bDragging = false;
    QWidget* m_pGrip = nullptr;
    CCloseButton* m_pClose = nullptr;
    QCheckBox* m_pAlways = nullptr;
};
