#pragma once
// Binary archive over a CFile, in the framework's byte form:
// little-endian integers, strings with a 1/3/7-byte length prefix, raw signatures.
//
// Reading never trusts a length: every count is checked against the bytes that
// remain in the file before anything is allocated, and a short read raises
// CArchiveException(endOfFile).

#include "core/Exceptions.h"
#include "core/File.h"

#include <cstdint>
#include <string>
#include <vector>

class CArchive {
public:
    enum Mode { load = 1, store = 0 };

    CArchive(CFile* file, Mode mode);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    ~CArchive();

    bool IsLoading() const { return m_mode == load; }
    bool IsStoring() const { return m_mode == store; }
    CFile* GetFile() const { return m_file; }
    void Flush();
    void Close() { Flush(); }

    // Bytes left to read in the underlying file.
    uint64_t Remaining() const;
    // Throws endOfFile when count items of elemSize bytes cannot fit in what remains.
    void CheckCount(uint64_t count, uint64_t elemSize) const;

    // Raw bytes. Read throws endOfFile when fewer than count bytes remain.
    void Read(void* buf, size_t count);
    void Write(const void* buf, size_t count);
    std::vector<uint8_t> ReadBytes(size_t count);

    // Signature: raw characters without a prefix.
    void WriteSignature(const std::string& sig) { Write(sig.data(), sig.size()); }
    std::string ReadSignature(size_t length);

    // Integers, little-endian.
    CArchive& operator<<(uint8_t v);
    CArchive& operator<<(int8_t v) { return *this << static_cast<uint8_t>(v); }
    CArchive& operator<<(uint16_t v);
    CArchive& operator<<(int16_t v) { return *this << static_cast<uint16_t>(v); }
    CArchive& operator<<(uint32_t v);
    CArchive& operator<<(int32_t v) { return *this << static_cast<uint32_t>(v); }
    CArchive& operator<<(uint64_t v);
    CArchive& operator<<(int64_t v) { return *this << static_cast<uint64_t>(v); }
    CArchive& operator<<(bool v) = delete;  // say the width you mean

    CArchive& operator>>(uint8_t& v);
    CArchive& operator>>(int8_t& v);
    CArchive& operator>>(uint16_t& v);
    CArchive& operator>>(int16_t& v);
    CArchive& operator>>(uint32_t& v);
    CArchive& operator>>(int32_t& v);
    CArchive& operator>>(uint64_t& v);
    CArchive& operator>>(int64_t& v);

    // Strings: binary-safe bytes with the length prefix
    // (n < 255: one byte; n < 65534: FF + 16-bit; else FF FF FF + 32-bit).
    CArchive& operator<<(const std::string& s);
    CArchive& operator<<(const char* s) { return *this << std::string(s); }
    CArchive& operator>>(std::string& s);

    int32_t ReadInt32() { int32_t v; *this >> v; return v; }
    uint32_t ReadUInt32() { uint32_t v; *this >> v; return v; }
    int16_t ReadInt16() { int16_t v; *this >> v; return v; }
    uint16_t ReadUInt16() { uint16_t v; *this >> v; return v; }
    uint8_t ReadByte() { uint8_t v; *this >> v; return v; }
    std::string ReadString() { std::string s; *this >> s; return s; }

private:
    void RequireLoading() const;
    void RequireStoring() const;

    CFile* m_file;
    Mode m_mode;
};
