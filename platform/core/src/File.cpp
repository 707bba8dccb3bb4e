/*
 * Gives in-memory buffers and disk files the same read, write and seek behaviour, with system
 * errors turned into CFileException causes. A disk file works in one of two ways: a small regular
 * file opened only for reading is loaded whole and served from memory, and anything else goes
 * through stdio. In both cases m_pos is the position callers see, so every read, write and seek
 * must keep it in step. Positions past the end are allowed; reads there return 0 bytes from
 * memory.
 */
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
    // Moving back past the start throws, and the second test subtracts so that the sum cannot
    // overflow. With pos 10 and length 100, an offset of -20 throws from current but gives 80 from
    // end; +5 from end gives 105.
    int64_t base = from == CFile::begin ? 0 : from == CFile::current ? int64_t(pos) : int64_t(length);
    if ((offset < 0 && -offset > base) || (offset > 0 && base > std::numeric_limits<int64_t>::max() - offset))
        ThrowFileException(CFileException::badPath, EINVAL, name);
    return uint64_t(base + offset);
}

// Reads up to `want` bytes, retrying interrupted and short reads; fewer only at the end of the
// file. Returns false with errno set when a read fails.
bool ReadFully(int fd, uint8_t* dst, size_t want, size_t& done)
{
    done = 0;
    while (done < want) {
        const ssize_t n = ::read(fd, dst + done, want - done);
        // A signal arrived before any byte was read, so the same request is made again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += size_t(n);
    }
    return true;
}

// A read served from bytes held in memory, advancing pos.
size_t ReadFromMemory(const uint8_t* data, uint64_t size, uint64_t& pos, void* buf, size_t count)
{
    if (pos >= size)
        return 0;
    const size_t n = size_t(std::min<uint64_t>(count, size - pos));
    std::memcpy(buf, data + pos, n);
    pos += n;
    return n;
}

} // namespace

void ThrowFileErrno(int osError, const std::string& fileName)
{
    ThrowFileException(CauseFromErrno(osError), osError, fileName);
}

uint64_t CFile::GetRemaining() const
{
    const uint64_t len = GetLength(), pos = GetPosition();
    // A position past the end counts as nothing left; a plain subtraction would wrap to a huge
    // number.
    return pos < len ? len - pos : 0;
}

CMemFile::CMemFile(std::vector<uint8_t> bytes) : m_data(std::move(bytes)) {}

CMemFile::CMemFile(const void* data, size_t size)
    : m_data(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size) {}

size_t CMemFile::Read(void* buf, size_t count)
{
    return ReadFromMemory(m_data.data(), m_data.size(), m_pos, buf, count);
}

void CMemFile::Write(const void* buf, size_t count)
{
    // Returning here also means that an empty write past the end does not fill the gap.
    if (count == 0)
        return;
    const auto* bytes = static_cast<const uint8_t*>(buf);
    if (m_pos > m_data.size())
        m_data.resize(m_pos);  // the gap a seek past the end left reads as zeros
    // Over the bytes already there, then appended: insert copies the new bytes once, growing
    // the capacity geometrically, with no zero-filling first.
    const size_t over = std::min<uint64_t>(count, m_data.size() - m_pos);
    // With 10 bytes held, m_pos 8 and count 5, over is 2: two bytes are replaced, three are
    // appended, and size and position both become 13.
    if (over)
        std::memcpy(m_data.data() + m_pos, bytes, over);
    m_data.insert(m_data.end(), bytes + over, bytes + count);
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
    // The exchange leaves an empty vector behind, so the position has to return to the start with
    // it.
    m_pos = 0;
    return std::exchange(m_data, {});
}

// A null buffer forces the size to 0, so Read never copies from it. m_size tests m_bytes after the
// move, which requires m_bytes to be declared before m_size.
CReadOnlyMemFile::CReadOnlyMemFile(std::unique_ptr<uint8_t[]> bytes, size_t size, std::string path)
    : m_bytes(std::move(bytes)), m_size(m_bytes ? size : 0), m_path(std::move(path)) {}

size_t CReadOnlyMemFile::Read(void* buf, size_t count)
{
    return ReadFromMemory(m_bytes.get(), m_size, m_pos, buf, count);
}

void CReadOnlyMemFile::Write(const void*, size_t count)
{
    if (count != 0)
        ThrowFileException(CFileException::genericException, EBADF, m_path);
}

uint64_t CReadOnlyMemFile::Seek(int64_t offset, SeekPosition from)
{
    m_pos = NewPosition(m_pos, m_size, offset, from, m_path);
    return m_pos;
}

CDiskFile::CDiskFile(const std::string& path, unsigned flags)
{
    int err = 0;
    if (!Open(path, flags, &err))
        ThrowFileException(CauseFromErrno(err), err, path);
}

// A failed final flush is lost here because a destructor must not throw. Call Close first when
// write errors matter.
CDiskFile::~CDiskFile()
{
    if (m_fp)
        std::fclose(m_fp);
}

