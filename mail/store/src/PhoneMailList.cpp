/*
 * Converts mail between the phone's plain records of pointers and the mail objects of a box.
 * MakeRecord turns one phone record into a mail. In the other direction Build fills records whose
 * pointers lead into storage held by the list object, and MarkWritten later carries their nWritten
 * flags back to the box. The two are matched by index, so the box must keep its order between
 * those calls, and the records are good only until the next Build.
 */
#include "mailstore/PhoneMailList.h"

#include "mailstore/MailBox.h"
#include "mailstore/MailDate.h"
#include "mailstore/MailRecord.h"

#include "core/CodePage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// "ｼｮｰﾄﾒｰﾙ" in half-width katakana.
constexpr const char* kShortMailSubject = "\xBC\xAE\xB0\xC4\xD2\xB0\xD9";

std::string Replace(std::string s, char from, char to)
{
    std::replace(s.begin(), s.end(), from, to);
    return s;
}

} // namespace

namespace phonemail {

std::string ReadText(const char* p)
{
    if (!p)
        return {};
    // Looks one byte past the limit, which tells a text that just fits from one that is too long
    // without searching further for the terminator.
    const size_t n = strnlen(p, kMaxText + 1);
    if (n <= kMaxText)
        return std::string(p, n);
    // Cut through the code page helper rather than at a bare byte count, as a cp932 character may
    // take two bytes.
    return cp932::CutBytes(std::string_view(p, n), kMaxText);
}

bool IsShortMessage(const MailPhoneRecord& r)
{
    return ReadText(r.pszFrom) == "iMS" && ReadText(r.pszSubject) == kShortMailSubject;
}

std::unique_ptr<CMailRecord> MakeRecord(const MailPhoneRecord& r, bool shortMessage)
{
    // "a,b" becomes "a;b", the reverse of what Build does; the addresses of a short message are
    // left as they are.
    auto address = [shortMessage](const char* p) {
        std::string s = ReadText(p);
        return shortMessage ? s : Replace(std::move(s), ',', ';');
    };
    auto record = std::make_unique<CMailRecord>(
        address(r.pszFrom), address(r.pszTo), address(r.pszCc), address(r.pszBcc), ReadText(r.pszSubject),
        ReadText(r.pszBody), ParseMailDate(ReadText(r.pszDate)), r.nStatus,
        shortMessage ? CMailRecord::kindShortMessage : CMailRecord::kindPhone, 1, 0, 0, 1);
    if (r.pAttach && r.nAttachCount > 0) {
        // Bounds the loop whatever count the record claims.
        const int32_t count = std::min(r.nAttachCount, kMaxAttachments);
        for (int32_t i = 0; i < count; ++i) {
            const MailPhoneAttachment& a = r.pAttach[i];
            // Stays empty if the pointer is null or the size is out of range. The attachment is
            // still added under its name, so the number of attachments does not change.
            std::string data;
            if (a.pData && a.nSize > 0 && a.nSize <= kMaxAttachmentSize)
                data.assign(reinterpret_cast<const char*>(a.pData), size_t(a.nSize));
            record->m_mail.AddAttachment(ReadText(a.pszName), std::move(data));
        }
    }
    return record;
}

} // namespace phonemail

const char* CPhoneMailList::Keep(std::string text)
{
    // The returned pointer holds only while the stored string stays in place. m_texts must
    // therefore be a container whose push_back does not move earlier elements.
    m_texts.push_back(std::move(text));
    return m_texts.back().c_str();
}

bool CPhoneMailList::Build(const CMailBox& box, bool separateAttachments)
{
    m_records.clear();
    m_attachments.clear();
    m_texts.clear();
    m_nRefused = -1;
    // The whole box is checked before a record is made. On refusal the records stay empty and
    // m_nRefused is the index of the first mail with an attachment that is too large.
    for (int i = 0; i < box.GetCount() && m_nRefused < 0; ++i) {
        for (const CInetMailAttachment& a : box.GetAt(i)->m_mail.GetAttachments()) {
            if (a.data.size() > size_t(phonemail::kMaxAttachmentSize))
                m_nRefused = i;
        }
    }
    if (m_nRefused >= 0)
        return false;
    m_records.assign(size_t(box.GetCount()), MailPhoneRecord{});
    m_attachments.assign(size_t(box.GetCount()), {});
    for (int i = 0; i < box.GetCount(); ++i) {
        const CMailRecord& mail = *box.GetAt(i);
        const CInetMailMsg& msg = mail.m_mail;
        MailPhoneRecord& r = m_records[size_t(i)];
        r.nStatus = mail.m_nStatus;
        r.pszFrom = Keep(Replace(msg.GetFrom(), ';', ','));
        r.pszTo = Keep(Replace(msg.GetTo(), ';', ','));
        r.pszCc = Keep(Replace(msg.GetCc(), ';', ','));
        r.pszBcc = Keep(Replace(msg.GetBcc(), ';', ','));
        r.pszSubject = Keep(msg.GetSubject());
        const CMailTime& t = msg.GetDate();
        char date[32];
        // 10:20:30 on 12 May 2003 becomes 20030512T102030.
        std::snprintf(date, sizeof date, "%04d%02d%02dT%02d%02d%02d", t.GetYear(), t.GetMonth(), t.GetDay(),
                      t.GetHour(), t.GetMinute(), t.GetSecond());
        r.pszDate = Keep(date);
        r.pszBody = Keep(msg.GetBody());
        auto& list = m_attachments[size_t(i)];
        for (const CInetMailAttachment& a : msg.GetAttachments()) {
            MailPhoneAttachment pa{};
            pa.pszName = Keep(a.name);
            pa.nSize = int32_t(a.data.size());
            // With separate attachments pData stays null while name and size are still filled in,
            // so the receiver can tell what is to follow.
            if (!separateAttachments)
                pa.pData = reinterpret_cast<const uint8_t*>(Keep(a.data));
            list.push_back(pa);
        }
        r.nAttachCount = int32_t(list.size());
        // Taken after the list is complete, because push_back may move its elements and leave an
        // earlier pointer dangling.
        r.pAttach = list.empty() ? nullptr : list.data();
        r.nDeliveryReport = mail.m_nDeliveryReport;
        r.nNewsflash = mail.m_nNewsflash;
    }
    return true;
}

void CPhoneMailList::MarkWritten(CMailBox& box, bool inbox) const
{
    // Guards against a box that has grown or shrunk since Build.
    const int n = std::min(box.GetCount(), int(m_records.size()));
    for (int i = 0; i < n; ++i) {
        if (!m_records[size_t(i)].nWritten)
            continue;
        CMailRecord& mail = *box.GetAt(i);
        mail.m_nOrigin = 1;
        mail.m_nKind = CMailRecord::kindPhone;
        // A mail that already has a flag of its own side keeps it, so an unread inbox mail stays
        // unread. Otherwise the other side's flags are swapped for read or sent: an inbox mail
        // marked sent becomes read.
        int32_t& s = mail.m_nStatus;
        if (inbox && !(s & (CMailRecord::statusNotRead | CMailRecord::statusRead)))
            s = (s & ~(CMailRecord::statusNotSent | CMailRecord::statusSent)) | CMailRecord::statusRead;
        else if (!inbox && !(s & (CMailRecord::statusNotSent | CMailRecord::statusSent)))
            s = (s & ~(CMailRecord::statusNotRead | CMailRecord::statusRead)) | CMailRecord::statusSent;
    }
}
