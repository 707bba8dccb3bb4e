/*
 * Gives a single-line and a multi-line Qt edit a text interface in CP932, a limit counted in CP932
 * bytes, and carrier pictographs shown as images. Qt holds the text as Unicode and it is converted
 * on the way in and out; the multi-line edit counts each line end as two bytes. The single-line
 * edit keeps its limit through a validator, the other by calling Fits on its typing, input-method,
 * paste and insert paths. For the images, Qt first lays out and paints the text, then paintEvent
 * draws each pictograph where the caret would stand. Room for them comes from a registered font in
 * one edit and from a syntax highlighter in the other.
 */
#include "vxext/SpecCharEdit.h"

#include "core/CodePage.h"
#include "ui/Cp932Text.h"
#include "ui/MessageBox.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QTextDocument>
#include <QtGui/QKeyEvent>
#include <QtCore/QMimeData>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QSyntaxHighlighter>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextLayout>
#include <QtGui/QValidator>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionFrame>

#include <set>
#include <vector>

#include <algorithm>

namespace {

// Refuses input whose CP932 form passes the edit's byte limit.
class CByteLimitValidator : public QValidator {
public:
    // The const_cast serves only to make the edit the QObject parent, which deletes the validator
    // with it.
    explicit CByteLimitValidator(const CSpecCharEdit* edit) : QValidator(const_cast<CSpecCharEdit*>(edit)), m_edit(edit) {}

    State validate(QString& input, int&) const override
    {
        const size_t bytes = vxtext::ToCp932Marked(input).size();
        // Invalid, unlike Intermediate, makes QLineEdit refuse the change at once.
        return bytes <= static_cast<size_t>(m_edit->GetLimitText()) ? Acceptable : Invalid;
    }

private:
    const CSpecCharEdit* m_edit;
};

// The character of a code as Qt text; empty for 0.
QString SpecCharCodeText(unsigned code)
{
    std::string bytes;
    // Codes above 0xFF are written lead byte first, so 0x82A0 becomes the bytes 82 A0; smaller
    // codes give one byte.
    if (code > 0xFF)
        bytes += static_cast<char>((code >> 8) & 0xFF);
    if (code != 0)
        bytes += static_cast<char>(code & 0xFF);
    return QString::fromStdString(cp932::ToUtf8(bytes));
}

// CP932 bytes of Qt text whose lines end in "\n", each line end counted as "\r\n".
QString MultiEditCrLf(QString text)
{
    // Paragraph separators become "\n" first so that the second step covers them too. Text that
    // already holds "\r\n" must not come in here, as its line ends would gain a second "\r".
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return text;
}

// "ab", a line end and "cd" make six bytes.
std::string MultiEditBytes(const QString& text)
{
    return vxtext::ToCp932Marked(MultiEditCrLf(text));
}

// Qt text of the longest prefix of the CP932 text, cut at a character start, that fits.
// fits is monotone: a longer prefix never fits when a shorter one does not.
template <class Fits>
QString LongestFittingPrefix(const std::string& cp932Text, const Fits& fits)
{
    // Cutting only at these ends keeps a two-byte character from being split.
    std::vector<size_t> ends;  // character ends, ascending
    for (size_t pos = 0; pos < cp932Text.size();) {
        pos = cp932::NextChar(cp932Text, pos);
        ends.push_back(pos);
    }
    const auto qtText = [&](size_t bytes) { return QString::fromStdString(cp932::ToUtf8(std::string_view(cp932Text).substr(0, bytes))); };
    // Binary search for the number of characters taken.
    size_t lo = 0, hi = ends.size();
    while (lo < hi) {
        // Rounding up makes lo = mid move forward and keeps mid at 1 or more, so ends[mid - 1] is
        // valid. With five characters of which three fit, mid is 3 (fits), then 4 (does not), and
        // lo and hi meet at 3.
        const size_t mid = lo + (hi - lo + 1) / 2;
        if (fits(qtText(ends[mid - 1])))
            lo = mid;
        else
            hi = mid - 1;
    }
    // If not even the first character fits, the result is empty.
    return lo == 0 ? QString() : qtText(ends[lo - 1]);
}

} // namespace

