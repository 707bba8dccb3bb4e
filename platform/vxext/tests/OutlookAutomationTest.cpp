// The Outlook store stand-in: pattern fields from RRULE texts, fields, bounds and the folder tree.
#include "vxext/OutlookAutomation.h"

#include "core/CodePage.h"
#include "core/FileUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Wraps one event in a calendar. The start also serves as the end, so the event has no length. The
// body goes in directly before END:VEVENT, so it must be empty or end with its own CRLF. The start
// follows "DTSTART:" and can therefore carry a trailing Z but no parameters.
std::string OlEvent(const std::string& start, const std::string& body)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//hand//EN\r\nBEGIN:VEVENT\r\nUID:t\r\nDTSTART:" + start +
           "\r\nDTEND:" + start + "\r\n" + body + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

struct PatternRow {
    const char* rrule;
    const char* start;  // DTSTART
    // Expected fields. In the mask Sunday is bit 0, so BYDAY=2SU gives 1 and Monday with Thursday
    // gives 2 + 16 = 18. The instance is the week within the month, with 5 for the last one
    // (-1FR).
    int type, interval, dayOfMonth, mask, instance, occurrences;
    // When true, the occurrences column isn't compared.
    bool noEnd;
};

// Runs recurrence rules through the parser and compares the pattern fields. Parts missing from the
// rule come from DTSTART: plain WEEKLY takes its weekday, plain MONTHLY its day 5. Rules the
// fields can't express are expected as type 4, such as two month days or two different weekday
// positions. BYDAY=5FR belongs there too, although -1FR maps to instance 5: a month with four
// Fridays has a last one but no fifth.
TEST(OutlookPatternTest, RuleMapsToPatternFields)
{
    // 2025-03-05 is a Wednesday (mask bit 3).
    const PatternRow rows[] = {
        {"FREQ=DAILY;INTERVAL=3", "20250305T100000", 0, 3, 0, 0, 0, 0, true},
        {"FREQ=WEEKLY", "20250305T100000", 1, 1, 0, 1 << 3, 0, 0, true},
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH;COUNT=6", "20250303T100000", 1, 2, 0, (1 << 1) | (1 << 4), 0, 6, false},
        {"FREQ=MONTHLY", "20250305T100000", 2, 1, 5, 0, 0, 0, true},
        {"FREQ=MONTHLY;BYMONTHDAY=31", "20250131T100000", 2, 1, 31, 0, 0, 0, true},
        {"FREQ=MONTHLY;BYDAY=-1FR", "20250131T100000", 3, 1, 0, 1 << 5, 5, 0, true},
        {"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=2", "20250102T100000", 3, 1, 0, 0x3E, 2, 0, true},
        {"FREQ=YEARLY", "20240229T100000", 5, 1, 29, 0, 0, 0, true},
        {"FREQ=YEARLY;BYMONTH=3;BYDAY=2SU", "20250309T100000", 6, 1, 0, 1, 2, 0, true},
        {"FREQ=HOURLY", "20250305T100000", 4, 1, 0, 0, 0, 0, true},
        {"FREQ=MONTHLY;BYDAY=1MO,2TU", "20250305T100000", 4, 1, 0, 0, 0, 0, true},
        {"FREQ=MONTHLY;BYDAY=5FR", "20250305T100000", 4, 1, 0, 0, 0, 0, true},
        {"FREQ=MONTHLY;BYMONTHDAY=1,15", "20250305T100000", 4, 1, 0, 0, 0, 0, true},
        {"FREQ=DAILY;BYHOUR=9,17", "20250305T100000", 4, 1, 0, 0, 0, 0, true},
    };
    for (const PatternRow& r : rows) {
        SCOPED_TRACE(r.rrule);
        const auto item = OL9_AppointmentItem::FromBytes(OlEvent(r.start, std::string("RRULE:") + r.rrule + "\r\n"));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->GetIsRecurring());
        const auto p = item->GetRecurrencePattern();
        EXPECT_EQ(p->GetRecurrenceType(), r.type);
        // For these rules the type is the whole result; the other columns of the row are fillers.
        if (r.type == 4)
            continue;
        EXPECT_EQ(p->GetInterval(), r.interval);
        EXPECT_EQ(p->GetDayOfMonth(), r.dayOfMonth);
        EXPECT_EQ(p->GetDayOfWeekMask(), r.mask);
        EXPECT_EQ(p->GetInstance(), r.instance);
        EXPECT_EQ(p->GetNoEndDate(), r.noEnd);
        // A count has a meaning only for a series that ends.
        if (!r.noEnd) {
            EXPECT_EQ(p->GetOccurrences(), r.occurrences);
        }
    }
    const auto until = OL9_AppointmentItem::FromBytes(OlEvent("20250305T100000", "RRULE:FREQ=DAILY;UNTIL=20250310T100000\r\n"));
    ASSERT_NE(until, nullptr);
    EXPECT_FALSE(until->GetRecurrencePattern()->GetNoEndDate());
    // UNTIL carries 10:00, but the pattern's end is a date, so the time of day is dropped.
    EXPECT_EQ(until->GetRecurrencePattern()->GetPatternEndDate(), OlDateTime::Make(2025, 3, 10));
}

