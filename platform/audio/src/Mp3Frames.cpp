#include "audio/Mp3Frames.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// A quiet feed-mode decoder holding data; null when libmpg123 refuses. gapless: it drops the
// samples the info frame tells it to; without, it also keeps the frames that hold only those.
Handle OpenFeed(const uint8_t* data, size_t size, bool gapless)
{
    static const int init = mpg123_init();
    if (init != MPG123_OK)
        return nullptr;
    int err = MPG123_OK;
    Handle mh(mpg123_new(nullptr, &err));
    if (!mh || mpg123_param(mh.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0) != MPG123_OK ||
        mpg123_param(mh.get(), gapless ? MPG123_ADD_FLAGS : MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0) != MPG123_OK ||
        // Damage of any length is looked past: resyncing is one pass over the bytes.
        mpg123_param(mh.get(), MPG123_RESYNC_LIMIT, -1, 0) != MPG123_OK ||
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

// A Layer III decoder's own delay, counted in the info frame's delay and padding by the
// decoders that read it, and the encoder's delay assumed when a file has no info frame.
constexpr int64_t kDecoderDelay = 529;
constexpr int64_t kDefaultEncoderDelay = 576;
// Output from a decoding's third granule on is whole: the first lacks the overlap of the
// granule before it, and the synthesis filter's memory reaches back into the second.
constexpr int64_t kOverlapSamples = 2 * 576;

// Frames of another format that follow each other before the stream counts as changed (two
// files joined) rather than damaged: 0.2 s and more of any layer, beyond what a resync in
// damaged bytes finds.
constexpr size_t kChangeFrames = 8;

// A VBRI header frame (written by some encoders where others write a Xing frame): "VBRI" 32
// bytes after the frame header, whatever the mode.
bool IsVbriFrame(const uint8_t* head, const uint8_t* body, size_t bodySize)
{
    return ReadLayer3Header(head).valid && body && bodySize >= 32 + 4 && std::equal(body + 32, body + 36, "VBRI");
}

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Bytes of the tags that follow each other from at within [at, end): ID3v2 (with its footer),
// ID3v1 and APE (with or without its header). 0 when none begins there.
size_t TagsAt(const uint8_t* data, size_t at, size_t end)
{
    const size_t from = at;
    static constexpr char kApe[] = "APETAGEX";
    for (;;) {
        const size_t left = end - at;
        const uint8_t* p = data + at;
        if (left >= 10 && std::equal(p, p + 3, "ID3") && p[3] < 0xFF && p[4] < 0xFF && (p[6] | p[7] | p[8] | p[9]) < 0x80) {
            const size_t n = 10 + (size_t(p[6]) << 21 | size_t(p[7]) << 14 | size_t(p[8]) << 7 | size_t(p[9])) +
                             ((p[5] & 0x10) ? 10 : 0);
            if (n > left)
                break;
            at += n;
            continue;
        }
        if (left >= 128 && std::equal(p, p + 3, "TAG")) {
            at += 128;
            continue;
        }
        // APE header or footer: "APETAGEX", version, size of the items and the footer, item
        // count, flags (bit 29: this is the header).
        if (left >= 32 && std::equal(p, p + 8, kApe) && (Le32(p + 20) & 1u << 29)) {
            const size_t n = 32 + size_t(Le32(p + 12));
            if (n > left)
                break;
            at += n;
            continue;
        }
        // A tag of items and a footer only: the footer's size reaches back to at.
        const uint8_t* footer = std::search(p, data + end, kApe, kApe + 8);
        if (footer != data + end && size_t(data + end - footer) >= 32 && !(Le32(footer + 20) & 1u << 29) &&
            size_t(footer - p) + 32 == Le32(footer + 12)) {
            at = size_t(footer - data) + 32;
            continue;
        }
        break;
    }
    return at - from;
}

// Where the tags that end [begin, end) start: ID3v1 last, an APE tag before it.
size_t TagsBefore(const uint8_t* data, size_t begin, size_t end)
{
    if (end - begin >= 128 && std::equal(data + end - 128, data + end - 125, "TAG"))
        end -= 128;
    if (end - begin >= 32 && std::equal(data + end - 32, data + end - 24, "APETAGEX")) {
        const uint8_t* footer = data + end - 32;
        const size_t n = size_t(Le32(footer + 12)) + ((Le32(footer + 20) & 1u << 31) ? 32 : 0);
        if (n >= 32 && n <= end - begin)
            end -= n;
    }
    return end;
}

// Bytes of the encoder's info frame (Xing, Info or VBRI) at at; 0 when there is none.
size_t InfoFrameAt(const uint8_t* data, size_t at, size_t end)
{
    if (end - at < 4)
        return 0;
    const uint8_t* p = data + at;
    const Layer3Header h = ReadLayer3Header(p);
    if (!h.valid)
        return 0;
    const size_t size = Layer3FrameSize(h, h.bitrateIndex) + ((p[2] >> 1) & 1);
    const size_t xing = 4 + (h.crc ? 2 : 0) + h.sideInfo;
    const bool info = (xing + 4 <= size && xing + 4 <= end - at &&
                       (std::equal(p + xing, p + xing + 4, "Xing") || std::equal(p + xing, p + xing + 4, "Info"))) ||
                      (36 + 4 <= size && 36 + 4 <= end - at && std::equal(p + 36, p + 40, "VBRI"));
    return info && size <= end - at ? size : 0;
}

// CRC-16 (polynomial 0x8005, reflected, initial 0) of the info frame's checksums.
uint16_t Crc16(const uint8_t* data, size_t size, uint16_t crc = 0)
{
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t(crc >> 1 ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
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
    if (size > kMaxFileSize) {
        m_error = LoadError::tooLarge;
        return false;
    }
    // Fed a slice at a time: the decoder keeps a copy of what it is fed.
    vxmp3::Handle mh = vxmp3::OpenFeed(nullptr, 0, false);
    if (!mh) {
        m_error = LoadError::noAudio;
        return false;
    }
    constexpr size_t kSlice = 64u << 10;
    size_t fed = 0;
    // The frames are at most the data: held without regrowing. A frame is at least 24 bytes.
    m_bytes.reserve(size);
    m_frames.reserve(size / 24 / 4);
    long delay = -1, padding = -1;  // the info frame's, in samples; -1 without one
    // Frames of another format: damage, unless vxmp3::kChangeFrames of them follow each other,
    // which is a stream that really changes (files joined); from there on nothing is kept.
    struct Foreign {
        size_t frames = 0;
        long rate = 0;
        int channels = 0, spf = 0, layer = 0;
    } foreign;
    int64_t next = -1;  // input offset where the frame after the last kept one would begin
    size_t skipped = 0;  // bytes passed over since the last kept frame
    std::vector<size_t> damagedAt;  // the kept frame each stretch of m_damage lies before
    size_t changeAt = 0;
    for (;;) {
        const int r = mpg123_framebyframe_next(mh.get());
        if (r == MPG123_NEED_MORE && fed < size) {
            const size_t n = std::min(kSlice, size - fed);
            if (mpg123_feed(mh.get(), data + fed, n) != MPG123_OK)
                break;
            fed += n;
            continue;
        }
        if (r != MPG123_OK && r != MPG123_NEW_FORMAT)
            break;
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(mh.get(), &rate, &channels, &encoding) != MPG123_OK)
            break;
        unsigned long header = 0;
        unsigned char* body = nullptr;
        size_t bodySize = 0;
        if (mpg123_framedata(mh.get(), &header, &body, &bodySize) != MPG123_OK || (!body && bodySize))
            break;
        const int64_t offset = mpg123_framepos(mh.get());
        const uint8_t head[4] = {uint8_t(header >> 24), uint8_t(header >> 16), uint8_t(header >> 8), uint8_t(header)};
        const bool layer3 = vxmp3::ReadLayer3Header(head).valid;
        const int layer = 4 - ((head[1] >> 1) & 3);
        const int spf = mpg123_spf(mh.get());
        if (m_frames.empty() && vxmp3::IsVbriFrame(head, body, bodySize))
            continue;  // the encoder's other info frame, which libmpg123 hands over as sound
        if (m_frames.empty()) {
            m_nRate = rate;
            m_nChannels = channels;
            m_nSamplesPerFrame = spf;
            m_bLayer3 = layer3;
            m_nLayer = layer;
            // What lies before the first frame besides tags and the encoder's info frame is damage.
            if (offset > 0 && size_t(offset) <= size) {
                const size_t tags = vxmp3::TagsAt(data, 0, size_t(offset));
                skipped = size_t(offset) - tags - vxmp3::InfoFrameAt(data, tags, size_t(offset));
            }
            double unused = 0;
            if (mpg123_getstate(mh.get(), MPG123_ENC_DELAY, &delay, &unused) != MPG123_OK)
                delay = -1;
            if (mpg123_getstate(mh.get(), MPG123_ENC_PADDING, &padding, &unused) != MPG123_OK)
                padding = -1;
        } else if (rate != m_nRate || channels != m_nChannels || spf != m_nSamplesPerFrame || layer3 != m_bLayer3 ||
                   layer != m_nLayer) {
            // The span arithmetic needs one frame length and layer throughout. Their bytes are
            // counted with the gap before the next frame kept.
            if (foreign.frames > 0 && (rate != foreign.rate || channels != foreign.channels || spf != foreign.spf ||
                                       layer != foreign.layer))
                foreign = {};
            if (foreign.frames == 0)
                foreign = {0, rate, channels, spf, layer};
            if (++foreign.frames >= vxmp3::kChangeFrames) {
                m_change = {0, foreign.rate, foreign.channels, foreign.layer};
                changeAt = m_frames.size();
                break;
            }
            continue;
        }
        foreign = {};
        // Tags between frames (files joined) are not damage.
        if (next >= 0 && offset > next)
            skipped += size_t(offset - next) - vxmp3::TagsAt(data, size_t(next), size_t(offset));
        if (skipped > 0) {
            damagedAt.push_back(m_frames.size());
            m_damage.push_back({0, skipped});
            skipped = 0;
        }
        next = offset >= 0 ? offset + int64_t(4 + bodySize) : -1;
        m_frames.push_back({m_bytes.size(), 4 + bodySize});
        m_bytes.insert(m_bytes.end(), head, head + 4);
        m_bytes.insert(m_bytes.end(), body, body + bodySize);
    }
    if (m_frames.empty() || m_nRate <= 0 || m_nSamplesPerFrame <= 0) {
        *this = {};
        m_error = LoadError::noAudio;
        return false;
    }
    // After the last frame: tags, or damage (a cut frame, frames of another format too few to
    // be a change, other bytes) at the end of the sound.
    if (m_change.rate == 0 && next >= 0 && size_t(next) < size) {
        const size_t end = vxmp3::TagsBefore(data, size_t(next), size);
        const size_t tail = end - size_t(next) - vxmp3::TagsAt(data, size_t(next), end);
        if (tail > 0) {
            damagedAt.push_back(m_frames.size());
            m_damage.push_back({0, tail});
        }
    }
    const int64_t decoded = int64_t(m_frames.size()) * m_nSamplesPerFrame;
    if (m_bLayer3) {
        m_nSoundBegin = (delay >= 0 ? delay : vxmp3::kDefaultEncoderDelay) + vxmp3::kDecoderDelay;
        m_nSoundEnd = padding >= 0 ? decoded - padding + vxmp3::kDecoderDelay : decoded;
    } else {
        m_nSoundEnd = decoded;
    }
    m_nSoundEnd = std::max(m_nSoundEnd, m_nSoundBegin);  // a delay and padding longer than the frames
    for (size_t i = 0; i < m_damage.size(); ++i)
        m_damage[i].seconds =
            std::min(SoundSeconds(int64_t(damagedAt[i]) * m_nSamplesPerFrame), DurationSeconds());
    if (m_change.rate > 0)
        m_change.seconds = std::min(SoundSeconds(int64_t(changeAt) * m_nSamplesPerFrame), DurationSeconds());
    return true;
}

double CMp3Frames::SoundSeconds(int64_t decoderSample) const
{
    return m_nRate > 0 ? double(std::max<int64_t>(0, decoderSample - m_nSoundBegin)) / double(m_nRate) : 0.0;
}

bool CMp3Frames::LoadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *this = {};
        m_error = LoadError::unreadable;
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size_t(size) > kMaxFileSize) {
        *this = {};
        m_error = size < 0 ? LoadError::unreadable : LoadError::tooLarge;
        return false;
    }
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        *this = {};
        m_error = LoadError::unreadable;
        return false;
    }
    return Load(bytes.data(), bytes.size());
}

