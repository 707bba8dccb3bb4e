/*
 * Gives access to a voice data block: names and records of melody and drum voices, found by bank,
 * program and note. Blocks are registered by type and id in a process-wide table that starts with
 * the built-in set. FromBytes checks the size once, and the lookups then need only check their
 * arguments. Blocks and lookup results are views, so the underlying bytes must outlive them.
 */
#include "ringtone/smaf/SmafVoiceData.h"

#include "ringtone/smaf/SmafVoiceSlot.h"

#include <map>
#include <string>
#include <utility>

namespace smaf {

namespace {

using SmafResourceKey = std::pair<std::string, int>;

// Built on first use, so it is ready even for callers that run during static initialisation.
std::map<SmafResourceKey, std::span<const uint8_t>>& SmafResourceTable()
{
    static std::map<SmafResourceKey, std::span<const uint8_t>> table{
        {{std::string(kVoiceDataType), kVoiceDataId},
         std::span<const uint8_t>(kSmafVoiceSetBytes, kVoiceDataSize)},
    };
    return table;
}

constexpr size_t kSmafVoiceNameSize = 16;

} // namespace

std::span<const uint8_t> FindResource(std::string_view type, int id)
{
    const auto& table = SmafResourceTable();
    const auto it = table.find({std::string(type), id});
    return it == table.end() ? std::span<const uint8_t>() : it->second;
}

// Stores the view, not a copy: the caller keeps the bytes alive while they are registered. Empty
// bytes remove the entry, and an existing one is replaced.
void SetResource(std::string_view type, int id, std::span<const uint8_t> bytes)
{
    auto& table = SmafResourceTable();
    if (bytes.empty())
        table.erase({std::string(type), id});
    else
        table[{std::string(type), id}] = bytes;
}

// Longer input is accepted and cut to kVoiceDataSize; shorter input gives nullopt, as does an
// unregistered id in Load.
std::optional<SmafVoiceData> SmafVoiceData::FromBytes(std::span<const uint8_t> bytes)
{
    if (bytes.size() < kVoiceDataSize)
        return std::nullopt;
    return SmafVoiceData(bytes.first(kVoiceDataSize));
}

std::optional<SmafVoiceData> SmafVoiceData::Load(int id)
{
    return FromBytes(FindResource(kVoiceDataType, id));
}

// A bank holds 128 names of 16 bytes, so program 5 starts 80 bytes into its bank. Out of range
// arguments give an empty span.
std::span<const uint8_t> SmafVoiceData::MelodyName(int lsb, int program) const
{
    if (lsb < 0 || lsb >= kVoiceBankCount || program < 0 || program > 127)
        return {};
    return m_bytes.subspan(kVoiceMelodyNames + static_cast<size_t>(lsb * 128 + program) *
                                                   kSmafVoiceNameSize,
                           kSmafVoiceNameSize);
}

std::span<const uint8_t> SmafVoiceData::MelodyRecord(int lsb, int program) const
{
    if (lsb < 0 || lsb >= kVoiceBankCount || program < 0 || program > 127)
        return {};
    return m_bytes.subspan(kVoiceMelodyRecords + static_cast<size_t>(lsb * 128 + program) *
                                                     kSmafVoiceRecordSize,
                           kSmafVoiceRecordSize);
}

std::span<const uint8_t> SmafVoiceData::DrumName(int program, int note) const
{
    if (program < 0 || program >= kVoiceBankCount || note < kVoiceFirstDrumNote ||
        note > kVoiceLastDrumNote)
        return {};
    // Each drum program has 79 entries, counted from the first drum note.
    const auto index = static_cast<size_t>(program * 79 + note - kVoiceFirstDrumNote);
    return m_bytes.subspan(kVoiceDrumNames + index * kSmafVoiceNameSize, kSmafVoiceNameSize);
}

std::span<const uint8_t> SmafVoiceData::DrumRecord(int program, int note) const
{
    if (program < 0 || program >= kVoiceBankCount || note < kVoiceFirstDrumNote ||
        note > kVoiceLastDrumNote)
        return {};
    const auto index = static_cast<size_t>(program * 79 + note - kVoiceFirstDrumNote);
    return m_bytes.subspan(kVoiceDrumRecords + index * kSmafVoiceRecordSize,
                           kSmafVoiceRecordSize);
}

// The low three bits of byte 3 decide: 0x05 gives 4, 0x09 gives 2 because its masked value is 1.
// Records too short to hold that byte give 2.
int SmafOperatorCount(std::span<const uint8_t> record)
{
    return record.size() > 3 && (record[3] & 7) >= 2 ? 4 : 2;
}

} // namespace smaf
