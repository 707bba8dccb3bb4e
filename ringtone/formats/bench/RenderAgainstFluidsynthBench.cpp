// The dense song of the playback benchmark (15 melodic tracks and one percussion track, 64
// sixteenths each, tempo 200) rendered offline by our player and renderer, against the
// fluidsynth program rendering our format-0 file of it with the same SoundFont, rate and gain.
// Both timings include loading the SoundFont; each iteration runs both, one after the other.
// fluidsynth goes on until its voices have died away, so ours renders as many seconds.
#include "../../playback/tests/PlayerFixture.h"

#include "audio/OfflineRenderer.h"
#include "audio/SynthEngine.h"
#include "core/FileUtil.h"
#include "ringtone/MidiBuilder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace renderbench {

using namespace playtest;

constexpr int kRenderRate = 44100;
constexpr const char* kRenderGain = "0.5";  // as COfflineRenderer sets it
constexpr int64_t kSongMs = 64 * 12 * 1250 / 200;

void FillDenseSong(CSong& song)
{
    for (int t = 0; t < 16; ++t) {
        std::vector<CNote> notes;
        for (int i = 0; i < 64; ++i)
            notes.emplace_back(9, 48 + (t * 3 + i * 5) % 40, 0);  // sixteenths
        AddTrack(song, notes, t == 15 ? CTrack::kPercussion : t * 8);
    }
}

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void RenderOurs(FakeEditor& editor, int64_t renderMs)
{
    COfflineRenderer renderer(kRenderRate);
    CManualTimerService timers;
    ServicesScope scope(&renderer, &timers);
    CMelodyPlayer player(&editor, false);
    for (int64_t t = 0; t <= renderMs; t += 2) {
        timers.AdvanceTo(t);
        renderer.RenderUntil(t);
    }
    benchmark::DoNotOptimize(renderer.Left().data());
}

// Runs fluidsynth without a shell, its output to /dev/null; false when it did not end with 0.
bool RenderWithFluidsynth(const std::string& midi, const std::string& wav)
{
    const std::string soundFont = CSynthEngine::SoundFontPath();
    const std::string rate = std::to_string(kRenderRate);
    std::vector<std::string> args{"fluidsynth", "-ni", "-q", "-g", kRenderGain, "-r", rate, "-F", wav, soundFont, midi};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "fluidsynth", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_DenseSongOursAgainstFluidsynth(benchmark::State& state)
{
    FakeEditor editor(200);
    FillDenseSong(editor.song);
    CVxTempFolder folder;
    const std::string midi = folder.FilePath("dense.mid");
    const std::string wav = folder.FilePath("dense.wav");
    CSmfFormat0Writer writer(&editor.song);
    if (!writer.SaveFile(midi)) {
        state.SkipWithError("cannot write the MIDI file");
        return;
    }
    // Seconds of sound fluidsynth writes: 16-bit stereo WAVE after a 44-byte header.
    if (!RenderWithFluidsynth(midi, wav)) {
        state.SkipWithError("fluidsynth failed (is the fluidsynth package installed?)");
        return;
    }
    std::error_code ec;
    const auto wavBytes = std::filesystem::file_size(wav, ec);
    const int64_t renderMs = ec || wavBytes < 44 ? kSongMs : int64_t((wavBytes - 44) / 4 * 1000 / kRenderRate);

    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        RenderOurs(editor, renderMs);
        const double oursNow = Seconds(start);
        start = std::chrono::steady_clock::now();
        if (!RenderWithFluidsynth(midi, wav)) {
            state.SkipWithError("fluidsynth failed (is the fluidsynth package installed?)");
            return;
        }
        theirs += Seconds(start);
        ours += oursNow;
        state.SetIterationTime(oursNow);
    }
    const double n = double(state.iterations());
    state.counters["fluidsynth_ms"] = theirs / n * 1000.0;
    state.counters["ours_ms"] = ours / n * 1000.0;
    state.counters["ours_to_fluidsynth"] = ours / theirs;
    state.counters["song_s"] = double(kSongMs) / 1000.0;
    state.counters["rendered_s"] = double(renderMs) / 1000.0;
}
BENCHMARK(BM_DenseSongOursAgainstFluidsynth)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace renderbench