namespace vxmp3 {

// m:ss.t
std::string Clock(double seconds)
{
    const long tenths = std::lround(std::max(0.0, seconds) * 10);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, (tenths / 10) % 60, tenths % 10);
    return text;
}

} // namespace vxmp3

std::string CMp3Frames::ErrorText(LoadError error)
{
    switch (error) {
    case LoadError::none:
        return {};
    case LoadError::tooLarge:
        return "This file is larger than 64 MiB (about 70 minutes at 128 kbps), the most the MP3 editor reads.";
    case LoadError::unreadable:
        return "This file cannot be opened.";
    case LoadError::noAudio:
        break;
    }
    return "This file cannot be read as MP3 audio.";
}

std::string CMp3Frames::Notice() const
{
    std::string text;
    if (!m_damage.empty()) {
        size_t bytes = 0;
        for (const Damage& d : m_damage)
            bytes += d.bytes;
        text = "Damaged data was passed over (" + std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes") +
               ") at ";
        constexpr size_t kShown = 5;
        for (size_t i = 0; i < m_damage.size() && i < kShown; ++i)
            text += (i ? ", " : "") + vxmp3::Clock(m_damage[i].seconds);
        if (m_damage.size() > kShown)
            text += " and " + std::to_string(m_damage.size() - kShown) + " more places";
        text += ".";
    }
    if (m_change.rate > 0) {
        const std::string layout = m_change.channels == 1 ? " mono" : m_change.channels == 2 ? " stereo" : "";
        static const char* const kLayers[] = {"", "Layer I ", "Layer II ", "Layer III "};
        const std::string layer = m_change.layer != m_nLayer && m_change.layer >= 1 && m_change.layer <= 3
                                      ? kLayers[m_change.layer]
                                      : "";
        text += std::string(text.empty() ? "" : "\n") + "The stream changes to " + layer +
                std::to_string(m_change.rate) + " Hz" + layout + " at " + vxmp3::Clock(m_change.seconds) +
                "; only the part before is read.";
    }
    return text;
}

