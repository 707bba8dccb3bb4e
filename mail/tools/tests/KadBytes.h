/*
 * Collects bytes in one vector through calls that each return the builder, so a header, numbers
 * and strings can be chained in file order and read back with Get().
 */
#pragma once
// Address-book file bytes built by hand, independent of the book's writer.

#include <cstdint>
#include <string>
#include <vector>

class KadBytes {
public:
    // Appends the low 32 bits, lowest byte first: 258 gives 02 01 00 00 and -1 gives FF FF FF FF.
    KadBytes& I32(int64_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    KadBytes& Raw(const std::string& s)
    {
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return *this;
    }
    // One byte below 255; FF + 16 bits below 65534; else FF FF FF + 32 bits.
    KadBytes& Str(const std::string& s)
    {
        if (s.size() < 255) {
            m_bytes.push_back(uint8_t(s.size()));
        } else if (s.size() < 65534) {
            m_bytes.push_back(0xFF);
            m_bytes.push_back(uint8_t(s.size()));
            m_bytes.push_back(uint8_t(s.size() >> 8));
        } else {
            m_bytes.insert(m_bytes.end(), {0xFF, 0xFF, 0xFF});
            I32(int64_t(s.size()));
        }
        return Raw(s);
    }
    KadBytes& Header(int version, int count, std::string signature = "VelantrixMailToolDataFile")
    {
        // Pads with zero bytes to exactly 128 and would cut a longer signature there.
        signature.resize(128, '\0');
        return Raw(signature).I32(version).I32(count);
    }
    const std::vector<uint8_t>& Get() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};
