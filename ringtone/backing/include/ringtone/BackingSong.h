#pragma once
// A melody with a backing: tracks 1..15 rendered from a style pattern song, each bar on the
// chord of the melody's bar. The finished song is handed out by Read() and stays owned here.

#include "ringtone/ChordProgression.h"
#include "ringtone/PhoneNoteConverter.h"

#include <array>
#include <cstdint>

class CBackingSong : public CPhoneNoteConverter {
public:
    static constexpr int kTracks = 16;
    static constexpr int kMaxChordPosition = 1000;

    // Copies the melody, pads it to 16 tracks and takes its chords (user-set bars laid over the
    // detected ones), each twice.
    explicit CBackingSong(const CSong& song);
    ~CBackingSong() override;

    // Rewrites tracks 1..15 from pattern (written on chord I of C major). a: chord-tone
    // adjustment (0 none, 1 thirds, 2 thirds and sevenths); mask: bit t marks pattern tracks t
    // whose riff (track t - 1) is left out unless obbligato is set; c: octave-fold threshold
    // (0 none); d: 2 for the two-bar cycle. May be called again with another pattern.
    // Pattern tracks whose destination would lie past track 15 are not rendered; shifted pitches
    // are folded by octaves into 28..96.
    void MakeBacking(const CSong& pattern, int a, uint16_t mask, int c, int d, bool obbligato);

    const CChordProgression& Chords() const { return m_chords; }
    const std::array<uint8_t, kTracks>& SkipFlags() const { return m_skip; }
    // Notes of the last MakeBacking whose shifted pitch had to be folded into 28..96.
    int FoldedCount() const { return m_nFolded; }

    // Semitones from C to the chord's root before folding: key + chord in a major song (mode 0);
    // in a minor song the codes 12..23 count from the minor tonic, key + 9.
    static int32_t RootShift(int32_t chord, int32_t key, int32_t mode);
    // The pitch of a pattern note after the chord-tone adjustment (a = 1 or 2), around the root
    // RootShift gives.
    static int32_t AdjustChordTone(int32_t pitch, int a, int32_t chord, int32_t key, int32_t mode);

private:
    void RenderTrack(const CSong& pattern, int index, int dest, int a, int c, int d, bool obbligato);

    CChordProgression m_chords;          // bar k's chord at 2k and 2k + 1
    std::array<uint8_t, kTracks> m_skip{};  // pattern tracks left out without the obbligato
    int m_nFolded = 0;
};
