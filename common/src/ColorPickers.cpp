/*
 * Lets the user pick an HSL colour from a two-dimensional field, a bar or a list of stored
 * colours. CColorPickerWnd turns mouse presses, moves and releases into TrackTo calls; the derived
 * class stores the marker there and calls Notify, whose callback can read the choice with
 * GetColor. The mode names the component the bar shows, while the field shows the other two, and
 * TakePickedColor carries a choice from one to the other. Pictures are made by CreateDib and kept
 * until size, mode or colour changes, with the marks painted over them. Free functions keep the
 * picker's state in a profile.
 */
#include "common/ColorPickers.h"

#include "common/ColorButtons.h"
#include "core/Profile.h"
#include "ui/ControlId.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionFocusRect>

#include <algorithm>
#include <cstdio>

namespace {

// The picker pointer: a thin diagonal stroke, hot spot at its lower left end (0, 31).
QCursor PickerCursor()
{
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    // The black pixels run from (0, 31) up to (19, 12). Each white one lies right of a black one
    // in the same row, where no black pixel falls, so the stroke can be seen on dark colours too.
    for (int i = 0; i < 20; ++i) {
        img.setPixel(i, 31 - i, qRgb(0, 0, 0));
        if (i > 0 && i < 19)
            img.setPixel(i + 1, 31 - i, qRgb(255, 255, 255));
    }
    return QCursor(QPixmap::fromImage(img), 0, 31);
}

// std::clamp needs a lower bound no greater than the upper one, so an empty rectangle returns the
// point unchanged. A rectangle at x 8 with width 184 confines x to 8 to 191.
QPoint ClampToRect(QPoint pt, const QRect& r)
{
    if (r.width() <= 0 || r.height() <= 0)
        return pt;
    return QPoint(std::clamp(pt.x(), r.x(), r.x() + r.width() - 1), std::clamp(pt.y(), r.y(), r.y() + r.height() - 1));
}

// Row i of h counted from the bottom, as the picture's first row in memory is the bottom one.
void SetPickerPixel(QImage& img, int x, int iFromBottom, COLORREF c)
{
    // The offsets fit Format_RGB888 as made by BlankPickerImage: three bytes a pixel, red first.
    // Callers keep x and the row inside the image.
    uchar* line = img.scanLine(img.height() - 1 - iFromBottom);
    line[x * 3] = static_cast<uchar>(vxcolor::Red(c));
    line[x * 3 + 1] = static_cast<uchar>(vxcolor::Green(c));
    line[x * 3 + 2] = static_cast<uchar>(vxcolor::Blue(c));
}

// At least 1 x 1, because a null image has no scan lines and cannot be painted on.
QImage BlankPickerImage(QSize size)
{
    QImage img(size.expandedTo(QSize(1, 1)), QImage::Format_RGB888);
    img.fill(Qt::white);
    return img;
}

// Multiplies before dividing so that the integer division keeps its precision, then rounds down:
// 50 over a span of 199 on a scale of 359 gives 90. A span of 0, from an area one pixel wide or
// high, gives 0.
int ScaleOver(int value, int scale, int span)
{
    return span > 0 ? value * scale / span : 0;
}

} // namespace

// ---- CColorListSet ----

