#pragma once
// The MPEG audio frames of an MP3 file as libmpg123 finds them (tags and the encoder's info
// frame left out), cut by time into a new stream of the same frames, and decoded for preview.
// Times are those of the encoded sound, which a Layer III decoder's output holds after the
// encoder's delay (from the info frame; 576 samples without one) and its own 529 samples. A
// cut carries an info frame of its own whose delay and padding make decoders that read it
// (libmpg123, ffmpeg) start and end it at the chosen times.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct mpg123_handle_struct;

// A span decoded while it is played: mono samples (-1..1) at the frames' rate, a frame at a
// time, so what it holds is one frame's sound and the span's first frames whatever the span's
// length. It reads the frames' bytes in place: the CMp3Frames must outlive it.
class CMp3Stream {
public:
    ~CMp3Stream();
    CMp3Stream(const CMp3Stream&) = delete;
    CMp3Stream& operator=(const CMp3Stream&) = delete;

    long SampleRate() const { return m_rate; }
    // Up to count samples into out; how many, 0 at the end.
    size_t Read(float* out, size_t count);

private:
    friend class CMp3Frames;
    CMp3Stream() = default;
    bool DecodeNext();

    mpg123_handle_struct* m_handle = nullptr;  // null once ended
    std::vector<uint8_t> m_head;  // info frame and first frame of the cut
    const uint8_t* m_rest = nullptr;  // the other frames, in the CMp3Frames
    size_t m_restSize = 0, m_restFed = 0;
    bool m_headFed = false;
    long m_rate = 0;
    std::vector<float> m_pending;  // decoded, not yet read
    size_t m_pendingAt = 0;
};

class CMp3Frames {
public:
    static constexpr size_t kMaxFileSize = 64u << 20;

    enum class LoadError { none, noAudio, tooLarge, unreadable };
    // Bytes passed over before the sound at seconds: they do not continue the stream (damage,
    // or frames of another format too few to be a change of the stream).
    struct Damage {
        double seconds = 0;
        size_t bytes = 0;
    };
    // Where the stream really changes its format (files joined): frames from there on are not
    // read. rate 0: it does not. layer: 1, 2 or 3.
    struct Change {
        double seconds = 0;
        long rate = 0;
        int channels = 0;
        int layer = 0;
    };

    // False when no audio frame is found or the data is larger than kMaxFileSize; Error() says
    // which. Frames of another rate, channel count or layer are passed over as damage, unless
    // they go on, which ends the frames read (StreamChange()); a VBRI info frame is left out.
    // Bytes before the first frame, between frames and after the last that are neither tags
    // (ID3v2, ID3v1, APE) nor the info frame are damage too.
    bool Load(const uint8_t* data, size_t size);
    bool LoadFile(const std::string& path);
    LoadError Error() const { return m_error; }
    static std::string ErrorText(LoadError error);
    const std::vector<Damage>& Damaged() const { return m_damage; }
    const Change& StreamChange() const { return m_change; }
    // What the user is told about a file that loaded: damage passed over and a change of the
    // stream, one line each; empty when the file read whole.
    std::string Notice() const;

    size_t FrameCount() const { return m_frames.size(); }
    long SampleRate() const { return m_nRate; }
    int Channels() const { return m_nChannels; }
    int SamplesPerFrame() const { return m_nSamplesPerFrame; }
    double FrameSeconds() const;
    // Of the encoded sound, without the delay and padding around it.
    double DurationSeconds() const;

    // An MP3 stream of [start, end) seconds, clamped to the sound; empty when nothing is left.
    // Layer III: an info frame, then the source frames from some before start (the decoder's
    // overlap needs them; the info frame's delay skips their sound) to the one holding end.
    // A first frame whose data begins in earlier frames (the bit reservoir) is written with
    // that data in itself; the other frames are unchanged. Other layers: the frames covering
    // the span, unchanged.
    std::vector<uint8_t> Cut(double start, double end) const;
    // Mono samples (-1..1) of Cut(start, end) as libmpg123 decodes it, at SampleRate().
    std::vector<float> Decode(double start, double end) const;
    // The same samples, decoded as they are read (Play); never null.
    std::unique_ptr<CMp3Stream> Stream(double start, double end) const;

private:
    // Frames [first, last) of a cut; skip and pad: samples its info frame tells the decoder
    // to drop at the start and the end.
    struct Span {
        size_t first = 0, last = 0;
        int64_t skip = 0, pad = 0;
    };
    Span CutSpan(double start, double end) const;
    // The encoder's info frame for the frames of span: the first is head (the frame written
    // for it), the others the source bytes [restFrom, restTo).
    std::vector<uint8_t> InfoFrame(const Span& span, const std::vector<uint8_t>& head, size_t restFrom,
                                   size_t restTo) const;
    // A cut: head (its info frame and first frame) and the source bytes [restFrom, restTo) of
    // its other frames; all empty when the span is.
    struct CutParts {
        std::vector<uint8_t> head;
        size_t restFrom = 0, restTo = 0;
    };
    CutParts Parts(double start, double end) const;
    // Frame index holding its reservoir bytes itself (nextBegin: the following frame's
    // main_data_begin when hasNext); empty when it needs none or that cannot be done.
    std::vector<uint8_t> SelfContainedFrame(size_t index, size_t nextBegin, bool hasNext) const;

    // Seconds of the sound at a decoder output sample.
    double SoundSeconds(int64_t decoderSample) const;

    struct Frame {
        size_t offset = 0;
        size_t size = 0;
    };
    LoadError m_error = LoadError::none;
    std::vector<Damage> m_damage;
    Change m_change;
    std::vector<uint8_t> m_bytes;  // the frames, header and body, one after another
    std::vector<Frame> m_frames;
    long m_nRate = 0;
    int m_nChannels = 0;
    int m_nSamplesPerFrame = 0;
    bool m_bLayer3 = false;     // the frames are Layer III with a listed bitrate: cuts get an info frame
    int m_nLayer = 0;           // 1, 2 or 3
    int64_t m_nSoundBegin = 0;  // decoder output sample of the sound's first sample
    int64_t m_nSoundEnd = 0;    // and one past its last
};
