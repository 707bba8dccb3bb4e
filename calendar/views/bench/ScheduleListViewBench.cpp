// Filling the item list at 10,000 items: sorted on Start Time against unsorted (the baseline
// of the same run); the ratio is reported as a counter.
#include "calendar/VxScheduleDoc.h"
#include "calendarviews/VxScheduleListView.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

QApplication& BenchApp()
{
    static int argc = 1;
    static char name[] = "bench_schedule_list_view";
    static char* argv[] = {name, nullptr};
    // The view keeps its settings in a profile: a throw-away one.
    static QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toUtf8().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void FillDoc(CVxScheduleDoc& doc, int n)
{
    for (int i = 0; i < n; ++i) {
        auto* item = new CScheduleItem;
        // Dates and times scattered so that sorting has work to do.
        const int k = (i * 7919) % n;
        item->m_nBeginDate = 20240101 + (k % 28);
        item->m_nBeginTime = (k % 24) * 10000 + (k % 60) * 100;
        item->m_nEndDate = item->m_nBeginDate;
        item->m_nEndTime = item->m_nBeginTime;
        item->m_strTitle = "Meeting " + std::to_string(k);
        doc.GetList().Add(item);
    }
}

double FillSeconds(CVxScheduleListView& view, int sortState)
{
    view.SetSortState(sortState);
    const auto t0 = std::chrono::steady_clock::now();
    view.FillList();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_FillSortedOverUnsorted(benchmark::State& state)
{
    BenchApp();
    CVxScheduleDoc doc;
    FillDoc(doc, int(state.range(0)));
    CVxScheduleListView view(&doc, 0);
    view.OnInitialUpdate();
    double sorted = 0, unsorted = 0;
    for (auto _ : state) {
        unsorted += FillSeconds(view, 0);
        sorted += FillSeconds(view, 1);
    }
    state.counters["sorted_over_unsorted"] = unsorted > 0 ? sorted / unsorted : 0;
}
BENCHMARK(BM_FillSortedOverUnsorted)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
