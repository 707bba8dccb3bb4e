// The phone object: capability sync and the transfer runs against the simulated phone.
#include "PhoneTestSupport.h"

#include "ui/MessageBox.h"

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

// Writes and reads named files; notes how many messages were shown when it ran.
class CFileOperator : public CCommEngOperator {
public:
    // The script is held by reference and has to outlive the operator; the tests pass the
    // fixture's own.
    CFileOperator(int device, CPhoneBase& phone, CMessageBoxScript& script)
        : CCommEngOperator(device, phone.GetDll(), &phone), m_script(script) {}

    bool WriteToPhone() override {
        // Taken before the transfer, so it tells how many messages came ahead of it.
        m_shownWhenRun = static_cast<int>(m_script.asked().size());
        const char* names[] = {"tone.mid"};
        // The engine calls Fill back for the content; this object goes along as the user pointer
        // because the callback is static.
        if (!GetDll()->WriteFiles(1, names, &Fill, this)) {
            // The engine's code is copied to the operator, where the run picks it up for the error
            // message.
            m_nLastErr = internalGetLastErr();
            return false;
        }
        return true;
    }
    bool ReadFromPhone() override {
        m_shownWhenRun = static_cast<int>(m_script.asked().size());
        const char* names[] = {"tone.mid"};
        if (!GetDll()->ReadFiles(1, names, &Take, this)) {
            m_nLastErr = internalGetLastErr();
            return false;
        }
        return true;
    }
    // Does no work on the phone; it notes that it was reached and reports success.
    bool EraseOnPhone() override {
        m_shownWhenRun = static_cast<int>(m_script.asked().size());
        return true;
    }
    // Used for storage devices in place of WriteToPhone. Hands over each outgoing piece through
    // the callback an engine would use, so names and sizes pass the same checks. The first refused
    // piece ends the conversion.
    bool ConvertToPhoneFormat() override {
        for (const auto& [name, bytes] : m_outgoing) {
            CE_PhoneFormatData d{};
            // The record starts zeroed and one byte is held back, so a name that fills the field
            // still ends with a zero.
            std::strncpy(d.szName, name.c_str(), sizeof d.szName - 1);
            d.pData = reinterpret_cast<const uint8_t*>(bytes.data());
            d.nCount = static_cast<int32_t>(bytes.size());
            if (!putToStorageProc(&d, this))
                return false;
        }
        return true;
    }
    // Receives one stored piece per call and copies its bytes, since the record belongs to the
    // caller.
    bool ConvertFromPhoneFormat(const CE_PhoneFormatData* d) override {
        m_converted.emplace_back(reinterpret_cast<const char*>(d->pData), static_cast<size_t>(d->nCount));
        // Looks at the raw record up to the data pointer, where the name lies, and counts bytes
        // that aren't zero. The count adds up over the pieces, so 0 at the end holds for the whole
        // run.
        const auto* raw = reinterpret_cast<const uint8_t*>(d);
        for (size_t i = 0; i < offsetof(CE_PhoneFormatData, pData); ++i)
            m_nonZeroHead += raw[i] != 0;
        return true;
    }

    std::string m_data = "MThd-bytes";
    std::string m_read;
    std::vector<std::pair<std::string, std::string>> m_outgoing;  // name, bytes
    std::vector<std::string> m_converted;                          // bytes, in file-name order
    int m_nonZeroHead = 0;  // bytes before the data pointer that were not zero
    // Stays -1 when no phone operation ran, which sets that case apart from one that ran before a
    // message was shown (0).
    int m_shownWhenRun = -1;

private:
    // Reports the size in each call and copies when there is a buffer, so a call with a null pData
    // works as a question for the size.
    static void Fill(CE_PhoneFile* f, void* user) {
        auto* self = static_cast<CFileOperator*>(user);
        f->nDataLen = static_cast<int32_t>(self->m_data.size());
        if (f->pData)
            std::memcpy(f->pData, self->m_data.data(), self->m_data.size());
    }
    // Copies the content out during the callback, using the length given and not a terminator, so
    // zero bytes are kept.
    static void Take(const CE_PhoneFile* f, void* user) {
        static_cast<CFileOperator*>(user)->m_read.assign(reinterpret_cast<const char*>(f->pData),
                                                         static_cast<size_t>(f->nDataLen));
    }
    CMessageBoxScript& m_script;
};

