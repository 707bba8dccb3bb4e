#pragma once
// Opens and closes a phone's engine for one transfer.
//
//   CreateOnly       load the model's engine, no connection (conversions, capability)
//   OpenOnly         connect over the opener's device (after CreateOnly)
//   Restart          ask the engine to restart the phone's session
//   CloseAndDestroy  disconnect when connected, then destroy the engine
//
// Each gives true on success; a failure stores internalGetLastErr() in m_nLastErr.
// The destructor closes and destroys what the opener made.

#include "engine/CommEngine.h"

class CPhoneDllBase;
class CPhoneBase;

class CCommEngOpener {
public:
    CCommEngOpener(int nDeviceType, CPhoneDllBase* pDll, CPhoneBase* pPhone);
    virtual ~CCommEngOpener();
    CCommEngOpener(const CCommEngOpener&) = delete;
    CCommEngOpener& operator=(const CCommEngOpener&) = delete;

    bool CreateOnly();
    bool OpenOnly();
    bool Restart();
    bool CloseAndDestroy();

    // The engine's reason for the last failure: the binding's stored error, else the
    // engine's error query, else CE_ERR_UNKNOWN (never 0).
    int internalGetLastErr() const;

    int GetDeviceType() const { return m_nDeviceType; }
    CPhoneDllBase* GetDll() const { return m_pDll; }
    CPhoneBase* GetPhone() const { return m_pPhone; }
    CE_HANDLE GetHandle() const;
    int GetLastErr() const { return m_nLastErr; }
    void SetLastErr(int code) { m_nLastErr = code; }

protected:
    int m_nDeviceType;
    CPhoneDllBase* m_pDll;
    CPhoneBase* m_pPhone;
    int m_nLastErr = 0;

private:
    bool Fail();
    bool m_bCreated = false;
    bool m_bOpened = false;
};
