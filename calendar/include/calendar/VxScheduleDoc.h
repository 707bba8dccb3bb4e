#pragma once
// The calendar document: owns the item list, reads and writes the ".vxs" file, runs the
// document's commands and tells its views what changed.
//
// Views are observers; each change names the view that asked (its own update is skipped)
// and one of the hints below. The phone and Outlook roads come through CScheduleExchange.

#include "calendar/ScheduleList.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CArchive;

enum ScheduleHint : int {
    hintOpenFailed = 0,     // opening a file failed; the document is empty
    hintDeviceChanged = 1,  // connection device or phone changed (sent by the application)
    hintItemsDeleted = 2,
    hintItemsAdded = 3,
    hintItemsChanged = 4,   // edited, moved or shifted in place
};

// Command ids the document handles.
enum : unsigned {
    ID_SCHED_FILE_NEW = 57600,
    ID_SCHED_FILE_SAVE = 57603,
    ID_SCHED_FILE_SAVE_AS = 57604,
    ID_SCHED_COMM_WRITE = 32780,
    ID_SCHED_COMM_READ = 32778,
    ID_SCHED_EXPORT_OUTLOOK = 32788,
    ID_SCHED_IMPORT_OUTLOOK = 32793,
    ID_SCHED_PASSWORD_SETTING = 32807,
    ID_SCHED_INDICATOR_PASSWORD = 32809,
};

class CScheduleDocObserver {
public:
    virtual ~CScheduleDocObserver() = default;
    // sender is the view that caused the change, or null.
    virtual void OnUpdate(CScheduleDocObserver* sender, int hint) = 0;
    // After New and after a successful Open.
    virtual void OnInitialUpdate() {}
};

// The phone and Outlook exchange. Every call of the default one says the feature is not
// available yet and reports that nothing happened.
class CScheduleExchange {
public:
    virtual ~CScheduleExchange() = default;
    // Checks the phone and reads its calendar, appending to list (duplicates skipped, the
    // item limit applied). False when the command ended before reading.
    virtual bool ReadPhone(CScheduleList& list);
    virtual void WritePhone(CScheduleList& list);
    // Runs the import dialog; true when it ended with OK and result holds its items.
    virtual bool ImportOutlook(CScheduleList& result);
    // What the last import read as plain forms of characters CP932 cannot hold (UTF-8, a line
    // per item); empty when nothing.
    virtual std::string ImportNotice() const { return {}; }
    virtual void ExportOutlook(CScheduleList& list);

    static const std::string& NotAvailableText();
};

class CVxScheduleDoc {
public:
    static constexpr const char* kSignature = "KVQZ-ScheduleDataFile";
    static constexpr const char* kExtension = ".vxs";
    static constexpr const char* kDefaultExt = "vxs";
    // The class library's file-dialog filter.
    static constexpr const char* kFilter = "Velantrix Scheduler File (*.vxs)|*.vxs||";
    static constexpr const char* kUntitled = "New File";

    // viewOnly: the edition that only shows documents.
    explicit CVxScheduleDoc(bool viewOnly = false);
    virtual ~CVxScheduleDoc();
    CVxScheduleDoc(const CVxScheduleDoc&) = delete;
    CVxScheduleDoc& operator=(const CVxScheduleDoc&) = delete;

    CScheduleList& GetList() { return m_list; }
    bool IsViewOnly() const { return m_bViewOnly; }

    void AddView(CScheduleDocObserver* view);
    void RemoveView(CScheduleDocObserver* view);
    void UpdateAllViews(CScheduleDocObserver* sender, int hint);

    // Not owned; null restores the default (not available yet).
    void SetExchange(CScheduleExchange* exchange);
    // Where the file dialogs start: the document's folder, empty for a document never saved
    // (the dialog then starts in the documents folder).
    std::string GetFolder() const;

    // ---- document ----
    // Signature, then the list body. A different signature is CArchiveException(badIndex).
    void Serialize(CArchive& ar);
    void DeleteContents();
    bool OnNewDocument();
    // Loads path; on failure the error is shown, the document is empty and views get hint 0.
    bool OnOpenDocument(const std::string& path);
    // Atomic save; a failure is shown and leaves the old file whole.
    bool OnSaveDocument(const std::string& path);
    // When modified: asks Save / Don't Save / Cancel. False when the user cancels or the save fails.
    bool SaveModified();
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }
    bool IsModified() const { return m_bModified; }
    const std::string& GetPathName() const { return m_strPathName; }
    std::string GetTitle() const;

    // What the application's New and Open do: SaveModified, then new or open.
    bool NewDocumentFile();
    bool OpenDocumentFile(const std::string& path);
    bool DoFileSave();
    // Save under path, or under the name the prompt gives when path is empty; a saved file is
    // told to the handler of SetSavedHandler (the recent files).
    bool DoSave(const std::string& path);
    void SetSavedHandler(std::function<void(const std::string& path)> handler) { m_onSaved = std::move(handler); }

    // ---- commands ----
    // Runs the handler of a document command; false for other ids.
    bool OnCmdMsg(unsigned id);
    void OnFileNew();
    void OnFileSave() { DoFileSave(); }
    void OnFileSaveAs() { DoSave({}); }
    void OnCommRead();
    void OnCommWrite();
    void OnImportOutlook();
    void OnExportOutlook();
    void OnPasswordSetting();
    struct PaneState {
        std::string text;
        bool lockIcon = false;
    };
    PaneState OnUpdatePasswordPane() const { return {{}, m_list.HasPassword()}; }

    // ---- item operations for the views ----
    // Normalises and adds item; false (item not taken, message shown) when the list is full.
    bool AddNewItem(CScheduleDocObserver* sender, CScheduleItem* item);
    // Moves list's items in; message when some did not fit (they stay in list). Returns the count moved.
    int AppendList(CScheduleList& list);
    int AddItems(CScheduleDocObserver* sender, CScheduleList& list);
    // item must belong to the document; false (nothing changed) otherwise.
    bool ReplaceItem(CScheduleDocObserver* sender, CScheduleItem* item, const CScheduleItem& values);
    void DeleteItems(CScheduleDocObserver* sender, const CScheduleList& refs);
    // Adds shifted copies of the items at indices; true when all fitted.
    bool CopyItemsShifted(CScheduleDocObserver* sender, int32_t days, int32_t date, int count, const int* indices);
    void MoveItems(CScheduleDocObserver* sender, int32_t days, int32_t date, int count, const int* indices);

private:
    CScheduleExchange& Exchange();
    // Throws CArchiveException(badIndex) for another signature.
    static void ReadSignature(CArchive& ar);
    // The save dialog over the active window, proposing suggested in GetFolder(); the path
    // named by the chosen filter, nullopt when cancelled.
    std::optional<std::string> AskSavePath(const std::string& suggested) const;

    CScheduleList m_list;
    const bool m_bViewOnly;
    bool m_bModified = false;
    std::string m_strPathName;
    std::vector<CScheduleDocObserver*> m_views;
    CScheduleExchange* m_exchange = nullptr;
    std::function<void(const std::string&)> m_onSaved;
};
