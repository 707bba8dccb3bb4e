// Previewing a horizontal text without wrap: a 10,000-line text against a 10-line one in the
// same 400 x 300 preview (only the visible lines are measured and drawn).
#include "screenview/VxScreenView.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <benchmark/benchmark.h>

#include <string>

namespace {

QApplication& TextBenchApp()
{
    static int argc = 1;
    static char name[] = "bench_text_preview";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

std::string Lines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "Line " + std::to_string(i) + " of the preview text\r\n";
    return text;
}

void PreviewLines(benchmark::State& state)
{
    TextBenchApp();
    const std::string text = Lines(int(state.range(0)));
    QImage img(400, 300, QImage::Format_RGB32);
    VxLogFont lf;
    lf.lfFaceName = "DejaVu Sans";
    lf.lfHeight = 40;
    const vxtextlayout::Box box{0, 0, 400, 300};
    for (auto _ : state) {
        img.fill(Qt::white);
        QPainter p(&img);
        benchmark::DoNotOptimize(CVxScreenView::DrawClippedText(p, box, box, text, lf, 0, false, false));
    }
}

} // namespace

BENCHMARK(PreviewLines)->Arg(10)->Arg(10000);
