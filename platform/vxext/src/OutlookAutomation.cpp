#include "vxext/OutlookAutomation.h"

#include "core/CodePage.h"
#include "ui/Cp932Text.h"
#include "core/FileUtil.h"
#include "core/VxTrace.h"

#include <libical/ical.h>

#include <algorithm>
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
    const year_month_day ymd{std::chrono::year(year), std::chrono::month(unsigned(month)), std::chrono::day(unsigned(day))};
    if (year < 100 || year > 9999 || !ymd.ok() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 59)
        return {};
    return {local_days(ymd) + hours(hour) + minutes(minute) + seconds(second), true};
}

namespace {
year_month_day OlYmd(const OlDateTime& t) { return year_month_day(floor<days>(t.value)); }
hh_mm_ss<seconds> OlHms(const OlDateTime& t) { return hh_mm_ss<seconds>(t.value - floor<days>(t.value)); }
} // namespace

int OlDateTime::Year() const { return int(OlYmd(*this).year()); }
int OlDateTime::Month() const { return int(unsigned(OlYmd(*this).month())); }
int OlDateTime::Day() const { return int(unsigned(OlYmd(*this).day())); }
int OlDateTime::DayOfWeek() const { return int(weekday(floor<days>(value)).c_encoding()) + 1; }
int OlDateTime::Hour() const { return int(OlHms(*this).hours().count()); }
int OlDateTime::Minute() const { return int(OlHms(*this).minutes().count()); }
int OlDateTime::Second() const { return int(OlHms(*this).seconds().count()); }
OlDateTime OlDateTime::DateOnly() const { return {floor<days>(value), valid}; }

// ---- reading and writing iCalendar ----

