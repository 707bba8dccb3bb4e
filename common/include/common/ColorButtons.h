#pragma once
// Owner-drawn colour buttons (a colour swatch, the swap and reset buttons), their shared
// raised/pressed frame, and the standard colour dialog with its "Colour" spelling.

#include "common/HslColor.h"

#include <QtGui/QColor>
#include <QtWidgets/QAbstractButton>

#include <functional>
#include <optional>

class QColorDialog;
class QPainter;

// Qt colour of a colour value (the high byte ignored).
QColor VxQColor(COLORREF c);

// Two rings of 3-D edges inside rect: raised, or sunken when pressed. Returns the rectangle
// inside both rings.
QRect DrawButtonFrame(QPainter& p, const QRect& rect, bool pressed, const QPalette& pal);
// One ring: topLeft on the top and left edges, bottomRight on the bottom and right.
void VxDraw3dRect(QPainter& p, const QRect& rect, const QColor& topLeft, const QColor& bottomRight);

// The standard colour dialog. templateId 0 is the plain dialog; the Australian templates
// (271, 155) give its title and texts the "Colour" spelling. Returns the chosen colour exactly
// as the dialog gives it (high byte 0), nothing on Cancel.
std::optional<COLORREF> VxChooseColor(QWidget* parent, COLORREF initial, int templateId);
// Tests run the dialog instead of exec(): QDialog::Accepted or Rejected. Null restores exec().
using ColorDialogRunner = std::function<int(QColorDialog&)>;
void SetColorDialogRunner(ColorDialogRunner runner);

// A swatch of one colour. A partner is a swatch that overlaps this one and is drawn over it.
// A selected swatch draws its frames and colour 3 pixels in from the sunken edge instead of 1.
class CColorButton : public QAbstractButton {
public:
    explicit CColorButton(COLORREF colour = vxcolor::PaletteRgb(0, 0, 0), CColorButton* partner = nullptr,
                          QWidget* parent = nullptr);

    COLORREF GetColor() const { return m_color; }
    // Stores the colour and repaints.
    void SetColor(COLORREF colour);
    bool IsSelected() const { return m_bSelected; }
    // Repaints only when the state changes.
    void SetSelected(bool selected);
    void SetPartner(CColorButton* partner) { m_pPartner = partner; }

    // Called after the swatch gets the keyboard focus.
    std::function<void(CColorButton&)> onFocusIn;

protected:
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    COLORREF m_color;
    CColorButton* m_pPartner;
    bool m_bSelected = false;
};

// Exchanges two colours: a 12 x 12 arrow that points left and bends down.
class CColorSwapButton : public QAbstractButton {
public:
    explicit CColorSwapButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
};

// Resets colours: the inside's left half in one colour, the rest in the other.
class CColorResetButton : public QAbstractButton {
public:
    explicit CColorResetButton(COLORREF left = vxcolor::PaletteRgb(0, 0, 0),
                               COLORREF right = vxcolor::PaletteRgb(255, 255, 255), QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    COLORREF m_left;
    COLORREF m_right;
};
