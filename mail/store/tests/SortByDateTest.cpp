#include "mailstore/MailBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace {

void AddMail(CMailBox& box, const std::string& label, int day)
{
    auto r = std::make_unique<CMailRecord>();
    r->m_mail.SetSubject(label);
    r->m_mail.SetDate(CMailTime(2003, 5, day, 10, 0, 0));
    box.Add(std::move(r));
}

std::string Order(const CMailBox& box)
{
    std::string s;
    for (int i = 0; i < box.GetCount(); ++i)
        s += box.GetAt(i)->m_mail.GetSubject();
    return s;
}

struct SortCase {
    std::string labels;
    std::vector<int> days;
    std::string expected;
};

class SortByDateTable : public testing::TestWithParam<SortCase> {};

// Equal dates end in the order the shell sort leaves them (worked by hand).
TEST_P(SortByDateTable, OrdersOldestFirst)
{
    CMailBox box;
    for (size_t i = 0; i < GetParam().labels.size(); ++i)
        AddMail(box, GetParam().labels.substr(i, 1), GetParam().days[i]);
    box.SortByDate();
    EXPECT_EQ(Order(box), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SortByDateTable, testing::Values(
    SortCase{"", {}, ""},
    SortCase{"A", {1}, "A"},
    SortCase{"AB", {2, 1}, "BA"},
    SortCase{"ABC", {1, 1, 1}, "CBA"},            // gap 1: equal dates reverse
    SortCase{"ABCDE", {3, 1, 2, 1, 3}, "DBCEA"},
    SortCase{"ABCDEFG", {2, 1, 2, 1, 2, 1, 1}, "BDGFCAE"}));  // gap 4, then 1

TEST(SortByDate, LargeBoxIsOrdered)
{
    CMailBox box;
    std::mt19937 rng(7);
    for (int i = 0; i < 1000; ++i) {
        auto r = std::make_unique<CMailRecord>();
        r->m_mail.SetDate(CMailTime(2000 + int(rng() % 5), 1 + int(rng() % 12), 1 + int(rng() % 28),
                                    int(rng() % 24), int(rng() % 60), 0));
        box.Add(std::move(r));
    }
    box.SortByDate();
    for (int i = 1; i < box.GetCount(); ++i)
        ASSERT_LE(box.GetAt(i - 1)->m_mail.GetDate().Compare(box.GetAt(i)->m_mail.GetDate()), 0) << i;
}

// The sort as its steps read: gaps from 4, 13, 40, ... (1 for fewer than six records), an
// insertion pass per gap moving an element back until an earlier date stops it.
std::vector<int> ReferenceOrder(const std::vector<CMailTime>& dates)
{
    std::vector<int> ids(dates.size());
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = int(i);
    const size_t n = ids.size();
    size_t gap = n / 3 < 2 ? 1 : 4;
    while (n / 3 >= 2 && gap < n / 3)
        gap = gap * 3 + 1;
    for (; gap > 0; gap /= 3) {
        for (size_t i = gap; i < n; ++i) {
            for (size_t j = i; j >= gap && dates[size_t(ids[j - gap])].Compare(dates[size_t(ids[j])]) >= 0; j -= gap)
                std::swap(ids[j], ids[j - gap]);
        }
    }
    return ids;
}

// A box of these dates in this order, record i named by i, sorted: it ends in the reference's order.
void ExpectStepsOrder(const std::vector<CMailTime>& dates)
{
    CMailBox box;
    for (size_t i = 0; i < dates.size(); ++i) {
        auto r = std::make_unique<CMailRecord>();
        r->m_mail.SetSubject(std::to_string(i));
        r->m_mail.SetDate(dates[i]);
        box.Add(std::move(r));
    }
    box.SortByDate();
    const std::vector<int> want = ReferenceOrder(dates);
    ASSERT_EQ(box.GetCount(), int(dates.size()));
    for (size_t i = 0; i < dates.size(); ++i)
        ASSERT_EQ(box.GetAt(int(i))->m_mail.GetSubject(), std::to_string(want[i])) << "place " << i;
}

// Random boxes with many equal dates end in the reference's order, also with dates whose
// fields are out of the usual ranges.
TEST(SortByDate, SameOrderAsTheStepsOnRandomBoxes)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 60; ++round) {
        const size_t n = rng() % 400;
        const bool odd = round % 3 == 2;
        std::vector<CMailTime> dates;
        for (size_t i = 0; i < n; ++i) {
            const int year = odd && rng() % 10 == 0 ? (rng() % 2 ? -5 : 70000000) : 2000 + int(rng() % 2);
            dates.emplace_back(year, 1 + int(rng() % 2), 1, int(rng() % 2), odd ? int(rng() % 300) - 10 : 0, 0);
        }
        SCOPED_TRACE(round);
        ExpectStepsOrder(dates);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

// Boxes whose dates are all different, or different but for a few equal ones: the sort takes
// a shorter way when no date repeats, and must still give the steps' order when some do.
struct DatesCase {
    const char* name;
    size_t count;
    // The date of record i of count, drawn with rng.
    std::function<CMailTime(size_t i, std::mt19937& rng)> date;
};

class SortByDateDates : public testing::TestWithParam<DatesCase> {};

TEST_P(SortByDateDates, SameOrderAsTheSteps)
{
    std::mt19937 rng(5);
    std::vector<CMailTime> dates;
    for (size_t i = 0; i < GetParam().count; ++i)
        dates.push_back(GetParam().date(i, rng));
    // The same dates in a shuffled order, so that the equal ones are far apart.
    std::shuffle(dates.begin(), dates.end(), rng);
    ExpectStepsOrder(dates);
}

// Record i's date, i seconds after the start of 2001, in fields.
CMailTime SecondsIn2001(size_t i)
{
    return CMailTime(2001, 1 + int(i / (28 * 86400)) % 12, 1 + int(i / 86400) % 28, int(i / 3600) % 24,
                     int(i / 60) % 60, int(i % 60));
}

INSTANTIATE_TEST_SUITE_P(Cases, SortByDateDates, testing::Values(
    DatesCase{"AllDifferent", 3000, [](size_t i, std::mt19937&) { return SecondsIn2001(i * 7); }},
    DatesCase{"OneTie", 3000, [](size_t i, std::mt19937&) { return SecondsIn2001(i == 2999 ? 1234 * 7 : i * 7); }},
    DatesCase{"OneTieOfThree", 3000,
              [](size_t i, std::mt19937&) { return SecondsIn2001(i >= 2998 ? 17 * 7 : i * 7); }},
    // As the benchmark's box: a few dozen equal pairs among many.
    DatesCase{"FewTiesAmongMany", 30000,
              [](size_t, std::mt19937& rng) { return SecondsIn2001(rng() % 12000000); }},
    DatesCase{"YearsFarApart", 3000,
              [](size_t, std::mt19937& rng) {
                  return CMailTime(int(rng() % 4096), 1 + int(rng() % 12), 1 + int(rng() % 28), int(rng() % 24),
                                   int(rng() % 60), int(rng() % 60));
              }},
    DatesCase{"AllEqual", 300, [](size_t, std::mt19937&) { return CMailTime(2002, 2, 3, 4, 5, 6); }},
    DatesCase{"Two", 2, [](size_t, std::mt19937&) { return CMailTime(2002, 2, 3, 4, 5, 6); }}),
    [](const testing::TestParamInfo<DatesCase>& info) { return std::string(info.param.name); });

} // namespace
