/*
 * Exercises the schedule list view through its public calls and compares rows, selection, cell
 * texts, fonts, clipboard, document and calendar calls with expected values. The fixture builds a
 * phone capability, a message box script, a document and a view, and tests change the capability
 * in place to see the view follow. Items go into the document directly, so a test has to refresh
 * the view with FillList or an initial update before it reads rows. Row numbers are positions
 * after sorting and filtering, whereas document indexes keep the order of insertion, and several
 * tests depend on that difference. The range tests need no view, and the view-only and drag tests
 * build their own view instead of using MakeView.
 */
#include "ViewTestSupport.h"

#include "calendar/ScheduleText.h"
#include "calendar/VxScheduleDoc.h"
#include "calendarviews/ScheduleColumnSet.h"
#include "calendarviews/VxScheduleListView.h"
#include "core/CodePage.h"
#include "core/Profile.h"
#include "ui/Clipboard.h"
#include "ui/CommandRouter.h"
#include "ui/ControlId.h"
#include "ui/MessageBox.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>

#include <climits>

namespace {

using schedviewtest::BareCapability;

// Begin, end and alarm share one date, and the end time equals the begin time, so items made with
// equal arguments differ by title alone until a test changes a field. Dates are decimal yyyymmdd
// and times hhmmss: 93000 is 09:30:00.
CScheduleItem* NewItem(int32_t date, int32_t time, const std::string& title)
{
    auto* item = new CScheduleItem;
    item->m_nBeginDate = item->m_nEndDate = item->m_nAlarmDate = date;
    item->m_nBeginTime = item->m_nEndTime = time;
    item->m_strTitle = title;
    return item;
}

// Half-width "ABC" and a full-width kana (0x82 0xA0) in CP932.
const std::string kKana = "\x82\xA0";

// Fixture for the tests that need a view. MakeView is separate from SetUp so that a test can first
// prepare the document, the profile or the capability that the view will start from.
class ListViewTest : public schedviewtest::ConfigFolder {
protected:
    void SetUp() override
    {
        ConfigFolder::SetUp();
        // The date format is process-wide state, so it is set here for each test instead of being
        // taken from the machine or from an earlier test.
        CScheduleLocale::Current() = CScheduleLocale{"%Y/%m/%d", false};
        m_cap = BareCapability();
        // The ListLimit cases are built around this limit of 32 bytes; changing it means
        // recomputing their expected lengths.
        m_cap->m_title.MaxLen = 32;
        // Makes the Alarm Setting column (10001) a supported one, which the device change test
        // requires.
        m_cap->m_bEnableAlarm = true;
        m_boxes = std::make_unique<CMessageBoxScript>();
        // The clipboard belongs to the application and outlives a test, so a block left by an
        // earlier test would otherwise still be available here.
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        // The view holds a plain pointer to the document and writes settings when it is destroyed,
        // so it goes before the document and before the base class tears down the configuration.
        m_view.reset();
        m_doc.reset();
        m_boxes.reset();
        ConfigFolder::TearDown();
    }
    // Can be called again within a test: the document is kept and the view replaced. A document
    // that the test made beforehand is used as it is, whatever the edition argument.
    void MakeView(int edition = 0)
    {
        if (!m_doc)
            m_doc = std::make_unique<CVxScheduleDoc>(edition == 10);
        m_view = std::make_unique<CVxScheduleListView>(m_doc.get(), edition);
        // Set before the initial update, as the view takes the phone's columns and limits from
        // here. The lambda hands out the fixture's own capability object, so a later change to
        // m_cap reaches the view without another call.
        m_view->SetPhoneSource([this] { return CVxScheduleListView::PhoneState{m_cap.get(), 0}; });
        m_view->resize(640, 300);
        m_view->OnInitialUpdate();
    }
    // A failed ASSERT leaves just this helper; the test is marked as failed but continues with its
    // next statement.
    void Add(CScheduleItem* item) { ASSERT_TRUE(m_doc->GetList().Add(item)); }
    // Reads the titles in row order, so one comparison checks both which items are shown and how
    // they are sorted.
    std::vector<std::string> RowTitles() const
    {
        std::vector<std::string> titles;
        for (int r = 0; r < m_view->GetItemCount(); ++r)
            titles.push_back(m_view->ItemAt(r)->m_strTitle);
        return titles;
    }
    // Turns a column's string id into its position among the visible columns, or -1 if it is
    // hidden. The position shifts when a column before it is shown or hidden, so it has to be
    // looked up again after such a change. A negative id marks the end of the visible columns.
    int ColumnOf(unsigned id) const
    {
        for (int c = 0; m_view->GetColumnSet(); ++c) {
            const int at = m_view->GetColumnSet()->GetVisibleStringId(c);
            if (at < 0)
                return -1;
            if (unsigned(at) == id)
                return c;
        }
        return -1;
    }
    // Serialises items through a temporary list, giving the same byte format that the view's paste
    // reads from the clipboard.
    static std::vector<uint8_t> Block(std::initializer_list<CScheduleItem*> items)
    {
        CScheduleList list;
        for (CScheduleItem* item : items)
            list.Add(item);
        return list.CopyToGlobal();
    }

