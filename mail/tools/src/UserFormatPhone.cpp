/*
 * Reads, stores and refreshes six integer settings for a phone format tool, one info object per
 * device type. A new info object takes built-in defaults, then profile values. A later sync can
 * ask the engine, which answers through UsPhoneInfoCallback, and that passes the record to
 * FillFromEngine. Profile loading, profile saving and engine reading all walk the same table,
 * kUsValues, so the three stay in step. The engine entry points must be bound by InitProcAddresses
 * before a sync can use them.
 */
#include "mailtools/UserFormatPhone.h"

CUserFormatPhoneDll::~CUserFormatPhoneDll() = default;

// The results of the three Bind calls are not checked here, so a return of 1 does not prove that
// each pointer is set. onSyncPhoneInfo therefore tests m_pfnGetPhoneInfo before calling it.
int CUserFormatPhoneDll::InitProcAddresses()
{
    if (!CPhoneDllBase::InitProcAddresses())
        return 0;
    Bind(m_pfnGetPhoneInfo, "CE_UsGetPhoneInfo");
    Bind(m_pfnGetUserStrings, "CE_UsGetUserStrings");
    Bind(m_pfnSetUserStrings, "CE_UsSetUserStrings");
    return 1;
}

namespace usphone {

// The six values in table order: profile name and record offset.
struct UsValue {
    int CUserFormatPhoneInfo::*member;
    const char* name;
    // Must belong to the same value as member, since FillFromEngine copies the int32 at this
    // offset straight into that member.
    size_t offset;
};

constexpr UsValue kUsValues[] = {
    {&CUserFormatPhoneInfo::m_nUsStrRecordNoYN, "UsStrRecordNoYN", offsetof(CE_UsPhoneInfo, nRecordNoYN)},
    {&CUserFormatPhoneInfo::m_nUsStrSpecialCharYN, "UsStrSpecialCharYN", offsetof(CE_UsPhoneInfo, nSpecialCharYN)},
    {&CUserFormatPhoneInfo::m_nUsStrStartRecordNo, "UsStrStartRecordNo", offsetof(CE_UsPhoneInfo, nStartRecordNo)},
    {&CUserFormatPhoneInfo::m_nUsStrMaxRecordNo, "UsStrMaxRecordNo", offsetof(CE_UsPhoneInfo, nMaxRecordNo)},
    {&CUserFormatPhoneInfo::m_nUsStrMaxUserStrLen, "UsStrMaxUserStrLen", offsetof(CE_UsPhoneInfo, nMaxUserStrLen)},
    {&CUserFormatPhoneInfo::m_nUsStrSortUserStrings, "UsStrSortUserStrings", offsetof(CE_UsPhoneInfo, nSortUserStrings)},
};

} // namespace usphone

CUserFormatPhoneInfo::CUserFormatPhoneInfo(int nDeviceType) : CPhoneInfoBase(nDeviceType)
{
    // Defaults go in before the profile is read, so the six members are never uninitialised when
    // LoadProfileSettings passes them on.
    FillByDefault();
    LoadProfileSettings();
}

CUserFormatPhoneInfo::~CUserFormatPhoneInfo() = default;

int CUserFormatPhoneInfo::FillByDefault()
{
    CPhoneInfoBase::FillByDefault();
    m_nUsStrRecordNoYN = 0;
    m_nUsStrSpecialCharYN = 0;
    m_nUsStrStartRecordNo = 1;
    m_nUsStrMaxRecordNo = 100;
    m_nUsStrMaxUserStrLen = 24;
    m_nUsStrSortUserStrings = 0;
    return 1;
}

int CUserFormatPhoneInfo::LoadProfileSettings()
{
    if (!CPhoneInfoBase::LoadProfileSettings())
        return 0;
    for (const usphone::UsValue& v : usphone::kUsValues)
        LoadProfileValue(v.name, this->*v.member);
    return 1;
}

int CUserFormatPhoneInfo::SaveProfileSettings()
{
    CPhoneInfoBase::SaveProfileSettings();
    for (const usphone::UsValue& v : usphone::kUsValues)
        SaveProfileValue(v.name, this->*v.member);
    return 1;
}

int CUserFormatPhoneInfo::FillFromEngine(const CE_PhoneInfoBase* info)
{
    if (!info)
        return 0;
    // The qualified call reloads the base settings alone; the six values here keep what they had.
    CPhoneInfoBase::LoadProfileSettings();
    const CEngineRecordView rec = EngineView(info);
    for (const usphone::UsValue& v : usphone::kUsValues) {
        // Starts from the current member, and the result is stored only when the read succeeds, so
        // a failed read leaves the old setting.
        int32_t value = this->*v.member;
        if (rec.ReadInt32(v.offset, value))
            this->*v.member = value;
    }
    return 1;
}

void UsPhoneInfoCallback(const CE_PhoneInfoBase* info, void* user)
{
    if (user)
        static_cast<CUserFormatPhoneInfo*>(user)->FillFromEngine(info);
}

CUserFormatPhone::CUserFormatPhone(const CMyLocale* pLocale) : CPhoneBase(kToolId, new CUserFormatPhoneDll, pLocale)
{
    initializeAllPhoneInfo();
}

CUserFormatPhone::~CUserFormatPhone() = default;

std::unique_ptr<CPhoneInfoBase> CUserFormatPhone::CreatePhoneInfo(int nDeviceType)
{
    return std::make_unique<CUserFormatPhoneInfo>(nDeviceType);
}

bool CUserFormatPhone::onSyncPhoneInfo(CPhoneInfoBase* pInfo, bool bAskEngine, bool bSilent, int& nError)
{
    if (!CPhoneBase::onSyncPhoneInfo(pInfo, bAskEngine, bSilent, nError))
        return false;
    const int device = pInfo->DeviceType();
    const bool phoneDevice = device == CE_DEVICE_CABLE || device == CE_DEVICE_IRDA || device == CE_DEVICE_BLUETOOTH;
    if (phoneDevice && bAskEngine) {
        CUserFormatPhoneDll* dll = GetUserFormatDll();
        if (dll->m_pfnGetPhoneInfo
            && dll->Call(dll->m_pfnGetPhoneInfo, int32_t(device), &UsPhoneInfoCallback, static_cast<void*>(pInfo))) {
            pInfo->MakeDeviceSupported();
            return true;
        }
        // Also reached when the entry point is not bound. The stored error takes precedence, and
        // the last error is asked for only when that is 0.
        nError = dll->GetStoredErr();
        if (!nError)
            nError = dll->GetLastErr();
        // A phone that has no information to give still counts as synced; other errors make the
        // sync fail.
        return nError == CE_ERR_NO_PHONE_INFO;
    }
    // The range test relies on the numeric order of the device constants. A phone device lands
    // here when bAskEngine is false.
    if (phoneDevice || (device >= CE_DEVICE_MEMORY_CARD && device <= CE_DEVICE_MANUAL)) {
        nError = CE_ERR_NO_PHONE_INFO;
        return true;
    }
    return false;
}

int CUserFormatPhone::GetStartRecordNo() const
{
    const CUserFormatPhoneInfo* info = GetUserFormatInfo(GetCurDevice());
    // The fallback of 1 equals the default set in FillByDefault.
    return info ? info->m_nUsStrStartRecordNo : 1;
}
