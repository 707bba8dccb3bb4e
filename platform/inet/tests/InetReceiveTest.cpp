// POP3 and IMAP receive against dovecot on loopback; the mails are written by Python's email
// module, never by our own writer.
#include "inet/VxInet.h"

#include "core/CodePage.h"
#include "vxext/InetMailMsg.h"
#include "vxtest/LoopbackServer.h"

#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>

namespace inetrecvtest {

using vxtest::LoopbackServer;

// Each test drives a real client against a real server process: MakeMail has a script write mails
// into m_tmp, Start serves those paths, and the test reads the results back by index. The order of
// the paths therefore decides which mail index 0, 1 and so on must be. googletest builds a new
// fixture for each test, so names such as 1.eml can repeat between tests without clashing.
class InetReceiveTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_tmp.isValid()); }

    // A mail made by Python's email module (UTF-8 arguments); attachments as name/bytes pairs.
    std::string MakeMail(const std::string& name, const std::string& subject, const std::string& body,
                         const std::vector<std::pair<std::string, std::string>>& attachments = {},
                         const std::string& from = "sender@example.com")
    {
        const std::string out = Path(name);
        std::vector<std::string> args{out, from, "taro@example.jp", subject, body};
        int i = 0;
        for (const auto& [n, bytes] : attachments) {
            // The attachment's bytes go through a side file next to the mail: the second
            // attachment of 2.eml lands in 2.eml.att1. The name shown in the mail is passed
            // separately, so it need not be a usable file name.
            const std::string file = Path(name + ".att" + std::to_string(i++));
            // The unnamed stream is closed at the end of this statement, so the bytes are on disk
            // before the script runs. Binary mode keeps line ends and NUL bytes as given.
            std::ofstream(file, std::ios::binary) << bytes;
            args.push_back(n);
            args.push_back(file);
        }
        // Starting at -1 makes the check below fail if the run never stores an exit code.
        int code = -1;
        const std::string log = LoopbackServer::RunScript("make_mail.py", args, &code);
        // ASSERT macros return without a value and cannot be used in a function that returns one.
        // A failed script is therefore recorded here, with its log, and the test goes on.
        EXPECT_EQ(code, 0) << log;
        return out;
    }
    std::unique_ptr<LoopbackServer> Start(const std::vector<std::string>& mails)
    {
        // The user "taro" and the password "pa ss" are fixed here; tests that expect a login to
        // work must use the same pair. The space in the password is part of what the logins
        // exercise.
        auto server = LoopbackServer::StartMail("taro", "pa ss", mails);
        // As in MakeMail, this only records a failure. Tests repeat the port check with ASSERT to
        // stop before they connect to nothing.
        EXPECT_GT(server->Port(), 0) << server->Error();
        EXPECT_GT(server->ImapPort(), 0) << server->Error();
        return server;
    }
    std::string Path(const std::string& name) const { return m_tmp.path().toStdString() + "/" + name; }

    // The directory is removed when the fixture is destroyed. Servers are locals of the test body
    // and so are gone by then, which keeps the mail files in place for as long as a server may
    // read them.
    QTemporaryDir m_tmp;
};

TEST_F(InetReceiveTest, Pop3FetchesEveryMessageInOrderAndLeavesThemOnTheServer)
{
    auto server = Start({MakeMail("1.eml", "first", "one"), MakeMail("2.eml", "日本語の件名", "本文です"),
                         MakeMail("3.eml", "third", "three")});
    ASSERT_GT(server->Port(), 0);
    const std::string address = "127.0.0.1:" + std::to_string(server->Port());
    // The second round logs in with a fresh client. Had the first one removed mails from the
    // server, the count would no longer be 3.
    for (int round = 0; round < 2; ++round) {
        VxiPop3* pop3 = VxiPop3Create(address, "taro", "pa ss", nullptr);
        ASSERT_NE(pop3, nullptr);
        EXPECT_TRUE(VxiPop3ReceiveMessages(pop3));
        // Must stop on a mismatch, because the checks below read by index.
        ASSERT_EQ(VxiPop3RetrieveNumMsg(pop3), 3) << "round " << round;
        EXPECT_EQ(VxiPop3RetrieveMsgHeaderSubject(pop3, 0), "first");
        EXPECT_EQ(VxiPop3RetrieveMsgHeaderSubject(pop3, 1), cp932::FromUtf8("日本語の件名"));
        // rfind with position 0 tests for a prefix only, so the line end after the text does not
        // matter here.
        EXPECT_EQ(VxiPop3RetrieveMsgBody(pop3, 1).rfind(cp932::FromUtf8("本文です"), 0), 0u);
        // The length counts CP932 bytes, not characters: the four characters of this body take 8
        // bytes before the line end.
        EXPECT_EQ(VxiPop3RetrieveMsgBodyLen(pop3, 1), int(VxiPop3RetrieveMsgBody(pop3, 1).size()));
        EXPECT_EQ(VxiPop3RetrieveMsgHeaderSubject(pop3, 2), "third");
        EXPECT_EQ(VxiPop3RetrieveMsgHeaderFrom(pop3, 2), "sender@example.com");
        EXPECT_EQ(VxiPop3RetrieveMsgHeaderTo(pop3, 2), "taro@example.jp");
        // Python wrote the date as 1700000000 + the subject's length (UTF-8 bytes).
        EXPECT_EQ(VxiPop3RetrieveMsgHeaderDate(pop3, 0).GetTime(), std::time_t(1700000005));
        // Valid indexes are 0 to 2. One past the end and a negative one must both give an empty
        // string instead of reading outside the list.
        EXPECT_EQ(VxiPop3RetrieveMsgHeaderSubject(pop3, 3), "");
        EXPECT_EQ(VxiPop3RetrieveMsgHeaderSubject(pop3, -1), "");
        VxiPop3Destroy(pop3);
    }
}