class Phone : public PhoneFolders {
protected:
    // Stores the answer the simulated phone gives for one device. It has to run before the phone
    // object syncs. A failed ASSERT in here leaves this helper but not the test that called it.
    void SetCapability(int device, std::vector<int32_t> values) {
        CSimPhoneConfig cfg(kKey);
        cfg.SetCapability(device, "Cm", 36, values);
        ASSERT_TRUE(cfg.Save());
    }
    // Records the messages shown and supplies the answers, so no test waits for a user.
    CMessageBoxScript m_script;
};

// Checks how the flat list of numbers becomes a record and that the record outlives the phone
// object. Sound 1, 2, 4 means present with numbers 2 to 4, hence three alarm names; Record 5, 9
// means 5 to 9, hence five values. The first phone ends before the second is made, so the second
// can have its values from the saved profile alone.
TEST_F(Phone, CapabilityQueryFillsAndPersistsTheRecord) {
    SetCapability(CE_DEVICE_IRDA, {1, 1, 0, 1, 1, /*Sound*/ 1, 2, 4, /*Title*/ 1, 32, /*Record*/ 5, 9});
    {
        CTestPhone phone;
        ASSERT_TRUE(phone.SyncAllPhoneInfo(true));
        EXPECT_TRUE(phone.IsSyncAllPhoneInfoDone());
        auto* info = phone.Info(CE_DEVICE_IRDA);
        EXPECT_TRUE(info->IsDeviceSupported());
        EXPECT_EQ(info->CanSet, 1);
        EXPECT_EQ(info->Lengths[2], 1);
        EXPECT_EQ(info->Sound.DispNames, (std::vector<std::string>{"Alarm 2", "Alarm 3", "Alarm 4"}));
        EXPECT_EQ(info->Title.MaxLen, 32);
        EXPECT_EQ(info->Record.NumValues(), 5);
        // The cable has no data on the simulated phone. That doesn't fail the sync; the device
        // keeps its defaults.
        EXPECT_FALSE(phone.IsDeviceSupported(CE_DEVICE_CABLE));  // no data: defaults
        EXPECT_EQ(phone.Info(CE_DEVICE_CABLE)->Title.MaxLen, 64);
    }
    CTestPhone again;  // loads the profile of this model and device
    auto* info = again.Info(CE_DEVICE_IRDA);
    EXPECT_TRUE(info->IsDeviceSupported());
    EXPECT_EQ(info->CanSet, 1);
    EXPECT_EQ(info->Lengths[3], 1);
    EXPECT_EQ(info->Sound.DispNames.size(), 3u);
    EXPECT_EQ(info->Record.MaxNo, 9);
    // The values are saved but the mark that a sync was done is not: it belongs to the object that
    // ran the sync.
    EXPECT_FALSE(again.IsSyncAllPhoneInfoDone());
}

// Saves a profile with one phone, takes the cable's data away from the engine, and syncs again
// with another. An engine without data must not wipe what an earlier sync saved, and the sync
// still counts as done.
TEST_F(Phone, Error17KeepsTheProfileValues) {
    SetCapability(CE_DEVICE_CABLE, {1, 1, 1, 1, 1});
    {
        CTestPhone phone;
        ASSERT_TRUE(phone.SyncAllPhoneInfo(true));
    }
    CSimPhoneConfig cfg(kKey);
    cfg.RemoveDevice(CE_DEVICE_CABLE);  // now the engine has no data for the cable
    ASSERT_TRUE(cfg.Save());
    CTestPhone phone;
    EXPECT_TRUE(phone.SyncAllPhoneInfo(true));
    EXPECT_EQ(phone.Info(CE_DEVICE_CABLE)->CanSet, 1);
    EXPECT_EQ(phone.Info(CE_DEVICE_CABLE)->Lengths[3], 1);
    EXPECT_TRUE(phone.IsSyncAllPhoneInfoDone());
}

