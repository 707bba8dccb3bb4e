/*
 * Splits ReadMidiVarLen into its two results; outputs the reader leaves untouched come back as pos
 * and 0.
 */
#include "ringtone/smaf/MidiVarLen.h"

namespace smaf {

size_t MidiVarLenEnd(std::span<const uint8_t> data, size_t pos)
{
    uint32_t value = 0;
    size_t next = pos;
    ReadMidiVarLen(data, pos, value, next);
    return next;
}

uint32_t MidiVarLenValue(std::span<const uint8_t> data, size_t pos)
{
    uint32_t value = 0;
    size_t next = pos;
    ReadMidiVarLen(data, pos, value, next);
    return value;
}

} // namespace smaf
