// The view's text tool: the settings dialog, the preview on the screen, placing the text into
// the frame, and the layout routine for plain text (horizontal, or vertical with each character
// upright in its column). Texts with an effect go through the control's styled text.

#include "screenview/VxScreenView.h"

#include "screendoc/ScreenDocument.h"

#include "core/CodePage.h"
#include "screencontrol/StyledText.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtGui/QTextOption>

#include <algorithm>
#include <cstdlib>

namespace screentext {

// Both defaults feed the dialog while m_text.set is false; once a text has been accepted,
// EditTextSettings starts from the stored settings.
constexpr const char* kDefaultFace = "Arial";               // 10027
constexpr const char* kDefaultText = "Please input text.";  // 10060
constexpr unsigned kFontDialogFlags = 0x1040103;

// When set, this takes the place of running the modal dialog: EditTextSettings hands it the
// filled-in dialog and takes a return of 1 as acceptance. It is shared by all views.
CVxScreenView::TextDialogRunner g_textDialogRunner;
// Zero or less means no override, so LogPixelsY asks the screen.
int g_logPixelsYOverride = 0;

QColor TextColour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// CP932 to display text; line ends become LF (a CR would show as a glyph).
QString DisplayText(std::string_view cp932Bytes)
{
    QString t = QString::fromStdString(cp932::ToUtf8(cp932Bytes));
    t.remove(QLatin1Char('\r'));
    return t;
}

// Copied row by row because QImage pads its scan lines to four bytes: a row 5 pixels wide has 15
// bytes of pixels in a 16-byte scan line.
QImage FrameImage(const CLeadBitmap& bmp)
{
    QImage img(bmp.Width(), bmp.Height(), QImage::Format_RGB888);
    for (int y = 0; y < bmp.Height(); ++y)
        std::copy_n(bmp.Row(y), size_t(bmp.Width()) * 3, img.scanLine(y));
    return img;
}

// The loop runs over the bitmap's size, so the image must be at least as large. RenderText meets
// this by making the image from the same bitmap.
void StoreFrameImage(const QImage& img, CLeadBitmap& bmp)
{
    for (int y = 0; y < bmp.Height(); ++y)
        std::copy_n(img.constScanLine(y), size_t(bmp.Width()) * 3, bmp.Row(y));
}

// A Box's right and bottom edges are exclusive: left 10 and right 30 give a width of 20, covering
// columns 10 to 29.
QRect ToQRect(const vxtextlayout::Box& b) { return QRect(b.left, b.top, b.right - b.left, b.bottom - b.top); }

} // namespace screentext

void CVxScreenView::SetTextDialogRunner(TextDialogRunner run) { screentext::g_textDialogRunner = std::move(run); }
void CVxScreenView::SetLogPixelsYForTest(int dpi) { screentext::g_logPixelsYOverride = dpi; }

// The result is always positive: the override counts only above zero, and 96 stands in when there
// is no screen or it reports nothing usable.
int CVxScreenView::LogPixelsY()
{
    if (screentext::g_logPixelsYOverride > 0)
        return screentext::g_logPixelsYOverride;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? int(screen->logicalDotsPerInchY()) : 0;
    return dpi > 0 ? dpi : 96;
}

// Picking the tool opens no dialog. With m_bTextPending cleared, the next press in OnMouseDown
// asks for the text and the one after that places it. Application type 10 leaves before any
// floating work is ended, so nothing changes there.
void CVxScreenView::OnToolText()
{
    if (m_nAppType == 10)
        return;
    EndFloatingWork();
    m_nTool = TOOL_TEXT;
    m_bTextPending = false;
    ApplyCursor(0, 3);
    m_pLeadWnd->viewport()->update();
}

// The sign of the height matters to CreateTextFont: negative is the character height, positive the
// whole cell. The rotation fields are filled in there, not here.
VxLogFont CVxScreenView::TextLogFont(int height) const
{
    VxLogFont lf;
    lf.lfHeight = height;
    lf.lfWeight = m_text.weight;
    lf.lfItalic = m_text.italic;
    lf.lfUnderline = m_text.underline;
    lf.lfStrikeOut = m_text.strikeOut;
    lf.lfFaceName = m_text.faceName;
    return lf;
}

