/*
 * Checks a single schedule entry and its text helpers against expected values: the end derived
 * from flags, shifted dates, the wording of alarm, end, repeat and position texts, and when two
 * entries count as the same. The entry tests fill public fields of a default CScheduleItem, call
 * the method under test and compare fields or text. Dates are integers read as year, month, day
 * and times as hour, minute, second without leading zeros, so 93000 is 09:30:00. Tests whose texts
 * depend on the shared display settings run in a fixture that replaces them and puts them back.
 */
#include "calendar/ScheduleItem.h"
#include "calendar/ScheduleText.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Fixed display settings so texts do not depend on the machine's locale.
class FixedLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Current() gives access to settings shared by the whole test program, so the old value
        // has to be copied before the next line overwrites it.
        m_saved = CScheduleLocale::Current();
        CScheduleLocale::Current() = {"%Y/%m/%d", false};
    }
    // GoogleTest calls this after a failed assertion as well, so changed settings do not leak into
    // later tests.
    void TearDown() override { CScheduleLocale::Current() = m_saved; }

private:
    CScheduleLocale m_saved;
};

// One row of input flags and times with the end wanted from Normalize(). There is no wanted begin,
// because the test demands that the begin stays as given. Rows are filled by position, so the
// field order matters.
struct NormalizeCase {
    const char* name;
    int32_t allDay, endDateSet, endTimeSet;
    int32_t beginDate, beginTime, endDate, endTime;
    int32_t wantEndDate, wantEndTime;
};

// GoogleTest finds PrintTo by argument-dependent lookup and prints the case name on failure
// instead of the raw bytes of the struct.
void PrintTo(const NormalizeCase& c, std::ostream* os) { *os << c.name; }

class Normalize : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(Normalize, EndFollowsRules)
{
    const auto& c = GetParam();
    CScheduleItem item;
    item.m_bAllDay = c.allDay;
    item.m_bEndDateSet = c.endDateSet;
    item.m_bEndTimeSet = c.endTimeSet;
    item.m_nBeginDate = c.beginDate;
    item.m_nBeginTime = c.beginTime;
    item.m_nEndDate = c.endDate;
    item.m_nEndTime = c.endTime;
    item.m_nAlarmDate = 20240101;  // keep the alarm rule out of the way
    item.Normalize();
    EXPECT_EQ(item.m_nEndDate, c.wantEndDate);
    EXPECT_EQ(item.m_nEndTime, c.wantEndTime);
    // The end is adapted to the begin and not the other way round, even where the stored end lies
    // earlier.
    EXPECT_EQ(item.m_nBeginDate, c.beginDate);
    EXPECT_EQ(item.m_nBeginTime, c.beginTime);
}

// In TimeOnly2200To0100 the end time 10000 is less than the begin time 220000, so the end falls on
// the next day: 20240510 becomes 20240511. The month-end and year-end rows need real calendar
// steps, as adding 1 to 20240229 would give 20240230 instead of 20240301. TimeOnlyLater shows that
// a stored end date without its flag, 20990101, has no effect.
INSTANTIATE_TEST_SUITE_P(Rules, Normalize, ::testing::Values(
    // all day wins over every stored end
    NormalizeCase{"AllDayIgnoresStoredEnd", 1, 1, 1, 20240510, 93000, 20240601, 120000, 20240510, 235959},
    NormalizeCase{"AllDayEvenWithEndBefore", 1, 0, 0, 20240510, 93000, 20200101, 0, 20240510, 235959},
    // both set: an earlier end becomes the begin; a later one stays
    NormalizeCase{"BothSetEndBefore", 0, 1, 1, 20240510, 93000, 20240510, 80000, 20240510, 93000},
    NormalizeCase{"BothSetEndAfter", 0, 1, 1, 20240510, 93000, 20240511, 80000, 20240511, 80000},
    NormalizeCase{"BothSetEqual", 0, 1, 1, 20240510, 93000, 20240510, 93000, 20240510, 93000},
    // only date: at least the begin date, time always the begin time
    NormalizeCase{"DateOnlyBefore", 0, 1, 0, 20240510, 93000, 20240509, 170000, 20240510, 93000},
    NormalizeCase{"DateOnlyAfter", 0, 1, 0, 20240510, 93000, 20240512, 170000, 20240512, 93000},
    // only time: begin date, next day when the end time is earlier
    NormalizeCase{"TimeOnly2200To0100", 0, 0, 1, 20240510, 220000, 0, 10000, 20240511, 10000},
    NormalizeCase{"TimeOnlyAcrossMonthEnd", 0, 0, 1, 20240229, 220000, 0, 10000, 20240301, 10000},
    NormalizeCase{"TimeOnlyAcrossYearEnd", 0, 0, 1, 20231231, 230000, 0, 500, 20240101, 500},
    NormalizeCase{"TimeOnlyLater", 0, 0, 1, 20240510, 90000, 20990101, 100000, 20240510, 100000},
    // neither: end equals begin
    NormalizeCase{"Neither", 0, 0, 0, 20240510, 93000, 20250101, 1, 20240510, 93000}),
    [](const auto& info) { return std::string(info.param.name); });

