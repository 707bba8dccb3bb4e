#pragma once
// The mail lists of the folders: one row per mail of the list's box, sorted by a stored key,
// mails made here in bold; e-mail files dropped on a list are added at the top, and
// selected mails are dragged out as ".eml" files.

#include "mailstore/MailBox.h"

#include "common/SpecListBase.h"
#include "core/FileUtil.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CProfile;
class QMimeData;

class CMailListCtrl : public CSpecListBase {
public:
    enum Column { colType = 0, colStatus, colSender, colTo, colDate, colSubject, kColumnCount };
    static constexpr int kDefaultSortKey = -6;  // date, newest first
    static constexpr int kDefaultDateFormat = 2;
    static constexpr size_t kPreviewBytes = 80;

    // kindName: "Received", "Sent", "Trash", "Filter" or "User"; the profile section is
    // "MailBox" + kindName (none when empty). profile may be null (nothing read or written).
    CMailListCtrl(const std::string& kindName, CProfile* profile, QWidget* parent = nullptr);
    ~CMailListCtrl() override;

    // Columns, header arrow, drop target; call once the list is set up.
    void InitControl();

    virtual std::string GetName() const { return m_strFolderName; }
    virtual bool IsSystemFileName(const std::string&) const { return false; }
    // String ids of the column titles, ending in -1.
    virtual std::vector<int> GetColumns() const;
    virtual bool ImportMorvanFolder(const std::string&) { return false; }
    // Writes the box atomically when there is a path and the box holds records or the file
    // exists. After a failed load whose file could not be kept aside then, the damaged file is
    // first renamed aside ("<file>.bak").
    // False when nothing could be written. A save that writes clears the changes.
    virtual bool SaveFolder();
    // What changed since the box was loaded or saved: AddRecord, AddRecords, RefreshRow,
    // DuplicateMail and dropped e-mails add changeAdded, DetachRow, DeleteRow and
    // DeleteSelected changeRemoved; Reload from the list's file clears them. Callers that change records in place
    // mark it with MarkChanged.
    enum Change : unsigned { changeNone = 0, changeAdded = 1, changeRemoved = 2 };
    unsigned GetChanges() const { return m_nChanges; }
    void MarkChanged(unsigned change = changeAdded) { m_nChanges |= change; }
    // Saves the folder (SaveFolder) when something changed and the list has a file; false when
    // a change is left unsaved.
    bool SaveIfChanged();
    // The system's error number of the last save that failed; 0 when none is known.
    int GetSaveError() const { return m_nSaveError; }
    // Runs after e-mail files dropped on the list were added (its owner saves them).
    void SetDropHandler(std::function<void()> handler) { m_onDrop = std::move(handler); }
    // Mail data folder + folder name + ".zml"; empty without a usable folder name.
    virtual std::string GetFilePath() const;

    const std::string& GetSection() const { return m_strSection; }
    void SetFolderName(const std::string& name) { m_strFolderName = name; }
    const std::string& GetFolderName() const { return m_strFolderName; }
    // The folder holding the box files (default: the mail data folder).
    void SetMailDataFolder(const std::string& folder) { m_strDataFolder = folder; }
    std::string GetMailDataFolder() const;

    CMailBox& GetBox() { return m_box; }
    CMailRecord* GetRecord(int row) const;
    // The sort key (the profile's "SortBy"): |key| picks the comparison (1 kind, 3 status,
    // 4 From, 5 To, 6 date, 7 Subject, others none), a negative key reverses it. The header's
    // arrow stands on the column the comparison orders.
    int GetSortKey() const { return m_nSortKey; }
    void SetSortKey(int key);
    // The key that orders a column (ascending), 0 for none; the column a key orders, -1 for none.
    static int SortKeyOfColumn(int column);
    static int ColumnOfSortKey(int key);
    int GetDateFormat() const { return m_nDateFormat; }
    const std::vector<int>& GetHiddenColumns() const { return m_hiddenColumns; }

    // Empties the box and the rows, loads (predecessor folder when given, else the list's
    // file) and fills the rows sorted. Returns the load result. A file that cannot be read
    // whole is kept aside at once ("<file>.bak", a copy staying in its place until the next
    // save) and the user is told the folder, how many mails were read and where it is kept.
    bool Reload(const std::string& morvanFolder = {});
    // Appends the records of a box file; false when it cannot be read (records read before
    // an error stay).
    bool LoadFile(const std::string& path);

