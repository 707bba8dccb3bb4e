// Calendar capability record from bytes: the engine's declared size is trusted only as far
// as the bytes reach.
#include "calendarphone/ScheduleCapability.h"

#include "engine/RecordView.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < sizeof(CE_PhoneInfoBase))
        return 0;
    // The record's declared size is cut to what the input holds.
    std::vector<uint8_t> bytes(data, data + size);
    const CEngineRecordView view = CEngineRecordView::OfPhoneInfoBytes(bytes.data(), bytes.size());
    const auto declared = int32_t(view.Size());
    std::memcpy(bytes.data(), &declared, 4);
    static CScheduleCapability cap(0);  // built once: construction reads the profile
    cap.FillByDefault();
    cap.FillByCommEng(reinterpret_cast<const CE_PhoneInfoBase*>(bytes.data()));
    (void)CScheduleCapability::GetWeekdayText(cap.m_nAlarmTimeFmt);
    return 0;
}
