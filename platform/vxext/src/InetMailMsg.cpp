#include "vxext/InetMailMsg.h"

#include "core/Archive.h"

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
        const int fields[6] = {m_date.GetYear(), m_date.GetMonth(), m_date.GetDay(),
                               m_date.GetHour(), m_date.GetMinute(), m_date.GetSecond()};
        uint8_t date[12];
        for (size_t i = 0; i < 6; ++i) {
            date[2 * i] = uint8_t(fields[i]);
            date[2 * i + 1] = uint8_t(uint16_t(fields[i]) >> 8);
        }
        ar.Write(date, sizeof date);
        ar << m_strBody << int32_t(m_attachments.size());
        for (const auto& a : m_attachments)
            ar << a.name << a.data;
        return;
    }

    if (ar.ReadUInt16() != kArchiveVersion)
        ThrowArchiveException(CArchiveException::badSchema, "mail message version");
    CInetMailMsg m;
    ar >> m.m_strFrom >> m.m_strTo >> m.m_strCc >> m.m_strBcc >> m.m_strSubject;
    uint8_t date[12];
    ar.Read(date, sizeof date);
    int16_t f[6];
    for (size_t i = 0; i < 6; ++i)
        f[i] = int16_t(uint16_t(date[2 * i] | date[2 * i + 1] << 8));
    m.m_date = CMailTime(f[0], f[1], f[2], f[3], f[4], f[5]);
    ar >> m.m_strBody;
    const int32_t count = ar.ReadInt32();
    if (count < 0)
        ThrowArchiveException(CArchiveException::badSchema, "negative attachment count");
    ar.CheckCount(uint64_t(count), 2);  // two empty strings at least
    m.m_attachments.resize(size_t(count));
    for (auto& a : m.m_attachments)
        ar >> a.name >> a.data;
    *this = std::move(m);
}
