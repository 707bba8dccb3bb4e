// Capability queries of every data set, answered from the model's INI file.
#include "SimPhone.h"

#include "core/IniFile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds a capability record from the INI section of a device and passes it to the caller's
// callback. Matching offset keys go through Apply into a buffer that grows as needed; the declared
// size and then the four leading fields are put in last, so they describe the finished record. The
// buffer is local to the query, so the callback must copy what it wants to keep.
constexpr size_t kMaxRecord = 1 << 20;
constexpr size_t kModuleOwned = 16;  // size, device, model, tool

// Stores the low byte first whatever the machine's own order: 1384 is 0x568 and becomes 68 05 00
// 00. The buffer grows, zero-filled, when the four bytes reach past its end.
void Put32(std::vector<uint8_t>& rec, size_t at, int32_t v) {
    if (at + 4 > rec.size())
        rec.resize(at + 4);
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        rec[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

// Applies one "offset=value" line; false when the line is malformed.
bool Apply(std::vector<uint8_t>& rec, size_t offset, const std::string& value) {
    if (offset < kModuleOwned || offset >= kMaxRecord)
        return false;
    if (value.compare(0, 5, "text:") == 0) {
        std::string text = value.substr(5);
        if (offset + text.size() > kMaxRecord)
            return false;
        if (offset + text.size() > rec.size())
            rec.resize(offset + text.size());
        std::memcpy(rec.data() + offset, text.data(), text.size());
        return true;
    }
    size_t at = offset, start = 0;
    // The test is <= so that an empty value or a trailing comma still yields a last field. "1,1,0"
    // at offset 112 fills 112, 116 and 120.
    while (start <= value.size()) {
        size_t comma = value.find(',', start);
        if (comma == std::string::npos)
            comma = value.size();
        if (at + 4 > kMaxRecord)
            return false;
        Put32(rec, at, ParseProfileInt(value.substr(start, comma - start)));
        at += 4;
        start = comma + 1;
    }
    return true;
}

} // namespace

bool SimEngine::BuildPhoneInfo(const char* dataSet, int deviceType, std::vector<uint8_t>& rec) {
    const std::string section = "Device" + std::to_string(deviceType);
    const std::string prefix = std::string(dataSet) + ".";
    rec.assign(sizeof(CE_PhoneInfoBase), 0);
    bool any = false;
    int declared = 0;
    for (const std::string& key : ini.Keys(section)) {
        if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string rest = key.substr(prefix.size());
        std::string value = ini.GetString(section, key);
        if (rest == "Size") {
            declared = ParseProfileInt(value);
            continue;
        }
        // Seven digits at most keep stoul from overflowing; Apply then checks the range.
        if (rest.find_first_not_of("0123456789") != std::string::npos || rest.size() > 7)
            continue;
        if (Apply(rec, std::stoul(rest), value))
            any = true;
    }
    if (!any)
        return false;
    // A declared size may also shorten the record, dropping values written past it, but never
    // below the base struct.
    if (declared > 0 && static_cast<size_t>(declared) <= kMaxRecord)
        rec.resize(std::max(static_cast<size_t>(declared), sizeof(CE_PhoneInfoBase)));
    Put32(rec, 0, static_cast<int32_t>(rec.size()));
    Put32(rec, 4, deviceType);
    Put32(rec, 8, phoneId);
    Put32(rec, 12, toolId);
    return true;
}

namespace {

int32_t GetPhoneInfo(const char* entry, const char* dataSet, CE_HANDLE h, int32_t deviceType,
                     CE_PhoneInfoProc proc, void* user) {
    SIM_ENTER(h, entry);
    if (deviceType < 0 || deviceType >= CE_DEVICE_COUNT || !proc)
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    std::vector<uint8_t> rec;
    if (!e->BuildPhoneInfo(dataSet, deviceType, rec))
        return e->Fail(CE_ERR_NO_PHONE_INFO);
    proc(reinterpret_cast<const CE_PhoneInfoBase*>(rec.data()), user);
    return 1;
}

} // namespace

// The ds argument is both joined into the function name and turned into text: Cm gives
// CE_CmGetPhoneInfo and the key prefix "Cm.".
#define SIM_PHONE_INFO(ds)                                                                     \
    SIM_EXPORT int32_t CE_##ds##GetPhoneInfo(CE_HANDLE h, int32_t deviceType, CE_PhoneInfoProc proc, \
                                             void* user) {                                     \
        return GetPhoneInfo("CE_" #ds "GetPhoneInfo", #ds, h, deviceType, proc, user);        \
    }

SIM_PHONE_INFO(Cm)
SIM_PHONE_INFO(Ml)
SIM_PHONE_INFO(Us)
SIM_PHONE_INFO(Sd)
SIM_PHONE_INFO(Wu)