namespace vxspecedit {

// The pictograph index of the character starting at text[pos] (Qt text); -1 for anything
// else. Sets the character's length in UTF-16 units.
int PictographIndexAt(const CSpecChar& set, const QString& text, int pos, int& length)
{
    // A surrogate pair is one character of two units. The length is set before the early returns,
    // so callers can step on even when the result is -1. The position must lie inside the text.
    length = pos + 1 < text.size() && text.at(pos).isHighSurrogate() ? 2 : 1;
    // ASCII is settled here without a conversion, which keeps ordinary text cheap on each repaint.
    if (set.NumSpecChars() == 0 || text.at(pos).unicode() < 0x80)
        return -1;
    const std::string bytes = cp932::FromUtf8(text.mid(pos, length).toStdString());
    if (bytes.size() != 2)
        return -1;
    return set.ShiftJisToIndex((unsigned(static_cast<unsigned char>(bytes[0])) << 8) | static_cast<unsigned char>(bytes[1]));
}

// Side of a pictograph's square for a font: one line high.
int PictographSide(const QFontMetrics& fm)
{
    return fm.height();
}

// Gives each pictograph character of the body room for its square (plus a pixel each side
// for the caret) and hides the character itself; the image is painted over it.
class CPictographSpace : public QSyntaxHighlighter {
public:
    CPictographSpace(QTextDocument* document, int nSpecCharType) : QSyntaxHighlighter(document), m_set(nSpecCharType) {}

