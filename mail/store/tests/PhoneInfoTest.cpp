// The capability table file: columns by name, rows kept or dropped, order and catch-all rows.
#include "mailstore/PhoneInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Gathers the names in index order, so comparing the result checks the sorting as well as the
// contents.
std::vector<std::string> Names(const CPhoneInfo& info, const char* carrier)
{
    std::vector<std::string> names;
    for (int i = 0; i < info.GetModelCount(carrier); ++i)
        names.push_back(info.GetModel(carrier, i)->m_strPhoneName);
    return names;
}

TEST(PhoneInfo, ColumnsInAnyOrderAndCase)
{
    // Both texts describe the same phone below a title line. The second one reorders the columns,
    // changes their case, ends lines with CR LF and adds an unknown column, none of which may
    // change the result.
    const char* const a = "title\nPhoneName,CarrierName,FontCountX,FontCountY,MaxMail,MaxSubject,Ignore\n"
                          "P503i,DoCoMo,20,10,250,-1,\n";
    const char* const b = "title\r\nignore,maxsubject,MAXMAIL,fontcounty,FontCountX,carriername,phonename,Extra\r\n"
                          ",-1,250,10,20,DoCoMo,P503i,zz\r\n";
    for (const char* text : {a, b}) {
        CPhoneInfo info;
        ASSERT_TRUE(info.LoadFromText(text));
        // One row gives two models, because the catch-all model is added behind those from the
        // file.
        ASSERT_EQ(info.GetModelCount("DoCoMo"), 2);
        const CMailInfoItem* m = info.GetModel("DoCoMo", 0);
        EXPECT_EQ(m->m_strPhoneName, "P503i");
        EXPECT_EQ(m->m_nFontCountX, 20);
        EXPECT_EQ(m->m_nFontCountY, 10);
        EXPECT_EQ(m->m_nMaxMail, 250);
        EXPECT_EQ(m->m_nMaxSubject, -1);
    }
}

TEST(PhoneInfo, RowsDroppedAndSorted)
{
    const char* const text = "t\nIgnore,PhoneName,CarrierName,FontCountX,FontCountY,MaxMail,MaxSubject\n"
                             ",Zeta,JPhone,20,8,384,-1\n"
                             ",Alpha,JPhone,16,6,384,-1\n"
                             "x,Skipped,JPhone,16,6,384,-1\n"       // Ignore cell set
                             ",Empty,JPhone,,6,384,-1\n"            // a cell empty
                             ",Lower,docomo,16,6,384,-1\n"          // carrier key in other case
                             ",Other,Willcom,16,6,384,-1\n";
    CPhoneInfo info;
    ASSERT_TRUE(info.LoadFromText(text));
    // Zeta precedes Alpha in the file but follows it here. The catch-all is not sorted in with the
    // others: by name it would come before Zeta, yet it stays last.
    EXPECT_EQ(Names(info, "JPhone"), (std::vector<std::string>{"Alpha", "Zeta", "Unknown machine name"}));
    EXPECT_EQ(Names(info, "DoCoMo"), (std::vector<std::string>{"Unknown machine name"}));
    // Carrier keys are matched with their case, so the "docomo" row neither joins DoCoMo nor forms
    // a carrier of its own.
    EXPECT_EQ(info.GetModelCount("docomo"), 0);
    EXPECT_EQ(info.GetModel("JPhone", 3), nullptr);
    EXPECT_EQ(info.GetModel("JPhone", -1), nullptr);
    // The limits span the loaded models: 20 comes from Zeta and 6 from Alpha.
    EXPECT_EQ(info.GetMaxFontCountX(), 20);
    EXPECT_EQ(info.GetMinFontCountY(), 6);
}

TEST(PhoneInfo, UnusableFileLeavesCatchAllModels)
{
    struct Case {
        const char* text;
        bool result;
    };
    // Parallel to CPhoneInfo::kCarriers, index by index; a change in the order of the carriers
    // needs the same change here.
    const int maxMail[4] = {500, 384, 384, 2000};
    // The result tells whether a header line was found after the title. A missing or blank one
    // gives false, while a header with no rows below it gives true. The catch-all models must be
    // there in both cases, so lookups work after a failed load too.
    for (const Case& c : {Case{"", false}, Case{"only one line\n", false}, Case{"t\n\n", false},
                          Case{"t\nPhoneName,CarrierName\n", true}}) {
        SCOPED_TRACE(c.text);
        CPhoneInfo info;
        EXPECT_EQ(info.LoadFromText(c.text), c.result);
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(info.GetModelCount(CPhoneInfo::kCarriers[i]), 1);
            const CMailInfoItem* m = info.GetModel(CPhoneInfo::kCarriers[i], 0);
            EXPECT_EQ(m->m_strPhoneName, "Unknown machine name");
            EXPECT_EQ(m->m_nFontCountX, 16);
            EXPECT_EQ(m->m_nFontCountY, 8);
            EXPECT_EQ(m->m_nMaxMail, maxMail[i]);
            EXPECT_EQ(m->m_nMaxSubject, -1);
        }
        EXPECT_EQ(info.GetMaxFontCountX(), 16);
        // With only catch-all models present, smallest and largest coincide at their 16 by 8.
        EXPECT_EQ(info.GetMinFontCountX(), 16);
        EXPECT_EQ(info.GetMaxFontCountY(), 8);
        EXPECT_EQ(info.GetMinFontCountY(), 8);
    }
    // A file that cannot be opened behaves like an unusable text: false, but one model for the
    // carrier.
    CPhoneInfo missing;
    EXPECT_FALSE(missing.LoadFromPath("/nonexistent/MailInfo.dat"));
    EXPECT_EQ(missing.GetModelCount("Au"), 1);
}

} // namespace
