#pragma once
// Sounds of an audio track: WAVE images keyed by the tone that plays them.

#include <cstdint>
#include <string>
#include <vector>

class CArchive;

class CWaveEntry {
public:
    static constexpr uint32_t kVersion = 100;

    CWaveEntry() = default;
    CWaveEntry(uint32_t tone, std::string data, std::string name)
        : m_nTone(tone), m_strData(std::move(data)), m_strName(std::move(name)) {}

    void Serialize(CArchive& ar);
    void Store(CArchive& ar) const;
    void Load(CArchive& ar);
    bool operator==(const CWaveEntry&) const = default;

    uint32_t m_nTone = 0;
    std::string m_strData;  // whole WAVE file image, binary
    std::string m_strName;  // display name, CP932
};

class CWaveEntryArray : public std::vector<CWaveEntry> {
public:
    static constexpr uint32_t kVersion = 100;

    using std::vector<CWaveEntry>::vector;

    // Index of the entry of tone, -1 when none.
    int FindTone(uint32_t tone) const;
    // Sum of the byte lengths of all data and name strings.
    int64_t GetByteSize() const;
    // Reading replaces the contents.
    void Serialize(CArchive& ar);
    void Store(CArchive& ar) const;
    void Load(CArchive& ar);
};
