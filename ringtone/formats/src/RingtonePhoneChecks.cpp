// What the score view marks as not playable on the current device's phone.
#include "ringtone/RingtonePhone.h"

#include "ringtone/ScoreEditor.h"

namespace {

bool TakesPercussionTracks(int format) {
    return format == 3 || format == 5 || format == 6;
}

// Durations index of each length code, and of its triplet (-1: the code has none).
//   code      0  1  2  3  4  5  6  7  8  9 10 11
//   plain     0  1  2  3  5  6  8  9 11 12 14 15
//   triplet   -  -  -  4  -  7  - 10  - 13  - 16
constexpr int kPlainIndex[12] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15};
constexpr int kTripletIndex[12] = {-1, -1, -1, 4, -1, 7, -1, 10, -1, 13, -1, 16};

} // namespace

bool CRingtonePhone::IsTrackUnsupported(const CScoreEditor& editor) const {
    const CRingtonePhoneInfo* info = GetCurRingtoneInfo();
    const CSong& song = editor.Song();
    const int current = editor.GetCurTrack();
    if (!info || !song.IsValidTrack(current))
        return false;
    const int format = info->MelodyFormat;
    const int32_t instrument = song.GetAt(current)->m_nInstrument;
    if (instrument == CTrack::kAudioTrack && format != 6)
        return true;
    // Stricter than IsPercussionAllowed: only these formats take percussion tracks here.
    if (instrument == CTrack::kPercussion && !TakesPercussionTracks(format))
        return true;

    // Slots left for the current track after the tracks before it.
    long long slots = static_cast<long long>(info->NumSubTracks) + 1;
    bool firstPercussion = true;
    bool firstAudio = true;
    for (int t = 0; t < current; ++t) {
        const int32_t ins = song.GetAt(t)->m_nInstrument;
        if (ins == CTrack::kPercussion) {
            if (TakesPercussionTracks(format) && (format != 3 || firstPercussion))
                --slots;
            firstPercussion = false;
        } else if (ins == CTrack::kAudioTrack) {
            if (format == 6 && firstAudio)
                --slots;
            firstAudio = false;
        } else {
            --slots;
        }
    }
    return current > 0 && slots < 1;
}

bool CRingtonePhone::IsNoteUnsupported(const CNote& note) const {
    const CRingtonePhoneInfo* info = GetCurRingtoneInfo();
    if (!info)
        return false;
    if (!note.IsRest() && (note.m_nPitch < info->BottomNote || note.m_nPitch > info->TopNote))
        return true;
    if (!CNote::IsValidLength(note.m_nLength))
        return true;
    const int code = note.m_nLength;
    if (!info->Durations[kPlainIndex[code]])
        return true;
    return note.IsTriplet() && kTripletIndex[code] >= 0 && !info->Durations[kTripletIndex[code]];
}
