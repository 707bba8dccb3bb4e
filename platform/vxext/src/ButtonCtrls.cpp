/*
 * Paints a flat close button by hand and gives a push button a drop menu that it owns.
 */
#include "vxext/ButtonCtrls.h"

#include <QtGui/QPainter>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyleOptionToolButton>

CCloseButton::CCloseButton(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(QStringLiteral("Close"));
}

QSize CCloseButton::sizeHint() const { return QSize(16, 16); }

void CCloseButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    if (isDown()) {
        p.fillRect(r, palette().color(QPalette::Mid));
        p.setPen(palette().color(QPalette::Shadow));
        p.drawRect(r);
    } else if (underMouse() && isEnabled()) {
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(r);
    }
    // A 16 by 16 button gives a margin of 4, so the cross runs from 4 to 10 in both directions.
    const int m = std::max(3, std::min(width(), height()) / 4);
    const QRect cross = r.adjusted(m, m, -m, -m);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText), 1.6));
    p.drawLine(cross.topLeft(), cross.bottomRight());
    p.drawLine(cross.topRight(), cross.bottomLeft());
}

CDropMenuButton::CDropMenuButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void CDropMenuButton::SetDropMenu(QMenu* menu)
{
    // Only a menu this button owns is deleted, and later, since it may still be running the action
    // that led here.
    if (QMenu* old = this->menu(); old && old != menu && old->parent() == this)
        old->deleteLater();
    // The flags are passed on because setParent without them would clear the menu's popup window
    // type.
    if (menu)
        menu->setParent(this, menu->windowFlags());
    setMenu(menu);
}
