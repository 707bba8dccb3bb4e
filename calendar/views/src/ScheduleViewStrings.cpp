/*
 * Finds the text for a string id by asking three sources in turn: the table here, then
 * ScheduleString, then CalendarPhoneString. The first two are passed over when they have no text,
 * while the last one's answer is returned as it is. An id in the local table therefore hides the
 * same id in the other two.
 */
#include "calendarviews/ScheduleViewStrings.h"

#include "calendar/ScheduleText.h"
#include "calendarphone/CalendarPhoneStrings.h"

#include <map>

const std::string& ScheduleViewString(unsigned id)
{
    // Built once, on the first call, and kept until the program ends, so references to its texts
    // stay valid for callers.
    static const std::map<unsigned, std::string> table = {
        {IDS_COL_ALARM_SETTING, "Alarm Setting"},
        {IDS_COL_ALARM_TIME, "Alarm Time"},
        {IDS_COL_ALARM_TYPE, "Alarm Type"},
        {IDS_COL_ALARM_VOLUME, "Alarm Volume"},
        {IDS_COL_ALL_DAY, "All Day"},
        {IDS_COL_START_TIME, "Start Time"},
        {IDS_COL_CONTENTS, "Contents"},
        {IDS_COL_END_TIME, "End Time"},
        {IDS_COL_GEO_POS, "Location"},
        {IDS_COL_HOLIDAY, "Holiday Setting"},
        {IDS_COL_ICON_TYPE, "Icon Type"},
        {IDS_COL_ICON_SETTING, "Icon Setting"},
        {IDS_COL_LOCATION, "Location Information"},
        {IDS_COL_PROTECT, "Protect"},
        {IDS_COL_RECORD_NO, "Record Number"},
        {IDS_COL_REPEAT_TIME, "Repeat Time"},
        {IDS_COL_REPEAT_RULE, "Repeat Rule"},
        {IDS_COL_WEEKDAY, "Specify Weekday"},
        {IDS_COL_SECRET, "Secret"},
        {IDS_COL_TEL_NO, "Telephone Number"},
        {IDS_COL_TITLE, "Title"},
        {IDS_COL_URL, "URL"},
        {IDS_COL_VIBRATOR, "Vibrator Setting"},
        {IDS_COL_EVENT_TYPE, "Event Type"},
        {IDS_COL_REPEAT_UNTIL, "Repeat Until"},
        {IDS_VIEW_EDIT_CAPTION, "Edit"},
        {IDS_VIEW_NEW_CAPTION, "New"},
        {IDS_COLDLG_TITLE, "Title"},
        {IDS_COLDLG_NOTE, "Note"},
        {IDS_COLDLG_NOT_SUPPORTED, "Not Supported by Current Connected Phone"},
        {IDS_VIEW_ASK_DELETE, "Deleting the selected schedule.\nContinue?"},
    };
    // Being found is enough here; the emptiness test applies just to the second source.
    if (const auto it = table.find(id); it != table.end())
        return it->second;
    if (const std::string& text = ScheduleString(id); !text.empty())
        return text;
    return CalendarPhoneString(id);
}
