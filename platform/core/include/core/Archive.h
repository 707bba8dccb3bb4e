#pragma once
// Binary archive over a CFile, in the framework's byte form:
// little-endian integers, strings with a 1/3/7-byte length prefix, raw signatures.
//
// Reading never trusts a length: every count is checked against the bytes that
// remain in the file before anything is allocated, and a short read raises
// CArchiveException(endOfFile).
//
// On a file that holds its bytes in memory (CFile::GetReadView) values are taken from there
// and the file's position moves with each one, so the file and the archive never disagree.

#include "core/Exceptions.h"
#include "core/File.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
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
    uint64_t Remaining() const
    {
        if (m_view.pos)
            return *m_view.pos < m_view.size ? m_view.size - *m_view.pos : 0;
        return RemainingInFile();
    }
    // Throws endOfFile when count items of elemSize bytes cannot fit in what remains.
    void CheckCount(uint64_t count, uint64_t elemSize) const;

    // While loading from a file read from memory: the bytes from the read position on (empty
    // otherwise), for a reader that decodes a run of values in place. Skip(n) then moves the
    // position past the n bytes it took (n at most Ahead().size()).
    std::span<const uint8_t> Ahead() const
    {
        if (!m_view.pos || *m_view.pos >= m_view.size)
            return {};
        return std::span(m_view.data + *m_view.pos, size_t(m_view.size - *m_view.pos));
    }
    void Skip(size_t n)
    {
        if (n != 0)
            *m_view.pos += n;
    }

    // Raw bytes. Read throws endOfFile when fewer than count bytes remain.
    void Read(void* buf, size_t count)
    {
        if (const uint8_t* p = TakeFromView(count)) {
            if (count != 0)  // buf may be null then (an empty vector's data)
                std::memcpy(buf, p, count);
            return;
        }
        ReadFromFile(buf, count);
    }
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

    CArchive& operator>>(uint8_t& v) { v = GetLE<uint8_t>(); return *this; }
    CArchive& operator>>(int8_t& v) { v = int8_t(GetLE<uint8_t>()); return *this; }
    CArchive& operator>>(uint16_t& v) { v = GetLE<uint16_t>(); return *this; }
    CArchive& operator>>(int16_t& v) { v = int16_t(GetLE<uint16_t>()); return *this; }
    CArchive& operator>>(uint32_t& v) { v = GetLE<uint32_t>(); return *this; }
    CArchive& operator>>(int32_t& v) { v = int32_t(GetLE<uint32_t>()); return *this; }
    CArchive& operator>>(uint64_t& v) { v = GetLE<uint64_t>(); return *this; }
    CArchive& operator>>(int64_t& v) { v = int64_t(GetLE<uint64_t>()); return *this; }

    // Strings: binary-safe bytes with the length prefix
    // (n < 255: one byte; n < 65534: FF + 16-bit; else FF FF FF + 32-bit).
    CArchive& operator<<(std::string_view s);
    CArchive& operator<<(const std::string& s) { return *this << std::string_view(s); }
    CArchive& operator<<(const char* s) { return *this << std::string_view(s); }
    // The bytes operator<< writes for a string, and those bytes laid out at out (returning
    // their end), for writers that lay out whole records themselves. StoredStringSize raises
    // what operator<< raises for a string too long.
    // Inline: savers call them for every text of every record.
    static size_t StoredStringSize(std::string_view s)
    {
        const uint64_t n = s.size();
        if (n > 0xFFFFFFFEu)
            ThrowStringTooLong();
        return size_t(n) + (n < 0xFF ? 1 : n < 0xFFFE ? 3 : 7);
    }
    static uint8_t* StoreString(uint8_t* out, std::string_view s)
    {
        const size_t n = s.size();
        if (n < 0xFF)
            *out++ = uint8_t(n);
        else
            out = StoreLongStringLength(out, n);
        if (n != 0)
            std::memcpy(out, s.data(), n);
        return out + n;
    }
    // An integer as operator<< writes it, laid out at out; returns the end.
    template <typename T>
    static uint8_t* StoreInt(uint8_t* out, T v)
    {
        static_assert(std::is_integral_v<T>);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out, &v, sizeof v);
        } else {
            for (size_t i = 0; i < sizeof v; ++i)
                out[i] = uint8_t(std::make_unsigned_t<T>(v) >> (8 * i));
        }
        return out + sizeof v;
    }
    // The reading side, for readers that take whole records from memory: the length of the
    // string stored at p (before end), with p moved past its prefix. False when the prefix or
    // the bytes it counts are not whole, for the wide-character marker, and for a 32-bit length
    // unless longLengths.
    [[gnu::always_inline]] static bool TakeStringLength(const uint8_t*& p, const uint8_t* end, size_t& n,
                                                        bool longLengths)
    {
        if (p == end)
            return false;
        n = *p++;
        if (n == 0xFF) {
            if (end - p < 2)
                return false;
            n = size_t(p[0]) | size_t(p[1]) << 8;
            p += 2;
            if (n == 0xFFFE)
                return false;
            if (n == 0xFFFF) {
                if (!longLengths || end - p < 4)
                    return false;
                n = size_t(p[0]) | size_t(p[1]) << 8 | size_t(p[2]) << 16 | size_t(p[3]) << 24;
                p += 4;
            }
        }
        return size_t(end - p) >= n;
    }
    // Replaces s (reusing its storage); s is unchanged when the read throws.
    CArchive& operator>>(std::string& s)
    {
        // A short string whole in memory: its length byte and its bytes.
        if (m_view.pos) {
            const uint64_t pos = *m_view.pos, size = m_view.size;
            const uint8_t* p = m_view.data + pos;
            if (pos < size && p[0] < 0xFF && p[0] < size - pos) {
                const size_t n = p[0];
                s.assign(reinterpret_cast<const char*>(p + 1), n);
                *m_view.pos = pos + 1 + n;
                return *this;
            }
        }
        return ReadStringFromFile(s);
    }

    // The length prefix of a string, checked against the bytes that remain; its bytes follow
    // (Read them). For callers that keep the bytes somewhere of their own.
    uint64_t ReadStringLength()
    {
        if (m_view.pos) {
            const uint64_t pos = *m_view.pos, size = m_view.size;
            const uint8_t* p = m_view.data + pos;
            if (pos < size && p[0] < 0xFF && p[0] < size - pos) {
                *m_view.pos = pos + 1;
                return p[0];
            }
        }
        return ReadLongStringLength();
    }

    int32_t ReadInt32() { int32_t v; *this >> v; return v; }
    uint32_t ReadUInt32() { uint32_t v; *this >> v; return v; }
    int16_t ReadInt16() { int16_t v; *this >> v; return v; }
    uint16_t ReadUInt16() { uint16_t v; *this >> v; return v; }
    uint8_t ReadByte() { uint8_t v; *this >> v; return v; }
    std::string ReadString() { std::string s; *this >> s; return s; }

