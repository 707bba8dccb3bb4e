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

} // namespace vxmp3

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
    return {m_bytes.begin() + std::ptrdiff_t(from), m_bytes.begin() + std::ptrdiff_t(to)};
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
