/*
 * Holds what one phone's calendar can store and do, and moves these values between three sources:
 * built-in defaults, the profile and the engine's information record. ForEachValue pairs each
 * member with its profile name and its record offset, and the load, save and engine-fill visitors
 * all run over that one table. The limit items read and write themselves, each extending the work
 * of its base item. The defaults have to be in place before the profile or the engine adds to
 * them.
 */
#include "calendarphone/ScheduleCapability.h"

#include "calendarphone/CalendarPhoneStrings.h"

#include "engine/CommEngineSchedule.h"

using CDateLimitItem = CScheduleCapability::CDateLimitItem;
using CTimeLimitItem = CScheduleCapability::CTimeLimitItem;
using CDateTimeLimitItem = CScheduleCapability::CDateTimeLimitItem;

// The prefix is joined to the name without a separator, so the member visited as "DateBegin" uses
// the keys "DateBeginMinDate" and "DateBeginMaxDate". SaveProfile has to build the same keys.
void CDateLimitItem::LoadProfile(CPhoneInfoBase& owner, const std::string& prefix)
{
    CItemStd::LoadProfile(owner, prefix);
    owner.LoadProfileValue(prefix + "MinDate", MinDate);
    owner.LoadProfileValue(prefix + "MaxDate", MaxDate);
}

void CDateLimitItem::SaveProfile(CPhoneInfoBase& owner, const std::string& prefix) const
{
    CItemStd::SaveProfile(owner, prefix);
    owner.SaveProfileValue(prefix + "MinDate", MinDate);
    owner.SaveProfileValue(prefix + "MaxDate", MaxDate);
}

// The base reads its part first and returns where it ended. If that is 100, the two limits are
// read at 100 and 104 and 108 is returned, so a derived item can go on from there. The order and
// the 4-byte steps follow the engine's record and must not change.
size_t CDateLimitItem::FillByCommEng(const CEngineRecordView& rec, size_t offset)
{
    offset = CItemStd::FillByCommEng(rec, offset);
    rec.ReadInt32(offset, MinDate);
    rec.ReadInt32(offset + 4, MaxDate);
    return offset + 8;
}

void CTimeLimitItem::LoadProfile(CPhoneInfoBase& owner, const std::string& prefix)
{
    CItemStd::LoadProfile(owner, prefix);
    owner.LoadProfileValue(prefix + "MinTime", MinTime);
    owner.LoadProfileValue(prefix + "MaxTime", MaxTime);
}

void CTimeLimitItem::SaveProfile(CPhoneInfoBase& owner, const std::string& prefix) const
{
    CItemStd::SaveProfile(owner, prefix);
    owner.SaveProfileValue(prefix + "MinTime", MinTime);
    owner.SaveProfileValue(prefix + "MaxTime", MaxTime);
}

// Same pattern as the date limits: two 32-bit values after the base part, and the offset behind
// them as the result.
size_t CTimeLimitItem::FillByCommEng(const CEngineRecordView& rec, size_t offset)
{
    offset = CItemStd::FillByCommEng(rec, offset);
    rec.ReadInt32(offset, MinTime);
    rec.ReadInt32(offset + 4, MaxTime);
    return offset + 8;
}

void CDateTimeLimitItem::LoadProfile(CPhoneInfoBase& owner, const std::string& prefix)
{
    CDateLimitItem::LoadProfile(owner, prefix);
    // The flags pass through int variables that start from their present state, because the
    // profile stores numbers. Anything but 0 counts as true.
    int date = EnableDate ? 1 : 0, time = EnableTime ? 1 : 0;
    owner.LoadProfileValue(prefix + "EnableDate", date);
    owner.LoadProfileValue(prefix + "EnableTime", time);
    EnableDate = date != 0;
    EnableTime = time != 0;
}

void CDateTimeLimitItem::SaveProfile(CPhoneInfoBase& owner, const std::string& prefix) const
{
    CDateLimitItem::SaveProfile(owner, prefix);
    owner.SaveProfileValue(prefix + "EnableDate", EnableDate ? 1 : 0);
    owner.SaveProfileValue(prefix + "EnableTime", EnableTime ? 1 : 0);
}

size_t CDateTimeLimitItem::FillByCommEng(const CEngineRecordView& rec, size_t offset)
{
    // The date limits come first, then the two flags. With the CItemStd part ending at 100, the
    // limits lie at 100 and 104, the flags at 108 and 112, and the result is 116.
    offset = CDateLimitItem::FillByCommEng(rec, offset);
    int date = EnableDate ? 1 : 0, time = EnableTime ? 1 : 0;
    // A flag changes only when ReadInt32 reports success; otherwise the earlier setting stays.
    if (rec.ReadInt32(offset, date))
        EnableDate = date != 0;
    if (rec.ReadInt32(offset + 4, time))
        EnableTime = time != 0;
    return offset + 8;
}

CScheduleCapability::CScheduleCapability(int nDeviceType) : CPhoneInfoBase(nDeviceType)
{
    // The defaults go first, since the profile load works on the values already held. Both calls
    // belong in this constructor because a virtual call from the base constructor would not reach
    // the versions of this class.
    FillByDefault();
    LoadProfileSettings();
}