struct AlarmDateCase {
    int32_t alarmDate, alarmTime;
    int32_t wantDate, wantTime;
};

void PrintTo(const AlarmDateCase& c, std::ostream* os) { *os << c.alarmDate << " " << c.alarmTime; }

class NormalizeAlarm : public ::testing::TestWithParam<AlarmDateCase> {};

TEST_P(NormalizeAlarm, MissingAlarmDateBecomesBeginDate)
{
    CScheduleItem item;
    item.m_nBeginDate = 20240510;
    item.m_nBeginTime = 93000;
    item.m_nAlarmDate = GetParam().alarmDate;
    item.m_nAlarmTime = GetParam().alarmTime;
    item.Normalize();
    EXPECT_EQ(item.m_nAlarmDate, GetParam().wantDate);
    EXPECT_EQ(item.m_nAlarmTime, GetParam().wantTime);
}

// Both 0 and -1 count as a missing alarm date. The begin date 20240510 is then filled in and the
// stored time 84500 is dropped to 0, while a real date keeps its own time.
INSTANTIATE_TEST_SUITE_P(Rules, NormalizeAlarm, ::testing::Values(
    AlarmDateCase{0, 84500, 20240510, 0},
    AlarmDateCase{-1, 84500, 20240510, 0},
    AlarmDateCase{20240509, 84500, 20240509, 84500}));

struct ShiftCase {
    int32_t days;
    int32_t begin, end, alarm;
    int32_t wantBegin, wantEnd, wantAlarm;
};

void PrintTo(const ShiftCase& c, std::ostream* os) { *os << c.days << " days from " << c.begin; }

class Shift : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(Shift, MovesDatesNotTimes)
{
    const auto& c = GetParam();
    CScheduleItem item;
    item.m_nBeginDate = c.begin;
    item.m_nEndDate = c.end;
    item.m_nAlarmDate = c.alarm;
    // Three different times that are not zero, so a time that is cleared, moved or swapped with
    // another shows up below.
    item.m_nBeginTime = 93000;
    item.m_nEndTime = 100000;
    item.m_nAlarmTime = 90000;
    item.ShiftDays(c.days);
    EXPECT_EQ(item.m_nBeginDate, c.wantBegin);
    EXPECT_EQ(item.m_nEndDate, c.wantEnd);
    EXPECT_EQ(item.m_nAlarmDate, c.wantAlarm);
    EXPECT_EQ(item.m_nBeginTime, 93000);
    EXPECT_EQ(item.m_nEndTime, 100000);
    EXPECT_EQ(item.m_nAlarmTime, 90000);
}

