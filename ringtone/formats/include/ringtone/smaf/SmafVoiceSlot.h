#pragma once
// One of the 16 FM voice slots of a conversion: filled by the voice assigner, read by the
// sequence converter and by the writer of the voice exclusives.

#include <array>
#include <cstdint>

namespace smaf {

inline constexpr int kSmafVoiceSlotCount = 16;
inline constexpr uint8_t kSmafSlotFree = 0xFF;       // program of an unused slot
inline constexpr uint8_t kSmafSlotPairHalf = 0xFE;   // second half of a 4-operator voice
inline constexpr uint8_t kSmafDrumBankMsb = 0x7B;    // bank MSB of a drum voice
inline constexpr uint8_t kSmafMelodyBankMsb = 0x7A;  // bank MSB of a melody voice
// Record: three identifying bytes, 22 FM parameter bytes, the drum key.
inline constexpr int kSmafVoiceRecordSize = 26;

struct SmafVoiceSlot {
    std::array<char, 16> name{};
    uint8_t midiChannel = 0;
    uint8_t slotNumber = 0;
    uint8_t bankMsb = 0;
    uint8_t bankLsb = 0;
    uint8_t program = kSmafSlotFree;
    uint8_t drumNote = 0;
    uint8_t operatorCount = 0;  // 2 or 4
    std::array<uint8_t, kSmafVoiceRecordSize> record{};
    uint8_t spare = 0;

    bool IsFree() const { return program == kSmafSlotFree; }
    bool IsPairHalf() const { return program == kSmafSlotPairHalf; }
    bool IsDrum() const { return bankMsb == kSmafDrumBankMsb; }
};

using SmafVoiceSlots = std::array<SmafVoiceSlot, kSmafVoiceSlotCount>;

} // namespace smaf
