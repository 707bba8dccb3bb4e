/*
 * Lets a test run a CMelodyPlayer without audio hardware and look at what came out. ServicesScope
 * puts the test's sink and timers in place, a FakeEditor supplies the song and collects the
 * player's callbacks, and RecordingSink notes each MIDI message with its time. The scope must
 * exist before the player is built, because the player takes its services in its constructor.
 */
#pragma once
// A song-owning editor, a recording sink and hand-driven timers for player tests.

#include "audio/AudioSink.h"
#include "audio/MmTimer.h"
#include "ringtone/MelodyPlayer.h"
#include "ringtone/Song.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace playtest {

struct Sent {
    int64_t time;
    uint32_t message;
    bool operator==(const Sent&) const = default;
};

class RecordingSink : public IAudioSink {
public:
    explicit RecordingSink(ITimerService* clock) : m_clock(clock) {}
    bool Open() override { return m_open; }
    bool ShortMessage(uint32_t m) override
    {
        // Messages can arrive on a timer thread while the test reads them through Sent_.
        std::lock_guard lock(m_mutex);
        m_sent.push_back({m_clock->TimeMs(), m});
        return m_open;
    }
    void PlayWave(std::shared_ptr<const WaveSound>) override { ++m_waveStarts; }
    void StopWave() override { ++m_waveStops; }

    std::vector<Sent> Sent_() const { std::lock_guard lock(m_mutex); return m_sent; }
    // Set it to false before building the player: the output asks Open only once, when
    // constructed.
    bool m_open = true;
    // Stops can outnumber the WAVE stop events, since ending the WAVE thread also calls StopWave.
    std::atomic<int> m_waveStarts = 0, m_waveStops = 0;

private:
    ITimerService* m_clock;
    mutable std::mutex m_mutex;
    std::vector<Sent> m_sent;
};

class FakeEditor : public IPlayerEditor {
public:
    explicit FakeEditor(int tempo = 120) : song(tempo) {}
    CSong* GetSong() override { return &song; }
    int GetCurrentTrack() override { return current; }
    void PostPlayPosition(int track, int note) override
    {
        // Positions are posted from timer ticks, so a test that reads them during playback needs
        // this mutex too.
        std::lock_guard lock(mutex);
        positions.emplace_back(track, note);
    }
    void RepeatIfEnabled() override { ++repeats; }
    void ShowPlayerMessage(const std::string& text) override { messages.push_back(text); }

    CSong song;
    int current = 0;
    std::mutex mutex;
    std::vector<std::pair<int, int>> positions;
    std::atomic<int> repeats = 0;
    std::vector<std::string> messages;
};

// Installs sink and timers as the playback services for the test's lifetime.
class ServicesScope {
public:
    // The old services are saved in the initializer, before the body overwrites them. Nested
    // scopes must therefore end in reverse order.
    ServicesScope(IAudioSink* sink, ITimerService* timers) : m_saved(PlaybackServices::Current())
    {
        PlaybackServices::Current() = {sink, timers};
    }
    ~ServicesScope() { PlaybackServices::Current() = m_saved; }

private:
    PlaybackServices m_saved;
};

inline CTrack* AddTrack(CSong& song, const std::vector<CNote>& notes, int32_t instrument = 0, int32_t volume = 100)
{
    CTrack* t = song.InsertNewTrack(song.GetSize(), instrument, volume, {});
    // Builds new notes from length, pitch and attributes only; nothing else of the given notes is
    // carried over.
    for (const CNote& n : notes)
        t->m_notes.push_back(std::make_unique<CNote>(n.m_nLength, n.m_nPitch, n.m_nAttr));
    t->RenumberBars();
    return t;
}

constexpr int32_t kQuarter = 5, kHalf = 3, kThirtySecond = 11;

} // namespace playtest
