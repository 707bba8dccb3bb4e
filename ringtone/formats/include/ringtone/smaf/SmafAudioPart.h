#pragma once
// The audio notes of a format-0 MIDI file (drum-bank notes below 13 or from 92 up) as SMAF
// audio events, with the ADPCM waves they use taken from the builder's ADPCM block.
// Plain C++, no Qt.

#include "ringtone/smaf/SmafSequenceConverter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace smaf {

// A wave the audio track uses: numbered from 1 in order of first use.
struct SmafAudioWave {
    uint8_t program = 0;
    uint8_t note = 0;
    uint8_t number = 0;
    std::vector<uint8_t> bytes;
};

} // namespace smaf

class CSmafAudioPart
{
public:
    CSmafAudioPart() = default;
    CSmafAudioPart(const CSmafAudioPart&) = delete;
    CSmafAudioPart& operator=(const CSmafAudioPart&) = delete;

    // Duration of one unit in milliseconds (4 unless set).
    void SetTimebase(uint32_t milliseconds) { m_nTimebase = milliseconds == 0 ? 4 : milliseconds; }

    // Whether any drum-bank channel plays an audio note. Keeps the MIDI bytes for Build; they
    // must outlive it.
    bool HasAudioNotes(const uint8_t* midi, size_t length);

    // Builds the audio events and the wave list against the ADPCM block (empty: none). False
    // with the error text set on the first error.
    bool Build(std::span<const uint8_t> adpcm);

    const std::string& GetErrorText() const { return m_strError; }
    const std::vector<smaf::SmafChannelEvent>& GetEvents() const { return m_events; }
    const std::vector<smaf::SmafAudioWave>& GetWaves() const { return m_waves; }
    // Sampling rate of the block's entries (0 before a wave is attached).
    uint16_t GetRate() const { return m_nRate; }

private:
    struct Channel {
        uint8_t bankMsb = 0x7A;
        uint8_t bankLsb = 0;
        uint8_t program = 0;
        bool msbGiven = false;
        bool lsbGiven = false;
        bool programGiven = false;
        bool audioNotes = false;
    };

    bool Fail(std::string text);
    bool FailAt(uint64_t tick, const char* format, int a = 0, int b = 0);
    uint32_t Units(double elapsed) const;
    bool IsAudioNote(int ch, uint8_t note) const;
    bool AudioNote(size_t pos, uint8_t running, int ch, uint8_t note);
    bool AttachWave(uint8_t program, uint8_t note);
    bool AddEvent(const smaf::SmafEventBytes& bytes);
    bool Volume(uint8_t value);

    std::string m_strError;
    bool m_bError = false;
    std::vector<smaf::SmafChannelEvent> m_events;
    std::vector<smaf::SmafAudioWave> m_waves;
    uint16_t m_nRate = 0;
    std::array<Channel, 16> m_channels{};
    std::span<const uint8_t> m_midi;
    std::span<const uint8_t> m_adpcm;
    uint32_t m_nTimebase = 4;
    uint32_t m_nDivision = 0;
    uint32_t m_nTempo = 500000;
    double m_dElapsed = 0;
    uint64_t m_nTick = 0;
    uint64_t m_nTicksPerMeasure = 1920;
    uint64_t m_nTicksPerBeat = 480;
    int64_t m_nLastEventTime = -1;  // -1: no audio event yet
    int64_t m_nStartTime = 0;
    int64_t m_nFirstNoteOffset = 0;
    int64_t m_nLastNoteEnd = 0;
    bool m_bHaveNote = false;
    int m_nLastVolume = -1;
    bool m_bVolumeSent = false;
};
