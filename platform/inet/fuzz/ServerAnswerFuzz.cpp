// Server answers: the first byte picks a POP3 LIST answer, an IMAP SEARCH answer, a fetched
// message or a reply line (literal length, STAT count, refusal); any bytes parse or fail cleanly, and the
// numbers found fit the bytes given.
#include "inet/VxInet.h"
#include "vxext/InetMailMsg.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 3: {
        unsigned long long length = 0;
        (void)vxinet::ParseImapLiteralLength(text, length);
        (void)vxinet::ParsePop3Stat(text, length);
        if (vxinet::ServerRefusal(text).size() > text.size())
            std::abort();
        if (vxinet::ParsePop3ListEntries(text).size() > text.size() / 2 + 1)
            std::abort();
        break;
    }
    case 0:
    case 1: {
        const auto numbers = data[0] % 3 == 0 ? vxinet::ParsePop3List(text) : vxinet::ParseImapSearch(text);
        // Every number takes at least one digit and one separator.
        if (numbers.size() > text.size() / 2 + 1)
            std::abort();
        break;
    }
    default: {
        CInetMailMsg m;
        if (m.ParseMimeString(text))
            for (const CInetMailAttachment& a : m.GetAttachments())
                (void)a.data.size();
        break;
    }
    }
    return 0;
}