// Mails in UTF-8 from other mail programs: what CP932 cannot hold is stored as its plain form,
// "?" where none exists, and each mail's count of changed characters is given.
TEST_F(InetReceiveTest, ReceivedMailsStoreThePlainFormAndCountEachMailsChanges)
{
    // The first three fields are the UTF-8 input handed to the mail script; the stored ones are
    // what both clients must return. They are written as CP932 bytes, so the expectation does not
    // depend on the converter under test.
    struct Row {
        const char* from;
        const char* subject;
        const char* body;
        std::string storedFrom, storedSubject, storedBody;  // CP932
        // The sum over From, subject and body, counting source characters and not the letters that
        // replace them. In the second row From has 2 (ü, ü), the subject 2 (ü, ß) and the body 5
        // (é, ï, ë, the dash, €), which makes 9, although ß becomes two letters and € three. In
        // the third, ü and the emoji in the subject and the emoji in the body make 3.
        int folded;
    } rows[] = {
        {"sender@example.com", "写真", "本文です", "sender@example.com", "\x8E\xCA\x90\x5E",
         "\x96\x7B\x95\xB6\x82\xC5\x82\xB7", 0},
        {"Jürgen Müller <jm@example.de>", "Grüße", "Café, naïve, Zoë – 10 € and 写真",
         "Jurgen Muller <jm@example.de>", "Grusse", "Cafe, naive, Zoe - 10 EUR and \x8E\xCA\x90\x5E", 9},
        {"sender@example.com", "über 😀", "😀 und 写真", "sender@example.com", "uber ?", "? und \x8E\xCA\x90\x5E", 3},
    };
    std::vector<std::string> files;
    // The files are numbered from 1 and pushed in row order, so the mail at index i belongs to
    // rows[i].
    for (const Row& r : rows)
        files.push_back(MakeMail(std::to_string(files.size() + 1) + ".eml", r.subject, r.body, {}, r.from));
    auto server = Start(files);
    ASSERT_GT(server->Port(), 0);
    VxiPop3* pop3 = VxiPop3Create("127.0.0.1:" + std::to_string(server->Port()), "taro", "pa ss", nullptr);
    ASSERT_NE(pop3, nullptr);
    EXPECT_TRUE(VxiPop3ReceiveMessages(pop3));
    ASSERT_EQ(VxiPop3RetrieveNumMsg(pop3), 3);
    for (int i = 0; i < 3; ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.subject);
        EXPECT_EQ(VxiPop3RetrieveMsgHeaderFrom(pop3, i), r.storedFrom);
        EXPECT_EQ(VxiPop3RetrieveMsgHeaderSubject(pop3, i), r.storedSubject);
        // The row's text has no line end of its own; the received body ends with one CRLF.
        EXPECT_EQ(VxiPop3RetrieveMsgBody(pop3, i), r.storedBody + "\r\n");
        EXPECT_EQ(VxiPop3RetrieveMsgFoldedChars(pop3, i), r.folded);
    }
    // An index past the last mail gives a count of 0, not an error value.
    EXPECT_EQ(VxiPop3RetrieveMsgFoldedChars(pop3, 3), 0);
    VxiPop3Destroy(pop3);

    // The same mails over IMAP.
    VxiIMAP* imap = VxiIMAPCreate("imap://127.0.0.1:" + std::to_string(server->ImapPort()), "taro", "pa ss", nullptr);
    ASSERT_NE(imap, nullptr);
    EXPECT_TRUE(VxiIMAPReceiveMessages(imap));
    ASSERT_EQ(VxiIMAPRetrieveNumMsg(imap), 3);
    // The same rows serve as expectation again: the stored text and the count must not depend on
    // the protocol that fetched the mail.
    for (int i = 0; i < 3; ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.subject);
        EXPECT_EQ(VxiIMAPRetrieveMsgHeaderFrom(imap, i), r.storedFrom);
        EXPECT_EQ(VxiIMAPRetrieveMsgHeaderSubject(imap, i), r.storedSubject);
        EXPECT_EQ(VxiIMAPRetrieveMsgBody(imap, i), r.storedBody + "\r\n");
        EXPECT_EQ(VxiIMAPRetrieveMsgFoldedChars(imap, i), r.folded);
    }
    VxiIMAPDestroy(imap);
}

