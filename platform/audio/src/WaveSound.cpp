/*
 * Decodes a RIFF wave image in memory to mono float samples, and encodes mono floats as a 16-bit
 * PCM image. DecodeWave walks the chunks to find the format and the data, checks them, then hands
 * the data to one of two ADPCM decoders or converts it sample by sample. Channels are averaged
 * into one on both paths. Images that are broken or in a format not handled here end in a
 * CWaveFormatError.
 */
#include "audio/WaveSound.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Reads byte by byte, so the pointer needs no alignment and the host's byte order does not matter.
// The top byte is made unsigned before the shift, as 0x80 << 24 does not fit an int.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

constexpr uint16_t kPcm = 1, kMsAdpcm = 2, kFloat = 3, kALaw = 6, kMuLaw = 7, kImaAdpcm = 0x11, kMpeg = 0x50,
                   kMp3 = 0x55, kExtensible = 0xFFFE;

float DecodeMuLaw(uint8_t v)
{
    // Mu-law bytes are stored inverted: 0xFF becomes 0 and decodes to 0x84 - 0x84 = 0, while 0x00
    // becomes 0xFF and decodes to -32124, the largest negative value.
    v = ~v;
    const int sign = v & 0x80, exponent = (v >> 4) & 7, mantissa = v & 0x0F;
    int sample = ((mantissa << 3) + 0x84) << exponent;
    sample -= 0x84;
    return float(sign ? -sample : sample) / 32768.0f;
}

float DecodeALaw(uint8_t v)
{
    // A-law bytes are stored with alternate bits flipped, and a set sign bit means positive: 0xD5
    // becomes 0x80 and decodes to +8, the smallest positive step.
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
        double d;
        if (bits == 64) {
            // Copied rather than cast, because samples in the image may not be aligned for a
            // double or a float.
            std::memcpy(&d, p, 8);
        } else {
            float f;
            std::memcpy(&f, p, 4);
            d = f;
        }
        // Infinity and NaN become silence, so they cannot spoil the channel average; other values
        // are held to -1 to 1.
        return std::isfinite(d) ? float(std::fmax(-1.0, std::fmin(1.0, d))) : 0.0f;
    }
    default:
        switch (bits) {
        // PCM of 8 bits is unsigned with its middle at 128; the wider sizes are signed.
        case 8: return (int(*p) - 128) / 128.0f;
        case 16: return int16_t(U16(p)) / 32768.0f;
        // The three bytes fill the top of a 32-bit word, so that shifting back by 8 extends the
        // sign: FF FF FF becomes 0xFFFFFF00 and then -1.
        case 24: return float(int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8) / 8388608.0f;
        default: return float(int32_t(U32(p))) / 2147483648.0f;
        }
    }
}