private:
    void RequireLoading() const;
    void RequireStoring() const;
    uint64_t RemainingInFile() const;
    void ReadFromFile(void* buf, size_t count);
    CArchive& ReadStringFromFile(std::string& s);
    uint64_t ReadLongStringLength();
    [[noreturn]] static void ThrowStringTooLong();
    static uint8_t* StoreLongStringLength(uint8_t* out, size_t n);

    // count bytes at the read position of a file read from memory, moving the position past
    // them; null when the file is not read from memory or holds fewer bytes.
    const uint8_t* TakeFromView(size_t count)
    {
        if (!m_view.pos)
            return nullptr;
        const uint64_t pos = *m_view.pos, size = m_view.size;
        if (pos > size || count > size - pos)
            return nullptr;
        *m_view.pos = pos + count;
        return m_view.data + pos;
    }

    template <typename T>
    T GetLE()
    {
        uint8_t b[sizeof(T)];
        const uint8_t* p = TakeFromView(sizeof(T));
        if (!p) {
            ReadFromFile(b, sizeof(T));
            p = b;
        }
        if constexpr (std::endian::native == std::endian::little) {
            T v;
            std::memcpy(&v, p, sizeof(T));
            return v;
        } else {
            uint64_t v = 0;
            for (size_t i = 0; i < sizeof(T); ++i)
                v |= uint64_t(p[i]) << (8 * i);
            return T(v);
        }
    }

    CFile* m_file;
    Mode m_mode;
    CFile::ReadView m_view;  // empty unless loading from a file read from memory
};
