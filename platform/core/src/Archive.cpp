/*
 * Moves integers, strings and raw bytes between memory and a CFile, storing integers low byte
 * first whatever the host's byte order. An archive either loads or stores, and Write and
 * ReadFromFile check the mode before they touch the file. Strings carry a length prefix that
 * widens with the string. A length or count is checked against the bytes left before memory is
 * allocated for it, so a damaged one throws instead of causing a huge allocation.
 */
#include "core/Archive.h"

#include <cstring>

namespace {

template <typename T>
void PutLE(CArchive& ar, T v)
{
    uint8_t b[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        b[i] = uint8_t(uint64_t(v) >> (8 * i));
    ar.Write(b, sizeof(T));
}

} // namespace

CArchive::CArchive(CFile* file, Mode mode) : m_file(file), m_mode(mode)
{
    if (mode == load)
        m_view = file->GetReadView();
}

CArchive::~CArchive() = default;

void CArchive::Flush()
{
    if (IsStoring())
        m_file->Flush();
}

uint64_t CArchive::RemainingInFile() const
{
    return m_file->GetRemaining();
}

// Dividing instead of multiplying keeps a huge count from overflowing. With 10 bytes left and
// 4-byte elements, 10 / 4 is 2, so a count of 2 passes and 3 throws. An elemSize of 0 skips the
// check.
void CArchive::CheckCount(uint64_t count, uint64_t elemSize) const
{
    if (elemSize != 0 && count > Remaining() / elemSize)
        ThrowArchiveException(CArchiveException::endOfFile, "count exceeds the remaining bytes");
}

void CArchive::RequireLoading() const
{
    if (!IsLoading())
        ThrowArchiveException(CArchiveException::writeOnly);
}

void CArchive::RequireStoring() const
{
    if (!IsStoring())
        ThrowArchiveException(CArchiveException::readOnly);
}

void CArchive::ReadFromFile(void* buf, size_t count)
{
    RequireLoading();
    if (count == 0)
        return;
    // A short read throws, though buf may already hold part of the data.
    if (m_file->Read(buf, count) != count)
        ThrowArchiveException(CArchiveException::endOfFile, "unexpected end of data");
}

void CArchive::Write(const void* buf, size_t count)
{
    RequireStoring();
    if (count)
        m_file->Write(buf, count);
}

std::vector<uint8_t> CArchive::ReadBytes(size_t count)
{
    CheckCount(count, 1);
    std::vector<uint8_t> bytes(count);
    Read(bytes.data(), count);
    return bytes;
}

std::string CArchive::ReadSignature(size_t length)
{
    CheckCount(length, 1);
    std::string s(length, '\0');
    Read(s.data(), length);
    return s;
}

CArchive& CArchive::operator<<(uint8_t v) { PutLE(*this, v); return *this; }
CArchive& CArchive::operator<<(uint16_t v) { PutLE(*this, v); return *this; }
CArchive& CArchive::operator<<(uint32_t v) { PutLE(*this, v); return *this; }
CArchive& CArchive::operator<<(uint64_t v) { PutLE(*this, v); return *this; }


void CArchive::ThrowStringTooLong()
{
    ThrowArchiveException(CArchiveException::genericException, "string too long");
}

uint8_t* CArchive::StoreLongStringLength(uint8_t* out, size_t n)
{
    // FF and 16 bits, or FF FFFF and 32 bits.
    *out++ = 0xFF;
    // 0xFFFE itself takes the 32-bit form, because ReadLongStringLength treats FF followed by
    // 0xFFFE as the wide-character marker. A length of 300 gives FF 2C 01, and 70000 gives FF FF
    // FF 70 11 01 00.
    const bool wide = n >= 0xFFFE;
    const uint16_t n16 = wide ? 0xFFFF : uint16_t(n);
    *out++ = uint8_t(n16);
    *out++ = uint8_t(n16 >> 8);
    if (wide)
        for (size_t i = 0; i < 4; ++i)
            *out++ = uint8_t(n >> (8 * i));
    return out;
}

CArchive& CArchive::operator<<(std::string_view s)
{
    const size_t size = StoredStringSize(s);
    uint8_t buf[0x100];
    if (size <= sizeof buf) {
        // Prefix and bytes in one write: most strings of a record are this short.
        Write(buf, size_t(StoreString(buf, s) - buf));
        return *this;
    }
    // The prefix takes at most 7 bytes, so buf has room for it.
    Write(buf, size_t(StoreLongStringLength(buf, s.size()) - buf));  // n >= 0xFF here
    Write(s.data(), s.size());
    return *this;
}

uint64_t CArchive::ReadLongStringLength()
{
    uint64_t n = ReadByte();
    if (n == 0xFF) {
        n = ReadUInt16();
        if (n == 0xFFFE)  // wide-character marker: never written by these programs
            ThrowArchiveException(CArchiveException::badSchema, "wide-character string");
        if (n == 0xFFFF)
            n = ReadUInt32();
    }
    CheckCount(n, 1);
    return n;
}

CArchive& CArchive::ReadStringFromFile(std::string& s)
{
    const uint64_t n = ReadLongStringLength();
    if (const uint8_t* p = TakeFromView(size_t(n))) {
        s.assign(reinterpret_cast<const char*>(p), size_t(n));
        return *this;
    }
    // Filled apart from s, so s keeps its old value if Read throws.
    std::string out(n, '\0');
    Read(out.data(), n);
    s = std::move(out);
    return *this;
}
