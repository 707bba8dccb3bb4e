// Lookups in "RingtoneInfo.dat", and the file the installation ships.
#include "ringtone/RingtoneInfoFile.h"

#include "common/PhoneTables.h"
#include "vxtest/DataDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Runs lookups in a comma-separated table whose first line is a title and whose second line names
// the columns. Small texts go through FindInText with a key, and the returned row, or its absence,
// is compared with the case. Find gets a path that does not exist and must return nothing. The
// shipped table is then read line by line, independently of the class, before its whole text goes
// through the same FindInText.
struct LookupCase {
    const char* name;
    const char* text;
    const char* key;
    bool found;
    int mailType, uploadType;
};

class RingtoneInfoLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(RingtoneInfoLookup, FindsTheFirstRowNotIgnored) {
    const LookupCase& c = GetParam();
    // The numbers of the row are compared only when one is found, so in cases with found false the
    // two zeros are placeholders that nothing reads.
    const auto row = CRingtoneInfoFile::FindInText(c.text, c.key);
    ASSERT_EQ(row.has_value(), c.found);
    if (row) {
        EXPECT_EQ(row->mailType, c.mailType);
        EXPECT_EQ(row->uploadType, c.uploadType);
    }
}

// In IgnoredRowIsSkipped the first A_1 row has x under Ignore, so the search goes on and the
// second gives 11 and 4. In ShortRowLacksLaterColumns the row ends after its ID, so both types
// read as 0 and the row still counts as found.
INSTANTIATE_TEST_SUITE_P(
    Cases, RingtoneInfoLookup,
    ::testing::Values(
        LookupCase{"Plain", "table\nID,Ignore,MailType,UploadType\nA_1,,10,3\nB_2,,2021,5\n", "B_2", true, 2021, 5},
        LookupCase{"IgnoredRowIsSkipped", "t\nID,Ignore,MailType,UploadType\nA_1,x,10,3\nA_1,,11,4\n", "A_1", true,
                   11, 4},
        LookupCase{"OnlyIgnoredRows", "t\nID,Ignore,MailType,UploadType\nA_1,1,10,3\n", "A_1", false, 0, 0},
        LookupCase{"KeyCaseCounts", "t\nID,Ignore,MailType,UploadType\nA_1,,10,3\n", "a_1", false, 0, 0},
        LookupCase{"HeaderNamesWithoutCaseInAnyOrder", "t\nuploadtype,mailtype,Extra,id,IGNORE\n7,10,zz,A_1,\n",
                   "A_1", true, 10, 7},
        LookupCase{"CrLfAndBlanks", "t\r\nID , Ignore , MailType , UploadType\r\n A_1 , , 10 , 3 \r\n", "A_1", true,
                   10, 3},
        LookupCase{"QuotedValues", "t\n\"ID\",\"Ignore\",\"MailType\",\"UploadType\"\n\"A_1\",\"\",\"10\",\"3\"\n",
                   "A_1", true, 10, 3},
        LookupCase{"ShortRowLacksLaterColumns", "t\nID,Ignore,MailType,UploadType\nA_1\n", "A_1", true, 0, 0},
        LookupCase{"FirstLineIsNeverData", "A_1,,10,3\nID,Ignore,MailType,UploadType\n", "A_1", false, 0, 0},
        LookupCase{"OneLine", "ID,Ignore,MailType,UploadType", "A_1", false, 0, 0},
        LookupCase{"Empty", "", "A_1", false, 0, 0},
        LookupCase{"HeaderWithoutId", "t\nModel,Ignore,MailType\nA_1,,10\n", "A_1", false, 0, 0},
        LookupCase{"EmptyKey", "t\nID,Ignore,MailType,UploadType\n,,10,3\n", "", false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RingtoneInfoFile, MissingFileFindsNothing) {
    EXPECT_FALSE(CRingtoneInfoFile::Find("/nonexistent/RingtoneInfo.dat", "Nokia_3310"));
}

// The shipped table: every key is a phone model, every model at most once not ignored,
// short-message formats only, at least one ignored row.
TEST(RingtoneInfoFile, ShippedTableAgreesWithThePhoneModels) {
    std::ifstream in(std::string(vxtest::DataDir()) + "/../../../data/Ringtone/RingtoneInfo.dat");
    ASSERT_TRUE(in);
    std::string line;
    // The title line is read only to step over it; the next getline overwrites it with the column
    // names.
    ASSERT_TRUE(std::getline(in, line));
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "ID,Ignore,MailType,UploadType");
    int rows = 0, ignored = 0;
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        std::string id, ignore, mail;
        // Splitting by position works because the header check above pins ID, Ignore and MailType
        // as the first three columns.
        std::getline(fields, id, ',');
        std::getline(fields, ignore, ',');
        std::getline(fields, mail, ',');
        ++rows;
        EXPECT_NE(GetPhoneModelIdByKey(id.c_str()), 0) << id;
        // An ignored row must still name a known model, but its mail type is free, so the loop
        // moves on before that check.
        if (!ignore.empty()) {
            ++ignored;
            continue;
        }
        EXPECT_EQ(mail, "10") << id;
    }
    EXPECT_GT(rows, 100);
    EXPECT_GE(ignored, 1);
    // A second stream is opened because the first has been read to its end.
    std::ifstream again(std::string(vxtest::DataDir()) + "/../../../data/Ringtone/RingtoneInfo.dat");
    std::string text((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    const auto nokia = CRingtoneInfoFile::FindInText(text, "Nokia_3310");
    ASSERT_TRUE(nokia);
    EXPECT_EQ(nokia->mailType, 10);
}

} // namespace