const std::array<COLORREF, CColorListSet::kCount>& CColorListSet::Defaults()
{
    using vxcolor::PaletteRgb;
    // Listed in cell order, seven to a row as GetCellRect lays them out. The position also decides
    // the profile value a colour belongs to, so reordering the list changes the default of stored
    // names.
    static const std::array<COLORREF, kCount> defaults = {
        PaletteRgb(0, 0, 0),       PaletteRgb(128, 128, 128), PaletteRgb(128, 0, 0),     PaletteRgb(128, 128, 0),
        PaletteRgb(0, 128, 0),     PaletteRgb(0, 128, 128),   PaletteRgb(0, 0, 128),     PaletteRgb(255, 255, 255),
        PaletteRgb(192, 192, 192), PaletteRgb(255, 0, 0),     PaletteRgb(255, 255, 0),   PaletteRgb(0, 255, 0),
        PaletteRgb(0, 255, 255),   PaletteRgb(0, 0, 255),     PaletteRgb(128, 0, 128),   PaletteRgb(128, 128, 64),
        PaletteRgb(0, 64, 64),     PaletteRgb(0, 128, 255),   PaletteRgb(0, 64, 128),    PaletteRgb(64, 0, 255),
        PaletteRgb(128, 64, 0),    PaletteRgb(255, 0, 255),   PaletteRgb(255, 255, 128), PaletteRgb(0, 255, 128),
        PaletteRgb(128, 255, 255), PaletteRgb(128, 128, 255), PaletteRgb(255, 0, 128),   PaletteRgb(255, 128, 64),
    };
    return defaults;
}

namespace {
// Names count from 1: index 0 is "ColorList001" and index 27 "ColorList028".
std::string ColorListValueName(int index)
{
    char name[24];
    std::snprintf(name, sizeof name, "ColorList%03d", index + 1);
    return name;
}
} // namespace

// Each default is passed along as the fallback for its own value, so a profile with some of the
// names fills just those cells.
void CColorListSet::Read(const std::string& program)
{
    const CProfile profile(program);
    for (int i = 0; i < kCount; ++i)
        colors[i] = static_cast<COLORREF>(
            profile.GetProfileInt(section, ColorListValueName(i), static_cast<int>(Defaults()[i])));
}

void CColorListSet::Write(const std::string& program) const
{
    CProfile profile(program);
    for (int i = 0; i < kCount; ++i)
        profile.WriteProfileInt(section, ColorListValueName(i), static_cast<int>(colors[i]));
}

// ---- CColorPickerWnd ----

