/*
 * Turns packed integer dates (YYYYMMDD) and times (HHMMSS) into display text, and looks up the
 * calendar's English messages by id. CScheduleLocale::Current() supplies the date pattern and the
 * choice of 12 or 24 hours, and StrFTime does the formatting. The locale is read at the first call
 * of Current() and then kept, so the program has to set its locale before anything here formats a
 * date or time. Messages with placeholders go through FormatScheduleString, which fills them from
 * ready-made strings.
 */
#include "calendar/ScheduleText.h"

#include "core/CodePage.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <langinfo.h>
#include <unordered_map>

namespace {

const std::unordered_map<unsigned, std::string>& Table()
{
    // Built on the first call and constant from then on, so the references ScheduleString hands
    // out stay valid until static objects are destroyed.
    static const std::unordered_map<unsigned, std::string> table{
        {IDS_SCHED_DATE_FORMAT, "%m/%d/%y"},
        {IDS_SCHED_TIME_24, "%H:%M"},
        {IDS_SCHED_GEO_POSITION, "GEO Position"},
        {IDS_SCHED_GEO_LATITUDE, "Latitude"},
        {IDS_SCHED_GEO_LONGITUDE, "Longitude"},
        {IDS_SCHED_GEO_UNIT, "GEO Position Unit"},
        {IDS_SCHED_TIME_12, "%I:%M %p"},
        {IDS_SCHED_ALARM_NONE, "None"},
        {IDS_SCHED_END_NONE, "None"},
        {IDS_SCHED_OLD_VERSION_FILE, "Old Version File"},
        {IDS_SCHED_ON_BEGIN_TIME, "On Begin Time"},
        {IDS_SCHED_MIN_BEFORE, "%d Min Before"},
        {IDS_SCHED_MINS_BEFORE, "%d Mins Before"},
        {IDS_SCHED_HOUR_BEFORE, "%d Hour Before"},
        {IDS_SCHED_HOURS_BEFORE, "%d Hours Before"},
        {IDS_SCHED_HOUR_MIN_BEFORE, "%d Hour %d Min Before"},
        {IDS_SCHED_HOUR_MINS_BEFORE, "%d Hour %d Mins Before"},
        {IDS_SCHED_HOURS_MIN_BEFORE, "%d Hours %d Min Before"},
        {IDS_SCHED_HOURS_MINS_BEFORE, "%d Hours %d Mins Before"},
        {IDS_SCHED_IMPORTED, "%d data has been imported"},
        {IDS_SCHED_NO_VALID_DATA, "No valid data found"},
        {IDS_SCHED_LIST_FULL, "Maximum recordable items has been reached.\nAll excess data will be ignored."},
        {IDS_SCHED_WRONG_PASSWORD, "Incorrect Password."},
        {IDS_SCHED_ASK_MIGRATE, "Previous version data found.\nDo you want to load?"},
        {IDS_SCHED_MIGRATED, "Previous version data saved as [%s]"},
        {IDS_SCHED_MIGRATE_FAILED,
         "Previous version data was found, but failed to save as current schedule data name.\n"
         "You can go to menu File-Open to open the old version scheduler file directly."},
    };
    return table;
}

// Formats a date-time with strftime into 50 bytes; empty when it does not fit or gives nothing.
std::string StrFTime(const std::string& format, int32_t date, int32_t time)
{
    std::tm tm{};
    // Date 20240510 with time 93000 gives tm_year 124, tm_mon 4 (May, counted from 0), tm_mday 10
    // and 9:30:00.
    tm.tm_year = date / 10000 - 1900;
    tm.tm_mon = (date / 100) % 100 - 1;
    tm.tm_mday = date % 100;
    tm.tm_hour = time / 10000;
    tm.tm_min = (time / 100) % 100;
    tm.tm_sec = time % 100;
    using namespace std::chrono;
    // strftime takes the weekday and the day of the year from tm and does not work them out, so
    // patterns with a day name or %j need them set. For 20240510 they become 5 (Friday, with
    // Sunday as 0) and 130. A date that does not exist, such as 20240230, leaves both at 0.
    const year_month_day ymd{year{date / 10000}, month{unsigned((date / 100) % 100)}, day{unsigned(date % 100)}};
    if (ymd.ok()) {
        const sys_days d{ymd};
        tm.tm_wday = int(weekday{d}.c_encoding());
        tm.tm_yday = int((d - sys_days{ymd.year() / January / 1}).count());
    }
    char buf[50];
    // A result of 0 leaves the buffer's contents unspecified, so the string is built from n and
    // not by looking for a terminator.
    const size_t n = std::strftime(buf, sizeof buf, format.c_str(), &tm);
    std::string out(buf, n);
    // Month and day-period names come in the locale's code set; model text is CP932.
    const bool ascii = std::all_of(out.begin(), out.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii && std::string_view(nl_langinfo(CODESET)) == "UTF-8")
        out = cp932::FromUtf8(out);
    return out;
}

} // namespace

