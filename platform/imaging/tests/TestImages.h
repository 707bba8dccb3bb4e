#pragma once
// Small images and helpers shared by the imaging tests.

#include "imaging/Lead.h"
#include "vxtest/DataDir.h"
#include "vxtest/Command.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace testimg {

// Field writers for files built byte by byte.
using Bytes = std::vector<uint8_t>;
inline void Put16(Bytes& b, unsigned v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
inline void Put32(Bytes& b, uint32_t v) { Put16(b, v & 0xFFFF); Put16(b, v >> 16); }
inline void Put32Be(Bytes& b, uint32_t v) { for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s)); }

// n distinct colours spread over the image in bands of columns.
inline CLeadBitmap Banded(int w, int h, int n)
{
    CLeadBitmap bmp(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int k = (x + y * w) % n;
            bmp.SetPixel(x, y, RGB((k * 37) & 0xFF, (k * 91 + 13) & 0xFF, (255 - k * 53) & 0xFF));
        }
    return bmp;
}

// Smooth colour gradient with many distinct colours.
inline CLeadBitmap Gradient(int w, int h)
{
    CLeadBitmap bmp(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp.SetPixel(x, y, RGB(x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1), (x * y) & 0xFF));
    return bmp;
}

inline std::set<COLORREF> Colours(const CLeadBitmap& bmp)
{
    std::set<COLORREF> s;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            s.insert(bmp.GetPixel(x, y));
    return s;
}

// Folder removed when the object ends.
class TempDir {
public:
    TempDir()
    {
        char tmpl[] = "/tmp/vximgXXXXXX";
        m_path = mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Output of a command without a shell in between is not possible with popen; the
// arguments here are fixed strings and paths made by the tests.
inline std::string Capture(const std::string& command) { return vxtest::CaptureOutput(command); }

// Folder of the test helpers.
inline const char* DataDir()
{
    const char* env = std::getenv("VX_TEST_DATA");
    return env ? env : vxtest::DataDir();
}

inline bool HaveTool(const std::string& check) { return std::system((check + " >/dev/null 2>&1").c_str()) == 0; }

// Independent readers are part of the tests: scripts/setup installs them, and a missing one
// fails the test that needs it instead of skipping its checks.
inline ::testing::AssertionResult HavePillow()
{
    if (HaveTool("/usr/bin/python3 -c 'import PIL'"))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "python3-pil is missing: run scripts/setup";
}
inline ::testing::AssertionResult HavePngcheck()
{
    if (HaveTool("command -v pngcheck"))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pngcheck is missing: run scripts/setup";
}

}  // namespace testimg
