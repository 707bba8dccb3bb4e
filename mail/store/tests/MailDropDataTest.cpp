/*
 * Checks how dropped data is recognised as mail and turned into records in a box. CMailDropData
 * first analyses the mime data, and ReadMails then takes the same mime data again to read the
 * messages from files or from the virtual file. A drag that carries the program's own private
 * block is never read as e-mail. The remaining tests cover the replacement of characters that
 * CP932 cannot hold, with the notice about it, and reading a stream in blocks.
 */
#include "mailstore/MailDropData.h"

#include "mailstore/MailBox.h"

#include "ui/DragDrop.h"

#include <QtCore/QMimeData>
#include "core/FileUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A message as a mail program writes it.
std::string Message(const std::string& subject)
{
    return "From: Taro <taro@example.jp>\r\n"
           "To: hanako@example.jp, Jiro <jiro@example.jp>\r\n"
           "Subject: " + subject + "\r\n"
           "Date: Tue, 01 Apr 2025 10:20:30 +0900\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=us-ascii\r\n"
           "\r\n"
           "Body of " + subject + "\r\n";
}

class MailDropDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = m_tmp.GetPath();
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        const fs::path p = m_dir / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    CVxTempFolder m_tmp;  // unique per test process
    fs::path m_dir;
};

// Counts reads of a fixed text, or fails at a given read.
class CCountingStream : public IMailDropStream {
public:
    CCountingStream(std::string text, int failAt = -1) : m_text(std::move(text)), m_failAt(failAt) {}
    int64_t Read(char* buffer, int64_t size) override
    {
        // The count goes up before it is compared, so failAt 2 lets the first read succeed and
        // fails the second. The default of -1 is never reached.
        if (++m_reads == m_failAt)
            return -1;
        // At the end of the text this is 0, which is not an error; a failure is reported as -1.
        const int64_t n = std::min<int64_t>(size, int64_t(m_text.size() - m_pos));
        m_text.copy(buffer, size_t(n), m_pos);
        m_pos += size_t(n);
        return n;
    }
    int m_reads = 0;

private:
    std::string m_text;
    size_t m_pos = 0;
    int m_failAt;
};

TEST_F(MailDropDataTest, ReadsOnlyEmlFilesOfAFileDrop)
{
    const std::string eml = Write("\xE3\x83\xA1\xE3\x83\xBC\xE3\x83\xAB.EML", Message("Hello"));
    // Holds a complete message too, so it is the extension that keeps it out. The other file shows
    // that upper case ".EML" is accepted.
    const std::string txt = Write("note.txt", Message("Text file"));
    QMimeData mime;
    VxSetDropFiles(mime, {eml, txt});
    const CMailDropData drop(mime);
    ASSERT_TRUE(drop.IsEmailPresent());
    EXPECT_FALSE(drop.IsVirtual());
    EXPECT_EQ(drop.GetPaths(), std::vector<std::string>{eml});
    CMailBox box;
    ASSERT_EQ(drop.ReadMails(mime, box), 1);
    const CMailRecord& r = *box.GetAt(0);
    EXPECT_EQ(r.m_mail.GetSubject(), "Hello");
    // Only the bare addresses are kept. Display names are dropped, and several recipients are
    // joined by a comma without a blank.
    EXPECT_EQ(r.m_mail.GetFrom(), "taro@example.jp");
    EXPECT_EQ(r.m_mail.GetTo(), "hanako@example.jp,jiro@example.jp");
    EXPECT_EQ(r.m_nStatus, 0);
    EXPECT_EQ(r.m_nKind, 0);
    EXPECT_EQ(r.m_nOrigin, 1);
    EXPECT_EQ(r.m_nPictSet, 0);
}

TEST_F(MailDropDataTest, UnreadableFilesAreSkipped)
{
    // A folder, a missing file and an empty file stand between two good messages. Each is passed
    // over without ending the run, and the good ones keep their order.
    fs::create_directories(m_dir / "folder.eml");
    const std::vector<std::string> paths{Write("a.eml", Message("A")), (m_dir / "missing.eml").string(),
                                         (m_dir / "folder.eml").string(), Write("junk.eml", ""),
                                         Write("b.eml", Message("B"))};
    QMimeData mime;
    VxSetDropFiles(mime, paths);
    const CMailDropData drop(mime);
    CMailBox box;
    ASSERT_EQ(drop.ReadMails(mime, box), 2);
    EXPECT_EQ(box.GetAt(0)->m_mail.GetSubject(), "A");
    EXPECT_EQ(box.GetAt(1)->m_mail.GetSubject(), "B");
}

TEST_F(MailDropDataTest, OwnDragIsNeverReadAsEmail)
{
    QMimeData mime;
    // Both formats are offered at once, and the private block wins although the file alone would
    // count as e-mail. Otherwise mails dragged within the program could come in a second time as
    // new ones.
    VxSetPrivateBlock(mime, CMailDropData::kPrivateFormat, {'I', 'n', 'b', 'o', 'x', 0});
    VxSetDropFiles(mime, {Write("x.eml", Message("X"))});
    const CMailDropData drop(mime);
    EXPECT_TRUE(drop.HasMailRecords());
    EXPECT_FALSE(drop.IsEmailPresent());
    CMailBox box;
    EXPECT_EQ(drop.ReadMails(mime, box), 0);
}

