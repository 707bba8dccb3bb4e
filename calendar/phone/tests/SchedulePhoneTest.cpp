// Reading, writing and erasing the calendar on the simulated phone, and the capability sync.
#include "SchedulePhoneFixture.h"

#include "calendar/ScheduleList.h"

#include "engine/SimPhoneConfig.h"

namespace {

using R = ScheduleRecordBytes;

const std::string kJapaneseTitle = "\x89\xEF\x8B\x63";  // CP932

// Begin and end are the same moment, and the alarm date is the same day with alarm time 0. A date
// of 0 leaves all three dates empty, which reading turns into today.
SchedulePhoneRecord Entry(int32_t date, int32_t time, const std::string& title)
{
    return R().Int(12, date).Int(16, time).Int(28, date).Int(32, time).Text(40, title).Int(1784, date).Record();
}

// Gives an empty string when no box was shown, since back() on an empty list is undefined.
std::string LastMessage(const CMessageBoxScript& s)
{
    return s.Texts().empty() ? std::string() : s.Texts().back();
}

class SchedulePhoneTest : public SchedulePhoneFixture {
protected:
    // Describes the cable only, so other devices get no calendar data from it. Call it before
    // SyncedPhone, because the sync takes its answers from the saved configuration.
    void Caps(int canSet, int canGet, int canErase, int alarmFmt = 1)
    {
        CSimPhoneConfig cfg(kKey);
        SetCaps(cfg, CE_DEVICE_CABLE, canSet, canGet, canErase, alarmFmt);
        ASSERT_TRUE(cfg.Save());
    }
};

TEST_F(SchedulePhoneTest, ReadAppendsAndASecondReadAddsNothing)
{
    Caps(1, 1, 1);
    // Needed for the record with date 0: both reads then resolve it to 20240601, so the second can
    // recognise the item from the first.
    SetScheduleCurrentDate(20240601);
    SetStore({Entry(20240310, 90000, kJapaneseTitle), Entry(0, 120000, "today"),
              R().Int(12, 20240311).Int(16, 120000).Int(1780, 2).Int(1784, 1).Int(1788, 13000).Text(40, "rel").Record()});
    auto phone = SyncedPhone();
    ASSERT_TRUE(phone->CanRead());

    CScheduleList list;
    auto* held = new CScheduleItem;
    held->m_nBeginDate = 20200101;
    held->m_strTitle = "held";
    // The list takes over the item made with new, so the tests never delete what they have added.
    ASSERT_TRUE(list.Add(held));
    ASSERT_TRUE(phone->ReadSchedules(list));
    // One item held before and three from the phone. Reading adds behind what is there and does
    // not clear the list.
    ASSERT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.GetAt(0)->m_strTitle, "held");
    EXPECT_EQ(list.GetAt(1)->m_strTitle, kJapaneseTitle);
    EXPECT_EQ(list.GetAt(2)->m_nBeginDate, 20240601);
    // 12:00 on 11 March less 1 day and 1:30:00 is 10:30 on 10 March.
    EXPECT_EQ(list.GetAt(3)->m_nAlarmDate, 20240310);
    EXPECT_EQ(list.GetAt(3)->m_nAlarmTime, 103000);

    ASSERT_TRUE(phone->ReadSchedules(list));
    // Still 4 and not 7: records that match an item already in the list are skipped.
    EXPECT_EQ(list.GetCount(), 4);
}

TEST_F(SchedulePhoneTest, RelativeAlarmSurvivesWriteAndRead)
{
    Caps(1, 1, 1, 2);
    auto phone = SyncedPhone();
    // Stops here if the sync did not deliver the relative format, because the stored values below
    // would then mean something else.
    ASSERT_EQ(phone->GetCurCapability()->m_nAlarmTimeFmt, 2);
    CScheduleList list;
    auto* early = new CScheduleItem;
    early->m_nBeginDate = 20240310;
    early->m_nBeginTime = 120000;
    early->m_nEndDate = 20240310;
    early->m_nAlarmTimeFmt = 2;
    early->m_nAlarmDate = 20240309;
    early->m_nAlarmTime = 103000;
    early->m_strTitle = kJapaneseTitle;
    // Copied while the begin and end are already set, so the two items differ only in title and
    // alarm date. This one's alarm falls after its begin.
    auto* late = new CScheduleItem(*early);
    late->m_strTitle = "late";
    late->m_nAlarmDate = 20240311;
    ASSERT_TRUE(list.Add(early));
    ASSERT_TRUE(list.Add(late));
    ASSERT_TRUE(phone->CanWrite());
    ASSERT_TRUE(phone->WriteSchedules(list));

    // The phone got 1 day and 90 minutes, and 0 and 0, and keeps the lead time as HHMMSS.
    const std::vector<SchedulePhoneRecord> stored = GetStore();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(R::IntAt(stored[0], 1784), 1);
    EXPECT_EQ(R::IntAt(stored[0], 1788), 13000);
    EXPECT_EQ(R::IntAt(stored[1], 1784), 0);
    EXPECT_EQ(R::IntAt(stored[1], 1788), 0);

    CScheduleList back;
    ASSERT_TRUE(phone->ReadSchedules(back));
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.GetAt(0)->m_strTitle, kJapaneseTitle);
    EXPECT_EQ(back.GetAt(0)->m_nAlarmDate, 20240309);
    EXPECT_EQ(back.GetAt(0)->m_nAlarmTime, 103000);
    // The late alarm does not come back as it was written. Its lead was stored as 0 and 0, so
    // reading puts it at the begin, 12:00 on 10 March.
    EXPECT_EQ(back.GetAt(1)->m_nAlarmDate, 20240310);
    EXPECT_EQ(back.GetAt(1)->m_nAlarmTime, 120000);
}

