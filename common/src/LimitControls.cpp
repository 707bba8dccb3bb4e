/*
 * Colours a label by its limit: a limit of 0 or less turns the text red whatever text colour is
 * set, and otherwise kDefaultColor means the application palette's colour. CLimitLabel passes
 * changes to CLimitColors and then has ApplyTo rebuild the palette, so the two steps belong
 * together.
 */
#include "common/LimitControls.h"

#include <QtWidgets/QApplication>
#include <QtGui/QPalette>

namespace vxlimit {

// Red sits in bits 16 to 23 and blue in the low byte, so pure red is 0xFF0000; FromColorRef reads
// the same layout.
int ToColorRef(const QColor& c)
{
    return (c.red() << 16) | (c.green() << 8) | c.blue();
}

QColor FromColorRef(int color)
{
    return QColor((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}

} // namespace vxlimit

int CLimitColors::GetTextColor(const QWidget& widget) const
{
    if (m_nLimit <= 0)
        return kRed;
    return m_crText == kDefaultColor ? vxlimit::ToColorRef(QApplication::palette(&widget).color(QPalette::Text)) : m_crText;
}

int CLimitColors::GetBackColor(const QWidget& widget) const
{
    return m_crBack == kDefaultColor ? vxlimit::ToColorRef(QApplication::palette(&widget).color(QPalette::Base)) : m_crBack;
}

// Starting from an empty palette each time lets a colour that went back to default drop out again.
void CLimitColors::ApplyTo(QWidget& widget) const
{
    // Roles left unset follow the parent's and the system's palette.
    QPalette pal;
    if (m_nLimit <= 0 || m_crText != kDefaultColor) {
        const QColor text = vxlimit::FromColorRef(GetTextColor(widget));
        for (auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
            pal.setColor(role, text);
    }
    if (m_crBack != kDefaultColor) {
        const QColor back = vxlimit::FromColorRef(m_crBack);
        for (auto role : {QPalette::Base, QPalette::Button, QPalette::Window})
            pal.setColor(role, back);
    }
    widget.setPalette(pal);
}

CLimitLabel::CLimitLabel(QWidget* parent) : QLabel(parent)
{
    setAutoFillBackground(true);
    m_colors.ApplyTo(*this);
}

void CLimitLabel::SetLimit(int limit)
{
    m_colors.SetLimit(limit);
    m_colors.ApplyTo(*this);
    update();
}

void CLimitLabel::SetColors(int text, int back)
{
    m_colors.SetColors(text, back);
    m_colors.ApplyTo(*this);
    update();
}
