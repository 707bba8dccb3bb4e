#pragma once
// The CD ripper's disc: the audio tracks of the first CD drive (or of a BIN/CUE image) with
// their CD-Text titles, one track read through paranoia and encoded to MP3 with LAME.

#include <string>
#include <vector>

class CCdRipDisc {
public:
    // Names a disc image (".cue") read instead of the drive; tests set it.
    static constexpr const char* kImageVariable = "VX_CDRIP_IMAGE";

    struct Track {
        int number = 0;
        std::string title;  // UTF-8 CD-Text title; empty where the disc has none
        double seconds = 0;
    };

    CCdRipDisc() = default;
    ~CCdRipDisc();
    CCdRipDisc(const CCdRipDisc&) = delete;
    CCdRipDisc& operator=(const CCdRipDisc&) = delete;

    // source: a ".cue" image, else a drive's device path; empty: the image the environment
    // names, else the first CD drive. False when no disc can be read.
    bool Open(const std::string& source = {});
    const std::vector<Track>& Tracks() const { return m_tracks; }
    // Encodes the audio track number into a new MP3 file at mp3Path (stereo, 44.1 kHz,
    // 128 kbit/s); false (and no file) when reading or writing fails.
    bool RipTrack(int number, const std::string& mp3Path);

private:
    void* m_cdio = nullptr;  // CdIo_t
    std::vector<Track> m_tracks;
};
