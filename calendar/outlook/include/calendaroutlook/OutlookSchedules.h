#pragma once
// The Outlook exchange engine: reads the appointments and occurrences of the chosen store
// folders that fall into a date range (sorted by start), and writes records into one folder
// unless an equal appointment is already there. Folder choice and progress go through
// IOutlookExchangeUi; messages are message boxes, trace lines go to VXTrace.

#include "calendaroutlook/OutlookAppointment.h"
#include "ui/Cp932Text.h"

#include <memory>
#include <string>
#include <vector>

class QWidget;

class IOutlookExchangeUi {
public:
    virtual ~IOutlookExchangeUi() = default;
    // The folder dialog: IDOK with the chosen folders (in order), anything else to stop.
    virtual int ChooseFolders(bool importMode, std::vector<OL8_MAPIFolder>& chosen) = 0;
    // The progress window; the main window is held modal while it is open.
    virtual void ProgressOpen(const std::string& text) = 0;
    // False when the user cancelled.
    virtual bool ProgressStep(const std::string& text, int position, int range) = 0;
    virtual void ProgressClose() = 0;
};

// The dialogs of the program: the folder dialog and progress window over parent.
std::unique_ptr<IOutlookExchangeUi> MakeOutlookExchangeUi(QWidget* parent);

class COutlookSchedules {
public:
    // Dates are cut to 00:00:00 (start) and 23:59:59 (end). ui is not owned.
    COutlookSchedules(const OlDateTime& rangeStart, const OlDateTime& rangeEnd, bool importAppointments,
                      bool importMeetings, IOutlookExchangeUi* ui);
    ~COutlookSchedules();
    COutlookSchedules(const COutlookSchedules&) = delete;
    COutlookSchedules& operator=(const COutlookSchedules&) = delete;

    bool IsOutlookAvailable() const { return m_bOutlookAvailable; }
    // True when the chosen folders were read completely.
    bool Import();
    // True after a complete export of the records held.
    bool Export();

    int GetCount() const { return int(m_records.size()); }
    const COutlookAppointment& GetAt(int i) const { return *m_records[size_t(i)]; }
    void AddRecord(const COutlookAppointment& record);

    // Sorts by start with the shell sort of gaps 1, 4, 13, ...
    static void SortByStart(std::vector<std::unique_ptr<COutlookAppointment>>& records);
    bool meetImportCondition(const COutlookAppointment& a) const;

    // The items of the last import whose texts held characters CP932 cannot hold, read as
    // their plain forms, by subject.
    const vxtext::FoldNotice& GetFoldNotice() const { return m_foldNotice; }
    // What the last import could not bring in as the files have it (UTF-8): each item taken
    // that lost a part, by subject and what, at most five lines and how many more; the tasks and
    // journal entries skipped; the files that gave nothing, by name and why. Empty when nothing
    // was lost.
    std::string GetLossNotice() const;

    const OlDateTime& RangeStart() const { return m_rangeStart; }
    const OlDateTime& RangeEnd() const { return m_rangeEnd; }

private:
    enum class FolderResult { ok, failed, cancelled };
    FolderResult ImportFolder(const OL8_MAPIFolder& folder, const std::string& text, int position, int range);
    // Takes the item's records (a recurring item's occurrences in the range) and notes its folds.
    void TakeAppointment(const OL9_AppointmentItem& item);
    // True when every occurrence in the range was taken.
    bool TakeRecords(const OL9_AppointmentItem& item);
    // Adds the record; an all-day one of several days as one record a day within the range.
    void AddRecordDays(const COutlookAppointment& record);
    // The appointments a folder holds, every event of every file, for the equal test.
    static std::vector<COutlookAppointment> ReadHeld(const OL9_Items& items);
    // Empty when added; else why not, with *path the item's file ("" when no item was made).
    static std::string AddItem(const OL9_Items& items, const COutlookAppointment& record, std::string* path);

    std::vector<std::unique_ptr<COutlookAppointment>> m_records;
    vxtext::FoldNotice m_foldNotice;
    struct Loss {
        std::string subject;  // CP932
        std::string what;     // UTF-8
    };
    std::vector<Loss> m_losses;
    std::vector<Loss> m_unreadFiles;  // file name (UTF-8) and why
    std::vector<Loss> m_cutFiles;     // file name (UTF-8) and what was left out
    int m_skippedOther = 0;
    OlDateTime m_rangeStart;
    OlDateTime m_rangeEnd;
    bool m_bImportAppointments;
    bool m_bImportMeetings;
    std::unique_ptr<OL9_Items> m_pItems;
    IOutlookExchangeUi* m_pUi;
    bool m_bOutlookAvailable = false;
};
