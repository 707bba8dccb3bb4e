/*
 * Paints the swatch, swap and reset buttons of the colour controls and runs the colour dialog for
 * them. Colours come in as 0x00BBGGRR values and pass through VxQColor before they are painted or
 * shown. The swap and reset buttons share one raised or sunken frame, and paint their own content
 * into the rectangle the frame leaves free. VxChooseColor picks the dialog's spelling, lets a
 * replaceable runner stand in for the modal loop, and packs the accepted colour again.
 */
#include "common/ColorButtons.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTranslator>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionFocusRect>

namespace {

// A function-local static is built on first use, so a runner can be set during the start-up of
// another module whatever the initialisation order.
ColorDialogRunner& ColorDialogRunnerSlot()
{
    static ColorDialogRunner runner;
    return runner;
}

// The colour dialog's texts with "Colour" spellings, while it is installed.
class CColourSpellingTranslator : public QTranslator {
public:
    // QTranslator counts as empty until a file is loaded. The texts here are made in translate, so
    // it has to report otherwise.
    bool isEmpty() const override { return false; }
    // A null string makes Qt go on to the next translator and finally to the source text. Texts of
    // other classes, and dialog texts without the word, thus keep their usual translation.
    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override
    {
        if (!context || !sourceText || qstrcmp(context, "QColorDialog") != 0)
            return {};
        QString text = QString::fromLatin1(sourceText);
        if (!text.contains(QLatin1String("olor")))
            return {};
        // Both replacements respect case, so neither touches what the other has made: "Custom
        // Colors" becomes "Custom Colours" once.
        text.replace(QLatin1String("Color"), QLatin1String("Colour"));
        text.replace(QLatin1String("color"), QLatin1String("colour"));
        return text;
    }
};

// Paints the 12 x 12 swap arrow: from the lower right up, then left, heads at both ends.
QImage SwapArrowImage()
{
    QImage pm(12, 12, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without the fill they would show around the arrow.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(9, 10, 9, 3);
    p.drawLine(9, 3, 2, 3);
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygon({QPoint(0, 3), QPoint(3, 0), QPoint(3, 6)}));
    p.drawPolygon(QPolygon({QPoint(9, 11), QPoint(6, 8), QPoint(12, 8)}));
    return pm;
}

} // namespace

QColor VxQColor(COLORREF c)
{
    return QColor(vxcolor::Red(c), vxcolor::Green(c), vxcolor::Blue(c));
}

// The top and left edges stop one pixel short, so the top right and bottom left corners belong to
// bottomRight. For a 10 x 10 rectangle at 0 the top edge covers x 0 to 8 and the right edge x 9.
void VxDraw3dRect(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    p.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
}

// Nests two one-pixel frames and returns what is left: 20 x 20 at (0, 0) gives 16 x 16 at (2, 2).
// Pressing swaps the light and dark sides of both.
QRect DrawButtonFrame(QPainter& p, const QRect& rect, bool pressed, const QPalette& pal)
{
    const QColor hi = pal.color(QPalette::Light);
    const QColor dark = pal.color(QPalette::Shadow);
    const QColor light = pal.color(QPalette::Midlight);
    const QColor shadow = pal.color(QPalette::Dark);
    QRect r = rect;
    VxDraw3dRect(p, r, pressed ? dark : hi, pressed ? hi : dark);
    r.adjust(1, 1, -1, -1);
    VxDraw3dRect(p, r, pressed ? shadow : light, pressed ? light : shadow);
    return r.adjusted(1, 1, -1, -1);
}

// An empty runner brings back the dialog's own exec.
void SetColorDialogRunner(ColorDialogRunner runner)
{
    ColorDialogRunnerSlot() = std::move(runner);
}

std::optional<COLORREF> VxChooseColor(QWidget* parent, COLORREF initial, int templateId)
{
    // The translator is in place before the dialog sets its texts.
    CColourSpellingTranslator spelling;
    // Translators belong to the application object, so without one the spelling stays as it is.
    const bool colour = templateId != 0 && QCoreApplication::instance();
    if (colour)
        QCoreApplication::installTranslator(&spelling);
    std::optional<COLORREF> chosen;
    {
        // The block destroys the dialog before the translator is removed, so its texts cannot
        // change back while it is open.
        QColorDialog dlg(VxQColor(initial), parent);
        // A native dialog would not take its texts from Qt's translators.
        dlg.setOption(QColorDialog::DontUseNativeDialog);
        const ColorDialogRunner& runner = ColorDialogRunnerSlot();
        const int result = runner ? runner(dlg) : dlg.exec();
        if (result == QDialog::Accepted) {
            const QColor c = dlg.currentColor();
            // Red goes into the lowest byte: red 255, green 128, blue 0 gives 0x000080FF. The high
            // byte is 0, so a caller that needs a palette-relative colour adds the flag itself.
            chosen = static_cast<COLORREF>(c.red() | (c.green() << 8) | (c.blue() << 16));
        }
    }
    if (colour)
        QCoreApplication::removeTranslator(&spelling);
    return chosen;
}

