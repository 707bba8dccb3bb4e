/*
 * Models an Outlook-like object tree over plain folders on disk, where each .ics file is an item
 * file. Control runs from OL8_DApplication through OL8_NameSpace, OL8_Folders and OL8_MAPIFolder
 * to OL9_Items, which reads a file and has OL9_AppointmentItem parse it with libical. OlItemReader
 * first fills the plain fields and then, for a recurring event, the pattern, the exceptions and,
 * where the pattern cannot express the series, an OlSeriesData that GetOccurrences expands. Times
 * are held as local wall-clock values and texts as CP932; ToBytes converts them back to UTC and
 * UTF-8 for Save.
 */
#include "vxext/OutlookAutomation.h"

#include "core/CodePage.h"
#include "ui/Cp932Text.h"
#include "core/FileUtil.h"
#include "core/VxTrace.h"

#include <libical/ical.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <strings.h>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

namespace fs = std::filesystem;
using namespace std::chrono;

// ---- OlDateTime ----

OlDateTime OlDateTime::Make(int year, int month, int day, int hour, int minute, int second)
{
    // A date that does not exist, such as 29 February 2023, fails ymd.ok() and gives the default
    // value like an out-of-range field does, so callers must look at valid before they use the
    // result.
    const year_month_day ymd{std::chrono::year(year), std::chrono::month(unsigned(month)), std::chrono::day(unsigned(day))};
    if (year < 100 || year > 9999 || !ymd.ok() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 59)
        return {};
    return {local_days(ymd) + hours(hour) + minutes(minute) + seconds(second), true};
}

namespace {
// floor rounds towards the past, so times before 1970 split correctly too: 30 December 1899 06:00
// gives that date plus 6 hours. A plain cast would round towards 1970 and give the next day.
year_month_day OlYmd(const OlDateTime& t) { return year_month_day(floor<days>(t.value)); }
hh_mm_ss<seconds> OlHms(const OlDateTime& t) { return hh_mm_ss<seconds>(t.value - floor<days>(t.value)); }
} // namespace

int OlDateTime::Year() const { return int(OlYmd(*this).year()); }
int OlDateTime::Month() const { return int(unsigned(OlYmd(*this).month())); }
int OlDateTime::Day() const { return int(unsigned(OlYmd(*this).day())); }
// Counts from 1 for Sunday to 7 for Saturday; c_encoding starts at 0 for Sunday. The day masks
// below put day n at bit n - 1.
int OlDateTime::DayOfWeek() const { return int(weekday(floor<days>(value)).c_encoding()) + 1; }
int OlDateTime::Hour() const { return int(OlHms(*this).hours().count()); }
int OlDateTime::Minute() const { return int(OlHms(*this).minutes().count()); }
int OlDateTime::Second() const { return int(OlHms(*this).seconds().count()); }
OlDateTime OlDateTime::DateOnly() const { return {floor<days>(value), valid}; }

// ---- reading and writing iCalendar ----

struct OlSeriesData {
    // The parsed calendar, kept for the zones that start and rdates point into.
    std::shared_ptr<icalcomponent> root;
    icaltimetype start{};  // in the series' own zone; a date for all-day
    // False for a series made of RDATE values alone; rule is then left zeroed and must not be
    // stepped.
    bool hasRule = false;
    icalrecurrencetype rule{};
    std::vector<icaltimetype> rdates;
    std::chrono::seconds length{0};  // from start to end, absolute
};

