/*
 * Schedule entries keep dates and times as decimal integers, such as 20240131 and 93015 for
 * 09:30:15, and arithmetic on them goes through std::chrono and back. Normalize derives the end
 * and the alarm default from the begin and the flags, and the text methods then format the stored
 * fields without deriving them again. Items come from a free list per thread, except in sanitizer
 * builds.
 */
#include "calendar/ScheduleItem.h"

#include "calendar/ScheduleText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <tuple>

using namespace std::chrono;

namespace {

year_month_day ToYmd(int32_t date)
{
    return year_month_day{year{date / 10000}, month{unsigned((date / 100) % 100)},
                          day{unsigned(date % 100)}};
}

int32_t FromYmd(const year_month_day& ymd)
{
    return int32_t(ymd.year()) * 10000 + int32_t(unsigned(ymd.month())) * 100 + int32_t(unsigned(ymd.day()));
}

// ToYmd only splits the digits, so this check is what turns away a date such as 20230229.
bool IsCalendarDate(int32_t date)
{
    return date > 0 && ToYmd(date).ok();
}

} // namespace

// ---- allocation ----

namespace {

#if defined(__SANITIZE_ADDRESS__)
// With the pool off, each item is a separate heap allocation, so the sanitizer can see use after
// delete.
constexpr bool kItemPool = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kItemPool = false;
#else
constexpr bool kItemPool = true;
#endif
#else
constexpr bool kItemPool = true;
#endif

// Free items of this thread, linked through their first bytes. Blocks are never returned: the
// pool keeps the most items that were held at once.
class ScheduleItemPool {
public:
    static constexpr size_t kItemsPerBlock = 256;

    void* Take()
    {
        if (!m_free)
            AddBlock();
        Slot* s = m_free;
        m_free = s->next;
        return s;
    }
    void Give(void* p) noexcept
    {
        auto* s = static_cast<Slot*>(p);
        s->next = m_free;
        m_free = s;
    }

private:
    // A free slot holds the link in the same bytes an item will use, so the list needs no extra
    // memory.
    union Slot {
        Slot* next;
        alignas(CScheduleItem) std::byte item[sizeof(CScheduleItem)];
    };
    void AddBlock()
    {
        auto* block = static_cast<Slot*>(::operator new(sizeof(Slot) * kItemsPerBlock));
        // Counting down leaves the first slot on top, so Take hands out a new block in address
        // order.
        for (size_t i = kItemsPerBlock; i-- > 0;)
            Give(block + i);
    }

    Slot* m_free = nullptr;
};

// One pool per thread needs no lock. An item deleted on another thread joins that thread's list,
// which works because blocks are never freed.
thread_local ScheduleItemPool t_itemPool;

} // namespace

void* CScheduleItem::operator new(size_t size)
{
    if (!kItemPool || size != sizeof(CScheduleItem))
        return ::operator new(size);
    return t_itemPool.Take();
}

void CScheduleItem::operator delete(void* p, size_t size) noexcept
{
    if (!p)
        return;
    // This must be the same test as in operator new, so that memory goes back to where it came
    // from. The size differs for a larger derived class.
    if (!kItemPool || size != sizeof(CScheduleItem)) {
        ::operator delete(p);
        return;
    }
    t_itemPool.Give(p);
}

// The parts are not checked: a day past the month's end rolls over, so 20230230 becomes 2 March.
ScheduleDateTime MakeScheduleDateTime(int32_t date, int32_t time)
{
    const local_days d{ToYmd(date)};
    return d + hours{time / 10000} + minutes{(time / 100) % 100} + seconds{time % 100};
}

int32_t ScheduleDatePart(ScheduleDateTime t)
{
    return FromYmd(year_month_day{floor<days>(t)});
}

int32_t ScheduleTimePart(ScheduleDateTime t)
{
    // floor rounds down even before 1970, so the seconds since midnight are never negative. 34215
    // seconds give 9, 30 and 15, stored as 93015.
    const auto s = (t - floor<days>(t)).count();
    return int32_t(s / 3600 * 10000 + s / 60 % 60 * 100 + s % 60);
}

// A date that is not in the calendar, such as 0, comes back unchanged. 20240131 plus 1 gives
// 20240201.
int32_t AddScheduleDays(int32_t date, int32_t n)
{
    if (!IsCalendarDate(date))
        return date;
    return FromYmd(year_month_day{sys_days{ToYmd(date)} + days{n}});
}

