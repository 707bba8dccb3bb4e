// Face marks over a folder, and the message window's face-mark and pictograph commands.
#include "mailtools/FaceMark.h"
#include "mailtools/SpecCharPicker.h"
#include "mailtools/ToolStrings.h"

#include "core/CodePage.h"
#include "core/Profile.h"
#include "core/StringTable.h"
#include "ui/ControlId.h"
#include "ui/MessageBox.h"
#include "vxext/MyFileDialog.h"
#include "vxext/SpecCharEdit.h"
#include "vxtest/DataDir.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include "vxtest/StoredAsChecked.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Six bytes for five characters, because the low line takes two. The hex escape 51 ends at the
// caret, which is no hex digit, so the bytes stay as meant.
const std::string kKaomoji = "(^\x81\x51^)";  // CP932 text art with a full-width low line

// Creates the missing folders above the file, then replaces what the file held. The stream is a
// temporary, so it is closed and the bytes are on disk before the function returns. Binary mode
// keeps CR LF and NUL bytes as given.
void Write(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Read(const fs::path& path)
{
    // A file that cannot be opened reads as an empty string, so a comparison with expected
    // contents fails instead of stopping the test.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Names under a tree item (the roots for null), sorted: the file system's order is its own.
std::set<std::string> Names(const QTreeWidget& tree, const QTreeWidgetItem* parent = nullptr)
{
    // A set hides duplicates: two items of the same name would look like one. Where that matters a
    // test also compares childCount.
    std::set<std::string> out;
    const int n = parent ? parent->childCount() : tree.topLevelItemCount();
    for (int i = 0; i < n; ++i)
        out.insert((parent ? parent->child(i) : tree.topLevelItem(i))->text(0).toStdString());
    return out;
}

// Titles are compared exactly, case included, and the first match wins. Without a name the genre
// itself is returned, with one a face mark below it, and null when there is no match. The tree
// owns the item, so tests look it up again after a command rather than keep the pointer.
QTreeWidgetItem* Find(const QTreeWidget& tree, const std::string& genre, const std::string& name = {})
{
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* g = tree.topLevelItem(i);
        if (g->text(0).toStdString() != genre)
            continue;
        if (name.empty())
            return g;
        for (int j = 0; j < g->childCount(); ++j)
            if (g->child(j)->text(0).toStdString() == name)
                return g->child(j);
    }
    return nullptr;
}

// Hands out the same path for each request without looking at the request, until a test sets
// another one. It starts as an empty optional.
class FileAnswer : public IFileDialogScript {
public:
    std::optional<std::string> path;
    std::optional<std::string> Answer(const CMyFileDialog::Request&) override { return path; }
};

// Builds a small face-mark folder on disk for each test and takes the place of the user: boxes
// records and answers message boxes, files answers the file dialog, and the runner set by Answer
// fills in the edit and genre dialogs. Tests then drive the real dialog and compare the tree, the
// files on disk and the recorded messages.
class FaceMarkFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tools' texts go into the current string table before a test creates a dialog, as the
        // tests compare messages word for word.
        mailtools::AddToolStrings(CStringTable::Current());
        folder = dir.filePath(QStringLiteral("MailFaceMarks")).toStdString() + "/";
        Write(fs::path(folder) / "Smile" / "happy.fmk", kKaomoji);
        // The explicit length of 10 is needed: 3 letters, the NUL and 6 letters. Built from the
        // literal alone, the string would end at the NUL. The upper-case extension also checks
        // that matching ignores case.
        Write(fs::path(folder) / "Smile" / "LOUD.FMK", std::string("yay\0hidden", 10));
        // Two decoys follow that must stay out of the tree: a file with another extension, and a
        // folder whose name ends like a face mark.
        Write(fs::path(folder) / "Smile" / "notes.txt", "not a face mark");
        fs::create_directories(fs::path(folder) / "Smile" / "sub.fmk");
        // A genre folder with a dot in its name. Its title is cut at the dot, so this file is not
        // found under it.
        Write(fs::path(folder) / "x.y" / "lost.fmk", "in x.y");
        // Install returns the script that was active before, which TearDown puts back while files
        // still exists.
        oldScript = IFileDialogScript::Install(&files);
    }
    void TearDown() override
    {
        IFileDialogScript::Install(oldScript);
        // The runner outlives the test body, and one test's runner refers to a local counter, so
        // it must not stay installed for the next test.
        mailtools::SetDialogRunner(nullptr);
    }
    // The next edit or genre dialog gets these fields and answer.
    static void Answer(std::string name, std::string text = {}, bool ok = true)
    {
        // The values are captured by copy because the dialog runs after Answer has returned. The
        // runner stays in place, so later dialogs get the same fields until Answer is called
        // again.
        mailtools::SetDialogRunner([name, text, ok](QDialog& d) {
            if (auto* edit = dynamic_cast<CFaceMarkEditDlg*>(&d)) {
                edit->NameEdit()->setText(QString::fromStdString(name));
                // The text comes in as CP932 and is converted for Qt, whereas the name is taken as
                // UTF-8 right away.
                edit->TextEdit()->setPlainText(QString::fromStdString(cp932::ToUtf8(text)));
            } else if (auto* genre = dynamic_cast<CFaceMarkGenreDlg*>(&d)) {
                genre->NameEdit()->setText(QString::fromStdString(name));
            }
            // Cancel is played after the fields were filled in, so a test can see that typed
            // values are dropped.
            if (!ok)
                return int(QDialog::Rejected);
            // Goes through the dialog's own accept, so its checks run as they would for the OK
            // button. If they refuse, result is not Accepted and the command sees that.
            d.accept();
            return d.result();
        });
    }

    // Must stay before profile, whose initializer takes a path from it. Members are destroyed in
    // reverse order, so the folder is also removed last.
    QTemporaryDir dir;
    std::string folder;
    // Lies in the temporary folder, so a target stored by one test cannot reach the next.
    CProfile profile = CProfile::AtPath(dir.filePath(QStringLiteral("mail.ini")).toStdString());
    CMessageBoxScript boxes;
    FileAnswer files;
    // Not owned; kept so that TearDown can restore it.
    IFileDialogScript* oldScript = nullptr;
};

