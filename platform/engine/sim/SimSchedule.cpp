// The calendar on the simulated phone: one record store per model.
//
//   [Schedule]
//   MaxRecords=3      ; the store holds at most this many records; a write stores what
//                     ; fits and fails with CE_ERR_IO
//
// A phone whose calendar capability (Sd.140 of the device) takes relative alarms (2) gets
// each record's lead time as minutes and keeps and returns it as packed HHMMSS, with the
// record's alarm kind set to relative.
#include "SimPhone.h"

#include "engine/CommEngineSchedule.h"
#include "engine/SimScheduleStore.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

bool SimScheduleTakesRelative(SimEngine& e, int device)
{
    std::vector<uint8_t> rec;
    if (!e.BuildPhoneInfo("Sd", device, rec) || rec.size() < CE_SD_ALARM_TIME_FMT + 4)
        return false;
    int32_t fmt = 0;
    std::memcpy(&fmt, rec.data() + CE_SD_ALARM_TIME_FMT, 4);
    return fmt == 2;
}

// The phone's own form of a record it takes; false when the record is malformed.
bool SimScheduleTake(SchedulePhoneRecord& r, bool relative)
{
    if (r.nSize != int32_t(sizeof(SchedulePhoneRecord)))
        return false;
    if (relative) {
        if (r.nAlarmTime < 0 || r.nAlarmTime >= 24 * 60 || r.nAlarmDate < 0)
            return false;
        r.nAlarmTimeFmt = 2;
        r.nAlarmTime = r.nAlarmTime / 60 * 10000 + r.nAlarmTime % 60 * 100;
    }
    return true;
}

bool SimScheduleCountOk(int32_t count, const void* records)
{
    return count >= 0 && size_t(count) <= kSimMaxSchedules && (count == 0 || records);
}

int32_t SimScheduleDeliver(const std::vector<SchedulePhoneRecord>& records, CE_SdRecordProc proc, void* user)
{
    for (const SchedulePhoneRecord& r : records)
        proc(0, &r, user);  // a record the program does not take is skipped
    return 1;
}

} // namespace

SIM_EXPORT int32_t CE_SdGetSchedules(CE_HANDLE h, CE_SdRecordProc proc, void* user)
{
    SIM_ENTER(h, "CE_SdGetSchedules");
    if (!e->open)
        return e->Fail(CE_ERR_NOT_OPEN);
    if (!proc)
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    std::vector<SchedulePhoneRecord> records;
    if (!LoadSimSchedules(SimSchedulePath(e->key), records))
        return e->Fail(CE_ERR_IO);
    return SimScheduleDeliver(records, proc, user);
}

SIM_EXPORT int32_t CE_SdSetSchedules(CE_HANDLE h, int32_t* count, SchedulePhoneRecord* records)
{
    SIM_ENTER(h, "CE_SdSetSchedules");
    if (!e->open)
        return e->Fail(CE_ERR_NOT_OPEN);
    if (!count || !SimScheduleCountOk(*count, records))
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    const std::string path = SimSchedulePath(e->key);
    std::vector<SchedulePhoneRecord> held;
    if (!LoadSimSchedules(path, held))
        return e->Fail(CE_ERR_IO);
    const bool relative = SimScheduleTakesRelative(*e, e->device);
    const size_t limit = size_t(e->ini.GetInt("Schedule", "MaxRecords", int(kSimMaxSchedules)));
    int32_t stored = 0;
    for (int32_t i = 0; i < *count && held.size() < limit && held.size() < kSimMaxSchedules; ++i) {
        SchedulePhoneRecord r = records[i];
        if (!SimScheduleTake(r, relative))
            return e->Fail(CE_ERR_BAD_ARGUMENT);
        held.push_back(r);
        ++stored;
    }
    if (!SaveSimSchedules(path, held))
        return e->Fail(CE_ERR_IO);
    return stored == *count ? 1 : e->Fail(CE_ERR_IO);
}

SIM_EXPORT int32_t CE_SdEraseAll(CE_HANDLE h)
{
    SIM_ENTER(h, "CE_SdEraseAll");
    if (!e->open)
        return e->Fail(CE_ERR_NOT_OPEN);
    return SaveSimSchedules(SimSchedulePath(e->key), {}) ? 1 : e->Fail(CE_ERR_IO);
}

// Phone-format data is one piece "Schedule.dat": the records one after the other.
SIM_EXPORT int32_t CE_SdConvertFromPhoneFormat(CE_HANDLE h, int32_t, const CE_PhoneFormatData* data,
                                               CE_SdRecordProc proc, void* user)
{
    SIM_ENTER(h, "CE_SdConvertFromPhoneFormat");
    if (!data || !proc || data->nCount < 0 || (data->nCount > 0 && !data->pData))
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    std::vector<SchedulePhoneRecord> records;
    if (!ParseSimSchedules(data->pData, size_t(data->nCount), records))
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    return SimScheduleDeliver(records, proc, user);
}

SIM_EXPORT int32_t CE_SdConvertToPhoneFormat(CE_HANDLE h, int32_t deviceType, int32_t count,
                                             const SchedulePhoneRecord* records, CE_PutToStorageProc proc, void* user)
{
    SIM_ENTER(h, "CE_SdConvertToPhoneFormat");
    if (!SimScheduleCountOk(count, records) || !proc)
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    const bool relative = SimScheduleTakesRelative(*e, deviceType);
    std::vector<SchedulePhoneRecord> taken(records, records + count);
    for (SchedulePhoneRecord& r : taken)
        if (!SimScheduleTake(r, relative))
            return e->Fail(CE_ERR_BAD_ARGUMENT);
    const std::vector<uint8_t> bytes = SimScheduleBytes(taken);
    CE_PhoneFormatData piece{};
    piece.nKind = 0;
    std::strcpy(piece.szName, "Schedule.dat");
    piece.pData = bytes.data();
    piece.nCount = int32_t(bytes.size());
    return proc(&piece, user) ? 1 : e->Fail(CE_ERR_IO);
}
