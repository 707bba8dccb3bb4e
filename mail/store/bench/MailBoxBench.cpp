// Open, sort and save boxes of 6,250 / 25,000 / 100,000 records, against reading and writing
// their bytes raw; the three sizes show whether the cost grows linearly.
#include "mailstore/MailBox.h"

#include "core/Archive.h"
#include "core/File.h"
#include "core/FileUtil.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>

namespace {

const std::string& BoxPath(int records)
{
    static CVxTempFolder dir("~VxMailBench");
    static std::map<int, std::string> paths;
    std::string& path = paths[records];
    if (path.empty()) {
        std::string p = dir.FilePath("bench" + std::to_string(records) + ".zml");
        CMailBox box;
        std::mt19937 rng(1);
        for (int i = 0; i < records; ++i) {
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
        path = p;
    }
    return path;
}

void BM_OpenSortSave(benchmark::State& state)
{
    const std::string& path = BoxPath(int(state.range(0)));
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
    const std::string& path = BoxPath(int(state.range(0)));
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
        LoadMailBoxFile(*fresh, BoxPath(int(state.range(0))));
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
    LoadMailBoxFile(box, BoxPath(int(state.range(0))));
    const std::string out = BoxPath(int(state.range(0))) + ".out";
    for (auto _ : state)
        SaveMailBoxFile(box, out);
}

// The same bytes read and written without parsing, through the same atomic save.
void BM_RawReadWrite(benchmark::State& state)
{
    const std::string& path = BoxPath(int(state.range(0)));
    const std::string out = path + ".raw";
    for (auto _ : state) {
        const std::vector<uint8_t> bytes = ReadWholeFile(path);
        vxfs::AtomicWriteBytes(out, bytes);
    }
}

} // namespace

BENCHMARK(BM_OpenSortSave)->Arg(6250)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open)->Arg(6250)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort)->Arg(6250)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(6250)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReadWrite)->Arg(6250)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);