namespace {

// A text of the file as CP932, a character it cannot hold as its plain form (counted in folded).
std::string OlBoundedText(const char* utf8, int& folded)
{
    if (!utf8)
        return {};
    std::string_view s(utf8);
    if (s.size() > kOlMaxTextBytes) {
        size_t cut = kOlMaxTextBytes;
        while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
            --cut;
        s = s.substr(0, cut);
    }
    int changed = 0;
    std::string out = vxtext::FoldUtf8ToCp932(s, &changed);
    folded += changed;
    return out;
}

// A time of the file as a local time: UTC and zoned values converted, floating ones as written.
OlDateTime OlFromIcalTime(icaltimetype t)
{
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
        return {};
    if (!t.is_date && t.zone) {
        const time_t tt = icaltime_as_timet_with_zone(t, t.zone);
        struct tm lt {};
        if (!localtime_r(&tt, &lt))
            return {};
        return OlDateTime::Make(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
    }
    if (t.is_date)
        return OlDateTime::Make(t.year, t.month, t.day);
    return OlDateTime::Make(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

icaltimetype OlToIcalTime(const OlDateTime& t, bool asDate)
{
    icaltimetype r = icaltime_null_time();
    r.year = t.Year();
    r.month = t.Month();
    r.day = t.Day();
    r.is_date = asDate ? 1 : 0;
    if (!asDate) {
        r.hour = t.Hour();
        r.minute = t.Minute();
        r.second = t.Second();
    }
    return r;
}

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

constexpr short kIcalArrayEnd = ICAL_RECURRENCE_ARRAY_MAX;

// The pattern's weeks run from Sunday, the rule's from WKST (Monday by default). With an
// interval above 1 they give the same dates only when the start's weekday and every chosen
// day lie on the same side of WKST in a Sunday-started week.
bool OlWeeksAgree(const icalrecurrencetype& r, int dayMask, const OlDateTime& start)
{
    const int weekStart = r.week_start >= ICAL_SUNDAY_WEEKDAY && r.week_start <= ICAL_SATURDAY_WEEKDAY
                              ? int(r.week_start) - int(ICAL_SUNDAY_WEEKDAY)
                              : 1;  // Monday
    if (r.interval <= 1 || weekStart == 0)
        return true;
    const int mask = dayMask | 1 << (start.DayOfWeek() - 1);  // bit 0 Sunday
    const int before = (1 << weekStart) - 1;                   // the days before WKST
    return (mask & before) == 0 || (mask & ~before) == 0;
}

// Pattern from the RRULE; any rule outside the table reads as type 4, with why in unheld.
OlRecurrenceData OlPatternFrom(const icalrecurrencetype& r, const OlDateTime& start)
{
    OlRecurrenceData p;
    p.interval = std::clamp<int>(r.interval, 1, 999);
    // Parts we do not map make the rule "other".
    const bool extraParts = r.by_second[0] != kIcalArrayEnd || r.by_minute[0] != kIcalArrayEnd ||
                            r.by_hour[0] != kIcalArrayEnd || r.by_year_day[0] != kIcalArrayEnd ||
                            r.by_week_no[0] != kIcalArrayEnd;
    int mask = 0;
    int position = 0;
    bool positionsAgree = true;
    int dayCount = 0;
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
    const int instance = position == -1 ? 5 : (position >= 1 && position <= 4 ? position : 0);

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
                p.dayOfWeekMask = dayCount ? mask : 1 << (start.DayOfWeek() - 1);
            }
            break;
        case ICAL_MONTHLY_RECURRENCE:
            if (months == 0 && dayCount == 0 && setPosCount == 0 && monthDays <= 1) {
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

} // namespace

struct OlItemReader {
    static void ReadFields(OL9_AppointmentItem& item, icalcomponent* c)
    {
        item.m_class = OlClassOf(icalcomponent_isa(c));
        item.m_folded = 0;
        item.m_subject = OlBoundedText(icalcomponent_get_summary(c), item.m_folded);
        item.m_body = OlBoundedText(icalcomponent_get_description(c), item.m_folded);
        item.m_location = OlBoundedText(icalcomponent_get_location(c), item.m_folded);
        std::string cats;
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_CATEGORIES_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_CATEGORIES_PROPERTY)) {
            if (const char* v = icalproperty_get_categories(p)) {
                if (!cats.empty())
                    cats += ", ";
                cats += v;
            }
            if (cats.size() > kOlMaxTextBytes)
                break;
        }
        item.m_categories = OlBoundedText(cats.c_str(), item.m_folded);
        if (const char* uid = icalcomponent_get_uid(c))
            item.m_uid = std::string(uid).substr(0, 255);

        const icaltimetype ds = icalcomponent_get_dtstart(c);
        item.m_allDay = ds.is_date ? 1 : 0;
        item.m_start = OlFromIcalTime(ds);
        OlDateTime end;
        if (icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY) ||
            icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY))
            end = OlFromIcalTime(icalcomponent_get_dtend(c));
        if (!end.valid || end.value < item.m_start.value)
            end = {item.m_start.value + (item.m_allDay ? days(1) : days(0)), item.m_start.valid};
        item.m_end = end;

        item.m_reminderSet = 0;
        if (icalcomponent* alarm = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT)) {
            if (icalproperty* trig = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY)) {
                const icaltriggertype t = icalproperty_get_trigger(trig);
                if (icaltime_is_null_time(t.time)) {
                    const int secs = icaldurationtype_as_int(t.duration);
                    if (secs <= 0 && secs > -(3650 * 86400)) {
                        item.m_reminderSet = 1;
                        item.m_reminderMinutes = -secs / 60;
                    }
                }
            }
        }
        if (!item.m_reminderSet) {
            // The minutes of a reminder that is off.
            for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); p;
                 p = icalcomponent_get_next_property(c, ICAL_X_PROPERTY)) {
                const char* name = icalproperty_get_x_name(p);
                const char* value = icalproperty_get_x(p);
                if (name && value && std::string_view(name) == kOlReminderMinutesProperty) {
                    const int minutes = std::atoi(value);
                    if (minutes >= 0 && minutes <= 3650 * 1440)
                        item.m_reminderMinutes = minutes;
                }
            }
        }
        item.m_meetingStatus = icalcomponent_get_first_property(c, ICAL_ORGANIZER_PROPERTY) ? 1 : 0;
    }
};

