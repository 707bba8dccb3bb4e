/*
 * Draws a piano keyboard and reports left clicks on its keys as command messages. The keys are
 * created once, in pitch order, and linked to their neighbours; Layout gives rectangles to those
 * in the chosen range and leaves the others empty, which hides them from both drawing and hit
 * testing. Drawing goes into m_bitmap, so a press repaints just the affected keys there and
 * paintEvent copies the result. A new range or size has to go through Layout, because the
 * rectangles and the bitmap must agree.
 */
#include "ringtone/KeyboardCtrl.h"

#include "ringtone/ControlStrings.h"
#include "ringtone/NotifyTarget.h"

#include "ui/ControlId.h"
#include "ui/Message.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

namespace {

const QColor kGrey(132, 132, 132);

// Bevel colours in the order right, bottom, left, top.
struct Ring {
    QColor right, bottom, left, top;
};
struct Bevel {
    Ring outer, inner;
};

const Bevel& BevelOf(bool black, bool pressed)
{
    static const Bevel whiteUp{{kGrey, Qt::black, kGrey, Qt::white}, {Qt::white, kGrey, Qt::white, Qt::white}};
    static const Bevel whiteDown{{kGrey, kGrey, Qt::black, Qt::white}, {Qt::black, Qt::white, kGrey, Qt::white}};
    static const Bevel blackUp{{Qt::black, Qt::black, Qt::white, kGrey}, {kGrey, kGrey, Qt::black, Qt::black}};
    static const Bevel blackDown{{kGrey, kGrey, Qt::black, Qt::black}, {Qt::black, Qt::black, Qt::black, Qt::black}};
    if (black)
        return pressed ? blackDown : blackUp;
    return pressed ? whiteDown : whiteUp;
}

// One-pixel lines in the order left, bottom, right, top; r is exclusive on the right and bottom.
void DrawRing(QPainter& p, const QRect& r, const Ring& ring)
{
    const int l = r.left(), t = r.top(), rt = r.left() + r.width() - 1, b = r.top() + r.height() - 1;
    p.setPen(ring.left);
    p.drawLine(l, t, l, b);
    p.setPen(ring.bottom);
    p.drawLine(l, b, rt, b);
    p.setPen(ring.right);
    p.drawLine(rt, t, rt, b);
    p.setPen(ring.top);
    p.drawLine(l, t, rt, t);
}

bool IsBlack(int pitch)
{
    switch (pitch % 12) {
    case 1: case 3: case 6: case 8: case 10:
        return true;
    default:
        return false;
    }
}

// White keys' letters: strings 10001..10007 for C D E F G A B.
unsigned LetterId(int pitchClass)
{
    // Called for white keys only, so the default case is pitch class 11, the B.
    switch (pitchClass) {
    case 0: return 10001;
    case 2: return 10002;
    case 4: return 10003;
    case 5: return 10004;
    case 7: return 10005;
    case 9: return 10006;
    default: return 10007;
    }
}

} // namespace

CKeyboardCtrl::CKeyboardCtrl(QWidget* parent) : QWidget(parent)
{
    SetControlId(this, kControlId);
    // paintEvent covers the whole widget with the bitmap, so Qt need not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (int i = 0; i < kKeyCount; ++i) {
        auto key = std::make_unique<Key>();
        key->pitch = kFirstPitch + i;
        key->black = IsBlack(key->pitch);
        if (!key->black)
            key->name = ControlText(LetterId(key->pitch % 12));
        // Number of bars drawn with the letter: pitch 60 gives 0, pitch 72 gives 1 (a bar above)
        // and pitch 48 gives -1 (a bar below).
        key->octave = key->pitch / 12 - 5;
        m_keys.push_back(std::move(key));
    }
    // Linking needs a second pass because next points to a key created later. The plain pointers
    // stay valid since each Key is a heap object owned by m_keys, whatever the vector does with
    // its storage.
    for (size_t i = 0; i < m_keys.size(); ++i) {
        m_keys[i]->prev = i > 0 ? m_keys[i - 1].get() : nullptr;
        m_keys[i]->next = i + 1 < m_keys.size() ? m_keys[i + 1].get() : nullptr;
    }
}