double CMp3Frames::FrameSeconds() const
{
    return m_nRate > 0 ? double(m_nSamplesPerFrame) / double(m_nRate) : 0.0;
}

double CMp3Frames::DurationSeconds() const
{
    return m_nRate > 0 ? double(m_nSoundEnd - m_nSoundBegin) / double(m_nRate) : 0.0;
}

CMp3Frames::Span CMp3Frames::CutSpan(double start, double end) const
{
    const int64_t length = m_nSoundEnd - m_nSoundBegin;
    const auto sample = [&](double t) -> int64_t {
        const double s = t * double(m_nRate);
        return !(s > 0) ? 0 : s >= double(length) ? length : std::llround(s);
    };
    // Decoder output samples of the span.
    const int64_t from = sample(start) + m_nSoundBegin, to = sample(end) + m_nSoundBegin;
    if (to <= from)
        return {};
    const int64_t spf = m_nSamplesPerFrame, count = int64_t(m_frames.size());
    Span span;
    span.last = size_t(std::min(count, (to + spf - 1) / spf));
    if (!m_bLayer3) {
        span.first = size_t(from / spf);
        return span;
    }
    // The overlap, and one frame more in case the first cannot be given its reservoir bytes.
    const int64_t preroll = vxmp3::kOverlapSamples + spf;
    span.first = from > preroll ? size_t((from - preroll) / spf) : 0;
    // The info frame's fields hold 12 bits: skip stays below preroll + spf, pad below
    // spf + kDecoderDelay or at the source's own padding.
    span.skip = from - int64_t(span.first) * spf - vxmp3::kDecoderDelay;
    span.pad = int64_t(span.last) * spf + vxmp3::kDecoderDelay - to;
    return span;
}