    void AddRecord(int row, std::unique_ptr<CMailRecord> record);
    // The records in order from row on, the bold rows rebuilt once.
    void AddRecords(int row, std::vector<std::unique_ptr<CMailRecord>> records);
    void RefreshRow(int row);
    void DeleteRow(int row);
    void DeleteSelected();
    std::unique_ptr<CMailRecord> DetachRow(int row);
    // Every row selected and focused, or neither; row `except` gets the opposite.
    void SelectAll(bool select, int except = -1);
    int FindSameMail(const CMailRecord& record) const;
    int CollectMatching(const std::function<bool(const CMailRecord&)>& criterion, CMailBox& box) const;
    void SetDateFormat(int format);
    void AdjustColumnWidths(bool redraw);
    void DuplicateMail(int count, bool stamp);

    // The row's text for a column, made from its record.
    std::string GetItemText(int row, int column) const override;
    // The row icon of the record's kind; none for a kind without one.
    QIcon GetItemIcon(int row) const override;
    // Texts of a row as shown (CP932).
    std::string RowText(const CMailRecord& record, int column) const;
    // The body without line breaks, cut to kPreviewBytes whole characters + "..." when longer.
    static std::string BodyPreview(const std::string& body);

    // Rows whose records were made here (origin 0), ascending.
    void RebuildBoldRows();
    // Sorts the rows by the sort key.
    void SortRows();

    // Adds the e-mails of dropped data at the top, in the data's order; the count added.
    int DropEmails(const QMimeData& data);
    // The drag data of the selected rows: their ".eml" files (named by subject, "(1)", ...
    // for repeats) and the private block with the list's name; null without a selected row.
    std::unique_ptr<QMimeData> MakeDragData();
    // Whether the list takes drops and lets mails be dragged out.
    virtual bool WantsDropTarget() const { return true; }
    virtual bool CanDragOut() const { return true; }

protected:
    void DrawRowHook(QPainter& painter, int row, intptr_t itemData) const override;
    // A header click: the column's key, negative for descending, kept and applied.
    void SortItems(int column, bool ascending) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

    void SetHiddenColumns(std::vector<int> columns) { m_hiddenColumns = std::move(columns); }
    // The system box files are "~Sys~<name>.zml".
    std::string SystemFilePath(const char* fileName) const;
    bool ImportMorvan(const std::string& folder, bool sent, const char* archiveName);

private:
    void KeepDamagedFile(const std::string& path);
    void SetRecordRows(const std::vector<CMailRecord*>& records);
    std::vector<CMailRecord*> SortedRecords(std::vector<CMailRecord*> records) const;

    std::string m_strSection;
    std::string m_strFolderName;
    std::string m_strDataFolder;
    CProfile* m_pProfile = nullptr;
    CMailBox m_box;
    int m_nSortKey = kDefaultSortKey;
    int m_nDateFormat = kDefaultDateFormat;
    std::vector<int> m_hiddenColumns;
    bool m_bLoadFailed = false;
    unsigned m_nChanges = changeNone;
    int m_nSaveError = 0;
    std::function<void()> m_onDrop;
    bool m_bRowsComplete = true;
    std::unique_ptr<CVxTempFolder> m_pTempFolder;
    std::vector<QIcon> m_rowIcons;  // by mail kind
};

class CReceivedListCtrl : public CMailListCtrl {
public:
    explicit CReceivedListCtrl(CProfile* profile, QWidget* parent = nullptr);
    std::string GetName() const override;
    bool IsSystemFileName(const std::string& name) const override;
    bool ImportMorvanFolder(const std::string& folder) override;
    std::string GetFilePath() const override;
};

class CSentListCtrl : public CMailListCtrl {
public:
    explicit CSentListCtrl(CProfile* profile, QWidget* parent = nullptr);
    std::string GetName() const override;
    bool IsSystemFileName(const std::string& name) const override;
    std::vector<int> GetColumns() const override;
    bool ImportMorvanFolder(const std::string& folder) override;
    std::string GetFilePath() const override;
};

class CTrashListCtrl : public CMailListCtrl {
public:
    explicit CTrashListCtrl(CProfile* profile, QWidget* parent = nullptr);
    std::string GetName() const override;
    bool SaveFolder() override { return true; }
    std::string GetFilePath() const override { return {}; }
};

class CFilterListCtrl : public CMailListCtrl {
public:
    explicit CFilterListCtrl(CProfile* profile, QWidget* parent = nullptr);
    std::string GetName() const override;
    bool SaveFolder() override { return true; }
    std::string GetFilePath() const override { return {}; }
    bool WantsDropTarget() const override { return false; }
    bool CanDragOut() const override { return false; }
};

class CUserListCtrl : public CMailListCtrl {
public:
    explicit CUserListCtrl(CProfile* profile, QWidget* parent = nullptr);
};

// Selecting sets the row selected and focused and scrolls it into view; clearing removes both.
void ListSelectItem(CMailListCtrl& list, int row, bool select);