    void SetSpecCharType(int nSpecCharType)
    {
        // The highlighting depends on the set, so the whole document has to be gone over again.
        m_set = CSpecChar(nSpecCharType);
        rehighlight();
    }

protected:
    void highlightBlock(const QString& text) override
    {
        const QFont font = document()->defaultFont();
        const QFontMetricsF fm(font);
        const qreal room = PictographSide(QFontMetrics(font)) + 2;
        for (int pos = 0; pos < text.size();) {
            int length = 1;
            if (PictographIndexAt(m_set, text, pos, length) >= 0) {
                QTextCharFormat format;
                format.setForeground(Qt::transparent);
                format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
                // The spacing is added to the glyph's own advance, so it makes up the difference:
                // with room 18 and a glyph 12 wide it is 6. A glyph wider than the room gets a
                // negative spacing.
                format.setFontLetterSpacing(room - fm.horizontalAdvance(text.mid(pos, length)));
                setFormat(pos, length, format);
            }
            pos += length;
        }
    }

private:
    CSpecChar m_set;  // a copy: the highlighter may outlive the edit's members
};

// Big-endian writer of font tables.
class CFontBytes {
public:
    // Each cast keeps the low eight bits. Negative values are passed in as 16-bit two's
    // complement.
    void U16(unsigned v) { m_bytes.push_back(char(v >> 8)); m_bytes.push_back(char(v)); }
    void U32(quint32 v) { U16(v >> 16); U16(v & 0xFFFF); }
    void Raw(const QByteArray& b) { m_bytes += b; }
    QByteArray& Bytes() { return m_bytes; }

private:
    QByteArray m_bytes;
};

// A font whose only glyph is an empty one, 1.2 em wide, for the private-use characters the
// pictographs of sets 1-3 become: a line edit lays a pictograph out as a blank of about one
// line's height (not a missing-glyph box) and the image is painted into it.
QByteArray PictographSpaceFont()
{
    // The set sorts the codes and drops duplicates, which the run building below depends on.
    std::set<unsigned> codes;
    for (int type = CSpecChar::DoCoMo; type <= CSpecChar::JPhone; ++type) {
        const CSpecChar set(type);
        for (int k = 0; k < set.NumSpecChars(); ++k) {
            const unsigned sjis = set.IndexToShiftJis(k);
            const std::string bytes{char(sjis >> 8), char(sjis & 0xFF)};
            const QString ch = QString::fromStdString(cp932::ToUtf8(bytes));
            // Other characters keep the glyphs of ordinary fonts. The range also fits the 16-bit
            // codes of the character map written below.
            if (ch.size() == 1 && ch.at(0).unicode() >= 0xE000 && ch.at(0).unicode() <= 0xF8FF)
                codes.insert(ch.at(0).unicode());
        }
    }
    // An empty result tells RegisterPictographSpace that there is nothing to register.
    if (codes.empty())
        return {};
    // Runs of consecutive codes, then the closing 0xFFFF segment.
    std::vector<std::pair<unsigned, unsigned>> runs;
    for (unsigned c : codes) {
        // A code that directly follows the last run extends it, so E001, E002 and E005 give the
        // runs E001 to E002 and E005 to E005.
        if (!runs.empty() && runs.back().second + 1 == c)
            runs.back().second = c;
        else
            runs.push_back({c, c});
    }
    runs.push_back({0xFFFF, 0xFFFF});
    const unsigned segs = unsigned(runs.size());
    // The largest power of two not above the segment count, and its exponent, for the search
    // fields of the character map. Five segments give 4 and 2, and so the fields 8, 2 and 2.
    unsigned pow2 = 1, log2 = 0;
    while (pow2 * 2 <= segs) {
        pow2 *= 2;
        ++log2;
    }

    CFontBytes cmap;
    cmap.U16(0);
    cmap.U16(1);
    cmap.U16(3);
    cmap.U16(1);
    cmap.U32(12);
    cmap.U16(4);
    // The subtable's length: 16 fixed bytes, the padding word between the arrays included, and
    // four arrays of two-byte entries. Three segments make 40.
    cmap.U16(16 + 8 * segs);
    cmap.U16(0);
    cmap.U16(segs * 2);
    cmap.U16(pow2 * 2);
    cmap.U16(log2);
    cmap.U16(segs * 2 - pow2 * 2);
    for (const auto& r : runs)
        cmap.U16(r.second);
    // The format wants a padding word between the segment ends and the segment starts.
    cmap.U16(0);
    for (const auto& r : runs)
        cmap.U16(r.first);
    for (const auto& r : runs)
        cmap.U16(r.first == 0xFFFF ? 1 : (1 - r.first) & 0xFFFF);  // glyph 1; 0xFFFF to glyph 0
    for (size_t i = 0; i < runs.size(); ++i)
        cmap.U16(0);

    // Widths are in units of the em, so 1200 of 1000 gives 1.2 em, or 18 pixels at a font size of
    // 15.
    constexpr unsigned kEm = 1000, kAdvance = 1200;
    CFontBytes head;
    head.U32(0x00010000);
    head.U32(0x00010000);
    head.U32(0);
    head.U32(0x5F0F3CF5);
    head.U16(0x000B);
    head.U16(kEm);
    for (int i = 0; i < 8; ++i)
        head.U16(0);  // created, modified
    for (int i = 0; i < 4; ++i)
        head.U16(0);  // bounding box
    head.U16(0);
    head.U16(8);
    head.U16(2);
    head.U16(0);  // short offsets
    head.U16(0);

    CFontBytes hhea;
    hhea.U32(0x00010000);
    hhea.U16(800);
    // The value -200 as 16 bits, 0xFF38: the descent below the baseline.
    hhea.U16(0x10000 - 200);
    hhea.U16(0);
    hhea.U16(kAdvance);
    for (int i = 0; i < 3; ++i)
        hhea.U16(0);
    hhea.U16(1);
    for (int i = 0; i < 7; ++i)
        hhea.U16(0);
    hhea.U16(2);  // metrics of both glyphs

    CFontBytes hmtx;
    for (int g = 0; g < 2; ++g) {
        hmtx.U16(kAdvance);
        hmtx.U16(0);
    }
    // Two glyphs need three offsets. As they are equal, both outlines have length zero and nothing
    // is drawn.
    CFontBytes loca;
    for (int g = 0; g < 3; ++g)
        loca.U16(0);
    // Four filler bytes keep the table from being empty; no offset assigns them to a glyph.
    CFontBytes glyf;
    glyf.U32(0);

    CFontBytes maxp;
    maxp.U32(0x00010000);
    // The glyph count, which has to agree with the number of hmtx entries and with the loca
    // offsets, one more than the glyphs.
    maxp.U16(2);
    for (int i = 0; i < 13; ++i)
        maxp.U16(i == 4 ? 2 : 0);  // maxZones 2

    const QString family = QStringLiteral("VxPictographSpace");
    const QString names[] = {family, QStringLiteral("Regular"), family, family};
    const unsigned nameIds[] = {1, 2, 4, 6};
    CFontBytes name;
    name.U16(0);
    name.U16(4);
    // Where the strings start: 6 header bytes and four records of 12, so 54. Adding a name means
    // changing this, both arrays and the loop.
    name.U16(6 + 4 * 12);
    QByteArray strings;
    for (int i = 0; i < 4; ++i) {
        QByteArray utf16;
        // The strings are stored as UTF-16 with the high byte first.
        for (QChar ch : names[i]) {
            utf16.push_back(char(ch.unicode() >> 8));
            utf16.push_back(char(ch.unicode() & 0xFF));
        }
        name.U16(3);
        name.U16(1);
        name.U16(0x409);
        name.U16(nameIds[i]);
        name.U16(unsigned(utf16.size()));
        // The offset is the length of the strings so far, so it must be written before this one is
        // appended.
        name.U16(unsigned(strings.size()));
        strings += utf16;
    }
    name.Raw(strings);

    CFontBytes post;
    post.U32(0x00030000);
    post.U32(0);
    post.U16(0x10000 - 100);
    post.U16(50);
    for (int i = 0; i < 5; ++i)
        post.U32(0);

    // Tables in tag order.
    const std::pair<const char*, QByteArray*> tables[] = {
        {"cmap", &cmap.Bytes()}, {"glyf", &glyf.Bytes()}, {"head", &head.Bytes()}, {"hhea", &hhea.Bytes()},
        {"hmtx", &hmtx.Bytes()}, {"loca", &loca.Bytes()}, {"maxp", &maxp.Bytes()}, {"name", &name.Bytes()},
        {"post", &post.Bytes()},
    };
    // Must equal the number of rows in tables, as the header and the offsets are computed from it.
    const unsigned count = 9;
    CFontBytes font;
    font.U32(0x00010000);
    font.U16(count);
    // Search fields for nine tables: the largest power of two is 8, which gives 8 * 16 = 128, the
    // exponent 3, and 144 - 128 = 16.
    font.U16(8 * 16);
    font.U16(3);
    font.U16(count * 16 - 8 * 16);
    // The first table begins after the 12-byte header and nine directory entries of 16 bytes, at
    // 156.
    quint32 offset = 12 + 16 * count;
    QByteArray body;
    for (const auto& [tag, bytes] : tables) {
        // Padding to a multiple of four aligns the next table and lets the checksum loop read four
        // bytes at a time without passing the end. The length written below includes the padding.
        while (bytes->size() % 4)
            bytes->push_back('\0');
        // The checksum is a sum of big-endian 32-bit words; overflow simply wraps around.
        quint32 sum = 0;
        for (qsizetype i = 0; i < bytes->size(); i += 4)
            sum += quint32(uchar(bytes->at(i))) << 24 | quint32(uchar(bytes->at(i + 1))) << 16
                   | quint32(uchar(bytes->at(i + 2))) << 8 | uchar(bytes->at(i + 3));
        font.Raw(QByteArray(tag, 4));
        font.U32(sum);
        font.U32(offset);
        font.U32(quint32(bytes->size()));
        offset += quint32(bytes->size());
        body += *bytes;
    }
    // The table data goes after the complete directory, in the same order, or the offsets would
    // not match.
    font.Raw(body);
    return font.Bytes();
}

// Registers the blank pictograph font once. Font fallback then takes it for these
// characters in any font, as no other font has them.
void RegisterPictographSpace()
{
    // The static runs its initializer once however many edits are created; a failure is not
    // retried. The font database needs the GUI application, which exists by the time a widget is
    // constructed.
    static const bool registered = [] {
        const QByteArray data = PictographSpaceFont();
        return !data.isEmpty() && QFontDatabase::addApplicationFontFromData(data) >= 0;
    }();
    (void)registered;
}

} // namespace vxspecedit