std::vector<uint8_t> CMp3Frames::InfoFrame(const Span& span, const std::vector<uint8_t>& head, size_t restFrom,
                                           size_t restTo) const
{
    // The Xing header with all four fields (frame count, byte count, seek table, quality),
    // then the LAME tag whose delay and padding the decoders read.
    constexpr size_t kXing = 4 + 4 + 4 + 4 + 100 + 4, kLame = 36;
    const vxmp3::Layer3Header h = vxmp3::ReadLayer3Header(head.data());
    const size_t needed = 4 + h.sideInfo + kXing + kLame;
    int bitrate = 1;
    while (bitrate < 14 && vxmp3::Layer3FrameSize(h, bitrate) < needed)
        ++bitrate;
    std::vector<uint8_t> out(std::max(needed, vxmp3::Layer3FrameSize(h, bitrate)), 0);
    out[0] = 0xFF;
    out[1] = head[1] | 1;  // no CRC
    out[2] = uint8_t(bitrate << 4 | (head[2] & 0x0D));  // no padding
    out[3] = head[3];
    size_t at = 4 + h.sideInfo;  // after side information of zeros: a silent frame
    const auto put = [&](uint64_t value, int bytes) {
        for (int i = bytes; i-- > 0;)
            out[at++] = uint8_t(value >> (8 * i));
    };
    const auto text = [&](const char* s, size_t bytes) {
        std::copy_n(s, std::min(bytes, std::char_traits<char>::length(s)), out.begin() + std::ptrdiff_t(at));
        at += bytes;
    };
    const size_t count = span.last - span.first;
    const uint64_t musicBytes = head.size() + (restTo - restFrom), total = out.size() + musicBytes;
    std::vector<uint64_t> offsets;  // of each frame in the file
    bool constant = true;
    // The first frame is head (written again or as it stood); the others lie in place.
    for (size_t i = 0, offset = out.size(); i < count; ++i) {
        offsets.push_back(offset);
        const uint8_t* frame = i == 0 ? head.data() : m_bytes.data() + m_frames[span.first + i].offset;
        constant = constant && (frame[2] >> 4) == (head[2] >> 4);
        offset += i == 0 ? head.size() : m_frames[span.first + i].size;
    }
    text(constant ? "Info" : "Xing", 4);
    put(0x0F, 4);
    put(count, 4);
    put(total, 4);
    for (size_t i = 0; i < 100; ++i)  // where each hundredth of the time starts, in 256ths of the file
        put(std::min<uint64_t>(255, offsets[i * count / 100] * 256 / total), 1);
    put(0, 4);  // quality
    text("LAME", 9);
    at += 12;  // revision and method, low-pass, peak, replay gains, flags, bitrate: unknown
    put(uint64_t(span.skip) << 12 | uint64_t(span.pad), 3);
    at += 4;  // noise shaping and stereo, gain, preset: unknown
    put(total, 4);
    put(vxmp3::Crc16(m_bytes.data() + restFrom, restTo - restFrom, vxmp3::Crc16(head.data(), head.size())), 2);
    put(vxmp3::Crc16(out.data(), at), 2);
    return out;
}

