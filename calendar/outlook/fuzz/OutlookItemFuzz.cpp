// Store item bytes to an appointment, its pattern and a few occurrences, and back to bytes.
#include "calendaroutlook/OutlookRecurrence.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto item = OL9_AppointmentItem::FromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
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
