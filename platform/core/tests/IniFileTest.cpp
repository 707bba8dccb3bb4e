/*
 * Checks CIniFile and ParseProfileInt: lookup, number parsing, changes, and the way back through
 * text or disk. Many tests load kFixture, whose irregular lines each stand for a reading rule, and
 * then query or change the result. The writing tests feed ToString into a second CIniFile, so
 * writer and reader are checked against each other. The on-disk tests add loading and saving by
 * path, including loads and saves that fail.
 */
#include "core/IniFile.h"

#include "core/FileUtil.h"
#include "CoreTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <sys/stat.h>

namespace {

using std::string;

// A hand-written file the way people and older versions leave them: CRLF, odd spacing,
// mixed case, comments, quotes, a repeated section.
const string kFixture =
    "\xEF\xBB\xBF; written by hand\r\n"
    "[Settings]\r\n"
    "  Volume = 80  \r\n"
    "Title=\x95\x5C\x83\x5C\r\n"
    "Empty=\r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Tempo=  -12abc\r\n"
    "Word=abc\r\n"
    "Path=a=b\r\n"
    "; a comment\r\n"
    "NoEquals\r\n"
    "\r\n"
    "[ Window ]\r\n"
    "X=10\r\n"
    "[settings]\r\n"
    "Later=1\r\n"
    "Volume=99\r\n"
    "[\x83\x61]\r\n"
    "k=kana\r\n";

// def is mostly "-", a value the fixture does not hold, so a missing key can be told from one that
// is present but empty.
struct LookupCase {
    const char* name;
    string section, key, def;
    string expected;
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class IniLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(IniLookup, ReadsLikeThePrivateProfile)
{
    CIniFile ini;
    ASSERT_TRUE(ini.LoadFromString(kFixture));
    const auto& c = GetParam();
    EXPECT_EQ(ini.GetString(c.section, c.key, c.def), c.expected);
}

// Section and key names match without regard to ASCII case. Volume stands twice, 80 in [Settings]
// and 99 in the later [settings]; the two sections are joined and the first value, 80, is
// returned. A quote is removed only together with its partner at the other end.
INSTANTIATE_TEST_SUITE_P(Fixture, IniLookup, ::testing::Values(
    LookupCase{"Trimmed", "Settings", "Volume", "-", "80"},
    LookupCase{"SectionCase", "SETTINGS", "volume", "-", "80"},
    LookupCase{"Cp932Value", "settings", "TITLE", "-", "\x95\x5C\x83\x5C"},
    LookupCase{"EmptyValueIsNotMissing", "Settings", "Empty", "-", ""},
    LookupCase{"QuotesRemoved", "Settings", "Quoted", "-", "  padded  "},
    LookupCase{"SingleQuotesRemoved", "Settings", "Single", "-", "x"},
    LookupCase{"UnmatchedQuoteKept", "Settings", "Half", "-", "\"open"},
    LookupCase{"SplitAtFirstEquals", "Settings", "Path", "-", "a=b"},
    LookupCase{"CommentIsNoValue", "Settings", "; a comment", "-", "-"},
    LookupCase{"LineWithoutEqualsIsNoValue", "Settings", "NoEquals", "-", "-"},
    LookupCase{"MissingKey", "Settings", "Nothing", "dflt", "dflt"},
    LookupCase{"MissingSection", "Nowhere", "Volume", "dflt", "dflt"},
    LookupCase{"SectionNameTrimmed", "window", "x", "-", "10"},
    LookupCase{"RepeatedSectionJoinsFirst", "Settings", "Later", "-", "1"},
    LookupCase{"FirstValueWins", "Settings", "volume", "-", "80"},
    LookupCase{"BomIgnored", "Settings", "Word", "-", "abc"},
    LookupCase{"Cp932SectionName", "\x83\x61", "K", "-", "kana"},
    // 83 41 is another katakana; its trail byte only looks like the upper case of 61.
    LookupCase{"TrailBytesNeverFolded", "\x83\x41", "K", "-", "-"}),
    [](const auto& info) { return string(info.param.name); });

TEST(IniFile, IntegersUseDefaultOnlyWhenMissingOrEmpty)
{
    CIniFile ini;
    ini.LoadFromString(kFixture);
    EXPECT_EQ(ini.GetInt("Settings", "Volume", 5), 80);
    // Leading blanks are skipped and reading stops at the first character that is not a digit:
    // "-12abc" gives -12.
    EXPECT_EQ(ini.GetInt("Settings", "Tempo", 5), -12);
    EXPECT_EQ(ini.GetInt("Settings", "Word", 5), 0);  // present but not a number
    // "Empty=" yields the default here, although GetString returns an empty string for the same
    // key and not its default.
    EXPECT_EQ(ini.GetInt("Settings", "Empty", 5), 5);
    EXPECT_EQ(ini.GetInt("Settings", "Missing", 5), 5);
    EXPECT_EQ(ini.GetInt("Missing", "Volume", -3), -3);
}

struct IntCase {
    string text;
    int expected;
};

void PrintTo(const IntCase& c, std::ostream* os) { *os << Printable(c.text); }

class ProfileInt : public ::testing::TestWithParam<IntCase> {};

TEST_P(ProfileInt, Parses)
{
    EXPECT_EQ(ParseProfileInt(GetParam().text), GetParam().expected);
}

// Blanks, one optional sign, then decimal digits up to the first other character; without digits
// the result is 0, so "- 5" and "0x1F" both give 0. Large values wrap modulo 2^32 into a signed
// int: 4294967295 becomes -1, 2147483648 becomes INT_MIN and 4294967296 becomes 0.
INSTANTIATE_TEST_SUITE_P(Rules, ProfileInt, ::testing::Values(
    IntCase{"12", 12},
    IntCase{"  -12abc", -12},
    IntCase{"+7", 7},
    IntCase{"007", 7},
    IntCase{"12 34", 12},
    IntCase{"x", 0},
    IntCase{"", 0},
    IntCase{"-", 0},
    IntCase{"- 5", 0},
    IntCase{"0x1F", 0},
    IntCase{"2147483647", INT_MAX},
    IntCase{"-2147483648", INT_MIN},
    IntCase{"4294967295", -1},  // an unsigned value written as such reads back as its bits
    IntCase{"2147483648", INT_MIN},
    IntCase{"4294967296", 0}));

// expected differs from value only where the INI format cannot carry the value unchanged.
struct ValueCase {
    const char* name;
    string value;
    string expected;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class IniWriteRead : public ::testing::TestWithParam<ValueCase> {};

TEST_P(IniWriteRead, ValueReadsBackAfterSaveAndLoad)
{
    CIniFile ini;
    ini.SetString("S", "K", GetParam().value);
    CIniFile again;
    again.LoadFromString(ini.ToString());
    EXPECT_EQ(again.GetString("S", "K", "missing"), GetParam().expected);
    // A value that spilled over into further lines could add keys to the section, so the key list
    // is checked along with the value.
    EXPECT_EQ(again.Keys("S"), std::vector<string>{"K"});
}

// Loading trims bare blanks and strips one pair of matching quotes, so the writer has to protect
// padded and quoted values for them to survive. A lone quote must not be taken for a pair with
// itself. Backslashes are not escapes, whether they stand alone or form the second byte of a
// character.
INSTANTIATE_TEST_SUITE_P(Values, IniWriteRead, ::testing::Values(
    ValueCase{"Plain", "abc", "abc"},
    ValueCase{"Empty", "", ""},
    ValueCase{"Padded", "  two  ", "  two  "},
    ValueCase{"Tab", "\tx", "\tx"},
    ValueCase{"InQuotes", "\"q\"", "\"q\""},
    ValueCase{"InSingleQuotes", "'q'", "'q'"},
    ValueCase{"OneQuote", "\"", "\""},
    ValueCase{"Cp932With5CTrail", "\x95\x5C\x83\x5C\\", "\x95\x5C\x83\x5C\\"},
    ValueCase{"EqualsInside", "a=b", "a=b"},
    // A line break would start a new line in the file (a new value or section).
    ValueCase{"LineBreaksBecomeSpaces", "a\n[Other]\nK=evil", "a [Other] K=evil"},
    ValueCase{"CarriageReturnInside", "a\rb", "a\rb"}),
    [](const auto& info) { return string(info.param.name); });

TEST(IniFile, WriteReplacesValueWhateverTheCase)
{
    CIniFile ini;
    ini.LoadFromString(kFixture);
    ini.SetString("SETTINGS", "volume", "1");
    ini.SetInt("window", "X", -4);
    EXPECT_EQ(ini.GetInt("Settings", "Volume", 0), 1);
    EXPECT_EQ(ini.GetInt("Window", "x", 0), -4);
    const auto keys = ini.Keys("Settings");
    // The count compares exact case, so it also shows that the key keeps the file's spelling
    // "Volume" though it was written as "volume". Of the two copies, 80 became 1 and 99 stays.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "Volume"), 2);  // first one replaced, none added
    // Writing to "SETTINGS" and "window" found the existing sections. Names are listed as first
    // spelled in the file, trimmed of blanks.
    EXPECT_EQ(ini.Sections(), (std::vector<string>{"Settings", "Window", "\x83\x61"}));
}

TEST(IniFile, DeleteValueAndSection)
{
    CIniFile ini;
    ini.LoadFromString(kFixture);
    ini.DeleteValue("settings", "VOLUME");
    // If only the first copy were removed, the later 99 would come to light as the current value.
    EXPECT_FALSE(ini.HasValue("Settings", "Volume"));  // both copies
    EXPECT_TRUE(ini.HasValue("Settings", "Title"));
    ini.DeleteSection("SETTINGS");
    EXPECT_FALSE(ini.HasSection("Settings"));
    // The repeated section was joined to the first, so one delete takes the contents of both.
    EXPECT_EQ(ini.GetString("Settings", "Title", "gone"), "gone");
    EXPECT_TRUE(ini.HasSection("Window"));
    ini.DeleteSection("Absent");  // no effect
    EXPECT_EQ(ini.Sections(), (std::vector<string>{"Window", "\x83\x61"}));
}

TEST(IniFile, SaveKeepsCommentsAndReloadsToTheSameText)
{
    CIniFile ini;
    ini.LoadFromString(kFixture);
    ini.SetString("Window", "Y", "20");
    const string text = ini.ToString();
    EXPECT_NE(text.find("; written by hand\n"), string::npos);
    EXPECT_NE(text.find("; a comment\nNoEquals\n"), string::npos);
    // The new key follows the last one of its section. The header loses its inner blanks, and
    // lines end in LF though the fixture used CRLF.
    EXPECT_NE(text.find("[Window]\nX=10\nY=20\n"), string::npos);
    CIniFile again;
    again.LoadFromString(text);
    // Tidying happens once: saving what was loaded from saved text must change nothing more.
    EXPECT_EQ(again.ToString(), text);
}

// GoogleTest builds a new fixture object for each test, so every test starts with an empty folder
// that is removed with the object.
class IniOnDisk : public ::testing::Test {
protected:
    CVxTempFolder m_dir{"~VXtest"};
};

TEST_F(IniOnDisk, WriteCreatesTheFileAndTheSection)
{
    const string path = m_dir.FilePath("new.ini");
    // The constructor takes a path that does not exist yet: the object starts empty and Save later
    // creates the file there.
    CIniFile ini(path);
    EXPECT_TRUE(ini.Sections().empty());
    ini.SetInt("Main", "Count", 3);
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadText(path), "[Main]\nCount=3\n");
    CIniFile reread;
    EXPECT_TRUE(reread.Load(path));
    EXPECT_EQ(reread.GetInt("main", "count", 0), 3);
}

TEST_F(IniOnDisk, MissingFileLoadsEmptyButUnreadableFails)
{
    CIniFile ini;
    // A missing file counts as an empty one, so a program's first run needs no special case. A
    // path that exists but cannot be read as a file is an error.
    EXPECT_TRUE(ini.Load(m_dir.FilePath("absent.ini")));
    EXPECT_FALSE(ini.Load(m_dir.GetPath()));  // a folder, not a file
    EXPECT_FALSE(CIniFile().Save());          // no path to save to
}

TEST_F(IniOnDisk, FailedSaveLeavesOldFile)
{
    const string path = m_dir.FilePath("keep.ini");
    WriteText(path, "[A]\nB=1\n");
    CIniFile ini(path);
    ini.SetString("A", "B", "2");
    // The parent folder does not exist, so nothing can be written there. The changed value lives
    // only in memory, and the file it was loaded from must keep B=1.
    EXPECT_FALSE(ini.SaveAs(m_dir.FilePath("no-such-folder") + "/x.ini"));
    EXPECT_EQ(ReadText(path), "[A]\nB=1\n");
}

} // namespace
