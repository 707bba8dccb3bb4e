// Reload of a 100,000-mail user folder into its list (rows, date sort, bold rows), against
// loading the same box alone.
#include "mailstore/MailListCtrl.h"

#include "mailstore/MailStoreStrings.h"

#include "core/FileUtil.h"
#include "core/StringTable.h"

#include <QtWidgets/QApplication>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

// Times two things on one generated box file: loading it into a bare CMailBox, and reloading it
// through the list control. The file is built once, by whichever benchmark asks for the folder
// first, and before that benchmark's loop starts. The list benchmark also needs the application
// object and the string table in place before it creates its control.
constexpr int kMails = 100000;

QApplication& BenchApp()
{
    // QApplication keeps references to argc and argv, so they must live as long as it does. The
    // application is never deleted, so its destructor does not run during static destruction at
    // exit.
    static int argc = 1;
    static char name[] = "bench_maillist";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

const CVxTempFolder& Folder()
{
    static CVxTempFolder dir("~VxMailListBench");
    // A static initialiser runs once, so later calls return the folder without building the box
    // again.
    static const bool made = [] {
        CMailBox box;
        std::mt19937 rng(1);
        for (int i = 0; i < kMails; ++i)
            box.Add(std::make_unique<CMailRecord>(
                "sender" + std::to_string(i) + "@example.jp", "me@example.jp", "", "",
                "subject " + std::to_string(i), "\x82\xB1\x82\xF1 " + std::string(60 + rng() % 100, 'b'),
                CMailTime(2000 + int(rng() % 10), 1 + int(rng() % 12), 1 + int(rng() % 28), int(rng() % 24),
                          int(rng() % 60), int(rng() % 60)),
                0x12, 1, int(rng() % 4 == 0 ? 0 : 1), 0, 0, 1));
        return SaveMailBoxFile(box, dir.FilePath("Bench.zml"));
    }();
    (void)made;
    return dir;
}

void BM_LoadBoxAlone(benchmark::State& state)
{
    const std::string path = Folder().FilePath("Bench.zml");
    for (auto _ : state) {
        // Local to the pass, so freeing the records is part of the time.
        CMailBox box;
        LoadMailBoxFile(box, path);
        benchmark::DoNotOptimize(box.GetCount());
    }
}

void BM_ReloadList(benchmark::State& state)
{
    BenchApp();
    mailstore::AddMailStoreStrings(CStringTable::Current());
    // One control serves all passes, which keeps its creation and set-up out of the time.
    CUserListCtrl list(nullptr);
    list.SetMailDataFolder(Folder().GetPath());
    list.SetFolderName("Bench");
    list.InitControl();
    for (auto _ : state) {
        if (!list.Reload())
            state.SkipWithError("reload failed");
        benchmark::DoNotOptimize(list.GetItemCount());
    }
}

} // namespace

BENCHMARK(BM_LoadBoxAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadList)->Unit(benchmark::kMillisecond);
