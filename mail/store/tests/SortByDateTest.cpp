#include "mailstore/MailBox.h"

#include <gtest/gtest.h>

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

} // namespace
