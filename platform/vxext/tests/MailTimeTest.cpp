/*
 * Checks how CMailTime formats, compares and validates times, guesses a missing year and converts
 * to and from time_t. The table-driven tests pair a struct of input and expected result with a
 * TEST_P body that runs once for each row of the list below it, so a new case is just a new row.
 */
#include "vxext/MailTime.h"

#include <gtest/gtest.h>

namespace {

struct FormatCase {
    CMailTime time;
    const char* format;
    const char* expected;
};

class MailTimeFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(MailTimeFormat, FormatsInTheCLocale)
{
    EXPECT_EQ(GetParam().time.FormatTime(GetParam().format), GetParam().expected);
}

// The rows cover both ends of the 12-hour clock: hour 0 prints as 12 AM and hour 12 as 12 PM. Day
// 132 is 31 + 28 + 31 + 30 + 12 for 12 May 2003.
INSTANTIATE_TEST_SUITE_P(Cases, MailTimeFormat, testing::Values(
    FormatCase{{2003, 5, 12, 10, 20, 30}, "%m/%d/%Y %I:%M%p", "05/12/2003 10:20AM"},
    FormatCase{{1999, 12, 31, 23, 59, 0}, "%m/%d/%Y %I:%M%p", "12/31/1999 11:59PM"},
    FormatCase{{2003, 5, 12, 0, 5, 0}, "%I:%M%p", "12:05AM"},
    FormatCase{{2003, 5, 12, 12, 0, 0}, "%I:%M%p", "12:00PM"},
    // Weekday and day of the year come from the date, not from the caller.
    FormatCase{{2003, 5, 12, 10, 20, 30}, "%a %b %j", "Mon May 132"},
    FormatCase{{2004, 2, 29, 1, 2, 3}, "%A %H:%M:%S", "Sunday 01:02:03"},
    FormatCase{{2003, 5, 12, 10, 20, 30}, "", ""}));

TEST(MailTime, CompareOrdersByEachField)
{
    const CMailTime base(2003, 5, 12, 10, 20, 30);
    // Each entry raises one field, and those below it are lower than in base where there are any,
    // so a comparison that let a lower field decide first would fail.
    const CMailTime later[] = {
        {2004, 1, 1, 0, 0, 0}, {2003, 6, 1, 0, 0, 0}, {2003, 5, 13, 0, 0, 0},
        {2003, 5, 12, 11, 0, 0}, {2003, 5, 12, 10, 21, 0}, {2003, 5, 12, 10, 20, 31},
    };
    for (const auto& t : later) {
        EXPECT_LT(base.Compare(t), 0) << t.FormatTime("%Y-%m-%d %H:%M:%S");
        EXPECT_GT(t.Compare(base), 0);
    }
    EXPECT_EQ(base.Compare(CMailTime(2003, 5, 12, 10, 20, 30)), 0);
}

struct GuessCase {
    int month, day;
    int expectedYear;
};

class MailTimeGuessYear : public testing::TestWithParam<GuessCase> {};

TEST_P(MailTimeGuessYear, TakesThePreviousYearForDatesAhead)
{
    // With 15 June as today, 15 June itself stays in 2010 while 16 June falls back to 2009.
    const CMailTime today(2010, 6, 15, 12, 0, 0);
    EXPECT_EQ(CMailTime::GuessYear(GetParam().month, GetParam().day, today), GetParam().expectedYear);
}

INSTANTIATE_TEST_SUITE_P(Cases, MailTimeGuessYear, testing::Values(
    GuessCase{1, 1, 2010}, GuessCase{6, 14, 2010}, GuessCase{6, 15, 2010},
    GuessCase{6, 16, 2009}, GuessCase{7, 1, 2009}, GuessCase{12, 31, 2009}));

TEST(MailTime, GuessYearWithoutTodayUsesTheClock)
{
    const CMailTime now = CMailTime::GetCurrentTime();
    // 1 January is never ahead of today, so the current year is expected whatever the day of the
    // run.
    EXPECT_EQ(CMailTime::GuessYear(1, 1), now.GetYear());
}

struct ValidCase {
    CMailTime time;
    bool valid;
};

class MailTimeValid : public testing::TestWithParam<ValidCase> {};

TEST_P(MailTimeValid, KnowsRealDates)
{
    EXPECT_EQ(GetParam().time.IsValid(), GetParam().valid) << GetParam().time.FormatTime("%Y-%m-%d %H:%M:%S");
    if (!GetParam().valid) {
        // An invalid time has to give -1 and not roll over, as plain mktime would by turning
        // 2003-02-29 into 1 March.
        EXPECT_EQ(GetParam().time.GetTime(), -1);
    }
}

// 2000 is a leap year because 400 divides it, while 1900 is not. Second 60 is refused, and so is a
// default-constructed time.
INSTANTIATE_TEST_SUITE_P(Cases, MailTimeValid, testing::Values(
    ValidCase{{2004, 2, 29, 0, 0, 0}, true}, ValidCase{{2003, 2, 29, 0, 0, 0}, false},
    ValidCase{{2000, 2, 29, 0, 0, 0}, true}, ValidCase{{1900, 2, 29, 0, 0, 0}, false},
    ValidCase{{2003, 4, 31, 0, 0, 0}, false}, ValidCase{{2003, 13, 1, 0, 0, 0}, false},
    ValidCase{{2003, 0, 1, 0, 0, 0}, false}, ValidCase{{2003, 1, 0, 0, 0, 0}, false},
    ValidCase{{2003, 1, 1, 24, 0, 0}, false}, ValidCase{{2003, 1, 1, 23, 60, 0}, false},
    ValidCase{{2003, 1, 1, 23, 59, 60}, false}, ValidCase{{2003, 1, 1, -1, 0, 0}, false},
    ValidCase{{}, false}, ValidCase{{2003, 12, 31, 23, 59, 59}, true}));

TEST(MailTime, TimeValueRoundTripsThroughLocalFields)
{
    const std::time_t t = 1052734830;  // 2003-05-12 10:20:30 UTC
    // The local fields depend on the time zone of the machine, so the test checks the round trip
    // and not the hour.
    const CMailTime local(t);
    EXPECT_TRUE(local.IsValid());
    EXPECT_EQ(local.GetTime(), t);
}

} // namespace
