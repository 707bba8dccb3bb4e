#pragma once
// The controller of one song: every change goes through it and is recorded for undo.

#include "ringtone/EditHistory.h"
#include "ringtone/MelodyPlayer.h"
#include "ringtone/Song.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class COlderSongReader;
class CSongPropsRecord;
class QWidget;

// What the controller needs of its score view.
class IScoreView {
public:
    virtual ~IScoreView() = default;
    virtual void RelayoutAndRepaint() = 0;
    virtual void ScrollToPosition(int position) = 0;
    virtual void Repaint() = 0;
    virtual void ToggleOffscreenPaint() = 0;
    virtual bool IsOffscreenPaint() const = 0;
};

// The window that receives playback messages and repeat commands. Post* may be called from the
// player's timer thread and must only queue.
class IScoreEditorParent {
public:
    virtual ~IScoreEditorParent() = default;
    virtual void PostMessage(unsigned message, intptr_t wParam, intptr_t lParam) = 0;
    virtual void PostCommand(unsigned id) = 0;
    virtual QWidget* Window() { return nullptr; }  // owner of message boxes
};

class CScoreEditor : public IPlayerEditor {
public:
    static constexpr int kMainBudget = 0x80000;
    static constexpr unsigned WM_PLAYPOSITION = 0x2815;
    static constexpr unsigned ID_PLAY = 32772;
    static constexpr int kDefaultInstrument = 65;
    static constexpr int kDefaultVolume = 100;

    // Main editor: history of 0x80000 bytes, a new song with tempo and one track.
    CScoreEditor(IScoreEditorParent* parent, int32_t tempo);
    // Plain editor: no history budget, tempo 120, no track, current track -1.
    CScoreEditor();
    // Editor on a deep copy of song; no history budget.
    explicit CScoreEditor(const CSong& song);
    ~CScoreEditor() override;
    CScoreEditor(const CScoreEditor&) = delete;
    CScoreEditor& operator=(const CScoreEditor&) = delete;

    void SetView(IScoreView* view) { m_pView = view; }
    IScoreView* GetView() const { return m_pView; }
    void SetParent(IScoreEditorParent* parent) { m_pParent = parent; }

    // Note entry and selection, on the current track.
    bool InsertNote(int32_t pitch);
    bool InsertRest(int32_t length);
    bool DeleteSelection();
    bool TransformSelection(int pitchDelta, int lengthDelta, int toggles);
    int InsertNotes(const CNoteArray& notes);
    void SetSelection(int cursor, int end);
    void SetLengthMode(int32_t length);
    void SetDotted(bool dotted);
    int32_t GetLengthMode() const { return m_nLengthMode; }
    bool IsDotted() const { return m_bDotted; }
    // The code of the dotted/plain pair length belongs to; codes outside 0..11 unchanged.
    static int32_t NormalizeLength(int32_t length, bool dotted);

    // Tracks.
    bool AddTrack(int32_t instrument, int32_t volume, const CWaveEntryArray& waves);
    void SetTrackProperties(int32_t instrument, int32_t volume, const CWaveEntryArray& waves);
    void DeleteTrack();
    bool MoveTrack(int delta);
    CTrack* SelectTrack(int index);
    void RemoveEmptyTracks();
    void SetTrackVolume(int32_t volume);
    void SetTrackMute(bool mute);

    // Song properties.
    void SetTimeSignature(int32_t numerator, int32_t denominator, int32_t firstBeat);
    void SetKey(int32_t mode, int32_t key);
    void SetChords(const CChordProgression& chords);
    void SetMasterVolume(int32_t volume);
    void SetTempo(int32_t tempo);
    void SetTitleArtist(const std::string& title, const std::string& artist);
    void SetVolumes(const CSong& volumes);

    // Clipboard blocks; an empty block means none.
    std::vector<uint8_t> CopySelection() const;
    std::vector<uint8_t> CutSelection();
    // Number pasted; 0 for nothing (also for a malformed block); -1 when the note limit refused it.
    int Paste(const std::vector<uint8_t>& block);

    void Undo();
    void Redo();
    bool CanUndo() const { return m_pHistory->CanUndo(); }
    bool CanRedo() const { return m_pHistory->CanRedo(); }
    CEditHistory& GetHistory() { return *m_pHistory; }

    // Whole song.
    void NewSong(int32_t tempo);
    void SetSong(const CSong& song, bool modified);
    bool Load(const std::string& path, bool showMessages);
    bool Save(const std::string& path);
    bool IsModified() const { return m_bModified; }
    void SetModified(bool modified) { m_bModified = modified; }
    CSong* GetSong() override { return m_pSong.get(); }
    const CSong& Song() const { return *m_pSong; }
    int GetCurrentTrack() override { return m_nCurTrack; }
    int GetCurTrack() const { return m_nCurTrack; }
    CTrack* GetCurTrackPtr() const;
    CMelodyPlayer* GetPlayer() const { return m_pPlayer.get(); }

    // The reader tried when a file is not in the current layout (not owned; null: none).
    static void SetOlderSongReader(COlderSongReader* reader);

    // Playback.
    void Play(bool follow);
    void PlayNotes(int start, int count, bool follow);
    void StopPlayback();
    bool IsPlaying() const;
    void SetScrollOnPlay(bool on);
    void SetRepeat(bool on);
    bool IsScrollOnPlay() const { return m_bScrollOnPlay; }
    bool IsRepeat() const { return m_bRepeat; }
    void PostPlayPosition(int track, int note) override;
    void RepeatIfEnabled() override;
    void ShowPlayerMessage(const std::string& text) override;

    // View hooks.
    void Refresh();
    void ScrollTo(int position);
    void ToggleOffscreenPaint();
    bool IsOffscreenPaint() const;

    // Apply hooks of the edit records; each also sets the current track.
    void ApplyNoteRange(int track, int start, int& count, CNoteArray& notes);
    void ApplyTrackRange(int index, int& count, CTrackArray& tracks);
    void ApplyTrackMove(int& from, int& to);
    void ApplyTrackProps(int index, int32_t& instrument, int32_t& volume, bool& mute, CWaveEntryArray& waves);
    void ApplySongProps(CSongPropsRecord& record);

private:
    void Record(std::unique_ptr<CEditRecord> record);
    void Changed(bool redraw);
    void UpdatePlayer();
    // Demotes every audio track but keep to instrument 65, adding a record for each to group.
    void DemoteOtherAudioTracks(int keep, CEditRecordArray& group);
    void ReplaceSong(std::unique_ptr<CSong> song);
    void ShowMessage(const std::string& text);
    // text (CP932), then path and reason (UTF-8) as the file system spells them.
    void ShowFileError(const std::string& text, const std::string& path, const std::string& reason);

    std::unique_ptr<CSong> m_pSong;
    std::unique_ptr<CEditHistory> m_pHistory;
    std::unique_ptr<CMelodyPlayer> m_pPlayer;
    IScoreView* m_pView = nullptr;
    IScoreEditorParent* m_pParent = nullptr;
    int32_t m_nLengthMode = 5;
    bool m_bDotted = false;
    bool m_bModified = false;
    int m_nCurTrack = 0;
    bool m_bScrollOnPlay = true;
    std::atomic<bool> m_bRepeat = false;  // read on the player's timer thread
};