TEST_F(MailDropDataTest, AnalysisOfOtherData)
{
    struct Case {
        const char* name;
        QByteArray uriList;
        bool email;
    };
    // The extension has to end the last part of a local path, in upper or lower case. A remote
    // address, a folder called x.eml and the bare name "eml" do not qualify. The test never
    // creates /tmp/a.eMl, so the analysis goes by the name.
    const Case cases[] = {
        {"remote eml", "http://example.com/a.eml\r\n", false},
        {"eml in a folder name", "file:///tmp/x.eml/readme\r\n", false},
        {"short name", "file:///eml\r\n", false},
        {"local eml", "file:///tmp/a.eMl\r\n", true},
    };
    for (const Case& c : cases) {
        QMimeData mime;
        mime.setData("text/uri-list", c.uriList);
        EXPECT_EQ(CMailDropData(mime).IsEmailPresent(), c.email) << c.name;
    }
    QMimeData text;
    text.setText("a.eml");
    EXPECT_FALSE(CMailDropData(text).IsEmailPresent());
}

TEST_F(MailDropDataTest, VirtualFileIsOneMessage)
{
    QMimeData mime;
    // The message itself travels in the mime data, so there is no path to open.
    mime.setData(CMailDropData::kVirtualFileMime, QByteArray::fromStdString(Message("Dragged")));
    const CMailDropData drop(mime);
    ASSERT_TRUE(drop.IsEmailPresent());
    EXPECT_TRUE(drop.IsVirtual());
    CMailBox box;
    ASSERT_EQ(drop.ReadMails(mime, box), 1);
    EXPECT_EQ(box.GetAt(0)->m_mail.GetSubject(), "Dragged");
}

// A mail in UTF-8 (8bit body, "Q" words): dropped as files or as the virtual file, what CP932
// cannot hold comes in as its plain form and the notice names each mail that changed.
TEST_F(MailDropDataTest, ForeignLettersArePlainAndTheNoticeNamesTheMail)
{
    auto utf8Mail = [](const std::string& subjectWord, const std::string& body) {
        return "From: taro@example.jp\r\nSubject: =?UTF-8?Q?" + subjectWord + "?=\r\nMIME-Version: 1.0\r\n"
               "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + body + "\r\n";
    };
    // Six characters have no place in CP932: é in the subject, and é, ï, ë, the dash and the euro
    // sign in the body. The euro sign counts once although it becomes three letters. 写真 fits and
    // is not counted.
    const std::string issue = utf8Mail("Caf=C3=A9", "Café, naïve, Zoë – 10 € and 写真");
    const std::string japanese = utf8Mail("=E5=86=99=E7=9C=9F", "写真です");
    const std::string emoji = utf8Mail("=F0=9F=98=80", "😀 ok");
    QMimeData files;
    VxSetDropFiles(files, {Write("café.eml", issue), Write("写真.eml", japanese), Write("emoji.eml", emoji)});
    CMailBox box;
    vxtext::FoldNotice notice;
    ASSERT_EQ(CMailDropData(files).ReadMails(files, box, &notice), 3);
    EXPECT_EQ(box.GetAt(0)->m_mail.GetSubject(), "Cafe");
    EXPECT_EQ(box.GetAt(0)->m_mail.GetBody(), "Cafe, naive, Zoe - 10 EUR and \x8E\xCA\x90\x5E\r\n");
    EXPECT_EQ(box.GetAt(1)->m_mail.GetBody(), "\x8E\xCA\x90\x5E\x82\xC5\x82\xB7\r\n");
    EXPECT_EQ(box.GetAt(2)->m_mail.GetSubject(), "?");
    EXPECT_EQ(box.GetAt(2)->m_mail.GetBody(), "? ok\r\n");
    // The total is 6 + 2 = 8, where the emoji mail adds one in the subject and one in the body.
    // The Japanese mail lost nothing and is therefore not named.
    EXPECT_EQ(notice.Text().toStdString(),
              "8 characters that cannot be stored were replaced:\ncafé.eml: 6\nemoji.eml: 2");

    QMimeData dragged;
    dragged.setData(CMailDropData::kVirtualFileMime, QByteArray::fromStdString(issue));
    CMailBox one;
    vxtext::FoldNotice virtualNotice;
    ASSERT_EQ(CMailDropData(dragged).ReadMails(dragged, one, &virtualNotice), 1);
    // A virtual file has no file name to show, so the notice names the mail by sender and subject,
    // the latter already in its replaced form.
    EXPECT_EQ(virtualNotice.Text().toStdString(),
              "6 characters that cannot be stored were replaced:\ntaro@example.jp, \"Cafe\": 6");
}

TEST_F(MailDropDataTest, StreamIsReadInBlocksUntilAShortOne)
{
    struct Case {
        size_t size;
        int reads;
    };
    // Blocks are 1024 bytes, and a read that returns fewer ends the loop. 1023 bytes need one
    // read. 1024 need two, because a full block cannot tell that nothing follows. 2049 arrive as
    // 1024, 1024 and 1.
    const Case cases[] = {{0, 1}, {1023, 1}, {1024, 2}, {2047, 2}, {2048, 3}, {2049, 3}};
    for (const Case& c : cases) {
        const std::string text(c.size, 'x');
        CCountingStream stream(text);
        std::string out;
        ASSERT_TRUE(CMailDropData::ReadBlocks(stream, out));
        EXPECT_EQ(stream.m_reads, c.reads) << c.size;
        EXPECT_EQ(out, text);
    }
    // The first block arrives and the second read fails. The result has to be false, so that part
    // of a message is not taken for a whole one.
    CCountingStream failing(std::string(4096, 'x'), 2);
    std::string out;
    EXPECT_FALSE(CMailDropData::ReadBlocks(failing, out));
}

} // namespace
