#pragma once
// The list font as the profile keeps it ("Option"/"Font"): a 60-byte record in a fixed
// little-endian layout of our own.
//
//   offset size  field
//        0    4  height in pixels (negative: character height; 0: the default size)
//        4    4  width (kept, not applied)
//        8    4  escapement (kept)
//       12    4  orientation (kept)
//       16    4  weight, 100 to 900 (400 normal, 700 bold)
//       20    1  italic (non-zero: on)
//       21    1  underline
//       22    1  strike-out
//       23    5  character set, output and clip precision, quality, pitch and family (kept)
//       28   32  face name, CP932, ended by a 0 byte inside the field

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QFont;

namespace mailwindow {

struct MailListFontRecord {
    static constexpr size_t kSize = 60;
    static constexpr size_t kFaceSize = 32;

    int32_t height = 0;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 400;
    uint8_t italic = 0, underline = 0, strikeOut = 0;
    std::array<uint8_t, 5> other{};
    std::string faceName;  // CP932, at most kFaceSize - 1 bytes

    // nullopt unless exactly kSize bytes whose face name ends within its field.
    static std::optional<MailListFontRecord> Parse(std::span<const uint8_t> bytes);
    std::vector<uint8_t> Serialize() const;

    static MailListFontRecord FromFont(const QFont& font);
    // The font with the record's face, size and styles; weight as stored.
    QFont ToFont() const;
};

} // namespace mailwindow
