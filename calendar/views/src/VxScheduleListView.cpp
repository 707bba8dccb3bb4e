/*
 * Shows a document's schedule items as a table, one row per item, and lets the user sort, edit,
 * cut, copy, paste and drag them. A notice from the document arrives in OnUpdate, which rebuilds
 * the column set for the current phone and has FillList rebuild the rows; changes this view makes
 * itself patch the rows directly. Rows hold bare pointers to items that belong to the document.
 * The date range either filters the rows or, with all records shown, picks the ones listed in
 * BoldRows. m_bRedraw and m_bSyncing mute the hand-over of the selection to the calendar.
 */
#include "calendarviews/VxScheduleListView.h"

#include "calendar/ScheduleText.h"
#include "calendarphone/ScheduleCapability.h"
#include "calendarviews/ColumnSelectDlg.h"
#include "calendarviews/ScheduleColumnSet.h"
#include "calendarviews/ScheduleViewStrings.h"
#include "core/Profile.h"
#include "ui/Clipboard.h"
#include "ui/CommandRouter.h"
#include "ui/ControlId.h"
#include "ui/MessageBox.h"
#include "ui/QtText.h"
#include "ui/SettingsSave.h"

#include <QtCore/QDate>
#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>

#include <algorithm>
#include <compare>

namespace {

// Packs the local date into decimal digits as yyyymmdd, so 5 March 2024 becomes 2024 * 10000 + 3 *
// 100 + 5 = 20240305. Later dates give larger numbers, which lets dates be compared as plain
// integers.
int32_t TodayAsScheduleDate()
{
    const QDate d = QDate::currentDate();
    return d.year() * 10000 + d.month() * 100 + d.day();
}

// Gives exactly -1, 0 or 1. The sorts negate a comparison result for descending order, and these
// three values can be negated without overflow.
int SignOf(std::strong_ordering o)
{
    return o < 0 ? -1 : (o > 0 ? 1 : 0);
}

// Integers are compared, never subtracted: values from files and phones may be extreme.
int CompareInts(int32_t a, int32_t b)
{
    return SignOf(a <=> b);
}

int CompareDateTimes(int32_t dateA, int32_t timeA, int32_t dateB, int32_t timeB)
{
    return SignOf(MakeScheduleDateTime(dateA, timeA) <=> MakeScheduleDateTime(dateB, timeB));
}

// Orders by the stored bytes, not by the rules of a language: "B" (0x42) comes before "a" (0x61).
// std::string::compare may return a value of any size, so it is cut down to its sign, as SignOf
// does for the other comparisons.
int CompareTexts(const std::string& a, const std::string& b)
{
    const int r = a.compare(b);  // byte-wise, unsigned
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// The display name of value in item: out-of-range values show as the minimum.
std::string ListDispName(const CPhoneInfoBase::CItemInt* item, int32_t value)
{
    if (!item)
        return {};
    // With MinValue 1 and MaxValue 3, a value of 7 becomes 1 and shows the first name, while 3
    // gives index 2 and shows the third.
    if (value < item->MinValue || value > item->MaxValue)
        value = item->MinValue;
    // The subtraction is done in 64 bits because a range that spans most of int32_t would overflow
    // in 32. The index is still checked against DispNames, as the name list may be shorter than
    // the range; the text is then empty.
    const int64_t at = int64_t(value) - item->MinValue;
    if (at < 0 || at >= int64_t(item->DispNames.size()))
        return {};
    return item->DispNames[size_t(at)];
}

const std::string& TrueFalseText(int32_t flag)
{
    return ScheduleViewString(flag != 0 ? 10056u : 10055u);
}

// The id set here ties the menu entry to the handlers that RegisterCommands files under the same
// number, so the visible text can change freely.
QAction* AddListMenuItem(QMenu* menu, unsigned id, const char* text)
{
    QAction* action = menu->addAction(QString::fromUtf8(text));
    SetControlId(action, int(id));
    return action;
}

} // namespace

CVxScheduleListView::CVxScheduleListView(CVxScheduleDoc* doc, int appType, QWidget* parent)
    : CSpecListBase(0, parent), m_pDoc(doc)
{
    setObjectName(QStringLiteral("ScheduleListView"));
    // With no stored setting the view starts out showing all records, since the default passed is
    // 1.
    m_bDisplayAll = CProfile(CScheduleColumnSet::kProfileName).GetProfileInt(kSection, "DispAllRecords", 1) != 0;
    m_nRangeStart = m_nRangeEnd = TodayAsScheduleDate();
    m_bViewOnly = appType == kViewOnlyEdition;
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    // The sort state is the 1-based position of the visible column, negative for descending, with
    // 0 for unsorted; counting from 1 is what lets the first column carry a sign. Clicking the
    // third header gives 3, a second click -3, a third click 3 again. Clicking another column
    // starts that one ascending.
    connect(header(), &QHeaderView::sectionClicked, this, [this](int logical) {
        const int n = logical + 1;
        SetSortState(m_nSortState == n ? -n : n);
    });
    // Changes made in code also raise this signal, not just the user's clicks, which is why
    // HandOverSelection has to check the mute flags.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { HandOverSelection(); });
    m_pRouter = new CCommandRouter(this);
    RegisterCommands();
    // Registering comes last, so that a notice from the document meets a view whose members and
    // commands are already set up.
    if (m_pDoc)
        m_pDoc->AddView(this);
}

CVxScheduleListView::~CVxScheduleListView()
{
    // Leave the document first, so that it cannot notify a view that is being taken apart. The
    // document must still be alive at this point.
    if (m_pDoc)
        m_pDoc->RemoveView(this);
    DeleteAllItems();
    CProfile(CScheduleColumnSet::kProfileName).WriteProfileInt(kSection, "DispAllRecords", m_bDisplayAll ? 1 : 0);
    m_pColumns.reset();  // stores the visible flags
}

// Binds each command id to its handler and, where needed, to a rule that enables or checks the
// entry. These rules do not look at m_bViewOnly; the handlers that read or change items test it
// themselves, so a command that arrives by another path than the menu is held back too.
void CVxScheduleListView::RegisterCommands()
{
    CCommandRouter* r = m_pRouter;
    const auto anySelected = [this](CMyCmdUI& ui) { ui.Enable(GetSelectedCount() > 0); };
    r->OnCommand(ID_ADD_NEW, [this] { OnAddNew(); });
    r->OnCommand(ID_EDIT, [this] { OnEdit(); });
    r->OnUpdate(ID_EDIT, anySelected);
    r->OnCommand(ID_DELETE, [this] { OnDelete(); });
    r->OnUpdate(ID_DELETE, anySelected);
    r->OnCommand(ID_CUT, [this] { OnCut(); });
    r->OnUpdate(ID_CUT, anySelected);
    r->OnCommand(ID_COPY, [this] { OnCopy(); });
    r->OnUpdate(ID_COPY, anySelected);
    r->OnCommand(ID_PASTE, [this] { OnPaste(); });
    r->OnUpdate(ID_PASTE, [](CMyCmdUI& ui) { ui.Enable(VxIsClipboardFormatAvailable(kClipboardFormat)); });
    r->OnCommand(ID_SELECT_ALL, [this] { OnSelectAll(); });
    r->OnUpdate(ID_SELECT_ALL, [this](CMyCmdUI& ui) { ui.Enable(GetItemCount() > 0); });
    r->OnCommand(ID_SELECT_COLUMNS, [this] { OnSelectColumns(); });
    r->OnCommand(ID_SELECTED_DAY, [this] { OnSelectedDay(); });
    // The two radio entries test the same flag in opposite senses, so exactly one of them is
    // marked at a time.
    r->OnUpdate(ID_SELECTED_DAY, [this](CMyCmdUI& ui) { ui.SetRadio(!m_bDisplayAll); });
    r->OnCommand(ID_ALL_DATE, [this] { OnAllDate(); });
    r->OnUpdate(ID_ALL_DATE, [this](CMyCmdUI& ui) { ui.SetRadio(m_bDisplayAll); });
    r->OnCommand(ID_REFRESH, [this] { OnRefresh(); });
}

// ---- document ----

void CVxScheduleListView::OnInitialUpdate()
{
    DeleteAllItems();
    m_nRangeStart = m_nRangeEnd = TodayAsScheduleDate();
    // The fonts are built on the first call only; afterwards the family already matches and the
    // block is skipped.
    if (m_listFont.family() != QLatin1String("Tahoma")) {
        m_listFont = QFont(QStringLiteral("Tahoma"));
        m_listFont.setPointSizeF(8.5);
        m_boldFont = m_listFont;
        m_boldFont.setWeight(QFont::Bold);
        QFont headerFont = m_listFont;
        headerFont.setWeight(QFont::Normal);
        header()->setFont(headerFont);
    }
    // All items: the bold font; the selected day's: the control's own (rows set their weight).
    setFont(m_bDisplayAll ? m_boldFont : QFont());
    UpdateSortImage();
    // A null sender can never equal this view, so the call passes the self-check in OnUpdate and
    // does a full rebuild. The hint matters there only in that it is not hintDeviceChanged.
    OnUpdate(nullptr, hintOpenFailed);
}

// Rebuilds everything that depends on the phone, then the rows. A notice this view caused itself
// is ignored, because the command handlers have already adjusted the rows, and a refill would
// throw away the selection they set.
void CVxScheduleListView::OnUpdate(CScheduleDocObserver* sender, int hint)
{
    if (sender == this)
        return;
    // Without a phone source a default PhoneState is used. The capability pointer is borrowed and
    // may be null; the methods that read it handle that case.
    const PhoneState phone = m_phoneSource ? m_phoneSource() : PhoneState{};
    m_pCapability = phone.capability;
    m_pColumns.reset();  // stores the old set's flags before the new one reads them
    m_pColumns = std::make_unique<CScheduleColumnSet>(m_pCapability, hint == hintDeviceChanged);
    if (GetSpecChar() == nullptr || GetSpecChar()->GetSpecCharType() != phone.specCharType) {
        // Drawing of special characters is switched on only for types from DoCoMo to DdiPocket in
        // enum order. For any other type the object is removed, so GetSpecChar returns null and
        // this block runs again on the next update with the same result.
        const bool drawable = phone.specCharType >= CSpecChar::DoCoMo && phone.specCharType <= CSpecChar::DdiPocket;
        SetSpecChar(drawable ? std::make_unique<CSpecChar>(phone.specCharType) : nullptr);
        SetDrawSpecChar(drawable);
    }
    FillList();
}

// ---- rules ----

int CVxScheduleListView::CompareItems(const CScheduleItem& a, const CScheduleItem& b, unsigned id)
{
    switch (id) {
    case IDS_COL_START_TIME: return CompareDateTimes(a.m_nBeginDate, a.m_nBeginTime, b.m_nBeginDate, b.m_nBeginTime);
    case IDS_COL_END_TIME: {
        // An open end counts as the latest possible moment, so such items follow those with a real
        // end when ascending. Date and time are filled in separately: an end date of 20240305
        // without a time compares as 23:59:59 on that day.
        const auto endDate = [](const CScheduleItem& i) { return i.m_bEndDateSet ? i.m_nEndDate : 99991231; };
        const auto endTime = [](const CScheduleItem& i) { return i.m_bEndTimeSet ? i.m_nEndTime : 235959; };
        return CompareDateTimes(endDate(a), endTime(a), endDate(b), endTime(b));
    }
    case IDS_COL_ALARM_TIME: {
        // Items without an alarm get 1 January of the year 100 at midnight, which puts them ahead
        // of real alarm dates in ascending order. The stored alarm date is ignored for them, since
        // it may still hold a value.
        const auto date = [](const CScheduleItem& i) {
            return i.m_nAlarmTimeFmt == CE_SD_ALARM_TIME_NONE ? 1000101 : i.m_nAlarmDate;
        };
        const auto time = [](const CScheduleItem& i) {
            return i.m_nAlarmTimeFmt == CE_SD_ALARM_TIME_NONE ? 0 : i.m_nAlarmTime;
        };
        return CompareDateTimes(date(a), time(a), date(b), time(b));
    }
    case IDS_COL_REPEAT_UNTIL: {
        // A repeat with no last day sorts as if it ran to the end of 9999. The time is the same on
        // both sides, so only the date decides.
        const auto until = [](const CScheduleItem& i) { return i.m_bRepeatUntil ? i.m_nRepeatUntilDate : 99991231; };
        return CompareDateTimes(until(a), 235959, until(b), 235959);
    }
    case IDS_COL_TITLE: return CompareTexts(a.m_strTitle, b.m_strTitle);
    case IDS_COL_CONTENTS: return CompareTexts(a.m_strContents, b.m_strContents);
    case IDS_COL_LOCATION: return CompareTexts(a.m_strLocation, b.m_strLocation);
    case IDS_COL_TEL_NO: return CompareTexts(a.m_strTelNo, b.m_strTelNo);
    case IDS_COL_URL: return CompareTexts(a.m_strUrl, b.m_strUrl);
    case IDS_COL_GEO_POS: return CompareTexts(a.m_strGeoPos, b.m_strGeoPos);
    case IDS_COL_EVENT_TYPE: return CompareInts(a.m_nEventType, b.m_nEventType);
    case IDS_COL_ALL_DAY: return CompareInts(a.m_bAllDay, b.m_bAllDay);
    case IDS_COL_ALARM_SETTING: return CompareInts(a.m_bAlarm, b.m_bAlarm);
    case IDS_COL_VIBRATOR: return CompareInts(a.m_bVibrator, b.m_bVibrator);
    case IDS_COL_ALARM_TYPE: return CompareInts(a.m_nAlarmSound, b.m_nAlarmSound);
    case IDS_COL_ALARM_VOLUME: return CompareInts(a.m_nAlarmVolume, b.m_nAlarmVolume);
    case IDS_COL_REPEAT_RULE: return CompareInts(a.m_nRepeatRule, b.m_nRepeatRule);
    case IDS_COL_REPEAT_TIME: return CompareInts(a.m_nRepeatNum, b.m_nRepeatNum);
    case IDS_COL_HOLIDAY: return CompareInts(a.m_bHoliday, b.m_bHoliday);
    case IDS_COL_SECRET: return CompareInts(a.m_bSecret, b.m_bSecret);
    case IDS_COL_PROTECT: return CompareInts(a.m_bProtect, b.m_bProtect);
    case IDS_COL_ICON_TYPE: return CompareInts(a.m_nAlarmIcon, b.m_nAlarmIcon);
    case IDS_COL_ICON_SETTING: return CompareInts(a.m_bIconDisp, b.m_bIconDisp);
    case IDS_COL_WEEKDAY: return CompareInts(a.m_nRepeatWdays, b.m_nRepeatWdays);
    case IDS_COL_RECORD_NO: return CompareInts(a.m_nRecordNo, b.m_nRecordNo);
    default: return 0;
    }
}

// Tells whether an item begins within the days from start to end, both included. The bounds may
// come in either order: 20240305 and 20240303 give 3 March 00:00:00 to 5 March 23:59:59. Only the
// begin is tested, so the item's end has no influence.
bool CVxScheduleListView::IsInRange(const CScheduleItem& item, int32_t start, int32_t end)
{
    const auto low = MakeScheduleDateTime(std::min(start, end), 0);
    const auto high = MakeScheduleDateTime(std::max(start, end), 235959);
    const auto begin = item.GetBegin();
    return low <= begin && begin <= high;
}

// Gives the text limit the phone sets for a column. Text fields use the phone's MaxLen; columns
// that are not free text get kUnlimited when the phone has the feature and 0 when it does not.
// With no phone known, nothing is limited.
int CVxScheduleListView::GetMaxTextLength(unsigned id) const
{
    if (!m_pCapability)
        return kUnlimited;
    const CScheduleCapability& c = *m_pCapability;
    const auto flag = [](bool on) { return on ? kUnlimited : 0; };
    switch (id) {
    case IDS_COL_CONTENTS: return c.m_memo.MaxLen;
    case IDS_COL_LOCATION: return c.m_place.MaxLen;
    case IDS_COL_TEL_NO: return c.m_telNo.MaxLen;
    case IDS_COL_TITLE: return c.m_title.MaxLen;
    case IDS_COL_URL: return c.m_url.MaxLen;
    case IDS_COL_GEO_POS: return c.m_geoPos.MaxLen;
    case IDS_COL_ALL_DAY: return flag(c.m_bEnableAllDay);
    case IDS_COL_ALARM_SETTING: return flag(c.m_bEnableAlarm);
    case IDS_COL_VIBRATOR: return flag(c.m_bEnableVibrator);
    case IDS_COL_ALARM_TIME: return flag(c.m_nAlarmTimeFmt != 0);
    case IDS_COL_HOLIDAY: return flag(c.m_bEnableHoliday);
    case IDS_COL_SECRET: return flag(c.m_bEnableSecret);
    case IDS_COL_PROTECT: return flag(c.m_bEnableProtect);
    case IDS_COL_ICON_SETTING: return flag(c.m_bEnableIconDisp);
    case IDS_COL_WEEKDAY: return flag(c.m_bEnableRepeatWday);
    case IDS_COL_ALARM_TYPE: return flag(c.m_alarmSound.IsEnabled());
    case IDS_COL_ALARM_VOLUME: return flag(c.m_alarmVolume.IsEnabled());
    case IDS_COL_REPEAT_RULE: return flag(c.m_repeatRule.IsEnabled());
    case IDS_COL_ICON_TYPE: return flag(c.m_alarmIcon.IsEnabled());
    case IDS_COL_EVENT_TYPE: return flag(c.m_eventType.IsEnabled());
    // A repeat count whose minimum equals its maximum leaves nothing to choose, so it is treated
    // like a missing feature.
    case IDS_COL_REPEAT_TIME: return flag(c.m_repeatNum.IsEnabled() && c.m_repeatNum.MaxValue != c.m_repeatNum.MinValue);
    case IDS_COL_REPEAT_UNTIL: return flag(c.m_repeatUntilDate.EnableDate);
    case IDS_COL_END_TIME: return flag(c.m_dateEnd.EnableDate || c.m_dateEnd.EnableTime);
    default: return kUnlimited;
    }
}

// Builds the cell text for one column. Names of numbered settings come from the phone's
// capability, so without a phone those cells stay empty, while flags, dates and free text still
// show.
std::string CVxScheduleListView::GetColumnText(const CScheduleItem& item, unsigned id) const
{
    const CScheduleCapability* c = m_pCapability;
    switch (id) {
    case IDS_COL_START_TIME: return item.GetBeginText();
    case IDS_COL_END_TIME: return item.GetEndText();
    // Title and contents may hold line breaks, but a row has the height of one line, so they are
    // folded before display. Sorting still uses the unfolded text.
    case IDS_COL_TITLE: return MakeSingleLine(item.m_strTitle);
    case IDS_COL_CONTENTS: return MakeSingleLine(item.m_strContents);
    case IDS_COL_LOCATION: return item.m_strLocation;
    case IDS_COL_TEL_NO: return item.m_strTelNo;
    case IDS_COL_EVENT_TYPE: return ListDispName(c ? &c->m_eventType : nullptr, item.m_nEventType);
    case IDS_COL_ALL_DAY: return TrueFalseText(item.m_bAllDay);
    case IDS_COL_ALARM_SETTING: return TrueFalseText(item.m_bAlarm);
    case IDS_COL_VIBRATOR: return TrueFalseText(item.m_bVibrator);
    case IDS_COL_HOLIDAY: return TrueFalseText(item.m_bHoliday);
    case IDS_COL_SECRET: return TrueFalseText(item.m_bSecret);
    case IDS_COL_PROTECT: return TrueFalseText(item.m_bProtect);
    case IDS_COL_ICON_SETTING: return TrueFalseText(item.m_bIconDisp);
    case IDS_COL_ALARM_TIME: return item.GetAlarmText();
    case IDS_COL_ALARM_TYPE: return ListDispName(c ? &c->m_alarmSound : nullptr, item.m_nAlarmSound);
    case IDS_COL_ALARM_VOLUME: return ListDispName(c ? &c->m_alarmVolume : nullptr, item.m_nAlarmVolume);
    case IDS_COL_REPEAT_RULE: return ListDispName(c ? &c->m_repeatRule : nullptr, item.m_nRepeatRule);
    case IDS_COL_REPEAT_TIME:
        // A count has meaning only for a repeating item that is not already limited by a last day;
        // otherwise the cell is left blank.
        if (item.m_nRepeatRule == 0 || item.m_bRepeatUntil)
            return {};
        return ListDispName(c ? &c->m_repeatNum : nullptr, item.m_nRepeatNum);
    case IDS_COL_REPEAT_UNTIL: return item.m_bRepeatUntil ? item.GetRepeatUntilText() : std::string();
    case IDS_COL_ICON_TYPE: return ListDispName(c ? &c->m_alarmIcon : nullptr, item.m_nAlarmIcon);
    case IDS_COL_URL: return item.m_strUrl;
    case IDS_COL_GEO_POS: return item.GetGeoPosText();
    case IDS_COL_WEEKDAY: return CScheduleCapability::GetWeekdayText(item.m_nRepeatWdays);
    case IDS_COL_RECORD_NO: return std::to_string(item.m_nRecordNo);
    default: return {};
    }
}

int CVxScheduleListView::GetCellLimit(int, int column, intptr_t) const
{
    if (!m_pColumns)
        return kUnlimited;
    // `column` counts visible columns only and has to be translated into a string id before the
    // limit can be looked up. A negative id means no such column, which gets no limit.
    const int id = m_pColumns->GetVisibleStringId(column);
    return id < 0 ? kUnlimited : GetMaxTextLength(unsigned(id));
}

// ---- rows ----

CScheduleItem* CVxScheduleListView::ItemAt(int row) const
{
    if (row < 0 || row >= GetItemCount())
        return nullptr;
    // Turns the row's data back into the pointer that SetRowTexts stored. The row does not own the
    // item, so the pointer is good only as long as the document keeps it.
    return reinterpret_cast<CScheduleItem*>(GetItemData(row));
}

std::vector<int> CVxScheduleListView::SelectedRows() const
{
    std::vector<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Qt does not promise an order for selected rows. SortRows does a binary search in this list
    // and RemoveSelected walks it backwards, so both depend on the ascending order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CVxScheduleListView::SelectRow(int row, bool select)
{
    if (row < 0 || row >= GetItemCount())
        return;
    selectionModel()->select(model()->index(row, 0), (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                                         | QItemSelectionModel::Rows);
}

// Replaces the whole selection in one step, so that selectionChanged sees only the final state.
// Selecting row by row would pass through a moment with a single row selected, and
// HandOverSelection would move the calendar to it.
void CVxScheduleListView::SelectOnly(const std::vector<int>& rows)
{
    QItemSelection selection;
    for (int row : rows)
        if (row >= 0 && row < GetItemCount())
            selection.select(model()->index(row, 0), model()->index(row, 0));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The focused row is the current one, which need not be selected; -1 means there is none. Editing
// and inserting go by this row, deleting and copying by the selection.
int CVxScheduleListView::FocusedRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

std::vector<CScheduleItem*> CVxScheduleListView::SelectedItems() const
{
    std::vector<CScheduleItem*> items;
    for (int row : SelectedRows())
        if (CScheduleItem* item = ItemAt(row))
            items.push_back(item);
    return items;
}

void CVxScheduleListView::SetRowTexts(int row, const CScheduleItem& item)
{
    // Table columns are numbered without gaps over the visible entries: if entries 0, 2 and 5 of
    // the column set are visible, they fill table columns 0, 1 and 2.
    int column = 0;
    for (int i = m_pColumns ? m_pColumns->GetFirstVisible() : -1; i >= 0; i = m_pColumns->GetNextVisible(i))
        SetItemText(row, column++, GetColumnText(item, m_pColumns->GetAt(i).nStringId));
    // The address is kept, not a copy, so callers must pass the document's own item and never a
    // temporary.
    SetItemData(row, reinterpret_cast<intptr_t>(&item));
}

// Turns painting and the selection hand-over off or on together. Calls do not nest: the first
// SetRedraw(true) turns both on again, however many calls turned them off. Turning on hands over
// the selection once, which makes up for changes made in between.
void CVxScheduleListView::SetRedraw(bool on)
{
    m_bRedraw = on;
    setUpdatesEnabled(on);
    HandOverSelection();
}

void CVxScheduleListView::HandOverSelection()
{
    if (!m_bRedraw || m_bSyncing || !m_pCalendar)
        return;
    const std::vector<int> rows = SelectedRows();
    // Only a single selected row names one date for the calendar to go to; with none or several,
    // the calendar stays where it is.
    if (rows.size() != 1)
        return;
    if (const CScheduleItem* item = ItemAt(rows.front())) {
        // Moving the calendar may lead back into SetDateRange. While this flag is set, that method
        // leaves out its own selection step, and a nested call to HandOverSelection returns at
        // once.
        m_bSyncing = true;
        m_pCalendar->GoToDate(item->m_nBeginDate);
        m_bSyncing = false;
    }
}

// Rebuilds the list of row numbers that fall in the date range. These are positions, not items, so
// this has to run after each insert, removal or sort. When only the selected day is shown, the
// list stays empty, as all rows would qualify.
void CVxScheduleListView::RecomputeInRange()
{
    std::vector<int32_t>& rows = BoldRows();
    rows.clear();
    if (m_bDisplayAll)
        for (int r = 0; r < GetItemCount(); ++r)
            if (const CScheduleItem* item = ItemAt(r); item && IsInRange(*item, m_nRangeStart, m_nRangeEnd))
                rows.push_back(r);
    viewport()->update();
}

// Rebuilds headers and rows from the document. Items are filtered and sorted as pointers before
// any row exists, so each row is written once and in its final place. The old selection and focus
// are lost with the old rows.
void CVxScheduleListView::FillList()
{
    SetRedraw(false);
    DeleteAllItems();
    QStringList titles;
    for (int i = m_pColumns ? m_pColumns->GetFirstVisible() : -1; i >= 0; i = m_pColumns->GetNextVisible(i))
        titles << Cp932ToQString(m_pColumns->GetTitle(i));
    setColumnCount(int(titles.size()));
    setHeaderLabels(titles);
    // A new column set may have fewer columns: state 5 or -5 with four titles left has no column
    // to refer to and falls back to unsorted. Past this check, the lookup of the sort column below
    // stays within the visible columns.
    if (std::abs(m_nSortState) > titles.size())
        m_nSortState = 0;
    UpdateSortImage();

    std::vector<CScheduleItem*> items;
    if (m_pDoc && !titles.isEmpty())
        for (CScheduleItem* item : m_pDoc->GetList().Items())
            if (m_bDisplayAll || IsInRange(*item, m_nRangeStart, m_nRangeEnd))
                items.push_back(item);
    const int state = m_nSortState;
    if (state != 0 && m_pColumns) {
        const unsigned id = unsigned(m_pColumns->GetVisibleStringId(std::abs(state) - 1));
        // Descending order negates the comparison instead of reversing the result, so items that
        // compare equal keep the document's order in both directions.
        std::stable_sort(items.begin(), items.end(), [&](const CScheduleItem* a, const CScheduleItem* b) {
            const int r = CompareItems(*a, *b, id);
            return (state < 0 ? -r : r) < 0;
        });
    }
    for (CScheduleItem* item : items) {
        const int row = InsertItem(GetItemCount(), {});
        SetRowTexts(row, *item);
    }
    RecomputeInRange();
    AdjustColumnWidths();
    SetRedraw(true);
}

void CVxScheduleListView::AdjustColumnWidths()
{
    // Widest of title and cells as the cells draw them (bold, indented).
    QFont bold = font();
    // Measuring in bold for every row means that a row which later enters the date range still
    // fits, without measuring again.
    bold.setWeight(QFont::Bold);
    const QFontMetrics fm(bold);
    for (int c = 0; c < columnCount(); ++c) {
        int width = header()->sectionSizeHint(c);
        for (int r = 0; r < GetItemCount(); ++r)
            width = std::max(width, TextExtent(fm, GetItemText(r, c)) + kTextIndent + 6);
        header()->resizeSection(c, width);
    }
}

void CVxScheduleListView::SetSortState(int state)
{
    m_nSortState = state;
    SortRows();
    UpdateSortImage();
}

// Sorts the existing rows in place and, unlike FillList, keeps selection and focus with their
// items. Items and selected marks are collected first, then the rows are rewritten in the new
// order. With sort state 0 the rows stay put and only the in-range rows are worked out again.
void CVxScheduleListView::SortRows()
{
    if (m_nSortState != 0 && m_pColumns) {
        const int id = m_pColumns->GetVisibleStringId(std::abs(m_nSortState) - 1);
        if (id >= 0) {
            struct SortRow {
                CScheduleItem* item;
                bool selected;
            };
            std::vector<SortRow> rows;
            const std::vector<int> selected = SelectedRows();
            CScheduleItem* focused = ItemAt(FocusedRow());
            for (int r = 0; r < GetItemCount(); ++r)
                rows.push_back({ItemAt(r), std::binary_search(selected.begin(), selected.end(), r)});
            const int state = m_nSortState;
            std::stable_sort(rows.begin(), rows.end(), [&](const SortRow& a, const SortRow& b) {
                const int r = CompareItems(*a.item, *b.item, unsigned(id));
                return (state < 0 ? -r : r) < 0;
            });
            // The flag is set directly, since SetRedraw(true) would turn painting on and hand over
            // the selection even when the caller has muted both. The old value is put back for the
            // same reason. Until SelectOnly has run, selected positions and items do not match, so
            // nothing may be handed over.
            const bool redraw = m_bRedraw;
            m_bRedraw = false;
            std::vector<int> select;
            for (int r = 0; r < int(rows.size()); ++r) {
                SetRowTexts(r, *rows[size_t(r)].item);
                if (rows[size_t(r)].selected)
                    select.push_back(r);
                // NoUpdate moves the focus without touching the selection, which is restored as a
                // whole after the loop.
                if (rows[size_t(r)].item == focused)
                    selectionModel()->setCurrentIndex(model()->index(r, 0), QItemSelectionModel::NoUpdate);
            }
            SelectOnly(select);
            m_bRedraw = redraw;
        }
    }
    RecomputeInRange();
}

void CVxScheduleListView::UpdateSortImage()
{
    // The header takes a 0-based column and a direction: state -3 becomes column 2 descending, and
    // state 0 becomes column -1.
    if (CSortHeaderCtrl* head = GetSortHeader())
        head->SetSortImage(m_nSortState == 0 ? -1 : std::abs(m_nSortState) - 1, m_nSortState > 0);
}

// ---- range ----

void CVxScheduleListView::SetDateRange(int32_t start, int32_t end)
{
    m_nRangeStart = start;
    m_nRangeEnd = end;
    if (!m_bDisplayAll)
        FillList();
    // FillList ends with redraw switched on, so it is switched off here, after that call and not
    // before it.
    SetRedraw(false);
    RecomputeInRange();
    if (!m_bSyncing) {
        const std::vector<int32_t>& rows = BoldRows();
        SelectOnly(std::vector<int>(rows.begin(), rows.end()));
        if (!rows.empty())
            scrollTo(model()->index(rows.front(), 0));
    }
    SetRedraw(true);
    viewport()->update();
}

// ---- commands ----

void CVxScheduleListView::OnAddNew()
{
    if (m_bViewOnly || !m_pDoc || !m_editor)
        return;
    auto item = std::make_unique<CScheduleItem>();
    // The new item starts on the first day of the current range, so the editor opens with the date
    // the user is looking at.
    item->m_nBeginDate = item->m_nEndDate = item->m_nAlarmDate = m_nRangeStart;
    if (!m_editor(*item, ScheduleViewString(IDS_VIEW_NEW_CAPTION), m_listFont))
        return;
    CScheduleItem* added = item.get();
    if (!m_pDoc->AddNewItem(this, added))
        return;  // the document showed why; the item is deleted here
    // From here on the document owns the item. Releasing only after AddNewItem has succeeded means
    // that a refused item is freed by the unique_ptr.
    item.release();
    InsertRowsSelected({added});
    // The row was put in next to the focused one; sorting moves it to its proper place and keeps
    // it selected. Without a sort column it stays there.
    SortRows();
}

void CVxScheduleListView::OnEdit()
{
    const int row = FocusedRow();
    CScheduleItem* item = ItemAt(row);
    if (m_bViewOnly || !m_pDoc || !m_editor || !item)
        return;
    // The editor works on a copy, so cancelling, or a refusal by the document, leaves the stored
    // item as it was.
    CScheduleItem values = *item;
    if (!m_editor(values, ScheduleViewString(IDS_VIEW_EDIT_CAPTION), m_listFont))
        return;
    if (!m_pDoc->ReplaceItem(this, item, values))
        return;
    SetRowTexts(row, *item);
    RecomputeInRange();
}

void CVxScheduleListView::OnDelete()
{
    if (m_bViewOnly)
        return;
    const std::vector<CScheduleItem*> items = SelectedItems();
    if (items.empty())
        return;
    if (VxMessageBox(ScheduleViewString(IDS_VIEW_ASK_DELETE), MB_YESNO | MB_ICONQUESTION, this) != IDYES)
        return;
    RemoveSelected(items);
}

void CVxScheduleListView::OnCut()
{
    if (m_bViewOnly)
        return;
    const std::vector<CScheduleItem*> items = SelectedItems();
    // Items are removed only once they are on the clipboard; if copying fails, the cut does
    // nothing. Unlike OnDelete, no question is asked, as the items can be pasted back.
    if (!items.empty() && CopyToClipboard(items))
        RemoveSelected(items);
}

void CVxScheduleListView::OnCopy()
{
    if (!m_bViewOnly)
        CopyToClipboard(SelectedItems());
}

bool CVxScheduleListView::CopyToClipboard(const std::vector<CScheduleItem*>& items) const
{
    if (items.empty())
        return false;
    // This list only refers to the items, so they outlive it when it goes out of scope at the end
    // of the method.
    CScheduleList refs(CScheduleList::Ownership::refersTo);
    for (CScheduleItem* item : items)
        refs.Add(item);
    const std::vector<uint8_t> block = refs.CopyToGlobal();
    if (block.empty())
        return false;
    return VxAddClipboardBlock(kClipboardFormat, block);
}

void CVxScheduleListView::RemoveSelected(const std::vector<CScheduleItem*>& items)
{
    SetRedraw(false);
    const std::vector<int> rows = SelectedRows();
    // Rows go from the bottom up so that the remaining numbers stay valid: with rows 2 and 5,
    // removing 2 first would turn 5 into 4.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        model()->removeRow(*it);
    RecomputeInRange();
    SetRedraw(true);
    CScheduleList refs(CScheduleList::Ownership::refersTo);
    for (CScheduleItem* item : items)
        refs.Add(item);
    // The items are deleted after their rows, so that no row points to a deleted item when
    // painting and the hand-over resume. That is also why the caller collects `items` beforehand:
    // by now the selection is gone.
    m_pDoc->DeleteItems(this, refs);
}

// Copies or removes items for a caller outside the list. The indexes are positions in the
// document's list, as startDrag produces them, not row numbers, which differ once the rows are
// sorted or filtered.
void CVxScheduleListView::TransferItems(int count, const int* indexes, bool copy, bool remove)
{
    if (m_bViewOnly || !m_pDoc || count <= 0 || !indexes)
        return;
    CScheduleList refs(CScheduleList::Ownership::refersTo);
    m_pDoc->GetList().CopyRefsTo(count, indexes, refs);
    if (copy)
        CopyToClipboard(refs.Items());
    // No rows are removed here, so the sender is null and not this view: OnUpdate would skip a
    // notice that names this view, and the rows would keep pointing to deleted items.
    if (remove)
        m_pDoc->DeleteItems(nullptr, refs);
}

void CVxScheduleListView::OnPaste()
{
    Paste(m_nRangeStart);
}

void CVxScheduleListView::PasteAtDate(int32_t date)
{
    Paste(date);
}

void CVxScheduleListView::Paste(int32_t date)
{
    if (m_bViewOnly || !m_pDoc)
        return;
    const auto block = VxGetClipboardBlock(kClipboardFormat);
    if (!block)
        return;
    CScheduleList pasted;
    // A block that fails part-way pastes nothing: what was read is dropped with the list.
    if (!pasted.ReadFromGlobal(*block))
        return;
    pasted.ShiftAll(0, date);
    const int added = m_pDoc->AddItems(this, pasted);
    if (added <= 0)
        return;
    // The new items are taken from the end of the document's list, which relies on AddItems
    // appending them: with 10 items before and 3 added, they are entries 10 to 12. Rows must point
    // to these, not to the local list.
    const auto& all = m_pDoc->GetList().Items();
    std::vector<CScheduleItem*> items(all.end() - added, all.end());
    SetRedraw(false);
    InsertRowsSelected(items);
    RecomputeInRange();
    SetRedraw(true);
}

// Inserts a block of rows below the focused one, or at the end when nothing has focus, and selects
// just that block. With focus on row 4, three items become rows 5, 6 and 7. Focus moves to the
// last one, so a further insert follows on below. Row numbers after the block shift, so callers
// have to refresh the in-range rows.
void CVxScheduleListView::InsertRowsSelected(const std::vector<CScheduleItem*>& items)
{
    const int focused = FocusedRow();
    int at = focused < 0 ? GetItemCount() : focused + 1;
    std::vector<int> rows;
    for (CScheduleItem* item : items) {
        const int row = InsertItem(at++, {});
        SetRowTexts(row, *item);
        rows.push_back(row);
    }
    SelectOnly(rows);
    if (!rows.empty()) {
        const QModelIndex last = model()->index(rows.back(), 0);
        selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
        scrollTo(last);
    }
}

void CVxScheduleListView::OnSelectAll()
{
    if (m_bViewOnly)
        return;
    std::vector<int> rows(static_cast<size_t>(GetItemCount()));
    for (int r = 0; r < GetItemCount(); ++r)
        rows[size_t(r)] = r;
    SelectOnly(rows);
}

void CVxScheduleListView::OnSelectColumns()
{
    if (!m_pColumns)
        return;
    CColumnSelectDlg dlg(m_pColumns.get(), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The visible columns are stored only when the dialog is accepted. The rows have to be
    // refilled afterwards, because cells are laid out by position among the visible columns.
    m_pColumns->Store();
    VxSaveSettings(this);
    FillList();
}

// The choice is on disk at once, not only when the view ends.
void CVxScheduleListView::SetDisplayAll(bool all)
{
    m_bDisplayAll = all;
    CProfile profile(CScheduleColumnSet::kProfileName);
    profile.WriteProfileInt(kSection, "DispAllRecords", m_bDisplayAll ? 1 : 0);
    VxSaveSettings(this);
    FillList();
}

void CVxScheduleListView::OnSelectedDay()
{
    SetDisplayAll(false);
}

void CVxScheduleListView::OnAllDate()
{
    SetDisplayAll(true);
}

// Builds the popup menu for the edition in use: the view-only one offers just column choice and
// refresh. The caller has to see to the menu's deletion; failing that, it lives as long as the
// view, its parent.
QMenu* CVxScheduleListView::CreateContextMenu()
{
    auto* menu = new QMenu(this);
    if (m_bViewOnly) {
        menu->setObjectName(QStringLiteral("Menu104"));
        AddListMenuItem(menu, ID_SELECT_COLUMNS, "Sele&ct Columns");
        AddListMenuItem(menu, ID_REFRESH, "&Refresh List");
    } else {
        menu->setObjectName(QStringLiteral("Menu102"));
        AddListMenuItem(menu, ID_ADD_NEW, "&New...");
        AddListMenuItem(menu, ID_EDIT, "&Open...");
        menu->addSeparator();
        // Qt draws the part after the tab in the shortcut column; it is plain text and does not
        // bind the key.
        AddListMenuItem(menu, ID_CUT, "Cu&t\tCtrl+X");
        AddListMenuItem(menu, ID_COPY, "&Copy\tCtrl+C");
        AddListMenuItem(menu, ID_PASTE, "&Paste\tCtrl+V");
        AddListMenuItem(menu, ID_DELETE, "&Delete...\tDel");
        menu->addSeparator();
        AddListMenuItem(menu, ID_SELECT_ALL, "Select &All\tCtrl+A");
        menu->addSeparator();
        AddListMenuItem(menu, ID_SELECT_COLUMNS, "&Select Columns");
        AddListMenuItem(menu, ID_REFRESH, "&Refresh List");
    }
    m_pRouter->Connect(menu);
    return menu;
}

void CVxScheduleListView::contextMenuEvent(QContextMenuEvent* event)
{
    QPoint at = event->globalPos();
    // The menu key has no useful mouse position, so the menu opens at the focused row, or at row 0
    // when none has focus. For an empty list the null rectangle gives (0, 0), the corner of the
    // viewport.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const int row = std::max(FocusedRow(), 0);
        const QRect rect = GetItemCount() > 0 ? visualRect(model()->index(row, 0)) : QRect();
        at = viewport()->mapToGlobal(rect.topLeft());
    }
    QMenu* menu = CreateContextMenu();
    // popup returns at once, so the menu cannot live on the stack. Without this attribute, each
    // right-click would leave another menu behind as a child of the view.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
    event->accept();
}

void CVxScheduleListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    CSpecListBase::mouseDoubleClickEvent(event);
    OnEdit();
}

// Replaces Qt's own drag: the calendar runs it and gets the selected items as positions in the
// document's list. These stay meaningful whatever the sort order or filter of the rows, and
// TransferItems takes the same kind of index.
void CVxScheduleListView::startDrag(Qt::DropActions)
{
    if (m_bViewOnly || !m_pDoc || !m_pCalendar)
        return;
    std::vector<int> indexes;
    for (CScheduleItem* item : SelectedItems())
        indexes.push_back(m_pDoc->GetList().IndexOf(item));
    if (!indexes.empty())
        m_pCalendar->StartItemDrag(indexes);
}
