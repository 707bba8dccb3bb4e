/*
 * Moves appointments between Outlook calendar folders and a list of records held in memory. Import
 * empties the list, lets the user choose folders and passes their items through ImportFolder,
 * TakeAppointment and TakeRecords, which filter by type and date range, expand recurring items and
 * split longer all-day events into days; the list is then sorted by start. What could not be taken
 * whole is noted on the way and read back by GetLossNotice until the next Import resets it. Export
 * goes the other way: it writes the list to one chosen folder, leaving out records equal to an
 * appointment already read from there.
 */
#include "calendaroutlook/OutlookSchedules.h"

#include "calendaroutlook/OutlookRecurrence.h"
#include "calendaroutlook/OutlookStrings.h"

#include "core/FileError.h"
#include "core/VxTrace.h"
#include "ui/MessageBox.h"
#include "ui/QtText.h"

#include <algorithm>
#include <chrono>

using namespace std::chrono;

namespace {

// Reasons of the store's own, where no system call names one.
constexpr const char* kItemUnreadable = "the item file could not be read";
constexpr const char* kNoNewItem = "the folder gives no new appointment";

} // namespace

// The range is widened to whole days: 1 to 31 March runs from 1 March 00:00:00 to 31 March
// 23:59:59. The end keeps the valid flag it came with.
COutlookSchedules::COutlookSchedules(const OlDateTime& rangeStart, const OlDateTime& rangeEnd, bool importAppointments,
                                     bool importMeetings, IOutlookExchangeUi* ui)
    : m_rangeStart(rangeStart.DateOnly()),
      m_rangeEnd{rangeEnd.DateOnly().value + hours(23) + minutes(59) + seconds(59), rangeEnd.valid},
      m_bImportAppointments(importAppointments), m_bImportMeetings(importMeetings), m_pUi(ui)
{
    // A probe whether the Outlook automation object can be created. Export gives up at once when
    // it cannot; Import does not look at the flag.
    OL8_DApplication test;
    m_bOutlookAvailable = test.CreateDispatch("Outlook.Application");
}

COutlookSchedules::~COutlookSchedules() = default;

void COutlookSchedules::AddRecord(const COutlookAppointment& record)
{
    // The list owns a copy, so callers may go on changing their record, and sorting swaps pointers
    // instead of whole records.
    m_records.push_back(std::make_unique<COutlookAppointment>(record));
}

// Tells whether an item that does not recur is wanted. Both comparisons are strict, so an event
// that ends at midnight as the first day of the range begins is left out, while one running across
// that midnight is taken.
bool COutlookSchedules::meetImportCondition(const COutlookAppointment& a) const
{
    // Status 0 is judged by the appointment flag and any other status by the meeting flag.
    if (a.m_nMeetingStatus == 0 ? !m_bImportAppointments : !m_bImportMeetings) {
        VXTrace::Trace(a.m_nMeetingStatus == 0 ? "meetImportCondition()--appointment flag is FALSE.\n"
                                               : "meetImportCondition()--meeting flag is FALSE.\n");
        return false;
    }
    return a.m_end.value > m_rangeStart.value && a.m_start.value < m_rangeEnd.value;
}

// Shell sort in place, with gaps from the series 1, 4, 13 and so on. For 20 records the limit is
// 20 / 3 = 6, so the gap grows to 13 and the passes run with 13, 4 and 1; the last pass leaves the
// list fully ordered.
void COutlookSchedules::SortByStart(std::vector<std::unique_ptr<COutlookAppointment>>& r)
{
    const int n = int(r.size());
    int h = 1;
    while (h < n / 3)
        h = 3 * h + 1;
    for (; h > 0; h /= 3)
        for (int i = h; i < n; ++i)
            for (int j = i - h; j >= 0; j -= h) {
                // Equal starts do not stop the swapping, so the order of import is not kept among
                // them: two records with the same start change places.
                if (r[size_t(j)]->m_start.value < r[size_t(j + h)]->m_start.value)
                    break;
                std::swap(r[size_t(j)], r[size_t(j + h)]);
            }
}