// Reads an event with a zone of its own while the process runs in Tokyo time, then writes it and
// reads it again. TZ is state of the whole process: tzset has to follow each change for the C
// library to take it up, and the second read has to happen before TZ is removed, or the local
// times would differ.
TEST(OutlookItemTest, FieldsAndLocalTimes)
{
    ::setenv("TZ", "Asia/Tokyo", 1);
    ::tzset();
    // The zone rules travel with the event. In January the STANDARD part applies, so Berlin is one
    // hour ahead of UTC. DTEND is given in UTC, which puts both ways of writing a time into one
    // item.
    const std::string ics =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//hand//EN\r\n"
        "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
        "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
        "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
        "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
        "BEGIN:VEVENT\r\nUID:f\r\nDTSTART;TZID=Europe/Berlin:20250110T090000\r\nDTEND:20250110T090000Z\r\n"
        "SUMMARY:会議\r\nDESCRIPTION:Notes\r\nLOCATION:Room 1\r\nCATEGORIES:Work\r\n"
        "ORGANIZER:mailto:boss@example.com\r\n"
        "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT30M\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const auto item = OL9_AppointmentItem::FromBytes(ics);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetClass(), kOlClassAppointment);
    // Texts are held in CP932, so the UTF-8 literal has to be converted before comparing.
    EXPECT_EQ(item->GetSubject(), cp932::FromUtf8("会議"));
    EXPECT_EQ(item->GetBody(), "Notes");
    EXPECT_EQ(item->GetLocation(), "Room 1");
    EXPECT_EQ(item->GetCategories(), "Work");
    // 09:00 at +0100 is 08:00 UTC, and Tokyo is nine hours ahead: 17:00.
    EXPECT_EQ(item->GetStart(), OlDateTime::Make(2025, 1, 10, 17, 0));  // 09:00 in Berlin
    EXPECT_EQ(item->GetEnd(), OlDateTime::Make(2025, 1, 10, 18, 0));    // 09:00 UTC
    EXPECT_EQ(item->GetReminderSet(), 1);
    // The trigger is a negative offset from the start (-PT30M), while the field counts minutes
    // before it, so the sign is turned.
    EXPECT_EQ(item->GetReminderMinutesBeforeStart(), 30);
    // Comes from the ORGANIZER line, which marks the event as a meeting.
    EXPECT_EQ(item->GetMeetingStatus(), 1);
    EXPECT_FALSE(item->GetIsRecurring());

    // Written back: times in UTC, a DTSTAMP, the same fields.
    const std::string written = item->ToBytes();
    EXPECT_NE(written.find("DTSTART:20250110T080000Z\r\n"), std::string::npos) << written;
    // The leading CRLF ties the match to the start of a line, so the letters inside another value
    // wouldn't count.
    EXPECT_NE(written.find("\r\nDTSTAMP:"), std::string::npos) << written;
    const auto again = OL9_AppointmentItem::FromBytes(written);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetSubject(), item->GetSubject());
    EXPECT_EQ(again->GetStart(), item->GetStart());
    EXPECT_EQ(again->GetReminderMinutesBeforeStart(), 30);
    EXPECT_EQ(again->GetMeetingStatus(), 1);
    ::unsetenv("TZ");
    ::tzset();

    // OlEvent can't add parameters to DTSTART, so the eight characters "DTSTART:" are replaced in
    // the finished text. The same text is built a second time just to find their position. A start
    // given as a date and not as a time is what makes the event last all day.
    const auto allDay = OL9_AppointmentItem::FromBytes(OlEvent("20250110", "").replace(
        OlEvent("20250110", "").find("DTSTART:"), 8, "DTSTART;VALUE=DATE:"));
    ASSERT_NE(allDay, nullptr);
    EXPECT_EQ(allDay->GetAllDayEvent(), 1);
}

