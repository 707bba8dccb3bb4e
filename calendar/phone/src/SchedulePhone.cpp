/*
 * Carries calendar entries between a list and the phone through the communication engine. The
 * phone object first checks the device and its capability, then builds an operator on the stack
 * for a single transfer and hands it to the base class to run. The operator calls the engine's
 * bound entry points: when reading, records come back one by one through RecordProc, and when
 * writing, the whole list goes out as one record array. Callers are expected to ask CanRead,
 * CanWrite or CanErase before the matching transfer, because the transfers don't check the right
 * themselves.
 */
#include "calendarphone/SchedulePhone.h"

#include "calendarphone/SchedulePhoneRecord.h"

#include "calendar/ScheduleList.h"

int CSchedulePhoneDll::InitProcAddresses()
{
    if (!CPhoneDllBase::InitProcAddresses())
        return 0;
    Bind(m_pfnGetPhoneInfo, "CE_SdGetPhoneInfo");
    Bind(m_pfnGetSchedules, "CE_SdGetSchedules");
    Bind(m_pfnSetSchedules, "CE_SdSetSchedules");
    Bind(m_pfnEraseAll, "CE_SdEraseAll");
    Bind(m_pfnConvertFromPhoneFormat, "CE_SdConvertFromPhoneFormat");
    Bind(m_pfnConvertToPhoneFormat, "CE_SdConvertToPhoneFormat");
    // The result doesn't depend on the six binds above; 1 tells only that the base binding worked.
    return 1;
}

// The array gets its final size at once and each record is filled in place, so list item i is
// always record i. An empty list leaves a count of 0, and GetData then gives null.
CPhoneRecordArray::CPhoneRecordArray(const CScheduleList& list, int phoneAlarmTimeFmt)
    : m_records(size_t(list.GetCount()))
{
    for (size_t i = 0; i < m_records.size(); ++i)
        MakeSchedulePhoneRecord(*list.Items()[i], phoneAlarmTimeFmt, m_records[i]);
    m_nCount = int32_t(m_records.size());
}

// The pointers are kept a second time with their calendar types. The operator deletes none of
// them, so the engine binding, the phone and the list must outlive it.
CScheduleCommOperator::CScheduleCommOperator(int nDeviceType, CSchedulePhoneDll* pDll, CSchedulePhone* pPhone,
                                             CScheduleList* pList)
    : CCommEngOperator(nDeviceType, pDll, pPhone), m_pScheduleDll(pDll), m_pSchedulePhone(pPhone), m_pList(pList)
{
}

CScheduleCommOperator::~CScheduleCommOperator() = default;

int CScheduleCommOperator::PhoneAlarmTimeFmt() const
{
    // Without a phone or a capability the records are made as for a phone with no alarm time
    // format.
    const CScheduleCapability* cap = m_pSchedulePhone ? m_pSchedulePhone->GetCurCapability() : nullptr;
    return cap ? cap->m_nAlarmTimeFmt : CE_SD_ALARM_TIME_NONE;
}

// Meant for "return Failed()" straight after an engine call that failed, so that the stored reason
// belongs to that call.
bool CScheduleCommOperator::Failed()
{
    m_nLastErr = internalGetLastErr();
    return false;
}

int32_t CScheduleCommOperator::RecordProc(int32_t, const SchedulePhoneRecord* record, void* user)
{
    auto* op = static_cast<CScheduleCommOperator*>(user);
    // A list that doesn't own its items is refused, because the new item is given up to the list
    // below and nobody would delete it.
    if (!record || !op || !op->m_pList || !op->m_pList->OwnsItems())
        return 0;
    auto item = std::make_unique<CScheduleItem>();
    item->SetFromPhoneRecord(*record);
    // The list gets the plain pointer while the unique_ptr still holds the item. A duplicate or an
    // item refused by Add is therefore deleted on return, and release runs only after the list has
    // taken it.
    if (op->m_pList->ContainsDuplicate(*item) || !op->m_pList->Add(item.get()))
        return 0;
    item.release();  // the list owns it now
    return 1;
}

bool CScheduleCommOperator::ReadFromPhone()
{
    if (!m_pScheduleDll || !m_pList) {
        m_nLastErr = CE_ERR_UNKNOWN;
        return false;
    }
    // The list is filled by RecordProc while the engine works. Entries added before a failure are
    // not taken out again here.
    if (!m_pScheduleDll->Call(m_pScheduleDll->m_pfnGetSchedules, &RecordProc, static_cast<void*>(this)))
        return Failed();
    return true;
}

bool CScheduleCommOperator::WriteToPhone()
{
    if (!m_pScheduleDll || !m_pList) {
        m_nLastErr = CE_ERR_UNKNOWN;
        return false;
    }
    // The alarm times depend on the current phone's format, so the array is built anew for each
    // write. It must live until the call returns, since the engine gets pointers to both the count
    // and the records.
    CPhoneRecordArray records(*m_pList, PhoneAlarmTimeFmt());
    if (!m_pScheduleDll->Call(m_pScheduleDll->m_pfnSetSchedules, records.CountAddress(), records.GetData()))
        return Failed();
    return true;
}

bool CScheduleCommOperator::EraseOnPhone()
{
    if (!m_pScheduleDll) {
        m_nLastErr = CE_ERR_UNKNOWN;
        return false;
    }
    // Erasing needs no list, so unlike reading and writing only the engine binding is checked.
    if (!m_pScheduleDll->Call(m_pScheduleDll->m_pfnEraseAll))
        return Failed();
    return true;
}

