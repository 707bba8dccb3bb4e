#pragma once
// What a drop on a mail folder carries: e-mail files (local ".eml" files of a file drop, or
// one virtual ".eml" file as "message/rfc822", the way Linux mail programs drag a message)
// or the program's own mail drag ("VelantrixMailRecord", which is never read as e-mail).

#include "ui/Cp932Text.h"

#include <cstdint>
#include <string>
#include <vector>

class CMailBox;
class QMimeData;

// A source of the virtual file's bytes.
class IMailDropStream {
public:
    virtual ~IMailDropStream() = default;
    // Up to size bytes into buffer; the count read, 0 at the end, negative on an error.
    virtual int64_t Read(char* buffer, int64_t size) = 0;
};

class CMailDropData {
public:
    static constexpr const char* kPrivateFormat = "VelantrixMailRecord";
    static constexpr const char* kVirtualFileMime = "message/rfc822";
    static constexpr int64_t kBlockSize = 1024;

    // Analyses the data once.
    explicit CMailDropData(const QMimeData& data);

    // True when a file drop holds an ".eml" file (any case) or a virtual file is offered.
    bool IsEmailPresent() const { return m_bEmail; }
    // True for the program's own mail drag.
    bool HasMailRecords() const { return m_bOwnDrag; }
    bool IsVirtual() const { return m_bEmail && m_paths.empty(); }
    // The ".eml" paths of a file drop.
    const std::vector<std::string>& GetPaths() const { return m_paths; }

    // Reads every e-mail into box (files preferred to the virtual file): a file that cannot
    // be read whole, or a text that is no message, is skipped. Returns the box's count, or
    // 0 when no e-mail is present. A character CP932 cannot hold comes in as its plain form
    // ("?" where none exists); notice (when given) gets a line per mail that changed.
    int ReadMails(const QMimeData& data, CMailBox& box, vxtext::FoldNotice* notice = nullptr) const;

    // The stream read in blocks of kBlockSize until a short block; false on an error.
    static bool ReadBlocks(IMailDropStream& stream, std::string& out);
    // Appends a record parsed from the message text; false when it is no message. *folded
    // (when given) counts the characters replaced.
    static bool AddMail(const std::string& text, CMailBox& box, int* folded = nullptr);

private:
    bool m_bEmail = false;
    bool m_bOwnDrag = false;
    std::vector<std::string> m_paths;
};