// Covers a refused login over each protocol and then a port where nobody listens. In each case
// receiving must return false; after a refused login the message count must also be 0 and the
// error must carry the server's own words.
TEST_F(InetReceiveTest, WrongPasswordOrStoppedServerFailsWithNothing)
{
    auto server = Start({MakeMail("1.eml", "first", "one")});
    ASSERT_GT(server->Port(), 0);
    struct Case {
        const char* password;
        bool imap;
    };
    for (const Case& c : {Case{"wrong", false}, Case{"wrong", true}}) {
        const std::string port = std::to_string(c.imap ? server->ImapPort() : server->Port());
        if (c.imap) {
            VxiIMAP* imap = VxiIMAPCreate("imap://127.0.0.1:" + port, "taro", c.password, nullptr);
            // Creating the client succeeds even with a wrong password; the login is only tried
            // when messages are received.
            ASSERT_NE(imap, nullptr);
            EXPECT_FALSE(VxiIMAPReceiveMessages(imap));
            EXPECT_EQ(VxiIMAPRetrieveNumMsg(imap), 0);
            // The IMAP error begins at "NO ", so the command tag in front of it has been cut off.
            // Only the start is compared, while the POP3 branch below expects the complete line.
            EXPECT_EQ(VxiIMAPGetLastError(imap).rfind("NO ", 0), 0u) << VxiIMAPGetLastError(imap);
            VxiIMAPDestroy(imap);
        } else {
            VxiPop3* pop3 = VxiPop3Create("pop3://127.0.0.1:" + port, "taro", c.password, nullptr);
            ASSERT_NE(pop3, nullptr);
            EXPECT_FALSE(VxiPop3ReceiveMessages(pop3));
            EXPECT_EQ(VxiPop3RetrieveNumMsg(pop3), 0);
            EXPECT_EQ(VxiPop3GetLastError(pop3), "-ERR [AUTH] Authentication failed.");
            VxiPop3Destroy(pop3);
        }
    }
    // Read before Stop, so the client below is pointed at exactly the port that was being served.
    const int port = server->Port();
    server->Stop();
    VxiPop3* pop3 = VxiPop3Create("127.0.0.1:" + std::to_string(port), "taro", "pa ss", nullptr);
    EXPECT_FALSE(VxiPop3ReceiveMessages(pop3));
    // No server answers here, so the text comes from the client side; it is searched for anywhere
    // in the error.
    EXPECT_NE(VxiPop3GetLastError(pop3).find("Couldn't connect to server"), std::string::npos)
        << VxiPop3GetLastError(pop3);
    VxiPop3Destroy(pop3);
}

TEST_F(InetReceiveTest, ImapGivesHeadersBodiesAndAttachmentBytes)
{
    // The explicit length is needed because the data holds a NUL as its ninth byte: without it the
    // string would end after 8 bytes and neither the NUL nor the 0xFF would be tested.
    const std::string bytes("\x89PNG\r\n\x1a\n\0\xff", 10);
    auto server = Start({MakeMail("1.eml", "plain", "no attachment"),
                         MakeMail("2.eml", "写真", "見て", {{"pic.png", bytes}, {"note.txt", "hello"}})});
    ASSERT_GT(server->ImapPort(), 0);
    VxiIMAP* imap = VxiIMAPCreate("127.0.0.1:" + std::to_string(server->ImapPort()), "taro", "pa ss", nullptr);
    ASSERT_NE(imap, nullptr);
    EXPECT_TRUE(VxiIMAPReceiveMessages(imap));
    ASSERT_EQ(VxiIMAPRetrieveNumMsg(imap), 2);
    EXPECT_EQ(VxiIMAPRetrieveMsgAttachmentNum(imap, 0), 0);
    EXPECT_EQ(VxiIMAPRetrieveMsgHeaderSubject(imap, 1), cp932::FromUtf8("写真"));
    // Stops on a mismatch, since the attachments are read by index next. They keep the order in
    // which MakeMail was given them.
    ASSERT_EQ(VxiIMAPRetrieveMsgAttachmentNum(imap, 1), 2);
    EXPECT_EQ(VxiIMAPRetrieveMsgAttachmentName(imap, 1, 0), "pic.png");
    EXPECT_EQ(VxiIMAPRetrieveMsgAttachmentDataSize(imap, 1, 0), 10);
    EXPECT_EQ(VxiIMAPRetrieveMsgAttachmentData(imap, 1, 0), bytes);
    EXPECT_EQ(VxiIMAPRetrieveMsgAttachmentData(imap, 1, 1), "hello");
    // With two attachments, index 2 is one past the end and gives an empty name; index -1 gives
    // size 0. Neither may reach into the list.
    EXPECT_EQ(VxiIMAPRetrieveMsgAttachmentName(imap, 1, 2), "");
    EXPECT_EQ(VxiIMAPRetrieveMsgAttachmentDataSize(imap, 1, -1), 0);
    VxiIMAPDestroy(imap);
}

// --- Japanese mail charsets with the code page's vendor characters ----------------------

// A mail as Japanese mailers write it (make_jp_mail.py: Python's cp932 codec and the JIS X 0208
// rows written out by hand), subject, body and attachment name in charset.
std::string MakeJpMail(const std::string& out, const std::string& charset, const std::string& subject,
                       const std::string& body, const std::string& name, const std::string& nameForm)
{
    // Unlike MakeMail this is no fixture member, so the caller passes a full path made with
    // Path(). The log and exit code are handled the same way.
    int code = -1;
    const std::string log = LoopbackServer::RunScript("make_jp_mail.py", {out, charset, subject, body, name, nameForm},
                                                      &code);
    EXPECT_EQ(code, 0) << log;
    return out;
}

// All texts are UTF-8 here; the script encodes them into charset. nameForm is "word" or "rfc2231"
// and selects how the attachment name is written in the mail's headers.
struct JpRow {
    std::string charset, subject, body, name, nameForm;
};

