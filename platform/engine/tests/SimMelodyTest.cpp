// Melodies on the simulated phone through the raw C interface, and the samples shipped in the
// program folder (capability files, mail boxes).
#include "engine/CommEngineMail.h"
#include "engine/CommEngineMelody.h"
#include "engine/EngineModule.h"
#include "engine/RecordView.h"
#include "engine/SimMailBox.h"
#include "engine/SimMelodyStore.h"
#include "engine/SimPhoneConfig.h"

#include "core/Exceptions.h"
#include "core/File.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Gives each test a fresh folder that holds both the program folder and the phones' data, and
// loads the engine through the normal path lookup. The fixture shares its name with the stored
// melody type, which the tests therefore write as ::SimMelody.
class SimMelody : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array,
        // not a pointer to a literal.
        char tmpl[] = "/tmp/vxsimmelXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_root = tmpl;
        // Both variables are set before the module path is looked up and before an engine exists,
        // so that no test works on the user's real folders.
        setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
        setenv("VX_PROGRAM_DIR", (m_root + "/program").c_str(), 1);
        fs::create_directories(m_root + "/program");
        // The engines folder stands beside the test program; the link makes it appear in the
        // temporary program folder, where ModulePathForModel looks.
        fs::create_directory_symlink(fs::read_symlink("/proc/self/exe").parent_path() / "engines",
                                     m_root + "/program/engines");
        ASSERT_TRUE(m_module.Load(vxengine::ModulePathForModel("Any_Model"))) << m_module.Error();
        Bind(m_create, "CE_Create");
        Bind(m_destroy, "CE_Destroy");
        Bind(m_open, "CE_Open");
        Bind(m_lastError, "CE_GetLastError");
        Bind(m_set, "CE_CmSetMelody");
        Bind(m_get, "CE_CmGetMelody");
        Bind(m_erase, "CE_CmEraseAllMelodies");
        Bind(m_info, "CE_CmGetPhoneInfo");
    }
    // Handles are destroyed while the library is still loaded: m_module unloads it in its own
    // destructor, which runs after this method.
    void TearDown() override {
        for (CE_HANDLE h : m_handles)
            m_destroy(h);
        unsetenv("VX_PROGRAM_DIR");
        // remove_all deletes the engines link itself and does not follow it, so the real libraries
        // stay.
        fs::remove_all(m_root);
    }
    // The function type is deduced from the slot, and nothing compares it with the library, so the
    // slot must be declared with the entry point's true signature.
    template <class F>
    void Bind(F& slot, const char* name) {
        slot = reinterpret_cast<F>(m_module.Symbol(name));
        ASSERT_NE(slot, nullptr) << name;
    }
    // A created engine for the model, opened over the cable unless told otherwise.
    CE_HANDLE Engine(const char* key, bool open = true) {
        CE_CommEnginePhone p{};
        p.nSize = sizeof p;
        p.nToolId = 7;
        std::strcpy(p.szModelKey, key);
        int32_t err = 0;
        CE_HANDLE h = m_create(&p, &err);
        // EXPECT instead of ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a handle.
        EXPECT_NE(h, nullptr);
        if (!h)
            return nullptr;
        // Noted before opening, so that TearDown also destroys a handle whose opening failed.
        m_handles.push_back(h);
        if (open) {
            CE_CommEngineEnv env{};
            env.nSize = sizeof env;
            EXPECT_EQ(m_open(h, &env), 1);
        }
        return h;
    }
    // The record points into data instead of copying it, so the vector must outlive the record and
    // must not be resized meanwhile. Title and artist have to fit their fields with the
    // terminating zero.
    static MelodyRecord Record(int format, const char* title, const char* artist, std::vector<uint8_t>& data) {
        MelodyRecord r{};
        r.nFormat = format;
        std::strcpy(r.szTitle, title);
        std::strcpy(r.szArtist, artist);
        r.nDataSize = static_cast<int32_t>(data.size());
        r.pData = data.data();
        return r;
    }

    std::string m_root;
    vxengine::CEngineModule m_module;
    std::vector<CE_HANDLE> m_handles;
    CE_Create_t m_create = nullptr;
    CE_Destroy_t m_destroy = nullptr;
    CE_Open_t m_open = nullptr;
    CE_GetLastError_t m_lastError = nullptr;
    CE_CmSetMelody_t m_set = nullptr;
    CE_CmGetMelody_t m_get = nullptr;
    CE_CmEraseAllMelodies_t m_erase = nullptr;
    CE_GetPhoneInfo_t m_info = nullptr;
};

