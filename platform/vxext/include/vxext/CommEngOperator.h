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
    // data before returning. 0 (stop) for a malformed record.
    static int32_t putToStorageProc(const CE_PhoneFormatData* data, void* user);

    // Phone-format data collected from the engine or read from storage.
    struct CPhoneFormatItem {
        int kind = 0;  // 0 bytes, 1 text
        std::string name;
        std::vector<uint8_t> bytes;
    };
    const std::vector<CPhoneFormatItem>& GetPhoneData() const { return m_phoneData; }
    void ClearPhoneData() { m_phoneData.clear(); }

    // Where PutToStorage writes and GetFromStorage reads: DataFolder()/"MemoryCard" unless set.
    std::string GetStorageFolder() const;
    void SetStorageFolder(const std::string& folder) { m_strStorageFolder = folder; }

    static constexpr int32_t kMaxPhoneData = 64 << 20;  // largest piece taken from an engine

protected:
    std::vector<CPhoneFormatItem> m_phoneData;

private:
    std::string m_strStorageFolder;
};