// Saves a capability under one model and looks for it under another, where the defaults have to
// appear. Without the model in the key, a change of phone would carry over abilities the new one
// may lack.
TEST_F(Phone, ProfileIsKeyedByModel) {
    SetCapability(CE_DEVICE_CABLE, {1});
    {
        CTestPhone phone;
        ASSERT_TRUE(phone.SyncAllPhoneInfo(true));
    }
    // Has to come before the next phone object, which loads its profile when it is made.
    SetModel(15001);
    CTestPhone other;
    EXPECT_EQ(other.Info(CE_DEVICE_CABLE)->CanSet, 0);
    EXPECT_FALSE(other.IsDeviceSupported(CE_DEVICE_CABLE));
}

// A missing engine function fails the sync, unlike an engine that has the function but no data for
// a device.
TEST_F(Phone, MissingCapabilityEntryFailsTheSync) {
    CSimPhoneConfig cfg(kKey);
    cfg.SetMissing({"CE_CmGetPhoneInfo"});
    ASSERT_TRUE(cfg.Save());
    CTestPhone phone;
    EXPECT_FALSE(phone.SyncAllPhoneInfo(true));
    EXPECT_FALSE(phone.IsDeviceSupported(CE_DEVICE_CABLE));
    EXPECT_TRUE(phone.SyncAllPhoneInfo(false));  // not asking the engine is always fine
}

// Follows a whole successful run: the message before, the operation, the message after, and the
// engine unloaded. A second operator then reads back the file the first one wrote, which also
// shows that the phone can load the engine again after a run.
TEST_F(Phone, WriteRunsMessageBeforeOperationMessageAfter) {
    CTestPhone phone;
    CFileOperator op(CE_DEVICE_CABLE, phone, m_script);
    ASSERT_TRUE(phone.internalPutData(op));
    // One message had been shown when the operation ran, although two are recorded in the end,
    // which puts the operation between them.
    EXPECT_EQ(op.m_shownWhenRun, 1);
    const auto* info = phone.GetPhoneInfo(CE_DEVICE_CABLE);
    EXPECT_EQ(m_script.Texts(), (std::vector<std::string>{info->MsgBeforeWriting(), info->MsgAfterWriting()}));
    // The low four bits of a message box type hold the buttons. OK and Cancel are needed here so
    // that the user can still stop the run.
    EXPECT_EQ(m_script.asked()[0].type & 0xF, unsigned(MB_OKCANCEL));
    EXPECT_FALSE(phone.GetDll()->IsLoaded());  // closed and destroyed after the run

    CFileOperator reader(CE_DEVICE_CABLE, phone, m_script);
    ASSERT_TRUE(phone.internalGetData(reader));
    EXPECT_EQ(reader.m_read, op.m_data);
    EXPECT_EQ(m_script.Texts().back(), info->MsgAfterReading());
}

// The user's Cancel ends the run before the phone is touched. The count of one shows that no error
// message follows, since declining isn't a failure.
TEST_F(Phone, DeclinedMessageBeforeStopsTheRun) {
    CTestPhone phone;
    CFileOperator op(CE_DEVICE_CABLE, phone, m_script);
    m_script.Queue(IDCANCEL);
    EXPECT_FALSE(phone.internalPutData(op));
    EXPECT_EQ(op.m_shownWhenRun, -1);
    EXPECT_EQ(m_script.asked().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(CSimPhoneConfig::ModelFolder(kKey) + "/Files/tone.mid"));
}

// One step at which a run can fail. Either a function is missing or failStep returns failCode; a
// null failStep means that the missing function is the whole failure.
struct FailureCase {
    const char* name;
    std::vector<std::string> missing;
    const char* failStep;
    int failCode;
    // Differs from failCode when the engine fails without giving a code: 0 is shown as
    // CE_ERR_UNKNOWN.
    int shownCode;
    bool operationRan;
};

class PhoneFailure : public Phone, public ::testing::WithParamInterface<FailureCase> {};

