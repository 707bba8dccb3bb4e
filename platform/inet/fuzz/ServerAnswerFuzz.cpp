// Server answers: the first byte picks a POP3 LIST answer, an IMAP SEARCH answer, a fetched
// message, a reply line (literal length, STAT count, refusal), a POP3 multi-line answer or an
// IMAP response read as they arrive; any bytes parse or fail cleanly, the numbers found fit
// the bytes given, and a reader never takes more than it was given nor keeps more than it took.
#include "inet/VxInet.h"
#include "vxext/InetMailMsg.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// Feeds text to an answer reader in pieces of a size its first byte picks, as they arrive
// until the reader is done; what the reader took, never more than it was given.
template <class Reader>
size_t FeedInPieces(Reader& reader, const std::string& text)
{
    const size_t piece = text.empty() ? 1 : 1 + static_cast<unsigned char>(text[0]) % 64;
    size_t taken = 0;
    for (size_t at = 0; at < text.size() && !reader.Done(); at += piece) {
        const size_t given = std::min(piece, text.size() - at);
        const size_t used = reader.Take(text.data() + at, given);
        if (used > given)
            std::abort();
        taken += used;
    }
    return taken;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 6) {
    case 4: {
        vxinet::CPop3MultiLine answer;
        const size_t taken = FeedInPieces(answer, text);
        if (answer.Text().size() > taken)
            std::abort();
        break;
    }
    case 5: {
        vxinet::CImapResponse response;
        const size_t taken = FeedInPieces(response, text);
        size_t kept = response.Text().size();
        for (const auto& literal : response.Literals())
            kept += literal.bytes.size();
        if (kept != taken)
            std::abort();
        if (const std::string* body = vxinet::ImapFetchBody(response); body && body->size() > taken)
            std::abort();
        // A line outside literals never grows past its bound; where the step was lost is
        // named in a few bytes, and only then.
        if (response.TooLong() && response.Done())
            std::abort();
        if (response.StepLostText().size() > 40 || (response.InStep() && !response.StepLostText().empty()))
            std::abort();
        break;
    }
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