namespace {

// A text of the file as CP932, a character it cannot hold as its plain form (counted in folded).
// *cut is set when the text was longer than kOlMaxTextBytes.
std::string OlBoundedText(const char* utf8, int& folded, bool* cut = nullptr)
{
    if (!utf8)
        return {};
    std::string_view s(utf8);
    if (s.size() > kOlMaxTextBytes) {
        // s[n] is the first byte to be dropped. While it is a UTF-8 continuation byte the cut
        // would split a character, so n moves back to the lead byte. A three-byte character
        // starting one byte before the limit is thus left out whole.
        size_t n = kOlMaxTextBytes;
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
            --n;
        s = s.substr(0, n);
        if (cut)
            *cut = true;
    }
    int changed = 0;
    std::string out = vxtext::FoldUtf8ToCp932(s, &changed);
    // Added rather than assigned, so one counter sums over all the texts of an item; ReadFields
    // resets it first.
    folded += changed;
    return out;
}

OlDateTime OlFromTm(const struct tm& lt)
{
    return OlDateTime::Make(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
}

// The instant of a wall-clock time of a zone. A time the zone skips is read with the offset
// before the gap, a time it repeats as its first pass (RFC 5545).
time_t OlZonedToTimet(icaltimetype wall, const icaltimezone* zone)
{
    // libical's zone functions take a non-const pointer although the zone is only queried here.
    icaltimezone* z = const_cast<icaltimezone*>(zone);
    icaltimetype floating = wall;
    floating.zone = nullptr;
    floating.is_date = 0;
    const time_t asUtc = icaltime_as_timet(floating);  // the wall clock read as UTC
    if (z == icaltimezone_get_utc_timezone())
        return asUtc;
    auto offsetAt = [z](time_t utc) {
        icaltimetype u = icaltime_from_timet_with_zone(utc, 0, icaltimezone_get_utc_timezone());
        int daylight = 0;
        return icaltimezone_get_utc_offset_of_utc_time(z, &u, &daylight);
    };
    // The offsets a day before and a day after bracket a possible change. Each gives a candidate
    // instant, and a candidate holds when the zone really has that offset at that instant.
    const int before = offsetAt(asUtc - 86400);
    const int after = offsetAt(asUtc + 86400);
    const time_t byBefore = asUtc - before;
    const time_t byAfter = asUtc - after;
    const bool beforeHolds = offsetAt(byBefore) == before;
    const bool afterHolds = offsetAt(byAfter) == after;
    // Both hold on an ordinary day, with equal results, and in a repeated hour. For 02:30 on the
    // night +2 h falls back to +1 h at 01:00 UTC the candidates are 00:30 and 01:30 UTC; the
    // smaller is the first pass.
    if (beforeHolds && afterHolds)
        return std::min(byBefore, byAfter);
    if (afterHolds)
        return byAfter;
    // In a gap neither holds. For 02:30 on the night +1 h becomes +2 h at 01:00 UTC, the offset
    // before gives 01:30 UTC, which shows as 03:30.
    return byBefore;  // holds, or the time lies in a gap
}

OlDateTime OlFromTimet(time_t tt)
{
    // Local here is the zone of the running process, as localtime_r sees it. A failed conversion
    // gives an invalid time.
    struct tm lt {};
    if (!localtime_r(&tt, &lt))
        return {};
    return OlFromTm(lt);
}

// A time of the file as a local time: UTC and zoned values converted, floating ones and dates as
// written.
OlDateTime OlFromIcalTime(icaltimetype t)
{
    // Callers rely on this: a missing or malformed property comes back as a time whose valid flag
    // is false, not as an error.
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
        return {};
    // A floating time has no zone and skips this step; a UTC time carries libical's UTC zone and
    // is converted.
    if (!t.is_date && t.zone)
        return OlFromTimet(OlZonedToTimet(t, t.zone));
    if (t.is_date)
        return OlDateTime::Make(t.year, t.month, t.day);
    return OlDateTime::Make(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// A local time as UTC; the first of two readings of a repeated hour, the time after a skipped one.
icaltimetype OlLocalToUtc(const OlDateTime& t)
{
    struct tm lt {};
    lt.tm_year = t.Year() - 1900;
    lt.tm_mon = t.Month() - 1;
    lt.tm_mday = t.Day();
    lt.tm_hour = t.Hour();
    lt.tm_min = t.Minute();
    lt.tm_sec = t.Second();
    // A negative tm_isdst makes mktime work out itself whether daylight time applies on that date.
    lt.tm_isdst = -1;
    const time_t tt = mktime(&lt);
    return icaltime_from_timet_with_zone(tt, 0, icaltimezone_get_utc_timezone());
}

icaltimetype OlToIcalTime(const OlDateTime& t, bool asDate)
{
    if (!asDate)
        return OlLocalToUtc(t);
    // A date is written with no zone and no UTC conversion, which could move it to the
    // neighbouring day: midnight at +2 h is 22:00 UTC of the day before.
    icaltimetype r = icaltime_null_time();
    r.year = t.Year();
    r.month = t.Month();
    r.day = t.Day();
    r.is_date = 1;
    return r;
}

// Freeing the root frees the whole tree. Component and property pointers taken from it, and the
// zones defined in it, are usable only while the root lives.
struct IcalComponentDeleter {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using IcalComponentPtr = std::unique_ptr<icalcomponent, IcalComponentDeleter>;

int OlClassOf(icalcomponent_kind kind)
{
    switch (kind) {
    case ICAL_VEVENT_COMPONENT: return kOlClassAppointment;
    case ICAL_VTODO_COMPONENT: return kOlClassTask;
    case ICAL_VJOURNAL_COMPONENT: return kOlClassJournal;
    default: return kOlClassNote;
    }
}

// Keeps the reminder minutes of an item whose reminder is off.
constexpr const char* kOlReminderMinutesProperty = "X-VELANTRIX-REMINDER-MINUTES";
// Stands where an attachment was dropped before parsing.
constexpr const char* kOlDroppedAttachmentProperty = "X-VELANTRIX-DROPPED-ATTACH";

// libical ends its BY... arrays with this value, so a first element equal to it means that the
// part is absent from the rule.
constexpr short kIcalArrayEnd = ICAL_RECURRENCE_ARRAY_MAX;

// The text with every ATTACH property (its folded lines too) replaced by the marker, so that an
// inline attachment costs no parse; a line-based pass over the bytes.
std::string OlDropAttachments(std::string_view in)
{
    std::string out;
    out.reserve(std::min(in.size(), kOlMaxCalendarTextBytes + 1));
    size_t pos = 0;
    bool dropping = false;
    // Copying also stops once the output passes the limit. The result is then larger than
    // kOlMaxCalendarTextBytes, which is how the callers notice and refuse it.
    while (pos < in.size() && out.size() <= kOlMaxCalendarTextBytes) {
        size_t eol = in.find('\n', pos);
        eol = eol == std::string_view::npos ? in.size() : eol + 1;
        const std::string_view line = in.substr(pos, eol - pos);
        pos = eol;
        // iCalendar folds a long line by starting the next one with a space or tab. Such a line
        // belongs to the property above, so it is dropped or kept along with it.
        const bool continuation = !line.empty() && (line[0] == ' ' || line[0] == '\t');
        if (continuation && dropping)
            continue;
        dropping = false;
        // The seventh character must end the name: "ATTACH;FMTTYPE=..." matches, while "ATTENDEE:"
        // or a longer name beginning with ATTACH does not.
        if (!continuation && line.size() > 6 && (line[6] == ';' || line[6] == ':')) {
            std::string name(line.substr(0, 6));
            for (char& ch : name)
                ch = char(std::toupper(static_cast<unsigned char>(ch)));
            if (name == "ATTACH") {
                dropping = true;
                // The marker is a well-formed property of its own, so the rest still parses and
                // ReadFields can report the lost attachment.
                out += kOlDroppedAttachmentProperty;
                out += ":1\r\n";
                continue;
            }
        }
        out += line;
    }
    return out;
}

// Names and values compare without regard to case. With value left empty the mere presence of the
// property is enough; otherwise further properties of the same name are tried until one matches.
bool OlHasX(icalcomponent* c, std::string_view wanted, std::string_view value = {})
{
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_X_PROPERTY)) {
        const char* name = icalproperty_get_x_name(p);
        if (!name || strcasecmp(name, std::string(wanted).c_str()) != 0)
            continue;
        if (value.empty())
            return true;
        const char* v = icalproperty_get_x(p);
        if (v && strcasecmp(v, std::string(value).c_str()) == 0)
            return true;
    }
    return false;
}

// A time of a property with the zone its TZID names (the calendar's VTIMEZONE, else the built-in
// zone of that name): libical resolves it for DTSTART and DTEND only.
icaltimetype OlZoned(icaltimetype t, icalproperty* p)
{
    // Dates need no zone, and a time that already has one, such as a UTC value, keeps it.
    if (t.is_date || t.zone || !p)
        return t;
    icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
    const char* id = tzid ? icalparameter_get_tzid(tzid) : nullptr;
    if (!id)
        return t;
    // The property's parent is the event and the event's parent is the calendar, where the
    // VTIMEZONE definitions are.
    icalcomponent* c = icalproperty_get_parent(p);
    icalcomponent* root = c ? icalcomponent_get_parent(c) : nullptr;
    icaltimezone* zone = root ? icalcomponent_get_timezone(root, id) : nullptr;
    if (!zone)
        zone = icaltimezone_get_builtin_timezone(id);
    if (!zone)
        zone = icaltimezone_get_builtin_timezone_from_tzid(id);
    // If none of the lookups knows the name, zone is null and the time is treated as floating.
    t.zone = zone;
    return t;
}

// The pattern's weeks run from Sunday, the rule's from WKST (Monday by default). With an
// interval above 1 they give the same dates only when the start's weekday and every chosen
// day lie on the same side of WKST in a Sunday-started week.
bool OlWeeksAgree(const icalrecurrencetype& r, int dayMask, const OlDateTime& start)
{
    const int weekStart = r.week_start >= ICAL_SUNDAY_WEEKDAY && r.week_start <= ICAL_SATURDAY_WEEKDAY
                              ? int(r.week_start) - int(ICAL_SUNDAY_WEEKDAY)
                              : 1;  // Monday
    // At interval 1 no week is skipped, so it does not matter where weeks begin; a Sunday start is
    // the pattern's own convention.
    if (r.interval <= 1 || weekStart == 0)
        return true;
    // Every second week with WKST Monday has before = 1, just Sunday. Monday and Wednesday give
    // mask 10, which lies wholly on one side, so the weeks agree. Sunday and Monday give mask 3,
    // which lies on both sides, so they do not.
    const int mask = dayMask | 1 << (start.DayOfWeek() - 1);  // bit 0 Sunday
    const int before = (1 << weekStart) - 1;                   // the days before WKST
    return (mask & before) == 0 || (mask & ~before) == 0;
}

// Pattern from the RRULE; any rule outside the table reads as type 4, with why in unheld.
OlRecurrenceData OlPatternFrom(const icalrecurrencetype& r, const OlDateTime& start)
{
    OlRecurrenceData p;
    // The clamp brings a zero or very large interval into the range the pattern holds.
    p.interval = std::clamp<int>(r.interval, 1, 999);
    // Parts we do not map make the rule "other".
    const bool extraParts = r.by_second[0] != kIcalArrayEnd || r.by_minute[0] != kIcalArrayEnd ||
                            r.by_hour[0] != kIcalArrayEnd || r.by_year_day[0] != kIcalArrayEnd ||
                            r.by_week_no[0] != kIcalArrayEnd;
    int mask = 0;
    int position = 0;
    bool positionsAgree = true;
    int dayCount = 0;
    // Each BYDAY value packs a weekday and an optional position. 2TU is weekday 3 at position 2,
    // so it sets bit 2 (mask 4). A plain TU has position 0.
    for (int i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != kIcalArrayEnd; ++i) {
        const int dow = int(icalrecurrencetype_day_day_of_week(r.by_day[i]));
        const int pos = icalrecurrencetype_day_position(r.by_day[i]);
        if (dow < 1 || dow > 7)
            continue;
        mask |= 1 << (dow - 1);
        if (dayCount == 0)
            position = pos;
        else if (pos != position)
            positionsAgree = false;
        ++dayCount;
    }
    int setPosCount = 0;
    for (int i = 0; i < ICAL_BY_SETPOS_SIZE && r.by_set_pos[i] != kIcalArrayEnd; ++i)
        ++setPosCount;
    // A single BYSETPOS stands in for the position when the days carry none. Monday to Friday with
    // BYSETPOS=-1 becomes mask 62 with position -1, the last working day. Several set positions,
    // or one on top of numbered days, cannot be expressed.
    if (setPosCount == 1 && position == 0)
        position = r.by_set_pos[0];
    else if (setPosCount > 0)
        positionsAgree = false;
    int monthDays = 0;
    for (int i = 0; i < ICAL_BY_MONTHDAY_SIZE && r.by_month_day[i] != kIcalArrayEnd; ++i)
        ++monthDays;
    int months = 0;
    for (int i = 0; i < ICAL_BY_MONTH_SIZE && r.by_month[i] != kIcalArrayEnd; ++i)
        ++months;
    // The pattern writes "last" as 5. Position 5 itself maps to 0, meaning not expressible,
    // because a fifth weekday is missing in some months while a last one exists in each.
    const int instance = position == -1 ? 5 : (position >= 1 && position <= 4 ? position : 0);

    // The type stays 4 unless a branch below recognises the rule completely.
    int type = 4;
    if (extraParts) {
        p.unheld = "a rule that names seconds, minutes, hours, days of the year or week numbers";
    } else {
        switch (r.freq) {
        case ICAL_DAILY_RECURRENCE:
            if (dayCount == 0 && monthDays == 0 && months == 0 && setPosCount == 0)
                type = 0;
            else
                p.unheld = "a daily rule that names days or months";
            break;
        case ICAL_WEEKLY_RECURRENCE:
            if (monthDays != 0 || months != 0) {
                p.unheld = "a weekly rule that names months or days of the month";
            } else if (setPosCount != 0 || position != 0) {
                p.unheld = "a weekly rule that names positions";
            } else if (!OlWeeksAgree(r, dayCount ? mask : 0, start)) {
                p.unheld = "a weekly rule with an interval, weeks not starting on Sunday and days on both sides of "
                           "its week start";
            } else {
                type = 1;
                // Without BYDAY a weekly rule repeats on the weekday of its start: a Wednesday
                // start has DayOfWeek 4 and gives mask 8.
                p.dayOfWeekMask = dayCount ? mask : 1 << (start.DayOfWeek() - 1);
            }
            break;
        case ICAL_MONTHLY_RECURRENCE:
            if (months == 0 && dayCount == 0 && setPosCount == 0 && monthDays <= 1) {
                // Without BYMONTHDAY the start's day counts. A negative day, counted from the
                // month's end, fails the range test and leaves type 4.
                const int d = monthDays ? r.by_month_day[0] : start.Day();
                if (d >= 1 && d <= 31) {
                    type = 2;
                    p.dayOfMonth = d;
                }
            } else if (months == 0 && monthDays == 0 && dayCount > 0 && positionsAgree && instance != 0) {
                type = 3;
                p.dayOfWeekMask = mask;
                p.instance = instance;
            }
            if (type == 4)
                p.unheld = "a monthly rule outside the pattern's forms";
            break;
        case ICAL_YEARLY_RECURRENCE:
            if (dayCount == 0 && setPosCount == 0 && monthDays <= 1 && months <= 1) {
                type = 5;
                p.dayOfMonth = monthDays ? r.by_month_day[0] : start.Day();
                p.monthOfYear = months ? r.by_month[0] : start.Month();
            } else if (monthDays == 0 && months <= 1 && dayCount > 0 && positionsAgree && instance != 0) {
                type = 6;
                p.dayOfWeekMask = mask;
                p.instance = instance;
                p.monthOfYear = months ? r.by_month[0] : start.Month();
            } else {
                p.unheld = "a yearly rule outside the pattern's forms";
            }
            break;
        default: p.unheld = "a rule without a daily, weekly, monthly or yearly frequency"; break;
        }
    }
    p.type = type;
    // The pattern carries both an end date and a count, so the one the rule does not give is
    // filled with a fixed value: a COUNT rule gets the end 31 August 4500, an UNTIL rule the count
    // 999999.
    if (r.count > 0) {
        p.noEndDate = false;
        p.occurrences = std::min(r.count, 999999);
        p.patternEnd = OlDateTime::Make(4500, 8, 31);
    } else if (!icaltime_is_null_time(r.until)) {
        p.noEndDate = false;
        p.occurrences = 999999;
        p.patternEnd = OlFromIcalTime(r.until).DateOnly();
    }
    return p;
}

// True when the pattern's stepping gives the rule's occurrences, no more and no fewer: a
// yearly interval is not stepped, a day of the month past the 28th moves to a short month's
// last day, year-Nth keeps the start's month, and UNTIL is compared by date.
bool OlPatternSteps(const OlRecurrenceData& p, const icalrecurrencetype& r, const OlDateTime& start)
{
    // A false answer makes ReadSeries keep the rule for its own expansion. A case that the
    // stepping may get wrong therefore belongs on the false side.
    switch (p.type) {
    case 0:
    case 1:
    case 3: break;
    case 2: if (p.dayOfMonth > 28) return false; break;
    case 5: if (p.interval > 1 || p.dayOfMonth > 28 || p.monthOfYear != start.Month()) return false; break;
    case 6: if (p.interval > 1 || p.monthOfYear != start.Month()) return false; break;
    default: return false;
    }
    return icaltime_is_null_time(r.until) || r.until.is_date;
}

// Minutes before the start of the event's first alarm that the item can hold: a relative
// trigger from the start or, with RELATED=END, from the end, or an absolute one; -1 and why
// in *loss when the alarm falls after the start.
int OlReminderMinutes(icalcomponent* alarm, const OlDateTime& start, const OlDateTime& end, std::string* loss)
{
    icalproperty* trig = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
    if (!trig)
        return -1;
    const icaltriggertype t = icalproperty_get_trigger(trig);
    long long lead = 0;  // seconds before the start
    // A non-null time means an absolute trigger, so the lead is the distance between two local
    // times.
    if (!icaltime_is_null_time(t.time)) {
        const OlDateTime at = OlFromIcalTime(t.time);
        if (!at.valid || !start.valid)
            return -1;
        lead = duration_cast<seconds>(start.value - at.value).count();
    } else {
        // Triggers before the start are negative durations: -PT15M is -900, so lead is 900 and the
        // result 15.
        lead = -static_cast<long long>(icaldurationtype_as_int(t.duration));
        icalparameter* related = icalproperty_get_first_parameter(trig, ICAL_RELATED_PARAMETER);
        // A trigger tied to the end is moved by the event's length: -PT90M on a one-hour event is
        // 5400 - 3600 = 1800 seconds, or 30 minutes before the start.
        if (related && icalparameter_get_related(related) == ICAL_RELATED_END && end.valid && start.valid)
            lead -= duration_cast<seconds>(end.value - start.value).count();
    }
    // A lead of exactly 0, an alarm at the start itself, is accepted.
    if (lead < 0) {
        *loss = "its reminder after the start";
        return -1;
    }
    if (lead > 3650LL * 86400)
        return -1;
    // Whole minutes only: a lead of 90 seconds becomes 1 minute.
    return int(lead / 60);
}

} // namespace

// Turns libical components into item fields. ReadFields must run before ReadSeries: it clears
// m_losses, to which ReadSeries appends, and sets the start, end and all-day flag that the series
// is built from.
struct OlItemReader {
    static void ReadFields(OL9_AppointmentItem& item, icalcomponent* c)
    {
        item.m_class = OlClassOf(icalcomponent_isa(c));
        item.m_folded = 0;
        item.m_losses.clear();
        bool cut = false;
        item.m_subject = OlBoundedText(icalcomponent_get_summary(c), item.m_folded, &cut);
        item.m_body = OlBoundedText(icalcomponent_get_description(c), item.m_folded, &cut);
        item.m_location = OlBoundedText(icalcomponent_get_location(c), item.m_folded, &cut);
        std::string cats;
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_CATEGORIES_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_CATEGORIES_PROPERTY)) {
            if (const char* v = icalproperty_get_categories(p)) {
                if (!cats.empty())
                    cats += ", ";
                cats += v;
            }
            // Stopping past the limit keeps a huge category list from growing further. The text is
            // then already too long, so OlBoundedText cuts it and sets the flag.
            if (cats.size() > kOlMaxTextBytes)
                break;
        }
        item.m_categories = OlBoundedText(cats.c_str(), item.m_folded, &cut);
        if (cut)
            item.m_losses.push_back("a text cut to 32 KiB");
        if (OlHasX(c, kOlDroppedAttachmentProperty))
            item.m_losses.push_back("its attachment");
        if (const char* uid = icalcomponent_get_uid(c))
            item.m_uid = std::string(uid).substr(0, 255);

        icaltimetype ds = icalcomponent_get_dtstart(c);
        icaltimetype de = icaltime_null_time();
        // The end is asked for only when DTEND or DURATION is there; without them de stays null
        // and the fallback below sets the end.
        if (icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY) ||
            icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY))
            de = icalcomponent_get_dtend(c);
        // Outlook writes an all-day event as midnight to midnight with its own flag: the dates
        // as written, in no zone.
        if (!ds.is_date && OlHasX(c, "X-MICROSOFT-CDO-ALLDAYEVENT", "TRUE") && ds.hour == 0 && ds.minute == 0 &&
            ds.second == 0) {
            // Rebuilding from the day of the year keeps the calendar date and discards the clock
            // time. Without a zone the date cannot shift when it is read as local time.
            ds = icaltime_from_day_of_year(icaltime_day_of_year(ds), ds.year);
            ds.is_date = 1;
            ds.zone = nullptr;
            if (!icaltime_is_null_time(de)) {
                de = icaltime_from_day_of_year(icaltime_day_of_year(de), de.year);
                de.is_date = 1;
                de.zone = nullptr;
            }
        }
        item.m_allDay = ds.is_date ? 1 : 0;
        item.m_start = OlFromIcalTime(ds);
        OlDateTime end;
        if (!icaltime_is_null_time(de))
            end = OlFromIcalTime(de);
        // A missing, unreadable or earlier end becomes start plus one day for an all-day event,
        // and the start itself for a timed one. Later code can therefore take the length as never
        // negative when the start is valid.
        if (!end.valid || end.value < item.m_start.value)
            end = {item.m_start.value + (item.m_allDay ? days(1) : days(0)), item.m_start.valid};
        item.m_end = end;
        // The end date is exclusive: 1 May to 4 May is reported as 3 days, while an ordinary
        // one-day event has exactly one day and no loss.
        if (item.m_allDay && end.value - item.m_start.value > days(1))
            item.m_losses.push_back(std::to_string(duration_cast<days>(end.value - item.m_start.value).count()) +
                                    " days, brought in as one item a day");

        item.m_reminderSet = 0;
        // The item holds one reminder: the first alarm that falls before the start. The others
        // are named; an alarm with ACTION:NONE (a placeholder some writers add) is none.
        std::string lateLoss;
        int others = 0;
        for (icalcomponent* alarm = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT); alarm;
             alarm = icalcomponent_get_next_component(c, ICAL_VALARM_COMPONENT)) {
            icalproperty* action = icalcomponent_get_first_property(alarm, ICAL_ACTION_PROPERTY);
            const char* what = action ? icalproperty_get_value_as_string(action) : nullptr;
            if (what && strcasecmp(what, "NONE") == 0)
                continue;
            std::string loss;
            const int minutes = OlReminderMinutes(alarm, item.m_start, item.m_end, &loss);
            if (minutes >= 0 && !item.m_reminderSet) {
                item.m_reminderSet = 1;
                item.m_reminderMinutes = minutes;
            } else if (minutes >= 0 || !loss.empty()) {
                ++others;
                if (lateLoss.empty())
                    lateLoss = loss;
            }
        }
        // A late alarm is named by its own text only if no alarm could be held; otherwise it is
        // part of the count.
        if (!item.m_reminderSet && !lateLoss.empty())
            item.m_losses.push_back(lateLoss);
        else if (item.m_reminderSet && others > 0)
            item.m_losses.push_back(others == 1 ? "1 more reminder" : std::to_string(others) + " more reminders");
        if (!item.m_reminderSet) {
            // The minutes of a reminder that is off.
            for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); p;
                 p = icalcomponent_get_next_property(c, ICAL_X_PROPERTY)) {
                const char* name = icalproperty_get_x_name(p);
                const char* value = icalproperty_get_x(p);
                if (name && value && std::string_view(name) == kOlReminderMinutesProperty) {
                    // atoi gives 0 for text that is not a number. The upper bound is the same 3650
                    // days that OlReminderMinutes accepts.
                    const int minutes = std::atoi(value);
                    if (minutes >= 0 && minutes <= 3650 * 1440)
                        item.m_reminderMinutes = minutes;
                }
            }
        }
        // Only the presence of an organizer is kept, not the address.
        item.m_meetingStatus = icalcomponent_get_first_property(c, ICAL_ORGANIZER_PROPERTY) ? 1 : 0;
    }

    // The start as the series steps it: a date for all-day, else the file's time in its zone.
    static icaltimetype SeriesStart(icalcomponent* c, const OL9_AppointmentItem& item)
    {
        icaltimetype ds = icalcomponent_get_dtstart(c);
        // ReadFields may have declared a midnight-to-midnight event all-day although the file has
        // times. The start is made a date here too, so that the rule steps days without a zone.
        if (item.m_allDay && !ds.is_date) {
            ds.is_date = 1;
            ds.hour = ds.minute = ds.second = 0;
            ds.zone = nullptr;
        }
        return ds;
    }

    // The series of a master event: exceptions from EXDATE and the changed occurrences, the
    // pattern from RRULE, and the own expansion where the pattern cannot step it.
    static void ReadSeries(OL9_AppointmentItem& item, icalcomponent* master,
                           const std::vector<icalcomponent*>& changes, const std::shared_ptr<icalcomponent>& root)
    {
        icalproperty* rrule = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY);
        std::vector<icaltimetype> rdates;
        icalproperty* p = icalcomponent_get_first_property(master, ICAL_RDATE_PROPERTY);
        // The loop ends either with p null or at the bound. A p that is still set afterwards means
        // that more dates follow, and they are reported as a loss.
        for (; p && int(rdates.size()) < kOlMaxExceptions; p = icalcomponent_get_next_property(master, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype v = icalproperty_get_rdate(p);
            // An RDATE may be a period instead of a time; its start is used and its own length is
            // not.
            icaltimetype t = icaltime_is_null_time(v.time) ? v.period.start : v.time;
            if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
                continue;
            rdates.push_back(OlZoned(t, p));
        }
        if (p)
            item.m_losses.push_back("added dates past the first " + std::to_string(kOlMaxExceptions));
        // Neither a rule nor a usable added date: the item stays a single event.
        if (!rrule && rdates.empty())
            return;
        item.m_recurring = 1;
        icalrecurrencetype rule{};
        if (rrule) {
            rule = icalproperty_get_rrule(rrule);
            item.m_pattern = OlPatternFrom(rule, item.m_start);
        } else {
            item.m_pattern.unheld = "dates listed one by one";
        }
        // The exceptions held are bounded; those past the bound are named, as the occurrences
        // they delete or move then come in as the rule gives them.
        bool exceptionsCut = false;
        for (p = icalcomponent_get_first_property(master, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(master, ICAL_EXDATE_PROPERTY)) {
            if (int(item.m_exceptions.size()) >= kOlMaxExceptions) {
                exceptionsCut = true;
                break;
            }
            const icaltimetype x = OlZoned(icalproperty_get_exdate(p), p);
            const OlDateTime d = OlFromIcalTime(x);
            // The exception keeps the date, the exact time and whether only a date was given;
            // OlSameSlot picks between them. The two last values mark it as deleted, with no
            // replacement item.
            if (d.valid)
                item.m_exceptions.push_back({d.DateOnly(), d, x.is_date != 0, true, nullptr});
        }
        for (icalcomponent* c : changes) {
            if (int(item.m_exceptions.size()) >= kOlMaxExceptions) {
                exceptionsCut = true;
                break;
            }
            const icaltimetype rid =
                OlZoned(icalcomponent_get_recurrenceid(c), icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY));
            const OlDateTime orig = OlFromIcalTime(rid);
            // A changed occurrence becomes a full item of its own, held next to the slot it
            // replaces. The slot comes from RECURRENCE-ID, so it remains known even when the start
            // has moved.
            auto changed = std::make_shared<OL9_AppointmentItem>();
            ReadFields(*changed, c);
            if (!orig.valid || !changed->m_start.valid)
                continue;
            // Losses of the changed occurrences are shown on the series, each text once however
            // many occurrences share it.
            for (const std::string& loss : changed->m_losses)
                if (std::find(item.m_losses.begin(), item.m_losses.end(), loss) == item.m_losses.end())
                    item.m_losses.push_back(loss);
            item.m_exceptions.push_back({orig.DateOnly(), orig, rid.is_date != 0, false, std::move(changed)});
        }
        if (exceptionsCut)
            item.m_losses.push_back("deleted or changed occurrences past the first " + std::to_string(kOlMaxExceptions));
        const icaltimetype ds = SeriesStart(master, item);
        const bool zoned = !ds.is_date && ds.zone != nullptr;
        // The own expansion is kept when there is no rule, the start has a zone (UTC included),
        // the pattern steps differently, or dates were added. Otherwise m_series stays empty and
        // the pattern alone describes the series.
        if (!rrule || zoned || !OlPatternSteps(item.m_pattern, rule, item.m_start) || !rdates.empty()) {
            auto series = std::make_shared<OlSeriesData>();
            series->root = root;
            series->start = ds;
            series->hasRule = rrule != nullptr;
            series->rule = rule;
            // A position on a day is for monthly and yearly rules only; elsewhere the day is read
            // without it, as other readers do.
            if (rule.freq != ICAL_MONTHLY_RECURRENCE && rule.freq != ICAL_YEARLY_RECURRENCE)
                for (int i = 0; i < ICAL_BY_DAY_SIZE && series->rule.by_day[i] != kIcalArrayEnd; ++i)
                    series->rule.by_day[i] = short(icalrecurrencetype_day_day_of_week(series->rule.by_day[i]));
            series->rdates = std::move(rdates);
            // The difference of the two local times; a zoned series replaces it below where it
            // can.
            series->length = duration_cast<seconds>(item.m_end.value - item.m_start.value);
            if (zoned) {
                // An exact length: the zone's change may fall inside the event.
                icaltimetype de = icaltime_null_time();
                if (icalcomponent_get_first_property(master, ICAL_DTEND_PROPERTY) ||
                    icalcomponent_get_first_property(master, ICAL_DURATION_PROPERTY))
                    de = icalcomponent_get_dtend(master);
                if (!icaltime_is_null_time(de) && !de.is_date && de.zone) {
                    // Both ends become instants, so their difference is real elapsed time: 22:00
                    // to 06:00 across the spring change lasts 7 hours, not the 8 that the clock
                    // shows.
                    const time_t a = OlZonedToTimet(ds, ds.zone);
                    const time_t b = OlZonedToTimet(de, de.zone);
                    if (b >= a)
                        series->length = seconds(b - a);
                }
            }
            item.m_series = std::move(series);
        }
    }
};

