/*
 * Paints the toolbar image strips in code instead of loading them. A bar selects an ordered list
 * of glyphs, and each glyph is drawn with vector calls into its own square cell of one horizontal
 * image, in colours that depend on the button state. Magenta serves as the transparent key, so a
 * last pass cleans up the blended edges before the image becomes a pixmap. The number of images
 * and the strip's file name come from the same bar and state values.
 */
#include "screenmain/ScreenArt.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPolygonF>

namespace screenart {

namespace {

// The order here carries no meaning for the strips; a picture's position comes from the lists in
// GlyphsOf.
enum Glyph {
    gNew, gOpen, gSave, gWrite, gBlank, gCable, gIrda, gStick, gInternet, gMail, gManual, gBluetooth,
    gCut, gCopy, gPaste, gUndo, gRedo, gSelRect, gMove, gSelEllipse, gSelFree, gSelSame,
    gPen, gFill, gGradation, gPick, gText, gStamp, gFrame, gAnimation, gLine, gRect, gEllipse,
    gZoomIn, gZoomOut, gPreview
};

// The position in a list is the image index that buttons refer to, so inserting or removing an
// entry shifts all later images. gBlank holds a place without drawing anything. An unlisted bar
// value falls through to the view glyphs.
const std::vector<Glyph>& GlyphsOf(Bar bar)
{
    static const std::vector<Glyph> mainGlyphs = {gNew,  gOpen,    gSave,  gWrite,  gBlank,    gBlank,    gCable,
                                                  gIrda, gStick,   gInternet, gMail, gManual,  gBluetooth};
    // The drop-down buttons take images 5, 7, 8, 9 (edit: rectangle, ellipse, free shape, same
    // colour) and 9, 10, 11, 0 (drawing: line, rectangle, ellipse, pen).
    static const std::vector<Glyph> editGlyphs = {gCut,  gCopy,       gPaste,   gUndo,   gRedo,
                                                  gSelRect, gMove, gSelEllipse, gSelFree, gSelSame};
    // gPick stands twice, at indices 3 and 4, and so keeps the text glyph at 5 and the line glyph
    // at 9.
    static const std::vector<Glyph> drawGlyphs = {gPen,  gFill,  gGradation, gPick, gPick,  gText,
                                                  gStamp, gFrame, gAnimation, gLine, gRect,  gEllipse};
    static const std::vector<Glyph> viewGlyphs = {gZoomIn, gZoomOut, gPreview};
    switch (bar) {
    case mainBar: return mainGlyphs;
    case editBar: return editGlyphs;
    case drawBar: return drawGlyphs;
    default: return viewGlyphs;
    }
}

// Draws a sheet whose top right corner is cut by 5 units. It leaves a white brush and its own pen
// on the painter, so callers set theirs again before drawing more.
void DrawPage(QPainter& p, const QRectF& r, const QColor& ink)
{
    QPolygonF page;
    page << r.topLeft() << QPointF(r.right() - 5, r.top()) << QPointF(r.right(), r.top() + 5) << r.bottomRight()
         << r.bottomLeft();
    p.setBrush(Qt::white);
    p.setPen(QPen(ink, 1.2));
    p.drawPolygon(page);
}

// Draws the handset body and its display on the left to middle of the cell, leaving room at the
// sides for the arrow, cable or waves that callers add. Pen and brush stay changed afterwards.
void DrawPhone(QPainter& p, const QColor& ink)
{
    p.setPen(QPen(ink, 1.4));
    p.setBrush(QColor(220, 224, 235));
    p.drawRoundedRect(QRectF(7, 3, 10, 18), 2, 2);
    p.setBrush(QColor(120, 170, 230));
    p.drawRect(QRectF(9, 5, 6, 6));
}

// Coordinates are relative to a cell laid out as 24 by 24 units; the caller translates the painter
// there. Every glyph starts with the round ink pen and no brush, and changes made in a case are
// undone by the caller's restore.
void DrawGlyph(QPainter& p, Glyph g, const QColor& ink, const QColor& accent)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPen pen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (g) {
    case gNew:
        DrawPage(p, QRectF(5, 2, 14, 20), ink);
        p.setPen(QPen(accent, 2));
        p.drawLine(QPointF(15, 14), QPointF(15, 20));
        p.drawLine(QPointF(12, 17), QPointF(18, 17));
        break;
    case gOpen:
        p.setBrush(QColor(240, 200, 90));
        p.drawPolygon(QPolygonF({QPointF(2, 7), QPointF(9, 7), QPointF(11, 9), QPointF(21, 9), QPointF(21, 20),
                                 QPointF(2, 20)}));
        p.setBrush(QColor(250, 225, 130));
        // The front flap is painted over the back of the folder, so the two polygons must stay in
        // this order.
        p.drawPolygon(QPolygonF({QPointF(5, 12), QPointF(23, 12), QPointF(21, 20), QPointF(2, 20)}));
        break;
    case gSave:
        p.setBrush(QColor(70, 100, 170));
        p.drawRect(QRectF(3, 3, 18, 18));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 3, 10, 7));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(6, 14, 12, 7));
        break;
    case gWrite:
        DrawPhone(p, ink);
        p.setPen(QPen(accent, 2.2));
        // The shaft ends at (6, 15), just short of the handset's left edge at x = 7, and both head
        // strokes meet at that point.
        p.drawLine(QPointF(1, 15), QPointF(6, 15));
        p.drawLine(QPointF(4, 12), QPointF(6, 15));
        p.drawLine(QPointF(4, 18), QPointF(6, 15));
        break;
    case gBlank:
        break;
    case gCable:
        DrawPhone(p, ink);
        p.setPen(QPen(ink, 2));
        p.drawLine(QPointF(12, 21), QPointF(12, 23));
        p.drawLine(QPointF(12, 23), QPointF(2, 23));
        break;
    case gIrda:
        DrawPhone(p, ink);
        p.setPen(QPen(QColor(200, 40, 40), 1.5));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. Start
        // -60 and span 120 give an arc bulging to the right, from 60 degrees below to 60 above the
        // horizontal.
        p.drawArc(QRectF(15, 0, 8, 8), -60 * 16, 120 * 16);
        // This wave has its centre at (19, 4) and radius 6, so its upper end lies near y = -1.2;
        // the cell's clip trims what sticks out.
        p.drawArc(QRectF(13, -2, 12, 12), -60 * 16, 120 * 16);
        break;
    case gStick:
        p.setBrush(QColor(90, 90, 120));
        p.drawRoundedRect(QRectF(8, 2, 8, 20), 1.5, 1.5);
        p.setBrush(QColor(230, 200, 80));
        p.drawRect(QRectF(10, 17, 4, 4));
        break;
    case gInternet:
        p.setBrush(QColor(150, 200, 240));
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.drawEllipse(QRectF(8, 3, 8, 18));
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        break;
    case gMail:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2, 6, 20, 13));
        p.drawPolyline(QPolygonF({QPointF(2, 6), QPointF(12, 14), QPointF(22, 6)}));
        break;
    case gManual:
        DrawPhone(p, ink);
        p.setBrush(ink);
        // Three keys in a row, with left edges at x = 8.5, 11 and 13.5, inside the body that spans
        // 7 to 17.
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QRectF(8.5 + 2.5 * i, 14, 1.6, 1.6));
        break;
    case gBluetooth:
        p.setBrush(QColor(40, 90, 200));
        p.drawRoundedRect(QRectF(5, 2, 14, 20), 6, 6);
        p.setPen(QPen(Qt::white, 1.6));
        // The whole rune is one unbroken stroke: down to the right, back to the foot, up the stem
        // and then down to the left.
        p.drawPolyline(QPolygonF({QPointF(8, 8), QPointF(16, 15), QPointF(12, 19), QPointF(12, 5), QPointF(16, 9),
                                  QPointF(8, 16)}));
        break;
    case gCut:
        p.drawEllipse(QRectF(3, 15, 6, 6));
        p.drawEllipse(QRectF(15, 15, 6, 6));
        p.drawLine(QPointF(8, 16), QPointF(17, 3));
        p.drawLine(QPointF(16, 16), QPointF(7, 3));
        break;
    case gCopy:
        DrawPage(p, QRectF(3, 2, 11, 14), ink);
        // Drawn second so that its white fill covers the overlapping corner of the first sheet.
        DrawPage(p, QRectF(10, 8, 11, 14), ink);
        break;
    case gPaste:
        p.setBrush(QColor(200, 150, 90));
        p.drawRect(QRectF(3, 4, 14, 18));
        DrawPage(p, QRectF(10, 9, 11, 13), ink);
        break;
    case gUndo:
    case gRedo: {
        QPainterPath path;
        const bool undo = g == gUndo;
        // Redo is undo mirrored about x = 12, so each pair of x values adds up to 24: 19 and 5, 8
        // and 16, 6 and 18. Change both halves of a pair together.
        path.moveTo(undo ? 19 : 5, 18);
        path.cubicTo(undo ? 19 : 5, 6, undo ? 8 : 16, 6, undo ? 6 : 18, 10);
        p.setPen(QPen(accent, 2.2));
        p.drawPath(path);
        const double x = undo ? 6 : 18;
        // The arrowhead starts at the curve's end. For undo, x = 6 and the strokes run to (11, 9)
        // and (6, 5); for redo, x = 18 and the first runs to (13, 9).
        p.drawLine(QPointF(x, 10), QPointF(undo ? x + 5 : x - 5, 9));
        p.drawLine(QPointF(x, 10), QPointF(x, 5));
        break;
    }
    case gSelRect:
        p.setPen(QPen(ink, 1.2, Qt::DashLine));
        p.drawRect(QRectF(3, 5, 18, 14));
        break;
    case gSelEllipse:
        p.setPen(QPen(ink, 1.2, Qt::DashLine));
        p.drawEllipse(QRectF(3, 5, 18, 14));
        break;
    case gSelFree:
        p.setPen(QPen(ink, 1.2, Qt::DashLine));
        p.drawPolygon(QPolygonF({QPointF(4, 8), QPointF(12, 3), QPointF(21, 9), QPointF(17, 20), QPointF(6, 18)}));
        break;
    case gSelSame:
        p.setBrush(accent);
        p.drawRect(QRectF(4, 4, 7, 7));
        p.drawRect(QRectF(13, 13, 7, 7));
        p.setPen(QPen(ink, 1.2, Qt::DashLine));
        // Without this reset the dashed frame would be filled with the accent colour and hide both
        // squares.
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(2, 2, 20, 20));
        break;
    case gMove:
        p.setPen(QPen(ink, 1.2, Qt::DashLine));
        p.drawRect(QRectF(3, 3, 12, 12));
        p.setPen(QPen(accent, 2));
        p.drawLine(QPointF(12, 12), QPointF(21, 21));
        p.drawLine(QPointF(21, 21), QPointF(21, 16));
        p.drawLine(QPointF(21, 21), QPointF(16, 21));
        break;
    case gPen:
        p.setBrush(QColor(240, 200, 90));
        p.drawPolygon(QPolygonF({QPointF(4, 20), QPointF(6, 14), QPointF(17, 3), QPointF(21, 7), QPointF(10, 18)}));
        break;
    case gFill:
        p.setBrush(QColor(210, 210, 210));
        p.drawPolygon(QPolygonF({QPointF(4, 11), QPointF(11, 4), QPointF(19, 12), QPointF(12, 19)}));
        p.setBrush(accent);
        p.drawEllipse(QRectF(17, 15, 5, 7));
        break;
    case gGradation: {
        // The gradient runs from x = 3 to x = 21, exactly the width of the rectangle below, so the
        // full fade from accent to white is visible.
        QLinearGradient gr(3, 0, 21, 0);
        gr.setColorAt(0, accent);
        gr.setColorAt(1, Qt::white);
        p.setBrush(gr);
        p.drawRect(QRectF(3, 5, 18, 14));
        break;
    }
    case gPick:
        p.setBrush(QColor(200, 200, 220));
        p.drawPolygon(QPolygonF({QPointF(3, 21), QPointF(4, 17), QPointF(14, 7), QPointF(17, 10), QPointF(7, 20)}));
        p.setBrush(ink);
        p.drawEllipse(QRectF(14, 3, 7, 7));
        break;
    case gText: {
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPixelSize(18);
        font.setBold(true);
        p.setFont(font);
        // The text is centred in the full 24 by 24 cell, so it stays in the middle even if Qt
        // substitutes another font.
        p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("A"));
        break;
    }
    case gStamp:
        p.setBrush(QColor(180, 120, 80));
        p.drawRect(QRectF(9, 3, 6, 9));
        p.setBrush(accent);
        p.drawRect(QRectF(4, 12, 16, 5));
        p.drawLine(QPointF(4, 21), QPointF(20, 21));
        break;
    case gFrame:
        p.setBrush(QColor(200, 160, 90));
        p.drawRect(QRectF(2, 3, 20, 18));
        p.setBrush(QColor(150, 200, 240));
        p.drawRect(QRectF(6, 7, 12, 10));
        break;
    case gAnimation:
        p.drawRect(QRectF(2, 5, 20, 14));
        // Places four small squares 4.5 units apart, at x = 4, 8.5, 13 and 17.5.
        for (int i = 0; i < 4; ++i)
            p.drawRect(QRectF(4 + 4.5 * i, 7, 2, 2));
        break;
    case gLine:
        p.setPen(QPen(ink, 2));
        p.drawLine(QPointF(4, 20), QPointF(20, 4));
        break;
    case gRect:
        p.drawRect(QRectF(4, 6, 16, 12));
        break;
    case gEllipse:
        p.drawEllipse(QRectF(3, 6, 18, 12));
        break;
    case gZoomIn:
    case gZoomOut:
        p.setBrush(QColor(220, 235, 250));
        p.drawEllipse(QRectF(3, 3, 13, 13));
        p.setPen(QPen(ink, 3));
        p.drawLine(QPointF(15, 15), QPointF(21, 21));
        p.setPen(QPen(ink, 1.8));
        p.drawLine(QPointF(6.5, 9.5), QPointF(12.5, 9.5));
        // Both zoom glyphs share the lens, handle and minus stroke; this upright stroke turns the
        // minus into a plus.
        if (g == gZoomIn)
            p.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
        break;
    case gPreview:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2, 4, 20, 16));
        // The blue is fixed rather than taken from ink or accent, so it looks the same in every
        // state.
        p.setPen(QPen(QColor(0, 0, 255), 1.6));
        p.drawRect(QRectF(9, 9, 8, 7));
        break;
    }
}

} // namespace

