// SMAF voice assignment on arbitrary MIDI bytes with the authored voice set.
#include "ringtone/smaf/SmafVoiceAssigner.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto voices = smaf::SmafVoiceData::Load();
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
    return 0;
}
