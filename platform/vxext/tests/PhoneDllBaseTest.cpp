// Binding to an engine module: loading, entry points by name, error precedence.
#include "PhoneTestSupport.h"

#include <cstring>

namespace {

class PhoneDll : public PhoneFolders {
protected:
    // Creation request for the model that the fixture has stored. Passing another key changes the
    // module name asked for while the phone id stays the same.
    CE_CommEnginePhone Phone(const char* key = kKey) const {
        CE_CommEnginePhone p{};
        p.nSize = sizeof p;
        p.nPhoneId = kModel;
        p.nToolId = 7;
        // The copy stops one byte short of the array, and p was zeroed above, so even a key that
        // is too long ends in a null.
        std::strncpy(p.szModelKey, key, sizeof p.szModelKey - 1);
        return p;
    }
    bool Open(CPhoneDllBase& dll) {
        CE_CommEngineEnv env{};
        env.nSize = sizeof env;
        return dll.Open(&env) != 0;
    }
};

TEST_F(PhoneDll, BindsEveryNameTheModuleOffers) {
    CTestPhoneDll dll;
    auto p = Phone();
    ASSERT_EQ(dll.Create(&p), 1);
    EXPECT_TRUE(dll.IsLoaded());
    EXPECT_NE(dll.GetHandle(), nullptr);
    EXPECT_NE(dll.m_pfnGetPhoneInfo, nullptr);
    EXPECT_TRUE(Open(dll));
    EXPECT_EQ(dll.Restart(), 1);
    EXPECT_EQ(dll.GetStoredErr(), 0);
}

TEST_F(PhoneDll, WithdrawnEntryStaysNullAndFailsWithNoEntry) {
    CSimPhoneConfig cfg(kKey);
    // Must be saved before Create, because the entry points are looked up during Create. A
    // withdrawn optional entry leaves its pointer null and the load still succeeds.
    cfg.SetMissing({"CE_CmGetPhoneInfo", "CE_Restart"});
    ASSERT_TRUE(cfg.Save());
    CTestPhoneDll dll;
    auto p = Phone();
    ASSERT_EQ(dll.Create(&p), 1);
    EXPECT_EQ(dll.m_pfnGetPhoneInfo, nullptr);
    ASSERT_TRUE(Open(dll));
    EXPECT_EQ(dll.Restart(), 0);
    EXPECT_EQ(dll.GetStoredErr(), CE_ERR_NO_ENTRY);  // the engine itself reports 0
}

TEST_F(PhoneDll, MissingEntryFailsWithTheEnginesLastError) {
    CSimPhoneConfig cfg(kKey);
    cfg.SetMissing({"CE_CmGetPhoneInfo"});
    // Gives the engine a last error of its own, so the test can tell which code wins when an entry
    // is also missing.
    cfg.SetFailure("CE_FlGetFileList", 42);
    ASSERT_TRUE(cfg.Save());
    CTestPhoneDll dll;
    auto p = Phone();
    ASSERT_EQ(dll.Create(&p), 1);
    ASSERT_TRUE(Open(dll));
    EXPECT_EQ(dll.GetFileList([](const char*, void*) {}, nullptr), 0);
    EXPECT_EQ(dll.GetStoredErr(), 42);
    // The null entry fails without reaching the engine. As the engine's last error is 42 and not
    // 0, that code is reported instead of CE_ERR_NO_ENTRY.
    EXPECT_EQ(dll.Call(dll.m_pfnGetPhoneInfo, int32_t(0), CE_PhoneInfoProc(nullptr), nullptr), 0);
    EXPECT_EQ(dll.GetStoredErr(), 42);  // still what the engine says
}

TEST_F(PhoneDll, MissingCreateFailsTheLoad) {
    CSimPhoneConfig cfg(kKey);
    // Unlike CE_CmGetPhoneInfo, this entry is required: without it Create returns 0 and the module
    // does not count as loaded.
    cfg.SetMissing({"CE_Create"});
    ASSERT_TRUE(cfg.Save());
    CTestPhoneDll dll;
    auto p = Phone();
    EXPECT_EQ(dll.Create(&p), 0);
    EXPECT_FALSE(dll.IsLoaded());
    EXPECT_EQ(dll.GetStoredErr(), CE_ERR_NO_ENTRY);
    EXPECT_FALSE(Open(dll));  // nothing to open
}

TEST_F(PhoneDll, FailedCreateKeepsTheEnginesCode) {
    CSimPhoneConfig cfg(kKey);
    cfg.SetFailure("CE_Create", 31);
    ASSERT_TRUE(cfg.Save());
    CTestPhoneDll dll;
    auto p = Phone();
    EXPECT_EQ(dll.Create(&p), 0);
    EXPECT_EQ(dll.GetStoredErr(), 31);
}

TEST_F(PhoneDll, KeysThatAreNotPlainNamesLoadNothing) {
    // An empty key, a path that climbs out, a path with a folder and a name with a blank are all
    // refused with the same load error, and no entry gets bound.
    for (const char* key : {"", "../../tmp/x", "a/b", "name with blank"}) {
        CTestPhoneDll dll;
        auto p = Phone(key);
        EXPECT_EQ(dll.Create(&p), 0) << key;
        EXPECT_EQ(dll.GetStoredErr(), CE_ERR_LOAD_FAILED) << key;
        EXPECT_EQ(dll.m_pfnGetPhoneInfo, nullptr);
    }
}

TEST_F(PhoneDll, RecreatingRebindsAndDestroysTheOldEngine) {
    CTestPhoneDll dll;
    auto p = Phone();
    ASSERT_EQ(dll.Create(&p), 1);
    // The second Create on the same object must leave a usable handle and bound entries, not the
    // nulls of the teardown in between.
    ASSERT_EQ(dll.Create(&p), 1);
    EXPECT_NE(dll.GetHandle(), nullptr);
    EXPECT_NE(dll.m_pfnGetPhoneInfo, nullptr);
    dll.Destroy();
    EXPECT_FALSE(dll.IsLoaded());
    EXPECT_EQ(dll.Restart(), 0);
    // After Destroy the reason is that nothing is open, which is told apart from a loaded module
    // that lacks the entry.
    EXPECT_EQ(dll.GetStoredErr(), CE_ERR_NOT_OPEN);
}

} // namespace