CColorPickerWnd::CColorPickerWnd(const CColorWndOptions& options, QWidget* parent)
    : QWidget(parent), m_options(options), m_pickerCursor(PickerCursor())
{
    // Without mouse tracking Qt reports moves only while a button is down, and UpdateCursor could
    // not follow a hovering pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Gives back the mouse if the window goes away in the middle of a drag.
CColorPickerWnd::~CColorPickerWnd()
{
    EndTrack();
}

// The mode has to be stored first: the field and the bar place their marker and build their
// picture by it in SetColor.
void CColorPickerWnd::SetMode(int mode, const CHslColor& colour)
{
    m_nMode = mode;
    SetColor(colour);
}

// Derived constructors call this themselves, since CreateDib of the derived class cannot be
// reached from the base constructor. The area then takes the picture's size, which is at least 1 x
// 1 even when the requested one was smaller; its position stays.
void CColorPickerWnd::RebuildDib()
{
    const QSize size = m_area.isEmpty() ? FirstPictureSize() : m_area.size();
    m_picture = CreateDib(size);
    m_area.setSize(m_picture.size());
    update();
}

// Takes over the placeholder's parent, control id and geometry. Qt hides a widget that gets a new
// parent, so the owner has to show it afterwards.
void CColorPickerWnd::CloneWindow(QWidget* placeholder)
{
    setParent(placeholder->parentWidget());
    SetControlId(this, GetControlId(placeholder));
    const QSize old = size();
    setGeometry(placeholder->geometry());
    // The area follows the size at once, as the owner sets the mode right after.
    QResizeEvent re(size(), old);
    // Qt holds back the resize event of a hidden widget until it is shown. Without this one
    // SetMode would place the marker in the old area.
    QCoreApplication::sendEvent(this, &re);
    placeholder->hide();
    placeholder->setEnabled(false);
    // The id now belongs to this window; clearing it here keeps a search by id from finding the
    // placeholder.
    SetControlId(placeholder, 0);
}

// The marker must be stored before this call, because the callback may read it through GetColor.
// The repaint follows so that it shows what the callback has set.
void CColorPickerWnd::Notify()
{
    if (m_notify)
        m_notify(*this);
    update();
}

void CColorPickerWnd::MovePointer(QPoint pt)
{
    QCursor::setPos(mapToGlobal(pt));
}

// Starts a drag with button 0 (left) or 1 (right). A second button pressed during the drag gets
// false and changes nothing, so the first one stays recorded.
bool CColorPickerWnd::BeginTrack(int button)
{
    if (m_bTracking)
        return false;
    m_bTracking = true;
    m_nButton = button;
    const std::optional<QCursor> drag = DragCursor();
    setCursor(drag ? *drag : QCursor(Qt::BlankCursor));
    // Qt lets only visible widgets grab the mouse.
    if (isVisible())
        grabMouse();
    return true;
}

// Returns true just for the call that ends a drag, so it may be called at any time.
bool CColorPickerWnd::EndTrack()
{
    if (!m_bTracking)
        return false;
    // Cleared before the mouse is released, so that an UngrabMouse event arriving meanwhile finds
    // no drag to end.
    m_bTracking = false;
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    return true;
}

// A pointer that leaves the tracking rectangle keeps moving the marker along its nearest edge.
void CColorPickerWnd::TrackClamped(QPoint pt, Qt::KeyboardModifiers mods)
{
    TrackTo(ClampToRect(pt, GetTrackRect()), mods);
}

void CColorPickerWnd::UpdateCursor(QPoint pt)
{
    // During a drag the cursor chosen by BeginTrack stays.
    if (m_bTracking)
        return;
    if (HitTest(pt)) {
        const std::optional<QCursor> hover = HoverCursor();
        setCursor(hover ? *hover : QCursor(Qt::BlankCursor));
    } else {
        unsetCursor();
    }
}

void CColorPickerWnd::mousePressEvent(QMouseEvent* e)
{
    QWidget::mousePressEvent(e);
    const int button = e->button() == Qt::RightButton ? 1 : e->button() == Qt::LeftButton ? 0 : -1;
    const QPoint pt = e->position().toPoint();
    // BeginTrack comes last because it changes state: other buttons and points outside must not
    // start a drag. Tracking at once lets a plain click set the marker.
    if (button >= 0 && HitTest(pt) && BeginTrack(button))
        TrackClamped(pt, e->modifiers());
}

void CColorPickerWnd::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pt = e->position().toPoint();
    if (m_bTracking)
        TrackClamped(pt, e->modifiers());
    UpdateCursor(pt);
    QWidget::mouseMoveEvent(e);
}

void CColorPickerWnd::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint pt = e->position().toPoint();
    // The point is still confined when the release arrives.
    const QPoint clamped = ClampToRect(pt, GetTrackRect());
    // The drag ends before the last TrackTo, so the callback for the final position already runs
    // with tracking off. A release without a drag moves nothing.
    if (EndTrack())
        TrackTo(clamped, e->modifiers());
    UpdateCursor(pt);
    QWidget::mouseReleaseEvent(e);
}

bool CColorPickerWnd::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
    case QEvent::UngrabMouse:
        // Losing the window or the grab ends the drag without a last TrackTo; the marker stays
        // where the latest move put it.
        EndTrack();
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

void CColorPickerWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    if (!m_area.isEmpty())
        p.drawImage(m_area.topLeft(), m_picture);
    // Marks come last, since the picture would cover them.
    DrawMarks(p);
}

// ---- CColorFieldWnd ----

CColorFieldWnd::CColorFieldWnd(const CColorWndOptions& options, QWidget* parent) : CColorPickerWnd(options, parent)
{
    RebuildDib();
}

