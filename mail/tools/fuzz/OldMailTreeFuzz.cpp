// Previous-version folder list: any text gives names a mail folder may have.
#include "mailtools/OldMailImport.h"

#include "mailstore/FolderTree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const std::string& name : COldMailStore::ParseTree(text))
        if (!CMailFolderTree::IsValidFolderName(name) || name.find('\t') == 0)
            __builtin_trap();
    return 0;
}