namespace {



// A date-only exception matches a slot at any time of that day; a timed one must equal the slot's
// local start exactly.
bool OlSameSlot(const OlExceptionData& x, const OlDateTime& slot)
{
    return x.originalIsDate ? x.originalDate == slot.DateOnly() : x.originalStart == slot;
}

} // namespace

// Lists the occurrences that touch the range from from up to, but not including, to. It collects
// slots from the rule and the added dates, takes out those with an exception and appends the
// changed occurrences. The result is false when a bound cut the list short. An item without
// m_series, or an invalid range, gives true and an empty list, so the caller has to step the
// pattern in that case. Changed occurrences come last, outside the time order of the others.
bool OL9_AppointmentItem::GetOccurrences(const OlDateTime& from, const OlDateTime& to,
                                         std::vector<OlOccurrenceData>& out) const
{
    out.clear();
    if (!m_series || !from.valid || !to.valid)
        return true;
    const OlSeriesData& s = *m_series;
    struct Slot {
        OlDateTime local;
        time_t instant = 0;  // for a zoned slot
        bool zoned = false;
    };
    // A slot of the series (a wall time of its zone, a floating time or a date) in local time.
    const auto slotOf = [](icaltimetype t, const icaltimetype& start) {
        // The rule iterator is fed a start without a zone, so its results have none; the series'
        // zone is put back here. An added date that has its own zone keeps it.
        t.is_date = start.is_date;
        if (!t.is_date && !t.zone)
            t.zone = start.zone;
        if (t.is_date || !t.zone)
            return Slot{OlFromIcalTime(t)};
        const time_t instant = OlZonedToTimet(t, t.zone);
        return Slot{OlFromTimet(instant), instant, true};
    };
    std::vector<Slot> slots;
    bool whole = true;
    auto take = [&](const Slot& slot) {
        if (!slot.local.valid)
            return;
        // Only a slot that would exceed the bound clears whole; exactly kOlMaxOccurrences slots
        // still count as complete.
        if (int(slots.size()) >= kOlMaxOccurrences) {
            whole = false;
            return;
        }
        slots.push_back(slot);
    };
    if (s.hasRule) {
        // The rule steps the wall clock of the series' zone (an hourly rule too); each slot is
        // then placed in that zone. UNTIL becomes that zone's wall clock.
        icaltimetype wallStart = s.start;
        // Without a zone the iterator steps plain clock times, so a 09:00 series stays at 09:00 in
        // its zone on both sides of a daylight change.
        wallStart.zone = nullptr;
        icalrecurrencetype rule = s.rule;
        if (s.start.zone && !s.start.is_date && !icaltime_is_null_time(rule.until) && !rule.until.is_date &&
            rule.until.zone) {
            // The iterator compares UNTIL with clock times. An UNTIL of 07:00 UTC in a zone at +2
            // h becomes 09:00, so the occurrence at 09:00 that day is still included.
            rule.until = icaltime_convert_to_zone(rule.until, const_cast<icaltimezone*>(s.start.zone));
            rule.until.zone = nullptr;
        }
        icalrecur_iterator* it = icalrecur_iterator_new(rule, wallStart);
        if (it) {
            // Without COUNT the iterator may start near the range, a day and the length early.
            if (s.rule.count <= 0) {
                // Going back by the length catches an occurrence that began before the range and
                // still runs into it; the extra day allows for differences between the local and
                // the series' zone. A rule with COUNT must be stepped from its first occurrence or
                // the count would be wrong.
                const OlDateTime early{from.value - days(1) - s.length, true};
                icaltimetype at = icaltime_null_time();
                if (s.start.is_date || !s.start.zone) {
                    at.year = early.Year();
                    at.month = early.Month();
                    at.day = early.Day();
                    at.is_date = s.start.is_date;
                    if (!at.is_date) {
                        at.hour = early.Hour();
                        at.minute = early.Minute();
                        at.second = early.Second();
                    }
                } else {
                    // Moved into the series' zone and then stripped of it, so that it compares
                    // with wallStart as clock time.
                    at = icaltime_convert_to_zone(OlLocalToUtc(early), const_cast<icaltimezone*>(s.start.zone));
                    at.zone = nullptr;
                }
                // The iterator is only ever moved forward; a point before the series' start would
                // serve nothing, as stepping begins there anyway.
                if (icaltime_compare(at, wallStart) > 0)
                    (void)icalrecur_iterator_set_start(it, at);
            }
            long steps = 0;
            for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t);
                 t = icalrecur_iterator_next(it)) {
                const Slot slot = slotOf(t, s.start);
                // The rule yields its times in ascending order, so the first slot at or after the
                // end of the range finishes the walk.
                if (!slot.local.valid || slot.local.value >= to.value)
                    break;
                if (++steps > 4L * kOlMaxOccurrences) {
                    whole = false;  // slots before the range cost steps too
                    break;
                }
                // The first test takes occurrences that still run at from. The second is needed
                // for zero-length ones: at exactly 10:00 with from 10:00 the end is not later than
                // from, but the start is not earlier either.
                if (slot.local.value + s.length > from.value || slot.local.value >= from.value)
                    take(slot);
                if (!whole)
                    break;
            }
            icalrecur_iterator_free(it);
        }
    }
    // Added dates pass the same range test, and one that the rule already produced is not taken a
    // second time.
    for (const icaltimetype& r : s.rdates) {
        const Slot slot = slotOf(r, s.start);
        const OlDateTime& at = slot.local;
        if (at.valid && at.value < to.value && (at.value + s.length > from.value || at.value >= from.value) &&
            std::none_of(slots.begin(), slots.end(), [&](const Slot& o) { return o.local == at; }))
            take(slot);
    }
    // The added dates were appended after the rule's slots, so the two need merging into time
    // order.
    std::sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.local.value < b.local.value; });
    for (const Slot& slot : slots) {
        const auto x = std::find_if(m_exceptions.begin(), m_exceptions.end(),
                                    [&](const OlExceptionData& e) { return OlSameSlot(e, slot.local); });
        if (x != m_exceptions.end())
            continue;  // deleted, or changed (below)
        // A zoned slot ends its exact length later, in local time; others on the wall clock.
        const OlDateTime end = slot.zoned ? OlFromTimet(slot.instant + time_t(s.length.count()))
                                          : OlDateTime{slot.local.value + s.length, true};
        // A null item marks an unchanged occurrence, for which the series' own fields apply.
        out.push_back({slot.local, end, nullptr});
    }
    // Changed occurrences wherever the change put them.
    for (const OlExceptionData& x : m_exceptions) {
        if (x.deleted || !x.item)
            continue;
        // The range is tested against the changed times, not the original slot: an occurrence
        // moved into the range is listed and one moved out of it is not.
        const OlDateTime& a = x.item->m_start;
        const OlDateTime& b = x.item->m_end;
        if (a.value < to.value && (b.value > from.value || a.value >= from.value))
            out.push_back({a, b, x.item});
    }
    return whole;
}

