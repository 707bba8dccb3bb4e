#include "audio/WaveSound.h"

#include <cmath>
#include <cstring>

namespace {

uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

constexpr uint16_t kPcm = 1, kFloat = 3, kALaw = 6, kMuLaw = 7, kExtensible = 0xFFFE;

float DecodeMuLaw(uint8_t v)
{
    v = ~v;
    const int sign = v & 0x80, exponent = (v >> 4) & 7, mantissa = v & 0x0F;
    int sample = ((mantissa << 3) + 0x84) << exponent;
    sample -= 0x84;
    return float(sign ? -sample : sample) / 32768.0f;
}

float DecodeALaw(uint8_t v)
{
    v ^= 0x55;
    const int sign = v & 0x80, exponent = (v >> 4) & 7, mantissa = v & 0x0F;
    int sample = exponent == 0 ? (mantissa << 4) + 8 : ((mantissa << 4) + 0x108) << (exponent - 1);
    return float(sign ? sample : -sample) / 32768.0f;
}

float DecodeSample(const uint8_t* p, uint16_t format, int bits)
{
    switch (format) {
    case kALaw: return DecodeALaw(*p);
    case kMuLaw: return DecodeMuLaw(*p);
    case kFloat: {
        float f;
        std::memcpy(&f, p, 4);
        return std::isfinite(f) ? std::fmax(-1.0f, std::fmin(1.0f, f)) : 0.0f;
    }
    default:
        switch (bits) {
        case 8: return (int(*p) - 128) / 128.0f;
        case 16: return int16_t(U16(p)) / 32768.0f;
        case 24: return float(int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8) / 8388608.0f;
        default: return float(int32_t(U32(p))) / 2147483648.0f;
        }
    }
}

} // namespace

WaveSound DecodeWave(const uint8_t* data, size_t size)
{
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        throw CWaveFormatError("not a RIFF WAVE image");
    // The RIFF size may be wrong in files from phones; trust the buffer, not the header.
    size_t pos = 12;
    const uint8_t* fmt = nullptr;
    size_t fmtSize = 0;
    const uint8_t* body = nullptr;
    size_t bodySize = 0;
    while (pos + 8 <= size) {
        const uint8_t* chunk = data + pos;
        const size_t chunkSize = U32(chunk + 4);
        const size_t avail = size - pos - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize > avail)
                throw CWaveFormatError("truncated format chunk");
            fmt = chunk + 8;
            fmtSize = chunkSize;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            body = chunk + 8;
            bodySize = std::min(chunkSize, avail);  // a cut data chunk plays what is there
            break;
        }
        if (chunkSize > avail)
            break;
        pos += 8 + chunkSize + (chunkSize & 1);
    }
    if (!fmt || fmtSize < 16)
        throw CWaveFormatError("missing format chunk");
    if (!body)
        throw CWaveFormatError("missing data chunk");

    uint16_t format = U16(fmt);
    const int channels = U16(fmt + 2);
    const uint32_t rate = U32(fmt + 4);
    const int bits = U16(fmt + 14);
    if (format == kExtensible && fmtSize >= 26)
        format = U16(fmt + 24);
    const bool companded = format == kALaw || format == kMuLaw;
    const bool pcmBits = bits == 8 || bits == 16 || bits == 24 || bits == 32;
    if (!(format == kPcm && pcmBits) && !(format == kFloat && bits == 32) && !(companded && bits == 8))
        throw CWaveFormatError("unsupported WAVE encoding");
    if (channels < 1 || channels > 8 || rate < 1000 || rate > 384000)
        throw CWaveFormatError("unsupported channel count or sample rate");

    const size_t bytesPerSample = bits / 8;
    const size_t frameBytes = bytesPerSample * channels;
    const size_t frames = bodySize / frameBytes;
    WaveSound sound;
    sound.sampleRate = int(rate);
    sound.samples.resize(frames);
    for (size_t f = 0; f < frames; ++f) {
        float sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += DecodeSample(body + f * frameBytes + c * bytesPerSample, format, bits);
        sound.samples[f] = sum / channels;
    }
    return sound;
}

std::vector<uint8_t> EncodeWavePcm16(const std::vector<float>& mono, int sampleRate)
{
    std::vector<uint8_t> out;
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i))); };
    auto put16 = [&](uint16_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    const uint32_t dataBytes = uint32_t(mono.size() * 2);
    tag("RIFF"); put32(36 + dataBytes); tag("WAVE");
    tag("fmt "); put32(16); put16(kPcm); put16(1); put32(uint32_t(sampleRate));
    put32(uint32_t(sampleRate) * 2); put16(2); put16(16);
    tag("data"); put32(dataBytes);
    for (float s : mono)
        put16(uint16_t(int16_t(std::lround(std::fmax(-1.0f, std::fmin(1.0f, s)) * 32767.0f))));
    return out;
}
