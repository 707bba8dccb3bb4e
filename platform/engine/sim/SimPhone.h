#pragma once
// The simulated phone: one engine instance per CE_Create.
//
// Its store is DataFolder()/SimPhone/<model key>/; the INI file "SimPhone.ini" there
// answers capability queries and switches faults on:
//
//   [Faults]
//   Missing=CE_Restart,CE_CmGetPhoneInfo   ; names the module withdraws for this model
//   CE_Open=23                              ; that step fails with error 23
//   CE_WuReadOneFile@2=802                  ; only its second call fails, with error 802
//
//   [Device0]                               ; one section per connection device 0-6
//   Cm.Size=1384                            ; record size of a data set (default: what is set)
//   Cm.36=1                                 ; 32-bit value at byte offset 36
//   Cm.112=1,1,0                            ; consecutive 32-bit values from offset 112
//   Cm.200=text:Hello                       ; bytes of a text, no terminator added
//
// A data set is named by the two letters after "CE_" of its entry points (Cm, Ml, Us, Sd,
// Wu). Offsets below 16 are the module's own (size, device, model, tool). No section or
// no value of the data set: the query fails with error 17.
//
// While a model has no SimPhone.ini of its own, the sample "SimPhone/<key>.ini" of the
// program folder stands in for it (read only); so do sample data files ("SimPhone/<key>/Mail/
// InBox.dat") until the first write, see engine/SimSample.h.
//
// Adding a data set: a new source file whose entry points start with SIM_ENTER and
// report failures through Fail().

#include "engine/CommEngine.h"

#include "core/IniFile.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

struct SimEngine {
    std::string key;
    int phoneId = 0;
    int toolId = 0;
    std::string folder;    // the model's store
    CIniFile ini;
    bool open = false;
    int device = -1;
    int lastError = 0;
    std::vector<uint8_t> melodyData;  // handed out by CE_CmGetMelody, valid until its next call
    std::map<std::string, int> calls;  // calls per entry point, for "name@n" faults
    int keyCodeType = 0;              // CE_CmSetMotorolaType: 0 relative octaves, 1 absolute

    // 0 and sets lastError.
    int Fail(int code) {
        lastError = code;
        return 0;
    }
    // True when the INI file says the step named entry fails; sets lastError to its code.
    bool StepFails(const char* entry);
    // The capability record of a data set ("Sd") for a device from the INI file; false when
    // the INI file has no value of it.
    bool BuildPhoneInfo(const char* dataSet, int deviceType, std::vector<uint8_t>& rec);
    // Counts a call of entry; true when "entry@<that count>" names a fault (sets lastError).
    bool NthCallFails(const char* entry);
    // Sub-folder of the store for one data set, created when missing; "" on failure.
    std::string DataSetFolder(const char* name);
};

SimEngine* SimFromHandle(CE_HANDLE h);

// Start of every entry point after CE_Create: checks the handle and the fault switch.
#define SIM_ENTER(h, name)                       \
    SimEngine* e = SimFromHandle(h);             \
    if (!e)                                      \
        return 0;                                \
    if (e->StepFails(name))                      \
        return 0;                                \
    e->lastError = 0
