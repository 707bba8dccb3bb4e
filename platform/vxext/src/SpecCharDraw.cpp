/*
 * Draws carrier pictographs, alone or mixed into a line of text. The images of a set are rendered
 * once from a colour emoji font into a sheet of cells, which ImagesOf caches and
 * DrawSpecialCharByIndex copies from. For text, SplitRuns separates plain stretches from
 * pictographs, and RunWidth gives their widths to both the measuring and the drawing code, so the
 * two agree.
 */
#include "vxext/SpecChar.h"

#include "vxext/EmojiSources.h"

#include "core/CodePage.h"

#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace vxspecchar {

// Defined in SpecChar.cpp; the two signatures must stay the same.
const std::vector<vxemoji::Pictograph>& SetOf(int type);

namespace {

// A stretch of text drawn one way: plain text, or one pictograph (index >= 0).
struct Run {
    QString text;
    int index = -1;
};

struct SetImages {
    QImage masked;       // cells on the mask colour
    QImage transparent;  // the same with the mask colour left out
};

constexpr int kRenderSize = 64;  // glyphs are drawn large, then scaled into a cell

// The font is 48 pixels high in a square of 64, which leaves a border so that glyphs are not
// clipped at the edge before the scaling.
QImage RenderCell(const std::u32string& unicode)
{
    QImage big(kRenderSize, kRenderSize, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    {
        // The inner scope ends the painting before the image is read.
        QPainter p(&big);
        QFont font(QStringLiteral("Noto Color Emoji"));
        font.setPixelSize(kRenderSize * 3 / 4);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(big.rect(), Qt::AlignCenter, QString::fromUcs4(unicode.data(), qsizetype(unicode.size())));
    }
    return big.scaled(CSpecChar::kCellSize, CSpecChar::kCellSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// Builds the two sheets side by side, with the same cells at the same places. The row count rounds
// up: with 10 cells per row, 25 pictographs need (25 + 9) / 10 = 3 rows.
SetImages BuildImages(const std::vector<vxemoji::Pictograph>& set, QRgb mask)
{
    const int rows = int((set.size() + CSpecChar::kCellsPerRow - 1) / CSpecChar::kCellsPerRow);
    SetImages images;
    images.masked = QImage(CSpecChar::kCellsPerRow * CSpecChar::kCellPitch + 1, rows * CSpecChar::kCellPitch + 1,
                           QImage::Format_RGB32);
    images.masked.fill(mask);
    images.transparent = QImage(images.masked.size(), QImage::Format_ARGB32);
    images.transparent.fill(Qt::transparent);
    for (size_t k = 0; k < set.size(); ++k) {
        const QImage cell = RenderCell(set[k].unicode);
        // The added 1 skips the grid line before each cell. DrawSpecialCharByIndex uses the same
        // formula to find a cell, so the two must change together.
        const int x0 = int(k % CSpecChar::kCellsPerRow) * CSpecChar::kCellPitch + 1;
        const int y0 = int(k / CSpecChar::kCellsPerRow) * CSpecChar::kCellPitch + 1;
        for (int y = 0; y < cell.height(); ++y) {
            for (int x = 0; x < cell.width(); ++x) {
                const QRgb px = cell.pixel(x, y);
                // The sheets know only drawn or not drawn: alpha 127 is skipped, 128 is kept as
                // fully opaque.
                if (qAlpha(px) * 2 < 255)
                    continue;  // under half coverage: mask colour
                QRgb rgb = qRgb(qRed(px), qGreen(px), qBlue(px));
                // A picture pixel that happens to equal the mask would read as background, so the
                // lowest bit of its green is flipped: (255, 0, 255) becomes (255, 1, 255).
                if (rgb == mask)
                    rgb = qRgb(qRed(px), qGreen(px) ^ 1, qBlue(px));
                images.masked.setPixel(x0 + x, y0 + y, rgb);
                images.transparent.setPixel(x0 + x, y0 + y, rgb | 0xFF000000u);
            }
        }
    }
    return images;
}

// Images of sets 1-3, drawn on first use; GUI thread only.
const SetImages* ImagesOf(int type, QRgb mask)
{
    // The cache is keyed by set alone, so the mask of the first call stays in the images. That
    // holds as long as callers pass one fixed mask colour.
    static std::array<std::optional<SetImages>, 3> cache;
    const auto& set = SetOf(type);
    // Drawing text needs a running QGuiApplication. Before there is one the result is null and
    // nothing is cached, so a later call can still succeed. A set with entries also proves that
    // type is a valid slot number.
    if (set.empty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    auto& slot = cache[size_t(type - CSpecChar::DoCoMo)];
    if (!slot)
        slot = BuildImages(set, mask);
    return &*slot;
}

QString ToQString(std::string_view cp932Bytes)
{
    return QString::fromStdString(cp932::ToUtf8(cp932Bytes));
}

// Text "ab", a pictograph and "c" give three runs: "ab" with -1, an empty text with the index, and
// "c" with -1. Pictographs next to each other get no empty run between them.
std::vector<Run> SplitRuns(const CSpecChar& set, const std::string& text)
{
    std::vector<Run> runs;
    size_t plainStart = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t next = cp932::NextChar(text, pos);
        int index = -1;
        if (next == pos + 2)
            index = set.ShiftJisToIndex((unsigned(static_cast<unsigned char>(text[pos])) << 8)
                                        | static_cast<unsigned char>(text[pos + 1]));
        if (index >= 0) {
            if (pos > plainStart)
                runs.push_back({ToQString(std::string_view(text).substr(plainStart, pos - plainStart)), -1});
            runs.push_back({QString(), index});
            plainStart = next;
        }
        pos = next;
    }
    // What follows the last pictograph, or the whole text if there was none.
    if (plainStart < text.size())
        runs.push_back({ToQString(std::string_view(text).substr(plainStart)), -1});
    return runs;
}

// A pictograph takes a square as wide as the line is high.
int RunWidth(const QFontMetrics& fm, const Run& run)
{
    return run.index >= 0 ? fm.height() : fm.horizontalAdvance(run.text);
}

} // namespace
} // namespace vxspecchar

const QImage* CSpecChar::GetDefaultDib() const
{
    const auto* images = vxspecchar::ImagesOf(m_nType, GetCurrentMaskColor());
    return images ? &images->masked : nullptr;
}

// A set has a single sheet, number 0.
const QImage* CSpecChar::GetCurrentDib(int j) const
{
    return j == 0 ? GetDefaultDib() : nullptr;
}

void CSpecChar::DrawSpecialCharByIndex(QPainter& painter, const QRect& rect, int index, bool transparent, int frame) const
{
    const auto* images = vxspecchar::ImagesOf(m_nType, GetCurrentMaskColor());
    // An index or frame out of range draws nothing, as does a set without images.
    if (!images || index < 0 || index >= NumSpecChars() || frame < 0 || frame >= GetCurrentAnimationSize(index))
        return;
    const QRect cell((index % kCellsPerRow) * kCellPitch + 1, (index / kCellsPerRow) * kCellPitch + 1, kCellSize, kCellSize);
    // Saving and restoring keeps the render hint from leaking into the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect, transparent ? images->transparent : images->masked, cell);
    painter.restore();
}

int CSpecChar::GetSpecialTextExtent(const QFontMetrics& fm, const std::string& text) const
{
    int width = 0;
    for (const auto& run : vxspecchar::SplitRuns(*this, text))
        width += vxspecchar::RunWidth(fm, run);
    return width;
}

void CSpecChar::DrawSpecialText(QPainter& painter, const QRect& rect, const std::string& text, int alignment) const
{
    const QFontMetrics fm(painter.font());
    const auto runs = vxspecchar::SplitRuns(*this, text);
    int total = 0;
    for (const auto& run : runs)
        total += vxspecchar::RunWidth(fm, run);

    // With the rectangle at left 10, width 100 and runs of 40 in total, right alignment starts at
    // 70 and centring at 40. Left plus width is used because QRect::right() is one short of the
    // edge.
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

    for (const auto& run : runs) {
        const int w = vxspecchar::RunWidth(fm, run);
        if (run.index >= 0) {
            // The step wraps around the frame count; the test for 0 avoids a division by zero.
            const int frames = GetCurrentAnimationSize(run.index);
            DrawSpecialCharByIndex(painter, QRect(x, top, w, w), run.index, true, frames > 0 ? m_nAnimationStep % frames : 0);
        } else {
            // Text is placed by its baseline, pictographs by their top, hence the ascent.
            painter.drawText(QPoint(x, top + fm.ascent()), run.text);
        }
        x += w;
    }
}
