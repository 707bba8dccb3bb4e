/*
 * Carries a player's sound to an IAudioSink: MIDI messages go straight from the calling thread,
 * WAVE images through a queue served by a thread of their own. CPlayerOutputs joins both for one
 * player and creates the WAVE thread only on request. The sink is borrowed, so it must outlive
 * these objects.
 */
#include "ringtone/PlayerOutputs.h"

#include "audio/AudioSink.h"
#include "core/CodePage.h"
#include "audio/MmTimer.h"
#include "audio/SynthEngine.h"
#include "audio/WaveSound.h"

PlaybackServices& PlaybackServices::Current()
{
    // Returned by reference so that it can be replaced. A player copies the pointers when it is
    // built, so a later change does not reach it.
    static PlaybackServices services{&CSynthEngine::Instance(), &CMmTimerService::Instance()};
    return services;
}

CMidiOutDevice::CMidiOutDevice(IAudioSink* sink) : m_sink(sink)
{
    m_bOpen = m_sink && m_sink->Open();
}

CMidiOutDevice::~CMidiOutDevice() = default;

bool CMidiOutDevice::ShortMessage(int status, int data1, int data2)
{
    if (!m_bOpen)
        return false;
    // Status 0x90, key 60 and velocity 100 pack into 0x643C90.
    return m_sink->ShortMessage(uint32_t(status & 0xFF) | uint32_t(data1 & 0xFF) << 8 | uint32_t(data2 & 0xFF) << 16);
}

bool CMidiOutDevice::ProgramChange(int channel, int program)
{
    return ShortMessage(0xC0 | (channel & 0x0F), program, 0);
}

// m_thread is the last member declared, so the queue, mutex and quit flag exist before Run starts
// using them.
CPlayWaveThread::CPlayWaveThread(IAudioSink* sink, const CWaveEntryArray& waves)
    : m_sink(sink), m_waves(waves), m_thread(&CPlayWaveThread::Run, this)
{
}

CPlayWaveThread::~CPlayWaveThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    // Joined before StopWave, so the thread cannot start another sound after the silence.
    m_thread.join();
    if (m_sink)
        m_sink->StopWave();
}

void CPlayWaveThread::PostThreadMessage(unsigned message, uint32_t wParam)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.emplace_back(message, wParam);
    }
    m_wake.notify_one();
}

void CPlayWaveThread::Run()
{
    for (;;) {
        std::pair<unsigned, uint32_t> msg;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_quit || !m_queue.empty(); });
            // Quit is tested before the queue, so messages still waiting are dropped.
            if (m_quit)
                return;
            msg = m_queue.front();
            m_queue.pop_front();
        }
        // Handled with the mutex released, so a slow decode does not hold up a thread that posts.
        if (msg.first == WM_PLAYWAVE)
            OnPlayWave(msg.second);
        else if (msg.first == WM_STOPWAVE && m_sink)
            m_sink->StopWave();
    }
}

void CPlayWaveThread::OnPlayWave(uint32_t tone)
{
    if (!m_sink)
        return;
    auto it = m_decoded.find(tone);
    if (it == m_decoded.end()) {
        std::shared_ptr<const WaveSound> sound;
        const int index = m_waves.FindTone(tone);
        if (index >= 0) {
            const CWaveEntry& wave = m_waves[size_t(index)];
            const std::string& data = wave.m_strData;
            try {
                sound = std::make_shared<WaveSound>(
                    DecodeWave(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
            } catch (const CWaveFormatError& e) {
                // An image that cannot be played stays silent, told once with its name and why.
                m_sink->TellWave("The WAVE \"" + cp932::ToUtf8(wave.m_strName) + "\" of tone " +
                                 std::to_string(tone) + " stays silent: " + e.what() + ".");
            }
        }
        // Failures are cached too, as a null sound: a missing or unplayable tone is neither looked
        // up nor reported again.
        it = m_decoded.emplace(tone, std::move(sound)).first;
    }
    if (it->second)
        m_sink->PlayWave(it->second);
}

CPlayerOutputs::CPlayerOutputs(IAudioSink* sink) : m_sink(sink), m_midi(sink) {}

CPlayerOutputs::~CPlayerOutputs() = default;

void CPlayerOutputs::StartWaveThread(const CWaveEntryArray& waves)
{
    // The old thread must end first: its destructor stops WAVE sound and would otherwise cut off
    // the new thread's.
    m_wave.reset();
    m_wave = std::make_unique<CPlayWaveThread>(m_sink, waves);
}

// Bypasses the queue, so the sound stops without waiting for messages posted earlier.
void CPlayerOutputs::StopWaveHere()
{
    if (m_sink)
        m_sink->StopWave();
}