CSpecCharEdit::CSpecCharEdit(int nSpecCharType, QWidget* parent)
    : QLineEdit(parent), m_specChar(nSpecCharType)
{
    // The validator asks for the limit at each check, so SetLimitText takes effect without a new
    // validator.
    setValidator(new CByteLimitValidator(this));
    vxspecedit::RegisterPictographSpace();
}

// The text stays as it is; only the choice of characters painted as pictographs changes.
void CSpecCharEdit::ChangeSpecCharType(int nSpecCharType)
{
    m_specChar = CSpecChar(nSpecCharType);
    update();
}

void CSpecCharEdit::paintEvent(QPaintEvent* e)
{
    QLineEdit::paintEvent(e);
    const QString shown = displayText();
    // In a password mode the images would give away the text, so they are drawn in Normal mode
    // only.
    if (m_specChar.NumSpecChars() == 0 || echoMode() != Normal || shown.isEmpty())
        return;
    // The edit lays its line out as this layout does; the caret rectangle gives the offset.
    QTextLayout layout(shown, font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    const QRect caret = cursorRect();
    // The shift from layout to widget coordinates, scrolling included. With the caret's centre at
    // 52 and its layout position at 40 it is 12, so a character at 20 in the layout is found at
    // 32.
    const qreal dx = caret.left() + caret.width() / 2 - line.cursorToX(cursorPosition());
    const int side = vxspecedit::PictographSide(fontMetrics());
    const int top = caret.top() + (caret.height() - side) / 2;

    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    // Keeps pictographs that are partly scrolled out from being painted over the frame.
    painter.setClipRect(style()->subElementRect(QStyle::SE_LineEditContents, &option, this));
    for (int pos = 0; pos < shown.size();) {
        int length = 1;
        const int index = vxspecedit::PictographIndexAt(m_specChar, shown, pos, length);
        if (index >= 0) {
            const qreal left = line.cursorToX(pos) + dx;
            const qreal right = line.cursorToX(pos + length) + dx;
            // Centres the square in the space of the character: between 30 and 48 a square of 16
            // starts at 31. Taking the mean works whichever of the two edges is further left.
            const int x = qRound((left + right) / 2 - side / 2.0);
            m_specChar.DrawSpecialCharByIndex(painter, QRect(x, top, side, side), index, true, 0);
        }
        pos += length;
    }
}

void CSpecCharEdit::SetWindowText(const std::string& text)
{
    setText(QString::fromStdString(cp932::ToUtf8(text)));
}

std::string CSpecCharEdit::GetWindowText() const
{
    return vxtext::ToCp932Marked(text());
}

std::optional<std::string> CSpecCharEdit::TakeText(vxtext::TextUse use)
{
    return vxtext::TakeTyped(text(), *this, use);
}

// Zero or less selects kMaxLimit. Text already in the edit is not shortened.
void CSpecCharEdit::SetLimitText(int nMaxBytes)
{
    m_nLimit = nMaxBytes > 0 ? nMaxBytes : kMaxLimit;
}

bool CSpecCharEdit::CmdInsertChar(unsigned code)
{
    const QString ch = SpecCharCodeText(code);
    if (ch.isEmpty())
        return false;
    const QString before = text();
    insert(ch);
    // The validator may refuse the insertion without a word, so success is read from whether the
    // text changed.
    return text() != before;
}

// Measures the text as it would be after the insertion, with the selection replaced. At limit 10,
// a text of 8 bytes with 2 selected still takes 4 new ones.
bool CSpecCharEdit::Fits(const QString& inserted) const
{
    const QString all = text();
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int end = hasSelectedText() ? selectionEnd() : cursorPosition();
    const QString candidate = all.left(start) + inserted + all.mid(end);
    return vxtext::ToCp932Marked(candidate).size() <= static_cast<size_t>(m_nLimit);
}

bool CSpecCharEdit::InsertText(const std::string& cp932Text)
{
    // The validator would refuse an insertion that is too long as a whole, so it is cut to size
    // first.
    const QString taken = LongestFittingPrefix(cp932Text, [this](const QString& t) { return Fits(t); });
    // Inserting an empty string would delete the selection, so nothing is done when nothing fits.
    if (!taken.isEmpty())
        insert(taken);
    // True only if the whole text went in.
    return taken == QString::fromStdString(cp932::ToUtf8(cp932Text));
}

CSpecCharMultiEdit::CSpecCharMultiEdit(int nSpecCharType, QWidget* parent)
    : QPlainTextEdit(parent), m_specChar(nSpecCharType)
{
    // The document becomes the highlighter's parent and deletes it.
    m_pPictographSpace = new vxspecedit::CPictographSpace(document(), nSpecCharType);
}

void CSpecCharMultiEdit::ChangeSpecCharType(int nSpecCharType)
{
    m_specChar = CSpecChar(nSpecCharType);
    // The highlighter has its own copy of the set and must change along with m_specChar, or images
    // would land on characters without room for them. The cast relies on the constructor having
    // stored this type.
    static_cast<vxspecedit::CPictographSpace*>(m_pPictographSpace)->SetSpecCharType(nSpecCharType);
    viewport()->update();
}

void CSpecCharMultiEdit::paintEvent(QPaintEvent* e)
{
    // The base class paints first, so the images end up on top of the text.
    QPlainTextEdit::paintEvent(e);
    if (m_specChar.NumSpecChars() == 0)
        return;
    QPainter painter(viewport());
    const int side = vxspecedit::PictographSide(fontMetrics());
    const int height = viewport()->height();
    // Starts at the first visible block and stops at the first one below the viewport, so the cost
    // depends on what is shown, not on the length of the text.
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF bounds = blockBoundingGeometry(block).translated(contentOffset());
        if (bounds.top() > height)
            break;
        if (!block.isVisible())
            continue;
        const QString text = block.text();
        for (int pos = 0; pos < text.size();) {
            int length = 1;
            const int index = vxspecedit::PictographIndexAt(m_specChar, text, pos, length);
            if (index >= 0) {
                QTextCursor at(block);
                at.setPosition(block.position() + pos);
                const QRect caret = cursorRect(at);
                // The extra pixel steps past the caret's place: the highlighter makes the
                // character two pixels wider than the square, one for each side.
                const QRect square(caret.left() + caret.width() / 2 + 1, caret.top() + (caret.height() - side) / 2, side, side);
                m_specChar.DrawSpecialCharByIndex(painter, square, index, true, 0);
            }
            pos += length;
        }
    }
}

