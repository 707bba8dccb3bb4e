// Play in the MP3 editor on a 2-hour 64 kbps file (mono, 44.1 kHz; ffmpeg's libmp3lame minute
// repeated): the peak memory of a process that loads the file and mixes the whole span through
// the wave mixer in audio-callback blocks, as Play now does, against one that loads it and
// decodes the span whole (what Play did before) and one that only loads it. Each runs in a
// child process of its own; reported in MiB (peak resident size), with the ratio of what
// playing adds to what the whole decoding adds (x_stream_over_whole), and the mixing's speed
// against real time.
#include "audio/Mp3EditorDlg.h"
#include "audio/Mp3Frames.h"
#include "audio/WaveMixer.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mp3playbench {

// A 2-hour file: a minute encoded by ffmpeg, its frames repeated; empty when ffmpeg fails.
std::string TwoHourFile()
{
    const std::string dir = "/tmp/vx_mp3_play_bench_" + std::to_string(getpid());
    const std::string minute = dir + "-minute.mp3", path = dir + ".mp3";
    const std::string command = "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=60:sample_rate=44100 "
                                "-ac 1 -c:a libmp3lame -b:a 64k -write_xing 0 -id3v2_version 0 " + minute;
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream in(minute, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::remove(minute.c_str());
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 120; ++i)
        out << bytes;
    return path;
}

enum class Mode { load, whole, stream };

// Peak resident size (KiB) of a child that loads path and does mode; seconds of the work after
// the load in *seconds. -1 when the child fails.
long Peak(const std::string& path, Mode mode, double* seconds, double* sound)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        CMp3Frames frames;
        if (!frames.LoadFile(path))
            _exit(1);
        const auto start = std::chrono::steady_clock::now();
        double length = frames.DurationSeconds();
        if (mode == Mode::whole) {
            benchmark::DoNotOptimize(frames.Decode(0, length).data());
        } else if (mode == Mode::stream) {
            CWaveMixer mixer;
            mixer.Play(CMp3EditorDlg::PlayedSound(frames, 0, length));
            std::vector<float> left(512), right(512);
            while (mixer.IsSounding())
                mixer.MixInto(left.data(), right.data(), 512, 44100);
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double result[2] = {took, length};
        if (write(pipeFds[1], result, sizeof result) != sizeof result)
            _exit(1);
        _exit(0);
    }
    close(pipeFds[1]);
    double result[2] = {0, 0};
    const bool got = read(pipeFds[0], result, sizeof result) == sizeof result;
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !got)
        return -1;
    *seconds = result[0];
    *sound = result[1];
    return usage.ru_maxrss;
}

void BM_PlayTwoHours(benchmark::State& state)
{
    const std::string path = TwoHourFile();
    if (path.empty()) {
        state.SkipWithError("ffmpeg could not make the file");
        return;
    }
    double loadTime = 0, wholeTime = 0, streamTime = 0, sound = 0;
    long load = 0, whole = 0, stream = 0;
    for (auto _ : state) {
        load = Peak(path, Mode::load, &loadTime, &sound);
        whole = Peak(path, Mode::whole, &wholeTime, &sound);
        stream = Peak(path, Mode::stream, &streamTime, &sound);
    }
    std::remove(path.c_str());
    if (load < 0 || whole < 0 || stream < 0) {
        state.SkipWithError("a child failed");
        return;
    }
    double avg[3] = {0, 0, 0};
    getloadavg(avg, 3);
    state.counters["sound_min"] = sound / 60;
    state.counters["load_MiB"] = double(load) / 1024;
    state.counters["whole_MiB"] = double(whole) / 1024;
    state.counters["stream_MiB"] = double(stream) / 1024;
    state.counters["x_stream_over_whole"] = double(stream - load) / double(std::max(1L, whole - load));
    state.counters["x_realtime_stream"] = sound / std::max(1e-9, streamTime);
    state.counters["x_realtime_whole"] = sound / std::max(1e-9, wholeTime);
    state.counters["loadavg_1min"] = avg[0];
}
BENCHMARK(BM_PlayTwoHours)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace mp3playbench
