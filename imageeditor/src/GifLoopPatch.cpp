#include "imageeditor/GifLoopPatch.h"

#include <cctype>
#include <cstdio>
#include <memory>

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
    if (!buffer)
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
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "r+b"), std::fclose);
    if (!file)
        return 0;
    // Only the first bytes can be patched: read and write back just those.
    uint8_t head[kPatchWindow];
    const size_t n = std::fread(head, 1, sizeof head, file.get());
    if (std::ferror(file.get()))
        return 0;
    if (!PatchGifLoopCount(head, n, loopCount))
        return 1;
    if (std::fseek(file.get(), 0, SEEK_SET) != 0 || std::fwrite(head, 1, n, file.get()) != n)
        return 0;
    return std::fclose(file.release()) == 0 ? 1 : 0;
}
