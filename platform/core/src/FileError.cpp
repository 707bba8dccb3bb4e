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
    const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    ::close(fd);
    return folder ? SystemReason(EISDIR) : std::string();
}

std::string FileErrorTextUtf8(const std::string& utf8Text, const std::string& path, const std::string& reason)
{
    std::string text = utf8Text + "\n\n";
    if (utf8Text.find(path) == std::string::npos)
        text += path + ": ";
    return text + reason;
}

} // namespace vxfs
