// User standard format reader: any bytes load or raise an archive exception, keeping the
// items read before; what loads saves and reloads to the same items and bytes.
#include "mailtools/UserFormat.h"

#include "core/Archive.h"
#include "core/File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<CUserFormatItem> items;
    try {
        CMemFile f(data, size);
        CArchive ar(&f, CArchive::load);
        SerializeUserFormats(ar, items);
    } catch (const CArchiveException&) {
    }
    CMemFile out;
    {
        CArchive ar(&out, CArchive::store);
        SerializeUserFormats(ar, items);
    }
    out.SeekToBegin();
    std::vector<CUserFormatItem> again;
    {
        CArchive in(&out, CArchive::load);
        SerializeUserFormats(in, again);  // must not throw
    }
    if (again.size() != items.size())
        __builtin_trap();
    for (size_t i = 0; i < items.size(); ++i)
        if (again[i].m_nNumber != items[i].m_nNumber || again[i].m_strText != items[i].m_strText)
            __builtin_trap();
    CMemFile out2;
    {
        CArchive ar(&out2, CArchive::store);
        SerializeUserFormats(ar, again);
    }
    if (out2.Data() != out.Data())
        __builtin_trap();
    return 0;
}
