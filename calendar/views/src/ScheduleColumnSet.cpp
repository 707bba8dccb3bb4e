/*
 * Builds the ordered set of schedule columns from a fixed table, the phone's capabilities and the
 * visibility saved in the profile. A column's position in the table is its index here and also
 * part of its profile key. The constructor reads the saved state and the destructor writes the
 * current one back, so even a set built with reset replaces the saved values when it ends. The
 * lookup methods walk the columns in set order.
 */
#include "calendarviews/ScheduleColumnSet.h"

#include "calendarphone/ScheduleCapability.h"
#include "calendarviews/ScheduleViewStrings.h"
#include "core/Profile.h"

namespace {

struct ScheduleColumnRow {
    unsigned id;
    bool always;
};

// In set order; index = position.
constexpr ScheduleColumnRow kScheduleColumnRows[CScheduleColumnSet::kColumnCount] = {
    {IDS_COL_START_TIME, true},    {IDS_COL_END_TIME, true},      {IDS_COL_TITLE, true},
    {IDS_COL_CONTENTS, false},     {IDS_COL_LOCATION, false},     {IDS_COL_TEL_NO, false},
    {IDS_COL_EVENT_TYPE, false},   {IDS_COL_ALL_DAY, false},      {IDS_COL_ALARM_SETTING, false},
    {IDS_COL_VIBRATOR, false},     {IDS_COL_ALARM_TIME, false},   {IDS_COL_ALARM_TYPE, false},
    {IDS_COL_ALARM_VOLUME, false}, {IDS_COL_REPEAT_RULE, false},  {IDS_COL_REPEAT_TIME, false},
    {IDS_COL_REPEAT_UNTIL, false}, {IDS_COL_HOLIDAY, false},      {IDS_COL_SECRET, false},
    {IDS_COL_PROTECT, false},      {IDS_COL_ICON_TYPE, false},    {IDS_COL_ICON_SETTING, false},
    {IDS_COL_URL, false},          {IDS_COL_GEO_POS, false},      {IDS_COL_WEEKDAY, false},
};

// The key comes from the position, so row 3 is saved as "Column3". Inserting or reordering table
// rows would attach saved values to other columns.
std::string ColumnValueName(int index)
{
    return "Column" + std::to_string(index);
}

} // namespace

// Tells whether the phone can hold a field. Without capabilities, as when cap is null, start time
// is the sole supported field; ids not listed in the switch count as unsupported.
bool CScheduleColumnSet::IsFieldSupported(const CScheduleCapability* cap, unsigned id)
{
    if (id == IDS_COL_START_TIME)
        return true;
    if (!cap)
        return false;
    const CScheduleCapability& c = *cap;
    switch (id) {
    case IDS_COL_END_TIME: return c.m_dateEnd.EnableDate || c.m_dateEnd.EnableTime;
    case IDS_COL_TITLE: return c.m_title.MaxLen > 0;
    case IDS_COL_CONTENTS: return c.m_memo.MaxLen > 0;
    case IDS_COL_LOCATION: return c.m_place.MaxLen > 0;
    case IDS_COL_TEL_NO: return c.m_telNo.MaxLen > 0;
    case IDS_COL_EVENT_TYPE: return c.m_eventType.IsEnabled();
    case IDS_COL_ALL_DAY: return c.m_bEnableAllDay;
    case IDS_COL_ALARM_SETTING: return c.m_bEnableAlarm;
    case IDS_COL_VIBRATOR: return c.m_bEnableVibrator;
    case IDS_COL_ALARM_TIME: return c.m_nAlarmTimeFmt != 0;
    case IDS_COL_ALARM_TYPE: return c.m_alarmSound.IsEnabled();
    case IDS_COL_ALARM_VOLUME: return c.m_alarmVolume.IsEnabled();
    case IDS_COL_REPEAT_RULE: return c.m_repeatRule.IsEnabled();
    // A repeat count needs a real range to choose from: limits of 1 and 1 leave nothing to set, so
    // the column is unsupported even if the field is enabled.
    case IDS_COL_REPEAT_TIME: return c.m_repeatNum.IsEnabled() && c.m_repeatNum.MinValue < c.m_repeatNum.MaxValue;
    case IDS_COL_REPEAT_UNTIL: return c.m_repeatUntilDate.EnableDate;
    case IDS_COL_HOLIDAY: return c.m_bEnableHoliday;
    case IDS_COL_SECRET: return c.m_bEnableSecret;
    case IDS_COL_PROTECT: return c.m_bEnableProtect;
    case IDS_COL_ICON_TYPE: return c.m_alarmIcon.IsEnabled();
    case IDS_COL_ICON_SETTING: return c.m_bEnableIconDisp;
    case IDS_COL_URL: return c.m_url.MaxLen > 0;
    case IDS_COL_GEO_POS: return c.m_geoPos.MaxLen > 0;
    case IDS_COL_WEEKDAY: return c.m_bEnableRepeatWday;
    default: return false;
    }
}

CScheduleColumnSet::CScheduleColumnSet(const CScheduleCapability* cap, bool reset)
{
    const CProfile profile(kProfileName);
    m_columns.reserve(kColumnCount);
    for (int i = 0; i < kColumnCount; ++i) {
        CScheduleColumn col;
        col.nStringId = kScheduleColumnRows[i].id;
        col.strTitle = ScheduleViewString(col.nStringId);
        col.bAlwaysShown = kScheduleColumnRows[i].always;
        col.bSupported = IsFieldSupported(cap, col.nStringId);
        col.bVisible = col.bAlwaysShown || col.bSupported;
        // The default worked out above is used as it stands on reset; otherwise it only fills in
        // for a key that the profile lacks.
        if (!reset)
            col.bVisible = profile.GetProfileInt(kSection, ColumnValueName(i), col.bVisible ? 1 : 0) != 0;
        m_columns.push_back(std::move(col));
    }
}

CScheduleColumnSet::~CScheduleColumnSet()
{
    Store();
}

void CScheduleColumnSet::Store() const
{
    CProfile profile(kProfileName);
    for (int i = 0; i < GetCount(); ++i)
        profile.WriteProfileInt(kSection, ColumnValueName(i), m_columns[size_t(i)].bVisible ? 1 : 0);
}

// Steps through the visible columns: start with a negative index and pass each result back in. If
// columns 0, 1 and 4 are visible, 1 gives 4 and 4 gives -1, the end. Passing that -1 in again
// starts over at 0.
int CScheduleColumnSet::GetNextVisible(int i) const
{
    for (int j = i < 0 ? 0 : i + 1; j < GetCount(); ++j)
        if (m_columns[size_t(j)].bVisible)
            return j;
    return -1;
}

int CScheduleColumnSet::GetVisibleCount() const
{
    int n = 0;
    for (const CScheduleColumn& c : m_columns)
        n += c.bVisible ? 1 : 0;
    return n;
}

// Maps a zero-based place among the visible columns to a string id, counting n down at each
// visible one. With columns 0, 2 and 5 visible, n = 1 gives the id of column 2; a place past the
// end gives -1.
int CScheduleColumnSet::GetVisibleStringId(int n) const
{
    if (n < 0)
        return -1;
    for (const CScheduleColumn& c : m_columns)
        if (c.bVisible && n-- == 0)
            return int(c.nStringId);
    return -1;
}
