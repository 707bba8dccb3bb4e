#pragma once
// An internet mail message: header fields, body and attachments as CP932 text, with its
// archive form and its MIME form.

#include "vxext/MailTime.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class CArchive;

struct CInetMailAttachment {
    std::string name;  // file name, CP932
    std::string data;  // raw bytes
    bool operator==(const CInetMailAttachment&) const = default;
};

class CInetMailMsg {
public:
    // Version word of the archive form.
    static constexpr uint16_t kArchiveVersion = 1;

    CInetMailMsg() = default;
    // Addresses are comma-separated lists; no attachments.
    CInetMailMsg(std::string from, std::string to, std::string cc, std::string bcc,
                 std::string subject, std::string body, const CMailTime& date);

    const std::string& GetFrom() const { return m_strFrom; }
    const std::string& GetTo() const { return m_strTo; }
    const std::string& GetCc() const { return m_strCc; }
    const std::string& GetBcc() const { return m_strBcc; }
    const std::string& GetSubject() const { return m_strSubject; }
    const std::string& GetBody() const { return m_strBody; }
    const CMailTime& GetDate() const { return m_date; }
    const std::vector<CInetMailAttachment>& GetAttachments() const { return m_attachments; }
    std::vector<CInetMailAttachment>& GetAttachments() { return m_attachments; }

    void SetFrom(std::string s) { m_strFrom = std::move(s); }
    void SetTo(std::string s) { m_strTo = std::move(s); }
    void SetCc(std::string s) { m_strCc = std::move(s); }
    void SetBcc(std::string s) { m_strBcc = std::move(s); }
    void SetSubject(std::string s) { m_strSubject = std::move(s); }
    void SetBody(std::string s) { m_strBody = std::move(s); }
    void SetDate(const CMailTime& t) { m_date = t; }
    void AddAttachment(std::string name, std::string data);

    // Archive form: uint16 version, strings From, To, Cc, Bcc, Subject, six int16 local-time
    // fields (year, month, day, hour, minute, second), string body, int32 attachment count,
    // then name and data strings per attachment. Another version raises badSchema, a negative
    // count badSchema, a count the bytes left cannot hold endOfFile.
    void Serialize(CArchive& ar);
    // Reads the archive form into a message just made, for a reader that drops the message
    // when this raises (Serialize's loading side keeps the old fields instead).
    void ReadArchive(CArchive& ar);
    // The same from bytes held in memory, for the usual message (no attachments, every string
    // under 65,534 bytes) held whole: returns the bytes it took, or 0 when the bytes are
    // anything else (fields may then be part-set: read a new message through ReadArchive).
    size_t ReadUsualForm(std::span<const uint8_t> bytes);
    // The bytes Serialize's storing side writes, and those bytes laid out at out (ArchiveSize
    // of them; returns their end), for a writer that gathers whole records. ArchiveSize raises
    // what the archive raises for a string it cannot write.
    size_t ArchiveSize() const;
    uint8_t* StoreArchive(uint8_t* out) const;

    // The message as an RFC 5322 text with CRLF line ends: Japanese text in ISO-2022-JP
    // (encoded words "B"), UTF-8 for text ISO-2022-JP cannot carry, attachments as base64
    // parts of a multipart/mixed. Long header fields are folded (no line above 998 bytes)
    // and every text gets a new Message-ID. Empty when the message cannot be built.
    std::string GetMimeString() const;
    // The same for handing to a transport: no Bcc header (the envelope carries Bcc).
    std::string GetTransportString() const;

    // Replaces every field with those of a MIME message. The body is the first text part
    // that is not an attachment, with CRLF line ends; parts with a file name or an
    // attachment disposition become attachments with their decoded bytes. False (fields
    // untouched) when the text is not a message. With problem (a file the user chose), a
    // message that ends early (cut in its headers or before a multipart's closing boundary)
    // is refused too, and *problem says why in the reader's words. A character the code page
    // cannot hold becomes its plain form ("?" where none exists); folded (optional) receives
    // how many were replaced, inNames (optional) how many of those are in attachment names.
    bool ParseMimeString(const std::string& mime, std::string* problem = nullptr, int* folded = nullptr,
                         int* inNames = nullptr);

    bool operator==(const CInetMailMsg&) const = default;

private:
    std::string BuildMime(bool withBcc) const;

    std::string m_strFrom;
    std::string m_strTo;
    std::string m_strCc;
    std::string m_strBcc;
    std::string m_strSubject;
    CMailTime m_date;
    std::string m_strBody;
    std::vector<CInetMailAttachment> m_attachments;
};
