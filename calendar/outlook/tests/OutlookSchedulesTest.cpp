// The import and export engine over a throw-away store, the conversions and the dialogs.
#include "calendaroutlook/OutlookExchange.h"
#include "calendaroutlook/OutlookStrings.h"

#include "OutlookTestStore.h"

#include "calendar/VxScheduleDoc.h"
#include "core/CodePage.h"
#include "core/Profile.h"
#include "core/VxTrace.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QDialog>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The uid is also the SUMMARY, so a test can tell items apart by subject. Start and end are pasted
// as they stand after a bare "DTSTART:" and "DTEND:", so a caller that wants a date-only value has
// to add the VALUE=DATE parameter itself. END follows extra directly, so extra must consist of
// whole lines that each end in CRLF. Nothing is escaped or folded here.
std::string OlSingle(const std::string& uid, const std::string& start, const std::string& end,
                     const std::string& extra = {}, const char* kind = "VEVENT")
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//hand//EN\r\nBEGIN:" + std::string(kind) + "\r\nUID:" + uid +
           "\r\nDTSTART:" + start + "\r\nDTEND:" + end + "\r\nSUMMARY:" + uid + "\r\n" + extra + "END:" + kind +
           "\r\nEND:VCALENDAR\r\n";
}

// Goes by index, so a test that compares the result checks the order of the records as well as
// which ones arrived.
std::vector<std::string> Subjects(const COutlookSchedules& engine)
{
    std::vector<std::string> out;
    for (int i = 0; i < engine.GetCount(); ++i)
        out.push_back(engine.GetAt(i).m_strSubject);
    return out;
}

// The store, the scripted answers and the recorded message boxes are new for each test but not for
// each pass of a loop inside one. Tests that loop over cases therefore empty the folder themselves
// and allow for boxes and poll counts left by the pass before.
class OutlookImportTest : public testing::Test {
protected:
    void SetUp() override { m_folder = m_store.MakeFolder("Personal/Calendar"); }
    void Put(const std::string& name, const std::string& ics) const
    {
        OutlookTestStore::WriteFile(m_folder + "/" + name + ".ics", ics);
    }
    // Both dates are yyyymmdd numbers, and the second day belongs to the range. The engine ends
    // with the call, so its result and loss notice are copied to members first. The subjects come
    // back even when the import failed, which lets the cancel test see what had been read by then.
    std::vector<std::string> Import(int32_t from, int32_t to, bool appointments = true, bool meetings = true)
    {
        m_ui.folders = {m_folder};
        COutlookSchedules engine(OlDateOfValue(from), OlDateOfValue(to), appointments, meetings, &m_ui);
        m_ok = engine.Import();
        m_notice = engine.GetLossNotice();
        return Subjects(engine);
    }
    OutlookTestStore m_store;
    std::string m_folder;
    FakeOutlookUi m_ui;
    CMessageBoxScript m_boxes;
    bool m_ok = false;
    std::string m_notice;
};

// The range 10 to 11 January runs from 00:00 on the 10th up to 00:00 on the 12th. An event that
// only touches an edge is out: one ends exactly at the first midnight and another starts exactly
// at the last. The event from 23:59 to midnight has one minute inside and is taken.
TEST_F(OutlookImportTest, RangeEdgesOverlapStrictly)
{
    Put("a", OlSingle("DayBefore", "20250109T090000", "20250109T100000"));
    Put("b", OlSingle("EndsAtRangeStart", "20250109T230000", "20250110T000000"));
    Put("c", OlSingle("LastMinute", "20250111T235900", "20250112T000000"));
    Put("d", OlSingle("AfterRange", "20250112T000000", "20250112T010000"));
    EXPECT_EQ(Import(20250110, 20250111), std::vector<std::string>{"LastMinute"});
    EXPECT_TRUE(m_ok);
}

