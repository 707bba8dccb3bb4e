#include "vxext/InetMailMsg.h"

#include "core/Archive.h"

namespace {

// The six date fields as int16, year first.
void StoreDate(uint8_t* out, const CMailTime& t)
{
    for (int v : {t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(), t.GetMinute(), t.GetSecond()})
        out = CArchive::StoreInt(out, int16_t(v));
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
    int16_t f[6];
    for (size_t i = 0; i < 6; ++i)
        f[i] = int16_t(uint16_t(date[2 * i] | date[2 * i + 1] << 8));
    m_date = CMailTime(f[0], f[1], f[2], f[3], f[4], f[5]);
    ar >> m_strBody;
    const int32_t count = ar.ReadInt32();
    if (count < 0)
        ThrowArchiveException(CArchiveException::badSchema, "negative attachment count");
    ar.CheckCount(uint64_t(count), 2);  // two empty strings at least
    m_attachments.resize(size_t(count));
    for (auto& a : m_attachments)
        ar >> a.name >> a.data;
}

size_t CInetMailMsg::ArchiveSize() const
{
    size_t size = 2 + 12 + 4;  // version, date, attachment count
    for (const std::string* s : {&m_strFrom, &m_strTo, &m_strCc, &m_strBcc, &m_strSubject, &m_strBody})
        size += CArchive::StoredStringSize(*s);
    for (const auto& a : m_attachments)
        size += CArchive::StoredStringSize(a.name) + CArchive::StoredStringSize(a.data);
    return size;
}

uint8_t* CInetMailMsg::StoreArchive(uint8_t* out) const
{
    out = CArchive::StoreInt(out, kArchiveVersion);
    for (const std::string* s : {&m_strFrom, &m_strTo, &m_strCc, &m_strBcc, &m_strSubject})
        out = CArchive::StoreString(out, *s);
    StoreDate(out, m_date);
    out = CArchive::StoreString(out + 12, m_strBody);
    out = CArchive::StoreInt(out, int32_t(m_attachments.size()));
    for (const auto& a : m_attachments)
        out = CArchive::StoreString(CArchive::StoreString(out, a.name), a.data);
    return out;
}