std::unique_ptr<OL9_AppointmentItem> OL9_AppointmentItem::FromBytes(std::string_view ics)
{
    if (ics.size() > kOlMaxItemFileBytes)
        return nullptr;
    const std::string text(ics);
    IcalComponentPtr root(icalparser_parse_string(text.c_str()));
    if (!root)
        return nullptr;
    icalcomponent* first = nullptr;
    if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
        // The master is the first item without RECURRENCE-ID.
        for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_ANY_COMPONENT); c;
             c = icalcomponent_get_next_component(root.get(), ICAL_ANY_COMPONENT)) {
            if (icalcomponent_isa(c) == ICAL_VTIMEZONE_COMPONENT)
                continue;
            if (!icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY)) {
                first = c;
                break;
            }
        }
    }
    if (!first)
        return nullptr;
    auto item = std::make_unique<OL9_AppointmentItem>();
    OlItemReader::ReadFields(*item, first);
    if (!item->m_start.valid)
        return nullptr;
    if (item->m_class != kOlClassAppointment)
        return item;

    if (icalproperty* rrule = icalcomponent_get_first_property(first, ICAL_RRULE_PROPERTY)) {
        item->m_recurring = 1;
        item->m_pattern = OlPatternFrom(icalproperty_get_rrule(rrule), item->m_start);
        for (icalproperty* p = icalcomponent_get_first_property(first, ICAL_EXDATE_PROPERTY);
             p && int(item->m_exceptions.size()) < kOlMaxExceptions;
             p = icalcomponent_get_next_property(first, ICAL_EXDATE_PROPERTY)) {
            const OlDateTime d = OlFromIcalTime(icalproperty_get_exdate(p));
            if (d.valid)
                item->m_exceptions.push_back({d.DateOnly(), true, nullptr});
        }
        for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT);
             c && int(item->m_exceptions.size()) < kOlMaxExceptions;
             c = icalcomponent_get_next_component(root.get(), ICAL_VEVENT_COMPONENT)) {
            if (!icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
                continue;
            const OlDateTime orig = OlFromIcalTime(icalcomponent_get_recurrenceid(c));
            auto changed = std::make_shared<OL9_AppointmentItem>();
            OlItemReader::ReadFields(*changed, c);
            if (!orig.valid || !changed->m_start.valid)
                continue;
            item->m_exceptions.push_back({orig.DateOnly(), false, std::move(changed)});
        }
    }
    return item;
}

std::string OL9_AppointmentItem::ToBytes() const
{
    IcalComponentPtr cal(icalcomponent_new_vcalendar());
    icalcomponent_add_property(cal.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(cal.get(), icalproperty_new_prodid("-//Velantrix//Outlook store//EN"));
    icalcomponent* ev = icalcomponent_new_vevent();
    icalcomponent_add_component(cal.get(), ev);
    icalcomponent_set_uid(ev, m_uid.c_str());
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
        if (m_allDay) {
            // DTEND of a date is exclusive: a day that is only partly covered counts whole.
            if (end.value != floor<days>(end.value) || end.value <= m_start.value)
                end = {floor<days>(end.value) + days(1), true};
        }
        icalcomponent_set_dtend(ev, OlToIcalTime(end, m_allDay != 0));
    }
    if (m_meetingStatus == 1)
        icalcomponent_add_property(ev, icalproperty_new_organizer("mailto:organizer@localhost"));
    if (m_reminderSet) {
        icalcomponent* alarm = icalcomponent_new_valarm();
        icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        icalcomponent_add_property(alarm, icalproperty_new_description("Reminder"));
        icaltriggertype trig{};
        trig.time = icaltime_null_time();
        trig.duration = icaldurationtype_from_int(-std::max(0, m_reminderMinutes) * 60);
        icalcomponent_add_property(alarm, icalproperty_new_trigger(trig));
        icalcomponent_add_component(ev, alarm);
    } else {
        icalproperty* minutes = icalproperty_new_x(std::to_string(m_reminderMinutes).c_str());
        icalproperty_set_x_name(minutes, kOlReminderMinutesProperty);
        icalcomponent_add_property(ev, minutes);
    }
    char* text = icalcomponent_as_ical_string_r(cal.get());
    std::string out = text ? text : "";
    icalmemory_free_buffer(text);
    return out;
}

OL9_AppointmentItem::OL9_AppointmentItem() = default;
OL9_AppointmentItem::~OL9_AppointmentItem() = default;
OL9_AppointmentItem::OL9_AppointmentItem(const OL9_AppointmentItem&) = default;
OL9_AppointmentItem& OL9_AppointmentItem::operator=(const OL9_AppointmentItem&) = default;

std::unique_ptr<OL9_RecurrencePattern> OL9_AppointmentItem::GetRecurrencePattern() const
{
    if (!m_recurring)
        return nullptr;
    return std::make_unique<OL9_RecurrencePattern>(*this);
}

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

std::unique_ptr<OL9_AppointmentItem> OL9_Exception::GetAppointmentItem() const
{
    if (!m_data.item)
        return nullptr;
    return std::make_unique<OL9_AppointmentItem>(*m_data.item);
}

std::unique_ptr<OL9_Exception> OL9_Exceptions::Item(int i) const
{
    if (i < 1 || i > GetCount())
        return nullptr;
    return std::make_unique<OL9_Exception>(m_list[size_t(i - 1)]);
}

// ---- the folder tree ----

