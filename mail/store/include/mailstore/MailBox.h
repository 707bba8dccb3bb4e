#pragma once
// The mails of one folder: an owning array of records, stored as a ".zml" archive. A
// non-owning box is a temporary list of records that belong to someone else (a mail list):
// it never deletes them and refuses the calls that would hand one over or create one.

#include "mailstore/MailRecord.h"

#include <cstddef>
#include <cstdint>
#include <functional>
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

    struct NonOwning {};

    CMailBox() = default;
    explicit CMailBox(NonOwning) : m_bOwning(false) {}
    ~CMailBox();
    CMailBox(const CMailBox&) = delete;
    CMailBox& operator=(const CMailBox&) = delete;

    bool IsOwning() const { return m_bOwning; }
    int GetCount() const { return int(m_records.size()); }
    CMailRecord* GetAt(int i) const { return m_records.at(size_t(i)).get(); }
    // Owning boxes only (std::logic_error otherwise).
    CMailRecord* Add(std::unique_ptr<CMailRecord> record);
    // Non-owning boxes only (std::logic_error otherwise): the record stays its owner's and
    // must outlive its place in the box.
    void AddRef(CMailRecord* record);
    // Hands the record over to the caller and removes it from the box; owning boxes only.
    std::unique_ptr<CMailRecord> Detach(int i);
    // Empties the box; a non-owning box deletes none of the records.
    void RemoveAll();

    // Writes signature, version 200, count and records. Reading (owning boxes only) appends
    // records; a wrong
    // signature or version raises badSchema, a negative count badSchema, a short file
    // endOfFile. Records read completely before the exception stay in the box.
    void Serialize(CArchive& ar);
    // Writes the bytes Serialize writes, each record laid out whole in pieces handed to file.
    void Store(CFile& file) const;

    // Hands out the next bytes of a file: up to max into buf, 0 at its end.
    using ByteSource = std::function<size_t(uint8_t* buf, size_t max)>;
    static constexpr size_t kLoadWindow = 256u << 10;
    // Reads as Serialize does, raising the same exceptions with the same records kept, from
    // bytes held in a window that moves along the file (grown for a record that does not fit)
    // instead of an image of the whole file.
    void Load(const ByteSource& source, size_t window = kLoadWindow);

    // Appends the mails of one direction (sent false: received ones) of a predecessor file,
    // ".zml" for phone mail or ".msg" for short messages. False for another extension or a
    // file that cannot be opened; a cut-off last record ends the file quietly.
    bool ReadMorvanFile(const std::string& path, bool sent);
    // Same on an open file; shortMessages says which kind of file it is.
    bool ReadMorvanData(CFile& file, bool shortMessages, bool sent);

    // Oldest first; equal dates end in the order a shell sort with the gaps 1, 4, 13, 40, ...
    // leaves them (each pass moves an element back past every one not earlier).
    void SortByDate();
    // Appends every attachment name, records in order; returns the new size of names.
    int CollectAttachmentNames(std::vector<std::string>& names) const;
    void MatchAttachments(const std::vector<CInetMailAttachment>& list);

private:
    void RequireOwning(bool owning) const;

    // In a non-owning box the pointers are released, never deleted.
    std::vector<std::unique_ptr<CMailRecord>> m_records;
    bool m_bOwning = true;
};

// Whole box files. Load appends and raises what Serialize raises (or CFileException when the
// file cannot be opened or read, keeping the records read before); Save writes atomically and
// returns false when the old file stays (with the system's error number in *osError when one is
// known, else 0).
void LoadMailBoxFile(CMailBox& box, const std::string& path);
bool SaveMailBoxFile(CMailBox& box, const std::string& path, int* osError = nullptr);

// The mail data folder "Velantrix/Mail" under the documents folder, created when missing;
// empty when it cannot be created.
std::string GetMailDataFolder();
// File names of the system boxes.
constexpr const char* kInboxFileName = "~Sys~inbox.zml";
constexpr const char* kOutboxFileName = "~Sys~outbox.zml";
