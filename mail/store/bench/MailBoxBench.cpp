// Open, sort and save boxes of 6,250 / 25,000 / 100,000 records (1x, 4x, 16x), against reading
// and atomically writing their bytes raw. Each size runs its baselines and measures back to back,
// and the run ends with a table of CPU-time ratios to those baselines, so the figures of one run
// compare with each other and the three sizes show whether a cost grows linearly.
#include "mailstore/MailBox.h"

#include "core/File.h"
#include "core/FileUtil.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Runs every measure on generated box files and relates the times to each other. The first request
// for a size builds its file, and all later measures of that size share it. main registers the
// measures and runs them through a reporter that stores the times by name and size while printing
// them as usual. The ratio tables are computed from those stored times, so they can only be
// printed after the run.
constexpr int kSizes[] = {6250, 25000, 100000};

// Returns the path of the box file for this many records, building the file on the first call and
// remembering the path. The benchmarks call it outside their timed sections, so the building is
// not measured. The folder object is static because the files must last through the whole run.
const std::string& BoxPath(int records)
{
    static CVxTempFolder dir("~VxMailBench");
    static std::map<int, std::string> paths;
    std::string& path = paths[records];
    if (path.empty()) {
        std::string p = dir.FilePath("bench" + std::to_string(records) + ".zml");
        CMailBox box;
        // The fixed seed gives the same box on each run of one build. It restarts for every size,
        // so a larger box begins with the same records as a smaller one.
        std::mt19937 rng(1);
        for (int i = 0; i < records; ++i) {
            // Bodies are 200 to 599 bytes long, and dates are spread over 2000 to 2009 in random
            // order, which gives the sort real work. Days stop at 28 so that each one exists in
            // every month.
            auto r = std::make_unique<CMailRecord>(
                "sender" + std::to_string(i) + "@example.jp", "me@example.jp", "", "",
                "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD subject " + std::to_string(i),
                std::string(200 + rng() % 400, 'b'),
                CMailTime(2000 + int(rng() % 10), 1 + int(rng() % 12), 1 + int(rng() % 28), int(rng() % 24),
                          int(rng() % 60), int(rng() % 60)),
                0x12, 1, 1, 0, 0, 1);
            box.Add(std::move(r));
        }
        if (!SaveMailBoxFile(box, p))
            std::fprintf(stderr, "cannot write %s\n", p.c_str());
        path = p;
    }
    return path;
}

