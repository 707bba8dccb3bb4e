/*
 * Holds what a phone can do with ringtones on one device type: permissions, size limits, note
 * range, instruments and tempos. A record starts from defaults, is overlaid with profile settings,
 * and can later be filled from an engine record or reset to a bare melody format. Each of these
 * paths ends by applying the format rules, and the two that take counts from outside clamp them
 * first. The tempo queries work on the clamped part of the list.
 */
#include "ringtone/RingtonePhoneInfo.h"

#include "engine/CommEngineMelody.h"
#include "engine/RecordView.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// Calls f(name, values, count) for every field in profile order.
template <class Info, class F>
void ForEachField(Info& r, F f) {
    // The quoted names are the profile keys for both loading and saving, so renaming one cuts off
    // values already stored. A count of 1 marks a single value and a larger one an array.
    f("CanSet", &r.CanSet, 1);
    f("CanGet", &r.CanGet, 1);
    f("CanDelete", &r.CanDelete, 1);
    f("MP3Support", &r.MP3Support, 1);
    f("MMFSupport", &r.MMFSupport, 1);
    f("MIDISupport", &r.MIDISupport, 1);
    f("3GPSupport", &r.Support3GP, 1);
    f("3G2ISupport", &r.Support3G2I, 1);
    f("MP4Support", &r.MP4Support, 1);
    f("CanConvertTo", &r.CanConvertTo, 1);
    f("CanConvertFrom", &r.CanConvertFrom, 1);
    f("MelodyFormat", &r.MelodyFormat, 1);
    f("StartIndex", &r.StartIndex, 1);
    f("NumIndices", &r.NumIndices, 1);
    f("MaxArtistLen", &r.MaxArtistLen, 1);
    f("MaxTitleLen", &r.MaxTitleLen, 1);
    f("MaxDataSize", &r.MaxDataSize, 1);
    f("Durations", r.Durations, CRingtonePhoneInfo::kNumDurations);
    f("IxDefDuration", &r.IxDefDuration, 1);
    f("TopNote", &r.TopNote, 1);
    f("BottomNote", &r.BottomNote, 1);
    f("NumInstruments", &r.NumInstruments, 1);
    f("Instruments", r.Instruments, CRingtonePhoneInfo::kNumInstruments);
    f("MappedInst", r.MappedInst, CRingtonePhoneInfo::kNumInstruments);
    f("MappedInstYN", &r.MappedInstYN, 1);
    f("NumSubTracks", &r.NumSubTracks, 1);
    f("NumTempos", &r.NumTempos, 1);
    f("IxDefTempo", &r.IxDefTempo, 1);
    f("TempoList", r.TempoList, CRingtonePhoneInfo::kNumTempos);
    f("MaxNumNotes", &r.MaxNumNotes, 1);
    f("TieYN", &r.TieYN, 1);
    f("StaccatoYN", &r.StaccatoYN, 1);
    f("TrackVolYN", &r.TrackVolYN, 1);
}

int AddSaturating(int value, int delta) {
    // The sum is formed in 64 bits because int overflow is undefined; INT_MAX plus 1 stays
    // INT_MAX.
    const long long sum = static_cast<long long>(value) + delta;
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

int ClampIndex(int index, int count) {
    // An empty list gives index 0, since std::clamp must not be called with an upper bound below
    // the lower one. ClampIndex(9, 5) gives 4.
    return count < 1 ? 0 : std::clamp(index, 0, count - 1);
}

} // namespace

CRingtonePhoneInfo::CRingtonePhoneInfo(int nDeviceType) : CPhoneInfoBase(nDeviceType) {
    // Defaults come first, so they are what remains when the base class reports that no profile
    // settings could be loaded.
    FillByDefault();
    LoadProfileSettings();
}

void CRingtonePhoneInfo::FillDefaults() {
    ForEachField(*this, [](const char*, int* values, int count) { std::fill(values, values + count, 0); });
    // An inverted range contains no pitch: until real limits are set, IsNoteUnsupported marks
    // every note that is not a rest.
    TopNote = INT_MIN;
    BottomNote = INT_MAX;
}

