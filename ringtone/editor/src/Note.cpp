/*
 * Changes a note within its limits and moves it to and from its 20-byte little-endian record.
 * Store and Load wrap the in-memory record functions, so archives and bulk transfers share one
 * format. Decoding answers only yes or no, and a refused record goes on to CheckRecord, which
 * finds the reason and throws.
 */
#include "ringtone/Note.h"

#include "core/Archive.h"

#include <bit>
#include <cstring>

bool CNote::SetLength(int32_t length)
{
    if (!IsValidLength(length))
        return false;
    m_nLength = length;
    return true;
}

bool CNote::SetPitch(int32_t pitch)
{
    if (IsRest() || !IsValidPitch(pitch))
        return false;
    m_nPitch = pitch;
    return true;
}

void CNote::SetMark(int32_t bit, bool on, bool allowedOnRest)
{
    // Done even when nothing is set afterwards: tenuto on a rest with a tie removes the tie.
    // Higher bits survive, so 0x24 with slur becomes 0x28.
    m_nAttr &= ~int32_t(attrMarks);
    if (on && (allowedOnRest || !IsRest()))
        m_nAttr |= bit;
}

void CNote::SetTenuto(bool on) { SetMark(attrTenuto, on, false); }
void CNote::SetStaccato(bool on) { SetMark(attrStaccato, on, false); }
void CNote::SetTie(bool on) { SetMark(attrTie, on, true); }
void CNote::SetSlur(bool on) { SetMark(attrSlur, on, true); }
void CNote::SetTriplet(bool on) { SetMark(attrTriplet, on, true); }

void CNote::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        Store(ar);
    else
        Load(ar);
}

// A note record is five little-endian words; songs hold up to a million of them, so the words
// are moved as one block.
namespace {

// Swapping twice restores the words, so this serves for reading as well.
void ToLittleEndian(uint32_t* words, size_t count)
{
    if constexpr (std::endian::native == std::endian::big)
        for (size_t i = 0; i < count; ++i)
            words[i] = __builtin_bswap32(words[i]);
}

} // namespace

void CNote::StoreRecord(uint8_t* record) const
{
    uint32_t words[5] = {kVersion, uint32_t(m_nLength), uint32_t(m_nPitch), uint32_t(m_nAttr), uint32_t(m_nBar)};
    ToLittleEndian(words, 5);
    std::memcpy(record, words, kRecordSize);
}

void CNote::CheckRecord(const uint8_t* record)
{
    uint32_t words[3];
    std::memcpy(words, record, sizeof words);
    ToLittleEndian(words, 3);
    if (words[0] != kVersion)
        ThrowArchiveException(CArchiveException::badSchema, "note record version");
    if (!IsValidLength(int32_t(words[1])))
        ThrowArchiveException(CArchiveException::badIndex, "note length code");
    // Reached by elimination, so callers must pass only records DecodeRecord refused; a valid one
    // would throw here too.
    ThrowArchiveException(CArchiveException::badIndex, "note pitch");
}

void CNote::LoadRecord(const uint8_t* record)
{
    if (!DecodeRecord(record, *this))
        CheckRecord(record);
}

void CNote::Store(CArchive& ar) const
{
    uint8_t record[kRecordSize];
    StoreRecord(record);
    ar.Write(record, kRecordSize);
}

void CNote::Load(CArchive& ar)
{
    uint8_t record[kRecordSize];
    uint32_t version;
    // The version is read alone so that a record of another version is refused before the rest is
    // consumed, even if fewer than 16 bytes follow.
    ar.Read(record, 4);
    std::memcpy(&version, record, 4);
    ToLittleEndian(&version, 1);
    if (version != kVersion)
        ThrowArchiveException(CArchiveException::badSchema, "note record version");
    ar.Read(record + 4, kRecordSize - 4);
    LoadRecord(record);
}
