/*
 * Paints a list row by row with its own header, state images, icons, overlays, row colours and a
 * limit per cell past which text turns red. paintEvent fills the background and hands over to the
 * base class; DrawItem composes one row off screen, and DrawCellText takes a cell's text from
 * GetCellText, shortens it with FitCellText and splits it with NormalLength. Measuring and drawing
 * choose between the special-character renderer and plain Qt text by the same test, so widths
 * agree with what is drawn. Cell text is CP932, and lengths and limits count its bytes.
 */
#include "common/SpecListBase.h"

#include "core/CodePage.h"
#include "ui/QtText.h"

#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionFocusRect>

#include <algorithm>
#include <cstring>

namespace {

const std::string kEllipsis = "...";

QColor FromColorRef(int color)
{
    return QColor((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}

// The row bits kept in the list itself; SetItemState ignores others, and DrawItem asks
// IsItemSelected for selection.
constexpr unsigned kKeptStateBits = CSpecListBase::kStateCut | CSpecListBase::kStateDropHilited
                                    | CSpecListBase::kStateOverlayMask | CSpecListBase::kStateImageMask;

// C++ gives a negative remainder for a negative a, while a tile offset must lie in 0 to m - 1: -2
// with m 16 gives 14. An m of 0 gives 0.
int PositiveMod(int a, int m)
{
    return m > 0 ? ((a % m) + m) % m : 0;
}

} // namespace

CSpecListBase::CSpecListBase(int nSpecCharType, QWidget* parent) : CSpecCharListCtrl(nSpecCharType, parent)
{
    // Other types get no renderer here, so their text is drawn as plain Qt text.
    if (nSpecCharType >= CSpecChar::DoCoMo && nSpecCharType <= CSpecChar::DdiPocket) {
        m_pSpecChar = std::make_unique<CSpecChar>(nSpecCharType);
        m_bDrawSpecChar = true;
    }
    // Takes the view's header settings over.
    const QHeaderView* old = header();
    m_pSortHeader = new CSortHeaderCtrl(this);
    m_pSortHeader->setDefaultAlignment(old->defaultAlignment());
    m_pSortHeader->setSectionsMovable(old->sectionsMovable());
    m_pSortHeader->setFirstSectionMovable(old->isFirstSectionMovable());
    m_pSortHeader->setSectionsClickable(old->sectionsClickable());
    m_pSortHeader->setStretchLastSection(old->stretchLastSection());
    // setHeader deletes the old header, so its settings must be read before this call.
    setHeader(m_pSortHeader);
    // A click on a column sorts by it, the other way round when its arrow points up already.
    connect(m_pSortHeader, &QHeaderView::sectionClicked, this, [this](int column) {
        SortItems(column, !(m_pSortHeader->GetSortColumn() == column && m_pSortHeader->IsSortAscending()));
    });
    // A moved column divider repaints the whole list at once.
    connect(header(), &QHeaderView::sectionResized, viewport(), [this] { viewport()->update(); });
}

CSpecListBase::~CSpecListBase() = default;

void CSpecListBase::SetItemState(int row, unsigned state, unsigned mask)
{
    if (row < 0 || row >= GetItemCount())
        return;
    mask &= kKeptStateBits;
    const unsigned old = GetRowStateBits(row);
    const unsigned now = (old & ~mask) | (state & mask);
    if (now != old) {
        SetRowStateBits(row, now);
        viewport()->update(GetItemRect(row));
    }
}

unsigned CSpecListBase::GetItemState(int row, unsigned mask) const
{
    return GetRowStateBits(row) & mask;
}

bool CSpecListBase::IsBoldRow(int row) const
{
    // Ascending, as the lists keep it, is searched by halves; any other order one by one.
    if (std::is_sorted(m_boldRows.begin(), m_boldRows.end()))
        return std::binary_search(m_boldRows.begin(), m_boldRows.end(), row);
    return std::find(m_boldRows.begin(), m_boldRows.end(), row) != m_boldRows.end();
}

int CSpecListBase::StateImageWidth() const
{
    // The first image sets the width for all; DrawItem clips wider ones to it.
    return m_stateImages.empty() ? 0 : m_stateImages.front().width();
}

int CSpecListBase::GetCellText(int row, int column, intptr_t, char* buffer, int size) const
{
    if (!buffer || size <= 0)
        return 0;
    // One byte is held back for the terminator, and the returned length leaves it out.
    const std::string text = cp932::CutBytes(GetItemText(row, column), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return static_cast<int>(text.size());
}

int CSpecListBase::TextExtent(const QFontMetrics& fm, const std::string& text) const
{
    if (m_bDrawSpecChar && m_pSpecChar)
        return m_pSpecChar->GetSpecialTextExtent(fm, text);
    return fm.horizontalAdvance(Cp932ToQString(text));
}

std::string CSpecListBase::FitCellText(const QFontMetrics& fm, const std::string& text, int width) const
{
    if (TextExtent(fm, text) <= width)
        return text;
    // Whole characters are kept while they fit beside the dots. With width 50, dots 9 wide and six
    // characters of 10 each, room is 41, four characters stay and the result is 49 wide. If not
    // even one fits, the dots alone are returned, wider than the cell or not.
    const int room = width - TextExtent(fm, kEllipsis);
    size_t keep = 0;
    for (size_t next = cp932::NextChar(text, 0); keep < text.size(); next = cp932::NextChar(text, next)) {
        if (TextExtent(fm, text.substr(0, next)) > room)
            break;
        keep = next;
        if (next >= text.size())
            break;
    }
    return text.substr(0, keep) + kEllipsis;
}

size_t CSpecListBase::NormalLength(const std::string& text, int limit)
{
    // A limit of 0 or less leaves no normal part. A limit of 5 on three double-byte characters
    // falls inside the third, so it steps back to 4.
    size_t normal = limit <= 0 ? 0 : std::min(static_cast<size_t>(limit), text.size());
    if (normal > 0 && normal < text.size() && !cp932::IsCharStart(text, normal))
        --normal;
    return normal;
}

QColor CSpecListBase::TextColor() const
{
    return m_crText == kDefaultColor ? palette().color(QPalette::Text) : FromColorRef(m_crText);
}

QColor CSpecListBase::BackColor() const
{
    return m_crBack == kDefaultColor ? palette().color(QPalette::Base) : FromColorRef(m_crBack);
}

bool CSpecListBase::HasSmallImages() const
{
    return iconSize().isValid() && !iconSize().isEmpty();
}

void CSpecListBase::PaintBackground(QPainter& painter, const QRect& rect) const
{
    if (m_background.isNull()) {
        painter.fillRect(rect, BackColor());
        return;
    }
    // Anchored at the header's left edge, 2 pixels above row 0, so it scrolls with the rows.
    int anchorY = -2;
    // With row 0 at -20 after scrolling, the anchor is -22, and a rectangle at the top of the view
    // starts 22 pixels into the pattern. An empty list uses -2, as if row 0 stood at the top.
    if (GetItemCount() > 0)
        anchorY = GetItemRect(0).top() - 2;
    const QPixmap tile = QPixmap::fromImage(m_background);
    const QPoint offset(PositiveMod(rect.left(), tile.width()), PositiveMod(rect.top() - anchorY, tile.height()));
    painter.drawTiledPixmap(rect, tile, offset);
}

// The inner block ends its painter before the base class paints, because Qt allows only one active
// painter on a widget at a time.
void CSpecListBase::paintEvent(QPaintEvent* event)
{
    {
        // The area right of and below the rows.
        QPainter painter(viewport());
        PaintBackground(painter, viewport()->rect());
    }
    CSpecCharListCtrl::paintEvent(event);
}

// Layers go from back to front: background, highlight or alternate colour, pictures, a leading
// column 0, DrawRowHook, the other columns, focus frame. Later ones paint over earlier ones, so
// the order matters.
void CSpecListBase::DrawItem(QPainter& painter, int row, const QRect& bounds) const
{
    if (row < 0 || row >= GetItemCount() || bounds.isEmpty())
        return;
    const QRect client = viewport()->rect();
    const QRect rowRect(client.left(), bounds.top(), client.width(), bounds.height());
    const intptr_t data = GetItemData(row);
    const QHeaderView* head = header();

    // Composed off screen and copied in one block.
    QPixmap buffer(rowRect.size());
    buffer.fill(palette().color(QPalette::Base));
    QPainter p(&buffer);
    p.translate(-rowRect.topLeft());
    QFont font = this->font();
    font.setWeight(IsBoldRow(row) ? QFont::Bold : QFont::Normal);
    p.setFont(font);

    const bool focused = hasFocus();
    const unsigned state = GetItemState(row, kKeptStateBits);
    // A selected row without focus is marked only if m_bShowSelAlways is set; a drop target is
    // marked either way.
    const bool highlight = (IsItemSelected(row) && (focused || m_bShowSelAlways)) || (state & kStateDropHilited);

    // Columns in display order.
    std::vector<int> order;
    for (int v = 0; v < head->count(); ++v) {
        const int c = head->logicalIndex(v);
        order.push_back(c < 0 ? v : c);
    }
    // Ends at the rightmost visible column, so row colours leave the background beyond it showing.
    int rowRight = client.left();
    for (int c : order)
        if (!head->isSectionHidden(c))
            rowRight = std::max(rowRight, head->sectionViewportPosition(c) + head->sectionSize(c));
    const bool firstIsZero = !order.empty() && order.front() == 0;
    const int stateWidth = StateImageWidth();
    const int iconWidth = stateWidth + (HasSmallImages() ? iconSize().width() : 0);
    const int zeroLeft = head->sectionViewportPosition(0);
    const QRect label(zeroLeft + iconWidth, rowRect.top(), head->sectionSize(0) - iconWidth, rowRect.height());

    PaintBackground(p, rowRect);
    QColor textColor = TextColor();
    if (highlight) {
        // With column 0 in front, the highlight starts after the icon area, so the pictures keep
        // the plain background.
        const int left = firstIsZero ? label.left() : rowRect.left();
        p.fillRect(QRect(QPoint(left, rowRect.top()), QPoint(rowRight - 1, rowRect.bottom())),
                   palette().color(focused ? QPalette::Highlight : QPalette::Button));
        textColor = palette().color(focused ? QPalette::HighlightedText : QPalette::ButtonText);
    } else if (!m_alternate.empty()) {
        // Rows cycle through the colour pairs, text first and background second: with two pairs,
        // row 5 takes pair 1.
        const auto& pair = m_alternate[static_cast<size_t>(row) % m_alternate.size()];
        p.fillRect(QRect(QPoint(rowRect.left(), rowRect.top()), QPoint(rowRight - 1, rowRect.bottom())),
                   FromColorRef(pair.second));
        textColor = FromColorRef(pair.first);
    }
    p.setPen(textColor);

    // With m_bRestrictIcons set, item data -1 suppresses the pictures, but their width stays
    // reserved in label.
    if (iconWidth > 0 && !(m_bRestrictIcons && data == -1)) {
        // Each picture vertically centred in its part of the icon area and clipped to it.
        const auto drawCentred = [&](const QPixmap& pm, const QRect& area, bool blend) {
            if (pm.isNull())
                return;
            p.save();
            p.setClipRect(area);
            if (blend)
                p.setOpacity(0.5);
            p.drawPixmap(QPoint(area.left(), area.top() + (area.height() - pm.height()) / 2), pm);
            p.restore();
        };
        // Numbered from 1, with 0 for none: a masked value of 0x2000 gives 2, which is
        // m_stateImages[1].
        const unsigned stateImage = (state & kStateImageMask) >> 12;
        if (stateImage > 0 && stateImage <= m_stateImages.size())
            drawCentred(m_stateImages[stateImage - 1], QRect(zeroLeft, rowRect.top(), stateWidth, rowRect.height()), false);
        if (HasSmallImages()) {
            const QRect iconRect(zeroLeft + stateWidth, rowRect.top(), iconSize().width(), rowRect.height());
            const bool blend = highlight || (state & kStateCut);
            const QIcon icon = GetItemIcon(row);
            if (!icon.isNull())
                drawCentred(icon.pixmap(iconSize()), iconRect, blend);
            // Also numbered from 1, and drawn after the icon in the same rectangle so that it lies
            // on top.
            const unsigned overlay = (state & kStateOverlayMask) >> 8;
            if (overlay > 0 && overlay <= m_overlayImages.size())
                drawCentred(m_overlayImages[overlay - 1], iconRect, blend);
        }
    }

    size_t first = 0;
    // A leading column 0 gets the space beside the pictures, left-aligned whatever its column
    // alignment, and the loop below then starts at the second column.
    if (iconWidth > 0 && firstIsZero) {
        DrawCellText(p, row, 0, AlignLeft, label.adjusted(2, 0, -2, 0), data);
        first = 1;
    }
    DrawRowHook(p, row, data);
    for (size_t v = first; v < order.size(); ++v) {
        const int c = order[v];
        if (head->isSectionHidden(c))
            continue;
        const QRect cell(head->sectionViewportPosition(c), rowRect.top(), head->sectionSize(c), rowRect.height());
        if (cell.left() + cell.width() <= client.left())
            continue;
        // In a left-to-right layout, columns come in rising x order, so none after this one can be
        // in view.
        if (cell.left() > client.right())
            break;
        int align = AlignLeft;
        const int fmt = int(GetColumnAlignment(c));
        if (fmt & Qt::AlignRight)
            align = AlignRight;
        else if (fmt & Qt::AlignHCenter)
            align = AlignCenter;
        DrawCellText(p, row, c, align, cell, data);
    }

    if (focused && currentIndex().isValid() && currentIndex().row() == row) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = QRect(rowRect.left(), rowRect.top(), rowRight - rowRect.left(), rowRect.height());
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
    // The painter must let go of the pixmap before it is copied to the view.
    p.end();
    painter.drawPixmap(rowRect.topLeft(), buffer);
}

void CSpecListBase::DrawCellText(QPainter& painter, int row, int column, int align, const QRect& cell,
                                 intptr_t itemData) const
{
    const QRect textRect = cell.adjusted(kTextIndent, 0, 0, 0);
    char buffer[kCellTextBuffer];
    const int length = GetCellText(row, column, itemData, buffer, static_cast<int>(sizeof buffer));
    if (length <= 0)
        return;
    const QFontMetrics fm(painter.font());
    // The length is clamped so that a value past the buffer can't make the string read beyond it.
    const std::string text =
        FitCellText(fm, std::string(buffer, std::min<size_t>(static_cast<size_t>(length), sizeof buffer - 1)),
                    textRect.width());

    // The normal part never ends inside a double-byte character.
    const size_t normal = NormalLength(text, GetCellLimit(row, column, itemData));
    // The split comes after shortening, so the dots count towards the limit and can turn red.
    const std::string head = text.substr(0, normal);
    const std::string tail = text.substr(normal);
    const int headWidth = TextExtent(fm, head);
    const int total = headWidth + TextExtent(fm, tail);

    int x = textRect.left();
    if (align == AlignRight)
        x = textRect.left() + textRect.width() - total;
    else if (align == AlignCenter)
        x = textRect.left() + (textRect.width() - total) / 2;

    const auto drawPart = [&](const std::string& part, int left) {
        if (part.empty())
            return;
        const QRect at(left, textRect.top(), std::max(TextExtent(fm, part), 1), textRect.height());
        if (m_bDrawSpecChar && m_pSpecChar)
            m_pSpecChar->DrawSpecialText(painter, at, part, Qt::AlignLeft | Qt::AlignVCenter);
        else
            painter.drawText(at, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                             Cp932ToQString(part));
    };
    drawPart(head, x);
    if (!tail.empty()) {
        // The pen is put back because the same painter draws the row's later cells.
        const QPen saved = painter.pen();
        painter.setPen(QColor(255, 0, 0));
        drawPart(tail, x + headWidth);
        painter.setPen(saved);
    }
}
