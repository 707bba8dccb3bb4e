// Import and export of n events against reading the same files' bytes: a folder of n one-event
// files, one whole-calendar file of n events, and an export of n records into an empty folder.
// Each figure is reported per event, so linear work shows flat across n.
#include "calendaroutlook/OutlookSchedules.h"

#include "core/FileUtil.h"
#include "ui/MessageBox.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Runs generated iCalendar events through COutlookSchedules, with a scripted interface in place of
// the dialogs, and times plain file work beside it. Each benchmark first builds a BenchStore,
// which writes the input files and points XDG_DATA_HOME at its own temporary home, so the setup
// stays outside the timed loop. The import cases build a fresh engine per pass, while the export
// case imports once and refills a new engine from that source each round. PerEvent runs after the
// loop, when the iteration count is final.
class BenchUi : public IOutlookExchangeUi {
public:
    std::string folder;
    // Answers at once with the preset folder and IDOK, so a run never waits for a user.
    int ChooseFolders(bool, std::vector<OL8_MAPIFolder>& chosen) override
    {
        chosen.emplace_back(folder, 2);
        return IDOK;
    }
    void ProgressOpen(const std::string&) override {}
    bool ProgressStep(const std::string&, int, int) override { return true; }
    void ProgressClose() override {}
};

// Spreads events over 2026 by remainders: i = 13 gives month 2, day 14 and hour 11, so it runs
// from 20260214T110000 to 113000. Days stop at 28, which keeps the date valid in every month, and
// the start hours stay within 8 to 17.
std::string BenchEvent(int i)
{
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "BEGIN:VEVENT\r\nUID:bench-%d\r\nDTSTAMP:20260105T080000Z\r\nSUMMARY:Meeting %d\r\n"
                  "DTSTART;TZID=Europe/Paris:2026%02d%02dT%02d0000\r\nDTEND;TZID=Europe/Paris:2026%02d%02dT%02d3000\r\n"
                  "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\n",
                  i, i, i % 12 + 1, i % 28 + 1, 8 + i % 10, i % 12 + 1, i % 28 + 1, 8 + i % 10);
    return buf;
}

std::string BenchCalendar(const std::string& events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n" + events + "END:VCALENDAR\r\n";
}

// A store under a temporary home: n one-event files in "Files", one file of n in "Whole".
struct BenchStore {
    CVxTempFolder home{"~VxOlBench"};
    std::string files, whole;
    // The environment variable is process-wide and stays set after the store is gone, so the store
    // built last decides the data home. With n = 0 the Files folder stays empty and calendar.ics
    // holds no events.
    explicit BenchStore(int n)
    {
        ::setenv("XDG_DATA_HOME", home.GetPath().c_str(), 1);
        const std::string root = home.GetPath() + "/Velantrix/OutlookStore/Personal";
        files = root + "/Files";
        whole = root + "/Whole";
        std::filesystem::create_directories(files);
        std::filesystem::create_directories(whole);
        std::string all;
        for (int i = 0; i < n; ++i) {
            std::ofstream(files + "/e" + std::to_string(i) + ".ics", std::ios::binary) << BenchCalendar(BenchEvent(i));
            // Gathers the bare events, so that the single file gets one VCALENDAR wrapper around
            // them all.
            all += BenchEvent(i);
        }
        std::ofstream(whole + "/calendar.ics", std::ios::binary) << BenchCalendar(all);
    }
};

void ReadFolder(const std::string& folder)
{
    size_t bytes = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        bytes += s.str().size();
    }
    // Keeps the optimizer from treating the byte total as unused and dropping work that leads to
    // it.
    benchmark::DoNotOptimize(bytes);
}

// The engine is built inside the timed pass and starts without earlier records, so its count can
// be compared with n. The date range covers all of 2026, where every generated event falls.
void Import(const std::string& folder, int n, benchmark::State& state)
{
    BenchUi ui;
    ui.folder = folder;
    COutlookSchedules engine(OlDateTime::Make(2026, 1, 1), OlDateTime::Make(2026, 12, 31), true, true, &ui);
    if (!engine.Import() || engine.GetCount() != n)
        state.SkipWithError("the import did not take every event");
}

void PerEvent(benchmark::State& state)
{
    // The rate flag divides the event total by the elapsed seconds and the invert flag turns that
    // into seconds per event: 10 passes over 250 events in 0.5 s give 0.0002.
    state.counters["per_event"] =
        benchmark::Counter(double(state.iterations() * state.range(0)), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ReadFiles(benchmark::State& state)
{
    BenchStore store(int(state.range(0)));
    for (auto _ : state)
        ReadFolder(store.files);
    PerEvent(state);
}

void BM_ImportFiles(benchmark::State& state)
{
    BenchStore store(int(state.range(0)));
    for (auto _ : state)
        Import(store.files, int(state.range(0)), state);
    PerEvent(state);
}

void BM_ImportWholeCalendar(benchmark::State& state)
{
    BenchStore store(int(state.range(0)));
    for (auto _ : state)
        Import(store.whole, int(state.range(0)), state);
    PerEvent(state);
}

// Baseline of the export: the same number of small files saved atomically, as every item is.
void BM_WriteFilesAtomically(benchmark::State& state)
{
    const int n = int(state.range(0));
    BenchStore store(0);
    const std::string text = BenchCalendar(BenchEvent(1));
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    int round = 0;
    for (auto _ : state) {
        // Creating the folder is left out of the figure; a new number each round means no write
        // replaces an earlier file.
        state.PauseTiming();
        const std::string folder = store.home.GetPath() + "/w" + std::to_string(round++);
        std::filesystem::create_directories(folder);
        state.ResumeTiming();
        for (int i = 0; i < n; ++i)
            if (!vxfs::AtomicWriteBytes(folder + "/e" + std::to_string(i) + ".ics", bytes))
                state.SkipWithError("a file could not be written");
    }
    PerEvent(state);
}

void BM_Export(benchmark::State& state)
{
    const int n = int(state.range(0));
    BenchStore store(n);
    BenchUi ui;
    ui.folder = store.files;
    COutlookSchedules source(OlDateTime::Make(2026, 1, 1), OlDateTime::Make(2026, 12, 31), true, true, &ui);
    // Done once before the loop, so reading and parsing do not count towards the export.
    source.Import();
    CMessageBoxScript boxes;  // the closing message is answered, not shown
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchUi target;
        target.folder = store.home.GetPath() + "/Velantrix/OutlookStore/Personal/Out" + std::to_string(round++);
        std::filesystem::create_directories(target.folder);
        // Declared after target, whose address it holds, so it is destroyed first at the end of
        // the round.
        COutlookSchedules engine(OlDateTime::Make(2026, 1, 1), OlDateTime::Make(2026, 12, 31), true, true, &target);
        for (int i = 0; i < source.GetCount(); ++i)
            engine.AddRecord(source.GetAt(i));
        state.ResumeTiming();
        if (!engine.Export())
            state.SkipWithError("the export failed");
    }
    PerEvent(state);
}

} // namespace

BENCHMARK(BM_ReadFiles)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportFiles)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportWholeCalendar)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
// Three fixed rounds limit the files left on disk, 12000 at the largest size. Wall-clock time is
// used because waiting for the disk would not show up in CPU time.
BENCHMARK(BM_WriteFilesAtomically)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Export)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();