// The second row steps onto the leap day and over it: 20240228 becomes 20240229 while 20240229
// becomes 20240301. Going back 10 days from 20240105 crosses the year to 20231226, and 365 days
// from 20230301 stop at 20240229 because 2024 has that extra day.
INSTANTIATE_TEST_SUITE_P(Days, Shift, ::testing::Values(
    ShiftCase{0, 20240510, 20240511, 20240509, 20240510, 20240511, 20240509},
    ShiftCase{1, 20240228, 20240229, 20240227, 20240229, 20240301, 20240228},
    ShiftCase{-10, 20240105, 20240105, 20240104, 20231226, 20231226, 20231225},
    ShiftCase{365, 20230301, 0, 0, 20240229, 0, 0}));  // zero end and alarm dates stay zero

struct AlarmTextCase {
    const char* name;
    int32_t on, fmt;
    int32_t alarmDate, alarmTime;  // begin is 2024-05-10 10:00
    const char* want;
};

void PrintTo(const AlarmTextCase& c, std::ostream* os) { *os << c.name; }

// Combines the fixture with WithParamInterface, because TestWithParam has ::testing::Test as a
// base itself and would bring in a second one.
class AlarmText : public FixedLocale, public ::testing::WithParamInterface<AlarmTextCase> {};

TEST_P(AlarmText, Short)
{
    const auto& c = GetParam();
    CScheduleItem item;
    item.m_nBeginDate = 20240510;
    item.m_nBeginTime = 100000;
    item.m_bAlarm = c.on;
    item.m_nAlarmTimeFmt = c.fmt;
    item.m_nAlarmDate = c.alarmDate;
    item.m_nAlarmTime = c.alarmTime;
    EXPECT_EQ(item.GetAlarmText(), c.want);
}

