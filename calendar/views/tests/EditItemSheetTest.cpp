/*
 * Checks what the item edit sheet shows for a given phone and item, and what it stores at OK. In
 * the first table a row adjusts a bare phone record and a standard item, the sheet is built from
 * both, the row works its widgets, and the item is read back through GetItem after accept. The
 * second table types text into one field and expects it to be stored as CP932 or refused with a
 * message. The remaining tests cover what lasts from one sheet to the next and what a change of
 * tab does. Phone, item and clock format are set before the sheet is built.
 */
#include "ViewTestSupport.h"

#include "calendar/ScheduleText.h"
#include "calendarviews/EditItemSheet.h"
#include "calendarviews/ScheduleViewStrings.h"
#include "core/CodePage.h"
#include "core/Profile.h"
#include "ui/MessageBox.h"
#include "vxext/SpecCharEdit.h"

#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTimeEdit>

#include <functional>

namespace {

using schedviewtest::BareCapability;

// Dates are packed as yyyymmdd and times as hhmmss, so 100000 is 10:00:00 and 90000 is 09:00:00.
// The alarm rows count their lead times back from this 10:00 begin, so changing it here changes
// the alarm times they must expect.
CScheduleItem SheetItem()
{
    CScheduleItem item;
    item.m_nBeginDate = item.m_nEndDate = item.m_nAlarmDate = 20240610;
    item.m_nBeginTime = 100000;
    item.m_nEndTime = 110000;
    item.m_strTitle = cp932::FromUtf8("打ち合わせ");
    return item;
}

// One rule of the sheet: the phone, the item, what the user does, what must follow.
struct SheetCase {
    const char* name;
    unsigned titleId;
    // Runs before the sheet is built, on a bare phone record, so a row has to switch on the
    // capabilities it wants to see at work.
    std::function<void(CScheduleCapability&, CScheduleItem&)> setUp;
    std::function<void(CEditItemSheet&)> act;    // may be null
    std::function<void(CEditItemSheet&)> check;  // after act, before OK
    std::function<void(const CScheduleItem&)> afterOk;  // may be null: the sheet is cancelled
};

const std::vector<SheetCase>& SheetCases()
{
    using C = CScheduleCapability;
    using I = CScheduleItem;
    // Built on the first call and kept until the program ends, which keeps the returned reference
    // valid.
    static const std::vector<SheetCase> cases = {
        {"NewItemWithoutEndTimeSupport", IDS_VIEW_NEW_CAPTION,
         [](C& c, I&) { c.m_dateEnd.EnableDate = true; },
         nullptr,
         [](CEditItemSheet& s) {
             // End date and end time are judged apart: support for the date alone ticks the date
             // box and leaves the time box unticked, its editor disabled and the box marked as
             // unsupported.
             EXPECT_TRUE(s.DatePage()->SetEndDateBox()->isChecked());
             EXPECT_FALSE(s.DatePage()->SetEndTimeBox()->isChecked());
             EXPECT_FALSE(s.DatePage()->EndTime()->isEnabled());
             EXPECT_FALSE(IsFieldMarkedSupported(*s.DatePage()->SetEndTimeBox()));
         },
         [](const I& i) { EXPECT_EQ(i.m_bEndTimeSet, 0); }},
        {"OldItemKeepsItsEndTime", IDS_VIEW_EDIT_CAPTION,
         [](C& c, I& i) { c.m_dateEnd.EnableDate = true; i.m_bEndTimeSet = 1; },
         nullptr,
         [](CEditItemSheet& s) {
             // The phone is the same as in the row above, but this item already has an end time.
             // The phone's lack of support must not take it away, so the box opens ticked and OK
             // writes the flag back as 1.
             EXPECT_TRUE(s.DatePage()->SetEndTimeBox()->isChecked());
             EXPECT_TRUE(s.DatePage()->EndTime()->isEnabled());
         },
         [](const I& i) { EXPECT_EQ(i.m_bEndTimeSet, 1); }},
        {"EventTypeOutsideTheRangeShowsTheMinimum", IDS_VIEW_EDIT_CAPTION,
         [](C& c, I& i) {
             c.m_eventType.SetEnabled(true);
             c.m_eventType.SetRange(0, 3);
             // 9 lies outside the phone's 0 to 3. The box falls back to 0, and because OK stores
             // what the box shows, the 9 in the item is replaced too.
             i.m_nEventType = 9;
         },
         nullptr,
         [](CEditItemSheet& s) {
             EXPECT_EQ(s.DatePage()->EventType()->currentIndex(), 0);
             EXPECT_EQ(s.DatePage()->EventType()->GetValue(), 0);
         },
         [](const I& i) { EXPECT_EQ(i.m_nEventType, 0); }},
        {"AllDaySetsTheDayAndKeepsItWhenUnticked", IDS_VIEW_EDIT_CAPTION,
         [](C& c, I& i) { c.m_bEnableAllDay = true; c.m_dateEnd.EnableTime = true; i.m_bEndTimeSet = 1; },
         [](CEditItemSheet& s) {
             s.DatePage()->AllDay()->click();
             // Ticking all-day overwrites both editors, 10:00 becoming 00:00:00 and 11:00 becoming
             // 23:59:59, and locks them.
             EXPECT_EQ(s.DatePage()->BeginTime()->time(), QTime(0, 0, 0));
             EXPECT_EQ(s.DatePage()->EndTime()->time(), QTime(23, 59, 59));
             EXPECT_FALSE(s.DatePage()->BeginTime()->isEnabled());
             EXPECT_FALSE(s.DatePage()->EndTime()->isEnabled());
             s.DatePage()->AllDay()->click();
         },
         [](CEditItemSheet& s) {
             EXPECT_TRUE(s.DatePage()->BeginTime()->isEnabled());
             EXPECT_TRUE(s.DatePage()->EndTime()->isEnabled());
             // Unticking only unlocks the editors. The earlier 10:00 is not brought back, so OK
             // stores 0 and 235959 with the all-day flag off.
             EXPECT_EQ(s.DatePage()->BeginTime()->time(), QTime(0, 0, 0));
         },
         [](const I& i) {
             EXPECT_EQ(i.m_bAllDay, 0);
             EXPECT_EQ(i.m_nBeginTime, 0);
             EXPECT_EQ(i.m_nEndTime, 235959);
         }},
        {"RepeatUntilOpensSelectedWithItsDate", IDS_VIEW_EDIT_CAPTION,
         [](C& c, I& i) {
             c.m_repeatRule.SetEnabled(true);
             c.m_repeatRule.SetRange(0, 3);
             c.m_repeatNum.SetEnabled(true);
             c.m_repeatNum.SetRange(1, 9);
             c.m_repeatUntilDate.EnableDate = true;
             i.m_nRepeatRule = 2;
             i.m_bRepeatUntil = 1;
             // Needs both the item's flag and the phone's EnableDate; the next row leaves out the
             // phone's part.
             i.m_nRepeatUntilDate = 20241231;
         },
         nullptr,
         [](CEditItemSheet& s) {
             EXPECT_TRUE(s.DatePage()->RepeatUntil()->isChecked());
             EXPECT_TRUE(s.DatePage()->RepeatUntilDate()->isEnabled());
             // The count and the until date are alternatives, so with the date selected the count
             // editor is disabled.
             EXPECT_FALSE(s.DatePage()->RepeatNum()->isEnabled());
             EXPECT_EQ(s.DatePage()->RepeatUntilDate()->date(), QDate(2024, 12, 31));
         },
         [](const I& i) {
             EXPECT_EQ(i.m_bRepeatUntil, 1);
             EXPECT_EQ(i.m_nRepeatUntilDate, 20241231);
         }},
        {"RepeatUntilWithoutPhoneSupportIsCleared", IDS_VIEW_EDIT_CAPTION,
         [](C& c, I& i) {
             c.m_repeatRule.SetEnabled(true);
             c.m_repeatNum.SetEnabled(true);
             c.m_repeatNum.SetRange(1, 9);
             i.m_bRepeatUntil = 1;
         },
         nullptr,
         [](CEditItemSheet& s) {
             // With no until date on the phone the sheet falls back to the repeat count, and OK
             // clears the flag the item came with.
             EXPECT_TRUE(s.DatePage()->RepeatTimes()->isChecked());
             EXPECT_FALSE(s.DatePage()->RepeatUntil()->isEnabled());
         },
         [](const I& i) { EXPECT_EQ(i.m_bRepeatUntil, 0); }},
        {"RelativeOneHourSeventyFiveMinutes", IDS_VIEW_EDIT_CAPTION,
         [](C& c, I& i) { c.m_bEnableAlarm = true; i.m_bAlarm = 1; },
         [](CEditItemSheet& s) {
             // The alarm page stays in front until OK, so its fields are taken by accept itself
             // and not by a change of tab.
             s.Tabs()->setCurrentIndex(1);
             s.AlarmPage()->KindButton(CE_SD_ALARM_TIME_RELATIVE)->click();
             s.AlarmPage()->LeadHours()->setText("1");
             s.AlarmPage()->LeadMinutes()->setText("75");
         },
         [](CEditItemSheet& s) { EXPECT_TRUE(s.AlarmPage()->LeadHours()->isEnabled()); },
         [](const I& i) {
             EXPECT_EQ(i.m_nAlarmTimeFmt, CE_SD_ALARM_TIME_RELATIVE);
             EXPECT_EQ(i.m_nAlarmDate, 20240610);
             // The 75 minutes count as 59 and do not carry into the hours: 1 h 59 min before 10:00
             // is 08:01, packed as 80100. A carry would have given 2 h 15 min and 74500.
             EXPECT_EQ(i.m_nAlarmTime, 80100);
         }},
        {"BeginMovedAfterARelativeAlarm", IDS_VIEW_EDIT_CAPTION,
         [](C& c, I& i) { c.m_bEnableAlarm = true; i.m_bAlarm = 1; },
         [](CEditItemSheet& s) {
             s.Tabs()->setCurrentIndex(1);
             s.AlarmPage()->KindButton(CE_SD_ALARM_TIME_RELATIVE)->click();
             s.AlarmPage()->LeadMinutes()->setText("30");
             s.Tabs()->setCurrentIndex(0);  // the alarm page's data is taken here
             // Moved after the alarm page has already been left, when 30 minutes before the begin
             // still meant 09:30.
             s.DatePage()->BeginTime()->setTime(QTime(15, 0));
         },
         nullptr,
         [](const I& i) {
             EXPECT_EQ(i.m_nBeginTime, 150000);
             // The lead time is what counts, not the time worked out earlier: 30 minutes before
             // the new 15:00 begin is 14:30. An alarm left at 93000 would mean it was not worked
             // out again.
             EXPECT_EQ(i.m_nAlarmTime, 143000);
         }},
        {"AbsoluteFormatWithTheAlarmOffOpensDefault", IDS_VIEW_EDIT_CAPTION,
         [](C&, I& i) {
             i.m_nAlarmTimeFmt = CE_SD_ALARM_TIME_ABSOLUTE;
             // The alarm being off outweighs the stored absolute format, so the page opens on the
             // same-as-begin choice with the date editor disabled.
             i.m_bAlarm = 0;
             i.m_nAlarmTime = 90000;
         },
         [](CEditItemSheet& s) { s.Tabs()->setCurrentIndex(1); },
         [](CEditItemSheet& s) {
             EXPECT_TRUE(s.AlarmPage()->KindButton(CE_SD_ALARM_TIME_SAME_AS_BEGIN)->isChecked());
             EXPECT_FALSE(s.AlarmPage()->AlarmDate()->isEnabled());
         },
         [](const I& i) {
             EXPECT_EQ(i.m_nAlarmTimeFmt, CE_SD_ALARM_TIME_SAME_AS_BEGIN);
             // The stored 09:00 is lost as well: same-as-begin takes the item's 10:00.
             EXPECT_EQ(i.m_nAlarmTime, 100000);
         }},
        {"EmptyRelativeFieldsGiveAnAlarmAtTheBegin", IDS_VIEW_EDIT_CAPTION,
         [](C&, I& i) { i.m_bAlarm = 1; },
         [](CEditItemSheet& s) {
             s.Tabs()->setCurrentIndex(1);
             s.AlarmPage()->KindButton(CE_SD_ALARM_TIME_RELATIVE)->click();
             // An empty field counts as zero. The format stays relative, with a lead of 0 h 0 min,
             // which puts the alarm at 10:00.
             s.AlarmPage()->LeadHours()->clear();
             s.AlarmPage()->LeadMinutes()->clear();
         },
         nullptr,
         [](const I& i) {
             EXPECT_EQ(i.m_nAlarmTimeFmt, CE_SD_ALARM_TIME_RELATIVE);
             EXPECT_EQ(i.m_nAlarmTime, 100000);
         }},
        {"RelativeAlarmOpensWithItsLeadTime", IDS_VIEW_EDIT_CAPTION,
         [](C&, I& i) {
             i.m_bAlarm = 1;
             i.m_nAlarmTimeFmt = CE_SD_ALARM_TIME_RELATIVE;
             i.m_nAlarmTime = 74500;  // 2 h 15 min before 10:00
         },
         nullptr,
         [](CEditItemSheet& s) {
             // The lead time is not a field of its own in this row's set-up; the page derives it
             // from begin and alarm time, and OK must turn 2 h 15 min back into 07:45.
             EXPECT_EQ(s.AlarmPage()->LeadHours()->text(), "2");
             EXPECT_EQ(s.AlarmPage()->LeadMinutes()->text(), "15");
         },
         [](const I& i) { EXPECT_EQ(i.m_nAlarmTime, 74500); }},
        {"TextsKeepTheirDoubleByteBytes", IDS_VIEW_EDIT_CAPTION,
         [](C& c, I&) { c.m_title.MaxLen = 32; },
         nullptr,
         [](CEditItemSheet& s) { EXPECT_EQ(s.DatePage()->Title()->GetWindowText(), cp932::FromUtf8("打ち合わせ")); },
         [](const I& i) { EXPECT_EQ(i.m_strTitle, cp932::FromUtf8("打ち合わせ")); }},
    };
    return cases;
}

// A fresh profile and a 24-hour clock.
class SheetFixture : public schedviewtest::ConfigFolder {
protected:
    // The base version goes first so that the private folder is in place before a sheet reads its
    // profile. The locale is shared between tests and is set anew for each one, since an earlier
    // test may have left a 12-hour clock.
    void SetUp() override
    {
        ConfigFolder::SetUp();
        CScheduleLocale::Current() = CScheduleLocale{"%Y/%m/%d", false};
    }
};

class SheetRules : public SheetFixture, public testing::WithParamInterface<SheetCase> {};

TEST_P(SheetRules, Rule)
{
    const SheetCase& c = GetParam();
    auto cap = BareCapability();
    // Item and phone record are handed over by pointer, so both are declared before the sheet and
    // outlive it.
    CScheduleItem item = SheetItem();
    c.setUp(*cap, item);
    CEditItemSheet sheet(c.titleId, &item, cap.get(), 0, nullptr);
    if (c.act)
        c.act(sheet);
    if (c.check)
        c.check(sheet);
    if (c.afterOk) {
        sheet.accept();
        // Stops the test here if OK was refused, as the item would then not hold the values the
        // row wants to check.
        ASSERT_EQ(sheet.result(), QDialog::Accepted);
        c.afterOk(sheet.GetItem());
    }
}

// The row's name becomes part of the test's name, so it must be unique in the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(EdgeCases, SheetRules, testing::ValuesIn(SheetCases()),
                         [](const auto& info) { return std::string(info.param.name); });

