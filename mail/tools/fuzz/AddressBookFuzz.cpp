// Address book reader: any bytes load or raise an archive exception; what loads saves and
// reloads to the same bytes.
#include "mailtools/AddressBook.h"

#include "core/Archive.h"
#include "core/File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CAddressBook book;
    try {
        CMemFile f(data, size);
        CArchive ar(&f, CArchive::load);
        book.Serialize(ar);
    } catch (const CArchiveException&) {
    }
    CMemFile out;
    {
        CArchive ar(&out, CArchive::store);
        book.Serialize(ar);
    }
    out.SeekToBegin();
    CAddressBook again;
    {
        CArchive in(&out, CArchive::load);
        again.Serialize(in);  // must not throw
    }
    if (again.GetCount() != book.GetCount())
        __builtin_trap();
    CMemFile out2;
    {
        CArchive ar(&out2, CArchive::store);
        again.Serialize(ar);
    }
    if (out2.Data() != out.Data())
        __builtin_trap();
    return 0;
}
