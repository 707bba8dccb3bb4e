// Previous-version mail file reader: any bytes give records or an archive exception; every
// string kept fits the reader's limit.
#include "mailtools/OldMailImport.h"

#include "core/Archive.h"
#include "core/File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        CMemFile f(data, size);
        CArchive ar(&f, CArchive::load);
        for (const auto& rec : COldMailStore::ReadMailFile(ar, 0)) {
            if (rec->m_mail.GetBody().size() > COldMailStore::kMaxString ||
                rec->m_mail.GetFrom().size() > COldMailStore::kMaxString)
                __builtin_trap();
        }
    } catch (const CArchiveException&) {
    }
    return 0;
}