// The first three values go into the capability, the last three are the expected answers. The
// orders differ: canSet decides write and canGet decides read.
struct RightCase {
    const char* name;
    int canSet, canGet, canErase;
    bool read, write, erase;
};

// WithParamInterface adds only the parameter. The fixture already derives from Test, and
// TestWithParam would bring in a second Test base.
class SchedulePhoneRights : public SchedulePhoneFixture, public ::testing::WithParamInterface<RightCase> {};

TEST_P(SchedulePhoneRights, CapabilityDecidesAndSaysWhy)
{
    const RightCase& c = GetParam();
    CSimPhoneConfig cfg(kKey);
    SetCaps(cfg, CE_DEVICE_CABLE, c.canSet, c.canGet, c.canErase);
    ASSERT_TRUE(cfg.Save());
    auto phone = SyncedPhone();
    // Taken after the sync, so a message shown while syncing is not counted as an answer of the
    // three questions below.
    const size_t before = m_script->Texts().size();
    EXPECT_EQ(phone->CanRead(), c.read);
    EXPECT_EQ(phone->CanWrite(), c.write);
    EXPECT_EQ(phone->CanErase(), c.erase);
    std::string said;
    // Joins the new messages with a bar between them, so that a phrase cannot be found across the
    // end of one and the start of the next.
    for (size_t i = before; i < m_script->Texts().size(); ++i)
        said += m_script->Texts()[i] + "|";
    // Checks both ways: a refusal must name its reason, and a permitted action must not show that
    // text.
    EXPECT_EQ(said.find("support reading") != std::string::npos, !c.read) << said;
    EXPECT_EQ(said.find("support writing") != std::string::npos, !c.write) << said;
    EXPECT_EQ(said.find("support erasing") != std::string::npos, !c.erase) << said;
}

