// Paint time of one screenful of a track at the note limit.
#include "ringtone/ScoreEditor.h"
#include "ringtone/ScoreView.h"
#include "ringtone/Song.h"

#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_scoreview";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

std::unique_ptr<CSong> FullTrack()
{
    auto song = std::make_unique<CSong>(120);
    song->InsertNewTrack(0, 65, 100, {});
    for (int i = 0; i < CTrack::kMaxNotes; ++i) {
        const int pitch = i % 7 == 6 ? -1 : 28 + (i * 5) % 69;
        CNote* n = song->GetAt(0)->GetNote(song->AddNote(0, i % 12, pitch));
        if (i % 9 == 0)
            n->SetTie(true);
    }
    song->GetAt(0)->RenumberBars();
    return song;
}

// cursorAt: 0 shows the start of the track, 1 the middle, 2 the end (the walk to the first
// visible entry is longest there).
void BM_PaintScreenful(benchmark::State& state)
{
    App();
    const auto song = FullTrack();
    CScoreEditor editor(*song);
    CScoreView view(&editor, nullptr, nullptr, nullptr);
    editor.SetView(&view);
    view.resize(1024, 240);
    view.Relayout();
    const int count = editor.GetCurTrackPtr()->GetNoteCount();
    const int cursor = int(state.range(0)) * count / 2;
    editor.SetSelection(cursor, std::max(0, cursor - 40));
    QImage target(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["notes"] = count;
    editor.SetView(nullptr);
}
BENCHMARK(BM_PaintScreenful)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
