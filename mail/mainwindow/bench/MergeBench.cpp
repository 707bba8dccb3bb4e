// Merging 1,000 read mails into folders holding 100,000 (the Inbox and nine user folders, each
// saved by the store's writer), against loading those folders as the window does. The merge
// benchmark reports its time per run over the load time as "x_load".
#include "mailwindow/MailMainDlg.h"

#include "core/FileUtil.h"
#include "core/Profile.h"
#include "core/StringTable.h"
#include "mailstore/FolderTree.h"
#include "mailstore/MailBox.h"
#include "mailstore/MailListCtrl.h"

#include <QtWidgets/QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>

namespace {

constexpr int kMergeFolders = 10;  // the Inbox and nine user folders
constexpr int kMergeMailsPerFolder = 10000;
constexpr int kMergeRead = 1000;
constexpr int kMergeEqualEvery = 10;  // every tenth read mail is one the folders hold

double g_loadSeconds = 0;  // per load of all folders, set by BM_LoadFolders

QApplication& MergeBenchApp()
{
    static int argc = 1;
    static char name[] = "bench_mail_merge";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

std::string MergeFolderName(int f)
{
    return "Folder" + std::to_string(f);
}

// Mail i of folder f, the same for the same f and i.
std::unique_ptr<CMailRecord> MergeMail(int f, int i, int32_t status)
{
    std::mt19937 rng(unsigned(f * kMergeMailsPerFolder + i));
    const std::string id = std::to_string(f) + "-" + std::to_string(i);
    return std::make_unique<CMailRecord>(
        "sender" + id + "@example.jp", "me@example.jp", "", "", "subject " + id,
        "\x82\xB1\x82\xF1 " + std::string(60 + rng() % 100, 'b') + " " + id,
        CMailTime(2000 + int(rng() % 10), 1 + int(rng() % 12), 1 + int(rng() % 28), 9, 0, 0), status,
        CMailRecord::kindPhone, 1, 0, 0, 1);
}

const CVxTempFolder& MergeBenchFolder()
{
    static CVxTempFolder dir("~VxMergeBench");
    static const bool made = [] {
        setenv("XDG_CONFIG_HOME", dir.FilePath("config").c_str(), 1);
        CMailFolderTree tree(dir.FilePath("MailData.ini"));
        tree.Initialize();
        for (int f = 0; f < kMergeFolders; ++f) {
            CMailBox box;
            for (int i = 0; i < kMergeMailsPerFolder; ++i)
                box.Add(MergeMail(f, i, CMailRecord::statusNotRead));
            std::string file = kInboxFileName;
            if (f > 0) {
                tree.TreeAddItem(MergeFolderName(f));
                file = MergeFolderName(f) + ".zml";
            }
            if (!SaveMailBoxFile(box, dir.FilePath(file)))
                std::abort();
        }
        return tree.Save();
    }();
    (void)made;
    return dir;
}

// The read mails of one run: every tenth equals a stored mail (read now), spread over all
// folders; the rest are new to this run.
void MergeReadBox(int run, CMailBox& box)
{
    for (int k = 0; k < kMergeRead; ++k) {
        if (k % kMergeEqualEvery == 0) {
            const int f = (k / kMergeEqualEvery) % kMergeFolders;
            const int i = (k * 97) % kMergeMailsPerFolder;
            box.Add(MergeMail(f, i, CMailRecord::statusRead));
        } else {
            box.Add(MergeMail(100 + run, k, CMailRecord::statusNotRead));
        }
    }
}

void BM_LoadFolders(benchmark::State& state)
{
    MergeBenchApp();
    const CVxTempFolder& dir = MergeBenchFolder();
    CReceivedListCtrl inbox(nullptr);
    inbox.SetMailDataFolder(dir.GetPath());
    inbox.InitControl();
    CUserListCtrl user(nullptr);
    user.SetMailDataFolder(dir.GetPath());
    user.InitControl();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        inbox.Reload();
        int rows = inbox.GetItemCount();
        for (int f = 1; f < kMergeFolders; ++f) {
            user.SetFolderName(MergeFolderName(f));
            user.Reload();
            rows += user.GetItemCount();
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (rows != kMergeFolders * kMergeMailsPerFolder)
            state.SkipWithError("the folders do not hold every mail");
    }
    g_loadSeconds = seconds / double(state.iterations());
}

void BM_Merge(benchmark::State& state)
{
    MergeBenchApp();
    const CVxTempFolder& dir = MergeBenchFolder();
    mailwindow::AddMailMainStrings(CStringTable::Current());
    CMailMainDlg dlg(CProfile::AtPath(dir.FilePath("bench.ini")), dir.GetPath());
    dlg.OnInitDialog();
    double seconds = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CMailBox box;
        MergeReadBox(run++, box);
        const int before = dlg.Inbox()->GetItemCount();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        dlg.MergeBox(box, *dlg.Inbox());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        if (dlg.Inbox()->GetItemCount() - before != kMergeRead - kMergeRead / kMergeEqualEvery)
            state.SkipWithError("the equal mails were not all found");
        state.ResumeTiming();
    }
    if (g_loadSeconds > 0)
        state.counters["x_load"] = seconds / double(state.iterations()) / g_loadSeconds;
}

} // namespace

BENCHMARK(BM_LoadFolders)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Merge)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
