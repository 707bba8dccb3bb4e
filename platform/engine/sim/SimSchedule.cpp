// The calendar on the simulated phone: one record store per model.
//
//   [Schedule]
//   MaxRecords=3      ; the store holds at most this many records
//
// The store also holds no more records than the capability's record range declares (its
// highest number), and keeps at most the declared title length of each title, cut between
// characters. A write that does not fit beside the held records stores nothing of it and
// fails with CE_ERR_TOO_LARGE.
//
// A phone whose calendar capability (Sd.140 of the device) takes relative alarms (2) gets
// each record's lead time as minutes and keeps and returns it as packed HHMMSS, with the
// record's alarm kind set to relative.
#include "SimPhone.h"

#include "engine/CommEngineSchedule.h"
#include "engine/SimScheduleStore.h"

#include "core/CodePage.h"

#include <algorithm>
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

// What the device's capability declares: the most records and title bytes (0: no bound).
struct SimScheduleBounds {
    size_t records = kSimMaxSchedules;
    size_t titleBytes = 0;
};

SimScheduleBounds SimScheduleDeclared(SimEngine& e, int device)
{
    SimScheduleBounds b;
    std::vector<uint8_t> rec;
    if (!e.BuildPhoneInfo("Sd", device, rec))
        return b;
    auto at = [&](size_t offset) {
        int32_t v = 0;
        if (rec.size() >= offset + 4)
            std::memcpy(&v, rec.data() + offset, 4);
        return v;
    };
    const int32_t highest = at(CE_SD_RECORD + 4);
    if (highest > 0)
        b.records = std::min(b.records, size_t(highest));
    if (at(CE_SD_TITLE) != 0 && at(CE_SD_TITLE + 4) > 0)
        b.titleBytes = size_t(at(CE_SD_TITLE + 4));
    return b;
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
    const SimScheduleBounds declared = SimScheduleDeclared(*e, e->device);
    const size_t limit = std::min(declared.records, size_t(std::max(0, e->ini.GetInt("Schedule", "MaxRecords",
                                                                                     int(kSimMaxSchedules)))));
    if (held.size() + size_t(*count) > limit)
        return e->Fail(CE_ERR_TOO_LARGE);
    for (int32_t i = 0; i < *count; ++i) {
        SchedulePhoneRecord r = records[i];
        if (!SimScheduleTake(r, relative))
            return e->Fail(CE_ERR_BAD_ARGUMENT);
        if (declared.titleBytes > 0 && declared.titleBytes < sizeof r.szTitle) {
            const std::string title = cp932::CutBytes(std::string_view(r.szTitle, strnlen(r.szTitle, sizeof r.szTitle)),
                                                      declared.titleBytes);
            std::memset(r.szTitle, 0, sizeof r.szTitle);
            std::memcpy(r.szTitle, title.data(), title.size());
        }
        held.push_back(r);
    }
    if (!SaveSimSchedules(path, held))
        return e->Fail(CE_ERR_IO);
    return 1;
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
