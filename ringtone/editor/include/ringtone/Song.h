#pragma once
// The melody: its tracks and the properties they share.

#include "ringtone/ChordProgression.h"
#include "ringtone/Track.h"

#include <cstdint>
#include <memory>
#include <string>

class CArchive;

class CSong {
public:
    static constexpr int kMaxTracks = 100;
    static constexpr uint32_t kVersion = 200;
    static constexpr char kSignature[] = "VelantrixRingtoneFile";  // written with its zero byte
    static constexpr size_t kSignatureSize = 22;

    explicit CSong(int32_t tempo);
    CSong(const CSong&) = delete;
    CSong& operator=(const CSong&) = delete;
    ~CSong();

    // The tracks, index 0 first.
    int GetSize() const { return int(m_tracks.size()); }
    CTrack* GetAt(int index) const { return m_tracks[size_t(index)].get(); }
    bool IsValidTrack(int index) const { return index >= 0 && index < GetSize(); }

    // Makes a note (attributes 0), inserts it at the track's cursor and puts cursor and end after
    // it; returns its index, or -1 when the track is full or the index or note is invalid.
    int AddNote(int track, int32_t length, int32_t pitch);

    // Index is clamped to 0..count. Both refuse (nullptr / false, track left with the caller)
    // when the song already holds the maximum number of tracks; InsertTrack also refuses a track
    // the song file cannot hold (CTrack::IsStorable).
    CTrack* InsertNewTrack(int index, int32_t instrument, int32_t volume, const CWaveEntryArray& waves);
    bool InsertTrack(int index, std::unique_ptr<CTrack>& track);
    // Hands the track to the caller; nullptr for a bad index.
    std::unique_ptr<CTrack> RemoveTrack(int index);
    void SetTrackVolume(int index, int32_t volume);  // clamped to 0..127
    void SetTrackMute(int index, bool mute);
    // True when the selection size changed or the new selection is not empty.
    bool SetTrackSelection(int index, int cursor, int end);

    // Pairs other than 1/4, 2/4, 3/4, 4/4, 5/4, 7/4 and 12/8 become 4/4; all bars are renumbered.
    void SetTimeSignature(int32_t numerator, int32_t denominator, int32_t firstBeat);
    // Ignored unless mode is 0..1 and key 0..11.
    void SetKey(int32_t mode, int32_t key);
    // Refused (false, chords unchanged) when a code is outside 0..23.
    bool SetChords(const CChordProgression& chords);
    void SetMasterVolume(int32_t volume);  // below 0 becomes 0
    void SetTempo(int32_t tempo);          // below 1 becomes 1
    void SetTitleArtist(const std::string& title, const std::string& artist);
    // Ticks of one bar (clamped to the int32 range for stored signatures no song should have).
    int32_t GetBarTicks() const;
    static int32_t BarTicksOf(int32_t numerator, int32_t denominator);

    // From the last track back, deletes empty tracks while two or more remain.
    void RemoveEmptyTracks();
    // Empties the song; a tempo of 0 keeps the current tempo.
    void Reset(int32_t tempo);
    // Deep copy through the song record; nullptr when the copy fails.
    std::unique_ptr<CSong> Clone() const;

    // Swaps for undo and redo: each exchanges the song's state with the caller's holders, so a
    // second call with the same holders restores the first state. Holders the song file could
    // not store back unchanged (bad notes or tracks, more than the limits, instrument, volume,
    // tempo, key, mode or chord codes out of range) are refused: nothing changes.
    void ReplaceNotes(int track, int start, int& count, CNoteArray& notes);
    void ReplaceTracks(int index, int& count, CTrackArray& tracks);
    void MoveTrack(int& from, int& to);
    void SwapTrackProperties(int index, int32_t& instrument, int32_t& volume, bool& mute,
                             CWaveEntryArray& waves);
    void SwapSongProperties(std::string& title, std::string& artist, int32_t& tempo, int32_t& volume,
                            int32_t& numerator, int32_t& denominator, int32_t& firstBeat, int32_t& key,
                            int32_t& mode, CChordProgression& chords);

    // Song record. Reading resets the song first (tempo kept) and throws CArchiveException:
    // badSchema for a wrong signature or a newer or different version, badIndex for values no
    // song can hold, endOfFile for missing bytes.
    void Serialize(CArchive& ar);
    void Store(CArchive& ar) const;
    void Load(CArchive& ar);

    std::string m_strTitle;
    std::string m_strArtist;
    int32_t m_nTempo;
    int32_t m_nVolume = 100;
    int32_t m_nNumerator = 4;
    int32_t m_nDenominator = 4;
    int32_t m_nFirstBeat = 0;
    int32_t m_nKey = 0;
    int32_t m_nMode = 0;
    CChordProgression m_chords;

private:
    void RenumberAllBars();
    void DeleteAllTracks();

    CTrackArray m_tracks;
};
