// Recurring store items expanded by the import, row by row against hand-written fixtures, and
// each fixture also expanded by libical's own iterator (EXDATE and RECURRENCE-ID applied).
#include "calendaroutlook/OutlookRecurrence.h"
#include "calendaroutlook/OutlookExchange.h"

#include "OutlookTestStore.h"

#include <libical/ical.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <set>

namespace {

// One fixture file with the range to import and the results expected. Range dates are written as
// year, month and day in one number, so 20250301 is 1 March 2025; starts are local times to the
// minute.
struct RecurrenceRow {
    const char* name;
    const char* file;
    int32_t rangeStart, rangeEnd;
    std::vector<std::string> starts;     // what the import takes
    // Null leaves the end unchecked.
    const char* firstEnd;                // end of the first record
    // Empty means that libical must give the same starts as the import.
    std::vector<std::string> rfcStarts;  // libical's iterator, when it differs
    const char* difference;              // why it differs
};

// Found by GoogleTest through its name and arguments, so a failed case is shown by its row name
// instead of the raw bytes of the struct.
void PrintTo(const RecurrenceRow& r, std::ostream* os) { *os << r.name; }

// libical's expansion of the fixture into the range, in local time.
std::vector<std::string> LibicalStarts(const std::string& ics, int32_t rangeStart, int32_t rangeEnd)
{
    icalcomponent* cal = icalparser_parse_string(ics.c_str());
    EXPECT_NE(cal, nullptr);
    if (!cal)
        return {};
    icalcomponent* master = nullptr;
    std::map<std::string, icaltimetype> moved;  // original slot -> new start
    for (icalcomponent* c = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); c;
         c = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
        // An event with a RECURRENCE-ID replaces one occurrence and is filed under the slot it
        // replaces; the one without it carries the rule and becomes the master.
        if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
            moved[icaltime_as_ical_string(icalcomponent_get_recurrenceid(c))] = icalcomponent_get_dtstart(c);
        else
            master = c;
    }
    // Times with a zone are converted to the zone of the process: 12:00 UTC on 1 June 2025 gives
    // "20250601T2100" in Tokyo. Plain dates and times without a zone are written as they stand.
    // Fields are padded with zeros, so comparing two results as strings compares the times.
    auto local = [](icaltimetype t) {
        if (t.zone && !t.is_date) {
            const time_t tt = icaltime_as_timet_with_zone(t, t.zone);
            struct tm lt {};
            localtime_r(&tt, &lt);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d", lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday,
                          lt.tm_hour, lt.tm_min);
            return std::string(buf);
        }
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d", t.year, t.month, t.day, t.hour, t.minute);
        return std::string(buf);
    };
    // Excluded slots are matched by their text, so an EXDATE must be written in the same form as
    // the slot the iterator gives.
    std::set<std::string> excluded;
    for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(master, ICAL_EXDATE_PROPERTY))
        excluded.insert(icaltime_as_ical_string(icalproperty_get_exdate(p)));
    const icaltimetype dtstart = icalcomponent_get_dtstart(master);
    // The iterator applies COUNT, UNTIL and the interval of the rule from the master's start. It
    // knows nothing of exclusions or moved occurrences; the loop below adds those.
    icalrecur_iterator* it = icalrecur_iterator_new(
        icalproperty_get_rrule(icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY)), dtstart);
    // The bounds have the form of local(), so the last day counts up to and including 23:59.
    const std::string lo = std::to_string(rangeStart) + "T0000";
    const std::string hi = std::to_string(rangeEnd) + "T2359";
    std::vector<std::string> out;
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t); t = icalrecur_iterator_next(it)) {
        const std::string slot = icaltime_as_ical_string(t);
        // A rule without an end is stopped here, at the first slot past the range. A moved slot
        // does not stop it, since its new start may lie inside. The test uses the slot and not the
        // new start: an occurrence moved past the end is dropped further down while the next ones
        // still come.
        if (local(t) > hi && moved.find(slot) == moved.end())
            break;
        if (excluded.count(slot))
            continue;
        const auto m = moved.find(slot);
        // The results keep the order of the slots, even where an occurrence was moved; the import
        // sorts by the actual start instead.
        const std::string start = local(m == moved.end() ? t : m->second);
        if (start >= lo && start <= hi)
            out.push_back(start);
    }
    icalrecur_iterator_free(it);
    icalcomponent_free(cal);
    return out;
}

