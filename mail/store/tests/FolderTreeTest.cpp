/*
 * Runs the mail folder tree and its drop target against an ini file in a temporary folder. A test
 * writes the ini text first and then builds a tree on its path, because the tree takes its folders
 * from that file when it is initialised. From there on rows are addressed by index: the system
 * folders take 0 to 3 and the user folders follow from 4. The drop test goes from a point to a
 * row, through drag-over and drop, and then has to run the event loop before the handlers fire.
 */
#include "mailstore/FolderTree.h"

#include "mailstore/MailDropData.h"
#include "mailstore/MailStoreStrings.h"

#include "core/StringTable.h"
#include "ui/DragDrop.h"

#include <QtCore/QMimeData>
#include <QtWidgets/QApplication>
#include "core/FileUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const std::string kJapanese = "\x83\x81\x81\x5B\x83\x8B";  // "メール" in CP932 (0x5C-free)

class FolderTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mailstore::AddMailStoreStrings(CStringTable::Current());
        m_dir = m_tmp.GetPath();
        m_ini = (m_dir / "MailData.ini").string();
    }
    // The stream is a temporary, so it is closed when the statement ends and a tree built next
    // sees the full text. Opening it truncates the file, so a second call replaces the first text.
    // Binary mode keeps line ends and CP932 bytes as given.
    void WriteIni(const std::string& text) { std::ofstream(m_ini, std::ios::binary) << text; }
    std::string ReadIni() const
    {
        std::stringstream s;
        s << std::ifstream(m_ini, std::ios::binary).rdbuf();
        return s.str();
    }
    std::unique_ptr<CMailFolderTree> MakeTree()
    {
        auto tree = std::make_unique<CMailFolderTree>(m_ini);
        tree->Initialize();
        // The fixed size matters to the drop test: row rectangles and the empty point at (50, 290)
        // have to lie inside the view.
        tree->resize(200, 300);
        return tree;
    }
    std::vector<std::string> UserFolders(const CMailFolderTree& tree) const
    {
        std::vector<std::string> names;
        for (int p = CMailFolderTree::kFirstUserFolder; p < tree.TreeGetCount(); ++p)
            names.push_back(tree.TreeGetItemText(p));
        return names;
    }
    CVxTempFolder m_tmp;  // unique per test process
    fs::path m_dir;
    std::string m_ini;
};

TEST_F(FolderTreeTest, SystemFoldersComeFirst)
{
    auto tree = MakeTree();
    ASSERT_EQ(tree->TreeGetCount(), 4);
    const char* texts[] = {"Inbox", "Outbox", "Trash", "Search Results"};
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(tree->TreeGetItemText(p), texts[p]);
        // Image numbers start at 1, so row 0 has image 1 and row 3 has image 4. Row 3, the search
        // results, is the one system row that refuses drops.
        EXPECT_EQ(CFolderTreeCtrl::GetItemImage(tree->TreeGetItemByIndex(p)), p + 1);
        EXPECT_EQ(CFolderTreeCtrl::TreeCanDropOn(tree->TreeGetItemByIndex(p)), p != 3);
    }
}

TEST_F(FolderTreeTest, EmptyNameIsSkippedAndSaveRenumbers)
{
    // The count of 3 includes the blank entry, so two user folders remain. Saving writes 2 as the
    // count and closes the gap: the Japanese name moves from Folder003 to Folder002, and the stale
    // Folder003 key has to disappear from the file.
    WriteIni("[FolderList]\r\nNumFolders=3\r\nFolder001=Work\r\nFolder002=\r\nFolder003=" + kJapanese + "\r\n");
    auto tree = MakeTree();
    EXPECT_EQ(UserFolders(*tree), (std::vector<std::string>{"Work", kJapanese}));
    ASSERT_TRUE(tree->Save());
    const std::string text = ReadIni();
    EXPECT_NE(text.find("NumFolders=2"), std::string::npos) << text;
    EXPECT_NE(text.find("Folder001=Work"), std::string::npos) << text;
    EXPECT_NE(text.find("Folder002=" + kJapanese), std::string::npos) << text;
    EXPECT_EQ(text.find("Folder003"), std::string::npos) << text;
    EXPECT_EQ(UserFolders(*MakeTree()), (std::vector<std::string>{"Work", kJapanese}));

    // The folder "missing" is never created, so the tree starts without an ini file, and Save has
    // nowhere to write and has to report it.
    CMailFolderTree lost((m_dir / "missing" / "MailData.ini").string());
    lost.Initialize();
    EXPECT_FALSE(lost.Save());
}