void CSpecCharMultiEdit::SetWindowText(const std::string& text)
{
    QString q = QString::fromStdString(cp932::ToUtf8(text));
    // The document keeps "\n" alone; GetWindowText puts the "\r" back.
    q.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    setPlainText(q);
}

std::string CSpecCharMultiEdit::GetWindowText() const
{
    return MultiEditBytes(toPlainText());
}

std::optional<std::string> CSpecCharMultiEdit::TakeText(vxtext::TextUse use)
{
    return vxtext::TakeTyped(MultiEditCrLf(toPlainText()), *this, use);
}

int CSpecCharMultiEdit::GetWindowTextLength() const
{
    // A length in CP932 bytes, not characters: "one", a line end and "two" give 8.
    return static_cast<int>(GetWindowText().size());
}

// Works as in the single-line edit: zero or less selects kMaxLimit, and present text is not
// shortened.
void CSpecCharMultiEdit::SetLimitText(int nMaxBytes)
{
    m_nLimit = nMaxBytes > 0 ? nMaxBytes : kMaxLimit;
}

// QPlainTextEdit has no validator, so code that inserts text has to ask here first. Without a
// selection both ends equal the caret position, so that case needs no branch.
bool CSpecCharMultiEdit::Fits(const QString& inserted) const
{
    const QTextCursor c = textCursor();
    const QString all = toPlainText();
    const QString candidate = all.left(c.selectionStart()) + inserted + all.mid(c.selectionEnd());
    return MultiEditBytes(candidate).size() <= static_cast<size_t>(m_nLimit);
}

