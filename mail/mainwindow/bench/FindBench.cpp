// Find over ten user folders holding 100,000 mails in all, against loading those folders into
// a list one after the other (what showing each folder costs). Reports Find / load.
#include "mailwindow/MailFilterDlgs.h"
#include "mailwindow/MailMainDlg.h"

#include "core/FileUtil.h"
#include "core/Profile.h"
#include "core/StringTable.h"
#include "mailstore/FolderTree.h"
#include "mailstore/MailListCtrl.h"

#include <QtWidgets/QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>

namespace {

// Times two ways of going through the same generated mails: BM_LoadFolders reloads one list
// control folder after folder, BM_Find runs the main dialog's Find command. Both first call
// FindBenchApp and FindBenchFolder, whose function statics build the application and the mail
// files once per process, outside the timed loops. The two benchmarks therefore read identical
// files, whichever runs first.
constexpr int kFolders = 10, kMailsPerFolder = 10000;

QApplication& FindBenchApp()
{
    // QApplication keeps references to argc and argv, so these must live as long as it does.
    static int argc = 1;
    static char name[] = "bench_find";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

const CVxTempFolder& FindBenchFolder()
{
    static CVxTempFolder dir("~VxFindBench");
    static const bool made = [] {
        setenv("XDG_CONFIG_HOME", dir.FilePath("config").c_str(), 1);
        CMailFolderTree tree(dir.FilePath("MailData.ini"));
        tree.Initialize();
        // The constant seed lets one build make the same mails every run; the order in which the
        // constructor arguments below draw numbers is left to the compiler.
        std::mt19937 rng(7);
        for (int f = 0; f < kFolders; ++f) {
            const std::string name = "Folder" + std::to_string(f);
            tree.TreeAddItem(name);
            CMailBox box;
            // About one body in 100 ends in " needle", so roughly 1,000 of the 100,000 mails
            // match; days stop at 28 to be valid in every month.
            for (int i = 0; i < kMailsPerFolder; ++i)
                box.Add(std::make_unique<CMailRecord>(
                    "sender" + std::to_string(i) + "@example.jp", "me@example.jp", "", "", "subject " + std::to_string(i),
                    "\x82\xB1\x82\xF1 " + std::string(60 + rng() % 100, 'b') + (rng() % 100 == 0 ? " needle" : ""),
                    CMailTime(2000 + int(rng() % 10), 1 + int(rng() % 12), 1 + int(rng() % 28), 9, 0, 0), 0x12, 1, 1,
                    0, 0, 1));
            // Stops the process here, since timings over incomplete folders would mean nothing.
            if (!SaveMailBoxFile(box, dir.FilePath(name + ".zml")))
                std::abort();
        }
        return tree.Save();
    }();
    (void)made;
    return dir;
}

void BM_LoadFolders(benchmark::State& state)
{
    FindBenchApp();
    const CVxTempFolder& dir = FindBenchFolder();
    CUserListCtrl list(nullptr);
    list.SetMailDataFolder(dir.GetPath());
    list.InitControl();
    for (auto _ : state) {
        int rows = 0;
        for (int f = 0; f < kFolders; ++f) {
            list.SetFolderName("Folder" + std::to_string(f));
            list.Reload();
            rows += list.GetItemCount();
        }
        benchmark::DoNotOptimize(rows);
    }
}

void BM_Find(benchmark::State& state)
{
    FindBenchApp();
    const CVxTempFolder& dir = FindBenchFolder();
    mailwindow::AddMailMainStrings(CStringTable::Current());
    CMailMainDlg dlg(CProfile::AtPath(dir.FilePath("bench.ini")), dir.GetPath());
    dlg.OnInitDialog();
    // Answers the Find dialog in code, so no iteration waits for a user. The reference cast throws
    // std::bad_cast if the command brings up a different dialog.
    CMailMainDlg::SetDialogRunner([](QDialog& d) {
        auto& find = dynamic_cast<CFindMailDlg&>(d);
        find.m_bWhereBody = true;
        find.m_strWhat = "needle";
        return int(QDialog::Accepted);
    });
    for (auto _ : state) {
        dlg.ExecuteCommand(CMailMainDlg::ID_FIND);
        benchmark::DoNotOptimize(dlg.SearchResults()->GetItemCount());
    }
    state.counters["found"] = dlg.SearchResults()->GetItemCount();
    // The runner is static and would outlive dlg, so it is cleared for whatever runs next.
    CMailMainDlg::SetDialogRunner({});
}

} // namespace

BENCHMARK(BM_LoadFolders)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Find)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
