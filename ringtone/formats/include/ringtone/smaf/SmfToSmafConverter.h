#pragma once
// Format-0 MIDI bytes to a whole SMAF file image: contents info, up to four score tracks, one
// audio track, check texts and CRC. Plain C++, no Qt.

#include "ringtone/smaf/SmafAudioPart.h"
#include "ringtone/smaf/SmafContentsInfo.h"
#include "ringtone/smaf/SmafSequenceConverter.h"
#include "ringtone/smaf/SmafVoiceAssigner.h"
#include "ringtone/smaf/SmafVoiceSlot.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One block of four SMAF channels: the score track header's codes and channel status.
class CSmafFmPart
{
public:
    struct Channel {
        uint8_t type = 2;     // 1 melody (lyrics), 2 FM, 3 drum
        uint32_t keyFlag = 1;
        uint32_t flag2 = 0;
    };

    // Nibble per channel (key flag, second flag, two type bits), channels 0 and 1 in the first
    // byte, high nibble first.
    std::array<uint8_t, 2> ChannelStatus() const;

    uint8_t formatType = 0;
    uint8_t sequenceType = 0;
    uint8_t durationCode = 2;
    uint8_t gateCode = 2;
    std::array<Channel, 4> channels{};
};

class CSmfToSmafConverter
{
public:
    CSmfToSmafConverter() = default;
    CSmfToSmafConverter(const CSmfToSmafConverter&) = delete;
    CSmfToSmafConverter& operator=(const CSmfToSmafConverter&) = delete;

    // The voice set; shorter than the voice set layout makes Convert fail.
    void SetVoiceData(std::span<const uint8_t> voices) { m_voiceData = voices; }
    // The builder's ADPCM block; empty when there is none.
    void SetAdpcmData(std::span<const uint8_t> adpcm) { m_adpcm = adpcm; }

    // Converts and copies the image into out when it fits. False with error set otherwise.
    bool Convert(std::span<const uint8_t> midi, std::span<uint8_t> out, std::string& error);
    // Length of the image, 0 before one exists.
    size_t GetOutputSize() const { return m_output.size(); }

    // Timebase code of a duration in milliseconds (2 for an unknown value).
    static uint8_t TimebaseCode(uint32_t milliseconds);

private:
    bool Fail(std::string text);
    bool Run(std::span<const uint8_t> midi);
    void SetChannelTypes();
    uint32_t M2Value() const;
    void WriteImage();
    void WriteScoreTrack(int block, bool withVoices);
    void WriteAudioTrack();
    void WriteVoices();
    // Merges the seek list and the given streams into sequence data; fills the mark offsets of
    // the chunk at markPos.
    void WriteSequence(std::span<const smaf::SmafEventList* const> streams, size_t markPos);
    void WriteDuration(uint32_t d, bool shortForm);
    void WriteEvent(const std::vector<uint8_t>& bytes);
    size_t BeginChunk(const char tag[4]);
    void EndChunk(size_t sizePos);
    void Put(std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t b : bytes)  // a few bytes: push_back stays inline, insert does not
            m_output.push_back(b);
    }
    void PutBe32(uint32_t v);

    uint32_t m_nTimebase = 4;
    std::span<const uint8_t> m_voiceData;
    std::span<const uint8_t> m_adpcm;
    CSmafContentsInfo m_info;
    std::array<CSmafFmPart, 4> m_fmParts{};
    smaf::SmafVoiceSlots m_slots{};
    CSmafSequenceConverter m_sequence;
    CSmafVoiceAssigner m_assigner;
    CSmafAudioPart m_audio;
    std::vector<uint8_t> m_output;
    size_t m_nCntiPos = 0;
    size_t m_nCntiLen = 0;
    std::string m_strError;
};

// Runs one CSmfToSmafConverter. outSize holds the capacity of out and receives the image length
// (0 when none was produced). error receives the text of a failure.
bool ConvertSmfToSmaf(const uint8_t* midi, size_t midiLength, uint8_t* out, size_t* outSize,
                      const uint8_t* voiceData, size_t voiceDataSize, const uint8_t* adpcm,
                      size_t adpcmLength, std::string* error);

// ConvertSmfToSmaf with the "VOICEDATA" resource of that id: 1 success, 0 conversion failed
// (error set), 65535 when an argument is null or zero or the resource is missing or empty.
int ConvertSmfToSmafWithVoices(const uint8_t* midi, size_t midiLength, uint8_t* out,
                               size_t* outSize, const uint8_t* adpcm, size_t adpcmLength,
                               std::string* error, int resourceId);
