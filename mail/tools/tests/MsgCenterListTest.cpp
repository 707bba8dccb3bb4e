// The message-centre list and its profile values.
#include "mailtools/MsgCenterList.h"

#include "vxext/PhoneInfoBase.h"

#include "core/Profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace {

class MsgCenterListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/vxcenterXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_root = tmpl;
        // The profile path is taken from this setting and the program name, so both are set before
        // a list or a profile is made.
        setenv("XDG_CONFIG_HOME", m_root.c_str(), 1);
        CPhoneInfoBase::SetProfileProgram("CenterTest");
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }
    // Opens the profile anew for each call, so that a check after a save does not look at an older
    // object.
    static CProfile Profile() { return CProfile::AtPath(CPhoneInfoBase::ProfilePath()); }
    std::string m_root;
};

TEST_F(MsgCenterListTest, FewerThan25StoredCentresGiveTheBuiltInList)
{
    CProfile p = Profile();
    // Three is below the 25 built-in centres, so the stored text is ignored and so is the stored
    // selection, which comes back as 0 and not 2.
    p.WriteProfileInt("MsgCenter", "NumCenters", 3);
    p.WriteProfileString("MsgCenter", "MsgCenter01", "Mine (123)");
    p.WriteProfileInt("MsgCenter", "SelIndex", 2);
    CMsgCenterList list(0);
    list.Load("MsgCenter");
    EXPECT_EQ(list.GetCenterCount(), 25);
    EXPECT_EQ(list.GetCenter(0), "NTT DoCoMo Short Mail (1655)");
    EXPECT_EQ(list.GetCenter(24), "Tuka Cellular Kansai Sky Message (09012225000)");
    EXPECT_EQ(list.GetSelIndex(), 0);
}

TEST_F(MsgCenterListTest, StoredCentresReplaceAndExtendUntilAGap)
{
    CProfile p = Profile();
    // The count says 30 but entry 28 is missing, so reading stops after 27 and entry 29 is not
    // reached. Keys count from 01 and SelIndex from 0, so 26 selects Centre 27.
    p.WriteProfileInt("MsgCenter", "NumCenters", 30);
    for (int i = 1; i <= 27; ++i)
        p.WriteProfileString("MsgCenter", "MsgCenter" + std::string(i < 10 ? "0" : "") + std::to_string(i),
                             "Centre " + std::to_string(i) + " (" + std::to_string(i) + ")");
    p.WriteProfileString("MsgCenter", "MsgCenter29", "after the gap (29)");
    p.WriteProfileInt("MsgCenter", "SelIndex", 26);
    {
        // With 1 the list loads by itself and saves when it ends, so the block must close before
        // the profile is checked. With 0, as below, Load is called explicitly.
        CMsgCenterList list(1);
        EXPECT_EQ(list.GetCenterCount(), 27);
        EXPECT_EQ(list.GetCenter(0), "Centre 1 (1)");
        EXPECT_EQ(list.GetCenter(-1), "Centre 27 (27)");
    }
    // Saved when the persistent list ended: the section holds exactly the 27 centres.
    EXPECT_EQ(Profile().GetProfileInt("MsgCenter", "NumCenters", 0), 27);
    // Saving also removes the entry that lay beyond the gap.
    EXPECT_EQ(Profile().GetProfileString("MsgCenter", "MsgCenter29"), "");
    CMsgCenterList again(0);
    again.Load("MsgCenter");
    EXPECT_EQ(again.GetCenterCount(), 27);
    EXPECT_EQ(again.GetSelIndex(), 26);
}

// The list is saved at every close: unchanged, the profile file is not replaced (each
// replacement waits for the disk).
TEST_F(MsgCenterListTest, AListEndedUnchangedLeavesTheProfileFileAlone)
{
    // A file written anew and moved into place has another inode, so an equal number shows that
    // the old file was kept. Zero stands for no file.
    const auto inode = [] {
        struct stat st{};
        return stat(CPhoneInfoBase::ProfilePath().c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    { CMsgCenterList list(1); }
    // The first list had no profile and so created one with the 25 built-in centres; the second
    // finds the same values there.
    const ino_t first = inode();
    ASSERT_NE(first, ino_t(0));
    EXPECT_EQ(Profile().GetProfileInt("MsgCenter", "NumCenters", 0), 25);
    { CMsgCenterList list(1); }
    EXPECT_EQ(inode(), first);
}

} // namespace
