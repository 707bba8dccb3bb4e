// Adding items one by one renumbers the whole list each time; loading and saving large files.
#include "calendar/ScheduleList.h"
#include "core/Archive.h"

#include <benchmark/benchmark.h>

namespace {

// Times filling a list through Add and loading one through Serialize; Stored builds the load's
// input before the timed loop starts.
CScheduleItem Item(int n)
{
    CScheduleItem it;
    // The day wraps after 28 so the date stays valid: n = 30 gives 20240103.
    it.m_nBeginDate = 20240101 + n % 28;
    it.m_nBeginTime = 90000;
    it.m_nEndDate = it.m_nBeginDate;
    it.m_nEndTime = 100000;
    it.m_strTitle = "Meeting " + std::to_string(n);
    it.m_strContents = "Room 4, bring the minutes";
    return it;
}

void BM_AddOneByOne(benchmark::State& state)
{
    for (auto _ : state) {
        CScheduleList list;
        for (int i = 0; i < state.range(0); ++i)
            list.Add(new CScheduleItem(Item(i)));
        benchmark::DoNotOptimize(list.GetCount());
    }
}
// Keep sizes within kMaxItems (10000): beyond it Add returns false and the item stays with the
// caller, which does not delete it.
BENCHMARK(BM_AddOneByOne)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

std::vector<uint8_t> Stored(int n)
{
    CScheduleList list;
    CMemFile f;
    CArchive ar(&f, CArchive::store);
    for (int i = 0; i < n; ++i)
        list.Add(new CScheduleItem(Item(i)));
    list.Serialize(ar);
    return f.Detach();
}

void BM_Load(benchmark::State& state)
{
    const auto bytes = Stored(int(state.range(0)));
    for (auto _ : state) {
        CMemFile f(bytes);
        CArchive ar(&f, CArchive::load);
        // A new list each pass, since Serialize appends to what the list holds; freeing its items
        // is timed too.
        CScheduleList list;
        list.Serialize(ar);
        benchmark::DoNotOptimize(list.GetCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_Load)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
