#pragma once
// Plays a song, or some notes of one track, through the player outputs on a multimedia timer.

#include "ringtone/PlayerOutputs.h"

#include <bitset>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CSong;

// What the player needs of the editor that owns it.
class IPlayerEditor {
public:
    virtual ~IPlayerEditor() = default;
    virtual CSong* GetSong() = 0;
    virtual int GetCurrentTrack() = 0;
    // Called on the timer thread; the editor posts them to its main window.
    virtual void PostPlayPosition(int track, int note) = 0;
    virtual void RepeatIfEnabled() = 0;
    // Shows a warning over the editor's window (OK button).
    virtual void ShowPlayerMessage(const std::string& text) = 0;
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
};

struct CPlayEvent {
    enum Type : int32_t { marker = 0, noteOff = 1, noteOn = 2, waveStop = 3, waveStart = 4 };
    int32_t time;      // ms from the start of playback
    int32_t track;
    int32_t note;      // for the end marker: one past the last played note
    int32_t type;
    int32_t channel;   // -1 for audio tracks and markers
    int32_t key;       // for WAVE starts: the tone; -1 for markers
    int32_t velocity;  // note-ons and WAVE starts; 0 when muted
};

class CMelodyPlayer {
public:
    static constexpr const char* kTooManyInstruments =
        "Too many instruments in use.\nPart where too many instruments are used will not play.";

    // The whole song from the first note.
    CMelodyPlayer(IPlayerEditor* editor, bool follow);
    // count notes of the editor's current track from start.
    CMelodyPlayer(IPlayerEditor* editor, int start, int count, bool follow);
    ~CMelodyPlayer();
    CMelodyPlayer(const CMelodyPlayer&) = delete;
    CMelodyPlayer& operator=(const CMelodyPlayer&) = delete;

    // Takes new velocities, the follow flag, the current track and a new tempo while playing.
    void Update(bool follow);
    bool IsPlaying() const;

    // For tests and the renderer: a copy of the event list and the timer resolution.
    std::vector<CPlayEvent> Events() const;
    unsigned Resolution() const;

private:
    void Prepare();
    void BuildTrackEvents(int channel, int track, int start, int count, int velocity);
    void InsertEvent(const CPlayEvent& e);
    void StartTimer();
    void Dispatch(unsigned timerId);
    void SendLocked(const CPlayEvent& e);
    // Ends the timer (joining it unless called on the timer thread) and silences.
    void StopLocked(std::unique_lock<std::recursive_mutex>& lock, bool onTimerThread);
    void Silence();
    int TrackVelocity(int track) const;

    IPlayerEditor* m_pEditor;
    ITimerService* m_timers;
    std::unique_ptr<CPlayerOutputs> m_outputs;
    int m_nTrack = -1;
    int m_nStart = -1;
    int m_nCount = -1;
    bool m_bWholeSong = false;
    bool m_bFollow = false;
    int m_nCurTrack = 0;
    int32_t m_nTempo = 0;
    std::vector<CPlayEvent> m_events;  // ascending by time; guarded by m_lock
    unsigned m_nResolution = 0;
    unsigned m_nTimer = 0;
    int64_t m_nStartTime = 0;
    size_t m_nNext = 0;
    std::bitset<16 * 128> m_on;        // (channel, key) pairs this player started
    bool m_bWaveOn = false;
    mutable std::recursive_mutex m_lock;
    // The last tick stops the timer and then calls the editor without m_lock; the destructor
    // waits until it is done (so the editor must not delete the player from that call).
    std::mutex m_endMutex;
    std::condition_variable m_endDone;
    bool m_bEnding = false;  // guarded by m_endMutex
};
