// Engine record to schedule item: any bytes, zero-padded to one record, then the same
// record again (the padding keeps every field's end unterminated where the input ends).
#include "calendarphone/SchedulePhoneRecord.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SchedulePhoneRecord rec;
    std::memset(&rec, 0, sizeof rec);
    std::memcpy(&rec, data, size < sizeof rec ? size : sizeof rec);
    SetScheduleCurrentDate(20240601);
    CScheduleItem item;
    item.SetFromPhoneRecord(rec);
    SchedulePhoneRecord back;
    MakeSchedulePhoneRecord(item, 2, back);
    MakeSchedulePhoneRecord(item, 1, back);
    return 0;
}
