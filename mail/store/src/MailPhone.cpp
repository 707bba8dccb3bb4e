/*
 * Connects mail data to a device engine library by binding its entry points, keeping a capability
 * record per device type and starting read, erase and write operations. The capability values sit
 * in CMailPhoneInfo, where one list of member, profile key and engine offset drives the defaults,
 * loading, saving and the fill from the engine. onSyncPhoneInfo asks the engine, and the callback
 * FillProc writes the answer into the same record. PrepareRead and PrepareErase test the record of
 * the current device. GetData, EraseData and PutData wrap their arguments in a CMailCommOperator
 * and hand it to an internal routine.
 */
#include "mailstore/MailPhone.h"

#include "mailstore/MailBox.h"

int CMailPhoneDll::InitProcAddresses()
{
    // The base binds first; if it fails, the result is 0 and none of the mail pointers below is
    // bound.
    if (!CPhoneDllBase::InitProcAddresses())
        return 0;
    Bind(m_pfnGetPhoneInfo, "CE_MlGetPhoneInfo");
    Bind(m_pfnGetOutBox, "CE_MlGetOutBox");
    Bind(m_pfnGetInBox, "CE_MlGetInBox");
    Bind(m_pfnSetOutBox, "CE_MlSetOutBox");
    Bind(m_pfnSetInBox, "CE_MlSetInBox");
    Bind(m_pfnEraseInBox, "CE_MlEraseInBox");
    Bind(m_pfnConvertFromPhoneFormat, "CE_MlConvertFromPhoneFormat");
    Bind(m_pfnConvertToPhoneFormat, "CE_MlConvertToPhoneFormat");
    return 1;
}

CMailPhoneInfo::CMailPhoneInfo(int nDeviceType) : CPhoneInfoBase(nDeviceType)
{
    // Zeros go in first, so the values are defined even when the base fails to load its profile
    // and LoadProfileSettings returns before reading any of them.
    FillByDefault();
    LoadProfileSettings();
}

// The one list of integer capabilities: f gets the member by reference, its profile key and its
// byte offset in the engine record. A value added here is covered by defaults, load, save and
// engine fill at once. A wrong offset still compiles but reads another field, and a renamed key no
// longer finds values saved under the old one.
template <class F>
void CMailPhoneInfo::ForEachValue(F f)
{
    f(m_nInOutBoxTogether, "InOutBoxTogether", CE_ML_INOUT_TOGETHER);
    f(m_nInboxMaxGetRecords, "InboxMaxGetRecords", CE_ML_INBOX_MAX_GET);
    f(m_nInboxErase, "InboxErase", 76);
    f(m_nInboxMaxAddEmail, "InboxMaxAddEmail", 80);
    f(m_nInboxMaxAddSms, "InboxMaxAddSms", 84);
    f(m_nInboxMaxEraseAndSetEmail, "InboxMaxEraseAndSetEmail", 88);
    f(m_nInboxMaxEraseAndSetSms, "InboxMaxEraseAndSetSms", 92);
    f(m_nOutboxMaxGetRecords, "OutboxMaxGetRecords", CE_ML_OUTBOX_MAX_GET);
    f(m_nOutboxErase, "OutboxErase", 44);
    f(m_nOutboxMaxAddEmail, "OutboxMaxAddEmail", 48);
    f(m_nOutboxMaxAddSms, "OutboxMaxAddSms", 52);
    f(m_nOutboxMaxEraseAndSetEmail, "OutboxMaxEraseAndSetEmail", 56);
    f(m_nOutboxMaxEraseAndSetSms, "OutboxMaxEraseAndSetSms", 60);
    f(m_nMaxEmailAddrLen, "MaxEmailAddrLen", CE_ML_MAX_EMAIL_ADDR);
    f(m_nMaxEachEmailAddrLen, "MaxEachEmailAddrLen", 108);
    f(m_nMaxEmailSubLen, "MaxEmailSubLen", 112);
    f(m_nMaxEmailBodyLen, "MaxEmailBodyLen", 116);
    f(m_nMaxAddressTo, "MaxAddressTo", 120);
    f(m_nMaxAddressCc, "MaxAddressCc", 124);
    f(m_nMaxAddressBcc, "MaxAddressBcc", 128);
    f(m_nMaxAttachments, "MaxAttachments", 132);
    f(m_nSeparateAttach, "SeparateAttach", CE_ML_SEPARATE_ATTACH);
    f(m_nMaxSmsAddressLen, "MaxSmsAddressLen", CE_ML_MAX_SMS_ADDR);
    f(m_nMaxSmsBodyLen, "MaxSmsBodyLen", CE_ML_MAX_SMS_BODY);
}

int CMailPhoneInfo::FillByDefault()
{
    CPhoneInfoBase::FillByDefault();
    ForEachValue([](int& v, const char*, size_t) { v = 0; });
    // These three members are not in the integer list, so they are reset by hand here and again in
    // FillByCommEng.
    m_inboxRec = CRecStd(0, 0);
    m_outboxRec = CRecStd(0, 0);
    m_strItem = CItemStr(false, 0);
    return 1;
}

