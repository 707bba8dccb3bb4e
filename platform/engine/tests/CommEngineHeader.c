/* The interface header as a C engine sees it. */
#include "engine/CommEngine.h"
#include "engine/CommEngineSchedule.h"
#include "engine/CommEngineBrowse.h"

/* Gives sizes as the C compiler computes them, for a C++ test to compare with its own. Selector 5
   takes the default branch, the offset of nCount. */
size_t CeSizeInC(int which) {
    switch (which) {
    case 0: return sizeof(CE_CommEnginePhone);
    case 1: return sizeof(CE_CommEngineEnv);
    case 2: return sizeof(CE_PhoneInfoBase);
    case 3: return sizeof(CE_PhoneFormatData);
    case 4: return sizeof(CE_PhoneFile);
    case 6: return sizeof(SchedulePhoneRecord);
    default: return offsetof(CE_PhoneFormatData, nCount);
    }
}
