/*
 * Tests the month calendar view, the control inside it and its link to the list view. The fixture
 * scripts the message boxes, puts both views over one document and links them to each other before
 * their initial updates. Tests then go in through routed commands, the view's handlers, document
 * hints or raw Qt events, and read the result from the control, the document or the profile.
 * Dialogs are answered by a runner installed beforehand. What must outlive a view, such as day
 * marks, wallpapers and options, is read back through a new object or from the file.
 */
#include "ViewTestSupport.h"

#include "calendar/ScheduleText.h"
#include "calendar/VxScheduleDoc.h"
#include "calendarviews/ColumnSelectDlg.h"
#include "calendarviews/PrintSetupDlg.h"
#include "calendarviews/VxScheduleCalView.h"
#include "calendarviews/VxScheduleListView.h"
#include "calendarviews/VxxCalendar.h"
#include "calendarviews/WallpaperSettings.h"
#include "core/CodePage.h"
#include "core/Profile.h"
#include "ui/CommandRouter.h"
#include "ui/MessageBox.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPageSize>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSlider>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

namespace {

QDateTime CalDay(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// Begin and end share one time, and the alarm date follows the begin date. Dates are yyyymmdd and
// times hhmmss as decimal digits, so 90000 is 09:00:00. A test that needs a length sets m_nEndTime
// itself.
CScheduleItem* CalItem(int32_t begin, int32_t end, int32_t time, const std::string& title)
{
    auto* item = new CScheduleItem;
    item->m_nBeginDate = item->m_nAlarmDate = begin;
    item->m_nEndDate = end;
    item->m_nBeginTime = time;
    item->m_nEndTime = time;
    item->m_strTitle = title;
    return item;
}

// SetUp makes no views: a test calls MakeViews when it is ready, so it can choose the edition or
// fill the document first.
class CalViewTest : public schedviewtest::ConfigFolder {
protected:
    void SetUp() override
    {
        ConfigFolder::SetUp();
        // Installed before any view exists, so that a question raised by a view meets the script
        // and does not wait for a user.
        m_boxes = std::make_unique<CMessageBoxScript>();
    }
    void TearDown() override
    {
        // The views hold plain pointers to the document, so they go before it. They also go before
        // the base's TearDown, because the calendar view stores settings when it ends.
        m_cal.reset();
        m_list.reset();
        m_doc.reset();
        m_boxes.reset();
        ConfigFolder::TearDown();
    }
    // Builds the document if needed, then both views, links them and runs their initial updates.
    // Before a second call the old views must be reset, since the calendar view keeps a plain
    // pointer to the list that is replaced here.
    void MakeViews(int edition = 0)
    {
        // A document made earlier is kept, which lets a test add items before the views load them.
        // Edition 10 is the view-only one and gets its document built with true.
        if (!m_doc)
            m_doc = std::make_unique<CVxScheduleDoc>(edition == 10);
        m_list = std::make_unique<CVxScheduleListView>(m_doc.get(), edition);
        m_cal = std::make_unique<CVxScheduleCalView>(m_doc.get(), edition);
        // Each view needs the other: the calendar passes its day to the list, and a row chosen in
        // the list moves the calendar. Both links exist before the initial updates run.
        m_cal->SetListView(m_list.get());
        m_list->SetCalendarLink(m_cal.get());
        // Captures this and not the value, so a test can change m_specCharType later and have it
        // picked up at the next hintDeviceChanged.
        m_cal->SetPhoneSource([this] { return CVxScheduleListView::PhoneState{nullptr, m_specCharType}; });
        m_cal->resize(700, 500);
        m_list->OnInitialUpdate();
        m_cal->OnInitialUpdate();
    }
    // Changes the document without telling the views. Until UpdateAllViews is called with
    // hintItemsAdded, the control still shows the earlier items, and the device change test
    // depends on that. A failed assertion leaves this helper, not the calling test.
    void Add(CScheduleItem* item) { ASSERT_TRUE(m_doc->GetList().Add(item)); }
    CVxxCalendar& Control() { return *m_cal->Control(); }
    // Asks the router for the command's state as a menu would. A handler that sets no state leaves
    // the optional empty, which counts as enabled.
    bool Enabled(unsigned id)
    {
        CMyCmdUI ui(id);
        EXPECT_TRUE(m_cal->Router()->QueryState(ui));
        return ui.enabled().value_or(true);
    }

    std::unique_ptr<CMessageBoxScript> m_boxes;
    std::unique_ptr<CVxScheduleDoc> m_doc;
    std::unique_ptr<CVxScheduleListView> m_list;
    std::unique_ptr<CVxScheduleCalView> m_cal;
    // Pictogram type reported by the phone source that MakeViews installs.
    int m_specCharType = 0;
};

// ---- navigation ----

struct MoveCase {
    const char* name;
    QDate from;
    unsigned command;
    QDate to;  // invalid: disabled and inert
};

class CalNavigation : public CalViewTest, public testing::WithParamInterface<MoveCase> {};

// A move past either end of the range is both disabled and without effect. A day missing from the
// target month is cut to its last day: 31 January 2024 goes to 29 February, while 30 November 2999
// can still go to 30 December.
TEST_P(CalNavigation, MovesStayWithin1900And2999)
{
    const MoveCase& c = GetParam();
    MakeViews();
    // Packs the date into digits, for example 2999, 6, 15 into 29990615.
    m_cal->GoToDate(c.from.year() * 10000 + c.from.month() * 100 + c.from.day());
    EXPECT_EQ(Enabled(c.command), c.to.isValid());
    // Execute must succeed even for a disabled command: the command is known to the view, and the
    // date alone shows that it did nothing.
    ASSERT_TRUE(m_cal->Router()->Execute(c.command));
    EXPECT_EQ(Control().GetDate().date(), c.to.isValid() ? c.to : c.from);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, CalNavigation,
    testing::Values(MoveCase{"NextYearIn2999", QDate(2999, 6, 15), CVxScheduleCalView::ID_NEXT_YEAR, QDate()},
                    MoveCase{"PrevMonthInJanuary1900", QDate(1900, 1, 10), CVxScheduleCalView::ID_PREV_MONTH, QDate()},
                    MoveCase{"NextMonthInNovember2999", QDate(2999, 11, 30), CVxScheduleCalView::ID_NEXT_MONTH,
                             QDate(2999, 12, 30)},
                    MoveCase{"PrevYearOfMarch31", QDate(2024, 3, 31), CVxScheduleCalView::ID_PREV_YEAR,
                             QDate(2023, 3, 31)},
                    MoveCase{"NextMonthOfJanuary31", QDate(2024, 1, 31), CVxScheduleCalView::ID_NEXT_MONTH,
                             QDate(2024, 2, 29)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalViewTest, TheListFollowsTheControlsDay)
{
    MakeViews();
    Add(CalItem(20240610, 20240610, 90000, "a"));
    Add(CalItem(20240611, 20240611, 90000, "b"));
    m_doc->UpdateAllViews(nullptr, hintItemsAdded);
    Control().SetDate(CalDay(2024, 6, 11));
    // The view's handler carries the new day to the list.
    m_cal->OnDateChanged();
    // The numbers are rows, so 1 is "b", the item on 11 June.
    EXPECT_EQ(m_list->InRangeRows(), (std::vector<int32_t>{1}));
    // A single row chosen in the list moves the control to its day.
    m_list->clearSelection();
    // The selection was cleared first, so exactly one row is chosen. The test relies on a single
    // chosen row for the jump.
    m_list->SelectRow(0, true);
    EXPECT_EQ(Control().GetDate().date(), QDate(2024, 6, 10));
}

// ---- document updates ----

TEST_F(CalViewTest, ADeviceChangeChangesOnlyThePictogramType)
{
    MakeViews();
    Add(CalItem(20240601, 20240601, 90000, "a"));
    m_doc->UpdateAllViews(nullptr, hintItemsAdded);
    ASSERT_EQ(Control().GetItemCount(), 1);
    // Added without a hint on purpose. If the device change reloaded the items, the count below
    // would become 2.
    Add(CalItem(20240602, 20240602, 90000, "b"));
    m_specCharType = 2;
    m_doc->UpdateAllViews(nullptr, hintDeviceChanged);
    EXPECT_EQ(Control().GetSpecCharType(), 2);
    EXPECT_EQ(Control().GetItemCount(), 1);
    // The proper hint now brings in the second item, known to the control by its document index 1.
    m_doc->UpdateAllViews(nullptr, hintItemsAdded);
    EXPECT_EQ(Control().GetItemCount(), 2);
    EXPECT_EQ(Control().ItemsOn(QDate(2024, 6, 2)), (std::vector<int>{1}));
}

// ---- day placement ----

struct PlacementCase {
    const char* name;
    int32_t beginDate, beginTime, endDate, endTime;
    std::vector<int32_t> days;  // the days the item is on, every other day near it is free
};

// googletest finds this by argument type and prints the case's name in failure messages in place
// of the raw bytes of the struct.
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class CalPlacement : public CalViewTest, public testing::WithParamInterface<PlacementCase> {};

// Checks each day from two before the item to two after it, both in the control's own lookup and
// in the cells it draws, so an item spilling onto a neighbouring day is caught as well.
TEST_P(CalPlacement, AnItemIsOnTheDaysItCovers)
{
    const PlacementCase& c = GetParam();
    MakeViews();
    auto* item = CalItem(c.beginDate, c.endDate, c.beginTime, "予定");
    item->m_nEndTime = c.endTime;
    Add(item);
    m_doc->UpdateAllViews(nullptr, hintItemsAdded);
    Control().resize(700, 500);
    // Takes the digits apart: 20240630 gives 2024 by / 10000, 6 by / 100 % 100 and 30 by % 100.
    const QDate begin(c.beginDate / 10000, c.beginDate / 100 % 100, c.beginDate % 100);
    const QDate end(c.endDate / 10000, c.endDate / 100 % 100, c.endDate % 100);
    for (QDate day = begin.addDays(-2); day <= end.addDays(2); day = day.addDays(1)) {
        const int32_t value = day.year() * 10000 + day.month() * 100 + day.day();
        const bool on = std::find(c.days.begin(), c.days.end(), value) != c.days.end();
        // The document holds one item, so a covered day lists index 0 and a free day lists
        // nothing.
        const std::vector<int> expected = on ? std::vector<int>{0} : std::vector<int>{};
        EXPECT_EQ(Control().ItemsOn(day), expected) << value;
        // The cells drawn for the month that shows the day.
        Control().SetDate(QDateTime(day, QTime(0, 0)));
        // The day was selected just before, so its month is on show even where the item runs into
        // the next month or year.
        EXPECT_EQ(Control().ItemsDrawnOn(day), expected) << value << " drawn";
    }
}

// An end at midnight does not reach into its day: 10 March 22:00 to 11 March 0:00 is on the 10th
// alone. An item without length at midnight still needs a day, so NoLengthAtMidnight stays on the
// 11th.
INSTANTIATE_TEST_SUITE_P(
    Days, CalPlacement,
    testing::Values(PlacementCase{"WithinADay", 20240615, 90000, 20240615, 100000, {20240615}},
                    PlacementCase{"AcrossMidnight", 20240630, 220000, 20240701, 20000, {20240630, 20240701}},
                    PlacementCase{"MonthsLastDay", 20240131, 120000, 20240131, 130000, {20240131}},
                    PlacementCase{"AcrossTheYearEnd", 20241231, 230000, 20250101, 10000, {20241231, 20250101}},
                    PlacementCase{"Leap29February", 20280229, 80000, 20280229, 90000, {20280229}},
                    PlacementCase{"LeapDayToMarch", 20280228, 200000, 20280301, 80000, {20280228, 20280229, 20280301}},
                    PlacementCase{"EndsAtMidnight", 20240310, 220000, 20240311, 0, {20240310}},
                    PlacementCase{"EndsAtMidnightOfTheYearEnd", 20241231, 0, 20250101, 0, {20241231}},
                    PlacementCase{"NoLengthAtMidnight", 20240311, 0, 20240311, 0, {20240311}},
                    PlacementCase{"AllDayOnTheMonthEnd", 20240430, 0, 20240430, 235959, {20240430}},
                    PlacementCase{"TwoWholeDays", 20240229, 0, 20240301, 235959, {20240229, 20240301}}),
    [](const auto& info) { return std::string(info.param.name); });

// A day with more items than its cell holds shows how many it leaves out.
TEST_F(CalViewTest, AFullDayCountsTheItemsItDoesNotShow)
{
    MakeViews();
    Control().resize(700, 700);
    // Twelve items one minute apart, from 09:00 to 09:11, more than a cell of this size can hold.
    for (int i = 0; i < 12; ++i)
        Add(CalItem(20240612, 20240612, 90000 + i * 100, "Item " + std::to_string(i)));
    Add(CalItem(20240613, 20240613, 90000, "Alone"));
    m_doc->UpdateAllViews(nullptr, hintItemsAdded);
    Control().SetDate(CalDay(2024, 6, 12));
    // Starts at a value that cannot be a count, so the check below fails if the call leaves it
    // untouched.
    int hidden = -1;
    const std::vector<int> shown = Control().ItemsDrawnOn(QDate(2024, 6, 12), &hidden);
    ASSERT_FALSE(shown.empty());
    EXPECT_GT(hidden, 0);
    // Nothing is lost between the two numbers: each of the twelve items is either drawn or
    // counted.
    EXPECT_EQ(int(shown.size()) + hidden, 12);
    // hidden still holds the positive count of the 12th, so a 0 afterwards proves that the call
    // writes it even when nothing is left out.
    Control().ItemsDrawnOn(QDate(2024, 6, 13), &hidden);
    EXPECT_EQ(hidden, 0);
    // The mark is drawn: the cell's bottom line differs from an empty cell's.
    const QImage full = Control().grab().toImage();
    ASSERT_FALSE(full.isNull());
    // The mark has a valid rectangle only on the overfull day; the 13th, with one item, has none.
    EXPECT_TRUE(Control().MoreMarkRect(QDate(2024, 6, 12)).isValid());
    EXPECT_FALSE(Control().MoreMarkRect(QDate(2024, 6, 13)).isValid());
    const QRect mark = Control().MoreMarkRect(QDate(2024, 6, 12));
    int dark = 0;
    // Counts dark pixels inside the mark. The rectangle's coordinates are used directly as image
    // pixels, which assumes a device pixel ratio of 1.
    for (int y = mark.top(); y <= mark.bottom(); ++y)
        for (int x = mark.left(); x <= mark.right(); ++x)
            dark += qGray(full.pixel(x, y)) < 128;
    // A few dark pixels are enough: the test asks for a visible mark and not for a certain shape.
    EXPECT_GT(dark, 3) << "no \"+n\" drawn";
}

// ---- the text drawn for each item ----

// A paint device that keeps the text runs drawn on it; runs on one baseline join in x order.
class DrawnTextRecorder : public QPaintDevice {
public:
    // Rebuilds lines from separate text runs. The map orders baselines from top to bottom, and the
    // sort orders the runs on one baseline from left to right, so "09:30 " and "Dentist" drawn in
    // two calls would join. Text of neighbouring cells on the same baseline joins too, which is
    // why the test using it has a single item.
    QStringList Lines() const
    {
        std::map<qreal, std::vector<std::pair<qreal, QString>>> byLine;
        // Baselines are compared as exact numbers: runs that differ by a fraction of a pixel end
        // up on separate lines.
        for (const auto& [pos, text] : m_engine.runs)
            byLine[pos.y()].emplace_back(pos.x(), text);
        QStringList lines;
        for (auto& [y, runs] : byLine) {
            std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            QString line;
            for (const auto& run : runs)
                line += run.second;
            lines << line;
        }
        return lines;
    }
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    // Describes a 700 by 500 surface at 96 dpi, the same size as the rectangle the test passes to
    // Print.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 700;
        case PdmHeight: return 500;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        // Qt divides this value by its fixed scale to get the fractional ratio, so it needs the
        // scaled number. Falling through to 0 would give a ratio of zero.
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    // Keeps text and drops everything else, so painting needs no real surface.
    struct Engine : QPaintEngine {
        // Claims every feature, so that QPainter does not replace operations with its own
        // emulation.
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        // QPainter refuses to start on a device whose engine does not return true here.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        // Stores the position as it arrives. Since updateState keeps nothing, a transform set on
        // the painter is not applied to it.
        void drawTextItem(const QPointF& p, const QTextItem& item) override { runs.emplace_back(p, item.text()); }
        Type type() const override { return QPaintEngine::User; }
        std::vector<std::pair<QPointF, QString>> runs;
    };
    // mutable, because paintEngine() is const but has to return a pointer through which the engine
    // can be changed.
    mutable Engine m_engine;
};

// One item and the exact line it must produce. time is stored even when allDay is set, which lets
// a row check that the flag decides and not the time.
struct ItemTextCase {
    const char* name;
    int32_t time;
    int32_t allDay;
    const char* title;  // UTF-8
    const char* drawn;  // the item's line as drawn, UTF-8
};

void PrintTo(const ItemTextCase& c, std::ostream* os) { *os << c.name; }

class CalItemText : public CalViewTest, public testing::WithParamInterface<ItemTextCase> {};

// Prints the month into the recorder and looks for the item's whole line. A time of 93000 gives
// "09:30 Dentist" for a timed item, but just "Trip" when the all-day flag is set.
TEST_P(CalItemText, AnAllDayItemIsDrawnWithoutATime)
{
    const ItemTextCase& c = GetParam();
    MakeViews();
    // Item titles are held in code page 932, so the UTF-8 text of the row is converted on the way
    // in. The drawn line is compared as Unicode.
    CScheduleItem* item = CalItem(20240612, 20240612, c.time, cp932::FromUtf8(c.title));
    item->m_bAllDay = c.allDay;
    Add(item);
    m_doc->UpdateAllViews(nullptr, hintItemsAdded);
    Control().SetDate(CalDay(2024, 6, 12));
    // With times switched off no item would show one, and the all-day rows would pass without
    // proving anything.
    ASSERT_TRUE(Control().GetShowTime());

    DrawnTextRecorder device;
    QPainter painter(&device);
    Control().Print(painter, QRect(0, 0, 700, 500));
    // Painting has to be finished before the recorded runs are read.
    painter.end();
    const QStringList lines = device.Lines();
    // contains() compares whole lines, so an unexpected time before an all-day title fails. The
    // message lists every line drawn.
    EXPECT_TRUE(lines.contains(QString::fromUtf8(c.drawn))) << lines.join(QLatin1Char('|')).toStdString();
}

// AllDayHoliday and TimedAtMidnight both store time 0 and differ in the flag alone: one is drawn
// bare, the other with "00:00".
INSTANTIATE_TEST_SUITE_P(
    Items, CalItemText,
    testing::Values(ItemTextCase{"AllDayHoliday", 0, 1, "Holiday", "Holiday"},
                    ItemTextCase{"AllDayWithAStoredTime", 93000, 1, "Trip", "Trip"},
                    ItemTextCase{"AllDayJapanese", 0, 1, "\xE7\xA5\x9D\xE6\x97\xA5", "\xE7\xA5\x9D\xE6\x97\xA5"},
                    ItemTextCase{"TimedAtMidnight", 0, 0, "Launch", "00:00 Launch"},
                    ItemTextCase{"Timed", 93000, 0, "Dentist", "09:30 Dentist"},
                    ItemTextCase{"TimedJapanese", 93000, 0, "\xE4\xBC\x9A\xE8\xAD\xB0", "09:30 \xE4\xBC\x9A\xE8\xAD\xB0"}),
    [](const testing::TestParamInfo<ItemTextCase>& info) { return std::string(info.param.name); });

// ---- events ----

TEST_F(CalViewTest, AnEditRequestOutsideTheItemsSpanOpensNothing)
{
    MakeViews();
    Add(CalItem(20240603, 20240605, 90000, "span"));
    m_doc->UpdateAllViews(nullptr, hintItemsAdded);
    int opened = 0;
    // Stands in for the edit dialog. It changes the values it is given and returns true, as if OK
    // had been pressed.
    m_cal->SetItemEditor([&](CScheduleItem& values, const std::string& caption, const QFont&) {
        ++opened;
        EXPECT_EQ(caption, "Edit");
        values.m_strTitle = "edited";
        return true;
    });
    // One day after the span of 3 to 5 June, so the item exists but is not on the selected day.
    Control().SetDate(CalDay(2024, 6, 6));
    m_cal->OnEditRequest(0);
    EXPECT_EQ(opened, 0);
    m_cal->OnEditRequest(1);  // no such item
    EXPECT_EQ(opened, 0);
    // The last day of the span still belongs to it.
    Control().SetDate(CalDay(2024, 6, 5));
    m_cal->OnEditRequest(0);
    EXPECT_EQ(opened, 1);
    // The editor changed the values it was passed; after a true result they are found in the
    // document's item.
    EXPECT_EQ(m_doc->GetList().GetAt(0)->m_strTitle, "edited");
}

// An invalid source means that the drag names no source day. The drop then aligns the items to the
// target and does not shift them.
struct DropCase {
    const char* name;
    QDateTime source;
    bool copy;
    std::vector<int32_t> begins;  // of the document's items after the drop
};

class CalDrop : public CalViewTest, public testing::WithParamInterface<DropCase> {};

// Two items, on 10 and 8 June, are dropped on 12 June. From source day 10 June the shift is two
// days, giving 12 and 10; a copy keeps the originals in front, hence four dates. Without a source
// day both items begin on the 12th.
TEST_P(CalDrop, DroppedItemsShiftByTheDaysOrAlignToTheTarget)
{
    MakeViews();
    Add(CalItem(20240610, 20240610, 90000, "a"));
    Add(CalItem(20240608, 20240609, 90000, "b"));
    m_doc->UpdateAllViews(nullptr, hintItemsAdded);
    const std::vector<int> indexes = {0, 1};
    QMimeData mime;
    // Through the control's own drag data, as a drop inside it delivers it.
    const QString text = QStringLiteral("%1;0,1").arg(GetParam().source.isValid() ? 20240610 : 0);
    mime.setData(QString::fromLatin1(CVxxCalendar::kDragMimeType), text.toLatin1());
    ASSERT_TRUE(Control().DropOnDay(mime, QDate(2024, 6, 12), GetParam().copy));
    std::vector<int32_t> begins;
    for (CScheduleItem* item : m_doc->GetList().Items())
        begins.push_back(item->m_nBeginDate);
    EXPECT_EQ(begins, GetParam().begins);
}

INSTANTIATE_TEST_SUITE_P(Drops, CalDrop,
                         testing::Values(DropCase{"CopyTwoDaysLater", CalDay(2024, 6, 10), true,
                                                  {20240610, 20240608, 20240612, 20240610}},
                                         DropCase{"MoveTwoDaysLater", CalDay(2024, 6, 10), false, {20240612, 20240610}},
                                         DropCase{"SourceDayZeroAlignsBegins", QDateTime(), false, {20240612, 20240612}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalViewTest, TheControlRefusesDropDataItDoesNotKnow)
{
    MakeViews();
    int drops = 0;
    QObject::connect(&Control(), &CVxxCalendar::ItemsDropped, [&] { ++drops; });
    // In order: empty, no index part, a source that is not a number, an index that is not a
    // number, and a negative index.
    for (const char* bad : {"", "20240610", "x;1", "20240610;1,a", "0;-1"}) {
        QMimeData mime;
        mime.setData(QString::fromLatin1(CVxxCalendar::kDragMimeType), QByteArray(bad));
        EXPECT_FALSE(Control().DropOnDay(mime, QDate(2024, 6, 12), false)) << bad;
    }
    QMimeData other;
    // The text would be well formed, but it comes as plain text and not under the control's own
    // type, so it is refused as well.
    other.setText(QStringLiteral("0;1"));
    EXPECT_FALSE(Control().DropOnDay(other, QDate(2024, 6, 12), false));
    // A refusal must also be silent: the control raises no ItemsDropped for any of these.
    EXPECT_EQ(drops, 0);
}

TEST_F(CalViewTest, TheViewOnlyEditionIgnoresEveryEventButTheDayChange)
{
    // The document is made by hand because Add needs it before the views exist. MakeViews keeps
    // it, and the views load the item in their initial update, so no hint is sent.
    m_doc = std::make_unique<CVxScheduleDoc>(true);
    Add(CalItem(20240610, 20240610, 90000, "a"));
    MakeViews(10);
    EXPECT_TRUE(Control().GetReadOnly());
    bool opened = false;
    // The assignment both records the call and returns true, so an editor that did open would also
    // have its values accepted.
    m_cal->SetItemEditor([&](CScheduleItem&, const std::string&, const QFont&) { return opened = true; });
    Control().SetDate(CalDay(2024, 6, 10));
    const std::vector<int> first = {0};
    m_cal->OnEditRequest(0);
    m_cal->OnAddRequest();
    // Called with 1 and then 0 as the last argument; neither form may touch the document.
    m_cal->OnItemsDropped(CalDay(2024, 6, 10), CalDay(2024, 6, 12), 1, first, 1);
    m_cal->OnItemsDropped(CalDay(2024, 6, 10), CalDay(2024, 6, 12), 1, first, 0);
    m_cal->OnPasteRequest(CalDay(2024, 6, 12));
    m_cal->OnTransferRequest(1, first, 1, 1);
    EXPECT_FALSE(m_cal->DragItems(first));
    // An add request is posted and not run at once, so the queue has to be emptied before it is
    // certain that no editor opened.
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
    // Fatal, because GetAt(0) follows.
    ASSERT_EQ(m_doc->GetList().GetCount(), 1);
    EXPECT_EQ(m_doc->GetList().GetAt(0)->m_nBeginDate, 20240610);
    EXPECT_FALSE(m_doc->IsModified());
    m_cal->OnDateChanged();
    // The day change still reaches the list: row 0 is the item on the selected 10 June.
    EXPECT_EQ(m_list->InRangeRows(), (std::vector<int32_t>{0}));
    // Holiday and Weekday still mark.
    ASSERT_TRUE(m_cal->Router()->Execute(CVxScheduleCalView::ID_SET_HOLIDAY));
    // Day marks are the exception to read-only: 1 stands for holiday, -1 for weekday and 0 for no
    // mark.
    EXPECT_EQ(Control().GetDayMark(QDate(2024, 6, 10)), 1);
    ASSERT_TRUE(m_cal->Router()->Execute(CVxScheduleCalView::ID_SET_WEEKDAY));
    EXPECT_EQ(Control().GetDayMark(QDate(2024, 6, 10)), -1);
}

TEST_F(CalViewTest, EventIndexesOutsideTheDocumentAreIgnored)
{
    MakeViews();
    Add(CalItem(20240610, 20240610, 90000, "a"));
    m_doc->UpdateAllViews(nullptr, hintItemsAdded);
    // Index 0 is valid and 5 is not. One bad index cancels the whole drop, so item 0 must not be
    // moved or copied either.
    m_cal->OnItemsDropped(CalDay(2024, 6, 10), CalDay(2024, 6, 12), 2, {0, 5}, 1);
    m_cal->OnTransferRequest(1, {-1}, 0, 1);
    // The count says three while the list holds one index. The request asks for removal, so acting
    // on it in part would empty the document.
    m_cal->OnTransferRequest(3, {0}, 0, 1);
    EXPECT_EQ(m_doc->GetList().GetCount(), 1);
    EXPECT_EQ(m_doc->GetList().GetAt(0)->m_nBeginDate, 20240610);
}

TEST_F(CalViewTest, AddRequestsRunTheListsAddNewOnTheRangeStart)
{
    MakeViews();
    Control().SetDate(CalDay(2024, 6, 20));
    // Sets the list's range to 20 June, the day from which the new item must take its date.
    m_cal->OnDateChanged();
    int32_t date = 0;
    // Notes the date offered to the editor and returns false, so no item is added.
    m_list->SetItemEditor([&](CScheduleItem& values, const std::string&, const QFont&) {
        date = values.m_nBeginDate;
        return false;
    });
    m_cal->OnAddRequest();
    // The request only queues the command. Zero here and the real date after processEvents show
    // that it does not run inside the handler.
    EXPECT_EQ(date, 0) << "posted, not run at once";
    QCoreApplication::processEvents();
    EXPECT_EQ(date, 20240620);
}

// ---- holidays and wallpapers ----

TEST_F(CalViewTest, DayKindsFollowTheWeekdayUnlessMarkedAndMarksOutliveTheControl)
{
    MakeViews();
    EXPECT_EQ(Control().GetDayKind(QDate(2024, 6, 8)), CVxxCalendar::saturday);
    EXPECT_EQ(Control().GetDayKind(QDate(2024, 6, 9)), CVxxCalendar::sunday);
    EXPECT_EQ(Control().GetDayKind(QDate(2024, 6, 10)), CVxxCalendar::normalDay);
    Control().SetDate(CalDay(2024, 6, 8));
    // 8 June 2024 is a Saturday and the 10th a Monday, so each mark works against what the weekday
    // alone would give.
    Control().MarkSelectedDays(-1);
    Control().SetDate(CalDay(2024, 6, 10));
    Control().MarkSelectedDays(1);
    // A second control, made while the first still lives and given nothing, must already know the
    // marks. They are therefore stored when set and not when a control ends.
    CVxxCalendar again;
    EXPECT_EQ(again.GetDayKind(QDate(2024, 6, 8)), CVxxCalendar::normalDay);
    EXPECT_EQ(again.GetDayKind(QDate(2024, 6, 10)), CVxxCalendar::holiday);
    EXPECT_EQ(again.GetDayKind(QDate(2024, 6, 11)), CVxxCalendar::normalDay);
}

// Print Setup is a command of its own, and what it sets is what Print and Print Preview use.
TEST_F(CalViewTest, PrintSetupChoosesThePageThatPrintUses)
{
    MakeViews();
    std::vector<std::string> shown;
    // Both start values differ from what is expected below, so the checks fail if the print dialog
    // never reaches the runner.
    QPageLayout::Orientation printed = QPageLayout::Portrait;
    QPageSize::PageSizeId paper = QPageSize::Custom;
    m_cal->SetDialogRunner([&](QDialog& d) {
        shown.push_back(d.metaObject()->className());
        // dynamic_cast is needed here: the class name recorded for this dialog is plain "QDialog",
        // so Qt's meta-object system does not know the derived type and qobject_cast could not
        // tell it apart.
        if (auto* setup = dynamic_cast<CPrintSetupDlg*>(&d)) {
            EXPECT_TRUE(setup->PortraitButton()->isChecked());
            setup->LandscapeButton()->setChecked(true);
            // Finds the entry by its stored page size id, so the order and wording of the box do
            // not matter.
            setup->PaperBox()->setCurrentIndex(setup->PaperBox()->findData(int(QPageSize::A5)));
            return int(QDialog::Accepted);
        }
        if (auto* print = qobject_cast<QPrintDialog*>(&d)) {
            printed = print->printer()->pageLayout().orientation();
            paper = print->printer()->pageLayout().pageSize().id();
        }
        // Rejecting the print dialog ends the command without printing; its printer has already
        // been inspected.
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(m_cal->Router()->Execute(CVxScheduleCalView::ID_FILE_PRINT_SETUP));
    ASSERT_TRUE(m_cal->Router()->Execute(CVxScheduleCalView::ID_FILE_PRINT));
    EXPECT_EQ(shown, (std::vector<std::string>{"QDialog", "QPrintDialog"}));
    EXPECT_EQ(printed, QPageLayout::Landscape);
    EXPECT_EQ(paper, QPageSize::A5);
    // Cancel changes nothing; the dialog shows what was chosen.
    m_cal->SetDialogRunner([&](QDialog& d) {
        auto* setup = dynamic_cast<CPrintSetupDlg*>(&d);
        // EXPECT followed by an if, because ASSERT cannot be used in a lambda that returns a
        // value.
        EXPECT_NE(setup, nullptr);
        if (setup) {
            EXPECT_TRUE(setup->LandscapeButton()->isChecked());
            // Changed and then cancelled: the printer must still be landscape after the command.
            setup->PortraitButton()->setChecked(true);
        }
        return int(QDialog::Rejected);
    });
    m_cal->OnPrintSetup();
    EXPECT_EQ(m_cal->Printer()->pageLayout().orientation(), QPageLayout::Landscape);
}

TEST_F(CalViewTest, ResetAllAsksFirstResetSelectedDoesNot)
{
    MakeViews();
    Control().SetDate(CalDay(2024, 6, 10));
    Control().MarkSelectedDays(1);
    Control().SetDate(CalDay(2024, 6, 12));
    Control().MarkSelectedDays(1);
    // The runner captures this by reference, so changing it later changes the answer without
    // installing a new runner.
    int type = CResetHolidayDlg::resetSelected;
    m_cal->SetDialogRunner([&](QDialog& d) {
        auto& dlg = dynamic_cast<CResetHolidayDlg&>(d);
        dlg.SetResetType(type);
        return int(QDialog::Accepted);
    });
    // The selected day is the last one set, so the mark on 12 June goes and the one on 10 June
    // stays, without a question being asked.
    m_cal->OnResetHolidays();  // selected: 12 June
    EXPECT_TRUE(m_boxes->Texts().empty());
    EXPECT_EQ(Control().GetDayMark(QDate(2024, 6, 12)), 0);
    EXPECT_EQ(Control().GetDayMark(QDate(2024, 6, 10)), 1);
    type = CResetHolidayDlg::resetAll;
    // Answers are queued before the call, because the question is asked inside it. No leaves the
    // marks as they were.
    m_boxes->Queue(IDNO);
    m_cal->OnResetHolidays();
    EXPECT_EQ(Control().GetDayMark(QDate(2024, 6, 10)), 1);
    m_boxes->Queue(IDYES);
    m_cal->OnResetHolidays();
    // Two questions in all, from the two "all" resets; the reset of the selected day added none.
    ASSERT_EQ(m_boxes->Texts().size(), 2u);
    EXPECT_EQ(m_boxes->Texts()[1], CVxScheduleCalView::kAskResetAll);
    EXPECT_EQ(Control().GetDayMark(QDate(2024, 6, 10)), 0);
    // The type chosen last is stored. The fallback -1 keeps a missing entry from passing as 0.
    EXPECT_EQ(CProfile("VxSchedule").GetProfileInt("ResetHolidays", "ResetType", -1), 0);
}

// The files go to successive months from the shown March and wrap round the year: p0 goes to
// March, p9 to December, p10 to January and p11 to February. p12 and p13 are left over and must
// not wrap onto March and April a second time.
TEST_F(CalViewTest, FourteenDroppedFilesFillTwelveMonthsFromTheShownOne)
{
    MakeViews();
    Control().SetDate(CalDay(2024, 3, 5));
    std::vector<std::string> files;
    for (int i = 0; i < 14; ++i)
        files.push_back("/pictures/p" + std::to_string(i) + ".png");
    m_cal->ApplyDroppedWallpapers(files);
    for (int i = 0; i < 12; ++i) {
        const std::string expected = "/pictures/p" + std::to_string(i) + ".png";
        EXPECT_EQ(m_cal->Wallpapers().GetFile((2 + i) % 12), expected);
        // The set counts months from 0 and the control from 1, hence the added 1.
        EXPECT_EQ(Control().GetMonthWallpaper((2 + i) % 12 + 1).toStdString(), expected);
    }
}

TEST_F(CalViewTest, WallpaperDefaultsAndWhatTheDialogKeeps)
{
    MakeViews();
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(m_cal->Wallpapers().GetFile(i).empty());
    // Defaults that hold as long as nothing is stored: no files, style 0 and density 50.
    EXPECT_EQ(m_cal->Wallpapers().GetStyle(), 0);
    EXPECT_EQ(m_cal->Wallpapers().GetDensity(), 50);
    m_cal->Wallpapers().SetFile(0, "/pictures/january.png");
    m_cal->Wallpapers().ApplyTo(Control());

    // Three files on the March button set March to the first; then OK keeps it.
    m_cal->SetDialogRunner([&](QDialog& d) {
        auto& dlg = dynamic_cast<CWallpaperDlg&>(d);
        // Button 2 is March. Only the first of the three files is taken, and the checks after OK
        // confirm that February and April stay empty.
        dlg.OnDropFiles(2, {"/pictures/a.png", "/pictures/b.png", "/pictures/c.png"});
        dlg.StyleButton(2)->click();
        dlg.DensitySlider()->setValue(100);
        // Checked inside the runner, before OK: the dialog shows its changes on the live control,
        // so Cancel has something to undo.
        EXPECT_EQ(Control().GetMonthWallpaper(3), QStringLiteral("/pictures/a.png")) << "previewed at once";
        EXPECT_EQ(Control().GetWallpaperStyle(), 2);
        return int(QDialog::Accepted);
    });
    m_cal->OnWallPaper();
    EXPECT_EQ(m_cal->Wallpapers().GetFile(2), "/pictures/a.png");
    EXPECT_EQ(m_cal->Wallpapers().GetFile(1), "");
    EXPECT_EQ(m_cal->Wallpapers().GetFile(3), "");
    EXPECT_EQ(m_cal->Wallpapers().GetStyle(), 2);
    EXPECT_EQ(m_cal->Wallpapers().GetDensity(), 100);

    // Clear All, then Cancel: the control shows what it had before.
    m_cal->SetDialogRunner([&](QDialog& d) {
        auto& dlg = dynamic_cast<CWallpaperDlg&>(d);
        // Clears each file and turns the density down on the live control, so the checks after
        // Cancel can tell a restored control from one left alone.
        dlg.OnClearAll();
        dlg.DensitySlider()->setValue(0);
        EXPECT_TRUE(Control().GetMonthWallpaper(1).isEmpty());
        return int(QDialog::Rejected);
    });
    m_cal->OnWallPaper();
    // January was set before either dialog and March came from the accepted one. Cancel returns to
    // the last accepted state and not to the defaults.
    EXPECT_EQ(Control().GetMonthWallpaper(1), QStringLiteral("/pictures/january.png"));
    EXPECT_EQ(Control().GetMonthWallpaper(3), QStringLiteral("/pictures/a.png"));
    EXPECT_EQ(Control().GetWallpaperDensity(), 100);

    // Stored when the view ends.
    m_cal.reset();
    CWallpaperSet stored;
    stored.Load();
    EXPECT_EQ(stored.GetFile(2), "/pictures/a.png");
    EXPECT_EQ(stored.GetDensity(), 100);
}

// A confirmed change is on disk while the views live, with the profile held open as the
// program holds it (so nothing is saved because the last profile object went).
struct ConfirmedCase {
    const char* name;
    std::function<void(CVxScheduleCalView&, CVxScheduleListView&)> change;
    // Left empty for the columns case, whose expected values are worked out from the list after
    // the change.
    std::map<std::string, std::string> onDisk;  // "section/entry" -> value
};

// Looks up exactly the keys it is given and marks an absent one "(missing)", so the result
// compares directly with the expected map and a failure shows what was not written.
std::map<std::string, std::string> ProfileOnDisk(const std::string& path, const std::map<std::string, std::string>& keys)
{
    QSettings ini(QString::fromStdString(path), QSettings::IniFormat);
    std::map<std::string, std::string> out;
    for (const auto& entry : keys) {
        const QVariant v = ini.value(QString::fromStdString(entry.first));
        out[entry.first] = v.isValid() ? v.toString().toStdString() : "(missing)";
    }
    return out;
}

// Runs each change on new views and compares the file before those views are destroyed. Saving in
// a destructor would come too late for this test.
TEST_F(CalViewTest, ConfirmedChangesAreOnDiskWhileTheViewsLive)
{
    const std::string photo = "/pictures/\xE5\x86\x99\xE7\x9C\x9F.png";  // a Japanese name
    const ConfirmedCase cases[] = {
        {"wallpaper dialog OK",
         [&](CVxScheduleCalView& cal, CVxScheduleListView&) {
             cal.SetDialogRunner([&](QDialog& d) {
                 auto& dlg = dynamic_cast<CWallpaperDlg&>(d);
                 dlg.OnDropFiles(2, {photo});
                 dlg.DensitySlider()->setValue(80);
                 return int(QDialog::Accepted);
             });
             cal.OnWallPaper();
         },
         {{"Wallpaper/FileName2", photo}, {"Wallpaper/Density", "80"}}},
        {"wallpapers dropped on the window",
         [&](CVxScheduleCalView& cal, CVxScheduleListView&) {
             // March is the shown month, so the two files are expected at FileName2 and FileName3.
             cal.Control()->SetDate(CalDay(2024, 3, 5));
             cal.ApplyDroppedWallpapers({photo, "/pictures/april.png"});
         },
         {{"Wallpaper/FileName2", photo}, {"Wallpaper/FileName3", "/pictures/april.png"}}},
        {"time on calendar",
         [](CVxScheduleCalView& cal, CVxScheduleListView&) {
             ASSERT_TRUE(cal.Router()->Execute(CVxScheduleCalView::ID_TIME_ON_CALENDAR));
         },
         {{"Option/ShowScheduelTime", "0"}}},
        {"selected day only", [](CVxScheduleCalView&, CVxScheduleListView& list) { list.OnSelectedDay(); },
         {{"ScheduleList/DispAllRecords", "0"}}},
        {"columns dialog OK, every tick turned",
         [](CVxScheduleCalView&, CVxScheduleListView& list) {
             // The columns dialog blocks inside OnSelectColumns, so its answer has to be queued
             // beforehand. The timer fires in the dialog's own event loop, where it is the active
             // modal widget.
             QTimer::singleShot(0, [] {
                 auto* dlg = dynamic_cast<CColumnSelectDlg*>(QApplication::activeModalWidget());
                 ASSERT_NE(dlg, nullptr);
                 auto* phoneDependent = dlg->findChild<QCheckBox*>();  // off: every column is offered
                 ASSERT_NE(phoneDependent, nullptr);
                 if (phoneDependent->isChecked())
                     phoneDependent->click();
                 for (int r = 0; r < dlg->List()->topLevelItemCount(); ++r)
                 {
                     QTreeWidgetItem* item = dlg->List()->topLevelItem(r);
                     // Turns each tick round, so the visible columns are sure to differ from
                     // before.
                     item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
                 }
                 // Ends the dialog's loop and lets OnSelectColumns continue as after OK.
                 dlg->accept();
             });
             list.OnSelectColumns();
         },
         {}},
    };
    for (const ConfirmedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An optional, so the profile can be released at a chosen point below, after the views but
        // before the file is removed.
        std::optional<CProfile> held(std::in_place, "VxSchedule");
        const std::string path = held->Path();
        MakeViews();
        // Refers to the list's own set, so it shows the state after the change too. It must not be
        // used once m_list is reset.
        const CScheduleColumnSet& set = *m_list->GetColumnSet();
        std::vector<bool> shown;
        for (int i = 0; i < set.GetCount(); ++i)
            shown.push_back(set.IsVisible(i));
        // The change runs to its end in this call, including any dialog it opens.
        c.change(*m_cal, *m_list);
        std::map<std::string, std::string> expected = c.onDisk;
        if (expected.empty()) {  // the columns: as the list shows them now, and some changed
            std::vector<bool> now;
            for (int i = 0; i < set.GetCount(); ++i) {
                now.push_back(set.IsVisible(i));
                // Builds entries such as "ScheduleList/Column3" with "1" for a shown column and
                // "0" for a hidden one.
                expected["ScheduleList/Column" + std::to_string(i)] = now.back() ? "1" : "0";
            }
            // If no column had changed, the file could match without anything having been saved.
            ASSERT_NE(now, shown);
        }
        EXPECT_EQ(ProfileOnDisk(path, expected), expected);
        // The order matters: views first, then the document they point to, then the profile. The
        // file goes last, so that nothing still open can write it again. With m_doc empty,
        // MakeViews starts the next case on a new document.
        m_cal.reset();
        m_list.reset();
        m_doc.reset();
        held.reset();
        QFile::remove(QString::fromStdString(path));  // the next case starts from no file
    }
}

TEST_F(CalViewTest, TimeOnCalendarTogglesAndIsStored)
{
    MakeViews();
    EXPECT_TRUE(Control().GetShowTime());
    ASSERT_TRUE(m_cal->Router()->Execute(CVxScheduleCalView::ID_TIME_ON_CALENDAR));
    EXPECT_FALSE(Control().GetShowTime());
    m_cal.reset();
    // Read after the view has ended. The entry name must be written exactly as the view stores it;
    // the case for the file on disk above uses the same spelling.
    EXPECT_EQ(CProfile("VxSchedule").GetProfileInt("Option", "ShowScheduelTime", -1), 0);
}

} // namespace

namespace {

// ---- the control's own input ----

// A point inside the first item line of day's cell.
QPoint ItemLinePoint(const CVxxCalendar& control, const QDate& day)
{
    // Scans in steps of 2 pixels from the top, so the first hit lies close to the cell's top left
    // corner. Going 8 right and one text height plus 6 down passes the line of the day number. A
    // day that is not on show gives the null point (0, 0).
    for (int y = 0; y < control.height(); y += 2)
        for (int x = 0; x < control.width(); x += 2)
            if (control.DayAt(QPoint(x, y)) == day)
                return QPoint(x + 8, y + control.fontMetrics().height() + 6);
    return {};
}

// transfer chooses which signal the key must raise; copy and remove are the flags expected with
// it. Cut is both, Copy is 1 and 0, Delete is 0 and 1. Paste carries no flags, so its zeros are
// not compared.
struct KeyCase {
    const char* name;
    QKeySequence keys;
    bool transfer;  // event 7, else event 6
    int16_t copy;
    int16_t remove;
};

class ControlKeys : public schedviewtest::ConfigFolder, public testing::WithParamInterface<KeyCase> {};

TEST_P(ControlKeys, KeysOnAChosenItemRaiseTheirEvents)
{
    // The same key is tried on a normal and on a read-only control. The second must still claim
    // the key but raise nothing.
    for (const bool readOnly : {false, true}) {
        CVxxCalendar control;
        control.resize(560, 420);
        control.SetReadOnly(readOnly);
        control.SetDate(CalDay(2024, 6, 12));
        // 7 is a number chosen by the caller, and the control reports it back as it is. A position
        // in the control's own list would be 0.
        control.AddItem(7, CalDay(2024, 6, 12), CalDay(2024, 6, 12), QStringLiteral("Dentist"), QString());
        const QPoint at = ItemLinePoint(control, QDate(2024, 6, 12));
        QMouseEvent press(QEvent::MouseButtonPress, at, control.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // The press selects both the day and the item on it. The key then acts on that selection.
        QCoreApplication::sendEvent(&control, &press);
        ASSERT_EQ(control.SelectedItems(), (std::vector<int>{7}));
        std::vector<std::vector<int>> transfers;
        std::vector<int16_t> flags;
        std::vector<QDate> pastes;
        QObject::connect(&control, &CVxxCalendar::TransferRequest,
                         [&](int, const std::vector<int>& i, int16_t copy, int16_t remove) {
                             transfers.push_back(i);
                             flags = {copy, remove};
                         });
        QObject::connect(&control, &CVxxCalendar::PasteRequest, [&](const QDateTime& d) { pastes.push_back(d.date()); });
        // Each sequence holds a single combination, so the first is the whole key.
        const QKeyCombination key = GetParam().keys[0];
        // The control's own key: the window's shortcuts never see it.
        QKeyEvent over(QEvent::ShortcutOverride, key.key(), key.keyboardModifiers());
        // A new event counts as accepted, so it is cleared first. Only then does isAccepted show
        // that the control claimed the key.
        over.ignore();
        QCoreApplication::sendEvent(&control, &over);
        EXPECT_TRUE(over.isAccepted());
        QKeyEvent event(QEvent::KeyPress, key.key(), key.keyboardModifiers());
        QCoreApplication::sendEvent(&control, &event);
        if (readOnly) {
            // The connections are made anew for each control, so empty lists here belong to the
            // read-only one alone.
            EXPECT_TRUE(transfers.empty());
            EXPECT_TRUE(pastes.empty());
        } else if (GetParam().transfer) {
            ASSERT_EQ(transfers.size(), 1u);
            EXPECT_EQ(transfers[0], (std::vector<int>{7}));
            EXPECT_EQ(flags, (std::vector<int16_t>{GetParam().copy, GetParam().remove}));
        } else {
            // Paste passes no item, just the selected day as its target.
            EXPECT_EQ(pastes, (std::vector<QDate>{QDate(2024, 6, 12)}));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, ControlKeys,
                         testing::Values(KeyCase{"Delete", QKeySequence(Qt::Key_Delete), true, 0, 1},
                                         KeyCase{"Cut", QKeySequence(Qt::CTRL | Qt::Key_X), true, 1, 1},
                                         KeyCase{"Copy", QKeySequence(Qt::CTRL | Qt::Key_C), true, 1, 0},
                                         KeyCase{"Paste", QKeySequence(Qt::CTRL | Qt::Key_V), false, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalViewTest, DoubleClicksAskToEditAnItemOrAddOnADay)
{
    MakeViews();
    Control().resize(560, 420);
    Control().SetDate(CalDay(2024, 6, 12));
    // Put straight into the control, so the document stays empty and the number 3 can come only
    // from this item.
    Control().AddItem(3, CalDay(2024, 6, 12), CalDay(2024, 6, 12), QStringLiteral("Dentist"), QString());
    std::vector<int> edits;
    std::vector<QDate> adds;
    QObject::connect(&Control(), &CVxxCalendar::EditRequest, [&](int i) { edits.push_back(i); });
    QObject::connect(&Control(), &CVxxCalendar::AddRequest, [&](const QDateTime& d) { adds.push_back(d.date()); });
    // Sends the double-click alone, without a first click, so the control has to find the day and
    // item from the event's own position.
    const auto doubleClick = [&](QPoint at) {
        QMouseEvent e(QEvent::MouseButtonDblClick, at, Control().mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(&Control(), &e);
    };
    doubleClick(ItemLinePoint(Control(), QDate(2024, 6, 12)));
    // The 13th has no item, so the same spot in its cell asks to add on that day. The lists below
    // also prove that neither click raised both signals.
    doubleClick(ItemLinePoint(Control(), QDate(2024, 6, 13)));
    EXPECT_EQ(edits, (std::vector<int>{3}));
    EXPECT_EQ(adds, (std::vector<QDate>{QDate(2024, 6, 13)}));
}

TEST_F(CalViewTest, ShiftClickSelectsTheDaysBetween)
{
    MakeViews();
    Control().resize(560, 420);
    Control().SetDate(CalDay(2024, 6, 10));
    int changes = 0;
    // Connected after SetDate, so the count covers the click alone.
    QObject::connect(&Control(), &CVxxCalendar::DateChanged, [&] { ++changes; });
    const QPoint at = ItemLinePoint(Control(), QDate(2024, 6, 13));
    QMouseEvent press(QEvent::MouseButtonPress, at, Control().mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::ShiftModifier);
    QCoreApplication::sendEvent(&Control(), &press);
    // One signal for the whole range, not one for each day in it.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Control().GetSelectionStart(), QDate(2024, 6, 10));
    EXPECT_EQ(Control().GetSelectionEnd(), QDate(2024, 6, 13));
    // 10 to 13 June 2024 run from Monday to Thursday, so holiday can come only from the mark,
    // which must cover all four days. The 14th, a Friday outside the range, stays a normal day.
    Control().MarkSelectedDays(1);
    for (int d = 10; d <= 13; ++d)
        EXPECT_EQ(Control().GetDayKind(QDate(2024, 6, d)), CVxxCalendar::holiday) << d;
    EXPECT_EQ(Control().GetDayKind(QDate(2024, 6, 14)), CVxxCalendar::normalDay);
}

} // namespace
