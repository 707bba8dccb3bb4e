#pragma once
// What a melody player sounds through: the MIDI output and the WAVE thread of an audio track.

#include "ringtone/WaveEntry.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class IAudioSink;
class ITimerService;
struct WaveSound;

// Where players send sound and take time from; the live synthesizer and the multimedia timers
// unless a test installs others.
struct PlaybackServices {
    IAudioSink* sink = nullptr;
    ITimerService* timers = nullptr;

    static PlaybackServices& Current();
};

class CMidiOutDevice {
public:
    explicit CMidiOutDevice(IAudioSink* sink);
    ~CMidiOutDevice();
    CMidiOutDevice(const CMidiOutDevice&) = delete;
    CMidiOutDevice& operator=(const CMidiOutDevice&) = delete;

    bool IsOpen() const { return m_bOpen; }
    // Sends status | data1 << 8 | data2 << 16; false when the device is not open.
    bool ShortMessage(int status, int data1, int data2);
    bool ProgramChange(int channel, int program);

private:
    IAudioSink* m_sink;
    bool m_bOpen = false;
    [[maybe_unused]] uint16_t m_wDrumPatches[128] = {};  // the drum-patch cache; nothing here uses patches
};

// Plays audio-track WAVE images on its own thread, driven by thread messages.
class CPlayWaveThread {
public:
    static constexpr unsigned WM_PLAYWAVE = 2258;  // wParam: the tone whose entry sounds
    static constexpr unsigned WM_STOPWAVE = 2259;

    CPlayWaveThread(IAudioSink* sink, const CWaveEntryArray& waves);
    // Posts quit and waits for the thread to end; stops any sound.
    ~CPlayWaveThread();
    CPlayWaveThread(const CPlayWaveThread&) = delete;
    CPlayWaveThread& operator=(const CPlayWaveThread&) = delete;

    void PostThreadMessage(unsigned message, uint32_t wParam);

private:
    void Run();
    void OnPlayWave(uint32_t tone);

    IAudioSink* m_sink;
    CWaveEntryArray m_waves;
    std::map<uint32_t, std::shared_ptr<const WaveSound>> m_decoded;  // thread-owned
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<unsigned, uint32_t>> m_queue;  // guarded by m_mutex
    bool m_quit = false;                                 // guarded by m_mutex
    std::thread m_thread;
};

class CPlayerOutputs {
public:
    explicit CPlayerOutputs(IAudioSink* sink);
    ~CPlayerOutputs();

    CMidiOutDevice& Midi() { return m_midi; }
    // Starts (or restarts) the WAVE thread with a copy of waves.
    void StartWaveThread(const CWaveEntryArray& waves);
    CPlayWaveThread* WaveThread() const { return m_wave.get(); }
    void StopWaveHere();  // silences WAVE sound from the calling thread

private:
    IAudioSink* m_sink;
    CMidiOutDevice m_midi;
    std::unique_ptr<CPlayWaveThread> m_wave;
};