namespace {

// A missing UID reads as empty text, so a change without one can still be paired with a series
// without one.
std::string OlComponentUid(icalcomponent* c)
{
    const char* uid = icalcomponent_get_uid(c);
    return uid ? uid : "";
}

} // namespace

// Reads the events of a calendar text. VEVENTs are first split into masters and changed
// occurrences by RECURRENCE-ID and then joined again by UID, because a file may list them in any
// order. On return why is empty when items were read within the event bound, names the bound when
// it was passed, and otherwise says why there are no items. skipped counts components that are
// neither events nor time zones.
std::vector<std::unique_ptr<OL9_AppointmentItem>> OL9_AppointmentItem::AllFromBytes(std::string_view ics, int* skipped,
                                                                                     std::string* why)
{
    std::vector<std::unique_ptr<OL9_AppointmentItem>> items;
    std::string reason;
    // Points why at a local string when the caller passed none, so the assignments below need no
    // test.
    if (!why)
        why = &reason;
    *why = "no event with a start";
    if (skipped)
        *skipped = 0;
    if (ics.size() > kOlMaxItemFileBytes) {
        *why = "larger than " + std::to_string(kOlMaxItemFileBytes >> 20) + " MiB";
        return items;
    }
    const std::string text = OlDropAttachments(ics);
    // The size is limited twice: the raw bytes above, then the text without attachments, which is
    // what the parser has to work through.
    if (text.size() > kOlMaxCalendarTextBytes) {
        *why = "larger than " + std::to_string(kOlMaxCalendarTextBytes >> 20) + " MiB without its attachments";
        return items;
    }
    // Shared ownership, because each OlSeriesData made from this file keeps the tree alive for the
    // zones it points into.
    std::shared_ptr<icalcomponent> root(icalparser_parse_string(text.c_str()), IcalComponentDeleter());
    if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT) {
        *why = "not a calendar";
        return items;
    }
    std::vector<icalcomponent*> masters;
    std::vector<icalcomponent*> changes;
    bool eventsCut = false;
    for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(root.get(), ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(c);
        if (kind == ICAL_VTIMEZONE_COMPONENT)
            continue;
        if (kind != ICAL_VEVENT_COMPONENT) {
            if (skipped)
                ++*skipped;
            continue;
        }
        // Masters and changes count together towards the bound.
        if (int(masters.size() + changes.size()) >= kOlMaxEventsPerFile) {
            eventsCut = true;
            break;
        }
        (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY) ? changes : masters).push_back(c);
    }
    std::multimap<std::string, icalcomponent*> changesByUid;
    for (icalcomponent* c : changes)
        changesByUid.emplace(OlComponentUid(c), c);
    // Each change goes to one series only. If two masters have the same UID the first takes the
    // changes, as insert reports them as already used for the second.
    std::set<icalcomponent*> used;
    items.reserve(masters.size());
    for (icalcomponent* m : masters) {
        auto item = std::make_unique<OL9_AppointmentItem>();
        OlItemReader::ReadFields(*item, m);
        // A master without a valid start is dropped before its changes are marked as used, so they
        // still come in as events of their own below.
        if (!item->m_start.valid)
            continue;
        std::vector<icalcomponent*> own;
        if (icalcomponent_get_first_property(m, ICAL_RRULE_PROPERTY) ||
            icalcomponent_get_first_property(m, ICAL_RDATE_PROPERTY)) {
            const auto range = changesByUid.equal_range(OlComponentUid(m));
            for (auto i = range.first; i != range.second; ++i)
                if (used.insert(i->second).second)
                    own.push_back(i->second);
        }
        OlItemReader::ReadSeries(*item, m, own, root);
        items.push_back(std::move(item));
    }
    // A changed occurrence whose series the file does not hold is an event of its own.
    for (icalcomponent* c : changes) {
        if (used.count(c))
            continue;
        auto item = std::make_unique<OL9_AppointmentItem>();
        OlItemReader::ReadFields(*item, c);
        if (item->m_start.valid)
            items.push_back(std::move(item));
    }
    if (!items.empty())
        *why = eventsCut ? "events past the first " + std::to_string(kOlMaxEventsPerFile) : std::string();
    return items;
}