class SheetState : public schedviewtest::ConfigFolder {};

TEST_F(SheetState, TwelveHourClockAndTheLastPageReopened)
{
    CScheduleLocale::Current() = CScheduleLocale{"%Y/%m/%d", true};
    CScheduleItem item = SheetItem();
    {
        // No phone record is passed here: the sheet must also open with a null capability.
        CEditItemSheet sheet(IDS_VIEW_EDIT_CAPTION, &item, nullptr, 0, nullptr);
        EXPECT_EQ(sheet.DatePage()->BeginTime()->displayFormat(), QStringLiteral("hh:mm AP"));
        EXPECT_EQ(sheet.AlarmPage()->AlarmTime()->displayFormat(), QStringLiteral("hh:mm AP"));
        EXPECT_EQ(sheet.Tabs()->currentIndex(), 0);
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Edit"));
        sheet.Tabs()->setCurrentIndex(1);
        // Cancelling still has to store the page in front; only the item's changes are dropped.
        // The scope then closes, so a write as late as the destructor is in the profile before it
        // is read.
        sheet.reject();
    }
    // The default of -1 tells a missing key from a stored page 0.
    EXPECT_EQ(CProfile("VxSchedule").GetProfileInt("EditItemSheet", "ActiveIndex", -1), 1);
    CScheduleLocale::Current() = CScheduleLocale{"%Y/%m/%d", false};
    CEditItemSheet again(IDS_VIEW_NEW_CAPTION, &item, nullptr, 0, nullptr);
    // The new sheet opens on the alarm page because of the stored 1, and takes the clock format
    // that holds when it is built.
    EXPECT_EQ(again.Tabs()->currentIndex(), 1);
    EXPECT_EQ(again.DatePage()->BeginTime()->displayFormat(), QStringLiteral("HH:mm"));
    EXPECT_EQ(again.windowTitle(), QStringLiteral("New"));
}