int CMailPhoneInfo::LoadProfileSettings()
{
    if (!CPhoneInfoBase::LoadProfileSettings())
        return 0;
    ForEachValue([this](int& v, const char* name, size_t) { LoadProfileValue(name, v); });
    return 1;
}

int CMailPhoneInfo::SaveProfileSettings()
{
    CPhoneInfoBase::SaveProfileSettings();
    ForEachValue([this](int& v, const char* name, size_t) { SaveProfileValue(name, v); });
    return 1;
}

int CMailPhoneInfo::FillByCommEng(const CE_PhoneInfoBase* info)
{
    // The base check comes before the walk, so a rejected record leaves the mail values as they
    // were.
    if (!CPhoneInfoBase::FillByCommEng(info))
        return 0;
    const CEngineRecordView rec = EngineView(info);
    ForEachValue([&rec](int& v, const char*, size_t offset) { rec.ReadInt32(offset, v); });
    m_inboxRec = CRecStd(0, 0);
    m_outboxRec = CRecStd(0, 0);
    m_strItem = CItemStr(false, 0);
    return 1;
}

namespace {

// user is the CPhoneInfoBase pointer that onSyncPhoneInfo passed as void*, so it must be cast back
// to exactly that type. A null user is ignored.
void FillProc(const CE_PhoneInfoBase* rec, void* user)
{
    if (user)
        static_cast<CPhoneInfoBase*>(user)->FillByCommEng(rec);
}

} // namespace

CMailPhone::CMailPhone(const CMyLocale* pLocale) : CPhoneBase(kToolId, new CMailPhoneDll, pLocale)
{
    initializeAllPhoneInfo();
}

std::unique_ptr<CPhoneInfoBase> CMailPhone::CreatePhoneInfo(int nDeviceType)
{
    return std::make_unique<CMailPhoneInfo>(nDeviceType);
}

// The result and nError are separate: true together with CE_ERR_NO_PHONE_INFO means that the sync
// may go on although the engine supplied no values.
bool CMailPhone::onSyncPhoneInfo(CPhoneInfoBase* pInfo, bool bAskEngine, bool bSilent, int& nError)
{
    if (!CPhoneBase::onSyncPhoneInfo(pInfo, bAskEngine, bSilent, nError))
        return false;
    const int device = pInfo->DeviceType();
    if (device > CE_DEVICE_BLUETOOTH)
        return false;
    if (device == CE_DEVICE_INTERNET || device == CE_DEVICE_MAIL || device == CE_DEVICE_MANUAL || !bAskEngine) {
        nError = CE_ERR_NO_PHONE_INFO;  // the record keeps its values
        return true;
    }
    CMailPhoneDll* dll = GetMailDll();
    if (dll->Call(dll->m_pfnGetPhoneInfo, static_cast<int32_t>(device), &FillProc, static_cast<void*>(pInfo))) {
        pInfo->MakeDeviceSupported();
        return true;
    }
    // The stored error takes precedence, and the last error is asked for only when that is 0. Any
    // code other than CE_ERR_NO_PHONE_INFO fails the sync.
    nError = dll->GetStoredErr();
    if (!nError)
        nError = dll->GetLastErr();
    return nError == CE_ERR_NO_PHONE_INFO;
}

bool CMailPhone::PrepareRead()
{
    if (!PrepareUsingDevice(true))
        return false;
    const CMailPhoneInfo* r = GetCurMailInfo();
    // One readable box is enough: limits of 0 for the inbox and 50 for the outbox pass. A record
    // still at its zero defaults ends in the message.
    if (r && (r->m_nInboxMaxGetRecords || r->m_nOutboxMaxGetRecords))
        return true;
    showNotSupportedMessage(2);
    return false;
}

bool CMailPhone::PrepareErase()
{
    if (!PrepareUsingDevice(true))
        return false;
    const CMailPhoneInfo* r = GetCurMailInfo();
    // Only the inbox value decides here; m_nOutboxErase is not consulted.
    if (r && r->m_nInboxErase)
        return true;
    showNotSupportedMessage(3);
    return false;
}

bool CMailPhone::GetData(CMailBox* pOutBox, CMailBox* pInBox, bool bChooseBoxes)
{
    CMailCommOperator op(GetCurDevice(), GetMailDll(), this, pOutBox, pInBox, 0, bChooseBoxes);
    return internalGetData(op);
}

bool CMailPhone::EraseData()
{
    CMailCommOperator op(GetCurDevice(), GetMailDll(), this, nullptr, nullptr, 0, false);
    return internalEraseData(op);
}

bool CMailPhone::PutData(CMailBox* pOutBox, CMailBox* pInBox, uint8_t nPutMode, const std::string& centerNumber)
{
    CMailCommOperator op(GetCurDevice(), GetMailDll(), this, pOutBox, pInBox, nPutMode, false);
    // The number has to be in the operator before internalPutData runs with it.
    op.SetCenterNumber(centerNumber);
    return internalPutData(op);
}

int CMailPhone::GetPictographType() const
{
    const int type = GetSpecCharTypeByCarrierName();
    // Types 1 to 3 pass through and anything else becomes 0, so both 4 and -1 give 0.
    return type >= 1 && type <= 3 ? type : 0;
}