// Returns one item: the first that AllFromBytes gives or, in a calendar without a usable event,
// the first component of another kind, such as a task or journal entry, with its class set by
// ReadFields.
std::unique_ptr<OL9_AppointmentItem> OL9_AppointmentItem::FromBytes(std::string_view ics)
{
    auto all = AllFromBytes(ics);
    if (!all.empty())
        return std::move(all.front());
    // An empty list may also mean that the text was too large, so the limits are checked again
    // before it is parsed a second time.
    if (ics.size() > kOlMaxItemFileBytes)
        return nullptr;
    const std::string text = OlDropAttachments(ics);
    if (text.size() > kOlMaxCalendarTextBytes)
        return nullptr;
    // The tree may be freed on return: ReadSeries does not run on this path, so the item holds no
    // pointer into it.
    IcalComponentPtr root(icalparser_parse_string(text.c_str()));
    if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT)
        return nullptr;
    for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(root.get(), ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(c);
        if (kind == ICAL_VTIMEZONE_COMPONENT || kind == ICAL_VEVENT_COMPONENT)
            continue;
        auto item = std::make_unique<OL9_AppointmentItem>();
        OlItemReader::ReadFields(*item, c);
        // The first such component decides; later ones are not tried when it lacks a valid start.
        if (!item->m_start.valid)
            return nullptr;
        return item;
    }
    return nullptr;
}