// Turns the file size into a throughput figure: 50 iterations over a 4,000,000-byte file count as
// 200,000,000 bytes. It is called after the loop, when the iteration count is final. The size is
// read from the file once per record count and then kept.
void SetBytes(benchmark::State& state)
{
    static std::map<int, int64_t> sizes;
    int64_t& size = sizes[int(state.range(0))];
    if (size == 0)
        size = int64_t(ReadWholeFile(BoxPath(int(state.range(0)))).size());
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

// Opened, sorted and saved; freeing the records is measured apart (BM_Free), as a box stays
// open after its save.
void BM_OpenSortSave(benchmark::State& state)
{
    const std::string& path = BoxPath(int(state.range(0)));
    const std::string out = path + ".out";
    for (auto _ : state) {
        // Held by pointer so that the box can be freed at a chosen moment, while the clock is
        // stopped. A plain local would be destroyed inside the timed part.
        auto box = std::make_unique<CMailBox>();
        LoadMailBoxFile(*box, path);
        box->SortByDate();
        if (!SaveMailBoxFile(*box, out))
            state.SkipWithError("save failed");
        state.PauseTiming();
        box.reset();
        state.ResumeTiming();
    }
    SetBytes(state);
}

// Freeing an opened and sorted box.
void BM_Free(benchmark::State& state)
{
    for (auto _ : state) {
        // Loading and sorting are only preparation here, so the clock runs for nothing but the
        // reset below.
        state.PauseTiming();
        auto box = std::make_unique<CMailBox>();
        LoadMailBoxFile(*box, BoxPath(int(state.range(0))));
        box->SortByDate();
        state.ResumeTiming();
        box.reset();
    }
    SetBytes(state);
}

// Freeing the records is not the open's (nor the sort's).
void BM_Open(benchmark::State& state)
{
    const std::string& path = BoxPath(int(state.range(0)));
    for (auto _ : state) {
        auto box = std::make_unique<CMailBox>();
        LoadMailBoxFile(*box, path);
        benchmark::DoNotOptimize(box->GetCount());
        state.PauseTiming();
        box.reset();
        state.ResumeTiming();
    }
    SetBytes(state);
}

// Each pass sorts the records in the order of the file, as an open leaves them.
void BM_Sort(benchmark::State& state)
{
    CMailBox box;
    LoadMailBoxFile(box, BoxPath(int(state.range(0))));
    // Plain pointers that own nothing; they record the order to restore after each pass. They stay
    // valid because the records change owner below but are not copied.
    std::vector<CMailRecord*> fileOrder;
    for (int i = 0; i < box.GetCount(); ++i)
        fileOrder.push_back(box.GetAt(i));
    for (auto _ : state) {
        box.SortByDate();
        state.PauseTiming();
        std::unordered_map<CMailRecord*, std::unique_ptr<CMailRecord>> held;
        // Empties the box from its end, moving each record into a map keyed by its address. The
        // loop below can then find each owner by the remembered pointer and add the records back
        // in file order.
        while (box.GetCount() > 0) {
            std::unique_ptr<CMailRecord> r = box.Detach(box.GetCount() - 1);
            CMailRecord* key = r.get();
            held.emplace(key, std::move(r));
        }
        for (CMailRecord* r : fileOrder)
            box.Add(std::move(held.at(r)));
        state.ResumeTiming();
    }
    SetBytes(state);
}

// Loading and sorting happen once, before the loop. The box does not change between passes, so
// each one writes the same records over the previous output.
void BM_Save(benchmark::State& state)
{
    CMailBox box;
    LoadMailBoxFile(box, BoxPath(int(state.range(0))));
    box.SortByDate();
    const std::string out = BoxPath(int(state.range(0))) + ".out";
    for (auto _ : state)
        if (!SaveMailBoxFile(box, out))
            state.SkipWithError("save failed");
    SetBytes(state);
}

// The baselines: the same bytes read whole, written through the same atomic save, and both.
void BM_RawRead(benchmark::State& state)
{
    const std::string& path = BoxPath(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadWholeFile(path).size());
    SetBytes(state);
}

// The bytes with nothing but open, fstat, read(2) and close, into a buffer left uninitialised.
void BM_RawRead2(benchmark::State& state)
{
    const std::string& path = BoxPath(int(state.range(0)));
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || fstat(fd, &st) != 0) {
            state.SkipWithError("cannot read");
            break;
        }
        const size_t size = size_t(st.st_size);
        // new without parentheses leaves the bytes unset, whereas std::make_unique would zero them
        // and add that cost to the baseline.
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
        size_t got = 0;
        // read may return fewer bytes than asked, so the loop goes on from where it stopped: after
        // 65,536 of 100,000 bytes it asks for the remaining 34,464. End of file or an error ends
        // it.
        while (got < size) {
            const ssize_t n = ::read(fd, bytes.get() + got, size - got);
            if (n <= 0)
                break;
            got += size_t(n);
        }
        ::close(fd);
        benchmark::DoNotOptimize(bytes.get());
    }
    SetBytes(state);
}

// The bytes are read once before the loop, so only the write is timed. This is the divisor for the
// save ratio.
void BM_RawWrite(benchmark::State& state)
{
    const std::string& path = BoxPath(int(state.range(0)));
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    const std::string out = path + ".raw";
    for (auto _ : state)
        if (!vxfs::AtomicWriteBytes(out, bytes))
            state.SkipWithError("write failed");
    SetBytes(state);
}

// Reads the file again in every pass, so both halves are timed. This is the divisor for the sort,
// free, sum and whole-run ratios.
void BM_RawReadWrite(benchmark::State& state)
{
    const std::string& path = BoxPath(int(state.range(0)));
    const std::string out = path + ".raw";
    for (auto _ : state)
        if (!vxfs::AtomicWriteBytes(out, ReadWholeFile(path)))
            state.SkipWithError("write failed");
    SetBytes(state);
}

// The name serves both to register the benchmark and to look up its times in PrintRatios, so a
// name changed here must change there too; otherwise the lookup gives 0.
struct Measure {
    const char* name;
    void (*fn)(benchmark::State&);
};

// Baselines first, then the measures, size by size.
constexpr Measure kMeasures[] = {
    {"BM_RawRead", BM_RawRead},   {"BM_RawRead2", BM_RawRead2}, {"BM_RawWrite", BM_RawWrite}, {"BM_RawReadWrite", BM_RawReadWrite},
    {"BM_Open", BM_Open},         {"BM_Sort", BM_Sort},         {"BM_Save", BM_Save},
    {"BM_OpenSortSave", BM_OpenSortSave}, {"BM_Free", BM_Free},
};

