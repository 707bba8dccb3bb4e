/*
 * Converts calendar items to and from the engine's fixed-size schedule record and supplies the
 * current date used to fill gaps. Most fields are copied one to one; text is bounded by its field,
 * and alarms relative to the begin are turned into a lead time and back. An incoming record
 * without dates gets them in a fixed order: begin, then end, then alarm, each step leaning on the
 * one before.
 */
#include "calendarphone/SchedulePhoneRecord.h"

#include "core/CodePage.h"
#include "engine/RecordView.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>

namespace {

// Zero means no fixed date and lets the system clock decide. It is atomic so that one thread may
// set it while another reads.
std::atomic<int32_t> g_fixedScheduleDate{0};

// A text field of the engine's record: up to its first zero or the field's end, never
// ending inside a double-byte character.
template <size_t N>
std::string ScheduleFieldText(const char (&field)[N])
{
    const CEngineRecordView view(field, N);
    std::string text = view.ReadText(0, N);
    size_t end = 0;
    // Steps by whole characters. For "ab" followed by a lone lead byte the size is 3: end moves to
    // 1, then 2, next would be 4, so the loop stops and the text is cut to 2 bytes.
    while (end < text.size()) {
        const size_t next = end + (cp932::IsLeadByte(static_cast<unsigned char>(text[end])) ? 2 : 1);
        if (next > text.size())
            break;  // a lead byte whose trail byte lies past the field
        end = next;
    }
    text.resize(end);
    return text;
}

} // namespace

