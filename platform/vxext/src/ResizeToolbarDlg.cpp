/*
 * Replaces a placeholder control in a dialog with a toolbar built from bitmap strips and a list of
 * buttons. LoadToolbarImages fills m_toolbarImages from files or from drawn substitutes,
 * ToolbarImage cuts one square cell out of a strip, and ToolbarButtonIcon gathers the cells of one
 * button. CreateToolbar ties these together and adds an optional logo button at the far end. The
 * height of the normal strip sets the cell size for the cutting as well as the bar's icon size.
 */
#include "vxext/ResizeToolbarDlg.h"

#include "ui/ControlId.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QAction>
#include <QtGui/QBitmap>
#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QSizePolicy>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

namespace {

// Shipped bitmaps have no transparency: magenta marks what is not drawn.
const QColor kToolbarMaskColour(255, 0, 255);

// A strip of plain framed cells, for a missing button strip without a drawn picture.
QPixmap PlainToolbarStrip(int imageSize, int count)
{
    QPixmap strip(imageSize * count, imageSize);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setPen(QColor(110, 110, 110));
    // Each frame keeps two pixels clear on every side: in a cell of 20 it covers pixels 2 to 17.
    for (int i = 0; i < count; ++i)
        p.drawRect(i * imageSize + 2, 2, imageSize - 5, imageSize - 5);
    return strip;
}

// The file comes first. If it is unnamed or does not load, a resource id of 0 or more selects a
// drawn substitute; otherwise the result is a null pixmap, which callers take as "no picture".
QPixmap LoadToolbarBitmap(const std::string& folder, const CToolbarCreate::Bitmap& b, const CToolbarCreate& create,
                          int imageSize)
{
    QPixmap pm;
    if (!b.file.empty()) {
        const QString dir = QFile::decodeName(QByteArray::fromStdString(folder));
        pm.load(QDir(dir).filePath(QFile::decodeName(QByteArray::fromStdString(b.file))));
    }
    if (!pm.isNull())
        pm.setMask(pm.createMaskFromColor(kToolbarMaskColour));
    else if (b.resourceId >= 0)
        pm = create.drawFallback ? create.drawFallback(b.resourceId, imageSize) : PlainToolbarStrip(imageSize, 16);
    return pm;
}

} // namespace

// A negative index gives an empty icon. Null cells are ignored by QIcon, so a missing hot or
// disabled strip leaves that state to be derived from the normal picture.
QIcon ToolbarButtonIcon(const CToolbarImages& images, int index)
{
    QIcon icon;
    if (index < 0)
        return icon;
    icon.addPixmap(ToolbarImage(images.normal, index, images.imageSize), QIcon::Normal);
    icon.addPixmap(ToolbarImage(images.hot, index, images.imageSize), QIcon::Active);
    icon.addPixmap(ToolbarImage(images.disabled, index, images.imageSize), QIcon::Disabled);
    return icon;
}

CToolbarImages LoadToolbarImages(const std::string& folder, const CToolbarCreate& create)
{
    CToolbarImages img;
    // Logos and background are used whole rather than cut into cells, so they pass 0 as the cell
    // size.
    img.logoPushed = LoadToolbarBitmap(folder, create.logoPushed, create, 0);
    img.logoHot = LoadToolbarBitmap(folder, create.logoHot, create, 0);
    img.logoNormal = LoadToolbarBitmap(folder, create.logoNormal, create, 0);
    img.background = LoadToolbarBitmap(folder, create.background, create, 0);
    // The three strips are loaded with the default cell size, which matters only to a drawn
    // substitute.
    img.disabled = LoadToolbarBitmap(folder, create.disabled, create, img.imageSize);
    img.hot = LoadToolbarBitmap(folder, create.hot, create, img.imageSize);
    img.normal = LoadToolbarBitmap(folder, create.normal, create, img.imageSize);
    // The real strip decides the cell size: one of 320 by 20 pixels holds 16 cells of 20.
    if (!img.normal.isNull())
        img.imageSize = img.normal.height();
    return img;
}

// Returns a null pixmap unless the whole cell lies within the strip: at width 100 and size 20,
// index 4 is the last one, as index 5 would need 120.
QPixmap ToolbarImage(const QPixmap& strip, int index, int size)
{
    if (strip.isNull() || index < 0 || size <= 0 || (index + 1) * size > strip.width())
        return {};
    return strip.copy(index * size, 0, size, size);
}

// Returns null, with m_toolbarImages untouched, if the placeholder is not found. The new bar
// belongs to the placeholder's parent.
QToolBar* CResizeToolbarDlg::CreateToolbar(int placeholderId, const std::string& folder, const CToolbarCreate& create,
                                           const std::vector<CToolbarButton>& buttons)
{
    QWidget* placeholder = FindControl(this, placeholderId);
    if (!placeholder)
        return nullptr;
    m_toolbarImages = LoadToolbarImages(folder, create);
    const CToolbarImages& images = m_toolbarImages;

    auto* bar = new QToolBar(placeholder->parentWidget());
    bar->setGeometry(placeholder->geometry());
    // deleteLater keeps the placeholder alive until the event loop runs, so it gives up its id
    // first; otherwise two widgets would carry the same one.
    SetControlId(placeholder, 0);
    placeholder->hide();
    placeholder->deleteLater();
    SetControlId(bar, placeholderId);
    bar->setIconSize(QSize(images.imageSize, images.imageSize));
    if (!images.background.isNull()) {
        QPalette pal = bar->palette();
        // Stretched to the bar's height but kept at its own width, so the brush repeats it
        // sideways only. This relies on the geometry set above.
        pal.setBrush(QPalette::Window, QBrush(images.background.scaled(images.background.width(), bar->height())));
        bar->setPalette(pal);
        bar->setAutoFillBackground(true);
    }
    for (const CToolbarButton& b : buttons) {
        // Command 0 marks a separator, so a real button needs a nonzero command.
        if (b.command == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* a = bar->addAction(ToolbarButtonIcon(images, b.image), QString::fromUtf8(b.tip ? b.tip : ""));
        // The command becomes the action's control id; no signal is connected here.
        SetControlId(a, int(b.command));
    }
    // The expanding spacer pushes what follows to the far end of the bar, and lets mouse events
    // through to the bar itself.
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    spacer->setAttribute(Qt::WA_TransparentForMouseEvents);
    bar->addWidget(spacer);
    // The logo needs both a normal picture and a command.
    if (!images.logoNormal.isNull() && create.logoCommand != 0) {
        QIcon logo;
        logo.addPixmap(images.logoNormal, QIcon::Normal, QIcon::Off);
        if (!images.logoHot.isNull())
            logo.addPixmap(images.logoHot, QIcon::Active, QIcon::Off);
        if (!images.logoPushed.isNull())
            logo.addPixmap(images.logoPushed, QIcon::Selected, QIcon::Off);
        auto* a = new QAction(logo, QString(), bar);
        SetControlId(a, int(create.logoCommand));
        // A tool button right on a toolbar draws at the bar's icon size: the logo sits in a holder.
        auto* holder = new QWidget(bar);
        auto* layout = new QHBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* button = new QToolButton(holder);
        button->setDefaultAction(a);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(images.logoNormal.size());
        layout->addWidget(button);
        bar->addWidget(holder);
    }
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    bar->show();
    return bar;
}
