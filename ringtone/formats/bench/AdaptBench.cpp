// Adapting a song at the model's limits (100 tracks of 10,000 notes) to a phone, against the
// plain copy of the same song that adapting starts from.
#include "ringtone/PhoneNoteConverter.h"
#include "ringtone/RingtonePhoneInfo.h"
#include "ringtone/Song.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace adaptbench {

// Quarters, eighths and dotted quarters over four octaves; every tenth note staccato.
const CSong& LimitSong()
{
    static const CSong* song = [] {
        auto* s = new CSong(120);
        for (int t = 0; t < CSong::kMaxTracks; ++t) {
            CTrack* track = s->InsertNewTrack(t, t % 128, 100, {});
            CNoteArray notes;
            for (int i = 0; i < CTrack::kMaxNotes; ++i) {
                static constexpr int32_t kLengths[] = {5, 7, 4};
                notes.push_back(std::make_unique<CNote>(kLengths[i % 3], 36 + (i * 7 + t) % 48,
                                                        i % 10 == 0 ? CNote::attrStaccato : 0));
            }
            track->InsertNotes(notes);
        }
        return s;
    }();
    return *song;
}

// Takes every track and length; no staccato (one rewrite per track), notes 48..84 (the low and
// high ones become rests).
const CRingtonePhoneInfo& Record()
{
    static const CRingtonePhoneInfo* info = [] {
        auto* r = new CRingtonePhoneInfo(CE_DEVICE_CABLE);
        r->CanSet = 1;
        r->MelodyFormat = 3010;
        std::fill(std::begin(r->Durations), std::end(r->Durations), 1);
        r->BottomNote = 48;
        r->TopNote = 84;
        r->NumSubTracks = CSong::kMaxTracks - 1;
        r->TieYN = 1;
        r->StaccatoYN = 0;
        return r;
    }();
    return *info;
}

void BM_Adapt(benchmark::State& state)
{
    const CSong& song = LimitSong();
    for (auto _ : state) {
        CPhoneNoteConverter converter(song, &Record());
        benchmark::DoNotOptimize(converter.Read());
    }
}

void BM_CopySong(benchmark::State& state)
{
    const CSong& song = LimitSong();
    for (auto _ : state) {
        CPhoneNoteConverter converter;
        converter.Convert(song, false);
        benchmark::DoNotOptimize(converter.Read());
    }
}

} // namespace adaptbench

BENCHMARK(adaptbench::BM_CopySong)->Unit(benchmark::kMillisecond);
BENCHMARK(adaptbench::BM_Adapt)->Unit(benchmark::kMillisecond);
