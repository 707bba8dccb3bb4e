// Load, save and colour reduction of a phone-sized and a screen-sized image.
#include "imaging/Lead.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Red grows across and green down, while blue changes from pixel to pixel, which gives far more
// than 256 colours. Nothing is random, so runs can be compared. The division truncates: at width
// 240, x = 120 gives red 127 and the last column 253.
CLeadBitmap Photo(int w, int h)
{
    CLeadBitmap bmp(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp.SetPixel(x, y, RGB((x * 255) / w, (y * 255) / h, ((x ^ y) * 7) & 0xFF));
    return bmp;
}

// The pairs are width and height, read back as range(0) and range(1).
void Sizes(benchmark::internal::Benchmark* b)
{
    b->Args({240, 320})->Args({1024, 768})->Unit(benchmark::kMillisecond);
}

// The picture is built once before the loop, so only the encoding is timed.
void BM_Save(benchmark::State& state, int format, int bits)
{
    CMyLead lead;
    lead.InsertBitmapListItem(-1, Photo(int(state.range(0)), int(state.range(1))));
    std::vector<uint8_t> out;
    for (auto _ : state) {
        lead.SaveMemory(&out, format, bits, 25);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(out.size());
}

void BM_Load(benchmark::State& state, int format, int bits)
{
    CMyLead lead;
    lead.InsertBitmapListItem(-1, Photo(int(state.range(0)), int(state.range(1))));
    std::vector<uint8_t> file;
    // The file to read is made by the library's own writer in the same format, outside the timing.
    lead.SaveMemory(&file, format, bits, 25);
    for (auto _ : state)
        lead.LoadMemory(file, 0, 1, 0);
}

void BM_ColorRes(benchmark::State& state, int bits, int palette, int dither)
{
    const CLeadBitmap src = Photo(int(state.range(0)), int(state.range(1)));
    CMyLead lead;
    for (auto _ : state) {
        state.PauseTiming();
        // ColorRes works on the bitmap held by lead, so each round starts again from the
        // full-colour source; otherwise later rounds would reduce an already reduced picture. The
        // copy is kept out of the timing.
        lead.SetBitmap(&src);
        state.ResumeTiming();
        lead.ColorRes(bits, palette, dither, 0);
    }
}

// Three 320 x 240 frames of 16 colours: a striped background with a block that moves,
// as a small animation for a phone screen.
void SixteenColourAnimation(CMyLead& lead)
{
    for (int f = 0; f < 3; ++f) {
        CLeadBitmap bmp(320, 240);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                // Eight background colours; with the eight tones of the block below that makes 16.
                const int band = (x / 40 + y / 30) % 8;
                bmp.SetPixel(x, y, RGB(band * 30, 100 + band * 10, 200 - band * 20));
            }
        for (int y = 60; y < 140; ++y)
            for (int x = 40 + f * 60; x < 120 + f * 60; ++x) {
                // Subtracting f * 60 moves the pattern along with the block, which covers columns
                // 40 to 119, then 100 to 179, then 160 to 239.
                const int tone = ((x - f * 60) / 10 + y / 10) % 8;
                bmp.SetPixel(x, y, RGB(255, tone * 32, 0));
            }
        lead.InsertBitmapListItem(-1, bmp, 100);
    }
}

// Encodes a list into GIF in memory; with VX_BENCH_GIF_DIR set, also leaves the file there
// (<dir>/<name>.gif) for comparison with other tools.
void BM_GifEncode(benchmark::State& state, void (*make)(CMyLead&), const char* name)
{
    CMyLead lead;
    make(lead);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        lead.SaveMemory(&out, FILE_GIF, 8, 25);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(out.size());
    // Runs after the loop, so writing to disk is not timed; the file holds the result of the last
    // round.
    if (const char* dir = std::getenv("VX_BENCH_GIF_DIR"))
        std::ofstream(std::string(dir) + "/" + name + ".gif", std::ios::binary)
            .write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

// The contrast to the animation: one large picture that must lose colours to fit GIF's 256.
void PhotoList(CMyLead& lead) { lead.InsertBitmapListItem(-1, Photo(1024, 768)); }

}  // namespace

// The two GIF lists have fixed sizes, so these rows do not use Sizes.
BENCHMARK_CAPTURE(BM_GifEncode, anim16, SixteenColourAnimation, "anim16")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GifEncode, photo, PhotoList, "photo")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, bmp24, FILE_BMP, 24)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Save, bmp8, FILE_BMP, 8)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Save, png24, FILE_PNG, 24)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Save, png8, FILE_PNG, 8)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Save, jpeg, FILE_JPEG, 24)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Save, gif8, FILE_GIF, 8)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Save, pcx24, FILE_PCX, 24)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Load, bmp24, FILE_BMP, 24)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Load, png24, FILE_PNG, 24)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Load, jpeg, FILE_JPEG, 24)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Load, gif8, FILE_GIF, 8)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Load, pcx24, FILE_PCX, 24)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_ColorRes, optimised8, 8, CRP_OPTIMIZEDPALETTE, 0)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_ColorRes, optimised8_dither, 8, CRP_OPTIMIZEDPALETTE, 1)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_ColorRes, fixed4_dither, 4, CRP_FIXEDPALETTE, 1)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_ColorRes, direct16_dither, 16, CRP_FIXEDPALETTE, 1)->Apply(Sizes);
