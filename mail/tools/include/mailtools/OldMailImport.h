#pragma once
// The previous version's mail: a data folder with the folder list "Tree.six" and one ".smb"
// mail file per folder; the Import Old Velantrix Mail dialog that names the folder.
//
// Tree.six: lines (CR LF or LF) of tab-indented names; the first line is the root and every
// line indented deeper names a folder (flat, in file order).
// ".smb": little-endian 32-bit integers; a string is a 32-bit length and that many bytes,
// each combined by exclusive or with kOldMailKey. Header: value, string, two values, record
// count. Record: two values, flags, three values, five strings (-, to, from, -, body), then
// year, month, day, hour, minute, second.

#include "mailstore/MailRecord.h"

#include <QtWidgets/QDialog>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CArchive;
class QLineEdit;

// A mail of the previous version and the position of its folder in the folder-name list.
class COldMailRecord : public CMailRecord {
public:
    int32_t m_nFolder = 0;
};

class COldMailStore {
public:
    static constexpr uint8_t kOldMailKey = 0xA7;   // the scrambling byte
    static constexpr size_t kMaxString = 1024;     // longer strings are cut on a character boundary
    static constexpr const char* kTreeFileName = "Tree.six";
    static constexpr const char* kMailFileExt = ".smb";

    // Reads the folder list and every folder's mail file. A mail file that is damaged adds
    // nothing; the others are still read.
    explicit COldMailStore(const std::string& folder);
    COldMailStore(const COldMailStore&) = delete;
    COldMailStore& operator=(const COldMailStore&) = delete;

    // True when Tree.six named at least one folder.
    bool IsValid() const { return m_bValid; }
    // The folder list's path, and when not valid why: the system's text or the reader's.
    std::string TreePath() const;
    const std::string& FailureReason() const { return m_strReason; }
    // names becomes the folder names (CP932); returns their number.
    int GetFolderNames(std::vector<std::string>& names) const;
    int GetCount() const { return int(m_records.size()); }
    const COldMailRecord* GetAt(int i) const { return m_records.at(size_t(i)).get(); }
    // Hands every record over to the caller; the store keeps none.
    std::vector<std::unique_ptr<COldMailRecord>> TakeRecords();

    // Folder names of a Tree.six text, without names a mail folder may not have (they are
    // skipped, so no path leaves the data folder).
    static std::vector<std::string> ParseTree(const std::string& text);
    // The records of one mail file. Throws CArchiveException for a damaged file (counts and
    // lengths beyond the bytes left, a short file); nothing is returned then.
    static std::vector<std::unique_ptr<COldMailRecord>> ReadMailFile(CArchive& ar, int32_t folder);
    // Status of a record's flags.
    static int32_t StatusFromFlags(uint32_t flags);

private:
    std::string m_strFolder;
    std::vector<std::string> m_folderNames;
    std::vector<std::unique_ptr<COldMailRecord>> m_records;
    bool m_bValid = false;
    std::string m_strReason;
};

// "Import Old Velantrix Mail": folder edit (2215), Browse (2212), OK and Cancel.
class COldMailImportDlg : public QDialog {
public:
    static constexpr int IDC_FOLDER = 2215;
    static constexpr int IDC_BROWSE = 2212;

    explicit COldMailImportDlg(QWidget* parent = nullptr);
    // The edit's text without trailing '/' (local path bytes), set by OK.
    const std::string& GetFolder() const { return m_strFolder; }

    void accept() override;

private:
    void OnBrowse();

    QLineEdit* m_pEdit = nullptr;
    std::string m_strFolder;
};

namespace mailtools {
// The folder chosen in the Import Old Velantrix Mail dialog (no parent); empty when
// cancelled. OK takes any text, also an empty one.
std::string SelectOldMailFolder();
} // namespace mailtools
