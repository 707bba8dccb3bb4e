// Open, sort and save a box of 100,000 records, against reading and writing its bytes raw.
#include "mailstore/MailBox.h"

#include "core/Archive.h"
#include "core/File.h"
#include "core/FileUtil.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr int kRecords = 100000;

const std::string& BoxPath()
{
    static CVxTempFolder dir("~VxMailBench");
    static const std::string path = [] {
        std::string p = dir.FilePath("bench.zml");
        CMailBox box;
        std::mt19937 rng(1);
        for (int i = 0; i < kRecords; ++i) {
            auto r = std::make_unique<CMailRecord>(
                "sender" + std::to_string(i) + "@example.jp", "me@example.jp", "", "",
                "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD subject " + std::to_string(i),
                std::string(200 + rng() % 400, 'b'),
                CMailTime(2000 + int(rng() % 10), 1 + int(rng() % 12), 1 + int(rng() % 28), int(rng() % 24),
                          int(rng() % 60), int(rng() % 60)),
                0x12, 1, 1, 0, 0, 1);
            box.Add(std::move(r));
        }
        SaveMailBoxFile(box, p);
        return p;
    }();
    return path;
}

void BM_OpenSortSave(benchmark::State& state)
{
    const std::string& path = BoxPath();
    const std::string out = path + ".out";
    for (auto _ : state) {
        CMailBox box;
        LoadMailBoxFile(box, path);
        box.SortByDate();
        if (!SaveMailBoxFile(box, out))
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ReadWholeFile(path).size()));
}

void BM_Open(benchmark::State& state)
{
    const std::string& path = BoxPath();
    for (auto _ : state) {
        CMailBox box;
        LoadMailBoxFile(box, path);
        benchmark::DoNotOptimize(box.GetCount());
    }
}

void BM_Sort(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<CMailBox>();
        LoadMailBoxFile(*fresh, BoxPath());
        state.ResumeTiming();
        fresh->SortByDate();
        state.PauseTiming();
        fresh.reset();  // freeing the records is not the sort's
        state.ResumeTiming();
    }
}

void BM_Save(benchmark::State& state)
{
    CMailBox box;
    LoadMailBoxFile(box, BoxPath());
    const std::string out = BoxPath() + ".out";
    for (auto _ : state)
        SaveMailBoxFile(box, out);
}

// The same bytes read and written without parsing, through the same atomic save.
void BM_RawReadWrite(benchmark::State& state)
{
    const std::string& path = BoxPath();
    const std::string out = path + ".raw";
    for (auto _ : state) {
        const std::vector<uint8_t> bytes = ReadWholeFile(path);
        vxfs::AtomicWriteBytes(out, bytes);
    }
}

} // namespace

BENCHMARK(BM_OpenSortSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReadWrite)->Unit(benchmark::kMillisecond);