// Builds the plane of the two components the mode leaves to the field: luminosity across and
// saturation up in mode 0, hue across and saturation up in mode 1, hue across and luminosity up in
// mode 2. In a picture 200 wide, column 199 has hue 359 and column 100 hue 180. The hue of mode 0
// comes from m_color, so that picture must be rebuilt when the hue changes.
QImage CColorFieldWnd::CreateDib(QSize size) const
{
    QImage img = BlankPickerImage(size);
    const int w = img.width(), h = img.height();
    // The steps divide by w - 1 and h - 1, so a picture one pixel wide or high stays white.
    if (w < 2 || h < 2)
        return img;
    for (int i = 0; i < h; ++i) {
        for (int j = 0; j < w; ++j) {
            CHslColor c;
            switch (m_nMode) {
            case 0:
                c = CHslColor(m_color.m_nHue, j * 255 / (w - 1), i * 255 / (h - 1));
                break;
            case 1:
                c = CHslColor(j * 359 / (w - 1), 128, i * 255 / (h - 1));
                break;
            default:
                c = CHslColor(j * 359 / (w - 1), i * 255 / (h - 1), 255);
                break;
            }
            SetPickerPixel(img, j, i, c.HslToRgb());
        }
    }
    return img;
}

// A placed marker keeps its pixel position and is pulled inside only when the new area is too
// small for it; an unplaced one goes to the middle without a notification.
void CColorFieldWnd::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    m_area = rect();
    RebuildDib();
    const int left = m_area.x(), top = m_area.y(), right = AreaRight(m_area), bottom = AreaBottom(m_area);
    if (m_marker.x() != kUnplaced) {
        // The bounds are in order because RebuildDib has made the area at least 1 x 1. TrackTo
        // reports the move, as it changes the picked colour.
        const QPoint clamped(std::clamp(m_marker.x(), left, right - 1), std::clamp(m_marker.y(), top, bottom - 1));
        if (clamped != m_marker)
            TrackTo(clamped, Qt::NoModifier);
    } else {
        m_marker = QPoint((left + right) / 2, (top + bottom) / 2);
    }
}

// Moves the marker to the colour without calling Notify, so an owner may call this from its
// callback without starting a loop. Only the hue is kept in m_color; the marker holds the
// components the field shows.
void CColorFieldWnd::SetColor(const CHslColor& colour)
{
    m_color = CHslColor(colour.m_nHue, 128, 255);
    const int w = m_area.width(), h = m_area.height();
    int a = 0, m = 1, b = 0;
    switch (m_nMode) {
    case 0:
        a = colour.m_nLuminosity, m = 255, b = colour.m_nSaturation;
        break;
    case 1:
        a = colour.m_nHue, m = 359, b = colour.m_nSaturation;
        break;
    case 2:
        a = colour.m_nHue, m = 359, b = colour.m_nLuminosity;
        break;
    default:
        break;
    }
    // Values grow upwards while y grows downwards. In mode 0 with an area of 256 x 100, luminosity
    // 128 and saturation 255 give (128, 0). An unknown mode gives the lower left corner.
    m_marker = QPoint((w - 1) * a / m, h - 1 - (h - 1) * b / 255);
    RebuildDib();
}

// Reverses SetColor, but both directions round down: at width 200, luminosity 128 is placed at x
// 99 and reads back as 126. The component the field does not show comes from m_color and need not
// be the owner's value.
void CColorFieldWnd::GetColor(CHslColor& out) const
{
    out = m_color;
    const int w = m_area.width(), h = m_area.height();
    const int dx = m_marker.x() - m_area.x();
    // AreaBottom is one past the last row, so the bottom row gives 0.
    const int dy = AreaBottom(m_area) - m_marker.y() - 1;
    switch (m_nMode) {
    case 0:
        out.m_nLuminosity = ScaleOver(dx, 255, w - 1);
        out.m_nSaturation = ScaleOver(dy, 255, h - 1);
        break;
    case 1:
        out.m_nHue = ScaleOver(dx, 359, w - 1);
        out.m_nSaturation = ScaleOver(dy, 255, h - 1);
        break;
    case 2:
        out.m_nHue = ScaleOver(dx, 359, w - 1);
        out.m_nLuminosity = ScaleOver(dy, 255, h - 1);
        break;
    default:
        break;
    }
}

