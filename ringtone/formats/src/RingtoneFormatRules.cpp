// What each melody format implies for the capability record.
//
// format      notes      durations          instruments  sub-tracks  also
// 1, 2        45..107    all but 11,14-16   identity     3           MaxDataSize 500
// 3, 1010     21..119    all                identity     15          MaxNumNotes 0, MaxDataSize 0
// 4, 1020     kept       all                identity     kept
// 5           0..127     all                identity     9999        MaxNumNotes 0, MaxDataSize 0
// 6           13..108    all                identity     9999        MaxNumNotes 0, MaxDataSize 0
// 1030, 1031  kept       all                identity     9999
// any other   nothing changes
//
// Every row but the last also sets IxDefTempo 0 and TieYN, StaccatoYN, TrackVolYN 1, and
// IxDefDuration 6 (quarter).
#include "ringtone/RingtonePhoneInfo.h"

#include <algorithm>
#include <optional>

namespace {

struct FormatRule {
    int formats[2];
    std::optional<int> bottom, top;
    bool mfi1Durations;  // all but dotted 16th, dotted 32nd, 32nd and 32nd triplet
    std::optional<int> subTracks;
    std::optional<int> maxNumNotes, maxDataSize;
};

constexpr int kQuarter = 6;

const FormatRule kRules[] = {
    {{1, 2}, 45, 107, true, 3, std::nullopt, 500},
    {{3, 3}, 21, 119, false, 15, 0, 0},
    {{4, 4}, std::nullopt, std::nullopt, false, std::nullopt, std::nullopt, std::nullopt},
    {{5, 5}, 0, 127, false, 9999, 0, 0},
    {{6, 6}, 13, 108, false, 9999, 0, 0},
    {{1010, 1010}, 21, 119, false, 15, 0, 0},
    {{1020, 1020}, std::nullopt, std::nullopt, false, std::nullopt, std::nullopt, std::nullopt},
    {{1030, 1031}, std::nullopt, std::nullopt, false, 9999, std::nullopt, std::nullopt},
};

const FormatRule* FindRule(int format) {
    for (const FormatRule& r : kRules)
        if (format == r.formats[0] || format == r.formats[1])
            return &r;
    return nullptr;
}

} // namespace

void CRingtonePhoneInfo::ApplyFormatRules() {
    const FormatRule* rule = FindRule(MelodyFormat);
    if (!rule)
        return;
    if (rule->bottom)
        BottomNote = *rule->bottom;
    if (rule->top)
        TopNote = *rule->top;

    std::fill(std::begin(Durations), std::end(Durations), 1);
    if (rule->mfi1Durations)
        for (int i : {11, 14, 15, 16})
            Durations[i] = 0;
    IxDefDuration = kQuarter;

    NumInstruments = kNumInstruments;
    for (int i = 0; i < kNumInstruments; ++i)
        Instruments[i] = i;
    std::fill(std::begin(MappedInst), std::end(MappedInst), 0);
    MappedInstYN = 0;

    if (rule->subTracks)
        NumSubTracks = *rule->subTracks;
    if (rule->maxNumNotes)
        MaxNumNotes = *rule->maxNumNotes;
    if (rule->maxDataSize)
        MaxDataSize = *rule->maxDataSize;

    IxDefTempo = 0;
    TieYN = StaccatoYN = TrackVolYN = 1;
}