// Each vendor character in each charset, in the subject, the body and the attachment name.
std::vector<JpRow> VendorRows()
{
    std::vector<JpRow> rows;
    // Each charset gives 8 rows, one with several characters together and 7 with a single one, so
    // the list holds 32 mails.
    for (const char* charset : {"iso-2022-jp", "shift_jis", "x-sjis", "euc-jp"}) {
        rows.push_back({charset, "写真①㈱", "写真①㈱", "写真①㈱.txt", "word"});
        // Restarts for each charset, so a given character uses the same name form in all four.
        int i = 0;
        for (const char* ch : {"①", "㈱", "㍻", "Ⅲ", "№", "髙", "﨑"}) {
            const std::string c = ch;
            // Even positions use "word" and odd ones "rfc2231": ① is 0 and gets "word", ㈱ is 1 and
            // gets "rfc2231". The surrounding Japanese text makes the vendor character sit between
            // ordinary double-byte ones.
            rows.push_back({charset, "写真" + c, "本文" + c + "です", "添付" + c + ".txt", i++ % 2 ? "rfc2231" : "word"});
        }
    }
    return rows;
}

TEST_F(InetReceiveTest, JapaneseCharsetsKeepTheVendorCharactersOverPop3AndImap)
{
    const std::vector<JpRow> rows = VendorRows();
    std::vector<std::string> files;
    // Mail i must come from rows[i], as the checks below pair them by index; the file name is the
    // row's place plus one, up to 32.eml.
    for (const JpRow& r : rows)
        files.push_back(MakeJpMail(Path(std::to_string(files.size() + 1) + ".eml"), r.charset, r.subject, r.body,
                                   r.name, r.nameForm));
    auto server = Start(files);
    ASSERT_GT(server->Port(), 0);
    VxiPop3* pop3 = VxiPop3Create("127.0.0.1:" + std::to_string(server->Port()), "taro", "pa ss", nullptr);
    VxiIMAP* imap = VxiIMAPCreate("127.0.0.1:" + std::to_string(server->ImapPort()), "taro", "pa ss", nullptr);
    ASSERT_TRUE(pop3 && imap);
    EXPECT_TRUE(VxiPop3ReceiveMessages(pop3)) << VxiPop3GetLastError(pop3);
    EXPECT_TRUE(VxiIMAPReceiveMessages(imap));
    // Both counts are checked before the loop, which indexes both clients by row.
    ASSERT_EQ(VxiPop3RetrieveNumMsg(pop3), int(rows.size()));
    ASSERT_EQ(VxiIMAPRetrieveNumMsg(imap), int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const JpRow& r = rows[i];
        // Names the failing combination, since the same checks run for all rows.
        SCOPED_TRACE(r.charset + " " + r.body + " " + r.nameForm);
        EXPECT_EQ(VxiPop3RetrieveMsgHeaderSubject(pop3, i), cp932::FromUtf8(r.subject));
        EXPECT_EQ(VxiPop3RetrieveMsgBody(pop3, i), cp932::FromUtf8(r.body) + "\r\n");
        // Zero means no character was replaced by a plain form, which backs up the text
        // comparisons above.
        EXPECT_EQ(VxiPop3RetrieveMsgFoldedChars(pop3, i), 0);
        EXPECT_EQ(VxiIMAPRetrieveMsgHeaderSubject(imap, i), cp932::FromUtf8(r.subject));
        EXPECT_EQ(VxiIMAPRetrieveMsgBody(imap, i), cp932::FromUtf8(r.body) + "\r\n");
        // The attachment is checked through the IMAP client only; for POP3 the subject, the body
        // and the count are compared.
        EXPECT_EQ(VxiIMAPRetrieveMsgAttachmentName(imap, i, 0), cp932::FromUtf8(r.name));
        EXPECT_EQ(VxiIMAPRetrieveMsgAttachmentData(imap, i, 0), "data");
        EXPECT_EQ(VxiIMAPRetrieveMsgFoldedChars(imap, i), 0);
    }
    VxiPop3Destroy(pop3);
    VxiIMAPDestroy(imap);
}

