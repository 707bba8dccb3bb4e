/*
 * Drives the attachment part of the message window without a user. The fixture builds the part on
 * a bare widget, records message boxes and counts change notices, while FixedFileAnswer replies to
 * file dialogs with a set path. Tests load a list of name and data pairs, call the command
 * handlers directly and then compare the list, the selection, the messages and the files on disk.
 * The dialog script and the opener are hooks shared by the whole process, so a test that replaces
 * one puts the earlier one back.
 */
#include "mailwindow/DetailAttachments.h"

#include "common/LimitControls.h"
#include "core/StringTable.h"
#include "mailstore/MailRecord.h"
#include "ui/MessageBox.h"
#include "vxext/MyFileDialog.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

namespace {

// The window is declared before the part that gets its address, so it is built first and destroyed
// last.
struct AttachmentFixture {
    QWidget window;
    CDetailAttachments part{&window};
    CMessageBoxScript boxes;
    int changes = 0;
    AttachmentFixture()
    {
        mailwindow::AddAttachmentStrings(CStringTable::Current());
        // The callback holds this, so a fixture must stay where it was built and not be copied or
        // moved.
        part.onChanged = [this] { ++changes; };
    }
    void Load(std::initializer_list<std::pair<std::string, std::string>> files)
    {
        // The record ends with this function while the tests go on using the list, so the part has
        // to keep its own data.
        CMailRecord mail;
        for (const auto& f : files)
            mail.m_mail.AddAttachment(f.first, f.second);
        part.Load(mail);
    }
};

// Answers file dialogs with a fixed path and counts them.
class FixedFileAnswer : public IFileDialogScript {
public:
    // Install returns the script it replaces, and the destructor puts that one back. Scripts
    // therefore nest as long as they are destroyed in reverse order, as local variables are.
    explicit FixedFileAnswer(std::string path) : m_path(std::move(path)) { m_old = Install(this); }
    ~FixedFileAnswer() override { Install(m_old); }
    int asked = 0;
    CMyFileDialog::Request last;
    // The request is kept so that a test can see what the dialog would have offered. A path is
    // returned each time, so this script cannot play a cancelled dialog.
    std::optional<std::string> Answer(const CMyFileDialog::Request& r) override
    {
        ++asked;
        last = r;
        return m_path;
    }

private:
    std::string m_path;
    IFileDialogScript* m_old = nullptr;
};

std::string ReadAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll().toStdString();
}

// The length is given because the first byte is zero and would end a plain C string. The literal
// is split before "end" since the e would otherwise be read as another digit of the hex escape.
// Six bytes plus three letters make 9.
const std::string kBinary("\x00\x01\xFF\r\n\x1A" "end", 9);

// Only the size of the data matters for the line, so a case gives a byte count and the test fills
// it with x.
struct LineCase {
    std::string name;
    size_t bytes;
    std::string line;
};

class AttachmentLine : public testing::TestWithParam<LineCase> {};

TEST_P(AttachmentLine, NameAndKilobytes)
{
    mailwindow::AddAttachmentStrings(CStringTable::Current());
    EXPECT_EQ(CDetailAttachments::LineText({GetParam().name, std::string(GetParam().bytes, 'x')}), GetParam().line);
}

// The size is divided by 1024 and shown with one decimal: 1536 gives 1.5, and 100 gives 0.098,
// shown as 0.1. Larger sizes stay in KB, so 10 MB reads 10240.0.
INSTANTIATE_TEST_SUITE_P(Cases, AttachmentLine, testing::Values(
    LineCase{"a.png", 1536, "a.png (1.5KB)"},
    LineCase{"", 100, "No file name (0.1KB)"},
    LineCase{"\x8E\x52\x93\x63.txt", 0, "\x8E\x52\x93\x63.txt (0.0KB)"},
    LineCase{"big.bin", 10 * 1024 * 1024, "big.bin (10240.0KB)"}));

TEST(DetailAttachments, LoadListsSelectsFirstAndSaveWritesBack)
{
    AttachmentFixture f;
    f.Load({{"a.txt", "A"}, {"", "B"}});
    ASSERT_EQ(f.part.Combo()->count(), 2);
    EXPECT_EQ(f.part.Combo()->itemText(1), QStringLiteral("No file name (0.0KB)"));
    EXPECT_EQ(f.part.GetCurSel(), 0);
    CMailRecord out;
    // The target starts with another attachment to show that Save replaces the list instead of
    // adding to it. The nameless item is written back with its empty name, not with the text shown
    // for it.
    out.m_mail.AddAttachment("old", "x");
    f.part.Save(out);
    EXPECT_EQ(out.m_mail.GetAttachments(), (std::vector<CInetMailAttachment>{{"a.txt", "A"}, {"", "B"}}));
}