void CColorFieldWnd::TrackTo(QPoint pt, Qt::KeyboardModifiers mods)
{
    // Control holds one axis at its middle: luminosity in mode 0, the vertical component
    // otherwise. At width 200, x becomes 100, which reads as luminosity 128. The pointer is moved
    // as well, so that it stays with the marker.
    if (mods & Qt::ControlModifier) {
        if (m_nMode == 0)
            pt.setX((m_area.x() + AreaRight(m_area)) / 2);
        else
            pt.setY((m_area.y() + AreaBottom(m_area)) / 2);
        MovePointer(pt);
    }
    m_marker = pt;
    Notify();
}

void CColorFieldWnd::DrawMarks(QPainter& p)
{
    const int x = m_marker.x(), y = m_marker.y();
    if (x == kUnplaced)
        return;
    // A black cross with a white outline.
    const QColor white(255, 255, 255), black(0, 0, 0);
    // White goes first, with arms reaching five pixels, and the black arms of four pixels then
    // cover its middle; the other order would hide the black cross.
    p.fillRect(QRect(x - 4, y - 1, 9, 1), white);
    p.fillRect(QRect(x - 4, y + 1, 9, 1), white);
    p.fillRect(QRect(x - 5, y, 11, 1), white);
    p.fillRect(QRect(x - 1, y - 4, 1, 9), white);
    p.fillRect(QRect(x + 1, y - 4, 1, 9), white);
    p.fillRect(QRect(x, y - 5, 1, 11), white);
    p.fillRect(QRect(x - 4, y, 9, 1), black);
    p.fillRect(QRect(x, y - 4, 1, 9), black);
}

// ---- CColorListWnd ----

CColorListWnd::CColorListWnd(const std::string& program, const CColorWndOptions& options, QWidget* parent)
    : CColorPickerWnd(options, parent), m_program(program)
{
    m_set.Read(m_program);
    RebuildDib();
}

// Double clicks and Reset change the set in memory; it goes to the profile when the window is
// destroyed.
CColorListWnd::~CColorListWnd()
{
    m_set.Write(m_program);
}

// Computing both edges from the full width spreads the spare pixels without gaps or overlaps: at
// width 100 the columns start at 0, 14, 28, 42, 57, 71 and 85, and the last ends at 100. An index
// outside the set gives an empty rectangle, which contains no point.
QRect CColorListWnd::GetCellRect(int index, QSize size)
{
    if (index < 0 || index >= CColorListSet::kCount)
        return {};
    const int r = index / 7, k = index % 7, w = size.width(), h = size.height();
    const int left = k * w / 7, top = r * h / 4;
    return QRect(left, top, (k + 1) * w / 7 - left, (r + 1) * h / 4 - top);
}

// The point is relative to the picture, not to the window. Returns -1 when no cell holds it.
int CColorListWnd::FindCell(QPoint pt, QSize size)
{
    for (int i = 0; i < CColorListSet::kCount; ++i)
        if (GetCellRect(i, size).contains(pt))
            return i;
    return -1;
}

QImage CColorListWnd::CreateDib(QSize size) const
{
    QImage img = BlankPickerImage(size);
    QPainter p(&img);
    const QPalette& pal = palette();
    p.fillRect(img.rect(), pal.color(QPalette::Button));
    for (int i = 0; i < CColorListSet::kCount; ++i) {
        QRect cell = GetCellRect(i, img.size());
        VxDraw3dRect(p, cell, pal.color(QPalette::Shadow), pal.color(QPalette::Light));
        cell.adjust(1, 1, -1, -1);
        VxDraw3dRect(p, cell, pal.color(QPalette::Dark), pal.color(QPalette::Midlight));
        cell.adjust(1, 1, -1, -1);
        // Two bevels take two pixels on each side, so a cell of four pixels or fewer has no room
        // for its colour.
        if (cell.isValid())
            p.fillRect(cell, VxQColor(m_set.colors[i]));
    }
    return img;
}

void CColorListWnd::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    m_area = rect().adjusted(1, 1, -1, -1);
    RebuildDib();
}