// The last two rows keep the rights apart: reading works without writing, and writing and erasing
// work without reading.
INSTANTIATE_TEST_SUITE_P(Table, SchedulePhoneRights,
                         ::testing::Values(RightCase{"All", 1, 1, 1, true, true, true},
                                           RightCase{"None", 0, 0, 0, false, false, false},
                                           RightCase{"ReadOnly", 0, 1, 0, true, false, false},
                                           RightCase{"WriteAndErase", 1, 0, 1, false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SchedulePhoneTest, EraseEmptiesThePhone)
{
    Caps(1, 1, 1);
    SetStore({Entry(20240310, 90000, "a")});
    auto phone = SyncedPhone();
    ASSERT_TRUE(phone->CanErase());
    ASSERT_TRUE(phone->EraseSchedules());
    // GetStore also expects the store to load, so after the erase it has to be readable and hold
    // no records.
    EXPECT_TRUE(GetStore().empty());
}

TEST_F(SchedulePhoneTest, EngineWithoutEraseFailsWithItsError)
{
    CSimPhoneConfig cfg(kKey);
    SetCaps(cfg, CE_DEVICE_CABLE, 1, 1, 1);
    // The capability still says that erasing is allowed. The failure therefore comes from the
    // absent engine function, not from a refusal based on the rights.
    cfg.SetMissing({"CE_SdEraseAll"});
    ASSERT_TRUE(cfg.Save());
    SetStore({Entry(20240310, 90000, "kept")});
    auto phone = SyncedPhone();
    EXPECT_FALSE(phone->EraseSchedules());
    EXPECT_EQ(LastMessage(*m_script), CPhoneBase::CommErrText(CE_ERR_NO_ENTRY));
    // The failed erase must leave the record in place.
    EXPECT_EQ(GetStore().size(), 1u);
}

// The engine function that is made to fail and the code whose text the user must see.
struct FaultCase {
    const char* entry;
    int code;
};

class SchedulePhoneFaults : public SchedulePhoneFixture, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SchedulePhoneFaults, InjectedFailureShowsItsCode)
{
    CSimPhoneConfig cfg(kKey);
    SetCaps(cfg, CE_DEVICE_CABLE, 1, 1, 1);
    cfg.SetFailure(GetParam().entry, GetParam().code);
    ASSERT_TRUE(cfg.Save());
    auto phone = SyncedPhone();
    CScheduleList list;
    // Gives the write case something to send; the read and erase cases do not depend on it.
    auto* item = new CScheduleItem;
    item->m_nBeginDate = 20240310;
    ASSERT_TRUE(list.Add(item));
    const std::string entry = GetParam().entry;
    // Any name other than the first two runs the erase, so a new function in the table needs its
    // own branch here.
    const bool ok = entry == "CE_SdGetSchedules" ? phone->ReadSchedules(list)
                    : entry == "CE_SdSetSchedules" ? phone->WriteSchedules(list)
                                                   : phone->EraseSchedules();
    EXPECT_FALSE(ok);
    EXPECT_EQ(LastMessage(*m_script), CPhoneBase::CommErrText(GetParam().code));
}

INSTANTIATE_TEST_SUITE_P(Table, SchedulePhoneFaults,
                         ::testing::Values(FaultCase{"CE_SdGetSchedules", 23}, FaultCase{"CE_SdSetSchedules", 104},
                                           FaultCase{"CE_SdEraseAll", 61}));

TEST_F(SchedulePhoneTest, WriteThatDoesNotAllFitFails)
{
    Caps(1, 1, 1);
    // The limit goes straight into the file that Caps has just saved, and before the phone is
    // made. With room for one record, the two items below cannot both be stored.
    CIniFile ini(CSimPhoneConfig(kKey).IniPath());
    ini.SetInt("Schedule", "MaxRecords", 1);
    ASSERT_TRUE(ini.Save());
    auto phone = SyncedPhone();
    CScheduleList list;
    for (int i = 0; i < 2; ++i) {
        auto* item = new CScheduleItem;
        // Adding to the number works only while the day stays within the month, here the 10th and
        // 11th.
        item->m_nBeginDate = 20240310 + i;
        ASSERT_TRUE(list.Add(item));
    }
    EXPECT_FALSE(phone->WriteSchedules(list));
}

TEST_F(SchedulePhoneTest, MemoryCardRoundTripThroughPhoneFormat)
{
    // Replaces the cable that SetUp saved. It has to come before SyncedPhone, which takes the
    // current device from the settings.
    SetDevice(CE_DEVICE_MEMORY_CARD);
    CSimPhoneConfig cfg(kKey);
    SetCaps(cfg, CE_DEVICE_MEMORY_CARD, 1, 1, 0);
    ASSERT_TRUE(cfg.Save());
    auto phone = SyncedPhone();
    // Without this check the round trip could pass over another device and prove nothing about the
    // card.
    ASSERT_EQ(phone->GetCurDevice(), CE_DEVICE_MEMORY_CARD);
    CScheduleList list;
    auto* item = new CScheduleItem;
    item->m_nBeginDate = 20240310;
    item->m_strTitle = kJapaneseTitle;
    ASSERT_TRUE(list.Add(item));
    ASSERT_TRUE(phone->WriteSchedules(list));
    CScheduleList back;
    ASSERT_TRUE(phone->ReadSchedules(back));
    ASSERT_EQ(back.GetCount(), 1);
    EXPECT_EQ(back.GetAt(0)->m_strTitle, kJapaneseTitle);
}

// Result and error are separate: a device without data reports 17 and still counts as a successful
// sync, while an engine failure gives false and its code.
struct SyncCase {
    int device;
    bool askEngine;
    bool result;
    int error;
};

class SchedulePhoneSync : public SchedulePhoneFixture, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(SchedulePhoneSync, DevicesAndTheEngine)
{
    // Every device has calendar data, but the engine's query fails with 61: only the
    // devices that ask it see that.
    CSimPhoneConfig cfg(kKey);
    for (int d = 0; d < 7; ++d)
        SetCaps(cfg, d, 1, 1, 1);
    cfg.SetFailure("CE_SdGetPhoneInfo", 61);
    ASSERT_TRUE(cfg.Save());
    CSchedulePhone phone;
    // Made by the test and not taken from the phone, so its fields show only what this one call
    // put in.
    CScheduleCapability cap(GetParam().device);
    // The engine has to be open before onSyncPhoneInfo may query it. The opener uses the cable in
    // each case, whatever device the capability is for.
    CCommEngOpener opener(CE_DEVICE_CABLE, phone.GetDll(), &phone);
    ASSERT_TRUE(opener.CreateOnly());
    // A value no case expects, so a call that leaves the error unset fails the check.
    int error = -1;
    EXPECT_EQ(phone.onSyncPhoneInfo(&cap, GetParam().askEngine, true, error), GetParam().result);
    EXPECT_EQ(error, GetParam().error);
    // The configuration allows reading on each device, so a true here would mean that data was
    // filled in although the query was skipped or failed.
    EXPECT_FALSE(cap.m_bCanGet);
}

// Internet, mail and manual give 17 even when told to ask, so the injected 61 never reaches them.
// The cable gives 17 when not asked and 61 when asked; Bluetooth, when asked, gives 61 too.
INSTANTIATE_TEST_SUITE_P(Table, SchedulePhoneSync,
                         ::testing::Values(SyncCase{CE_DEVICE_INTERNET, true, true, 17},
                                           SyncCase{CE_DEVICE_MAIL, true, true, 17},
                                           SyncCase{CE_DEVICE_MANUAL, true, true, 17},
                                           SyncCase{CE_DEVICE_CABLE, false, true, 17},
                                           SyncCase{CE_DEVICE_CABLE, true, false, 61},
                                           SyncCase{CE_DEVICE_BLUETOOTH, true, false, 61}));

TEST_F(SchedulePhoneTest, SyncFillsFromTheEngineAndNoDataKeepsTheProfile)
{
    // Cable has data; IrDA has none (17) and keeps what its profile held.
    {
        // Lives in its own block so that it is saved, flushed and gone before the phone is made
        // and loads the profile. The length 77 differs from the 320 that the simulated engine
        // reports, so its source can be told.
        CScheduleCapability irda(CE_DEVICE_IRDA);
        irda.m_bCanGet = true;
        irda.m_title.MaxLen = 77;
        irda.SaveProfileSettings();
        ASSERT_TRUE(irda.FlushProfile());
    }
    Caps(1, 1, 0);
    auto phone = SyncedPhone();
    const CScheduleCapability* cable = phone->GetCapability(CE_DEVICE_CABLE);
    EXPECT_TRUE(cable->IsDeviceSupported());
    EXPECT_TRUE(cable->m_bCanSet);
    EXPECT_EQ(cable->m_title.MaxLen, 320);
    const CScheduleCapability* irda = phone->GetCapability(CE_DEVICE_IRDA);
    // Having no data clears only the support mark; the other fields keep their old profile values.
    // Code that uses a capability should therefore look at IsDeviceSupported first.
    EXPECT_FALSE(irda->IsDeviceSupported());
    EXPECT_TRUE(irda->m_bCanGet);
    EXPECT_EQ(irda->m_title.MaxLen, 77);
}

TEST_F(SchedulePhoneTest, ConstructionSwitchesTheVoiceGuideOff)
{
    // The setting is static and shared by all phones, so it is switched on first; otherwise an
    // earlier constructor could have left it off already.
    CPhoneBase::EnableSound(true);
    CSchedulePhone phone;
    EXPECT_FALSE(CPhoneBase::IsSoundEnabled());
}

TEST_F(SchedulePhoneTest, RecordsOfANonOwningListAreRefused)
{
    CScheduleList refs(CScheduleList::Ownership::refersTo);
    CScheduleCommOperator op(CE_DEVICE_CABLE, nullptr, nullptr, &refs);
    const SchedulePhoneRecord rec = Entry(20240310, 0, "x");
    // RecordProc is static and finds its list through the operator passed as the last argument. A
    // return of 0 is the refusal, and the list must stay empty.
    EXPECT_EQ(CScheduleCommOperator::RecordProc(0, &rec, &op), 0);
    EXPECT_EQ(refs.GetCount(), 0);
}

} // namespace