TEST(DetailAttachments, DeletingTheLastOfThreeSelectsTheNewLast)
{
    AttachmentFixture f;
    f.Load({{"1", "a"}, {"2", "b"}, {"3", "c"}});
    f.part.SetCurSel(2);
    // Index 2 no longer exists after this, so the selection falls back to 1.
    f.part.OnDelete();
    EXPECT_EQ(f.part.GetList().size(), 2u);
    EXPECT_EQ(f.part.GetCurSel(), 1);
    // One notice for the delete alone: neither Load nor SetCurSel reports a change.
    EXPECT_EQ(f.changes, 1);
    f.part.SetCurSel(0);
    // Deleting the first of two keeps index 0, which now holds the item that followed.
    f.part.OnDelete();
    EXPECT_EQ(f.part.GetList().front().name, "2");
    EXPECT_EQ(f.part.GetCurSel(), 0);
}

TEST(DetailAttachments, NoEleventhAndReadOnlyRefusesChanges)
{
    AttachmentFixture f;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("add.bin"));
    {
        // The inner block closes the file, so its bytes are on disk before OnAdd reads it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(kBinary.data(), qint64(kBinary.size()));
    }
    FixedFileAnswer answer(QFile::encodeName(file).toStdString());
    // Nine items leave room for exactly one more.
    f.Load({{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}, {"5", "e"}, {"6", "f"}, {"7", "g"}, {"8", "h"}, {"9", "i"}});
    EXPECT_TRUE(f.part.IsEnabled(CDetailAttachments::ID_ADD));
    f.part.OnAdd();
    ASSERT_EQ(f.part.GetList().size(), 10u);
    EXPECT_EQ(f.part.GetList().back().name, "add.bin");
    EXPECT_EQ(f.part.GetList().back().data, kBinary);
    EXPECT_EQ(f.part.GetCurSel(), 9);
    EXPECT_FALSE(f.part.IsEnabled(CDetailAttachments::ID_ADD));
    // Called directly, past the disabled command. The dialog count stays at 1, so the refusal
    // comes before a file is asked for.
    f.part.OnAdd();
    EXPECT_EQ(f.part.GetList().size(), 10u);
    EXPECT_EQ(answer.asked, 1);

    // Read-only mode turns off what would alter the list, while opening stays possible. The
    // handler refuses as well, and the one change counted is the successful add.
    f.part.SetEditable(false);
    EXPECT_FALSE(f.part.IsEnabled(CDetailAttachments::ID_DELETE));
    EXPECT_TRUE(f.part.IsEnabled(CDetailAttachments::ID_OPEN));
    f.part.OnDelete();
    EXPECT_EQ(f.part.GetList().size(), 10u);
    EXPECT_EQ(f.changes, 1);
}

// A file's name is kept as CP932 holds it (a Japanese name whole), and the user is told what
// was replaced.
TEST(DetailAttachments, AddedNamesArePlainAndTheUserIsTold)
{
    // Replacement can change the length: the euro sign becomes three letters yet counts as one
    // character, so é, the dash and € make 3. The emoji takes two UTF-16 units but becomes a
    // single question mark and counts once.
    const struct {
        const char* file;     // UTF-8
        std::string name;     // CP932
        const char* message;  // null: none
    } cases[] = {
        {"写真.jpg", "\x8E\xCA\x90\x5E.jpg", nullptr},
        {"Café – 10 €.txt", "Cafe - 10 EUR.txt",
         "3 characters that cannot be stored were replaced:\nCafé – 10 €.txt: 3"},
        {"😀.png", "?.png", "1 character that cannot be stored was replaced:\n😀.png: 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        AttachmentFixture f;
        QTemporaryDir dir;
        const QString file = dir.filePath(QString::fromUtf8(c.file));
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write("x", 1);
        }
        FixedFileAnswer answer(QFile::encodeName(file).toStdString());
        f.part.OnAdd();
        ASSERT_EQ(f.part.GetList().size(), 1u);
        EXPECT_EQ(f.part.GetList()[0].name, c.name);
        // The sizes must match before the message is read, and a name that fits must bring up no
        // box at all.
        ASSERT_EQ(f.boxes.asked().size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(f.boxes.asked()[0].text, c.message);
        }
    }
}

