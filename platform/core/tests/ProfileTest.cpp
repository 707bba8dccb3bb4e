#include "core/Profile.h"

#include "core/FileUtil.h"
#include "CoreTestSupport.h"

#include <gtest/gtest.h>

namespace {

using std::string;

class ProfileTest : public ::testing::Test {
protected:
    CVxTempFolder m_home{"~VXprofile"};
    ScopedEnv m_config{"XDG_CONFIG_HOME", m_home.GetPath()};
};

TEST_F(ProfileTest, LivesInTheProgramsIniUnderTheConfigFolder)
{
    CProfile profile("VxRingtone");
    EXPECT_EQ(profile.Path(), m_home.GetPath() + "/Velantrix/VxRingtone.ini");
    EXPECT_FALSE(vxfs::FileExists(profile.Path()));  // nothing written yet
    EXPECT_EQ(profile.GetProfileInt("Settings", "Volume", 7), 7);
    ASSERT_TRUE(profile.WriteProfileInt("Settings", "Volume", 90));
    EXPECT_EQ(ReadText(profile.Path()), "[Settings]\nVolume=90\n");
}

TEST_F(ProfileTest, TwoObjectsOnOneFileSeeEachOthersWrites)
{
    CProfile a("VxMail"), b("VxMail");
    ASSERT_TRUE(a.WriteProfileString("Account", "Server", "mail.example"));
    ASSERT_TRUE(b.WriteProfileInt("Account", "Port", 110));
    EXPECT_EQ(a.GetProfileInt("account", "port", 0), 110);
    EXPECT_EQ(b.GetProfileString("ACCOUNT", "server"), "mail.example");
    ASSERT_TRUE(a.DeleteSection("Account"));
    EXPECT_EQ(b.GetProfileString("Account", "Server", "none"), "none");
}

TEST_F(ProfileTest, BinaryValuesRoundTripAndBadTextIsRejected)
{
    CProfile profile = CProfile::AtPath(m_home.FilePath("comm.ini"));
    const std::vector<uint8_t> data{0x00, 0x5C, 0xFF, 0x0A};
    ASSERT_TRUE(profile.WriteProfileBinary("Comm", "Key", data));
    EXPECT_EQ(profile.GetProfileBinary("Comm", "Key"), data);
    EXPECT_EQ(profile.GetProfileString("Comm", "Key"), "005CFF0A");
    ASSERT_TRUE(profile.WriteProfileBinary("Comm", "Empty", {}));
    EXPECT_EQ(profile.GetProfileBinary("Comm", "Empty"), std::vector<uint8_t>{});
    for (const char* bad : {"ABC", "0G", "12 4"}) {
        profile.WriteProfileString("Comm", "Bad", bad);
        EXPECT_EQ(profile.GetProfileBinary("Comm", "Bad"), std::nullopt) << bad;
    }
    EXPECT_EQ(profile.GetProfileBinary("Comm", "Missing"), std::nullopt);
}

TEST_F(ProfileTest, WindowPlacement)
{
    CProfile profile("VxScreen");
    EXPECT_EQ(profile.GetWindowPlacement("MainFrame"), std::nullopt);
    ASSERT_TRUE(profile.WriteWindowPlacement("MainFrame", {-20, 30, 800, 600, true}));
    const auto wp = profile.GetWindowPlacement("mainframe");
    ASSERT_TRUE(wp);
    EXPECT_EQ(wp->x, -20);
    EXPECT_EQ(wp->y, 30);
    EXPECT_EQ(wp->width, 800);
    EXPECT_EQ(wp->height, 600);
    EXPECT_TRUE(wp->maximized);
    // A stored size no window can have is treated as no placement.
    profile.WriteProfileInt("MainFrame", "Width", 0);
    EXPECT_EQ(profile.GetWindowPlacement("MainFrame"), std::nullopt);
    profile.WriteProfileString("MainFrame", "Width", "");
    EXPECT_EQ(profile.GetWindowPlacement("MainFrame"), std::nullopt);
}

TEST_F(ProfileTest, WriteKeepsTheRestOfAHandEditedFile)
{
    CProfile profile("VxSchedule");
    WriteText(profile.Path(), "; mine\n[View]\nMode=2\n[Other]\nA=\"  a  \"\n");
    ASSERT_TRUE(profile.WriteProfileInt("View", "Mode", 3));
    EXPECT_EQ(ReadText(profile.Path()), "; mine\n[View]\nMode=3\n\n[Other]\nA=\"  a  \"\n");
    EXPECT_EQ(profile.GetProfileString("Other", "A"), "  a  ");
}

} // namespace
