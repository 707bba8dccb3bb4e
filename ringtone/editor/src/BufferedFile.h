#pragma once
// 4096-byte buffer between an archive and its file: archives read and write a few bytes at a
// time, and each call into a disk file costs a library call.

#include "core/File.h"

#include <array>

class CBufferedFile : public CFile {
public:
    static constexpr size_t kBufferSize = 4096;

    // Length and position of base are taken once; only this object may move base meanwhile.
    explicit CBufferedFile(CFile& base);
    // Writes what is pending (errors are lost here: call Flush first) and leaves base
    // positioned right after the bytes that were consumed.
    ~CBufferedFile() override;

    size_t Read(void* buf, size_t count) override;
    void Write(const void* buf, size_t count) override;
    uint64_t GetLength() const override;
    uint64_t GetPosition() const override;
    uint64_t Seek(int64_t offset, SeekPosition from) override;
    // Hands pending bytes to base and flushes it; throws as base does.
    void Flush() override;

private:
    void DropReadAhead();

    CFile& m_base;
    uint64_t m_baseLength;
    uint64_t m_basePos;     // position of base, tracked to spare it the calls
    std::array<uint8_t, kBufferSize> m_buffer{};
    size_t m_readPos = 0;   // next unread byte of m_buffer
    size_t m_readEnd = 0;   // bytes of m_buffer filled from base
    size_t m_pending = 0;   // bytes of m_buffer waiting to be written
};