// Runs each row in the Tokyo zone, so that the expected local times hold on any machine.
class RecurrenceTableTest : public testing::TestWithParam<RecurrenceRow> {
protected:
    // After TZ is changed, tzset is called because localtime_r need not read the variable again by
    // itself.
    void SetUp() override
    {
        ::setenv("TZ", "Asia/Tokyo", 1);
        ::tzset();
    }
    // The variable is removed, not put back to an earlier value, so later tests run in the default
    // zone of the system.
    void TearDown() override
    {
        ::unsetenv("TZ");
        ::tzset();
    }
};

// Puts the fixture into a new store as its single item and runs the real Import on it with a
// scripted choice of folder. The same text then goes through libical, so a mistake in the
// hand-written row and one in the import would both show.
TEST_P(RecurrenceTableTest, ImportTakesTheOccurrencesOfTheRange)
{
    const RecurrenceRow& row = GetParam();
    OutlookTestStore store;
    const std::string folder = store.MakeFolder("Personal/Calendar");
    const std::string ics = OutlookTestStore::Fixture(row.file);
    // A missing or empty fixture stops the test here; otherwise a folder without occurrences would
    // look like a fault in the expansion.
    ASSERT_FALSE(ics.empty()) << row.file;
    OutlookTestStore::WriteFile(folder + "/item.ics", ics);
    FakeOutlookUi ui;
    ui.folders = {folder};
    CMessageBoxScript boxes;
    // Both type flags are set, so the date range and the rule alone decide what is taken.
    COutlookSchedules engine(OlDateOfValue(row.rangeStart), OlDateOfValue(row.rangeEnd), true, true, &ui);
    ASSERT_TRUE(engine.Import());
    std::vector<std::string> starts;
    for (int i = 0; i < engine.GetCount(); ++i) {
        starts.push_back(OlStamp(engine.GetAt(i).m_start));
        // Records from a series must carry the recurring mark, whether the item expanded itself or
        // was walked through its pattern.
        EXPECT_EQ(engine.GetAt(i).m_nRecurring, 1);
    }
    // Compares the whole list, so extra, missing and repeated occurrences fail alike. The order is
    // that of the sort at the end of Import.
    EXPECT_EQ(starts, row.starts);
    // Checks the end of the earliest record, for rows where the duration matters, such as all-day
    // events and a meeting of two days.
    if (row.firstEnd && engine.GetCount() > 0) {
        EXPECT_EQ(OlStamp(engine.GetAt(0).m_end), row.firstEnd);
    }

    const std::vector<std::string> rfc = LibicalStarts(ics, row.rangeStart, row.rangeEnd);
    if (row.rfcStarts.empty())
        EXPECT_EQ(rfc, row.starts) << "libical agrees";
    else
        EXPECT_EQ(rfc, row.rfcStarts) << row.difference;
}

