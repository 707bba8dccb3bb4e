#include "ringtone/smaf/MidiVarLen.h"

namespace smaf {

bool ReadMidiVarLen(std::span<const uint8_t> data, size_t pos, uint32_t& value, size_t& next)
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
