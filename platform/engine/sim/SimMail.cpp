// Mail on the simulated phone: an in-box and an out-box per model; a model's shipped sample
// boxes stand in until the first write or erase (engine/SimSample.h).
//
//   [Mail]
//   MaxRecords=3      ; a box holds at most this many mails; a write stores what fits,
//                     ; flags those records and fails with CE_ERR_IO
//
// Every write records its put mode and message-centre number (LoadSimMailPut).
#include "SimPhone.h"

#include "engine/CommEngineMail.h"
#include "engine/SimMailBox.h"

#include "core/Exceptions.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kMaxRecords = 100000;
constexpr size_t kMaxText = 1 << 20;

// Engine records over a list of mails; valid while the list and this object live.
class RecordSet {
public:
    explicit RecordSet(const std::vector<SimMail>& mails) : m_attach(mails.size())
    {
        m_records.resize(mails.size());
        for (size_t i = 0; i < mails.size(); ++i) {
            const SimMail& m = mails[i];
            MailPhoneRecord& r = m_records[i];
            r = MailPhoneRecord{};
            r.nStatus = m.status;
            r.pszFrom = m.from.c_str();
            r.pszTo = m.to.c_str();
            r.pszCc = m.cc.c_str();
            r.pszBcc = m.bcc.c_str();
            r.pszSubject = m.subject.c_str();
            r.pszDate = m.date.c_str();
            r.pszBody = m.body.c_str();
            for (const SimMailAttachment& a : m.attachments) {
                MailPhoneAttachment pa{};
                pa.pszName = a.name.c_str();
                pa.nSize = int32_t(a.data.size());
                pa.pData = a.apart ? nullptr : reinterpret_cast<const uint8_t*>(a.data.data());
                m_attach[i].push_back(pa);
            }
            r.nAttachCount = int32_t(m_attach[i].size());
            r.pAttach = m_attach[i].empty() ? nullptr : m_attach[i].data();
        }
    }
    void Deliver(CE_MlRecordProc proc, CE_MlProgressProc progress, void* user) const
    {
        for (size_t i = 0; i < m_records.size(); ++i) {
            proc(&m_records[i], user);
            if (progress)
                progress(int32_t(i + 1), int32_t(m_records.size()), user);
        }
    }

private:
    std::vector<MailPhoneRecord> m_records;
    std::vector<std::vector<MailPhoneAttachment>> m_attach;
};

std::string Text(const char* p)
{
    return p ? std::string(p, strnlen(p, kMaxText)) : std::string();
}

// A mail from a record the program handed over; false when the record is malformed.
bool FromRecord(const MailPhoneRecord& r, SimMail& m)
{
    m.status = r.nStatus;
    m.from = Text(r.pszFrom);
    m.to = Text(r.pszTo);
    m.cc = Text(r.pszCc);
    m.bcc = Text(r.pszBcc);
    m.subject = Text(r.pszSubject);
    m.date = Text(r.pszDate);
    m.body = Text(r.pszBody);
    m.deliveryReport = r.nDeliveryReport;
    m.newsflash = r.nNewsflash;
    if (r.nAttachCount < 0 || r.nAttachCount > 1000 || (r.nAttachCount > 0 && !r.pAttach))
        return false;
    for (int32_t i = 0; i < r.nAttachCount; ++i) {
        const MailPhoneAttachment& a = r.pAttach[i];
        if (a.nSize < 0)
            return false;
        SimMailAttachment sa;
        sa.name = Text(a.pszName);
        sa.apart = !a.pData;
        if (a.pData)
            sa.data.assign(reinterpret_cast<const char*>(a.pData), size_t(a.nSize));
        m.attachments.push_back(std::move(sa));
    }
    return true;
}

int32_t GetBox(const char* entry, bool inbox, CE_HANDLE h, CE_MlRecordProc proc, CE_MlProgressProc progress,
               void* user)
{
    SIM_ENTER(h, entry);
    if (!e->open)
        return e->Fail(CE_ERR_NOT_OPEN);
    if (!proc)
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    std::vector<SimMail> mails;
    if (!LoadSimMailBox(SimMailBoxReadPath(e->key, inbox), mails))
        return e->Fail(CE_ERR_IO);
    RecordSet(mails).Deliver(proc, progress, user);
    return 1;
}

