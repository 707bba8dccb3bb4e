// Mails with 8-bit text and no charset, written by make_raw_mail.py as older mailers send them,
// served by dovecot and received over POP3 and IMAP: each field is read in the reading that is
// plausible text of its language, and what was folded or guessed is counted for the notice.
#include "inet/VxInet.h"

#include "ui/Cp932Text.h"
#include "vxext/InetMailMsg.h"
#include "vxtest/LoopbackServer.h"

#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace inetunlabelledtest {

using vxtest::LoopbackServer;

struct Row {
    const char* text;   // UTF-8, as the sender typed it
    const char* codec;  // Python's codec of the bytes sent
};

// The Latin-1 and CP1252 rows and Western and Japanese words in each way they are sent.
const Row kRows[] = {
    {"Crème brûlée", "latin-1"},   {"Über uns", "latin-1"},          {"Ärger", "latin-1"},
    {"Straße", "latin-1"},         {"Señorita", "latin-1"},          {"Résumé", "latin-1"},
    {"It’s done", "cp1252"},       {"Smørrebrød og blåbær", "latin-1"}, {"Não é obrigação", "cp1252"},
    {"Straße", "utf-8"},           {"会議の件について", "cp932"},     {"①②③ ㈱テスト", "cp932"},
    {"ｶﾗｵｹ ﾃｽﾄ", "euc_jp"},       {"会議の件について", "euc_jp"},    {"日本語のメール", "utf-8"},
};

TEST(InetUnlabelled, Pop3AndImapReadEachFieldAsSentAndCountTheChanges)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    std::vector<std::string> files;
    for (const Row& r : kRows) {
        const std::string path = tmp.path().toStdString() + "/" + std::to_string(files.size() + 1) + ".eml";
        int code = -1;
        const std::string log = LoopbackServer::RunScript("make_raw_mail.py", {path, r.codec, r.text}, &code);
        ASSERT_EQ(code, 0) << log;
        files.push_back(path);
    }
    auto server = LoopbackServer::StartMail("taro", "pa ss", files);
    ASSERT_GT(server->Port(), 0) << server->Error();
    ASSERT_GT(server->ImapPort(), 0) << server->Error();
    VxiPop3* pop3 = VxiPop3Create("127.0.0.1:" + std::to_string(server->Port()), "taro", "pa ss", nullptr);
    VxiIMAP* imap = VxiIMAPCreate("127.0.0.1:" + std::to_string(server->ImapPort()), "taro", "pa ss", nullptr);
    ASSERT_TRUE(pop3 && imap);
    EXPECT_TRUE(VxiPop3ReceiveMessages(pop3)) << VxiPop3GetLastError(pop3);
    EXPECT_TRUE(VxiIMAPReceiveMessages(imap));
    ASSERT_EQ(VxiPop3RetrieveNumMsg(pop3), int(std::size(kRows)));
    ASSERT_EQ(VxiIMAPRetrieveNumMsg(imap), int(std::size(kRows)));
    for (int i = 0; i < int(std::size(kRows)); ++i) {
        const Row& r = kRows[i];
        SCOPED_TRACE(std::string(r.text) + " in " + r.codec);
        int folded = 0;
        const std::string stored = vxtext::FoldUtf8ToCp932(r.text, &folded);
        EXPECT_EQ(VxiPop3RetrieveMsgHeaderSubject(pop3, i), stored);
        EXPECT_EQ(VxiPop3RetrieveMsgHeaderFrom(pop3, i), stored + " <sender@example.com>");
        EXPECT_EQ(VxiPop3RetrieveMsgBody(pop3, i), stored);
        EXPECT_EQ(VxiPop3RetrieveMsgFoldedChars(pop3, i), 3 * folded);  // POP3 mails keep no attachment
        EXPECT_EQ(VxiIMAPRetrieveMsgHeaderSubject(imap, i), stored);
        EXPECT_EQ(VxiIMAPRetrieveMsgBody(imap, i), stored);
        ASSERT_EQ(VxiIMAPRetrieveMsgAttachmentNum(imap, i), 1);
        EXPECT_EQ(VxiIMAPRetrieveMsgAttachmentName(imap, i, 0), stored + ".txt");
        EXPECT_EQ(VxiIMAPRetrieveMsgAttachmentData(imap, i, 0), "data");
        EXPECT_EQ(VxiIMAPRetrieveMsgFoldedChars(imap, i), 4 * folded);
    }
    VxiPop3Destroy(pop3);
    VxiIMAPDestroy(imap);
}

} // namespace inetunlabelledtest