// Returns 1 when the dialog was accepted and 0 otherwise. On first use the defaults go into m_text
// before the dialog opens, but m_text.set stays false, so after a cancel the next call starts from
// the defaults again.
int CVxScreenView::EditTextSettings()
{
    if (!m_text.set) {
        m_text.faceName = screentext::kDefaultFace;
        m_text.pointSize = 10;
        m_text.weight = 400;
        m_text.italic = m_text.underline = m_text.strikeOut = false;
    }
    // Read once so that points to pixels and back use the same resolution: 12 points at 96 dpi is
    // 12 * 96 / 72 = 16 pixels, and the height from the dialog is turned back with the same 96.
    const int dpi = LogPixelsY();
    CCustomFontDlg dlg(TextLogFont(vxtextlayout::MulDiv(m_text.pointSize, dpi, 72)), screentext::kFontDialogFlags,
                       dpi, this);
    dlg.m_strText = m_text.set ? m_text.text : std::string(screentext::kDefaultText);
    dlg.m_bWrap = m_text.set ? m_text.wrap : true;
    dlg.m_nRotation = m_text.set ? m_text.angle : 0;
    dlg.m_nEffect = m_text.set ? m_text.effect : 0;
    const int answer = screentext::g_textDialogRunner ? screentext::g_textDialogRunner(dlg)
                                                      : (dlg.exec() == QDialog::Accepted ? 1 : 0);
    if (answer != 1)
        return 0;
    const VxLogFont lf = dlg.GetLogFont();
    // Reached only after acceptance, so a cancelled dialog leaves the previously accepted text and
    // font as they were.
    m_text.set = true;
    m_text.text = dlg.m_strText;
    m_text.faceName = lf.lfFaceName;
    m_text.wrap = dlg.m_bWrap;
    m_text.italic = lf.lfItalic;
    m_text.underline = lf.lfUnderline;
    m_text.strikeOut = lf.lfStrikeOut;
    m_text.weight = lf.lfWeight;
    m_text.effect = dlg.m_nEffect;
    m_text.angle = dlg.m_nRotation;
    m_text.pointSize = vxtextlayout::PointSizeFromHeight(lf.lfHeight, dpi);
    return 1;
}

