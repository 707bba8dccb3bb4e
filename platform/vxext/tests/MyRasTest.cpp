// The dial-up phone book over a peers folder: entries listed, written, their passwords in a
// secrets file that only the user can read.
#include "vxext/MyRas.h"

#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace myrastest {

// Builds a peers folder and a secrets file by hand, reads them through CMyRas, then writes through
// the same object. The steps depend on one another: au-mail has to be written before its password
// can be looked up, and the secrets compared at the end are the sum of both SetDialParams calls.
TEST(MyRas, EntriesPasswordsAndNames)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string root = tmp.path().toStdString();
    std::filesystem::create_directories(root + "/peers");
    // Hand-written files as pppd reads them.
    std::ofstream(root + "/peers/provider") << "/dev/ttyS0\nuser \"isp@example.net\"\nconnect \"chat ATDT123\"\n";
    // Names a device and is still left out of EnumEntries because of its leading dot. The
    // no-device file is listed although GetDialParams refuses it, so the listing goes by file name
    // and not by content.
    std::ofstream(root + "/peers/.hidden") << "/dev/ttyS0\n";
    std::ofstream(root + "/peers/no-device") << "user x\n";
    // Lies beside the peers folder, not in it, while CMyRas is given the peers path alone. The
    // keep line belongs to no entry and has to survive the later rewrites.
    std::ofstream(root + "/pap-secrets") << "# comment\n\"isp@example.net\" * \"old\" *\nkeep * 'k' *\n";
    CMyRas ras(root + "/peers");
    EXPECT_EQ(ras.EnumEntries(), (std::vector<std::string>{"no-device", "provider"}));

    std::string user, password;
    bool has = true;
    EXPECT_TRUE(ras.GetDialParams("provider", user, password, has));
    EXPECT_EQ(user, "isp@example.net");
    EXPECT_EQ(password, "old");
    EXPECT_TRUE(has);
    EXPECT_FALSE(ras.GetDialParams("no-device", user, password, has));
    EXPECT_EQ(ras.GetLastError(), CMyRas::errorCannotFindEntry);
    // From the peers folder this path leads to a file that exists, so the refusal comes from the
    // name and not from a missing file.
    EXPECT_FALSE(ras.GetDialParams("../pap-secrets", user, password, has));

    EXPECT_TRUE(ras.IsNewEntryName("au-mail"));
    EXPECT_FALSE(ras.IsNewEntryName("provider"));
    // False covers both a name already taken and a name an entry may not have, so a caller can't
    // read it as "exists".
    EXPECT_FALSE(ras.IsNewEntryName("?????"));
    ASSERT_TRUE(ras.SetEntryProperties("au-mail", {"/dev/ttyACM0", "7859", "dialup@au.example"}));
    EXPECT_FALSE(ras.SetEntryProperties("a/b", {"/dev/ttyACM0", "7859", "u"}));
    EXPECT_TRUE(ras.GetDialParams("au-mail", user, password, has));
    EXPECT_EQ(user, "dialup@au.example");
    // The user of au-mail has no line in the secrets file yet: the entry is still found, and the
    // missing password shows in this flag and not as a failed call.
    EXPECT_FALSE(has);

    // Passwords are kept by user name, not by entry name; GetDialParams joins the two through the
    // user line of the peer file.
    ASSERT_TRUE(ras.SetDialParams("dialup@au.example", "qx"));
    ASSERT_TRUE(ras.SetDialParams("isp@example.net", "new"));
    EXPECT_TRUE(ras.GetDialParams("au-mail", user, password, has));
    EXPECT_EQ(password, "qx");
    EXPECT_TRUE(has);
    EXPECT_TRUE(ras.GetDialParams("provider", user, password, has));
    EXPECT_EQ(password, "new");
    // A changed password leaves its old place and goes to the end: isp, keep becomes isp, keep,
    // dialup after the first call and keep, dialup, isp after the second. The old secret must not
    // remain as a second line.
    EXPECT_EQ(vxras::ParseSecrets([&] {
                  std::ifstream in(ras.SecretsPath());
                  return std::string(std::istreambuf_iterator<char>(in), {});
              }()),
              (std::vector<CRasSecret>{{"keep", "k"}, {"dialup@au.example", "qx"}, {"isp@example.net", "new"}}));
    struct stat st {};
    ASSERT_EQ(::stat(ras.SecretsPath().c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A file that opens but fails to read (as /proc/<pid>/cmdline does when its process ends during
// the walk) counts as missing: nothing is raised out of the caller.
TEST(MyRas, AFileThatFailsToReadCountsAsMissing)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string root = tmp.path().toStdString();
    std::filesystem::create_directories(root + "/peers");
    // Reading /proc/self/mem at offset 0 fails with EIO after a successful open.
    std::filesystem::create_symlink("/proc/self/mem", root + "/peers/unreadable");
    CMyRas ras(root + "/peers");
    std::string user, password;
    bool has = true;
    EXPECT_FALSE(ras.GetDialParams("unreadable", user, password, has));
    // The same code as for an entry without a device, so callers need one case for both.
    EXPECT_EQ(ras.GetLastError(), CMyRas::errorCannotFindEntry);
}

// The folder stands in for the system's tty class folder, where each port appears as a name.
// ttyS0, tty1 and console are dropped, and the rest come back as /dev paths in character order,
// not in order of creation.
TEST(MyRas, ModemPortsOfTheTtyClass)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string root = tmp.path().toStdString();
    for (const char* name : {"ttyUSB1", "ttyS0", "tty1", "ttyACM0", "rfcomm0", "console", "ttyACM10"})
        std::filesystem::create_directories(root + "/" + name);
    EXPECT_EQ(CMyRas::EnumDevices(root),
              (std::vector<std::string>{"/dev/rfcomm0", "/dev/ttyACM0", "/dev/ttyACM10", "/dev/ttyUSB1"}));
    // A machine without the class folder gives an empty list, not an exception.
    EXPECT_TRUE(CMyRas::EnumDevices(root + "/missing").empty());
}

TEST(MyRas, DiallingStartsTheDiallerWithoutAShellAndHangingUpEndsIt)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string record = tmp.path().toStdString() + "/args";
    // The stand-in dialler records its arguments and runs until ended.
    const std::string script = "import sys, time\n"
                               "open(sys.argv[1] + '.tmp', 'w').write('|'.join(sys.argv[2:]))\n"
                               "import os; os.rename(sys.argv[1] + '.tmp', sys.argv[1])\n"
                               "time.sleep(600)\n";
    // Python leaves "-c" in argv[0], so the record path is argv[1] and the dialler's own arguments
    // start at argv[2]. Both "<entry>" words are replaced by the name given to Dial.
    CMyRas ras(tmp.path().toStdString(), {"/usr/bin/python3", "-c", script, record, "call", "<entry>", "nodetach",
                                          "linkname", "<entry>"});
    EXPECT_EQ(ras.Dial("a;b"), 0);  // not an entry name: nothing starts
    const CMyRas::HRasConn conn = ras.Dial("au-mail");
    ASSERT_GT(conn, 0);
    // Waits up to 200 times 20 ms, about 4 seconds. The script renames its finished file into
    // place, so once the name exists the text is complete.
    for (int i = 0; i < 200 && !std::filesystem::exists(record); ++i)
        ::usleep(20000);
    std::ifstream in(record);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "call|au-mail|nodetach|linkname|au-mail");
    // Counts instead of stopping at the first match, so a connection listed twice would show as 2.
    // Matching the handle keeps other connections out of the count.
    auto mine = [&] {
        int n = 0;
        for (const auto& c : ras.EnumConnections())
            n += c.handle == conn && c.entry == "au-mail";
        return n;
    };
    EXPECT_EQ(mine(), 1);
    CMyRas::HangUp(conn);
    // Nothing waits between the two calls, so HangUp has to have the connection gone from the list
    // by the time it returns.
    EXPECT_EQ(mine(), 0);
    // A dialler that can't be started gives the same 0 as a refused name, not a handle to a
    // process that has already failed.
    EXPECT_EQ(CMyRas("/tmp", {"/nonexistent/dialler"}).Dial("x"), 0);
}

} // namespace myrastest