// Console output as usual, keeping the CPU and wall time per iteration (the median when repeated).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            // With repetitions the library reports the single runs and several aggregates, and
            // only the median is kept. Failed runs leave no entry and later count as not measured.
            if (r.error_occurred || (r.repetitions > 1 && r.aggregate_name != "median"))
                continue;
            const std::string name = r.run_name.function_name;
            // Each benchmark is registered with a single unnamed argument, so this text is just
            // the record count, such as "6250".
            const int size = std::stoi(r.run_name.args);
            // The multipliers are units per second, so a run in nanoseconds gives 1e3 / 1e9 =
            // 1e-6, and 2,500,000 ns become 2.5 ms.
            const double toMs = benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond)
                                / benchmark::GetTimeUnitMultiplier(r.time_unit);
            m_cpuMs[{name, size}] = r.GetAdjustedCPUTime() * toMs;
            m_wallMs[{name, size}] = r.GetAdjustedRealTime() * toMs;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const
    {
        std::printf("\nCPU time as a multiple of the raw baseline of the same run\n");
        std::printf("%8s %11s %11s %11s %9s %9s %9s %9s %9s %9s %9s\n", "records", "raw read", "read(2)",
                    "raw write", "open/rd", "open/rd2", "sort/rw", "save/wr", "sum/rw", "o+s+s/rw", "free/rw");
        for (int size : kSizes) {
            // Get returns 0 for a missing time. These three are divisors, so without them the row
            // is left out; a missing measure merely shows as 0.00x.
            if (Get("BM_RawRead", size) <= 0 || Get("BM_RawWrite", size) <= 0 || Get("BM_RawReadWrite", size) <= 0)
                continue;  // filtered out
            const double rd = Get("BM_RawRead", size), rd2 = Get("BM_RawRead2", size), wr = Get("BM_RawWrite", size);
            const double rw = Get("BM_RawReadWrite", size);
            const double open = Get("BM_Open", size), sort = Get("BM_Sort", size), save = Get("BM_Save", size);
            const double whole = Get("BM_OpenSortSave", size), free = Get("BM_Free", size);
            // The sum and the whole run share one divisor so they can be compared: 12 + 4 + 8 ms
            // apart, over a raw read and write of 6 ms, gives 4.00x. The bare read(2) has its own
            // check for 0, since it does not decide whether the row is printed.
            std::printf("%8d %8.2f ms %8.2f ms %8.2f ms %8.2fx %8.2fx %8.2fx %8.2fx %8.2fx %8.2fx %8.2fx\n", size, rd,
                        rd2, wr, open / rd, rd2 > 0 ? open / rd2 : 0.0, sort / rw, save / wr,
                        (open + sort + save) / rw, whole / rw, free / rw);
        }
        std::printf("(rd: raw read (ReadWholeFile), rd2: bare read(2) into an uninitialised buffer, wr: raw atomic write, rw: raw read then write; sum: the three measured apart; "
                    "o+s+s: open, sort and save in one go)\n");
        std::printf("\nWall time as a multiple of the raw baseline of the same run (the writes wait for the disk)\n");
        std::printf("%8s %11s %11s %9s %9s %9s %9s\n", "records", "raw read", "raw r+w", "open/rd", "save/wr",
                    "sum/rw", "o+s+s/rw");
        for (int size : kSizes) {
            const double rd = Get("BM_RawRead", size, m_wallMs), wr = Get("BM_RawWrite", size, m_wallMs);
            const double rw = Get("BM_RawReadWrite", size, m_wallMs);
            if (rd <= 0 || wr <= 0 || rw <= 0)
                continue;
            const double open = Get("BM_Open", size, m_wallMs), sort = Get("BM_Sort", size, m_wallMs);
            const double save = Get("BM_Save", size, m_wallMs), whole = Get("BM_OpenSortSave", size, m_wallMs);
            std::printf("%8d %8.2f ms %8.2f ms %8.2fx %8.2fx %8.2fx %8.2fx\n", size, rd, rw, open / rd, save / wr,
                        (open + sort + save) / rw, whole / rw);
        }
        std::printf("\nGrowth of the CPU time per record from %d to %d records\n", kSizes[0], kSizes[2]);
        // The record counts differ by 100000 / 6250 = 16. A measure going from 2 ms to 32 ms
        // prints 1.00x, which is linear growth; one going to 48 ms prints 1.50x.
        const double scale = double(kSizes[2]) / kSizes[0];
        for (const Measure& m : kMeasures)
            if (Get(m.name, kSizes[0]) > 0 && Get(m.name, kSizes[2]) > 0)
                std::printf("%-16s %6.2fx\n", m.name, Get(m.name, kSizes[2]) / Get(m.name, kSizes[0]) / scale);
    }

private:
    using Times = std::map<std::pair<std::string, int>, double>;

    double Get(const std::string& name, int size) const { return Get(name, size, m_cpuMs); }
    static double Get(const std::string& name, int size, const Times& times)
    {
        // find keeps a lookup from adding an entry for a time that was not measured.
        const auto it = times.find({name, size});
        return it == times.end() ? 0.0 : it->second;
    }

    Times m_cpuMs;
    Times m_wallMs;
};

} // namespace

int main(int argc, char** argv)
{
    // Size is the outer loop because benchmarks run in the order they are registered, and this
    // keeps a size's baselines next to its measures.
    for (int size : kSizes)
        for (const Measure& m : kMeasures)
            benchmark::RegisterBenchmark(m.name, m.fn)->Arg(size)->Unit(benchmark::kMillisecond);
    // Removes the library's own flags from argv, so whatever remains is unknown and ends the
    // program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
