#pragma once
// An image capability record written byte by byte at the offsets of the engine's record
// table (1500 bytes: head, then CanErase at 36 ... MaxHeight at 1496).

#include "engine/CommEngine.h"

#include <cstdint>
#include <vector>

class ImageRecordBytes {
public:
    explicit ImageRecordBytes(int32_t size = 1500) : m_bytes(size_t(size < 36 ? 36 : size), 0) { Int(0, size); }
    ImageRecordBytes& Int(size_t offset, int32_t v)
    {
        const auto u = uint32_t(v);
        for (int i = 0; i < 4; ++i)
            if (offset + i < m_bytes.size())
                m_bytes[offset + i] = uint8_t(u >> (8 * i));
        return *this;
    }
    ImageRecordBytes& Ints(size_t offset, std::initializer_list<int32_t> values)
    {
        for (int32_t v : values) {
            Int(offset, v);
            offset += 4;
        }
        return *this;
    }
    ImageRecordBytes& Rgb(int entry, uint8_t r, uint8_t g, uint8_t b)
    {
        const size_t at = 64 + 3 * size_t(entry);
        m_bytes.at(at) = r;
        m_bytes.at(at + 1) = g;
        m_bytes.at(at + 2) = b;
        return *this;
    }
    const CE_PhoneInfoBase* Record() const { return reinterpret_cast<const CE_PhoneInfoBase*>(m_bytes.data()); }

private:
    std::vector<uint8_t> m_bytes;
};
