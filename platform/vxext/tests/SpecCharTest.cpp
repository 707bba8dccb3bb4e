/*
 * Checks a pictograph set from its code table up to the pixels it paints. The set number decides
 * which two-byte codes are pictographs, and the same bytes are plain text in another set, so
 * several tests try both. Lookup, search and replacement work on bytes alone, while the tests for
 * images, fonts and widgets first call SpecCharApp. The last test moves on to the line edit, whose
 * validator measures input in CP932 bytes.
 */
#include "vxext/SpecChar.h"
#include "vxext/SpecCharEdit.h"

#include "core/CodePage.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QValidator>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

namespace {

QApplication& SpecCharApp()
{
    static int argc = 1;
    static char name[] = "vxext_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
    return *qobject_cast<QApplication*>(QApplication::instance());
}

const std::string kPictograph = "\xF8\x9F";  // first code of the pictograph rows in use

} // namespace

TEST(SpecChar, PictographCodesBySet)
{
    struct Case {
        int set;
        unsigned code;
        int index;  // -1: no pictograph of the set
    };
    // First and last codes of each carrier's column of EmojiSources.txt; sets 0, 4 and
    // unknown numbers are empty.
    const Case cases[] = {
        {CSpecChar::DoCoMo, 0xF89F, 0},    {CSpecChar::DoCoMo, 0xF9FC, 243},
        {CSpecChar::Au, 0xF340, 0},        {CSpecChar::Au, 0xF7FC, 632},
        {CSpecChar::JPhone, 0xF741, 0},    {CSpecChar::JPhone, 0xFBD7, 468},
        {CSpecChar::DoCoMo, 0xF340, -1},   {CSpecChar::DoCoMo, 0xFBD7, -1},
        {CSpecChar::Au, 0xF89F, -1},       {CSpecChar::JPhone, 0xF040, -1},
        {CSpecChar::DoCoMo, 0x82A0, -1},   {CSpecChar::DdiPocket, 0xF89F, -1},
        {CSpecChar::None, 0xF89F, -1},     {7, 0xF89F, -1},
    };
    for (const Case& c : cases) {
        const CSpecChar set(c.set);
        EXPECT_EQ(set.ShiftJisToIndex(c.code), c.index) << c.set << " " << std::hex << c.code;
        // An expected index of -1 doubles as "not a pictograph", so lookup and membership test
        // must agree; the way back from index to code is checked only for real indexes.
        EXPECT_EQ(set.IsSpecChar(c.code), c.index >= 0) << c.set << " " << std::hex << c.code;
        if (c.index >= 0) {
            EXPECT_EQ(set.IndexToShiftJis(c.index), c.code);
        }
    }
    // Indexed by set number. Each count is one more than the last index in the table above, such
    // as 243 + 1 = 244, so indexes run without gaps up to the count.
    const int counts[] = {0, 244, 633, 469, 0};
    for (int s = CSpecChar::None; s <= CSpecChar::DdiPocket; ++s) {
        const CSpecChar set(s);
        EXPECT_EQ(set.NumSpecChars(), counts[s]) << s;
        EXPECT_EQ(set.IndexToShiftJis(-1), 0u);
        // The count itself is the first index past the end and gives 0, as -1 does. For an empty
        // set that is already index 0.
        EXPECT_EQ(set.IndexToShiftJis(counts[s]), 0u);
        EXPECT_EQ(set.GetCurrentDibNum(), counts[s] ? 1 : 0);
    }
}

TEST(SpecChar, FindsPictographsOnlyAtCharacterStarts)
{
    const CSpecChar set(CSpecChar::DoCoMo);
    EXPECT_TRUE(set.HasSpecChar("ab" + kPictograph));
    EXPECT_FALSE(set.HasSpecChar("plain"));
    // 0x81 0xF8 is one character whose trail byte only looks like a lead byte.
    EXPECT_FALSE(set.HasSpecChar("\x81\xF8\x9F"));
}

