/*
 * Takes a phone's communication engine through create, open, restart and close, on a DLL object it
 * uses but does not own. Each step returns false on failure and leaves the code in m_nLastErr. Two
 * flags record which steps succeeded, so that CloseAndDestroy, also run by the destructor, undoes
 * just those; the DLL object must therefore outlive the opener.
 */
#include "vxext/CommEngOpener.h"

#include "vxext/CommSet.h"
#include "vxext/PhoneBase.h"
#include "vxext/PhoneDllBase.h"

#include <cstring>
#include <string>

CCommEngOpener::CCommEngOpener(int nDeviceType, CPhoneDllBase* pDll, CPhoneBase* pPhone)
    : m_nDeviceType(nDeviceType), m_pDll(pDll), m_pPhone(pPhone) {}

CCommEngOpener::~CCommEngOpener() {
    if (m_bCreated || m_bOpened)
        CloseAndDestroy();
}

CE_HANDLE CCommEngOpener::GetHandle() const {
    return m_pDll ? m_pDll->GetHandle() : nullptr;
}

int CCommEngOpener::internalGetLastErr() const {
    if (!m_pDll)
        return CE_ERR_LOAD_FAILED;
    // The error the DLL object has stored wins over asking for the last one; when both give 0 the
    // result is CE_ERR_UNKNOWN.
    if (int stored = m_pDll->GetStoredErr())
        return stored;
    if (int asked = m_pDll->GetLastErr())
        return asked;
    return CE_ERR_UNKNOWN;
}

bool CCommEngOpener::Fail() {
    m_nLastErr = internalGetLastErr();
    return false;
}

bool CCommEngOpener::CreateOnly() {
    if (!m_pDll || !m_pPhone) {
        m_nLastErr = CE_ERR_LOAD_FAILED;
        return false;
    }
    CE_CommEnginePhone phone{};
    phone.nSize = sizeof phone;
    phone.nPhoneId = m_pPhone->GetPhoneId();
    phone.nToolId = m_pPhone->GetToolId();
    const std::string key = m_pPhone->GetModelKey();
    // The struct starts zeroed and its last byte is held back, so a key that is too long is cut
    // but still terminated.
    std::strncpy(phone.szModelKey, key.c_str(), sizeof phone.szModelKey - 1);
    if (!m_pDll->Create(&phone))
        return Fail();
    m_bCreated = true;
    return true;
}

bool CCommEngOpener::OpenOnly() {
    if (!m_pDll || !m_pDll->IsLoaded()) {
        m_nLastErr = m_pDll && m_pDll->GetStoredErr() ? m_pDll->GetStoredErr() : CE_ERR_NOT_OPEN;
        return false;
    }
    CCommSet set;
    CE_CommEngineEnv env{};
    env.nSize = sizeof env;
    env.nDeviceType = m_nDeviceType;
    env.nComPort = set.GetCOMPort();
    env.nBtComPort = set.GetBTCOMPort();
    CBTDeviceInfo bt;
    if (set.GetBTDevInfo(&bt))
        std::strncpy(env.szBtAddress, bt.address.c_str(), sizeof env.szBtAddress - 1);
    if (!m_pDll->Open(&env))
        return Fail();
    m_bOpened = true;
    return true;
}

bool CCommEngOpener::Restart() {
    if (!m_pDll || !m_pDll->Restart())
        return Fail();
    return true;
}

bool CCommEngOpener::CloseAndDestroy() {
    bool ok = true;
    if (m_pDll && m_bOpened) {
        CE_CommEngineEnv env{};
        env.nSize = sizeof env;
        env.nDeviceType = m_nDeviceType;
        if (!m_pDll->Close(&env))
            ok = Fail();
    }
    // Cleared even when Close failed, so a later call or the destructor does not close twice;
    // Destroy below still runs.
    m_bOpened = false;
    if (m_pDll && m_bCreated)
        m_pDll->Destroy();
    m_bCreated = false;
    return ok;
}
