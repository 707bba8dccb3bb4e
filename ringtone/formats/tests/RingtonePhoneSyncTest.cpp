// Filling the capability records: from the engine per device, from "RingtoneInfo.dat" for
// short messages, and the binding of the melody entry points.
#include "RingtoneTestSupport.h"

#include "vxext/CommEngOpener.h"
#include "vxtest/DataDir.h"

#include <climits>

namespace {

using rttest::PhoneFolders;

// Checks how CRingtonePhone fills the record of each device and what stays when it cannot. A test
// first prepares the simulated phone, the model, the program files or the saved profile, and only
// then constructs the phone, which loads its records from the profile. onSyncPhoneInfo then
// reports through its result and the error code, and the record is inspected. Devices reached
// through the engine need an opener, while short messages take their format from the shipped kind
// of table. The last tests cover saving after a full sync, the binding of entry points and the
// sample capability files.
class RingtonePhoneSync : public PhoneFolders {
protected:
    // Runs onSyncPhoneInfo for the device's record with the engine created.
    bool Sync(CRingtonePhone& phone, int device, bool ask, int& error) {
        CCommEngOpener opener(device, phone.GetDll(), &phone);
        // EXPECT is used because ASSERT returns without a value and so works only in void
        // functions.
        EXPECT_TRUE(opener.CreateOnly());
        // Starting from -1 shows whether the call writes the error code, since a success must set
        // it to 0.
        error = -1;
        return phone.onSyncPhoneInfo(phone.GetPhoneInfo(device), ask, false, error);
    }
    // Values kept in the profile before the phone is made.
    static void StoreProfile(int device) {
        CRingtonePhoneInfo r(device);
        // Format 3010 has no rules, so these values load exactly as saved, and the default tempo
        // is entry 1, which is 95.
        r.MelodyFormat = 3010;
        r.NumTempos = 2;
        r.TempoList[0] = 70;
        r.TempoList[1] = 95;
        r.IxDefTempo = 1;
        r.SaveProfileSettings();
        ASSERT_TRUE(r.FlushProfile());
    }
};

// The situations a sync can meet: the engine gives data, the caller does not ask it, it has data
// for another device only, its call fails, or the entry point is absent.
enum class Engine { answers, notAsked, noData, fails, lacksEntry };

struct EngineSyncCase {
    int device;
    Engine engine;
};

class EngineDevices : public RingtonePhoneSync, public ::testing::WithParamInterface<EngineSyncCase> {};

TEST_P(EngineDevices, FillFromTheEngineOrKeepTheirValues) {
    const auto [device, engine] = GetParam();
    StoreProfile(device);
    // The failing cases get full data too, so an unchanged record proves that the failure stopped
    // the fill. Values in one list go to consecutive words: {1, 1} sets CanSet and CanGet, and {1,
    // 0, 111} sets the tempo count, the default index and the first tempo.
    if (engine == Engine::answers || engine == Engine::fails || engine == Engine::lacksEntry)
        SetCapability(device, {{CE_CM_CAN_SET, {1, 1}}, {CE_CM_MELODY_FORMAT, {1010}}, {CE_CM_NUM_TEMPOS, {1, 0, 111}}});
    else if (engine == Engine::noData)
        SetCapability(device == 0 ? 6 : 0, {{CE_CM_MELODY_FORMAT, {6}}});  // another device only
    if (engine == Engine::fails)
        SetFailure("CE_CmGetPhoneInfo", 23);
    if (engine == Engine::lacksEntry)
        SetMissing({"CE_CmGetPhoneInfo"});

    // The phone is made after the profile and the simulated answers are in place, because it loads
    // the stored record on construction.
    CRingtonePhone phone;
    int error = -1;
    const bool ok = Sync(phone, device, engine != Engine::notAsked, error);
    const CRingtonePhoneInfo* r = phone.GetRingtoneInfo(device);
    switch (engine) {
    case Engine::answers:
        EXPECT_TRUE(ok);
        EXPECT_EQ(error, 0);
        EXPECT_TRUE(r->IsValid());
        EXPECT_EQ(r->MelodyFormat, 1010);
        EXPECT_EQ(r->CanGet, 1);
        // The engine was given no note for this; 21 comes from the rule of format 1010.
        EXPECT_EQ(r->BottomNote, 21);
        EXPECT_EQ(r->GetDefaultTempo(), 111);
        // Returning here skips the checks after the switch, which hold for a record that was not
        // filled.
        return;
    case Engine::notAsked:
    case Engine::noData:
        // Having no data is not a failure: the call returns true and only the error code tells the
        // difference.
        EXPECT_TRUE(ok);
        EXPECT_EQ(error, CE_ERR_NO_PHONE_INFO);
        break;
    case Engine::fails:
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, 23);
        break;
    case Engine::lacksEntry:
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, CE_ERR_NO_ENTRY);
        break;
    }
    // The record keeps the values it was loaded with.
    EXPECT_FALSE(r->IsValid());
    // These are the values from StoreProfile, neither reset to defaults nor partly overwritten by
    // the engine's 1010 and 111.
    EXPECT_EQ(r->MelodyFormat, 3010);
    EXPECT_EQ(r->GetDefaultTempo(), 95);
}

