#pragma once
// Date and time texts of the calendar, and the calendar's own message texts.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// How dates and times are shown. Tests set their own.
struct CScheduleLocale {
    std::string shortDateFormat;  // strftime form; empty: the built-in "%m/%d/%y"
    bool twelveHour = false;      // "%I:%M %p" instead of "%H:%M"

    // From the C library's current LC_TIME locale (D_FMT, and T_FMT naming a 12-hour field).
    static CScheduleLocale FromSystem();
    // The settings in use; FromSystem() at first use.
    static CScheduleLocale& Current();
};

std::string FormatScheduleDate(int32_t date);
std::string FormatScheduleTime(int32_t time);
std::string FormatScheduleDateTime(int32_t date, int32_t time);  // date, one blank, time
// CR LF, then LF, then CR each become one blank.
std::string MakeSingleLine(std::string_view text);

// Text of one of the calendar's string ids (empty when unknown).
const std::string& ScheduleString(unsigned id);
// Fills "%d" and "%s" in order with args; "%%" is a percent sign. Anything else is copied.
std::string FormatScheduleString(std::string_view format, std::initializer_list<std::string> args);
std::string FormatScheduleString(unsigned id, std::initializer_list<std::string> args);

// String ids the calendar model and document use.
enum : unsigned {
    IDS_SCHED_DATE_FORMAT = 10058,
    IDS_SCHED_TIME_24 = 10059,
    IDS_SCHED_GEO_POSITION = 10060,
    IDS_SCHED_GEO_LATITUDE = 10061,
    IDS_SCHED_GEO_LONGITUDE = 10062,
    IDS_SCHED_GEO_UNIT = 10063,
    IDS_SCHED_TIME_12 = 10065,
    IDS_SCHED_ALARM_NONE = 10066,
    IDS_SCHED_END_NONE = 10067,
    IDS_SCHED_OLD_VERSION_FILE = 10085,
    IDS_SCHED_ON_BEGIN_TIME = 10094,
    IDS_SCHED_MIN_BEFORE = 10096,
    IDS_SCHED_MINS_BEFORE = 10097,
    IDS_SCHED_HOUR_BEFORE = 10098,
    IDS_SCHED_HOURS_BEFORE = 10099,
    IDS_SCHED_HOUR_MIN_BEFORE = 10100,
    IDS_SCHED_HOUR_MINS_BEFORE = 10101,
    IDS_SCHED_HOURS_MIN_BEFORE = 10102,
    IDS_SCHED_HOURS_MINS_BEFORE = 10103,
    IDS_SCHED_IMPORTED = 15004,
    IDS_SCHED_NO_VALID_DATA = 15005,
    IDS_SCHED_LIST_FULL = 15008,
    IDS_SCHED_WRONG_PASSWORD = 15009,
    IDS_SCHED_ASK_MIGRATE = 15011,
    IDS_SCHED_MIGRATED = 15014,
    IDS_SCHED_MIGRATE_FAILED = 15015,
};