// Runs the same write for each failing step. A failure to create or open keeps the operation from
// running, while a failure to close comes after it and still makes the run fail.
TEST_P(PhoneFailure, ErrorMessageCarriesTheCode) {
    const auto& c = GetParam();
    CSimPhoneConfig cfg(kKey);
    if (!c.missing.empty())
        cfg.SetMissing(c.missing);
    if (c.failStep)
        cfg.SetFailure(c.failStep, c.failCode);
    ASSERT_TRUE(cfg.Save());
    CTestPhone phone;
    CFileOperator op(CE_DEVICE_CABLE, phone, m_script);
    EXPECT_FALSE(phone.internalPutData(op));
    EXPECT_EQ(op.m_shownWhenRun >= 0, c.operationRan);
    // The message before and the error message; the one that reports success must not appear.
    ASSERT_EQ(m_script.asked().size(), 2u);
    EXPECT_EQ(m_script.Texts()[1], CPhoneBase::CommErrText(c.shownCode));
    EXPECT_NE(m_script.Texts()[1].find("(Error code: " + std::to_string(c.shownCode) + ")"), std::string::npos);
    // Whichever step failed, the engine has to be unloaded, so that the next run starts from the
    // beginning.
    EXPECT_FALSE(phone.GetDll()->IsLoaded());
}

// The flag at the end of a row tells whether the operation was reached. The last argument turns
// the name of the row into the name of the test.
INSTANTIATE_TEST_SUITE_P(
    Steps, PhoneFailure,
    ::testing::Values(FailureCase{"WriteFails", {}, "CE_FlWriteFiles", 77, 77, true},
                      FailureCase{"OpenFails", {}, "CE_Open", 23, 23, false},
                      FailureCase{"CreateFails", {}, "CE_Create", 31, 31, false},
                      FailureCase{"CloseFails", {}, "CE_Close", 9, 9, true},
                      FailureCase{"WriteMissing", {"CE_FlWriteFiles"}, nullptr, 0, CE_ERR_NO_ENTRY, true},
                      FailureCase{"OpenMissing", {"CE_Open"}, nullptr, 0, CE_ERR_NO_ENTRY, false},
                      FailureCase{"FailsWithoutCode", {}, "CE_FlWriteFiles", 0, CE_ERR_UNKNOWN, true}),
    [](const auto& info) { return std::string(info.param.name); });

// An operation may stop because the user cancelled. It still returns false, and the code
// CE_ERR_CANCELLED is what keeps the run from showing an error the user doesn't need.
TEST_F(Phone, CancelledOperationShowsNoError) {
    class CCancelling : public CCommEngOperator {
    public:
        using CCommEngOperator::CCommEngOperator;
        bool ReadFromPhone() override {
            m_nLastErr = CE_ERR_CANCELLED;
            return false;
        }
    };
    CTestPhone phone;
    CCancelling op(CE_DEVICE_CABLE, phone.GetDll(), &phone);
    EXPECT_FALSE(phone.internalGetData(op));
    EXPECT_EQ(m_script.asked().size(), 1u);  // only the message before
}

// Sends pieces to a memory card folder and reads them back with a second operator. Pieces go to a
// folder made of the data set's name and the model key, which keeps them apart from other
// programs' data and from other models on the same card.
TEST_F(Phone, StorageDeviceConvertsThroughStorage) {
    namespace fs = std::filesystem;
    CTestPhone phone;
    const std::string card = m_root + "/card";
    const std::string folder = card + "/Melody/" + phone.GetModelKey();
    ASSERT_FALSE(phone.GetModelKey().empty());
    // Another data set's folder for the same model. With the stray file on the root it shows that
    // reading back doesn't gather whatever lies on the card.
    fs::create_directories(card + "/Mail/" + phone.GetModelKey());
    std::ofstream(card + "/Mail/" + phone.GetModelKey() + "/Mail.dat") << "other program";
    std::ofstream(card + "/stray.txt") << "on the card's root";

    CFileOperator op(CE_DEVICE_MEMORY_CARD, phone, m_script);
    op.SetCardFolder(card);
    // A plain name, a name that leads out of the folder, and no name. The last two are stored
    // under generated names instead of being refused, so their content isn't lost.
    op.m_outgoing = {{"a.mld", "AAA"}, {"../escape.mld", "BBB"}, {"", "CCC"}};
    ASSERT_TRUE(phone.internalPutData(op));
    EXPECT_TRUE(fs::exists(folder + "/a.mld"));
    EXPECT_FALSE(fs::exists(m_root + "/escape.mld"));  // engine names never leave the folder
    EXPECT_FALSE(fs::exists(card + "/a.mld"));
    EXPECT_EQ(op.m_shownWhenRun, -1);                  // the phone itself was not used

    // Only this data set's and model's pieces come back; the engine gets no name or kind.
    CFileOperator in(CE_DEVICE_MEMORY_CARD, phone, m_script);
    in.SetCardFolder(card);
    ASSERT_TRUE(phone.internalGetData(in));
    // Sorted by character code, where the capital D of the generated names comes before the small
    // a.
    EXPECT_EQ(in.m_converted, (std::vector<std::string>{"BBB", "CCC", "AAA"}));  // Data001, Data002, a.mld
    EXPECT_EQ(in.m_nonZeroHead, 0);
}