// The one table behind loading, saving and the engine fill; a member left out here is missed by
// all three. The visitor's overload is picked by the member's type. The names are the stored
// profile keys exactly as spelled, so changing one cuts off the values saved under it.
template <class V>
void CScheduleCapability::ForEachValue(V&& visit)
{
    visit(m_bCanSet, "CanSet", CE_SD_CAN_SET);
    visit(m_bCanGet, "CanGet", CE_SD_CAN_GET);
    visit(m_bCanErase, "CanErase", CE_SD_CAN_ERASE);
    visit(m_record, "Record", CE_SD_RECORD);
    visit(m_recordTasks, "RecordTasks", CE_SD_RECORD_TASKS);
    visit(m_dateBegin, "DateBegin", CE_SD_DATE_BEGIN);
    visit(m_dateEnd, "DateEnd", CE_SD_DATE_END);
    visit(m_bEnableAllDay, "EnableAllDau", CE_SD_ENABLE_ALL_DAY);
    visit(m_memo, "Memo", CE_SD_MEMO);
    visit(m_place, "Place", CE_SD_PLACE);
    visit(m_telNo, "TelNo", CE_SD_TEL_NO);
    visit(m_title, "Title", CE_SD_TITLE);
    visit(m_bEnableAlarm, "EnableAlarm", CE_SD_ENABLE_ALARM);
    visit(m_bEnableVibrator, "EnableVibrator", CE_SD_ENABLE_VIBRATOR);
    visit(m_nAlarmTimeFmt, "AlarmTimeFmt", CE_SD_ALARM_TIME_FMT);
    visit(m_alarmDate, "AlarmDate", CE_SD_ALARM_DATE);
    visit(m_alarmTime, "AlarmTime", CE_SD_ALARM_TIME);
    visit(m_alarmSound, "AlarmSound", CE_SD_ALARM_SOUND);
    visit(m_alarmVolume, "AlarmVolume", CE_SD_ALARM_VOLUME);
    visit(m_repeatRule, "RepeatRule", CE_SD_REPEAT_RULE);
    visit(m_repeatNum, "RepeatNum", CE_SD_REPEAT_NUM);
    visit(m_bEnableRepeatWday, "EnableEpeatWday", CE_SD_ENABLE_REPEAT_WDAY);
    visit(m_alarmIcon, "AlarmIcon", CE_SD_ALARM_ICON);
    visit(m_url, "Url", CE_SD_URL);
    visit(m_geoPos, "GeoPos", CE_SD_GEO_POS);
    visit(m_bEnableHoliday, "EnableHoliday", CE_SD_ENABLE_HOLIDAY);
    visit(m_bEnableSecret, "EnableSecret", CE_SD_ENABLE_SECRET);
    visit(m_bEnableProtect, "EnableProtect", CE_SD_ENABLE_PROTECT);
    visit(m_bEnableIconDisp, "EnableIconDisp", CE_SD_ENABLE_ICON_DISP);
    visit(m_eventType, "EventType", CE_SD_EVENT_TYPE);
    visit(m_repeatUntilDate, "RepeatUntilDate", CE_SD_REPEAT_UNTIL);
}

// The formats belong to the item objects, so they must be set again whenever an item is replaced
// by a new one.
void CScheduleCapability::SetDispFormats()
{
    m_alarmSound.SetDispFormat(CalendarPhoneString(IDS_SCHED_ALARM_N));
    m_alarmVolume.SetDispFormat(CalendarPhoneString(IDS_SCHED_VOLUME_N));
    m_repeatRule.SetDispFormat(CalendarPhoneString(IDS_SCHED_REPEAT_RULE_N));
    m_repeatNum.SetDispFormat(CalendarPhoneString(IDS_SCHED_REPEAT_TIME_N));
    m_alarmIcon.SetDispFormat(CalendarPhoneString(IDS_SCHED_ICON_N));
    m_eventType.SetDispFormat(CalendarPhoneString(IDS_SCHED_EVENT_TYPE_N));
}

int CScheduleCapability::FillByDefault()
{
    CPhoneInfoBase::FillByDefault();
    // Nothing is allowed until the profile or the engine says so, which makes CanRead, CanWrite
    // and CanErase of the phone object refuse on bare defaults.
    m_bCanSet = m_bCanGet = m_bCanErase = false;
    m_record = CRecStd(1, 100);
    m_recordTasks = CRecStd(0, 0);
    m_dateBegin = CDateLimitItem(true);
    m_dateEnd = CDateTimeLimitItem(false);
    m_bEnableAllDay = false;
    m_memo = CItemStr(false, 0);
    m_place = CItemStr(false, 0);
    m_telNo = CItemStr(false, 0);
    m_title = CItemStr(true, 64);
    m_bEnableAlarm = m_bEnableVibrator = false;
    m_nAlarmTimeFmt = 0;
    m_alarmDate = CDateLimitItem(true);
    m_alarmTime = CTimeLimitItem(true);
    // These six are reset through pointers to whole new items, which also drops their display
    // formats. That is why SetDispFormats comes last.
    for (CItemInt* item : {&m_alarmSound, &m_alarmVolume, &m_repeatRule, &m_repeatNum, &m_alarmIcon, &m_eventType})
        *item = CItemInt();
    m_bEnableRepeatWday = false;
    m_url = CItemStr(false, 0);
    m_geoPos = CItemStr(false, 0);
    m_bEnableHoliday = m_bEnableSecret = m_bEnableProtect = m_bEnableIconDisp = false;
    m_repeatUntilDate = CDateTimeLimitItem(false);
    SetDispFormats();
    return 1;
}

