// Calendars as other programs export them, put in the store folder, imported for users in three
// zones and compared with python icalendar + dateutil's expansion of the same files in the same
// zone; then exported and read back with python icalendar.
#include "calendaroutlook/OutlookExchange.h"

#include "OutlookTestStore.h"

#include "core/CodePage.h"
#include "ui/Cp932Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

namespace {

constexpr int32_t kFrom = 20251201;
constexpr int32_t kTo = 20280331;

// Runs a command without a shell's help beyond the quoting given; its output, and whether it
// exited with 0.
bool OlRun(const std::string& cmd, std::string& out)
{
    out.clear();
    FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
    if (!p)
        return false;
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    return ::pclose(p) == 0;
}

std::string OlScript(const char* name) { return "/usr/bin/python3 " + std::string(vxtest::DataDir()) + "/data/writers/" + name; }

std::vector<std::string> OlLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty())
            lines.push_back(l);
    return lines;
}

// A record as the reference prints an occurrence.
std::string OlLine(const COutlookAppointment& a)
{
    return OlStamp(a.m_start) + "|" + OlStamp(a.m_end) + "|" + (a.m_nAllDay ? "1" : "0") + "|" +
           (a.m_nReminderSet ? std::to_string(a.m_nReminderMinutesBeforeStart) : std::string("-")) + "|" +
           cp932::ToUtf8(a.m_strSubject);
}

// The lines one side has and the other lacks, for the failure message.
std::string OlDiff(const std::vector<std::string>& ours, const std::vector<std::string>& ref)
{
    std::vector<std::string> a, b;
    std::set_difference(ours.begin(), ours.end(), ref.begin(), ref.end(), std::back_inserter(a));
    std::set_difference(ref.begin(), ref.end(), ours.begin(), ours.end(), std::back_inserter(b));
    std::string text = "imported, not in the reference:\n";
    for (size_t i = 0; i < a.size() && i < 20; ++i)
        text += "  " + a[i] + "\n";
    text += "in the reference, not imported:\n";
    for (size_t i = 0; i < b.size() && i < 20; ++i)
        text += "  " + b[i] + "\n";
    return text;
}

struct WriterRow {
    const char* writer;
    int size;
    const char* zone;
};

void PrintTo(const WriterRow& r, std::ostream* os) { *os << r.writer << " " << r.size << " " << r.zone; }

class OutlookWritersTest : public testing::TestWithParam<WriterRow> {
protected:
    void SetUp() override
    {
        ::setenv("TZ", GetParam().zone, 1);
        ::tzset();
        m_folder = m_store.MakeFolder("Personal/Calendar");
        std::string out;
        ASSERT_TRUE(OlRun(OlScript("writers.py") + " " + GetParam().writer + " " + std::to_string(GetParam().size) +
                              " '" + m_folder + "'",
                          out))
            << out;
    }
    void TearDown() override
    {
        ::unsetenv("TZ");
        ::tzset();
    }
    std::vector<std::string> Reference(const std::string& folder) const
    {
        std::string out;
        EXPECT_TRUE(OlRun(OlScript("expand_ics.py") + " '" + folder + "' " + std::to_string(kFrom) + " " +
                              std::to_string(kTo),
                          out))
            << out;
        // Subjects as the code page holds them (letters without their accents).
        std::vector<std::string> lines = OlLines(out);
        for (std::string& l : lines) {
            const size_t bar = l.rfind('|');
            l = l.substr(0, bar + 1) + cp932::ToUtf8(vxtext::FoldUtf8ToCp932(l.substr(bar + 1)));
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    OutlookTestStore m_store;
    std::string m_folder;
    FakeOutlookUi m_ui;
    CMessageBoxScript m_boxes;
};

TEST_P(OutlookWritersTest, ImportGivesWhatTheFilesHoldInTheUsersZone)
{
    m_ui.folders = {m_folder};
    COutlookSchedules engine(OlDateOfValue(kFrom), OlDateOfValue(kTo), true, true, &m_ui);
    ASSERT_TRUE(engine.Import());
    std::vector<std::string> ours;
    for (int i = 0; i < engine.GetCount(); ++i)
        ours.push_back(OlLine(engine.GetAt(i)));
    std::sort(ours.begin(), ours.end());
    const std::vector<std::string> ref = Reference(m_folder);
    ASSERT_GT(ref.size(), size_t(GetParam().size > 3 ? 1000 : 30));
    EXPECT_EQ(ours, ref) << OlDiff(ours, ref);

    // The notice names what an item could not hold and the components skipped: the stand-up's
    // reminder five minutes before its end is 25 minutes after its start.
    const std::string notice = engine.GetLossNotice();
    EXPECT_NE(notice.find("2 tasks or journal entries were skipped."), std::string::npos) << notice;
    EXPECT_NE(notice.find("Standup NY: its reminder after the start"), std::string::npos) << notice;
    if (GetParam().size > 3) {
        EXPECT_NE(notice.find("Trip to Lyon: 4 days, brought in as one item a day"), std::string::npos) << notice;
    }
}

// Imported, made schedule items, exported into an empty folder and read back by python
// icalendar: every item, at its time in the user's zone, with a DTSTAMP.
TEST_P(OutlookWritersTest, RoundTripReadsBackWithPythonIcalendar)
{
    m_ui.folders = {m_folder};
    COutlookSchedules engine(OlDateOfValue(kFrom), OlDateOfValue(kTo), true, true, &m_ui);
    ASSERT_TRUE(engine.Import());
    const std::string target = m_store.MakeFolder("Personal/Exported");
    FakeOutlookUi exportUi;
    exportUi.folders = {target};
    COutlookSchedules exporter(OlDateOfValue(kFrom), OlDateOfValue(kTo), true, true, &exportUi);
    std::vector<std::string> expected;
    for (int i = 0; i < engine.GetCount(); ++i) {
        const auto item = ConvertOutlookAppointment(engine.GetAt(i), 0);
        item->Normalize();
        const COutlookAppointment back = ConvertScheduleItem(*item);
        exporter.AddRecord(back);
        OlDateTime end = back.m_end;
        if (back.m_nAllDay)
            end = {back.m_start.DateOnly().value + std::chrono::days(1), true};
        expected.push_back(OlStamp(back.m_start) + "|" + OlStamp(end) + "|" + cp932::ToUtf8(back.m_strSubject));
    }
    ASSERT_TRUE(exporter.Export());
    std::string out;
    ASSERT_TRUE(OlRun(OlScript("read_back.py") + " '" + target + "'", out)) << out;
    std::vector<std::string> back = OlLines(out);
    std::sort(expected.begin(), expected.end());
    // Equal items (a series' occurrences at one time) are written once.
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(back, expected) << OlDiff(back, expected);
}

std::vector<WriterRow> OlRows()
{
    std::vector<WriterRow> rows;
    for (const char* writer : {"google", "thunderbird", "apple", "outlook"})
        for (int size : {3, 1000})
            for (const char* zone : {"Europe/Paris", "Asia/Tokyo", "America/New_York"})
                rows.push_back({writer, size, zone});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Writers, OutlookWritersTest, testing::ValuesIn(OlRows()),
                         [](const testing::TestParamInfo<WriterRow>& info) {
                             std::string zone = info.param.zone;
                             zone = zone.substr(zone.find('/') + 1);
                             return std::string(info.param.writer) + "_" + std::to_string(info.param.size) + "_" + zone;
                         });

} // namespace
