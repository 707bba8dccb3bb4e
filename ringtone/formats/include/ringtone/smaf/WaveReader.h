#pragma once
// RIFF WAVE reading (chunks found by id, every size checked against the file) and the 4-bit
// ADPCM encoder of SMAF audio voices. Plain C++, no Qt.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

// One ADPCM voice of the builder's block.
class CAdpcmSlot
{
public:
    // Frees the bytes and zeroes every field.
    void Empty() { *this = CAdpcmSlot{}; }

    bool used = false;
    uint16_t waveId = 0;
    std::array<char, 16> name{};  // zero-padded, not necessarily zero-terminated
    uint8_t program = 0;
    uint8_t note = 0;
    uint8_t bitsPerSample = 0;
    uint8_t reserved = 0;
    uint16_t rate = 0;            // Hz
    std::vector<uint8_t> bytes;   // ADPCM bytes; their count is bytes.size()
};

namespace smaf {

// Adaptive 4-bit encoder: predicted sample and step size carried from sample to sample.
struct AdpcmEncoder {
    int32_t predicted = 0;
    int32_t step = 127;

    // Code of one sample: sign × 8 + magnitude (0..7).
    uint8_t Encode(int16_t sample);
};

// Codes of 16-bit little-endian samples, two to a byte (even sample in the low four bits);
// ⌈pcm.size() / 4⌉ bytes. A fresh encoder state per call.
std::vector<uint8_t> EncodeAdpcm(std::span<const uint8_t> pcm);

} // namespace smaf

class CWaveReader
{
public:
    struct Format {
        uint16_t formatTag = 0;
        uint16_t channels = 0;
        uint32_t samplesPerSec = 0;
        uint32_t avgBytesPerSec = 0;
        uint16_t blockAlign = 0;
        uint16_t bitsPerSample = 0;
    };
    // A chunk as found: id, size of its data, form type (RIFF only), offset of its data.
    struct Chunk {
        std::array<char, 4> id{};
        uint32_t size = 0;
        std::array<char, 4> formType{};
        uint32_t dataOffset = 0;
    };

    CWaveReader() = default;
    ~CWaveReader() { Close(); }
    CWaveReader(const CWaveReader&) = delete;
    CWaveReader& operator=(const CWaveReader&) = delete;

    // Opens a PCM RIFF WAVE with "fmt " and "data" chunks, positioned at the first sample (PCM
    // also as the sub-format of WAVE_FORMAT_EXTENSIBLE). A RIFF size of 0, 0xFFFFFFFF or past
    // the file (as written to a pipe) stands for the file's end, and a data chunk reaching
    // past it is cut there; any other chunk that does not fit the file fails. On failure the
    // file is closed and Failure() says why.
    bool Open(const std::string& path);
    // Why the last Open failed, or why an open file is not acceptable (UTF-8); empty when
    // neither.
    std::string Failure() const;
    // Rate 4000 or 8000, 16 bits, mono.
    bool IsAcceptable() const;
    // Reads up to count bytes from the present position, never past the end of the data chunk;
    // returns the bytes read (0 when closed).
    size_t Read(uint8_t* buffer, size_t count);
    void Close();
    // Closes and clears every field.
    void Reset();
    // Reads the whole data chunk of an open, acceptable file, encodes it and fills slot (wave id
    // 49 × program + note, the first 16 bytes of name). False leaves the slot empty.
    bool EncodeToSlot(uint8_t program, uint8_t note, const std::string& name, CAdpcmSlot& slot);

    const Format& GetFormat() const { return m_format; }
    const Chunk& GetDataChunk() const { return m_data; }

private:
    bool Fail(std::string why);

    std::FILE* m_file = nullptr;
    Format m_format{};
    Chunk m_riff{};
    Chunk m_fmt{};
    Chunk m_data{};
    uint32_t m_nPosition = 0;  // bytes of the data chunk already read
    std::string m_failure;
};

// Whether the file opens as a PCM WAVE and is acceptable; rate, bits and channels of a file that
// opens, 0 otherwise.
bool CheckWaveFile(const std::string& path, uint32_t& rate, uint32_t& bitsPerSample,
                   uint32_t& channels);
// The rate of an acceptable WAVE file, else 0.
uint32_t GetAcceptableWaveRate(const std::string& path);
// Why a WAVE file is not acceptable (UTF-8); empty when it is.
std::string WaveRefusal(const std::string& path);