TEST(DetailAttachments, AddOfAnUnreadableFileFails)
{
    AttachmentFixture f;
    // The folder does not exist, so opening fails whatever the rights of the user running the
    // test.
    FixedFileAnswer answer("/nonexistent/folder/file.bin");
    f.part.OnAdd();
    EXPECT_TRUE(f.part.GetList().empty());
    EXPECT_EQ(f.boxes.Texts(),
              std::vector<std::string>{"Unable to open file.\n\n/nonexistent/folder/file.bin: No such file or directory"});
}

TEST(DetailAttachments, SaveWritesTheExactBytesOverALongerFile)
{
    AttachmentFixture f;
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.bin"));
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The old content is longer than the 9 new bytes, so any part of it left behind would show
        // up in the comparison.
        old.write(std::string(100, 'z').c_str(), 100);
    }
    FixedFileAnswer answer(QFile::encodeName(target).toStdString());
    f.Load({{"report.tar.gz", kBinary}});
    f.part.OnSave();
    EXPECT_EQ(ReadAll(target), kBinary);
    // Just the part after the last dot is the default extension: gz, not tar.gz.
    EXPECT_EQ(answer.last.defExt, "gz");
    EXPECT_EQ(answer.last.fileName, "report.tar.gz");
    EXPECT_FALSE(answer.last.open);
    EXPECT_TRUE(f.boxes.Texts().empty());

    // Installed on top of the first answer, so the next save goes to the bad path. The single
    // message expected below belongs to this second save.
    FixedFileAnswer bad("/nonexistent/folder/out.bin");
    f.part.OnSave();
    EXPECT_EQ(f.boxes.Texts(),
              std::vector<std::string>{"Unable to open file.\n\n/nonexistent/folder/out.bin: No such file or directory"});
}

TEST(DetailAttachments, OpenWritesASafeNameWithoutShellAndCleansUp)
{
    std::vector<std::string> opened;
    // Opener() gives access to the hook itself, so the earlier value is copied before the
    // assignment below overwrites it.
    auto old = CDetailAttachments::Opener();
    CDetailAttachments::Opener() = [&](const std::string& path) {
        opened.push_back(path);
        return true;
    };
    std::string folder;
    {
        AttachmentFixture f;
        // The first item is selected after loading and has no name, so opening it ends in a
        // message and the opener is not called.
        f.Load({{"", "x"}, {"../../evil.sh", kBinary}});
        f.part.OnOpen();
        EXPECT_EQ(f.boxes.Texts(), std::vector<std::string>{"Unable to open file that has no name."});
        EXPECT_TRUE(opened.empty());

        f.part.SetCurSel(1);
        f.part.OnOpen();
        ASSERT_EQ(opened.size(), 1u);
        ASSERT_EQ(f.part.OpenedFolderCount(), 1u);
        // Copied out because the check after the block needs the path when the part no longer
        // exists.
        folder = f.part.OpenedFolder(0);
        const QFileInfo info(QFile::decodeName(QByteArray::fromStdString(opened[0])));
        // The file lies directly in the folder made for it, so the "../" parts of the attachment's
        // name had no effect on the place.
        EXPECT_EQ(QFile::encodeName(info.absolutePath()).toStdString(), folder);
        EXPECT_TRUE(QFileInfo(QFile::decodeName(QByteArray::fromStdString(folder))).fileName().startsWith("~VX"));
        EXPECT_FALSE(info.fileName().contains('/'));
        EXPECT_FALSE(info.isExecutable());
        EXPECT_EQ(ReadAll(info.absoluteFilePath()), kBinary);
    }
    // The folder goes away with the part, which was destroyed at the end of the block above.
    EXPECT_FALSE(QDir(QFile::decodeName(QByteArray::fromStdString(folder))).exists());
    CDetailAttachments::Opener() = old;
}

QByteArray AttachmentPng()
{
    // A small picture encoded in memory, so the test needs no image file.
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

TEST(DetailAttachments, PictureViewShowsWhatDecodesElseItsText)
{
    AttachmentFixture f;
    f.Load({{"p.png", AttachmentPng().toStdString()}, {"t.txt", "plain text"}});
    EXPECT_TRUE(f.part.View()->HasImage());
    EXPECT_TRUE(f.part.View()->GetText().isEmpty());
    f.part.SetCurSel(1);
    EXPECT_FALSE(f.part.View()->HasImage());
    EXPECT_EQ(f.part.View()->GetText(), QStringLiteral("Unable to display data."));
    // Going back to the picture must also clear the text left by the item that could not be shown.
    f.part.SetCurSel(0);
    EXPECT_TRUE(f.part.View()->GetText().isEmpty());
}

} // namespace