// A mail in ISO-2022-JP and one in Shift_JIS arrive whole, are exported to an .eml file and
// imported back unchanged, and forwarded to an SMTP server, where Python reads the same texts.
TEST_F(InetReceiveTest, JapaneseMailsArriveExportImportAndForwardUnchanged)
{
    // These stay in UTF-8. Checks on the clients convert them to CP932 first, while the last check
    // compares them unconverted with what Python reads from the forwarded mails.
    const std::string subject = "写真①㈱㍻髙", body = "本文①㈱㍻髙です", name = "添付①㈱㍻髙.txt";
    const std::vector<std::string> charsets{"iso-2022-jp", "shift_jis"};
    std::vector<std::string> files;
    for (const std::string& c : charsets)
        files.push_back(MakeJpMail(Path(c + ".eml"), c, subject, body, name, "word"));
    auto server = Start(files);
    ASSERT_GT(server->Port(), 0);
    VxiPop3* pop3 = VxiPop3Create("127.0.0.1:" + std::to_string(server->Port()), "taro", "pa ss", nullptr);
    VxiIMAP* imap = VxiIMAPCreate("127.0.0.1:" + std::to_string(server->ImapPort()), "taro", "pa ss", nullptr);
    ASSERT_TRUE(pop3 && imap);
    ASSERT_TRUE(VxiPop3ReceiveMessages(pop3));
    ASSERT_TRUE(VxiIMAPReceiveMessages(imap));
    // A second server that accepts mail and stores it below the test's directory; the mail server
    // above only hands mails out.
    LoopbackServer sink(LoopbackServer::Kind::smtp, Path("sink"));
    ASSERT_GT(sink.Port(), 0) << sink.Error();
    VxiSmtp* smtp = VxiSmtpCreate("smtp://127.0.0.1:" + std::to_string(sink.Port()), nullptr);
    ASSERT_NE(smtp, nullptr);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(charsets[i]);
        EXPECT_EQ(VxiPop3RetrieveMsgHeaderSubject(pop3, i), cp932::FromUtf8(subject));
        EXPECT_EQ(VxiPop3RetrieveMsgBody(pop3, i), cp932::FromUtf8(body) + "\r\n");
        EXPECT_EQ(VxiPop3RetrieveMsgFoldedChars(pop3, i), 0);
        EXPECT_EQ(VxiIMAPRetrieveMsgFoldedChars(imap, i), 0);
        // Rebuilt from the fields the IMAP client returned, so whatever was lost in receiving
        // would also be missing from the export.
        CInetMailMsg got(VxiIMAPRetrieveMsgHeaderFrom(imap, i), VxiIMAPRetrieveMsgHeaderTo(imap, i), "", "",
                         VxiIMAPRetrieveMsgHeaderSubject(imap, i), VxiIMAPRetrieveMsgBody(imap, i),
                         VxiIMAPRetrieveMsgHeaderDate(imap, i));
        // The constructor takes no attachments; they are added one by one afterwards. Leaving this
        // out would make the index 0 reads below invalid.
        got.AddAttachment(VxiIMAPRetrieveMsgAttachmentName(imap, i, 0), VxiIMAPRetrieveMsgAttachmentData(imap, i, 0));
        EXPECT_EQ(got.GetSubject(), cp932::FromUtf8(subject));
        EXPECT_EQ(got.GetBody(), cp932::FromUtf8(body) + "\r\n");
        ASSERT_EQ(got.GetAttachments().size(), 1u);
        EXPECT_EQ(got.GetAttachments()[0].name, cp932::FromUtf8(name));

        const std::string eml = Path("export" + std::to_string(i) + ".eml");
        // The stream is a temporary and is closed at the semicolon, so the next line reads a
        // complete file. Binary mode on both sides keeps the CRLF line ends as they are.
        std::ofstream(eml, std::ios::binary) << got.GetMimeString();
        std::ifstream in(eml, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CInetMailMsg back;
        // Starts at a value no count can have, so the 0 expected below proves that the parser
        // stored it.
        int folded = -1;
        ASSERT_TRUE(back.ParseMimeString(text, nullptr, &folded));
        EXPECT_EQ(folded, 0);
        EXPECT_EQ(back.GetSubject(), got.GetSubject());
        EXPECT_EQ(back.GetBody(), got.GetBody());
        EXPECT_EQ(back.GetAttachments(), got.GetAttachments());

        // Registers the copy that was read back, so the forwarded mail has passed through receive,
        // export and import. Nothing is reported as sent until the single send call after the
        // loop.
        EXPECT_TRUE(VxiSmtpRegisterMsg(smtp, "taro@example.jp", "hanako@example.jp", "", "", back.GetSubject(),
                                       back.GetBody(), {{back.GetAttachments()[0].name, back.GetAttachments()[0].data}}));
    }
    // The result is the number of mails sent, one for each charset.
    EXPECT_EQ(VxiSmtpSendMessages(smtp), 2) << VxiSmtpGetLastError(smtp);
    VxiSmtpDestroy(smtp);
    VxiPop3Destroy(pop3);
    VxiIMAPDestroy(imap);
    const auto mails = sink.Mails();
    ASSERT_EQ(mails.size(), 2u);
    // Both mails carry the same texts, so the order in which the server lists them does not
    // matter. The last entry joins the attachment name and 4, the size in bytes of "data".
    for (const auto& mail : mails)
        EXPECT_EQ(LoopbackServer::ReadMail(mail.path),
                  (std::vector<std::string>{"taro@example.jp", "hanako@example.jp", subject, body, name + " 4"}));
}

TEST_F(InetReceiveTest, LoginWithoutTlsOnlyToLoopback)
{
    // The server offers no TLS: the same account logs in over loopback, never over another
    // address (the client gives up before sending the login).
    const std::string outside = LoopbackServer::OutsideAddress();
    // With loopback alone there is no second address to try, so the test is skipped and not
    // passed.
    if (outside.empty())
        GTEST_SKIP() << "this machine has no IPv4 address outside loopback";
    // Start has no way to pass the extra listen setting, so StartMail is called directly. The
    // server then has to be reachable on both the loopback and the outside address.
    auto server = LoopbackServer::StartMail("taro", "pa ss", {MakeMail("1.eml", "first", "one")},
                                            {"VX_MAIL_LISTEN=" + outside});
    ASSERT_GT(server->Port(), 0) << server->Error();
    struct Case {
        std::string host;
        bool imap;
        bool received;
    } cases[] = {{"127.0.0.1", false, true}, {"127.0.0.1", true, true}, {outside, false, false}, {outside, true, false}};
    // The loopback rows show that the account and the mail are good on this very server. A failure
    // in the outside rows is then due to the address and not to the login.
    for (const Case& c : cases) {
        // The address carries no scheme, so each client has to fall back to its own protocol.
        const std::string address = c.host + ":" + std::to_string(c.imap ? server->ImapPort() : server->Port());
        int count = 0;
        bool ok = false;
        if (c.imap) {
            VxiIMAP* imap = VxiIMAPCreate(address, "taro", "pa ss", nullptr);
            ok = VxiIMAPReceiveMessages(imap);
            count = VxiIMAPRetrieveNumMsg(imap);
            VxiIMAPDestroy(imap);
        } else {
            VxiPop3* pop3 = VxiPop3Create(address, "taro", "pa ss", nullptr);
            ok = VxiPop3ReceiveMessages(pop3);
            count = VxiPop3RetrieveNumMsg(pop3);
            VxiPop3Destroy(pop3);
        }
        EXPECT_EQ(ok, c.received) << address;
        // A refused connection must leave the message list empty as well as return false.
        EXPECT_EQ(count, c.received ? 1 : 0) << address;
    }
}