CScheduleLocale CScheduleLocale::FromSystem()
{
    // nl_langinfo may reuse its buffer at the next call, so each pattern is copied into a string
    // before the next one is asked for.
    CScheduleLocale l;
    if (const char* d = nl_langinfo(D_FMT))
        l.shortDateFormat = d;
    if (const char* t = nl_langinfo(T_FMT)) {
        const std::string tf = t;
        l.twelveHour = tf.find("%I") != std::string::npos || tf.find("%l") != std::string::npos
                    || tf.find("%r") != std::string::npos;
    }
    return l;
}

// The reference is not const: a change made through it applies to all later formatting.
CScheduleLocale& CScheduleLocale::Current()
{
    static CScheduleLocale current = FromSystem();
    return current;
}

std::string FormatScheduleDate(int32_t date)
{
    const auto& fmt = CScheduleLocale::Current().shortDateFormat;
    std::string s = fmt.empty() ? std::string() : StrFTime(fmt, date, 0);
    // Covers both a locale without a date pattern and a pattern whose result is empty or too long
    // for StrFTime.
    if (s.empty())
        s = StrFTime(ScheduleString(IDS_SCHED_DATE_FORMAT), date, 0);
    return s;
}

std::string FormatScheduleTime(int32_t time)
{
    const unsigned id = CScheduleLocale::Current().twelveHour ? IDS_SCHED_TIME_12 : IDS_SCHED_TIME_24;
    // The date is only a valid filler, since neither time pattern prints it. Time 130500 gives
    // "01:05 PM" or "13:05".
    return StrFTime(ScheduleString(id), 20000101, time);
}

std::string FormatScheduleDateTime(int32_t date, int32_t time)
{
    return FormatScheduleDate(date) + " " + FormatScheduleTime(time);
}

std::string MakeSingleLine(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A CR LF pair becomes one space, while a lone CR or LF becomes a space of its own:
        // "a\r\n\nb" gives "a", two spaces, "b". Neither byte can be the second half of a CP932
        // character, so no character is split.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        out += (c == '\r' || c == '\n') ? ' ' : c;
    }
    return out;
}

// An unknown id gives an empty string, not an error.
const std::string& ScheduleString(unsigned id)
{
    static const std::string empty;
    const auto& table = Table();
    const auto it = table.find(id);
    return it == table.end() ? empty : it->second;
}

// Arguments arrive as text, so %d and %s are treated alike and are filled strictly from left to
// right. Inserted text is not scanned again, which keeps a % in a file name as it is.
std::string FormatScheduleString(std::string_view format, std::initializer_list<std::string> args)
{
    std::string out;
    auto next = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            const char k = format[i + 1];
            if (k == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (k == 'd' || k == 's') {
                // With too few arguments the placeholder disappears from the result; surplus
                // arguments are ignored.
                if (next != args.end())
                    out += *next++;
                ++i;
                continue;
            }
        }
        // A % before any other character, or at the very end, is copied like ordinary text.
        out += format[i];
    }
    return out;
}

std::string FormatScheduleString(unsigned id, std::initializer_list<std::string> args)
{
    return FormatScheduleString(ScheduleString(id), args);
}
