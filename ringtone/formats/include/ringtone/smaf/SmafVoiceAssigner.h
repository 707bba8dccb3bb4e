#pragma once
// Reads a format-0 MIDI file's track once, checks its controllers and programs, collects the FM
// voices the song needs and places them in the 16 voice slots, 4-operator voices first. Takes
// the copyright text, the XF lyrics header and the lyrics cue into its own contents info.

#include "ringtone/smaf/SmafContentsInfo.h"
#include "ringtone/smaf/SmafVoiceData.h"
#include "ringtone/smaf/SmafVoiceSlot.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class CSmafVoiceAssigner
{
public:
    CSmafVoiceAssigner() = default;
    CSmafVoiceAssigner(const CSmafVoiceAssigner&) = delete;
    CSmafVoiceAssigner& operator=(const CSmafVoiceAssigner&) = delete;

    // Frees every slot and resets the channels, requests, lyrics list, contents info and error.
    void Reset(smaf::SmafVoiceSlots& slots);

    // Scan, channel reserve check and placement, each only when the one before found no error.
    // The walk starts at offset 22 (after the file header and the track chunk header) and runs
    // to the end of midi; a truncated or malformed event ends it as the end of the data.
    // False with GetErrorText set on the first error; the slots then hold what was placed.
    bool Assign(std::span<const uint8_t> midi, smaf::SmafVoiceSlots& slots,
                const smaf::SmafVoiceData& voices);

    const std::string& GetErrorText() const { return m_error; }
    const CSmafContentsInfo& GetContentsInfo() const { return m_info; }
    // MIDI channels (0..15) named by lyrics cues, in the order named.
    const std::vector<int>& GetLyricsChannels() const { return m_lyrics; }

private:
    struct Channel {
        uint8_t bankMsb = smaf::kSmafMelodyBankMsb;
        uint8_t bankLsb = 0;
        uint8_t program = 0;
        uint8_t reserve = 0;
        bool msbGiven = false;
        bool lsbGiven = false;
        bool programGiven = false;
        bool reserveGiven = false;
    };
    // program 0xFF marks an empty request; drumNote is 0 for a melody voice.
    struct Request {
        uint8_t bankMsb = 0;
        uint8_t bankLsb = 0;
        uint8_t program = 0xFF;
        uint8_t channel = 0;
        uint8_t drumNote = 0;
        bool IsEmpty() const { return program == 0xFF; }
        bool IsDrum() const { return bankMsb == smaf::kSmafDrumBankMsb; }
    };

    bool Scan(std::span<const uint8_t> midi);
    bool ControlChange(int ch, uint8_t controller, uint8_t value);
    bool ProgramChange(int ch, uint8_t program);
    bool NoteOn(int ch, uint8_t note);  // a note on of a drum channel
    void MetaEvent(uint8_t type, std::span<const uint8_t> text);
    void LyricsCue(std::span<const uint8_t> text);
    bool CheckReserve();
    bool Place(smaf::SmafVoiceSlots& slots, const smaf::SmafVoiceData& voices);
    bool Fail(std::string text);

    std::array<Channel, 16> m_channels{};
    std::array<Request, 16> m_requests{};
    std::vector<int> m_lyrics;
    CSmafContentsInfo m_info;
    std::string m_error;
};