// Texts CP932 cannot hold are read as their plain form and counted; Japanese as it is.
TEST(OutlookItemTest, TextsKeepThePlainFormAndAreCounted)
{
    const struct {
        const char* summary;  // UTF-8
        std::string subject;  // CP932
        // Counts source characters, not the letters put in their place: the euro sign becomes
        // "EUR" and counts once, so é, ë, € and ï make 4. The emoji takes four bytes in UTF-8 and
        // becomes one "?".
        int folded;
    } cases[] = {
        {"会議", "\x89\xEF\x8B\x63", 0},
        {"Café Zoë €5 naïve", "Cafe Zoe EUR5 naive", 4},
        {"Für Elise – 😀", "Fur Elise - ?", 3},
    };
    for (const auto& c : cases) {
        const auto item = OL9_AppointmentItem::FromBytes(OlEvent("20250110T090000", std::string("SUMMARY:") + c.summary +
                                                                                         "\r\nLOCATION:Zoë\r\n"));
        ASSERT_NE(item, nullptr) << c.summary;
        EXPECT_EQ(item->GetSubject(), c.subject) << c.summary;
        EXPECT_EQ(item->GetLocation(), "Zoe") << c.summary;
        // The extra one is the ë of the location: the item keeps one count over its texts.
        EXPECT_EQ(item->GetFoldedChars(), c.folded + 1) << c.summary;
    }
}

