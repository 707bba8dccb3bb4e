/*
 * Draws an image button from a four-picture strip and turns a mouse press and release over it into
 * a posted WM_COMMAND. The mouse handlers do their own tracking and do not call the base class, so
 * Qt's own click logic takes no part. They keep m_bTracking and the last global mouse position,
 * from which CurrentImage picks the picture at each paint.
 */
#include "ringtone/BitmapButtonCtrl.h"

#include "ringtone/NotifyTarget.h"

#include "ui/ControlId.h"
#include "ui/Message.h"

#include <QtGui/QBitmap>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

CBitmapButtonCtrl::CBitmapButtonCtrl(bool bToggle, QWidget* parent) : QAbstractButton(parent), m_bToggle(bToggle)
{
    // Needed even when m_bToggle is false, because Qt ignores setChecked on a button that is not
    // checkable.
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
}

// Cuts the strip into four equal parts; a 160 pixel strip gives 40 each, and with 163 the last
// three columns are unused. A null or too narrow strip returns false before anything changes, so
// the old pictures stay.
bool CBitmapButtonCtrl::SetBitmap(const QImage& strip, QRgb maskColor)
{
    if (strip.isNull() || strip.width() < 4)
        return false;
    m_imageSize = QSize(strip.width() / 4, strip.height());
    for (int i = 0; i < 4; ++i) {
        const QImage part = strip.copy(i * m_imageSize.width(), 0, m_imageSize.width(), m_imageSize.height());
        QPixmap pixmap = QPixmap::fromImage(part);
        // Pixels of maskColor become transparent.
        pixmap.setMask(QBitmap::fromImage(part.createMaskFromColor(maskColor, Qt::MaskInColor)));
        m_images[size_t(i)] = pixmap;
    }
    // Fit to one image, centred on the old place.
    const QRect old = geometry();
    QRect fitted(QPoint(0, 0), m_imageSize);
    fitted.moveCenter(old.center());
    setGeometry(fitted);
    update();
    return true;
}

bool CBitmapButtonCtrl::SetBitmap(unsigned resourceId, QRgb maskColor)
{
    return SetBitmap(QImage(QStringLiteral(":/bitmaps/%1.bmp").arg(resourceId)), maskColor);
}

void CBitmapButtonCtrl::SetCheck(bool on)
{
    setChecked(on);
    update();
}

bool CBitmapButtonCtrl::IsUnderMouse() const
{
    return m_lastMouse != QPoint(-1, -1) && rect().contains(mapFromGlobal(m_lastMouse));
}

// Disabled wins over a running press, and a press wins over the check state: a checked toggle
// shows the up image while the pressed mouse is outside it.
int CBitmapButtonCtrl::CurrentImage() const
{
    if (!isEnabled())
        return ImageDisabled;
    if (m_bTracking)
        return IsUnderMouse() ? ImagePressed : ImageUp;
    return m_bToggle && isChecked() ? ImagePressed : ImageUp;
}

bool CBitmapButtonCtrl::event(QEvent* event)
{
    if (event->type() == CVxMessageEvent::EventType()) {
        auto* msg = static_cast<CVxMessageEvent*>(event);
        if (msg->message() == BM_SETCHECK) {
            SetCheck(msg->wParam() != 0);
            msg->setResult(0);
            return true;
        }
    }
    return QAbstractButton::event(event);
}

void CBitmapButtonCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPixmap& image = m_images[size_t(CurrentImage())];
    if (image.isNull())
        return;
    p.drawPixmap((width() - m_imageSize.width()) / 2, (height() - m_imageSize.height()) / 2, image);
}

void CBitmapButtonCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_bTracking)
        return;
    m_bTracking = true;
    m_lastMouse = event->globalPosition().toPoint();
    repaint();
}

// Qt delivers the second press of a fast pair as a double click; without this, that click would be
// lost.
void CBitmapButtonCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

void CBitmapButtonCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_bTracking)
        return;
    m_lastMouse = event->globalPosition().toPoint();
    repaint();
}

void CBitmapButtonCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_bTracking)
        return;
    // Cleared before the final repaint, so the picture follows the check state again.
    m_bTracking = false;
    m_lastMouse = event->globalPosition().toPoint();
    if (IsUnderMouse()) {
        // The parent sees the new state when it handles the command.
        if (m_bToggle)
            setChecked(!isChecked());
        VxPostMessage(NotifyTarget(this), WM_COMMAND, GetControlId(this) & 0xFFFF, reinterpret_cast<intptr_t>(this));
    }
    repaint();
}

// Ends a press without posting a command; the later button release finds m_bTracking false and
// does nothing.
void CBitmapButtonCtrl::CancelTracking()
{
    if (!m_bTracking)
        return;
    m_lastMouse = QPoint(-1, -1);
    m_bTracking = false;
    repaint();
}

// Keys do not click the button; it takes no focus.
void CBitmapButtonCtrl::keyPressEvent(QKeyEvent* event) { QWidget::keyPressEvent(event); }
void CBitmapButtonCtrl::keyReleaseEvent(QKeyEvent* event) { QWidget::keyReleaseEvent(event); }

bool CBitmapButtonCtrl::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

void CBitmapButtonCtrl::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled())
            CancelTracking();
        update();
    }
}
