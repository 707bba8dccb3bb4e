/*
 * Moves and stretches a dialog's controls as it is resized, and keeps its window rectangle in a
 * profile. AddCtrl records a control's rectangle together with the dialog size at that moment, and
 * resizeEvent computes the new place from that record. Because it never starts from the previous
 * event's result, the rounding of halved distances does not add up.
 */
#include "vxext/ResizeDlgBase.h"

#include "core/Profile.h"
#include "ui/ControlId.h"

#include <QtGui/QResizeEvent>

#include <algorithm>

CResizeDlgBase::CResizeDlgBase(QWidget* parent) : QDialog(parent)
{
    setSizeGripEnabled(true);
}

bool CResizeDlgBase::AddCtrl(int id, unsigned code)
{
    return AddCtrl(FindControl(this, id), code);
}

// Call this once the control and the dialog have their initial layout sizes, as both become the
// reference for later resizing.
bool CResizeDlgBase::AddCtrl(QWidget* w, unsigned code)
{
    if (!w)
        return false;
    m_anchors.push_back({w, w->geometry(), size(), code});
    return true;
}

// With the dialog 100 wider, a control at left 10 and width 80 grows to width 180 under
// kRightWhole alone; with kLeftWhole added it moves to 110 and keeps its width. A whole flag wins
// over a half flag.
QRect CResizeDlgBase::AnchoredRect(const QRect& rect, unsigned code, QSize refSize, QSize size)
{
    const int dx = size.width() - refSize.width();
    const int dy = size.height() - refSize.height();
    auto shift = [](unsigned c, unsigned whole, unsigned half, int d) { return (c & whole) ? d : (c & half) ? d / 2 : 0; };
    const int left = rect.left() + shift(code, kLeftWhole, kLeftHalf, dx);
    // Uses left plus width because QRect::right() is one less than the true edge.
    const int right = rect.left() + rect.width() + shift(code, kRightWhole, kRightHalf, dx);
    const int top = rect.top() + ((code & kTopFollows) ? dy : 0);
    const int bottom = rect.top() + rect.height() + ((code & kBottomFollows) ? dy : 0);
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

void CResizeDlgBase::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    for (const Anchor& a : m_anchors)
        if (a.w)
            a.w->setGeometry(AnchoredRect(a.rect, a.code, a.ref, size()));
}

// The placement is the client area's rectangle, both ways: a window manager's frame around it
// is its own, so the window comes back where it was left.
bool CResizeDlgBase::LoadProfileWindowPlacement(const CProfile& profile, const std::string& name)
{
    const std::optional<WindowPlacement> wp = profile.GetWindowPlacement(name);
    if (!wp || wp->width <= 0 || wp->height <= 0)
        return false;
    setGeometry(wp->x, wp->y, wp->width, wp->height);
    return true;
}

bool CResizeDlgBase::SaveProfileWindowPlacement(CProfile& profile, const std::string& name) const
{
    // A maximized window stores the rectangle it would return to, not the full screen.
    const QRect rect = isMaximized() ? normalGeometry() : geometry();
    WindowPlacement wp;
    wp.x = rect.x();
    wp.y = rect.y();
    wp.width = rect.width();
    wp.height = rect.height();
    wp.maximized = isMaximized();
    return profile.WriteWindowPlacement(name, wp);
}