namespace {

// Visitor for ForEachValue that reads from the profile. It ignores the offset; simple values use
// the name as their key, while records and items take it as the prefix of their own keys.
struct CapabilityProfileLoad {
    CPhoneInfoBase& owner;
    void operator()(bool& flag, const char* name, size_t) const
    {
        int v = flag ? 1 : 0;
        owner.LoadProfileValue(name, v);
        flag = v != 0;
    }
    void operator()(int& value, const char* name, size_t) const { owner.LoadProfileValue(name, value); }
    void operator()(CPhoneInfoBase::CRecStd& rec, const char* name, size_t) const { rec.LoadProfile(owner, name); }
    // The item types all arrive here as CItemStd, so date and time limits get their own fields
    // loaded only because the call is virtual.
    void operator()(CPhoneInfoBase::CItemStd& item, const char* name, size_t) const { item.LoadProfile(owner, name); }
};

// Counterpart of the load visitor. Names and the 1 or 0 form of flags must match it, or saved
// values are not found again.
struct CapabilityProfileSave {
    CPhoneInfoBase& owner;
    void operator()(bool& flag, const char* name, size_t) const { owner.SaveProfileValue(name, flag ? 1 : 0); }
    void operator()(int& value, const char* name, size_t) const { owner.SaveProfileValue(name, value); }
    void operator()(CPhoneInfoBase::CRecStd& rec, const char* name, size_t) const { rec.SaveProfile(owner, name); }
    void operator()(CPhoneInfoBase::CItemStd& item, const char* name, size_t) const { item.SaveProfile(owner, name); }
};

// Fills from the engine's record by offset and ignores the name. The end offset returned by an
// item is not needed, because each table entry brings its own start.
struct CapabilityEngineFill {
    const CEngineRecordView& rec;
    void operator()(bool& flag, const char*, size_t offset) const
    {
        int v = flag ? 1 : 0;
        // Goes through an int because the record holds flags as 32-bit numbers, and keeps the old
        // flag when the value can't be read.
        if (rec.ReadInt32(offset, v))
            flag = v != 0;
    }
    void operator()(int& value, const char*, size_t offset) const { rec.ReadInt32(offset, value); }
    void operator()(CPhoneInfoBase::CRecStd& item, const char*, size_t offset) const { item.FillByCommEng(rec, offset); }
    void operator()(CPhoneInfoBase::CItemStd& item, const char*, size_t offset) const { item.FillByCommEng(rec, offset); }
};

} // namespace

int CScheduleCapability::LoadProfileSettings()
{
    // When the base load fails, the calendar values stay as they were and 0 is returned.
    if (!CPhoneInfoBase::LoadProfileSettings())
        return 0;
    ForEachValue(CapabilityProfileLoad{*this});
    return 1;
}

int CScheduleCapability::SaveProfileSettings()
{
    CPhoneInfoBase::SaveProfileSettings();
    ForEachValue(CapabilityProfileSave{*this});
    return 1;
}

int CScheduleCapability::FillByCommEng(const CE_PhoneInfoBase* info)
{
    // The base has to accept the record before any calendar field is read from it; on refusal
    // nothing in the table changes.
    if (!CPhoneInfoBase::FillByCommEng(info))
        return 0;
    const CEngineRecordView rec = EngineView(info);
    ForEachValue(CapabilityEngineFill{rec});
    return 1;
}

// Bit 0 is Sunday and bit 6 Saturday. Mask 34 (2 + 32) has bits 1 and 5 set and gives the Monday
// and Friday texts joined by a comma. Higher bits are ignored, so 0 and 128 both give the "none"
// text.
std::string CScheduleCapability::GetWeekdayText(int mask)
{
    static constexpr unsigned kNames[7] = {IDS_SCHED_SUN, IDS_SCHED_MON,  IDS_SCHED_TUES, IDS_SCHED_WED,
                                           IDS_SCHED_THUR, IDS_SCHED_FRI, IDS_SCHED_SAT};
    std::string text;
    for (int bit = 0; bit < 7; ++bit) {
        if (!(mask & (1 << bit)))
            continue;
        if (!text.empty())
            text += ',';
        text += CalendarPhoneString(kNames[bit]);
    }
    return text.empty() ? CalendarPhoneString(IDS_SCHED_NONE) : text;
}
