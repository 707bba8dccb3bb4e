/*
 * Moves mail between a phone, driven through an engine library's function pointers, and an out box
 * and an in box. For reading, the engine calls the static record procedures with the operator as
 * user pointer; they convert what arrives and file it by status, and separately held attachments
 * are then fetched by name and matched to the filed records. For writing and conversion, a box is
 * first built into a list of phone records, which goes to the engine in one call. Failure is
 * reported as false, with the error code in m_nLastErr.
 */
#include "mailstore/MailPhone.h"

#include "mailstore/MailBox.h"
#include "mailstore/MailRecord.h"
#include "mailstore/PhoneMailList.h"
#include "mailstore/RetrievalBoxDlg.h"

#include "ui/MessageBox.h"

#include <cstring>

// Either box may be null: reading then drops the mail meant for it, and writing passes over it.
CMailCommOperator::CMailCommOperator(int nDeviceType, CMailPhoneDll* pDll, CMailPhone* pPhone, CMailBox* pOutBox,
                                     CMailBox* pInBox, uint8_t nPutMode, bool bChooseBoxes)
    : CCommEngOperator(nDeviceType, pDll, pPhone), m_pMailDll(pDll), m_pMailPhone(pPhone), m_pOutBox(pOutBox),
      m_pInBox(pInBox), m_nPutMode(nPutMode), m_bChooseBoxes(bChooseBoxes)
{
}

// Null without a phone. ReadFromPhone refuses to run then, while the write and convert paths go on
// as if attachments were not separate.
CMailPhoneInfo* CMailCommOperator::Info() const
{
    return m_pMailPhone ? m_pMailPhone->GetMailInfo(m_nDeviceType) : nullptr;
}

// Returns false so that callers can record the engine's error and leave in one statement.
bool CMailCommOperator::Failed()
{
    m_nLastErr = internalGetLastErr();
    return false;
}

bool CMailCommOperator::ReadFromPhone()
{
    const CMailPhoneInfo* r = Info();
    if (!r || !m_pMailDll) {
        m_nLastErr = CE_ERR_UNKNOWN;
        return false;
    }
    // A box left unselected is nulled in the operator itself, so the attachment step and later
    // calls on this operator skip it too.
    if (m_bChooseBoxes) {
        CRetrievalBoxDlg dlg(*r);
        if (dlg.DoModal() != IDOK) {
            m_nLastErr = CE_ERR_CANCELLED;
            return false;
        }
        if (!dlg.GetOutBox())
            m_pOutBox = nullptr;
        if (!dlg.GetInBox())
            m_pInBox = nullptr;
    }
    void* self = static_cast<void*>(this);
    // A maximum of 0 skips the fetch. Records filed before a failure stay in their boxes.
    if (r->m_nInboxMaxGetRecords > 0 && m_pInBox &&
        !m_pMailDll->Call(m_pMailDll->m_pfnGetInBox, &InboxRecordProc, &ProgressProc, self))
        return Failed();
    if (r->m_nOutboxMaxGetRecords > 0 && m_pOutBox &&
        !m_pMailDll->Call(m_pMailDll->m_pfnGetOutBox, &OutboxRecordProc, &ProgressProc, self))
        return Failed();
    // Must come last, because the names to ask for are taken from the records just filed.
    if (r->m_nSeparateAttach && !ReadAttachments())
        return false;
    return true;
}

bool CMailCommOperator::GetFromStorage()
{
    return CCommEngOperator::GetFromStorage();
}

bool CMailCommOperator::PutToStorage()
{
    return CCommEngOperator::PutToStorage();
}

// Filing by status: received mail (0, not read or read) to the in-box target, the rest to the
// out-box target; a mail whose target is absent is dropped.
void CMailCommOperator::File(std::unique_ptr<CMailRecord> record, bool received)
{
    CMailBox* target = received ? m_pInBox : m_pOutBox;
    // Add throws std::logic_error unless the box owns its records, so a target must be an owning
    // box.
    if (target)
        target->Add(std::move(record));
}

void CMailCommOperator::InboxRecordProc(const MailPhoneRecord* record, void* user)
{
    auto* op = static_cast<CMailCommOperator*>(user);
    if (!record || !op)
        return;
    const bool shortMessage = phonemail::IsShortMessage(*record);
    std::unique_ptr<CMailRecord> mail = phonemail::MakeRecord(*record, shortMessage);
    mail->m_nPictSet = op->m_pMailPhone ? op->m_pMailPhone->GetPictographType() : 0;
    op->File(std::move(mail), CMailRecord::IsReceivedStatus(record->nStatus));
}

// Differs from the in-box procedure only in never treating a record as a short message; the status
// still decides the box, so received mail found here goes to the in box.
void CMailCommOperator::OutboxRecordProc(const MailPhoneRecord* record, void* user)
{
    auto* op = static_cast<CMailCommOperator*>(user);
    if (!record || !op)
        return;
    std::unique_ptr<CMailRecord> mail = phonemail::MakeRecord(*record, false);
    mail->m_nPictSet = op->m_pMailPhone ? op->m_pMailPhone->GetPictographType() : 0;
    op->File(std::move(mail), CMailRecord::IsReceivedStatus(record->nStatus));
}

void CMailCommOperator::ProgressProc(int32_t, int32_t, void*) {}