CKeyboardCtrl::~CKeyboardCtrl() = default;

// An unknown firstPitch falls back to the first key. The count is then clamped to the keys left
// from there, which keeps every index from m_nFirst to m_nFirst + m_nCount - 1 inside m_keys, as
// Layout requires.
void CKeyboardCtrl::SetRange(int firstPitch, int count)
{
    m_nFirst = 0;
    for (size_t i = 0; i < m_keys.size(); ++i)
        if (m_keys[i]->pitch == firstPitch) {
            m_nFirst = int(i);
            break;
        }
    m_nCount = std::clamp(count, 0, kKeyCount - m_nFirst);
    Layout();
}

// Keeps returning the last clicked key after the button is released, so a receiver that handles
// the posted message late can still read the pitch. GetDrawnPressedKey, in contrast, follows what
// is shown as pressed at the moment.
int CKeyboardCtrl::GetPressedKey() const
{
    return m_pLastPressed ? m_pLastPressed->pitch : kNoKey;
}

int CKeyboardCtrl::GetDrawnPressedKey() const
{
    return m_pPressed && m_pPressed->pressedDrawn ? m_pPressed->pitch : kNoKey;
}

QRect CKeyboardCtrl::GetKeyRect(int pitch) const
{
    for (const auto& key : m_keys)
        if (key->pitch == pitch)
            return key->rect;
    return {};
}

// White keys share the width and black keys are centred on the boundary between them, over the
// upper half. With a width of 100 and three white keys the right edges are 33, 66 and 100;
// whiteWidth is 33, blackWidth 26, and a black key after the first white one starts at 33 - 13 =
// 20.
void CKeyboardCtrl::Layout()
{
    // Keys that have left the range must lose their old rectangles, or they would still be drawn
    // and hit.
    for (auto& key : m_keys)
        key->rect = QRect();
    const QRect client = rect();
    int whites = 0;
    for (int i = m_nFirst; i < m_nFirst + m_nCount; ++i)
        whites += m_keys[size_t(i)]->black ? 0 : 1;
    if (whites > 0) {
        const int whiteWidth = client.width() / whites;
        const int blackWidth = whiteWidth * 4 / 5;
        const int middle = client.top() + client.height() / 2;
        int x = client.left();
        int n = 1;
        for (int i = m_nFirst; i < m_nFirst + m_nCount; ++i) {
            Key& key = *m_keys[size_t(i)];
            if (!key.black) {
                // Each right edge from the total width, so rounding errors do not add up.
                const int right = client.left() + client.width() * n / whites;
                key.rect = QRect(x, client.top(), right - x, client.height());
                x = right;
                ++n;
            } else {
                // x is the right edge of the white key placed just before, so this relies on
                // walking the keys in pitch order.
                key.rect = QRect(x - blackWidth / 2, client.top(), blackWidth, middle - client.top());
            }
        }
    }
    RedrawBitmap();
    update();
}

void CKeyboardCtrl::RedrawBitmap()
{
    // A painter cannot work on a null pixmap, so a widget of zero size still gets one pixel.
    m_bitmap = QPixmap(size().expandedTo(QSize(1, 1)));
    m_bitmap.fill(palette().color(QPalette::Button));
    QPainter p(&m_bitmap);
    p.setFont(font());
    for (const auto& key : m_keys)
        DrawKey(p, *key);
}

