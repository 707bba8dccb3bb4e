/*
 * Shows a folder of pictures as a grid of thumbnails, with transparent pixels replaced by the
 * cell's background. FillFromFolder pairs each picture with a mask of the same file name, sorts
 * the pairs and adds one blank item for each; the item's row is its index in m_pairs. The delegate
 * uses that row at paint time to load the files through LoadItem and draws the result of
 * RenderThumbnail. Transparency travels as a region of kept pixels, which ScaleRegion resizes
 * along with the picture.
 */
#include "screendialogs/ThumbnailListBox.h"

#include <QtCore/QCollator>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyledItemDelegate>

#include <algorithm>

namespace thumbnaillist {

// Pixels of this exact colour are transparent in a picture that has no mask file.
constexpr COLORREF kMagenta = RGB(255, 0, 255);
// Margin in pixels, taken off each side after the picture has been fitted to its cell.
constexpr int kPictureInset = 6;

// Reads page 1 only. A failed load and an empty bitmap both return false, and method errors are
// switched off so that a bad file is reported through the result.
bool LoadFirstPage(const std::string& path, CLeadBitmap& out)
{
    CMyLead lead;
    lead.SetEnableMethodErrors(false);
    if (lead.Load(path, 0, 1, 1) != 0 || !lead.HasBitmap())
        return false;
    out = lead.GetBitmap();
    return !out.IsEmpty();
}

// Fits size into box keeping the proportions (never larger than box).
QSize FitInto(QSize size, QSize box)
{
    if (size.isEmpty() || box.isEmpty())
        return {};
    // Integer scaling can round a side to 0: 1000 x 2 in a 100 x 100 box becomes 100 x 0, which is
    // raised to 100 x 1.
    return size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// Draws each item from its files: frame, optional title, thumbnail, focus rectangle.
class ThumbnailDelegate : public QStyledItemDelegate {
public:
    explicit ThumbnailDelegate(CThumbnailListBox* list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return m_list->ItemSize(); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QPalette& pal = option.palette;
        const bool selected = option.state & QStyle::State_Selected;
        const QColor text = selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::ButtonText);
        const QColor back = selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Button);
        QRect r = option.rect;
        painter->save();
        painter->fillRect(r, back);
        painter->setPen(pal.color(QPalette::Shadow));
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        QRect area = r.adjusted(1, 1, -1, -1);
        const int row = index.row();
        // A row without a pair still gets its background and frame, but no title or picture.
        if (row >= 0 && size_t(row) < m_list->Pairs().size()) {
            if (m_list->ShowTitles()) {
                const int h = option.fontMetrics.height() + 2;
                // The title takes a strip off the bottom of the area and the picture gets the
                // rest. With area.bottom() 98 and h 18 the title covers rows 81 to 98 and the
                // picture area ends at 80.
                const QRect titleRect(area.left(), area.bottom() - h + 1, area.width(), h);
                area.setBottom(titleRect.top() - 1);
                painter->setPen(text);
                painter->drawText(titleRect, Qt::AlignCenter | Qt::TextSingleLine,
                                  QFileInfo(QString::fromStdString(m_list->Pairs()[size_t(row)].picture))
                                      .completeBaseName());
            }
            CMaskedPicture pic;
            // The files are read again at each paint, as nothing is cached here. An item that
            // fails to load keeps its title and shows no picture.
            if (m_list->LoadItem(row, &pic)) {
                const QImage thumb = CThumbnailListBox::RenderThumbnail(pic, area.size(), back);
                if (!thumb.isNull())
                    painter->drawImage(area.topLeft(), thumb);
            }
        }
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(text, 1, Qt::DotLine));
            // drawRect with a one-pixel pen reaches one pixel past the rectangle's right and
            // bottom edges, hence -2 there against 1 at the top left.
            painter->drawRect(r.adjusted(1, 1, -2, -2));
        }
        painter->restore();
    }

private:
    CThumbnailListBox* m_list;
};

} // namespace thumbnaillist

// Resizes a region by sampling: each target pixel takes the state of the source pixel it maps to.
// A source without area gives an empty region of the new size.
CLeadRegion ScaleRegion(const CLeadRegion& rgn, int width, int height)
{
    CLeadRegion out(width, height);
    if (rgn.ImageWidth() <= 0 || rgn.ImageHeight() <= 0)
        return out;
    // Nearest pixel through a black-on-white bitmap, which CombineColor turns into the region.
    CLeadBitmap marks(width, height, 24, RGB(255, 255, 255));
    for (int y = 0; y < height; ++y) {
        // Shrinking 4 rows to 2 samples source rows 0 and 2. The product is formed in long long so
        // that large sizes do not overflow int.
        const int sy = int(static_cast<long long>(y) * rgn.ImageHeight() / height);
        for (int x = 0; x < width; ++x)
            if (rgn.Contains(int(static_cast<long long>(x) * rgn.ImageWidth() / width), sy))
                marks.SetPixel(x, y, RGB(0, 0, 0));
    }
    out.CombineColor(marks, RGB(0, 0, 0), RGN_COMBINE_SET);
    return out;
}

CThumbnailListBox::CThumbnailListBox(bool showTitles, QWidget* parent) : QListWidget(parent), m_bShowTitles(showTitles)
{
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSpacing(0);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new thumbnaillist::ThumbnailDelegate(this));
    QPalette pal = palette();
    // The view's own background takes the button colour, so space without items matches the
    // unselected cells.
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    setPalette(pal);
}

