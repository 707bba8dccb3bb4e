#pragma once
// Conversion between the engine's mail records and CMailRecord.

#include "engine/CommEngineMail.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class CMailBox;
class CMailRecord;

namespace phonemail {

constexpr size_t kMaxText = 1 << 20;       // longest text taken from an engine record
constexpr int32_t kMaxAttachments = 1000;  // attachments taken from one engine record
constexpr int32_t kMaxAttachmentSize = 64 << 20;

// Text at p up to its terminator, at most kMaxText bytes cut on a character boundary.
std::string ReadText(const char* p);
// From exactly "iMS" and subject exactly the half-width katakana short-mail text.
bool IsShortMessage(const MailPhoneRecord& r);
// The mail of an engine record (addresses joined by ';' unless a short message; an empty
// date is now; kind 2 or 1, origin 1, pictograph type 1). Attachments beyond the bounds, or
// with a negative or oversized size, come without data.
std::unique_ptr<CMailRecord> MakeRecord(const MailPhoneRecord& r, bool shortMessage);

} // namespace phonemail

// The engine records of one box for a write; every text is a fresh copy owned by the list.
class CPhoneMailList {
public:
    CPhoneMailList() = default;
    CPhoneMailList(const CPhoneMailList&) = delete;
    CPhoneMailList& operator=(const CPhoneMailList&) = delete;

    // One record per mail in box order. With separateAttachments the data pointers stay 0
    // (names and sizes still travel); otherwise each points to a copy followed by a zero.
    // Written mails are never cut: when an attachment is above kMaxAttachmentSize nothing is
    // built, GetRefused() gives that mail's index and the result is false.
    [[nodiscard]] bool Build(const CMailBox& box, bool separateAttachments);
    int GetRefused() const { return m_nRefused; }
    // For every record the engine flagged: origin and kind 1, and the status of a written
    // in-box mail becomes read (out-box: sent) unless it already says read or not read
    // (sent or not sent).
    void MarkWritten(CMailBox& box, bool inbox) const;

    int32_t GetCount() const { return int32_t(m_records.size()); }
    MailPhoneRecord* GetRecords() { return m_records.empty() ? nullptr : m_records.data(); }
    const MailPhoneRecord& GetAt(int i) const { return m_records.at(size_t(i)); }

private:
    const char* Keep(std::string text);

    std::vector<MailPhoneRecord> m_records;
    std::vector<std::vector<MailPhoneAttachment>> m_attachments;
    std::deque<std::string> m_texts;  // a deque never moves its elements
    int m_nRefused = -1;
};
