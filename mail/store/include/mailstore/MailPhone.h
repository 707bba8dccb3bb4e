#pragma once
// Mail between the phone and the program through the model's communication engine:
// the engine binding, the capability record per connection device, the phone object and
// the operation of one transfer.

#include "engine/CommEngineMail.h"

#include "vxext/CommEngOperator.h"
#include "vxext/PhoneBase.h"
#include "vxext/PhoneDllBase.h"
#include "vxext/PhoneInfoBase.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CMailBox;
class CMailRecord;

class CMailPhoneDll : public CPhoneDllBase {
public:
    int InitProcAddresses() override;

    // Bound by name; null when the engine lacks the entry point.
    CE_GetPhoneInfo_t m_pfnGetPhoneInfo = nullptr;
    CE_MlGetBox_t m_pfnGetOutBox = nullptr;
    CE_MlGetBox_t m_pfnGetInBox = nullptr;
    CE_MlSetBox_t m_pfnSetOutBox = nullptr;
    CE_MlSetBox_t m_pfnSetInBox = nullptr;
    CE_MlEraseInBox_t m_pfnEraseInBox = nullptr;
    CE_MlConvertFromPhoneFormat_t m_pfnConvertFromPhoneFormat = nullptr;
    CE_MlConvertToPhoneFormat_t m_pfnConvertToPhoneFormat = nullptr;
};

// Mail capabilities of one connection device; stored in the profile under the record's
// section, filled from the engine's mail capability record.
class CMailPhoneInfo : public CPhoneInfoBase {
public:
    // Defaults, then the profile's values.
    explicit CMailPhoneInfo(int nDeviceType);

    int FillByDefault() override;
    int LoadProfileSettings() override;
    int SaveProfileSettings() override;
    int FillByCommEng(const CE_PhoneInfoBase* info) override;

    int m_nInOutBoxTogether = 0;   // both boxes are read at once
    int m_nInboxMaxGetRecords = 0; // 0: the in-box cannot be read
    int m_nInboxErase = 0;
    int m_nInboxMaxAddEmail = 0;
    int m_nInboxMaxAddSms = 0;
    int m_nInboxMaxEraseAndSetEmail = 0;
    int m_nInboxMaxEraseAndSetSms = 0;
    CRecStd m_inboxRec;
    int m_nOutboxMaxGetRecords = 0; // 0: the out-box cannot be read
    int m_nOutboxErase = 0;
    int m_nOutboxMaxAddEmail = 0;
    int m_nOutboxMaxAddSms = 0;
    int m_nOutboxMaxEraseAndSetEmail = 0;
    int m_nOutboxMaxEraseAndSetSms = 0;
    CRecStd m_outboxRec;
    int m_nMaxEmailAddrLen = 0;
    int m_nMaxEachEmailAddrLen = 0;
    int m_nMaxEmailSubLen = 0;
    int m_nMaxEmailBodyLen = 0;
    int m_nMaxAddressTo = 0;
    int m_nMaxAddressCc = 0;
    int m_nMaxAddressBcc = 0;
    int m_nMaxAttachments = 0;
    int m_nSeparateAttach = 0;     // attachments travel apart, read by file name
    CItemStr m_strItem;
    int m_nMaxSmsAddressLen = 0;
    int m_nMaxSmsBodyLen = 0;

private:
    // Value, profile name, engine offset.
    template <class F>
    void ForEachValue(F f);
};

class CMailPhone : public CPhoneBase {
public:
    static constexpr int kToolId = 3;

    explicit CMailPhone(const CMyLocale* pLocale = nullptr);

    std::unique_ptr<CPhoneInfoBase> CreatePhoneInfo(int nDeviceType) override;
    bool onSyncPhoneInfo(CPhoneInfoBase* pInfo, bool bAskEngine, bool bSilent, int& nError) override;

    // Prepares the device; false (with the not-supported message) when neither box can be read.
    bool PrepareRead();
    // Prepares the device; false (with the not-supported message) when the in-box cannot be erased.
    bool PrepareErase();
    // Reads the phone's boxes into the targets (either may be null).
    bool GetData(CMailBox* pOutBox, CMailBox* pInBox, bool bChooseBoxes);
    bool EraseData();
    // Writes the boxes' mails into the phone's boxes (either may be null): put mode 0 saves
    // them, 1 sends them as text messages through the message centre of number centerNumber
    // (ignored in mode 0, where the engine gets null). Mails the engine took are marked, also
    // when the write fails.
    bool PutData(CMailBox* pOutBox, CMailBox* pInBox, uint8_t nPutMode, const std::string& centerNumber = {});
    // 1 DoCoMo, 2 au, 3 J-PHONE, else 0.
    int GetPictographType() const;

    CMailPhoneDll* GetMailDll() const { return static_cast<CMailPhoneDll*>(GetDll()); }
    CMailPhoneInfo* GetMailInfo(int nDeviceType) const { return static_cast<CMailPhoneInfo*>(GetPhoneInfo(nDeviceType)); }
    CMailPhoneInfo* GetCurMailInfo() const { return GetMailInfo(GetCurDevice()); }
};

class CMailCommOperator : public CCommEngOperator {
public:
    CMailCommOperator(int nDeviceType, CMailPhoneDll* pDll, CMailPhone* pPhone, CMailBox* pOutBox,
                      CMailBox* pInBox, uint8_t nPutMode, bool bChooseBoxes);
    // The message centre's number handed to the write entry points in put mode 1.
    void SetCenterNumber(std::string number) { m_strCenterNumber = std::move(number); }

    bool ReadFromPhone() override;
    bool GetFromStorage() override;
    bool WriteToPhone() override;
    bool PutToStorage() override;
    bool EraseOnPhone() override;
    bool ConvertFromPhoneFormat(const CE_PhoneFormatData* data) override;
    bool ConvertToPhoneFormat() override;

    // Reads the attachments of both targets by file name (phones that send them apart).
    bool ReadAttachments();

    CMailBox* GetOutBox() const { return m_pOutBox; }
    CMailBox* GetInBox() const { return m_pInBox; }

    // Engine callbacks; user is the operation.
    static void InboxRecordProc(const MailPhoneRecord* record, void* user);
    static void OutboxRecordProc(const MailPhoneRecord* record, void* user);
    static void AttachmentFileProc(const CE_PhoneFile* file, void* user);
    static void ProgressProc(int32_t done, int32_t total, void* user);

private:
    CMailPhoneInfo* Info() const;
    bool Failed();  // stores the engine's reason; false
    void File(std::unique_ptr<CMailRecord> record, bool received);

    CMailPhoneDll* m_pMailDll;
    CMailPhone* m_pMailPhone;
    CMailBox* m_pOutBox;
    CMailBox* m_pInBox;
    std::vector<std::pair<std::string, std::string>> m_files;  // (file name, data) read apart
    uint8_t m_nPutMode;
    bool m_bChooseBoxes;
    std::string m_strCenterNumber;  // CP932; used in put mode 1 only
};
