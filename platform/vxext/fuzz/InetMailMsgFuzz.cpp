// MIME parser: any bytes parse or fail cleanly, and a parsed message writes and archives.
#include "vxext/InetMailMsg.h"

#include "core/Archive.h"
#include "core/File.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CInetMailMsg m;
    if (!m.ParseMimeString(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    const std::string mime = m.GetMimeString();
    CInetMailMsg again;
    again.ParseMimeString(mime);
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        m.Serialize(ar);
    }
    f.SeekToBegin();
    CArchive in(&f, CArchive::load);
    again.Serialize(in);
    return 0;
}
