#include "audio/Mp3Frames.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>

namespace vxmp3 {

struct HandleDeleter {
    void operator()(mpg123_handle* mh) const
    {
        mpg123_close(mh);
        mpg123_delete(mh);
    }
};
using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

// A quiet feed-mode decoder holding data; null when libmpg123 refuses.
Handle OpenFeed(const uint8_t* data, size_t size)
{
    static const int init = mpg123_init();
    if (init != MPG123_OK)
        return nullptr;
    int err = MPG123_OK;
    Handle mh(mpg123_new(nullptr, &err));
    if (!mh || mpg123_param(mh.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0) != MPG123_OK ||
        mpg123_open_feed(mh.get()) != MPG123_OK)
        return nullptr;
    if (size > 0 && mpg123_feed(mh.get(), data, size) != MPG123_OK)
        return nullptr;
    return mh;
}

// Layer III frame layout read from a frame's four header bytes.
struct Layer3Header {
    bool valid = false;
    bool mpeg1 = false;
    bool crc = false;
    int bitrateIndex = 0;
    int rate = 0;
    size_t sideInfo = 0;  // bytes
};

Layer3Header ReadLayer3Header(const uint8_t* h)
{
    static constexpr int kRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    Layer3Header out;
    const int version = (h[1] >> 3) & 3, layer = (h[1] >> 1) & 3, rateIndex = (h[2] >> 2) & 3;
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0 || layer != 1 || version == 1 || rateIndex == 3)
        return out;
    out.mpeg1 = version == 3;
    out.crc = (h[1] & 1) == 0;
    out.bitrateIndex = h[2] >> 4;
    out.rate = kRates[version][rateIndex];
    const bool mono = (h[3] >> 6) == 3;
    out.sideInfo = out.mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    out.valid = out.bitrateIndex != 0 && out.bitrateIndex != 15;
    return out;
}

// Bytes of a Layer III frame (no padding) at bitrate index i.
size_t Layer3FrameSize(const Layer3Header& h, int i)
{
    static constexpr int kMpeg1[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static constexpr int kMpeg2[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    const int kbps = h.mpeg1 ? kMpeg1[i] : kMpeg2[i];
    return size_t((h.mpeg1 ? 144000 : 72000) * kbps / h.rate);
}

// Where a frame's main data starts, as main_data_begin bytes before its own main-data area.
size_t MainDataBegin(const uint8_t* frame, const Layer3Header& h)
{
    const uint8_t* side = frame + 4 + (h.crc ? 2 : 0);
    return h.mpeg1 ? size_t(side[0]) << 1 | side[1] >> 7 : side[0];
}

} // namespace vxmp3

std::vector<uint8_t> CMp3Frames::SelfContainedFrame(size_t index, size_t nextBegin, bool hasNext) const
{
    // A Layer III frame may start its main data in earlier frames (the bit reservoir). The
    // frame written instead holds those bytes in its own area, with main_data_begin 0, a
    // bitrate large enough for them and no CRC; what follows its data in the old area stays
    // last, where the next frames look back for it.
    const Frame& f = m_frames[index];
    const uint8_t* bytes = m_bytes.data() + f.offset;
    if (f.size < 4)
        return {};
    const vxmp3::Layer3Header h = vxmp3::ReadLayer3Header(bytes);
    const size_t head = 4 + (h.crc ? 2 : 0);
    if (!h.valid || f.size < head + h.sideInfo)
        return {};
    const size_t begin = vxmp3::MainDataBegin(bytes, h);
    if (begin == 0)
        return {};
    std::vector<uint8_t> data;  // the reservoir bytes, then the frame's own area
    for (size_t k = index; k-- > 0 && data.size() < begin;) {
        const Frame& before = m_frames[k];
        const vxmp3::Layer3Header bh =
            before.size >= 4 ? vxmp3::ReadLayer3Header(m_bytes.data() + before.offset) : vxmp3::Layer3Header{};
        const size_t start = 4 + (bh.crc ? 2 : 0) + bh.sideInfo;
        if (!bh.valid || before.size < start)
            return {};
        const uint8_t* area = m_bytes.data() + before.offset + start;
        data.insert(data.begin(), area, area + (before.size - start));
    }
    if (data.size() < begin)
        return {};  // the reservoir reaches before the file's first frame
    data.erase(data.begin(), data.end() - std::ptrdiff_t(begin));
    data.insert(data.end(), bytes + head + h.sideInfo, bytes + f.size);
    // The next frame's data starts nextBegin bytes before the end of this area.
    const size_t split = hasNext ? data.size() - std::min(nextBegin, data.size()) : data.size();

    const size_t needed = 4 + h.sideInfo + data.size();
    int bitrate = h.bitrateIndex;
    while (bitrate < 14 && vxmp3::Layer3FrameSize(h, bitrate) < needed)
        ++bitrate;
    const size_t size = vxmp3::Layer3FrameSize(h, bitrate);
    if (size < needed)
        return {};
    std::vector<uint8_t> out(bytes, bytes + 4);
    out[1] |= 1;  // no CRC
    out[2] = uint8_t(bitrate << 4 | (out[2] & 0x0D));  // sampling rate and private bit kept, no padding
    out.insert(out.end(), bytes + head, bytes + head + h.sideInfo);
    out[4] = 0;  // main_data_begin: 9 bits in MPEG-1, 8 in MPEG-2
    if (h.mpeg1)
        out[5] &= 0x7F;
    out.insert(out.end(), data.begin(), data.begin() + std::ptrdiff_t(split));
    out.resize(out.size() + (size - needed), 0);  // ancillary bytes after the frame's data
    out.insert(out.end(), data.begin() + std::ptrdiff_t(split), data.end());
    return out;
}

bool CMp3Frames::Load(const uint8_t* data, size_t size)
{
    *this = {};
    if (size > kMaxFileSize)
        return false;
    vxmp3::Handle mh = vxmp3::OpenFeed(data, size);
    if (!mh)
        return false;
    for (;;) {
        const int r = mpg123_framebyframe_next(mh.get());
        if (r != MPG123_OK && r != MPG123_NEW_FORMAT)
            break;
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(mh.get(), &rate, &channels, &encoding) != MPG123_OK)
            break;
        if (m_frames.empty()) {
            m_nRate = rate;
            m_nChannels = channels;
            m_nSamplesPerFrame = mpg123_spf(mh.get());
        } else if (rate != m_nRate || channels != m_nChannels || mpg123_spf(mh.get()) != m_nSamplesPerFrame) {
            break;  // the span arithmetic needs one frame length throughout
        }
        unsigned long header = 0;
        unsigned char* body = nullptr;
        size_t bodySize = 0;
        if (mpg123_framedata(mh.get(), &header, &body, &bodySize) != MPG123_OK || (!body && bodySize))
            break;
        m_frames.push_back({m_bytes.size(), 4 + bodySize});
        for (int shift = 24; shift >= 0; shift -= 8)
            m_bytes.push_back(uint8_t(header >> shift));
        m_bytes.insert(m_bytes.end(), body, body + bodySize);
    }
    if (m_frames.empty() || m_nRate <= 0 || m_nSamplesPerFrame <= 0) {
        *this = {};
        return false;
    }
    return true;
}

