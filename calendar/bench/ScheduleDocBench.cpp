// Opening and saving a calendar file through the document, against reading and atomically
// writing the same bytes raw. Sizes 625 / 2,500 / 10,000 items (the list's limit) show how each grows.
#include "calendar/VxScheduleDoc.h"
#include "core/File.h"
#include "core/FileUtil.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace {

CScheduleItem* Item(int n)
{
    auto* it = new CScheduleItem;
    it->m_nBeginDate = 20240101 + n % 28;
    it->m_nBeginTime = 90000;
    it->m_nEndDate = it->m_nBeginDate;
    it->m_nEndTime = 100000;
    it->m_strTitle = "Meeting " + std::to_string(n);
    it->m_strContents = "Room 4, bring the minutes of the last meeting and the plan for next week";
    return it;
}

const std::string& CalendarPath(int items)
{
    static CVxTempFolder dir("~VxCalendarBench");
    static std::map<int, std::string> paths;
    auto& path = paths[items];
    if (path.empty()) {
        path = dir.FilePath("bench" + std::to_string(items) + ".vxs");
        CVxScheduleDoc doc;
        for (int i = 0; i < items; ++i)
            doc.GetList().Add(Item(i));
        if (!doc.OnSaveDocument(path))
            path.clear();
    }
    return path;
}

void BM_DocOpen(benchmark::State& state)
{
    const std::string& path = CalendarPath(int(state.range(0)));
    for (auto _ : state) {
        CVxScheduleDoc doc;
        if (!doc.OnOpenDocument(path))
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(doc.GetList().GetCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ReadWholeFile(path).size()));
}

void BM_DocSave(benchmark::State& state)
{
    const std::string& path = CalendarPath(int(state.range(0)));
    CVxScheduleDoc doc;
    doc.OnOpenDocument(path);
    const std::string out = path + ".out";
    for (auto _ : state)
        if (!doc.OnSaveDocument(out))
            state.SkipWithError("save failed");
}

// The baselines: the same bytes read whole, and written through the same atomic save.
void BM_RawRead(benchmark::State& state)
{
    const std::string& path = CalendarPath(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadWholeFile(path).size());
}

void BM_RawWrite(benchmark::State& state)
{
    const std::string& path = CalendarPath(int(state.range(0)));
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    const std::string out = path + ".raw";
    for (auto _ : state)
        vxfs::AtomicWriteBytes(out, bytes);
}

} // namespace

BENCHMARK(BM_RawRead)->Arg(625)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocOpen)->Arg(625)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawWrite)->Arg(625)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocSave)->Arg(625)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);
