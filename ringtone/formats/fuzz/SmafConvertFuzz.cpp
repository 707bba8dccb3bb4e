// SMAF conversion of arbitrary MIDI bytes as the whole-file converter runs it: voice assignment
// with the authored voice set, then sequence conversion from the slots it filled. Bytes the
// assigner refuses still go through the sequence converter, with a fixed set of slots.
#include "ringtone/smaf/SmafSequenceConverter.h"
#include "ringtone/smaf/SmafVoiceAssigner.h"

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
    static const auto voices = smaf::SmafVoiceData::Load();
    static const smaf::SmafVoiceSlots fixedSlots = FuzzVoiceSlots();
    if (!voices)
        abort();
    smaf::SmafVoiceSlots slots;
    CSmafVoiceAssigner assigner;
    const bool ok = assigner.Assign({data, size}, slots, *voices);
    if (ok != assigner.GetErrorText().empty())
        abort();
    for (int i = 0; i < smaf::kSmafVoiceSlotCount; ++i) {
        const smaf::SmafVoiceSlot& s = slots[static_cast<size_t>(i)];
        if (s.IsFree() || s.IsPairHalf())
            continue;
        // A placed voice sits in its own slot with its record's operator count; a 4-operator
        // voice holds the slot four places higher as its second half.
        if (s.slotNumber != i || s.operatorCount != smaf::SmafOperatorCount(s.record))
            abort();
        if (s.operatorCount == 4 && (i % 8 >= 4 || !slots[static_cast<size_t>(i + 4)].IsPairHalf()))
            abort();
    }
    for (int ch : assigner.GetLyricsChannels())
        if (ch < 0 || ch > 15)
            abort();
    CSmafSequenceConverter conv;
    if (conv.Convert(data, size, ok ? slots : fixedSlots) && conv.GetSeekList().size() != 2)
        abort();
    return 0;
}