// Takes the records of one item and notes what was lost on the way, so that GetLossNotice can name
// the item by its subject.
void COutlookSchedules::TakeAppointment(const OL9_AppointmentItem& item)
{
    // Counted before TakeRecords runs: the difference afterwards shows whether this item gave any
    // record. One that gave none, by filter or by range, leaves no notice either.
    const size_t before = m_records.size();
    const bool whole = TakeRecords(item);
    if (m_records.size() == before)
        return;
    m_foldNotice.Add(Cp932ToQString(item.GetSubject()), item.GetFoldedChars());
    std::string what;
    for (const std::string& loss : item.GetLosses())
        what += (what.empty() ? "" : ", ") + loss;
    // A false result means the expansion was cut short. With the losses "a" and "b" the text
    // becomes "a, b, occurrences past the first ...".
    if (!whole)
        what += std::string(what.empty() ? "" : ", ") + "occurrences past the first " + std::to_string(kOlMaxOccurrences);
    if (!what.empty())
        m_losses.push_back({item.GetSubject(), what});
}

// Adds one record, or several for an all-day event longer than a day. An event from 10 March 00:00
// to 13 March 00:00, with a range of 11 to 12 March, gives two records, for the 11th and the 12th.
void COutlookSchedules::AddRecordDays(const COutlookAppointment& a)
{
    const OlDateTime first = a.m_start.DateOnly();
    // Timed events, events without a valid end and those of a day or less stay as they are. The
    // range is not tested on this path; the caller has done it.
    if (!a.m_nAllDay || !a.m_end.valid || a.m_end.value - first.value <= days(1)) {
        AddRecord(a);
        return;
    }
    // The item holds one day: one record a day the event covers, in the range.
    for (local_seconds day = first.value; day < a.m_end.value && day < m_rangeEnd.value; day += days(1)) {
        // The event may begin before the range; days that end by the range start are passed over,
        // and the loop condition stops at the range end.
        if (day + days(1) <= m_rangeStart.value)
            continue;
        COutlookAppointment one = a;
        one.m_start = {day, true};
        one.m_end = {day + days(1), true};
        AddRecord(one);
    }
}

// Adds the records of one item in one of three ways: a single event, a series that expands itself,
// or a series walked through its pattern. False comes back only when GetOccurrences reports that
// it did not give the whole series; an item filtered out or without a usable pattern gives true
// and no records.
bool COutlookSchedules::TakeRecords(const OL9_AppointmentItem& item)
{
    if (!item.GetIsRecurring()) {
        COutlookAppointment a;
        a.ReadFrom(item);
        if (meetImportCondition(a))
            AddRecordDays(a);
        return true;
    }
    // A series is filtered by type alone at this point. Its own start may lie long before the
    // range while later occurrences fall inside, so meetImportCondition would be the wrong test.
    if (item.GetMeetingStatus() != 0 && !m_bImportMeetings)
        return true;
    if (item.GetMeetingStatus() == 0 && !m_bImportAppointments) {
        VXTrace::Trace("Appointment flag is FALSE.\n");
        return true;
    }
    if (item.ExpandsItself()) {
        // Expanded in the file's own zone, each occurrence converted to local time.
        std::vector<OlOccurrenceData> occurrences;
        const bool whole = item.GetOccurrences(m_rangeStart, m_rangeEnd, occurrences);
        for (const OlOccurrenceData& o : occurrences) {
            COutlookAppointment a;
            // A changed occurrence brings its own item, so its texts and settings replace those of
            // the series. The fields set below must follow ReadFrom, since they override what it
            // read.
            a.ReadFrom(o.changed ? *o.changed : item);
            // The status stays that of the series, which is the one the type filter above was
            // applied to.
            a.m_nMeetingStatus = item.GetMeetingStatus();
            a.m_nRecurring = 1;
            a.m_start = o.start;
            a.m_end = o.end;
            AddRecordDays(a);
        }
        return whole;
    }
    if (!item.GetRecurrencePattern()) {
        VXTrace::Trace("GetRecurrencePattern() return NULL\n");
        return true;
    }
    COutlookRecurrence rec(&item);
    if (!rec.RecurrenceInit()) {
        VXTrace::Trace("RecurrenceInit() return NULL\n");
        return true;
    }
    COutlookOccurrence occ;
    if (!rec.FindFirstRecent(occ, m_rangeStart))
        return true;
    VXTrace::Trace("rec.FindFirstRecent OK.\n");
    for (;;) {
        // Stop by where the pattern puts the occurrence, not where an exception moved it.
        if (m_rangeEnd.value <= rec.CurrentStart().value)
            break;
        // An exception may have been moved out of the range although its place in the pattern lies
        // inside, so it is tested by its own times. Deleted occurrences are passed over, but the
        // walk goes on behind them.
        const bool overlaps = occ.m_end.value > m_rangeStart.value && occ.m_start.value < m_rangeEnd.value;
        if (!occ.m_bDeleted && (!occ.m_bException || overlaps))
            AddRecordDays(occ.ToAppointment());
        if (!rec.Next(occ))
            break;
    }
    return true;
}

