#pragma once
// Calendar entries between the document and the phone through the model's communication
// engine: the engine binding, the record block of one write, the operation of one
// transfer and the phone object.

#include "calendarphone/ScheduleCapability.h"

#include "engine/CommEngineSchedule.h"

#include "vxext/CommEngOperator.h"
#include "vxext/PhoneBase.h"
#include "vxext/PhoneDllBase.h"

#include <memory>
#include <vector>

class CScheduleList;

class CSchedulePhoneDll : public CPhoneDllBase {
public:
    // The base binding, then the six calendar entry points by name (missing ones stay null).
    int InitProcAddresses() override;

    CE_GetPhoneInfo_t m_pfnGetPhoneInfo = nullptr;
    CE_SdGetSchedules_t m_pfnGetSchedules = nullptr;
    CE_SdSetSchedules_t m_pfnSetSchedules = nullptr;
    CE_SdEraseAll_t m_pfnEraseAll = nullptr;
    CE_SdConvertFromPhoneFormat_t m_pfnConvertFromPhoneFormat = nullptr;
    CE_SdConvertToPhoneFormat_t m_pfnConvertToPhoneFormat = nullptr;
};

// The records of a list for one engine call, in list order.
class CPhoneRecordArray {
public:
    // phoneAlarmTimeFmt: the capability's "AlarmTimeFmt" (see MakeSchedulePhoneRecord).
    CPhoneRecordArray(const CScheduleList& list, int phoneAlarmTimeFmt);

    int32_t* CountAddress() { return &m_nCount; }
    int32_t GetCount() const { return m_nCount; }
    SchedulePhoneRecord* GetData() { return m_records.empty() ? nullptr : m_records.data(); }
    const std::vector<SchedulePhoneRecord>& Records() const { return m_records; }

private:
    int32_t m_nCount = 0;
    std::vector<SchedulePhoneRecord> m_records;
};

class CSchedulePhone;

class CScheduleCommOperator : public CCommEngOperator {
public:
    // pList: the list to fill (reading) or to send (writing); null for erasing.
    CScheduleCommOperator(int nDeviceType, CSchedulePhoneDll* pDll, CSchedulePhone* pPhone, CScheduleList* pList);
    ~CScheduleCommOperator() override;

    bool ReadFromPhone() override;
    bool WriteToPhone() override;
    bool EraseOnPhone() override;
    bool ConvertFromPhoneFormat(const CE_PhoneFormatData* data) override;
    bool ConvertToPhoneFormat() override;

    // Per-record callback: a new item from the record joins the list unless the list holds
    // the same entry or is full; 0 then (the record is dropped).
    static int32_t RecordProc(int32_t reserved, const SchedulePhoneRecord* record, void* user);

private:
    int PhoneAlarmTimeFmt() const;
    bool Failed();  // stores the engine's reason; false

    CSchedulePhoneDll* m_pScheduleDll;
    CSchedulePhone* m_pSchedulePhone;
    CScheduleList* m_pList;
};

class CSchedulePhone : public CPhoneBase {
public:
    static constexpr int kToolId = 5;

    // Switches the class library's voice guide off.
    explicit CSchedulePhone(const CMyLocale* pLocale = nullptr);
    ~CSchedulePhone() override;

    std::unique_ptr<CPhoneInfoBase> CreatePhoneInfo(int nDeviceType) override;
    // Types 3-5 and runs without bAskEngine set error 17 and succeed; others ask the engine.
    bool onSyncPhoneInfo(CPhoneInfoBase* pInfo, bool bAskEngine, bool bSilent, int& nError) override;

    // Device prepared and the capability allows it; else the not-supported message and false.
    bool CanRead();
    bool CanWrite();
    bool CanErase();
    // Appends the phone's entries to list (duplicates and what does not fit are dropped).
    bool ReadSchedules(CScheduleList& list);
    bool WriteSchedules(CScheduleList& list);
    bool EraseSchedules();

    CSchedulePhoneDll* GetScheduleDll() const { return static_cast<CSchedulePhoneDll*>(GetDll()); }
    CScheduleCapability* GetCapability(int nDeviceType) const
    {
        return static_cast<CScheduleCapability*>(GetPhoneInfo(nDeviceType));
    }
    CScheduleCapability* GetCurCapability() const { return GetCapability(GetCurDevice()); }
};
