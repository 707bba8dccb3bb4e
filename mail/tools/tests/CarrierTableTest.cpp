// Carrier rows, model lookups and their fallback.
#include "mailtools/CarrierTable.h"

#include "mailstore/PhoneInfo.h"

#include <gtest/gtest.h>

namespace {

// Two DoCoMo models listed in descending order, one au model; every list gets its catch-all.
const char* const kInfo =
    "Mail capability table\n"
    "PhoneName,CarrierName,FontCountX,FontCountY,MaxMail,MaxSubject,Ignore\n"
    "P503i,DoCoMo,20,10,250,-1,\n"
    "F503i,DoCoMo,16,6,250,-1,\n"
    "A3012CA,Au,18,7,2000,30,\n";

// Hands back a capability table filled from kInfo. A failed load is reported with EXPECT_TRUE
// because the ASSERT macros return without a value, which a function returning CPhoneInfo cannot
// do; the calling test then runs on.
CPhoneInfo LoadedInfo()
{
    CPhoneInfo info;
    EXPECT_TRUE(info.LoadFromText(kInfo));
    return info;
}

TEST(CarrierTable, RowsStandInFixedOrder)
{
    CCarrierTable table(nullptr);
    std::vector<CCarrierKey> keys;
    ASSERT_EQ(table.GetCarrierKeys(keys), 5);
    // The row order differs from the numeric order of the carrier ids: id 1 comes fourth, after 2
    // and 3. Code that takes a row index must not pass a carrier id in its place. Row 4 is the
    // fallback row with key {-1, -1}, the one whose domain is checked to be empty below.
    const std::vector<CCarrierKey> expected = {{0, -1}, {2, -1}, {3, -1}, {1, -1}, {-1, -1}};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(table.GetCarrierName({0, -1}), "NTT DoCoMo");
    EXPECT_EQ(table.GetCarrierName({1, -1}), "J-PHONE");
    EXPECT_EQ(table.GetCarrierName({2, -1}), "Tu-Ka");
    EXPECT_EQ(table.GetCarrierName({-1, -1}), "Unknown carrier name");
    EXPECT_EQ(table.GetCarrierName({0, 0}), "") << "every row's sub id is -1";
    EXPECT_EQ(table.GetRow(4).m_strDomain, "");
}

TEST(CarrierTable, EmptyCapabilityTableGivesOnlyTheFallback)
{
    CPhoneInfo empty;  // never loaded: no rows at all
    CCarrierTable table(&empty);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(table.GetRow(row).GetModelCount(), 0);
        EXPECT_EQ(table.GetRow(row).m_pModels, nullptr);
    }
    const CCarrierKey docomo{0, -1};
    const CCarrierModel* m = table.FindModel(&docomo, "P503i");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_nCarrier, -1);
    EXPECT_EQ(m->m_nDispCols, 16);
    EXPECT_EQ(m->m_nDispRows, 8);
    EXPECT_EQ(m->m_nMaxMail, -1);
}

// One lookup and the model it must give. The carrier tells the two 16 x 8 results apart: a
// carrier's own catch-all keeps that carrier's id, such as 3 for au, while the general fallback
// has -1.
struct FindCase {
    const char* label;
    bool nullKey;
    CCarrierKey key;
    const char* name;
    int cols, rows, carrier;
};

class CarrierFindModel : public ::testing::TestWithParam<FindCase> {};

TEST_P(CarrierFindModel, ReturnsTheModelOrTheFallback)
{
    // Declared before the table that is given its address, so it is destroyed after it.
    const CPhoneInfo info = LoadedInfo();
    CCarrierTable table(&info);
    const FindCase& c = GetParam();
    const CCarrierModel* m = table.FindModel(c.nullKey ? nullptr : &c.key, c.name);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_nDispCols, c.cols);
    EXPECT_EQ(m->m_nDispRows, c.rows);
    EXPECT_EQ(m->m_nCarrier, c.carrier);
}

INSTANTIATE_TEST_SUITE_P(Cases, CarrierFindModel,
    ::testing::Values(
        FindCase{"known", false, {0, -1}, "P503i", 20, 10, 0},
        FindCase{"otherCase", false, {0, -1}, "p503i", 16, 8, -1},
        FindCase{"wrongCarrier", false, {3, -1}, "P503i", 16, 8, -1},
        FindCase{"au", false, {3, -1}, "A3012CA", 18, 7, 3},
        FindCase{"catchAll", false, {3, -1}, "Unknown machine name", 16, 8, 3},
        FindCase{"noRow", false, {7, -1}, "P503i", 16, 8, -1},
        FindCase{"subIdMismatch", false, {0, 0}, "P503i", 16, 8, -1},
        FindCase{"nullKey", true, {}, "P503i", 16, 8, -1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CarrierTable, ModelNamesFollowTheCapabilityOrder)
{
    const CPhoneInfo info = LoadedInfo();
    CCarrierTable table(&info);
    std::vector<std::string> names;
    const CCarrierKey docomo{0, -1};
    // Two loaded models plus the catch-all make 3. F503i comes first although kInfo lists P503i
    // before it, and the catch-all closes the list.
    EXPECT_EQ(table.GetModelNames(&docomo, names), 3);
    EXPECT_EQ(names, (std::vector<std::string>{"F503i", "P503i", "Unknown machine name"}));

    struct Case {
        const CCarrierKey* key;
        int result;
        std::vector<std::string> names;
    };
    const CCarrierKey fallback{-1, -1}, none{9, -1}, tuka{2, -1};
    // A null key and the fallback key both give one empty name, while a carrier id without a row
    // gives no names. Tu-Ka has a row but no line in kInfo, so its catch-all stands alone.
    for (const Case& c : {Case{nullptr, 1, {""}}, Case{&fallback, 1, {""}}, Case{&none, 0, {}},
                          Case{&tuka, 1, {"Unknown machine name"}}}) {
        std::vector<std::string> got;
        EXPECT_EQ(table.GetModelNames(c.key, got), c.result);
        EXPECT_EQ(got, c.names);
    }
}

} // namespace
