/*
 * Shows one picture inside a framed widget, or a centred text while there is no picture. The
 * setters replace m_image or m_text and ask for a repaint, and paintEvent works from those two
 * alone. A failed load leaves the image null, so the text appears, and is reported through
 * OnLoadFailed or OnDecodeFailed.
 */
#include "vxext/PhotoViewCtrl.h"

#include <QtCore/QFile>
#include <QtGui/QPainter>

CPhotoViewCtrl::CPhotoViewCtrl(QWidget* parent, int marginX, int marginY)
    : QFrame(parent), m_marginX(std::max(0, marginX)), m_marginY(std::max(0, marginY))
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
}

bool CPhotoViewCtrl::SetImage(const QByteArray& data)
{
    m_image = QImage();
    // Empty data counts as a successful clear, not as a decoding failure.
    if (!data.isEmpty() && !m_image.loadFromData(data)) {
        update();
        OnDecodeFailed();
        return false;
    }
    update();
    return true;
}

bool CPhotoViewCtrl::SetImageFile(const std::string& path)
{
    QFile f(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!f.open(QIODevice::ReadOnly)) {
        ClearImage();
        OnLoadFailed();
        return false;
    }
    const QByteArray data = f.readAll();
    // An empty file is a failure here, so it must not reach SetImage, which would accept it.
    if (data.isEmpty()) {
        ClearImage();
        OnDecodeFailed();
        return false;
    }
    return SetImage(data);
}

void CPhotoViewCtrl::ClearImage()
{
    m_image = QImage();
    update();
}

void CPhotoViewCtrl::SetText(const QString& text)
{
    m_text = text;
    update();
}

QRect CPhotoViewCtrl::ImageRect(QSize size) const
{
    const QRect area(m_marginX, m_marginY, size.width() - 2 * m_marginX, size.height() - 2 * m_marginY);
    if (m_image.isNull() || area.width() <= 0 || area.height() <= 0)
        return {};
    QSize s = m_image.size();
    // Pictures are only ever shrunk: 400 by 200 in an area of 100 by 100 becomes 100 by 50, placed
    // 25 below the area's top.
    if (s.width() > area.width() || s.height() > area.height())
        s.scale(area.size(), Qt::KeepAspectRatio);
    return QRect(area.x() + (area.width() - s.width()) / 2, area.y() + (area.height() - s.height()) / 2, s.width(),
                 s.height());
}

void CPhotoViewCtrl::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    QPainter p(this);
    if (!m_image.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(ImageRect(size()), m_image);
    } else if (!m_text.isEmpty()) {
        p.drawText(contentsRect(), Qt::AlignCenter | Qt::TextWordWrap, m_text);
    }
}
