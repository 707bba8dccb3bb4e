// The simulated phone through the raw C interface, loaded like any engine.
#include "engine/CommEngine.h"
#include "engine/EngineModule.h"
#include "engine/RecordView.h"
#include "engine/SimPhoneConfig.h"

#include "core/FileUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh temporary folder and its own loaded module. m_handle stays null until
// Create() runs, so a test can also work without a phone.
class SimPhone : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vxsimXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_root = tmpl;
        // Set before the module loads and before a test saves a configuration, so that whatever
        // looks up XDG_DATA_HOME lands under m_root, which TearDown removes.
        setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
        ASSERT_TRUE(m_module.Load(vxengine::ModulePathForModel(kKey))) << m_module.Error();
        Bind(m_create, "CE_Create");
        Bind(m_destroy, "CE_Destroy");
        Bind(m_open, "CE_Open");
        Bind(m_close, "CE_Close");
        Bind(m_restart, "CE_Restart");
        Bind(m_lastError, "CE_GetLastError");
        Bind(m_hasEntry, "CE_HasEntry");
    }
    void TearDown() override {
        // Null when the test never created a phone or SetUp failed, since TearDown runs in both
        // cases. m_destroy points into the module, so this must happen while m_module is still
        // alive.
        if (m_handle)
            m_destroy(m_handle);
        fs::remove_all(m_root);
    }

    // F is deduced from the slot, so the symbol is cast to the type of the member it fills. The
    // assertion leaves only Bind, and SetUp goes on to the next name, but a fatal failure there
    // still keeps the test body from running.
    template <class F>
    void Bind(F& slot, const char* name) {
        slot = reinterpret_cast<F>(m_module.Symbol(name));
        ASSERT_NE(slot, nullptr) << name;
    }

    // Id 14010 and tool 7 are not arbitrary to the tests: the capability test expects them back at
    // offsets 8 and 12 of the record.
    CE_CommEnginePhone Phone() const {
        CE_CommEnginePhone p{};
        p.nSize = sizeof p;
        p.nPhoneId = 14010;
        p.nToolId = 7;
        std::strcpy(p.szModelKey, kKey);
        return p;
    }
    void Create() {
        auto p = Phone();
        // Starts at -1 so that the 0 expected below must have been written by CE_Create.
        int32_t err = -1;
        m_handle = m_create(&p, &err);
        ASSERT_NE(m_handle, nullptr);
        EXPECT_EQ(err, 0);
    }
    // Returns the result instead of asserting it, because some tests expect the open to fail.
    bool Open(int device = CE_DEVICE_CABLE) {
        CE_CommEngineEnv env{};
        env.nSize = sizeof env;
        env.nDeviceType = device;
        return m_open(m_handle, &env) != 0;
    }

    static constexpr const char* kKey = "Motorola_V60";
    std::string m_root;
    vxengine::CEngineModule m_module;
    CE_HANDLE m_handle = nullptr;
    CE_Create_t m_create = nullptr;
    CE_Destroy_t m_destroy = nullptr;
    CE_Open_t m_open = nullptr;
    CE_Close_t m_close = nullptr;
    CE_Restart_t m_restart = nullptr;
    CE_GetLastError_t m_lastError = nullptr;
    CE_HasEntry_t m_hasEntry = nullptr;
};

struct Captured {
    int calls = 0;
    std::vector<uint8_t> bytes;
};

// Copies the record, since the tests look at it after the engine call has returned. The count lets
// them tell one callback from none.
void Capture(const CE_PhoneInfoBase* info, void* user) {
    auto* c = static_cast<Captured*>(user);
    ++c->calls;
    auto view = CEngineRecordView::OfPhoneInfo(info);
    c->bytes.resize(view.Size());
    view.ReadBytes(0, c->bytes.data(), view.Size());
}

// Offsets are in bytes, so neighbouring int32 fields lie 4 apart.
int32_t At(const std::vector<uint8_t>& b, size_t off) {
    int32_t v = 0;
    CEngineRecordView(b.data(), b.size()).ReadInt32(off, v);
    return v;
}

TEST_F(SimPhone, ModelsWithoutOwnModuleGetTheSimulatedOne) {
    EXPECT_EQ(fs::path(vxengine::ModulePathForModel("Any_Model")).filename(), "libvxcesim.so");
    // A key that would climb out of the folder, or an empty one, gives an empty path and not the
    // simulated module.
    EXPECT_EQ(vxengine::ModulePathForModel("../evil"), "");
    EXPECT_EQ(vxengine::ModulePathForModel(""), "");
}

