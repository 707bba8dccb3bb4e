/*
 * Stores and loads lists of tone-numbered entries through an archive, whose direction picks Store
 * or Load. The list writes a version and a count, then lets each entry write its own version and
 * fields, so Load must read in exactly the order Store wrote.
 */
#include "ringtone/WaveEntry.h"

#include "core/Archive.h"

void CWaveEntry::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        Store(ar);
    else
        Load(ar);
}

void CWaveEntry::Store(CArchive& ar) const
{
    ar << kVersion << m_nTone << m_strData << m_strName;
}

void CWaveEntry::Load(CArchive& ar)
{
    if (ar.ReadUInt32() != kVersion)
        ThrowArchiveException(CArchiveException::badSchema, "WAVE entry version");
    ar >> m_nTone >> m_strData >> m_strName;
}

// A linear search: when two entries share a tone the earlier one is found, and -1 means none has
// it.
int CWaveEntryArray::FindTone(uint32_t tone) const
{
    for (size_t i = 0; i < size(); ++i)
        if ((*this)[i].m_nTone == tone)
            return int(i);
    return -1;
}

int64_t CWaveEntryArray::GetByteSize() const
{
    int64_t total = 0;
    for (const CWaveEntry& e : *this)
        total += int64_t(e.m_strData.size() + e.m_strName.size());
    return total;
}

void CWaveEntryArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        Store(ar);
    else
        Load(ar);
}

void CWaveEntryArray::Store(CArchive& ar) const
{
    ar << kVersion << uint32_t(size());
    for (const CWaveEntry& e : *this)
        e.Store(ar);
}

void CWaveEntryArray::Load(CArchive& ar)
{
    if (ar.ReadUInt32() != kVersion)
        ThrowArchiveException(CArchiveException::badSchema, "WAVE list version");
    const uint32_t count = ar.ReadUInt32();
    // An entry takes at least its version, tone and two empty strings.
    ar.CheckCount(count, 10);
    // Entries are read into a local list and swapped in last, so an exception halfway through
    // leaves the current list as it was.
    CWaveEntryArray entries;
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        CWaveEntry e;
        e.Load(ar);
        entries.push_back(std::move(e));
    }
    swap(entries);
}