// Needs neither fixture nor server: the clients are created and destroyed but never asked to
// receive, so only the checks made at creation are covered.
TEST(InetReceiveRules, ServerAddressesAndAccounts)
{
    struct Case {
        const char* server;
        const char* account;
        bool pop3;
        bool created;
    };
    const Case cases[] = {
        {"mail.example.jp", "taro", true, true},
        {"pop3s://mail.example.jp", "taro", true, true},
        {"imaps://mail.example.jp:993", "taro", false, true},
        {"imap://mail.example.jp", "taro", true, false},   // another protocol
        {"smtp://mail.example.jp", "taro", false, false},
        {"https://mail.example.jp", "taro", true, false},
        {"mail.example.jp", "", true, false},              // no account
        {"", "taro", false, false},
        {"", "taro", true, false},
        {"127.0.0.1:41110", "taro", true, true},
        {"127.0.0.1:41143", "taro", false, true},
        {"pop3://127.0.0.1:41110", "taro", true, true},
        {":41110", "taro", true, false},
        {":41143", "taro", false, false},
        {"host:99999", "taro", true, false},
        {"host:99999", "taro", false, false},
        {"a b", "taro", true, false},
        {"a b", "taro", false, false},
    };
    for (const Case& c : cases) {
        bool created = false;
        if (c.pop3) {
            VxiPop3* p = VxiPop3Create(c.server, c.account, "x", nullptr);
            created = p != nullptr;
            // Runs for the refused rows as well, so destroying a null client has to be harmless.
            VxiPop3Destroy(p);
        } else {
            VxiIMAP* p = VxiIMAPCreate(c.server, c.account, "x", nullptr);
            created = p != nullptr;
            VxiIMAPDestroy(p);
        }
        EXPECT_EQ(created, c.created) << c.server << " / " << c.account;
    }
}