CMp3Frames::CutParts CMp3Frames::Parts(double start, double end) const
{
    const Span span = CutSpan(start, end);
    const size_t first = span.first, last = span.last;
    if (first >= last)
        return {};
    size_t nextBegin = 0;
    if (first + 1 < last) {
        const Frame& next = m_frames[first + 1];
        const vxmp3::Layer3Header h = next.size >= 4 ? vxmp3::ReadLayer3Header(m_bytes.data() + next.offset)
                                                      : vxmp3::Layer3Header{};
        if (h.valid && next.size >= 4 + (h.crc ? 2u : 0u) + h.sideInfo)
            nextBegin = vxmp3::MainDataBegin(m_bytes.data() + next.offset, h);
    }
    CutParts parts;
    std::vector<uint8_t> firstFrame = SelfContainedFrame(first, nextBegin, first + 1 < last);
    if (firstFrame.empty()) {
        const Frame& f = m_frames[first];
        firstFrame.assign(m_bytes.begin() + std::ptrdiff_t(f.offset), m_bytes.begin() + std::ptrdiff_t(f.offset + f.size));
    }
    parts.restFrom = m_frames[first].offset + m_frames[first].size;
    parts.restTo = m_frames[last - 1].offset + m_frames[last - 1].size;
    if (m_bLayer3)
        parts.head = InfoFrame(span, firstFrame, parts.restFrom, parts.restTo);
    parts.head.insert(parts.head.end(), firstFrame.begin(), firstFrame.end());
    return parts;
}

