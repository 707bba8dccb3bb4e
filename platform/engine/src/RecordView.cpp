/*
 * Reads fields from a phone information record whose first four bytes state its size, and fills
 * fixed-size text fields. A view built from null or from too small a size is empty, so reads on it
 * fail. Single integers and byte blocks are read whole or not at all, while integer arrays and
 * text return the part that fits.
 */
#include "engine/RecordView.h"

#include "core/CodePage.h"

#include <cstring>

CEngineRecordView CEngineRecordView::OfPhoneInfo(const CE_PhoneInfoBase* info) {
    if (!info || info->nSize < static_cast<int32_t>(sizeof(int32_t)))
        return {};
    return CEngineRecordView(info, static_cast<size_t>(info->nSize));
}

CEngineRecordView CEngineRecordView::OfPhoneInfoBytes(const void* data, size_t available) {
    if (!data || available < sizeof(int32_t))
        return {};
    int32_t declared = 0;
    std::memcpy(&declared, data, sizeof declared);
    if (declared < static_cast<int32_t>(sizeof(int32_t)))
        return {};
    // The smaller size wins: 100 declared with 40 bytes present gives a view of 40.
    size_t size = static_cast<size_t>(declared);
    return CEngineRecordView(data, size < available ? size : available);
}

bool CEngineRecordView::ReadInt32(size_t offset, int32_t& out) const {
    if (!Contains(offset, 4))
        return false;
    const uint8_t* p = m_data + offset;
    out = static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    return true;
}

size_t CEngineRecordView::ReadInt32s(size_t offset, int* out, size_t count) const {
    size_t n = 0;
    for (; n < count; ++n) {
        size_t at = 0;
        // A sum that wrapped round could land inside the record again, so overflow ends the loop
        // like the record's end does.
        if (__builtin_add_overflow(offset, n * 4, &at) || !ReadInt32(at, out[n]))
            break;
    }
    return n;
}

bool CEngineRecordView::ReadBytes(size_t offset, void* out, size_t length) const {
    if (!Contains(offset, length))
        return false;
    if (length)
        std::memcpy(out, m_data + offset, length);
    return true;
}

std::string CEngineRecordView::ReadText(size_t offset, size_t fieldLength) const {
    if (offset >= m_size)
        return {};
    size_t avail = m_size - offset;
    size_t n = fieldLength < avail ? fieldLength : avail;
    const uint8_t* p = m_data + offset;
    const void* zero = std::memchr(p, 0, n);
    if (zero)
        n = static_cast<size_t>(static_cast<const uint8_t*>(zero) - p);
    return std::string(reinterpret_cast<const char*>(p), n);
}

void CopyTextField(char* field, size_t fieldSize, const std::string& text) {
    if (!field || fieldSize == 0)
        return;
    // One byte is kept for the terminating zero, so a field of 8 takes at most 7 bytes of text.
    const std::string cut = cp932::CutBytes(text, fieldSize - 1);
    std::memcpy(field, cut.data(), cut.size());
    std::memset(field + cut.size(), 0, fieldSize - cut.size());
}
