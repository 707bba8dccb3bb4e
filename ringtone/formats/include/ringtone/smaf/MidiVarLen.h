#pragma once
// Readers of MIDI variable-length quantities: each byte adds its low seven bits, the quantity
// ends at the first byte below 0x80. None reads at or past data.size(); a quantity that runs to
// the end of the data (or a start at or past it) counts as the end of the data.

#include <cstddef>
#include <cstdint>
#include <span>

namespace smaf {

// Position after the quantity at pos; pos itself when the quantity runs to the end.
size_t MidiVarLenEnd(std::span<const uint8_t> data, size_t pos);

// Value of the quantity at pos; 0 when it runs to the end.
uint32_t MidiVarLenValue(std::span<const uint8_t> data, size_t pos);

// Both: on success value and next (the position after the quantity) are set and true returned;
// when the quantity runs to the end, value is 0, next is pos and false is returned. Forced
// inline: the converter's passes read every event's delta through it.
[[gnu::always_inline]] inline bool ReadMidiVarLen(std::span<const uint8_t> data, size_t pos, uint32_t& value,
                                                  size_t& next)
{
    uint32_t v = 0;
    for (size_t i = pos; i < data.size(); ++i) {
        v = (v << 7) | (data[i] & 0x7Fu);
        if (data[i] < 0x80) {
            value = v;
            next = i + 1;
            return true;
        }
    }
    value = 0;
    next = pos;
    return false;
}

} // namespace smaf