TEST_F(OutlookImportTest, KindFlagsChooseAppointmentsAndMeetingsWithTraceLines)
{
    // COUNT=1 makes an item recurring but leaves it one occurrence, so both recurring items still
    // give one record each and the expected lists stay short.
    const std::string rule = "RRULE:FREQ=DAILY;COUNT=1\r\n";
    Put("a", OlSingle("Appointment", "20250110T090000", "20250110T100000", rule));
    // The ORGANIZER line is what makes this recurring item a meeting; its rule is the same as the
    // appointment's.
    Put("m", OlSingle("Meeting", "20250110T100000", "20250110T110000", rule + "ORGANIZER:mailto:boss@example.com\r\n"));
    Put("s", OlSingle("SingleAppointment", "20250110T120000", "20250110T130000"));
    EXPECT_EQ(Import(20250110, 20250110), (std::vector<std::string>{"Appointment", "Meeting", "SingleAppointment"}));

    // The trace log is open while a folder tree exists; here the test opens it.
    ASSERT_TRUE(VXTrace::Open("ComTraceOL.log"));
    // With appointments off, both the recurring and the single appointment must go. The two trace
    // texts checked below differ in the case of "Appointment", so a line written for one cannot
    // satisfy the search for the other.
    EXPECT_EQ(Import(20250110, 20250110, false, true), std::vector<std::string>{"Meeting"});
    VXTrace::Close();
    const std::string trace = m_store.TraceText();
    EXPECT_NE(trace.find("Appointment flag is FALSE.\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("meetImportCondition()--appointment flag is FALSE.\n"), std::string::npos);
    EXPECT_NE(trace.find("Import folder. [Calendar]\n"), std::string::npos);
    EXPECT_NE(trace.find("rec.FindFirstRecent OK.\n"), std::string::npos);
}

TEST_F(OutlookImportTest, OtherClassesAreIgnored)
{
    // The task and the journal have the same times as the event, so the range cannot be what keeps
    // them out; only their component kind differs.
    Put("t", OlSingle("Task", "20250110T090000", "20250110T100000", {}, "VTODO"));
    Put("j", OlSingle("Journal", "20250110T090000", "20250110T100000", {}, "VJOURNAL"));
    Put("e", OlSingle("Event", "20250110T090000", "20250110T100000"));
    OutlookTestStore::WriteFile(m_folder + "/notes.txt", "not an item");
    EXPECT_EQ(Import(20250110, 20250110), std::vector<std::string>{"Event"});
}

// A file that is not a readable item is passed over like an item of another class; the
// rest of the folder still arrives.
TEST_F(OutlookImportTest, DamagedFilesAreSkippedWithATraceLine)
{
    // The good items start at 09:00 and 11:00 and their file names lie on either side of b1 to b4,
    // so an import that gave up at a damaged file would show as a missing subject.
    Put("a", OlSingle("Before", "20250110T090000", "20250110T100000"));
    Put("b1", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    Put("b2", "\x89PNG\r\n\x1a\n not a calendar");
    Put("b3", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:no start\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    Put("b4", "");
    Put("壊れた", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:2025011");
    Put("c", OlSingle("After", "20250110T110000", "20250110T120000"));
    ASSERT_TRUE(VXTrace::Open("ComTraceOL.log"));
    EXPECT_EQ(Import(20250110, 20250110), (std::vector<std::string>{"Before", "After"}));
    VXTrace::Close();
    EXPECT_TRUE(m_ok);
    // Skipped files raise no message box; they are reported through the trace and the loss notice
    // only. The call to front() on the right runs only when the expectation fails, because gtest
    // evaluates the streamed text only then, so an empty list does no harm.
    EXPECT_TRUE(m_boxes.Texts().empty()) << m_boxes.Texts().front();
    const std::string trace = m_store.TraceText();
    for (const char* name : {"b1.ics", "b2.ics", "b3.ics", "b4.ics", "壊れた.ics"})
        EXPECT_NE(trace.find(std::string("Item file ") + name + " is not a calendar item, skipped."), std::string::npos)
            << name << "\n"
            << trace;
    // Two reasons are told apart. b1 and b3 are complete calendars without a usable event, so they
    // lack "an event with a start". The PNG bytes, the empty file and the text cut off inside
    // DTSTART do not read as a calendar at all.
    EXPECT_EQ(m_notice, "5 files gave no item:\nb1.ics: no event with a start\nb2.ics: not a calendar\n"
                        "b3.ics: no event with a start\nb4.ics: not a calendar\n壊れた.ics: not a calendar");
}

// A weekly rule the item's pattern cannot hold brings in every occurrence it has, as rules it
// holds do; counts from python3 dateutil's rrule over the same range.
TEST_F(OutlookImportTest, WeeklyRulesOutsideThePatternBringInEveryOccurrence)
{
    struct Case {
        const char* file;
        const char* rule;
        int imported;  // occurrences in 2025-01-06 (Monday) .. 2025-01-26
    };
    // WKST decides which Sunday shares a week with which Monday. With INTERVAL=2 and WKST=MO the
    // weeks used are 6 to 12 and 20 to 26 January, giving the 6th, 12th, 20th and 26th: 4. With
    // WKST=SU they are 5 to 11 and 19 to 25, and the 5th lies before the start, giving the 6th,
    // 19th and 20th: 3. The other rules give the Mondays 6, 13 and 20.
    const Case cases[] = {
        {"both-sides", "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,MO;WKST=MO", 4},
        {"\xe9\x80\xb1\xe4\xbc\x9a", "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,SU", 4},  // 週会
        {"in-january", "FREQ=WEEKLY;BYMONTH=1;BYDAY=MO", 3},
        {"first-monday", "FREQ=WEEKLY;BYDAY=1MO", 3},
        {"at-nine", "FREQ=WEEKLY;BYHOUR=9", 3},
        {"mondays", "FREQ=WEEKLY;BYDAY=MO", 3},
        {"sunday-weeks", "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,MO;WKST=SU", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The cases use different file names, so without this the file of the case before would
        // stay in the folder and be counted too.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        Put(c.file, OlSingle("Weekly", "20250106T090000", "20250106T100000", std::string("RRULE:") + c.rule + "\r\n"));
        const std::vector<std::string> imported = Import(20250106, 20250126);
        EXPECT_TRUE(m_ok);
        EXPECT_EQ(imported, std::vector<std::string>(size_t(c.imported), "Weekly"));
    }
}

// A series holds at most kOlMaxExceptions deleted and changed occurrences (and as many added
// dates); past that the occurrences they remove come back as the rule gives them, so the notice
// names the item. The bound from both sides, for a zoned and a floating series (two readers of
// the rule), with EXDATE lines, RECURRENCE-ID events, both, and RDATE.
TEST_F(OutlookImportTest, ExceptionsPastTheBoundAreNamed)
{
    struct Case {
        int exdates;
        int changes;  // RECURRENCE-ID events moving an occurrence to 18:00
        int rdates;   // added at 21:00 on days of the series
        bool named;
    };
    // Deletions and changes draw on one allowance: 600 + 400 = 1000 still fits and 600 + 401 =
    // 1001 does not. Added dates are measured by themselves, with 1000 fitting and 1001 named.
    const Case cases[] = {
        {999, 0, 0, false}, {1000, 0, 0, false}, {1001, 0, 0, true}, {1256, 0, 0, true},
        {0, 1000, 0, false}, {0, 1001, 0, true}, {600, 400, 0, false}, {600, 401, 0, true},
        {0, 0, 1000, false}, {0, 0, 1001, true},
    };
    // The rule is daily from 1 January 2023, so day(i) is the date of occurrence i counted from
    // zero: day(0) is 20230101 and day(31) is 20230201.
    const auto day = [](int i) {
        const QDate d = QDate(2023, 1, 1).addDays(i);
        return d.toString("yyyyMMdd").toStdString();
    };
    // More than the largest number of exceptions in the table, so each exception meets a real
    // occurrence and some are left over. The last occurrence falls on 8 February 2027, inside the
    // range imported below.
    constexpr int kDays = 1500;
    // The text goes between the property name and its colon. An empty one leaves plain local times
    // with no zone, which is the floating form.
    for (const char* zone : {";TZID=Europe/Paris", ""}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + " exdates " + std::to_string(c.exdates) + " changes " +
                         std::to_string(c.changes) + " rdates " + std::to_string(c.rdates));
            std::filesystem::remove_all(m_folder);
            std::filesystem::create_directories(m_folder);
            std::string ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//hand//EN\r\nBEGIN:VEVENT\r\nUID:standup\r\n"
                              "DTSTAMP:20230101T000000Z\r\nDTSTART" + std::string(zone) + ":20230101T090000\r\nDTEND" +
                              zone + ":20230101T091500\r\nRRULE:FREQ=DAILY;COUNT=" + std::to_string(kDays) +
                              "\r\nSUMMARY:Standup\r\n";
            for (int i = 0; i < c.exdates; ++i)
                ics += "EXDATE" + std::string(zone) + ":" + day(i) + "T090000\r\n";
            for (int i = 0; i < c.rdates; ++i)
                ics += "RDATE" + std::string(zone) + ":" + day(i) + "T210000\r\n";
            ics += "END:VEVENT\r\n";
            // The changed occurrences begin where the deleted ones end, so none is both deleted
            // and moved. With 600 deletions and 400 changes, days 0 to 599 are removed and days
            // 600 to 999 are moved. RECURRENCE-ID must keep the original 09:00, since that is how
            // the change finds its occurrence.
            for (int i = c.exdates; i < c.exdates + c.changes; ++i)
                ics += "BEGIN:VEVENT\r\nUID:standup\r\nDTSTAMP:20230101T000000Z\r\nRECURRENCE-ID" + std::string(zone) +
                       ":" + day(i) + "T090000\r\nDTSTART" + zone + ":" + day(i) + "T180000\r\nDTEND" + zone + ":" +
                       day(i) + "T181500\r\nSUMMARY:Standup moved\r\nEND:VEVENT\r\n";
            ics += "END:VCALENDAR\r\n";
            Put("standup", ics);
            const std::vector<std::string> imported = Import(20230101, 20271231);
            EXPECT_TRUE(m_ok);
            const bool named = m_notice.find("Standup: ") != std::string::npos;
            EXPECT_EQ(named, c.named) << m_notice;
            // Past the bound only the naming is checked; the counts below apply to series whose
            // exceptions were all taken.
            if (c.named)
                continue;
            // Within the bound every deletion, move and addition is taken.
            EXPECT_EQ(std::count(imported.begin(), imported.end(), "Standup"), kDays - c.exdates - c.changes + c.rdates);
            // Whole subjects are compared, so a moved occurrence does not count as a plain
            // "Standup". For 600 deletions and 400 changes the counts are 1500 - 600 - 400 = 500
            // plain and 400 moved; for 1000 added dates there are 1500 + 1000 = 2500 plain ones.
            EXPECT_EQ(std::count(imported.begin(), imported.end(), "Standup moved"), c.changes);
        }
    }
}

// The item holds one reminder: the first alarm before the start, as Google Calendar writes
// several (an e-mail a day before, a pop-up ten minutes before) and Apple Calendar adds an alarm
// of ACTION:NONE. The alarms it leaves are named; an alarm of ACTION:NONE is no reminder.
TEST_F(OutlookImportTest, SeveralAlarmsGiveTheFirstBeforeTheStartAndNameTheRest)
{
    // The trigger brings its own separator: ":-PT10M" for a plain value, or ";RELATED=END:-PT5M"
    // when a parameter comes before the colon.
    const auto alarm = [](const char* action, const char* trigger) {
        return std::string("BEGIN:VALARM\r\nACTION:") + action + "\r\nDESCRIPTION:r\r\nTRIGGER" + trigger +
               "\r\nEND:VALARM\r\n";
    };
    const std::string email = alarm("EMAIL", ":-P1D");
    const std::string popup = alarm("DISPLAY", ":-PT10M");
    const std::string late = alarm("DISPLAY", ";RELATED=END:-PT5M");  // 25 minutes after the start
    const std::string none = alarm("NONE", ";VALUE=DATE-TIME:19760401T005545Z");
    const std::string noneBefore = alarm("NONE", ":-PT30M");  // as the alarm extensions allow
    // "First" means first in the file, not earliest in time: in "Three" the pop-up wins with 10
    // minutes although the e-mail would ring 1440 minutes ahead. An alarm after the start is
    // passed over but still counts among the rest, so "Late first" takes the pop-up and names 1
    // more. When there is nothing but late alarms, the notice gives that as the reason instead of
    // a count. ACTION:NONE alarms are neither taken nor counted, even one that lies before the
    // start.
    const struct {
        const char* title;
        std::string alarms;
        int minutes;  // -1: no reminder
        const char* named;  // "" none
    } cases[] = {
        {"One", popup, 10, ""},
        {"Mail and popup", email + popup, 1440, "1 more reminder"},
        {"Three", popup + email + late, 10, "2 more reminders"},
        {"Late first", late + popup, 10, "1 more reminder"},
        {"Late only", late, -1, "its reminder after the start"},
        {"Late twice", late + late, -1, "its reminder after the start"},
        {"Placeholder", none, -1, ""},
        {"Placeholder first", none + popup, 10, ""},
        {"Placeholder before", noneBefore + popup, 10, ""},
        {"\xe4\xbc\x9a\xe8\xad\xb0", popup + none, 10, ""},  // 会議
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        std::string ics = OlSingle("x", "20250110T090000Z", "20250110T093000Z", c.alarms);
        // OlSingle uses the uid as the summary, so the title is put in afterwards and the UID
        // stays a plain "x". The 9 is the length of "SUMMARY:x".
        ics.replace(ics.find("SUMMARY:x"), 9, std::string("SUMMARY:") + c.title);
        Put("alarms", ics);
        m_ui.folders = {m_folder};
        // Built here and not through Import(), because the reminder fields of the record are
        // needed and Import() hands back subjects only.
        COutlookSchedules engine(OlDateOfValue(20250110), OlDateOfValue(20250110), true, true, &m_ui);
        ASSERT_TRUE(engine.Import());
        ASSERT_EQ(engine.GetCount(), 1);
        const COutlookAppointment& a = engine.GetAt(0);
        // The minutes mean something only while the reminder flag is set, so an unset flag is
        // turned into -1 before the comparison.
        EXPECT_EQ(a.m_nReminderSet ? a.m_nReminderMinutesBeforeStart : -1, c.minutes);
        const std::string notice = engine.GetLossNotice();
        if (*c.named)
            EXPECT_NE(notice.find(std::string(": ") + c.named), std::string::npos) << notice;
        else
            EXPECT_EQ(notice, "");
    }
}

// A file holds at most kOlMaxEventsPerFile events; the rest are named with the file.
TEST_F(OutlookImportTest, EventsPastTheFileBoundAreNamedWithTheFile)
{
    // Exactly at the bound nothing may be reported; one event more must bring the notice, while
    // the number imported stays the same.
    for (const int events : {kOlMaxEventsPerFile, kOlMaxEventsPerFile + 1}) {
        SCOPED_TRACE(events);
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        std::string ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//hand//EN\r\n";
        // One a minute (the sort is slow on many equal starts).
        const QDateTime first(QDate(2025, 3, 1), QTime(0, 1));
        for (int i = 0; i < events; ++i)
            ics += "BEGIN:VEVENT\r\nUID:e" + std::to_string(i) + "\r\nDTSTAMP:20250101T000000Z\r\nDTSTART:" +
                   first.addSecs(60 * i).toString("yyyyMMdd'T'HHmmss").toStdString() + "\r\nSUMMARY:x\r\nEND:VEVENT\r\n";
        ics += "END:VCALENDAR\r\n";
        Put("\xe5\x85\xa8\xe9\x83\xa8", ics);  // 全部
        // The range must be long enough for one start a minute up to the bound. 1 March to 1 June
        // is 93 days, or 93 x 1440 = 133920 minutes, so a bound near that figure would need a
        // longer range. The events have no DTEND and still count as items.
        const std::vector<std::string> imported = Import(20250301, 20250601);
        EXPECT_TRUE(m_ok);
        EXPECT_EQ(imported.size(), size_t(kOlMaxEventsPerFile));
        const bool named = m_notice.find("1 file was read in part:\n\xe5\x85\xa8\xe9\x83\xa8.ics: events past the first " +
                                         std::to_string(kOlMaxEventsPerFile)) != std::string::npos;
        EXPECT_EQ(named, events > kOlMaxEventsPerFile) << m_notice;
    }
}

// An item that cannot be read at all stops the import with the message, its file and why:
// gone between the listing and the reading, or locked (mode 000, no bar to root).
TEST_F(OutlookImportTest, UnreadableItemStopsWithItsFileAndWhy)
{
    struct Case {
        const char* name;
        bool lock;  // else removed
        const char* reason;
    };
    for (const Case& c : {Case{"vanished", false, "No such file or directory"}, Case{"locked", true, "Permission denied"}}) {
        SCOPED_TRACE(c.name);
        if (c.lock && ::geteuid() == 0)
            continue;  // a file of mode 000 does not stop root
        // The recorded boxes pile up over the cases, so only the texts from this position on
        // belong to the current one.
        const size_t before = m_boxes.Texts().size();
        // Only the files go; the folder itself stays for the next two items. Removing a file needs
        // rights on its folder and not on the file, so one locked by a case can be removed as
        // well.
        for (const auto& e : std::filesystem::directory_iterator(m_folder))
            std::filesystem::remove(e.path());
        Put("a", OlSingle("First", "20250110T090000", "20250110T100000"));
        Put("\xe4\xbc\x9a\xe8\xad\xb0", OlSingle("Second", "20250110T100000", "20250110T110000"));  // 会議
        const std::string second = m_folder + "/\xe4\xbc\x9a\xe8\xad\xb0.ics";
        // The poll number tested below has to count from the start of this import, not from the
        // first case.
        m_ui.steps = 0;
        // The change is made between two polls of a running import. By then the folder has been
        // listed, so the second file is already expected and the failure comes from reading it.
        // Done earlier, the file would simply be absent from the listing and nothing would fail.
        m_ui.onStep = [&](int poll) {
            if (poll != 3)  // the folder's poll, item 1, then before item 2
                return;
            if (c.lock)
                ::chmod(second.c_str(), 0);
            else
                std::filesystem::remove(second);
        };
        Import(20250110, 20250110);
        EXPECT_FALSE(m_ok);
        const auto texts = m_boxes.Texts();
        // Two boxes in this order: first the item's own error with its full path and the system's
        // reason, then the general notice that the import was cancelled.
        EXPECT_EQ(std::vector<std::string>(texts.begin() + ptrdiff_t(before), texts.end()),
                  (std::vector<std::string>{OutlookString(IDS_OL_ITEM_ERROR) + "\n\n" + second + ": " + c.reason,
                                            OutlookString(IDS_OL_IMPORT_CANCELLED)}));
        // The callback holds references to variables of this loop pass, so it is taken out before
        // they go out of scope.
        m_ui.onStep = nullptr;
    }
}

TEST_F(OutlookImportTest, CancelStopsAtTheNextPoll)
{
    // The digit lands in the seconds, so the items start at 09:00:00 to 09:00:04. Distinct starts
    // keep the order fixed, which makes "Item0" the only possible survivor.
    for (int i = 0; i < 5; ++i)
        Put("i" + std::to_string(i), OlSingle("Item" + std::to_string(i), "20250110T09000" + std::to_string(i),
                                              "20250110T100000"));
    m_ui.cancelAt = 3;  // the folder's poll, item 1, then cancelled before item 2
    // What was read before the cancel stays in the engine even though Import() reports failure; a
    // caller has to look at the result before using the records.
    EXPECT_EQ(Import(20250110, 20250110), std::vector<std::string>{"Item0"});
    EXPECT_FALSE(m_ok);
    EXPECT_FALSE(m_ui.open);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{OutlookString(IDS_OL_IMPORT_CANCELLED)});
    EXPECT_EQ(m_ui.texts.at(1), "Importing Calendar folders 1/1");
}

TEST_F(OutlookImportTest, FolderDialogCancelledEndsQuietly)
{
    // Refusing the folder choice fails without a box from the engine, unlike a cancel during the
    // import, which shows IDS_OL_IMPORT_CANCELLED. The import dialog adds its own message for this
    // case.
    m_ui.answer = IDCANCEL;
    Import(20250110, 20250110);
    EXPECT_FALSE(m_ok);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST(OutlookSortTest, EqualStartsKeepTheShellSortOrder)
{
    std::vector<std::unique_ptr<COutlookAppointment>> records;
    for (const auto& [subject, hour] : std::vector<std::pair<std::string, int>>{{"A", 10}, {"B", 9}, {"C", 10}}) {
        auto r = std::make_unique<COutlookAppointment>();
        r->m_strSubject = subject;
        r->m_start = OlDateTime::Make(2025, 1, 10, hour);
        records.push_back(std::move(r));
    }
    // The result is not stable for equal starts, and the order is part of what is tested. A stable
    // sort would give B9, A10, C10, so swapping in std::stable_sort would fail here.
    COutlookSchedules::SortByStart(records);
    std::vector<std::string> order;
    for (const auto& r : records)
        order.push_back(r->m_strSubject + std::to_string(r->m_start.Hour()));
    // Equal starts are exchanged too: the second 10:00 passes the first.
    EXPECT_EQ(order, (std::vector<std::string>{"B9", "C10", "A10"}));
}

// Dates are yyyymmdd and times hhmmss written as plain numbers, so 94500 is 09:45:00 and has no
// leading zero.
struct ReminderCase {
    OlDateTime start;
    int minutes;
    int32_t alarmDate, alarmTime;
};

TEST(OutlookConversionTest, ReminderBecomesTheAlarmBeforeTheStart)
{
    // The second case crosses midnight: 00:10 on the 10th less 30 minutes is 23:40 on the 9th, so
    // the alarm date has to move back with the time. The first stays within its day, 10:00 less 15
    // minutes being 09:45.
    for (const ReminderCase& c : {ReminderCase{OlDateTime::Make(2025, 1, 10, 10, 0), 15, 20250110, 94500},
                                  ReminderCase{OlDateTime::Make(2025, 1, 10, 0, 10), 30, 20250109, 234000}}) {
        COutlookAppointment r;
        r.m_start = c.start;
        r.m_end = OlDateTime::Make(2025, 1, 10, 11, 0);
        r.m_nReminderSet = 1;
        r.m_nReminderMinutesBeforeStart = c.minutes;
        // Subjects are held in CP932 and not in UTF-8; the title checked below must carry the same
        // bytes through the conversion.
        r.m_strSubject = cp932::FromUtf8("会議");
        const auto item = ConvertOutlookAppointment(r, CE_SD_ALARM_TIME_RELATIVE);
        EXPECT_EQ(item->m_nAlarmDate, c.alarmDate);
        EXPECT_EQ(item->m_nAlarmTime, c.alarmTime);
        EXPECT_EQ(item->m_bAlarm, 1);
        EXPECT_EQ(item->m_nAlarmSound, 1);
        EXPECT_EQ(item->m_nAlarmTimeFmt, CE_SD_ALARM_TIME_RELATIVE);
        EXPECT_EQ(item->m_strTitle, cp932::FromUtf8("会議"));
        EXPECT_EQ(item->m_nEndTime, 110000);
    }
}

// ---- export ----

class OutlookExportTest : public testing::Test {
protected:
    void SetUp() override { m_folder = m_store.MakeFolder("Personal/Calendar"); }
    // The record runs from half past the given hour to the next full hour, so hour 9 means 09:30
    // to 10:00, always in January 2025 to stay inside the range Export() uses. A reminder of 0
    // means none, since the flag is set only for positive minutes.
    COutlookAppointment Record(const std::string& subjectUtf8, int day, int hour, int reminder) const
    {
        COutlookAppointment r;
        r.m_strSubject = cp932::FromUtf8(subjectUtf8);
        r.m_strBody = "Body";
        r.m_strLocation = "Room";
        r.m_start = OlDateTime::Make(2025, 1, day, hour, 30);
        r.m_end = OlDateTime::Make(2025, 1, day, hour + 1, 0);
        r.m_nReminderSet = reminder > 0;
        r.m_nReminderMinutesBeforeStart = reminder;
        r.m_nMeetingStatus = 0;
        return r;
    }
    // A new engine is made on each call, so a second export of the same records can know them only
    // from what the store already holds.
    bool Export(const std::vector<COutlookAppointment>& records)
    {
        m_ui.folders = {m_folder};
        COutlookSchedules engine(OlDateOfValue(20250101), OlDateOfValue(20250131), true, true, &m_ui);
        for (const auto& r : records)
            engine.AddRecord(r);
        return engine.Export();
    }
    size_t FileCount() const
    {
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(m_folder))
            n += e.path().extension() == ".ics";
        return n;
    }
    OutlookTestStore m_store;
    std::string m_folder;
    FakeOutlookUi m_ui;
    CMessageBoxScript m_boxes;
};

TEST_F(OutlookExportTest, WrittenFilesReadBackByPythonIcalendar)
{
    ASSERT_TRUE(Export({Record("会議", 10, 9, 15), Record("Lunch", 11, 12, 0)}));
    ASSERT_EQ(FileCount(), 2u);
    const std::string script = std::string(vxtest::DataDir()) + "/data/read_ics.py";
    // Error output is joined to standard output, so when the script fails its traceback appears in
    // the message of the pclose check.
    const std::string cmd = "/usr/bin/python3 " + script + " '" + m_folder + "' 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    ASSERT_EQ(::pclose(p), 0) << out;
    // "-1 day, 23:45:00" is how Python prints a negative span: minus 24 hours plus 23:45 is minus
    // 15 minutes, the reminder of the first record. Lunch was given 0 minutes and so has no alarm.
    EXPECT_EQ(out, "Lunch|2025-01-11 12:30:00+00:00|2025-01-11 13:00:00+00:00|none\n"
                   "会議|2025-01-10 09:30:00+00:00|2025-01-10 10:00:00+00:00|-1 day, 23:45:00\n");
    EXPECT_EQ(m_boxes.Texts().back(), FormatOutlookString(IDS_OL_EXPORTED, {"2"}));
}

TEST_F(OutlookExportTest, EqualAppointmentsAreNotAddedTwice)
{
    const std::vector<COutlookAppointment> records{Record("A", 10, 9, 15), Record("B", 11, 9, 0)};
    ASSERT_TRUE(Export(records));
    ASSERT_TRUE(Export(records));
    EXPECT_EQ(FileCount(), 2u);
    // The second export writes no new file and still reports 2, so the message counts the entries
    // dealt with and not the files added.
    EXPECT_EQ(m_boxes.Texts().back(), FormatOutlookString(IDS_OL_EXPORTED, {"2"}));
    // Two equal records in one export give one item.
    ASSERT_TRUE(Export({Record("C", 12, 9, 0), Record("C", 12, 9, 0)}));
    // Two files were there before and the pair of equal records adds one, so duplicates are found
    // within a single export too.
    EXPECT_EQ(FileCount(), 3u);
}

TEST_F(OutlookExportTest, CancelReportsTheEntriesDone)
{
    // The export has no poll for the folder ahead of its entries, as the import has: the first
    // poll comes before A and the second stops it before B. One file is written and the message
    // says 1.
    m_ui.cancelAt = 2;
    EXPECT_FALSE(Export({Record("A", 10, 9, 0), Record("B", 11, 9, 0), Record("C", 12, 9, 0)}));
    EXPECT_EQ(FileCount(), 1u);
    EXPECT_EQ(m_boxes.Texts().back(), FormatOutlookString(IDS_OL_EXPORT_CANCELLED, {"1"}));
}

// An item that cannot be written (its folder gone after the export began) ends the export
// with message 15001, the item's file and why; the progress window is closed.
TEST_F(OutlookExportTest, ItemThatCannotBeWrittenEndsWithItsFileAndWhy)
{
    // Removed at the first poll, after the export has accepted the folder, so the failure comes
    // from writing the item and not from the choice of folder.
    m_ui.onStep = [this](int poll) {
        if (poll == 1)
            std::filesystem::remove_all(m_folder);
    };
    EXPECT_FALSE(Export({Record("A", 10, 9, 0), Record("B", 11, 9, 0)}));
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    const std::string text = m_boxes.Texts().front();
    // The file name is chosen by the export and not known here, so the message is checked by its
    // beginning and its end, with the name left open between them.
    const std::string head = OutlookString(IDS_OL_EXPORT_FAILED) + "\n\n" + m_folder + "/";
    const std::string tail = ".ics: The item could not be saved: No such file or directory";
    EXPECT_EQ(text.substr(0, head.size()), head) << text;
    // Without this check a shorter text would make the unsigned subtraction below wrap round, and
    // substr would throw instead of showing the message.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
    EXPECT_FALSE(m_ui.open);
}

TEST_F(OutlookExportTest, NoFolderChosenOrNoStoreEndsWithoutMessage)
{
    // The engine is set up by hand because Export() would put the folder back into the scripted
    // answers.
    m_ui.folders.clear();
    COutlookSchedules engine(OlDateOfValue(20250101), OlDateOfValue(20250131), true, true, &m_ui);
    engine.AddRecord(Record("A", 10, 9, 0));
    EXPECT_FALSE(engine.Export());
    // With the store's root gone, IsOutlookAvailable() turns false, and the export ends just as
    // quietly as it does when no folder is chosen.
    std::filesystem::remove_all(m_store.Root());
    COutlookSchedules noStore(OlDateOfValue(20250101), OlDateOfValue(20250131), true, true, &m_ui);
    EXPECT_FALSE(noStore.IsOutlookAvailable());
    EXPECT_FALSE(noStore.Export());
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// ---- the import dialog and the document ----

class ImportDialogTest : public testing::Test {
protected:
    // The dialogs keep their settings in a profile, so the configuration directory is pointed at a
    // temporary one before any dialog is made. That keeps one test's span and flags away from the
    // next and from the settings of whoever runs the tests.
    void SetUp() override
    {
        ASSERT_TRUE(m_config.isValid());
        ::setenv("XDG_CONFIG_HOME", m_config.path().toUtf8().constData(), 1);
        m_folder = m_store.MakeFolder("Personal/Calendar");
    }
    OutlookUiFactory Factory()
    {
        // Each call makes a new scripted interface, and folder and answer are read at that moment,
        // so a test may still change m_answer after it has passed the factory on.
        return [this](QWidget*) {
            auto ui = std::make_unique<FakeOutlookUi>();
            ui->folders = {m_folder};
            ui->answer = m_answer;
            return std::unique_ptr<IOutlookExchangeUi>(std::move(ui));
        };
    }
    QTemporaryDir m_config;
    OutlookTestStore m_store;
    std::string m_folder;
    int m_answer = IDOK;
    CMessageBoxScript m_boxes;
};

TEST_F(ImportDialogTest, NoKindTickedAsksAndStays)
{
    CImportOutlookDlg dlg(nullptr, nullptr, Factory());
    dlg.OnInitDialog();
    // The dialog is shown because the test goes on to ask whether it is still visible.
    dlg.GetDialog()->show();
    dlg.AppointmentBox()->setChecked(false);
    dlg.MeetingBox()->setChecked(false);
    dlg.OnImportOK();
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{OutlookString(IDS_OL_SELECT_IMPORT_TYPE)});
    EXPECT_TRUE(dlg.GetDialog()->isVisible());
    // QDialog::Rejected is 0 as well, so this alone would not tell a rejected dialog from an open
    // one; the visibility check above does that.
    EXPECT_EQ(dlg.GetDialog()->result(), 0);
}

TEST_F(ImportDialogTest, FailedImportReportsAndCancels)
{
    m_answer = IDCANCEL;
    CImportOutlookDlg dlg(nullptr, nullptr, Factory());
    dlg.OnInitDialog();
    dlg.OnImportOK();
    // The engine says nothing when the folder choice is refused, so this single box comes from the
    // import dialog.
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{OutlookString(IDS_OL_IMPORT_FAILED)});
    EXPECT_EQ(dlg.GetDialog()->result(), QDialog::Rejected);
}

TEST_F(ImportDialogTest, CancelKeepsTheStoredSpanAndFlags)
{
    {
        CImportOutlookDlg dlg(nullptr, nullptr, Factory());
        dlg.OnInitDialog();
    }
    CProfile(CDlgOutlookImpExpBase::kProfileName).WriteProfileInt(CImportOutlookDlg::kSection, "DateSpan", 7);
    {
        CImportOutlookDlg dlg(nullptr, nullptr, Factory());
        dlg.OnInitDialog();
        // Looked up by type alone, so this takes the first combo box Qt finds in the dialog;
        // another one added ahead of the span box would be picked instead.
        dlg.GetDialog()->findChild<QComboBox*>()->setCurrentIndex(3);
        dlg.MeetingBox()->setChecked(false);
        dlg.GetDialog()->reject();
    }
    const CProfile profile(CDlgOutlookImpExpBase::kProfileName);
    // The span stays at the 7 written above and not at the 3 chosen before reject(), while Meeting
    // reads 0 after its box was cleared. The default of -1 makes a value that was never stored
    // stand out from both.
    EXPECT_EQ(profile.GetProfileInt(CImportOutlookDlg::kSection, "DateSpan", -1), 7);
    EXPECT_EQ(profile.GetProfileInt(CImportOutlookDlg::kSection, "Meeting", -1), 0);
}

// Presses OK on the import dialog from 10 January 2025 over the span chosen (an index of its
// span box, read when the dialog runs).
COutlookScheduleExchange::DialogRunner PressImportOk(const int& span)
{
    return [&span](CDlgOutlookImpExpBase& dlg) {
        // The dialog is driven by direct calls without an event loop. Date and span are set after
        // OnInitDialog(), so nothing it puts into the boxes can replace them.
        dlg.OnInitDialog();
        dlg.GetDialog()->findChild<QDateEdit*>()->setDate(QDate(2025, 1, 10));
        dlg.GetDialog()->findChild<QComboBox*>()->setCurrentIndex(span);
        // The cast is unchecked, so this runner may be given only to an exchange that opens the
        // import dialog; the export tests bring runners of their own that call OnOK().
        static_cast<CImportOutlookDlg&>(dlg).OnImportOK();
        return dlg.GetDialog()->result() == QDialog::Accepted ? 1 : 2;
    };
}

TEST_F(ImportDialogTest, FiveImportedWithTwoDuplicatesAddsThree)
{
    // One item a day from 10 to 14 January, so the number found depends directly on the span
    // chosen.
    for (int i = 0; i < 5; ++i)
        OutlookTestStore::WriteFile(m_folder + "/i" + std::to_string(i) + ".ics",
                                    OlSingle("Item" + std::to_string(i), "2025011" + std::to_string(i) + "T090000",
                                             "2025011" + std::to_string(i) + "T100000"));
    int span = 0;  // "1 Day" first: 10 and 11 January
    COutlookScheduleExchange exchange([] { return nullptr; }, [] { return std::nullopt; }, nullptr);
    exchange.SetUiFactory(Factory());
    exchange.SetDialogRunner(PressImportOk(span));
    CVxScheduleDoc doc;
    doc.SetExchange(&exchange);
    doc.OnCmdMsg(ID_SCHED_IMPORT_OUTLOOK);
    ASSERT_EQ(doc.GetList().GetCount(), 2);
    span = 6;  // "1 Week": all five, two of them held already
    doc.OnCmdMsg(ID_SCHED_IMPORT_OUTLOOK);
    // The second run reads five, and the items of the 10th and 11th are already in the document,
    // so 2 + 3 = 5 are held. The message still says 5, because it counts what was read and not
    // what was added.
    EXPECT_EQ(doc.GetList().GetCount(), 5);
    EXPECT_EQ(m_boxes.Texts(), (std::vector<std::string>{"2 data has been imported", "5 data has been imported"}));
}

// Subjects the calendar file cannot hold come in as their plain forms, and the import's message
// names each item changed.
TEST_F(ImportDialogTest, TextsTheFileCannotHoldArePlainAndTheMessageNamesTheItems)
{
    // Three characters here have no place in CP932 text and get plain forms: the accented e
    // becomes e, the en dash a hyphen and the euro sign EUR. The emoji in the third file has no
    // plain form and becomes a question mark, which makes 3 + 1 = 4 in the message. The second
    // subject fits and must not be named.
    OutlookTestStore::WriteFile(m_folder + "/a.ics", OlSingle("Caf\xC3\xA9 \xE2\x80\x93 10 \xE2\x82\xAC", "20250110T090000", "20250110T100000"));
    OutlookTestStore::WriteFile(m_folder + "/b.ics", OlSingle("\xE4\xBC\x9A\xE8\xAD\xB0", "20250110T110000", "20250110T120000"));
    OutlookTestStore::WriteFile(m_folder + "/c.ics", OlSingle("Party \xF0\x9F\x98\x80", "20250110T130000", "20250110T140000"));
    COutlookScheduleExchange exchange([] { return nullptr; }, [] { return std::nullopt; }, nullptr);
    exchange.SetUiFactory(Factory());
    const int oneDay = 0;
    exchange.SetDialogRunner(PressImportOk(oneDay));
    CVxScheduleDoc doc;
    doc.SetExchange(&exchange);
    doc.OnCmdMsg(ID_SCHED_IMPORT_OUTLOOK);
    ASSERT_EQ(doc.GetList().GetCount(), 3);
    std::vector<std::string> titles;
    for (int i = 0; i < 3; ++i)
        titles.emplace_back(doc.GetList().GetAt(i)->m_strTitle.view());
    // 会議 is 89EF 8B63 in CP932.
    EXPECT_EQ(titles, (std::vector<std::string>{"Cafe - 10 EUR", "\x89\xEF\x8B\x63", "Party ?"}));
    ASSERT_EQ(m_boxes.asked().size(), 1u);
    EXPECT_TRUE(m_boxes.asked()[0].utf8);
    EXPECT_EQ(m_boxes.asked()[0].text,
              "3 data has been imported\n\n4 characters that cannot be stored were replaced:\n"
              "Cafe - 10 EUR: 3\nParty ?: 1");
}

// What an item cannot hold is read as far as it can be and named in the import message: an
// inline attachment that makes the file larger than 1 MiB is dropped, a description over 32 KiB
// is cut, a reminder after the start is left off, a trip of several days becomes a day each.
// Alarms the item can hold come in as minutes before the start.
TEST_F(ImportDialogTest, WhatTheItemCannotHoldIsNamedInTheMessage)
{
    // The encoded data alone is 1.5 MiB, which takes the file past the 1 MiB limit whatever else
    // it holds.
    std::string attachment = "ATTACH;ENCODING=BASE64;VALUE=BINARY;FMTTYPE=application/pdf;X-FILENAME=plan.pdf:";
    attachment += std::string(1536 * 1024, 'Q');
    std::string folded;  // 75-byte lines as writers fold them
    // Each step takes 74 characters, and the space that marks a continuation line brings it to 75.
    // The reader has to drop that space again when it joins the lines.
    for (size_t i = 0; i < attachment.size(); i += 74)
        folded += (i ? " " : "") + attachment.substr(i, 74) + "\r\n";
    // The item that uses this runs from 12:00 to 13:00, so 90 minutes before the end is 11:30,
    // which is 30 minutes before the start.
    const std::string end5 = "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;RELATED=END:-PT90M\r\nEND:VALARM\r\n";
    const std::string at = "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;VALUE=DATE-TIME:20250110T060000Z\r\nEND:VALARM\r\n";
    // Works only with the time zone set to UTC below: the item starts at 11:00 local time, and
    // 11:30Z is then 30 minutes after it. In another zone the same alarm could fall before the
    // start.
    const std::string late = "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;VALUE=DATE-TIME:20250110T113000Z\r\nEND:VALARM\r\n";
    // In "d" the 8 characters of "DTSTART:" are exchanged for the date-only form, and the text is
    // built a second time just to find their place. Its end, the 13th, is exclusive, so the trip
    // covers the 10th, 11th and 12th.
    const struct {
        const char* file;
        std::string ics;
    } files[] = {
        {"a", OlSingle("Plan", "20250110T090000", "20250110T100000", folded)},
        {"b", OlSingle("Notes", "20250110T100000", "20250110T110000",
                       "DESCRIPTION:" + std::string(40 * 1024, 'n') + "\r\n")},
        {"c", OlSingle("Late", "20250110T110000", "20250110T120000", late)},
        {"d", OlSingle("Trip", "20250110", "20250113").replace(
                  OlSingle("Trip", "20250110", "20250113").find("DTSTART:"), 8, "DTSTART;VALUE=DATE:")},
        {"e", OlSingle("From the end", "20250110T120000", "20250110T130000", end5)},
        {"f", OlSingle("At a time", "20250110T080000Z", "20250110T083000Z", at)},
    };
    for (const auto& f : files)
        OutlookTestStore::WriteFile(m_folder + "/" + f.file + ".ics", f.ics);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    COutlookScheduleExchange exchange([] { return nullptr; }, [] { return std::nullopt; }, nullptr);
    exchange.SetUiFactory(Factory());
    exchange.SetDialogRunner(PressImportOk(2));  // three days from the 10th
    CVxScheduleDoc doc;
    doc.SetExchange(&exchange);
    doc.OnCmdMsg(ID_SCHED_IMPORT_OUTLOOK);
    ::unsetenv("TZ");
    ::tzset();
    // Keyed by title so that the order of different items in the document does not matter. A title
    // that did not arrive gives an empty list on lookup and shows up as a plain mismatch.
    std::map<std::string, std::vector<std::string>> byTitle;  // title -> begin date, alarm minutes
    for (int i = 0; i < doc.GetList().GetCount(); ++i) {
        const CScheduleItem& item = *doc.GetList().GetAt(i);
        // Lead time from alarm to start in minutes, with -1 for no alarm, so an alarm exactly at
        // the start would still be seen as 0.
        const int lead = item.m_bAlarm ? int(std::chrono::duration_cast<std::chrono::minutes>(item.GetBegin() -
                                                                                              item.GetAlarm()).count())
                                       : -1;
        byTitle[std::string(item.m_strTitle.view())].push_back(std::to_string(item.m_nBeginDate) + " " +
                                                                std::to_string(lead));
    }
    EXPECT_EQ(byTitle["Plan"], std::vector<std::string>{"20250110 -1"});
    EXPECT_EQ(byTitle["Notes"], std::vector<std::string>{"20250110 -1"});
    EXPECT_EQ(byTitle["Late"], std::vector<std::string>{"20250110 -1"});
    EXPECT_EQ(byTitle["Trip"], (std::vector<std::string>{"20250110 -1", "20250111 -1", "20250112 -1"}));
    EXPECT_EQ(byTitle["From the end"], std::vector<std::string>{"20250110 30"});
    EXPECT_EQ(byTitle["At a time"], std::vector<std::string>{"20250110 120"});
    ASSERT_EQ(m_boxes.asked().size(), 1u);
    // The two numbers count different things: 8 is the items made, five single ones plus three
    // trip days, and 4 is the source items that lost something, with the trip counted once.
    EXPECT_EQ(m_boxes.asked()[0].text, "8 data has been imported\n\n4 items could not be brought in whole:\n"
                                       "Plan: its attachment\nNotes: a text cut to 32 KiB\n"
                                       "Late: its reminder after the start\nTrip: 3 days, brought in as one item a day");
}

TEST_F(ImportDialogTest, ExportTakesTheItemsThatBeginInTheRange)
{
    COutlookScheduleExchange exchange([] { return nullptr; }, [] { return std::nullopt; }, nullptr);
    exchange.SetUiFactory(Factory());
    int32_t startDate = 20250110;
    exchange.SetDialogRunner([&startDate](CDlgOutlookImpExpBase& dlg) {
        dlg.OnInitDialog();
        // Splits the number into its parts: 20250110 / 10000 is 2025, 202501 % 100 is 1 and
        // 20250110 % 100 is 10. The date is read through the reference on each run, so the second
        // export below uses the new one.
        dlg.GetDialog()->findChild<QDateEdit*>()->setDate(QDate(startDate / 10000, startDate / 100 % 100, startDate % 100));
        dlg.GetDialog()->findChild<QComboBox*>()->setCurrentIndex(0);  // "1 Day": the 10th and 11th
        dlg.OnOK();
        return dlg.GetDialog()->result() == QDialog::Accepted ? 1 : 2;
    });
    CScheduleList list;
    // The outer rows miss the range by as little as possible: one begins at 23:59 on the day
    // before, the other at midnight after the last day. "Last" begins in the final second of the
    // 11th and must still go out.
    const struct {
        const char* titleUtf8;
        int32_t date, time;
        int alarmLead;  // minutes; 0 none
    } rows[] = {{"前日", 20250109, 235900, 0}, {"会議", 20250110, 100000, 15}, {"Last", 20250111, 235959, 0},
                {"After", 20250112, 0, 0}};
    for (const auto& r : rows) {
        auto item = std::make_unique<CScheduleItem>();
        item->m_strTitle = cp932::FromUtf8(r.titleUtf8);
        item->m_nBeginDate = item->m_nEndDate = r.date;
        item->m_nBeginTime = item->m_nEndTime = r.time;
        if (r.alarmLead) {
            item->m_bAlarm = 1;
            // Has to come after the begin date and time are filled in, because the alarm is worked
            // out from GetBegin().
            item->SetAlarm(item->GetBegin() - std::chrono::minutes(r.alarmLead));
        }
        ASSERT_TRUE(list.Add(item.release()));
    }
    exchange.ExportOutlook(list);
    std::vector<std::string> written;
    for (const auto& e : std::filesystem::directory_iterator(m_folder)) {
        if (e.path().extension() != ".ics")
            continue;
        const auto item = OL9_AppointmentItem::FromBytes(OutlookTestStore::ReadFile(e.path().string()));
        ASSERT_NE(item, nullptr);
        written.push_back(cp932::ToUtf8(item->GetSubject()) + "/" + std::to_string(item->GetReminderSet()) + "/" +
                          std::to_string(item->GetReminderMinutesBeforeStart()));
    }
    // A directory iterator promises no order, so the results are sorted before they are compared.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"Last/0/0", "会議/1/15"}));
    EXPECT_EQ(m_boxes.Texts().back(), FormatOutlookString(IDS_OL_EXPORTED, {"2"}));

    // No row begins on 1 or 2 February, so the export must end with the message for an empty
    // range.
    startDate = 20250201;
    exchange.ExportOutlook(list);
    EXPECT_EQ(m_boxes.Texts().back(), OutlookString(IDS_OL_NO_DATA_IN_RANGE));
}

// Without the store folder the export says that no store was found and where it is looked for,
// before asking for any dates.
TEST_F(ImportDialogTest, ExportWithoutAStoreSaysWhereItIsLookedFor)
{
    // The folder is never created, and its name is not ASCII, so the message also shows that the
    // path comes through as UTF-8.
    const std::string dataHome = m_config.path().toStdString() + "/\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF";  // データ
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    COutlookScheduleExchange exchange([] { return nullptr; }, [] { return std::nullopt; }, nullptr);
    exchange.SetUiFactory(Factory());
    int dialogs = 0;
    // Counts the calls and answers 1, as an accepted dialog would; the comma expression drops the
    // count from the return value.
    exchange.SetDialogRunner([&dialogs](CDlgOutlookImpExpBase&) { return ++dialogs, 1; });
    CScheduleList list;
    auto item = std::make_unique<CScheduleItem>();
    item->m_nBeginDate = item->m_nEndDate = 20250110;
    // An item is put in the list so that an empty list cannot be the reason why the export stops.
    ASSERT_TRUE(list.Add(item.release()));
    exchange.ExportOutlook(list);
    EXPECT_EQ(dialogs, 0);
    ASSERT_EQ(m_boxes.asked().size(), 1u);
    EXPECT_TRUE(m_boxes.asked()[0].utf8);
    EXPECT_EQ(m_boxes.asked()[0].text, "Export failed or has been canceled.\n\n" + dataHome +
                                           "/Velantrix/OutlookStore: no Outlook store was found; it is looked for in "
                                           "this folder");
    // The mask keeps only the icon bits of the message box type, so the choice of buttons does not
    // affect the check.
    EXPECT_EQ(m_boxes.asked()[0].type & 0xF0, unsigned(MB_ICONEXCLAMATION));
}

// The store keeps an all-day item's end as the next midnight; the program's item ends at
// 23:59:59. Exporting the same items again adds nothing.
TEST_F(ImportDialogTest, ExportingAllDayItemsAgainAddsNothing)
{
    COutlookScheduleExchange exchange([] { return nullptr; }, [] { return std::nullopt; }, nullptr);
    exchange.SetUiFactory(Factory());
    exchange.SetDialogRunner([](CDlgOutlookImpExpBase& dlg) {
        dlg.OnInitDialog();
        dlg.GetDialog()->findChild<QDateEdit*>()->setDate(QDate(2024, 12, 31));
        dlg.GetDialog()->findChild<QComboBox*>()->setCurrentIndex(11);  // "2 Months"
        dlg.OnOK();
        return dlg.GetDialog()->result() == QDialog::Accepted ? 1 : 2;
    });
    CScheduleList list;
    // The all-day rows put the following midnight in different places: in the next year for the 31
    // December item, in the next month for "Month end" and after the second day for "Two days". If
    // either side failed to turn midnight into 23:59:59, or back, that row would look new and be
    // written again. The timed row has no such conversion.
    const struct {
        const char* titleUtf8;
        int32_t beginDate, endDate;
        int allDay;
    } rows[] = {{"大晦日", 20241231, 20241231, 1},
                {"New Year", 20250101, 20250101, 1},
                {"Month end", 20250131, 20250131, 1},
                {"Two days", 20250110, 20250111, 1},
                {"Timed", 20250115, 20250115, 0}};
    for (const auto& r : rows) {
        auto item = std::make_unique<CScheduleItem>();
        item->m_strTitle = cp932::FromUtf8(r.titleUtf8);
        item->m_nBeginDate = r.beginDate;
        item->m_nEndDate = r.endDate;
        item->m_bAllDay = r.allDay;
        item->m_nBeginTime = r.allDay ? 0 : 90000;
        item->m_nEndTime = r.allDay ? 235959 : 100000;
        ASSERT_TRUE(list.Add(item.release()));
    }
    const auto fileCount = [this] {
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(m_folder))
            n += e.path().extension() == ".ics";
        return n;
    };
    exchange.ExportOutlook(list);
    // Stops the test if the first export did not write one file per row, since the later counts
    // mean nothing without that base.
    ASSERT_EQ(fileCount(), std::size(rows)) << m_boxes.Texts().back();
    exchange.ExportOutlook(list);
    EXPECT_EQ(fileCount(), std::size(rows));
    exchange.ExportOutlook(list);
    EXPECT_EQ(fileCount(), std::size(rows));
}

TEST_F(ImportDialogTest, AllDayOccurrenceEndsNextDayAndItsItemOnItsOwnDay)
{
    OutlookTestStore::WriteFile(m_folder + "/a.ics", OutlookTestStore::Fixture("all_day.ics"));
    CImportOutlookDlg dlg(nullptr, nullptr, Factory());
    dlg.OnInitDialog();
    dlg.GetDialog()->findChild<QDateEdit*>()->setDate(QDate(2025, 3, 10));
    dlg.GetDialog()->findChild<QComboBox*>()->setCurrentIndex(0);
    dlg.OnImportOK();
    // The dialog keeps the converted items itself, so the result can be looked at without a
    // document.
    ASSERT_EQ(dlg.Items().GetCount(), 1);
    const CScheduleItem& item = *dlg.Items().GetAt(0);
    EXPECT_EQ(item.m_bAllDay, 1);
    EXPECT_EQ(item.m_nBeginDate, 20250310);
    // The item ends at 23:59:59 on its own day and not at 00:00 on the 11th; otherwise a one-day
    // event would reach into the next date.
    EXPECT_EQ(item.m_nEndDate, 20250310);
    EXPECT_EQ(item.m_nEndTime, 235959);
}

} // namespace
