/*
 * Paints the score's symbols once into image strips, one strip per kind of symbol, and hands out
 * single cells of them. The constructor opens a painter on a blank image for each strip, lets the
 * helpers draw into it and stores the result through Add with its cell width. From then on the
 * object is only read: Draw copies one cell, while NoteStrip and TimeSignatureIndex find the strip
 * or index to give it. Staff-high strips use the y values of the whole score; note and rest cells
 * have their own origin and are placed by the caller.
 */
#include "ringtone/ScoreGlyphs.h"

#include "ringtone/ScoreLayout.h"

#include <QtGui/QFont>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <array>
#include <cmath>

namespace {

using L = CScoreLayout;

// One cell for each length code from 0 to 11; the code itself is the cell index given to Draw.
constexpr int kNoteCells = 12;
constexpr int kHeadY = 32;      // head centre in a stem-up cell
// CScoreLayout::GlyphTop moves the cells of high notes down by the same kHighNoteDrop, so the head
// lands at NoteTop + 32 either way. Key 60 gives NoteTop 88 and a head at 120, on its ledger line.
constexpr int kHighHeadY = kHeadY - L::kHighNoteDrop;  // head centre in a stem-down cell
const QColor kInk(0, 0, 0);
const QColor kSelectedInk(0, 80, 230);
const QColor kUnsupportedInk(220, 0, 0);
constexpr int kTrebleLines[5] = {80, 88, 96, 104, 112};
constexpr int kBassLines[5] = {128, 136, 144, 152, 160};
constexpr int kChordHeight = 16;

// Every text of the strips uses this family so that drawings look the same everywhere.
QFont StripFont(int pixelSize, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// A new QImage holds undefined pixels, so the fill is needed in both cases. Opaque strips replace
// what is under them; transparent ones are laid over it.
QImage NewStrip(int width, int height, bool opaque)
{
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    img.fill(opaque ? Qt::white : Qt::transparent);
    return img;
}

void StaffLinesIn(QPainter& p, int x0, int x1)
{
    p.setPen(QPen(kInk, 1));
    for (int y : kTrebleLines)
        p.drawLine(x0, y, x1, y);
    for (int y : kBassLines)
        p.drawLine(x0, y, x1, y);
}

QColor InkOf(CScoreGlyphs::State s)
{
    return s == CScoreGlyphs::Selected ? kSelectedInk : s == CScoreGlyphs::Unsupported ? kUnsupportedInk : kInk;
}

// Takes its colour from the pen already set on the painter, so the caller must set one first; only
// the widths change here, thin for the uprights and thicker for the sloping bars.
void Sharp(QPainter& p, double cx, double cy)
{
    p.setPen(QPen(p.pen().color(), 1.0));
    p.drawLine(QPointF(cx - 1.5, cy - 5), QPointF(cx - 1.5, cy + 6));
    p.drawLine(QPointF(cx + 1.5, cy - 6), QPointF(cx + 1.5, cy + 5));
    p.setPen(QPen(p.pen().color(), 1.6));
    p.drawLine(QPointF(cx - 3, cy - 1.2), QPointF(cx + 3, cy - 2.8));
    p.drawLine(QPointF(cx - 3, cy + 2.8), QPointF(cx + 3, cy + 1.2));
}

// One note cell: head at (11, headY), stem up on the right or down on the left.
void NoteCell(QPainter& p, int cellX, int length, bool stemUp, bool sharp, const QColor& ink)
{
    const double cx = cellX + 11.5;
    const double cy = (stemUp ? kHeadY : kHighHeadY) + 0.5;
    // Length codes come in pairs, the even one dotted: 0 and 1 are whole notes, 2 and 3 hollow
    // with a stem, 4 and 5 filled, and from 6 on each pair adds a flag. Code 8 thus gets a filled
    // head, two flags and a dot.
    const bool whole = length <= 1;
    const bool hollow = length <= 3;
    p.setPen(QPen(ink, 1.2));
    p.setBrush(hollow ? Qt::NoBrush : QBrush(ink));
    p.save();
    p.translate(cx, cy);
    p.rotate(whole ? 0 : -20);
    const double rx = whole ? 5.0 : 4.4;
    const double ry = whole ? 3.3 : 3.1;
    if (hollow) {
        p.setPen(QPen(ink, whole ? 1.5 : 1.3));
        // The radii shrink by 0.6 because the pen adds about that much outside the outline, which
        // keeps hollow and filled heads nearly the same size.
        p.drawEllipse(QPointF(0, 0), rx - 0.6, ry - 0.6);
    } else {
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(0, 0), rx, ry);
    }
    p.restore();
    const int flags = length >= 10 ? 3 : length >= 8 ? 2 : length >= 6 ? 1 : 0;
    if (!whole) {
        const double sx = stemUp ? cx + 3.7 : cx - 3.7;
        const double tip = stemUp ? cy - 26 : cy + 26;
        p.setPen(QPen(ink, 1.1));
        p.drawLine(QPointF(sx, cy + (stemUp ? -1 : 1)), QPointF(sx, tip));
        p.setPen(QPen(ink, 1.5));
        p.setBrush(Qt::NoBrush);
        // Flags start at the stem's tip and follow 5 pixels apart towards the head. With the stem
        // up the tip is at 32.5 - 26 = 6.5, so three flags begin at 6.5, 11.5 and 16.5.
        for (int i = 0; i < flags; ++i) {
            const double dir = stemUp ? 1 : -1;
            const double y = tip + dir * 5 * i;
            QPainterPath flag(QPointF(sx, y));
            flag.cubicTo(QPointF(sx + 1, y + dir * 4), QPointF(sx + 6, y + dir * 5), QPointF(sx + 5, y + dir * 11));
            p.drawPath(flag);
        }
    }
    if (length % 2 == 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QPointF(cellX + 19.5, cy - 1.5), 1.4, 1.4);
    }
    if (sharp) {
        p.setPen(QPen(ink, 1));
        Sharp(p, cellX + 3, cy);
    }
}