// Equals the number of cells DrawStrip paints, blanks included, because both read the same list;
// the main bar gives 13.
int ImageCount(Bar bar)
{
    return int(GlyphsOf(bar).size());
}

QPixmap DrawStrip(Bar bar, State state)
{
    const std::vector<Glyph>& glyphs = GlyphsOf(bar);
    // RGB32 has no usable alpha, so transparency has to be expressed through the key colour filled
    // in below.
    QImage image(kImageSize * int(glyphs.size()), kImageSize, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));  // transparent in a strip
    QPainter p(&image);
    // Only ink and accent turn grey for a disabled strip; fills with fixed colours inside the
    // glyphs keep them. The hot state differs from the normal one in its accent alone.
    const QColor ink = state == disabledState ? QColor(150, 150, 150) : QColor(30, 30, 30);
    const QColor accent = state == disabledState ? QColor(170, 170, 170)
                          : state == hotState    ? QColor(230, 90, 30)
                                                 : QColor(40, 120, 200);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        // Each pass saves the painter and restores it, so translations do not add up and pens or
        // brushes do not leak into the next glyph.
        p.save();
        p.translate(double(kImageSize) * double(i), 0);
        // Set after the translation, so it bounds the current cell and keeps strokes from spilling
        // into the neighbouring image.
        p.setClipRect(0, 0, kImageSize, kImageSize);
        DrawGlyph(p, glyphs[i], ink, accent);
        p.restore();
    }
    // Painting must be finished before the pixels are read and changed directly.
    p.end();
    // Anti-aliased edges blend with magenta: snap them to the transparent key or keep them.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Catches pixels that are mostly key colour. Dark ink of 30 covering a fifth of a
            // pixel gives (210, 6, 210), which becomes transparent; at half cover it gives about
            // (143, 15, 143) and stays. White has green 255, so page fills are untouched. A new
            // glyph colour inside this range would vanish.
            if (c.red() > 200 && c.blue() > 200 && c.green() < 120)
                image.setPixelColor(x, y, QColor(255, 0, 255));
        }
    return QPixmap::fromImage(image);
}

// The enum values index the arrays directly, so both arrays must follow the order of Bar and
// State, and a value outside them would read past the end. Bar index 1 with state index 2 gives
// "ToolbarEditDisable.bmp".
std::string StripFileName(Bar bar, State state)
{
    static const char* const bars[] = {"Main", "Edit", "Draw", "View"};
    static const char* const states[] = {"Normal", "Hot", "Disable"};
    return std::string("Toolbar") + bars[bar] + states[state] + ".bmp";
}

} // namespace screenart