// Builds the calendar from the fields with the same conventions ReadFields uses, so reminder,
// all-day flag and meeting status survive a save and reload.
std::string OL9_AppointmentItem::ToBytes() const
{
    IcalComponentPtr cal(icalcomponent_new_vcalendar());
    icalcomponent_add_property(cal.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(cal.get(), icalproperty_new_prodid("-//Velantrix//Outlook store//EN"));
    icalcomponent* ev = icalcomponent_new_vevent();
    // cal owns the event from here on, and ev is only a borrowed pointer. The alarm and the
    // properties pass into the tree in the same way and are freed with it.
    icalcomponent_add_component(cal.get(), ev);
    icalcomponent_set_uid(ev, m_uid.c_str());
    icalcomponent_add_property(
        ev, icalproperty_new_dtstamp(icaltime_from_timet_with_zone(std::time(nullptr), 0, icaltimezone_get_utc_timezone())));
    icalcomponent_set_summary(ev, cp932::ToUtf8(m_subject).c_str());
    if (!m_body.empty())
        icalcomponent_set_description(ev, cp932::ToUtf8(m_body).c_str());
    if (!m_location.empty())
        icalcomponent_set_location(ev, cp932::ToUtf8(m_location).c_str());
    if (!m_categories.empty())
        icalcomponent_add_property(ev, icalproperty_new_categories(cp932::ToUtf8(m_categories).c_str()));
    if (m_start.valid)
        icalcomponent_set_dtstart(ev, OlToIcalTime(m_start, m_allDay != 0));
    if (m_end.valid) {
        OlDateTime end = m_end;
        // An end of 2 May 15:00 becomes 3 May, and an end equal to a start of 1 May becomes 2 May.
        // An end of 2 May at midnight with that start is already exclusive and stays.
        if (m_allDay) {
            // DTEND of a date is exclusive: a day that is only partly covered counts whole.
            if (end.value != floor<days>(end.value) || end.value <= m_start.value)
                end = {floor<days>(end.value) + days(1), true};
        }
        icalcomponent_set_dtend(ev, OlToIcalTime(end, m_allDay != 0));
    }
    // A fixed address is enough, since ReadFields looks only for the presence of an organizer.
    if (m_meetingStatus == 1)
        icalcomponent_add_property(ev, icalproperty_new_organizer("mailto:organizer@localhost"));
    if (m_reminderSet) {
        icalcomponent* alarm = icalcomponent_new_valarm();
        icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        icalcomponent_add_property(alarm, icalproperty_new_description("Reminder"));
        icaltriggertype trig{};
        // A null time marks the trigger as relative, so the duration counts: 15 minutes are
        // written as -900 seconds. max keeps a negative value from placing the alarm after the
        // start.
        trig.time = icaltime_null_time();
        trig.duration = icaldurationtype_from_int(-std::max(0, m_reminderMinutes) * 60);
        icalcomponent_add_property(alarm, icalproperty_new_trigger(trig));
        icalcomponent_add_component(ev, alarm);
    } else {
        // With no alarm to carry them, the minutes go into a private property, from which
        // ReadFields restores them.
        icalproperty* minutes = icalproperty_new_x(std::to_string(m_reminderMinutes).c_str());
        icalproperty_set_x_name(minutes, kOlReminderMinutesProperty);
        icalcomponent_add_property(ev, minutes);
    }
    // The _r form returns a buffer that belongs to the caller, hence the explicit free after the
    // copy.
    char* text = icalcomponent_as_ical_string_r(cal.get());
    std::string out = text ? text : "";
    icalmemory_free_buffer(text);
    return out;
}

OL9_AppointmentItem::OL9_AppointmentItem() = default;
OL9_AppointmentItem::~OL9_AppointmentItem() = default;
// A copy shares the series data and the changed items with its source through shared pointers
// instead of duplicating them. Changing either after ReadSeries would show in each copy.
OL9_AppointmentItem::OL9_AppointmentItem(const OL9_AppointmentItem&) = default;
OL9_AppointmentItem& OL9_AppointmentItem::operator=(const OL9_AppointmentItem&) = default;

// Null for an item that does not recur, so callers must test the result.
std::unique_ptr<OL9_RecurrencePattern> OL9_AppointmentItem::GetRecurrencePattern() const
{
    if (!m_recurring)
        return nullptr;
    return std::make_unique<OL9_RecurrencePattern>(*this);
}

// Needs m_folder, which OL9_Items sets on the items it hands out. Failures are thrown as
// COutlookAutomationError, with the system's text for err in the message.
void OL9_AppointmentItem::Save()
{
    if (m_folder.empty())
        throw COutlookAutomationError(kOlErrorFail, "The item has no folder.");
    int err = 0;
    const std::string bytes = ToBytes();
    if (!vxfs::AtomicWriteBytes(FilePath(), std::vector<uint8_t>(bytes.begin(), bytes.end()), &err))
        throw COutlookAutomationError(kOlErrorFail, "The item could not be saved: " + std::generic_category().message(err));
}

int OL9_RecurrencePattern::GetDuration() const
{
    return int(duration_cast<minutes>(m_item.m_end.value - m_item.m_start.value).count());
}

OlDateTime OL9_RecurrencePattern::GetStartTime() const
{
    const OlDateTime& s = m_item.m_start;
    // 30 December 1899 is day zero of OLE Automation dates, so the value stands for a bare time of
    // day.
    return OlDateTime::Make(1899, 12, 30, s.Hour(), s.Minute(), s.Second());
}

OlDateTime OL9_RecurrencePattern::GetEndTime() const
{
    const OlDateTime& e = m_item.m_end;
    return OlDateTime::Make(1899, 12, 30, e.Hour(), e.Minute(), e.Second());
}

std::unique_ptr<OL9_Exceptions> OL9_RecurrencePattern::GetExceptions() const
{
    return std::make_unique<OL9_Exceptions>(m_item.m_exceptions);
}

// Null for a deleted occurrence. Otherwise the caller gets a copy, so setting its fields does not
// alter the series.
std::unique_ptr<OL9_AppointmentItem> OL9_Exception::GetAppointmentItem() const
{
    if (!m_data.item)
        return nullptr;
    return std::make_unique<OL9_AppointmentItem>(*m_data.item);
}

// Numbers run from 1 to GetCount(), as in Outlook's collections; anything else gives null.
std::unique_ptr<OL9_Exception> OL9_Exceptions::Item(int i) const
{
    if (i < 1 || i > GetCount())
        return nullptr;
    return std::make_unique<OL9_Exception>(m_list[size_t(i - 1)]);
}

// ---- the folder tree ----

namespace {

// A small file in each folder that Add creates, holding the item type as a number;
// GetDefaultItemType reads it back.
constexpr const char* kOlKindMarker = ".vxfolderkind";

std::string OlNewUid()
{
    std::random_device rd;
    char buf[40];
    // Laid out as a random (version 4) UUID: the masks fix the third group to begin with 4 and the
    // fourth with 8, 9, a or b. The 36 characters and the NUL fit into buf.
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%04x%08x", rd(), rd() & 0xFFFF, (rd() & 0x0FFF) | 0x4000,
                  (rd() & 0x3FFF) | 0x8000, rd() & 0xFFFF, rd());
    return buf;
}

int OlItemTypeForFolderType(int folderType)
{
    switch (folderType) {
    case 9: return 1;   // calendar
    case 10: return 2;  // contacts
    case 11: return 4;  // journal
    case 12: return 5;  // notes
    case 13: return 3;  // tasks
    default: return 0;  // mail
    }
}

} // namespace

