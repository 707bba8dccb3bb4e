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

void CNote::Store(CArchive& ar) const
{
    ar << kVersion << m_nLength << m_nPitch << m_nAttr << m_nBar;
}

void CNote::Load(CArchive& ar)
{
    if (ar.ReadUInt32() != kVersion)
        ThrowArchiveException(CArchiveException::badSchema, "note record version");
    int32_t length, pitch, attr, bar;
    ar >> length >> pitch >> attr >> bar;
    if (!IsValidLength(length))
        ThrowArchiveException(CArchiveException::badIndex, "note length code");
    if (pitch != kRest && !IsValidPitch(pitch))
        ThrowArchiveException(CArchiveException::badIndex, "note pitch");
    m_nLength = length;
    m_nPitch = pitch;
    m_nAttr = attr;
    m_nBar = bar;
}
