/*
 * Reads PCM WAVE files and turns 4000 or 8000 Hz, 16-bit mono ones into 4-bit ADPCM for a SMAF
 * slot. Opening walks the chunks, records where format and data lie, and leaves the file at the
 * first sample; reading and encoding then rely on that data chunk and a running position. Opening
 * and suitability are separate questions: a PCM file of another rate or width still opens, and the
 * reason for refusing it is asked for afterwards. The free functions at the end do all this for a
 * path with a short-lived reader.
 */
#include "ringtone/smaf/WaveReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace smaf {

// Codes the difference from the prediction as a sign bit and a magnitude of 0 to 7 in quarter
// steps. With predicted 0 and step 127, sample 100 gives u = 31 and m = 3, since 93 <= 100 < 124;
// e is 31 + 63 + 15 = 109, which becomes the new prediction.
uint8_t AdpcmEncoder::Encode(int16_t sample)
{
    int32_t d = int32_t(sample) - predicted;
    const uint8_t sign = d < 0 ? 1 : 0;
    const int32_t a = d < 0 ? -d : d;
    const int32_t u = step / 4;
    uint8_t m = 0;
    while (m < 7 && a >= (m + 1) * u)
        ++m;
    // Rebuilt from the code alone, with a decoder's integer divisions, so the prediction follows
    // what is played back and rounding errors do not pile up.
    const int32_t e = (m & 1) * (step / 4) + ((m >> 1) & 1) * (step / 2) + ((m >> 2) & 1) * step
        + step / 8;
    predicted = std::clamp(sign ? predicted - e : predicted + e, -32768, 32767);
    static constexpr int32_t kFactor[8] = {230, 230, 230, 230, 307, 409, 512, 614};
    // Factors are in 1/256: codes below 4 shrink the step to about 0.9, larger ones grow it up to
    // about 2.4 times. The lower bound keeps step / 4 from reaching zero.
    step = std::clamp((step * kFactor[m]) >> 8, 127, 24576);
    return uint8_t(sign * 8 + m);
}

std::vector<uint8_t> EncodeAdpcm(std::span<const uint8_t> pcm)
{
    // Four PCM bytes make one output byte, rounded up: three samples (6 bytes) need 2 bytes, and
    // the unused high nibble stays 0.
    std::vector<uint8_t> out((pcm.size() + 3) / 4, 0);
    AdpcmEncoder enc;
    const size_t n = pcm.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        const auto s = int16_t(uint16_t(pcm[2 * i] | pcm[2 * i + 1] << 8));
        const uint8_t code = enc.Encode(s);
        // The earlier sample takes the low nibble: codes 3 and then 10 give 0xA3.
        if (i % 2 == 0)
            out[i / 2] = code;
        else
            out[i / 2] |= uint8_t(code << 4);
    }
    return out;
}

} // namespace smaf

namespace {

// The top byte is widened before the shift, because 0x80 or more shifted by 24 would not fit a
// signed int.
uint32_t WaveLe32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t WaveLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// A short read counts as failure. The file position moves, so sequential reading needs a new seek
// afterwards.
bool WaveReadAt(std::FILE* f, uint64_t offset, uint8_t* buf, size_t n)
{
    return std::fseek(f, long(offset), SEEK_SET) == 0 && std::fread(buf, 1, n, f) == n;
}

} // namespace

// Closes the file but leaves any parsed fields in place; returning false lets callers fail in one
// statement.
bool CWaveReader::Fail(std::string why)
{
    Close();
    m_failure = std::move(why);
    return false;
}

namespace {

std::string WaveEncodingName(uint16_t tag)
{
    switch (tag) {
    case 2: return "Microsoft ADPCM";
    case 3: return "floating point";
    case 6: return "A-law";
    case 7: return "mu-law";
    case 0x11: return "IMA ADPCM";
    case 0x55: return "MP3";
    default: break;
    }
    char text[32];
    std::snprintf(text, sizeof text, "format tag 0x%04X", unsigned(tag));
    return text;
}

} // namespace

// A stored reason from Open wins; otherwise an open but unsuitable file is described from its
// format. The result is empty for a suitable file, and also when nothing was opened.
std::string CWaveReader::Failure() const
{
    if (!m_failure.empty() || m_file == nullptr || IsAcceptable())
        return m_failure;
    const Format& f = m_format;
    return "it is " + std::to_string(f.samplesPerSec) + " Hz, " + std::to_string(f.bitsPerSample) + "-bit, " +
           (f.channels == 1 ? std::string("mono") : std::to_string(f.channels) + " channels") +
           "; a SMAF file takes 4000 or 8000 Hz, 16-bit mono";
}

