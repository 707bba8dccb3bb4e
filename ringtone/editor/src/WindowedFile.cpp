/*
 * Serves reads of a file from one reusable buffer, either copied out by Read or lent in place by
 * Take, both of which call Refill when the unread bytes run short. The window's first byte lies at
 * file offset m_pos - m_next, and the descriptor itself stands m_end bytes after that. Seek and
 * Refill must keep this relation, or later reads would return bytes from the wrong place.
 */
#include "WindowedFile.h"

#include "core/Archive.h"
#include "core/Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CWindowedFile::~CWindowedFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CWindowedFile::Open(const std::string& path, int* osError)
{
    const auto fail = [osError](int err) {
        if (osError)
            *osError = err;
        return false;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        // The error is picked before close, which may overwrite errno. After a failed fstat the
        // zeroed st_mode is no folder, so errno is used.
        const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return fail(err);
    }
    // The old file is closed only once the new one has passed its checks, so a failed Open leaves
    // the previous file and position usable.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    m_path = path;
    m_length = S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
    m_pos = 0;
    m_next = m_end = 0;
    if (!m_window)
        m_window = std::make_unique_for_overwrite<uint8_t[]>(kWindowSize);
    return true;
}

// Needs room behind the unread bytes: with a full window read would be asked for 0 bytes, and its
// 0 would look like the end of the file. Read calls it only when nothing is unread, Take only when
// fewer than kWindowSize bytes are.
bool CWindowedFile::Refill()
{
    if (m_fd < 0)
        ThrowFileException(CFileException::genericException, EBADF, m_path);
    if (m_next > 0) {
        std::memmove(m_window.get(), m_window.get() + m_next, m_end - m_next);
        m_end -= m_next;
        m_next = 0;
    }
    for (;;) {
        const ssize_t n = ::read(m_fd, m_window.get() + m_end, kWindowSize - m_end);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ThrowFileException(CFileException::genericException, errno, m_path);
        m_end += size_t(n);
        return n > 0;
    }
}

size_t CWindowedFile::Read(void* buf, size_t count)
{
    auto* out = static_cast<uint8_t*>(buf);
    size_t done = 0;
    while (done < count) {
        if (m_next == m_end && !Refill())
            break;
        const size_t n = std::min(count - done, m_end - m_next);
        std::memcpy(out + done, m_window.get() + m_next, n);
        m_next += n;
        m_pos += n;
        done += n;
    }
    return done;
}

void CWindowedFile::Write(const void*, size_t)
{
    ThrowFileException(CFileException::accessDenied, EBADF, m_path);
}

uint64_t CWindowedFile::Seek(int64_t offset, SeekPosition from)
{
    if (m_fd < 0)
        ThrowFileException(CFileException::genericException, EBADF, m_path);
    const int64_t base = from == begin ? 0 : from == current ? int64_t(m_pos) : int64_t(m_length);
    if ((offset < 0 && -offset > base) || (offset > 0 && base > std::numeric_limits<int64_t>::max() - offset))
        ThrowFileException(CFileException::badPath, EINVAL, m_path);
    const uint64_t target = uint64_t(base + offset);
    // Inside what the window holds: no system call.
    const uint64_t windowStart = m_pos - m_next;
    // With m_pos = 100 and m_next = 100 the window starts at 0, so a seek to 40 just sets m_next
    // to 40. The window's end counts as inside, because the descriptor already stands there.
    if (target >= windowStart && target <= windowStart + m_end) {
        m_next = size_t(target - windowStart);
        m_pos = target;
        return target;
    }
    if (::lseek(m_fd, off_t(target), SEEK_SET) < 0)
        ThrowFileException(CFileException::badPath, errno, m_path);
    m_next = m_end = 0;
    m_pos = target;
    return target;
}

const uint8_t* CWindowedFile::Take(size_t count)
{
    if (count > kWindowSize)
        return nullptr;
    // A single read may bring fewer bytes than asked, hence the loop. The pointer is taken after
    // it, since Refill moves the unread bytes to the front.
    while (m_end - m_next < count) {
        if (!Refill())
            return nullptr;
    }
    const uint8_t* p = m_window.get() + m_next;
    m_next += count;
    m_pos += count;
    return p;
}

const uint8_t* TakeInPlace(CArchive& ar, size_t count)
{
    auto* file = dynamic_cast<CWindowedFile*>(ar.GetFile());
    return file && ar.IsLoading() ? file->Take(count) : nullptr;
}
