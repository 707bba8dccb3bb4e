// Predecessor mail box reader: any bytes give records or an archive exception.
#include "mailtools/MorvanImport.h"

#include "core/Archive.h"
#include "core/File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMorvanMailSet set;
    try {
        CMemFile f(data, size);
        CArchive ar(&f, CArchive::load);
        set.ReadMailFile(ar);
    } catch (const CArchiveException&) {
    }
    return 0;
}