// The delegate reports the same size through sizeHint, so the member, the grid and the layout are
// updated together.
void CThumbnailListBox::SetItemSize(QSize size)
{
    m_itemSize = size;
    setGridSize(size);
    doItemsLayout();
}

void CThumbnailListBox::SortPairs(std::vector<CImageMaskPair>& pairs)
{
    QCollator collator;  // the default locale, no options, as the system compares texts
    // The stable sort leaves pairs whose names compare equal in the order they came in.
    std::stable_sort(pairs.begin(), pairs.end(), [&collator](const CImageMaskPair& a, const CImageMaskPair& b) {
        return collator.compare(QString::fromStdString(a.picture), QString::fromStdString(b.picture)) < 0;
    });
}

// Returns false for a folder without pictures and then leaves the present pairs and items as they
// were.
bool CThumbnailListBox::FillFromFolder(const std::string& folder, const std::string& pictureSub,
                                       const std::string& maskSub)
{
    const QDir base(QString::fromStdString(folder));
    const QDir pictures(base.filePath(QString::fromStdString(pictureSub)));
    const QDir masks(base.filePath(QString::fromStdString(maskSub)));
    std::vector<CImageMaskPair> pairs;
    for (const QFileInfo& fi : pictures.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        // The mask must carry the picture's full file name, extension included. An empty mask
        // string marks a picture without one.
        const QFileInfo mask(masks.filePath(fi.fileName()));
        pairs.push_back({fi.absoluteFilePath().toStdString(),
                         mask.exists() && !mask.isDir() ? mask.absoluteFilePath().toStdString() : std::string()});
    }
    if (pairs.empty())
        return false;
    SortPairs(pairs);
    // The pairs are replaced before the items, because painting and LoadItem look up m_pairs by
    // row.
    m_pairs = std::move(pairs);
    setUpdatesEnabled(false);
    clear();
    for (size_t i = 0; i < m_pairs.size(); ++i)
        addItem(new QListWidgetItem());
    setCurrentRow(0);
    setUpdatesEnabled(true);
    return true;
}

// Builds the picture and its region of visible pixels. The result is assembled in a local, so out
// is untouched when a load fails.
bool CThumbnailListBox::LoadPair(const CImageMaskPair& pair, CMaskedPicture& out)
{
    CMaskedPicture pic;
    if (!thumbnaillist::LoadFirstPage(pair.picture, pic.bitmap))
        return false;
    const int w = pic.bitmap.Width(), h = pic.bitmap.Height();
    if (!pair.mask.empty()) {
        CLeadBitmap mask;
        // A mask that exists but cannot be read fails the whole pair; it does not fall back to the
        // magenta rule.
        if (!thumbnaillist::LoadFirstPage(pair.mask, mask))
            return false;
        // Black mask pixels mark what stays visible.
        CLeadRegion black(mask.Width(), mask.Height());
        black.CombineColor(mask, RGB(0, 0, 0), RGN_COMBINE_SET);
        // A mask of another size is stretched over the picture.
        pic.kept = mask.Width() == w && mask.Height() == h ? std::move(black) : ScaleRegion(black, w, h);
    } else {
        pic.kept = CLeadRegion(w, h);
        pic.kept.CombineColor(pic.bitmap, thumbnaillist::kMagenta, RGN_COMBINE_SET);
        pic.kept.CombineRect(0, 0, w, h, RGN_COMBINE_XOR);  // every pixel that is not magenta
    }
    out = std::move(pic);
    return true;
}

// With a null dest this just tests whether the item can be loaded. On failure dest is left
// unchanged.
bool CThumbnailListBox::LoadItem(int index, CMaskedPicture* dest) const
{
    if (index < 0 || size_t(index) >= m_pairs.size())
        return false;
    CMaskedPicture pic;
    if (!LoadPair(m_pairs[size_t(index)], pic))
        return false;
    if (dest)
        *dest = std::move(pic);
    return true;
}

QImage CThumbnailListBox::RenderThumbnail(const CMaskedPicture& pic, QSize size, QColor background)
{
    const int w = pic.bitmap.Width(), h = pic.bitmap.Height();
    if (w <= 0 || h <= 0 || size.isEmpty())
        return {};
    QImage out(size, QImage::Format_RGB32);
    out.fill(background);
    // A 100 x 50 picture in an 80 x 80 cell is fitted to 80 x 40 and centred; the inset then
    // leaves a target of 68 x 28.
    const QSize fitted = thumbnaillist::FitInto(QSize(w, h), size);
    QRect target(QPoint(0, 0), fitted);
    target.moveCenter(QRect(QPoint(0, 0), size).center());
    target.adjust(thumbnaillist::kPictureInset, thumbnaillist::kPictureInset, -thumbnaillist::kPictureInset,
                  -thumbnaillist::kPictureInset);
    // A fitted side of 12 pixels or less is used up by the two insets, which leaves plain
    // background.
    if (target.isEmpty())
        return out;
    // Resize picture and region to the target, then the transparent pixels take the background.
    const CLeadBitmap scaled = imaging::ResizeBitmap(pic.bitmap, target.width(), target.height(), 2);
    const CLeadRegion kept = ScaleRegion(pic.kept, target.width(), target.height());
    const QRgb back = background.rgb();
    for (int y = 0; y < target.height(); ++y) {
        // Writing whole QRgb values into the scan line relies on the 32-bit format chosen for out.
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(target.top() + y));
        const uint8_t* src = scaled.Row(y);
        for (int x = 0; x < target.width(); ++x)
            line[target.left() + x] = kept.Contains(x, y) ? qRgb(src[3 * x], src[3 * x + 1], src[3 * x + 2]) : back;
    }
    return out;
}
