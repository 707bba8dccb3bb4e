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

    // The same in steps, for a caller that reads the track for another pass at the same time:
    // Reset, then the events from offset 22 in order through ChannelEvent and MetaEvent (an
    // exclusive only drops running status) up to where this reader ends (see Assign), or
    // ScanFrom to read on alone, then Finish. Each step is false on an error.
    [[gnu::always_inline]] bool ChannelEvent(uint8_t status, uint8_t data1, uint8_t data2)
    {
        const int kind = status & 0xF0;
        const int ch = status & 0x0F;
        if (kind == 0xB0)
            return ControlChange(ch, data1, data2);
        if (kind == 0xC0)
            return ProgramChange(ch, data1);
        if (kind == 0x90 && data2 > 0 && m_channels[size_t(ch)].bankMsb == smaf::kSmafDrumBankMsb)
            return NoteOn(ch, data1);  // only a drum channel's notes ask for voices
        return true;
    }
    void MetaEvent(uint8_t type, std::span<const uint8_t> text);
    // Reads the events from pos to the end of midi, with running status as given.
    bool ScanFrom(std::span<const uint8_t> midi, size_t pos, uint8_t running);
    bool Finish(smaf::SmafVoiceSlots& slots, const smaf::SmafVoiceData& voices)
    {
        return CheckReserve() && Place(slots, voices);
    }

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

    bool ControlChange(int ch, uint8_t controller, uint8_t value);
    bool ProgramChange(int ch, uint8_t program);
    bool NoteOn(int ch, uint8_t note);  // a note on of a drum channel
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