bool CSpecCharMultiEdit::CmdInsertChar(unsigned code)
{
    const QString ch = SpecCharCodeText(code);
    if (ch.isEmpty() || !Fits(ch))
        return false;
    insertPlainText(ch);
    return true;
}

bool CSpecCharMultiEdit::InsertText(const std::string& cp932Text)
{
    // Line ends as the document keeps them ('\r' and '\n' are never trail bytes).
    std::string lines;
    lines.reserve(cp932Text.size());
    for (size_t i = 0; i < cp932Text.size(); ++i) {
        // The "\r" of a pair is dropped and a lone one becomes "\n", so "a\r\nb\rc" turns into
        // three lines.
        if (cp932Text[i] == '\r' && i + 1 < cp932Text.size() && cp932Text[i + 1] == '\n')
            continue;
        lines += cp932Text[i] == '\r' ? '\n' : cp932Text[i];
    }
    // Fits counts a line end as two bytes although it is one character here, so with two bytes
    // left "\nx" is cut after the line end.
    const QString taken = LongestFittingPrefix(lines, [this](const QString& t) { return Fits(t); });
    if (!taken.isEmpty())
        insertPlainText(taken);
    return taken == QString::fromStdString(cp932::ToUtf8(lines));
}

void CSpecCharMultiEdit::keyPressEvent(QKeyEvent* e)
{
    QString typed = e->text();
    // Qt reports these keys with a "\r" as their text; as "\n" they are counted as the line end
    // they will insert.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        typed = QStringLiteral("\n");
    // Backspace, Delete and similar keys are not printable and go through, so a full edit can
    // still be shortened.
    const bool printable = !typed.isEmpty() && (typed == QStringLiteral("\n") || typed.at(0).isPrint() || typed.at(0) == QLatin1Char('\t'));
    if (printable && !(e->modifiers() & Qt::ControlModifier) && !Fits(typed)) {
        QApplication::beep();
        // Accepting the event keeps the refused key from travelling on to the parent widget.
        e->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void CSpecCharMultiEdit::inputMethodEvent(QInputMethodEvent* e)
{
    // Only committed text is measured; a composition in progress may pass the limit until it is
    // confirmed.
    if (!e->commitString().isEmpty() && !Fits(e->commitString())) {
        // Drop the committed text but end the composition.
        QInputMethodEvent cleared;
        QPlainTextEdit::inputMethodEvent(&cleared);
        QApplication::beep();
        return;
    }
    QPlainTextEdit::inputMethodEvent(e);
}

void CSpecCharMultiEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // Pasted or dropped text comes in as the code page holds it, and the user is told.
    int folded = 0;
    const QString text = QString::fromStdString(cp932::ToUtf8(vxtext::FoldToCp932(source->text(), &folded)));
    // A paste that is too long is refused as a whole, whereas InsertText takes the part that fits.
    if (!Fits(text)) {
        QApplication::beep();
        return;
    }
    insertPlainText(text);
    vxtext::TellFolded(QStringLiteral("Inserted text"), folded, this);
}

// Gives the size at which the whole text shows without scrolling at this width: frame, document
// margin and viewport margins are taken off, the wrapped text is measured, and the vertical ones
// are added back.
QSize CSpecCharMultiEdit::CalcWholeWndSize(int width) const
{
    const int frame = 2 * frameWidth();
    const int margin = 2 * int(document()->documentMargin());
    const QMargins vm = viewportMargins();
    // At least one pixel, so a very small width does not hand a zero or negative one to the
    // wrapping.
    const int textWidth = std::max(1, width - frame - margin - vm.left() - vm.right());
    const QFontMetrics fm(font());
    // A space stands in for empty text, so the result is still one line high.
    const QString text = toPlainText().isEmpty() ? QStringLiteral(" ") : toPlainText();
    // The huge height lets the text wrap over as many lines as it needs; words longer than a line
    // are broken anywhere.
    const QRect r = fm.boundingRect(QRect(0, 0, textWidth, 1 << 24), Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
    return QSize(width, r.height() + frame + margin + vm.top() + vm.bottom());
}
