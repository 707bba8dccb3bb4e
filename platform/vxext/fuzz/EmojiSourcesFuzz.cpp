// The carriers' pictograph table as read from EmojiSources.txt.
#include "vxext/EmojiSources.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto sets = vxemoji::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    // Aborts unless each carrier's entries rise strictly by sjis, so duplicates fail too; i starts
    // at 1 because each entry is compared with its predecessor.
    for (const auto& set : sets.carriers)
        for (size_t i = 1; i < set.size(); ++i)
            if (set[i - 1].sjis >= set[i].sjis || set[i].unicode.empty())
                std::abort();
    return 0;
}