void CKeyboardCtrl::DrawKey(QPainter& p, const Key& key) const
{
    if (key.rect.isEmpty())
        return;
    p.save();
    // Black keys overlap the white keys beside them.
    QRegion clip(key.rect);
    // Cutting the black neighbours out of the clip lets a white key be redrawn alone without
    // painting over them. A neighbour outside the range has an empty rectangle and removes
    // nothing.
    if (!key.black) {
        if (key.prev && key.prev->black)
            clip -= QRegion(key.prev->rect);
        if (key.next && key.next->black)
            clip -= QRegion(key.next->rect);
    }
    p.setClipRegion(clip);
    p.fillRect(key.rect, key.black ? Qt::black : Qt::white);
    const Bevel& bevel = BevelOf(key.black, key.pressedDrawn);
    DrawRing(p, key.rect, bevel.outer);
    DrawRing(p, key.rect.adjusted(1, 1, -1, -1), bevel.inner);

    if (!key.name.empty()) {
        const QColor textColor = key.black ? Qt::white : Qt::black;
        const QString text = QString::fromStdString(key.name);
        const QFontMetrics fm(p.font());
        const int width = key.rect.width();
        // Black neighbours cover the upper half (as Layout makes them).
        const bool besideBlack = (key.prev && key.prev->black && !key.prev->rect.isEmpty()) ||
                                 (key.next && key.next->black && !key.next->rect.isEmpty());
        const int blackBottom = besideBlack ? key.rect.top() + key.rect.height() / 2 : key.rect.top();
        const LabelLayout label = LayOutLabel(key.rect, blackBottom, fm.height(), key.octave);
        const int textLeft = key.rect.left() + (width - fm.horizontalAdvance(text)) / 2;
        p.setPen(textColor);
        p.drawText(QPoint(textLeft, label.textTop + fm.ascent()), text);
        p.setPen(QPen(textColor, 2));
        const int x1 = key.rect.left() + width / 4;
        const int x2 = key.rect.left() + width - width / 4 - 1;
        for (int y : label.bars)
            p.drawLine(x1, y, x2, y);
    }
    p.restore();
}

// Places the letter near the bottom of the key, with one bar per octave above it for positive
// octaves and below it for negative ones. For a key 20 wide and 100 high from top 0, blackBottom
// 50, textHeight 12 and octave 2, step is 4 and textTop is 100 - 13 - 12 = 75; the clear zone 52
// to 98 holds it all, so the bars lie at 67 and 71.
CKeyboardCtrl::LabelLayout CKeyboardCtrl::LayOutLabel(const QRect& key, int blackBottom, int textHeight, int octave)
{
    const int width = key.width();
    const int bottom = key.top() + key.height();
    const int count = std::abs(octave);
    // Room for the letter and the bars (pen width 2) between the black keys and the bottom.
    const int clearTop = blackBottom + 2;
    const int clearBottom = bottom - 2;
    int step = width / 5;
    const auto above = [&] { return octave > 0 ? step * count : 0; };
    const auto below = [&] { return octave < 0 ? step * count : 0; };
    int textTop = bottom - width * 2 / 3 - textHeight;
    if (textTop - above() < clearTop)
        textTop = clearTop + above();
    if (textTop + textHeight + below() > clearBottom)
        textTop = clearBottom - textHeight - below();
    // The two shifts above can undo each other when the zone is too short, so the upper limit is
    // tested again. Testing count also keeps the division below from dividing by zero for octave
    // 0.
    if (textTop - above() < clearTop && count > 0) {
        // Not room for both: the letter against the far edge, the bars packed closer.
        step = std::max(2, (clearBottom - clearTop - textHeight) / count);
        textTop = octave > 0 ? clearBottom - textHeight : clearTop;
    }
    LabelLayout out;
    out.textTop = textTop;
    for (int i = count; i >= 1 && octave > 0; --i)
        out.bars.push_back(textTop - step * i);
    for (int i = 1; i <= count && octave < 0; ++i)
        out.bars.push_back(textTop + textHeight + step * i);
    return out;
}

