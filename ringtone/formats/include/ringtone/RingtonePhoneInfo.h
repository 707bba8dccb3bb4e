#pragma once
// The ringtone capability record of one connection device: what the phone plays and
// takes. Filled by default, from the program's profile and from the engine; the format
// rules of its MelodyFormat are applied after each of these.
//
// Counts and indexes are kept inside their arrays: NumTempos 0..32, NumInstruments
// 0..128, IxDefTempo 0..NumTempos - 1 (0 when there are none), IxDefDuration 0..16.

#include "vxext/PhoneInfoBase.h"

#include <cstdint>

class CRingtonePhoneInfo : public CPhoneInfoBase {
public:
    static constexpr int kNumDurations = 17;
    static constexpr int kNumInstruments = 128;
    static constexpr int kNumTempos = 32;
    static constexpr int kDefaultTempo = 120;  // when the record lists no tempo
    static constexpr int kNoteOffset = 60;     // engine notes count from middle C

    // Fills by default, then loads the profile.
    explicit CRingtonePhoneInfo(int nDeviceType);

    int FillByDefault() override;
    int LoadProfileSettings() override;
    int SaveProfileSettings() override;
    // Base head, then the ringtone part at its byte offsets (fields beyond the record's
    // size keep their values), then the format rules.
    int FillByCommEng(const CE_PhoneInfoBase* info) override;

    // Sets what the melody format implies (see RingtoneFormatRules.cpp); formats without a
    // rule change nothing.
    void ApplyFormatRules();
    // Refills by default, then CanSet 1, MelodyFormat f and its rules.
    void SetMelodyFormat(int f);
    // Brings counts and indexes back into their arrays.
    void ClampCounts();

    bool IsPercussionAllowed() const;
    bool IsAudioTrackAllowed() const;

    // TempoList[IxDefTempo], or 120 when the record lists no tempo.
    int GetDefaultTempo() const;
    // TempoList[i] for 0 <= i < NumTempos, else the default tempo.
    int GetTempo(int i) const;
    // -1 with no tempo, 0 with one, else the closest entry (the earlier one on a tie).
    int FindNearestTempoIndex(int tempo) const;
    // The closest listed tempo; tempo itself when none is listed.
    int SnapTempo(int tempo) const;

    int CanSet = 0;
    int CanGet = 0;
    int CanDelete = 0;
    int MP3Support = 0;
    int MMFSupport = 0;
    int MIDISupport = 0;
    int Support3GP = 0;   // profile value "3GPSupport"
    int Support3G2I = 0;  // profile value "3G2ISupport"
    int MP4Support = 0;
    int CanConvertTo = 0;
    int CanConvertFrom = 0;
    int MelodyFormat = 0;
    int StartIndex = 0;
    int NumIndices = 0;
    int MaxArtistLen = 0;
    int MaxTitleLen = 0;
    int MaxDataSize = 0;  // bytes, 0 no limit
    // 0 dotted whole, 1 whole, 2 dotted half, 3 half, 4 half triplet, 5 dotted quarter,
    // 6 quarter, 7 quarter triplet, 8 dotted eighth, 9 eighth, 10 eighth triplet,
    // 11 dotted 16th, 12 16th, 13 16th triplet, 14 dotted 32nd, 15 32nd, 16 32nd triplet.
    int Durations[kNumDurations] = {};
    int IxDefDuration = 0;
    int TopNote = INT32_MIN;     // MIDI notes; the defaults leave nothing playable
    int BottomNote = INT32_MAX;
    int NumInstruments = 0;
    int Instruments[kNumInstruments] = {};
    int MappedInst[kNumInstruments] = {};
    int MappedInstYN = 0;
    int NumSubTracks = 0;  // tracks beyond the first
    int NumTempos = 0;
    int IxDefTempo = 0;
    int TempoList[kNumTempos] = {};
    int MaxNumNotes = 0;  // per track, 0 no limit
    int TieYN = 0;
    int StaccatoYN = 0;
    int TrackVolYN = 0;

private:
    void FillDefaults();
};

// Fills info from an engine record as CE_CmGetPhoneInfo's callback does (user is the
// CRingtonePhoneInfo).
void RingtonePhoneInfoProc(const CE_PhoneInfoBase* info, void* user);
