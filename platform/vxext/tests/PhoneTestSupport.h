/*
 * Redirects configuration, data and program lookups into a temporary folder through environment
 * variables, then stores the chosen model there, so tests neither see nor change the user's files.
 * On top of that, CTestPhone ties the other two classes together: it creates a CTestPhoneInfo per
 * device and, on a sync, calls the entry bound by CTestPhoneDll. The engine answers through a
 * callback that copies the raw record into the capability object.
 */
#pragma once
// Shared set-up of the phone tests: a private configuration, data and program folder
// (with the built engines linked in), a chosen phone model, and a small data set that
// the simulated phone serves (capability values and named files).

#include "vxext/CommEngOperator.h"
#include "vxext/CommSet.h"
#include "vxext/PhoneBase.h"
#include "vxext/PhoneDllBase.h"
#include "vxext/PhoneInfoBase.h"

#include "engine/SimPhoneConfig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

class PhoneFolders : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vxphoneXXXXXX";
        // mkdtemp replaces the six X characters in place, so the template must be a writable
        // array.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_root = tmpl;
        namespace fs = std::filesystem;
        fs::create_directories(m_root + "/program");
        // The engines folder is expected beside the test executable, whatever the current
        // directory is.
        const fs::path exeDir = fs::read_symlink("/proc/self/exe").parent_path();
        fs::create_directory_symlink(exeDir / "engines", m_root + "/program/engines");
        setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
        setenv("VX_PROGRAM_DIR", (m_root + "/program").c_str(), 1);
        CPhoneInfoBase::SetProfileProgram("PhoneTest");
        // Comes last, because it saves a profile and needs the redirected folders and the program
        // name.
        SetModel(kModel);
    }
    void TearDown() override {
        unsetenv("VX_PROGRAM_DIR");
        // remove_all deletes the link to the engines folder without following it, so the built
        // engines survive.
        std::filesystem::remove_all(m_root);
    }
    // Returns void because ASSERT_TRUE needs it; a failure ends this function, not its caller.
    static void SetModel(int phoneId, int device = 0) {
        CCommSet set;
        set.SetPHONEID(phoneId);
        set.SetDeviceType(device);
        ASSERT_TRUE(set.SaveProfileSettings());
    }
    void WriteProgramFile(const std::string& name, const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the file is complete on
        // return.
        std::ofstream(m_root + "/program/" + name) << text;
    }

    static constexpr int kModel = 14010;
    static constexpr const char* kKey = "Motorola_V60";
    std::string m_root;
};

// Binding with one capability entry point of the test data set.
class CTestPhoneDll : public CPhoneDllBase {
public:
    // The base entries come first and their failure fails the load. A missing CE_CmGetPhoneInfo
    // does not: the pointer stays null and the result is still 1.
    int InitProcAddresses() override {
        if (!CPhoneDllBase::InitProcAddresses())
            return 0;
        Bind(m_pfnGetPhoneInfo, "CE_CmGetPhoneInfo");
        return 1;
    }
    CE_GetPhoneInfo_t m_pfnGetPhoneInfo = nullptr;
};

// Capability record: CanSet at 36, Lengths[4] at 40, Sound (CItemInt) at 56,
// Title (CItemStr) at 68, Record (CRecStd) at 76.
class CTestPhoneInfo : public CPhoneInfoBase {
public:
    explicit CTestPhoneInfo(int device) : CPhoneInfoBase(device) {
        // Defaults go in before the profile, so keys missing from the file keep their default
        // values.
        Sound.SetDispFormat("Alarm %d");
        FillByDefault();
        LoadProfileSettings();
    }
    int FillByDefault() override {
        CPhoneInfoBase::FillByDefault();
        CanSet = 0;
        for (int& l : Lengths)
            l = 0;
        Sound.SetEnabled(false);
        // An end below the start is an empty range, which leaves no display names.
        Sound.SetRange(0, -1);
        Title = CItemStr(true, 64);
        Record = CRecStd(1, 100);
        return 1;
    }
    int LoadProfileSettings() override {
        if (!CPhoneInfoBase::LoadProfileSettings())
            return 0;
        LoadProfileValue("CanSet", CanSet);
        LoadProfileValue("Lengths", Lengths, 4);
        Sound.LoadProfile(*this, "Sound");
        Title.LoadProfile(*this, "Title");
        Record.LoadProfile(*this, "Record");
        return 1;
    }
    int SaveProfileSettings() override {
        CPhoneInfoBase::SaveProfileSettings();
        SaveProfileValue("CanSet", CanSet);
        SaveProfileValue("Lengths", Lengths, 4);
        Sound.SaveProfile(*this, "Sound");
        Title.SaveProfile(*this, "Title");
        Record.SaveProfile(*this, "Record");
        return 1;
    }
    int FillByCommEng(const CE_PhoneInfoBase* info) override {
        if (!CPhoneInfoBase::FillByCommEng(info))
            return 0;
        CEngineRecordView rec = EngineView(info);
        // A read outside the declared size leaves its target as it was.
        rec.ReadInt32(36, CanSet);
        rec.ReadInt32s(40, Lengths, 4);
        // The items are chained: each returns the offset behind itself, so Sound at 56 leads to
        // Title at 68 and Title to Record at 76. Changing the order here shifts what the later
        // ones read.
        size_t at = Sound.FillByCommEng(rec, 56);
        at = Title.FillByCommEng(rec, at);
        Record.FillByCommEng(rec, at);
        return 1;
    }

    int CanSet = 0;
    int Lengths[4] = {};
    CItemInt Sound;
    CItemStr Title;
    CRecStd Record;
};

class CTestPhone : public CPhoneBase {
public:
    // The infos are set up here rather than in the base constructor, where a virtual call would
    // not reach the CreatePhoneInfo below.
    CTestPhone() : CPhoneBase(7, new CTestPhoneDll, nullptr) { initializeAllPhoneInfo(); }

    std::unique_ptr<CPhoneInfoBase> CreatePhoneInfo(int device) override {
        return std::make_unique<CTestPhoneInfo>(device);
    }
    // True means the sync is settled, with or without data: not asking, or an engine that has no
    // info for the device, both give true with error set to CE_ERR_NO_PHONE_INFO. Any other engine
    // error gives false.
    bool onSyncPhoneInfo(CPhoneInfoBase* info, bool ask, bool silent, int& error) override {
        if (!CPhoneBase::onSyncPhoneInfo(info, ask, silent, error))
            return false;
        if (!ask) {
            error = CE_ERR_NO_PHONE_INFO;
            return true;
        }
        auto* dll = static_cast<CTestPhoneDll*>(GetDll());
        if (dll->Call(dll->m_pfnGetPhoneInfo, static_cast<int32_t>(info->DeviceType()), &Fill,
                      static_cast<void*>(info))) {
            // Reached only when the engine call succeeded; a device without info is not marked.
            info->MakeDeviceSupported();
            return true;
        }
        error = dll->GetStoredErr();
        return error == CE_ERR_NO_PHONE_INFO;
    }
    // The downcast holds because CreatePhoneInfo makes no other type.
    CTestPhoneInfo* Info(int device) const { return static_cast<CTestPhoneInfo*>(GetPhoneInfo(device)); }

private:
    // Static, since the engine takes a plain function pointer; the target object travels in user.
    static void Fill(const CE_PhoneInfoBase* rec, void* user) {
        static_cast<CTestPhoneInfo*>(user)->FillByCommEng(rec);
    }
};
