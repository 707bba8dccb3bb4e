#pragma once
// Reader of the carriers' pictograph tables in Unicode's EmojiSources.txt.
//
// Each line is "unicode;docomo;kddi;softbank": the first field one or more hex code points
// separated by spaces, the others empty or a four-digit Shift-JIS code. '#' starts a comment.
// A line that breaks the form is skipped whole.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vxemoji {

struct Pictograph {
    unsigned sjis = 0;        // lead byte in bits 8-15
    std::u32string unicode;   // the equivalent code point or sequence
};

// Sets in the file's column order: DoCoMo, KDDI, SoftBank. Each is ascending by code,
// a code listed twice keeps its first line.
struct Sets {
    std::array<std::vector<Pictograph>, 3> carriers;
};

inline constexpr size_t kMaxFileBytes = 1 << 20;

Sets Parse(std::string_view text);
// Empty sets when the file is missing, unreadable or larger than kMaxFileBytes.
Sets Load(const std::string& path);
// The system's table (/usr/share/unicode/EmojiSources.txt), read on the first call.
const Sets& System();

} // namespace vxemoji