// Changes the picture only: the key is redrawn in m_bitmap and its rectangle queued for painting.
// m_pPressed and m_pLastPressed are left to the callers. A null key is ignored.
void CKeyboardCtrl::SetKeyState(Key* key, bool pressed)
{
    if (!key)
        return;
    key->pressedDrawn = pressed;
    QPainter p(&m_bitmap);
    p.setFont(font());
    DrawKey(p, *key);
    // A white key's bevel is clipped by its black neighbours; redraw them on top.
    if (!key->black) {
        if (key->prev && key->prev->black)
            DrawKey(p, *key->prev);
        if (key->next && key->next->black)
            DrawKey(p, *key->next);
    }
    update(key->rect);
}

bool CKeyboardCtrl::Hits(const Key& key, QPoint point) const
{
    if (!key.rect.contains(point))
        return false;
    if (key.black)
        return true;
    // KeyAt takes the first hit in pitch order, so a white key has to refuse points covered by a
    // black neighbour; otherwise the white key to the left would win over the black key after it.
    return !((key.prev && key.prev->black && key.prev->rect.contains(point)) ||
             (key.next && key.next->black && key.next->rect.contains(point)));
}

CKeyboardCtrl::Key* CKeyboardCtrl::KeyAt(QPoint point) const
{
    for (const auto& key : m_keys)
        if (Hits(*key, point))
            return key.get();
    return nullptr;
}

int CKeyboardCtrl::HitTest(QPoint point) const
{
    const Key* key = KeyAt(point);
    return key ? key->pitch : kNoKey;
}

void CKeyboardCtrl::Press(QPoint point)
{
    // Cleared first, so that a click beside the keys leaves GetPressedKey at kNoKey.
    m_pLastPressed = nullptr;
    if (m_pPressed && m_pPressed->pressedDrawn)
        SetKeyState(m_pPressed, false);
    if (Key* key = KeyAt(point)) {
        m_pPressed = key;
        // The control id goes in the low 16 bits, leaving the high word, where WM_COMMAND carries
        // its notification code, at 0. The pitch is not in the message; the receiver gets the
        // control's pointer and can ask it.
        VxPostMessage(NotifyTarget(this), WM_COMMAND, kControlId & 0xFFFF, reinterpret_cast<intptr_t>(this));
        m_pLastPressed = key;
        m_bCaptured = true;
        SetKeyState(key, true);
    }
}

// m_pLastPressed is kept on purpose of GetPressedKey, while m_pPressed is dropped so that later
// mouse moves no longer change a key.
void CKeyboardCtrl::Release()
{
    m_bCaptured = false;
    if (m_pPressed && m_pPressed->pressedDrawn)
        SetKeyState(m_pPressed, false);
    m_pPressed = nullptr;
}

void CKeyboardCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Press(event->position().toPoint());
}

// Qt sends this event in place of the second press of a quick pair, so without it every other fast
// click on a key would be lost.
void CKeyboardCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Press(event->position().toPoint());
}

void CKeyboardCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_bCaptured || !m_pPressed)
        return;
    // Dragging never moves the press to another key: the held key just pops up when the pointer
    // leaves its rectangle and goes down again when it returns. No new message is posted.
    const bool over = m_pPressed->rect.contains(event->position().toPoint());
    if (m_pPressed->pressedDrawn && !over)
        SetKeyState(m_pPressed, false);
    else if (!m_pPressed->pressedDrawn && over)
        SetKeyState(m_pPressed, true);
}

void CKeyboardCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Release();
}

void CKeyboardCtrl::resizeEvent(QResizeEvent*)
{
    Layout();
}

void CKeyboardCtrl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The disabled look is laid over the bitmap in paintEvent, so a repaint is enough here; the
    // letters are part of the bitmap, so a new font needs it redrawn.
    if (event->type() == QEvent::EnabledChange)
        update();
    else if (event->type() == QEvent::FontChange)
        RedrawBitmap();
}

void CKeyboardCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_bitmap);
    if (!isEnabled())
        p.fillRect(rect(), QBrush(palette().color(QPalette::Button), Qt::Dense4Pattern));
}
