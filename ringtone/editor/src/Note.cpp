#include "ringtone/Note.h"

#include "core/Archive.h"

int32_t CNote::TicksOfLength(int32_t length)
{
    // Dotted whole down to thirty-second; a quarter is 48 ticks.
    static constexpr int32_t kTicks[] = {288, 192, 144, 96, 72, 48, 36, 24, 18, 12, 9, 6};
    return IsValidLength(length) ? kTicks[length] : 0;
}

int32_t CNote::GetTicks() const
{
    const int32_t ticks = TicksOfLength(m_nLength);
    return IsTriplet() ? ticks * 2 / 3 : ticks;
}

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

// A note record is five little-endian words; songs hold up to a million of them, so each
// record moves through the archive in one piece.
namespace {

constexpr size_t kRecordSize = 20;

void PutWord(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint32_t GetWord(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

void CNote::Store(CArchive& ar) const
{
    uint8_t record[kRecordSize];
    PutWord(record, kVersion);
    PutWord(record + 4, uint32_t(m_nLength));
    PutWord(record + 8, uint32_t(m_nPitch));
    PutWord(record + 12, uint32_t(m_nAttr));
    PutWord(record + 16, uint32_t(m_nBar));
    ar.Write(record, kRecordSize);
}

void CNote::Load(CArchive& ar)
{
    uint8_t record[kRecordSize];
    ar.Read(record, 4);
    if (GetWord(record) != kVersion)
        ThrowArchiveException(CArchiveException::badSchema, "note record version");
    ar.Read(record + 4, kRecordSize - 4);
    const int32_t length = int32_t(GetWord(record + 4));
    const int32_t pitch = int32_t(GetWord(record + 8));
    const int32_t attr = int32_t(GetWord(record + 12));
    const int32_t bar = int32_t(GetWord(record + 16));
    if (!IsValidLength(length))
        ThrowArchiveException(CArchiveException::badIndex, "note length code");
    if (pitch != kRest && !IsValidPitch(pitch))
        ThrowArchiveException(CArchiveException::badIndex, "note pitch");
    m_nLength = length;
    m_nPitch = pitch;
    m_nAttr = attr;
    m_nBar = bar;
}
