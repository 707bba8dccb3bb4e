#include "vxext/SpecChar.h"
#include "vxext/SpecCharEdit.h"

#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <functional>
#include <gtest/gtest.h>

namespace {

QApplication& EditDrawApp()
{
    static int argc = 1;
    static char name[] = "vxext_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
    return *qobject_cast<QApplication*>(QApplication::instance());
}

bool IsColoured(QRgb px)
{
    return std::max({qRed(px), qGreen(px), qBlue(px)}) - std::min({qRed(px), qGreen(px), qBlue(px)}) > 60;
}

// Bounds and mean colour of the strongly coloured pixels of an image.
struct ColouredArea {
    QRect bounds;
    int count = 0;
    QRgb mean = 0;
};

ColouredArea FindColoured(const QImage& image)
{
    ColouredArea area;
    long r = 0, g = 0, b = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            if (!IsColoured(px))
                continue;
            area.bounds |= QRect(x, y, 1, 1);
            ++area.count;
            r += qRed(px);
            g += qGreen(px);
            b += qBlue(px);
        }
    if (area.count > 0)
        area.mean = qRgb(int(r / area.count), int(g / area.count), int(b / area.count));
    return area;
}

int ColourDistance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// Pictograph `index` as the set draws it into a square on white.
QImage DrawnCell(const CSpecChar& set, int index, int side)
{
    QImage cell(side, side, QImage::Format_RGB32);
    cell.fill(Qt::white);
    QPainter painter(&cell);
    set.DrawSpecialCharByIndex(painter, cell.rect(), index, true, 0);
    return cell;
}

// The widget shows pictograph `index` of the set once, as the set draws it one line high,
// with no text under it.
void ExpectShowsPictograph(QWidget& edit, const CSpecChar& set, int index, const char* name)
{
    const int side = edit.fontMetrics().height();
    const QImage shown = edit.grab().toImage().convertToFormat(QImage::Format_RGB32);

    const ColouredArea want = FindColoured(DrawnCell(set, index, side));
    ASSERT_GT(want.count, 10);
    const ColouredArea got = FindColoured(shown);
    EXPECT_GT(got.count, want.count * 3 / 4) << name;
    EXPECT_LT(got.count, want.count * 5 / 4 + 4) << name;
    EXPECT_LE(std::abs(got.bounds.width() - want.bounds.width()), 1) << name;
    EXPECT_LE(std::abs(got.bounds.height() - want.bounds.height()), 1) << name;
    EXPECT_LT(ColourDistance(got.mean, want.mean), 60) << name;
    // The pictograph has room of its own: no letter is drawn under it.
    for (int y = got.bounds.top(); y <= got.bounds.bottom(); ++y)
        for (int x = got.bounds.left(); x <= got.bounds.right(); ++x) {
            const QRgb px = shown.pixel(x, y);
            EXPECT_FALSE(!IsColoured(px) && qGray(px) < 110) << name << " text at " << x << "," << y;
        }
}

const std::string kSun = "\xF8\x9F";  // the first DoCoMo pictograph

} // namespace

// Both edits show a pictograph of their set as its image, one line high, where a font would
// only draw a box; another set's edit shows the same code as plain text.
TEST(SpecCharEditDraw, PictographShowsAsItsImage)
{
    EditDrawApp();
    const CSpecChar set(CSpecChar::DoCoMo);
    ASSERT_GT(set.NumSpecChars(), 0);
    ASSERT_EQ(set.ShiftJisToIndex(0xF89F), 0);

    struct Case {
        const char* name;
        std::function<QWidget*(int)> make;
    };
    const Case cases[] = {
        {"line edit",
         [](int type) {
             auto* e = new CSpecCharEdit(type);
             e->SetWindowText("ab" + kSun + "cd");
             return static_cast<QWidget*>(e);
         }},
        {"scrolled line edit",
         [](int type) {
             auto* e = new CSpecCharEdit(type);
             e->SetWindowText(std::string(60, 'x') + kSun + "cd");
             e->end(false);
             return static_cast<QWidget*>(e);
         }},
        {"line edit given another font",
         [](int type) {
             auto* e = new CSpecCharEdit(type);
             e->SetWindowText("ab" + kSun + "cd");
             e->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 11));
             return static_cast<QWidget*>(e);
         }},
        {"multi-line edit",
         [](int type) {
             auto* e = new CSpecCharMultiEdit(type);
             e->SetWindowText("first\r\nab" + kSun + "cd");
             return static_cast<QWidget*>(e);
         }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> edit(c.make(CSpecChar::DoCoMo));
        edit->resize(200, 80);
        ExpectShowsPictograph(*edit, set, 0, c.name);
        // The same code in another set is no pictograph there.
        std::unique_ptr<QWidget> plain(c.make(CSpecChar::Au));
        plain->resize(200, 80);
        EXPECT_EQ(FindColoured(plain->grab().toImage().convertToFormat(QImage::Format_RGB32)).count, 0) << c.name;
    }
}

// A J-PHONE pictograph whose code is a kanji elsewhere shows as its image, the kanji hidden,
// also after the edit is switched to the set.
TEST(SpecCharEditDraw, KanjiCodePictographHidesTheKanji)
{
    EditDrawApp();
    const CSpecChar set(CSpecChar::JPhone);
    // The first such pictograph with a coloured image.
    int index = set.ShiftJisToIndex(0xFB41);
    while (index >= 0 && index < set.NumSpecChars() && FindColoured(DrawnCell(set, index, 15)).count <= 10)
        ++index;
    ASSERT_GE(index, 0);
    ASSERT_LT(index, set.NumSpecChars());
    const unsigned code = set.IndexToShiftJis(index);
    const std::string text = "ab" + std::string{char(code >> 8), char(code & 0xFF)} + "cd";
    CSpecCharMultiEdit edit(CSpecChar::DoCoMo);
    edit.SetWindowText(text);
    edit.ChangeSpecCharType(CSpecChar::JPhone);
    edit.resize(200, 80);
    ExpectShowsPictograph(edit, set, index, "J-PHONE body");
    EXPECT_EQ(edit.GetWindowText(), text);
}