int32_t SetBox(const char* entry, bool inbox, CE_HANDLE h, uint8_t putMode, int32_t count, MailPhoneRecord* records,
               const char* centerNumber)
{
    SIM_ENTER(h, entry);
    if (!e->open)
        return e->Fail(CE_ERR_NOT_OPEN);
    if (count < 0 || count > kMaxRecords || (count > 0 && !records))
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    // A text message needs the centre that sends it.
    if (putMode > 1 || (putMode == 1 && (!centerNumber || !*centerNumber)))
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    SimMailPut put;
    put.mode = putMode;
    put.hasCenter = centerNumber != nullptr;
    put.center = Text(centerNumber);
    if (!SaveSimMailPut(e->key, inbox, put))
        return e->Fail(CE_ERR_IO);
    // A shipped sample box keeps its mails: the first write copies them into the model's own.
    std::vector<SimMail> mails;
    if (!LoadSimMailBox(SimMailBoxReadPath(e->key, inbox), mails))
        return e->Fail(CE_ERR_IO);
    const int limit = e->ini.GetInt("Mail", "MaxRecords", kMaxRecords);
    std::vector<int32_t> stored;
    for (int32_t i = 0; i < count; ++i) {
        if (int(mails.size()) >= limit)
            break;
        SimMail m;
        if (!FromRecord(records[i], m))
            return e->Fail(CE_ERR_BAD_ARGUMENT);
        mails.push_back(std::move(m));
        stored.push_back(i);
    }
    if (!SaveSimMailBox(SimMailBoxPath(e->key, inbox), mails))
        return e->Fail(CE_ERR_IO);
    for (int32_t i : stored)
        records[i].nWritten = 1;
    return int32_t(stored.size()) == count ? 1 : e->Fail(CE_ERR_IO);
}

} // namespace

SIM_EXPORT int32_t CE_MlGetOutBox(CE_HANDLE h, CE_MlRecordProc proc, CE_MlProgressProc progress, void* user)
{
    return GetBox("CE_MlGetOutBox", false, h, proc, progress, user);
}

SIM_EXPORT int32_t CE_MlGetInBox(CE_HANDLE h, CE_MlRecordProc proc, CE_MlProgressProc progress, void* user)
{
    return GetBox("CE_MlGetInBox", true, h, proc, progress, user);
}

SIM_EXPORT int32_t CE_MlSetOutBox(CE_HANDLE h, uint8_t putMode, int32_t count, MailPhoneRecord* records,
                                  const char* centerNumber, int32_t)
{
    return SetBox("CE_MlSetOutBox", false, h, putMode, count, records, centerNumber);
}

SIM_EXPORT int32_t CE_MlSetInBox(CE_HANDLE h, uint8_t putMode, int32_t count, MailPhoneRecord* records,
                                 const char* centerNumber, int32_t)
{
    return SetBox("CE_MlSetInBox", true, h, putMode, count, records, centerNumber);
}

SIM_EXPORT int32_t CE_MlEraseInBox(CE_HANDLE h)
{
    SIM_ENTER(h, "CE_MlEraseInBox");
    if (!e->open)
        return e->Fail(CE_ERR_NOT_OPEN);
    return SaveSimMailBox(SimMailBoxPath(e->key, true), {}) ? 1 : e->Fail(CE_ERR_IO);
}

// Phone-format data is one piece per box, named like the phone's own box files: "InBox.dat"
// when every mail files to the in-box (status 0, not read or read), "OutBox.dat" when every
// mail files to the out-box, "Mail.dat" for a mixed or empty list.
SIM_EXPORT int32_t CE_MlConvertFromPhoneFormat(CE_HANDLE h, int32_t, const CE_PhoneFormatData* data,
                                               CE_MlRecordProc proc, void* user)
{
    SIM_ENTER(h, "CE_MlConvertFromPhoneFormat");
    if (!data || !proc || data->nCount < 0 || (data->nCount > 0 && !data->pData))
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    std::vector<SimMail> mails;
    try {
        mails = ParseSimMailBox(data->pData, size_t(data->nCount));
    } catch (const CArchiveException&) {
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    }
    RecordSet(mails).Deliver(proc, nullptr, user);
    return 1;
}

SIM_EXPORT int32_t CE_MlConvertToPhoneFormat(CE_HANDLE h, int32_t, int32_t count, const MailPhoneRecord* records,
                                             CE_PutToStorageProc proc, void* user)
{
    SIM_ENTER(h, "CE_MlConvertToPhoneFormat");
    if (count < 0 || count > kMaxRecords || (count > 0 && !records) || !proc)
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    std::vector<SimMail> mails(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        if (!FromRecord(records[i], mails[size_t(i)]))
            return e->Fail(CE_ERR_BAD_ARGUMENT);
    const std::vector<uint8_t> bytes = SimMailBoxBytes(mails);
    CE_PhoneFormatData piece{};
    piece.nKind = 0;
    int inbox = 0;
    for (const SimMail& m : mails)
        inbox += m.status == 0 || (m.status & 0x03) != 0;
    const char* name = mails.empty() || (inbox != 0 && inbox != count) ? "Mail.dat"
                       : inbox == count                                ? "InBox.dat"
                                                                       : "OutBox.dat";
    std::strcpy(piece.szName, name);
    piece.pData = bytes.data();
    piece.nCount = int32_t(bytes.size());
    return proc(&piece, user) ? 1 : e->Fail(CE_ERR_IO);
}