// The marker is in window coordinates, so the area's corner is taken off before the search.
// Dragging may leave it outside the cells, which gives -1 as an unplaced marker does.
int CColorListWnd::MarkedCell() const
{
    if (m_marker.x() == kUnplaced)
        return -1;
    return FindCell(m_marker - m_area.topLeft(), m_picture.size());
}

// A given colour need not be in the list, so neither the marker nor the picture changes.
void CColorListWnd::SetColor(const CHslColor& colour)
{
    m_color = CHslColor(colour.m_nHue, 128, 255);
}

void CColorListWnd::GetColor(CHslColor& out) const
{
    const int cell = MarkedCell();
    // Without a marked cell the result is black.
    out = RgbToHsl(cell < 0 ? vxcolor::PaletteRgb(0, 0, 0) : m_set.colors[cell]);
}

// The marker stays, so the marked cell now stands for its default colour. No notification is sent.
void CColorListWnd::Reset()
{
    m_set.colors = CColorListSet::Defaults();
    RebuildDib();
}

void CColorListWnd::TrackTo(QPoint pt, Qt::KeyboardModifiers)
{
    m_marker = pt;
    Notify();
}

QRect CColorListWnd::GetTrackRect() const
{
    // The whole screen: dragging is not confined.
    const QScreen* s = screen();
    // Without a screen the rectangle is large enough for ordinary points to pass TrackClamped
    // unchanged.
    const QRect g = s ? s->geometry() : QRect(-100000, -100000, 200000, 200000);
    return QRect(mapFromGlobal(g.topLeft()), g.size());
}

void CColorListWnd::DrawMarks(QPainter& p)
{
    const int cell = MarkedCell();
    if (cell < 0)
        return;
    // One pixel in from the cell lies the inner bevel of CreateDib. It is painted over in the
    // button colour first, so the focus frame does not mix with it.
    const QRect r = GetCellRect(cell, m_picture.size()).translated(m_area.topLeft()).adjusted(1, 1, -1, -1);
    const QColor face = palette().color(QPalette::Button);
    VxDraw3dRect(p, r, face, face);
    QStyleOptionFocusRect opt;
    opt.initFrom(this);
    opt.rect = r;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, this);
}

void CColorListWnd::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Qt's default handler passes the event to mousePressEvent, which moves the marker to the
    // clicked point; MarkedCell below depends on that.
    QWidget::mouseDoubleClickEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    const int cell = MarkedCell();
    if (cell < 0)
        return;
    // An id of 0 leaves the dialog's spelling alone.
    const int templateId = Options().australian ? Options().colourTemplateId : 0;
    if (const std::optional<COLORREF> c = VxChooseColor(this, m_set.colors[cell], templateId)) {
        // The dialog returns a high byte of 0. The flag makes the colour palette-relative like the
        // defaults: 0x000080FF is stored as 0x020080FF.
        m_set.colors[cell] = (*c & 0x00FFFFFF) | vxcolor::kPaletteFlag;
        RebuildDib();
    }
}

// ---- CColorBarWnd ----

CColorBarWnd::CColorBarWnd(const CColorWndOptions& options, QWidget* parent) : CColorPickerWnd(options, parent)
{
    setFocusPolicy(Qt::ClickFocus);
    RebuildDib();
}

// Runs the mode's own component from left to right. Mode 0 shows hues at luminosity 128 and full
// saturation, whatever the current colour; the other modes take the remaining two components from
// m_color.
QImage CColorBarWnd::CreateDib(QSize size) const
{
    QImage img = BlankPickerImage(size);
    const int w = img.width(), h = img.height();
    if (w < 2)
        return img;
    for (int j = 0; j < w; ++j) {
        CHslColor c;
        switch (m_nMode) {
        case 0:
            c = CHslColor(j * 359 / (w - 1), 128, 255);
            break;
        case 1:
            c = CHslColor(m_color.m_nHue, j * 255 / (w - 1), m_color.m_nSaturation);
            break;
        default:
            c = CHslColor(m_color.m_nHue, m_color.m_nLuminosity, j * 255 / (w - 1));
            break;
        }
        // The colour depends on the column alone, so it is converted once and copied to every row.
        const COLORREF rgb = c.HslToRgb();
        for (int i = 0; i < h; ++i)
            SetPickerPixel(img, j, i, rgb);
    }
    return img;
}