    // Members are destroyed in reverse order, so even without TearDown the view would go before
    // the document, and both before the capability that the phone source points to.
    std::unique_ptr<CScheduleCapability> m_cap;
    std::unique_ptr<CMessageBoxScript> m_boxes;
    std::unique_ptr<CVxScheduleDoc> m_doc;
    std::unique_ptr<CVxScheduleListView> m_view;
};

// ---- range ----

struct RangeCase {
    const char* name;
    int32_t start, end, date, time;
    bool in;
};

class ListRange : public testing::TestWithParam<RangeCase> {};

// IsInRange is static and looks at the item's begin, so a bare item without document or view is
// enough.
TEST_P(ListRange, BothEndsOfTheDaysAreIncluded)
{
    const RangeCase& c = GetParam();
    CScheduleItem item;
    item.m_nBeginDate = c.date;
    item.m_nBeginTime = c.time;
    EXPECT_EQ(CVxScheduleListView::IsInRange(item, c.start, c.end), c.in);
}

// A range covers whole days: with 20240610 as both ends, 235959 on that day is in and 0 on
// 20240611, one second later, is out. The reversed cases pass the later day first and expect the
// same result as the ordered range, including the last second of the later day.
INSTANTIATE_TEST_SUITE_P(Ends, ListRange,
                         testing::Values(RangeCase{"LastSecond", 20240610, 20240610, 20240610, 235959, true},
                                         RangeCase{"NextDayMidnight", 20240610, 20240610, 20240611, 0, false},
                                         RangeCase{"FirstSecond", 20240610, 20240610, 20240610, 0, true},
                                         RangeCase{"DayBefore", 20240610, 20240612, 20240609, 235959, false},
                                         RangeCase{"ReversedEnds", 20240612, 20240610, 20240611, 120000, true},
                                         RangeCase{"ReversedLastDay", 20240612, 20240610, 20240612, 235959, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- sorting ----

struct SortCase {
    const char* name;
    unsigned column;  // shown and sorted on
    int state;        // +1 / -1 on that column
    // Runs before the items enter the document and changes just the fields that the case compares.
    std::function<void(std::vector<CScheduleItem*>&)> setUp;  // items titled "a", "b", "c"
    std::vector<std::string> expected;
};

class ListSort : public ListViewTest, public testing::WithParamInterface<SortCase> {};

// The items are added in the order a, b, c, and no case expects that order, so a sort that did
// nothing would fail in each of them.
TEST_P(ListSort, RowsFollowTheColumnsComparison)
{
    const SortCase& c = GetParam();
    std::vector<CScheduleItem*> items = {NewItem(20240601, 90000, "a"), NewItem(20240601, 90000, "b"),
                                         NewItem(20240601, 90000, "c")};
    c.setUp(items);
    MakeView();
    for (CScheduleItem* item : items)
        Add(item);
    // Hiding comes before showing: if the tested column is itself at one of these two indexes, the
    // opposite order would leave it hidden.
    m_view->GetColumnSet()->SetVisible(1, false);
    m_view->GetColumnSet()->SetVisible(2, false);
    // This index counts all columns of the set, hidden ones included, as SetVisible expects. The
    // sort state below needs the position among visible columns instead, hence the second lookup
    // through ColumnOf.
    const int index = [&] {
        for (int i = 0; i < m_view->GetColumnSet()->GetCount(); ++i)
            if (m_view->GetColumnSet()->GetAt(i).nStringId == c.column)
                return i;
        return -1;
    }();
    ASSERT_GE(index, 0);
    m_view->GetColumnSet()->SetVisible(index, true);
    m_view->FillList();
    const int column = ColumnOf(c.column);
    ASSERT_GE(column, 0);
    // The sort state is the visible position plus one, with the sign as direction: position 0
    // gives 1 ascending and -1 descending. The offset keeps 0 free for unsorted. The rows are read
    // without another FillList, so setting the state must reorder them at once.
    m_view->SetSortState(c.state * (column + 1));
    EXPECT_EQ(RowTitles(), c.expected);
}

// The flags are separate from the values because the comparison goes by them: a date or time whose
// flag is false counts as not set, whatever number it holds.
void SetEnd(CScheduleItem* item, int32_t date, int32_t time, bool dateSet, bool timeSet)
{
    item->m_nEndDate = date;
    item->m_nEndTime = time;
    item->m_bEndDateSet = dateSet;
    item->m_bEndTimeSet = timeSet;
}

// Most cases give the item with a missing value a number that would sort it elsewhere, so that the
// flag has to decide. The title case needs bytes compared as unsigned: 0x82 is above 'b', but
// would be negative as a signed char and fall below 'a'. The integer case needs a real comparison,
// since INT_MIN minus INT_MAX does not fit in an int.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ListSort,
    testing::Values(
        SortCase{"StartTime", 10006, 1,
                 [](auto& v) { v[0]->m_nBeginDate = 20240603; v[1]->m_nBeginTime = 100000; },
                 {"c", "b", "a"}},
        SortCase{"EndTimeWithoutEndLastAscending", 10008, 1,
                 [](auto& v) {
                     // The end date 0 would come first as a number; without the flags the item
                     // goes last, even after an end in 2099.
                     SetEnd(v[0], 0, 0, false, false);
                     SetEnd(v[1], 20991231, 235958, true, true);
                     SetEnd(v[2], 20240601, 0, true, false);  // no time: 23:59:59
                 },
                 {"c", "b", "a"}},
        SortCase{"AlarmTimeNoneFirst", 10002, 1,
                 [](auto& v) {
                     v[0]->m_nAlarmTimeFmt = 1; v[0]->m_nAlarmDate = 10000101;
                     // Format 0 means no alarm, so this item comes first although its date,
                     // 30000101, is the latest of the three.
                     v[1]->m_nAlarmTimeFmt = 0; v[1]->m_nAlarmDate = 30000101;
                     v[2]->m_nAlarmTimeFmt = 1; v[2]->m_nAlarmDate = 20240101;
                 },
                 {"b", "a", "c"}},
        SortCase{"RepeatUntilUnsetLast", 10093, 1,
                 [](auto& v) {
                     // With the flag at 0 the date 20000101 is ignored; taken as a date it would
                     // put this item first instead of last.
                     v[0]->m_bRepeatUntil = 0; v[0]->m_nRepeatUntilDate = 20000101;
                     v[1]->m_bRepeatUntil = 1; v[1]->m_nRepeatUntilDate = 20300101;
                     v[2]->m_bRepeatUntil = 1; v[2]->m_nRepeatUntilDate = 20250101;
                 },
                 {"c", "b", "a"}},
        SortCase{"TitleBytewiseDescending", 10021, -1,
                 [](auto& v) { v[0]->m_strTitle = "a"; v[1]->m_strTitle = "b\r\n"; v[2]->m_strTitle = kKana; },
                 {kKana, "b\r\n", "a"}},
        SortCase{"ExtremeIntegersDoNotOverflow", 10092, 1,
                 [](auto& v) { v[0]->m_nEventType = INT_MAX; v[1]->m_nEventType = INT_MIN; v[2]->m_nEventType = 1; },
                 {"b", "c", "a"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListViewTest, ASortColumnBeyondTheShownColumnsBecomesUnsorted)
{
    MakeView();
    Add(NewItem(20240605, 0, "late"));
    Add(NewItem(20240601, 0, "early"));
    m_view->GetColumnSet()->SetVisible(2, false);
    m_view->GetColumnSet()->SetVisible(8, false);  // Start Time, End Time shown
    // Asks for the third visible column, descending, while two are shown. The state falls back to
    // 0, the rows keep document order ("late" was added first) and the header reports -1 as its
    // sort column.
    m_view->SetSortState(-3);
    m_view->FillList();
    EXPECT_EQ(m_view->GetSortState(), 0);
    EXPECT_EQ(RowTitles(), (std::vector<std::string>{"late", "early"}));
    EXPECT_EQ(m_view->GetSortHeader()->GetSortColumn(), -1);
}

TEST_F(ListViewTest, HeaderClicksSortAscendingThenDescending)
{
    MakeView();
    Add(NewItem(20240601, 0, "b"));
    Add(NewItem(20240602, 0, "a"));
    m_view->FillList();
    const int title = ColumnOf(10021);
    // Emits the header's signal directly, which runs the view's click handling without mouse
    // events or a visible window.
    m_view->header()->sectionClicked(title);
    EXPECT_EQ(m_view->GetSortState(), title + 1);
    EXPECT_EQ(RowTitles(), (std::vector<std::string>{"a", "b"}));
    // A second click on the column already sorted flips the sign of the state instead of setting
    // it anew.
    m_view->header()->sectionClicked(title);
    EXPECT_EQ(m_view->GetSortState(), -(title + 1));
    EXPECT_EQ(RowTitles(), (std::vector<std::string>{"b", "a"}));
    EXPECT_FALSE(m_view->GetSortHeader()->IsSortAscending());
}

TEST_F(ListViewTest, ADeviceChangeShowsThePhonesColumnsWhateverWasStored)
{
    MakeView();
    ASSERT_GE(ColumnOf(10001), 0);  // Alarm Setting: supported
    m_view->GetColumnSet()->SetVisible(8, false);
    m_doc->UpdateAllViews(nullptr, hintItemsChanged);  // the set is stored and built again
    // An item change rebuilds the columns from what was stored, so the hidden column stays hidden;
    // the device change below discards that choice and goes by what the phone supports.
    EXPECT_LT(ColumnOf(10001), 0);
    m_doc->UpdateAllViews(nullptr, hintDeviceChanged);
    EXPECT_GE(ColumnOf(10001), 0);
}

// ---- rows, range and limits ----

TEST_F(ListViewTest, InRangeRowsAreBoldAndSelectedOnlyWhileDisplayAllIsOn)
{
    MakeView();
    Add(NewItem(20240610, 235959, "in"));
    // Begins one second after "in", on the next day, so it lies just outside the one-day range.
    Add(NewItem(20240611, 0, "out"));
    m_view->FillList();
    m_view->SetDateRange(20240610, 20240610);
    EXPECT_EQ(m_view->InRangeRows(), (std::vector<int32_t>{0}));
    EXPECT_EQ(m_view->SelectedRows(), (std::vector<int>{0}));
    // Switches from marking the range to filtering by it. As each remaining row is in range, none
    // is marked any more.
    m_view->OnSelectedDay();
    EXPECT_EQ(RowTitles(), (std::vector<std::string>{"in"}));
    EXPECT_TRUE(m_view->InRangeRows().empty());
    // In this mode a new range refills the list by itself, without FillList, and selects nothing.
    m_view->SetDateRange(20240611, 20240611);
    EXPECT_EQ(RowTitles(), (std::vector<std::string>{"out"}));
    EXPECT_TRUE(m_view->SelectedRows().empty());
}

// The initial update gives the list the bold font while all items show and leaves it the
// control's own font while only the selected day's do; a later initial update follows the mode
// the user chose meanwhile. The header and the edit sheet keep the plain list font.
TEST_F(ListViewTest, TheListFontFollowsTheDisplayModeAtEachInitialUpdate)
{
    struct Case {
        const char* name;
        int storedDisplayAll;  // ScheduleList / DispAllRecords before the view is made
        int switchTo;          // -1: no switch; 0 Selected Day's Data, 1 All Date, then a new initial update
        bool bold;             // the list's font is the bold list font; else the control's default
    } cases[] = {
        {"all items", 1, -1, true},
        {"selected day", 0, -1, false},
        {"switched to the selected day", 1, 0, false},
        {"switched to all items", 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this reset the old view would be destroyed inside MakeView, when the new one is
        // assigned, and would write its mode over the value stored on the next line.
        m_view.reset();  // stores its own mode
        CProfile(CScheduleColumnSet::kProfileName).WriteProfileInt("ScheduleList", "DispAllRecords", c.storedDisplayAll);
        MakeView();
        if (c.switchTo >= 0) {
            m_view->Router()->Execute(c.switchTo ? 32795u : 32796u);
            // The second initial update comes after the switch, so the font must follow the mode
            // in use now and not the one stored before the view was made.
            m_view->OnInitialUpdate();
        }
        const QFont list = m_view->font();
        if (c.bold) {
            // Qt sets this attribute when a widget is given a font of its own. Checking it tells
            // an untouched control from one that was assigned a font equal to the default.
            EXPECT_TRUE(m_view->testAttribute(Qt::WA_SetFont));
            EXPECT_EQ(list.family(), QStringLiteral("Tahoma"));
            EXPECT_DOUBLE_EQ(list.pointSizeF(), 8.5);
            EXPECT_EQ(list.weight(), QFont::Bold);
        } else {
            EXPECT_FALSE(m_view->testAttribute(Qt::WA_SetFont));
            EXPECT_EQ(list.toString(), QApplication::font(m_view.get()).toString());
        }
        const QFont header = m_view->header()->font();
        EXPECT_EQ(header.family(), QStringLiteral("Tahoma"));
        EXPECT_EQ(header.weight(), QFont::Normal);
        EXPECT_EQ(m_view->GetListFont().family(), QStringLiteral("Tahoma"));
        EXPECT_EQ(m_view->GetListFont().weight(), QFont::Normal);
    }
}

struct LimitCase {
    const char* name;
    std::string title;
    size_t normal;  // bytes drawn in the normal colour
};

class ListLimit : public ListViewTest, public testing::WithParamInterface<LimitCase> {};

// The limit is counted in bytes, while the cut must not split a two-byte CP932 character, so the
// part in the normal colour can be one byte shorter than the limit.
TEST_P(ListLimit, TitleBeyondThePhonesLimitIsCutOnWholeCharacters)
{
    MakeView();
    Add(NewItem(20240601, 0, GetParam().title));
    m_view->FillList();
    const int column = ColumnOf(10021);
    const int limit = m_view->GetCellLimit(0, column, 0);
    EXPECT_EQ(limit, 32);
    EXPECT_EQ(CSpecListBase::NormalLength(m_view->GetItemText(0, column), limit), GetParam().normal);
}

// Traced with limit 32: after 31 single bytes the kana takes offsets 31 and 32, so its second byte
// lies beyond the limit and the cut moves back to 31. After 30 bytes it takes offsets 30 and 31
// and ends exactly at the limit, giving 32. The short title is 1 + 2 = 3 bytes and stays whole.
INSTANTIATE_TEST_SUITE_P(
    Titles, ListLimit,
    testing::Values(LimitCase{"Ascii40", std::string(40, 'x'), 32},
                    LimitCase{"TrailByteAt32", std::string(31, 'x') + kKana + "yyyy", 31},
                    LimitCase{"LeadByteAt32", std::string(30, 'x') + kKana + "yyyy", 32},
                    LimitCase{"Short", "x" + kKana, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListViewTest, ColumnsThePhoneLacksAreWhollyRedAndNoneBeforeTheFirstUpdate)
{
    m_doc = std::make_unique<CVxScheduleDoc>();
    // This view has neither a phone source nor an initial update, so it has no capability to judge
    // by and must report no limit. MakeView then puts a second view on the same document.
    CVxScheduleListView fresh(m_doc.get(), 0);
    EXPECT_EQ(fresh.GetMaxTextLength(10010), CVxScheduleListView::kUnlimited);
    EXPECT_EQ(fresh.GetMaxTextLength(10021), CVxScheduleListView::kUnlimited);
    MakeView();
    // A limit of 0 puts the whole text beyond the limit, which is how an unsupported column is
    // shown; kUnlimited means that nothing is cut.
    EXPECT_EQ(m_view->GetMaxTextLength(10010), 0);  // no holiday support
    EXPECT_EQ(m_view->GetMaxTextLength(10001), CVxScheduleListView::kUnlimited);
    EXPECT_EQ(m_view->GetMaxTextLength(10006), CVxScheduleListView::kUnlimited);
    EXPECT_EQ(m_view->GetMaxTextLength(10015), CVxScheduleListView::kUnlimited);
    m_cap->m_repeatNum.SetEnabled(true);
    // The same column goes from limit 0 with the range 2 to 2 to unlimited with 1 to 2, so being
    // enabled is not enough: the range counts as well.
    m_cap->m_repeatNum.SetRange(2, 2);
    EXPECT_EQ(m_view->GetMaxTextLength(10016), 0);
    m_cap->m_repeatNum.SetRange(1, 2);
    EXPECT_EQ(m_view->GetMaxTextLength(10016), CVxScheduleListView::kUnlimited);
}

TEST_F(ListViewTest, CellTextsFollowTheColumnRules)
{
    MakeView();
    m_cap->m_alarmSound.SetEnabled(true);
    m_cap->m_alarmSound.SetDispFormat("Alarm %d");
    m_cap->m_alarmSound.SetRange(1, 3);
    CScheduleItem item;
    // Holds all three line break forms. "\r\n" must become one space, not two, and a lone "\r" or
    // "\n" one space each.
    item.m_strTitle = "two\r\nlines\rand\nmore";
    // Any nonzero value has to read as "True", so a value other than 1 is used.
    item.m_bHoliday = 7;
    item.m_nAlarmSound = 9;  // out of range: shown as the minimum
    item.m_nRepeatRule = 1;
    item.m_bRepeatUntil = 1;
    // With neither end flag set the end column reads "None" instead of showing a date.
    item.m_bEndDateSet = item.m_bEndTimeSet = 0;
    EXPECT_EQ(m_view->GetColumnText(item, 10021), "two lines and more");
    EXPECT_EQ(m_view->GetColumnText(item, 10010), "True");
    EXPECT_EQ(m_view->GetColumnText(item, 10019), "False");
    EXPECT_EQ(m_view->GetColumnText(item, 10003), "Alarm 1");
    EXPECT_EQ(m_view->GetColumnText(item, 10016), "");
    EXPECT_EQ(m_view->GetColumnText(item, 10008), "None");
}

// ---- clipboard ----

TEST_F(ListViewTest, CopyKeepsOtherFormatsAndPasteMovesItemsToTheTargetDay)
{
    MakeView();
    Add(NewItem(20240601, 93000, "copied"));
    m_view->FillList();
    auto* other = new QMimeData;
    other->setText(QStringLiteral("kept"));
    // The clipboard takes ownership of the object. Setting new data replaces everything on it, so
    // OnCopy has to carry this text over for "kept" to survive.
    QGuiApplication::clipboard()->setMimeData(other);
    m_view->SelectRow(0, true);
    m_view->OnCopy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    ASSERT_TRUE(VxIsClipboardFormatAvailable("VelantrixScheduleClipboard"));
    EXPECT_EQ(VxClipboardMimeType("VelantrixScheduleClipboard"),
              QStringLiteral("application/x-VelantrixScheduleClipboard"));
    // Pasting changes the day and keeps the time of day: 20240601 at 93000 becomes 20240615 at
    // 93000. The later date sorts the new item to row 1, and the selection moves there from the
    // copied row.
    m_view->PasteAtDate(20240615);
    ASSERT_EQ(m_doc->GetList().GetCount(), 2);
    EXPECT_EQ(m_doc->GetList().GetAt(1)->m_nBeginDate, 20240615);
    EXPECT_EQ(m_doc->GetList().GetAt(1)->m_nBeginTime, 93000);
    EXPECT_EQ(m_view->GetItemCount(), 2);
    EXPECT_EQ(m_view->SelectedRows(), (std::vector<int>{1}));
}

TEST_F(ListViewTest, PastingThreeIntoANearlyFullDocumentAddsOneAndSelectsIt)
{
    // Made here because Add needs a document and MakeView has not run yet; MakeView then keeps
    // this one.
    m_doc = std::make_unique<CVxScheduleDoc>();
    // Leaves room for exactly one more item, so of the three pasted ones p1 fits and p2 and p3 do
    // not.
    for (int i = 0; i < CScheduleList::kMaxItems - 1; ++i)
        Add(NewItem(20240101, 0, "filler"));
    MakeView();
    m_view->SetSortState(0);
    ASSERT_TRUE(VxSetClipboardBlock("VelantrixScheduleClipboard",
                                    Block({NewItem(20240601, 0, "p1"), NewItem(20240601, 0, "p2"),
                                           NewItem(20240601, 0, "p3")})));
    m_view->OnPaste();
    EXPECT_EQ(m_doc->GetList().GetCount(), CScheduleList::kMaxItems);
    EXPECT_EQ(m_doc->GetList().GetAt(CScheduleList::kMaxItems - 1)->m_strTitle, "p1");
    // One message for the whole paste, although two items were left out.
    ASSERT_EQ(m_boxes->Texts().size(), 1u);
    EXPECT_EQ(m_boxes->Texts()[0], ScheduleString(IDS_SCHED_LIST_FULL));
    EXPECT_EQ(m_view->GetItemCount(), CScheduleList::kMaxItems);
    const std::vector<int> selected = m_view->SelectedRows();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(m_view->ItemAt(selected[0])->m_strTitle, "p1");
}

TEST_F(ListViewTest, ABlockThatFailsPartWayPastesNothing)
{
    MakeView();
    std::vector<uint8_t> block = Block({NewItem(20240601, 0, "first"), NewItem(20240602, 0, "second")});
    // Cuts into the end of the second item, so the first is still readable and the read fails
    // afterwards.
    block.resize(block.size() - 6);
    CScheduleList probe;
    // Shows that a failed read leaves the items read so far in the list. OnPaste therefore has to
    // check the result before it adds anything, or "first" would reach the document.
    ASSERT_FALSE(probe.ReadFromGlobal(block));
    ASSERT_EQ(probe.GetCount(), 1) << "the block must fail after its first item";
    ASSERT_TRUE(VxSetClipboardBlock("VelantrixScheduleClipboard", block));
    m_view->OnPaste();
    EXPECT_EQ(m_doc->GetList().GetCount(), 0);
    EXPECT_EQ(m_view->GetItemCount(), 0);
    EXPECT_FALSE(m_doc->IsModified());
}

TEST_F(ListViewTest, DeleteAsksAndCutRemovesWithoutAsking)
{
    MakeView();
    Add(NewItem(20240601, 0, "a"));
    Add(NewItem(20240602, 0, "b"));
    Add(NewItem(20240603, 0, "c"));
    m_view->FillList();
    m_view->SelectRow(0, true);
    m_view->SelectRow(2, true);
    // Answers are queued before the call that asks. Refusing keeps the selection too, so the
    // second OnDelete works on the same rows 0 and 2 and leaves "b".
    m_boxes->Queue(IDNO);
    m_view->OnDelete();
    EXPECT_EQ(m_doc->GetList().GetCount(), 3);
    m_boxes->Queue(IDYES);
    m_view->OnDelete();
    ASSERT_EQ(m_boxes->Texts().size(), 2u);
    EXPECT_EQ(m_boxes->Texts()[1], "Deleting the selected schedule.\nContinue?");
    EXPECT_EQ(RowTitles(), (std::vector<std::string>{"b"}));
    ASSERT_EQ(m_doc->GetList().GetCount(), 1);
    m_view->SelectRow(0, true);
    m_view->OnCut();
    EXPECT_EQ(m_doc->GetList().GetCount(), 0);
    // The count is still the two questions from OnDelete, so the cut asked nothing.
    EXPECT_EQ(m_boxes->Texts().size(), 2u);
    EXPECT_TRUE(VxIsClipboardFormatAvailable("VelantrixScheduleClipboard"));
}

TEST_F(ListViewTest, AddNewTakesTheRangeStartAndSelectsTheSortedRow)
{
    MakeView();
    Add(NewItem(20240601, 0, "early"));
    Add(NewItem(20240620, 0, "late"));
    m_view->FillList();
    m_view->SetDateRange(20240610, 20240612);
    std::string caption;
    // Stands in for the edit sheet: it receives the prepared values, may change them, and returns
    // true to accept.
    m_view->SetItemEditor([&](CScheduleItem& values, const std::string& c, const QFont&) {
        caption = c;
        EXPECT_EQ(values.m_nBeginDate, 20240610);
        values.m_strTitle = "new";
        return true;
    });
    m_view->OnAddNew();
    EXPECT_EQ(caption, "New");
    // The document order is now early, late, new; the new item is shown in row 1 by its date, and
    // the selection has to find it there.
    EXPECT_EQ(RowTitles(), (std::vector<std::string>{"early", "new", "late"}));
    EXPECT_EQ(m_view->SelectedRows(), (std::vector<int>{1}));
    EXPECT_EQ(m_doc->GetList().GetCount(), 3);
}

// ---- view-only edition ----

class RecordingCalendar : public CScheduleCalendarLink {
public:
    void GoToDate(int32_t date) override { dates.push_back(date); }
    void StartItemDrag(const std::vector<int>& indexes) override { drags.push_back(indexes); }
    std::vector<int32_t> dates;
    std::vector<std::vector<int>> drags;
};

// Makes the protected startDrag callable, so a drag can be started without mouse events.
class DragProbeView : public CVxScheduleListView {
public:
    using CVxScheduleListView::CVxScheduleListView;
    using CVxScheduleListView::startDrag;
};

TEST_F(ListViewTest, ARowDragHandsTheDocumentIndexesInRowOrder)
{
    m_doc = std::make_unique<CVxScheduleDoc>();
    Add(NewItem(20240603, 0, "c"));
    Add(NewItem(20240601, 0, "a"));
    Add(NewItem(20240602, 0, "b"));
    DragProbeView view(m_doc.get(), 0);
    view.SetPhoneSource([this] { return CVxScheduleListView::PhoneState{m_cap.get(), 0}; });
    RecordingCalendar calendar;
    view.SetCalendarLink(&calendar);
    view.OnInitialUpdate();
    view.SelectRow(2, true);
    view.SelectRow(0, true);
    view.startDrag(Qt::CopyAction | Qt::MoveAction);
    ASSERT_EQ(calendar.drags.size(), 1u);
    // The document holds c, a, b at indexes 0, 1, 2, and sorted by start the rows are a, b, c.
    // Rows 2 and 0 were selected in that order, yet the result is row 0 (index 1) before row 2
    // (index 0): neither the order of selection nor of the indexes.
    EXPECT_EQ(calendar.drags[0], (std::vector<int>{1, 0}));
}

TEST_F(ListViewTest, ASingleSelectionMovesTheCalendarToItsDay)
{
    MakeView();
    RecordingCalendar calendar;
    m_view->SetCalendarLink(&calendar);
    Add(NewItem(20240601, 0, "a"));
    Add(NewItem(20240605, 0, "b"));
    m_view->FillList();
    // Drops whatever the setup sent, so that the next check sees just the effect of SelectRow.
    calendar.dates.clear();
    m_view->SelectRow(1, true);
    EXPECT_EQ(calendar.dates, (std::vector<int32_t>{20240605}));
    // Now two rows are selected, so there is no single day to go to and no second date arrives.
    m_view->SelectRow(0, true);
    EXPECT_EQ(calendar.dates.size(), 1u);
}

TEST_F(ListViewTest, TheViewOnlyEditionRefusesEveryEditingRoute)
{
    m_doc = std::make_unique<CVxScheduleDoc>(true);
    Add(NewItem(20240601, 0, "a"));
    Add(NewItem(20240602, 0, "b"));
    ASSERT_TRUE(VxSetClipboardBlock("VelantrixScheduleClipboard", Block({NewItem(20240601, 0, "p")})));
    DragProbeView view(m_doc.get(), 10);
    view.SetPhoneSource([this] { return CVxScheduleListView::PhoneState{m_cap.get(), 0}; });
    RecordingCalendar calendar;
    view.SetCalendarLink(&calendar);
    view.OnInitialUpdate();
    bool editorRan = false;
    view.SetItemEditor([&](CScheduleItem&, const std::string&, const QFont&) { return editorRan = true; });
    // Emptied so that the check after OnCut and OnCopy can detect a block written by either.
    QGuiApplication::clipboard()->clear();
    view.SelectRow(0, true);
    // Makes row 0 the current one without touching the selection, so the editing calls have a row
    // they could act on and a refusal is not just a lack of target.
    view.selectionModel()->setCurrentIndex(view.model()->index(0, 0), QItemSelectionModel::NoUpdate);

    view.OnAddNew();
    view.OnEdit();
    // A yes is waiting, so if OnDelete asked, the deletion would go ahead and both the box count
    // and the item count would show it.
    m_boxes->Queue(IDYES);
    view.OnDelete();
    view.OnCut();
    view.OnCopy();
    EXPECT_FALSE(VxIsClipboardFormatAvailable("VelantrixScheduleClipboard"));
    // Puts a valid block back, as otherwise both paste calls would do nothing simply for want of
    // data.
    ASSERT_TRUE(VxSetClipboardBlock("VelantrixScheduleClipboard", Block({NewItem(20240601, 0, "p")})));
    view.OnPaste();
    view.PasteAtDate(20240601);
    const int indexes[] = {0, 1};
    view.TransferItems(2, indexes, true, true);
    view.startDrag(Qt::MoveAction);
    // Clears the selection first, so any row selected at the end must come from OnSelectAll.
    view.SelectRow(0, false);
    view.OnSelectAll();

    EXPECT_FALSE(editorRan);
    EXPECT_TRUE(m_boxes->Texts().empty());
    EXPECT_EQ(m_doc->GetList().GetCount(), 2);
    EXPECT_EQ(view.GetItemCount(), 2);
    EXPECT_TRUE(view.SelectedRows().empty());
    EXPECT_TRUE(calendar.drags.empty());
    EXPECT_FALSE(m_doc->IsModified());

    // The caller owns the returned menu, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(view.CreateContextMenu());
    std::vector<int> ids;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            ids.push_back(GetControlId(a));
    EXPECT_EQ(menu->objectName(), QStringLiteral("Menu104"));
    EXPECT_EQ(ids, (std::vector<int>{32771, 32814}));
}

TEST_F(ListViewTest, TheContextMenuOfTheFullEditionIsMenu102)
{
    MakeView();
    std::unique_ptr<QMenu> menu(m_view->CreateContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(menu->objectName(), QStringLiteral("Menu102"));
    EXPECT_EQ(texts, QStringList({"&New...", "&Open...", "Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V",
                                  "&Delete...\tDel", "Select &All\tCtrl+A", "&Select Columns", "&Refresh List"}));
}

} // namespace
