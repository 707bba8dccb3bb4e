#pragma once
// Finding and loading engine modules.
//
// An engine for a model lives in ProgramFolder()/engines/ as "libvxce_<model key>.so";
// a model without its own module gets the simulated phone, "libvxcesim.so" in the
// same folder.

#include <string>

namespace vxengine {

std::string EnginesFolder();
// "libvxce_<key>.so" when installed, else the simulated phone's module; "" when the key
// is empty or not a plain name (letters, digits, '_', '-').
std::string ModulePathForModel(const std::string& modelKey);
bool IsPlainModelKey(const std::string& key);

// One dlopen'ed module; unloaded when the object ends.
class CEngineModule {
public:
    CEngineModule() = default;
    ~CEngineModule();
    CEngineModule(const CEngineModule&) = delete;
    CEngineModule& operator=(const CEngineModule&) = delete;

    bool Load(const std::string& path);  // false with Error() set
    void Unload();
    bool IsLoaded() const { return m_handle != nullptr; }
    // Address of an exported name, or null.
    void* Symbol(const char* name) const;
    const std::string& Error() const { return m_error; }
    const std::string& Path() const { return m_path; }

private:
    void* m_handle = nullptr;
    std::string m_path;
    std::string m_error;
};

} // namespace vxengine