// ---- CColorButton ----

CColorButton::CColorButton(COLORREF colour, CColorButton* partner, QWidget* parent)
    : QAbstractButton(parent), m_color(colour), m_pPartner(partner)
{
    setFocusPolicy(Qt::StrongFocus);
    // Tells Qt not to clear the background first; paintEvent must therefore cover the whole
    // swatch, apart from what the partner covers.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CColorButton::SetColor(COLORREF colour)
{
    m_color = colour;
    update();
}

void CColorButton::SetSelected(bool selected)
{
    if (m_bSelected == selected)
        return;
    m_bSelected = selected;
    update();
}

void CColorButton::focusInEvent(QFocusEvent* e)
{
    QAbstractButton::focusInEvent(e);
    if (onFocusIn)
        onFocusIn(*this);
}

void CColorButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The partner's position is in its parent's coordinates, so mapFromParent gives the right
    // place only when both have the same parent.
    if (m_pPartner && m_pPartner->isVisible() && m_pPartner->parentWidget() == parentWidget()) {
        // This swatch's rectangle minus the partner's, which is drawn over it.
        QRegion clip(rect());
        clip -= QRect(mapFromParent(m_pPartner->pos()), m_pPartner->size());
        p.setClipRegion(clip);
    }
    const QPalette& pal = palette();
    QRect r = rect();
    p.fillRect(r, pal.color(QPalette::Button));
    VxDraw3dRect(p, r, pal.color(QPalette::Dark), pal.color(QPalette::Light));
    r.adjust(1, 1, -1, -1);
    // Selection leaves a two-pixel gap in the button colour. A 30 x 30 swatch has a colour field
    // of 24 x 24, or 20 x 20 when selected.
    if (m_bSelected)
        r.adjust(2, 2, -2, -2);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    // drawRect with a one-pixel pen covers one pixel more than the given width and height, hence
    // the smaller rectangle.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    r.adjust(1, 1, -1, -1);
    p.setPen(Qt::white);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    if (hasFocus()) {
        QStyleOptionFocusRect opt;
        opt.initFrom(this);
        opt.rect = r;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, this);
    }
    r.adjust(1, 1, -1, -1);
    p.fillRect(r, VxQColor(m_color));
    // No update of the partner here: the partner lies above, so Qt repaints it with this swatch,
    // and its own repaint paints this one below it again, which would never come to rest.
}

// ---- CColorSwapButton ----

CColorSwapButton::CColorSwapButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void CColorSwapButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool pressed = isDown();
    const QRect inside = DrawButtonFrame(p, rect(), pressed, palette());
    p.fillRect(inside, palette().color(QPalette::Button));
    // Painted at the first paint and then shared by all swap buttons.
    static const QImage arrow = SwapArrowImage();
    const int shift = pressed ? 1 : 0;
    p.drawImage(inside.left() + (inside.width() - arrow.width()) / 2 + shift,
                 inside.top() + (inside.height() - arrow.height()) / 2 + shift, arrow);
}

// ---- CColorResetButton ----

CColorResetButton::CColorResetButton(COLORREF left, COLORREF right, QWidget* parent)
    : QAbstractButton(parent), m_left(left), m_right(right)
{
    setFocusPolicy(Qt::StrongFocus);
}

void CColorResetButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect inside = DrawButtonFrame(p, rect(), isDown(), palette());
    // With an odd width the right half gets the spare pixel: 21 is split into 10 and 11.
    const int half = inside.width() / 2;
    p.fillRect(QRect(inside.left(), inside.top(), half, inside.height()), VxQColor(m_left));
    p.fillRect(QRect(inside.left() + half, inside.top(), inside.width() - half, inside.height()), VxQColor(m_right));
}
