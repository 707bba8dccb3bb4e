#include "imageeditor/GifLoopPatch.h"

#include "core/FileUtil.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr size_t kPatchWindow = 1000;  // the text must start with offset + 13 below this
constexpr size_t kCountOffset = 13;    // low byte of the count, from the text's first letter

bool IsLoopTag(const uint8_t* p)
{
    static const char kTag[] = "NETSCAPE2.0";
    for (size_t i = 0; i + 1 < sizeof kTag; ++i)
        if (std::toupper(p[i]) != kTag[i])
            return false;
    return true;
}

}  // namespace

int PatchGifLoopCount(uint8_t* buffer, size_t length, int loopCount)
{
    if (!buffer || loopCount < 0)
        return 1;
    for (size_t at = 0; at + kCountOffset < kPatchWindow && at + kCountOffset < length; ++at) {
        if (IsLoopTag(buffer + at)) {
            buffer[at + kCountOffset] = uint8_t(loopCount & 0xFF);
            return 1;
        }
    }
    return 0;
}

int PatchGifFileLoopCount(const std::string& path, int loopCount)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 0;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return 0;
    if (!PatchGifLoopCount(bytes.data(), bytes.size(), loopCount))
        return 1;
    // Written whole through a temporary file, so a failed write leaves the saved file as it was.
    return vxfs::AtomicWriteBytes(path, bytes) ? 1 : 0;
}
