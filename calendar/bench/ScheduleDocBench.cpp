// Opening and saving a calendar file through the document, against reading and atomically
// writing the same bytes raw. Sizes 625 to 40,000 items (10,000 is what the list takes by hand,
// a load takes more) show how each grows.
//
// BM_DocOpen and BM_DocSave time the document and the raw baseline in turns within each
// iteration and report the ratios (x_raw_cpu: thread CPU time, x_raw_wall: wall time), so a
// busy machine slows both alike. The open's raw baseline is ReadWholeFile (x_raw_*), which goes
// through CDiskFile, and a plain read(2) into an uninitialised buffer (x_read2_*).
#include "calendar/VxScheduleDoc.h"
#include "core/File.h"
#include "core/FileUtil.h"
#include "vxtest/BenchTurns.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The allocator keeps what is freed, as a long-running program's heap does: otherwise each pass
// hands the large buffers back and pays first-touch page faults for them again, which on a
// virtual machine costs more than the work measured. VX_BENCH_DEFAULT_HEAP=1 keeps the
// allocator's defaults, as the programs run.
[[maybe_unused]] const bool g_heapKept = [] {
    if (const char* v = std::getenv("VX_BENCH_DEFAULT_HEAP"); v && *v == '1')
        return false;
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    return true;
}();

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
        const int byHand = std::min(items, CScheduleList::kMaxItems);
        for (int i = 0; i < byHand; ++i)
            doc.GetList().Add(Item(i));
        // Beyond the list's limit: whole blocks of what is held, as a load appends them.
        const std::vector<uint8_t> block = doc.GetList().CopyToGlobal();
        for (int held = byHand; held < items; held += byHand)
            doc.GetList().ReadFromGlobal(block);
        if (doc.GetList().GetCount() != items || !doc.OnSaveDocument(path))
            path.clear();
    }
    return path;
}

using vxtest::PlainRead;
using vxtest::TurnTimer;

void BM_DocOpen(benchmark::State& state)
{
    const std::string& path = CalendarPath(int(state.range(0)));
    if (path.empty()) {
        state.SkipWithError("calendar not written");
        return;
    }
    TurnTimer t;
    for (auto _ : state) {
        t.Time([&] {
            CVxScheduleDoc doc;
            if (!doc.OnOpenDocument(path))
                state.SkipWithError("open failed");
            benchmark::DoNotOptimize(doc.GetList().GetCount());
        }, t.oursCpu, t.oursWall);
        t.Time([&] { benchmark::DoNotOptimize(ReadWholeFile(path).size()); }, t.rawCpu, t.rawWall);
        t.Time([&] { benchmark::DoNotOptimize(PlainRead(path)); }, t.readCpu, t.readWall);
    }
    t.Report(state);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ReadWholeFile(path).size()));
}

void BM_DocSave(benchmark::State& state)
{
    const std::string& path = CalendarPath(int(state.range(0)));
    CVxScheduleDoc doc;
    if (path.empty() || !doc.OnOpenDocument(path)) {
        state.SkipWithError("calendar not written");
        return;
    }
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    const std::string out = path + ".out", raw = path + ".raw";
    TurnTimer t;
    for (auto _ : state) {
        t.Time([&] {
            if (!doc.OnSaveDocument(out))
                state.SkipWithError("save failed");
        }, t.oursCpu, t.oursWall);
        t.Time([&] { vxfs::AtomicWriteBytes(raw, bytes); }, t.rawCpu, t.rawWall);
    }
    t.Report(state);
}

// The baselines alone: the same bytes read whole, and written through the same atomic save.
void BM_RawRead(benchmark::State& state)
{
    const std::string& path = CalendarPath(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadWholeFile(path).size());
}

void BM_PlainRead(benchmark::State& state)
{
    const std::string& path = CalendarPath(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainRead(path));
}

void BM_RawWrite(benchmark::State& state)
{
    const std::string& path = CalendarPath(int(state.range(0)));
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    const std::string out = path + ".raw";
    for (auto _ : state)
        vxfs::AtomicWriteBytes(out, bytes);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(625)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_RawRead)->Apply(Sizes);
BENCHMARK(BM_PlainRead)->Apply(Sizes);
BENCHMARK(BM_DocOpen)->Apply(Sizes);
BENCHMARK(BM_RawWrite)->Apply(Sizes);
BENCHMARK(BM_DocSave)->Apply(Sizes);