TEST_F(SimMelody, KeepsEveryMelodyPerModelAndGivesTheLatest) {
    CE_HANDLE a = Engine("Model_A");
    CE_HANDLE b = Engine("Model_B");
    // The second melody holds zero and high bytes, which would be lost if the data were handled as
    // text.
    std::vector<uint8_t> first{1, 2, 3}, second{0, 0xFF, 0x80, 0x00}, other{9};
    auto r1 = Record(6, "one", "x", first);
    auto r2 = Record(1010, " \x83\x65st ", "Art", second);  // texts pass through unchanged
    auto r3 = Record(2021, "other", "", other);
    ASSERT_EQ(m_set(a, &r1), 1);
    ASSERT_EQ(m_set(a, &r2), 1);
    ASSERT_EQ(m_set(b, &r3), 1);

    MelodyRecord got;
    // Filled with 0xAB so that the zeros expected in nReserved and at the end of the record can
    // only come from the call.
    std::memset(&got, 0xAB, sizeof got);
    ASSERT_EQ(m_get(a, &got), 1);
    EXPECT_EQ(got.nReserved, 0);
    EXPECT_EQ(got.nFormat, 1010);
    EXPECT_STREQ(got.szTitle, " \x83\x65st ");
    EXPECT_STREQ(got.szArtist, "Art");
    // ASSERT, because the next line reads four bytes through pData.
    ASSERT_EQ(got.nDataSize, 4);
    EXPECT_EQ(std::vector<uint8_t>(got.pData, got.pData + 4), second);
    EXPECT_EQ(got.zero[259], 0);

    std::vector<::SimMelody> stored;
    // Reads the file past the engine: m_get gives just the latest melody, while the file must
    // still hold both in the order they were set.
    ASSERT_TRUE(LoadSimMelodies(SimMelodyListPath("Model_A"), stored));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].data, first);

    ASSERT_EQ(m_get(b, &got), 1);
    EXPECT_EQ(got.nFormat, 2021);
}

TEST_F(SimMelody, EraseEmptiesOnlyThatModel) {
    CE_HANDLE a = Engine("Model_A");
    CE_HANDLE b = Engine("Model_B");
    std::vector<uint8_t> data{7};
    auto r = Record(6, "t", "a", data);
    ASSERT_EQ(m_set(a, &r), 1);
    ASSERT_EQ(m_set(b, &r), 1);
    ASSERT_EQ(m_erase(a), 1);
    MelodyRecord got{};
    // An empty phone answers 0 with CE_ERR_NOT_FOUND, which tells it apart from a list that cannot
    // be read.
    EXPECT_EQ(m_get(a, &got), 0);
    EXPECT_EQ(m_lastError(a), CE_ERR_NOT_FOUND);
    EXPECT_EQ(m_get(b, &got), 1);
}

TEST_F(SimMelody, EmptyMelodyHasNoDataPointer) {
    CE_HANDLE a = Engine("Model_A");
    std::vector<uint8_t> none;
    auto r = Record(6, "t", "a", none);
    // Set by hand, since data() of an empty vector need not be null. Null is accepted here because
    // the size is zero; the NullDataWithSize case covers the refusal.
    r.pData = nullptr;
    ASSERT_EQ(m_set(a, &r), 1);
    MelodyRecord got{};
    ASSERT_EQ(m_get(a, &got), 1);
    EXPECT_EQ(got.nDataSize, 0);
    const uint8_t* data = got.pData;  // a copy: the record is packed, a reference to the field misaligned
    EXPECT_EQ(data, nullptr);
}

struct BadRecordCase {
    const char* name;
    int32_t size;
    bool nullData;
};

// WithParamInterface adds the parameter to the existing fixture, which is a plain Test and has
// none of its own.
class SimMelodyBadRecord : public SimMelody, public ::testing::WithParamInterface<BadRecordCase> {};

TEST_P(SimMelodyBadRecord, IsRefusedAndNothingIsStored) {
    CE_HANDLE a = Engine("Model_A");
    std::vector<uint8_t> data(16);
    auto r = Record(6, "t", "a", data);
    // Changed after the record is built, so the buffer keeps its 16 bytes whatever the record
    // claims. The engine has to refuse by the size alone, before it reads any data.
    r.nDataSize = GetParam().size;
    if (GetParam().nullData)
        r.pData = nullptr;
    EXPECT_EQ(m_set(a, &r), 0);
    EXPECT_EQ(m_lastError(a), CE_ERR_BAD_ARGUMENT);
    std::vector<::SimMelody> stored;
    // Loading succeeds although no file was written, as a missing file counts as an empty list.
    ASSERT_TRUE(LoadSimMelodies(SimMelodyListPath("Model_A"), stored));
    EXPECT_TRUE(stored.empty());
}