bool CDiskFile::Open(const std::string& path, unsigned flags, int* osError)
{
    // Closing the previous file can throw if its buffered bytes cannot be written, and then the
    // new path is not opened.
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

// Takes over fd whatever the result: it is closed here if fdopen fails, and by fclose afterwards.
// errno is saved before the close, which could change it.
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
    // Pipes and devices have no useful size, so their length is reported as 0.
    m_length = S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
    // A descriptor handed over may already stand partway into the file. One that cannot seek gives
    // -1, which counts as 0.
    const off_t pos = ::lseek(fd, 0, SEEK_CUR);
    m_pos = pos < 0 ? 0 : uint64_t(pos);
    m_inMemory = false;
    m_bytes.reset();
    if (m_writable) {
        if (!m_writeBuffer)  // stdio fills it before it writes it out: no zero-filling
            m_writeBuffer = std::make_unique_for_overwrite<char[]>(kWriteBuffer);
        // setvbuf has to come before any other operation on the stream. stdio keeps using this
        // buffer until fclose, so it must outlive m_fp; Close leaves it allocated for the next
        // open.
        std::setvbuf(m_fp, m_writeBuffer.get(), _IOFBF, kWriteBuffer);
    }
    // m_bytes is indexed from the start of the file, so a descriptor already moved forward is left
    // to stdio, as are files above the limit.
    if (!m_writable && S_ISREG(st.st_mode) && m_pos == 0 && m_length <= kWholeReadLimit) {
        // Straight from the descriptor: stdio would add a buffer of its own, an fstat and a
        // second read for the tail. stdio is not read from again.
        m_bytes = std::make_unique_for_overwrite<uint8_t[]>(std::max<uint64_t>(m_length, 1));
        size_t n = 0;
        if (!ReadFully(fd, m_bytes.get(), size_t(m_length), n)) {
            const int err = errno;
            std::fclose(m_fp);
            m_fp = nullptr;
            m_bytes.reset();
            if (osError)
                *osError = err;
            return false;
        }
        m_length = n;  // the file may have shrunk since fstat
        m_inMemory = true;
    }
    return true;
}

void CDiskFile::Close()
{
    if (!m_fp)
        return;
    // fclose writes out what is still buffered, so a full disk may show up only here. The fields
    // are reset before the throw, which leaves the object closed and ready to open again.
    const bool failed = std::fclose(m_fp) != 0;
    const int err = errno;
    m_fp = nullptr;
    m_pos = m_length = 0;
    m_inMemory = false;
    m_bytes.reset();
    if (failed)
        ThrowFileException(CauseFromErrno(err), err, m_path);
}

std::unique_ptr<CReadOnlyMemFile> CDiskFile::ReleaseBytes()
{
    if (!m_fp || !m_inMemory)
        return nullptr;
    // The buffer and length are taken before Close, which resets both. A file that is not held in
    // memory gives null and stays open.
    auto bytes = std::make_unique<CReadOnlyMemFile>(std::move(m_bytes), size_t(m_length), m_path);
    Close();
    return bytes;
}

size_t CDiskFile::Read(void* buf, size_t count)
{
    if (count == 0)
        return 0;
    if (!m_fp)
        ThrowFileException(CFileException::genericException, EBADF, m_path);
    if (m_inMemory)
        return ReadFromMemory(m_bytes.get(), m_length, m_pos, buf, count);
    const size_t n = std::fread(buf, 1, count, m_fp);
    m_pos += n;
    // A short fread means either the end of the file or an error, and only the error throws.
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
    return m_pos;
}

uint64_t CDiskFile::Seek(int64_t offset, SeekPosition from)
{
    if (!m_fp)
        ThrowFileException(CFileException::genericException, EBADF, m_path);
    // The length is looked up only for a seek from the end, because on a writable file it costs a
    // flush and an fstat.
    const uint64_t target = NewPosition(m_pos, from == end ? GetLength() : 0, offset, from, m_path);
    if (target > uint64_t(std::numeric_limits<long>::max()))
        ThrowFileException(CFileException::badPath, EOVERFLOW, m_path);
    // For a file in memory only m_pos moves; the stream is not used again until it is closed.
    if (!m_inMemory && std::fseek(m_fp, long(target), SEEK_SET) != 0)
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
    if (!m_inMemory)
        return {};
    // The view points at m_pos itself, so whoever reads through it can advance this file's
    // position. It is valid only until Close or ReleaseBytes gives up the buffer.
    return {m_bytes.get(), m_length, &m_pos};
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
    // Closes the descriptor on every way out, including the throws below and a failed allocation.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0)
        ThrowFileException(CauseFromErrno(errno), errno, path);
    if (S_ISDIR(st.st_mode))
        ThrowFileException(CauseFromErrno(EISDIR), EISDIR, path);
    // Anything but a regular file yields an empty result, and bytes added after the fstat are not
    // read.
    std::vector<uint8_t> bytes(S_ISREG(st.st_mode) ? size_t(st.st_size) : 0);
    size_t done = 0;
    if (!ReadFully(fd, bytes.data(), bytes.size(), done))
        ThrowFileException(CauseFromErrno(errno), errno, path);
    bytes.resize(done);  // the file may have shrunk since fstat
    return bytes;
}