int CRingtonePhoneInfo::FillByDefault() {
    CPhoneInfoBase::FillByDefault();
    FillDefaults();
    ApplyFormatRules();
    return 1;
}

int CRingtonePhoneInfo::LoadProfileSettings() {
    if (!CPhoneInfoBase::LoadProfileSettings())
        return 0;
    ForEachField(*this, [this](const char* name, int* values, int count) {
        if (count == 1)
            LoadProfileValue(name, *values);
        else
            LoadProfileValue(name, values, count);
    });
    // A profile can hold any number, so counts and default indices are brought into range before
    // the format rules and later lookups use them.
    ClampCounts();
    ApplyFormatRules();
    return 1;
}

int CRingtonePhoneInfo::SaveProfileSettings() {
    CPhoneInfoBase::SaveProfileSettings();
    ForEachField(*this, [this](const char* name, int* values, int count) {
        if (count == 1)
            SaveProfileValue(name, *values);
        else
            SaveProfileValue(name, values, count);
    });
    return 1;
}

int CRingtonePhoneInfo::FillByCommEng(const CE_PhoneInfoBase* info) {
    if (!CPhoneInfoBase::FillByCommEng(info))
        return 0;
    const CEngineRecordView rec = EngineView(info);
    struct Field {
        size_t offset;
        int* values;
        size_t count;
    };
    // Pairs each offset in the engine record with its member. TopNote and BottomNote are left out
    // because they need shifting by kNoteOffset and are read separately below.
    const Field fields[] = {
        {CE_CM_CAN_SET, &CanSet, 1},
        {CE_CM_CAN_GET, &CanGet, 1},
        {CE_CM_CAN_DELETE, &CanDelete, 1},
        {CE_CM_MP3_SUPPORT, &MP3Support, 1},
        {CE_CM_MMF_SUPPORT, &MMFSupport, 1},
        {CE_CM_MIDI_SUPPORT, &MIDISupport, 1},
        {CE_CM_3GP_SUPPORT, &Support3GP, 1},
        {CE_CM_3G2I_SUPPORT, &Support3G2I, 1},
        {CE_CM_MP4_SUPPORT, &MP4Support, 1},
        {CE_CM_CAN_CONVERT_TO, &CanConvertTo, 1},
        {CE_CM_CAN_CONVERT_FROM, &CanConvertFrom, 1},
        {CE_CM_MELODY_FORMAT, &MelodyFormat, 1},
        {CE_CM_START_INDEX, &StartIndex, 1},
        {CE_CM_NUM_INDICES, &NumIndices, 1},
        {CE_CM_MAX_ARTIST_LEN, &MaxArtistLen, 1},
        {CE_CM_MAX_TITLE_LEN, &MaxTitleLen, 1},
        {CE_CM_MAX_DATA_SIZE, &MaxDataSize, 1},
        {CE_CM_DURATIONS, Durations, kNumDurations},
        {CE_CM_IX_DEF_DURATION, &IxDefDuration, 1},
        {CE_CM_NUM_INSTRUMENTS, &NumInstruments, 1},
        {CE_CM_INSTRUMENTS, Instruments, kNumInstruments},
        {CE_CM_MAPPED_INST_YN, &MappedInstYN, 1},
        {CE_CM_MAPPED_INST, MappedInst, kNumInstruments},
        {CE_CM_NUM_SUB_TRACKS, &NumSubTracks, 1},
        {CE_CM_NUM_TEMPOS, &NumTempos, 1},
        {CE_CM_IX_DEF_TEMPO, &IxDefTempo, 1},
        {CE_CM_TEMPO_LIST, TempoList, kNumTempos},
        {CE_CM_MAX_NUM_NOTES, &MaxNumNotes, 1},
        {CE_CM_TIE_YN, &TieYN, 1},
        {CE_CM_STACCATO_YN, &StaccatoYN, 1},
        {CE_CM_TRACK_VOL_YN, &TrackVolYN, 1},
    };
    for (const Field& f : fields)
        rec.ReadInt32s(f.offset, f.values, f.count);
    // Notes arrive as semitones from middle C.
    int32_t note = 0;
    // When the record does not hold the value, the old limit stays. The saturating sum keeps an
    // extreme engine value from wrapping round to the other end of the range.
    if (rec.ReadInt32(CE_CM_TOP_NOTE, note))
        TopNote = AddSaturating(note, kNoteOffset);
    if (rec.ReadInt32(CE_CM_BOTTOM_NOTE, note))
        BottomNote = AddSaturating(note, kNoteOffset);
    ClampCounts();
    ApplyFormatRules();
    return 1;
}