namespace {

// "<head>:\n<name>: <what>" for at most five, then how many more.
std::string OlListed(const std::string& head, const std::vector<std::pair<std::string, std::string>>& rows)
{
    std::string text = head + ":";
    const size_t shown = std::min<size_t>(5, rows.size());
    for (size_t i = 0; i < shown; ++i)
        text += "\n" + rows[i].first + ": " + rows[i].second;
    // Seven rows give five lines and "and 2 more".
    if (rows.size() > shown)
        text += "\nand " + std::to_string(rows.size() - shown) + " more";
    return text;
}

} // namespace

// Builds the text about the last Import from up to four parts: items, unread files, files read in
// part and skipped entries. Each part starts a new line only when something stands before it, and
// the result is empty when nothing was lost.
std::string COutlookSchedules::GetLossNotice() const
{
    std::string text;
    if (!m_losses.empty()) {
        std::vector<std::pair<std::string, std::string>> rows;
        // Subjects are held in CP932 and converted here, so that they match the UTF-8 file names
        // in the rest of the text.
        for (const Loss& l : m_losses)
            rows.emplace_back(Cp932ToQString(l.subject).toStdString(), l.what);
        text = OlListed(m_losses.size() == 1 ? "1 item could not be brought in whole"
                                             : std::to_string(m_losses.size()) + " items could not be brought in whole",
                        rows);
    }
    // Files by their names (UTF-8).
    const auto files = [&text](const std::vector<Loss>& list, const char* one, const char* many) {
        if (list.empty())
            return;
        std::vector<std::pair<std::string, std::string>> rows;
        for (const Loss& f : list)
            rows.emplace_back(f.subject, f.what);
        text += std::string(text.empty() ? "" : "\n") +
                OlListed(list.size() == 1 ? std::string("1 file ") + one
                                          : std::to_string(list.size()) + " files " + many,
                         rows);
    };
    files(m_unreadFiles, "gave no item", "gave no item");
    files(m_cutFiles, "was read in part", "were read in part");
    if (m_skippedOther > 0)
        text += std::string(text.empty() ? "" : "\n") +
                (m_skippedOther == 1 ? "1 task or journal entry was skipped."
                                     : std::to_string(m_skippedOther) + " tasks or journal entries were skipped.");
    return text;
}

