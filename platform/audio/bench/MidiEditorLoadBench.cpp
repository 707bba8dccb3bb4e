// The MIDI editor's reading of a file of 1,000, 10,000 and 100,000 notes without a tempo event
// (as the ringtone export writes them: a song at tempo 90 folded into the times, each note
// released a fifth early) and with one (the same notes in quarters behind a tempo event of 90),
// as a line and as triads (the same count of notes, three at each start), against a plain read
// of the same file. Reports the load's and the read's time per iteration and their ratio
// (x_raw_cpu, x_raw_wall): the ratio stays flat from 10,000 to 100,000 notes where the cost per
// note is linear.
#include "audio/MidiEditor.h"

#include "../tests/SmfBytes.h"
#include "core/FileUtil.h"
#include "vxtest/BenchTurns.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace midiloadbench {

// Format 0, 96 ticks a quarter, one channel: quarters and eighths at tempo 90, each ending a
// fifth of its length early (a song tick lasts 240 / 90 file ticks; with the tempo event of
// 666,667 us a quarter, 2); with chord 3, each a triad (key, a major third and a fifth above).
std::vector<uint8_t> SongFile(int notes, bool tempoEvent, int chord)
{
    const int64_t kTempo = tempoEvent ? 120 : 90;
    std::vector<uint8_t> events;
    if (tempoEvent)
        events.insert(events.end(), {0x00, 0xFF, 0x51, 0x03, 0x0A, 0x2C, 0x2B});  // 666,667 us: 90
    int64_t songTick = 0, last = 0;
    const auto put = [&](int64_t time, uint8_t status, uint8_t key, uint8_t velocity) {
        smfbytes::AppendVarLen(events, uint32_t(time - last));
        events.insert(events.end(), {status, key, velocity});
        last = time;
    };
    static constexpr uint8_t kAbove[] = {0, 4, 7};
    for (int i = 0; i < notes / chord; ++i) {
        const int64_t length = i % 3 ? 48 : 24;
        const uint8_t key = uint8_t(48 + (i * 7) % 36);
        for (int k = 0; k < chord; ++k)
            put(songTick * 240 / kTempo, 0x90, uint8_t(key + kAbove[k]), 96);
        for (int k = 0; k < chord; ++k)
            put((songTick + length - length * 2 / 10) * 240 / kTempo, 0x80, uint8_t(key + kAbove[k]), 96);
        songTick += length;
    }
    events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
    smfbytes::AppendU32Be(file, uint32_t(events.size()));
    file.insert(file.end(), events.begin(), events.end());
    return file;
}

void BM_LoadAgainstRead(benchmark::State& state)
{
    const int notes = int(state.range(0));
    CVxTempFolder dir("~VxMidiLoadBench");
    const std::string path = dir.FilePath("song.mid");
    const std::vector<uint8_t> bytes = SongFile(notes, state.range(1) != 0, int(state.range(2)));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    vxtest::TurnTimer turns;
    int tempo = 0;
    for (auto _ : state) {
        vxtest::TurnTimer::Time(
            [&] {
                CMidiEditorFile file;
                if (!file.LoadFile(path))
                    state.SkipWithError("unreadable");
                tempo = file.Tempo();
            },
            turns.oursCpu, turns.oursWall);
        vxtest::TurnTimer::Time([&] { benchmark::DoNotOptimize(vxtest::PlainRead(path)); }, turns.rawCpu, turns.rawWall);
    }
    turns.Report(state);
    state.counters["tempo"] = tempo;
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_LoadAgainstRead)
    ->ArgsProduct({{999, 9999, 99999}, {0, 1}, {1, 3}})
    ->ArgNames({"notes", "tempo_event", "chord"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace midiloadbench