// Row names become part of the test names, so they must be unique and made of letters and digits.
// The weekly rows show what the week start changes: every second week on Monday and Sunday from 3
// March gives Sunday the 9th when weeks begin on Monday, but the 16th when they begin on Sunday,
// as the 9th then belongs to the week left out.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, RecurrenceTableTest,
    testing::Values(
        RecurrenceRow{"MondayThursdayEveryTwoWeeks", "weekly_mo_th.ics", 20250301, 20250331,
                      {"20250303T1000", "20250306T1000", "20250317T1000", "20250320T1000", "20250331T1000"},
                      "20250303T1100", {}, nullptr},
        // Mended: day 31 skips the months without one.
        RecurrenceRow{"Day31Monthly", "monthly_31.ics", 20250101, 20250430, {"20250131T0900", "20250331T0900"},
                      nullptr, {}, nullptr},
        RecurrenceRow{"LastFridayEveryOtherMonth", "last_friday.ics", 20250101, 20250630,
                      {"20250131T1000", "20250328T1000", "20250530T1000"}, nullptr, {}, nullptr},
        RecurrenceRow{"TenOccurrences", "daily_count10.ics", 20250101, 20250131,
                      {"20250101T0800", "20250102T0800", "20250103T0800", "20250104T0800", "20250105T0800",
                       "20250106T0800", "20250107T0800", "20250108T0800", "20250109T0800", "20250110T0800"},
                      nullptr, {}, nullptr},
        RecurrenceRow{"DeletedSecond", "deleted_second.ics", 20250101, 20250131,
                      {"20250101T0900", "20250103T0900", "20250104T0900"}, nullptr, {}, nullptr},
        RecurrenceRow{"MovedSecond", "moved_second.ics", 20250101, 20250131,
                      {"20250101T0900", "20250102T1500", "20250103T0900", "20250104T0900"}, nullptr, {}, nullptr},
        // Mended: an all-day occurrence ends a day later.
        RecurrenceRow{"AllDayWeekly", "all_day.ics", 20250301, 20250331,
                      {"20250310T0000", "20250317T0000", "20250324T0000"}, "20250311T0000", {}, nullptr},
        // Mended: 29 February only in leap years, the yearly interval kept, BYMONTH kept.
        RecurrenceRow{"Feb29Yearly", "feb29_yearly.ics", 20240101, 20281231, {"20240229T1200", "20280229T1200"},
                      nullptr, {}, nullptr},
        RecurrenceRow{"YearlyInterval", "yearly_interval.ics", 20250101, 20281231, {"20250315T1000", "20270315T1000"},
                      nullptr, {}, nullptr},
        RecurrenceRow{"YearNthInItsMonth", "year_nth.ics", 20250101, 20261231, {"20250309T1000", "20260308T1000"},
                      nullptr, {}, nullptr},
        // Mended: the whole duration, so the two-day meeting ends on its second day.
        RecurrenceRow{"TwoDayMeeting", "two_day.ics", 20250301, 20250331, {"20250303T0900", "20250310T0900"},
                      "20250304T1700", {}, nullptr},
        // Mended: the first occurrence moved past the range end does not stop the expansion.
        RecurrenceRow{"MovedPastRangeEnd", "moved_past_end.ics", 20250110, 20250111, {"20250111T0900"}, nullptr, {},
                      nullptr},
        // Weekly rules with an interval: the pattern's weeks start on Sunday, RFC 5545's on WKST
        // (Monday by default). Expected dates from python3 dateutil's rrule. A rule whose weeks
        // differ is one the pattern cannot hold: expanded as the file means it.
        RecurrenceRow{"MondaySundayEveryTwoWeeks", "weekly_mo_su.ics", 20250301, 20250430,
                      {"20250303T1000", "20250309T1000", "20250317T1000", "20250323T1000", "20250331T1000",
                       "20250406T1000"},
                      nullptr, {}, nullptr},
        RecurrenceRow{"MondaySundayWeeksFromSunday", "weekly_mo_su_wkst_su.ics", 20250301, 20250430,
                      {"20250303T1000", "20250316T1000", "20250317T1000", "20250330T1000", "20250331T1000",
                       "20250413T1000"},
                      nullptr, {}, nullptr},
        RecurrenceRow{"MondaySundayEveryWeek", "weekly_mo_su_every_week.ics", 20250301, 20250430,
                      {"20250303T1000", "20250309T1000", "20250310T1000", "20250316T1000", "20250317T1000",
                       "20250323T1000"},
                      nullptr, {}, nullptr},
        RecurrenceRow{"MondayFridayWeeksFromMonday", "weekly_mo_fr.ics", 20250301, 20250430,
                      {"20250303T1000", "20250307T1000", "20250317T1000", "20250321T1000", "20250331T1000",
                       "20250404T1000"},
                      nullptr, {}, nullptr},
        RecurrenceRow{"MondayWednesdayWeeksFromTuesday", "weekly_mo_we_wkst_tu.ics", 20250301, 20250430,
                      {"20250303T1000", "20250312T1000", "20250317T1000", "20250326T1000", "20250331T1000",
                       "20250409T1000"},
                      nullptr, {}, nullptr},
        RecurrenceRow{"UtcUntil", "utc_daily.ics", 20250601, 20250630,
                      {"20250601T2100", "20250602T2100", "20250603T2100"}, "20250601T2200", {}, nullptr}),
    [](const testing::TestParamInfo<RecurrenceRow>& info) { return std::string(info.param.name); });

} // namespace
