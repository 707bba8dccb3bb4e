#pragma once
// The MPEG audio frames of an MP3 file as libmpg123 finds them (tags and the encoder's info
// frame left out), cut by time into a new stream of the same frames, and decoded for preview.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CMp3Frames {
public:
    static constexpr size_t kMaxFileSize = 64u << 20;

    // False when no audio frame is found or the data is larger than kMaxFileSize.
    bool Load(const uint8_t* data, size_t size);
    bool LoadFile(const std::string& path);

    size_t FrameCount() const { return m_frames.size(); }
    long SampleRate() const { return m_nRate; }
    int Channels() const { return m_nChannels; }
    int SamplesPerFrame() const { return m_nSamplesPerFrame; }
    double FrameSeconds() const;
    double DurationSeconds() const { return double(m_frames.size()) * FrameSeconds(); }

    // First frame and end frame (exclusive) that cover [start, end) seconds, clamped.
    std::pair<size_t, size_t> FrameSpan(double start, double end) const;
    // The bytes of those frames in order. A Layer III first frame whose data begins in earlier
    // frames (the bit reservoir) is written with that data in itself, so the cut starts with
    // sound; the other frames are unchanged.
    std::vector<uint8_t> Cut(double start, double end) const;
    // Mono samples (-1..1) of those frames at SampleRate().
    std::vector<float> Decode(double start, double end) const;

private:
    // Frame index holding its reservoir bytes itself (nextBegin: the following frame's
    // main_data_begin when hasNext); empty when it needs none or that cannot be done.
    std::vector<uint8_t> SelfContainedFrame(size_t index, size_t nextBegin, bool hasNext) const;

    struct Frame {
        size_t offset = 0;
        size_t size = 0;
    };
    std::vector<uint8_t> m_bytes;  // the frames, header and body, one after another
    std::vector<Frame> m_frames;
    long m_nRate = 0;
    int m_nChannels = 0;
    int m_nSamplesPerFrame = 0;
};
