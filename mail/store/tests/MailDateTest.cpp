/*
 * Runs tables of date texts through ParseMailDate and tables of tagged texts through
 * ExpandPictogramTags. A text without a usable date gives the current time instead of an error, so
 * those rows are compared with the clock and the others with a fixed value.
 */
#include "mailstore/MailDate.h"

#include <gtest/gtest.h>

namespace {

struct DateCase {
    std::string text;
    CMailTime expected;  // year 0: the current time
};

class ParseMailDateTable : public testing::TestWithParam<DateCase> {};

TEST_P(ParseMailDateTable, ReadsTheLayout)
{
    // The clock can move on during the call, so a fallback result is held between a reading before
    // and one after it.
    const CMailTime before = CMailTime::GetCurrentTime();
    const CMailTime got = ParseMailDate(GetParam().text);
    const CMailTime after = CMailTime::GetCurrentTime();
    if (GetParam().expected.GetYear() == 0) {
        EXPECT_GE(got.Compare(before), 0) << GetParam().text;
        EXPECT_LE(got.Compare(after), 0) << GetParam().text;
    } else {
        EXPECT_EQ(got, GetParam().expected) << GetParam().text << " -> " << got.FormatTime("%Y-%m-%d %H:%M:%S");
    }
}

const CMailTime kNow;

// Two-digit years split at 50: 49 means 2049 and 50 means 1950. A blank may stand for a leading
// zero. The CP932 literals are cut into pieces because a hex escape would otherwise swallow the
// digits that follow it.
INSTANTIATE_TEST_SUITE_P(Layouts, ParseMailDateTable, testing::Values(
    DateCase{"20030512T102030", {2003, 5, 12, 10, 20, 30}},
    DateCase{"2003 5 2T 9 5 7", {2003, 5, 2, 9, 5, 7}},       // as the empty text is filled in
    DateCase{"20030512T1020", {2003, 5, 12, 10, 20, 0}},
    DateCase{"99/12/31 23:59", {1999, 12, 31, 23, 59, 0}},
    DateCase{"03/05/12 10:20", {2003, 5, 12, 10, 20, 0}},
    DateCase{"49/01/01 00:00", {2049, 1, 1, 0, 0, 0}},
    DateCase{"50/01/01 00:00", {1950, 1, 1, 0, 0, 0}},
    DateCase{"00/02/29 12:00", {2000, 2, 29, 12, 0, 0}},
    DateCase{"03-05-12 10:20", {2003, 5, 12, 10, 20, 0}},
    // CP932: 2003年05月12日 10時20分
    DateCase{"2003\x94\x4E" "05\x8C\x8E" "12\x93\xFA 10\x8E\x9E" "20\x95\xAA", {2003, 5, 12, 10, 20, 0}},
    DateCase{"2003\x94\x4E" "12\x8C\x8E" "31\x93\xFA 23\x8E\x9E" "59\x95\xAA", {2003, 12, 31, 23, 59, 0}}));

INSTANTIATE_TEST_SUITE_P(ShortOrMalformed, ParseMailDateTable, testing::Values(
    DateCase{"", kNow},
    DateCase{"9", kNow},
    DateCase{"03/05", kNow},            // no day
    DateCase{"abc", kNow},
    DateCase{"20031399T999999", kNow},  // month 13
    DateCase{"20030230T000000", kNow},  // 30 February
    DateCase{"03/05/12 25:00", kNow},   // hour 25
    DateCase{"2003", kNow},
    DateCase{"T", kNow},
    DateCase{"03/05/12", {2003, 5, 12, 0, 0, 0}},  // no time: midnight
    DateCase{"2003\x94\x4E" "05\x8C\x8E", kNow}));  // cut before the day

TEST(ParseMailDate, TwoDigitYearMissingIsGuessed)
{
    const int year = CMailTime::GuessYear(5, 12);
    // A blank or dashes in the year's tens place make the whole year unknown: " 3" is not read as
    // 2003 but guessed from month and day.
    EXPECT_EQ(ParseMailDate(" 3/05/12 10:20"), CMailTime(year, 5, 12, 10, 20, 0));
    EXPECT_EQ(ParseMailDate("--/05/12 10:20"), CMailTime(year, 5, 12, 10, 20, 0));
}

struct TagCase {
    std::string in, out;
};

class ExpandTags : public testing::TestWithParam<TagCase> {};

TEST_P(ExpandTags, ReplacesEachTagWithItsByte)
{
    std::string s = GetParam().in;
    // The text is changed in place and the result is its new length.
    EXPECT_EQ(ExpandPictogramTags(s), GetParam().out.size());
    EXPECT_EQ(s, GetParam().out);
}

// A tag must match exactly, padding included: "%TEL  %" with two blanks is replaced, "%TEL %" with
// one is left alone. In "%%HEART%%" the outer percent signs stay.
INSTANTIATE_TEST_SUITE_P(Cases, ExpandTags, testing::Values(
    TagCase{"", ""},
    TagCase{"no tags", "no tags"},
    TagCase{"%HEART%", "\x11"},
    TagCase{"a%TEL  %b%CLOCK%c%CUP  %d", "a\x12" "b\x13" "c\x14" "d"},
    TagCase{"%HEART%%HEART%", "\x11\x11"},
    TagCase{"%TEL %", "%TEL %"},
    TagCase{"%%HEART%%", "%\x11%"},
    TagCase{"\x82\xA0%CUP  %\x82\xA0", "\x82\xA0\x14\x82\xA0"}));

} // namespace
