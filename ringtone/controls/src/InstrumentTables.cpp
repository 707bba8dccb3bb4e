/*
 * Turns instrument numbers and percussion rows into display names and key numbers. The names are
 * not stored here: a lookup works out a string id and fetches the text through ControlText.
 * Numbers outside the tables give an empty name or a key of -1.
 */
#include "ringtone/InstrumentTables.h"

#include "ringtone/ControlStrings.h"

#include <array>

namespace {

constexpr int kPrograms = 128;
constexpr int kPercussionKeys = 61;
constexpr int kFirstPercussionKey = 27;
constexpr unsigned kLongNameId = 12000;
constexpr unsigned kShortNameId = 12200;
constexpr unsigned kPercussionNameId = 12500;
constexpr unsigned kPercussionText = 10008;
constexpr unsigned kAudioTrackText = 10056;

struct PercussionRow {
    unsigned nameId;
    int key;
};

// Complete before the first window opens; never changes afterwards.
const std::array<PercussionRow, kPercussionKeys> g_percussion = [] {
    std::array<PercussionRow, kPercussionKeys> rows{};
    // Row i gets name id 12500 + i and key 27 + i, so the last row, 60, holds id 12560 and key 87.
    for (int i = 0; i < kPercussionKeys; ++i)
        rows[size_t(i)] = {kPercussionNameId + unsigned(i), kFirstPercussionKey + i};
    return rows;
}();

std::string NameOf(int instrument, unsigned firstId)
{
    // The two negative codes must be tested before the range check, which would otherwise give
    // them an empty name. Long and short lookups return the same text for them.
    if (instrument == -1)
        return ControlText(kPercussionText);
    if (instrument == -2)
        return ControlText(kAudioTrackText);
    if (instrument < 0 || instrument >= kPrograms)
        return {};
    return ControlText(firstId + unsigned(instrument));
}

} // namespace

std::string GetInstrumentName(int instrument) { return NameOf(instrument, kLongNameId); }
std::string GetInstrumentShortName(int instrument) { return NameOf(instrument, kShortNameId); }
int GetInstrumentCount() { return kPrograms; }

std::string GetPercussionKeyName(int row)
{
    if (row < 0 || row >= kPercussionKeys)
        return {};
    return ControlText(g_percussion[size_t(row)].nameId);
}

int GetPercussionKey(int row)
{
    return row >= 0 && row < kPercussionKeys ? g_percussion[size_t(row)].key : -1;
}

int GetPercussionKeyCount() { return kPercussionKeys; }
