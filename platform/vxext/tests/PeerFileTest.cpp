// Dial-up entries as pppd peer files: hand-written peer and secrets files (pppd's option
// syntax) read, entries written and read back, names a peer file may have.
#include "vxext/PeerFile.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace peerfiletest {

// Reads peer files the way a person might write them. The number is taken from the dial command
// inside the connect script, after ATDT or ATDP in either case. A command such as ATD*99# gives an
// empty number and the file still counts as an entry, whereas a file without a device line
// doesn't.
TEST(PeerFile, HandWrittenPeerFilesRead)
{
    struct Case {
        const char* text;
        bool ok;
        CRasEntry entry;
    } cases[] = {
        {"/dev/ttyACM0 115200\nconnect \"/usr/sbin/chat -v '' ATZ OK ATDT7859 CONNECT ''\"\nuser \"dialup@au.example\"\n",
         true, {"/dev/ttyACM0", "7859", "dialup@au.example"}},
        // Comments, single quotes, escapes, pulse dialling, a second device ignored.
        {"# mine\n/dev/rfcomm0 # bluetooth\nuser 'a b'\nconnect 'chat \"\" atdp0120 CONNECT'\n/dev/ttyUSB1\n", true,
         {"/dev/rfcomm0", "0120", "a b"}},
        {"/dev/ttyUSB0\nuser x\\ y\nconnect \"chat ATD*99# CONNECT\"\n", true, {"/dev/ttyUSB0", "", "x y"}},
        {"user nobody\nconnect \"chat ATDT1\"\n", false, {}},  // no device
        {"#/dev/ttyACM0\n", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        // Filled beforehand to show both outcomes: a refused file leaves the caller's entry
        // untouched, and an accepted one replaces the three fields, even with an empty number.
        CRasEntry e{"keep", "keep", "keep"};
        EXPECT_EQ(vxras::ParsePeerFile(c.text, e), c.ok) << c.text;
        EXPECT_EQ(e, (c.ok ? c.entry : CRasEntry{"keep", "keep", "keep"})) << c.text;
    }
    CRasEntry big;
    // The blanks alone reach the size limit, so the device line in front puts the text over it.
    EXPECT_FALSE(vxras::ParsePeerFile("/dev/ttyACM0\n" + std::string(vxras::kMaxFileBytes, ' '), big));
}

// Refusal is stricter here than in reading: an empty number is read but not written. A quote with
// a line break in the user name would start an option line of its own, and a backslash at the end
// would escape the closing quote.
TEST(PeerFile, EntriesWriteAndReadBackOrAreRefused)
{
    struct Case {
        CRasEntry entry;
        bool ok;
    } cases[] = {
        {{"/dev/ttyACM0", "7859", "dialup@au.example"}, true},
        {{"/dev/ttyUSB2", "0120444444", "ユーザー"}, true},
        {{"/dev/ttyACM0", "78a9", "u"}, false},
        {{"/dev/ttyACM0", "", "u"}, false},
        {{"ttyACM0", "7859", "u"}, false},
        {{"/dev/tty ACM0", "7859", "u"}, false},
        {{"/dev/ttyACM0", "7859", "a\"\nplugin evil.so"}, false},
        {{"/dev/ttyACM0", "7859", "a\\"}, false},
    };
    for (const Case& c : cases) {
        std::string text;
        ASSERT_EQ(vxras::FormatPeerFile(c.entry, text), c.ok) << c.entry.user;
        if (!c.ok)
            continue;
        CRasEntry back;
        EXPECT_TRUE(vxras::ParsePeerFile(text, back));
        EXPECT_EQ(back, c.entry);
        // An entry has no field for this option, so reading it back can't show it. Splitting into
        // words finds it as a whole option and not as part of another.
        const auto words = vxras::SplitOptionWords(text);
        EXPECT_NE(std::find(words.begin(), words.end(), "defaultroute"), words.end());
    }
}

// Secrets files have columns parted by runs of blanks or tabs, with either kind of quote. The
// client and the secret are kept, the server and the addresses are dropped, and a line too short
// to hold a secret is skipped.
TEST(PeerFile, SecretsAndNames)
{
    const std::string secrets = "# Secrets for authentication using PAP\n"
                                "# client\tserver\tsecret\t\t\tIP addresses\n"
                                "\"dialup@au.example\"\t*\t\"qx\"\t*\n"
                                "other * 'p w' 10.0.0.1\n"
                                "short *\n";
    EXPECT_EQ(vxras::ParseSecrets(secrets),
              (std::vector<CRasSecret>{{"dialup@au.example", "qx"}, {"other", "p w"}}));
    std::string line;
    ASSERT_TRUE(vxras::FormatSecret({"ユーザー@au.example", "qx"}, line));
    // A formatted line is a complete secrets file by itself, so it can go straight back to the
    // parser.
    EXPECT_EQ(vxras::ParseSecrets(line), (std::vector<CRasSecret>{{"ユーザー@au.example", "qx"}}));
    // A quote inside the secret would end its quoted word early, so it is refused and not escaped.
    EXPECT_FALSE(vxras::FormatSecret({"u", "a\"b"}, line));
    EXPECT_FALSE(vxras::FormatSecret({"", "qx"}, line));

    // Names become file names and words on the dialler's command line: a slash would lead to
    // another folder, a leading dash would look like an option, and a leading dot would hide the
    // file.
    struct Name {
        const char* name;
        bool valid;
    } names[] = {{"au-mail", true}, {"Au_Net.1", true}, {"", false}, {".hidden", false}, {"-opt", false},
                 {"../etc", false}, {"a/b", false}, {"a b", false}, {"日本", false}, {"?????", false}};
    for (const Name& n : names)
        EXPECT_EQ(vxras::IsValidEntryName(n.name), n.valid) << n.name;
    EXPECT_TRUE(vxras::IsValidEntryName(std::string(64, 'a')));
    // 64 characters is the longest name accepted.
    EXPECT_FALSE(vxras::IsValidEntryName(std::string(65, 'a')));
}

} // namespace peerfiletest
