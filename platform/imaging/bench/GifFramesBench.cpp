// Frames of GIF files: a step back (Ctrl+D) from the last frames of large animations, Ctrl+D
// through every frame of whole-screen animations against Ctrl+F through them in the same
// run, the save of many tiny frames on a large screen, and opening pictures against Pillow on
// the same files in the same run (Pillow's time is the manual time of the *_pillow rows).
#include "imaging/Lead.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Screen descriptor with a two-entry global table (white, black), then 1 x 1 frames at
// successive pixels, each holding index 1 in LZW codes of 3 bits (clear, 1, end).
Bytes TinyFrames(int size, int frames)
{
    Bytes b = {'G', 'I', 'F', '8', '9', 'a', uint8_t(size), uint8_t(size >> 8), uint8_t(size), uint8_t(size >> 8),
               0x80, 0, 0, 255, 255, 255, 0, 0, 0};
    for (int f = 0; f < frames; ++f) {
        const int x = f % size, y = (f / size) % size;
        const uint8_t image[] = {',', uint8_t(x), uint8_t(x >> 8), uint8_t(y), uint8_t(y >> 8), 1, 0, 1, 0, 0,
                                 2, 2, 0x4C, 0x01, 0};
        b.insert(b.end(), std::begin(image), std::end(image));
    }
    b.push_back(';');
    return b;
}

// A step back from frame `from` to the one before, again and again from the same frame;
// the state before each step (the last frame shown, as after stepping there) is set up
// outside the timing.
void BM_StepBack(benchmark::State& state, int size, int frames)
{
    const Bytes file = TinyFrames(size, frames);
    CMyLead lead;
    lead.LoadMemory(file, 0, 1, 0);
    const int from = frames - 1;
    for (auto _ : state) {
        state.PauseTiming();
        lead.SetBitmapListIndex(from);
        benchmark::DoNotOptimize(lead.Bitmap());
        state.ResumeTiming();
        lead.SetBitmapListIndex(from - 1);
        benchmark::DoNotOptimize(lead.Bitmap());
    }
}

// Steps back through `steps` frames from the last, as holding Ctrl+D does.
void BM_StepBackRun(benchmark::State& state, int size, int frames, int steps)
{
    const Bytes file = TinyFrames(size, frames);
    CMyLead lead;
    lead.LoadMemory(file, 0, 1, 0);
    for (auto _ : state) {
        state.PauseTiming();
        lead.SetBitmapListIndex(frames - 1);
        benchmark::DoNotOptimize(lead.Bitmap());
        state.ResumeTiming();
        for (int i = frames - 2; i >= frames - 1 - steps; --i) {
            lead.SetBitmapListIndex(i);
            benchmark::DoNotOptimize(lead.Bitmap());
        }
    }
    state.counters["s_per_step"] = benchmark::Counter(double(steps), benchmark::Counter::kIsIterationInvariantRate |
                                                                         benchmark::Counter::kInvert);
}

int WriteBytes(GifFileType* gif, const GifByteType* data, int n)
{
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

// Whole-screen frames as an unoptimised writer gives them (every frame the whole screen,
// disposal none): bands of 64 colours with a block moving over them, LZW by giflib.
Bytes WholeFrames(int w, int h, int frames)
{
    Bytes out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, WriteBytes, &err);
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i)
        map->Colors[i] = {GifByteType(i * 37), GifByteType(i * 91 + 40), GifByteType(255 - i)};
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, w, h, 8, 0, map);
    std::vector<GifPixelType> line(static_cast<size_t>(w));
    const int block = std::max(4, std::min(w, h) / 8);
    for (int f = 0; f < frames; ++f) {
        const GifByteType gce[4] = {1 << 2, 4, 0, 0};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
        EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
        const int bx = (f * 13) % (w - block), by = (f * 7) % (h - block);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                line[size_t(x)] = GifPixelType(x >= bx && x < bx + block && y >= by && y < by + block ? 200 + f % 50 : (x / 32) % 64);
            EGifPutLine(gif, line.data(), w);
        }
    }
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
    return out;
}

// Peak resident memory of the process so far, in MiB.
double PeakMiB()
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

double LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    double one = 0;
    in >> one;
    return one;
}

