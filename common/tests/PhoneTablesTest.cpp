/*
 * Pins down the phone model and maker tables and the lookups over them, so that an edit to a row
 * shows up as a wrong count, order or value. Model ids above 1000 are a maker's base plus a
 * running number, and GetPhoneMakerBase takes such an id back to the base that the maker lookups
 * expect. A text lookup without a match gives 0, a name or key lookup by id gives null. The
 * parameterised suites run one test body over lists of cases; the plain tests walk whole tables or
 * a small one of their own.
 */
#include "common/PhoneTables.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

struct MakerBlock {
    int base;
    size_t rows;
};

class MakerBlocks : public ::testing::TestWithParam<MakerBlock> {};

TEST_P(MakerBlocks, RowCountPerMaker) {
    const auto& b = GetParam();
    size_t n = 0;
    // The pseudo-models have ids up to 103 and base 0, so the id test keeps them out of the count.
    for (const auto& row : GetPhoneModelTable())
        if (row.id > 1000 && GetPhoneMakerBase(row.id) == b.base)
            ++n;
    EXPECT_EQ(n, b.rows);
    EXPECT_NE(GetPhoneMakerName(b.base), nullptr);
}

// The sixteen counts add up to 619; with the six pseudo-models that makes the 625 rows
// ShapeOfTheRows expects. A new model therefore changes its maker's count here as well as the two
// table sizes below.
INSTANTIATE_TEST_SUITE_P(Table, MakerBlocks,
                         ::testing::Values(MakerBlock{10000, 18}, MakerBlock{11000, 68}, MakerBlock{12000, 24},
                                           MakerBlock{13000, 93}, MakerBlock{14000, 102}, MakerBlock{15000, 122},
                                           MakerBlock{16000, 1}, MakerBlock{17000, 126}, MakerBlock{18000, 27},
                                           MakerBlock{19000, 1}, MakerBlock{20000, 18}, MakerBlock{21000, 5},
                                           MakerBlock{22000, 3}, MakerBlock{23000, 1}, MakerBlock{24000, 7},
                                           MakerBlock{25000, 3}));

TEST(PhoneModelTable, ShapeOfTheRows) {
    auto table = GetPhoneModelTable();
    // Stops the test on a wrong size, before the loop indexes the first six rows.
    ASSERT_EQ(table.size(), 625u);
    const int pseudo[] = {1, 2, 100, 101, 102, 103};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(table[i].id, pseudo[i]);
    std::set<int> ids;
    std::set<std::string> keys;
    for (const auto& row : table) {
        // insert() reports false in second when the value is already there, so a repeated id or
        // key fails at its second row.
        EXPECT_TRUE(ids.insert(row.id).second) << row.id;
        EXPECT_TRUE(keys.insert(row.key).second) << row.key;
        EXPECT_EQ(row.extra, -1);
        // The cast matters: isalnum is undefined for negative values, which a plain char above
        // 0x7F can give.
        for (const char* p = row.key; *p; ++p)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(*p)) || *p == '_') << row.key;
        if (row.id > 1000) {
            EXPECT_GT(row.id % 1000, 0) << row.id;  // running numbers start at 1
        }
    }
}

// Walks both tables side by side. j moves on only for rows that are compared, so after 10019 is
// skipped cal[j] lies one place behind the full table, and 625 rows minus one end at 624.
TEST(PhoneModelTable, CalendarCopyLacksOnlyModel10019) {
    auto full = GetPhoneModelTable();
    auto cal = GetCalendarPhoneModelTable();
    ASSERT_EQ(cal.size(), 624u);
    EXPECT_NE(GetPhoneModelName(10019), nullptr);
    EXPECT_EQ(GetPhoneModelName(cal, 10019), nullptr);
    size_t j = 0;
    for (const auto& row : full) {
        if (row.id == 10019)
            continue;
        // A missing or extra row would shift everything after it, so the first differing id ends
        // the test.
        ASSERT_EQ(cal[j].id, row.id);
        EXPECT_STREQ(cal[j].key, row.key);
        ++j;
    }
}

TEST(PhoneMakerTable, RowsInOrder) {
    auto makers = GetPhoneMakerTable();
    ASSERT_EQ(makers.size(), 16u);
    for (size_t i = 0; i < makers.size(); ++i) {
        // The base follows from the position: index 4 is 14000 and index 15 is 25000. A maker put
        // in the middle would break this for the rows after it.
        EXPECT_EQ(makers[i].baseId, 10000 + 1000 * static_cast<int>(i));
        EXPECT_EQ(std::strlen(makers[i].code), 2u);
        EXPECT_LT(std::strlen(makers[i].name), 16u);
    }
    EXPECT_STREQ(GetPhoneMakerName(11000), "Sony Ericsson");
    EXPECT_STREQ(GetPhoneMakerCode(25000), "UT");
}