// Reads one folder into the list. The progress position stays the same for all its items; the step
// is repeated for each one so that a cancel is noticed between items. Records taken before a
// failure or cancel remain in the list.
COutlookSchedules::FolderResult COutlookSchedules::ImportFolder(const OL8_MAPIFolder& folder, const std::string& text,
                                                                int position, int range)
{
    try {
        m_pItems = folder.GetItems();
        if (!m_pItems)
            return FolderResult::failed;
        const int n = m_pItems->GetCount();
        // Items are counted from 1, as in Outlook's own collections.
        for (int i = 1; i <= n; ++i) {
            if (!m_pUi->ProgressStep(text, position, range))
                return FolderResult::cancelled;
            std::vector<std::unique_ptr<OL9_AppointmentItem>> items;
            int skipped = 0;
            std::string why;
            // A false result ends the import with an error box. A file that was opened but gave
            // nothing, or only a part, is merely noted below and the loop goes on.
            if (!m_pItems->ItemsOf(i, items, &skipped, &why)) {
                const std::string path = m_pItems->ItemPath(i);
                std::string reason = vxfs::ReadFailureReason(path);
                if (reason.empty())
                    reason = kItemUnreadable;
                VxFileErrorBox(OutlookString(IDS_OL_ITEM_ERROR), path, reason,
                             MB_OK | MB_ICONEXCLAMATION);
                return FolderResult::failed;
            }
            m_skippedOther += skipped;
            // A file holding nothing but tasks or journal entries is not an unread file: it is
            // already counted as skipped.
            if (items.empty() && skipped == 0)
                m_unreadFiles.push_back({m_pItems->FileName(i), why});
            else if (!items.empty() && !why.empty())
                m_cutFiles.push_back({m_pItems->FileName(i), why});
            for (const auto& item : items)
                if (item->GetClass() == kOlClassAppointment)
                    TakeAppointment(*item);
        }
    } catch (const COutlookAutomationError& e) {
        // The error text is cut to 255 bytes before it goes into the message.
        const std::string message = FormatOutlookString(
            IDS_OL_IMPORT_OLE_ERROR, {OutlookHex(e.GetStatusCode()), std::string(e.what()).substr(0, 255)});
        VxMessageBox(message, MB_OK);
        VXTrace::Trace("<COutlookSchedules::Import()> %s\n", message.c_str());
        return FolderResult::failed;
    }
    return FolderResult::ok;
}