// Two pieces of one name: the later would replace the earlier, so nothing is written.
TEST_F(Phone, StorageRunWithOneNameTwiceIsRefused) {
    namespace fs = std::filesystem;
    // In the last run the clash isn't visible in the input: the unnamed piece is given a generated
    // name, and that is the one the first piece already has.
    const std::vector<std::vector<std::pair<std::string, std::string>>> runs = {
        {{"Mail.dat", "out"}, {"Mail.dat", "in"}},
        {{"Mail.dat", "out"}, {"MAIL.DAT", "in"}},  // card file systems ignore case
        {{"Data002.bin", "named"}, {"", "unnamed"}},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run[1].first);
        CTestPhone phone;
        CFileOperator op(CE_DEVICE_MEMORY_CARD, phone, m_script);
        op.SetCardFolder(m_root + "/card");
        op.m_outgoing = run;
        EXPECT_FALSE(phone.internalPutData(op));
        EXPECT_EQ(op.GetLastErr(), CE_ERR_BAD_ARGUMENT);
        // Even the first piece is missing, so names are compared over the whole set before writing
        // starts.
        EXPECT_FALSE(fs::exists(op.GetStorageFolder() + "/" + run[0].first));
        ASSERT_FALSE(m_script.Texts().empty());
        EXPECT_NE(m_script.Texts().back().find("(Error code: 103)"), std::string::npos);
    }
}

// The refusal comes ahead of the usual message before a run, so the user sees one message and
// isn't asked to prepare a device for nothing.
TEST_F(Phone, EraseOverStorageDeviceIsNotSupported) {
    CTestPhone phone;
    CFileOperator op(CE_DEVICE_MEMORY_CARD, phone, m_script);
    EXPECT_FALSE(phone.internalEraseData(op));
    ASSERT_EQ(m_script.asked().size(), 1u);
    EXPECT_NE(m_script.Texts()[0].find("erasing"), std::string::npos);
}

// Bluetooth needs a chosen device. The argument decides whether a failure is shown to the user:
// false answers silently, true adds a message.
TEST_F(Phone, PrepareNeedsModelAndBluetoothDevice) {
    {
        CTestPhone phone;
        phone.SetCurDevice(CE_DEVICE_BLUETOOTH);
        EXPECT_FALSE(phone.PrepareUsingDevice(false));
        EXPECT_TRUE(m_script.asked().empty());
        EXPECT_FALSE(phone.PrepareUsingDevice(true));
        EXPECT_EQ(m_script.asked().size(), 1u);
        CCommSet set;
        set.SetBTDevInfo({"Phone", "00:11:22:33:44:55", 3});
        // Saved through a separate settings object; the phone made earlier finds it at the next
        // call, so it doesn't rely on what it knew when it was made.
        ASSERT_TRUE(set.SaveProfileSettings());
        EXPECT_TRUE(phone.PrepareUsingDevice(true));
    }
    // Model 0 stands for no phone chosen. Both preparing a device and running an operation then
    // fail, and the operator isn't called.
    SetModel(0);
    CTestPhone none;
    EXPECT_FALSE(none.IsPhoneSpecified());
    EXPECT_FALSE(none.PrepareUsingDevice(false));
    CFileOperator op(CE_DEVICE_CABLE, none, m_script);
    EXPECT_FALSE(none.internalPutData(op));
    EXPECT_EQ(op.m_shownWhenRun, -1);
}

// The numbers pick the wording: 1 for writing, 2 for reading, 3 for erasing.
TEST_F(Phone, NotSupportedKinds) {
    CTestPhone phone;
    phone.showNotSupportedMessage(1);
    phone.showNotSupportedMessage(2);
    phone.showNotSupportedMessage(3);
    auto texts = m_script.Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_NE(texts[0].find("writing"), std::string::npos);
    EXPECT_NE(texts[1].find("reading"), std::string::npos);
    EXPECT_NE(texts[2].find("erasing"), std::string::npos);
}