TEST(InetReceiveRules, ListingsGiveEachNumberOnce)
{
    using V = std::vector<unsigned>;
    struct Case {
        bool pop3;
        const char* answer;
        // The numbers in the order they first appear, each one once.
        V numbers;
    };
    // A POP3 line counts only if it is complete and holds exactly a number and a size. In the
    // third row 0, x, a lone 4, three fields, a number too large for unsigned and a negative size
    // all drop out, which leaves 7. A last line without its line end is dropped, but a missing "."
    // line is tolerated. For IMAP only "* SEARCH" lines count, in either case, and a bad word is
    // skipped without losing its neighbours: 4294967295 still fits, 4294967296 does not.
    const Case cases[] = {
        {true, "1 120\r\n2 4000\r\n3 7\r\n.\r\n", {1, 2, 3}},
        {true, "2 10\r\n2 10\r\n.\r\n9 1\r\n", {2}},                       // twice; after the end line
        {true, "0 5\r\nx 5\r\n4\r\n5 5 5\r\n99999999999 1\r\n6 -1\r\n7 8\r\n", {7}},
        {true, "", {}},
        {true, "1 120\r\n2 40", {1}},                                     // the last line cut
        {true, "1 120\r\n2 4000\r\n", {1, 2}},
        {false, "* SEARCH 1 2 3\r\n", {1, 2, 3}},
        {false, "* OK [UIDVALIDITY 7]\r\n* search 4 4 5\r\n* 9 EXISTS\r\n", {4, 5}},
        {false, "* SEARCH 0 -2 x 4294967295 4294967296\r\n", {4294967295u}},
        {false, "SEARCH 1\r\n", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.pop3 ? vxinet::ParsePop3List(c.answer) : vxinet::ParseImapSearch(c.answer), c.numbers)
            << c.answer;
}

TEST(InetReceiveRules, ListSizesLiteralLengthsAndRefusals)
{
    using E = std::vector<vxinet::Pop3ListEntry>;
    // The second line for message 2 is ignored, so its size stays 4000 and not 9. A size too large
    // for 64 bits keeps its entry and is held at the maximum, and message 4 comes after the end
    // line and is not listed.
    EXPECT_EQ(vxinet::ParsePop3ListEntries("1 120\r\n2 4000\r\n2 9\r\n3 99999999999999999999999\r\n.\r\n4 1\r\n"),
              (E{{1, 120}, {2, 4000}, {3, ~0ull}}));

    struct Stat {
        const char* line;
        bool valid;
        unsigned long long count;
    };
    // The count may be as large as 64 bits allow: 18446744073709551615 passes and one more is
    // refused instead of wrapping to 0. The size must be there and be all digits, so "3" alone and
    // "3 5x" fail.
    const Stat stats[] = {
        {"+OK 3 552", true, 3},
        {"+OK 0 0", true, 0},
        {"+OK 2 320 more words", true, 2},  // what follows the size is the server's
        {"+OK 18446744073709551615 1", true, ~0ull},
        {"+OK 18446744073709551616 1", false, 0},
        {"+OK 3", false, 0},
        {"+OK -3 552", false, 0},
        {"+OK x 552", false, 0},
        {"+OK 3 5x", false, 0},
        {"-ERR 3 552", false, 0},
        {"", false, 0},
    };
    for (const Stat& c : stats) {
        unsigned long long got = 0;
        EXPECT_EQ(vxinet::ParsePop3Stat(c.line, got), c.valid) << c.line;
        // The count is compared only for valid lines; nothing is promised about it when parsing
        // fails.
        if (c.valid) {
            EXPECT_EQ(got, c.count) << c.line;
        }
    }

    // Here -1 stands for "no length found". The literal must be the very last thing on an untagged
    // FETCH line, so a single space after the brace is enough to refuse it. {0} is a real length,
    // which is why the parser reports success apart from the value.
    const std::pair<const char*, long long> literals[] = {
        {"* 2 FETCH (BODY[] {1979}", 1979},
        {"* 12 fetch (UID 7 BODY[] {0}", 0},
        {"* 2 FETCH (BODY[] {19x9}", -1},
        {"* 2 FETCH (BODY[] {}", -1},
        {"* 2 FETCH (BODY[] {1979} ", -1},
        {"* SEARCH {5}", -1},               // not a FETCH answer
        {"A1 OK FETCH {5}", -1},            // tagged
        {"* 2 FETCH (BODY[] {99999999999999999999999}", -1},
    };
    for (const auto& [line, length] : literals) {
        unsigned long long got = 0;
        const bool found = vxinet::ParseImapLiteralLength(line, got);
        EXPECT_EQ(found ? (long long)got : -1, length) << line;
    }

    // An empty expectation means the line is no refusal. SMTP refusals are three-digit codes
    // starting with 4 or 5 and followed by a space or hyphen, so 5541 does not count. IMAP ones
    // are tagged NO or BAD lines, returned without the tag; an untagged "* NO" is only a warning.
    const std::pair<const char*, const char*> replies[] = {
        {"554 5.7.1 Refused", "554 5.7.1 Refused"},
        {"421-closing", "421-closing"},
        {"250 OK", ""},
        {"354 go ahead", ""},
        {"5541 x", ""},
        {"-ERR [AUTH] Authentication failed.", "-ERR [AUTH] Authentication failed."},
        {"+OK", ""},
        {"A003 NO [AUTHENTICATIONFAILED] Failed.", "NO [AUTHENTICATIONFAILED] Failed."},
        {"A004 bad command", "bad command"},
        {"A005 OK done", ""},
        {"* NO warning", ""},
        {"550 \x83\x65\x83\x58\x83\x67\tx", "550 ?e?X?g?x"},  // shown as printable ASCII
    };
    // In the last row each byte above ASCII and the tab turn into "?", while bytes that happen to
    // be letters stay: 83 65 83 58 83 67 becomes "?e?X?g".
    for (const auto& [line, refusal] : replies)
        EXPECT_EQ(vxinet::ServerRefusal(line), refusal) << line;
}

// Bytes as a trace shows them: controls and bytes above ASCII escaped.
std::string Shown(const std::string& bytes)
{
    std::string out;
    // unsigned char matters: a negative char would be widened with its sign and print as more than
    // two hex digits.
    for (unsigned char c : bytes) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", c);
        // Bytes 0x20 to 0x7E pass unchanged and 0x7F is escaped with the controls, so "a" and a
        // carriage return show as a\x0d.
        out += c >= 0x20 && c < 0x7F ? std::string(1, char(c)) : std::string(hex);
    }
    return out;
}

// Feeds bytes in pieces of every size: what a reader takes and gives never depends on where
// the reads split the answer.
template <class Reader, class Check>
void FedInPieces(const std::string& bytes, Check check)
{
    // Piece sizes run from single bytes to the whole answer at once, each with a fresh reader, so
    // line ends, dots and literal headers get split at each possible place. Empty input would run
    // no check at all.
    for (size_t piece = 1; piece <= bytes.size(); ++piece) {
        Reader reader;
        size_t taken = 0;
        for (size_t at = 0; at < bytes.size() && !reader.Done(); at += piece) {
            // The last piece may be shorter: 6 bytes in pieces of 4 are fed as 4 and 2.
            const size_t given = std::min(piece, bytes.size() - at);
            const size_t used = reader.Take(bytes.data() + at, given);
            taken += used;
            // A reader that takes less than it was given has found its end inside the piece. Going
            // on would step past the bytes it left, and the total in taken would no longer mark
            // where the answer stops.
            if (used < given)
                break;
        }
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        check(reader, taken);
    }
}

// RFC 1939 3: a multi-line answer ends at a line of one "."; a line that begins with "." has
// one more "." in front. What follows the end is the server's next output.
TEST(InetReceiveRules, APop3AnswerEndsAtItsTerminatorLine)
{
    struct Row {
        std::string bytes;
        bool done;
        std::string text;
        size_t taken;  // of bytes
    } rows[] = {
        {"a\r\n.\r\n", true, "a\r\n", 6},
        {"a\r\n..\r\n.\r\n-ERR Disconnected for inactivity.\r\n", true, "a\r\n.\r\n", 10},
        {"..b\r\n.\r\n+OK ready\r\n", true, ".b\r\n", 8},
        {".\r\n", true, "", 3},
        {"\r\n.\r\n-ERR Disc", true, "\r\n", 5},
        {"a\r\n. \r\n.x\r\n.\r\n\xff\x00.\r\n", true, "a\r\n \r\nx\r\n", 14},
        {"a\n.\nb", true, "a\n", 4},       // bare line feeds
        {"a\r\n.x\r\n", false, "a\r\nx\r\n", 7},  // no end yet
        {"a\r\n.", false, "a\r\n.", 4},
        {"\xe5\x86\x99\r\n.\r\n", true, "\xe5\x86\x99\r\n", 8},  // 写 in UTF-8
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(Shown(r.bytes));
        FedInPieces<vxinet::CPop3MultiLine>(r.bytes, [&r](const vxinet::CPop3MultiLine& m, size_t taken) {
            EXPECT_EQ(m.Done(), r.done);
            EXPECT_EQ(m.Text(), r.text);
            EXPECT_EQ(taken, r.taken);
        });
    }
}

