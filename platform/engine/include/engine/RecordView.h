#pragma once
// Bounded read access to a record an engine handed over. Every read checks that the
// field lies inside the record's size; a field that does not is not read and the
// destination keeps its value.

#include "engine/CommEngine.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CEngineRecordView {
public:
    CEngineRecordView() = default;
    CEngineRecordView(const void* data, size_t size)
        : m_data(static_cast<const uint8_t*>(data)), m_size(data ? size : 0) {}

    // View over a capability record: its declared size (nSize), or nothing when the record
    // is null or declares less than its size field.
    static CEngineRecordView OfPhoneInfo(const CE_PhoneInfoBase* info);
    // Same with the bytes actually available (fuzzing, copies): min(declared, available).
    static CEngineRecordView OfPhoneInfoBytes(const void* data, size_t available);

    size_t Size() const { return m_size; }
    bool Contains(size_t offset, size_t length) const {
        return offset <= m_size && length <= m_size - offset;
    }

    bool ReadInt32(size_t offset, int32_t& out) const;
    // Reads up to count values; returns how many whole values lay inside the record.
    size_t ReadInt32s(size_t offset, int* out, size_t count) const;
    bool ReadBytes(size_t offset, void* out, size_t length) const;
    // Text of a fixed field of fieldLength bytes: up to its first zero, never past the
    // field or the record.
    std::string ReadText(size_t offset, size_t fieldLength) const;

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

// Copies CP932 text into a fixed field of fieldSize bytes for an engine: cut on a
// character boundary to fieldSize - 1 bytes, always terminated, the rest zeroed.
void CopyTextField(char* field, size_t fieldSize, const std::string& text);

// A count taken from an engine or a profile, clamped to 0..capacity.
inline int ClampCount(int count, int capacity) {
    return count < 0 ? 0 : count > capacity ? capacity : count;
}
