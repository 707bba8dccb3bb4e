#pragma once
// Texts of the calendar's phone binding and capability dialog.

#include <string>

enum : unsigned {
    IDS_SCHED_ICON_N = 10048,
    IDS_SCHED_ALARM_N = 10049,
    IDS_SCHED_VOLUME_N = 10050,
    IDS_SCHED_REPEAT_TIME_N = 10051,
    IDS_SCHED_REPEAT_RULE_N = 10052,
    IDS_SCHED_FALSE = 10055,
    IDS_SCHED_TRUE = 10056,
    IDS_SCHED_UNKNOWN = 10069,
    IDS_SCHED_FRI = 10077,
    IDS_SCHED_MON = 10078,
    IDS_SCHED_NONE = 10079,
    IDS_SCHED_SAT = 10080,
    IDS_SCHED_SUN = 10081,
    IDS_SCHED_THUR = 10082,
    IDS_SCHED_TUES = 10083,
    IDS_SCHED_WED = 10084,
    IDS_SCHED_EVENT_TYPE_N = 10091,
    IDS_SCHED_INFO_NOT_AVAILABLE = 10108,
    IDS_SCHED_INFO_PROPERTY = 10109,
    IDS_SCHED_INFO_VALUE = 10110,
    // 10111-10152: the capability dialog's row labels, in its order (10140 unused)
    IDS_SCHED_INFO_FIRST_LABEL = 10111,
    IDS_SCHED_INFO_NOT_SET = 10153,
    IDS_SCHED_NOT_SUPPORTED_MODEL = 10105,
    IDS_SCHED_NOT_SUPPORTED = 10106,
    IDS_SCHED_CALENDAR = 10164,
    IDS_SCHED_EXPORTED = 15016,
    IDS_SCHED_RANGE_EMPTY = 15017,
    IDS_SCHED_WRITE_LIMIT = 15018,
};

// Text of one of these ids (empty when unknown).
const std::string& CalendarPhoneString(unsigned id);
