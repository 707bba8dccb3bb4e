// The dialog-string file: fixtures are hand-written bytes of the file's rules (lines, comments,
// quoted fields, backslash-n, 0xFF), read both from a file and from memory.
#include "imageeditor/DialogStrings.h"

#include "vxtest/DataDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dlgstrtest {

// Parses the bytes from a file (the program's way) and checks that memory gives the same.
CDialogStringTable ParseBoth(const std::string& bytes)
{
    // A folder of its own: the cases run as parallel processes.
    std::string tmpl = (std::filesystem::temp_directory_path() / "vx_dlgstr_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the writable string and not a
    // literal.
    const std::filesystem::path dir = mkdtemp(tmpl.data());
    const std::string path = (dir / "ScreenString.dat").string();
    {
        // The inner block closes the stream before parsing, so the bytes have reached the file.
        // Binary mode keeps the line ends exactly as the fixture gives them.
        std::ofstream f(path, std::ios::binary);
        f << bytes;
    }
    CDialogStringTable fromFile, fromMemory;
    ParseDialogStrings(fromFile, path);
    ParseDialogStringBytes(fromMemory, bytes);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(fromFile.Count(), fromMemory.Count());
    // A count mismatch does not stop the test, so the loop runs only as far as the shorter table.
    for (int i = 0; i < std::min(fromFile.Count(), fromMemory.Count()); ++i) {
        EXPECT_EQ(fromFile.Entries()[size_t(i)].name, fromMemory.Entries()[size_t(i)].name);
        EXPECT_EQ(fromFile.Entries()[size_t(i)].text, fromMemory.Entries()[size_t(i)].text);
    }
    EXPECT_EQ(fromFile.FileName(), path);
    return fromFile;
}

// One input and the entries it must give. An id of -1 stands for a name the table does not know,
// and a null text for a line without a third field.
struct FileCase {
    const char* name;
    std::string bytes;
    std::vector<CDialogStringEntry> entries;
};

// Must stay above kFiles, whose initialiser uses it: both are set up at run time in the order they
// are written.
const std::string kJapanese = "\x83\x7B\x83\x5E\x83\x93";  // "botan" in CP932

// The 0xFF row is joined from two literals because the D after the escape is a hex digit and would
// be read as part of it. An unknown name, or a known one in the wrong case, is kept as an entry
// with id -1.
const FileCase kFiles[] = {
    {"backslash_n_becomes_cr", "DLG_STRING_OKSTR,x,Fine\\nthanks\r\n", {{0, "DLG_STRING_OKSTR", "Fine\rthanks"}}},
    {"quoted_comma_kept", "DLG_STRING_CANCELSTR,,\"Stop, now\"\n", {{1, "DLG_STRING_CANCELSTR", "Stop, now"}}},
    {"comment_changes_nothing", "//DLG_STRING_OKSTR,,Gone\nDLG_STRING_HELPSTR,,Help me\n",
     {{2, "DLG_STRING_HELPSTR", "Help me"}}},
    {"group_end_shares_the_next_id", "DLG_STRINGS1_MAX,,Group\n", {{183, "DLG_STRINGS1_MAX", "Group"}}},
    {"no_field_three", "DLG_STRING_HELPSTR,only two\n", {{2, "DLG_STRING_HELPSTR", std::nullopt}}},
    {"unknown_name_kept", "NOT_A_NAME,,Text\ndlg_string_okstr,,Case\n",
     {{-1, "NOT_A_NAME", "Text"}, {-1, "dlg_string_okstr", "Case"}}},
    {"empty_lines_and_cr_only", "\r\n\r\nDLG_STRING_OKSTR,,A\r\rDLG_STRING_MAX,,B",
     {{0, "DLG_STRING_OKSTR", "A"}, {3525, "DLG_STRING_MAX", "B"}}},
    {"ff_ends_the_text", std::string("DLG_STRING_OKSTR,,A\n\xFF") + "DLG_STRING_HELPSTR,,B\n",
     {{0, "DLG_STRING_OKSTR", "A"}}},
    {"japanese_text_kept", "DLG_VX_CHANGE_HUE,,\"" + kJapanese + "\"\n", {{DLG_VX_CHANGE_HUE, "DLG_VX_CHANGE_HUE", kJapanese}}},
    {"only_comments", "// one\n//two\n", {}},
    {"empty_file", "", {}},
};

class DialogStringFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(DialogStringFile, ParsesEntries)
{
    const FileCase& c = GetParam();
    const CDialogStringTable t = ParseBoth(c.bytes);
    // The counts must agree before the loop indexes the parsed entries by the expected ones.
    ASSERT_EQ(t.Count(), int(c.entries.size()));
    for (size_t i = 0; i < c.entries.size(); ++i) {
        EXPECT_EQ(t.Entries()[i].id, c.entries[i].id) << i;
        EXPECT_EQ(t.Entries()[i].name, c.entries[i].name) << i;
        EXPECT_EQ(t.Entries()[i].text, c.entries[i].text) << i;
    }
}

// Each case name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(DialogStrings, DialogStringFile, ::testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// 5000 characters: the first 4095 are one line, the rest continue as the next; a field keeps
// 2047 characters.
TEST(DialogStrings, LongLineSplitsAndLongFieldIsCut)
{
    // The prefix is 18 characters long, so 4077 letters fill the first line to exactly 4095. The
    // second prefix has 20, and 885 letters bring the total to 5000. The first field is then cut
    // from 4077 to 2047, while the second stays whole.
    std::string line = "DLG_STRING_OKSTR,," + std::string(4095 - 18, 'a');
    line += "DLG_STRING_HELPSTR,," + std::string(5000 - 4095 - 20, 'b');
    ASSERT_EQ(line.size(), 5000u);
    const CDialogStringTable t = ParseBoth(line + "\n");
    ASSERT_EQ(t.Count(), 2);
    EXPECT_EQ(t.Entries()[0].text, std::string(2047, 'a'));
    EXPECT_EQ(t.Entries()[1].id, DLG_STRING_HELPSTR);
    EXPECT_EQ(t.Entries()[1].text, std::string(5000 - 4095 - 20, 'b'));
}

TEST(DialogStrings, MissingFileLeavesTheTableEmpty)
{
    CDialogStringTable t;
    // The table is filled first, so the final count of 0 shows that a failed read clears earlier
    // entries and does not merely add none.
    ParseDialogStringBytes(t, "DLG_STRING_OKSTR,,A\n");
    ASSERT_EQ(t.Count(), 1);
    ParseDialogStrings(t, "/nonexistent/ScreenString.dat");
    EXPECT_EQ(t.Count(), 0);
}

// The arguments are the field and then the line, both counted from 1, and the empty line is not
// counted. So (2, 2) is the quoted field of the line that starts with d, and (3, 1) has to go back
// to the first line. A failed read returns -1 and empties the output.
TEST(DialogStrings, ReaderSeeksForwardAndBack)
{
    CTextFileReader r(true);
    std::string out = "x";
    EXPECT_EQ(r.ReadField(1, 1, &out), -1);  // nothing open
    EXPECT_TRUE(out.empty());
    ASSERT_EQ(r.OpenBytes("a,b,c\n\nd,\"e,f\"\ng"), 0);
    EXPECT_EQ(r.ReadField(0, 1, &out), -1);
    EXPECT_EQ(r.ReadField(1, 0, &out), -1);
    EXPECT_EQ(r.ReadField(2, 2, &out), 0);
    EXPECT_EQ(out, "e,f");
    EXPECT_EQ(r.ReadField(3, 1, &out), 0);  // back to the start
    EXPECT_EQ(out, "c");
    EXPECT_EQ(r.ReadField(1, 3, &out), 0);
    EXPECT_EQ(out, "g");
    EXPECT_EQ(r.ReadField(2, 3, &out), -1);  // fewer fields
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(r.ReadField(1, 4, &out), -1);  // past the end
    EXPECT_TRUE(r.CurrentLine().empty());
    EXPECT_EQ(r.ReadField(1, 2, &out), 0);
    EXPECT_EQ(out, "d");
    EXPECT_EQ(CTextFileReader().Open("/nonexistent/file"), -1);
}

// The capacity includes the terminating zero. The result is 0 on success, or the size needed when
// the buffer is too small.
struct ReplaceCase {
    const char* name;
    const char* text;
    size_t capacity;
    const char* old;
    const char* repl;
    size_t result;
    const char* after;
};

// "yy-yy" needs 6 bytes with its zero, so a capacity of 6 succeeds, while 5 returns 6 and leaves
// the text alone. "aaa" becomes "ba" because the search goes on after the replaced pair. An empty
// search text matches nothing.
const ReplaceCase kReplaces[] = {
    {"shrinks", "a\\nb\\n", 8, "\\n", "\r", 0, "a\rb\r"},
    {"grows_when_it_fits", "x-x", 6, "x", "yy", 0, "yy-yy"},
    {"too_small_changes_nothing", "x-x", 5, "x", "yy", 6, "x-x"},
    {"no_overlap", "aaa", 8, "aa", "b", 0, "ba"},
    {"empty_old", "abc", 8, "", "z", 0, "abc"},
    {"no_match", "abc", 4, "d", "zz", 0, "abc"},
};

class Replace : public ::testing::TestWithParam<ReplaceCase> {};

// The buffer is followed by guard bytes that must survive.
TEST_P(Replace, RewritesWithinCapacity)
{
    const ReplaceCase& c = GetParam();
    std::vector<char> buf(c.capacity + 8, '#');
    std::memcpy(buf.data(), c.text, std::strlen(c.text) + 1);
    EXPECT_EQ(ReplaceAll(buf.data(), c.capacity, c.old, c.repl), c.result);
    EXPECT_STREQ(buf.data(), c.after);
    for (size_t i = c.capacity; i < buf.size(); ++i)
        EXPECT_EQ(buf[i], '#') << i;
}

INSTANTIATE_TEST_SUITE_P(DialogStrings, Replace, ::testing::ValuesIn(kReplaces),
                         [](const auto& info) { return std::string(info.param.name); });

// The four lines become entries 0 to 3: two with default texts, an unknown name, and an id that
// has no text. Only the first two count as applied, hence the result 2.
TEST(DialogStrings, ApplyReplacesKnownTextsOnly)
{
    CDialogStringTable t;
    ParseDialogStringBytes(t, "DLG_STRING_OKSTR,,Yes\nDLG_STRING_HELPSTR\nNOT_A_NAME,,X\nDLG_STRINGS2_MAX,,Y\n");
    CDialogTexts texts;
    ASSERT_EQ(texts.GetDlgString(DLG_STRING_HELPSTR), "Help");
    EXPECT_EQ(ApplyDialogStrings(t, texts), 2);
    EXPECT_EQ(texts.GetDlgString(DLG_STRING_OKSTR), "Yes");
    // A line without field 3 empties a text that exists.
    EXPECT_EQ(texts.GetDlgString(DLG_STRING_HELPSTR), "");
    // An id without a text of its own stays without one.
    EXPECT_EQ(texts.GetDlgString(DLG_STRINGS2_MAX), "");

    int32_t id = 0;
    std::string text;
    // Indexes -1 and 4 lie outside the table, and entry 2 exists but has an unknown name, so all
    // three fail; entry 3 succeeds because its id is known.
    EXPECT_FALSE(GetDialogString(t, -1, &id, &text));
    EXPECT_FALSE(GetDialogString(t, 4, &id, &text));
    EXPECT_FALSE(GetDialogString(t, 2, &id, &text));
    EXPECT_EQ(id, -1);
    EXPECT_TRUE(GetDialogString(t, 3, &id, &text));
    EXPECT_EQ(id, 644);
}

TEST(DialogStrings, NameTableIsAscendingAndKeepsTheFixedIds)
{
    // Strictly rising ids also rule out duplicates.
    const auto& names = DialogStringNames();
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(names[i - 1].id, names[i].id) << names[i].name;
    const struct { const char* name; int32_t id; } fixed[] = {
        {"DLG_STRING_OKSTR", 0}, {"DLG_STRING_CANCELSTR", 1}, {"DLG_STRING_HELPSTR", 2},
        {"DLG_STRINGS1_MAX", 183}, {"DLG_STRINGS2_MAX", 644}, {"DLG_STRINGS3_MAX", 824},
        {"DLG_STRINGS4_MAX", 1442}, {"DLG_STRINGS5_MAX", 2232}, {"DLG_STRINGS6_MAX", 2756},
        {"DLG_STRING7_MAX", 3061}, {"DLG_STRING_MAX", 3525},
    };
    for (const auto& f : fixed)
        EXPECT_EQ(FindDialogStringId(f.name), f.id) << f.name;
    // The match is exact: a trailing space makes the name unknown.
    EXPECT_EQ(FindDialogStringId("DLG_STRING_MAX "), -1);
}

// Every name of the shipped file is known and every text it gives has a default to replace.
TEST(DialogStrings, ShippedFileNamesAreKnown)
{
    CDialogStringTable t;
    ParseDialogStrings(t, std::string(vxtest::DataDir()) + "/../../data/Screen/ScreenString.dat");
    // A file that cannot be read leaves the table empty, and the loop below would then pass
    // without checking anything.
    ASSERT_GT(t.Count(), 3);
    CDialogTexts texts;
    for (const CDialogStringEntry& e : t.Entries()) {
        EXPECT_GE(e.id, 0) << e.name;
        // The file's texts are never applied here, so this looks at the built-in default.
        EXPECT_FALSE(texts.GetDlgString(e.id).empty()) << e.name;
        EXPECT_TRUE(e.text && !e.text->empty()) << e.name;
    }
}

}  // namespace dlgstrtest
