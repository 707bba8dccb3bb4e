// Mail box reader: any bytes load or raise an archive exception; what loads saves and reloads.
// Read through a small moving window, the bytes give the same records and the same exception;
// saved with each record laid out whole, the same bytes as through the archive; sorted by the
// dates read, every record stays and the dates do not go back.
#include "mailstore/MailBox.h"

#include "core/Archive.h"
#include "core/File.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMailBox box;
    int cause = 0;
    try {
        CMemFile f(data, size);
        CArchive ar(&f, CArchive::load);
        box.Serialize(ar);
    } catch (const CArchiveException& e) {
        cause = e.m_cause;
    }
    CMailBox windowed;
    int windowedCause = 0;
    size_t at = 0;
    try {
        windowed.Load(
            [&](uint8_t* buf, size_t max) {
                const size_t n = std::min({max, size - at, size_t(7)});
                std::memcpy(buf, data + at, n);
                at += n;
                return n;
            },
            16);
    } catch (const CArchiveException& e) {
        windowedCause = e.m_cause;
    }
    if (windowedCause != cause || windowed.GetCount() != box.GetCount())
        __builtin_trap();
    CMemFile out;
    {
        CArchive ar(&out, CArchive::store);
        box.Serialize(ar);
    }
    // Records laid out whole give the archive's bytes.
    CMemFile laidOut;
    box.Store(laidOut);
    if (laidOut.Data() != out.Data())
        __builtin_trap();
    out.SeekToBegin();
    CMailBox again;
    CArchive in(&out, CArchive::load);
    again.Serialize(in);  // must not throw
    if (again.GetCount() != box.GetCount())
        __builtin_trap();
    std::vector<const CMailRecord*> records;
    for (int i = 0; i < windowed.GetCount(); ++i)
        records.push_back(windowed.GetAt(i));
    windowed.SortByDate();
    std::vector<const CMailRecord*> sorted;
    for (int i = 0; i < windowed.GetCount(); ++i) {
        sorted.push_back(windowed.GetAt(i));
        if (i > 0 && windowed.GetAt(i - 1)->m_mail.GetDate().Compare(windowed.GetAt(i)->m_mail.GetDate()) > 0)
            __builtin_trap();
    }
    std::sort(records.begin(), records.end());
    std::sort(sorted.begin(), sorted.end());
    if (sorted != records)
        __builtin_trap();
    return 0;
}
