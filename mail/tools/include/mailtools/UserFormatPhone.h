#pragma once
// The phone classes of the user strings (the phone's standard phrases): the engine binding,
// the capability record with six values per connection device, and the phone object.
// Nothing reads or writes user strings; the dialog of the user standard formats takes only
// the first record number of the current device.

#include "engine/CommEngineUserString.h"
#include "vxext/PhoneBase.h"
#include "vxext/PhoneDllBase.h"
#include "vxext/PhoneInfoBase.h"

class CUserFormatPhoneDll : public CPhoneDllBase {
public:
    ~CUserFormatPhoneDll() override;
    // The base's binding, then the three names; a missing name stays null.
    int InitProcAddresses() override;

    CE_GetPhoneInfo_t m_pfnGetPhoneInfo = nullptr;
    CE_UsGetUserStrings_t m_pfnGetUserStrings = nullptr;
    CE_UsSetUserStrings_t m_pfnSetUserStrings = nullptr;
};

class CUserFormatPhoneInfo : public CPhoneInfoBase {
public:
    // Defaults, then the profile.
    explicit CUserFormatPhoneInfo(int nDeviceType);
    ~CUserFormatPhoneInfo() override;

    int FillByDefault() override;
    int LoadProfileSettings() override;
    int SaveProfileSettings() override;
    // Reloads the common settings from the profile (not the record's head), then takes the
    // six values from the record; a value beyond the record's size keeps its value.
    int FillFromEngine(const CE_PhoneInfoBase* info);

    int m_nUsStrRecordNoYN = 0;
    int m_nUsStrSpecialCharYN = 0;
    int m_nUsStrStartRecordNo = 1;
    int m_nUsStrMaxRecordNo = 100;
    int m_nUsStrMaxUserStrLen = 24;
    int m_nUsStrSortUserStrings = 0;
};

// The callback handed to CE_UsGetPhoneInfo; user is the CUserFormatPhoneInfo to fill.
void UsPhoneInfoCallback(const CE_PhoneInfoBase* info, void* user);

class CUserFormatPhone : public CPhoneBase {
public:
    static constexpr int kToolId = 0;

    explicit CUserFormatPhone(const CMyLocale* pLocale = nullptr);
    ~CUserFormatPhone() override;

    std::unique_ptr<CPhoneInfoBase> CreatePhoneInfo(int nDeviceType) override;
    // Cable, IrDA and Bluetooth ask the engine when bAskEngine is set (error 17 counts as
    // done); other devices up to manual input give 17 without asking; any other type fails.
    bool onSyncPhoneInfo(CPhoneInfoBase* pInfo, bool bAskEngine, bool bSilent, int& nError) override;

    CUserFormatPhoneDll* GetUserFormatDll() const { return static_cast<CUserFormatPhoneDll*>(GetDll()); }
    CUserFormatPhoneInfo* GetUserFormatInfo(int nDeviceType) const
    {
        return static_cast<CUserFormatPhoneInfo*>(GetPhoneInfo(nDeviceType));
    }
    // UsStrStartRecordNo of the current device's record (1 without a record).
    int GetStartRecordNo() const;
};
