/*
 * Moves one melody between the member fields and the phone, with MelodyRecord as the exchange
 * form. Reading clears a record, lets the driver DLL fill it and takes it over only after its size
 * and pointer pass a check. Writing goes the other way: the fields are packed into a record,
 * handed to the DLL, and a restart follows. Every operation needs the DLL object; without it the
 * call fails with the last error stored in m_nLastErr.
 */
#include "ringtone/MelodyCommOperator.h"

#include "ringtone/RingtonePhoneDll.h"

#include "engine/CommEngineMelody.h"
#include "engine/RecordView.h"

#include <cstring>

namespace {

// A field filled to its last byte has no terminator, so strnlen bounds the length by the field
// size.
std::string FieldText(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

} // namespace

CMelodyCommOperator::CMelodyCommOperator(int nDeviceType, CRingtonePhoneDll* pDll, CPhoneBase* pPhone)
    : CCommEngOperator(nDeviceType, pDll, pPhone), m_pRingtoneDll(pDll) {}

void CMelodyCommOperator::SetData(int32_t format, const std::vector<uint8_t>& bytes, const std::string& title,
                                  const std::string& artist) {
    m_nFormat = format;
    m_bytes = bytes;
    m_strTitle = title;
    m_strArtist = artist;
}

// The check comes before the first assignment, so a refused record leaves the fields as they were.
// Size 0 is accepted even with a null pointer and gives an empty melody.
bool CMelodyCommOperator::TakeRecord(const MelodyRecord& record) {
    const int32_t size = record.nDataSize;
    if (size < 0 || size > kMaxMelodyData || (size > 0 && !record.pData))
        return false;
    m_bytes.assign(record.pData, record.pData + size);
    m_nFormat = record.nFormat;
    m_strTitle = FieldText(record.szTitle, sizeof record.szTitle);
    m_strArtist = FieldText(record.szArtist, sizeof record.szArtist);
    return true;
}

void CMelodyCommOperator::BuildRecord(MelodyRecord& record) {
    std::memset(&record, 0, sizeof record);
    record.nFormat = m_nFormat;
    CopyTextField(record.szTitle, sizeof record.szTitle, m_strTitle);
    CopyTextField(record.szArtist, sizeof record.szArtist, m_strArtist);
    record.nDataSize = static_cast<int32_t>(m_bytes.size());
    // The record borrows the buffer of m_bytes, so it is usable only while m_bytes lives and stays
    // unchanged.
    record.pData = m_bytes.empty() ? nullptr : m_bytes.data();
}

bool CMelodyCommOperator::ReadFromPhone() {
    if (!m_pRingtoneDll) {
        m_nLastErr = internalGetLastErr();
        return false;
    }
    MelodyRecord record;
    std::memset(&record, 0, sizeof record);
    if (!m_pRingtoneDll->Call(m_pRingtoneDll->CE_CmGetMelody, &record) || !TakeRecord(record)) {
        m_nLastErr = internalGetLastErr();
        return false;
    }
    return true;
}

bool CMelodyCommOperator::WriteToPhone() {
    if (!m_pRingtoneDll) {
        m_nLastErr = internalGetLastErr();
        return false;
    }
    // nDataSize is an int32_t, so a larger size has to be refused before BuildRecord narrows it.
    if (m_bytes.size() > static_cast<size_t>(INT32_MAX)) {
        m_nLastErr = CE_ERR_BAD_ARGUMENT;
        return false;
    }
    MelodyRecord record;
    BuildRecord(record);
    if (!m_pRingtoneDll->Call(m_pRingtoneDll->CE_CmSetMelody, static_cast<const MelodyRecord*>(&record))) {
        m_nLastErr = internalGetLastErr();
        return false;
    }
    return Restart();
}

bool CMelodyCommOperator::EraseOnPhone() {
    if (!m_pRingtoneDll || !m_pRingtoneDll->Call(m_pRingtoneDll->CE_CmEraseAllMelodies)) {
        m_nLastErr = internalGetLastErr();
        return false;
    }
    return Restart();
}

bool CMelodyCommOperator::ConvertFromPhoneFormat(const CE_PhoneFormatData*) {
    return true;
}

bool CMelodyCommOperator::ConvertToPhoneFormat() {
    return true;
}