std::string OL8_DApplication::DefaultStoreRoot() { return vxfs::DataFolder() + "/OutlookStore"; }

bool OL8_DApplication::CreateDispatch(const std::string& progId, uint32_t* scode)
{
    return CreateDispatch(progId, DefaultStoreRoot(), scode);
}

bool OL8_DApplication::CreateDispatch(const std::string& progId, const std::string& storeRoot, uint32_t* scode)
{
    // Cleared first, so after a failed call GetNamespace returns null instead of serving an
    // earlier store.
    m_root.clear();
    std::error_code ec;
    if (progId != "Outlook.Application" || !fs::is_directory(storeRoot, ec)) {
        if (scode)
            *scode = kOlErrorClassNotRegistered;
        return false;
    }
    m_root = storeRoot;
    return true;
}

std::unique_ptr<OL8_NameSpace> OL8_DApplication::GetNamespace(const std::string& type) const
{
    if (m_root.empty() || type != "MAPI")
        return nullptr;
    // The namespace gets only the store's path; the folder objects below it read the disk when
    // they are created.
    return std::make_unique<OL8_NameSpace>(m_root);
}

std::unique_ptr<OL8_Folders> OL8_NameSpace::GetFolders() const { return std::make_unique<OL8_Folders>(m_root, 0); }

