/*
 * Loads the engine module that fits a phone model, creates one engine in it and forwards calls to
 * the module's exported functions. Create comes first: it picks the module, binds the entry points
 * and makes the engine that the other calls work on. Loaded modules stay in m_modules, so
 * returning to an earlier model reuses its module. Create returns 1 or 0 and leaves the reason for
 * a failure in m_nLastErr.
 */
#include "vxext/PhoneDllBase.h"

#include "engine/EngineModule.h"

#include <cstring>
#include <string>

CPhoneDllBase::CPhoneDllBase() = default;

CPhoneDllBase::~CPhoneDllBase() {
    Destroy();
}

int CPhoneDllBase::Create(const CE_CommEnginePhone* phone) {
    // The old engine has to go before the entry points are bound again, since m_pfnDestroy still
    // belongs to its module.
    Destroy();
    m_nLastErr = 0;
    if (!phone) {
        m_nLastErr = CE_ERR_BAD_ARGUMENT;
        return 0;
    }
    m_phone = *phone;
    // The copy gets its own size and a forced terminator, whatever the caller filled in.
    m_phone.nSize = sizeof m_phone;
    m_phone.szModelKey[sizeof m_phone.szModelKey - 1] = 0;
    const std::string path = vxengine::ModulePathForModel(m_phone.szModelKey);
    if (path.empty()) {
        m_nLastErr = CE_ERR_LOAD_FAILED;
        return 0;
    }
    vxengine::CEngineModule* module = nullptr;
    for (auto& m : m_modules)
        if (m->Path() == path)
            module = m.get();
    if (!module) {
        auto m = std::make_unique<vxengine::CEngineModule>();
        if (!m->Load(path)) {
            m_nLastErr = CE_ERR_LOAD_FAILED;
            return 0;
        }
        module = m.get();
        m_modules.push_back(std::move(m));
    }
    m_pModule = module;
    // Set before the other entry points, because GetProcAddress asks it about each name.
    m_pfnHasEntry = reinterpret_cast<CE_HasEntry_t>(m_pModule->Symbol("CE_HasEntry"));
    if (!InitProcAddresses()) {
        m_nLastErr = CE_ERR_NO_ENTRY;
        return 0;
    }
    if (!m_pfnCreate) {
        m_nLastErr = CE_ERR_NO_ENTRY;
        return 0;
    }
    int32_t error = 0;
    m_hEngine = m_pfnCreate(&m_phone, &error);
    if (!m_hEngine) {
        m_nLastErr = error ? error : CE_ERR_UNKNOWN;
        return 0;
    }
    return 1;
}

void CPhoneDllBase::Destroy() {
    if (m_hEngine && m_pfnDestroy)
        m_pfnDestroy(m_hEngine);
    // Clearing the handle makes a second call do nothing, such as the one from the destructor.
    m_hEngine = nullptr;
}

int CPhoneDllBase::InitProcAddresses() {
    if (!m_pModule)
        return 0;
    Bind(m_pfnCreate, "CE_Create");
    Bind(m_pfnDestroy, "CE_Destroy");
    Bind(m_pfnOpen, "CE_Open");
    Bind(m_pfnClose, "CE_Close");
    Bind(m_pfnRestart, "CE_Restart");
    Bind(m_pfnGetLastError, "CE_GetLastError");
    Bind(m_pfnGetFileList, "CE_FlGetFileList");
    Bind(m_pfnReadFiles, "CE_FlReadFiles");
    Bind(m_pfnWriteFiles, "CE_FlWriteFiles");
    return 1;
}

// A symbol that exists can still be refused: if the module has CE_HasEntry and it denies the name
// for this phone, the result is null. Without CE_HasEntry the symbol alone decides.
void* CPhoneDllBase::GetProcAddress(const char* name) const {
    if (!m_pModule || !name)
        return nullptr;
    void* sym = m_pModule->Symbol(name);
    if (sym && m_pfnHasEntry && !m_pfnHasEntry(&m_phone, name))
        return nullptr;
    return sym;
}

int CPhoneDllBase::GetLastErr() const {
    if (!m_hEngine || !m_pfnGetLastError)
        return 0;
    return m_pfnGetLastError(m_hEngine);
}

// The engine's own error wins; if it has none, missingEntry selects the code. The 0 returned lets
// a caller pass the failure straight on.
int CPhoneDllBase::StoreFailure(bool missingEntry) {
    int q = GetLastErr();
    m_nLastErr = q ? q : (missingEntry ? CE_ERR_NO_ENTRY : CE_ERR_UNKNOWN);
    return 0;
}

int CPhoneDllBase::Open(const CE_CommEngineEnv* env) {
    return Call(m_pfnOpen, env);
}

int CPhoneDllBase::Close(CE_CommEngineEnv* env) {
    return Call(m_pfnClose, env);
}

int CPhoneDllBase::Restart() {
    return Call(m_pfnRestart);
}

int CPhoneDllBase::GetFileList(CE_FileNameProc proc, void* user) {
    return Call(m_pfnGetFileList, proc, user);
}

int CPhoneDllBase::ReadFiles(int count, const char* const* names, CE_FileDataProc proc, void* user) {
    return Call(m_pfnReadFiles, static_cast<int32_t>(count), names, proc, user);
}

int CPhoneDllBase::WriteFiles(int count, const char* const* names, CE_FileFillProc proc, void* user) {
    return Call(m_pfnWriteFiles, static_cast<int32_t>(count), names, proc, user);
}