std::vector<uint8_t> CMp3Frames::Cut(double start, double end) const
{
    CutParts parts = Parts(start, end);
    parts.head.insert(parts.head.end(), m_bytes.begin() + std::ptrdiff_t(parts.restFrom),
                      m_bytes.begin() + std::ptrdiff_t(parts.restTo));
    return std::move(parts.head);
}

std::vector<float> CMp3Frames::Decode(double start, double end) const
{
    std::vector<float> mono;
    std::unique_ptr<CMp3Stream> stream = Stream(start, end);
    float block[4096];
    while (const size_t n = stream->Read(block, std::size(block)))
        mono.insert(mono.end(), block, block + n);
    return mono;
}

std::unique_ptr<CMp3Stream> CMp3Frames::Stream(double start, double end) const
{
    std::unique_ptr<CMp3Stream> stream(new CMp3Stream);
    CutParts parts = Parts(start, end);
    stream->m_head = std::move(parts.head);
    stream->m_rest = m_bytes.data() + parts.restFrom;
    stream->m_restSize = parts.restTo - parts.restFrom;
    stream->m_rate = m_nRate;
    vxmp3::Handle mh = vxmp3::OpenFeed(nullptr, 0, true);
    if (mh && !stream->m_head.empty()) {
        mpg123_format_none(mh.get());
        mpg123_format(mh.get(), m_nRate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        stream->m_handle = mh.release();
    }
    return stream;
}

CMp3Stream::~CMp3Stream()
{
    if (m_handle)
        vxmp3::HandleDeleter()(m_handle);
}

bool CMp3Stream::DecodeNext()
{
    // Input is fed a slice at a time as the decoder asks for it.
    constexpr size_t kSlice = 16u << 10;
    for (;;) {
        off_t num = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        const int r = mpg123_decode_frame(m_handle, &num, &audio, &bytes);
        if (r == MPG123_NEED_MORE) {
            if (!m_headFed) {
                m_headFed = true;
                if (mpg123_feed(m_handle, m_head.data(), m_head.size()) != MPG123_OK)
                    return false;
            } else if (m_restFed < m_restSize) {
                const size_t n = std::min(kSlice, m_restSize - m_restFed);
                if (mpg123_feed(m_handle, m_rest + m_restFed, n) != MPG123_OK)
                    return false;
                m_restFed += n;
            } else {
                return false;
            }
            continue;
        }
        if (r != MPG123_OK && r != MPG123_NEW_FORMAT)
            return false;
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(m_handle, &rate, &channels, &encoding) != MPG123_OK || channels <= 0 || !audio)
            continue;
        m_pending.clear();
        m_pendingAt = 0;
        const size_t count = bytes / sizeof(int16_t);
        for (size_t i = 0; i + size_t(channels) <= count; i += size_t(channels)) {
            float sum = 0;
            for (int c = 0; c < channels; ++c) {
                int16_t s;
                std::copy_n(audio + (i + size_t(c)) * sizeof s, sizeof s, reinterpret_cast<unsigned char*>(&s));
                sum += float(s) / 32768.0f;
            }
            m_pending.push_back(sum / float(channels));
        }
        if (!m_pending.empty())
            return true;
    }
}

size_t CMp3Stream::Read(float* out, size_t count)
{
    size_t done = 0;
    while (done < count && m_handle) {
        if (m_pendingAt == m_pending.size() && !DecodeNext()) {
            vxmp3::HandleDeleter()(m_handle);
            m_handle = nullptr;
            break;
        }
        const size_t n = std::min(count - done, m_pending.size() - m_pendingAt);
        std::copy_n(m_pending.data() + m_pendingAt, n, out + done);
        m_pendingAt += n;
        done += n;
    }
    return done;
}