// name and key are null where no row has the id; extra is -1 both then and for the listed rows.
struct ByIdCase {
    int id;
    const char* name;
    const char* key;
    int extra;
    int makerBase;
};

class ModelById : public ::testing::TestWithParam<ByIdCase> {};

TEST_P(ModelById, NameKeyExtraAndMaker) {
    const auto& c = GetParam();
    EXPECT_STREQ(GetPhoneModelName(c.id), c.name);  // both null counts as equal
    EXPECT_STREQ(GetPhoneModelKey(c.id), c.key);
    EXPECT_EQ(GetPhoneModelExtra(c.id), c.extra);
    EXPECT_EQ(GetPhoneMakerBase(c.id), c.makerBase);
}

// The maker base comes from the number alone, not from a row: 14999 has no model but still gives
// 14000, while 1, 0 and -5 give 0.
INSTANTIATE_TEST_SUITE_P(Lookups, ModelById,
                         ::testing::Values(ByIdCase{14010, "Motorola V60 Series", "Motorola_V60", -1, 14000},
                                           ByIdCase{1, "Outlook", "BRENLOW_Generic", -1, 0},
                                           ByIdCase{102, "SIM Card Reader(PC/SC)", "SIMReaderPCSC", -1, 0},
                                           ByIdCase{103, "Not Listed", "Not_Listed", -1, 0},
                                           ByIdCase{0, nullptr, nullptr, -1, 0},           // no model chosen
                                           ByIdCase{14999, nullptr, nullptr, -1, 14000},
                                           ByIdCase{-5, nullptr, nullptr, -1, 0}));

// byName and byKey are the ids expected when the same text is looked up as a name and as a key; 0
// means no match.
struct ByTextCase {
    const char* text;
    int byName;
    int byKey;
};

class ModelByText : public ::testing::TestWithParam<ByTextCase> {};

TEST_P(ModelByText, ExactMatchOnly) {
    const auto& c = GetParam();
    EXPECT_EQ(GetPhoneModelIdByName(c.text), c.byName);
    EXPECT_EQ(GetPhoneModelIdByKey(c.text), c.byKey);
}

// Case, a trailing space and the underscore all count: "Not Listed" is found only as a name and
// "Not_Listed" only as a key. Empty and null text give 0.
INSTANTIATE_TEST_SUITE_P(Lookups, ModelByText,
                         ::testing::Values(ByTextCase{"Not Listed", 103, 0}, ByTextCase{"not listed", 0, 0},
                                           ByTextCase{"Not_Listed", 0, 103}, ByTextCase{"Motorola_V60", 0, 14010},
                                           ByTextCase{"motorola_v60", 0, 0},
                                           ByTextCase{"Motorola V60 Series", 14010, 0},
                                           ByTextCase{"Motorola V60 Series ", 0, 0}, ByTextCase{"", 0, 0},
                                           ByTextCase{nullptr, 0, 0}));

TEST(ModelLookups, FirstRowWins) {
    // Name, key and id are repeated on purpose, which the real table rules out. Id 5 stands in
    // rows one and three, and the lookup must answer "Same", not "Other".
    const PhoneModelEntry rows[] = {{5, "Same", -1, "K1"}, {6, "Same", 7, "K1"}, {5, "Other", 8, "K2"}};
    PhoneModelTable t(rows);
    EXPECT_EQ(GetPhoneModelIdByName(t, "Same"), 5);
    EXPECT_EQ(GetPhoneModelIdByKey(t, "K1"), 5);
    EXPECT_STREQ(GetPhoneModelName(t, 5), "Same");
    EXPECT_EQ(GetPhoneModelExtra(t, 6), 7);
}

struct MakerCase {
    const char* name;
    int base;
};

class MakerByName : public ::testing::TestWithParam<MakerCase> {};

TEST_P(MakerByName, ExactMatchOnly) {
    EXPECT_EQ(GetPhoneMakerId(GetParam().name), GetParam().base);
}

// Covers wrong case, a mere beginning of a name ("Sony") and a text longer than the 15 characters
// a maker name may have; none of them may match.
INSTANTIATE_TEST_SUITE_P(Lookups, MakerByName,
                         ::testing::Values(MakerCase{"NOKIA", 15000}, MakerCase{"Nokia", 0},
                                           MakerCase{"Sony Ericsson", 11000}, MakerCase{"Sony", 0},
                                           MakerCase{"VK", 23000}, MakerCase{"", 0}, MakerCase{nullptr, 0},
                                           MakerCase{"UTStarcom and a very long tail", 0}));

// Callers holding a model id must go through GetPhoneMakerBase first: 14010 finds nothing, its
// base 14000 does.
TEST(MakerLookups, BaseWithoutRow) {
    EXPECT_EQ(GetPhoneMakerName(0), nullptr);  // pseudo-models' base
    EXPECT_EQ(GetPhoneMakerCode(0), nullptr);
    EXPECT_EQ(GetPhoneMakerName(14010), nullptr);  // a model id is not a base id
}

} // namespace
