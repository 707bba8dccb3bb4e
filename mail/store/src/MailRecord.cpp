/*
 * Implements a stored mail record, which is a message plus six integers such as status, kind and
 * origin. Writing uses kVersion, with the message first and the integers as a 24-byte tail, while
 * reading accepts versions 200, 300, 400 and 500. Read first tries to parse the buffered bytes
 * through ReadUsualForm and falls back to ReadArchive; both end in FinishRead, which converts
 * older text and normalises the status. The other methods compare and hash records, build display
 * text, and work on addresses, attachments and MIME output.
 */
#include "mailstore/MailRecord.h"

#include "mailstore/MailAddressBook.h"
#include "mailstore/MailStoreStrings.h"

#include "core/Archive.h"
#include "core/CodePage.h"
#include "core/FileUtil.h"
#include "core/StringTable.h"
#include "vxext/SpecChar.h"
#include "vxext/VxEmailUtil.h"

#include <array>
#include <functional>

CMailRecord::CMailRecord(std::string from, std::string to, std::string cc, std::string bcc,
                         std::string subject, std::string body, const CMailTime& date, int32_t status,
                         int32_t kind, int32_t origin, int32_t deliveryReport, int32_t newsflash,
                         int32_t pictSet)
    : m_mail(std::move(from), std::move(to), std::move(cc), std::move(bcc), std::move(subject),
             std::move(body), date),
      m_nStatus(status), m_nKind(kind), m_nOrigin(origin), m_nPictSet(pictSet),
      m_nDeliveryReport(deliveryReport), m_nNewsflash(newsflash)
{
    // A caller can combine conflicting status bits, so they are reduced here just as after a read.
    NormalizeStatus();
}

namespace {

// The record's six int32 after the message, little-endian, in one archive call each way.
using TailBytes = uint8_t[4 * 6];

// The order of values is the stored layout, so LoadTail must be given the members in the same
// order, with m_nPictSet last. out needs 24 free bytes; the result points just past them, which
// lets calls be chained.
uint8_t* StoreTail(uint8_t* out, const std::array<int32_t, 6>& values)
{
    for (const int32_t v : values)
        out = CArchive::StoreInt(out, v);
    return out;
}

// Builds each value byte by byte, so neither the host's byte order nor alignment matters. The
// bytes 90 01 00 00 give 0x190, which is 400.
void LoadTail(const uint8_t* bytes, const std::array<int32_t*, 6>& values)
{
    for (size_t i = 0; i < values.size(); ++i) {
        uint32_t v = 0;
        for (size_t b = 0; b < 4; ++b)
            v |= uint32_t(bytes[4 * i + b]) << (8 * b);
        *values[i] = int32_t(v);
    }
}

void LoadTail(CArchive& ar, const std::array<int32_t*, 6>& values)
{
    TailBytes bytes;
    ar.Read(bytes, sizeof bytes);
    LoadTail(bytes, values);
}

} // namespace

void CMailRecord::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion;
        m_mail.Serialize(ar);
        TailBytes tail;
        StoreTail(tail, {m_nStatus, m_nKind, m_nOrigin, m_nDeliveryReport, m_nNewsflash, m_nPictSet});
        ar.Write(tail, sizeof tail);
        return;
    }

    // Loading into a fresh record and moving it over at the end leaves this one unchanged if
    // reading throws. It also gives fields that an old layout lacks their initial values instead
    // of leftovers from this record.
    CMailRecord r;
    r.ReadArchive(ar);
    *this = std::move(r);
}

std::unique_ptr<CMailRecord> CMailRecord::Read(CArchive& ar)
{
    // new T, not make_unique: the members start from their initialisers, without the record
    // being zero-filled first.
    std::unique_ptr<CMailRecord> r(new CMailRecord);
    // ReadUsualForm only looks at the bytes ahead, so the archive does not move until a whole
    // record has been parsed.
    if (const size_t n = r->ReadUsualForm(ar.Ahead())) {
        ar.Skip(n);
        return r;
    }
    // The failed attempt may have filled part of the record, so reading starts over with a new
    // one, from the version number.
    r.reset(new CMailRecord);
    r->ReadArchive(ar);
    return r;
}

// Returns the number of bytes used, or 0 when the version is not 400 or 500, the bytes run out or
// the message cannot be read this way. A message of 200 bytes gives 4 + 200 + 24 = 228. After 0
// the record may be partly filled and must be dropped.
size_t CMailRecord::ReadUsualForm(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 4)
        return 0;
    const uint8_t* b = bytes.data();
    const int32_t version = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    if (version != 400 && version != 500)
        return 0;
    const size_t n = m_mail.ReadUsualForm(bytes.subspan(4));
    // The subtraction is unsigned, so it relies on n being no larger than the span handed to the
    // message.
    if (n == 0 || bytes.size() - 4 - n < sizeof(TailBytes))
        return 0;
    const uint8_t* tail = bytes.data() + 4 + n;
    LoadTail(tail, {&m_nStatus, &m_nKind, &m_nOrigin, &m_nDeliveryReport, &m_nNewsflash, &m_nPictSet});
    FinishRead(version);
    return 4 + n + sizeof(TailBytes);
}