namespace {

// One sample phone and what its capability query must answer; relative stands for alarm time
// format 2.
struct SampleCase {
    int model;
    const char* key;
    bool relative;
    int records;
    int titleLen;
    bool canErase;
};

class SchedulePhoneSamples : public SchedulePhoneFixture, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(SchedulePhoneSamples, ShippedSampleAnswersTheCapabilityQuery)
{
    const SampleCase& c = GetParam();  // the sandbox holds the shipped samples
    CCommSet set;
    set.SetPHONEID(c.model);
    set.SetDeviceType(CE_DEVICE_CABLE);
    // Overrides the model saved in SetUp, and must do so before the phone is constructed and
    // synced.
    ASSERT_TRUE(set.SaveProfileSettings());
    CSchedulePhone phone;
    ASSERT_TRUE(phone.SyncAllPhoneInfo(true));
    const CScheduleCapability* cap = phone.GetCapability(CE_DEVICE_CABLE);
    ASSERT_TRUE(cap->IsDeviceSupported());
    EXPECT_EQ(cap->m_nAlarmTimeFmt == 2, c.relative);
    EXPECT_EQ(cap->m_record.NumValues(), c.records);
    EXPECT_EQ(cap->m_title.MaxLen, c.titleLen);
    EXPECT_EQ(cap->m_bCanErase, c.canErase);
    if (c.relative) {
        EXPECT_EQ(cap->m_eventType.DispNames.size(), 3u);
        EXPECT_TRUE(cap->m_repeatUntilDate.EnableDate);
        // The same 54 bytes that the record has for this text, from offset 2092 up to the
        // repeat-until date at 2146.
        EXPECT_EQ(cap->m_geoPos.MaxLen, 54);
        EXPECT_TRUE(cap->m_bEnableIconDisp);
    }
}

// The shipped ZX-114 declares 50 records and 32-byte titles and holds no more: writes go in
// whole while they fit beside what it holds, a write that does not fit stores nothing and
// fails, and titles keep their first 32 bytes, never half a character.
TEST_F(SchedulePhoneSamples, SmallPhoneHoldsWhatItDeclares)
{
    // A plain TEST_F in a parameterised fixture: it runs once and has no parameter, so it names
    // its model here and must not call GetParam.
    CCommSet set;
    set.SetPHONEID(13003);
    set.SetDeviceType(CE_DEVICE_CABLE);
    ASSERT_TRUE(set.SaveProfileSettings());
    CSchedulePhone phone;
    ASSERT_TRUE(phone.SyncAllPhoneInfo(true));
    std::string japanese = "A";  // 1 + 37 * 2 = 75 bytes: 32 would split the 16th character
    for (int i = 0; i < 37; ++i)
        japanese += "\x89\xEF";  // 会
    const std::string ascii(75, 'x');
    struct Write {
        int count;
        bool ok;
        size_t held;  // records on the phone afterwards
    };
    // Writes add to what the phone holds, up to 50. After the first 30, another 30 would make 60
    // and 50 would make 80, so both fail and 30 stay. Then 20 fill it to exactly 50, and one more
    // fails.
    const Write writes[] = {{30, true, 30}, {30, false, 30}, {50, false, 30}, {20, true, 50}, {1, false, 50}};
    int day = 0;
    for (const Write& w : writes) {
        SCOPED_TRACE(w.count);
        // A new list for each write, so that items from an earlier one are not sent again.
        CScheduleList list;
        // The day runs on across the writes, failed ones included, so no two items share a date.
        // Even days get the ASCII title and odd days the Japanese one.
        for (int i = 0; i < w.count; ++i, ++day) {
            auto* item = new CScheduleItem;
            item->m_nBeginDate = AddScheduleDays(20250101, day);
            item->m_strTitle = day % 2 ? japanese : ascii;
            ASSERT_TRUE(list.Add(item));
        }
        EXPECT_EQ(phone.WriteSchedules(list), w.ok);
        std::vector<SchedulePhoneRecord> held;
        // Names this model's store directly, because GetStore reads the one of the fixture's
        // default model.
        ASSERT_TRUE(LoadSimSchedules(SimSchedulePath("Zandor_ZX114"), held));
        EXPECT_EQ(held.size(), w.held);
    }
    std::vector<SchedulePhoneRecord> held;
    ASSERT_TRUE(LoadSimSchedules(SimSchedulePath("Zandor_ZX114"), held));
    ASSERT_EQ(held.size(), 50u);
    EXPECT_EQ(std::string(held[0].szTitle), std::string(32, 'x'));
    // One byte for the A and 15 characters of two bytes make 31. The 32nd byte stays unused, since
    // another character needs two.
    EXPECT_EQ(std::string(held[1].szTitle), japanese.substr(0, 31));
}

INSTANTIATE_TEST_SUITE_P(Table, SchedulePhoneSamples,
                         ::testing::Values(SampleCase{13002, "Zandor_ZX107", true, 500, 128, true},
                                           SampleCase{13003, "Zandor_ZX114", false, 50, 32, false}));

} // namespace