TEST_F(FolderTreeTest, SortsByBytesAndFindsTheFirstOfCaseTwins)
{
    WriteIni("[FolderList]\nNumFolders=5\nFolder001=abc\nFolder002=" + kJapanese + "\nFolder003=ABC\nFolder004=b\n"
             "Folder005=B\n");
    auto tree = MakeTree();
    // The order follows unsigned byte values: A is 0x41, B 0x42, a 0x61, b 0x62, and the Japanese
    // name starts with 0x83. Compared as signed characters, 0x83 would be negative and that name
    // would come first.
    EXPECT_EQ(UserFolders(*tree), (std::vector<std::string>{"ABC", "B", "abc", "b", kJapanese}));
    // Lookup ignores case and stops at the lowest matching index. "aBc" fits ABC at 4 and abc at 6
    // and gives 4; "b" fits B at 5 and b at 7 and gives 5.
    EXPECT_EQ(tree->TreeFindItem("aBc"), 4);
    EXPECT_EQ(tree->TreeFindItem("b"), 5);
    EXPECT_EQ(tree->TreeFindItem("inbox"), 0);
    EXPECT_EQ(tree->TreeFindItem("none"), -1);
}

TEST_F(FolderTreeTest, NamesThatWouldLeaveTheFolderAreSkipped)
{
    // A name may be at most 1024 bytes long: the 1025 x's are dropped and the 1024 y's stay. Dot
    // names, separators, a colon and a bar are refused, so two of the nine entries survive.
    WriteIni("[FolderList]\nNumFolders=9\nFolder001=..\nFolder002=.\nFolder003=../up\nFolder004=a\\b\n"
             "Folder005=a:b\nFolder006=ok\nFolder007=" + std::string(1025, 'x') + "\nFolder008=" +
             std::string(1024, 'y') + "\nFolder009=a|b\n");
    EXPECT_EQ(UserFolders(*MakeTree()), (std::vector<std::string>{"ok", std::string(1024, 'y')}));
    // A CP932 trail byte equal to '\\' or '|' is part of a character, not a separator.
    EXPECT_TRUE(CMailFolderTree::IsValidFolderName("\x95\x5C"));
    EXPECT_TRUE(CMailFolderTree::IsValidFolderName("\x83\x7C"));
}

TEST_F(FolderTreeTest, CountBoundsTheNamesRead)
{
    // Keys need at least three digits without extra zeros, so Folder2 and Folder0001 are not taken
    // for numbers 2 and 1. Folder003 lies beyond the count. Folder002 is found although it stands
    // after Folder003 in the file.
    WriteIni("[FolderList]\nNumFolders=2\nFolder001=a\nFolder2=b\nFolder003=c\nFolder002=d\nFolder0001=e\n");
    EXPECT_EQ(UserFolders(*MakeTree()), (std::vector<std::string>{"a", "d"}));
    // Trying each number up to this count would mean two billion lookups, so the result has to
    // come from the keys that exist. Folder1000 also shows that four digits are fine once the
    // number needs them.
    WriteIni("[FolderList]\nNumFolders=2147483647\nFolder1000=z\n");
    EXPECT_EQ(UserFolders(*MakeTree()), (std::vector<std::string>{"z"}));
}