// The caller must provide room for the version, the message and the tail, as no size is passed in.
// Returns the position after the last byte.
uint8_t* CMailRecord::StoreArchive(uint8_t* out) const
{
    out = m_mail.StoreArchive(CArchive::StoreInt(out, kVersion));
    return StoreTail(out, {m_nStatus, m_nKind, m_nOrigin, m_nDeliveryReport, m_nNewsflash, m_nPictSet});
}

void CMailRecord::ReadArchive(CArchive& ar)
{
    const int32_t version = ar.ReadInt32();
    switch (version) {
    case 400:
    case 500:
        m_mail.ReadArchive(ar);
        LoadTail(ar, {&m_nStatus, &m_nKind, &m_nOrigin, &m_nDeliveryReport, &m_nNewsflash, &m_nPictSet});
        break;
    case 200:
    case 300:
        ReadOldLayout(ar, version);
        break;
    default:
        // An unknown version stops here because the layout that follows the number cannot be
        // known.
        ThrowArchiveException(CArchiveException::badSchema, "mail record version");
    }
    FinishRead(version);
}

void CMailRecord::FinishRead(int32_t version)
{
    // Text from versions 200, 300 and 400 goes through TransJPhoneChar, while version 500 text is
    // taken as it stands. The status is normalised for every version.
    if (version <= 400) {
        m_mail.SetSubject(CSpecChar::TransJPhoneChar(m_mail.GetSubject()));
        m_mail.SetBody(CSpecChar::TransJPhoneChar(m_mail.GetBody()));
    }
    NormalizeStatus();
}

// The old layouts hold one address, then subject, body, six date and time numbers and five
// integers. The address is kept aside until the status is known, since that decides whether it is
// the sender or the recipient. m_nPictSet is not stored and keeps its initial value.
void CMailRecord::ReadOldLayout(CArchive& ar, int32_t version)
{
    std::string address, subject, body;
    ar >> address >> subject >> body;
    int32_t t[6];
    for (auto& v : t)
        ar >> v;
    int32_t kindOrFlag = 0;
    ar >> m_nStatus >> kindOrFlag >> m_nOrigin >> m_nDeliveryReport >> m_nNewsflash;
    // Version 300 stores the kind itself. For version 200, origin 0 gives kindLocal whatever the
    // flag, origin 1 with flag 1 gives kindShortMessage, and origin 1 with flag 0 gives kindPhone.
    if (version == 300)
        m_nKind = kindOrFlag;
    else  // the short-message flag; mails made here have kind 0
        m_nKind = m_nOrigin == 0 ? kindLocal : (kindOrFlag != 0 ? kindShortMessage : kindPhone);
    if (IsReceivedStatus(m_nStatus))
        m_mail.SetFrom(std::move(address));
    else
        m_mail.SetTo(std::move(address));
    m_mail.SetSubject(std::move(subject));
    m_mail.SetBody(std::move(body));
    m_mail.SetDate(CMailTime(t[0], t[1], t[2], t[3], t[4], t[5]));
}

// Status 0 counts as received, but a non-zero status with neither read bit does not, whatever else
// it holds.
bool CMailRecord::IsReceivedStatus(int32_t status)
{
    return status == 0 || (status & (statusNotRead | statusRead)) != 0;
}

// Leaves at most one read or sent state and at most one protection state, which the switches in
// GetStatusText need because they match single values. In a group value of 6 (0110), g & -g keeps
// 2 (0010); bits outside the group stay. Not protected wins over protected.
void CMailRecord::NormalizeStatus()
{
    constexpr int32_t group = statusNotRead | statusRead | statusNotSent | statusSent;
    if (const int32_t g = m_nStatus & group)
        m_nStatus = (m_nStatus & ~group) | (g & -g);  // lowest set bit
    if (m_nStatus & statusNotProtected)
        m_nStatus &= ~statusProtected;
}

void CMailRecord::SetSent(bool sent)
{
    if (sent)
        m_nStatus = (m_nStatus & ~statusNotSent) | statusSent;
    else
        m_nStatus = (m_nStatus & ~statusSent) | statusNotSent;
}

// Date, read state, protection and the delivery values are not compared, so a read and an unread
// copy of one mail match. Subjects are ignored for short messages.
bool CMailRecord::IsSameMail(const CMailRecord& o) const
{
    const CInetMailMsg& a = m_mail;
    const CInetMailMsg& b = o.m_mail;
    return IsReceived() == o.IsReceived() && m_nKind == o.m_nKind && a.GetFrom() == b.GetFrom()
        && a.GetTo() == b.GetTo() && a.GetCc() == b.GetCc() && a.GetBcc() == b.GetBcc()
        && (m_nKind == kindShortMessage || a.GetSubject() == b.GetSubject())
        && a.GetBody() == b.GetBody();
}