// Ctrl+F from the first frame to the last, then Ctrl+D back to the first, each step timed:
// the mean and worst step each way, the worst step back against the mean step forward, and
// the process's peak memory against the bound of what the frames hold (their indices, the
// shown screen, and a byte per screen pixel and per decoded pixel the composer may keep),
// over the process's own peak before the file is made (code, libraries, heap arenas).
// Run one size a process (--benchmark_filter) for its own peak.
void BM_CtrlDThroughEveryFrame(benchmark::State& state, int w, int h, int frames)
{
    const double idle = PeakMiB();
    const Bytes file = WholeFrames(w, h, frames);
    using Clock = std::chrono::steady_clock;
    double forward = 0, back = 0, worstForward = 0, worstBack = 0;
    for (auto _ : state) {
        CMyLead lead;
        lead.LoadMemory(file, 0, 1, 0);
        benchmark::DoNotOptimize(lead.Bitmap());
        forward = back = worstForward = worstBack = 0;
        for (int i = 1; i < frames; ++i) {
            const auto t0 = Clock::now();
            lead.SetBitmapListIndex(i);
            benchmark::DoNotOptimize(lead.Bitmap());
            const double s = std::chrono::duration<double>(Clock::now() - t0).count();
            forward += s, worstForward = std::max(worstForward, s);
        }
        for (int i = frames - 2; i >= 0; --i) {
            const auto t0 = Clock::now();
            lead.SetBitmapListIndex(i);
            benchmark::DoNotOptimize(lead.Bitmap());
            const double s = std::chrono::duration<double>(Clock::now() - t0).count();
            back += s, worstBack = std::max(worstBack, s);
        }
    }
    const double pixels = double(w) * h, steps = frames - 1;
    state.counters["ctrl_f_mean_s"] = forward / steps;
    state.counters["ctrl_f_worst_s"] = worstForward;
    state.counters["ctrl_d_mean_s"] = back / steps;
    state.counters["ctrl_d_worst_s"] = worstBack;
    state.counters["worst_d_per_mean_f"] = worstBack / (forward / steps);
    state.counters["VmHWM_MiB"] = PeakMiB();
    state.counters["idle_MiB"] = idle;
    state.counters["bound_MiB"] =
        idle + (pixels * frames + pixels * 3 + pixels + pixels * frames + double(file.size())) / 1048576.0;
    state.counters["file_MiB"] = double(file.size()) / 1048576.0;
    state.counters["load_1min"] = LoadAverage();
}

void BM_SaveTiny(benchmark::State& state, int size, int frames)
{
    const Bytes file = TinyFrames(size, frames);
    CMyLead lead;
    lead.LoadMemory(file, 0, 1, 0);
    Bytes out;
    for (auto _ : state) {
        lead.SaveMemory(&out, FILE_GIF, 1, 0);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(out.size());
}

// Pictures Pillow writes, in a folder of their own for the run.
const std::string& Pictures()
{
    static const std::string dir = [] {
        char name[] = "/tmp/vxgifbenchXXXXXX";
        std::string d = mkdtemp(name);
        const std::string script =
            "import sys\n"
            "from PIL import Image\n"
            "d = sys.argv[1]\n"
            "w, h = 1024, 768\n"
            "im = Image.new('RGB', (w, h))\n"
            "im.putdata([(x * 255 // w, y * 255 // h, ((x ^ y) * 7) & 255) for y in range(h) for x in range(w)])\n"
            "im.quantize(16).save(d + '/photo16.gif')\n"
            "s = Image.new('RGB', (320, 240))\n"
            "s.putdata([(x * 255 // 320, y * 255 // 240, 128) for y in range(240) for x in range(320)])\n"
            "s.quantize(256).save(d + '/smooth.gif')\n";
        std::ofstream(d + "/make.py") << script;
        if (std::system(("/usr/bin/python3 " + d + "/make.py " + d).c_str()) != 0)
            std::fprintf(stderr, "Pillow could not write the pictures\n");
        return d;
    }();
    return dir;
}

Bytes Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opened and shown: the first frame composed.
void BM_Open(benchmark::State& state, const char* name)
{
    const Bytes file = Read(Pictures() + "/" + name);
    CMyLead lead;
    for (auto _ : state) {
        lead.LoadMemory(file, 0, 1, 0);
        benchmark::DoNotOptimize(lead.Bitmap());
    }
    state.counters["bytes"] = double(file.size());
}

// Pillow's open and load of the same file, timed by Python over 200 opens.
void BM_OpenPillow(benchmark::State& state, const char* name)
{
    const std::string path = Pictures() + "/" + name, out = Pictures() + "/time";
    const std::string cmd = "/usr/bin/python3 -c \"import timeit,sys; from PIL import Image; "
                            "t = min(timeit.repeat(lambda: Image.open(sys.argv[1]).load(), number=200, repeat=3)) / 200; "
                            "open(sys.argv[2], 'w').write(repr(t))\" " + path + " " + out;
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("Pillow is missing");
            break;
        }
        std::ifstream in(out);
        double seconds = 0;
        in >> seconds;
        state.SetIterationTime(seconds);
    }
}

}  // namespace

BENCHMARK_CAPTURE(BM_StepBack, tiny_101_on_8000, 8000, 101)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_StepBack, tiny_3000_on_4000, 4000, 3000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_StepBackRun, tiny_101_on_8000_x20, 8000, 101, 20)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_StepBackRun, tiny_3000_on_4000_x200, 4000, 3000, 200)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_CtrlDThroughEveryFrame, whole_640x480x300, 640, 480, 300)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_CtrlDThroughEveryFrame, whole_1500x1500x200, 1500, 1500, 200)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_CtrlDThroughEveryFrame, whole_4000x4000x100, 4000, 4000, 100)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_SaveTiny, tiny_300_on_4000, 4000, 300)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_SaveTiny, tiny_3000_on_4000, 4000, 3000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Open, photo16, "photo16.gif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenPillow, photo16_pillow, "photo16.gif")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_Open, smooth, "smooth.gif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenPillow, smooth_pillow, "smooth.gif")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