// Four requests give one sound. The guide number becomes part of the file name, and a missing
// file, sound switched off or no player each end the request without an error.
TEST_F(Phone, SoundGuidePlaysOnlyWhenOnAndShipped) {
    std::vector<std::string> played;
    CPhoneBase::SetSoundGuidePlayer([&](const std::string& p) { played.push_back(p); });
    std::filesystem::create_directories(m_root + "/program/Sounds");
    WriteProgramFile("Sounds/Guide4.wav", "RIFF");
    CTestPhone phone;
    CPhoneBase::EnableSound(true);
    phone.PlaySoundGuide(4);
    phone.PlaySoundGuide(8);  // not shipped
    CPhoneBase::EnableSound(false);
    phone.PlaySoundGuide(4);
    CPhoneBase::EnableSound(true);
    // The player and the switch are static and outlive this test. The player refers to the local
    // list, so it has to be taken out before the list goes away, and the sound is switched back on
    // for the tests that follow.
    CPhoneBase::SetSoundGuidePlayer(nullptr);
    phone.PlaySoundGuide(4);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(std::filesystem::path(played[0]).filename(), "Guide4.wav");
}

// Drives the opener by hand without an operation. The order matters: create loads the engine, open
// needs it loaded, and after CloseAndDestroy an open fails with CE_ERR_NOT_OPEN until the engine
// is created again.
TEST_F(Phone, OpenerWithoutOperation) {
    CTestPhone phone;
    CCommEngOpener opener(CE_DEVICE_CABLE, phone.GetDll(), &phone);
    ASSERT_TRUE(opener.CreateOnly());
    ASSERT_TRUE(opener.OpenOnly());
    EXPECT_TRUE(opener.Restart());
    EXPECT_TRUE(opener.CloseAndDestroy());
    EXPECT_FALSE(phone.GetDll()->IsLoaded());
    EXPECT_FALSE(opener.OpenOnly());  // destroyed: nothing to open
    EXPECT_EQ(opener.GetLastErr(), CE_ERR_NOT_OPEN);
}

// Calls the storage callback directly, as an engine would, first with a valid record and then with
// malformed ones.
TEST_F(Phone, PutToStorageProcCopiesAndRejectsMalformedRecords) {
    CTestPhone phone;
    CCommEngOperator op(CE_DEVICE_MEMORY_CARD, phone.GetDll(), &phone);
    std::vector<uint8_t> bytes = {1, 2, 3};
    CE_PhoneFormatData d{};
    d.pData = bytes.data();
    d.nCount = 3;
    // Fills the whole name field without a zero at the end. The name has to stop at the size of
    // the field, as reading on to a terminator would run into the fields behind it.
    std::memset(d.szName, 'n', sizeof d.szName);  // not terminated: cut at the field
    ASSERT_EQ(CCommEngOperator::putToStorageProc(&d, &op), 1);
    // Changes the source after the call, so the comparison holds only if the bytes were copied.
    bytes[0] = 9;  // the engine reuses its memory after the callback
    ASSERT_EQ(op.GetPhoneData().size(), 1u);
    EXPECT_EQ(op.GetPhoneData()[0].bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(op.GetPhoneData()[0].name.size(), sizeof d.szName);

    CE_PhoneFormatData negative{};
    negative.nCount = -1;
    negative.pData = bytes.data();
    CE_PhoneFormatData nullData{};
    nullData.nCount = 4;
    // The size is refused before the data is read: the buffer behind it holds three bytes, and
    // copying the claimed amount would run far past its end.
    CE_PhoneFormatData huge{};
    huge.nCount = CCommEngOperator::kMaxPhoneData + 1;
    huge.pData = bytes.data();
    const CE_PhoneFormatData* bads[] = {&negative, &nullData, &huge, nullptr};
    for (const CE_PhoneFormatData* bad : bads)
        EXPECT_EQ(CCommEngOperator::putToStorageProc(bad, &op), 0);
    // Refused records leave the piece accepted earlier in place.
    EXPECT_EQ(op.GetPhoneData().size(), 1u);
    EXPECT_EQ(op.GetLastErr(), CE_ERR_BAD_ARGUMENT);
}

} // namespace
