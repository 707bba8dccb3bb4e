#pragma once
// A program's phone: its engine binding, one capability record per connection device,
// and the transfer runs.
//
// Transfer runs (internalGetData / internalPutData / internalEraseData), in order:
//   1. PrepareUsingDevice(true); false ends the run.
//   2. The message before (the record's MsgBefore...); declined ends the run, no error shown.
//   3. Phone devices (0 cable, 1 IrDA, 6 Bluetooth): CreateOnly, OpenOnly, then
//      ReadFromPhone / WriteToPhone / EraseOnPhone.
//      Other devices: CreateOnly, then GetFromStorage + ConvertFromPhoneFormat per piece,
//      or ConvertToPhoneFormat + PutToStorage; erasing is not supported there (kind 3).
//   4. CloseAndDestroy, whatever the step gave.
//   5. Success: the message after. Failure: DisplayCommErrMsg with the operation's error,
//      except CE_ERR_CANCELLED (the user stopped it), which shows nothing.

#include "vxext/PhoneInfoBase.h"

#include <functional>
#include <memory>
#include <string>

class CPhoneDllBase;
class CCommEngOperator;
class CMyLocale;

class CPhoneBase {
public:
    // Takes over pDll. The derived constructor calls initializeAllPhoneInfo.
    CPhoneBase(int nToolId, CPhoneDllBase* pDll, const CMyLocale* pLocale);
    virtual ~CPhoneBase();
    CPhoneBase(const CPhoneBase&) = delete;
    CPhoneBase& operator=(const CPhoneBase&) = delete;

    // A new record for a device type (the base makes a plain CPhoneInfoBase).
    virtual std::unique_ptr<CPhoneInfoBase> CreatePhoneInfo(int nDeviceType);
    // Brings one record up to date; the base checks the record and sets nError 0.
    // Overrides call the base first and stop when it fails. nError 17: no data, the record
    // keeps its values; the sync still counts as done.
    virtual bool onSyncPhoneInfo(CPhoneInfoBase* pInfo, bool bAskEngine, bool bSilent, int& nError);

    // CreatePhoneInfo for device types 0-6.
    void initializeAllPhoneInfo();
    // onSyncPhoneInfo for every device; records filled from the engine are saved.
    // With bAskEngine the engine is created for the run. False when a device failed.
    bool SyncAllPhoneInfo(bool bAskEngine);
    bool IsSyncAllPhoneInfoDone() const { return m_bSyncDone; }

    int GetToolId() const { return m_nToolId; }
    CPhoneDllBase* GetDll() const { return m_pDll.get(); }
    int GetCurDevice() const { return m_nCurDevice; }
    void SetCurDevice(int nDeviceType);
    // Record of a device type (null outside 0-6 or before initializeAllPhoneInfo).
    CPhoneInfoBase* GetPhoneInfo(int nDeviceType) const;
    CPhoneInfoBase* GetCurPhoneInfo() const { return GetPhoneInfo(m_nCurDevice); }
    bool IsDeviceSupported(int nDeviceType) const;

    int GetPhoneId() const { return m_nPhoneId; }
    bool IsPhoneSpecified() const { return m_nPhoneId > 0; }
    std::string GetModelKey() const;
    std::string GetModelName() const;
    std::string GetCarrierName() const;
    // Pictograph set of the model's carrier: 1 DoCoMo, 2 au, 3 J-PHONE, else 0.
    int GetSpecCharTypeByCarrierName() const;
    void SetBTCOMPort(int nPort, int nSave);

    // Checks that the phone can be reached over the current device; with bShowMessages
    // the reason for false is shown.
    bool PrepareUsingDevice(bool bShowMessages);

    bool internalGetData(CCommEngOperator& op);
    bool internalPutData(CCommEngOperator& op);
    bool internalEraseData(CCommEngOperator& op);

    // Messages. kind is the caller's (1 before, 2 after); an empty text shows nothing.
    // Before: bAsk gives OK/Cancel and false on Cancel; otherwise OK only.
    bool showCommunicateMessageBefore(int nKind, const std::string& text, bool bAsk);
    void showCommunicateMessageAfter(int nKind, const std::string& text);
    // 1 write, 2 read, 3 erase.
    void showNotSupportedMessage(int nKind);
    void DisplayCommErrMsg(int nError);
    static std::string CommErrText(int nError);

    // Voice guide: plays "Sounds/Guide<n>.wav" of the program folder when the flag is on,
    // the file exists and a player is installed (4 before, 8 after a write).
    void PlaySoundGuide(int nSound);
    static void SetSoundGuidePlayer(std::function<void(const std::string& wavPath)> player);
    static inline bool c_bEnableSound = true;
    static void EnableSound(bool bEnable) { c_bEnableSound = bEnable; }
    static bool IsSoundEnabled() { return c_bEnableSound; }

private:
    enum class Run { get, put, erase };
    bool RunTransfer(CCommEngOperator& op, Run run);
    bool RunSteps(CCommEngOperator& op, Run run);

    int m_nToolId;
    std::unique_ptr<CPhoneDllBase> m_pDll;
    const CMyLocale* m_pLocale;
    int m_nCurDevice = 0;
    int m_nPhoneId = 0;
    bool m_bSyncDone = false;
    std::unique_ptr<CPhoneInfoBase> m_records[CE_DEVICE_COUNT];
};
