#pragma once
// Binding to one phone model's communication engine.
//
// Create loads the model's module (or the simulated phone), binds the entry points by
// name and creates the engine; Open/Close connect it over a device. Derived bindings add
// their data set's entry points in InitProcAddresses:
//
//   int CMyPhoneDll::InitProcAddresses() {
//       if (!CPhoneDllBase::InitProcAddresses())
//           return 0;
//       Bind(m_pfnGetPhoneInfo, "CE_XxGetPhoneInfo");   // stays null when missing
//       return 1;
//   }
//
// and call them through Call(), which fails a missing entry like a failed step.
//
// Errors: a failing step stores the engine's last error (CE_GetLastError), or, when the
// engine says 0, CE_ERR_NO_ENTRY for a missing entry point and CE_ERR_UNKNOWN otherwise.
// Loading failures store CE_ERR_LOAD_FAILED. A successful generic step clears it.

#include "engine/CommEngine.h"

#include <memory>
#include <vector>

namespace vxengine {
class CEngineModule;
}

class CPhoneDllBase {
public:
    CPhoneDllBase();
    virtual ~CPhoneDllBase();
    CPhoneDllBase(const CPhoneDllBase&) = delete;
    CPhoneDllBase& operator=(const CPhoneDllBase&) = delete;

    // 1 when the engine was created; an engine created before is destroyed first.
    virtual int Create(const CE_CommEnginePhone* phone);
    virtual void Destroy();
    virtual int Open(const CE_CommEngineEnv* env);
    virtual int Close(CE_CommEngineEnv* env);
    virtual int Restart();
    // Binds the generic entry points; 0 when no module is loaded.
    virtual int InitProcAddresses();

    CE_HANDLE GetHandle() const { return m_hEngine; }
    bool IsLoaded() const { return m_hEngine != nullptr; }
    // The error stored by the last failing step (0 after a success).
    int GetStoredErr() const { return m_nLastErr; }
    // The engine's own answer (CE_GetLastError), 0 when it cannot be asked.
    int GetLastErr() const;

    // Named files on the phone.
    int GetFileList(CE_FileNameProc proc, void* user);
    int ReadFiles(int count, const char* const* names, CE_FileDataProc proc, void* user);
    int WriteFiles(int count, const char* const* names, CE_FileFillProc proc, void* user);

    // Calls an entry point with the engine handle first; a missing entry point or a zero
    // result stores the error and gives 0.
    template <class F, class... A>
    int Call(F fn, A... args) {
        if (!m_hEngine) {
            if (!m_nLastErr)
                m_nLastErr = CE_ERR_NOT_OPEN;  // keeps why the engine is not there
            return 0;
        }
        if (!fn)
            return StoreFailure(true);
        int r = fn(m_hEngine, args...);
        if (!r)
            return StoreFailure(false);
        m_nLastErr = 0;
        return r;
    }

protected:
    // Address of an exported name, or null when the module lacks or withdraws it.
    void* GetProcAddress(const char* name) const;
    template <class F>
    void Bind(F& slot, const char* name) {
        slot = reinterpret_cast<F>(GetProcAddress(name));
    }
    int StoreFailure(bool missingEntry);
    void StoreError(int code) { m_nLastErr = code; }

private:
    // Modules stay loaded until the binding ends, so no bound address ever dangles.
    std::vector<std::unique_ptr<vxengine::CEngineModule>> m_modules;
    vxengine::CEngineModule* m_pModule = nullptr;
    CE_CommEnginePhone m_phone{};
    CE_HANDLE m_hEngine = nullptr;
    int m_nLastErr = 0;

    CE_HasEntry_t m_pfnHasEntry = nullptr;
    CE_Create_t m_pfnCreate = nullptr;
    CE_Destroy_t m_pfnDestroy = nullptr;
    CE_Open_t m_pfnOpen = nullptr;
    CE_Close_t m_pfnClose = nullptr;
    CE_Restart_t m_pfnRestart = nullptr;
    CE_GetLastError_t m_pfnGetLastError = nullptr;
    CE_GetFileList_t m_pfnGetFileList = nullptr;
    CE_ReadFiles_t m_pfnReadFiles = nullptr;
    CE_WriteFiles_t m_pfnWriteFiles = nullptr;
};
