// Rebuilding the colour field's picture at the option bar's field size (74 x 40 dialog units at
// the default font), which every drag step in the bar does, against one fill of a 24-bit image
// of that size (the baseline of the same run); the ratio is reported as a counter.
#include "common/ColorPickers.h"
#include "ui/DialogUnits.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

QApplication& ColorBenchApp()
{
    static int argc = 1;
    static char name[] = "bench_color_field";
    static char* argv[] = {name, nullptr};
    static QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toUtf8().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

template <class F>
double SecondsPer(F&& f, int n)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
        f(i);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / n;
}

void BM_FieldRebuildVsFill(benchmark::State& state)
{
    ColorBenchApp();
    QWidget parent;
    QWidget placeholder(&parent);
    CDialogUnits::For(&parent).Place(&placeholder, 3, 20, 74, 40);
    CColorFieldWnd field;
    field.CloneWindow(&placeholder);
    const QSize size = field.Area().size();
    QImage img(size, QImage::Format_RGB888);
    double ratio = 0;
    for (auto _ : state) {
        const double rebuild = SecondsPer([&](int i) { field.SetColor(CHslColor(i % 360, 100, 200)); }, 200);
        const double fill = SecondsPer([&](int i) { img.fill(QColor(i & 0xFF, 0, 0)); benchmark::DoNotOptimize(img.bits()); }, 2000);
        ratio = rebuild / fill;
    }
    state.counters["width"] = size.width();
    state.counters["height"] = size.height();
    state.counters["rebuild_over_fill"] = ratio;
}
BENCHMARK(BM_FieldRebuildVsFill)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