std::vector<EngineSyncCase> EngineSyncCases() {
    std::vector<EngineSyncCase> cases;
    // Five devices with five situations each make 25 cases.
    for (int d : {CE_DEVICE_CABLE, CE_DEVICE_IRDA, CE_DEVICE_MEMORY_CARD, CE_DEVICE_MANUAL, CE_DEVICE_BLUETOOTH})
        for (Engine e : {Engine::answers, Engine::notAsked, Engine::noData, Engine::fails, Engine::lacksEntry})
            cases.push_back({d, e});
    return cases;
}

std::string EngineSyncName(const ::testing::TestParamInfo<EngineSyncCase>& info) {
    // The names are picked by the number of the enumerator, so their order must follow that of
    // Engine.
    static const char* const names[] = {"Answers", "NotAsked", "NoData", "Fails", "LacksEntry"};
    return "Device" + std::to_string(info.param.device) + names[int(info.param.engine)];
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineDevices, ::testing::ValuesIn(EngineSyncCases()), EngineSyncName);

TEST_F(RingtonePhoneSync, InternetHasNoRecordToFill) {
    StoreProfile(CE_DEVICE_INTERNET);
    // The engine is asked and has format 6 for this device, yet the stored 3010 must remain.
    SetCapability(CE_DEVICE_INTERNET, {{CE_CM_MELODY_FORMAT, {6}}});
    CRingtonePhone phone;
    int error = -1;
    EXPECT_TRUE(Sync(phone, CE_DEVICE_INTERNET, true, error));
    EXPECT_EQ(error, CE_ERR_NO_PHONE_INFO);
    EXPECT_EQ(phone.GetRingtoneInfo(CE_DEVICE_INTERNET)->MelodyFormat, 3010);
}

TEST_F(RingtonePhoneSync, UnknownDeviceTypeFails) {
    CRingtonePhone phone;
    // The record is built by the test for a device number the phone does not handle, so the call
    // must return false.
    CRingtonePhoneInfo strange(7);
    int error = 0;
    EXPECT_FALSE(phone.onSyncPhoneInfo(&strange, true, false, error));
}

// A model, the table written for it and the expected outcome. The format is compared only when a
// row is found.
struct MailCase {
    const char* name;
    int model;
    const char* file;  // null: no file
    bool found;
    int format;
};

class ShortMessageDevice : public RingtonePhoneSync, public ::testing::WithParamInterface<MailCase> {};

