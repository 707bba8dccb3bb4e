// MIDI export of 15 tracks of 10,000 notes, format 0 and 1, against writing the same bytes raw.
//
// BM_ExportAtomic times, in turns within each iteration, the export as a program saves it
// (CMidiBuilder::SaveFile: the writer straight into an atomic save) and the atomic write of the
// finished bytes (vxfs::AtomicWriteBytes, same size), and reports the ratios (x_atomic_cpu:
// thread CPU time, x_atomic_wall: wall time). It also times the export into a plain disk file
// against the same bytes written raw into one (x_plain_*), the measure of the earlier rounds.
#include "core/File.h"
#include "core/FileUtil.h"
#include "ringtone/MidiBuilder.h"
#include "ringtone/Song.h"
#include "vxtest/BenchTurns.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

// Export into a file on disk, and the baseline: the finished bytes written raw to the same
// kind of file in the same pieces (header, then one write per track chunk).
template <class Writer>
void BM_ExportToDisk(benchmark::State& state)
{
    CSong& song = BigSong();
    CVxTempFolder folder;
    const std::string path = folder.FilePath("export.mid");
    for (auto _ : state) {
        CDiskFile file(path, CFile::modeCreate | CFile::modeWrite);
        Writer writer(&song);
        benchmark::DoNotOptimize(writer.Write(file));
    }
}
BENCHMARK_TEMPLATE(BM_ExportToDisk, CSmfFormat0Writer)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ExportToDisk, CSmfFormat1Writer)->Unit(benchmark::kMillisecond);

struct Turn {
    double cpu = 0, wall = 0;
    template <typename F>
    void Time(F&& work)
    {
        vxtest::TurnTimer::Time(work, cpu, wall);
    }
};

// Pieces as the writer makes them: the 14-byte header, then each chunk by its length field.
std::vector<std::pair<size_t, size_t>> Pieces(const std::vector<uint8_t>& bytes)
{
    std::vector<std::pair<size_t, size_t>> pieces{{0, 14}};
    for (size_t at = 14; at + 8 <= bytes.size();) {
        const size_t length = size_t(bytes[at + 4]) << 24 | size_t(bytes[at + 5]) << 16
                              | size_t(bytes[at + 6]) << 8 | bytes[at + 7];
        pieces.push_back({at, 8 + length});
        at += 8 + length;
    }
    return pieces;
}

template <class Writer>
void BM_ExportAtomic(benchmark::State& state)
{
    CSong& song = BigSong();
    const std::vector<uint8_t> bytes = Export<Writer>(song, true);
    const auto pieces = Pieces(bytes);
    CVxTempFolder folder;
    const std::string ours = folder.FilePath("export.mid"), raw = folder.FilePath("raw.mid");
    Turn atomicOurs, atomicRaw, plainOurs, plainRaw;
    for (auto _ : state) {
        atomicOurs.Time([&] {
            Writer writer(&song);
            if (!writer.SaveFile(ours))
                state.SkipWithError("export failed");
        });
        atomicRaw.Time([&] { vxfs::AtomicWriteBytes(raw, bytes); });
        plainOurs.Time([&] {
            CDiskFile file(ours, CFile::modeCreate | CFile::modeWrite);
            Writer writer(&song);
            benchmark::DoNotOptimize(writer.Write(file));
        });
        plainRaw.Time([&] {
            CDiskFile file(raw, CFile::modeCreate | CFile::modeWrite);
            for (auto [at, size] : pieces)
                file.Write(bytes.data() + at, size);
        });
    }
    if (ReadWholeFile(ours) != bytes)
        state.SkipWithError("exported bytes differ");
    const double n = double(state.iterations());
    state.counters["ours_cpu_ms"] = atomicOurs.cpu / n * 1000.0;
    state.counters["raw_cpu_ms"] = atomicRaw.cpu / n * 1000.0;
    state.counters["x_atomic_cpu"] = atomicOurs.cpu / atomicRaw.cpu;
    state.counters["x_atomic_wall"] = atomicOurs.wall / atomicRaw.wall;
    state.counters["plain_cpu_ms"] = plainOurs.cpu / n * 1000.0;
    state.counters["plain_raw_cpu_ms"] = plainRaw.cpu / n * 1000.0;
    state.counters["x_plain_cpu"] = plainOurs.cpu / plainRaw.cpu;
    state.counters["x_plain_wall"] = plainOurs.wall / plainRaw.wall;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK_TEMPLATE(BM_ExportAtomic, CSmfFormat0Writer)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ExportAtomic, CSmfFormat1Writer)->Unit(benchmark::kMillisecond);

template <class Writer>
void BM_RawWriteToDisk(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = Export<Writer>(BigSong(), true);
    const auto pieces = Pieces(bytes);
    CVxTempFolder folder;
    const std::string path = folder.FilePath("raw.mid");
    for (auto _ : state) {
        CDiskFile file(path, CFile::modeCreate | CFile::modeWrite);
        for (auto [at, size] : pieces)
            file.Write(bytes.data() + at, size);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK_TEMPLATE(BM_RawWriteToDisk, CSmfFormat0Writer)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RawWriteToDisk, CSmfFormat1Writer)->Unit(benchmark::kMillisecond);

} // namespace midibench
