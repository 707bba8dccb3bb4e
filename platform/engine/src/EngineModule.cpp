/*
 * Finds the shared library that drives a phone model and keeps it loaded. A model key is checked
 * before it becomes part of a file name; the model's own library is preferred, with the simulated
 * one as fallback. The resulting full path goes to Load, after which Symbol looks up entry points.
 */
#include "engine/EngineModule.h"

#include "core/FileUtil.h"

#include <dlfcn.h>

namespace vxengine {

namespace {
constexpr const char* kSimulatedModule = "libvxcesim.so";
}

std::string EnginesFolder() {
    return vxfs::ProgramFolder() + "/engines";
}

bool IsPlainModelKey(const std::string& key) {
    if (key.empty() || key.size() > 63)
        return false;
    for (unsigned char c : key) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

std::string ModulePathForModel(const std::string& modelKey) {
    // A refused key gives an empty path, which Load then rejects as not absolute.
    if (!IsPlainModelKey(modelKey))
        return {};
    const std::string folder = EnginesFolder();
    std::string own = folder + "/libvxce_" + modelKey + ".so";
    if (vxfs::FileExists(own))
        return own;
    return folder + "/" + kSimulatedModule;
}

CEngineModule::~CEngineModule() {
    Unload();
}

bool CEngineModule::Load(const std::string& path) {
    Unload();
    m_error.clear();
    if (path.empty() || path.front() != '/') {
        // dlopen searches the library path for relative names; engines load by full path only.
        m_error = "engine module path is not absolute";
        return false;
    }
    // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL
    // keeps the library's names out of later symbol lookups.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* e = dlerror();
        m_error = e ? e : "dlopen failed";
        return false;
    }
    m_path = path;
    return true;
}

// Pointers obtained from Symbol must not be used afterwards.
void CEngineModule::Unload() {
    if (m_handle) {
        dlclose(m_handle);
        m_handle = nullptr;
        m_path.clear();
    }
}

void* CEngineModule::Symbol(const char* name) const {
    if (!m_handle || !name)
        return nullptr;
    return dlsym(m_handle, name);
}

} // namespace vxengine