TEST_F(SimPhone, CapabilityComesFromTheDeviceSection) {
    CSimPhoneConfig cfg(kKey);
    // The values fill consecutive int32 fields from offset 36: 1 at 36, 0 at 40 and 1 at 44.
    // Offset 48 is not set and must read 0.
    cfg.SetCapability(CE_DEVICE_IRDA, "Cm", 36, {1, 0, 1});
    cfg.SetCapability(CE_DEVICE_IRDA, "Cm", 16, {2});
    cfg.SetCapabilityText(CE_DEVICE_IRDA, "Cm", 60, " Hi");
    cfg.SetCapabilitySize(CE_DEVICE_IRDA, "Cm", 100);
    cfg.SetCapability(CE_DEVICE_IRDA, "Ml", 40, {9});  // another data set, not in the answer
    ASSERT_TRUE(cfg.Save());
    Create();
    auto get = reinterpret_cast<CE_GetPhoneInfo_t>(m_module.Symbol("CE_CmGetPhoneInfo"));
    ASSERT_NE(get, nullptr);
    Captured c;
    ASSERT_EQ(get(m_handle, CE_DEVICE_IRDA, Capture, &c), 1);
    ASSERT_EQ(c.calls, 1);
    ASSERT_EQ(c.bytes.size(), 100u);
    // Device, phone id and tool id are not in the saved configuration; they must match the call
    // and the phone given to CE_Create.
    EXPECT_EQ(At(c.bytes, 4), CE_DEVICE_IRDA);
    EXPECT_EQ(At(c.bytes, 8), 14010);
    EXPECT_EQ(At(c.bytes, 12), 7);
    EXPECT_EQ(At(c.bytes, 16), 2);
    EXPECT_EQ(At(c.bytes, 36), 1);
    EXPECT_EQ(At(c.bytes, 40), 0);
    EXPECT_EQ(At(c.bytes, 44), 1);
    EXPECT_EQ(At(c.bytes, 48), 0);
    // The explicit length of 4 keeps the closing zero byte in the comparison.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.bytes.data()) + 60, 4), std::string(" Hi\0", 4));
}

// Covers two gaps: a data set stored for another device (Sd is there for cable, asked for
// Bluetooth), and a device that has only another data set (cable has Sd, asked for Cm). Both share
// one Captured, so the final count covers both calls.
TEST_F(SimPhone, NoDataForTheDeviceIsError17WithoutCallback) {
    CSimPhoneConfig cfg(kKey);
    cfg.SetCapability(CE_DEVICE_CABLE, "Sd", 36, {1});
    ASSERT_TRUE(cfg.Save());
    Create();
    auto get = reinterpret_cast<CE_GetPhoneInfo_t>(m_module.Symbol("CE_SdGetPhoneInfo"));
    Captured c;
    EXPECT_EQ(get(m_handle, CE_DEVICE_BLUETOOTH, Capture, &c), 0);
    EXPECT_EQ(m_lastError(m_handle), CE_ERR_NO_PHONE_INFO);
    auto getCm = reinterpret_cast<CE_GetPhoneInfo_t>(m_module.Symbol("CE_CmGetPhoneInfo"));
    EXPECT_EQ(getCm(m_handle, CE_DEVICE_CABLE, Capture, &c), 0);
    EXPECT_EQ(m_lastError(m_handle), CE_ERR_NO_PHONE_INFO);
    EXPECT_EQ(c.calls, 0);
}

struct FaultCase {
    const char* step;
    int code;
};

class SimPhoneFault : public SimPhone, public ::testing::WithParamInterface<FaultCase> {};

// CE_Open is the failing step itself in some cases; in the others it must succeed first, because a
// restart needs an open phone. The last error is read once, right after the step that failed.
TEST_P(SimPhoneFault, NamedStepFailsWithItsCode) {
    const auto& f = GetParam();
    CSimPhoneConfig cfg(kKey);
    cfg.SetFailure(f.step, f.code);
    ASSERT_TRUE(cfg.Save());
    Create();
    const std::string step = f.step;
    bool ok = Open();
    if (step == "CE_Open") {
        EXPECT_FALSE(ok);
    } else {
        ASSERT_TRUE(ok);
        if (step == "CE_Restart") {
            EXPECT_EQ(m_restart(m_handle), 0);
        } else if (step == "CE_Close") {
            EXPECT_EQ(m_close(m_handle, nullptr), 0);
        }
    }
    EXPECT_EQ(m_lastError(m_handle), f.code);
}

// The last case fails with code 0: the call still reports failure while the last error reads 0, so
// success has to be judged by the return value.
INSTANTIATE_TEST_SUITE_P(Steps, SimPhoneFault,
                         ::testing::Values(FaultCase{"CE_Open", 23}, FaultCase{"CE_Restart", 42},
                                           FaultCase{"CE_Close", 7}, FaultCase{"CE_Open", 0}));

TEST_F(SimPhone, CreateCanFailToo) {
    CSimPhoneConfig cfg(kKey);
    cfg.SetFailure("CE_Create", 31);
    ASSERT_TRUE(cfg.Save());
    auto p = Phone();
    int32_t err = 0;
    // No handle exists to ask for the last error, so the code arrives through the out parameter.
    // It starts at 0, so 31 must have been written by the call.
    EXPECT_EQ(m_create(&p, &err), nullptr);
    EXPECT_EQ(err, 31);
}

