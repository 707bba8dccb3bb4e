// MIME parser: any bytes parse or fail cleanly (also as a chosen file, which says why it was
// refused), and a parsed message writes and archives.
#include "vxext/InetMailMsg.h"

#include "core/Archive.h"
#include "core/File.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CInetMailMsg chosen;
    std::string problem;
    if (!chosen.ParseMimeString(text, &problem) && problem.empty())
        __builtin_trap();  // a refusal always says why
    CInetMailMsg m;
    if (!m.ParseMimeString(text))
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
