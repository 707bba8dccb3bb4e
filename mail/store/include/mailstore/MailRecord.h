#pragma once
// One mail of the mail program: the message and its status and origin.

#include "vxext/InetMailMsg.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CArchive;
class CFile;
class IMailAddressBook;

class CMailRecord {
public:
    // Status bits.
    enum : int32_t {
        statusNotRead = 0x01,
        statusRead = 0x02,
        statusNotSent = 0x04,
        statusSent = 0x08,
        statusNotProtected = 0x10,
        statusProtected = 0x20,
        statusForward = 0x40,
        statusReply = 0x80,
        statusReport = 0x100,
    };
    // Kind, also the row icon of the lists.
    enum : int32_t { kindLocal = 0, kindPhone = 1, kindShortMessage = 2, kindInternet = 3 };

    static constexpr int32_t kVersion = 500;  // the only record version written

    CMailRecord() = default;
    // Builds the message (no attachments) and normalises the status.
    CMailRecord(std::string from, std::string to, std::string cc, std::string bcc, std::string subject,
                std::string body, const CMailTime& date, int32_t status, int32_t kind, int32_t origin,
                int32_t deliveryReport, int32_t newsflash, int32_t pictSet);

    // Reads versions 200, 300, 400 and 500, writes 500. Another version raises badSchema;
    // a failed read leaves the record as it was.
    void Serialize(CArchive& ar);
    // A new record read as Serialize reads one; raises what Serialize raises.
    static std::unique_ptr<CMailRecord> Read(CArchive& ar);
    // The bytes Serialize writes, and those bytes laid out at out (ArchiveSize of them;
    // returns their end), for a writer that gathers whole records.
    size_t ArchiveSize() const { return 4 + m_mail.ArchiveSize() + 4 * kTailInts; }
    uint8_t* StoreArchive(uint8_t* out) const;

    // 0, or bit 0x01 or 0x02 set: a received mail; anything else an outgoing one.
    static bool IsReceivedStatus(int32_t status);
    bool IsReceived() const { return IsReceivedStatus(m_nStatus); }

    // Lowest set bit of 0x01/0x02/0x04/0x08 wins; 0x10 wins over 0x20; higher bits stay.
    void NormalizeStatus();
    void SetSent(bool sent);
    // Same direction, kind, addresses, body, and subject unless a short message.
    bool IsSameMail(const CMailRecord& other) const;
    // Equal for any two records IsSameMail finds the same.
    size_t SameMailHash() const;
    std::string GetStatusText() const;
    // Always the fixed date format; the argument is the lists' setting and changes nothing.
    std::string GetDateText(int format = 0) const;
    // Smallest positive receive limit of the To, Cc and Bcc addresses in book; -1 when none.
    int GetReceivableLimit(const IMailAddressBook& book) const;
    // Each attachment takes name and data of the first pair whose name matches ignoring case.
    void MatchAttachments(const std::vector<CInetMailAttachment>& list);
    // Every address field becomes its bare addresses joined with ",".
    void NormalizeAddresses();
    // Writes the MIME text; false when it is empty or cannot be written.
    bool WriteMime(CFile& file) const;
    // Same into a file at path, saved atomically; false when it cannot be created, with the
    // errno of the failing call in *osError (0 when the MIME text is empty).
    bool WriteMime(const std::string& path, int* osError = nullptr) const;

    CInetMailMsg m_mail;
    int32_t m_nStatus = statusNotSent;
    int32_t m_nKind = kindLocal;
    int32_t m_nOrigin = 0;           // 1 from the phone, a server or a file; 0 made here
    int32_t m_nPictSet = 1;          // pictograph set 0-3
    int32_t m_nDeliveryReport = 0;
    int32_t m_nNewsflash = 0;

private:
    static constexpr size_t kTailInts = 6;  // the int32 fields after the message

    // Reads into a record just made; part-read when this raises.
    void ReadArchive(CArchive& ar);
    // The same from bytes in memory for a record of the usual form held whole: the bytes it
    // took, or 0 (the record part-read) when ReadArchive must read a new one.
    size_t ReadUsualForm(std::span<const uint8_t> bytes);
    // What every read does after the fields: old texts translated, status normalised.
    void FinishRead(int32_t version);
    void ReadOldLayout(CArchive& ar, int32_t version);
};
