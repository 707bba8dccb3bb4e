/*
 * Draws the background of an MDI area and gives the frame access to its active child. Wallpaper,
 * gradation and plain colour are alternatives turned into one brush by ApplyBackground, while the
 * logo is painted separately on top.
 */
#include "vxext/VxMainMdiFrameBase.h"

#include <QtCore/QFile>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtWidgets/QMdiSubWindow>

CBkGndMdiClient::CBkGndMdiClient(QWidget* parent) : QMdiArea(parent)
{
    setObjectName(QStringLiteral("MdiClient"));
    ApplyBackground();
}

void CBkGndMdiClient::EnableGradation(bool on)
{
    m_bGradation = on;
    ApplyBackground();
}

void CBkGndMdiClient::SetLogo(const std::string& path)
{
    // An empty path removes the logo, and a file that can't be loaded also leaves a null pixmap,
    // which paintEvent skips.
    m_logo = path.empty() ? QPixmap() : QPixmap(QFile::decodeName(path.c_str()));
    viewport()->update();
}

void CBkGndMdiClient::SetWallpaper(const std::string& path)
{
    m_wallpaper = path.empty() ? QPixmap() : QPixmap(QFile::decodeName(path.c_str()));
    ApplyBackground();
}

void CBkGndMdiClient::ApplyBackground()
{
    const QColor base = palette().color(QPalette::Dark);
    // Wallpaper wins over gradation, and the plain colour is the last resort.
    if (!m_wallpaper.isNull()) {
        setBackground(QBrush(m_wallpaper));
    } else if (m_bGradation) {
        // The gradient runs in viewport pixels, so it fits only the current height; the minimum of
        // 1 keeps its two ends apart.
        QLinearGradient gradient(0, 0, 0, qMax(1, viewport()->height()));
        gradient.setColorAt(0, base.lighter(150));
        gradient.setColorAt(1, base.darker(130));
        setBackground(QBrush(gradient));
    } else {
        setBackground(QBrush(base));
    }
    viewport()->update();
}

void CBkGndMdiClient::resizeEvent(QResizeEvent* event)
{
    QMdiArea::resizeEvent(event);
    // Only the gradient depends on the height, so the other brushes needn't be rebuilt.
    if (m_bGradation && m_wallpaper.isNull())
        ApplyBackground();
}

void CBkGndMdiClient::paintEvent(QPaintEvent* event)
{
    QMdiArea::paintEvent(event);
    if (m_logo.isNull())
        return;
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    // Placed at the bottom right: in a viewport 800 wide, a logo 100 wide starts at 799 - 100 - 8
    // = 691.
    painter.drawPixmap(area.right() - m_logo.width() - 8, area.bottom() - m_logo.height() - 8, m_logo);
}

void CVxMainMdiFrameBase::SetMdiClient(CBkGndMdiClient* client)
{
    m_pClient = client;
    setCentralWidget(client);
}

QMdiSubWindow* CVxMainMdiFrameBase::ActiveChild() const
{
    return m_pClient ? m_pClient->activeSubWindow() : nullptr;
}