void CColorBarWnd::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Inset 1, bottom up 6, inset 1, then 6 in from each side: (8, 2, W - 8, H - 8).
    const int W = width(), H = height();
    // This constructor takes both corners as inside the rectangle, hence the extra - 1. A window
    // of 200 x 40 gives x 8 to 191 and y 2 to 31, that is 184 x 30.
    m_area = QRect(QPoint(8, 2), QPoint(W - 8 - 1, H - 8 - 1));
    // A window too small for the margins gets a null area, for which RebuildDib falls back to
    // FirstPictureSize.
    if (m_area.width() <= 0 || m_area.height() <= 0)
        m_area = QRect();
    RebuildDib();
    // Only the marker's x carries the value. GetColor and DrawMarks do not read its y, so a marker
    // still within the width needs no correction when the height changes.
    const int left = m_area.x(), right = AreaRight(m_area), bottom = AreaBottom(m_area);
    if (m_marker.x() == kUnplaced)
        m_marker = QPoint((left + right) / 2, bottom);
    else if (m_marker.x() > right - 1)
        TrackTo(QPoint(right - 1, bottom), Qt::NoModifier);
    else if (m_marker.x() < left)
        TrackTo(QPoint(left, bottom), Qt::NoModifier);
}

// Keeps the whole colour, as the picture and GetColor need the components the bar does not show.
// With the area at x 8 and 184 wide, hue 180 puts the marker at x 99. No notification is sent.
void CColorBarWnd::SetColor(const CHslColor& colour)
{
    m_color = colour;
    const int w = m_area.width();
    int a = colour.m_nHue, m = 359;
    if (m_nMode == 1)
        a = colour.m_nLuminosity, m = 255;
    else if (m_nMode == 2)
        a = colour.m_nSaturation, m = 255;
    m_marker = QPoint(m_area.x() + (w - 1) * a / m, AreaBottom(m_area));
    RebuildDib();
}

void CColorBarWnd::GetColor(CHslColor& out) const
{
    out = m_color;
    const int v = m_marker.x() - m_area.x(), w = m_area.width();
    if (m_nMode == 0)
        out.m_nHue = ScaleOver(v, 359, w - 1);
    else if (m_nMode == 1)
        out.m_nLuminosity = ScaleOver(v, 255, w - 1);
    else if (m_nMode == 2)
        out.m_nSaturation = ScaleOver(v, 255, w - 1);
}

void CColorBarWnd::TrackTo(QPoint pt, Qt::KeyboardModifiers mods)
{
    // Control jumps to the middle of the range: in an area from x 8 to 191 that is x 100, which
    // reads as hue 180.
    if (mods & Qt::ControlModifier) {
        pt = QPoint((m_area.x() + AreaRight(m_area)) / 2, AreaBottom(m_area));
        MovePointer(pt);
    }
    m_marker = pt;
    Notify();
}

QRect CColorBarWnd::GetTrackRect() const
{
    // The strip under the colours.
    const int bottom = AreaBottom(m_area);
    // For a window of 200 x 40 this is 184 x 8 at (8, 32). A window that ends above the strip
    // gives height 0, and ClampToRect then leaves points as they are.
    return QRect(m_area.x(), bottom, m_area.width(), std::max(0, height() - bottom));
}

// The height is not looked at, so a press on the colours themselves also starts a drag;
// TrackClamped then brings the point down into the strip.
bool CColorBarWnd::HitTest(QPoint pt) const
{
    return pt.x() >= m_area.x() && pt.x() <= AreaRight(m_area) - 1;
}

void CColorBarWnd::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    // DrawMarks shows the focus frame by hasFocus, so a change of focus needs a repaint.
    update();
}