bool CWaveReader::Open(const std::string& path)
{
    Reset();
    m_file = std::fopen(path.c_str(), "rb");
    if (m_file == nullptr)
        return Fail("the file cannot be opened");
    if (std::fseek(m_file, 0, SEEK_END) != 0)
        return Fail("the file cannot be read");
    const long end = std::ftell(m_file);
    // An ftell error of -1 also lands in the first case. The upper limit lets chunk offsets fit
    // the 32-bit dataOffset.
    if (end < 12 || end > long(UINT32_MAX))
        return Fail(end < 12 ? "it is not a RIFF WAVE file" : "it is larger than 4 GiB");
    const uint64_t fileSize = uint64_t(end);
    uint8_t head[12];
    if (!WaveReadAt(m_file, 0, head, 12))
        return Fail("it is not a RIFF WAVE file");
    // RF64 and BW64 are RIFF whose sizes of 0xFFFFFFFF stand for those of the "ds64" chunk.
    const bool rf64 = std::memcmp(head, "RF64", 4) == 0 || std::memcmp(head, "BW64", 4) == 0;
    if ((std::memcmp(head, "RIFF", 4) != 0 && !rf64) || std::memcmp(head + 8, "WAVE", 4) != 0)
        return Fail("it is not a RIFF WAVE file");
    uint64_t ds64Data = UINT64_MAX;  // the data chunk's size from "ds64"; none yet
    std::memcpy(m_riff.id.data(), head, 4);
    std::memcpy(m_riff.formType.data(), head + 8, 4);
    m_riff.size = WaveLe32(head + 4);
    m_riff.dataOffset = 8;
    // 0 and 0xFFFFFFFF are what a writer to a pipe leaves; the file's end stands for them.
    const bool sized = m_riff.size >= 4 && m_riff.size <= fileSize - 8;
    // In a 1000-byte file a size of 600 ends the walk at 608, while 5000 is not believed and gives
    // 1000.
    const uint64_t riffEnd = sized ? 8 + uint64_t(m_riff.size) : fileSize;
    bool haveFmt = false;
    bool haveData = false;
    // Chunks by id; each must lie inside the RIFF chunk, padded to an even length.
    for (uint64_t pos = 12; pos + 8 <= riffEnd && !(haveFmt && haveData);) {
        // The loop condition guarantees pos + 8 <= riffEnd, so the subtractions below cannot wrap.
        uint8_t ch[8];
        if (!WaveReadAt(m_file, pos, ch, 8))
            return Fail("the file cannot be read");
        uint32_t size = WaveLe32(ch + 4);
        // Works only if "ds64" came before the data chunk; otherwise the size stays 0xFFFFFFFF and
        // is cut to the end below.
        if (rf64 && size == UINT32_MAX && ds64Data != UINT64_MAX && std::memcmp(ch, "data", 4) == 0)
            size = uint32_t(std::min<uint64_t>(ds64Data, riffEnd - pos - 8));
        if (size > riffEnd - pos - 8) {
            if (std::memcmp(ch, "data", 4) != 0 || haveData)
                return Fail("a chunk reaches past the end of the file");
            size = uint32_t(riffEnd - pos - 8);  // a data chunk written to a pipe: up to the end
        }
        Chunk c;
        std::memcpy(c.id.data(), ch, 4);
        c.size = size;
        c.dataOffset = uint32_t(pos + 8);
        if (!haveFmt && std::memcmp(ch, "fmt ", 4) == 0) {
            uint8_t f[26];
            // The sub-format tag at offset 24 is used only when all 26 bytes were read.
            if (size < 16 || !WaveReadAt(m_file, c.dataOffset, f, size >= 26 ? 26 : 16))
                return Fail("its format chunk is shorter than 16 bytes");
            m_format = {WaveLe16(f), WaveLe16(f + 2), WaveLe32(f + 4), WaveLe32(f + 8),
                        WaveLe16(f + 12), WaveLe16(f + 14)};
            // WAVE_FORMAT_EXTENSIBLE: the sub-format GUID begins with the format tag.
            if (m_format.formatTag == 0xFFFE && size >= 26)
                m_format.formatTag = WaveLe16(f + 24);
            m_fmt = c;
            haveFmt = true;
        } else if (rf64 && std::memcmp(ch, "ds64", 4) == 0 && size >= 16) {
            // RIFF size, then data size, each 64 bits.
            uint8_t d[16];
            if (!WaveReadAt(m_file, c.dataOffset, d, 16))
                return Fail("the file cannot be read");
            ds64Data = uint64_t(WaveLe32(d + 8)) | uint64_t(WaveLe32(d + 12)) << 32;
        } else if (!haveData && std::memcmp(ch, "data", 4) == 0) {
            m_data = c;
            haveData = true;
        }
        // A chunk of 5 bytes advances by 8 + 5 + 1 = 14. After a data chunk cut to the end this
        // ends the loop, so the format chunk must precede it.
        pos += 8 + uint64_t(size) + (size & 1);
    }
    if (!haveFmt || !haveData || m_format.formatTag != 1)
        return Fail(!haveFmt    ? "it has no format chunk"
                    : !haveData ? "it has no data chunk"
                                : "it is " + WaveEncodingName(m_format.formatTag) + ", not PCM");
    if (std::fseek(m_file, long(m_data.dataOffset), SEEK_SET) != 0)
        return Fail("the file cannot be read");
    m_nPosition = 0;
    return true;
}