// Takes a sorted snapshot of the sub-folder names, so later changes on disk show only in a new
// object. The depth limit also ends the descent when a linked directory leads back to one of its
// parents. A read error ends the listing with the names found so far.
OL8_Folders::OL8_Folders(std::string path, int depth) : m_path(std::move(path)), m_depth(depth)
{
    if (m_depth >= kOlMaxFolderDepth)
        return;
    std::error_code ec;
    for (fs::directory_iterator it(m_path, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate code for the single entry: a failed test must not set ec, which would end the
        // whole loop.
        std::error_code ec2;
        const std::string name = it->path().filename().string();
        // Names with a leading dot stay hidden, which is why Add refuses them.
        if (name.empty() || name[0] == '.' || !it->is_directory(ec2))
            continue;
        // A Maildir folder's own sub-folders are not folders of the tree.
        if ((name == "cur" || name == "new" || name == "tmp") && fs::is_directory(m_path + "/cur", ec2) &&
            fs::is_directory(m_path + "/new", ec2) && fs::is_directory(m_path + "/tmp", ec2))
            continue;
        m_names.push_back(name);
        // The bound applies in directory order, before the sort.
        if (int(m_names.size()) >= kOlMaxFoldersPerFolder)
            break;
    }
    std::sort(m_names.begin(), m_names.end());
}

std::unique_ptr<OL8_MAPIFolder> OL8_Folders::GetFirst()
{
    // Starts the walk again from the beginning; GetNext alone continues where the last call
    // stopped and gives null at the end.
    m_next = 0;
    return GetNext();
}

std::unique_ptr<OL8_MAPIFolder> OL8_Folders::GetNext()
{
    if (m_next >= m_names.size())
        return nullptr;
    return std::make_unique<OL8_MAPIFolder>(m_path + "/" + m_names[m_next++], m_depth + 1);
}

// Creates the folder on disk and records its kind. Each refusal is thrown as
// COutlookAutomationError. The name comes in as CP932 and is converted first, so the checks see
// the name the file system will get.
std::unique_ptr<OL8_MAPIFolder> OL8_Folders::Add(const std::string& nameCp932, int folderType)
{
    const std::string name = cp932::ToUtf8(nameCp932);
    if (!vxfs::IsSafeFileName(name) || name[0] == '.')
        throw COutlookAutomationError(kOlErrorFail, "The folder name is not allowed.");
    // The new folder would sit at m_depth + 1, and from kOlMaxFolderDepth on the constructor lists
    // nothing, so its own sub-folders would be out of reach.
    if (m_depth + 1 >= kOlMaxFolderDepth)
        throw COutlookAutomationError(kOlErrorFail, "The folder is nested too deeply.");
    const std::string path = m_path + "/" + name;
    std::error_code ec;
    // create_directory returns false without an error when the folder is already there, hence the
    // separate message for an empty ec.
    if (!fs::create_directory(path, ec))
        throw COutlookAutomationError(kOlErrorFail, ec ? ec.message() : "The folder exists already.");
    const std::string marker = std::to_string(OlItemTypeForFolderType(folderType)) + "\n";
    if (!vxfs::AtomicWriteBytes(path + "/" + kOlKindMarker, std::vector<uint8_t>(marker.begin(), marker.end())))
        throw COutlookAutomationError(kOlErrorFail, "The folder kind could not be written.");
    // Appended without sorting again, so the position held in m_next still points at the same name
    // and a running walk reaches the new folder last.
    m_names.push_back(name);
    return std::make_unique<OL8_MAPIFolder>(path, m_depth + 1);
}

std::string OL8_MAPIFolder::GetName() const
{
    return cp932::FromUtf8(fs::path(m_path).filename().string());
}

int OL8_MAPIFolder::GetDefaultItemType() const
{
    std::ifstream in(m_path + "/" + kOlKindMarker);
    int kind = 0;
    // A missing marker, text that is not a number or a value outside 0 to 7 reads as 0, the mail
    // type.
    if (!(in >> kind) || kind < 0 || kind > 7)
        return 0;
    return kind;
}

// Passes its own depth unchanged; GetNext adds one for each folder it hands out.
std::unique_ptr<OL8_Folders> OL8_MAPIFolder::GetFolders() const { return std::make_unique<OL8_Folders>(m_path, m_depth); }

std::unique_ptr<OL9_Items> OL8_MAPIFolder::GetItems() const
{
    std::error_code ec;
    if (!fs::is_directory(m_path, ec))
        return nullptr;
    return std::make_unique<OL9_Items>(m_path);
}

// Takes a sorted snapshot of the .ics file names, which fixes the numbering that Item, ItemsOf and
// ItemPath use for the life of this object. The extension must be in lower case, and the bound
// applies before the sort.
OL9_Items::OL9_Items(std::string path) : m_path(std::move(path))
{
    std::error_code ec;
    for (fs::directory_iterator it(m_path, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        const fs::path p = it->path();
        if (p.extension() != ".ics" || !it->is_regular_file(ec2))
            continue;
        m_files.push_back(p.filename().string());
        if (int(m_files.size()) >= kOlMaxItemsPerFolder)
            break;
    }
    std::sort(m_files.begin(), m_files.end());
}

namespace {

// The bytes of a store file, at most kOlMaxItemFileBytes + 1; false when it cannot be read.
bool OlReadItemFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    // One byte more than needed: a 10-byte file gets an 11-byte buffer and ends up as 10 bytes. A
    // file over the limit fills limit + 1 bytes, enough for the parser's size test to refuse it
    // without loading the rest.
    bytes.assign(ec ? kOlMaxItemFileBytes + 1 : std::min<size_t>(size_t(size), kOlMaxItemFileBytes) + 1, '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    // Reaching the end of the file early sets eof and fail but not bad, so only a real read error
    // is refused here; gcount then gives the true length.
    if (in.bad())
        return false;
    bytes.resize(size_t(in.gcount()));
    return true;
}

} // namespace

// The returned name points into m_files and lives as long as this object. Null means a number out
// of range or an unreadable file.
const std::string* OL9_Items::ReadFile(int i, std::string& bytes) const
{
    if (i < 1 || i > GetCount())
        return nullptr;
    const std::string& name = m_files[size_t(i - 1)];
    return OlReadItemFile(m_path + "/" + name, bytes) ? &name : nullptr;
}

// Gives all the events of file i. The result is false only when the file cannot be read; a file
// that yields no event gives true with out empty and the reason in why.
bool OL9_Items::ItemsOf(int i, std::vector<std::unique_ptr<OL9_AppointmentItem>>& out, int* skipped,
                        std::string* why) const
{
    out.clear();
    if (skipped)
        *skipped = 0;
    std::string bytes;
    const std::string* file = ReadFile(i, bytes);
    if (!file)
        return false;
    const std::string& name = *file;
    out = OL9_AppointmentItem::AllFromBytes(bytes, skipped, why);
    if (out.empty())
        VXTrace::Trace("Item file %s is not a calendar item, skipped.\n", name.c_str());
    const std::string stem = fs::path(name).stem().string();
    for (size_t k = 0; k < out.size(); ++k) {
        OL9_AppointmentItem& item = *out[k];
        item.m_folder = m_path;
        // The UID has to work as a file name with .ics added. Where it does not, the file's own
        // name takes its place: three such events in meet.ics become meet, meet-1 and meet-2.
        if (item.m_uid.empty() || !vxfs::IsSafeFileName(item.m_uid + ".ics"))
            item.m_uid = k == 0 ? stem : stem + "-" + std::to_string(k);
    }
    return true;
}

// Gives one item for file i. Unlike ItemsOf it also accepts tasks and journal entries, and for a
// readable file without a usable component it returns an empty note instead of null, so a caller
// counting through the numbers gets an object it can recognise by its class.
std::unique_ptr<OL9_AppointmentItem> OL9_Items::Item(int i) const
{
    std::string bytes;
    const std::string* file = ReadFile(i, bytes);
    if (!file)
        return nullptr;
    const std::string& name = *file;
    auto item = OL9_AppointmentItem::FromBytes(bytes);
    if (!item) {
        // A file that is not a calendar item is an item of another class, as a note is.
        VXTrace::Trace("Item file %s is not a calendar item, skipped.\n", name.c_str());
        item = std::make_unique<OL9_AppointmentItem>();
        item->m_class = kOlClassNote;
    }
    item->m_folder = m_path;
    if (item->m_uid.empty() || !vxfs::IsSafeFileName(item->m_uid + ".ics"))
        item->m_uid = fs::path(name).stem().string();
    return item;
}

// Builds the path from the snapshot without touching the disk, so the file may be gone by now; a
// number out of range gives an empty path.
std::string OL9_Items::ItemPath(int i) const
{
    if (i < 1 || i > GetCount())
        return {};
    return m_path + "/" + m_files[size_t(i - 1)];
}

// Makes a new appointment in memory only: nothing reaches the folder before Save, and m_files does
// not list it afterwards either. Other item types give null.
std::unique_ptr<OL9_AppointmentItem> OL9_Items::Add(int itemType) const
{
    if (itemType != kOlAppointmentItem)
        return nullptr;
    auto item = std::make_unique<OL9_AppointmentItem>();
    item->m_folder = m_path;
    item->m_uid = OlNewUid();
    // Start and end begin as the same valid date, so ToBytes writes both even if the caller never
    // sets them.
    item->m_start = item->m_end = OlDateTime::Make(1600, 1, 1);
    return item;
}