bool CMp3Frames::LoadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size_t(size) > kMaxFileSize)
        return false;
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        return false;
    return Load(bytes.data(), bytes.size());
}

double CMp3Frames::FrameSeconds() const
{
    return m_nRate > 0 ? double(m_nSamplesPerFrame) / double(m_nRate) : 0.0;
}

std::pair<size_t, size_t> CMp3Frames::FrameSpan(double start, double end) const
{
    const double frame = FrameSeconds();
    if (frame <= 0 || !(end > start))
        return {0, 0};
    const auto index = [&](double t) {
        const double i = t / frame;
        return i <= 0 ? size_t(0) : std::min(m_frames.size(), size_t(std::llround(i)));
    };
    const size_t first = index(start);
    return {first, std::max(first, index(end))};
}

std::vector<uint8_t> CMp3Frames::Cut(double start, double end) const
{
    const auto [first, last] = FrameSpan(start, end);
    if (first >= last)
        return {};
    const size_t from = m_frames[first].offset;
    const size_t to = m_frames[last - 1].offset + m_frames[last - 1].size;
    size_t nextBegin = 0;
    if (first + 1 < last) {
        const Frame& next = m_frames[first + 1];
        const vxmp3::Layer3Header h = next.size >= 4 ? vxmp3::ReadLayer3Header(m_bytes.data() + next.offset)
                                                      : vxmp3::Layer3Header{};
        if (h.valid && next.size >= 4 + (h.crc ? 2u : 0u) + h.sideInfo)
            nextBegin = vxmp3::MainDataBegin(m_bytes.data() + next.offset, h);
    }
    std::vector<uint8_t> out = SelfContainedFrame(first, nextBegin, first + 1 < last);
    const size_t rest = out.empty() ? from : from + m_frames[first].size;
    out.insert(out.end(), m_bytes.begin() + std::ptrdiff_t(rest), m_bytes.begin() + std::ptrdiff_t(to));
    return out;
}

std::vector<float> CMp3Frames::Decode(double start, double end) const
{
    const std::vector<uint8_t> cut = Cut(start, end);
    std::vector<float> mono;
    vxmp3::Handle mh = vxmp3::OpenFeed(cut.data(), cut.size());
    if (!mh)
        return mono;
    mpg123_format_none(mh.get());
    mpg123_format(mh.get(), m_nRate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    for (;;) {
        off_t num = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        const int r = mpg123_decode_frame(mh.get(), &num, &audio, &bytes);
        if (r != MPG123_OK && r != MPG123_NEW_FORMAT)
            break;
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(mh.get(), &rate, &channels, &encoding) != MPG123_OK || channels <= 0 || !audio)
            continue;
        const size_t count = bytes / sizeof(int16_t);
        for (size_t i = 0; i + size_t(channels) <= count; i += size_t(channels)) {
            float sum = 0;
            for (int c = 0; c < channels; ++c) {
                int16_t s;
                std::copy_n(audio + (i + size_t(c)) * sizeof s, sizeof s, reinterpret_cast<unsigned char*>(&s));
                sum += float(s) / 32768.0f;
            }
            mono.push_back(sum / float(channels));
        }
    }
    return mono;
}
