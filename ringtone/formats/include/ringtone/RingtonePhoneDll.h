#pragma once
// The ringtone program's binding to a phone's engine: the generic entry points of the
// class library plus the twelve melody and phone-file entry points, bound by name. A
// missing entry point stays null; call them through Call(), which fails a null one.

#include "engine/CommEngineMelody.h"
#include "vxext/PhoneDllBase.h"

class CRingtonePhoneDll : public CPhoneDllBase {
public:
    static constexpr int kNumEntries = 12;
    // Names in slot order.
    static const char* const kEntryNames[kNumEntries];

    // Base first (0 ends with 0), then the twelve names; 1 even when some are missing.
    int InitProcAddresses() override;

    CE_GetPhoneInfo_t CE_CmGetPhoneInfo = nullptr;
    CE_CmGetMelody_t CE_CmGetMelody = nullptr;
    CE_CmSetMelody_t CE_CmSetMelody = nullptr;
    CE_CmEraseAllMelodies_t CE_CmEraseAllMelodies = nullptr;
    CE_CmConvertFromPhoneFormat_t CE_CmConvertFromPhoneFormat = nullptr;
    CE_CmConvertToPhoneFormat_t CE_CmConvertToPhoneFormat = nullptr;
    CE_CmSetMotorolaType_t CE_CmSetMotorolaType = nullptr;
    // Taken by the phone file browsers, which cast them to their record types.
    CE_EntryPoint_t CE_CmReadMelodyData = nullptr;
    CE_EntryPoint_t CE_CmReadMelody = nullptr;
    CE_EntryPoint_t CE_WuReadFolderList = nullptr;
    CE_EntryPoint_t CE_WuReadOneFolder = nullptr;
    CE_EntryPoint_t CE_WuReadOneFile = nullptr;

    // Slot i in the order of kEntryNames, as an untyped address (null when unbound).
    const void* EntryAt(int i) const;
};