void CRingtonePhoneInfo::ClampCounts() {
    NumTempos = ClampCount(NumTempos, kNumTempos);
    NumInstruments = ClampCount(NumInstruments, kNumInstruments);
    // Uses NumTempos as clamped two lines earlier, so the order matters. With five tempos, a
    // default index of 9 becomes 4.
    IxDefTempo = ClampIndex(IxDefTempo, NumTempos);
    IxDefDuration = ClampIndex(IxDefDuration, kNumDurations);
}

void CRingtonePhoneInfo::SetMelodyFormat(int f) {
    // Wipes everything known about the phone, so only CanSet, the format and whatever the rules
    // derive from it remain. FillByDefault has applied the rules for format 0, hence the second
    // call after MelodyFormat is set.
    FillByDefault();
    CanSet = 1;
    MelodyFormat = f;
    ApplyFormatRules();
}

bool CRingtonePhoneInfo::IsPercussionAllowed() const {
    switch (MelodyFormat) {
    case 3: case 5: case 6: case 1010: case 1020: case 1030: case 1031:
        return true;
    default:
        return false;
    }
}

bool CRingtonePhoneInfo::IsAudioTrackAllowed() const {
    return MelodyFormat == 6;
}

int CRingtonePhoneInfo::GetDefaultTempo() const {
    // Clamped again because the fields can be written directly after ClampCounts has run.
    const int count = ClampCount(NumTempos, kNumTempos);
    return count == 0 ? kDefaultTempo : TempoList[ClampIndex(IxDefTempo, count)];
}

int CRingtonePhoneInfo::GetTempo(int i) const {
    // An index outside the list gives the default tempo instead of failing.
    return i >= 0 && i < ClampCount(NumTempos, kNumTempos) ? TempoList[i] : GetDefaultTempo();
}

int CRingtonePhoneInfo::FindNearestTempoIndex(int tempo) const {
    const int count = ClampCount(NumTempos, kNumTempos);
    if (count < 1)
        return -1;
    int best = 0;
    // The difference is taken in 64 bits, as two distant ints could overflow. With tempos 100 and
    // 120 and a wanted 110, both differences are 10 and index 0 is kept.
    long long bestDiff = std::llabs(static_cast<long long>(TempoList[0]) - tempo);
    for (int i = 1; i < count; ++i) {
        const long long diff = std::llabs(static_cast<long long>(TempoList[i]) - tempo);
        if (diff < bestDiff) {  // strictly: the earlier index wins a tie
            best = i;
            bestDiff = diff;
        }
    }
    return best;
}

int CRingtonePhoneInfo::SnapTempo(int tempo) const {
    // Without a tempo list the wanted tempo passes through unchanged.
    const int i = FindNearestTempoIndex(tempo);
    return i < 0 ? tempo : TempoList[i];
}

void RingtonePhoneInfoProc(const CE_PhoneInfoBase* info, void* user) {
    // The user pointer must have been made from a CRingtonePhoneInfo*, as onSyncPhoneInfo does,
    // because the cast from void* cannot check it. Null is ignored.
    if (auto* record = static_cast<CRingtonePhoneInfo*>(user))
        record->FillByCommEng(info);
}
