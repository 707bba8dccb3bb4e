#pragma once
// Byte files an archive reads or writes: one in memory and one on disk.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CFile {
public:
    enum OpenFlags {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile() = default;

    // Reads up to count bytes; returns how many were read (0 at the end).
    virtual size_t Read(void* buf, size_t count) = 0;
    // Writes every byte or throws CFileException.
    virtual void Write(const void* buf, size_t count) = 0;
    virtual uint64_t GetLength() const = 0;
    virtual uint64_t GetPosition() const = 0;
    // Returns the new position; throws CFileException for a position before the start.
    virtual uint64_t Seek(int64_t offset, SeekPosition from) = 0;
    virtual void Flush() {}
    virtual std::string GetFilePath() const { return {}; }

    // The bytes reads are served from when the file holds them all in memory, and its read
    // position in them: an archive takes small values from here instead of calling Read for
    // each. pos is null when reads go elsewhere. A view holds while the file is neither written
    // nor closed (a loading archive takes it when it is made). A subclass that changes Read
    // returns an empty view.
    struct ReadView {
        const uint8_t* data = nullptr;
        uint64_t size = 0;
        uint64_t* pos = nullptr;
    };
    virtual ReadView GetReadView() { return {}; }

    uint64_t GetRemaining() const;
    uint64_t SeekToBegin() { return Seek(0, begin); }
    uint64_t SeekToEnd() { return Seek(0, end); }
};

// Growable buffer in memory.
class CMemFile : public CFile {
public:
    CMemFile() = default;
    explicit CMemFile(std::vector<uint8_t> bytes);
    CMemFile(const void* data, size_t size);

    size_t Read(void* buf, size_t count) override;
    void Write(const void* buf, size_t count) override;
    uint64_t GetLength() const override { return m_data.size(); }
    uint64_t GetPosition() const override { return m_pos; }
    uint64_t Seek(int64_t offset, SeekPosition from) override;
    void SetLength(uint64_t length);
    ReadView GetReadView() override { return {m_data.data(), m_data.size(), &m_pos}; }

    const std::vector<uint8_t>& Data() const { return m_data; }
    std::vector<uint8_t> Detach();

private:
    std::vector<uint8_t> m_data;
    uint64_t m_pos = 0;
};

// A file's bytes read whole (CDiskFile::ReleaseBytes), read-only in memory; the path is only
// for messages.
class CReadOnlyMemFile : public CFile {
public:
    CReadOnlyMemFile(std::unique_ptr<uint8_t[]> bytes, size_t size, std::string path);

    size_t Read(void* buf, size_t count) override;
    // Throws CFileException (EBADF), as writing a file opened for reading does.
    void Write(const void* buf, size_t count) override;
    uint64_t GetLength() const override { return m_size; }
    uint64_t GetPosition() const override { return m_pos; }
    uint64_t Seek(int64_t offset, SeekPosition from) override;
    std::string GetFilePath() const override { return m_path; }
    ReadView GetReadView() override { return {m_bytes.get(), m_size, &m_pos}; }

private:
    std::unique_ptr<uint8_t[]> m_bytes;
    size_t m_size;
    uint64_t m_pos = 0;
    std::string m_path;
};

// File on disk (binary, no text translation). The position is kept here and a read-only file's
// length is taken once at the open, so asking for either (as an archive does before each counted
// field) costs no system call. A read-only file up to kWholeReadLimit bytes is read whole at the
// open with read(2) and served from memory; writes and larger files go through stdio.
class CDiskFile : public CFile {
public:
    static constexpr uint64_t kWholeReadLimit = 64u << 20;
    // stdio buffer of a file opened for writing: one system call per this many bytes.
    static constexpr size_t kWriteBuffer = 256u << 10;

    CDiskFile() = default;
    CDiskFile(const std::string& path, unsigned flags);  // throws CFileException
    ~CDiskFile() override;

    // Returns false (and fills *error when given) instead of throwing.
    bool Open(const std::string& path, unsigned flags, int* osError = nullptr);
    // Takes over an open descriptor (closed with the file); path is only for messages.
    bool OpenDescriptor(int fd, const std::string& path, unsigned flags, int* osError = nullptr);
    void Close();
    // A read-only file read whole at the open hands its bytes over (moved, not copied, read
    // from the start) and closes; null, with the file untouched, when its reads do not come
    // from memory.
    std::unique_ptr<CReadOnlyMemFile> ReleaseBytes();
    bool IsOpen() const { return m_fp != nullptr; }

    size_t Read(void* buf, size_t count) override;
    void Write(const void* buf, size_t count) override;
    uint64_t GetLength() const override;
    uint64_t GetPosition() const override;
    uint64_t Seek(int64_t offset, SeekPosition from) override;
    void Flush() override;
    std::string GetFilePath() const override { return m_path; }
    // The whole file while it is read from memory (after a close: no bytes, so reads fail as
    // on a closed file).
    ReadView GetReadView() override;

    int Descriptor() const;

private:
    bool TakeOpened(const std::string& path, unsigned flags, int* osError);

    std::FILE* m_fp = nullptr;
    std::string m_path;
    uint64_t m_pos = 0;
    uint64_t m_length = 0;  // as found at the open; read-only files only
    bool m_writable = false;
    bool m_inMemory = false;  // m_bytes holds the whole file (m_length bytes)
    std::unique_ptr<uint8_t[]> m_bytes;  // not zero-filled before the read
    std::unique_ptr<char[]> m_writeBuffer;  // outlives m_fp
};

// Whole-file helpers; throw CFileException.
std::vector<uint8_t> ReadWholeFile(const std::string& path);