// Goes through the limits on outside input one after another. Text and exception dates beyond
// their limit are cut and the item is kept, while a file or calendar text beyond its limit gives
// no item and a reason.
TEST(OutlookItemTest, OutsideBytesAreBounded)
{
    const std::string longText(kOlMaxTextBytes + 100, 'a');
    const auto item = OL9_AppointmentItem::FromBytes(OlEvent("20250110T090000", "SUMMARY:" + longText + "\r\n"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetSubject().size(), kOlMaxTextBytes);
    // One byte over the file limit. The blanks would not parse either, so the reason text further
    // down is what tells the two cases apart.
    EXPECT_EQ(OL9_AppointmentItem::FromBytes(std::string(kOlMaxItemFileBytes + 1, ' ')), nullptr);
    // Both sides of the bounds: a file at the size limit whose attachment brings the rest under
    // the parse limit comes in; one whose text without attachments is over it is named.
    std::string why;
    const std::string event = OlEvent("20250110T090000", "SUMMARY:big\r\n");
    std::string attached = event;
    // The property name with its parameters takes 36 characters and the CRLF 2, so setting 40
    // aside leaves the file 2 bytes under the limit.
    attached.insert(attached.find("END:VEVENT"), "ATTACH;VALUE=BINARY;ENCODING=BASE64:" +
                                                     std::string(kOlMaxItemFileBytes - event.size() - 40, 'Q') + "\r\n");
    ASSERT_LE(attached.size(), kOlMaxItemFileBytes);
    const auto withAttachment = OL9_AppointmentItem::AllFromBytes(attached, nullptr, &why);
    ASSERT_EQ(withAttachment.size(), 1u);
    // The event is kept without its attachment, and the loss is recorded on the item so that a
    // caller can tell the user.
    EXPECT_EQ(withAttachment[0]->GetLosses(), std::vector<std::string>{"its attachment"});
    std::string padded = event;
    // The filler alone is as long as the parse limit, so with the event around it the text is
    // over. No attachment can be taken out to bring it down, and the file limit isn't reached,
    // which leaves the parse limit as the reason.
    padded.insert(padded.find("END:VEVENT"), std::string(kOlMaxCalendarTextBytes, 'x') + "\r\n");
    EXPECT_TRUE(OL9_AppointmentItem::AllFromBytes(padded, nullptr, &why).empty());
    EXPECT_EQ(why, "larger than 16 MiB without its attachments");
    EXPECT_TRUE(OL9_AppointmentItem::AllFromBytes(std::string(kOlMaxItemFileBytes + 1, ' '), nullptr, &why).empty());
    EXPECT_EQ(why, "larger than 64 MiB");
    std::string exdates;
    // Fifty lines more than are kept. The month runs from 01 to 12 and starts again, with a zero
    // put in front below 10: i = 8 gives 20250901 and i = 9 gives 20251001.
    for (int i = 0; i < kOlMaxExceptions + 50; ++i)
        exdates += "EXDATE:2025" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + "01T090000\r\n";
    const auto series = OL9_AppointmentItem::FromBytes(OlEvent("20250110T090000", "RRULE:FREQ=DAILY\r\n" + exdates));
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->GetRecurrencePattern()->GetExceptions()->GetCount(), kOlMaxExceptions);
    // Input that can't become an item gives null and no exception: empty text, text that is no
    // calendar, a calendar without an event, and an event without DTSTART.
    for (const char* bad : {"", "garbage", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n",
                            "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:no start\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"})
        EXPECT_EQ(OL9_AppointmentItem::FromBytes(bad), nullptr) << bad;
}

// A series gives at most kOlMaxOccurrences to one range and says when it was cut; an hourly
// series over a year comes whole.
TEST(OutlookItemTest, OccurrencesOfARangeAreBounded)
{
    const struct {
        const char* rule;
        int days;
        // One occurrence every two minutes makes 720 a day, so 138 days give 99360. One a minute
        // over 100 days would give 144000, which is beyond the bound.
        size_t count;
        bool whole;
    } rows[] = {
        {"FREQ=HOURLY", 365, 365 * 24, true},
        {"FREQ=MINUTELY;INTERVAL=2", 138, 138 * 720, true},  // just under the bound
        {"FREQ=MINUTELY", 100, size_t(kOlMaxOccurrences), false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.rule);
        const auto item = OL9_AppointmentItem::FromBytes(OlEvent("20250101T000000Z", std::string("RRULE:") + r.rule + "\r\n"));
        ASSERT_NE(item, nullptr);
        // An hourly rule has no pattern fields to work from (type 4 in the pattern rows), so the
        // item has to produce the occurrences itself.
        ASSERT_TRUE(item->ExpandsItself());
        // The process zone is set to UTC for the call because the range is in local time while the
        // series starts at midnight UTC. In another zone the two would be shifted against each
        // other and the counts would be off.
        std::vector<OlOccurrenceData> out;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        // The end of the range is not part of it: 365 days of an hourly series give 8760 and not
        // 8761, although an occurrence falls exactly on the end.
        const bool whole = item->GetOccurrences(OlDateTime::Make(2025, 1, 1),
                                                OlDateTime{OlDateTime::Make(2025, 1, 1).value + std::chrono::days(r.days), true}, out);
        ::unsetenv("TZ");
        ::tzset();
        EXPECT_EQ(out.size(), r.count);
        // False doesn't mean empty: the list is filled up to the bound, and the return value says
        // that more would follow.
        EXPECT_EQ(whole, r.whole);
    }
}

