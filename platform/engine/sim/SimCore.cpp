// Generic entry points of the simulated phone.
#include "SimPhone.h"

#include "engine/SimSample.h"

#include "core/FileUtil.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

namespace {

// Guards g_live, which decides whether a handle is valid: CE_Create adds to it, CE_Destroy removes
// from it and SimFromHandle looks handles up in it.
std::mutex g_liveMutex;
std::set<SimEngine*> g_live;  // handles handed out and not yet destroyed

// Removes spaces and tabs only. For a string of nothing but blanks the first erase empties it and
// the second has nothing left to do.
std::string Trim(std::string s) {
    auto notSpace = [](unsigned char c) { return c != ' ' && c != '\t'; };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

// Compares whole items, so a name that is only part of an item doesn't match. The last item ends
// at the string's end, after which start is size + 1 and the loop stops.
bool ListHas(const std::string& list, const std::string& name) {
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos)
            comma = list.size();
        if (Trim(list.substr(start, comma - start)) == name)
            return true;
        start = comma + 1;
    }
    return false;
}

std::string ModelFolder(const std::string& key) {
    return vxfs::DataFolder() + "/SimPhone/" + key;
}

// The model's own INI file; while it has none, the sample shipped in the program folder.
std::string IniPathOf(const std::string& key) {
    return SimOwnOrSample(ModelFolder(key) + "/SimPhone.ini", SimSamplePath(key + ".ini"));
}

} // namespace

// The pointer is only compared with the set, not dereferenced, so a stale or foreign handle gives
// null.
SimEngine* SimFromHandle(CE_HANDLE h) {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    auto* e = static_cast<SimEngine*>(h);
    return g_live.count(e) ? e : nullptr;
}

bool SimEngine::StepFails(const char* entry) {
    if (!ini.HasValue("Faults", entry))
        return false;
    lastError = ini.GetInt("Faults", entry, CE_ERR_UNKNOWN);
    return true;
}

bool SimEngine::NthCallFails(const char* entry) {
    // The counter rises on every call, whether or not a fault is set. The first call of
    // CE_CmReadMelody looks up "CE_CmReadMelody@1", the second "CE_CmReadMelody@2".
    const std::string key = std::string(entry) + "@" + std::to_string(++calls[entry]);
    if (!ini.HasValue("Faults", key))
        return false;
    lastError = ini.GetInt("Faults", key, CE_ERR_UNKNOWN);
    return true;
}

// Creates the folder on first use. An empty string means that failed, and callers must test for it
// before joining a file name to it.
std::string SimEngine::DataSetFolder(const char* name) {
    std::string path = folder + "/" + name;
    return vxfs::MakeDirectories(path) ? path : std::string();
}

// Answers before any engine exists, so it loads the INI file itself. Null arguments or an unusable
// key count as present; only a name listed under Missing gives 0.
SIM_EXPORT int32_t CE_HasEntry(const CE_CommEnginePhone* phone, const char* name) {
    if (!phone || !name)
        return 1;
    std::string key(phone->szModelKey, strnlen(phone->szModelKey, sizeof phone->szModelKey));
    if (!vxfs::IsSafeFileName(key))
        return 1;
    CIniFile ini(IniPathOf(key));
    return ListHas(ini.GetString("Faults", "Missing"), name) ? 0 : 1;
}

SIM_EXPORT CE_HANDLE CE_Create(const CE_CommEnginePhone* phone, int32_t* error) {
    auto fail = [error](int code) -> CE_HANDLE {
        if (error)
            *error = code;
        return nullptr;
    };
    // The size is checked before any other field is read, so a shorter record is refused.
    if (!phone || phone->nSize < static_cast<int32_t>(sizeof(CE_CommEnginePhone)))
        return fail(CE_ERR_BAD_ARGUMENT);
    std::string key(phone->szModelKey, strnlen(phone->szModelKey, sizeof phone->szModelKey));
    if (!vxfs::IsSafeFileName(key))
        return fail(CE_ERR_BAD_ARGUMENT);
    // Owned by the unique_ptr until the end, so each failure return below frees the engine.
    auto e = std::make_unique<SimEngine>();
    e->key = key;
    e->phoneId = phone->nPhoneId;
    e->toolId = phone->nToolId;
    e->folder = ModelFolder(key);
    if (!vxfs::MakeDirectories(e->folder))
        return fail(CE_ERR_IO);
    e->ini.Load(IniPathOf(key));
    // A failed create leaves no handle to ask for the last error, so the code goes out through the
    // error argument.
    if (e->StepFails("CE_Create"))
        return fail(e->lastError);
    std::lock_guard<std::mutex> lock(g_liveMutex);
    SimEngine* raw = e.release();
    g_live.insert(raw);
    if (error)
        *error = 0;
    return raw;
}

SIM_EXPORT void CE_Destroy(CE_HANDLE h) {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    auto* e = static_cast<SimEngine*>(h);
    // Erasing first means that a second destroy, or a null or unknown handle, does nothing.
    if (g_live.erase(e))
        delete e;
}

SIM_EXPORT int32_t CE_Open(CE_HANDLE h, const CE_CommEngineEnv* env) {
    SIM_ENTER(h, "CE_Open");
    if (!env || env->nSize < static_cast<int32_t>(sizeof(CE_CommEngineEnv)))
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    if (env->nDeviceType < 0 || env->nDeviceType >= CE_DEVICE_COUNT)
        return e->Fail(CE_ERR_DEVICE);
    e->device = env->nDeviceType;
    e->open = true;
    return 1;
}

// A null or too short env is accepted and just not written to. Closing an engine that isn't open
// also succeeds.
SIM_EXPORT int32_t CE_Close(CE_HANDLE h, CE_CommEngineEnv* env) {
    SIM_ENTER(h, "CE_Close");
    if (env && env->nSize >= static_cast<int32_t>(sizeof(CE_CommEngineEnv)))
        env->nStatus = 0;
    e->open = false;
    return 1;
}

SIM_EXPORT int32_t CE_Restart(CE_HANDLE h) {
    SIM_ENTER(h, "CE_Restart");
    if (!e->open)
        return e->Fail(CE_ERR_NOT_OPEN);
    return 1;
}

// Reading the error doesn't clear it. An unknown handle has no stored error and gives
// CE_ERR_BAD_ARGUMENT.
SIM_EXPORT int32_t CE_GetLastError(CE_HANDLE h) {
    SimEngine* e = SimFromHandle(h);
    return e ? e->lastError : CE_ERR_BAD_ARGUMENT;
}
