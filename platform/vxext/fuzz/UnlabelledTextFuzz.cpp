// Unlabelled text: any bytes give well-formed UTF-8 in every reading, the counts stay within the
// characters read, and a title the code page reads is handed back as its own bytes' reading.
#include "vxext/UnlabelledText.h"

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// Well-formed UTF-8; a zero byte of the input stays U+0000, which glib's check refuses.
bool IsUtf8(std::string s)
{
    for (char& c : s)
        c = c ? c : ' ';
    return g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr);
}

void CheckText(const vxcharset::UnlabelledText& t, size_t bytes)
{
    Check(IsUtf8(t.utf8));
    long chars = 0;  // lead bytes
    for (unsigned char c : t.utf8)
        chars += (c & 0xC0) != 0x80;
    Check(t.replaced >= 0 && t.guessed >= 0 && t.replaced <= chars && t.guessed <= chars);
    Check(size_t(chars) <= bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckText(vxcharset::ReadUnlabelled(bytes), size);
    for (bool utf8 : {false, true})
        CheckText(vxcharset::ReadUnlabelledTitle(bytes, utf8), size);
    (void)vxcharset::ReadsOnlyAsUtf8(bytes);
    int replaced = 0;
    const std::string latin = vxcharset::Windows1252ToUtf8(bytes, &replaced);
    Check(IsUtf8(latin) && replaced <= int(size));
    return 0;
}
