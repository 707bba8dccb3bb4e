// Predecessor mail file reader: any bytes give complete records or end quietly.
#include "mailstore/MailBox.h"

#include "core/File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (bool shortMessages : {false, true}) {
        for (bool sent : {false, true}) {
            CMemFile f(data, size);
            CMailBox box;
            box.ReadMorvanData(f, shortMessages, sent);
            box.SortByDate();
        }
    }
    return 0;
}