// RFC 3501 4.3: a literal "{n}" ends its line and n bytes follow, whatever they hold; the
// response ends at the line end after it. BODY[] names the message's literal.
TEST(InetReceiveRules, AnImapResponseEndsAfterItsLiterals)
{
    struct Row {
        std::string bytes;
        bool done;
        // Zero stands for a response that is no FETCH, such as EXISTS or a tagged line.
        unsigned number;
        const char* body;  // null: none
        // In the first row the line up to its CRLF has 23 bytes, the literal 5, and the closing
        // parenthesis with CRLF 3, which makes 31; the tagged line behind it must stay untouched.
        size_t taken;
    } rows[] = {
        {"* 1 FETCH (BODY[] {5}\r\nhello)\r\nV2 OK done\r\n", true, 1, "hello", 31},
        {"* 2 FETCH (BODY[] {12}\r\nab\r\n{3}\r\nxyz)\r\n", true, 2, "ab\r\n{3}\r\nxyz", 39},
        {"* 3 FETCH (BODY[HEADER] {2}\r\nhh BODY[] {3}\r\nbbb)\r\n", true, 3, "bbb", 50},
        {"* 4 fetch (FLAGS (\\Seen) body[] {1}\r\nx)\r\n", true, 4, "x", 41},
        {"* 5 FETCH (BODY[] {0}\r\n)\r\n", true, 5, "", 26},
        {"* 6 FETCH (FLAGS (\\Seen))\r\n", true, 6, nullptr, 27},
        {"* 6 EXISTS\r\n", true, 0, nullptr, 12},
        {"V1 OK done\r\n* 1 FETCH", true, 0, nullptr, 12},
        {"* 7 FETCH (BODY[] {99999999999999999999999}\r\nx", true, 7, nullptr, 45},
        {"* 8 FETCH (BODY[] {10}\r\nabc", false, 8, nullptr, 27},
        {"* 9 FETCH (BODY[] {6}\r\n\xe5\x86\x99\xe7\x9c\x9f)\r\n", true, 9, "\xe5\x86\x99\xe7\x9c\x9f", 32},  // 写真
    };
    // The second row's body contains "{3}" at a line end, which must be taken as data because it
    // lies within the 12 announced bytes. In the seventh message the length does not fit 64 bits,
    // so no literal starts and the response ends with that very line, after 45 bytes.
    for (const Row& r : rows) {
        SCOPED_TRACE(Shown(r.bytes));
        FedInPieces<vxinet::CImapResponse>(r.bytes, [&r](const vxinet::CImapResponse& m, size_t taken) {
            EXPECT_EQ(m.Done(), r.done);
            EXPECT_EQ(vxinet::ImapFetchNumber(m.Text()), r.number);
            // The body is looked up only in a finished response; an unfinished one counts as
            // having none.
            const std::string* body = m.Done() ? vxinet::ImapFetchBody(m) : nullptr;
            // The "(none)" text keeps a missing body apart from an empty one, which the {0} row
            // expects.
            EXPECT_EQ(body ? body->c_str() : "(none)", std::string(r.body ? r.body : "(none)"));
            EXPECT_EQ(taken, r.taken);
        });
    }
    vxinet::CImapResponse cut;
    const std::string bytes = "* 8 FETCH (BODY[] {10}\r\nabc";
    cut.Take(bytes.data(), bytes.size());
    // Ten bytes were announced and three have come, so 7 are still owed.
    EXPECT_EQ(cut.Remaining(), 7u);
}

// A response of very many empty literals (a server's 3 MB) is looked through in time linear in
// its size: before, each literal copied the text before it, minutes of work no limit stopped.
TEST(InetReceiveRules, AResponseOfManyLiteralsIsLookedThroughAtOnce)
{
    // 400000 empty literals of 7 bytes each make 2.8 MB, and the only BODY[] comes last, so the
    // lookup has to pass all the others first.
    std::string bytes = "* 1 FETCH (";
    for (int i = 0; i < 400000; ++i)
        bytes += "X {0}\r\n";
    bytes += "BODY[] {2}\r\nok)\r\n";
    vxinet::CImapResponse response;
    ASSERT_EQ(response.Take(bytes.data(), bytes.size()), bytes.size());
    ASSERT_TRUE(response.Done());
    // The clock starts after Take, so only the lookup is timed. A steady clock is not affected by
    // changes to the system time, and 3 seconds leaves ample room for a slow machine while a
    // quadratic search would overrun it.
    const auto start = std::chrono::steady_clock::now();
    const std::string* body = vxinet::ImapFetchBody(response);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 3.0);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(*body, "ok");
}

} // namespace inetrecvtest
