#pragma once
// The FM voice set ("VOICEDATA", id 103): the program's resources by type and id, and a checked
// view of the voice set. Layout: docs/smaf-voice-set.md.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace smaf {

inline constexpr std::string_view kVoiceDataType = "VOICEDATA";
inline constexpr int kVoiceDataId = 103;
inline constexpr size_t kVoiceDataSize = 86948;

// Byte offsets of the parts of the voice set.
inline constexpr size_t kVoiceMelodyNames = 8;
inline constexpr size_t kVoiceDrumNames = 20488;
inline constexpr size_t kVoiceMelodyRecords = 33128;
inline constexpr size_t kVoiceDrumRecords = 66408;
inline constexpr int kVoiceBankCount = 10;  // melody bank LSBs and drum programs 0..9
inline constexpr int kVoiceFirstDrumNote = 13;
inline constexpr int kVoiceLastDrumNote = 91;

// The authored voice set compiled into the library.
extern const uint8_t kSmafVoiceSetBytes[kVoiceDataSize];

// Bytes of the resource of that type and id; empty when there is none.
std::span<const uint8_t> FindResource(std::string_view type, int id);
// Takes the entry away (empty bytes) or puts bytes in its place. The bytes must outlive their
// use. Not for concurrent use: the resources are set up before anything reads them.
void SetResource(std::string_view type, int id, std::span<const uint8_t> bytes);

// Read-only view of a voice set whose size was checked when it was made.
class SmafVoiceData
{
public:
    // The view, or nothing when bytes are fewer than kVoiceDataSize.
    static std::optional<SmafVoiceData> FromBytes(std::span<const uint8_t> bytes);
    // The view of the "VOICEDATA" resource with that id; nothing when absent or short.
    static std::optional<SmafVoiceData> Load(int id = kVoiceDataId);

    // 16-byte name and 26-byte record of a melody voice (bank LSB 0..9, program 0..127) or a
    // drum voice (program 0..9, note 13..91); empty outside those ranges.
    std::span<const uint8_t> MelodyName(int lsb, int program) const;
    std::span<const uint8_t> MelodyRecord(int lsb, int program) const;
    std::span<const uint8_t> DrumName(int program, int note) const;
    std::span<const uint8_t> DrumRecord(int program, int note) const;

    std::span<const uint8_t> Bytes() const { return m_bytes; }

private:
    explicit SmafVoiceData(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    std::span<const uint8_t> m_bytes;
};

// Operator count (2 or 4) of a 26-byte record: algorithm 0-1 in the low three bits of its
// fourth byte gives 2, 2-7 gives 4.
int SmafOperatorCount(std::span<const uint8_t> record);

} // namespace smaf
