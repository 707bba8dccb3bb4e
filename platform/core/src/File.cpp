#include "core/File.h"

#include "core/Exceptions.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

CFileException::Cause CauseFromErrno(int err)
{
    switch (err) {
    case ENOENT: return CFileException::fileNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return CFileException::accessDenied;
    case ENOSPC:
    case EDQUOT: return CFileException::diskFull;
    case ENAMETOOLONG:
    case ENOTDIR:
    case EISDIR: return CFileException::badPath;
    default: return CFileException::genericException;
    }
}

uint64_t NewPosition(uint64_t pos, uint64_t length, int64_t offset, CFile::SeekPosition from,
                     const std::string& name)
{
    int64_t base = from == CFile::begin ? 0 : from == CFile::current ? int64_t(pos) : int64_t(length);
    if ((offset < 0 && -offset > base) || (offset > 0 && base > std::numeric_limits<int64_t>::max() - offset))
        ThrowFileException(CFileException::badPath, EINVAL, name);
    return uint64_t(base + offset);
}

} // namespace

uint64_t CFile::GetRemaining() const
{
    const uint64_t len = GetLength(), pos = GetPosition();
    return pos < len ? len - pos : 0;
}

CMemFile::CMemFile(std::vector<uint8_t> bytes) : m_data(std::move(bytes)) {}

CMemFile::CMemFile(const void* data, size_t size)
    : m_data(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size) {}

size_t CMemFile::Read(void* buf, size_t count)
{
    if (m_pos >= m_data.size())
        return 0;
    const size_t n = std::min(count, m_data.size() - m_pos);
    std::memcpy(buf, m_data.data() + m_pos, n);
    m_pos += n;
    return n;
}

void CMemFile::Write(const void* buf, size_t count)
{
    if (count == 0)
        return;
    if (m_pos + count > m_data.size())
        m_data.resize(m_pos + count);
    std::memcpy(m_data.data() + m_pos, buf, count);
    m_pos += count;
}

uint64_t CMemFile::Seek(int64_t offset, SeekPosition from)
{
    m_pos = NewPosition(m_pos, m_data.size(), offset, from, "<memory>");
    return m_pos;
}

void CMemFile::SetLength(uint64_t length)
{
    m_data.resize(length);
    if (m_pos > length)
        m_pos = length;
}

std::vector<uint8_t> CMemFile::Detach()
{
    m_pos = 0;
    return std::exchange(m_data, {});
}

CDiskFile::CDiskFile(const std::string& path, unsigned flags)
{
    int err = 0;
    if (!Open(path, flags, &err))
        ThrowFileException(CauseFromErrno(err), err, path);
}

CDiskFile::~CDiskFile()
{
    if (m_fp)
        std::fclose(m_fp);
}

bool CDiskFile::Open(const std::string& path, unsigned flags, int* osError)
{
    Close();
    const char* mode = "rb";
    if (flags & modeCreate)
        mode = (flags & modeReadWrite) ? "w+b" : "wb";
    else if (flags & modeReadWrite)
        mode = "r+b";
    else if (flags & modeWrite)
        mode = "r+b";
    m_fp = std::fopen(path.c_str(), mode);
    if (!m_fp) {
        if (osError)
            *osError = errno;
        return false;
    }
    return TakeOpened(path, flags, osError);
}

bool CDiskFile::OpenDescriptor(int fd, const std::string& path, unsigned flags, int* osError)
{
    Close();
    const char* mode = (flags & (modeWrite | modeReadWrite | modeCreate))
                           ? ((flags & modeReadWrite) ? "r+b" : "wb")
                           : "rb";
    m_fp = fdopen(fd, mode);
    if (!m_fp) {
        if (osError)
            *osError = errno;
        ::close(fd);
        return false;
    }
    return TakeOpened(path, flags, osError);
}

bool CDiskFile::TakeOpened(const std::string& path, unsigned flags, int* osError)
{
    // stdio opens a folder for reading; it has no bytes to give.
    struct stat st {};
    const int fd = fileno(m_fp);
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(m_fp);
        m_fp = nullptr;
        if (osError)
            *osError = EISDIR;
        return false;
    }
    m_path = path;
    m_writable = (flags & (modeWrite | modeReadWrite | modeCreate)) != 0;
    m_length = S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
    const off_t pos = ::lseek(fd, 0, SEEK_CUR);
    m_pos = pos < 0 ? 0 : uint64_t(pos);
    m_windowed = false;
    m_bytes.clear();
    m_windowStart = m_after = 0;
    if (m_writable) {
        if (!m_writeBuffer)
            m_writeBuffer = std::make_unique<char[]>(kWriteBuffer);
        std::setvbuf(m_fp, m_writeBuffer.get(), _IOFBF, kWriteBuffer);
    } else if (S_ISREG(st.st_mode)) {
        // Read through the window from here on (stdio's buffer stays unused).
        m_windowed = true;
        m_windowStart = m_pos;
        m_pos = 0;
        m_after = m_length > m_windowStart ? m_length - m_windowStart : 0;
    }
    return true;
}

void CDiskFile::NextWindow()
{
    m_windowStart += m_bytes.size();
    m_pos = 0;
    m_bytes.resize(size_t(std::min<uint64_t>(kReadWindow, m_after)));  // fills only when it grows
    int err = 0;
    m_bytes.resize(ReadOn(m_bytes.data(), m_bytes.size(), err));
    if (err)
        ThrowFileException(CFileException::genericException, err, m_path);
}