// Typed text the file cannot hold is refused at OK, naming the characters: the sheet stays
// open and the item keeps what it held. Text the code page holds goes in as typed.
struct TypedCase {
    const char* name;
    // A plain function pointer that finds the editor, paired with a pointer to the item member
    // that the same editor fills. The two must belong together, or a row would check a field it
    // never typed into.
    QLineEdit* (*field)(CEditItemSheet&);
    const char* typed;    // UTF-8
    const char* refusal;  // the message; empty when taken
    CItemText CScheduleItem::*stored;
    const char* storedText;  // CP932, when taken
};

// gtest finds this by the argument's namespace and prints the row's name in messages, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }

QLineEdit* TitleField(CEditItemSheet& s) { return s.DatePage()->Title(); }
QLineEdit* DetailField(CEditItemSheet& s) { return s.DatePage()->Detail(); }
QLineEdit* LocationField(CEditItemSheet& s) { return s.DatePage()->Location(); }
QLineEdit* TelNoField(CEditItemSheet& s) { return s.DatePage()->TelNo(); }
QLineEdit* UrlField(CEditItemSheet& s) { return s.DatePage()->Url(); }

class SheetTypedText : public SheetFixture, public testing::WithParamInterface<TypedCase> {};

TEST_P(SheetTypedText, RefusedNamingTheCharacters)
{
    const TypedCase& c = GetParam();
    // Has to exist before accept, because it records the message boxes that are raised while it is
    // in place.
    CMessageBoxScript boxes;
    auto cap = BareCapability();
    const CScheduleItem item = SheetItem();
    CEditItemSheet sheet(IDS_VIEW_EDIT_CAPTION, &item, cap.get(), 0, nullptr);
    c.field(sheet)->setText(QString::fromUtf8(c.typed));
    sheet.accept();
    // An empty refusal text marks a row whose typing must be accepted. Only those rows use
    // storedText.
    const bool refused = *c.refusal != 0;
    if (refused) {
        EXPECT_NE(sheet.result(), QDialog::Accepted);
        // One box for the whole text, however many characters are refused.
        ASSERT_EQ(boxes.asked().size(), 1u);
        EXPECT_TRUE(boxes.asked()[0].utf8);
        EXPECT_EQ(boxes.asked()[0].text, c.refusal);
        // The sheet's item is compared with the const original, which shows that a refused text is
        // not stored in part.
        EXPECT_EQ((sheet.GetItem().*c.stored).view(), (item.*c.stored).view());
        EXPECT_EQ(c.field(sheet)->text(), QString::fromUtf8(c.typed)) << "the typing is kept for mending";
    } else {
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
        EXPECT_TRUE(boxes.asked().empty());
        EXPECT_EQ((sheet.GetItem().*c.stored).view(), c.storedText);
    }
}

