#include "vxext/SpecChar.h"

#include "core/CodePage.h"

#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>

#include <string_view>
#include <vector>

namespace {

// A stretch of text drawn one way: plain text, or one pictograph.
struct Run {
    QString text;
    bool pictograph = false;
};

QString ToQString(std::string_view cp932Bytes)
{
    return QString::fromStdString(cp932::ToUtf8(cp932Bytes));
}

std::vector<Run> SplitRuns(const CSpecChar& set, const std::string& text)
{
    std::vector<Run> runs;
    size_t plainStart = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t next = cp932::NextChar(text, pos);
        unsigned code = 0;
        if (next == pos + 2)
            code = (unsigned(static_cast<unsigned char>(text[pos])) << 8) | static_cast<unsigned char>(text[pos + 1]);
        if (code != 0 && set.IsSpecChar(code)) {
            if (pos > plainStart)
                runs.push_back({ToQString(std::string_view(text).substr(plainStart, pos - plainStart)), false});
            runs.push_back({ToQString(std::string_view(text).substr(pos, 2)), true});
            plainStart = next;
        }
        pos = next;
    }
    if (plainStart < text.size())
        runs.push_back({ToQString(std::string_view(text).substr(plainStart)), false});
    return runs;
}

// A pictograph without a glyph takes a square cell one line high.
bool HasGlyph(const QFontMetrics& fm, const QString& s)
{
    return !s.isEmpty() && fm.inFont(s.at(0));
}

int RunWidth(const QFontMetrics& fm, const Run& run)
{
    if (run.pictograph && !HasGlyph(fm, run.text))
        return fm.height();
    return fm.horizontalAdvance(run.text);
}

} // namespace

CSpecChar::CSpecChar(int nSpecCharType)
    : m_nType(nSpecCharType >= None && nSpecCharType <= DdiPocket ? nSpecCharType : None)
{
}

bool CSpecChar::IsSpecChar(unsigned code) const
{
    if (m_nType == None)
        return false;
    const unsigned lead = code >> 8;
    const unsigned trail = code & 0xFF;
    return lead >= 0xF0 && lead <= 0xF9 && trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
}

bool CSpecChar::HasSpecChar(const std::string& text) const
{
    for (const Run& run : SplitRuns(*this, text))
        if (run.pictograph)
            return true;
    return false;
}

int CSpecChar::GetSpecialTextExtent(const QFontMetrics& fm, const std::string& text) const
{
    int width = 0;
    for (const Run& run : SplitRuns(*this, text))
        width += RunWidth(fm, run);
    return width;
}

void CSpecChar::DrawSpecialText(QPainter& painter, const QRect& rect, const std::string& text, int alignment) const
{
    const QFontMetrics fm(painter.font());
    const std::vector<Run> runs = SplitRuns(*this, text);
    int total = 0;
    for (const Run& run : runs)
        total += RunWidth(fm, run);

    int x = rect.left();
    if (alignment & Qt::AlignRight)
        x = rect.left() + rect.width() - total;
    else if (alignment & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - total) / 2;
    int top = rect.top();
    if (alignment & Qt::AlignBottom)
        top = rect.top() + rect.height() - fm.height();
    else if (alignment & Qt::AlignVCenter)
        top = rect.top() + (rect.height() - fm.height()) / 2;

    for (const Run& run : runs) {
        const int w = RunWidth(fm, run);
        if (run.pictograph && !HasGlyph(fm, run.text)) {
            const int side = fm.height() - 2;
            painter.save();
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRect(x + 1, top + 1, side - 1, side - 1));
            painter.restore();
        } else {
            painter.drawText(QPoint(x, top + fm.ascent()), run.text);
        }
        x += w;
    }
}
