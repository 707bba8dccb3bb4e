#pragma once
// Browsers of the files on a phone: its folders (dialog 288) and its ringtone list (dialog
// 273). Chosen files are fetched through the engine into a temporary file and copied where
// the user says. Both need the phone's engine open while they run.

#include "engine/CommEngineBrowse.h"

#include <QtWidgets/QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CRingtonePhone;
class QTreeWidget;
class QTreeWidgetItem;

// The folder and save questions of the browsers (QFileDialog by default; tests script them).
class IBrowserFileDialogs {
public:
    virtual ~IBrowserFileDialogs() = default;
    // A folder (UTF-8), or nothing on Cancel.
    virtual std::optional<std::string> ChooseFolder(QWidget* parent, const std::string& title,
                                                    const std::string& start) = 0;
    // A file to save as (UTF-8), asking before overwriting; nothing on Cancel. filter is in
    // the "Text (*.a)|*.a||" form.
    virtual std::optional<std::string> ChooseSaveFile(QWidget* parent, const std::string& name,
                                                      const std::string& filter) = 0;
};

// Save-dialog filters by the file's lower-cased name.
std::string PhoneFileFilter(const std::string& name);
std::string PhoneRingtoneFilter(const std::string& name, bool midi);
// A chosen path without extension gets the filter's first one ("*.*" gives none).
std::string AddFilterExtension(const std::string& path, const std::string& filter);

// What the two browsers share: the selection, the destination and the saving loop.
class CPhoneBrowserBase : public QDialog {
public:
    static constexpr int IDC_TREE = 2432;
    static constexpr int IDC_LIST = 2434;
    static constexpr int kPauseMs = 500;

    CPhoneBrowserBase(CRingtonePhone& phone, QWidget* parent);
    ~CPhoneBrowserBase() override;

    void SetFileDialogs(std::unique_ptr<IBrowserFileDialogs> dialogs);
    // Waits between two files (ms); tests count the calls.
    void SetPause(std::function<void(int ms)> pause);

    // Saves the selected rows of the list.
    void SaveSelection();

    QTreeWidget* Tree() const { return m_pTree; }
    QTreeWidget* List() const { return m_pList; }

protected:
    struct Strings {
        std::string noSelection, folderTitle, overwrite;
        size_t maxRows;
    };
    // Fetches list row into transfer; false on failure with the engine's error in error.
    virtual bool Fetch(int row, const std::string& transfer, int& error) = 0;
    // Writes the fetched row to destination; false when it could not.
    virtual bool Store(int row, const std::string& transfer, const std::string& destination) = 0;
    virtual std::string RowName(int row) const = 0;
    virtual std::string RowFilter(int row) const = 0;
    virtual std::string FinishDestination(int row, std::string destination) const { return destination; }
    virtual bool CreatesTransferFile() const { return false; }
    virtual Strings Texts() const = 0;

    void BuildControls(int saveId, const char* title, int exitId);
    void AddListRow(const std::string& name, uint32_t size, int data);
    void ShowEngineError(int error);
    int EngineError() const;

    CRingtonePhone& m_phone;
    QTreeWidget* m_pTree = nullptr;
    QTreeWidget* m_pList = nullptr;

private:
    enum class RowResult { saved, failed, cancelled };
    RowResult SaveRow(int row, size_t count, bool first);
    void OnListMenu(const QPoint& pos);

    std::unique_ptr<IBrowserFileDialogs> m_pDialogs;
    std::function<void(int)> m_pause;
    std::string m_strDestFolder;  // UTF-8; the previous choice
    bool m_bDestChosen = false;
    bool m_bOverwriteConfirmed = false;
};

// Dialog 288: the phone's folders on the left, the open folder's files on the right.
class CPhoneFileBrowserDlg : public CPhoneBrowserBase {
public:
    static constexpr int IDD = 288;
    static constexpr int IDC_SAVE = 2458;

    CPhoneFileBrowserDlg(CRingtonePhone& phone, QWidget* parent = nullptr);
    // Reads the first level and runs the dialog.
    int DoModal();
    // Reads the first level; false when the engine failed (its error shown).
    bool Init();

    // For tests: the tree item of a folder path ("A/B"), null when not in the tree.
    QTreeWidgetItem* ItemOfPath(const std::string& path) const;

private:
    struct Folder {
        CE_WuFolder record{};
        std::vector<CE_WuFileEntry> files;
    };
    struct TreeMapEntry {
        std::string name;        // CP932
        QTreeWidgetItem* item;
        int parentPlusOne;       // folder index of the parent plus 1; 0 for the first level
    };

    void OnSelectionChanged();
    void OnExpanded(QTreeWidgetItem* item);
    void OpenItem(QTreeWidgetItem* item);
    bool ReadFolder(QTreeWidgetItem* item);
    void CollapseBranch(QTreeWidgetItem* item);
    int FolderOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* AddFolderItem(QTreeWidgetItem* parent, int folder);

    bool Fetch(int row, const std::string& transfer, int& error) override;
    bool Store(int row, const std::string& transfer, const std::string& destination) override;
    std::string RowName(int row) const override;
    std::string RowFilter(int row) const override;
    Strings Texts() const override;

    std::vector<Folder> m_folders;
    std::vector<TreeMapEntry> m_treeMap;  // one per folder record, same index
    QTreeWidgetItem* m_pOpenItem = nullptr;
    QTreeWidgetItem* m_pUnderWay = nullptr;
    int m_nCurFolder = -1;
};

// Dialog 273 "Ringtone Files": the phone's ringtones by category.
class CPhoneRingtoneBrowserDlg : public CPhoneBrowserBase {
public:
    static constexpr int IDD = 273;
    static constexpr int IDC_SAVE = 2435;
    static constexpr int IDC_EXIT = 2428;

    CPhoneRingtoneBrowserDlg(CRingtonePhone& phone, QWidget* parent = nullptr);
    // Reads the list and runs the dialog; an empty list is only reported.
    int DoModal();
    // Reads the list; false when the engine failed (its error shown).
    bool Init();
    bool IsMidi() const { return m_bMidi; }
    int EntryCount() const { return int(m_entries.size()); }

private:
    void OnCategoryChanged();

    bool Fetch(int row, const std::string& transfer, int& error) override;
    bool Store(int row, const std::string& transfer, const std::string& destination) override;
    std::string RowName(int row) const override;
    std::string RowFilter(int row) const override;
    std::string FinishDestination(int row, std::string destination) const override;
    bool CreatesTransferFile() const override { return true; }
    Strings Texts() const override;
    int EntryOfRow(int row) const;

    std::vector<CE_CmRingtoneEntry> m_entries;
    bool m_bMidi = false;
};

// For Read from phone: with the engine created, runs the ringtone browser when the engine
// has the ringtone list, else the folder browser when it has the folder entry points.
// notBrowsable: neither (the caller reads as before); the engine is opened for the dialog
// and closed after it.
enum class PhoneBrowseResult { notBrowsable, failed, shown };
PhoneBrowseResult BrowsePhoneFiles(CRingtonePhone& phone, QWidget* parent = nullptr);
