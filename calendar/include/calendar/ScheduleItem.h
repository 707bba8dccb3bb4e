#pragma once
// One calendar entry. Dates are integers YYYYMMDD, times HHMMSS (hour 0-23).
// Flags keep the integer they were stored with (0 off, anything else on).

#include "calendar/ItemText.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

struct SchedulePhoneRecord;

// A local date and time to the second, without a time zone.
using ScheduleDateTime = std::chrono::local_seconds;

// (YYYYMMDD, HHMMSS) -> date-time. A date that is not a calendar date gives an
// unspecified (but defined) value.
ScheduleDateTime MakeScheduleDateTime(int32_t date, int32_t time);
int32_t ScheduleDatePart(ScheduleDateTime t);
int32_t ScheduleTimePart(ScheduleDateTime t);
// date plus days; a date that is not a calendar date is returned unchanged.
int32_t AddScheduleDays(int32_t date, int32_t days);
// Whole days from one date to another (to - from); 0 when either is not a calendar date.
int32_t ScheduleDaysBetween(int32_t from, int32_t to);

// Alarm time kinds of m_nAlarmTimeFmt.
enum : int32_t {
    CE_SD_ALARM_TIME_NONE = 0,
    CE_SD_ALARM_TIME_ABSOLUTE = 1,
    CE_SD_ALARM_TIME_RELATIVE = 2,
    CE_SD_ALARM_TIME_SAME_AS_BEGIN = 3,
};

class CScheduleItem {
public:
    // Fields 1-32 of the stored item. The texts come first: deleting an item reads only them,
    // and they share one cache line.
    CItemText m_strTitle;           // 10
    CItemText m_strContents;        // 11
    CItemText m_strLocation;        // 12
    CItemText m_strTelNo;           // 13
    CItemText m_strUrl;             // 28
    CItemText m_strGeoPos;          // 29: "key=value&..." with datum, unit, lat, lon
    int32_t m_nRecordNo = 0;        // 1: index in the list that last renumbered the item
    int32_t m_nEventType = 0;       // 2
    int32_t m_nBeginDate = 0;       // 3
    int32_t m_nBeginTime = 0;       // 4
    int32_t m_bEndDateSet = 1;      // 5
    int32_t m_bEndTimeSet = 1;      // 6
    int32_t m_nEndDate = 0;         // 7
    int32_t m_nEndTime = 0;         // 8
    int32_t m_bAllDay = 0;          // 9
    int32_t m_bAlarm = 0;           // 14
    int32_t m_bVibrator = 0;        // 15
    int32_t m_nAlarmDate = 0;       // 16
    int32_t m_nAlarmTime = 0;       // 17
    int32_t m_nAlarmTimeFmt = 0;    // 18: CE_SD_ALARM_TIME_*
    int32_t m_nAlarmSound = 0;      // 19
    int32_t m_nAlarmVolume = 0;     // 20
    int32_t m_nRepeatRule = 0;      // 21
    int32_t m_nRepeatNum = 1;       // 22
    int32_t m_bHoliday = 0;         // 23
    int32_t m_bSecret = 0;          // 24
    int32_t m_bProtect = 0;         // 25
    int32_t m_nAlarmIcon = 0;       // 26
    int32_t m_bIconDisp = 0;        // 27
    int32_t m_nRepeatWdays = 0;     // 30: bit 0 Sunday ... bit 6 Saturday
    int32_t m_nRepeatUntilDate = 0; // 31: 0 none
    int32_t m_bRepeatUntil = 0;     // 32

    bool operator==(const CScheduleItem&) const = default;

    // Items come from blocks kept for reuse by the thread that frees them: a calendar loads
    // and frees thousands at a time. Sanitizer builds use the general allocator.
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size) noexcept;

    void SetBegin(ScheduleDateTime t);
    void SetEnd(ScheduleDateTime t);
    void SetAlarm(ScheduleDateTime t);
    ScheduleDateTime GetBegin() const { return MakeScheduleDateTime(m_nBeginDate, m_nBeginTime); }
    ScheduleDateTime GetEnd() const { return MakeScheduleDateTime(m_nEndDate, m_nEndTime); }
    ScheduleDateTime GetAlarm() const { return MakeScheduleDateTime(m_nAlarmDate, m_nAlarmTime); }
    // m_nRepeatUntilDate when above 0, else fallbackDate when above 0, else the begin date; at 00:00.
    ScheduleDateTime GetRepeatUntil(int32_t fallbackDate) const;
    // Whole minutes from the alarm to the begin (negative when the alarm is later).
    int32_t GetAlarmLeadMinutes() const;

    // Takes an engine record (defined in calendar/phone, library vxcalendar_phone): texts
    // within their fields, begin date 0 as today, relative alarms from their lead time.
    void SetFromPhoneRecord(const SchedulePhoneRecord& record);

    // Moves begin, end and alarm dates (those not 0) by days; times stay.
    void ShiftDays(int32_t days);
    // Makes end and alarm consistent with the begin (see the table in the source).
    void Normalize();
    // Same event type, begin date and time, and byte-equal title.
    bool IsSameEntry(const CScheduleItem& other) const;

    // Display texts in the current locale (ScheduleText.h). full: always date and time.
    std::string GetBeginText(bool full = false) const;
    std::string GetEndText(bool full = false) const;
    std::string GetAlarmText(bool full = false) const;
    std::string GetRepeatUntilText() const;
    std::string GetGeoPosText() const;
};
