// The calendar capability record: defaults, engine record, profile and weekday names.
#include "SchedulePhoneFixture.h"

#include "common/PhoneTables.h"

#include "core/IniFile.h"

namespace {

class ScheduleCapabilityTest : public SchedulePhoneFixture {};

// With nothing stored, the constructor alone must give usable limits: a title, a begin date and
// 100 records, with the optional fields off. The short engine record test relies on the same
// defaults.
TEST_F(ScheduleCapabilityTest, EmptyProfileGivesTheDefaults)
{
    CScheduleCapability cap(CE_DEVICE_CABLE);
    EXPECT_FALSE(cap.m_bCanSet);
    EXPECT_FALSE(cap.m_bCanGet);
    EXPECT_FALSE(cap.m_bCanErase);
    EXPECT_TRUE(cap.m_title.IsEnabled());
    EXPECT_EQ(cap.m_title.MaxLen, 64);
    EXPECT_EQ(cap.m_record.MinNo, 1);
    EXPECT_EQ(cap.m_record.MaxNo, 100);
    EXPECT_EQ(cap.m_recordTasks.NumValues(), 0);
    EXPECT_TRUE(cap.m_dateBegin.IsEnabled());
    EXPECT_EQ(cap.m_dateBegin.MinDate, 1000101);
    EXPECT_EQ(cap.m_dateBegin.MaxDate, 99991231);
    // The end date counts as disabled when both its date and its time part are off.
    EXPECT_FALSE(cap.m_dateEnd.IsEnabled());
    EXPECT_FALSE(cap.m_dateEnd.EnableDate);
    EXPECT_FALSE(cap.m_dateEnd.EnableTime);
    EXPECT_TRUE(cap.m_alarmTime.IsEnabled());
    EXPECT_EQ(cap.m_alarmTime.MaxTime, 235900);
    // For an optional text, disabled also means a length of 0, so code that looks only at the
    // length gets the same answer.
    for (const CPhoneInfoBase::CItemStr* s : {&cap.m_memo, &cap.m_place, &cap.m_telNo, &cap.m_url, &cap.m_geoPos}) {
        EXPECT_FALSE(s->IsEnabled());
        EXPECT_EQ(s->MaxLen, 0);
    }
    for (const CPhoneInfoBase::CItemInt* i : {&cap.m_alarmSound, &cap.m_alarmVolume, &cap.m_repeatRule,
                                              &cap.m_repeatNum, &cap.m_alarmIcon, &cap.m_eventType})
        EXPECT_TRUE(i->DispNames.empty());
    EXPECT_FALSE(cap.m_bEnableAlarm || cap.m_bEnableAllDay || cap.m_bEnableRepeatWday || cap.m_bEnableHoliday);
    EXPECT_EQ(cap.m_nAlarmTimeFmt, 0);
}

// An engine record written at our layout's offsets (CommEngineSchedule.h).
std::vector<uint8_t> EngineCapability(size_t size)
{
    // The schedule record builder serves here as a plain zeroed buffer; the offsets written below
    // are those of the capability record, not of a schedule.
    ScheduleRecordBytes b;  // 2154 zero bytes, enough for the 296 of the record
    // The size declared at offset 0 may be smaller than what is filled in. All fields are written
    // regardless, so a short size tests whether the reader respects it.
    b.Int(0, int32_t(size)).Int(4, 0).Int(36, 1).Int(40, 1).Int(44, 0);
    b.Int(48, 1).Int(52, 500).Int(56, 0).Int(60, 0);
    b.Int(64, 1).Int(68, 20000101).Int(72, 20371231);
    b.Int(76, 1).Int(80, 20000101).Int(84, 20371231).Int(88, 1).Int(92, 0);
    b.Int(96, 1);
    b.Int(100, 1).Int(104, 512).Int(108, 1).Int(112, 100).Int(116, 1).Int(120, 32).Int(124, 1).Int(128, 128);
    b.Int(132, 1).Int(136, 1).Int(140, 2);
    b.Int(144, 1).Int(148, 20000101).Int(152, 20371231).Int(156, 1).Int(160, 500).Int(164, 233000);
    b.Int(168, 1).Int(172, 1).Int(176, 3).Int(180, 1).Int(184, 0).Int(188, 4);
    b.Int(192, 1).Int(196, 0).Int(200, 5).Int(204, 1).Int(208, 1).Int(212, 9);
    b.Int(216, 1).Int(220, 1).Int(224, 0).Int(228, 2);
    b.Int(232, 1).Int(236, 256).Int(240, 1).Int(244, 54);
    b.Int(248, 1).Int(252, 0).Int(256, 1).Int(260, 0);
    b.Int(264, 1).Int(268, 0).Int(272, 2);
    b.Int(276, 1).Int(280, 20000101).Int(284, 20371231).Int(288, 1).Int(292, 0);
    const SchedulePhoneRecord r = b.Record();
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    // Copies the bytes into a vector, as the record is a local that ends with this function.
    return std::vector<uint8_t>(p, p + 2154);
}

TEST_F(ScheduleCapabilityTest, EngineRecordFillsEveryValue)
{
    const std::vector<uint8_t> bytes = EngineCapability(296);
    CScheduleCapability cap(CE_DEVICE_CABLE);
    // Asserted because each check below would otherwise report a default value and hide the real
    // cause.
    ASSERT_TRUE(cap.FillByCommEng(reinterpret_cast<const CE_PhoneInfoBase*>(bytes.data())));
    EXPECT_TRUE(cap.m_bCanSet);
    EXPECT_TRUE(cap.m_bCanGet);
    EXPECT_FALSE(cap.m_bCanErase);
    // The record range starts at 1, so a maximum of 500 means 500 values.
    EXPECT_EQ(cap.m_record.NumValues(), 500);
    EXPECT_EQ(cap.m_dateBegin.MinDate, 20000101);
    EXPECT_EQ(cap.m_dateBegin.MaxDate, 20371231);
    // The end date's two parts are switched separately: its date flag at 88 is 1, its time flag at
    // 92 is 0.
    EXPECT_TRUE(cap.m_dateEnd.EnableDate);
    EXPECT_FALSE(cap.m_dateEnd.EnableTime);
    EXPECT_TRUE(cap.m_bEnableAllDay);
    EXPECT_EQ(cap.m_memo.MaxLen, 512);
    EXPECT_EQ(cap.m_place.MaxLen, 100);
    EXPECT_EQ(cap.m_telNo.MaxLen, 32);
    EXPECT_EQ(cap.m_title.MaxLen, 128);
    EXPECT_EQ(cap.m_nAlarmTimeFmt, 2);
    // Times are HHMMSS without leading zeros, so 500 is 00:05:00 and 233000 is 23:30:00.
    EXPECT_EQ(cap.m_alarmTime.MinTime, 500);
    EXPECT_EQ(cap.m_alarmTime.MaxTime, 233000);
    // Names are generated for an inclusive range: 1 to 3 gives three names, and the volume's 0 to
    // 4 below gives five.
    EXPECT_EQ(cap.m_alarmSound.DispNames, (std::vector<std::string>{"Alarm 1", "Alarm 2", "Alarm 3"}));
    EXPECT_EQ(cap.m_alarmVolume.DispNames.size(), 5u);
    EXPECT_EQ(cap.m_alarmVolume.DispNames.front(), "Volume 0");
    EXPECT_EQ(cap.m_repeatRule.DispNames.back(), "Repeat Rule 5");
    EXPECT_EQ(cap.m_repeatNum.DispNames.back(), "Repeat Time 9");
    EXPECT_TRUE(cap.m_bEnableRepeatWday);
    EXPECT_EQ(cap.m_alarmIcon.DispNames, (std::vector<std::string>{"Icon 0", "Icon 1", "Icon 2"}));
    EXPECT_EQ(cap.m_url.MaxLen, 256);
    EXPECT_EQ(cap.m_geoPos.MaxLen, 54);
    EXPECT_TRUE(cap.m_bEnableHoliday);
    EXPECT_FALSE(cap.m_bEnableSecret);
    EXPECT_TRUE(cap.m_bEnableProtect);
    EXPECT_EQ(cap.m_eventType.DispNames, (std::vector<std::string>{"Event Type 0", "Event Type 1", "Event Type 2"}));
    EXPECT_TRUE(cap.m_repeatUntilDate.EnableDate);
}

TEST_F(ScheduleCapabilityTest, ShortEngineRecordKeepsWhatLiesBeyondIt)
{
    // Declares 128 bytes: the title's length at 128 lies outside and keeps its default.
    const std::vector<uint8_t> bytes = EngineCapability(128);
    CScheduleCapability cap(CE_DEVICE_CABLE);
    ASSERT_TRUE(cap.FillByCommEng(reinterpret_cast<const CE_PhoneInfoBase*>(bytes.data())));
    EXPECT_TRUE(cap.m_bCanSet);
    // The phone number length at 120 ends at byte 124, inside the declared 128, so it is taken
    // from the record.
    EXPECT_EQ(cap.m_telNo.MaxLen, 32);
    EXPECT_EQ(cap.m_title.MaxLen, 64);
    // The format at offset 140 holds 2 in the buffer but lies beyond the declared size, so the
    // default 0 stays.
    EXPECT_EQ(cap.m_nAlarmTimeFmt, 0);
}

TEST_F(ScheduleCapabilityTest, ProfileKeepsEveryValueUnderItsName)
{
    const std::vector<uint8_t> bytes = EngineCapability(296);
    {
        // The scope ends before the profile is loaded again, so the values can only come back
        // through the stored file.
        CScheduleCapability cap(CE_DEVICE_IRDA);
        ASSERT_TRUE(cap.FillByCommEng(reinterpret_cast<const CE_PhoneInfoBase*>(bytes.data())));
        cap.SaveProfileSettings();
        ASSERT_TRUE(cap.FlushProfile());
    }
    // Construction alone loads the stored settings for this device; no fill call follows.
    CScheduleCapability loaded(CE_DEVICE_IRDA);
    // Filled straight from the engine record to give the expected names, which saves spelling them
    // out again.
    CScheduleCapability filled(CE_DEVICE_IRDA);
    filled.FillByCommEng(reinterpret_cast<const CE_PhoneInfoBase*>(bytes.data()));
    EXPECT_EQ(loaded.m_record.MaxNo, 500);
    EXPECT_TRUE(loaded.m_bEnableAllDay);
    EXPECT_TRUE(loaded.m_bEnableRepeatWday);
    EXPECT_EQ(loaded.m_alarmTime.MinTime, 500);
    EXPECT_TRUE(loaded.m_dateEnd.EnableDate);
    EXPECT_EQ(loaded.m_eventType.DispNames, filled.m_eventType.DispNames);
    EXPECT_EQ(loaded.m_geoPos.MaxLen, 54);

    // The names as the rest of the calendar and older profiles spell them.
    CIniFile ini(CPhoneInfoBase::ProfilePath());
    const std::string section = loaded.calcDeviceRegKey();
    // The odd spellings "EnableAllDau" and "EnableEpeatWday" are the real key names. Changing them
    // in one place would leave the values already stored in profiles unread.
    for (const char* key : {"CanSet", "CanGet", "CanErase", "RecordMinNo", "DateEndEnableDate", "DateEndEnableTime",
                            "EnableAllDau", "EnableEpeatWday", "AlarmTimeFmt", "AlarmTimeMinTime", "AlarmDateMaxDate",
                            "TitleMaxLen", "EventTypeMaxValue", "RepeatUntilDateEnableDate"})
        EXPECT_TRUE(ini.HasValue(section, key)) << key;
}

// One bit per weekday, with Sunday as bit 0 and Saturday as bit 6. For example 0x22 is 0x02 +
// 0x20, Monday and Friday.
struct WeekdayCase {
    int mask;
    const char* text;
};

class WeekdayText : public ::testing::TestWithParam<WeekdayCase> {};

TEST_P(WeekdayText, NamesInWeekOrder)
{
    EXPECT_EQ(CScheduleCapability::GetWeekdayText(GetParam().mask), GetParam().text);
}

// 0x80 is the first bit past Saturday. It names no day, so the text is the same "NONE" as for an
// empty mask.
INSTANTIATE_TEST_SUITE_P(Table, WeekdayText,
                         ::testing::Values(WeekdayCase{0x22, "MON,FRI"}, WeekdayCase{0, "NONE"},
                                           WeekdayCase{0x01, "SUN"}, WeekdayCase{0x40, "SAT"},
                                           WeekdayCase{0x7F, "SUN,MON,TUES,WED,THUR,FRI,SAT"},
                                           WeekdayCase{0x80, "NONE"}));

// A null name is part of the contract: the supported-phone check uses it to choose the message
// without a model name.
TEST(SchedulePhoneModelName, UnknownIdHasNoName)
{
    EXPECT_EQ(GetPhoneModelName(GetCalendarPhoneModelTable(), 999999), nullptr);
    EXPECT_EQ(GetPhoneModelName(GetCalendarPhoneModelTable(), 10019), nullptr);
    EXPECT_STREQ(GetPhoneModelName(GetCalendarPhoneModelTable(), 13001), "Zandor ZX-100");
}

} // namespace
