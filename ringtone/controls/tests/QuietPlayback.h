/*
 * Replaces the current playback services with a sink that drops all sound and timers that a test
 * moves by hand, for as long as the object lives.
 */
#pragma once
// Playback into nothing on hand-driven timers, for dialogs that play songs.

#include "audio/AudioSink.h"
#include "audio/MmTimer.h"
#include "ringtone/PlayerOutputs.h"

namespace controlstest {

class QuietPlayback {
public:
    // The services now point into this object, so whatever plays through them must end first, and
    // nested instances must end in reverse order.
    QuietPlayback() : m_saved(PlaybackServices::Current()) { PlaybackServices::Current() = {&m_sink, &timers}; }
    ~QuietPlayback() { PlaybackServices::Current() = m_saved; }
    QuietPlayback(const QuietPlayback&) = delete;
    QuietPlayback& operator=(const QuietPlayback&) = delete;

    CManualTimerService timers;

private:
    class NullSink : public IAudioSink {
    public:
        // Reports success, so callers carry on as if the message had been played.
        bool ShortMessage(uint32_t) override { return true; }
        void PlayWave(std::shared_ptr<const WaveSound>) override {}
        void StopWave() override {}
    };
    NullSink m_sink;
    PlaybackServices m_saved;
};

} // namespace controlstest
