// SMAF sequence conversion of arbitrary MIDI bytes with a fixed set of voice slots.
#include "ringtone/smaf/SmafSequenceConverter.h"

#include <cstdint>
#include <cstdlib>

namespace {

smaf::SmafVoiceSlots FuzzVoiceSlots()
{
    smaf::SmafVoiceSlots slots{};
    for (int i = 0; i < smaf::kSmafVoiceSlotCount; ++i)
        slots[i].slotNumber = static_cast<uint8_t>(i);
    // slot, MIDI channel, bank MSB, bank LSB, program, drum note, operators, drum key
    const struct { int slot, ch, msb, lsb, program, note, ops, key; } used[] = {
        {0, 0, 0x7A, 1, 0, 0, 4, 0},    {1, 1, 0x7A, 0, 0, 0, 2, 0},
        {2, 0, 0x7A, 0, 0, 0, 2, 0},    {3, 2, 0x7A, 0, 1, 0, 2, 0},
        {4, 9, 0x7B, 0, 1, 38, 4, 65},  {5, 9, 0x7B, 0, 0, 36, 2, 33},
        {6, 9, 0x7B, 0, 0, 35, 2, 33},  {7, 3, 0x7A, 9, 127, 0, 2, 0},
    };
    for (const auto& u : used) {
        smaf::SmafVoiceSlot& s = slots[u.slot];
        s.midiChannel = uint8_t(u.ch);
        s.bankMsb = uint8_t(u.msb);
        s.bankLsb = uint8_t(u.lsb);
        s.program = uint8_t(u.program);
        s.drumNote = uint8_t(u.note);
        s.operatorCount = uint8_t(u.ops);
        s.record[smaf::kSmafVoiceRecordSize - 1] = uint8_t(u.key);
    }
    return slots;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const smaf::SmafVoiceSlots slots = FuzzVoiceSlots();
    CSmafSequenceConverter conv;
    if (conv.Convert(data, size, slots) && conv.GetSeekList().size() != 2)
        abort();
    return 0;
}