size_t CDiskFile::ReadPastWindow(uint8_t* buf, size_t count)
{
    m_windowStart += m_bytes.size();
    m_pos = 0;
    m_bytes.clear();
    int err = 0;
    const size_t got = ReadOn(buf, size_t(std::min<uint64_t>(count, m_after)), err);
    m_windowStart += got;
    if (err)
        ThrowFileException(CFileException::genericException, err, m_path);
    return got;
}

size_t CDiskFile::ReadOn(uint8_t* buf, size_t want, int& err)
{
    const int fd = fileno(m_fp);
    size_t got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd, buf + got, want - got);
        if (n > 0) {
            got += size_t(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            err = errno;
            break;
        }
    }
    if (got < want) {  // the file ended early (it shrank since the open) or failed
        m_length = m_windowStart + got;
        m_after = 0;
    } else {
        m_after -= got;
    }
    return got;
}

void CDiskFile::Close()
{
    if (!m_fp)
        return;
    const bool failed = std::fclose(m_fp) != 0;
    const int err = errno;
    m_fp = nullptr;
    m_pos = m_length = 0;
    m_windowed = false;
    m_bytes = {};
    m_windowStart = m_after = 0;
    if (failed)
        ThrowFileException(CauseFromErrno(err), err, m_path);
}

size_t CDiskFile::Read(void* buf, size_t count)
{
    if (count == 0)
        return 0;
    if (!m_fp)
        ThrowFileException(CFileException::genericException, EBADF, m_path);
    if (m_windowed) {
        auto* out = static_cast<uint8_t*>(buf);
        size_t done = 0;
        while (done < count) {
            if (m_pos < m_bytes.size()) {
                const size_t n = size_t(std::min<uint64_t>(count - done, m_bytes.size() - m_pos));
                std::memcpy(out + done, m_bytes.data() + m_pos, n);
                m_pos += n;
                done += n;
            } else if (m_after > 0 && m_pos == m_bytes.size()) {
                if (count - done >= kReadWindow) {  // large reads go straight to the caller
                    const size_t n = ReadPastWindow(out + done, count - done);
                    done += n;
                    if (n == 0)
                        break;
                    continue;
                }
                NextWindow();
                if (m_bytes.empty())
                    break;
            } else {
                break;
            }
        }
        return done;
    }
    const size_t n = std::fread(buf, 1, count, m_fp);
    m_pos += n;
    if (n < count && std::ferror(m_fp))
        ThrowFileException(CFileException::genericException, errno, m_path);
    return n;
}

void CDiskFile::Write(const void* buf, size_t count)
{
    if (count == 0)
        return;
    if (!m_fp)
        ThrowFileException(CFileException::genericException, EBADF, m_path);
    // Archives write field by field; the stream is this object's alone.
    const size_t n = fwrite_unlocked(buf, 1, count, m_fp);
    m_pos += n;
    if (n != count)
        ThrowFileException(CauseFromErrno(errno), errno, m_path);
}

uint64_t CDiskFile::GetLength() const
{
    if (!m_fp)
        return 0;
    if (!m_writable)
        return m_length;
    // What was written may still sit in stdio's buffer.
    struct stat st {};
    if (std::fflush(m_fp) != 0 || fstat(fileno(m_fp), &st) != 0)
        ThrowFileException(CauseFromErrno(errno), errno, m_path);
    return uint64_t(st.st_size);
}

uint64_t CDiskFile::GetPosition() const
{
    return m_windowed ? m_windowStart + m_pos : m_pos;
}

uint64_t CDiskFile::Seek(int64_t offset, SeekPosition from)
{
    if (!m_fp)
        ThrowFileException(CFileException::genericException, EBADF, m_path);
    const uint64_t target = NewPosition(GetPosition(), from == end ? GetLength() : 0, offset, from, m_path);
    if (target > uint64_t(std::numeric_limits<long>::max()))
        ThrowFileException(CFileException::badPath, EOVERFLOW, m_path);
    if (m_windowed) {
        if (target >= m_windowStart && target - m_windowStart <= m_bytes.size()) {
            m_pos = target - m_windowStart;
            return target;
        }
        if (::lseek(fileno(m_fp), off_t(target), SEEK_SET) < 0)
            ThrowFileException(CauseFromErrno(errno), errno, m_path);
        m_bytes.clear();
        m_windowStart = target;
        m_pos = 0;
        m_after = target < m_length ? m_length - target : 0;
        return target;
    }
    if (std::fseek(m_fp, long(target), SEEK_SET) != 0)
        ThrowFileException(CauseFromErrno(errno), errno, m_path);
    m_pos = target;
    return target;
}

void CDiskFile::Flush()
{
    if (std::fflush(m_fp) != 0)
        ThrowFileException(CauseFromErrno(errno), errno, m_path);
}

CFile::ReadView CDiskFile::GetReadView()
{
    if (!m_windowed)
        return {};
    return {&m_bytes, &m_pos, &m_after};
}

int CDiskFile::Descriptor() const
{
    return m_fp ? fileno(m_fp) : -1;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    // Straight into one buffer: a disk file would first read the file whole into its own.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        ThrowFileException(CauseFromErrno(errno), errno, path);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0)
        ThrowFileException(CauseFromErrno(errno), errno, path);
    if (S_ISDIR(st.st_mode))
        ThrowFileException(CauseFromErrno(EISDIR), EISDIR, path);
    std::vector<uint8_t> bytes(S_ISREG(st.st_mode) ? size_t(st.st_size) : 0);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ThrowFileException(CauseFromErrno(errno), errno, path);
        if (n == 0)
            break;
        done += size_t(n);
    }
    bytes.resize(done);  // the file may have shrunk since fstat
    return bytes;
}