void CMailCommOperator::AttachmentFileProc(const CE_PhoneFile* file, void* user)
{
    auto* op = static_cast<CMailCommOperator*>(user);
    if (!op || !file || file->nDataLen <= 0 || !file->pData || file->nDataLen > kMaxPhoneData)
        return;
    // The name is cut at the array's size in case it fills the array with no terminating zero.
    // Name and data are both copied.
    op->m_files.emplace_back(std::string(file->szName, strnlen(file->szName, sizeof file->szName)),
                             std::string(reinterpret_cast<const char*>(file->pData), size_t(file->nDataLen)));
}

// Needs m_pMailDll, which ReadFromPhone has already checked. Having nothing to fetch counts as
// success.
bool CMailCommOperator::ReadAttachments()
{
    const CMailPhoneInfo* r = Info();
    if (!r || r->GetFileFlags() == 0)
        return true;
    std::vector<std::string> names;
    // CollectAttachmentNames appends, so the names of both boxes end up in one request.
    if (m_pOutBox)
        m_pOutBox->CollectAttachmentNames(names);
    if (m_pInBox)
        m_pInBox->CollectAttachmentNames(names);
    if (names.empty())
        return true;
    // These pointers lead into the strings of names, which must stay unchanged until ReadFiles
    // returns.
    std::vector<const char*> texts;
    texts.reserve(names.size());
    for (const std::string& n : names)
        texts.push_back(n.c_str());
    // The callback appends, so files from an earlier run must go first.
    m_files.clear();
    if (m_pMailDll->ReadFiles(int(texts.size()), texts.data(), &AttachmentFileProc, static_cast<void*>(this))) {
        std::vector<CInetMailAttachment> list;
        list.reserve(m_files.size());
        for (auto& [name, data] : m_files)
            list.push_back({std::move(name), std::move(data)});
        if (m_pOutBox)
            m_pOutBox->MatchAttachments(list);
        if (m_pInBox)
            m_pInBox->MatchAttachments(list);
    } else {
        m_nLastErr = internalGetLastErr();
    }
    m_files.clear();
    return m_nLastErr == 0;
}

bool CMailCommOperator::WriteToPhone()
{
    const CMailPhoneInfo* r = Info();
    if (!m_pMailDll) {
        m_nLastErr = CE_ERR_UNKNOWN;
        return false;
    }
    const bool apart = r && r->m_nSeparateAttach;
    struct Box {
        CMailBox* box;
        CE_MlSetBox_t fn;
        bool inbox;
    };
    // The out box goes first; if it fails, the in box is not attempted.
    for (const Box& b : {Box{m_pOutBox, m_pMailDll->m_pfnSetOutBox, false},
                         Box{m_pInBox, m_pMailDll->m_pfnSetInBox, true}}) {
        if (!b.box)
            continue;
        CPhoneMailList list;
        if (!list.Build(*b.box, apart)) {
            m_nLastErr = CE_ERR_TOO_LARGE;  // nothing of this box was sent or marked
            return false;
        }
        // The centre's number travels zero-terminated in mode 1; mode 0 passes null.
        const char* center = m_nPutMode == 1 ? m_strCenterNumber.c_str() : nullptr;
        const int ok = m_pMailDll->Call(b.fn, m_nPutMode, list.GetCount(), list.GetRecords(), center, int32_t(0));
        list.MarkWritten(*b.box, b.inbox);  // also after a failure: what the engine took is on the phone
        if (!ok)
            return Failed();
    }
    return true;
}

bool CMailCommOperator::EraseOnPhone()
{
    if (!m_pMailDll || !m_pMailDll->Call(m_pMailDll->m_pfnEraseInBox))
        return Failed();
    return true;
}

// Converted records come back through InboxRecordProc, so they are filed by status just like
// fetched ones.
bool CMailCommOperator::ConvertFromPhoneFormat(const CE_PhoneFormatData* data)
{
    if (!m_pMailDll || !m_pMailDll->Call(m_pMailDll->m_pfnConvertFromPhoneFormat, static_cast<int32_t>(m_nDeviceType),
                                         data, &InboxRecordProc, static_cast<void*>(this)))
        return Failed();
    return true;
}

bool CMailCommOperator::ConvertToPhoneFormat()
{
    if (!m_pMailDll)
        return Failed();
    const CMailPhoneInfo* r = Info();
    const bool apart = r && r->m_nSeparateAttach;
    for (CMailBox* box : {m_pOutBox, m_pInBox}) {
        if (!box)
            continue;
        // The list must outlive the call that reads its records. Unlike WriteToPhone, nothing is
        // marked as written here.
        CPhoneMailList list;
        if (!list.Build(*box, apart)) {
            m_nLastErr = CE_ERR_TOO_LARGE;
            return false;
        }
        const MailPhoneRecord* records = list.GetRecords();
        // The cast to the base class comes before void* because the callback belongs to that base,
        // whose address within the object may differ from this.
        if (!m_pMailDll->Call(m_pMailDll->m_pfnConvertToPhoneFormat, static_cast<int32_t>(m_nDeviceType),
                              list.GetCount(), records, &CCommEngOperator::putToStorageProc,
                              static_cast<void*>(static_cast<CCommEngOperator*>(this))))
            return Failed();
    }
    return true;
}