TEST_F(SimPhone, MissingListWithdrawsNamesForThatModelOnly) {
    CSimPhoneConfig cfg(kKey);
    cfg.SetMissing({"CE_Restart", "CE_CmGetPhoneInfo"});
    ASSERT_TRUE(cfg.Save());
    auto p = Phone();
    EXPECT_EQ(m_hasEntry(&p, "CE_Restart"), 0);
    EXPECT_EQ(m_hasEntry(&p, "CE_CmGetPhoneInfo"), 0);
    EXPECT_EQ(m_hasEntry(&p, "CE_Open"), 1);
    // Only the key changes; the same module then offers the name again, which shows that the list
    // belongs to one model.
    std::strcpy(p.szModelKey, "Other_Model");
    EXPECT_EQ(m_hasEntry(&p, "CE_Restart"), 1);
}

// The address of a local int stands for a handle that CE_Create never gave out.
TEST_F(SimPhone, StaleOrForeignHandlesAreRefused) {
    int dummy = 0;
    EXPECT_EQ(m_restart(&dummy), 0);
    EXPECT_EQ(m_lastError(&dummy), CE_ERR_BAD_ARGUMENT);
    m_destroy(&dummy);  // ignored
}

TEST_F(SimPhone, RestartNeedsAnOpenPhone) {
    Create();
    EXPECT_EQ(m_restart(m_handle), 0);
    EXPECT_EQ(m_lastError(m_handle), CE_ERR_NOT_OPEN);
    ASSERT_TRUE(Open(CE_DEVICE_BLUETOOTH));
    EXPECT_EQ(m_restart(m_handle), 1);
    // A successful call clears the CE_ERR_NOT_OPEN left by the first restart.
    EXPECT_EQ(m_lastError(m_handle), 0);
    EXPECT_FALSE(Open(7));
    EXPECT_EQ(m_lastError(m_handle), CE_ERR_DEVICE);
}

// Named files: written, listed and read back.
struct FileSource {
    std::map<std::string, std::string> data;
};

// Sets the length even when there is no buffer, so the engine can ask for the size first and for
// the bytes in a second call. A name not in the map makes at() throw.
void Fill(CE_PhoneFile* f, void* user) {
    auto& src = static_cast<FileSource*>(user)->data.at(f->szName);
    f->nDataLen = static_cast<int32_t>(src.size());
    if (f->pData)
        std::memcpy(f->pData, src.data(), src.size());
}

void CollectName(const char* name, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(name);
}

// Builds the string from pointer and length, so zero bytes inside a file survive.
void CollectData(const CE_PhoneFile* f, void* user) {
    (*static_cast<std::map<std::string, std::string>*>(user))[f->szName] =
        std::string(reinterpret_cast<const char*>(f->pData), static_cast<size_t>(f->nDataLen));
}

TEST_F(SimPhone, FilesRoundTrip) {
    Create();
    ASSERT_TRUE(Open());
    auto write = reinterpret_cast<CE_WriteFiles_t>(m_module.Symbol("CE_FlWriteFiles"));
    auto list = reinterpret_cast<CE_GetFileList_t>(m_module.Symbol("CE_FlGetFileList"));
    auto read = reinterpret_cast<CE_ReadFiles_t>(m_module.Symbol("CE_FlReadFiles"));
    // The length of 6 keeps the zero byte inside the first file; without it the string would end
    // after "PNG".
    FileSource src{{{"b.png", std::string("\x89PNG\0x", 6)}, {"a.txt", "hello"}}};
    const char* names[] = {"b.png", "a.txt"};
    ASSERT_EQ(write(m_handle, 2, names, Fill, &src), 1);
    std::vector<std::string> listed;
    ASSERT_EQ(list(m_handle, CollectName, &listed), 1);
    // Written as b, a but expected as a, b: the list comes back sorted by name.
    EXPECT_EQ(listed, (std::vector<std::string>{"a.txt", "b.png"}));
    std::map<std::string, std::string> got;
    ASSERT_EQ(read(m_handle, 2, names, CollectData, &got), 1);
    EXPECT_EQ(got, src.data);

    const char* missing[] = {"none.bin"};
    EXPECT_EQ(read(m_handle, 1, missing, CollectData, &got), 0);
    EXPECT_EQ(m_lastError(m_handle), CE_ERR_NOT_FOUND);
}

TEST_F(SimPhone, FileNamesNeverLeaveTheStore) {
    Create();
    ASSERT_TRUE(Open());
    auto write = reinterpret_cast<CE_WriteFiles_t>(m_module.Symbol("CE_FlWriteFiles"));
    FileSource src{{{"../escape", "x"}}};
    const char* names[] = {"../escape"};
    EXPECT_EQ(write(m_handle, 1, names, Fill, &src), 0);
    EXPECT_EQ(m_lastError(m_handle), CE_ERR_BAD_ARGUMENT);
    // Besides the refused call, no file of that name may have appeared in the model's folder.
    EXPECT_FALSE(fs::exists(CSimPhoneConfig::ModelFolder(kKey) + "/escape"));
}

} // namespace
