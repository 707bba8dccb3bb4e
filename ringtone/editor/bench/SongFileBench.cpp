// Loading and saving a song of 100 tracks at 625, 2,500 and 10,000 notes a track (the last is
// the limit), against reading and writing the same number of bytes raw through the same files.
//
// BM_Load and BM_Save time the song and its raw baselines in turns within each iteration and
// report the ratios (x_*_cpu: thread CPU time, x_*_wall: wall time), so a busy machine slows
// all alike. The load has two baselines: the project's whole-file read (x_raw_*, ReadWholeFile)
// and a bare open, fstat and one read(2) into an uninitialised buffer (x_read2_*). The save's
// baseline is the atomic write of the same bytes (x_raw_*). The song is freed between turns,
// untimed (BM_FreeSong times that).
#include "ringtone/Song.h"
#include "ringtone/SongFile.h"

#include "core/File.h"
#include "core/FileUtil.h"
#include "vxtest/BenchTurns.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <map>

namespace {

std::unique_ptr<CSong> MakeSong(int notesPerTrack)
{
    auto s = std::make_unique<CSong>(120);
    s->SetTitleArtist("Benchmark", "Limits");
    for (int t = 0; t < CSong::kMaxTracks; ++t) {
        CTrack* track = s->InsertNewTrack(t, t % 128, 100, {});
        for (int n = 0; n < notesPerTrack; ++n)
            track->m_notes.push_back(std::make_unique<CNote>(n % 12, n % 5 ? 28 + n % 69 : -1, n % 32));
        track->RenumberBars();
    }
    return s;
}

struct Files {
    CVxTempFolder folder{"~VXbench"};
    std::unique_ptr<CSong> song;
    std::string songPath = folder.FilePath("song.vxm");
    std::string rawPath = folder.FilePath("raw.bin");
    std::vector<uint8_t> bytes;
    explicit Files(int notesPerTrack) : song(MakeSong(notesPerTrack))
    {
        CMemFile mem;
        WriteSongRecord(mem, *song);
        bytes = mem.Data();
        vxfs::AtomicWriteBytes(songPath, bytes);
        vxfs::AtomicWriteBytes(rawPath, bytes);
    }
};

// Set up outside the timed loops, one set per size.
Files& TheFiles(const benchmark::State& state)
{
    static std::map<int64_t, std::unique_ptr<Files>> files;
    auto& f = files[state.range(0)];
    if (!f)
        f = std::make_unique<Files>(int(state.range(0)));
    return *f;
}

using vxtest::PlainRead;
using Turns = vxtest::TurnTimer;

// Load, ReadWholeFile and the bare read in turns.
void BM_Load(benchmark::State& state)
{
    Files& f = TheFiles(state);
    CNoOlderSongReader older;
    Turns t;
    for (auto _ : state) {
        SongLoadResult r;
        Turns::Time([&] { r = LoadSongFile(f.songPath, older); }, t.oursCpu, t.oursWall);
        if (r.status != SongLoadStatus::loaded)
            state.SkipWithError("load failed");
        r.song.reset();
        Turns::Time([&] { benchmark::DoNotOptimize(ReadWholeFile(f.rawPath).size()); }, t.rawCpu, t.rawWall);
        Turns::Time([&] {
            if (PlainRead(f.rawPath) != f.bytes.size())
                state.SkipWithError("short read");
        }, t.readCpu, t.readWall);
    }
    t.Report(state);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

// Save and the atomic write of the same bytes in turns.
void BM_Save(benchmark::State& state)
{
    Files& f = TheFiles(state);
    Turns t;
    for (auto _ : state) {
        Turns::Time([&] {
            if (!SaveSongFile(f.songPath, *f.song))
                state.SkipWithError("save failed");
        }, t.oursCpu, t.oursWall);
        Turns::Time([&] { vxfs::AtomicWriteBytes(f.rawPath, f.bytes); }, t.rawCpu, t.rawWall);
    }
    t.Report(state);
}

void BM_SaveSong(benchmark::State& state)
{
    Files& f = TheFiles(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveSongFile(f.songPath, *f.song));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

void BM_SaveRaw(benchmark::State& state)
{
    Files& f = TheFiles(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(vxfs::AtomicWriteBytes(f.rawPath, f.bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

// Loading only: the song is freed outside the timed part.
void BM_LoadSong(benchmark::State& state)
{
    Files& f = TheFiles(state);
    CNoOlderSongReader older;
    for (auto _ : state) {
        SongLoadResult r = LoadSongFile(f.songPath, older);
        if (r.status != SongLoadStatus::loaded)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(r.song);
        state.PauseTiming();
        r.song.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

// The song record read from bytes already in memory: the part of the load that is not the file.
void BM_ReadSongRecord(benchmark::State& state)
{
    Files& f = TheFiles(state);
    for (auto _ : state) {
        CMemFile mem(f.bytes.data(), f.bytes.size());
        std::unique_ptr<CSong> song = ReadSongRecord(mem);
        benchmark::DoNotOptimize(song);
        state.PauseTiming();
        song.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

// Freeing a loaded song of the same size.
void BM_FreeSong(benchmark::State& state)
{
    Files& f = TheFiles(state);
    CNoOlderSongReader older;
    for (auto _ : state) {
        state.PauseTiming();
        SongLoadResult r = LoadSongFile(f.songPath, older);
        if (r.status != SongLoadStatus::loaded)
            state.SkipWithError("load failed");
        state.ResumeTiming();
        r.song.reset();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

void BM_LoadRaw(benchmark::State& state)
{
    Files& f = TheFiles(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadWholeFile(f.rawPath));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

void BM_ReadSyscall(benchmark::State& state)
{
    Files& f = TheFiles(state);
    for (auto _ : state) {
        if (PlainRead(f.rawPath) != f.bytes.size())
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

// Notes per track; 100 tracks each: 1x, 4x, 16x.
void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(625)->Arg(2500)->Arg(CTrack::kMaxNotes)->Unit(benchmark::kMillisecond)->MinTime(1.0);
}

} // namespace

BENCHMARK(BM_Load)->Apply(Sizes);
BENCHMARK(BM_Save)->Apply(Sizes);
BENCHMARK(BM_SaveSong)->Apply(Sizes);
BENCHMARK(BM_SaveRaw)->Apply(Sizes);
BENCHMARK(BM_LoadSong)->Apply(Sizes);
BENCHMARK(BM_ReadSongRecord)->Apply(Sizes);
BENCHMARK(BM_LoadRaw)->Apply(Sizes);
BENCHMARK(BM_ReadSyscall)->Apply(Sizes);
BENCHMARK(BM_FreeSong)->Apply(Sizes);
