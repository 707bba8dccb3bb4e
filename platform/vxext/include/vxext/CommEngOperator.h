#pragma once
// One transfer of one data set. The phone object runs it (CPhoneBase::internalGetData,
// internalPutData, internalEraseData) and calls the slots; programs override those their
// data set needs. A failing slot returns false and leaves its error in m_nLastErr
// (usually internalGetLastErr()).
//
// Devices that reach the phone (cable, IrDA, Bluetooth) use ReadFromPhone, WriteToPhone
// and EraseOnPhone. The others go through phone-format data in storage: writing is
// ConvertToPhoneFormat (the engine hands each piece to putToStorageProc) then
// PutToStorage; reading is GetFromStorage then ConvertFromPhoneFormat per piece.

#include "vxext/CommEngOpener.h"

#include <cstdint>
#include <string>
#include <vector>

class CCommEngOperator : public CCommEngOpener {
public:
    using CCommEngOpener::CCommEngOpener;
    ~CCommEngOperator() override;

    virtual bool ReadFromPhone();
    virtual bool GetFromStorage();
    virtual bool WriteToPhone();
    virtual bool PutToStorage();
    virtual bool EraseOnPhone();
    virtual bool ConvertFromPhoneFormat(const CE_PhoneFormatData* data);
    virtual bool ConvertToPhoneFormat();

    // Callback of the engine's convert-to entry points; user is the operation. Copies the
    // data before returning. 0 (stop) for a malformed record. PutToStorage writes every piece
    // under its own name and refuses a run in which two pieces would share one (nothing is
    // written then: the later piece would replace the earlier).
    static int32_t putToStorageProc(const CE_PhoneFormatData* data, void* user);

    // Phone-format data collected from the engine or read from storage.
    struct CPhoneFormatItem {
        int kind = 0;  // 0 bytes, 1 text
        std::string name;
        std::vector<uint8_t> bytes;
    };
    const std::vector<CPhoneFormatItem>& GetPhoneData() const { return m_phoneData; }
    void ClearPhoneData() { m_phoneData.clear(); }

    // The card: DataFolder()/"MemoryCard" unless set. Each data set and model keeps its pieces
    // in its own sub-folder, GetStorageFolder() = card/<data set>/<model key>, so pieces of
    // other programs or models never reach this operation's conversion.
    std::string GetCardFolder() const;
    void SetCardFolder(const std::string& folder) { m_strCardFolder = folder; }
    std::string GetStorageFolder() const;

    static constexpr int32_t kMaxPhoneData = 64 << 20;  // largest piece taken from an engine

protected:
    std::vector<CPhoneFormatItem> m_phoneData;

private:
    std::string m_strCardFolder;
};