// Must use the same fields as IsSameMail, including the short-message exception, or equal mails
// could get different hashes. The mixing depends on order, so swapping sender and recipient
// normally changes the result. std::hash may differ between program runs, so the value is not fit
// for storing.
size_t CMailRecord::SameMailHash() const
{
    const CInetMailMsg& m = m_mail;
    size_t h = std::hash<int32_t>{}(m_nKind) ^ (IsReceived() ? 0x9e3779b9u : 0u);
    const auto mix = [&h](const std::string& s) {
        h ^= std::hash<std::string>{}(s) + 0x9e3779b9u + (h << 6) + (h >> 2);
    };
    mix(m.GetFrom());
    mix(m.GetTo());
    mix(m.GetCc());
    mix(m.GetBcc());
    if (m_nKind != kindShortMessage)
        mix(m.GetSubject());
    mix(m.GetBody());
    return h;
}

// Joins one read or sent state, one protection state and the extra flags. With the texts from
// AddMailStoreStrings, a read, protected and forwarded mail gives "Read/Protected/Forward".
std::string CMailRecord::GetStatusText() const
{
    using namespace mailstore;
    if (m_nStatus == 0)
        return LoadStringId(IDS_STATUS_NONE);
    std::string text;
    switch (m_nStatus & 0x0F) {
    case statusNotRead: text = LoadStringId(IDS_STATUS_NOT_READ); break;
    case statusRead: text = LoadStringId(IDS_STATUS_READ); break;
    case statusNotSent: text = LoadStringId(IDS_STATUS_NOT_SENT); break;
    case statusSent: text = LoadStringId(IDS_STATUS_SENT); break;
    default: break;
    }
    switch (m_nStatus & 0x30) {
    case statusNotProtected: text += LoadStringId(IDS_STATUS_NOT_PROTECTED); break;
    case statusProtected: text += LoadStringId(IDS_STATUS_PROTECTED); break;
    default: break;
    }
    if (m_nStatus & statusForward)
        text += LoadStringId(IDS_STATUS_FORWARD);
    if (m_nStatus & statusReply)
        text += LoadStringId(IDS_STATUS_REPLY);
    if (m_nStatus & statusReport)
        text += LoadStringId(IDS_STATUS_REPORT);
    return text;
}

std::string CMailRecord::GetDateText(int /*format*/) const
{
    return m_mail.GetDate().FormatTime(LoadStringId(mailstore::IDS_DATE_FORMAT));
}

// Finds the smallest positive limit among the To, Cc and Bcc recipients, or -1 when none has one.
// Limits of 0, 500 and 250 give 250, because values of 0 or less are passed over.
int CMailRecord::GetReceivableLimit(const IMailAddressBook& book) const
{
    int limit = -1;
    for (const std::string* field : {&m_mail.GetTo(), &m_mail.GetCc(), &m_mail.GetBcc()}) {
        for (const std::string& part : CVxEmailUtil::SplitEmailAddress(*field)) {
            // The book is keyed by bare addresses; "Name <addr>" parts are looked up by addr.
            const int max = book.GetMaxReceiveChars(CVxEmailUtil::ParseMailAddress(part).address);
            if (max > 0 && (limit < 0 || max < limit))
                limit = max;
        }
    }
    return limit;
}

// The first list entry with the same name, ignoring ASCII case, replaces the whole attachment, so
// its spelling of the name is taken over too. Attachments without a match stay as they are.
void CMailRecord::MatchAttachments(const std::vector<CInetMailAttachment>& list)
{
    for (CInetMailAttachment& a : m_mail.GetAttachments()) {
        const std::string key = cp932::ToLowerAscii(a.name);
        for (const CInetMailAttachment& m : list) {
            if (cp932::ToLowerAscii(m.name) == key) {
                a = m;
                break;
            }
        }
    }
}

// Reduces each field to bare addresses joined by commas, so "Name <addr>, addr2" becomes
// "addr,addr2". The display names are lost from the record.
void CMailRecord::NormalizeAddresses()
{
    auto normalize = [](const std::string& field) {
        std::string out;
        for (const std::string& part : CVxEmailUtil::SplitEmailAddress(field)) {
            if (!out.empty())
                out += ',';
            out += CVxEmailUtil::ParseMailAddress(part).address;
        }
        return out;
    };
    m_mail.SetFrom(normalize(m_mail.GetFrom()));
    m_mail.SetTo(normalize(m_mail.GetTo()));
    m_mail.SetCc(normalize(m_mail.GetCc()));
    m_mail.SetBcc(normalize(m_mail.GetBcc()));
}

bool CMailRecord::WriteMime(CFile& file) const
{
    const std::string mime = m_mail.GetMimeString();
    if (mime.empty())
        return false;
    // Only file errors become false; any other exception passes on to the caller.
    try {
        file.Write(mime.data(), mime.size());
    } catch (const CFileException&) {
        return false;
    }
    return true;
}

bool CMailRecord::WriteMime(const std::string& path, int* osError) const
{
    // Cleared first, so a mail that yields no MIME text returns false with an error code of 0.
    if (osError)
        *osError = 0;
    const std::string mime = m_mail.GetMimeString();
    if (mime.empty())
        return false;
    return vxfs::AtomicWriteBytes(path, std::vector<uint8_t>(mime.begin(), mime.end()), osError);
}
