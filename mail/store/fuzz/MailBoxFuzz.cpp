// Mail box reader: any bytes load or raise an archive exception; what loads saves and reloads.
#include "mailstore/MailBox.h"

#include "core/Archive.h"
#include "core/File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMailBox box;
    try {
        CMemFile f(data, size);
        CArchive ar(&f, CArchive::load);
        box.Serialize(ar);
    } catch (const CArchiveException&) {
    }
    CMemFile out;
    {
        CArchive ar(&out, CArchive::store);
        box.Serialize(ar);
    }
    out.SeekToBegin();
    CMailBox again;
    CArchive in(&out, CArchive::load);
    again.Serialize(in);  // must not throw
    if (again.GetCount() != box.GetCount())
        __builtin_trap();
    return 0;
}
