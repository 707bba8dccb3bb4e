#pragma once
// The predecessor product's mail: "MailData.ini" (section FolderList: NumFolders and
// "Folder%03d" names) and mail box archives: signature string "MorvanVevorMailDataFile",
// version 200, count, then the records in the mail record's archive form. The import
// dialog picks the predecessor's version and data folder.

#include "mailstore/MailRecord.h"

#include <QtWidgets/QDialog>

#include <memory>
#include <string>
#include <vector>

class CArchive;
class QLineEdit;
class QRadioButton;

class CMorvanMailSet {
public:
    static constexpr const char* kSignature = "MorvanVevorMailDataFile";
    static constexpr int32_t kVersion = 200;
    static constexpr const char* kListFileName = "MailData.ini";
    static constexpr const char* kInboxFileName = "morvan_inbox.zml";
    static constexpr const char* kOutboxFileName = "morvan_outbox.zml";
    static constexpr size_t kMaxFolderName = 1023;

    CMorvanMailSet() = default;
    CMorvanMailSet(const CMorvanMailSet&) = delete;
    CMorvanMailSet& operator=(const CMorvanMailSet&) = delete;

    // True when MailData.ini exists in folder (also with no folders). The names become those
    // whose "<name>.zml" exists; names a mail folder may not have are skipped.
    bool ReadFolderList(const std::string& folder);
    const std::vector<std::string>& GetFolderNames() const { return m_folderNames; }

    // Appends the archive's records. A wrong signature or version raises badSchema; the
    // records' own exceptions pass on. Records read completely before a fault stay.
    void ReadMailFile(CArchive& ar);
    // A whole box file: false (nothing added) when it is missing or fails to read.
    bool ReadMailBoxFile(const std::string& path);

    int GetCount() const { return int(m_records.size()); }
    CMailRecord* GetAt(int i) const { return m_records.at(size_t(i)).get(); }
    // Hands every record over to the caller (the lists own them).
    std::vector<std::unique_ptr<CMailRecord>> TakeRecords();

private:
    std::vector<std::unique_ptr<CMailRecord>> m_records;
    std::vector<std::string> m_folderNames;
};

// "Morvanのインポート": version radios 2208-2210 (values 0-2), folder edit 2211, Browse 2212.
class CMorvanImportDlg : public QDialog {
public:
    static constexpr int IDC_VERSION6 = 2208;
    static constexpr int IDC_VERSION5 = 2209;
    static constexpr int IDC_VERSION4 = 2210;
    static constexpr int IDC_FOLDER = 2211;
    static constexpr int IDC_BROWSE = 2212;

    explicit CMorvanImportDlg(QWidget* parent = nullptr);

    int GetVersion() const { return m_nVersion; }
    // The folder (local path bytes, no trailing '/'), set when the values were taken.
    const std::string& GetFolder() const { return m_strFolder; }

    // Default data folder of a version value under the documents folder.
    static std::string DefaultFolder(int version);

    void accept() override;

private:
    // Reads the radios and the edit; false (15068, nothing taken) for the program's own
    // mail data folder.
    bool TakeValues();
    void ShowValues();
    void OnVersionClicked();
    void OnBrowse();

    QRadioButton* m_pRadios[3] = {};
    QLineEdit* m_pEdit = nullptr;
    int m_nVersion = 0;
    std::string m_strFolder;
};

namespace mailtools {
// Runs the predecessor import dialog (no parent); the chosen folder, or false when cancelled.
bool SelectMorvanMailFolder(std::string& folder);
} // namespace mailtools
