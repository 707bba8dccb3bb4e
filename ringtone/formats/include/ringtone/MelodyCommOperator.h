#pragma once
// One melody carried to or from the phone through the engine's melody entry points.
//
//   ReadFromPhone   CE_CmGetMelody; copies format, title, artist and the bytes
//   WriteToPhone    CE_CmSetMelody with the operation's melody, then the engine's restart
//   EraseOnPhone    CE_CmEraseAllMelodies, then the engine's restart
//
// A missing entry point or a failed call leaves internalGetLastErr() in the operation's
// error and gives false.

#include "vxext/CommEngOperator.h"

#include <cstdint>
#include <string>
#include <vector>

class CRingtonePhoneDll;
struct MelodyRecord;

class CMelodyCommOperator : public CCommEngOperator {
public:
    static constexpr int32_t kMaxMelodyData = 16 << 20;  // largest melody taken from an engine

    CMelodyCommOperator(int nDeviceType, CRingtonePhoneDll* pDll, CPhoneBase* pPhone);

    // Copies the melody to write. Texts are CP932 bytes.
    void SetData(int32_t format, const std::vector<uint8_t>& bytes, const std::string& title,
                 const std::string& artist);

    bool ReadFromPhone() override;
    bool WriteToPhone() override;
    bool EraseOnPhone() override;
    // Melodies take no phone-format step: both only succeed.
    bool ConvertFromPhoneFormat(const CE_PhoneFormatData* data) override;
    bool ConvertToPhoneFormat() override;

    int32_t GetFormat() const { return m_nFormat; }
    const std::vector<uint8_t>& GetBytes() const { return m_bytes; }
    const std::string& GetTitle() const { return m_strTitle; }
    const std::string& GetArtist() const { return m_strArtist; }

    // Takes a melody record an engine filled. False, operation unchanged, when the size is
    // negative or above kMaxMelodyData, or the data pointer is null for a size above 0.
    bool TakeRecord(const MelodyRecord& record);
    // The record for the operation's melody; it points into the operation's bytes.
    void BuildRecord(MelodyRecord& record);

private:
    CRingtonePhoneDll* m_pRingtoneDll;
    int32_t m_nFormat = 0;
    std::vector<uint8_t> m_bytes;
    std::string m_strTitle;
    std::string m_strArtist;
};
