// MIDI export of 15 tracks of 10,000 notes, format 0 and 1, against writing the same bytes raw.
#include "core/File.h"
#include "ringtone/MidiBuilder.h"
#include "ringtone/Song.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace midibench {

// 14 melodic tracks and one percussion track, 10,000 quarters and eighths each.
CSong& BigSong()
{
    static CSong* song = [] {
        auto* s = new CSong(120);
        for (int t = 0; t < 15; ++t) {
            CTrack* track = s->InsertNewTrack(t, t == 14 ? CTrack::kPercussion : t, 100, {});
            CNoteArray notes;
            for (int i = 0; i < CTrack::kMaxNotes; ++i)
                notes.push_back(std::make_unique<CNote>(i % 3 ? 5 : 7, 40 + (i * 7 + t) % 50, 0));
            track->InsertNotes(notes);
        }
        return s;
    }();
    return *song;
}

template <class Writer>
std::vector<uint8_t> Export(CSong& song, bool overlap)
{
    Writer writer(&song);
    writer.m_bOverlap = overlap;
    CMemFile file;
    writer.Write(file);
    return file.Detach();
}

template <class Writer>
void BM_Export(benchmark::State& state)
{
    CSong& song = BigSong();
    const bool overlap = state.range(0) != 0;
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = Export<Writer>(song, overlap).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK_TEMPLATE(BM_Export, CSmfFormat0Writer)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Export, CSmfFormat1Writer)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Baseline: the finished bytes written to a memory file in the same chunk-sized pieces.
template <class Writer>
void BM_RawWrite(benchmark::State& state)
{
    CSong& song = BigSong();
    const std::vector<uint8_t> bytes = Export<Writer>(song, true);
    for (auto _ : state) {
        CMemFile file;
        file.Write(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(file.GetLength());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK_TEMPLATE(BM_RawWrite, CSmfFormat0Writer)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RawWrite, CSmfFormat1Writer)->Unit(benchmark::kMillisecond);

} // namespace midibench
