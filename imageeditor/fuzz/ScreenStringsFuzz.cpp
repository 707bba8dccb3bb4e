// The dialog-string file reader over any bytes, with the replacement applied to a text store.
#include "imageeditor/DialogStrings.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDialogStringTable table;
    ParseDialogStringBytes(table, std::string_view(reinterpret_cast<const char*>(data), size));
    CDialogTexts texts;
    ApplyDialogStrings(table, texts);
    return 0;
}
