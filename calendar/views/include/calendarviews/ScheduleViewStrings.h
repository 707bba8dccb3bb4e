#pragma once
// String ids and texts of the calendar's views: column titles, list menus and questions.

#include <string>

enum : unsigned {
    IDS_COL_ALARM_SETTING = 10001,
    IDS_COL_ALARM_TIME = 10002,
    IDS_COL_ALARM_TYPE = 10003,
    IDS_COL_ALARM_VOLUME = 10004,
    IDS_COL_ALL_DAY = 10005,
    IDS_COL_START_TIME = 10006,
    IDS_COL_CONTENTS = 10007,
    IDS_COL_END_TIME = 10008,
    IDS_COL_GEO_POS = 10009,
    IDS_COL_HOLIDAY = 10010,
    IDS_COL_ICON_TYPE = 10011,
    IDS_COL_ICON_SETTING = 10012,
    IDS_COL_LOCATION = 10013,
    IDS_COL_PROTECT = 10014,
    IDS_COL_RECORD_NO = 10015,
    IDS_COL_REPEAT_TIME = 10016,
    IDS_COL_REPEAT_RULE = 10017,
    IDS_COL_WEEKDAY = 10018,
    IDS_COL_SECRET = 10019,
    IDS_COL_TEL_NO = 10020,
    IDS_COL_TITLE = 10021,
    IDS_COL_URL = 10022,
    IDS_COL_VIBRATOR = 10023,
    IDS_COL_EVENT_TYPE = 10092,
    IDS_COL_REPEAT_UNTIL = 10093,
    IDS_VIEW_EDIT_CAPTION = 10053,
    IDS_VIEW_NEW_CAPTION = 10054,
    IDS_COLDLG_TITLE = 10086,
    IDS_COLDLG_NOTE = 10087,
    IDS_COLDLG_NOT_SUPPORTED = 10088,
    IDS_VIEW_ASK_DELETE = 15013,
};

// Text of one of the views' ids, else of the calendar's other tables (empty when unknown).
const std::string& ScheduleViewString(unsigned id);