TEST(SpecChar, TransSpecialCharReplacesOnlyTheSetsPictographs)
{
    struct Case {
        int set;
        std::string in;
        std::string out;
    };
    // A pictograph of the set is replaced by the two bytes 81 AC, so the text keeps its byte
    // length. Text is taken character by character: in 81 F8 9F the pair F8 9F straddles two
    // characters and stays. A lead byte with nothing after it, as in the last row, is passed
    // through.
    const Case cases[] = {
        // FA/FB rows are CP932 kanji outside J-PHONE's codes.
        {CSpecChar::DoCoMo, "a\xF8\x9F\x82\xA0\xFA\x40\xFB\xD7\xF9\xFC", "a\x81\xAC\x82\xA0\xFA\x40\xFB\xD7\x81\xAC"},
        {CSpecChar::DoCoMo, "\x81\xF8\x9F", "\x81\xF8\x9F"},
        {CSpecChar::JPhone, "\xFB\xD7\xF8\x9F", "\x81\xAC\xF8\x9F"},
        {CSpecChar::None, "\xF8\x9F", "\xF8\x9F"},
        {CSpecChar::DoCoMo, "end\xF8", "end\xF8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSpecChar(c.set).TransSpecialChar(c.in), c.out) << c.set;
    EXPECT_FALSE(CSpecChar(CSpecChar::DoCoMo).HasSpecChar("\xFA\x40\xFB\xD7"));
    EXPECT_TRUE(CSpecChar(CSpecChar::JPhone).HasSpecChar("\xFB\xD7"));
}

TEST(SpecChar, ImageHasCellsOnTheMaskColour)
{
    SpecCharApp();
    for (int s = CSpecChar::DoCoMo; s <= CSpecChar::JPhone; ++s) {
        const CSpecChar set(s);
        const QImage* image = set.GetDefaultDib();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(set.GetCurrentDib(0), image);
        EXPECT_EQ(set.GetCurrentDib(1), nullptr);
        // Eight cells to a row, rounded up: 244 pictographs need (244 + 7) / 8 = 31 rows, or 248
        // cells, of which the last 4 must stay empty.
        const int rows = (set.NumSpecChars() + 7) / 8;
        ASSERT_EQ(image->width(), 8 * 17 + 1);
        ASSERT_EQ(image->height(), rows * 17 + 1);
        const QRgb mask = set.GetCurrentMaskColor();
        int drawnCells = 0;
        for (int k = 0; k < rows * 8; ++k) {
            // Cells repeat every 17 pixels behind a one-pixel line, so cell 9, in column 1 of row
            // 1, has its first pixel at (18, 18).
            const int x0 = (k % 8) * 17 + 1;
            const int y0 = (k / 8) * 17 + 1;
            // Borders between cells stay mask colour.
            for (int i = -1; i <= 15; ++i) {
                // The mask leaves out the alpha byte, so only red, green and blue are compared.
                EXPECT_EQ(image->pixel(x0 + i, y0 - 1) & 0xFFFFFF, mask & 0xFFFFFF);
                EXPECT_EQ(image->pixel(x0 - 1, y0 + i) & 0xFFFFFF, mask & 0xFFFFFF);
            }
            int drawn = 0;
            for (int y = 0; y < 15; ++y)
                for (int x = 0; x < 15; ++x)
                    drawn += (image->pixel(x0 + x, y0 + y) & 0xFFFFFF) != (mask & 0xFFFFFF);
            if (k >= set.NumSpecChars()) {
                EXPECT_EQ(drawn, 0) << "cell past the last pictograph " << k;
            }
            // A cell counts as drawn when more than 20 of its 225 pixels differ from the mask
            // colour, so a few stray pixels do not pass for an image.
            drawnCells += drawn > 20;
        }
        // Nearly every pictograph has an emoji image (a few are spaces).
        EXPECT_GT(drawnCells, set.NumSpecChars() * 9 / 10) << s;
    }
    // A set without pictographs has no image at all, and callers get null.
    EXPECT_EQ(CSpecChar(CSpecChar::DdiPocket).GetDefaultDib(), nullptr);
}

TEST(SpecChar, PictographIsOneLineSquareDrawnFromItsCell)
{
    SpecCharApp();
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    const QFontMetrics fm(font);
    const CSpecChar set(CSpecChar::DoCoMo);
    EXPECT_EQ(set.GetSpecialTextExtent(fm, "ab"), fm.horizontalAdvance("ab"));
    // The pictograph takes a square as wide as the font is high, whatever width the font would
    // give its character.
    EXPECT_EQ(set.GetSpecialTextExtent(fm, "ab" + kPictograph), fm.horizontalAdvance("ab") + fm.height());
    // Another set's code is plain text.
    EXPECT_EQ(CSpecChar(CSpecChar::Au).GetSpecialTextExtent(fm, kPictograph),
              fm.horizontalAdvance(QString::fromStdString(cp932::ToUtf8(kPictograph))));

    QImage canvas(40, 20, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // The inner block destroys the painter, which ends painting before the canvas is read.
        QPainter painter(&canvas);
        painter.setFont(font);
        set.DrawSpecialText(painter, canvas.rect(), kPictograph, Qt::AlignLeft | Qt::AlignTop);
    }
    int coloured = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const QRgb px = canvas.pixel(x, y);
            EXPECT_FALSE(qRed(px) > 240 && qGreen(px) < 15 && qBlue(px) > 240) << "mask colour drawn at " << x << "," << y;
            if (px != qRgb(255, 255, 255)) {
                // With nothing but the pictograph in the text, whatever is not white belongs to it
                // and must lie within the first fm.height() columns.
                EXPECT_LT(x, fm.height());
                ++coloured;
            }
        }
    EXPECT_GT(coloured, 20);
}

TEST(SpecCharEdit, KeepsPictographsAndLimitsBytes)
{
    SpecCharApp();
    CSpecCharEdit edit(CSpecChar::DoCoMo);
    const std::string title = "Song " + kPictograph + "\x82\xA0";
    edit.SetWindowText(title);
    EXPECT_EQ(edit.GetWindowText(), title);

    // Set only after the title, which has 9 bytes: 5 for "Song " and 2 each for the pictograph and
    // the kana.
    edit.SetLimitText(4);
    struct Case {
        QString input;
        QValidator::State state;
    };
    const Case cases[] = {
        {"abcd", QValidator::Acceptable},
        {"abcde", QValidator::Invalid},
        {QString::fromUtf8("\xE3\x81\x82\xE3\x81\x84"), QValidator::Acceptable},      // two kana, 4 bytes
        {QString::fromUtf8("a\xE3\x81\x82\xE3\x81\x84"), QValidator::Invalid},        // 5 bytes
    };
    for (const Case& c : cases) {
        // validate() takes the text and the position by non-const reference, so it gets a copy to
        // work on.
        QString input = c.input;
        int pos = 0;
        // The limit counts bytes, not characters: two kana fill the 4 bytes exactly, and an "a" in
        // front makes 5. Invalid is the state that makes a QLineEdit reject typed input.
        EXPECT_EQ(edit.validator()->validate(input, pos), c.state) << c.input.toStdString();
    }
    // Zero lifts the limit to the largest one allowed; it does not forbid all input.
    edit.SetLimitText(0);
    EXPECT_EQ(edit.GetLimitText(), CSpecCharEdit::kMaxLimit);
}
