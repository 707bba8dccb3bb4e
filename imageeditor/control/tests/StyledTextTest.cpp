// The control's text styles: which colours each style paints, and the angle.
#include "screencontrol/StyledText.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <set>

namespace styledtexttest {

// Three distinct pure colours, so the set of colours found tells which copies were painted.
const QRgb kFore = qRgb(0, 0, 255), kHighlight = qRgb(0, 255, 0), kShadow = qRgb(255, 0, 0);

struct Drawn {
    std::set<QRgb> colours;
    // The limits start reversed, so the first painted pixel replaces them; with nothing painted,
    // right stays below left.
    int left = 1000, top = 1000, right = -1, bottom = -1;
};

Drawn DrawStyled(int effect, int angleTenths = 0)
{
    QImage img(200, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    CStyledText st;
    st.text = QStringLiteral("HW");
    st.font = QFont(QStringLiteral("DejaVu Sans"));
    st.font.setPixelSize(30);
    // Antialiasing would add blended edge colours and break the exact set comparison.
    st.font.setStyleStrategy(QFont::NoAntialias);
    // Starting at the middle of the image leaves room for text that turns upwards from the corner.
    st.box = QRect(100, 100, 100, 100);
    st.style = CStyledText::StyleForEffect(effect);
    st.fore = QColor(kFore);
    st.highlight = QColor(kHighlight);
    st.shadow = QColor(kShadow);
    st.angleTenths = angleTenths;
    // A shadow offset of 4 against a border of 1 lets some shadow show past the outline.
    st.shadowX = st.shadowY = 4;
    st.border = 1;
    {
        // The painter's scope ends before the pixels are read, so drawing is finished by then.
        QPainter p(&img);
        st.Draw(p);
    }
    Drawn d;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (const QRgb c = img.pixel(x, y); c != qRgb(255, 255, 255)) {
                d.colours.insert(c);
                d.left = std::min(d.left, x);
                d.top = std::min(d.top, y);
                d.right = std::max(d.right, x);
                d.bottom = std::max(d.bottom, y);
            }
    return d;
}

TEST(StyledTextTest, EachEffectPaintsItsColours)
{
    const struct {
        int effect, style;
        std::set<QRgb> colours;
    } rows[] = {
        {0, CStyledText::STYLE_PLAIN, {kFore}},
        {1, CStyledText::STYLE_SHADOW, {kFore, kShadow}},
        {2, CStyledText::STYLE_BORDER_SHADOW, {kFore, kShadow, kHighlight}},
        {3, CStyledText::STYLE_3D, {kFore, kShadow, kHighlight}},
        {4, CStyledText::STYLE_DIP, {kFore, kShadow, kHighlight}},
        {5, CStyledText::STYLE_EMPHASIS, {kFore, kHighlight}},
        {9, CStyledText::STYLE_PLAIN, {kFore}},
    };
    // The last row, effect 9, has no style of its own and must fall back to plain.
    for (const auto& r : rows) {
        EXPECT_EQ(CStyledText::StyleForEffect(r.effect), r.style) << r.effect;
        EXPECT_EQ(DrawStyled(r.effect).colours, r.colours) << r.effect;
    }
}

TEST(StyledTextTest, AngleTurnsTheTextCounterClockwise)
{
    const Drawn flat = DrawStyled(0);
    // 900 tenths are 90 degrees, so text that was wider than high must become higher than wide.
    const Drawn turned = DrawStyled(0, 900);
    ASSERT_FALSE(turned.colours.empty());
    EXPECT_GT(flat.right - flat.left, flat.bottom - flat.top);
    EXPECT_GT(turned.bottom - turned.top, turned.right - turned.left);
    // Turned about the top-left corner: the text now runs upwards from it.
    EXPECT_LE(turned.bottom, 100);
}

} // namespace styledtexttest
