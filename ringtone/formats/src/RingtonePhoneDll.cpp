/*
 * Ties the engine's exported ringtone functions to typed pointers by name. The base class binds
 * its own entries first, then each pointer here is bound with its name from a fixed table, and
 * EntryAt maps the same indices back to the pointers.
 */
#include "ringtone/RingtonePhoneDll.h"

// The order is a contract: InitProcAddresses and EntryAt both use literal indices into it. A name
// inserted in the middle would shift the later ones onto the wrong pointers, so extend all three
// places together.
const char* const CRingtonePhoneDll::kEntryNames[kNumEntries] = {
    "CE_CmGetPhoneInfo",    "CE_CmGetMelody",       "CE_CmSetMelody",
    "CE_CmEraseAllMelodies", "CE_CmConvertFromPhoneFormat", "CE_CmConvertToPhoneFormat",
    "CE_CmSetMotorolaType", "CE_CmReadMelodyData",  "CE_CmReadMelody",
    "CE_WuReadFolderList",  "CE_WuReadOneFolder",   "CE_WuReadOneFile",
};

int CRingtonePhoneDll::InitProcAddresses() {
    // If the base class fails, 0 is returned before any ringtone entry is bound.
    if (!CPhoneDllBase::InitProcAddresses())
        return 0;
    Bind(CE_CmGetPhoneInfo, kEntryNames[0]);
    Bind(CE_CmGetMelody, kEntryNames[1]);
    Bind(CE_CmSetMelody, kEntryNames[2]);
    Bind(CE_CmEraseAllMelodies, kEntryNames[3]);
    Bind(CE_CmConvertFromPhoneFormat, kEntryNames[4]);
    Bind(CE_CmConvertToPhoneFormat, kEntryNames[5]);
    Bind(CE_CmSetMotorolaType, kEntryNames[6]);
    Bind(CE_CmReadMelodyData, kEntryNames[7]);
    Bind(CE_CmReadMelody, kEntryNames[8]);
    Bind(CE_WuReadFolderList, kEntryNames[9]);
    Bind(CE_WuReadOneFolder, kEntryNames[10]);
    Bind(CE_WuReadOneFile, kEntryNames[11]);
    return 1;
}

// EntryAt(7), for example, gives the pointer bound under kEntryNames[7], CE_CmReadMelodyData. An
// index outside 0 to 11 gives null.
const void* CRingtonePhoneDll::EntryAt(int i) const {
    switch (i) {
    case 0: return reinterpret_cast<const void*>(CE_CmGetPhoneInfo);
    case 1: return reinterpret_cast<const void*>(CE_CmGetMelody);
    case 2: return reinterpret_cast<const void*>(CE_CmSetMelody);
    case 3: return reinterpret_cast<const void*>(CE_CmEraseAllMelodies);
    case 4: return reinterpret_cast<const void*>(CE_CmConvertFromPhoneFormat);
    case 5: return reinterpret_cast<const void*>(CE_CmConvertToPhoneFormat);
    case 6: return reinterpret_cast<const void*>(CE_CmSetMotorolaType);
    case 7: return reinterpret_cast<const void*>(CE_CmReadMelodyData);
    case 8: return reinterpret_cast<const void*>(CE_CmReadMelody);
    case 9: return reinterpret_cast<const void*>(CE_WuReadFolderList);
    case 10: return reinterpret_cast<const void*>(CE_WuReadOneFolder);
    case 11: return reinterpret_cast<const void*>(CE_WuReadOneFile);
    default: return nullptr;
    }
}
