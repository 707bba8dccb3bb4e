#pragma once
// One track: its notes, its sound and its selection.

#include "ringtone/Note.h"
#include "ringtone/WaveEntry.h"

#include <cstdint>
#include <memory>
#include <vector>

class CArchive;
class CSong;

using CNoteArray = std::vector<std::unique_ptr<CNote>>;

class CTrack {
public:
    static constexpr int kMaxNotes = 10000;
    static constexpr int32_t kPercussion = -1;
    static constexpr int32_t kAudioTrack = -2;
    static constexpr int32_t kDefaultInstrument = 65;
    static constexpr int32_t kDefaultVolume = 100;
    static constexpr int32_t kMaxVolume = 127;
    static constexpr uint32_t kVersion = 100;
    // Name of the private clipboard format that carries CopySelectionToGlobal blocks.
    static constexpr char kClipboardFormat[] = "VelantrixRingtoneClipboard";

    // Volume is clamped to 0..127, instrument to -2..127.
    CTrack(CSong* song, int32_t instrument, int32_t volume, const CWaveEntryArray& waves);
    CTrack(const CTrack&) = delete;
    CTrack& operator=(const CTrack&) = delete;
    ~CTrack();

    int GetNoteCount() const { return int(m_notes.size()); }
    CNote* GetNote(int index) const { return m_notes[size_t(index)].get(); }
    CSong* GetSong() const { return m_pSong; }
    // Bytes the edit history counts for this track.
    int GetByteSize() const { return (GetNoteCount() + 4) * 16; }

    // Selection: the half-open range between cursor and end, whichever is smaller first.
    int GetSelStart() const { return m_nCursor < m_nSelEnd ? m_nCursor : m_nSelEnd; }
    int GetSelEnd() const { return m_nCursor < m_nSelEnd ? m_nSelEnd : m_nCursor; }
    int GetSelCount() const { return GetSelEnd() - GetSelStart(); }
    // Cursor clamped to 0..count; a negative end keeps the other end, else it is clamped.
    void SetSelection(int cursor, int end);

    // Inserts at the cursor (which does not move) and takes note over; returns its index.
    // A full track or a note the song file cannot hold returns -1 and leaves note with the caller.
    int InsertNote(std::unique_ptr<CNote>& note);
    // Takes every note of notes, deleting those the song file cannot hold and then, from the end,
    // what exceeds the limit; inserts the rest at the cursor, puts cursor and end after them and
    // empties notes; returns the number inserted.
    int InsertNotes(CNoteArray& notes);
    // Appends the selected notes to out and removes them; false when nothing was selected.
    bool CutSelection(CNoteArray& out);

    // Replaces the selected notes by changed copies and appends the originals to out.
    // toggles: 1 tenuto, 2 staccato, 4 tie, 8 slur, 16 triplet. A positive length delta lengthens.
    bool TransformSelection(int pitchDelta, int lengthDelta, int toggles, CNoteArray& out);
    bool CanTransformSelection(int pitchDelta, int lengthDelta, int toggles) const;
    // Groups triplet-marked notes of [first, end) into threes, optionally inverting the marks first.
    void ApplyTriplets(int first, int end, bool toggle);
    void RenumberBars();

    bool IsAllRests() const;
    static bool IsValidInstrument(int32_t instrument) { return instrument >= kAudioTrack && instrument <= 127; }
    static bool IsValidVolume(int32_t volume) { return volume >= 0 && volume <= kMaxVolume; }
    // Everything the song file reader accepts back unchanged: instrument, volume, note count
    // and every note.
    bool IsStorable() const;

    // Clipboard block of the selection: one track record in selection mode. Empty when the
    // selection is empty.
    std::vector<uint8_t> CopySelectionToGlobal() const;
    std::vector<uint8_t> CutSelectionToGlobal(CNoteArray& out);
    // Inserts the block's notes at the cursor; returns the number inserted, or -1 (nothing
    // pasted) when the track would exceed the limit. A malformed block throws CArchiveException
    // and pastes nothing.
    int PasteFromGlobal(const std::vector<uint8_t>& block);

    // Track record, all notes or only the selection. Reading appends the notes, replaces the
    // other fields and resets the selection to 0..0.
    void Serialize(CArchive& ar, bool selectionOnly = false);
    void Store(CArchive& ar, bool selectionOnly = false) const;
    void Load(CArchive& ar);

    int32_t m_nVolume = kDefaultVolume;
    int32_t m_nInstrument = kDefaultInstrument;
    bool m_bMute = false;
    CWaveEntryArray m_waves;
    CNoteArray m_notes;          // owned; keep bars current through RenumberBars
    CSong* m_pSong = nullptr;    // not owned
    int m_nCursor = 0;
    int m_nSelEnd = 0;

private:
    void InsertAt(int index, CNoteArray& notes);
};

using CTrackArray = std::vector<std::unique_ptr<CTrack>>;