// Format 2 words the gap between alarm and begin. An alarm at 74500 is 135 minutes before 10:00,
// which gives 2 hours and 15 minutes; a part that is zero is left out, and a part equal to 1 takes
// the singular. At 95830 the gap is 90 seconds, of which one whole minute counts. Formats 1 and 3
// print the alarm's own date and time instead.
INSTANTIATE_TEST_SUITE_P(Cases, AlarmText, ::testing::Values(
    AlarmTextCase{"Off", 0, 2, 20240510, 90000, "None"},
    AlarmTextCase{"FormatNone", 1, 0, 20240510, 90000, "None"},
    AlarmTextCase{"Absolute", 1, 1, 20240509, 83000, "2024/05/09 08:30"},
    AlarmTextCase{"SameAsBegin", 1, 3, 20240510, 100000, "2024/05/10 10:00"},
    AlarmTextCase{"UnknownFormat", 1, 7, 20240510, 90000, ""},
    AlarmTextCase{"OneMin", 1, 2, 20240510, 95900, "1 Min Before"},
    AlarmTextCase{"Mins", 1, 2, 20240510, 95500, "5 Mins Before"},
    AlarmTextCase{"OneHour", 1, 2, 20240510, 90000, "1 Hour Before"},
    AlarmTextCase{"Hours", 1, 2, 20240510, 80000, "2 Hours Before"},
    AlarmTextCase{"HourMin", 1, 2, 20240510, 85900, "1 Hour 1 Min Before"},
    AlarmTextCase{"HourMins90", 1, 2, 20240510, 83000, "1 Hour 30 Mins Before"},
    AlarmTextCase{"HoursMin", 1, 2, 20240510, 75900, "2 Hours 1 Min Before"},
    AlarmTextCase{"HoursMins", 1, 2, 20240510, 74500, "2 Hours 15 Mins Before"},
    AlarmTextCase{"AcrossMidnight", 1, 2, 20240509, 230000, "11 Hours Before"},
    AlarmTextCase{"SecondsTruncate", 1, 2, 20240510, 95830, "1 Min Before"},
    AlarmTextCase{"AtBegin", 1, 2, 20240510, 100000, "On Begin Time"},
    AlarmTextCase{"AfterBegin", 1, 2, 20240510, 103000, "On Begin Time"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FixedLocale, FullAlarmTextIsDateAndTimeWhateverTheFormat)
{
    CScheduleItem item;
    item.m_nAlarmDate = 20240509;
    item.m_nAlarmTime = 83000;
    // The alarm flag and the format keep their defaults here, so the full text has to come from
    // the stored date and time alone.
    EXPECT_EQ(item.GetAlarmText(true), "2024/05/09 08:30");
}

struct EndTextCase {
    int32_t dateSet, timeSet;
    const char* want;
};

void PrintTo(const EndTextCase& c, std::ostream* os) { *os << c.dateSet << c.timeSet; }

class EndText : public FixedLocale, public ::testing::WithParamInterface<EndTextCase> {};

TEST_P(EndText, ShortForm)
{
    CScheduleItem item;
    item.m_bEndDateSet = GetParam().dateSet;
    item.m_bEndTimeSet = GetParam().timeSet;
    item.m_nEndDate = 20240511;
    item.m_nEndTime = 173000;
    EXPECT_EQ(item.GetEndText(), GetParam().want);
    // The full form ignores both flags, so the same text is expected for all four rows, even for
    // the one whose short form is "None".
    EXPECT_EQ(item.GetEndText(true), "2024/05/11 17:30");
}

INSTANTIATE_TEST_SUITE_P(Cases, EndText, ::testing::Values(
    EndTextCase{0, 0, "None"},
    EndTextCase{1, 0, "2024/05/11 --:--"},
    EndTextCase{0, 1, "----/--/-- 17:30"},
    EndTextCase{1, 1, "2024/05/11 17:30"}));

TEST_F(FixedLocale, TwelveHourClockAndFallbackDateFormat)
{
    // The tests may change the settings freely, since TearDown() restores the copy taken before
    // SetUp() set its own. With these, 173000 becomes 05:30 PM and the date reads month first with
    // a two-digit year.
    CScheduleLocale::Current() = {"", true};
    EXPECT_EQ(FormatScheduleDateTime(20240105, 173000), "01/05/24 05:30 PM");
    CScheduleLocale::Current() = {"%d.%m.%Y", false};
    EXPECT_EQ(FormatScheduleDateTime(20240105, 90500), "05.01.2024 09:05");
}

TEST_F(FixedLocale, RepeatUntilText)
{
    CScheduleItem item;
    EXPECT_EQ(item.GetRepeatUntilText(), "");
    item.m_nRepeatUntilDate = 20241231;
    EXPECT_EQ(item.GetRepeatUntilText(), "2024/12/31");
}

TEST(ScheduleItem, RepeatUntilFallsBackToGivenThenBeginDate)
{
    CScheduleItem item;
    item.m_nBeginDate = 20240510;
    item.m_nBeginTime = 93000;
    // The item's own repeat date wins, then the argument, then the begin date; an argument of 0
    // counts as not given. The result is midnight of that day, so the begin time 93000 does not
    // carry over.
    EXPECT_EQ(item.GetRepeatUntil(0), MakeScheduleDateTime(20240510, 0));
    EXPECT_EQ(item.GetRepeatUntil(20240601), MakeScheduleDateTime(20240601, 0));
    item.m_nRepeatUntilDate = 20240701;
    EXPECT_EQ(item.GetRepeatUntil(20240601), MakeScheduleDateTime(20240701, 0));
}

TEST(ScheduleItem, DateTimeSettersSplitDateAndTime)
{
    CScheduleItem item;
    // Three seconds after 23:59:58 on 29 February is 00:00:01 on 1 March, so the carry has to
    // reach the date, and the time is stored as plain 1.
    item.SetBegin(MakeScheduleDateTime(20240229, 235958) + std::chrono::seconds(3));
    EXPECT_EQ(item.m_nBeginDate, 20240301);
    EXPECT_EQ(item.m_nBeginTime, 1);
    // 90 minutes before 00:00:01 is 22:30:01 on the day before. The lead time checked below must
    // therefore take the dates into account and not just the two times.
    item.SetAlarm(MakeScheduleDateTime(20240301, 1) - std::chrono::minutes(90));
    EXPECT_EQ(item.m_nAlarmDate, 20240229);
    EXPECT_EQ(item.m_nAlarmTime, 223001);
    EXPECT_EQ(item.GetAlarmLeadMinutes(), 90);
}

struct GeoCase {
    const char* pos;
    const char* want;
};

// The quotes make blanks at either end of the input visible in a failure message.
void PrintTo(const GeoCase& c, std::ostream* os) { *os << '"' << c.pos << '"'; }

class GeoText : public ::testing::TestWithParam<GeoCase> {};

TEST_P(GeoText, JoinsKnownKeys)
{
    CScheduleItem item;
    item.m_strGeoPos = GetParam().pos;
    EXPECT_EQ(item.GetGeoPosText(), GetParam().want);
}

// Keys match without regard to case or to blanks around them, as " LAT " shows, and a trailing '&'
// adds no part. Input without any key and value pair gives no text and is not an error.
INSTANTIATE_TEST_SUITE_P(Cases, GeoText, ::testing::Values(
    GeoCase{"lat=35.1&lon=139.2", "Latitude=35.1/Longitude=139.2"},
    GeoCase{" LAT = 35.1&lon=139.2&", "Latitude= 35.1/Longitude=139.2"},  // blank after '=' stays
    GeoCase{"lon=1&height=5&lat=2", "Latitude=2/Longitude=1"},             // order fixed, others ignored
    GeoCase{"datum=wgs84&unit=dms&lat=1&lon=2",
            "GEO Position=wgs84/GEO Position Unit=dms/Latitude=1/Longitude=2"},
    GeoCase{"lat=&lon=2", "Longitude=2"},                                  // empty values drop out
    GeoCase{"", ""},
    GeoCase{"no pairs at all", ""}));

TEST(ScheduleItem, SameEntryComparesTypeBeginAndTitleBytes)
{
    CScheduleItem a;
    a.m_nEventType = 2;
    a.m_nBeginDate = 20240510;
    a.m_nBeginTime = 93000;
    a.m_strTitle = "\x89\xEF\x8B\x63";  // CP932 text
    CScheduleItem b = a;
    // Contents and end date are not part of the comparison, so b still counts as the same entry.
    b.m_strContents = "other details";
    b.m_nEndDate = 20990101;
    EXPECT_TRUE(a.IsSameEntry(b));
    // The unary plus turns each lambda into a plain function pointer. Without it the elements
    // would have different types and the braced list could not be deduced. Each change goes to a
    // fresh copy, so one field at a time decides the result.
    for (auto change : {+[](CScheduleItem& i) { i.m_nEventType = 3; },
                        +[](CScheduleItem& i) { i.m_nBeginDate = 20240511; },
                        +[](CScheduleItem& i) { i.m_nBeginTime = 93001; },
                        +[](CScheduleItem& i) { i.m_strTitle += ' '; }}) {
        CScheduleItem c = a;
        change(c);
        EXPECT_FALSE(a.IsSameEntry(c));
    }
}

TEST(ScheduleText, MakeSingleLine)
{
    EXPECT_EQ(MakeSingleLine("a\r\nb\nc\rd"), "a b c d");
    // A "\r\n" pair becomes one blank and a lone "\r" or "\n" one blank too. The text splits into
    // "\r", "\r\n" and "\n", hence three blanks.
    EXPECT_EQ(MakeSingleLine("\r\r\n\n"), "   ");
}

TEST(ScheduleText, FormatFillsInOrderAndIgnoresMissingArguments)
{
    EXPECT_EQ(FormatScheduleString("%d Hour %d Mins Before", {"1", "30"}), "1 Hour 30 Mins Before");
    // "%%" uses up no argument, "%s" takes "a", "%d" finds none left and vanishes, and the unknown
    // "%x" stays as it is. The two blanks in a row are those that stood around "%d".
    EXPECT_EQ(FormatScheduleString("100%% [%s] %d %x", {"a"}), "100% [a]  %x");
}

} // namespace
