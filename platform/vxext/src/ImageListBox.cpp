/*
 * Shows named pictures in a grid of equal cells, drawn by a delegate of its own. Pictures are
 * first collected in a list, and BuildItems then turns that list into widget items, so additions
 * and removals become visible only after that call. The cell size comes from a callback or from
 * the largest picture, and is worked out again on each rebuild and resize.
 */
#include "vxext/ImageListBox.h"

#include "core/CodePage.h"

#include <QtGui/QPainter>
#include <QtWidgets/QStyledItemDelegate>

namespace imagelistbox_detail {

// Picture centred in the upper part, name centred below; the selection is a highlighted frame.
class PictureDelegate : public QStyledItemDelegate {
public:
    explicit PictureDelegate(CImageListBox* box) : QStyledItemDelegate(box), m_box(box) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        const unsigned c = m_box->m_crBack;
        // The colour keeps red in its lowest byte: 0x0000FF is pure red.
        painter->fillRect(r, QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
        const bool selected = option.state & QStyle::State_Selected;
        const int textHeight = option.fontMetrics.height() + 2;
        const QPixmap pixmap = index.data(Qt::DecorationRole).value<QPixmap>();
        // Only style 1 keeps the text strip free of the picture. In other styles the picture uses
        // the full cell and the name is drawn over its lower part.
        const QRect pictureArea = m_box->m_nDrawStyle == 1 ? r.adjusted(2, 2, -2, -textHeight) : r.adjusted(2, 2, -2, -2);
        if (!pixmap.isNull()) {
            // Pictures are only ever shrunk, with their proportions kept; one that fits is drawn
            // at its own size.
            const QPixmap scaled = pixmap.size().width() > pictureArea.width() || pixmap.size().height() > pictureArea.height()
                ? pixmap.scaled(pictureArea.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                : pixmap;
            const QPoint at(pictureArea.center().x() - scaled.width() / 2, pictureArea.center().y() - scaled.height() / 2);
            painter->drawPixmap(at, scaled);
        }
        // QRect's bottom() is the last row inside, hence the + 1. In a cell from 0 with height 100
        // and a strip of 20, bottom() is 99 and the strip starts at 80.
        const QRect textRect(r.left(), r.bottom() - textHeight + 1, r.width(), textHeight);
        if (selected)
            painter->fillRect(textRect, option.palette.highlight());
        painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        painter->drawText(textRect, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
        if (selected) {
            // The frame is drawn last, over picture and text. The inset of 1 leaves room for the
            // pen, which is 2 wide.
            painter->setPen(QPen(option.palette.highlight().color(), 2));
            painter->drawRect(r.adjusted(1, 1, -1, -1));
        }
    }

    // Each item reports the grid size whatever it contains, as setUniformItemSizes requires.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return m_box->gridSize(); }

private:
    CImageListBox* m_box;
};

} // namespace imagelistbox_detail

CImageListBox::CImageListBox(int style, const QPalette*, QWidget* parent) : QListWidget(parent), m_nDrawStyle(style)
{
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSpacing(0);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view does not take ownership of a delegate; this one is freed because the box is its
    // parent.
    setItemDelegate(new imagelistbox_detail::PictureDelegate(this));
}

void CImageListBox::DeleteAllPictures()
{
    // Items already on show remain until the next BuildItems.
    m_pictures.clear();
}

void CImageListBox::AddPicture(const std::string& name, const QPixmap& picture)
{
    m_pictures.push_back({QString::fromStdString(cp932::ToUtf8(name)), picture});
}

void CImageListBox::BuildItems()
{
    clear();
    for (const Picture& p : m_pictures) {
        // The constructor adds the item to this list, which then owns it, and clear() above
        // deletes the previous ones.
        auto* item = new QListWidgetItem(this);
        item->setText(p.name);
        item->setData(Qt::DecorationRole, p.pixmap);
    }
    Measure();
}

void CImageListBox::SetMeasureItem(std::function<QSize(const QSize& client)> measure)
{
    m_measure = std::move(measure);
    Measure();
}

void CImageListBox::resizeEvent(QResizeEvent* event)
{
    QListWidget::resizeEvent(event);
    Measure();
}

void CImageListBox::Measure()
{
    QSize size;
    if (m_measure) {
        size = m_measure(viewport()->size());
    } else {
        // Width and height grow separately: pictures of 40x30 and 20x50 with a font height of 14
        // give a cell of 44x70. The 4 covers the margins of 2 on both sides that paint leaves.
        for (const Picture& p : m_pictures)
            size = size.expandedTo(p.pixmap.size() + QSize(4, fontMetrics().height() + 6));
    }
    // With no pictures and no callback the size stays invalid and the old grid is kept. Skipping
    // an unchanged size avoids a new layout on each resize.
    if (size.isValid() && size != gridSize()) {
        setGridSize(size);
        setIconSize(size);
    }
}
