/*
 * Converts the mail list's font between a QFont and a byte record of fixed size, laid out in the
 * field order of the Windows LOGFONT with little-endian integers and a CP932 face name. Parse and
 * ToFont lead from stored bytes to a usable font, FromFont and Serialize lead back. Parse checks
 * only the size and the end of the face name, so ToFont brings height and weight into range
 * itself.
 */
#include "mailwindow/MailListFont.h"

#include "core/CodePage.h"

#include <QtGui/QFont>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace mailwindow {

namespace {

int32_t ReadFontInt(std::span<const uint8_t> b, size_t at)
{
    // The bytes are widened to unsigned before shifting, so a top byte of 128 or more does not
    // shift into a sign bit.
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}

void WriteFontInt(std::vector<uint8_t>& out, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
}

} // namespace

std::optional<MailListFontRecord> MailListFontRecord::Parse(std::span<const uint8_t> b)
{
    if (b.size() != kSize)
        return std::nullopt;
    const std::span<const uint8_t> face = b.subspan(28, kFaceSize);
    const auto end = std::find(face.begin(), face.end(), uint8_t(0));
    if (end == face.end())
        return std::nullopt;  // a face name running past its field
    MailListFontRecord r;
    r.height = ReadFontInt(b, 0);
    r.width = ReadFontInt(b, 4);
    r.escapement = ReadFontInt(b, 8);
    r.orientation = ReadFontInt(b, 12);
    r.weight = ReadFontInt(b, 16);
    r.italic = b[20];
    r.underline = b[21];
    r.strikeOut = b[22];
    // These five bytes are carried along uninterpreted, so parsing and serializing again gives
    // them back.
    std::copy(b.begin() + 23, b.begin() + 28, r.other.begin());
    r.faceName.assign(face.begin(), end);
    return r;
}

std::vector<uint8_t> MailListFontRecord::Serialize() const
{
    std::vector<uint8_t> out(kSize, 0);
    WriteFontInt(out, 0, height);
    WriteFontInt(out, 4, width);
    WriteFontInt(out, 8, escapement);
    WriteFontInt(out, 12, orientation);
    WriteFontInt(out, 16, weight);
    out[20] = italic;
    out[21] = underline;
    out[22] = strikeOut;
    std::copy(other.begin(), other.end(), out.begin() + 23);
    // At least one zero stays behind the name, which Parse requires.
    const size_t n = std::min(faceName.size(), kFaceSize - 1);
    std::memcpy(out.data() + 28, faceName.data(), n);
    return out;
}

MailListFontRecord MailListFontRecord::FromFont(const QFont& font)
{
    MailListFontRecord r;
    // Point sizes are converted at 96 dpi and rounded: 10 points give 13.33 and become 13 pixels.
    const int px = font.pixelSize() > 0 ? font.pixelSize() : int(font.pointSizeF() * 96.0 / 72.0 + 0.5);
    // A negative height means character height in the Windows convention, a positive one cell
    // height.
    r.height = -px;
    r.weight = font.bold() ? 700 : 400;
    r.italic = font.italic() ? 1 : 0;
    r.underline = font.underline() ? 1 : 0;
    r.strikeOut = font.strikeOut() ? 1 : 0;
    std::string face = cp932::FromUtf8(font.family().toStdString());
    r.faceName = cp932::CutBytes(face, kFaceSize - 1);
    return r;
}

QFont MailListFontRecord::ToFont() const
{
    QFont f;
    if (!faceName.empty())
        f.setFamily(QString::fromStdString(cp932::ToUtf8(faceName)));
    // A height of 0 keeps the default size. Widening to 64 bits comes first because the smallest
    // 32-bit value has no positive counterpart.
    if (height != 0)
        f.setPixelSize(int(std::clamp<int64_t>(std::abs(int64_t(height)), 1, 400)));  // any stored value
    f.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    f.setItalic(italic != 0);
    f.setUnderline(underline != 0);
    f.setStrikeOut(strikeOut != 0);
    return f;
}

} // namespace mailwindow
