// Small files that declare huge images: the readers refuse a size their data cannot fill
// before allocating it, and a GIF holds what its frames draw plus the screen shown. Peak allocation is measured by counting operator new, which holds
// every frame, canvas and index buffer of the readers. This program has its own
// allocator, so it is built apart from the other imaging tests.
#include "GifBytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string_view>
#include <malloc.h>
#include <new>

namespace {

std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

void* Allocate(size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (!p)
        return nullptr;
    const long long live = g_live += (long long)malloc_usable_size(p);
    long long peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return p;
}

void Release(void* p)
{
    if (!p)
        return;
    g_live -= (long long)malloc_usable_size(p);
    std::free(p);
}

}  // namespace

void* operator new(size_t n)
{
    if (void* p = Allocate(n))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }

namespace {

using testimg::Bytes;
using testimg::Put16;
using testimg::Put32;

// Bitmap file header, 40-byte info header and a 256-entry palette, then the run-length data.
Bytes Rle8(int32_t w, int32_t h, const Bytes& runs)
{
    Bytes b = {'B', 'M'};
    Put32(b, uint32_t(14 + 40 + 1024 + runs.size()));  // file size
    Put32(b, 0);                                        // reserved
    Put32(b, 14 + 40 + 1024);                           // offset of the pixels
    Put32(b, 40);                                       // header size
    Put32(b, uint32_t(w));
    Put32(b, uint32_t(h));
    Put16(b, 1);                                        // planes
    Put16(b, 8);                                        // bits per pixel
    Put32(b, 1);                                        // BI_RLE8
    Put32(b, uint32_t(runs.size()));                    // image size
    for (int i = 0; i < 4; ++i)                         // resolution, colours used, important
        Put32(b, 0);
    for (int i = 0; i < 256; ++i)
        Put32(b, uint32_t(i * 0x010101));
    b.insert(b.end(), runs.begin(), runs.end());
    return b;
}

// Every row of a flat image in encoded runs of at most 255 pixels, an end of line each, and
// the end of the bitmap: what a writer of run-length bitmaps produces.
Bytes FlatRle8(int w, int h)
{
    Bytes runs;
    for (int y = 0; y < h; ++y) {
        for (int left = w; left > 0; left -= 255) {
            runs.push_back(uint8_t(std::min(left, 255)));
            runs.push_back(7);
        }
        runs.push_back(0);
        runs.push_back(0);
    }
    runs.push_back(0);
    runs.push_back(1);
    return runs;
}

// A fuzzer's unit as the harness sees it: the signature, then the unit.
Bytes Unit(const char* target, const char* name, const char* signature)
{
    const std::string path = std::string(vxtest::DataDir()) + "/../fuzz/corpus/" + target + "/" + name;
    std::ifstream in(path, std::ios::binary);
    Bytes b(signature, signature + std::strlen(signature));
    b.insert(b.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return b;
}

Bytes TwoTinyFramesOnHugeScreen()
{
    Bytes b = gifbytes::Screen(8191, 8191, {RGB(255, 255, 255), RGB(0, 0, 0)});
    gifbytes::Image(b, 0, 0, 1, 1, {1});
    gifbytes::Image(b, 1, 1, 1, 1, {1});
    gifbytes::Trailer(b);
    return b;
}

// A screen of size x size, a comment of the given padding, then 1 x 1 frames: padding is
// no image data, so it must not let the frames' screen copies through.
Bytes PaddedTinyFrames(int size, int frames, size_t padding)
{
    Bytes b = gifbytes::Screen(size, size, {RGB(255, 255, 255), RGB(0, 0, 0)});
    gifbytes::Comment(b, padding);
    for (int f = 0; f < frames; ++f)
        gifbytes::Image(b, 0, 0, 1, 1, {1});
    gifbytes::Trailer(b);
    return b;
}

// A screen of size x size and 1 x 1 frames whose LZW data is followed, after its end code, by
// the given padding in further sub-blocks: valid to other readers, but the frames decode one
// pixel each, which pays for no screen copies.
Bytes EndPaddedTinyFrames(int size, int frames, size_t padding)
{
    Bytes b = gifbytes::Screen(size, size, {RGB(255, 255, 255), RGB(0, 0, 0)});
    for (int f = 0; f < frames; ++f)
        gifbytes::Image(b, f % size, 0, 1, 1, {1}, false, {}, padding);
    gifbytes::Trailer(b);
    return b;
}

// A flat animation written by the control's own writer: strong but real compression.
Bytes FlatAnimation(int w, int h, int frames)
{
    CMyLead lead;
    for (int f = 0; f < frames; ++f)
        lead.InsertBitmapListItem(-1, CLeadBitmap(w, h, 24, RGB(10 * f, 20, 30)), 100);
    Bytes out;
    lead.SaveMemory(&out, FILE_GIF, 8, 25);
    return out;
}

// A screen of size x size with 1 x 1 frames that each set one more pixel: valid, and as
// small as frames get.
Bytes TinyFrames(int size, int frames)
{
    Bytes b = gifbytes::Screen(size, size, {RGB(255, 255, 255), RGB(0, 0, 0)});
    for (int f = 0; f < frames; ++f)
        gifbytes::Image(b, f % size, (f / size) % size, 1, 1, {1});
    gifbytes::Trailer(b);
    return b;
}

// One frame of size x size whose data holds one pixel, and `padding` bytes of comment after
// it: a reader sizes its indices by what the bytes left can give (at most 4097 pixels for
// each 12 bits), not by the rectangle it declares.
Bytes OnePixelOfData(int size, size_t padding = 0)
{
    Bytes b = gifbytes::Screen(size, size, {RGB(255, 255, 255), RGB(0, 0, 0)});
    b.insert(b.end(), {0x2C, 0, 0, 0, 0, uint8_t(size), uint8_t(size >> 8), uint8_t(size), uint8_t(size >> 8), 0});
    b.insert(b.end(), {2, 2, 0x4C, 0x01, 0});  // minimum code size 2: clear, index 1, end
    if (padding > 0)
        gifbytes::Comment(b, padding);
    gifbytes::Trailer(b);
    return b;
}

struct BoundCase {
    const char* name;
    std::function<Bytes()> make;
    int width, height;     // size the file declares
    short code;            // result of loading
    long long ceiling;     // peak bytes allocated while loading and showing every frame
    int validFrames = 0;   // frames gifsicle and Pillow read in the file (0: not asked)
};

constexpr long long kMiB = 1 << 20;

// What opening and showing a GIF (forward, then back) may hold: 4 bytes for each pixel the
// frames' own rectangles decode and for the one screen composed, and a mebibyte.
constexpr long long Drawn(long long decoded, long long screen) { return 4 * (decoded + screen) + kMiB; }

const BoundCase kBoundCases[] = {
    // Files whose frames draw next to nothing on large screens open: they hold what they
    // draw and one screen.
    {"gif_two_1x1_frames", TwoTinyFramesOnHugeScreen, 8191, 8191, IMG_SUCCESS, Drawn(2, 8191LL * 8191)},
    {"gif_padded_six_2000", [] { return PaddedTinyFrames(2000, 6, 10000); }, 2000, 2000, IMG_SUCCESS,
     Drawn(6, 2000 * 2000)},
    {"gif_padded_eight_4000", [] { return PaddedTinyFrames(4000, 8, 48000); }, 4000, 4000, IMG_SUCCESS,
     Drawn(8, 4000 * 4000)},
    {"bmp_rle8_end_only", [] { return Rle8(8192, 8192, {0, 1}); }, 8192, 8192, IMG_ERROR_FILE_CORRUPT, kMiB},
    {"bmp_rle8_one_run", [] { return Rle8(8192, 8192, {255, 3, 0, 0, 0, 1}); }, 8192, 8192, IMG_ERROR_FILE_CORRUPT, kMiB},
    {"fuzz_gif_767x27648", [] { return Unit("fuzz_imaging_gif", "slow_screen_767x27648", "GIF89a"); }, 767, 27648,
     IMG_SUCCESS, Drawn(64, 767 * 27648)},
    {"fuzz_gif_8451x3071", [] { return Unit("fuzz_imaging_gif", "slow_screen_8451x3071", "GIF89a"); }, 8451, 3071,
     IMG_SUCCESS, Drawn(64, 8451 * 3071)},
    {"fuzz_bmp_29702x515", [] { return Unit("fuzz_imaging_bmp", "slow_rle8_29702x515", "BM"); }, 29702, 515,
     IMG_ERROR_FILE_CORRUPT, kMiB},
    {"fuzz_bmp_1028x25411", [] { return Unit("fuzz_imaging_bmp", "slow_rle8_1028x25411", "BM"); }, 1028, 25411,
     IMG_ERROR_FILE_CORRUPT, kMiB},
    // Padding after the end codes: about 10 KB, 48 KB and 96 KB files, and one frame.
    {"gif_end_padded_six_2000", [] { return EndPaddedTinyFrames(2000, 6, 1650); }, 2000, 2000, IMG_SUCCESS,
     Drawn(6, 2000 * 2000), 6},
    {"gif_end_padded_eight_4000", [] { return EndPaddedTinyFrames(4000, 8, 5990); }, 4000, 4000, IMG_SUCCESS,
     Drawn(8, 4000 * 4000), 8},
    {"gif_end_padded_two_8000", [] { return EndPaddedTinyFrames(8000, 2, 48000); }, 8000, 8000, IMG_SUCCESS,
     Drawn(2, 8000 * 8000), 2},
    {"gif_end_padded_one_8000", [] { return EndPaddedTinyFrames(8000, 1, 96000); }, 8000, 8000, IMG_SUCCESS,
     Drawn(1, 8000 * 8000), 1},
    {"gif_end_padded_one_2000", [] { return EndPaddedTinyFrames(2000, 1, 10000); }, 2000, 2000, IMG_SUCCESS,
     Drawn(1, 2000 * 2000), 1},
    // One 1 x 1 frame on 4096 x 4096, and many tiny frames on a large screen: each frame
    // costs what it draws, never a screen.
    {"gif_one_1x1_4096", [] { return TinyFrames(4096, 1); }, 4096, 4096, IMG_SUCCESS, Drawn(1, 4096 * 4096), 1},
    {"gif_tiny_frames_4000", [] { return TinyFrames(4000, 3000); }, 4000, 4000, IMG_SUCCESS,
     Drawn(3000, 4000 * 4000) + 3000 * 256},
    // Frames so many that their records outweigh what they draw are refused, within the
    // records' allowance.
    {"gif_too_many_frames", [] { return TinyFrames(16, 120000); }, 16, 16, IMG_ERROR_TOO_LARGE, 24 * kMiB},
    {"gif_frame_8000_one_pixel_of_data", [] { return OnePixelOfData(8000); }, 8000, 8000, IMG_ERROR_FILE_CORRUPT, kMiB},
    // 200 bytes left give at most 200 * 8 / 12 * 4097 pixels, fewer than 1100 x 1100.
    {"gif_frame_1100_one_pixel_then_200_bytes", [] { return OnePixelOfData(1100, 200); }, 1100, 1100,
     IMG_ERROR_FILE_CORRUPT, kMiB},
    {"bmp_rle8_flat", [] { return Rle8(1500, 1000, FlatRle8(1500, 1000)); }, 1500, 1000, IMG_SUCCESS,
     1500 * 1000 * 4 + kMiB},
    {"gif_flat_animation", [] { return FlatAnimation(1500, 1000, 2); }, 1500, 1000, IMG_SUCCESS,
     Drawn(2 * 1500 * 1000, 1500 * 1000)},
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

class MemoryBound : public ::testing::TestWithParam<BoundCase> {};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

TEST_P(MemoryBound, PeakWithinCeiling)
{
    const BoundCase& c = GetParam();
    // giflib grows its frame array one frame at a time; the address sanitizer's realloc copies
    // the whole array each time, so 120,000 frames take many minutes there (0.4 s in a plain build).
    if (kAddressSanitizer && std::string_view(c.name) == "gif_too_many_frames")
        GTEST_SKIP() << "quadratic under the address sanitizer's realloc";
    const Bytes bytes = c.make();
    ASSERT_GT(bytes.size(), 8u);
    CMyLead lead;
    lead.SetEnableMethodErrors(false);

    const long long base = g_live.load();
    g_peak = base;
    const short rc = lead.LoadMemory(bytes.data(), bytes.size(), 0, 1, 0);
    for (int f = 0; f < lead.GetBitmapListCount(); ++f) {  // shown one after the other, as played
        ASSERT_EQ(lead.SetBitmapListIndex(f), 0);
        ASSERT_NE(lead.Bitmap(), nullptr);
    }
    for (int f = lead.GetBitmapListCount() - 2; f >= 0; --f) {  // and back to the first
        ASSERT_EQ(lead.SetBitmapListIndex(f), 0);
        ASSERT_NE(lead.Bitmap(), nullptr);
    }
    const long long peak = g_peak.load() - base;
    std::printf("[ peak     ] %s: %zu bytes declaring %dx%d: rc %d, peak %lld bytes\n", c.name, bytes.size(),
                c.width, c.height, int(rc), peak);
    EXPECT_EQ(rc, c.code) << lead.GetLastErrorText();
    EXPECT_LE(peak, c.ceiling);
    if (rc == IMG_SUCCESS) {
        EXPECT_EQ(lead.GetBitmapWidth(), c.width);
        EXPECT_EQ(lead.GetBitmapHeight(), c.height);
    }
    if (c.validFrames > 0) {
        // Valid files for independent readers: every frame on the whole screen.
        ASSERT_TRUE(testimg::HavePillow());
        ASSERT_TRUE(testimg::HaveTool("command -v gifsicle")) << "gifsicle is missing: run scripts/setup";
        testimg::TempDir dir;
        const std::string path = dir.File("padded.gif");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        const std::string info = testimg::Capture("gifsicle --info " + path + " 2>&1");
        EXPECT_NE(info.find(" " + std::to_string(c.validFrames) + (c.validFrames > 1 ? " images" : " image")),
                  std::string::npos) << info;
        EXPECT_NE(info.find("logical screen " + std::to_string(c.width) + "x" + std::to_string(c.height)),
                  std::string::npos) << info;
        EXPECT_EQ(info.find("warning"), std::string::npos) << info;
        const std::string pil = testimg::Capture(
            "/usr/bin/python3 -c 'import sys;from PIL import Image;i=Image.open(sys.argv[1]);n=i.n_frames;"
            "[(i.seek(k),i.load()) for k in range(n)];print(i.size,n)' " + path + " 2>&1");
        EXPECT_EQ(pil, "(" + std::to_string(c.width) + ", " + std::to_string(c.height) + ") " +
                           std::to_string(c.validFrames) + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Files, MemoryBound, ::testing::ValuesIn(kBoundCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
