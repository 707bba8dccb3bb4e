#pragma once
// Typed texts the code page holds in another form than a raw conversion gives, with the CP932
// bytes (from the code table) a dialog that checked them must store: not "\" or "?".

#include <string>

namespace vxtest {

struct StoredAsChecked {
    const char* typed;  // UTF-8
    std::string cp932;
};

inline const StoredAsChecked kStoredAsChecked[] = {
    {"¥500", "\x81\x8F" "500"},                     // ￥ 818F
    {"写真¦", "\x8E\xCA\x90\x5E\xFA\x55"},          // 写 8ECA, 真 905E, ￤ FA55
    {"¯", "\x81\x50"},                              // ￣ 8150
    {"10\u2126", "10\x83\xB6"},                     // Ω U+2126 as Ω 83B6
    {"\u304B\u3099", "\x82\xAA"},                   // か and a combining mark as が 82AA
    {"\u212B", "\x81\xF0"},                         // Å U+212B 81F0, held as itself
    {"\u00C5sa \u00C5ngstr", "\x81\xF0sa \x81\xF0ngstr"},  // Å as a keyboard types it, as 81F0
};

} // namespace vxtest