TEST_F(FaceMarkFixture, TreeShowsGenreTitlesAndFmkFiles)
{
    CFaceMarkDlg dlg(folder, &profile);
    const CFaceMarkTreeCtrl& tree = *dlg.Tree();
    EXPECT_EQ(Names(tree), (std::set<std::string>{"Smile", "x"}));
    // The extension is dropped from the names whatever its case, and neither notes.txt nor the
    // folder sub.fmk is listed.
    EXPECT_EQ(Names(tree, Find(tree, "Smile")), (std::set<std::string>{"happy", "LOUD"}));
    EXPECT_EQ(Find(tree, "x")->childCount(), 0);  // looked for in the folder "x"
    // The dialog opens with a genre selected, not a face mark, which is why there is no text yet.
    ASSERT_TRUE(tree.Selected());
    EXPECT_EQ(CFaceMarkTreeCtrl::Kind(tree.Selected()), CFaceMarkTreeCtrl::kGenre);
    EXPECT_EQ(dlg.GetText(), "");
}

TEST_F(FaceMarkFixture, PreviewShowsTheFileUpToANul)
{
    CFaceMarkDlg dlg(folder, &profile);
    dlg.Tree()->setCurrentItem(Find(*dlg.Tree(), "Smile", "LOUD"));
    // The file holds 10 bytes, but the text ends at the NUL after 3.
    EXPECT_EQ(dlg.GetText(), "yay");
    EXPECT_EQ(dlg.Preview()->toPlainText(), QStringLiteral("yay"));
    dlg.Tree()->setCurrentItem(Find(*dlg.Tree(), "Smile", "happy"));
    EXPECT_EQ(dlg.GetText(), kKaomoji);
    // Going from a face mark back to its genre must clear the old preview.
    dlg.Tree()->setCurrentItem(Find(*dlg.Tree(), "Smile"));
    EXPECT_EQ(dlg.GetText(), "");
    EXPECT_TRUE(dlg.Preview()->toPlainText().isEmpty());
}