int32_t ScheduleCurrentDate()
{
    if (const int32_t fixed = g_fixedScheduleDate.load())
        return fixed;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Packs the date as YYYYMMDD. For 5 March 2024 tm_year is 124 and tm_mon is 2, giving
    // 20240305.
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

void SetScheduleCurrentDate(int32_t date)
{
    g_fixedScheduleDate.store(date);
}

void MakeSchedulePhoneRecord(const CScheduleItem& item, int phoneAlarmTimeFmt, SchedulePhoneRecord& r)
{
    // Clears the tails of the text fields and any padding too, so no stale memory reaches the
    // engine. It must come before the first assignment.
    std::memset(&r, 0, sizeof r);
    r.nSize = int32_t(sizeof r);
    r.nRecordNo = item.m_nRecordNo;
    r.nEventType = item.m_nEventType;
    r.nBeginDate = item.m_nBeginDate;
    r.nBeginTime = item.m_nBeginTime;
    r.bEndDateSet = item.m_bEndDateSet;
    r.bEndTimeSet = item.m_bEndTimeSet;
    r.nEndDate = item.m_nEndDate;
    r.nEndTime = item.m_nEndTime;
    r.bAllDay = item.m_bAllDay;
    CopyTextField(r.szTitle, sizeof r.szTitle, item.m_strTitle);
    CopyTextField(r.szContents, sizeof r.szContents, item.m_strContents);
    CopyTextField(r.szLocation, sizeof r.szLocation, item.m_strLocation);
    CopyTextField(r.szTelNo, sizeof r.szTelNo, item.m_strTelNo);
    r.bAlarm = item.m_bAlarm;
    r.bVibrator = item.m_bVibrator;
    r.nAlarmTimeFmt = item.m_nAlarmTimeFmt;
    r.nAlarmDate = item.m_nAlarmDate;
    r.nAlarmTime = item.m_nAlarmTime;
    r.nAlarmSound = item.m_nAlarmSound;
    r.nAlarmVolume = item.m_nAlarmVolume;
    r.nRepeatRule = item.m_nRepeatRule;
    r.nRepeatWdays = item.m_nRepeatWdays;
    r.nRepeatNum = item.m_nRepeatNum;
    r.bHoliday = item.m_bHoliday;
    r.bSecret = item.m_bSecret;
    r.bProtect = item.m_bProtect;
    r.nAlarmIcon = item.m_nAlarmIcon;
    r.bIconDisp = item.m_bIconDisp;
    CopyTextField(r.szUrl, sizeof r.szUrl, item.m_strUrl);
    CopyTextField(r.szGeoPos, sizeof r.szGeoPos, item.m_strGeoPos);
    r.nRepeatUntilDate = item.m_nRepeatUntilDate;
    r.bRepeatUntil = item.m_bRepeatUntil;

    if (phoneAlarmTimeFmt == CE_SD_ALARM_TIME_RELATIVE) {
        using namespace std::chrono;
        const ScheduleDateTime begin = item.GetBegin();
        ScheduleDateTime alarm =
            MakeScheduleDateTime(item.m_nAlarmDate, item.m_nAlarmTime / 10000 * 10000 + item.m_nAlarmTime / 100 % 100 * 100);
        // An alarm after the begin would give a negative lead, so it is pulled back to the begin
        // and the lead becomes 0.
        if (alarm > begin)
            alarm = begin;
        const auto lead = duration_cast<minutes>(begin - alarm).count();
        // Days go in the date field, the remaining minutes in the time field. A lead of 2 days and
        // 30 minutes is 2910 minutes: 2910 / 1440 = 2 and 2910 % 1440 = 30.
        r.nAlarmDate = int32_t(lead / (24 * 60));
        r.nAlarmTime = int32_t(lead % (24 * 60));
    }
}

void CScheduleItem::SetFromPhoneRecord(const SchedulePhoneRecord& r)
{
    m_nRecordNo = r.nRecordNo;
    m_nEventType = r.nEventType;
    m_nBeginDate = r.nBeginDate;
    m_nBeginTime = r.nBeginTime;
    m_bEndDateSet = r.bEndDateSet;
    m_bEndTimeSet = r.bEndTimeSet;
    m_nEndDate = r.nEndDate;
    m_nEndTime = r.nEndTime;
    m_bAllDay = r.bAllDay;
    m_strTitle = ScheduleFieldText(r.szTitle);
    m_strContents = ScheduleFieldText(r.szContents);
    m_strLocation = ScheduleFieldText(r.szLocation);
    m_strTelNo = ScheduleFieldText(r.szTelNo);
    m_bAlarm = r.bAlarm;
    m_bVibrator = r.bVibrator;
    m_nAlarmTimeFmt = r.nAlarmTimeFmt;
    m_nAlarmDate = r.nAlarmDate;
    m_nAlarmTime = r.nAlarmTime;
    m_nAlarmSound = r.nAlarmSound;
    m_nAlarmVolume = r.nAlarmVolume;
    m_nRepeatRule = r.nRepeatRule;
    m_nRepeatWdays = r.nRepeatWdays;
    m_nRepeatNum = r.nRepeatNum;
    m_bHoliday = r.bHoliday;
    m_bSecret = r.bSecret;
    m_bProtect = r.bProtect;
    m_nAlarmIcon = r.nAlarmIcon;
    m_bIconDisp = r.bIconDisp;
    m_strUrl = ScheduleFieldText(r.szUrl);
    m_strGeoPos = ScheduleFieldText(r.szGeoPos);
    m_bRepeatUntil = r.bRepeatUntil;
    // A date left in the record while its flag is off is discarded.
    m_nRepeatUntilDate = r.bRepeatUntil ? r.nRepeatUntilDate : 0;

    // Must precede the end date and alarm steps, which both read the begin date.
    if (m_nBeginDate == 0)
        m_nBeginDate = ScheduleCurrentDate();
    if (m_nEndDate == 0)
        m_nEndDate = m_nBeginDate;
    if (r.nAlarmTimeFmt == CE_SD_ALARM_TIME_RELATIVE) {
        using namespace std::chrono;
        const auto lead = days{r.nAlarmDate % 100} + hours{r.nAlarmTime / 10000 % 100} + minutes{r.nAlarmTime / 100 % 100};
        SetAlarm(GetBegin() - lead);
    } else if (m_nAlarmDate == 0) {
        m_nAlarmDate = m_nBeginDate;
    }
    // Comes last because it overrides the end date and times taken from the record, and the
    // relative alarm above has to see the begin time before it is zeroed.
    if (m_bAllDay) {
        m_nBeginTime = 0;
        m_nEndDate = m_nBeginDate;
        m_nEndTime = 235959;
    }
}
