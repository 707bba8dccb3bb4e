#pragma once
// The mails of one folder: an owning array of records, stored as a ".zml" archive.

#include "mailstore/MailRecord.h"

#include <memory>
#include <string>
#include <vector>

class CArchive;
class CFile;

class CMailBox {
public:
    static constexpr const char* kSignature = "VelantrixMailDataFile";
    static constexpr const char* kOtherSignature = "MorvanVevorMailDataFile";  // also read
    static constexpr int32_t kVersion = 200;

    CMailBox() = default;
    CMailBox(const CMailBox&) = delete;
    CMailBox& operator=(const CMailBox&) = delete;

    int GetCount() const { return int(m_records.size()); }
    CMailRecord* GetAt(int i) const { return m_records.at(size_t(i)).get(); }
    CMailRecord* Add(std::unique_ptr<CMailRecord> record);
    // Hands the record over to the caller and removes it from the box.
    std::unique_ptr<CMailRecord> Detach(int i);
    void RemoveAll() { m_records.clear(); }

    // Writes signature, version 200, count and records. Reading appends records; a wrong
    // signature or version raises badSchema, a negative count badSchema, a short file
    // endOfFile. Records read completely before the exception stay in the box.
    void Serialize(CArchive& ar);

    // Appends the mails of one direction (sent false: received ones) of a predecessor file,
    // ".zml" for phone mail or ".msg" for short messages. False for another extension or a
    // file that cannot be opened; a cut-off last record ends the file quietly.
    bool ReadMorvanFile(const std::string& path, bool sent);
    // Same on an open file; shortMessages says which kind of file it is.
    bool ReadMorvanData(CFile& file, bool shortMessages, bool sent);

    // Oldest first (a shell sort; equal dates may change order).
    void SortByDate();
    // Appends every attachment name, records in order; returns the new size of names.
    int CollectAttachmentNames(std::vector<std::string>& names) const;
    void MatchAttachments(const std::vector<CInetMailAttachment>& list);

private:
    std::vector<std::unique_ptr<CMailRecord>> m_records;
};

// Whole box files. Load appends and raises what Serialize raises (or CFileException when the
// file cannot be opened); Save writes atomically and returns false when the old file stays.
void LoadMailBoxFile(CMailBox& box, const std::string& path);
bool SaveMailBoxFile(CMailBox& box, const std::string& path);

// The mail data folder "Velantrix/Mail" under the documents folder, created when missing;
// empty when it cannot be created.
std::string GetMailDataFolder();
// File names of the system boxes.
constexpr const char* kInboxFileName = "~Sys~inbox.zml";
constexpr const char* kOutboxFileName = "~Sys~outbox.zml";