// 16 << 20 is 16777216 bytes, so the last case is one byte above sixteen MiB. The lambda puts each
// case's name into the test name.
INSTANTIATE_TEST_SUITE_P(Records, SimMelodyBadRecord,
                         ::testing::Values(BadRecordCase{"NullDataWithSize", 4, true},
                                           BadRecordCase{"NegativeSize", -1, false},
                                           BadRecordCase{"AboveSixteenMiB", (16 << 20) + 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimMelody, NullRecordAndClosedPhoneFail) {
    CE_HANDLE closed = Engine("Model_A", false);
    std::vector<uint8_t> data{1};
    // A valid record, so the failure on the closed phone can only come from its state.
    auto r = Record(6, "t", "a", data);
    EXPECT_EQ(m_set(closed, &r), 0);
    EXPECT_EQ(m_lastError(closed), CE_ERR_NOT_OPEN);
    EXPECT_EQ(m_erase(closed), 0);
    EXPECT_EQ(m_lastError(closed), CE_ERR_NOT_OPEN);
    CE_HANDLE open = Engine("Model_B");
    EXPECT_EQ(m_set(open, nullptr), 0);
    EXPECT_EQ(m_lastError(open), CE_ERR_BAD_ARGUMENT);
    EXPECT_EQ(m_get(open, nullptr), 0);
    EXPECT_EQ(m_lastError(open), CE_ERR_BAD_ARGUMENT);
}

TEST_F(SimMelody, FaultSwitchFailsTheNamedStep) {
    CSimPhoneConfig cfg("Model_A");
    cfg.SetFailure("CE_CmSetMelody", 61);
    // Saved before the engine is created, so the fault is in place whenever the engine reads its
    // settings.
    ASSERT_TRUE(cfg.Save());
    CE_HANDLE a = Engine("Model_A");
    std::vector<uint8_t> data{1};
    auto r = Record(6, "t", "a", data);
    EXPECT_EQ(m_set(a, &r), 0);
    // The configured code comes back unchanged as the last error. Erasing is not named in the
    // faults and still works.
    EXPECT_EQ(m_lastError(a), 61);
    EXPECT_EQ(m_erase(a), 1);
}

TEST_F(SimMelody, DamagedListFailsWithIoError) {
    CE_HANDLE a = Engine("Model_A");
    const std::string path = SimMelodyListPath("Model_A");
    // No melody has been saved yet, so the folder does not exist and the stream could not create
    // the file.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << "VxSimMelodies but not really";
    MelodyRecord got{};
    EXPECT_EQ(m_get(a, &got), 0);
    // The file exists but does not parse, so this must not look like a phone without melodies,
    // which gives CE_ERR_NOT_FOUND.
    EXPECT_EQ(m_lastError(a), CE_ERR_IO);
}

TEST(SimMelodyList, TruncatedListsThrow) {
    // The first melody stays at its defaults, which puts empty texts and empty data through the
    // round trip as well.
    std::vector<::SimMelody> list(2);
    list[1].data.assign(100, 0x55);
    list[1].title = "t";
    const auto bytes = SimMelodyListBytes(list);
    EXPECT_EQ(ParseSimMelodyList(bytes.data(), bytes.size()), list);
    // The cuts leave nothing, end inside the 13-character signature, and drop the last data byte
    // of the second melody.
    for (size_t cut : {size_t(0), size_t(5), bytes.size() - 1})
        EXPECT_THROW(ParseSimMelodyList(bytes.data(), cut), CArchiveException) << cut;
}

struct FormatCapture {
    int calls = 0;
    int32_t format = 0;
};

// Passed to m_info as its callback, with the capture as user pointer. If the record is too short
// for the field, format keeps its earlier value, since a failed ReadInt32 leaves its destination
// alone.
void CaptureFormat(const CE_PhoneInfoBase* info, void* user) {
    auto* c = static_cast<FormatCapture*>(user);
    ++c->calls;
    CEngineRecordView::OfPhoneInfo(info).ReadInt32(CE_CM_MELODY_FORMAT, c->format);
}

TEST_F(SimMelody, ShippedSampleAnswersUntilTheModelHasItsOwnFile) {
    fs::create_directories(m_root + "/program/SimPhone");
    // The line has the form that SetCapability writes: data set, offset, value. The 84 must equal
    // CE_CM_MELODY_FORMAT, or the callback would not see the 1030.
    std::ofstream(m_root + "/program/SimPhone/Model_S.ini") << "[Device0]\nCm.84=1030\n";
    CE_HANDLE h = Engine("Model_S", false);
    FormatCapture c;
    ASSERT_EQ(m_info(h, CE_DEVICE_CABLE, CaptureFormat, &c), 1);
    EXPECT_EQ(c.format, 1030);

    CSimPhoneConfig own("Model_S");
    own.SetCapability(CE_DEVICE_CABLE, "Cm", CE_CM_MELODY_FORMAT, {6});
    ASSERT_TRUE(own.Save());
    // A new engine after the save, so the result does not depend on when an engine reads its
    // settings. Like the first it stays closed, as phone information is answered without opening.
    CE_HANDLE h2 = Engine("Model_S", false);
    ASSERT_EQ(m_info(h2, CE_DEVICE_CABLE, CaptureFormat, &c), 1);
    EXPECT_EQ(c.format, 6);
}

// The text is copied into a std::string, so the record need not outlive the callback; pszSubject
// must not be null.
void CaptureSubject(const MailPhoneRecord* r, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(r->pszSubject);
}

// A model's sample boxes answer reads until its first write or erase, which go to the model's
// own box (a write keeps the sample's mails); the sample itself never changes.
TEST_F(SimMelody, ShippedSampleBoxesStandInUntilTheFirstWrite) {
    using GetBox = int32_t (*)(CE_HANDLE, CE_MlRecordProc, CE_MlProgressProc, void*);
    using SetBox = int32_t (*)(CE_HANDLE, uint8_t, int32_t, MailPhoneRecord*, const char*, int32_t);
    using EraseBox = int32_t (*)(CE_HANDLE);
    GetBox getIn = nullptr, getOut = nullptr;
    SetBox setIn = nullptr;
    EraseBox eraseIn = nullptr;
    Bind(getIn, "CE_MlGetInBox");
    Bind(getOut, "CE_MlGetOutBox");
    Bind(setIn, "CE_MlSetInBox");
    Bind(eraseIn, "CE_MlEraseInBox");
    // Has to match what SimSamplePath builds under the program folder. SaveSimMailBox creates the
    // missing folders itself.
    const std::string sample = m_root + "/program/SimPhone/Model_M/Mail/";
    SimMail a, b, sent;
    a.subject = "sample a";
    b.subject = "\x82\xa0 sample b";
    sent.subject = "sent";
    ASSERT_TRUE(SaveSimMailBox(sample + "InBox.dat", {a, b}));
    ASSERT_TRUE(SaveSimMailBox(sample + "OutBox.dat", {sent}));
    // Kept to show at the end, byte for byte, that neither the write nor the erase touched the
    // sample.
    const std::vector<uint8_t> sampleIn = ReadWholeFile(sample + "InBox.dat");
    CE_HANDLE h = Engine("Model_M");
    auto subjects = [h](GetBox get) {
        std::vector<std::string> out;
        EXPECT_EQ(get(h, CaptureSubject, nullptr, &out), 1);
        return out;
    };
    using Subjects = std::vector<std::string>;
    EXPECT_EQ(subjects(getIn), (Subjects{"sample a", "\x82\xa0 sample b"}));
    EXPECT_FALSE(fs::exists(SimMailBoxPath("Model_M", true))) << "a read writes nothing";

    MailPhoneRecord added{};
    added.pszSubject = "added";
    ASSERT_EQ(setIn(h, 0, 1, &added, nullptr, 0), 1);
    EXPECT_EQ(subjects(getIn), (Subjects{"sample a", "\x82\xa0 sample b", "added"}));
    // Erasing must leave an own file behind: without one, SimOwnOrSample would choose the sample
    // again and its mails would reappear.
    ASSERT_EQ(eraseIn(h), 1);
    EXPECT_EQ(subjects(getIn), Subjects{}) << "the erased own box, not the sample";
    // The choice between own file and sample is made per box, so the outbox still comes from its
    // sample.
    EXPECT_EQ(subjects(getOut), Subjects{"sent"});
    EXPECT_EQ(ReadWholeFile(sample + "InBox.dat"), sampleIn);
}

} // namespace
