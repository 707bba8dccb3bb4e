// Store item bytes to appointments (every event of a calendar), each one's pattern or own
// expansion over a year and a few stepped occurrences, and back to bytes.
#include "calendaroutlook/OutlookRecurrence.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    int skipped = 0;
    const auto all = OL9_AppointmentItem::AllFromBytes(bytes, &skipped);
    std::vector<OlOccurrenceData> occurrences;
    for (const auto& one : all)
        (void)one->GetOccurrences(OlDateTime::Make(2025, 1, 1), OlDateTime::Make(2025, 12, 31, 23, 59, 59), occurrences);
    const auto item = OL9_AppointmentItem::FromBytes(bytes);
    if (!item)
        return 0;
    COutlookAppointment record;
    record.ReadFrom(*item);
    COutlookRecurrence rec(item.get());
    if (rec.RecurrenceInit()) {
        COutlookOccurrence occ;
        if (rec.FindFirstRecent(occ, OlDateTime::Make(2000, 1, 1)))
            for (int i = 0; i < 64 && rec.Next(occ); ++i) {
            }
    }
    (void)OL9_AppointmentItem::FromBytes(item->ToBytes());
    return 0;
}