// The result is negative when to is earlier, and 0 when either date is invalid, which looks the
// same as equal dates.
int32_t ScheduleDaysBetween(int32_t from, int32_t to)
{
    if (!IsCalendarDate(from) || !IsCalendarDate(to))
        return 0;
    return int32_t((sys_days{ToYmd(to)} - sys_days{ToYmd(from)}).count());
}

void CScheduleItem::SetBegin(ScheduleDateTime t)
{
    m_nBeginDate = ScheduleDatePart(t);
    m_nBeginTime = ScheduleTimePart(t);
}

void CScheduleItem::SetEnd(ScheduleDateTime t)
{
    m_nEndDate = ScheduleDatePart(t);
    m_nEndTime = ScheduleTimePart(t);
}

void CScheduleItem::SetAlarm(ScheduleDateTime t)
{
    m_nAlarmDate = ScheduleDatePart(t);
    m_nAlarmTime = ScheduleTimePart(t);
}

ScheduleDateTime CScheduleItem::GetRepeatUntil(int32_t fallbackDate) const
{
    const int32_t date = m_nRepeatUntilDate > 0 ? m_nRepeatUntilDate
                       : fallbackDate > 0       ? fallbackDate
                                                : m_nBeginDate;
    return MakeScheduleDateTime(date, 0);
}

int32_t CScheduleItem::GetAlarmLeadMinutes() const
{
    return int32_t((GetBegin() - GetAlarm()).count() / 60);  // truncates toward zero
}

// Times of day and the repeat-until date stay as they are. An end or alarm date of 0 means none
// and is not moved.
void CScheduleItem::ShiftDays(int32_t n)
{
    if (n == 0)
        return;
    m_nBeginDate = AddScheduleDays(m_nBeginDate, n);
    if (m_nEndDate != 0)
        m_nEndDate = AddScheduleDays(m_nEndDate, n);
    if (m_nAlarmDate != 0)
        m_nAlarmDate = AddScheduleDays(m_nAlarmDate, n);
}

// End rules, first match wins:
//   all day                -> end = begin date at 23:59:59
//   end date and time set  -> end = begin when the end is earlier
//   only end date set      -> end date at least the begin date; end time = begin time
//   only end time set      -> end date = begin date, next day when the end time is earlier
//   neither                -> end = begin
// Then an alarm date of 0 or below becomes the begin date at 00:00.
void CScheduleItem::Normalize()
{
    if (m_bAllDay) {
        m_nEndDate = m_nBeginDate;
        m_nEndTime = 235959;
    } else if (m_bEndDateSet && m_bEndTimeSet) {
        // tie compares the dates first and the times only when the dates are equal.
        if (std::tie(m_nEndDate, m_nEndTime) < std::tie(m_nBeginDate, m_nBeginTime)) {
            m_nEndDate = m_nBeginDate;
            m_nEndTime = m_nBeginTime;
        }
    } else if (m_bEndDateSet) {
        if (m_nEndDate < m_nBeginDate)
            m_nEndDate = m_nBeginDate;
        m_nEndTime = m_nBeginTime;
    } else if (m_bEndTimeSet) {
        // A begin of 20240131 at 230000 with an end time of 10000 ends on 20240201.
        m_nEndDate = m_nEndTime < m_nBeginTime ? AddScheduleDays(m_nBeginDate, 1) : m_nBeginDate;
    } else {
        m_nEndDate = m_nBeginDate;
        m_nEndTime = m_nBeginTime;
    }
    if (m_nAlarmDate <= 0) {
        m_nAlarmDate = m_nBeginDate;
        m_nAlarmTime = 0;
    }
}

// Contents, location, end and alarm are not compared, so entries that differ only there count as
// the same.
bool CScheduleItem::IsSameEntry(const CScheduleItem& other) const
{
    return m_nEventType == other.m_nEventType && m_nBeginDate == other.m_nBeginDate
        && m_nBeginTime == other.m_nBeginTime && m_strTitle == other.m_strTitle;
}

std::string CScheduleItem::GetBeginText(bool) const
{
    return FormatScheduleDateTime(m_nBeginDate, m_nBeginTime);
}

std::string CScheduleItem::GetEndText(bool full) const
{
    // With full set, the end is shown as stored, including parts that Normalize filled in;
    // otherwise parts the user did not set appear as dashes.
    if (full || (m_bEndDateSet && m_bEndTimeSet))
        return FormatScheduleDateTime(m_nEndDate, m_nEndTime);
    if (m_bEndDateSet)
        return FormatScheduleDate(m_nEndDate) + " --:--";
    if (m_bEndTimeSet)
        return "----/--/-- " + FormatScheduleTime(m_nEndTime);
    return ScheduleString(IDS_SCHED_END_NONE);
}