// Builds the Qt font from the description and writes the rotation back into lf, so callers pass a
// description they own. An empty face name gives false and leaves font untouched; a height of 0
// keeps Qt's default size.
bool CVxScreenView::CreateTextFont(bool vertical, VxLogFont& lf, QFont& font)
{
    if (lf.lfFaceName.empty())
        return false;
    // Qt has no "@" vertical faces: the description records the rotation, and the layout
    // draws each character upright in its column with the plain face.
    lf.lfEscapement = lf.lfOrientation = vertical ? 2700 : 0;
    if (vertical)
        lf.lfClipPrecision = 16;
    font = QFont(QString::fromStdString(cp932::ToUtf8(lf.lfFaceName)));
    // Weights collapse to two steps: 400 becomes normal, 600 and above bold.
    font.setWeight(lf.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(lf.lfItalic);
    font.setUnderline(lf.lfUnderline);
    font.setStrikeOut(lf.lfStrikeOut);
    // Exact colours in the image: no blending with the background.
    font.setStyleStrategy(QFont::NoAntialias);
    if (lf.lfHeight < 0) {
        font.setPixelSize(-lf.lfHeight);
    } else if (lf.lfHeight > 0) {
        // A positive height is the cell (ascent plus descent): scale the character height to it.
        font.setPixelSize(lf.lfHeight);
        const int cell = QFontMetrics(font).height();
        // One proportional correction: for a wanted cell of 20 where the font at size 20 measures
        // 23, the size becomes 20 * 20 / 23 = 17. The product is taken in 64 bits against
        // overflow, and the lower limit of 1 is there because Qt rejects a pixel size of 0.
        if (cell > 0 && cell != lf.lfHeight)
            font.setPixelSize(std::max(1, int(int64_t(lf.lfHeight) * lf.lfHeight / cell)));
    }
    return true;
}

// Returns 0 when no font can be made, when layout and clip do not overlap, or when the vertical
// layout fails. Otherwise it returns 1, even if no line falls inside the clip.
int CVxScreenView::DrawClippedText(QPainter& dc, const vxtextlayout::Box& layout, const vxtextlayout::Box& clip,
                                   const std::string& text, const VxLogFont& description, COLORREF colour, bool wrap,
                                   bool vertical)
{
    VxLogFont lf = description;
    QFont font;
    if (!CreateTextFont(vertical, lf, font))
        return 0;
    // The layout box decides where lines start and break, the clip only what is painted. Leaving
    // on an empty overlap comes before save(), so save and restore stay paired.
    const vxtextlayout::Box c = vxtextlayout::Intersect(layout, clip);
    if (c.Empty())
        return 0;
    dc.save();
    dc.setFont(font);
    dc.setPen(screentext::TextColour(colour));
    // A clip already set on the painter is narrowed, not replaced, so the text cannot spill
    // outside the caller's area.
    dc.setClipRect(screentext::ToQRect(c), dc.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    const QFontMetrics fm(font);
    const int lineHeight = std::max(1, fm.height());
    const int tabWidth = 8 * fm.averageCharWidth();
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setTabStopDistance(tabWidth > 0 ? tabWidth : 80);
    int result = 1;
    // Wrapped text goes to Qt whole, because its line breaks are not known until Qt has laid it
    // out.
    if (!vertical && wrap) {
        option.setWrapMode(QTextOption::WordWrap);
        dc.drawText(QRectF(screentext::ToQRect(layout)), screentext::DisplayText(text), option);
    } else if (!vertical) {
        option.setWrapMode(QTextOption::NoWrap);
        // Without wrapping, only the bytes of the visible lines are converted and drawn. The box's
        // top moves to the top of that span, so the first line passed lands where it would have
        // been in the full text.
        if (const auto span = vxtextlayout::VisibleLines(text, layout, clip, lineHeight)) {
            vxtextlayout::Box r = layout;
            r.top = span->top;
            const std::string_view part = std::string_view(text).substr(span->begin, span->end - span->begin);
            dc.drawText(QRectF(screentext::ToQRect(r)), screentext::DisplayText(part), option);
        }
    } else {
        // Offsets and lengths from the layout count CP932 bytes, not displayed characters, so each
        // slice is cut from the bytes first and converted afterwards.
        const std::string_view bytes(text);
        auto glyph = [&bytes](size_t offset, size_t length) { return screentext::DisplayText(bytes.substr(offset, length)); };
        const bool laid = vxtextlayout::LayoutVertical(
            bytes, layout, clip, lineHeight, tabWidth, wrap,
            [&](size_t offset, size_t length) { return fm.horizontalAdvance(glyph(offset, length)); },
            [&](size_t offset, size_t length, int x, int y) {
                // Upright in the column whose right edge is x.
                dc.drawText(QRect(x - lineHeight, y, lineHeight, lineHeight), Qt::AlignHCenter | Qt::AlignTop,
                            glyph(offset, length));
            });
        result = laid ? 1 : 0;
    }
    dc.restore();
    return result;
}

// Only records the position; DrawTextPreview does the drawing from it. The shift state is kept
// because it decides between vertical and horizontal text.
void CVxScreenView::PreviewText(int button, int shift, int x, int y)
{
    (void)button;
    m_textPreview = TextPreview{shift, x, y};
    m_pLeadWnd->viewport()->update();
}

// Draws only while a position is recorded, a text is waiting to be placed and settings exist. It
// works in control pixels, so the size is multiplied by the zoom: 12 points at 96 dpi and zoom 2
// give a height of 32.
void CVxScreenView::DrawTextPreview(QPainter& painter)
{
    if (!m_textPreview || !m_bTextPending || !m_text.set)
        return;
    const auto [shift, x, y] = *m_textPreview;
    const int dpi = LogPixelsY();
    m_nLastTextHeight = vxtextlayout::MulDiv(m_text.pointSize * m_nZoom, dpi, 72);
    if (m_text.effect != 0) {
        (void)DrawEffectText(painter, x, y, false);
        return;
    }
    const CMyLeadWnd& w = *m_pLeadWnd;
    const int bottom = w.DstTop() + w.DstHeight();
    // With Shift held the text is vertical and its box ends at the pointer, reaching back to the
    // control's left edge. Otherwise the box starts at the pointer and runs to the picture's right
    // edge.
    const vxtextlayout::Box box = shift == CMyLeadWnd::SHIFT_SHIFT
                                      ? vxtextlayout::Box{0, y, x, bottom}
                                      : vxtextlayout::Box{x, y, w.DstLeft() + w.DstWidth(), bottom};
    (void)DrawClippedText(painter, box, box, m_text.text, TextLogFont(m_nLastTextHeight), ForeColor(), m_text.wrap,
                          shift == CMyLeadWnd::SHIFT_SHIFT);
}

// Serves both the preview and the final placement. Positions and sizes are in zoomed control
// pixels either way; persistent adds the transform that brings them down to image pixels. The
// height is passed as negative, so it means the character height here, not the cell.
bool CVxScreenView::DrawEffectText(QPainter& painter, int x, int y, bool persistent)
{
    const CMyLeadWnd& w = *m_pLeadWnd;
    CStyledText st;
    st.text = screentext::DisplayText(m_text.text);
    VxLogFont lf = TextLogFont(-vxtextlayout::MulDiv(m_text.pointSize * m_nZoom, LogPixelsY(), 72));
    if (!CreateTextFont(false, lf, st.font))
        return false;
    st.box = QRect(x, y, w.DstLeft() + w.DstWidth() - x, w.DstTop() + w.DstHeight() - y);
    st.style = CStyledText::StyleForEffect(m_text.effect);
    st.fore = screentext::TextColour(ForeColor());
    st.highlight = Qt::white;
    st.shadow = screentext::TextColour(BackColor());
    st.angleTenths = m_text.angle * 10;
    // The shadow lies two image pixels away: at zoom 3 the offset is 6 control pixels, which the
    // persistent scaling turns back into 2.
    st.shadowX = st.shadowY = 2 * m_nZoom;
    st.border = std::max(1, m_nZoom);
    st.wordWrap = m_text.wrap;
    painter.save();
    if (persistent) {
        // Control coordinates onto image pixels.
        painter.scale(1.0 / m_nZoom, 1.0 / m_nZoom);
        // Qt applies the last transform first, so the picture's origin is subtracted before the
        // division by the zoom. With DstLeft 10 and zoom 2, control x 50 becomes (50 - 10) / 2 =
        // 20.
        painter.translate(-w.DstLeft(), -w.DstTop());
    }
    st.Draw(painter);
    painter.restore();
    return true;
}

// Draws the text into a copy of the frame, then hands the copy to the control and the document. If
// the font cannot be made it returns before SetBitmap, and the shown frame stays unchanged. The
// preview position is dropped first in every case.
void CVxScreenView::RenderText(int flag, int shift, int x, int y)
{
    (void)flag;
    (void)shift;
    m_textPreview.reset();
    if (!m_text.set)
        return;
    const CLeadBitmap* shown = Lead().Bitmap();
    if (!shown)
        return;
    CLeadBitmap bmp = *shown;
    QImage img = screentext::FrameImage(bmp);
    const CMyLeadWnd& w = *m_pLeadWnd;
    m_nLastTextHeight = vxtextlayout::MulDiv(m_text.pointSize, LogPixelsY(), 72);
    {
        // The painter lives in its own block so that it has finished with img before the pixels
        // are copied back.
        QPainter p(&img);
        if (m_text.effect == 0) {
            // No zoom in this height, unlike the preview: the painter works directly on image
            // pixels.
            VxLogFont lf = TextLogFont(m_nLastTextHeight);
            QFont font;
            if (!CreateTextFont(false, lf, font))
                return;
            // The second point is the inclusive lower right corner, hence the - 1: a picture 200
            // control pixels wide at zoom 2 ends at image column 99.
            const QRect r(QPoint((x - w.DstLeft()) / m_nZoom, (y - w.DstTop()) / m_nZoom),
                          QPoint(w.DstWidth() / m_nZoom - 1, w.DstHeight() / m_nZoom - 1));
            QTextOption option(Qt::AlignLeft | Qt::AlignTop);
            option.setWrapMode(m_text.wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
            option.setTabStopDistance(std::max(1, 8 * QFontMetrics(font).averageCharWidth()));
            p.setFont(font);
            p.setPen(screentext::TextColour(ForeColor()));
            p.drawText(QRectF(r), screentext::DisplayText(m_text.text), option);
        } else if (!DrawEffectText(p, x, y, true)) {
            return;
        }
    }
    screentext::StoreFrameImage(img, bmp);
    (void)Lead().SetBitmap(&bmp);
    // Must follow SetBitmap, because the commit takes the frame from the control.
    CommitToDocument();
    m_pLeadWnd->viewport()->update();
}