// Returns true when the chosen folders were read to the end, which includes choosing none. After a
// stop it returns false, but what was taken so far stays in the list, sorted.
bool COutlookSchedules::Import()
{
    // Cleared before the folder dialog opens, so cancelling that dialog also leaves the list and
    // the notices empty.
    m_records.clear();
    m_foldNotice = vxtext::FoldNotice();
    m_losses.clear();
    m_unreadFiles.clear();
    m_cutFiles.clear();
    m_skippedOther = 0;
    std::vector<OL8_MAPIFolder> folders;
    if (m_pUi->ChooseFolders(true, folders) != IDOK)
        return false;
    m_pUi->ProgressOpen(OutlookString(IDS_OL_IMPORTING));
    bool stopped = false;
    const int n = int(folders.size());
    if (n > 0) {
        VXTrace::Trace("\n<CPbOutlook::Import> Start Import folders\n");
        int k = 1;
        for (int i = 0; i < n; ++i) {
            const std::string name = folders[size_t(i)].GetName();
            VXTrace::Trace("Import folder. [%s]\n", name.c_str());
            const std::string text =
                FormatOutlookString(IDS_OL_IMPORTING_FOLDERS, {name, std::to_string(k), std::to_string(n)});
            if (!m_pUi->ProgressStep(text, i, n)) {
                stopped = true;
                break;
            }
            // A failed folder ends the run in the same way as a cancel; later folders are not
            // tried.
            if (ImportFolder(folders[size_t(i)], text, i, n) != FolderResult::ok) {
                stopped = true;
                break;
            }
            ++k;
        }
    }
    SortByStart(m_records);
    m_pUi->ProgressClose();
    if (stopped) {
        VxMessageBox(OutlookString(IDS_OL_IMPORT_CANCELLED), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    return true;
}

// Reads the appointments already in the target folder, for Export to compare with. Entries that
// cannot be read are passed over, so they cannot count as equal to a record.
std::vector<COutlookAppointment> COutlookSchedules::ReadHeld(const OL9_Items& items)
{
    std::vector<COutlookAppointment> held;
    std::vector<std::unique_ptr<OL9_AppointmentItem>> read;
    const int n = items.GetCount();
    for (int i = 1; i <= n; ++i) {
        if (!items.ItemsOf(i, read))
            continue;
        for (const auto& item : read) {
            if (item->GetClass() != kOlClassAppointment)
                continue;
            COutlookAppointment a;
            a.ReadFrom(*item);
            held.push_back(std::move(a));
        }
    }
    return held;
}

// Writes one record as a new item and returns the reason of a failure, or an empty string when it
// was saved. Automation errors are turned into that text here, so the caller has one kind of
// failure to handle.
std::string COutlookSchedules::AddItem(const OL9_Items& items, const COutlookAppointment& r, std::string* path)
{
    // Emptied first, then set as soon as the item exists: the error box can name the file when a
    // later step fails, and names none when no item was made.
    path->clear();
    try {
        const auto item = items.Add(kOlAppointmentItem);
        if (!item)
            return kNoNewItem;
        *path = item->FilePath();
        item->SetBody(r.m_strBody);
        item->SetCategories(r.m_strCategories);
        item->SetSubject(r.m_strSubject);
        item->SetLocation(r.m_strLocation);
        item->SetAllDayEvent(r.m_nAllDay);
        item->SetReminderSet(r.m_nReminderSet);
        item->SetReminderMinutesBeforeStart(r.m_nReminderMinutesBeforeStart);
        item->SetStart(r.m_start);
        item->SetEnd(r.m_end);
        item->Save();
        return {};
    } catch (const COutlookAutomationError& e) {
        return e.what();
    }
}

// Writes the list to the first chosen folder and returns true when it got to the end. A failure or
// cancel stops the run, and items saved before that stay in the folder.
bool COutlookSchedules::Export()
{
    if (!m_bOutlookAvailable)
        return false;
    std::vector<OL8_MAPIFolder> folders;
    if (m_pUi->ChooseFolders(false, folders) != IDOK || folders.empty())
        return false;
    const OL8_MAPIFolder& target = folders.front();
    m_pUi->ProgressOpen(OutlookString(IDS_OL_EXPORTING));
    m_pItems = target.GetItems();
    if (!m_pItems) {
        m_pUi->ProgressClose();
        VxMessageBox(OutlookString(IDS_OL_GET_ITEMS_FAILED), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const std::string name = target.GetName();
    // The folder is read once; what is added is kept beside it.
    std::vector<COutlookAppointment> held = ReadHeld(*m_pItems);
    const int n = int(m_records.size());
    int i = 0;
    bool cancelled = false;
    for (; i < n; ++i) {
        const std::string text =
            FormatOutlookString(IDS_OL_EXPORTING_TO, {name, std::to_string(i + 1), std::to_string(n)});
        if (!m_pUi->ProgressStep(text, i + 1, n)) {
            cancelled = true;
            break;
        }
        const COutlookAppointment& record = *m_records[size_t(i)];
        // Exporting the same list twice adds nothing the second time, as far as SameAs finds the
        // stored items equal. The record is compared with each held one in turn, so the cost grows
        // with both lists.
        if (std::any_of(held.begin(), held.end(), [&](const COutlookAppointment& a) { return a.SameAs(record); }))
            continue;
        std::string path;
        const std::string reason = AddItem(*m_pItems, *m_records[size_t(i)], &path);
        if (!reason.empty()) {
            m_pUi->ProgressClose();
            VxFileErrorBox(OutlookString(IDS_OL_EXPORT_FAILED), path, reason,
                         MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        // The next equal test sees the item just added.
        held.push_back(record);
    }
    m_pUi->ProgressClose();
    if (cancelled) {
        // At this point i is the number of records dealt with: cancelling at the first step
        // reports 0.
        VxMessageBox(FormatOutlookString(IDS_OL_EXPORT_CANCELLED, {std::to_string(i)}), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    VxMessageBox(FormatOutlookString(IDS_OL_EXPORTED, {std::to_string(n)}), MB_OK | MB_ICONINFORMATION);
    return true;
}
