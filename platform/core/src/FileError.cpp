/*
 * Builds the text that tells a user why a file could not be read or is too large. Reasons come
 * from the system's error text or from a size check, and FileErrorTextUtf8 joins one to a message
 * and a path.
 */
#include "core/FileError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vxfs {

std::string SystemReason(int osError)
{
    if (osError == 0)
        return "unknown error";
    char buffer[256] = {};
    // The GNU strerror_r returns the text, which need not be in the buffer.
    return strerror_r(osError, buffer, sizeof buffer);
}

std::string ReadFailureReason(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return SystemReason(errno);
    struct stat st {};
    // A folder opens for reading without an error, so it needs its own test. An empty result means
    // the path opened and is no folder.
    const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    ::close(fd);
    return folder ? SystemReason(EISDIR) : std::string();
}

namespace {

// 1536 -> "1.5 KB", 4294967296 -> "4 GB", 4294967297 -> "4.0 GB": a whole unit without a fraction.
std::string SizeText(uint64_t bytes)
{
    static constexpr const char* kUnits[] = {"bytes", "KB", "MB", "GB", "TB"};
    int unit = 0;
    uint64_t whole = bytes, tenths = 0;
    for (uint64_t scale = 1; unit < 4 && bytes >= scale * 1024; ++unit, scale *= 1024) {
        whole = bytes / (scale * 1024);
        // Tenths are cut off, not rounded: 2047 bytes give whole 1 and 1023 * 10 / 1024 = 9, so
        // "1.9 KB".
        tenths = bytes % (scale * 1024) * 10 / (scale * 1024);
    }
    std::string text = std::to_string(whole);
    if (unit > 0 && (tenths != 0 || bytes % (uint64_t(1) << (10 * unit)) != 0))
        text += "." + std::to_string(tenths);
    return text + " " + kUnits[unit];
}

} // namespace

std::string TooLargeReason(uint64_t size, uint64_t limit, const std::string& what)
{
    return "the file is " + SizeText(size) + " (" + std::to_string(size) + " bytes), larger than the " +
           SizeText(limit) + " " + what + " can be";
}

uint64_t SizeOver(const std::string& path, uint64_t limit)
{
    struct stat st {};
    // 0 means not over the limit, but also a failed stat or something other than a regular file.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) <= limit)
        return 0;
    return uint64_t(st.st_size);
}

std::string FileErrorTextUtf8(const std::string& utf8Text, const std::string& path, const std::string& reason)
{
    std::string text = utf8Text + "\n\n";
    // The path is added only when the message does not already contain it.
    if (utf8Text.find(path) == std::string::npos)
        text += path + ": ";
    return text + reason;
}

} // namespace vxfs
