// Peer and secrets files: any bytes read or fail cleanly; an entry read writes and reads back.
#include "vxext/PeerFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)vxras::ParseSecrets(text);
    CRasEntry entry;
    if (!vxras::ParsePeerFile(text, entry))
        return 0;
    std::string again;
    if (vxras::FormatPeerFile(entry, again)) {
        CRasEntry back;
        if (!vxras::ParsePeerFile(again, back) || !(back == entry))
            std::abort();
    }
    return 0;
}
