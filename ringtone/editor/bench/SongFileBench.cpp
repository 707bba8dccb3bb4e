// Loading and saving a song at the limits (100 tracks of 10,000 notes), against reading and
// writing the same number of bytes raw through the same files.
#include "ringtone/Song.h"
#include "ringtone/SongFile.h"

#include "core/File.h"
#include "core/FileUtil.h"

#include <benchmark/benchmark.h>

namespace {

const CSong& FullSong()
{
    static const std::unique_ptr<CSong> song = [] {
        auto s = std::make_unique<CSong>(120);
        s->SetTitleArtist("Benchmark", "Limits");
        for (int t = 0; t < CSong::kMaxTracks; ++t) {
            CTrack* track = s->InsertNewTrack(t, t % 128, 100, {});
            for (int n = 0; n < CTrack::kMaxNotes; ++n)
                track->m_notes.push_back(std::make_unique<CNote>(n % 12, n % 5 ? 28 + n % 69 : -1, n % 32));
            track->RenumberBars();
        }
        return s;
    }();
    return *song;
}

struct Files {
    CVxTempFolder folder{"~VXbench"};
    std::string songPath = folder.FilePath("song.vxm");
    std::string rawPath = folder.FilePath("raw.bin");
    std::vector<uint8_t> bytes;
    Files()
    {
        CMemFile mem;
        WriteSongRecord(mem, FullSong());
        bytes = mem.Data();
        vxfs::AtomicWriteBytes(songPath, bytes);
        vxfs::AtomicWriteBytes(rawPath, bytes);
    }
};

Files& TheFiles()
{
    static Files files;
    return files;
}

void BM_SaveSong(benchmark::State& state)
{
    const CSong& song = FullSong();
    Files& f = TheFiles();
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveSongFile(f.songPath, song));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

void BM_SaveRaw(benchmark::State& state)
{
    Files& f = TheFiles();
    for (auto _ : state)
        benchmark::DoNotOptimize(vxfs::AtomicWriteBytes(f.rawPath, f.bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

// Loading only: the song is freed outside the timed part.
void BM_LoadSong(benchmark::State& state)
{
    Files& f = TheFiles();  // set up outside the timed loop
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

// Freeing a loaded song of the same size.
void BM_FreeSong(benchmark::State& state)
{
    Files& f = TheFiles();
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
    Files& f = TheFiles();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadWholeFile(f.rawPath));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

} // namespace

BENCHMARK(BM_SaveSong)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SaveRaw)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadSong)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadRaw)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FreeSong)->Unit(benchmark::kMillisecond)->MinTime(2.0);