// One rest cell; its top sits at y 76, so the treble lines cross it at 4, 12, 20, 28, 36.
void RestCell(QPainter& p, int cellX, int length, const QColor& ink)
{
    const double x = cellX;
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    if (length <= 1) {
        p.drawRect(QRectF(x + 6, 12, 10, 4));  // hangs from the fourth line
    } else if (length <= 3) {
        p.drawRect(QRectF(x + 6, 16, 10, 4));  // sits on the middle line
    } else if (length <= 5) {
        QPainterPath z(QPointF(x + 8, 8));
        z.lineTo(x + 13, 15);
        z.cubicTo(QPointF(x + 10, 18), QPointF(x + 10, 21), QPointF(x + 14, 25));
        z.lineTo(x + 13, 26);
        z.cubicTo(QPointF(x + 9, 24), QPointF(x + 8, 28), QPointF(x + 11, 32));
        z.cubicTo(QPointF(x + 6, 29), QPointF(x + 6, 24), QPointF(x + 11, 24));
        z.lineTo(x + 7, 19);
        z.cubicTo(QPointF(x + 10, 16), QPointF(x + 10, 13), QPointF(x + 7, 9));
        z.closeSubpath();
        p.drawPath(z);
    } else {
        const int hooks = length >= 10 ? 3 : length >= 8 ? 2 : 1;
        // Each further hook starts the stem 4 pixels higher: one hook gives top 16, two give 12,
        // three give 8.
        const double top = 16 - 4 * (hooks - 1);
        p.setPen(QPen(ink, 1.2));
        p.drawLine(QPointF(x + 14.5, top), QPointF(x + 10, 33));
        for (int i = 0; i < hooks; ++i) {
            const double y = top + 8 * i;
            // Follows the slanted stem from x + 14.5 at top to x + 10 at 33, so that the hook ends
            // on it. With two hooks the second has y 20 and sx = x + 14.5 - 4.5 * 8 / 21, about x
            // + 12.8.
            const double sx = x + 14.5 - 4.5 * (8 * i) / (33 - top);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(sx - 6, y + 1.5), 1.9, 1.9);
            p.setPen(QPen(ink, 1.2));
            p.setBrush(Qt::NoBrush);
            QPainterPath hook(QPointF(sx - 6, y + 3));
            hook.quadTo(QPointF(sx - 2, y + 4), QPointF(sx, y));
            p.drawPath(hook);
            p.setBrush(ink);
        }
    }
    if (length % 2 == 0) {
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(x + 19, 16), 1.4, 1.4);
    }
}

