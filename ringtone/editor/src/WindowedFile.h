#pragma once
// A file on disk read front to back through a fixed window with read(2). A song file is read
// once from its start: a whole image of it would be one more pass over memory (zero-filled,
// filled, then copied out), while the window stays in the processor's cache.

#include "core/File.h"

#include <cstdint>
#include <memory>
#include <string>

class CArchive;

class CWindowedFile : public CFile {
public:
    static constexpr size_t kWindowSize = 256u << 10;

    CWindowedFile() = default;
    ~CWindowedFile() override;

    // Read-only. False with the system's error in *osError (EISDIR for a folder).
    bool Open(const std::string& path, int* osError = nullptr);

    // Throws CFileException when the system refuses a read.
    size_t Read(void* buf, size_t count) override;
    void Write(const void* buf, size_t count) override;  // throws: the file is read-only
    uint64_t GetLength() const override { return m_length; }  // as found at the open
    uint64_t GetPosition() const override { return m_pos; }
    uint64_t Seek(int64_t offset, SeekPosition from) override;
    std::string GetFilePath() const override { return m_path; }

    // The next count bytes (at most kWindowSize) in place, the position moved past them; null
    // when the file ends first (position unchanged). Valid until the next call on the file.
    const uint8_t* Take(size_t count);

private:
    // Keeps the unread bytes and fills the window behind them; false when no byte came.
    bool Refill();

    int m_fd = -1;
    std::string m_path;
    uint64_t m_length = 0;
    uint64_t m_pos = 0;
    std::unique_ptr<uint8_t[]> m_window;
    size_t m_next = 0;  // first unread byte of the window (at m_pos)
    size_t m_end = 0;   // bytes of the window filled
};

// count bytes of ar's file in place when it is a windowed file; null otherwise or when the
// file ends first, with nothing read (the caller then reads through the archive).
const uint8_t* TakeInPlace(CArchive& ar, size_t count);
