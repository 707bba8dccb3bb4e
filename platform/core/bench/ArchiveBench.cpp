/*
 * Measures storing pairs of a 32-bit integer and a short string in a memory file and loading them
 * back, counting one pair as one item.
 */
#include "core/Archive.h"

#include <benchmark/benchmark.h>

static void BM_WriteReadRecords(benchmark::State& state)
{
    const std::string title = "A title of moderate length";
    for (auto _ : state) {
        CMemFile f;
        {
            CArchive ar(&f, CArchive::store);
            for (int i = 0; i < state.range(0); ++i)
                ar << int32_t(i) << title;
        }
        // Storing left the position at the end, where nothing remains to load.
        f.SeekToBegin();
        CArchive in(&f, CArchive::load);
        for (int i = 0; i < state.range(0); ++i) {
            benchmark::DoNotOptimize(in.ReadInt32());
            benchmark::DoNotOptimize(in.ReadString());
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteReadRecords)->Arg(10000);
