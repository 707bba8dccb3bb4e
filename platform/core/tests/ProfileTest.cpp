#include "core/Profile.h"

#include "core/FileUtil.h"
#include "CoreTestSupport.h"

#include <gtest/gtest.h>
#include "vxtest/FullDisk.h"
#include "vxtest/RenameCounter.h"

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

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
    ASSERT_TRUE(profile.Flush());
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
    ASSERT_TRUE(profile.Flush());
    EXPECT_EQ(ReadText(profile.Path()), "; mine\n[View]\nMode=3\n\n[Other]\nA=\"  a  \"\n");
    EXPECT_EQ(profile.GetProfileString("Other", "A"), "  a  ");
}

// Programs write their settings back at every close: a write that changes nothing must not
// replace the file at the save (each replacement waits for the disk), and one that changes a
// value must.
TEST_F(ProfileTest, OnlyAWriteThatChangesTheFileReplacesIt)
{
    CProfile profile("VxSchedule");
    const WindowPlacement placed{10, 20, 300, 200, false};
    ASSERT_TRUE(profile.WriteProfileInt("Options", "Volume", 5));
    ASSERT_TRUE(profile.WriteProfileString("Options", "Folder", "/home/\xE6\x97\xA5\xE6\x9C\xAC"));
    ASSERT_TRUE(profile.WriteWindowPlacement("Frame", placed));
    ASSERT_TRUE(profile.Flush());
    const auto inode = [&] {
        struct stat st{};
        return stat(profile.Path().c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    struct Case {
        const char* what;
        std::function<bool()> write;
        bool replaces;
    };
    const Case cases[] = {
        {"same number", [&] { return profile.WriteProfileInt("Options", "Volume", 5); }, false},
        {"same text", [&] { return profile.WriteProfileString("Options", "Folder", "/home/\xE6\x97\xA5\xE6\x9C\xAC"); },
         false},
        {"same placement", [&] { return profile.WriteWindowPlacement("Frame", placed); }, false},
        {"other number", [&] { return profile.WriteProfileInt("Options", "Volume", 6); }, true},
        {"other text", [&] { return profile.WriteProfileString("Options", "Folder", "/tmp"); }, true},
        {"other placement", [&] { return profile.WriteWindowPlacement("Frame", {10, 20, 300, 201, false}); }, true},
        {"new value", [&] { return profile.WriteProfileInt("Options", "Speed", 0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ino_t before = inode();
        ASSERT_NE(before, ino_t(0));
        EXPECT_TRUE(c.write());
        EXPECT_TRUE(profile.Flush());
        EXPECT_EQ(inode() != before, c.replaces);
    }
    EXPECT_EQ(profile.GetProfileInt("Options", "Volume", 0), 6);
    EXPECT_EQ(profile.GetProfileString("Options", "Folder"), "/tmp");
}

// A program's close writes dozens of settings: they are collected, every object over the file
// sees them at once, and the file is replaced once, when the last object over it goes.
TEST_F(ProfileTest, WritesAreCollectedAndTheFileIsSavedOnceWhenTheLastObjectGoes)
{
    const std::string folder = m_home.GetPath() + "/Velantrix";
    vxfs::MakeDirectories(folder);
    vxtest::RenameCounter renames(folder);
    std::string path;
    {
        CProfile a("VxSchedule");
        path = a.Path();
        {
            CProfile b("VxSchedule");
            for (int i = 0; i < 46; ++i)
                ASSERT_TRUE(b.WriteProfileInt("PhoneInfo\\Zandor_ZX107\\Device0", "Value" + std::to_string(i), i));
            ASSERT_TRUE(b.WriteProfileString("Recent File List", "File1", "/home/\xE4\xBA\x88\xE5\xAE\x9A.vxs"));
            ASSERT_TRUE(b.WriteWindowPlacement("MainWindow", {10, 20, 640, 450, false}));
            ASSERT_TRUE(b.DeleteSection("Gone"));
        }
        EXPECT_FALSE(vxfs::FileExists(path));
        EXPECT_EQ(a.GetProfileInt("phoneinfo\\zandor_zx107\\device0", "VALUE45", -1), 45);
        EXPECT_EQ(CProfile("VxSchedule").GetProfileString("Recent File List", "File1"),
                  "/home/\xE4\xBA\x88\xE5\xAE\x9A.vxs");
        EXPECT_EQ(renames.Take(), 0);
    }
    EXPECT_EQ(renames.Take(), 1);
    CIniFile saved;
    ASSERT_TRUE(saved.Load(path));
    EXPECT_EQ(saved.GetInt("PhoneInfo\\Zandor_ZX107\\Device0", "Value0", -1), 0);
    EXPECT_EQ(saved.GetInt("PhoneInfo\\Zandor_ZX107\\Device0", "Value45", -1), 45);
    EXPECT_EQ(saved.GetString("Recent File List", "File1"), "/home/\xE4\xBA\x88\xE5\xAE\x9A.vxs");
    EXPECT_EQ(saved.GetInt("MainWindow", "Height", -1), 450);
}

// Flush puts what was collected on disk at once (a change the user confirmed); the file is read
// again first, so what another program saved meanwhile stays, and a later write or delete
// replaces an earlier one of the same value.
TEST_F(ProfileTest, FlushSavesNowAndKeepsWhatOthersSaved)
{
    CProfile profile("VxMail");
    vxfs::MakeDirectories(m_home.GetPath() + "/Velantrix");
    vxtest::RenameCounter renames(m_home.GetPath() + "/Velantrix");
    EXPECT_TRUE(profile.Flush());
    EXPECT_EQ(renames.Take(), 0);
    ASSERT_TRUE(profile.WriteProfileString("Account", "Server", "old.example"));
    ASSERT_TRUE(profile.WriteProfileString("account", "SERVER", "mail.example"));
    ASSERT_TRUE(profile.WriteProfileInt("Columns", "Width", 80));
    ASSERT_TRUE(profile.DeleteSection("columns"));
    ASSERT_TRUE(profile.WriteProfileInt("Columns", "Order", 2));
    WriteText(profile.Path(), "[Other]\nKept=1\n[Columns]\nWidth=5\n");
    ASSERT_TRUE(profile.Flush());
    EXPECT_EQ(renames.Take(), 1);
    EXPECT_EQ(ReadText(profile.Path()), "[Other]\nKept=1\n\n[Account]\nServer=mail.example\n\n[Columns]\nOrder=2\n");
    // Nothing new collected, or only what the file holds already: no save.
    EXPECT_TRUE(profile.Flush());
    ASSERT_TRUE(profile.WriteProfileInt("Other", "Kept", 1));
    EXPECT_TRUE(CProfile::FlushAll());
    EXPECT_EQ(renames.Take(), 0);
}

// A save the folder refuses fails naming the file and the system's reason, leaves the old file
// whole, and keeps the writes for the next try, also after the last object over the file went.
class ProfileOnARefusingDisk : public testing::TestWithParam<std::pair<vxtest::FullDisk::Kind, int>> {};

TEST_P(ProfileOnARefusingDisk, FailsNamingTheFileAndKeepsTheWrites)
{
    const auto [kind, error] = GetParam();
    vxtest::FullDisk disk(kind);
    if (!disk.Ready())
        GTEST_SKIP() << disk.Reason();
    const std::string path = disk.Path("VxMail.ini");
    const std::string old = "[S]\nKeep=1\n\n[Window]\nX=5\n";
    WriteText(path, old);
    ASSERT_TRUE(disk.MakeFull());
    {
        CProfile profile = CProfile::AtPath(path);
        ASSERT_TRUE(profile.WriteProfileString("Option", "Font", "\x82\x6C\x82\x72 Gothic"));
        int osError = 0;
        EXPECT_FALSE(profile.Flush(&osError));
        EXPECT_EQ(osError, error);
        std::vector<ProfileSaveFailure> failures;
        EXPECT_FALSE(CProfile::FlushAll(&failures));
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].path, path);
        EXPECT_EQ(failures[0].osError, error);
        EXPECT_EQ(ReadText(path), old);
    }
    // The last object went with the save failing once more: the writes wait for the next try.
    EXPECT_EQ(ReadText(path), old);
    EXPECT_EQ(CProfile::AtPath(path).GetProfileString("Option", "Font"), "\x82\x6C\x82\x72 Gothic");
    ASSERT_TRUE(disk.Restore());
    EXPECT_TRUE(CProfile::FlushAll());
    EXPECT_EQ(ReadText(path), old + "\n[Option]\nFont=\x82\x6C\x82\x72 Gothic\n");
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProfileOnARefusingDisk,
                         testing::Values(std::pair{vxtest::FullDisk::kSeam, ENOSPC},
                                         std::pair{vxtest::FullDisk::kTmpfs, ENOSPC},
                                         std::pair{vxtest::FullDisk::kReadOnly, EROFS}),
                         [](const auto& info) { return std::string(vxtest::KindName(info.param.first)); });

// A settings file that exists but cannot be read is never replaced by one holding only this
// run's writes: the save fails with the read's reason and the values only the file holds stay.
TEST_F(ProfileTest, AnUnreadableFileIsNotReplaced)
{
    const std::string folder = m_home.GetPath() + "/Velantrix";
    ASSERT_TRUE(vxfs::MakeDirectories(folder));
    const std::string path = folder + "/VxScreen.ini";
    const std::string old = "[S]\nKeep=1\n\n[Window]\nX=5\n";
    WriteText(path, old);
    // Root reads any file: the save runs as another user then, in folders that user may write.
    const bool root = geteuid() == 0;
    ASSERT_EQ(chmod(m_home.GetPath().c_str(), 0777), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    CProfile profile("VxScreen");
    ASSERT_TRUE(profile.WriteProfileInt("Grid", "Show", 1));
    if (root) {
        ASSERT_EQ(seteuid(65534), 0);
    }
    int osError = 0;
    const bool saved = profile.Flush(&osError);
    if (root) {
        ASSERT_EQ(seteuid(0), 0);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(osError, EACCES);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(ReadText(path), old);
    // Readable again: the next try keeps the file's values and adds the write.
    EXPECT_TRUE(profile.Flush());
    EXPECT_EQ(ReadText(path), old + "\n[Grid]\nShow=1\n");
}

} // namespace
