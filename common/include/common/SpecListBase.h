#pragma once
// Owner-drawn pictogram list: draws every row itself so that cell texts can hold carrier
// pictographs, texts too long for their cell end in "..." without splitting a double-byte
// character, the part of a text beyond a limit shows in red, chosen rows are bold, rows
// may alternate colours and a background picture can show through.

#include "vxext/SortHeaderCtrl.h"
#include "vxext/SpecChar.h"
#include "vxext/SpecCharListCtrl.h"

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CSpecListBase : public CSpecCharListCtrl {
public:
    static constexpr int kDefaultColor = -1;  // the system's text or window colour
    static constexpr size_t kCellTextBuffer = 1024;
    static constexpr int kTextIndent = 6;     // pixels from the cell's left edge
    enum Align { AlignLeft = 0, AlignCenter = 1, AlignRight = 2 };
    // Row state bits kept by the list (selection and focus are the view's own).
    static constexpr unsigned kStateCut = 0x0004;          // row image drawn half blended
    static constexpr unsigned kStateDropHilited = 0x0008;  // highlighted as the drop target
    static constexpr unsigned kStateOverlayMask = 0x0F00;  // overlay image number 1-15, 0 none
    static constexpr unsigned kStateImageMask = 0xF000;    // state image number 1-15, 0 none

    // A set of 1..4 draws texts with that pictograph set.
    explicit CSpecListBase(int nSpecCharType = 0, QWidget* parent = nullptr);
    ~CSpecListBase() override;

    // Colours are 0x00RRGGBB or kDefaultColor.
    void SetTextColor(int color) { m_crText = color; }
    void SetBackColor(int color) { m_crBack = color; }
    // Tiled behind the rows; a null image shows none.
    void SetBackgroundPicture(const QImage& picture) { m_background = picture; }
    // Pairs of {text colour, back colour}; row r uses pair r mod count. Empty: none.
    void SetAlternateColors(std::vector<std::pair<int, int>> pairs) { m_alternate = std::move(pairs); }
    std::vector<int32_t>& BoldRows() { return m_boldRows; }
    void SetDrawSpecChar(bool on) { m_bDrawSpecChar = on; }
    // Takes the set over; null removes it.
    void SetSpecChar(std::unique_ptr<CSpecChar> set) { m_pSpecChar = std::move(set); }
    const CSpecChar* GetSpecChar() const { return m_pSpecChar.get(); }
    // Rows whose item data is -1 are drawn without icons.
    void SetRestrictIcons(bool on) { m_bRestrictIcons = on; }
    // Selected rows keep their highlight while the list has no focus.
    void SetShowSelectionAlways(bool on) { m_bShowSelAlways = on; }

    // The header that shows the sort arrow.
    CSortHeaderCtrl* GetSortHeader() const { return m_pSortHeader; }

    // Sets the bits of mask in the row's state to those of state; other bits are ignored.
    void SetItemState(int row, unsigned state, unsigned mask);
    unsigned GetItemState(int row, unsigned mask) const;
    // Images drawn left of the row image for state image number n (picture n - 1).
    void SetStateImages(std::vector<QPixmap> images) { m_stateImages = std::move(images); }
    // Images drawn over the row image for overlay number n (picture n - 1).
    void SetOverlayImages(std::vector<QPixmap> images) { m_overlayImages = std::move(images); }

    // Text of a cell (CP932), copied into buffer up to size - 1 bytes and terminated;
    // returns the copied length. Default: the list's item text.
    virtual int GetCellText(int row, int column, intptr_t itemData, char* buffer, int size) const;
    // How many bytes of the cell are drawn in the normal colour; the rest is red.
    virtual int GetCellLimit(int row, int column, intptr_t itemData) const { return INT_MAX; }
    // Width of a CP932 text as the cells draw it with fm's font.
    int TextExtent(const QFontMetrics& fm, const std::string& text) const;
    // The text a cell of width pixels shows: whole when it fits, else the longest beginning
    // (whole characters) that fits with "..." appended.
    std::string FitCellText(const QFontMetrics& fm, const std::string& text, int width) const;
    // Bytes of text drawn in the normal colour for a cell limit: at most the text, one less
    // when the limit would end inside a double-byte character; 0 for a limit of 0 or less.
    static size_t NormalLength(const std::string& text, int limit);

protected:
    void DrawItem(QPainter& painter, int row, const QRect& bounds) const override;
    // Called before the columns after the first are drawn.
    virtual void DrawRowHook(QPainter& painter, int row, intptr_t itemData) const {}
    virtual void DrawCellText(QPainter& painter, int row, int column, int align, const QRect& cell,
                              intptr_t itemData) const;
    // Sorting by a column, called when the user clicks its header (ascending unless the arrow
    // already shows that column ascending); the list base does nothing.
    virtual void SortItems(int column, bool ascending) {}

    void paintEvent(QPaintEvent* event) override;

private:
    QColor TextColor() const;
    QColor BackColor() const;
    // Fills rect (viewport coordinates) with the background picture or colour.
    void PaintBackground(QPainter& painter, const QRect& rect) const;
    bool HasSmallImages() const;
    bool IsBoldRow(int row) const;
    int StateImageWidth() const;

    int m_crText = kDefaultColor;
    int m_crBack = kDefaultColor;
    QImage m_background;
    std::vector<std::pair<int, int>> m_alternate;
    std::vector<int32_t> m_boldRows;
    bool m_bDrawSpecChar = false;
    std::unique_ptr<CSpecChar> m_pSpecChar;
    bool m_bRestrictIcons = false;
    bool m_bShowSelAlways = false;
    CSortHeaderCtrl* m_pSortHeader = nullptr;  // owned by the view
    std::vector<QPixmap> m_stateImages;
    std::vector<QPixmap> m_overlayImages;
};