TEST_P(ShortMessageDevice, TakesTheModelsMailType) {
    const MailCase& c = GetParam();
    SetModel(c.model, CE_DEVICE_MAIL);
    // The table has to exist before the sync, and a null file leaves the program folder without
    // one.
    if (c.file)
        WriteProgramFile("Ringtone/RingtoneInfo.dat", c.file);
    StoreProfile(CE_DEVICE_MAIL);
    CRingtonePhone phone;
    int error = -1;
    // No opener is created and the engine is not asked, so the table alone provides the answer.
    EXPECT_TRUE(phone.onSyncPhoneInfo(phone.GetPhoneInfo(CE_DEVICE_MAIL), false, false, error));
    const CRingtonePhoneInfo* r = phone.GetRingtoneInfo(CE_DEVICE_MAIL);
    if (c.found) {
        EXPECT_EQ(error, 0);
        EXPECT_TRUE(r->IsValid());
        EXPECT_EQ(r->CanSet, 1);
        EXPECT_EQ(r->MelodyFormat, c.format);
        // StoreProfile saved two tempos. A count of 0 shows that the record was reset before the
        // new format was set, as SetMelodyFormat does.
        EXPECT_EQ(r->NumTempos, 0);  // refilled by default
    } else {
        EXPECT_EQ(error, CE_ERR_NO_PHONE_INFO);
        EXPECT_FALSE(r->IsValid());
        EXPECT_EQ(r->MelodyFormat, 3010);
    }
}

constexpr const char* kTable =
    "Ringtone sending table\n"
    "ID,Ignore,MailType,UploadType\n"
    "Nokia_3310,,10,5\n"
    "Nokia_3410,1,10,5\n"
    "Nokia_8310,,2021,0\n";

