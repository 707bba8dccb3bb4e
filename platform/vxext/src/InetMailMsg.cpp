/*
 * Lays a mail message out as a flat archive record and reads it back. The order is version, five
 * strings from sender to subject, a 12-byte date, body, a 32-bit attachment count, then name and
 * data of each attachment. Serialize goes through a CArchive, StoreArchive fills a raw buffer
 * sized by ArchiveSize, and ReadUsualForm parses plain bytes of a message without attachments.
 * They share one layout, so a change to the order or width of a field must be made in all of them.
 */
#include "vxext/InetMailMsg.h"

#include "core/Archive.h"

namespace {

// The six date fields as int16, year first.
void StoreDate(uint8_t* out, const CMailTime& t)
{
    for (int v : {t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(), t.GetMinute(), t.GetSecond()})
        out = CArchive::StoreInt(out, int16_t(v));
}

// A string's length prefix and bytes at p, before end, into s (p moves past them); false when
// they are not whole or the length is not a one- or three-byte prefix.
[[gnu::always_inline]] inline bool TakeString(const uint8_t*& p, const uint8_t* end, std::string& s)
{
    size_t n = 0;
    if (!CArchive::TakeStringLength(p, end, n, false))
        return false;
    s.assign(reinterpret_cast<const char*>(p), n);
    p += n;
    return true;
}

[[gnu::always_inline]] inline uint32_t LoadLE32(const uint8_t* p)
{
    // Widening to uint32_t before the shift keeps a top byte of 80 or more out of an int's sign
    // bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The six date fields as int16, year first.
CMailTime LoadDate(const uint8_t* p)
{
    int16_t f[6];
    // Low byte first: E8 07 gives 0x07E8, the year 2024.
    for (size_t i = 0; i < 6; ++i)
        f[i] = int16_t(uint16_t(p[2 * i] | p[2 * i + 1] << 8));
    return CMailTime(f[0], f[1], f[2], f[3], f[4], f[5]);
}

} // namespace

CInetMailMsg::CInetMailMsg(std::string from, std::string to, std::string cc, std::string bcc,
                           std::string subject, std::string body, const CMailTime& date)
    : m_strFrom(std::move(from)), m_strTo(std::move(to)), m_strCc(std::move(cc)),
      m_strBcc(std::move(bcc)), m_strSubject(std::move(subject)), m_date(date),
      m_strBody(std::move(body))
{
}

void CInetMailMsg::AddAttachment(std::string name, std::string data)
{
    m_attachments.push_back({std::move(name), std::move(data)});
}

void CInetMailMsg::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kArchiveVersion << m_strFrom << m_strTo << m_strCc << m_strBcc << m_strSubject;
        // The six int16 date fields in one write.
        uint8_t date[12];
        StoreDate(date, m_date);
        ar.Write(date, sizeof date);
        ar << m_strBody << int32_t(m_attachments.size());
        for (const auto& a : m_attachments)
            ar << a.name << a.data;
        return;
    }

    // Reading goes into a fresh message, so an exception from ReadArchive leaves this one as it
    // was.
    CInetMailMsg m;
    m.ReadArchive(ar);
    *this = std::move(m);
}

void CInetMailMsg::ReadArchive(CArchive& ar)
{
    if (ar.ReadUInt16() != kArchiveVersion)
        ThrowArchiveException(CArchiveException::badSchema, "mail message version");
    ar >> m_strFrom >> m_strTo >> m_strCc >> m_strBcc >> m_strSubject;
    uint8_t date[12];
    ar.Read(date, sizeof date);
    m_date = LoadDate(date);
    ar >> m_strBody;
    const int32_t count = ar.ReadInt32();
    if (count < 0)
        ThrowArchiveException(CArchiveException::badSchema, "negative attachment count");
    ar.CheckCount(uint64_t(count), 2);  // two empty strings at least
    // This allocates for the whole count, so the checks above have to come first.
    m_attachments.resize(size_t(count));
    for (auto& a : m_attachments)
        ar >> a.name >> a.data;
}

// Returns the bytes used, or 0 when the record is cut short, has another version or carries
// attachments. On 0 the fields read so far stay overwritten, so the object's content no longer
// counts.
size_t CInetMailMsg::ReadUsualForm(std::span<const uint8_t> bytes)
{
    const uint8_t* p = bytes.data();
    const uint8_t* const end = p + bytes.size();
    if (end - p < 2 || (p[0] | p[1] << 8) != kArchiveVersion)
        return 0;
    p += 2;
    for (std::string* s : {&m_strFrom, &m_strTo, &m_strCc, &m_strBcc, &m_strSubject})
        if (!TakeString(p, end, *s))
            return 0;
    if (end - p < 12)
        return 0;
    m_date = LoadDate(p);
    p += 12;
    if (!TakeString(p, end, m_strBody) || end - p < 4 || LoadLE32(p) != 0)
        return 0;
    p += 4;
    m_attachments.clear();
    return size_t(p - bytes.data());
}

// Must agree with what StoreArchive writes: six empty strings of one byte each and no attachments
// give 18 + 6 = 24.
size_t CInetMailMsg::ArchiveSize() const
{
    size_t size = 2 + 12 + 4;  // version, date, attachment count
    for (const std::string* s : {&m_strFrom, &m_strTo, &m_strCc, &m_strBcc, &m_strSubject, &m_strBody})
        size += CArchive::StoredStringSize(*s);
    for (const auto& a : m_attachments)
        size += CArchive::StoredStringSize(a.name) + CArchive::StoredStringSize(a.data);
    return size;
}

// Checks no bounds: out must have room for ArchiveSize() bytes. Returns the place after the last
// one written.
uint8_t* CInetMailMsg::StoreArchive(uint8_t* out) const
{
    out = CArchive::StoreInt(out, kArchiveVersion);
    for (const std::string* s : {&m_strFrom, &m_strTo, &m_strCc, &m_strBcc, &m_strSubject})
        out = CArchive::StoreString(out, *s);
    StoreDate(out, m_date);
    // StoreDate advances its own copy of the pointer, hence the step of 12 here.
    out = CArchive::StoreString(out + 12, m_strBody);
    out = CArchive::StoreInt(out, int32_t(m_attachments.size()));
    for (const auto& a : m_attachments)
        out = CArchive::StoreString(CArchive::StoreString(out, a.name), a.data);
    return out;
}
