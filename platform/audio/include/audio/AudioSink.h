#pragma once
// Where playback sends its MIDI messages and WAVE sounds: the live synthesizer,
// the offline renderer, or a test's recorder.

#include "audio/WaveSound.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class IAudioSink {
public:
    virtual ~IAudioSink() = default;
    // Opens the output when it is not open (a failed open is tried again); false when MIDI
    // cannot sound.
    virtual bool Open() { return true; }
    // status | data1 << 8 | data2 << 16; false when nothing can sound.
    virtual bool ShortMessage(uint32_t message) = 0;
    virtual void PlayWave(std::shared_ptr<const WaveSound> sound) = 0;
    virtual void StopWave() = 0;
    // notice runs once, on the thread that looked, when no audio output was found; at once
    // when that is known already. An empty function removes it.
    virtual void SetNoOutputNotice(std::function<void()> notice) { (void)notice; }
    // notice runs, on the thread that played, with what to tell (UTF-8) when a WAVE sound
    // cannot be played; TellWave hands it the text. An empty function removes it.
    virtual void SetWaveNotice(std::function<void(const std::string&)> notice) { (void)notice; }
    virtual void TellWave(const std::string& text) { (void)text; }
};