bool CScheduleCommOperator::ConvertFromPhoneFormat(const CE_PhoneFormatData* data)
{
    if (!m_pScheduleDll || !m_pList)
        return false;
    // Decodes data supplied by the caller, but the records come in through the same RecordProc as
    // in a read, so duplicates are dropped here too.
    return m_pScheduleDll->Call(m_pScheduleDll->m_pfnConvertFromPhoneFormat, int32_t(m_nDeviceType), data,
                                &RecordProc, static_cast<void*>(this)) != 0;
}

bool CScheduleCommOperator::ConvertToPhoneFormat()
{
    if (!m_pScheduleDll || !m_pList) {
        m_nLastErr = CE_ERR_UNKNOWN;
        return false;
    }
    CPhoneRecordArray records(*m_pList, PhoneAlarmTimeFmt());
    const SchedulePhoneRecord* data = records.GetData();
    // The count goes by value here, not by address as in WriteToPhone. The converted data is
    // handed to putToStorageProc, with this operator as its user pointer.
    if (!m_pScheduleDll->Call(m_pScheduleDll->m_pfnConvertToPhoneFormat, int32_t(m_nDeviceType), records.GetCount(),
                              data, &CCommEngOperator::putToStorageProc, static_cast<void*>(this)))
        return Failed();
    return true;
}

CSchedulePhone::CSchedulePhone(const CMyLocale* pLocale) : CPhoneBase(kToolId, new CSchedulePhoneDll, pLocale)
{
    // Called from this body because virtual calls reach this class's CreatePhoneInfo and
    // onSyncPhoneInfo only from here on, not from the base constructor.
    initializeAllPhoneInfo();
    EnableSound(false);
}

CSchedulePhone::~CSchedulePhone() = default;

std::unique_ptr<CPhoneInfoBase> CSchedulePhone::CreatePhoneInfo(int nDeviceType)
{
    // GetCapability casts every phone info to CScheduleCapability without a check, so no other
    // type may be created here.
    return std::make_unique<CScheduleCapability>(nDeviceType);
}

namespace {

// The user pointer must have been a CPhoneInfoBase pointer when it became void, as it is in
// onSyncPhoneInfo. The virtual FillByCommEng then reaches the calendar version.
void ScheduleCapabilityFillProc(const CE_PhoneInfoBase* rec, void* user)
{
    if (user)
        static_cast<CPhoneInfoBase*>(user)->FillByCommEng(rec);
}

} // namespace

bool CSchedulePhone::onSyncPhoneInfo(CPhoneInfoBase* pInfo, bool bAskEngine, bool bSilent, int& nError)
{
    if (!CPhoneBase::onSyncPhoneInfo(pInfo, bAskEngine, bSilent, nError))
        return false;
    const int device = pInfo->DeviceType();
    if (device > CE_DEVICE_BLUETOOTH)
        return false;
    // These cases return true with an error code set, so a caller must look at nError as well as
    // at the result.
    if (device == CE_DEVICE_INTERNET || device == CE_DEVICE_MAIL || device == CE_DEVICE_MANUAL || !bAskEngine) {
        nError = CE_ERR_NO_PHONE_INFO;
        return true;
    }
    CSchedulePhoneDll* dll = GetScheduleDll();
    if (dll->Call(dll->m_pfnGetPhoneInfo, int32_t(device), &ScheduleCapabilityFillProc, static_cast<void*>(pInfo))) {
        // The device counts as supported only after the engine has answered, not when its
        // information was merely skipped.
        pInfo->MakeDeviceSupported();
        return true;
    }
    // The stored error has priority, and the last error is asked for only when that is 0. A phone
    // without information is not a failure of the sync, so that one code still returns true.
    nError = dll->GetStoredErr();
    if (!nError)
        nError = dll->GetLastErr();
    return nError == CE_ERR_NO_PHONE_INFO;
}

namespace {

enum class ScheduleRight { get, set, erase };

bool ScheduleCapabilityAllows(CSchedulePhone& phone, ScheduleRight right)
{
    // The device is prepared before the capability is looked at. A failure here returns without
    // the not-supported message below.
    if (!phone.PrepareUsingDevice(true))
        return false;
    const CScheduleCapability* cap = phone.GetCurCapability();
    // A missing capability counts as not allowed and leads to the same message.
    const bool allowed = cap && (right == ScheduleRight::get   ? cap->m_bCanGet
                                 : right == ScheduleRight::set ? cap->m_bCanSet
                                                               : cap->m_bCanErase);
    if (allowed)
        return true;
    // The message number is 1 for writing, 2 for reading and 3 for erasing, which differs from the
    // order of the enum.
    phone.showNotSupportedMessage(right == ScheduleRight::set ? 1 : right == ScheduleRight::get ? 2 : 3);
    return false;
}

} // namespace

bool CSchedulePhone::CanRead()
{
    return ScheduleCapabilityAllows(*this, ScheduleRight::get);
}

bool CSchedulePhone::CanWrite()
{
    return ScheduleCapabilityAllows(*this, ScheduleRight::set);
}

bool CSchedulePhone::CanErase()
{
    return ScheduleCapabilityAllows(*this, ScheduleRight::erase);
}

bool CSchedulePhone::ReadSchedules(CScheduleList& list)
{
    // The operator lives only for this one transfer and points at the caller's list, which is
    // filled in place.
    CScheduleCommOperator op(GetCurDevice(), GetScheduleDll(), this, &list);
    return internalGetData(op);
}

bool CSchedulePhone::WriteSchedules(CScheduleList& list)
{
    CScheduleCommOperator op(GetCurDevice(), GetScheduleDll(), this, &list);
    return internalPutData(op);
}

bool CSchedulePhone::EraseSchedules()
{
    // The null list is fine for erasing, but reading, writing or converting with this operator
    // would fail.
    CScheduleCommOperator op(GetCurDevice(), GetScheduleDll(), this, nullptr);
    return internalEraseData(op);
}