TEST_F(FolderTreeTest, DeletingKeepsASensibleSelection)
{
    WriteIni("[FolderList]\nNumFolders=4\nFolder001=a\nFolder002=b\nFolder003=c\nFolder004=d\n");
    struct Case {
        int selected, deleted, expected;
    };
    // Rows 4 to 7 hold a to d. Deleting the selected row moves the selection to the row above: 6
    // gives 5, and 7 gives 6. Row 0 has none above it, so nothing stays selected and the index is
    // -1.
    const Case cases[] = {{6, 6, 5}, {6, 4, 6}, {6, 7, 6}, {7, 7, 6}, {0, 0, -1}};
    for (const Case& c : cases) {
        // Each case needs its own tree, as the deletion changes it. The ini file keeps its four
        // names, so a tree starts with 8 rows and ends with 7.
        auto tree = MakeTree();
        tree->TreeSelectItem(c.selected);
        tree->TreeDeleteItem(c.deleted);
        EXPECT_EQ(tree->TreeGetSelIndex(), c.expected) << c.selected << " " << c.deleted;
        EXPECT_EQ(tree->TreeGetCount(), 7);
    }
}

TEST_F(FolderTreeTest, DropsGoToFoldersThatTakeThem)
{
    WriteIni("[FolderList]\nNumFolders=1\nFolder001=User\n");
    auto tree = MakeTree();
    CFolderDropTarget target(*tree, CMailDropData::kPrivateFormat);
    const auto pointOf = [&](int p) { return tree->visualItemRect(tree->TreeGetItemByIndex(p)).center(); };
    const QPoint empty(50, 290);
    // Checked first, because the "empty space" case below would prove nothing if a row reached
    // down to this point.
    ASSERT_EQ(tree->TreeHitTest(empty), nullptr);

    const std::string eml = (m_dir / "m.eml").string();
    std::ofstream(eml, std::ios::binary) << "From: a@example.jp\r\nTo: b@example.jp\r\nSubject: S\r\n\r\nBody\r\n";
    QMimeData files;
    VxSetDropFiles(files, {eml});
    QMimeData own;
    VxSetPrivateBlock(own, CMailDropData::kPrivateFormat, {'I', 0});
    QMimeData text;
    text.setText("x");

    struct Case {
        const char* name;
        const QMimeData* data;
        QPoint at;
        Qt::DropAction effect;
    };
    const Case cases[] = {
        {"files on Inbox", &files, pointOf(0), Qt::CopyAction},
        {"own on user", &own, pointOf(4), Qt::MoveAction},
        {"files on Search Results", &files, pointOf(3), Qt::IgnoreAction},
        {"own on empty space", &own, empty, Qt::IgnoreAction},
        {"text", &text, pointOf(0), Qt::IgnoreAction},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(target.OnDragOver(*c.data, c.at), c.effect) << c.name;
        // A drop is accepted exactly where drag-over offered an action, so the cursor shown to the
        // user and the outcome agree. Either way the highlight is cleared.
        EXPECT_EQ(target.OnDrop(*c.data, c.at), c.effect != Qt::IgnoreAction) << c.name;
        EXPECT_EQ(tree->GetDropHilite(), nullptr) << c.name;
    }

    // The highlight follows the drag until it leaves.
    EXPECT_EQ(target.OnDragOver(files, pointOf(3)), Qt::IgnoreAction);
    EXPECT_EQ(tree->GetDropHilite(), tree->TreeGetItemByIndex(3));
    target.OnDragLeave();
    EXPECT_EQ(tree->GetDropHilite(), nullptr);

    int mailDrop = -1, emailDrop = -1;
    tree->SetMailDropHandler([&](int p) { mailDrop = p; });
    tree->SetEmailDropHandler([&](int p) { emailDrop = p; });
    ASSERT_TRUE(target.OnDrop(files, pointOf(1)));
    ASSERT_TRUE(target.OnDrop(own, pointOf(4)));
    EXPECT_EQ(emailDrop, -1);  // handed on after the drop returns
    QApplication::processEvents();
    EXPECT_EQ(emailDrop, 1);
    EXPECT_EQ(mailDrop, 4);
    ASSERT_EQ(tree->GetDroppedMails().GetCount(), 1);
    EXPECT_EQ(tree->GetDroppedMails().GetAt(0)->m_mail.GetSubject(), "S");
    EXPECT_EQ(tree->GetMailDropBlock(), (std::vector<uint8_t>{'I', 0}));
    // The next e-mail drop replaces the mails of the last.
    ASSERT_TRUE(target.OnDrop(files, pointOf(0)));
    EXPECT_EQ(tree->GetDroppedMails().GetCount(), 1);
}

} // namespace