// Works in staff coordinates, as its strip has the staff's full height. The stroke rises from the
// tail at 118 to above the top line and curls in to end at y 104, the second treble line from the
// bottom.
void TrebleClef(QPainter& p)
{
    p.setPen(QPen(kInk, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath c(QPointF(13, 118));
    c.cubicTo(QPointF(17, 120), QPointF(18, 116), QPointF(17, 111));
    c.lineTo(QPointF(14, 74));
    c.cubicTo(QPointF(13, 64), QPointF(20, 62), QPointF(20, 70));
    c.cubicTo(QPointF(20, 80), QPointF(7, 86), QPointF(7, 97));
    c.cubicTo(QPointF(7, 108), QPointF(21, 110), QPointF(21, 101));
    c.cubicTo(QPointF(21, 94), QPointF(12, 93), QPointF(12, 100));
    c.cubicTo(QPointF(12, 103), QPointF(14, 104), QPointF(15, 104));
    p.drawPath(c);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawEllipse(QPointF(12.5, 116.5), 2.4, 2.4);
}

void BassClef(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawEllipse(QPointF(8, 136.5), 2.6, 2.6);
    p.setPen(QPen(kInk, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath c(QPointF(6, 136));
    c.cubicTo(QPointF(6, 128), QPointF(19, 127), QPointF(19, 137));
    c.cubicTo(QPointF(19, 146), QPointF(12, 153), QPointF(5, 157));
    p.drawPath(c);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    // The two dots stand either side of y 136, the second bass line from the top.
    p.drawEllipse(QPointF(24, 132.5), 1.5, 1.5);
    p.drawEllipse(QPointF(24, 140.5), 1.5, 1.5);
}

void Text(QPainter& p, const QRectF& r, const QString& s, const QFont& f, const QColor& ink = kInk)
{
    p.setFont(f);
    p.setPen(ink);
    p.drawText(r, Qt::AlignCenter, s);
}

}  // namespace

// Each block builds one strip, and the loops build the families that differ by state or size. Add
// gets a copy of the image while its painter is still open, which QImage answers with a deep copy,
// so all drawing must come before the Add call.
CScoreGlyphs::CScoreGlyphs()
{
    constexpr int H = L::kStaffHeight;
    {
        QImage img = NewStrip(L::kStaffStart, H, true);
        QPainter p(&img);
        StaffLinesIn(p, 0, L::kStaffStart);
        p.setPen(QPen(kInk, 2));
        p.drawLine(1, kTrebleLines[0], 1, kBassLines[4]);
        Add(StaffStart, img, L::kStaffStart);
    }
    {
        // Transparent, so that the staff lines of StaffStart show through the clefs.
        // CScoreRenderer also uses this cell's width to decide whether the staff's start needs
        // drawing.
        QImage img = NewStrip(32, H, false);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        TrebleClef(p);
        BassClef(p);
        Add(StaffOverlay, img, 32);
    }
    {
        // The renderer picks the cell as key number plus 12 for minor. Equal positions in both
        // tables are relative keys: number 9 is A in the first and F#m in the second, cell 21.
        static const char* const kMajor[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
        static const char* const kMinor[12] = {"Am", "Bbm", "Bm", "Cm", "C#m", "Dm", "Ebm", "Em", "Fm", "F#m", "Gm", "G#m"};
        QImage img = NewStrip(24 * 24, H, false);
        QPainter p(&img);
        p.setRenderHint(QPainter::TextAntialiasing);
        for (int i = 0; i < 24; ++i)
            Text(p, QRectF(24 * i, 64, 24, 14), QString::fromLatin1(i < 12 ? kMajor[i] : kMinor[i - 12]),
                 StripFont(9, true));
        Add(KeySignature, img, 24);
    }
    {
        QImage img = NewStrip(50, H, true);
        QPainter p(&img);
        StaffLinesIn(p, 0, 50);
        Add(StaffLines, img, 50);
    }
    {
        // Must keep the same order and size as the table in TimeSignatureIndex, whose result is
        // the cell drawn here.
        static const int kSig[7][2] = {{1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {12, 8}, {7, 4}};
        QImage img = NewStrip(24 * 7, H, false);
        QPainter p(&img);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QFont f = StripFont(15, true);
        for (int i = 0; i < 7; ++i) {
            for (int staffTop : {kTrebleLines[0], kBassLines[0]}) {
                Text(p, QRectF(24 * i, staffTop - 1, 24, 17), QString::number(kSig[i][0]), f);
                Text(p, QRectF(24 * i, staffTop + 15, 24, 17), QString::number(kSig[i][1]), f);
            }
        }
        Add(TimeSignature, img, 24);
    }
    {
        QImage img = NewStrip(L::kBarWidth, H, false);
        QPainter p(&img);
        p.setPen(QPen(kInk, 1));
        p.drawLine(4, kTrebleLines[0], 4, kBassLines[4]);
        Add(BarLine, img, L::kBarWidth);
    }
    {
        static const char* const kNames[24] = {"I", "(IIb)", "IIm", "(IIIb)", "IIIm", "IV", "(Vb)", "V",
                                              "(VIb)", "VIm", "(VIIb)", "VIIm", "Im", "(IIb)", "IIm", "III",
                                              "IVb", "IVm", "(Vb)", "Vm", "VI", "(VIIb)", "VII", "(VIIS)"};
        QImage img = NewStrip(46 * 24, kChordHeight, false);
        QPainter p(&img);
        p.setRenderHint(QPainter::TextAntialiasing);
        for (int i = 0; i < 24; ++i)
            Text(p, QRectF(46 * i, 0, 46, kChordHeight), QString::fromLatin1(kNames[i]), StripFont(11, false),
                 QColor(0, 110, 0));
        Add(ChordName, img, 46);
    }
    // Four shapes in three states give twelve strips. NoteStrip picks among the same twelve, so a
    // new shape or state has to be added in both places.
    struct NoteKind { Strip strip; bool high; bool sharp; State state; };
    static const NoteKind kNotes[] = {
        {Note, false, false, Normal}, {NoteSelected, false, false, Selected},
        {NoteUnsupported, false, false, Unsupported}, {SharpNote, false, true, Normal},
        {SharpNoteSelected, false, true, Selected}, {SharpNoteUnsupported, false, true, Unsupported},
        {HighNote, true, false, Normal}, {HighNoteSelected, true, false, Selected},
        {HighNoteUnsupported, true, false, Unsupported}, {HighSharpNote, true, true, Normal},
        {HighSharpNoteSelected, true, true, Selected}, {HighSharpNoteUnsupported, true, true, Unsupported},
    };
    for (const NoteKind& k : kNotes) {
        QImage img = NewStrip(L::kHeadWidth * kNoteCells, L::kCellHeight, false);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < kNoteCells; ++i) {
            p.setClipRect(L::kHeadWidth * i, 0, L::kHeadWidth, L::kCellHeight);  // no bleeding into neighbours
            NoteCell(p, L::kHeadWidth * i, i, !k.high, k.sharp, InkOf(k.state));
        }
        Add(k.strip, img, L::kHeadWidth);
    }
    for (auto [strip, state] : {std::pair{Rest, Normal}, {RestSelected, Selected}, {RestUnsupported, Unsupported}}) {
        QImage img = NewStrip(L::kHeadWidth * kNoteCells, L::kCellHeight, false);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < kNoteCells; ++i) {
            p.setClipRect(L::kHeadWidth * i, 0, L::kHeadWidth, L::kCellHeight);
            RestCell(p, L::kHeadWidth * i, i, InkOf(state));
        }
        Add(strip, img, L::kHeadWidth);
    }
    {
        QImage img = NewStrip(9, 11, false);
        QPainter p(&img);
        p.setRenderHint(QPainter::TextAntialiasing);
        Text(p, QRectF(0, 0, 9, 11), QStringLiteral("3"), StripFont(10, true));
        Add(TripletMark, img, 9);
    }
    {
        QImage img = NewStrip(12, 5, false);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawEllipse(QPointF(6, 2.5), 1.6, 1.6);
        Add(StaccatoMark, img, 12);
    }
    {
        QImage img = NewStrip(16, 4, false);
        QPainter p(&img);
        p.fillRect(QRect(3, 1, 10, 2), kInk);
        Add(TenutoMark, img, 16);
    }
    for (auto [strip, height] : {std::pair{TieMark, 7}, {SlurMark, 9}}) {
        QImage img = NewStrip(25, height, false);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        // The first curve is the lower edge; the second runs back with control points 2 pixels
        // shallower, which leaves a crescent with pointed ends. At height 7 the middle lies
        // between 3.625 and 5.125, so it is 1.5 pixels thick.
        QPainterPath arc(QPointF(1, 1));
        arc.cubicTo(QPointF(6, height - 0.5), QPointF(19, height - 0.5), QPointF(24, 1));
        arc.cubicTo(QPointF(19, height - 2.5), QPointF(6, height - 2.5), QPointF(1, 1));
        p.drawPath(arc);
        Add(strip, img, 25);
    }
    {
        QImage img = NewStrip(7, H, false);
        QPainter p(&img);
        const QColor ink(0, 0, 0);
        // The upright stands at x 3, the half width 7 / 2 that the view subtracts when it places
        // the caret, so it falls on the cursor's x.
        p.fillRect(QRect(3, 70, 1, 104), ink);
        p.fillRect(QRect(0, 70, 7, 2), ink);
        p.fillRect(QRect(0, 172, 7, 2), ink);
        Add(Caret, img, 7);
    }
}

// Built on the first call and shared from then on. That call needs a running QGuiApplication,
// because the constructor draws text with QFont.
const CScoreGlyphs& CScoreGlyphs::Shared()
{
    static const CScoreGlyphs glyphs;
    return glyphs;
}

void CScoreGlyphs::Add(Strip s, QImage image, int cellWidth)
{
    StripImage& st = m_strips[s];
    st.count = image.width() / cellWidth;
    st.cellWidth = cellWidth;
    st.image = std::move(image);
}

int CScoreGlyphs::CellWidth(Strip s) const
{
    auto it = m_strips.find(s);
    return it == m_strips.end() ? 0 : it->second.cellWidth;
}

int CScoreGlyphs::CellHeight(Strip s) const
{
    auto it = m_strips.find(s);
    return it == m_strips.end() ? 0 : it->second.image.height();
}

int CScoreGlyphs::CellCount(Strip s) const
{
    auto it = m_strips.find(s);
    return it == m_strips.end() ? 0 : it->second.count;
}

const QImage& CScoreGlyphs::Image(Strip s) const
{
    static const QImage none;
    auto it = m_strips.find(s);
    return it == m_strips.end() ? none : it->second.image;
}

// A strip that was not added or an index out of range draws nothing. The renderer counts on this
// for signatures without a cell, where TimeSignatureIndex gives -1.
void CScoreGlyphs::Draw(QPainter& p, Strip s, int index, int x, int y) const
{
    auto it = m_strips.find(s);
    if (it == m_strips.end() || index < 0 || index >= it->second.count)
        return;
    const StripImage& st = it->second;
    p.drawImage(QPoint(x, y), st.image, QRect(index * st.cellWidth, 0, st.cellWidth, st.image.height()));
}

// A negative key means a rest. state is used directly as an array index, so the enum must run
// Normal, Selected, Unsupported from 0.
CScoreGlyphs::Strip CScoreGlyphs::NoteStrip(int key, State state)
{
    static constexpr Strip kRest[3] = {Rest, RestSelected, RestUnsupported};
    static constexpr Strip kTable[2][2][3] = {
        {{Note, NoteSelected, NoteUnsupported}, {SharpNote, SharpNoteSelected, SharpNoteUnsupported}},
        {{HighNote, HighNoteSelected, HighNoteUnsupported},
         {HighSharpNote, HighSharpNoteSelected, HighSharpNoteUnsupported}},
    };
    if (key < 0)
        return kRest[state];
    return kTable[L::IsHighNote(key) ? 1 : 0][L::IsSharp(key) ? 1 : 0][state];
}

// Matches the exact pair without reducing it: 4/4 gives 3, 12/8 gives 5, and 6/8 gives -1.
int CScoreGlyphs::TimeSignatureIndex(int numerator, int denominator)
{
    static const int kSig[7][2] = {{1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {12, 8}, {7, 4}};
    for (int i = 0; i < 7; ++i)
        if (kSig[i][0] == numerator && kSig[i][1] == denominator)
            return i;
    return -1;
}