// Model 15027 matches the Nokia_3310 row and 15110 the Nokia_8310 row. In NoHeader the second line
// is taken for the column names, and as it has no ID column, the row below is not found although
// it carries the right key.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortMessageDevice,
    ::testing::Values(MailCase{"RowFound", 15027, kTable, true, 10},
                      MailCase{"OtherFormat", 15110, kTable, true, 2021},
                      MailCase{"IgnoredRow", 15033, kTable, false, 0},
                      MailCase{"ModelWithoutRow", 15001, kTable, false, 0},
                      MailCase{"NoModel", 0, kTable, false, 0},
                      MailCase{"NoFile", 15027, nullptr, false, 0},
                      MailCase{"OneLine", 15027, "ID,Ignore,MailType,UploadType", false, 0},
                      MailCase{"NoHeader", 15027, "table\nNokia_3310,,10,5\nNokia_3310,,10,5\n", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RingtonePhoneSync, SyncAllSavesWhatTheEngineGave) {
    SetCapability(CE_DEVICE_CABLE, {{CE_CM_CAN_SET, {1}}, {CE_CM_MELODY_FORMAT, {6}}});
    {
        CRingtonePhone phone;
        // No opener is made here; the phone reaches the engine by itself. The inner scope ends
        // this phone before the next one loads the profile.
        EXPECT_TRUE(phone.SyncAllPhoneInfo(true));
        EXPECT_TRUE(phone.IsDeviceSupported(CE_DEVICE_CABLE));
        EXPECT_FALSE(phone.IsDeviceSupported(CE_DEVICE_IRDA));
    }
    CRingtonePhone later;  // loads the saved record
    EXPECT_EQ(later.GetRingtoneInfo(CE_DEVICE_CABLE)->MelodyFormat, 6);
    EXPECT_TRUE(later.GetRingtoneInfo(CE_DEVICE_CABLE)->IsValid());
    // The bottom note was not among the engine's values, so 13 comes from the rule of format 6.
    EXPECT_EQ(later.GetRingtoneInfo(CE_DEVICE_CABLE)->BottomNote, 13);
}

TEST_F(RingtonePhoneSync, BindsTheTwelveEntryPointsByName) {
    // This name belongs to index 2, the one entry expected to be null; the others must still bind.
    SetMissing({"CE_CmSetMelody"});
    CRingtonePhone phone;
    CCommEngOpener opener(CE_DEVICE_CABLE, phone.GetDll(), &phone);
    ASSERT_TRUE(opener.CreateOnly());
    const CRingtonePhoneDll* dll = phone.GetRingtoneDll();
    // The simulated phone offers all twelve; the model withdraws one.
    const bool expected[12] = {true, true, false, true, true, true, true, true, true, true, true, true};
    for (int i = 0; i < CRingtonePhoneDll::kNumEntries; ++i)
        EXPECT_EQ(dll->EntryAt(i) != nullptr, expected[i]) << CRingtonePhoneDll::kEntryNames[i];
    EXPECT_STREQ(CRingtonePhoneDll::kEntryNames[11], "CE_WuReadOneFile");
    // Index 12 is one past the last entry and must give null instead of reading beyond the table.
    EXPECT_EQ(dll->EntryAt(12), nullptr);
}

// The capability files shipped for the simulated phone, as the program reads them.
struct SampleCase {
    const char* key;
    int model;
    int device;
    int format;  // 0: no data for the device
    int canSet;
    int bottomNote;
    int defaultTempo;
};

class ShippedSample : public RingtonePhoneSync, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(ShippedSample, GivesItsMelodyFormat) {
    const SampleCase& c = GetParam();
    namespace fs = std::filesystem;
    // The shipped file is copied into the program folder of this test, under the name of the model
    // key, so the phone finds it there.
    fs::create_directories(m_root + "/program/SimPhone");
    const std::string name = std::string(c.key) + ".ini";
    fs::copy_file(std::string(vxtest::DataDir()) + "/../../../data/SimPhone/" + name, m_root + "/program/SimPhone/" + name);
    SetModel(c.model, c.device);
    CRingtonePhone phone;
    // Ties the model number to the key; with another key the phone would look for a different file
    // and the later checks would mean nothing.
    ASSERT_EQ(phone.GetModelKey(), c.key);
    int error = -1;
    EXPECT_TRUE(Sync(phone, c.device, true, error));
    const CRingtonePhoneInfo* r = phone.GetRingtoneInfo(c.device);
    // A format of 0 marks a device the file has no data for, so the remaining columns of the case
    // are not compared.
    if (!c.format) {
        EXPECT_EQ(error, CE_ERR_NO_PHONE_INFO);
        return;
    }
    EXPECT_EQ(error, 0);
    EXPECT_EQ(r->MelodyFormat, c.format);
    EXPECT_EQ(r->CanSet, c.canSet);
    EXPECT_EQ(r->BottomNote, c.bottomNote);
    EXPECT_EQ(phone.GetDefaultTempo(), c.defaultTempo);
}

// One file may describe several devices: Samsung_SGHE350 has data for 0 and 6 but not for 1, and
// Zandor_ZX163 can set melodies on 0 but not on 5. The bottom notes 13 and 21 agree with the rules
// of formats 6 and 1010, while format 1030 has no rule for notes, so its 36 comes from the file.
INSTANTIATE_TEST_SUITE_P(Samples, ShippedSample,
                         ::testing::Values(SampleCase{"Samsung_SGHE350", 17010, 0, 6, 1, 13, 120},
                                           SampleCase{"Samsung_SGHE350", 17010, 6, 6, 1, 13, 120},
                                           SampleCase{"Samsung_SGHE350", 17010, 1, 0, 0, 0, 0},
                                           SampleCase{"Panasonic_GD87", 16001, 1, 1010, 1, 21, 60},
                                           SampleCase{"Sanyo_SCP5300", 18010, 0, 1030, 1, 36, 80},
                                           SampleCase{"Zandor_ZX163", 13010, 0, 3010, 1, 48, 140},
                                           SampleCase{"Zandor_ZX163", 13010, 5, 3010, 0, 48, 140},
                                           SampleCase{"Zandor_ZX170", 13011, 0, 3020, 1, 48, 120},
                                           SampleCase{"Zandor_ZX177", 13012, 0, 3030, 1, 60, 120},
                                           SampleCase{"Zandor_ZX184", 13013, 0, 3040, 1, 48, 108},
                                           SampleCase{"Zandor_ZX191", 13014, 0, 3050, 1, 60, 96},
                                           SampleCase{"Zandor_ZX198", 13015, 0, 3060, 1, 60, 120},
                                           SampleCase{"Zandor_ZX205", 13016, 0, 2010, 1, 36, 120},
                                           SampleCase{"SonyEricsson_T290", 11010, 1, 2021, 1, 36, 120}));

} // namespace
