// SMAF export of 16 tracks at the note limit (15 melodic, one percussion, every key in range,
// so no question is asked) against the format-0 MIDI export of the same song in the same run.
// BM_SmafAgainstMidi times the two in turns within each iteration (x_raw_cpu, x_raw_wall).
#include "core/File.h"
#include "ringtone/MidiBuilder.h"
#include "ringtone/SmafExporter.h"
#include "ringtone/Song.h"
#include "ringtone/smaf/SmfToSmafConverter.h"
#include "ui/MessageBox.h"
#include "vxtest/BenchTurns.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace smafexpbench {

CSong& FullSong()
{
    static CSong* song = [] {
        auto* s = new CSong(120);
        for (int t = 0; t < 16; ++t) {
            const bool drums = t == 15;
            CTrack* track = s->InsertNewTrack(t, drums ? CTrack::kPercussion : t, 100, {});
            CNoteArray notes;
            for (int i = 0; i < CTrack::kMaxNotes; ++i)
                notes.push_back(std::make_unique<CNote>(i % 3 ? 5 : 7, drums ? 36 : 40 + (i * 7 + t) % 50, 0));
            track->InsertNotes(notes);
        }
        return s;
    }();
    return *song;
}

void BM_MidiFormat0(benchmark::State& state)
{
    CSong& song = FullSong();
    for (auto _ : state) {
        CSmfFormat0Writer writer(&song);
        CMemFile file;
        benchmark::DoNotOptimize(writer.Write(file));
        state.counters["bytes"] = double(file.GetLength());
    }
}
BENCHMARK(BM_MidiFormat0)->Unit(benchmark::kMillisecond);

void BM_SmafExport(benchmark::State& state)
{
    CSong& song = FullSong();
    const uint8_t flags[16] = {1};
    CMessageBoxScript boxes;  // any question or message would be recorded, not shown
    for (auto _ : state) {
        CSmafExporter exporter(&song, 0, flags);
        CMemFile file;
        if (!exporter.Write(file) || file.GetLength() == 0 || !boxes.asked().empty()) {
            state.SkipWithError(boxes.asked().empty() ? "export failed" : boxes.asked()[0].text.c_str());
            break;
        }
        state.counters["bytes"] = double(file.GetLength());
    }
}
BENCHMARK(BM_SmafExport)->Unit(benchmark::kMillisecond);

// The export and its baseline in turns, so that both meet the same machine load.
void BM_SmafAgainstMidi(benchmark::State& state)
{
    CSong& song = FullSong();
    const uint8_t flags[16] = {1};
    CMessageBoxScript boxes;
    vxtest::TurnTimer turns;
    for (auto _ : state) {
        bool written = false;
        vxtest::TurnTimer::Time(
            [&] {
                CSmafExporter exporter(&song, 0, flags);
                CMemFile file;
                written = exporter.Write(file) && file.GetLength() > 0;
            },
            turns.oursCpu, turns.oursWall);
        vxtest::TurnTimer::Time(
            [&] {
                CSmfFormat0Writer writer(&song);
                CMemFile file;
                benchmark::DoNotOptimize(writer.Write(file));
            },
            turns.rawCpu, turns.rawWall);
        if (!written || !boxes.asked().empty()) {
            state.SkipWithError(boxes.asked().empty() ? "export failed" : boxes.asked()[0].text.c_str());
            break;
        }
    }
    turns.Report(state);
}
BENCHMARK(BM_SmafAgainstMidi)->Unit(benchmark::kMillisecond);

// The conversion step alone, on the format-0 body the export writes for this song (no
// question is asked and every key is in range, so the narrowed ranges change nothing).
void BM_ConvertOnly(benchmark::State& state)
{
    CSmfFormat0Writer writer(&FullSong());
    writer.m_bOverlap = false;
    CMemFile file;
    writer.Write(file);
    const std::vector<uint8_t> midi = file.Detach();
    std::vector<uint8_t> out(10 * midi.size());
    for (auto _ : state) {
        size_t size = out.size();
        std::string error;
        const int result = ConvertSmfToSmafWithVoices(midi.data(), midi.size(), out.data(), &size, nullptr, 0,
                                                      &error, CSmafExporter::kFmVoiceResource);
        if (result != 1) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.counters["bytes"] = double(size);
    }
}
BENCHMARK(BM_ConvertOnly)->Unit(benchmark::kMillisecond);

} // namespace smafexpbench
