// Items to and from the engine's record: fields at their offsets, texts within their
// fields, today for a missing begin date and the relative alarm in both directions.
#include "SchedulePhoneFixture.h"

namespace {

using R = ScheduleRecordBytes;

// Two bytes per character, so the first two bytes taken alone are one whole character, which the
// title cut table relies on.
const std::string kJapanese = "\x97\x5C\x92\xE8";  // two double-byte characters, CP932

// Alarm format 1 is absolute, so the alarm date and time must arrive unchanged. The all-day flag
// at 36 stays zero; set, it would replace the times 93000 and 101500. The flag at 2150 is set,
// because without it the repeat-until date at 2146 would be read as zero.
TEST(SchedulePhoneRecord, FieldsComeFromTheirOffsets)
{
    const SchedulePhoneRecord rec = R()
                                        .Int(4, 7)
                                        .Int(8, 2)
                                        .Int(12, 20240315)
                                        .Int(16, 93000)
                                        .Int(20, 1)
                                        .Int(24, 0)
                                        .Int(28, 20240316)
                                        .Int(32, 101500)
                                        .Text(40, "Title " + kJapanese)
                                        .Text(360, "Contents")
                                        .Text(1388, "Room 5")
                                        .Text(1708, "0312345678")
                                        .Int(1772, 1)
                                        .Int(1776, 1)
                                        .Int(1780, 1)
                                        .Int(1784, 20240314)
                                        .Int(1788, 80000)
                                        .Int(1792, 3)
                                        .Int(1796, 4)
                                        .Int(1800, 5)
                                        .Int(1804, 0x22)
                                        .Int(1808, 6)
                                        .Int(1812, 1)
                                        .Int(1816, 1)
                                        .Int(1820, 1)
                                        .Int(1824, 8)
                                        .Int(1828, 1)
                                        .Text(1832, "http://example.jp/")
                                        .Text(2092, "datum=wgs84")
                                        .Int(2146, 20241231)
                                        .Int(2150, 1)
                                        .Record();
    CScheduleItem item;
    item.SetFromPhoneRecord(rec);
    EXPECT_EQ(item.m_nRecordNo, 7);
    EXPECT_EQ(item.m_nEventType, 2);
    EXPECT_EQ(item.m_nBeginDate, 20240315);
    EXPECT_EQ(item.m_nBeginTime, 93000);
    EXPECT_EQ(item.m_bEndDateSet, 1);
    EXPECT_EQ(item.m_bEndTimeSet, 0);
    EXPECT_EQ(item.m_nEndDate, 20240316);
    EXPECT_EQ(item.m_nEndTime, 101500);
    EXPECT_EQ(item.m_strTitle, "Title " + kJapanese);
    EXPECT_EQ(item.m_strContents, "Contents");
    EXPECT_EQ(item.m_strLocation, "Room 5");
    EXPECT_EQ(item.m_strTelNo, "0312345678");
    EXPECT_EQ(item.m_bAlarm, 1);
    EXPECT_EQ(item.m_bVibrator, 1);
    EXPECT_EQ(item.m_nAlarmTimeFmt, 1);
    EXPECT_EQ(item.m_nAlarmDate, 20240314);
    EXPECT_EQ(item.m_nAlarmTime, 80000);
    EXPECT_EQ(item.m_nAlarmSound, 3);
    EXPECT_EQ(item.m_nAlarmVolume, 4);
    EXPECT_EQ(item.m_nRepeatRule, 5);
    EXPECT_EQ(item.m_nRepeatWdays, 0x22);
    EXPECT_EQ(item.m_nRepeatNum, 6);
    EXPECT_EQ(item.m_bHoliday, 1);
    EXPECT_EQ(item.m_bSecret, 1);
    EXPECT_EQ(item.m_bProtect, 1);
    EXPECT_EQ(item.m_nAlarmIcon, 8);
    EXPECT_EQ(item.m_bIconDisp, 1);
    EXPECT_EQ(item.m_strUrl, "http://example.jp/");
    EXPECT_EQ(item.m_strGeoPos, "datum=wgs84");
    EXPECT_EQ(item.m_nRepeatUntilDate, 20241231);
    EXPECT_EQ(item.m_bRepeatUntil, 1);

    // Back to a record: the same bytes where the item holds them.
    SchedulePhoneRecord back;
    MakeSchedulePhoneRecord(item, 1, back);
    // Compares the whole record, so the size at offset 0 and the zeros behind each text have to
    // match too, not just the fields checked above. The format passed to MakeSchedulePhoneRecord
    // must be the record's own, 1, or the alarm fields would differ.
    EXPECT_EQ(std::memcmp(&back, &rec, sizeof rec), 0);
}

// One row of the reading table: the bytes go in, and the seven numbers are what the item must hold
// afterwards. The name becomes part of the test's name, so it may hold only letters and digits.
struct ReadCase {
    const char* name;
    ScheduleRecordBytes bytes;
    int32_t beginDate, beginTime, endDate, endTime, alarmDate, alarmTime, repeatUntil;
};

class RecordToItem : public ::testing::TestWithParam<ReadCase> {};

TEST_P(RecordToItem, Rules)
{
    // Pins today so that a missing begin date has a known answer.
    SetScheduleCurrentDate(20240601);
    CScheduleItem item;
    item.SetFromPhoneRecord(GetParam().bytes.Record());
    // Put back before the checks, because this suite does not use the sandbox fixture and has no
    // TearDown to do it. A date left pinned would carry over into later tests.
    SetScheduleCurrentDate(0);
    const ReadCase& c = GetParam();
    EXPECT_EQ(item.m_nBeginDate, c.beginDate);
    EXPECT_EQ(item.m_nBeginTime, c.beginTime);
    EXPECT_EQ(item.m_nEndDate, c.endDate);
    EXPECT_EQ(item.m_nEndTime, c.endTime);
    EXPECT_EQ(item.m_nAlarmDate, c.alarmDate);
    EXPECT_EQ(item.m_nAlarmTime, c.alarmTime);
    EXPECT_EQ(item.m_nRepeatUntilDate, c.repeatUntil);
}

// The relative row starts from 12:00 on 10 March and goes back 1 day and 1:30:00, which gives
// 10:30 on 9 March. With 101 days only 101 mod 100 = 1 day counts, so the alarm is at 12:00 on 9
// March. The all-day row loses its begin time 93000 and its end date 20240312: it runs from 0 to
// 235959 on the begin date. The last row has a repeat-until date but no flag, so the item gets 0.
INSTANTIATE_TEST_SUITE_P(
    Table, RecordToItem,
    ::testing::Values(
        ReadCase{"BeginDateZeroIsToday", R().Int(16, 120000), 20240601, 120000, 20240601, 0, 20240601, 0, 0},
        ReadCase{"EndDateZeroIsTheBegin", R().Int(12, 20240310).Int(32, 130000).Int(1784, 20240309), 20240310, 0,
                 20240310, 130000, 20240309, 0, 0},
        ReadCase{"RelativeOneDayOneHourThirty",
                 R().Int(12, 20240310).Int(16, 120000).Int(1780, 2).Int(1784, 1).Int(1788, 13000), 20240310, 120000,
                 20240310, 0, 20240309, 103000, 0},
        ReadCase{"RelativeDaysTakenModHundred",
                 R().Int(12, 20240310).Int(16, 120000).Int(1780, 2).Int(1784, 101).Int(1788, 0), 20240310, 120000,
                 20240310, 0, 20240309, 120000, 0},
        ReadCase{"AllDayFromMidnightToEndOfDay",
                 R().Int(12, 20240310).Int(16, 93000).Int(28, 20240312).Int(32, 80000).Int(36, 1).Int(1784, 20240310),
                 20240310, 0, 20240310, 235959, 20240310, 0, 0},
        ReadCase{"RepeatUntilOnlyWithItsFlag", R().Int(12, 20240310).Int(1784, 20240310).Int(2146, 20250101),
                 20240310, 0, 20240310, 0, 20240310, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SchedulePhoneRecord, UnterminatedTextsStayInTheirFieldsAndKeepWholeCharacters)
{
    // Title full of 'x' with no zero, followed by contents: the title is its 320 bytes only.
    // Telephone field: 63 bytes of '1' and a lead byte at its end, no zero.
    const SchedulePhoneRecord rec =
        R().Text(40, std::string(320, 'x')).Text(360, "next").Text(1708, std::string(63, '1') + "\x82").Record();
    CScheduleItem item;
    item.SetFromPhoneRecord(rec);
    EXPECT_EQ(item.m_strTitle, std::string(320, 'x'));
    EXPECT_EQ(item.m_strContents, "next");
    // The field runs from 1708 to 1772, 64 bytes. The lead byte 0x82 is its last, and its second
    // half would have to come from the alarm flag at 1772, so the byte is dropped and 63 digits
    // stay.
    EXPECT_EQ(item.m_strTelNo, std::string(63, '1'));
}

// One title to write and the number of its bytes that must survive; the rest of the 320-byte field
// has to be zero.
struct CutCase {
    const char* name;
    std::string title;
    size_t kept;  // bytes of the title in the field before its zero
};

class TitleCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(TitleCut, CutToTheFieldOnACharacterBoundary)
{
    CScheduleItem item;
    item.m_strTitle = GetParam().title;
    SchedulePhoneRecord rec;
    MakeSchedulePhoneRecord(item, 1, rec);
    const size_t kept = GetParam().kept;
    EXPECT_EQ(R::BytesAt(rec, 40, kept), GetParam().title.substr(0, kept));
    // Everything after the kept bytes must be zero, half characters included. The count is at
    // least one, so this also proves the terminator.
    EXPECT_EQ(R::BytesAt(rec, 40 + kept, 320 - kept), std::string(320 - kept, '\0'));
    EXPECT_EQ(R::BytesAt(rec, 360, 4), std::string(4, '\0'));  // nothing ran into the contents
}

// Repeats a whole string, which the std::string fill constructor cannot do for a two-byte
// character. A count of zero or less gives an empty string.
std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Writing reserves one byte for the zero, so 400 letters are cut to 319. Two-byte characters
// cannot fill an odd 319 bytes, so 159 of them are kept, 318 bytes. The mixed title is 1 + 4 = 5
// bytes and fits whole. Reading differs: it accepts a title that fills all 320 bytes without a
// zero.
INSTANTIATE_TEST_SUITE_P(Table, TitleCut,
                         ::testing::Values(CutCase{"Ascii400", std::string(400, 'a'), 319},
                                           CutCase{"DoubleByte400", Repeat(kJapanese.substr(0, 2), 200), 318},
                                           CutCase{"MixedFits", "a" + kJapanese, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// The item's alarm as a date and time, and the lead before the fixed begin that the record must
// carry for it.
struct RelativeCase {
    const char* name;
    int32_t alarmDate, alarmTime;
    int32_t days, minutes;
};

class RelativeAlarmOut : public ::testing::TestWithParam<RelativeCase> {};

TEST_P(RelativeAlarmOut, DaysAndMinutesBeforeTheBegin)
{
    CScheduleItem item;
    item.m_nBeginDate = 20240310;
    item.m_nBeginTime = 120000;
    item.m_nAlarmDate = GetParam().alarmDate;
    item.m_nAlarmTime = GetParam().alarmTime;
    SchedulePhoneRecord rec;
    // Format 2 asks for a relative alarm: the record gets the distance back from the begin, 12:00
    // on 10 March, instead of the item's own alarm date and time.
    MakeSchedulePhoneRecord(item, 2, rec);
    EXPECT_EQ(R::IntAt(rec, 1784), GetParam().days);
    // A plain count of minutes on the way out. On the way in the same offset is read as HHMMSS, so
    // a lead of 1:30 is sent as 90 but read from 13000.
    EXPECT_EQ(R::IntAt(rec, 1788), GetParam().minutes);
}

// From 10:30 on 9 March to 12:00 on 10 March is 1530 minutes, one day of 1440 and 90 more. For
// 11:59:59 the seconds go first, leaving 11:59 and a lead of 1 minute. An alarm after the begin
// has no lead to express, so it is sent as 0 and 0, the same as an alarm at the begin.
INSTANTIATE_TEST_SUITE_P(Table, RelativeAlarmOut,
                         ::testing::Values(RelativeCase{"OneDayOneHourThirty", 20240309, 103000, 1, 90},
                                           RelativeCase{"SecondsDropped", 20240310, 115959, 0, 1},
                                           RelativeCase{"AfterTheBeginSendsZero", 20240311, 80000, 0, 0},
                                           RelativeCase{"AtTheBegin", 20240310, 120000, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The alarm lies a day after the begin and is still sent as it is. Only the relative format
// reduces such an alarm to zero.
TEST(SchedulePhoneRecord, AbsolutePhoneGetsTheItemsAlarm)
{
    CScheduleItem item;
    item.m_nBeginDate = 20240310;
    item.m_nAlarmDate = 20240311;
    item.m_nAlarmTime = 80000;
    SchedulePhoneRecord rec;
    MakeSchedulePhoneRecord(item, 1, rec);
    EXPECT_EQ(R::IntAt(rec, 0), 2154);
    EXPECT_EQ(R::IntAt(rec, 1784), 20240311);
    EXPECT_EQ(R::IntAt(rec, 1788), 80000);
}

} // namespace