// The encoding is not tested here because Open refuses anything but PCM. A failed Open can leave a
// matching m_format, so callers must also know that the file is open.
bool CWaveReader::IsAcceptable() const
{
    return (m_format.samplesPerSec == 4000 || m_format.samplesPerSec == 8000)
        && m_format.bitsPerSample == 16 && m_format.channels == 1;
}

size_t CWaveReader::Read(uint8_t* buffer, size_t count)
{
    if (m_file == nullptr || buffer == nullptr)
        return 0;
    // m_nPosition never exceeds m_data.size, so this cannot wrap; chunks after the data are not
    // delivered. With 10 data bytes, reads of 8 return 8, 2, then 0.
    const size_t n = std::min<size_t>(count, m_data.size - m_nPosition);
    const size_t got = std::fread(buffer, 1, n, m_file);
    m_nPosition += uint32_t(got);
    return got;
}

void CWaveReader::Close()
{
    if (m_file != nullptr)
        std::fclose(m_file);
    m_file = nullptr;
}

void CWaveReader::Reset()
{
    Close();
    m_format = {};
    m_riff = {};
    m_fmt = {};
    m_data = {};
    m_nPosition = 0;
    m_failure.clear();
}

// The slot's fields are set only after the whole data chunk is read, so a false return leaves it
// as Empty() made it.
bool CWaveReader::EncodeToSlot(uint8_t program, uint8_t note, const std::string& name,
                               CAdpcmSlot& slot)
{
    slot.Empty();
    if (m_file == nullptr || !IsAcceptable())
        return false;
    if (std::fseek(m_file, long(m_data.dataOffset), SEEK_SET) != 0)
        return false;
    // Must go with the seek: Read limits itself by this position, and an earlier partial read
    // would make it come up short.
    m_nPosition = 0;
    std::vector<uint8_t> pcm(m_data.size);
    if (Read(pcm.data(), pcm.size()) != pcm.size())
        return false;
    std::vector<uint8_t> out = smaf::EncodeAdpcm(pcm);
    // Program 2, note 60 gives 158; even 255 for both gives 12750, which fits 16 bits.
    slot.waveId = uint16_t(49 * program + note);
    // Longer names are cut to the field, and no terminator is added.
    std::memcpy(slot.name.data(), name.data(), std::min(name.size(), slot.name.size()));
    slot.program = program;
    slot.note = note;
    slot.bitsPerSample = 4;
    slot.reserved = 0;
    slot.rate = uint16_t(m_format.samplesPerSec);
    slot.bytes = std::move(out);
    return true;
}

// The three values are filled even for an unsuitable PCM file, so 44100 Hz stereo returns false
// with 44100, 16 and 2; they stay 0 if it does not open.
bool CheckWaveFile(const std::string& path, uint32_t& rate, uint32_t& bitsPerSample,
                   uint32_t& channels)
{
    rate = bitsPerSample = channels = 0;
    CWaveReader reader;
    if (!reader.Open(path))
        return false;
    rate = reader.GetFormat().samplesPerSec;
    bitsPerSample = reader.GetFormat().bitsPerSample;
    channels = reader.GetFormat().channels;
    return reader.IsAcceptable();
}

// Zero can mean refusal because the accepted rates are 4000 and 8000.
uint32_t GetAcceptableWaveRate(const std::string& path)
{
    uint32_t rate = 0, bits = 0, channels = 0;
    return CheckWaveFile(path, rate, bits, channels) ? rate : 0;
}

std::string WaveRefusal(const std::string& path)
{
    CWaveReader reader;
    // The result can be ignored: Failure() covers both a failed open and an unsuitable format, and
    // is empty if the file is accepted.
    reader.Open(path);
    return reader.Failure();
}