namespace {

constexpr const char* kOlKindMarker = ".vxfolderkind";

std::string OlNewUid()
{
    std::random_device rd;
    char buf[40];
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
    return std::make_unique<OL8_NameSpace>(m_root);
}

std::unique_ptr<OL8_Folders> OL8_NameSpace::GetFolders() const { return std::make_unique<OL8_Folders>(m_root, 0); }

OL8_Folders::OL8_Folders(std::string path, int depth) : m_path(std::move(path)), m_depth(depth)
{
    if (m_depth >= kOlMaxFolderDepth)
        return;
    std::error_code ec;
    for (fs::directory_iterator it(m_path, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.' || !it->is_directory(ec2))
            continue;
        // A Maildir folder's own sub-folders are not folders of the tree.
        if ((name == "cur" || name == "new" || name == "tmp") && fs::is_directory(m_path + "/cur", ec2) &&
            fs::is_directory(m_path + "/new", ec2) && fs::is_directory(m_path + "/tmp", ec2))
            continue;
        m_names.push_back(name);
        if (int(m_names.size()) >= kOlMaxFoldersPerFolder)
            break;
    }
    std::sort(m_names.begin(), m_names.end());
}

std::unique_ptr<OL8_MAPIFolder> OL8_Folders::GetFirst()
{
    m_next = 0;
    return GetNext();
}

std::unique_ptr<OL8_MAPIFolder> OL8_Folders::GetNext()
{
    if (m_next >= m_names.size())
        return nullptr;
    return std::make_unique<OL8_MAPIFolder>(m_path + "/" + m_names[m_next++], m_depth + 1);
}

std::unique_ptr<OL8_MAPIFolder> OL8_Folders::Add(const std::string& nameCp932, int folderType)
{
    const std::string name = cp932::ToUtf8(nameCp932);
    if (!vxfs::IsSafeFileName(name) || name[0] == '.')
        throw COutlookAutomationError(kOlErrorFail, "The folder name is not allowed.");
    if (m_depth + 1 >= kOlMaxFolderDepth)
        throw COutlookAutomationError(kOlErrorFail, "The folder is nested too deeply.");
    const std::string path = m_path + "/" + name;
    std::error_code ec;
    if (!fs::create_directory(path, ec))
        throw COutlookAutomationError(kOlErrorFail, ec ? ec.message() : "The folder exists already.");
    const std::string marker = std::to_string(OlItemTypeForFolderType(folderType)) + "\n";
    if (!vxfs::AtomicWriteBytes(path + "/" + kOlKindMarker, std::vector<uint8_t>(marker.begin(), marker.end())))
        throw COutlookAutomationError(kOlErrorFail, "The folder kind could not be written.");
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
    if (!(in >> kind) || kind < 0 || kind > 7)
        return 0;
    return kind;
}

std::unique_ptr<OL8_Folders> OL8_MAPIFolder::GetFolders() const { return std::make_unique<OL8_Folders>(m_path, m_depth); }

std::unique_ptr<OL9_Items> OL8_MAPIFolder::GetItems() const
{
    std::error_code ec;
    if (!fs::is_directory(m_path, ec))
        return nullptr;
    return std::make_unique<OL9_Items>(m_path);
}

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

std::unique_ptr<OL9_AppointmentItem> OL9_Items::Item(int i) const
{
    if (i < 1 || i > GetCount())
        return nullptr;
    const std::string& name = m_files[size_t(i - 1)];
    const std::string path = m_path + "/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    std::string bytes(kOlMaxItemFileBytes + 1, '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    if (in.bad())
        return nullptr;
    bytes.resize(size_t(in.gcount()));
    auto item = OL9_AppointmentItem::FromBytes(bytes);
    if (!item) {
        // A file that is not a calendar item is an item of another class, as a note is.
        VXTrace::Trace("Item file %s is not a calendar item, skipped.\n", name.c_str());
        item = std::make_unique<OL9_AppointmentItem>();
        item->m_class = kOlClassNote;
    }
    if (item->m_recurring && !item->m_pattern.unheld.empty())
        VXTrace::Trace("Item file %s: %s cannot be held, only its first occurrence is imported.\n", name.c_str(),
                       item->m_pattern.unheld.c_str());
    item->m_folder = m_path;
    if (item->m_uid.empty() || !vxfs::IsSafeFileName(item->m_uid + ".ics"))
        item->m_uid = fs::path(name).stem().string();
    return item;
}

std::string OL9_Items::ItemPath(int i) const
{
    if (i < 1 || i > GetCount())
        return {};
    return m_path + "/" + m_files[size_t(i - 1)];
}

std::unique_ptr<OL9_AppointmentItem> OL9_Items::Add(int itemType) const
{
    if (itemType != kOlAppointmentItem)
        return nullptr;
    auto item = std::make_unique<OL9_AppointmentItem>();
    item->m_folder = m_path;
    item->m_uid = OlNewUid();
    item->m_start = item->m_end = OlDateTime::Make(1600, 1, 1);
    return item;
}