TEST_F(FaceMarkFixture, OkNeedsAFaceMarkAndWritesTheTarget)
{
    CFaceMarkDlg dlg(folder, &profile);
    // Shown so that isVisible can tell below whether the refused OK left the dialog open.
    dlg.show();
    // A genre is still selected at this point, so OK asks for a face mark instead of closing.
    dlg.accept();
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Select face mark data."}));
    EXPECT_TRUE(dlg.isVisible());
    dlg.Tree()->setCurrentItem(Find(*dlg.Tree(), "Smile", "happy"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Nothing was stored before, so 1 is the default target. Reading with -1 as the fallback tells
    // a written value from a missing key.
    EXPECT_EQ(dlg.GetTarget(), 1);
    EXPECT_EQ(profile.GetProfileInt("DlgFacemark", "ReflectType", -1), 1);
}

TEST_F(FaceMarkFixture, CommandStatesFollowTheSelection)
{
    CFaceMarkDlg dlg(folder, &profile);
    struct Case { const char* select; bool add, edit, rename; };
    // Adding works with a face mark selected too, as its genre is then used. Editing and deleting
    // need a face mark, and renaming or deleting a genre needs the genre itself.
    const Case cases[] = {{"genre", true, false, true}, {"facemark", true, true, false}, {"none", false, false, false}};
    for (const Case& c : cases) {
        const std::string s = c.select;
        // Clears the selection but not Qt's current item. In the last case the face mark is
        // therefore still current, and the commands must go by the selection.
        dlg.Tree()->clearSelection();
        if (s == "genre")
            dlg.Tree()->setCurrentItem(Find(*dlg.Tree(), "Smile"));
        else if (s == "facemark")
            dlg.Tree()->setCurrentItem(Find(*dlg.Tree(), "Smile", "happy"));
        EXPECT_EQ(dlg.IsCommandEnabled(CFaceMarkDlg::ID_ADD_FACEMARK), c.add) << s;
        EXPECT_EQ(dlg.IsCommandEnabled(CFaceMarkDlg::ID_ADD_FROM_FILE), c.add) << s;
        EXPECT_EQ(dlg.IsCommandEnabled(CFaceMarkDlg::ID_EDIT_FACEMARK), c.edit) << s;
        EXPECT_EQ(dlg.IsCommandEnabled(CFaceMarkDlg::ID_DELETE_FACEMARK), c.edit) << s;
        EXPECT_EQ(dlg.IsCommandEnabled(CFaceMarkDlg::ID_RENAME_GENRE), c.rename) << s;
        EXPECT_EQ(dlg.IsCommandEnabled(CFaceMarkDlg::ID_DELETE_GENRE), c.rename) << s;
    }
}

TEST_F(FaceMarkFixture, AddingAnExistingNameReplacesItsContents)
{
    CFaceMarkDlg dlg(folder, &profile);
    // A face mark is selected here, not its genre; the new one goes into the genre it belongs to.
    dlg.Tree()->setCurrentItem(Find(*dlg.Tree(), "Smile", "LOUD"));
    Answer("happy", "new art");
    ASSERT_TRUE(dlg.RunCommand(CFaceMarkDlg::ID_ADD_FACEMARK));
    EXPECT_EQ(Names(*dlg.Tree(), Find(*dlg.Tree(), "Smile")), (std::set<std::string>{"happy", "LOUD"}));
    // Counted as well, since the set above would not show a second item called happy.
    EXPECT_EQ(Find(*dlg.Tree(), "Smile")->childCount(), 2);
    EXPECT_EQ(Read(fs::path(folder) / "Smile" / "happy.fmk"), "new art");
    EXPECT_EQ(dlg.GetText(), "new art");  // the new item is selected and previewed
    // A new name adds a file; nothing selected asks for a genre first.
    Answer("wink", kKaomoji);
    dlg.RunCommand(CFaceMarkDlg::ID_ADD_FACEMARK);
    EXPECT_EQ(Read(fs::path(folder) / "Smile" / "wink.fmk"), kKaomoji);
    dlg.Tree()->clearSelection();
    // Called directly because the command is disabled when nothing is selected.
    dlg.Tree()->AddFaceMark();
    EXPECT_EQ(boxes.Texts().back(), "Add genre, then add face mark.");
}

TEST_F(FaceMarkFixture, EditWithANewNameLeavesNoOldFile)
{
    CFaceMarkDlg dlg(folder, &profile);
    dlg.Tree()->setCurrentItem(Find(*dlg.Tree(), "Smile", "happy"));
    // A plain text edit gives its lines back with a bare LF, so this also checks that the file
    // gets CR LF again.
    Answer("glad", "changed\r\nart");
    ASSERT_TRUE(dlg.RunCommand(CFaceMarkDlg::ID_EDIT_FACEMARK));
    EXPECT_EQ(Read(fs::path(folder) / "Smile" / "glad.fmk"), "changed\r\nart");
    EXPECT_FALSE(fs::exists(fs::path(folder) / "Smile" / "happy.fmk"));
    // Filled anew so that the names compared come from the folder and not from items the edit
    // command changed.
    dlg.Tree()->Fill();
    EXPECT_EQ(Names(*dlg.Tree(), Find(*dlg.Tree(), "Smile")), (std::set<std::string>{"glad", "LOUD"}));
    // The same name keeps the file; Cancel changes nothing.
    dlg.Tree()->setCurrentItem(Find(*dlg.Tree(), "Smile", "glad"));
    Answer("glad", "again");
    dlg.RunCommand(CFaceMarkDlg::ID_EDIT_FACEMARK);
    EXPECT_EQ(Read(fs::path(folder) / "Smile" / "glad.fmk"), "again");
    Answer("other", "x", false);
    dlg.RunCommand(CFaceMarkDlg::ID_EDIT_FACEMARK);
    EXPECT_FALSE(fs::exists(fs::path(folder) / "Smile" / "other.fmk"));
}

TEST_F(FaceMarkFixture, TextFilesBelowTheLimitAreImportedOnce)
{
    CFaceMarkDlg dlg(folder, &profile);
    dlg.Tree()->setCurrentItem(Find(*dlg.Tree(), "Smile"));
    // Both source files lie beside the face-mark folder, so they do not appear in the tree by
    // themselves.
    const fs::path big = fs::path(dir.path().toStdString()) / "big.txt";
    const fs::path fits = fs::path(dir.path().toStdString()) / "fits.txt";
    // The limit itself is already too much: 8192 bytes are refused and 8191 are the most that is
    // taken.
    Write(big, std::string(8192, 'a'));
    Write(fits, std::string(8191, 'b'));
    files.path = big.string();
    ASSERT_FALSE(dlg.Tree()->AddFromTextFile());
    EXPECT_EQ(boxes.Texts().back(), "File is too big.\n(Cannot open file that exceeds 8192 bytes.)");
    files.path = fits.string();
    EXPECT_TRUE(dlg.Tree()->AddFromTextFile());
    EXPECT_EQ(Read(fs::path(folder) / "Smile" / "fits.fmk"), std::string(8191, 'b'));
    dlg.Tree()->setCurrentItem(Find(*dlg.Tree(), "Smile"));
    // A second import would give the name fits again. Unlike adding by hand, which replaces the
    // contents, it is refused.
    EXPECT_FALSE(dlg.Tree()->AddFromTextFile());
    EXPECT_EQ(Names(*dlg.Tree(), Find(*dlg.Tree(), "Smile")), (std::set<std::string>{"happy", "LOUD", "fits"}));
    // The path as the file system spells it: plain, Japanese (定表) and accented (Café) names.
    for (const char* name : {"missing", "\xe5\xae\x9a\xe8\xa1\xa8", "Caf\xc3\xa9"}) {
        SCOPED_TRACE(name);
        // Counted before the call so that exactly one new message is required for each name.
        const size_t before = boxes.asked().size();
        files.path = (fs::path(dir.path().toStdString()) / (std::string(name) + ".txt")).string();
        EXPECT_FALSE(dlg.Tree()->AddFromTextFile());
        ASSERT_EQ(boxes.asked().size(), before + 1);
        // The path may hold characters outside CP932, such as the accented one, so this message
        // has to be marked as UTF-8.
        EXPECT_TRUE(boxes.asked().back().utf8);
        EXPECT_EQ(boxes.Texts().back(), "Unable to open file.\n\n" + *files.path + ": No such file or directory");
    }
}

TEST_F(FaceMarkFixture, InvalidNamesAreRefusedWithTheirMessages)
{
    // The end shared by both messages, which differ in their first line.
    const std::string list = "\n\n\\ / : , ; * ? \" < > |";
    const char* bad[] = {"a\\b", "a/b", "a:b", "a,b", "a;b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b", "..", "."};
    // The last two hold none of the listed letters, but they name folders and are refused with the
    // same message.
    for (const char* name : bad) {
        EXPECT_FALSE(mailtools::IsValidFaceMarkName(name)) << name;
        // The text is filled in, so the name is the one thing that can be refused.
        CFaceMarkEditDlg edit("text", name);
        edit.accept();
        EXPECT_NE(edit.result(), QDialog::Accepted) << name;
        CFaceMarkGenreDlg genre(name);
        genre.accept();
        EXPECT_NE(genre.result(), QDialog::Accepted) << name;
    }
    // Each round asks from the edit dialog first and then from the genre dialog, so the first two
    // messages both belong to the first bad name.
    EXPECT_EQ(boxes.Texts().front(), "Unable to use following letters as name." + list);
    EXPECT_EQ(boxes.Texts()[1], "Unable to use following letters as genre name." + list);
    // Bytes of UTF-8 letters outside ASCII are 0x80 or higher and cannot be taken for one of the
    // refused letters.
    EXPECT_TRUE(mailtools::IsValidFaceMarkName("\xE3\x81\x8B\xE3\x81\x8A (smile)"));
}

// A face mark's text goes into mails as CP932: text it cannot hold is refused naming the
// characters; a name (a file name) keeps every character. What was checked is what is kept
// (vxtest::kStoredAsChecked; ツ 8363), lines ending in CR LF.
TEST_F(FaceMarkFixture, TextTheCodePageCannotHoldIsRefusedNamingIt)
{
    struct Case {
        const char* text;
        std::string kept;     // CP932, when accepted
        const char* message;  // null: accepted
    };
    // The yen literal is split before 500 because those digits would otherwise be read as part of
    // the hex escape. In the refused rows the message names just the characters that do not fit,
    // with a space between them: the 10 of the fourth row is left out.
    std::vector<Case> cases = {
        {"(^_^) 写真", "(^_^) \x8E\xCA\x90\x5E", nullptr},
        {"¥500\n¯\\_(ツ)_/¯", "\x81\x8F" "500\r\n\x81\x50\\_(\x83\x63)_/\x81\x50", nullptr},
        {"(^_^) Café", "", "é cannot be stored in this file."},
        {"ü – 10 €", "", "ü – € cannot be stored in this file."},
        {"😀", "", "😀 cannot be stored in this file."},
    };
    for (const auto& r : vxtest::kStoredAsChecked)
        cases.push_back({r.typed, r.cp932, nullptr});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const size_t before = boxes.asked().size();
        // The name has a letter CP932 cannot hold, which must neither be refused nor changed.
        CFaceMarkEditDlg edit("", "Zoë");
        edit.TextEdit()->setPlainText(QString::fromUtf8(c.text));
        edit.accept();
        EXPECT_EQ(edit.result() == QDialog::Accepted, c.message == nullptr);
        // An accepted text asks nothing, a refused one asks exactly once.
        ASSERT_EQ(boxes.asked().size(), before + (c.message ? 1u : 0u));
        if (c.message) {
            EXPECT_EQ(boxes.asked().back().text, c.message);
        } else {
            EXPECT_EQ(edit.GetName(), "Zoë");
            EXPECT_EQ(edit.GetText(), c.kept);
        }
    }
}

TEST_F(FaceMarkFixture, EditAndGenreDialogsNeedTheirFields)
{
    CFaceMarkEditDlg edit("", "");
    // Control id 1 is the OK button.
    QPushButton* ok = FindControl<QPushButton>(&edit, 1);
    EXPECT_FALSE(ok->isEnabled());
    edit.NameEdit()->setText(QStringLiteral("n"));
    // A name without text is not enough.
    EXPECT_FALSE(ok->isEnabled());
    edit.TextEdit()->setPlainText(QString(9000, QLatin1Char('z')));
    EXPECT_TRUE(ok->isEnabled());
    // Of the 9000 characters typed, GetText gives the first 8192 bytes; the surplus is cut without
    // blocking OK.
    EXPECT_EQ(edit.GetText().size(), 8192u);
    CFaceMarkGenreDlg genre("");
    EXPECT_FALSE(FindControl<QPushButton>(&genre, 1)->isEnabled());
    genre.NameEdit()->setText(QStringLiteral("g"));
    EXPECT_TRUE(FindControl<QPushButton>(&genre, 1)->isEnabled());
}

TEST_F(FaceMarkFixture, GenresAreAddedRenamedAndDeleted)
{
    CFaceMarkDlg dlg(folder, &profile);
    // This genre exists already, so the tree must keep its two roots.
    Answer("Smile");
    dlg.RunCommand(CFaceMarkDlg::ID_ADD_GENRE);
    EXPECT_EQ(dlg.Tree()->topLevelItemCount(), 2);
    EXPECT_EQ(boxes.Texts().back(), "Cannot create genre.\nThe same name might be used.");
    Answer("Animals");
    dlg.RunCommand(CFaceMarkDlg::ID_ADD_GENRE);
    EXPECT_TRUE(fs::is_directory(fs::path(folder) / "Animals"));
    // The new genre is selected, and the renames below act on that selection.
    EXPECT_EQ(dlg.Tree()->Selected(), Find(*dlg.Tree(), "Animals"));
    Answer("Smile");
    dlg.RunCommand(CFaceMarkDlg::ID_RENAME_GENRE);
    // A refused rename has its own wording, different from that of a refused add, and leaves the
    // folder under its old name.
    EXPECT_EQ(boxes.Texts().back(), "Unable to create genre.\nSame name might be used.");
    EXPECT_TRUE(fs::is_directory(fs::path(folder) / "Animals"));
    Answer("Pets");
    dlg.RunCommand(CFaceMarkDlg::ID_RENAME_GENRE);
    EXPECT_TRUE(fs::is_directory(fs::path(folder) / "Pets"));
    EXPECT_TRUE(Find(*dlg.Tree(), "Pets"));
    dlg.Tree()->setCurrentItem(Find(*dlg.Tree(), "Smile"));
    // Answers the next question with No, after which the files must still be there.
    boxes.Queue(IDNO);
    dlg.RunCommand(CFaceMarkDlg::ID_DELETE_GENRE);
    EXPECT_TRUE(fs::exists(fs::path(folder) / "Smile" / "happy.fmk"));
    boxes.Queue(IDYES);
    dlg.RunCommand(CFaceMarkDlg::ID_DELETE_GENRE);
    // The whole folder goes, including notes.txt and sub.fmk, which the tree never listed.
    EXPECT_FALSE(fs::exists(fs::path(folder) / "Smile"));
    EXPECT_FALSE(Find(*dlg.Tree(), "Smile"));
    EXPECT_EQ(boxes.asked().back().text, "Delete selected genre and all items in it (cannot undo).  Is this OK?");
    EXPECT_EQ(boxes.asked().back().type, unsigned(MB_YESNO | MB_ICONQUESTION));
}

TEST_F(FaceMarkFixture, DeleteFaceMarkAsksFirst)
{
    CFaceMarkDlg dlg(folder, &profile);
    dlg.Tree()->setCurrentItem(Find(*dlg.Tree(), "Smile", "happy"));
    // Queued before the command, since the question is asked while it runs.
    boxes.Queue(IDYES);
    dlg.RunCommand(CFaceMarkDlg::ID_DELETE_FACEMARK);
    EXPECT_EQ(boxes.Texts().back(), "Delete selected item (cannot undo).\nIs this OK?");
    EXPECT_FALSE(fs::exists(fs::path(folder) / "Smile" / "happy.fmk"));
    EXPECT_EQ(Names(*dlg.Tree(), Find(*dlg.Tree(), "Smile")), (std::set<std::string>{"LOUD"}));
}

TEST_F(FaceMarkFixture, CommandInsertsIntoTheBodyUnlessTheMailCameFromOutside)
{
    CSpecCharEdit subject;
    CSpecCharMultiEdit body;
    // Installs the runner but opens nothing. When a command runs the dialog, the runner picks a
    // face mark and presses OK; the cast relies on that dialog being the face-mark one.
    auto choose = [this] {
        mailtools::SetDialogRunner([](QDialog& d) {
            auto& dlg = static_cast<CFaceMarkDlg&>(d);
            dlg.Tree()->setCurrentItem(Find(*dlg.Tree(), "Smile", "happy"));
            dlg.accept();
            return dlg.result();
        });
    };
    choose();
    // With the flag set, nothing may be inserted even though a choice is ready.
    mailtools::RunFaceMarkCommand(folder, true, &subject, &body, &profile);
    EXPECT_EQ(body.GetWindowText(), "");
    mailtools::RunFaceMarkCommand(folder, false, &subject, &body, &profile);
    // No target was stored, so the default of 1 applies and the text goes into the body.
    EXPECT_EQ(body.GetWindowText(), kKaomoji);
    EXPECT_EQ(subject.GetWindowText(), "");
}

TEST_F(FaceMarkFixture, PictographCommand)
{
    CSpecCharEdit subject(CSpecChar::DoCoMo);
    CSpecCharMultiEdit body(CSpecChar::DoCoMo);
    // Tells whether a dialog was opened at all, which an unchanged body alone would not prove.
    int runs = 0;
    mailtools::SetDialogRunner([&](QDialog& d) {
        ++runs;
        auto& dlg = static_cast<CSpecCharDlg&>(d);
        dlg.List()->setCurrentRow(3);
        dlg.accept();
        return dlg.result();
    });
    // Without a pictograph type the user gets a message in place of the dialog.
    mailtools::RunPictographCommand(CSpecChar::None, false, &subject, &body, &profile);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Select type of pictograph."}));
    mailtools::RunPictographCommand(CSpecChar::DoCoMo, true, &subject, &body, &profile);
    // Covers both calls above: neither the missing type nor the flag for outside mail may open the
    // dialog.
    EXPECT_EQ(runs, 0);
    const unsigned code = CSpecChar(CSpecChar::DoCoMo).IndexToShiftJis(3);
    // The high byte comes first: a code of 0x1234 would become the bytes 12 34.
    const std::string bytes{char(code >> 8), char(code & 0xFF)};
    mailtools::RunPictographCommand(CSpecChar::DoCoMo, false, &subject, &body, &profile);
    EXPECT_EQ(body.GetWindowText(), bytes);
    // A stored target of 0 sends the next pictograph to the subject; before this the default put
    // it into the body.
    profile.WriteProfileInt("DlgSpecChar", "ReflectType", 0);
    mailtools::RunPictographCommand(CSpecChar::DoCoMo, false, &subject, &body, &profile);
    EXPECT_EQ(subject.GetWindowText(), bytes);
    EXPECT_EQ(runs, 2);
}

TEST_F(FaceMarkFixture, Screenshot)
{
    // Written before the dialog is created, so that it is in the tree from the start. The leading
    // spaces and CR LF line ends give the preview a shape that depends on both.
    Write(fs::path(folder) / "Smile" / "art.fmk", "  \x81\x9A\r\n \x81\x9A\x81\x9A\r\n\x81\x9A\x81\x9A\x81\x9A\r\n");
    CFaceMarkDlg dlg(folder, &profile);
    dlg.Tree()->expandAll();
    dlg.Tree()->setCurrentItem(Find(*dlg.Tree(), "Smile", "art"));
    dlg.show();
    // Lets Qt handle pending layout and paint events before the picture is taken.
    QApplication::processEvents();
    const QImage shot = dlg.grab().toImage();
    EXPECT_FALSE(dlg.Preview()->toPlainText().isEmpty());
    // A normal run does not touch the stored picture; it is written when the variable is set.
    if (std::getenv("VX_UPDATE_SCREENSHOTS"))
        shot.save(QString::fromUtf8(vxtest::DataDir()) + "/data/facemark.png");
}

} // namespace
