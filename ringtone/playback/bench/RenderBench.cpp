// Offline rendering speed of a dense song: 15 melodic tracks and one percussion track.
#include "../tests/PlayerFixture.h"

#include "audio/OfflineRenderer.h"

#include <benchmark/benchmark.h>

using namespace playtest;

// Plays 16 tracks of 64 notes through a real CMelodyPlayer, with a hand-driven clock in place of a
// live timer. The player is built anew in each iteration, so building its event list is timed too.
static void BM_RenderDenseSong(benchmark::State& state)
{
    FakeEditor editor(200);
    for (int t = 0; t < 16; ++t) {
        std::vector<CNote> notes;
        for (int i = 0; i < 64; ++i)
            notes.emplace_back(9, 48 + (t * 3 + i * 5) % 40, 0);  // sixteenths
        // Instruments 0, 8 to 112 all differ, so the 15 melodic tracks and percussion fill all 16
        // channels.
        AddTrack(editor.song, notes, t == 15 ? CTrack::kPercussion : t * 8);
    }
    // A note lasts 12 * 1250 / 200 = 75 ms, so 64 of them take 4800 ms.
    const int64_t songMs = 64 * 12 * 1250 / 200;
    for (auto _ : state) {
        COfflineRenderer renderer;
        CManualTimerService timers;
        ServicesScope scope(&renderer, &timers);
        CMelodyPlayer player(&editor, false);
        for (int64_t t = 0; t <= songMs; t += 2) {
            timers.AdvanceTo(t);
            renderer.RenderUntil(t);
        }
        benchmark::DoNotOptimize(renderer.Left().data());
    }
    state.counters["x_realtime"] = benchmark::Counter(double(songMs) / 1000.0 * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderDenseSong)->Unit(benchmark::kMillisecond);
