#pragma once
// User standard formats: numbered short texts kept on the PC in "VelantrixUserString.dat"
// (mail data folder), their list control, the Edit User Standard Format dialog and its item
// dialog. Texts are CP932 and may hold pictographs of set 1.
//
// File (archive form): signature string "VelantrixUserStringDataFile", version 100 (32-bit),
// count (32-bit), then per item: version 100, number (signed 32-bit), text (archive string).

#include "common/SpecListBase.h"
#include "vxext/ResizeDlgBase.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CArchive;
class CProfile;
class CSpecCharEdit;
class CSpecCharPopup;
class CUserFormatPhone;
class CUserFormatPhoneInfo;
class QAbstractItemView;
class QMimeData;
class QPushButton;

struct CUserFormatItem {
    int32_t m_nNumber = 0;
    std::string m_strText;
};

// The file's items: loading appends each item as it is read, so the items read before a
// fault stay in items when the archive exception is raised; storing writes items.
void SerializeUserFormats(CArchive& ar, std::vector<CUserFormatItem>& items);

// Index of the first selected row of a list view; -1 when none.
int GetFirstSelectedItem(const QAbstractItemView* list);

// The number the first row gets at close: start, or 1 when the last of rows rows would pass
// the 32-bit range with it.
int UserFormatStartNumber(int start, int rows);

class CUserFormatListCtrl;

// Drops onto the list: CF_TEXT becomes one item (all its lines).
class CUserFormatDropTarget {
public:
    explicit CUserFormatDropTarget(CUserFormatListCtrl& list) : m_list(list) {}
    // Copy when the data offers CF_TEXT, none otherwise.
    Qt::DropAction OnDragOver(const QMimeData& data) const;
    // True whenever text was offered; a non-empty text is added.
    bool OnDrop(const QMimeData& data);

private:
    CUserFormatListCtrl& m_list;
};

class CUserFormatListCtrl : public CSpecListBase {
public:
    static constexpr int IDC = 2162;
    static constexpr const char* kFileName = "VelantrixUserString.dat";
    static constexpr const char* kSignature = "VelantrixUserStringDataFile";
    static constexpr int32_t kVersion = 100;

    explicit CUserFormatListCtrl(QWidget* parent = nullptr);
    ~CUserFormatListCtrl() override;

    // "<documents>/Velantrix/Mail/VelantrixUserString.dat".
    static std::string DefaultFilePath();
    void SetFilePath(const std::string& path) { m_strPath = path; }
    const std::string& GetFilePath() const { return m_strPath; }

    // Accepts drops, sets up the column, empties the list and loads the file.
    void Init();
    // True when the file was read without error. A file that cannot be opened leaves the
    // list empty; a damaged one keeps the rows read before the fault.
    bool LoadFile();
    // Writes the rows atomically. A file that failed to load is first kept aside (".bak",
    // numbered when taken); false when that or the write fails (the old file then stays).
    bool SaveFile();
    // Raises CArchiveException: badIndex for a wrong signature, badSchema for a version
    // other than 100; rows read before stay.
    void Serialize(CArchive& ar);

    int GetSelectedCount() const;
    // Record of the first selected row; null when none.
    CUserFormatItem* GetSelectedFormat() const;
    CUserFormatItem* GetFormat(int row) const;
    // Inserts a copy before the first selected row (at the end when none).
    void AddFormat(const CUserFormatItem& item);
    // Copies number and text into the first selected row's record.
    void ReplaceSelected(const CUserFormatItem& item);
    // Deletes every selected row; returns the lowest deleted position, -1 when none.
    int DeleteSelected();
    // Smallest number 0..9999 that no row carries; -1 when all are taken.
    int GetFreeNumber() const;
    // Row of the number; -1 when none.
    int FindNumber(int number) const;
    // Row i gets base + i; returns the row count.
    int Renumber(int base);
    void Sort();
    // -1, 0 or 1 by the user's locale ignoring case, kana type and width, negated for key -1;
    // 0 for any other key.
    static int CompareFormats(const CUserFormatItem& a, const CUserFormatItem& b, int sortKey);
    void FitColumns();
    // Selects and focuses row (scrolled into view); -1 selects every row.
    void SelectRow(int row);
    int GetSortKey() const { return m_nSortKey; }
    // Adds the text as one item with a free number when not empty.
    bool DropText(const std::string& text);
    // Null before Init.
    CUserFormatDropTarget* GetDropTarget() const { return m_pDropTarget.get(); }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void ResetTexts();
    intptr_t Adopt(std::unique_ptr<CUserFormatItem> item);
    void RemoveRow(int row);

    std::string m_strPath;
    std::map<intptr_t, std::unique_ptr<CUserFormatItem>> m_records;  // by item data
    int m_nSortKey = 1;
    std::unique_ptr<CUserFormatDropTarget> m_pDropTarget;
    bool m_bLoadDamaged = false;
    bool m_bColumnSet = false;
};

class CUserFormatDlg : public CResizeDlgBase {
public:
    static constexpr int IDD = 526;
    static constexpr int IDC_READ = 2025, IDC_UPDATE = 2026, IDC_ADD = 2003, IDC_EDIT = 2069, IDC_DELETE = 2033;

    // filePath empty: the default file.
    explicit CUserFormatDlg(CProfile* profile, QWidget* parent = nullptr, const std::string& filePath = {});
    ~CUserFormatDlg() override;

    CUserFormatListCtrl* List() const { return m_pList; }
    CUserFormatPhone* Phone() const { return m_pPhone.get(); }
    void OnAdd();
    void OnEdit();
    void OnDelete();
    void UpdateButtons();
    // Close, Escape and the close box: renumber from the device's start number and save.
    void done(int r) override;

private:
    void SaveOnce();

    CProfile* m_pProfile;
    std::unique_ptr<CUserFormatPhone> m_pPhone;
    CUserFormatListCtrl* m_pList = nullptr;
    QPushButton* m_pEdit = nullptr;
    QPushButton* m_pDelete = nullptr;
    bool m_bSaved = false;
};

class CUserFormatEditDlg : public QDialog {
public:
    static constexpr int IDD = 550;
    static constexpr int IDC_TEXT = 2161, IDC_PICTOGRAPH = 2155;

    // Edits item's text in place on OK; list and info are not used.
    CUserFormatEditDlg(CUserFormatItem* item, CUserFormatListCtrl* list, const CUserFormatPhoneInfo* info,
                       CProfile* profile, QWidget* parent = nullptr);
    ~CUserFormatEditDlg() override;

    CSpecCharEdit* Edit() const { return m_pEdit; }
    CSpecCharPopup* Palette() const { return m_pPalette.get(); }
    QPushButton* PictographButton() const { return m_pButton; }
    // Shows the palette when hidden and hides it when shown; the button follows.
    void TogglePalette(bool reactivate);
    void accept() override;

private:
    CUserFormatItem* m_pItem;
    CSpecCharEdit* m_pEdit = nullptr;
    QPushButton* m_pButton = nullptr;
    std::unique_ptr<CSpecCharPopup> m_pPalette;
};

namespace mailtools {
// Command 32804: runs the Edit User Standard Format dialog.
void RunUserFormatCommand(CProfile* profile);
} // namespace mailtools