void CColorBarWnd::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    update();
}

void CColorBarWnd::DrawMarks(QPainter& p)
{
    if (hasFocus()) {
        QStyleOptionFocusRect opt;
        opt.initFrom(this);
        opt.rect = rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, this);
    }
    if (m_area.isEmpty())
        return;
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    // The frame lies just outside the area, since drawRect reaches one pixel past the given width
    // and height; no colour column is covered.
    p.drawRect(m_area.adjusted(-1, -1, 0, 0));
    // The marker: an 11 x 6 triangle pointing up, below the area.
    const int left = m_marker.x() - 11 / 2, top = AreaBottom(m_area) + 1;
    // Row 0 is a single pixel at the marker's x, and each row adds one on both sides up to 11 in
    // row 5.
    for (int i = 0; i < 6; ++i)
        p.fillRect(QRect(left + 5 - i, top + i, 2 * i + 1, 1), Qt::black);
}

// The caller's values on entry are the fallbacks, so they have to be set before the call. A stored
// mode of 7 becomes 2 and a hue of -5 becomes 0.
void ReadPickerState(const CProfile& profile, const std::string& section, int& mode, CHslColor& color,
                     bool& easyMode)
{
    // The profile is outside data: every value is brought into its range on reading.
    mode = std::clamp(profile.GetProfileInt(section, "Mode", mode), 0, 2);
    color.m_nHue = std::clamp(profile.GetProfileInt(section, "Hue", color.m_nHue), 0, 359);
    color.m_nLuminosity = std::clamp(profile.GetProfileInt(section, "Luminosity", color.m_nLuminosity), 0, 255);
    color.m_nSaturation = std::clamp(profile.GetProfileInt(section, "Saturation", color.m_nSaturation), 0, 255);
    easyMode = profile.GetProfileInt(section, "EasyMode", easyMode ? 1 : 0) != 0;
}

// The names must match those in ReadPickerState, or the state would not be found again.
void WritePickerState(CProfile& profile, const std::string& section, int mode, const CHslColor& color,
                      bool easyMode)
{
    profile.WriteProfileInt(section, "Mode", mode);
    profile.WriteProfileInt(section, "Hue", color.m_nHue);
    profile.WriteProfileInt(section, "Luminosity", color.m_nLuminosity);
    profile.WriteProfileInt(section, "Saturation", color.m_nSaturation);
    profile.WriteProfileInt(section, "EasyMode", easyMode ? 1 : 0);
}

// Copies just the components the picker shows, because the others may be placeholders or rounded.
// In mode 1 the bar gives the luminosity, and the field the hue and saturation. Any other mode
// than 0 to 2 leaves the colour alone.
void TakePickedComponents(CHslColor& color, const CHslColor& picked, int mode, bool fromField)
{
    if (mode < 0 || mode > 2)
        return;
    // The bar gives the mode's own component, the field the other two.
    const bool hue = fromField ? mode != 0 : mode == 0;
    const bool luminosity = fromField ? mode != 1 : mode == 1;
    const bool saturation = fromField ? mode != 2 : mode == 2;
    if (hue)
        color.m_nHue = picked.m_nHue;
    if (luminosity)
        color.m_nLuminosity = picked.m_nLuminosity;
    if (saturation)
        color.m_nSaturation = picked.m_nSaturation;
}

// Takes the choice from one picker and shows the resulting colour in the other. The picker is told
// apart by address, so it must be field or bar itself; anything but field counts as the bar. The
// picker that was used is not set again, which keeps rounding from shifting its marker under the
// pointer.
void TakePickedColor(const CColorPickerWnd& picker, CColorPickerWnd& field, CColorPickerWnd& bar, int mode,
                     CHslColor& color)
{
    CHslColor picked;
    picker.GetColor(picked);
    const bool fromField = &picker == &field;
    TakePickedComponents(color, picked, mode, fromField);
    (fromField ? bar : field).SetColor(color);
}