using I = CScheduleItem;
// Refused characters are named in the order typed, as in the four of the TitleOfTheReport row. The
// emoji takes two QString units but must be named as one character. Literals such as "\xAC" "5"
// are split because a hex escape takes in all hex digits that follow, and "\xAC5" would be read as
// one escape.
INSTANTIATE_TEST_SUITE_P(Fields, SheetTypedText, testing::Values(
    TypedCase{"TitleCafe", TitleField, "Caf\xC3\xA9", "\xC3\xA9 cannot be stored in this file.",
              &I::m_strTitle, ""},
    TypedCase{"TitleOfTheReport", TitleField, "Caf\xC3\xA9 Zo\xC3\xAB \xE2\x82\xAC" "5 na\xC3\xAFve",
              "\xC3\xA9 \xC3\xAB \xE2\x82\xAC \xC3\xAF cannot be stored in this file.", &I::m_strTitle, ""},
    TypedCase{"TitleEmoji", TitleField, "Party \xF0\x9F\x98\x80",
              "\xF0\x9F\x98\x80 cannot be stored in this file.", &I::m_strTitle, ""},
    TypedCase{"DetailUmlaut", DetailField, "F\xC3\xBCr", "\xC3\xBC cannot be stored in this file.", &I::m_strContents, ""},
    TypedCase{"LocationEnDash", LocationField, "Hall 1\xE2\x80\x93" "2", "\xE2\x80\x93 cannot be stored in this file.",
              &I::m_strLocation, ""},
    TypedCase{"TelNoEuro", TelNoField, "\xE2\x82\xAC" "12", "\xE2\x82\xAC cannot be stored in this file.", &I::m_strTelNo, ""},
    TypedCase{"UrlAccent", UrlField, "http://caf\xC3\xA9.example", "\xC3\xA9 cannot be stored in this file.", &I::m_strUrl,
              ""},
    TypedCase{"TitleJapanese", TitleField, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "", &I::m_strTitle,
              "\x93\xFA\x96\x7B\x8C\xEA"},
    TypedCase{"LocationJapanese", LocationField, "\xE6\x97\xA5\xE6\x9C\xAC", "", &I::m_strLocation, "\x93\xFA\x96\x7B"},
    TypedCase{"TitlePlain", TitleField, "Cafe", "", &I::m_strTitle, "Cafe"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SheetState, LeavingAPageWithRefusedTextKeepsThePage)
{
    CMessageBoxScript boxes;
    auto cap = BareCapability();
    const CScheduleItem item = SheetItem();
    CEditItemSheet sheet(IDS_VIEW_EDIT_CAPTION, &item, cap.get(), 0, nullptr);
    sheet.DatePage()->Title()->setText(QString::fromUtf8("Caf\xC3\xA9"));
    // A change of tab takes the page's fields just as OK does, so the refused title has to stop
    // it.
    sheet.Tabs()->setCurrentIndex(1);
    EXPECT_EQ(sheet.Tabs()->currentIndex(), 0);
    // Comparing with a list of one also shows that falling back to the first tab does not ask a
    // second time.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"\xC3\xA9 cannot be stored in this file."});
    EXPECT_EQ(sheet.GetItem().m_strTitle.view(), item.m_strTitle.view());
    sheet.DatePage()->Title()->setText(QStringLiteral("Cafe"));
    sheet.Tabs()->setCurrentIndex(1);
    EXPECT_EQ(sheet.Tabs()->currentIndex(), 1);
    // The title is already in the sheet's item without OK, since leaving the page stored it.
    EXPECT_EQ(sheet.GetItem().m_strTitle.view(), "Cafe");
}

} // namespace