// IMA ADPCM (format 0x11): blocks of blockAlign bytes; per channel a header (first sample,
// step index), then groups of four bytes per channel, eight samples each, low nibble first.
std::vector<float> DecodeImaAdpcm(const uint8_t* body, size_t size, int channels, size_t blockAlign)
{
    static constexpr int kSteps[89] = {
        7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
        31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
        130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
        544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
        2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
        9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
    static constexpr int kIndex[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
    const size_t ch = size_t(channels);
    // A block is a 4-byte header per channel and whole groups of 4 bytes per channel. The check
    // also keeps out a block size of 0, which would divide by zero below and keep the block loop
    // from advancing.
    if (blockAlign < 4 * ch || (blockAlign - 4 * ch) % (4 * ch) != 0)
        throw CWaveFormatError("IMA ADPCM with a block size of " + std::to_string(blockAlign) + " bytes for " +
                               std::to_string(channels) + " channels");
    // The header holds one sample and each data byte two: a mono block of 256 bytes gives 1 + 252
    // * 2 = 505 frames.
    const size_t perBlock = 1 + (blockAlign - 4 * ch) * 2 / ch;
    std::vector<float> mono;
    mono.reserve(size / blockAlign * perBlock);
    std::vector<int> pred(ch), index(ch);
    std::vector<float> block(perBlock * ch);
    // A last block that is cut short is left out.
    for (size_t at = 0; at + blockAlign <= size; at += blockAlign) {
        const uint8_t* b = body + at;
        for (size_t c = 0; c < ch; ++c) {
            pred[c] = int16_t(U16(b + 4 * c));
            // The index byte comes from the file and may be too large for the step table, so it is
            // held to the last entry.
            index[c] = std::min(88, int(b[4 * c + 2]));
            block[c] = float(pred[c]) / 32768.0f;
        }
        const uint8_t* data = b + 4 * ch;
        for (size_t group = 0; group < (blockAlign - 4 * ch) / (4 * ch); ++group)
            for (size_t c = 0; c < ch; ++c)
                for (size_t k = 0; k < 8; ++k) {
                    const int n = (data[(group * ch + c) * 4 + k / 2] >> (k % 2 ? 4 : 0)) & 15;
                    // The difference as (2 |n| + 1) step / 8 in one rounding, as current decoders
                    // reckon it (the bitwise sum of the first description rounds each term).
                    const int step = kSteps[index[c]];
                    // The low three bits give the size and bit 3 the sign: nibble 4 at step 7
                    // gives (9 * 7) >> 3 = 7, and the index then rises by 2.
                    const int diff = ((2 * (n & 7) + 1) * step) >> 3;
                    pred[c] = std::clamp(n & 8 ? pred[c] - diff : pred[c] + diff, -32768, 32767);
                    index[c] = std::clamp(index[c] + kIndex[n], 0, 88);
                    // Frame 0 is the header's sample, so group data starts at frame 1. The block
                    // is interleaved by channel for the average below.
                    block[(1 + group * 8 + k) * ch + c] = float(pred[c]) / 32768.0f;
                }
        for (size_t f = 0; f < perBlock; ++f) {
            float sum = 0;
            for (size_t c = 0; c < ch; ++c)
                sum += block[f * ch + c];
            mono.push_back(sum / float(ch));
        }
    }
    return mono;
}

// Microsoft ADPCM (format 2): coefficient pairs from the format chunk; per block and channel a
// predictor, a delta and two samples, then nibbles (high first; channels interleaved).
std::vector<float> DecodeMsAdpcm(const uint8_t* body, size_t size, int channels, size_t blockAlign,
                                 const uint8_t* fmt, size_t fmtSize)
{
    static constexpr int kAdapt[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
    static constexpr int kDefault[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
    std::vector<std::array<int, 2>> coefs;
    // The pair count is at byte 20 and the pairs start at byte 22. The count is not relied on
    // alone: reading stops at the end of the chunk. If no pair was read, the seven default pairs
    // are used.
    if (fmtSize >= 22) {
        const size_t count = U16(fmt + 20);
        for (size_t i = 0; i < count && 22 + 4 * i + 4 <= fmtSize; ++i)
            coefs.push_back({int16_t(U16(fmt + 22 + 4 * i)), int16_t(U16(fmt + 24 + 4 * i))});
    }
    if (coefs.empty())
        for (const auto& c : kDefault)
            coefs.push_back({c[0], c[1]});
    const size_t ch = size_t(channels);
    // The state arrays below have room for two channels, and a block needs its full header of 7
    // bytes per channel.
    if (ch > 2 || blockAlign < 7 * ch)
        throw CWaveFormatError("Microsoft ADPCM with a block size of " + std::to_string(blockAlign) + " bytes for " +
                               std::to_string(channels) + " channels");
    // Two samples come from the header: a mono block of 256 bytes gives 2 + 249 * 2 = 500 frames.
    const size_t perBlock = 2 + (blockAlign - 7 * ch) * 2 / ch;
    std::vector<float> mono;
    mono.reserve(size / blockAlign * perBlock);
    for (size_t at = 0; at + blockAlign <= size; at += blockAlign) {
        const uint8_t* b = body + at;
        int c1[2], c2[2], delta[2], s1[2], s2[2];
        for (size_t c = 0; c < ch; ++c) {
            // A predictor number beyond the table takes the last pair, so the lookup stays in
            // range.
            const auto& coef = coefs[std::min<size_t>(b[c], coefs.size() - 1)];
            c1[c] = coef[0];
            c2[c] = coef[1];
            delta[c] = int16_t(U16(b + ch + 2 * c));
            s1[c] = int16_t(U16(b + 3 * ch + 2 * c));
            s2[c] = int16_t(U16(b + 5 * ch + 2 * c));
        }
        const auto put = [&](const int* v) {
            float sum = 0;
            for (size_t c = 0; c < ch; ++c)
                sum += float(v[c]) / 32768.0f;
            mono.push_back(sum / float(ch));
        };
        // s2 is the older of the two header samples, so it is put out first.
        put(s2);
        put(s1);
        const uint8_t* data = b + 7 * ch;
        int out[2] = {0, 0};
        for (size_t i = 0; i < (blockAlign - 7 * ch) * 2; ++i) {
            const size_t c = i % ch;
            const int nibble = (data[i / 2] >> (i % 2 ? 0 : 4)) & 15;
            // Extrapolates from the last two samples, with 256 standing for 1: the pair 512, -256
            // with s1 = 100 and s2 = 90 predicts 110.
            const int predicted = (s1[c] * c1[c] + s2[c] * c2[c]) / 256;
            // The nibble is a signed 4-bit number, so 15 counts as -1 times the delta.
            const int sample = std::clamp(predicted + (nibble >= 8 ? nibble - 16 : nibble) * delta[c], -32768, 32767);
            s2[c] = s1[c];
            s1[c] = sample;
            // A delta that keeps growing is held where the next product still fits an int.
            delta[c] = int(std::clamp<int64_t>(int64_t(kAdapt[nibble]) * delta[c] / 256, 16, INT_MAX / 768));
            out[c] = sample;
            // With two channels the nibbles alternate, so a frame is complete only after the
            // second one.
            if (c == ch - 1)
                put(out);
        }
    }
    return mono;
}

// A name for a format tag the preview does not play.
std::string FormatName(uint16_t tag, int bits)
{
    switch (tag) {
    case kPcm: return std::to_string(bits) + "-bit PCM";
    case kFloat: return std::to_string(bits) + "-bit float";
    case kMpeg: return "MPEG audio";
    case kMp3: return "MP3 audio";
    case 0x31: return "GSM 6.10";
    case 0x40: return "G.721 ADPCM";
    default: break;
    }
    char text[40];
    std::snprintf(text, sizeof text, "format tag 0x%04X", unsigned(tag));
    return text;
}

} // namespace

WaveSound DecodeWave(const uint8_t* data, size_t size)
{
    if (size < 12 || (std::memcmp(data, "RIFF", 4) != 0 && std::memcmp(data, "RF64", 4) != 0 &&
                      std::memcmp(data, "BW64", 4) != 0) ||
        std::memcmp(data + 8, "WAVE", 4) != 0)
        throw CWaveFormatError("not a RIFF WAVE image");
    // The RIFF size may be wrong in files from phones and is 0 or 0xFFFFFFFF in streams and
    // RF64: trust the buffer, not the header. A data size that does not fit (RF64 keeps the
    // real one elsewhere) is the rest of the buffer; "fmt " may follow "data".
    const bool rf64 = std::memcmp(data, "RIFF", 4) != 0;
    uint64_t ds64Data = UINT64_MAX;  // the data size an RF64 "ds64" chunk gives; none yet
    size_t pos = 12;
    const uint8_t* fmt = nullptr;
    size_t fmtSize = 0;
    const uint8_t* body = nullptr;
    size_t bodySize = 0;
    while (pos + 8 <= size) {
        const uint8_t* chunk = data + pos;
        const size_t chunkSize = U32(chunk + 4);
        // The loop condition keeps this from going below zero. Chunk sizes are compared with it
        // before they are used to read or move on.
        const size_t avail = size - pos - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // A cut format chunk is refused, unlike a cut data chunk, because the fields below
            // could not be relied on.
            if (chunkSize > avail)
                throw CWaveFormatError("truncated format chunk");
            fmt = chunk + 8;
            fmtSize = chunkSize;
        } else if (rf64 && std::memcmp(chunk, "ds64", 4) == 0 && chunkSize >= 16 && chunkSize <= avail) {
            ds64Data = uint64_t(U32(chunk + 16)) | uint64_t(U32(chunk + 20)) << 32;  // after the RIFF size
        } else if (std::memcmp(chunk, "data", 4) == 0 && !body) {
            // The first data chunk counts; later ones are skipped while the search for the format
            // goes on.
            body = chunk + 8;
            bodySize = std::min(chunkSize, avail);  // a cut data chunk plays what is there
            // All ones means that the real size is in the ds64 chunk. It is used only if it is
            // smaller than what is left of the buffer.
            if (rf64 && chunkSize == 0xFFFFFFFFu && ds64Data < avail)
                bodySize = size_t(ds64Data);
        }
        // A chunk that runs past the buffer has no successor to read, so the walk ends there.
        if (chunkSize > avail || (fmt && body))
            break;
        // Chunks are padded to an even length: one of 5 bytes moves the position by 8 + 5 + 1 =
        // 14.
        pos += 8 + chunkSize + (chunkSize & 1);
    }
    // The fixed fields read below take up the first 16 bytes.
    if (!fmt || fmtSize < 16)
        throw CWaveFormatError("missing format chunk");
    if (!body)
        throw CWaveFormatError("missing data chunk");

    uint16_t format = U16(fmt);
    const int channels = U16(fmt + 2);
    const uint32_t rate = U32(fmt + 4);
    const size_t blockAlign = U16(fmt + 12);
    const int bits = U16(fmt + 14);
    // The extensible format keeps the real tag in the first two bytes of its sub-format, at byte
    // 24.
    if (format == kExtensible && fmtSize >= 26)
        format = U16(fmt + 24);
    // At least one channel is required here, so the frame size and the averages below never divide
    // by zero.
    if (channels < 1 || channels > 8 || rate < 1000 || rate > 384000)
        throw CWaveFormatError(std::to_string(channels) + " channels at " + std::to_string(rate) +
                               " Hz are not played (1 to 8 channels, 1,000 to 384,000 Hz)");
    // Handled before the bit depth check, since neither decoder uses the bit count.
    if (format == kImaAdpcm || format == kMsAdpcm) {
        WaveSound sound;
        sound.sampleRate = int(rate);
        sound.samples = format == kImaAdpcm ? DecodeImaAdpcm(body, bodySize, channels, blockAlign)
                                            : DecodeMsAdpcm(body, bodySize, channels, blockAlign, fmt, fmtSize);
        return sound;
    }
    const bool companded = format == kALaw || format == kMuLaw;
    const bool pcmBits = bits == 8 || bits == 16 || bits == 24 || bits == 32;
    if (!(format == kPcm && pcmBits) && !(format == kFloat && (bits == 32 || bits == 64)) && !(companded && bits == 8))
        throw CWaveFormatError(FormatName(format, bits) + " is not played");

    const size_t bytesPerSample = bits / 8;
    const size_t frameBytes = bytesPerSample * channels;
    // An incomplete last frame is dropped: 10 bytes of 16-bit stereo give 2 frames.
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
    // The RIFF size leaves out its own 8-byte header, so 36 is 4 for WAVE, 24 for the format chunk
    // and 8 for the data header. For 100 samples the data is 200 bytes, the RIFF size 236 and the
    // image 244 bytes.
    tag("RIFF"); put32(36 + dataBytes); tag("WAVE");
    tag("fmt "); put32(16); put16(kPcm); put16(1); put32(uint32_t(sampleRate));
    // One 16-bit channel takes 2 bytes a frame, so 44,100 Hz means 88,200 bytes a second.
    put32(uint32_t(sampleRate) * 2); put16(2); put16(16);
    tag("data"); put32(dataBytes);
    // Clamped first, then scaled by 32767 so that 1.0 still fits; -1.0 becomes -32767.
    for (float s : mono)
        put16(uint16_t(int16_t(std::lround(std::fmax(-1.0f, std::fmin(1.0f, s)) * 32767.0f))));
    return out;
}
