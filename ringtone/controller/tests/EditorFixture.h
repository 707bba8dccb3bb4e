#pragma once
// Quiet playback, scripted message boxes and song bytes for controller tests.

#include "audio/AudioSink.h"
#include "audio/MmTimer.h"
#include "core/Archive.h"
#include "ringtone/ScoreEditor.h"
#include "ringtone/SongFile.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace edtest {

class NullSink : public IAudioSink {
public:
    bool ShortMessage(uint32_t) override { return true; }
    void PlayWave(std::shared_ptr<const WaveSound>) override {}
    void StopWave() override {}
};

// Collects what the editor posts. The mutex guards both lists, so a test should hold it when it
// reads them while a player may still be posting.
class RecordingParent : public IScoreEditorParent {
public:
    void PostMessage(unsigned message, intptr_t w, intptr_t l) override
    {
        std::lock_guard lock(mutex);
        messages.push_back({message, w, l});
    }
    void PostCommand(unsigned id) override
    {
        std::lock_guard lock(mutex);
        commands.push_back(id);
    }
    struct Msg { unsigned message; intptr_t w, l; };
    std::mutex mutex;
    std::vector<Msg> messages;
    std::vector<unsigned> commands;
};

class CountingView : public IScoreView {
public:
    void RelayoutAndRepaint() override { ++relayouts; }
    void ScrollToPosition(int p) override { scrolledTo = p; }
    void Repaint() override { ++repaints; }
    void ToggleOffscreenPaint() override { offscreen = !offscreen; }
    bool IsOffscreenPaint() const override { return offscreen; }
    // A scrolledTo of -1 means that no scroll has been asked for yet.
    int relayouts = 0, repaints = 0, scrolledTo = -1;
    bool offscreen = true;
};

// Every test gets silent playback on hand-driven timers and scripted message boxes.
class EditorTest : public ::testing::Test {
protected:
    EditorTest() : m_saved(PlaybackServices::Current()) { PlaybackServices::Current() = {&sink, &timers}; }
    // Restored in the destructor body, before sink and timers are destroyed, so the global
    // services never point at dead members.
    ~EditorTest() override { PlaybackServices::Current() = m_saved; }

    NullSink sink;
    CManualTimerService timers;
    CMessageBoxScript boxes;

private:
    PlaybackServices m_saved;
};

inline std::vector<uint8_t> Bytes(const CSong& song)
{
    CMemFile f;
    WriteSongRecord(f, song);
    return f.Data();
}

// A negative pitch enters a rest. Lengths pass through the editor's pairing, so on an undotted
// editor 5 stays 5 but 4 would also become 5.
inline void Fill(CScoreEditor& ed, std::initializer_list<int> pitches, int length = 5)
{
    ed.SetLengthMode(length);
    for (int p : pitches) {
        if (p < 0)
            ed.InsertRest(length);
        else
            ed.InsertNote(p);
    }
}

} // namespace edtest
