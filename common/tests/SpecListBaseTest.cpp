/*
 * Draws small lists without showing them and samples pixels, or calls the text helpers directly,
 * to hold the list's cutting, colours, images and sort header to fixed results. MakeList builds a
 * list with a known font, 200-pixel columns and the same text in its rows. A test then sets
 * limits, colours or states, grabs the viewport and looks at points whose place follows from those
 * sizes. A grab is a snapshot, so a change must come before the grab that is to show it. The
 * Japanese strings are Shift-JIS bytes, two to a kana.
 */
#include "common/SpecListBase.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace {

// Creates the QApplication on first use or takes the one already there, since a process may have
// only one. argc and argv are static because QApplication keeps referring to them for as long as
// it lives.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "vxcommon_ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qobject_cast<QApplication*>(QApplication::instance());
    if (!app)
        app = new QApplication(argc, argv);
    return *app;
}

// A size in pixels does not depend on the screen's resolution. Tests measure with this same font,
// so their expected positions hold only while the list uses it too.
QFont TestFont()
{
    QFont f("DejaVu Sans");
    f.setPixelSize(12);
    return f;
}

// A list with fixed cell limits per column.
class CLimitList : public CSpecListBase {
public:
    using CSpecListBase::CSpecListBase;
    // Only column 0 follows m_limit; INT_MAX leaves the other columns without a limit.
    int GetCellLimit(int, int column, intptr_t) const override { return column == 0 ? m_limit : INT_MAX; }
    int m_limit = INT_MAX;
};

std::unique_ptr<CLimitList> MakeList(int columns, int rows, const std::string& text)
{
    // Must come first: a widget cannot be made before the QApplication exists.
    App();
    auto list = std::make_unique<CLimitList>(0);
    list->setFont(TestFont());
    list->setColumnCount(columns);
    for (int c = 0; c < columns; ++c)
        list->header()->resizeSection(c, 200);
    for (int r = 0; r < rows; ++r)
        list->InsertItem(r, text);
    // 420 pixels leave room for two full columns, so x = 390 lies in column 1, which runs from 200
    // to 399.
    list->resize(420, 200);
    return list;
}

bool IsRed(QRgb c)
{
    // Takes nearly pure red only. A glyph edge blended half with white is about (255, 128, 128)
    // and does not count, so the first hit can lie slightly right of the true edge.
    return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80;
}

// Left-most red pixel in the first row's column 0; -1 when none.
int FirstRedX(CSpecListBase& list)
{
    const QImage shot = list.viewport()->grab().toImage();
    const QRect row = list.GetItemRect(0);
    // Goes column by column, so the first hit is the left-most one; 200 is the width of column 0.
    for (int x = 0; x < 200; ++x)
        for (int y = row.top(); y <= row.bottom(); ++y)
            if (IsRed(shot.pixel(x, y)))
                return x;
    return -1;
}

} // namespace

TEST(SpecListBase, FitCellTextCutsAtWholeCharacters)
{
    auto list = MakeList(1, 0, {});
    const QFontMetrics fm(TestFont());
    const std::string latin = "Clean Guitar";
    const std::string japanese = "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8";  // five kana
    const int latinWidth = list->TextExtent(fm, latin);

    struct Case {
        std::string text;
        int width;
        bool whole;
    };
    // One pixel less than the text needs must already cut it. The kana cases cut after a loss of
    // one pixel, at room for one kana plus dots, and at a width too small even for the dots.
    const Case cases[] = {
        {latin, latinWidth, true},        // exactly as wide as the cell
        {latin, latinWidth + 10, true},
        {latin, latinWidth - 1, false},
        {japanese, list->TextExtent(fm, japanese) - 1, false},
        {japanese, list->TextExtent(fm, "\x82\xA0..."), false},
        {japanese, 1, false},
    };
    for (const Case& c : cases) {
        const std::string shown = list->FitCellText(fm, c.text, c.width);
        if (c.whole) {
            EXPECT_EQ(shown, c.text) << c.width;
            continue;
        }
        // Guards the subtractions below: size() is unsigned, so a shorter result would wrap round
        // and make substr throw.
        ASSERT_GE(shown.size(), 3u);
        EXPECT_EQ(shown.substr(shown.size() - 3), "...");
        const std::string kept = shown.substr(0, shown.size() - 3);
        EXPECT_EQ(c.text.compare(0, kept.size(), kept), 0);
        // The kana text is ten bytes of two-byte characters, so an odd length would mean a lead
        // byte left without its second byte.
        EXPECT_EQ(kept.size() % (c.text == japanese ? 2 : 1), 0u) << "split a double-byte character";
        // With nothing kept the dots alone may be wider than the cell, as in the case of width 1.
        EXPECT_TRUE(kept.empty() || list->TextExtent(fm, shown) <= c.width) << c.width;
    }
}