std::string CScheduleItem::GetAlarmText(bool full) const
{
    if (full)
        return FormatScheduleDateTime(m_nAlarmDate, m_nAlarmTime);
    if (!m_bAlarm || m_nAlarmTimeFmt == CE_SD_ALARM_TIME_NONE)
        return ScheduleString(IDS_SCHED_ALARM_NONE);
    if (m_nAlarmTimeFmt == CE_SD_ALARM_TIME_ABSOLUTE || m_nAlarmTimeFmt == CE_SD_ALARM_TIME_SAME_AS_BEGIN)
        return FormatScheduleDateTime(m_nAlarmDate, m_nAlarmTime);
    if (m_nAlarmTimeFmt != CE_SD_ALARM_TIME_RELATIVE)
        return {};

    const int32_t m = GetAlarmLeadMinutes();
    // Covers an alarm at or after the begin, and one less than a minute before it, since the lead
    // is cut to whole minutes.
    if (m <= 0)
        return ScheduleString(IDS_SCHED_ON_BEGIN_TIME);
    // The singular or plural string is chosen for each part: 61 minutes give 1 and 1, 125 give 2
    // and 5, and 120 leave out the minutes.
    const int32_t h = m / 60, r = m % 60;
    const std::string hs = std::to_string(h), rs = std::to_string(r);
    if (h == 0)
        return FormatScheduleString(r == 1 ? IDS_SCHED_MIN_BEFORE : IDS_SCHED_MINS_BEFORE, {rs});
    if (r == 0)
        return FormatScheduleString(h == 1 ? IDS_SCHED_HOUR_BEFORE : IDS_SCHED_HOURS_BEFORE, {hs});
    const unsigned id = h == 1 ? (r == 1 ? IDS_SCHED_HOUR_MIN_BEFORE : IDS_SCHED_HOUR_MINS_BEFORE)
                               : (r == 1 ? IDS_SCHED_HOURS_MIN_BEFORE : IDS_SCHED_HOURS_MINS_BEFORE);
    return FormatScheduleString(id, {hs, rs});
}

std::string CScheduleItem::GetRepeatUntilText() const
{
    return m_nRepeatUntilDate > 0 ? FormatScheduleDate(m_nRepeatUntilDate) : std::string();
}

namespace {

std::string Trim(const std::string& s)
{
    const char* blanks = " \t\r\n";
    const size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// Only a is lowered, so b must be given in lower case.
bool EqualsNoCase(const std::string& a, const char* b)
{
    const std::string_view v(b);
    return a.size() == v.size() && std::equal(a.begin(), a.end(), v.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == y;
    });
}

} // namespace

// Turns "lat=1&datum=x" into labelled parts joined by '/', in the order of kKeys, so datum comes
// first here. Unknown keys and empty values are left out, and a repeated key keeps its last value.
std::string CScheduleItem::GetGeoPosText() const
{
    static constexpr const char* kKeys[] = {"datum", "unit", "lat", "lon"};
    static constexpr unsigned kLabels[] = {IDS_SCHED_GEO_POSITION, IDS_SCHED_GEO_UNIT,
                                           IDS_SCHED_GEO_LATITUDE, IDS_SCHED_GEO_LONGITUDE};
    std::array<std::string, 4> values;
    int key = -1;  // index of the current key, -1 when unknown
    std::string collected;
    auto endValue = [&] {
        if (key >= 0)
            values[size_t(key)] = collected;
        key = -1;
        collected.clear();
    };
    // '=' and '&' are below every trail byte of a double-byte character, so a byte scan
    // finds them only as characters of their own.
    for (char c : m_strGeoPos) {
        // Whatever was collected since the last separator is the key name. A second '=' in one
        // part therefore makes the earlier value a name: "lat=1=2" ends with an unknown key and
        // gives nothing.
        if (c == '=') {
            const std::string name = Trim(collected);
            key = -1;
            for (int i = 0; i < 4; ++i)
                if (EqualsNoCase(name, kKeys[i]))
                    key = i;
            collected.clear();
        } else if (c == '&') {
            endValue();
        } else {
            collected += c;
        }
    }
    // The last value has no '&' after it, so it is stored here.
    endValue();

    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i].empty())
            continue;
        if (!out.empty())
            out += '/';
        out += ScheduleString(kLabels[i]) + "=" + values[i];
    }
    return out;
}
