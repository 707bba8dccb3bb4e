// Feeds arbitrary bytes to the code-page conversions and the character helpers and checks
// that stepping, cuts and searches stay on character boundaries.
#include "core/CodePage.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // First byte picks the cut length and the needle length.
    const size_t cut = data[0];
    const std::string s(reinterpret_cast<const char*>(data + 1), size - 1);

    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++chars) {
        const size_t next = cp932::NextChar(s, i);
        Check(next == i + 1 || next == i + 2);
        Check(cp932::IsCharStart(s, next));
        i = next;
    }
    Check(chars == cp932::CharCount(s));

    const std::string head = cp932::CutBytes(s, cut);
    Check(head.size() <= cut && s.compare(0, head.size(), head) == 0);
    Check(cp932::IsCharStart(s, head.size()));
    Check(head.size() == s.size() || cp932::NextChar(s, head.size()) > cut);

    const std::string upper = cp932::ToUpperAscii(s);
    Check(upper.size() == s.size() && cp932::CharCount(upper) == chars);

    const std::string needle = s.substr(s.size() / 2, cut % 4);
    for (size_t at = cp932::Find(s, needle); at != std::string::npos;
         at = cp932::Find(s, needle, at + 1)) {
        Check(cp932::IsCharStart(s, at) && cp932::IsCharStart(s, at + needle.size()));
        Check(s.compare(at, needle.size(), needle) == 0);
        if (needle.empty() && at == s.size())
            break;
    }
    const size_t noCase = cp932::FindNoCase(s, needle);
    Check(noCase == std::string::npos || cp932::IsCharStart(s, noCase));

    // Text that converted without loss converts back to text with the same Unicode form.
    bool lossy = false;
    const std::string utf8 = cp932::ToUtf8(s, &lossy);
    const std::string back = cp932::FromUtf8(utf8);
    if (!lossy)
        Check(cp932::ToUtf8(back) == utf8);
    cp932::FromUtf8(s);  // the same bytes taken as UTF-8
    return 0;
}