// Follows a store from before its folder exists, through adding a calendar and saving an item, to
// a tree deeper than the bound.
TEST(OutlookStoreTest, FolderTreeMarkerAndDepth)
{
    CVxTempFolder home("~VxOlTree");
    const std::string root = home.GetPath() + "/OutlookStore";
    OL8_DApplication app;
    uint32_t scode = 0;
    // The temporary folder exists but OutlookStore in it doesn't, which is reported like a program
    // that isn't installed.
    EXPECT_FALSE(app.CreateDispatch("Outlook.Application", root, &scode));
    EXPECT_EQ(scode, kOlErrorClassNotRegistered);
    // The store folder makes CreateDispatch succeed, and Personal inside it becomes the first
    // store of the namespace.
    std::filesystem::create_directories(root + "/Personal");
    EXPECT_FALSE(app.CreateDispatch("Other.Application", root));
    ASSERT_TRUE(app.CreateDispatch("Outlook.Application", root));
    const auto ns = app.GetNamespace("MAPI");
    ASSERT_NE(ns, nullptr);
    auto stores = ns->GetFolders();
    auto store = stores->GetFirst();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetDefaultItemType(), 0);
    auto calendar = store->GetFolders()->Add(cp932::FromUtf8("予定表"), kOlFolderCalendar);
    // The folder type given to Add decides this: 1 for the calendar, while the plain store folder
    // above gives 0.
    EXPECT_EQ(calendar->GetDefaultItemType(), 1);
    // A name that would lead out of the parent folder raises an exception and doesn't return null.
    EXPECT_THROW(store->GetFolders()->Add("../escape", kOlFolderCalendar), COutlookAutomationError);

    // Items: a new one is saved under a generated UID and read back.
    const auto items = calendar->GetItems();
    auto item = items->Add(kOlAppointmentItem);
    ASSERT_NE(item, nullptr);
    // A calendar's items take appointments; another item type gives null.
    EXPECT_EQ(items->Add(2), nullptr);
    item->SetSubject("Saved");
    item->SetStart(OlDateTime::Make(2025, 1, 10, 9));
    item->SetEnd(OlDateTime::Make(2025, 1, 10, 10));
    item->Save();
    // A fresh list is taken so that the item comes from what Save stored and not from the object
    // still held here.
    const auto reread = calendar->GetItems();
    ASSERT_EQ(reread->GetCount(), 1);
    EXPECT_EQ(reread->Item(1)->GetSubject(), "Saved");
    EXPECT_EQ(reread->Item(1)->GetReminderSet(), 0);
    // Item counts from 1, and an index past the end gives null.
    EXPECT_EQ(reread->Item(2), nullptr);

    // Folders deeper than the bound are not listed.
    std::string deep = root + "/Personal";
    // Makes a chain four folders longer than the bound, so the walk has to end through the bound
    // and not because the folders run out.
    for (int i = 0; i < kOlMaxFolderDepth + 4; ++i)
        deep += "/d";
    std::filesystem::create_directories(deep);
    int depth = 0;
    std::unique_ptr<OL8_MAPIFolder> folder = ns->GetFolders()->GetFirst();
    while (folder) {
        auto subs = folder->GetFolders();
        // The match is kept aside until the loop is over, because the list being walked was taken
        // from the current folder. The search goes by name since Personal also holds the calendar
        // added above.
        std::unique_ptr<OL8_MAPIFolder> next;
        for (auto f = subs->GetFirst(); f; f = subs->GetNext())
            if (f->GetName() == "d")
                next = std::move(f);
        folder = std::move(next);
        depth += folder ? 1 : 0;
    }
    // Personal itself is the first level, which leaves one less for the folders named d.
    EXPECT_EQ(depth, kOlMaxFolderDepth - 1);
}

} // namespace
