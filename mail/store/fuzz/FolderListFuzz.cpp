// Folder list file: every name taken is one the folder-name check accepts.
#include "mailstore/FolderTree.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto names = CMailFolderTree::ReadFolderList(std::string(reinterpret_cast<const char*>(data), size));
    for (const std::string& name : names)
        if (!CMailFolderTree::IsValidFolderName(name))
            std::abort();
    return 0;
}