TEST(SpecListBase, NormalPartNeverEndsInsideADoubleByteCharacter)
{
    // The literal is split because B is a hex digit and would otherwise be read as part of the
    // \xA0 escape.
    const std::string mixed = "A\x82\xA0" "B";  // A, one kana, B
    struct Case {
        std::string text;
        int limit;
        size_t normal;
    };
    // Limits and results count bytes. In the mixed text the kana takes bytes 2 and 3, so limit 2
    // falls back to 1 while limit 3 keeps it whole. A limit of zero or below leaves no normal
    // part, and one beyond the end gives the text's length.
    const Case cases[] = {
        {"ABCDEFGHIJKLMNO", 10, 10},
        {"ABCDEFGHIJKLMNO", INT_MAX, 15},
        {"ABC", 0, 0},
        {"ABC", -5, 0},
        {mixed, 1, 1},
        {mixed, 2, 1},  // would end inside the kana
        {mixed, 3, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSpecListBase::NormalLength(c.text, c.limit), c.normal) << c.text << " " << c.limit;
}

TEST(SpecListBase, TextBeyondTheLimitIsRed)
{
    const std::string text = "ABCDEFGHIJKLMNO";
    auto list = MakeList(1, 1, text);
    const QFontMetrics fm(TestFont());

    // Without a limit there must be no red at all, which shows that the red found later comes from
    // the limit.
    list->m_limit = INT_MAX;
    EXPECT_EQ(FirstRedX(*list), -1);

    list->m_limit = 10;
    // Ten characters stay normal, so red begins after the indent and their width. The margin of -1
    // to +3 allows for the space beside the K and for soft glyph edges.
    const int expected = CSpecListBase::kTextIndent + fm.horizontalAdvance("ABCDEFGHIJ");
    const int red = FirstRedX(*list);
    ASSERT_NE(red, -1);
    EXPECT_GE(red, expected - 1);
    EXPECT_LE(red, expected + 3);

    list->m_limit = 0;
    const int allRed = FirstRedX(*list);
    ASSERT_NE(allRed, -1);
    EXPECT_LE(allRed, CSpecListBase::kTextIndent + 3);
}

TEST(SpecListBase, AlternatingColoursRepeatEveryPairCount)
{
    auto list = MakeList(2, 7, "x");
    const int backs[] = {0x00C00000, 0x0000C000, 0x000000C0};
    // The second value of a pair is the background. It holds red in the high byte, so 0x00C00000
    // is red 192, unlike a COLORREF.
    list->SetAlternateColors({{0, backs[0]}, {0, backs[1]}, {0, backs[2]}});
    const QImage shot = list->viewport()->grab().toImage();
    // Seven rows go twice through the three pairs and start again: rows 0, 3 and 6 share the first
    // background.
    for (int row = 0; row < 7; ++row) {
        const QRect r = list->GetItemRect(row);
        const QRgb pixel = shot.pixel(390, r.center().y());  // inside column 1, past its text
        const int want = backs[row % 3];
        EXPECT_EQ(qRed(pixel), (want >> 16) & 0xFF) << row;
        EXPECT_EQ(qGreen(pixel), (want >> 8) & 0xFF) << row;
        EXPECT_EQ(qBlue(pixel), want & 0xFF) << row;
    }
}

TEST(SpecListBase, BoldRowsAreWiderThanNormalRows)
{
    auto list = MakeList(1, 2, "WWWWWWWWWW");
    list->BoldRows() = {1};
    const QImage shot = list->viewport()->grab().toImage();
    // Finds the right-most dark pixel of a row: x only grows, so the last hit stays. -1 means the
    // row has no ink.
    const auto inkRight = [&](int row) {
        const QRect r = list->GetItemRect(row);
        int right = -1;
        for (int x = 0; x < 200; ++x)
            for (int y = r.top(); y <= r.bottom(); ++y)
                if (qGray(shot.pixel(x, y)) < 128)
                    right = x;
        return right;
    };
    EXPECT_GT(inkRight(1), inkRight(0));
}

// With small images column 0's text sits in the label narrowed by 2, indented like every cell.
TEST(SpecListBase, ColumnZeroTextStartsInsideTheLabel)
{
    const QFontMetrics fm(TestFont());
    for (int icon : {0, 16}) {
        SCOPED_TRACE(icon);
        auto list = MakeList(2, 1, "HHHH");
        list->setIconSize(QSize(icon, icon));
        list->m_limit = 0;  // all of column 0 in red
        // An icon of 16 puts the text at 18 plus the indent; without icons only the indent
        // remains.
        const int expected = icon ? icon + 2 + CSpecListBase::kTextIndent : CSpecListBase::kTextIndent;
        const int red = FirstRedX(*list);
        ASSERT_NE(red, -1);
        EXPECT_GE(red, expected);
        EXPECT_LE(red, expected + 3);
    }
}

namespace {

QPixmap Solid(QColor c, int side = 16)
{
    QPixmap pm(side, side);
    pm.fill(c);
    return pm;
}

// Pixel at x in the middle of a row of a fresh grab.
QRgb RowPixel(CSpecListBase& list, int row, int x)
{
    // Grabs anew on each call, so a state set just before is already in the picture.
    const QImage shot = list.viewport()->grab().toImage();
    return shot.pixel(x, list.GetItemRect(row).center().y());
}

} // namespace

TEST(SpecListBase, DropTargetRowIsHighlightedWithoutSelection)
{
    auto list = MakeList(2, 2, "x");
    // The third argument is a mask: bits in it take their value from the second, the others stay.
    // That is why 0 with the same mask takes the highlight away again below.
    list->SetItemState(1, CSpecListBase::kStateDropHilited, CSpecListBase::kStateDropHilited);
    const QColor highlight = list->palette().color(QPalette::Button);  // no focus: button face
    const QColor base = list->palette().color(QPalette::Base);
    // If the palette gave both colours the same value, the checks below could not tell a
    // highlighted row from a plain one.
    ASSERT_NE(highlight.rgb(), base.rgb());
    EXPECT_EQ(RowPixel(*list, 1, 390), highlight.rgb());
    EXPECT_EQ(RowPixel(*list, 0, 390), base.rgb());
    list->SetItemState(1, 0, CSpecListBase::kStateDropHilited);
    EXPECT_EQ(RowPixel(*list, 1, 390), base.rgb());
    // Bits outside the kept ones are not stored.
    list->SetItemState(0, 0xFFFFFFFF, 0xFFFFFFFF);
    // Bits 2, 3 and 8 to 15 come back; bits 0, 1, 4 to 7 and those from 16 up are dropped.
    EXPECT_EQ(list->GetItemState(0, 0xFFFFFFFF), 0xFF0Cu);
}

TEST(SpecListBase, StateOverlayAndCutImages)
{
    // Empty text keeps glyphs away from the sampled points. With 16-pixel icons the state image
    // covers x 0 to 15 and the row image 16 to 31.
    auto list = MakeList(2, 4, "");
    list->setIconSize(QSize(16, 16));
    list->SetStateImages({Solid(Qt::green), Solid(Qt::blue)});
    QPixmap overlay(16, 16);
    // A new pixmap has undefined contents; the fill also gives it the transparency that lets the
    // row image show through.
    overlay.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is handed on.
        QPainter p(&overlay);
        p.fillRect(0, 0, 4, 16, Qt::red);  // left quarter only
    }
    list->SetOverlayImages({overlay});
    for (int row = 0; row < 4; ++row)
        list->SetItemIcon(row, QIcon(Solid(Qt::black)));
    // Image numbers in the state start at 1, with 0 for none: 2 in the bits from 12 up picks the
    // blue image, and 1 in the bits from 8 up picks the first overlay.
    list->SetItemState(0, 2u << 12, CSpecListBase::kStateImageMask);  // second state image
    list->SetItemState(1, 1u << 8, CSpecListBase::kStateOverlayMask);
    list->SetItemState(2, CSpecListBase::kStateCut, CSpecListBase::kStateCut);

    // State image first, the row image right of it.
    EXPECT_EQ(RowPixel(*list, 0, 8), QColor(Qt::blue).rgb());
    EXPECT_EQ(RowPixel(*list, 0, 24), QColor(Qt::black).rgb());
    // Rows without a state image keep its place empty.
    EXPECT_EQ(RowPixel(*list, 1, 8), list->palette().color(QPalette::Base).rgb());
    // The overlay lies over the row image where it is opaque.
    EXPECT_EQ(RowPixel(*list, 1, 17), QColor(Qt::red).rgb());
    // The overlay is opaque for four pixels, x 16 to 19, so 17 shows it and 28 shows the row
    // image.
    EXPECT_EQ(RowPixel(*list, 1, 28), QColor(Qt::black).rgb());
    // A cut row's image is blended half with the background.
    EXPECT_NEAR(qGray(RowPixel(*list, 2, 24)), 128, 8);
    // Row 3 has no state, so its full black proves that the grey of row 2 comes from the cut bit.
    EXPECT_EQ(RowPixel(*list, 3, 24), QColor(Qt::black).rgb());
}

// The list's sort header drives Qt's own sort indicator, so both must agree after each call.
// Column -1 means unsorted and hides the arrow.
TEST(SpecListBase, SortHeaderShowsTheArrowOnOneColumn)
{
    auto list = MakeList(3, 1, "x");
    CSortHeaderCtrl* header = list->GetSortHeader();
    ASSERT_EQ(header, list->header());
    EXPECT_FALSE(header->isSortIndicatorShown());
    header->SetSortImage(2, false);
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 2);
    EXPECT_EQ(header->GetSortColumn(), 2);
    EXPECT_FALSE(header->IsSortAscending());
    header->SetSortImage(-1, true);
    EXPECT_FALSE(header->isSortIndicatorShown());
    EXPECT_EQ(header->GetSortColumn(), -1);
}
