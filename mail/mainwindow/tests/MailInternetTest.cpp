// The main window's internet commands against real servers on loopback: SMTP send into the
// aiosmtpd sink (mails read back by Python's email module), POP3 receive from dovecot.
#include "MailMainFixture.h"

#include "core/CodePage.h"
#include "inet/VxInet.h"
#include "mailstore/MailListCtrl.h"
#include "mailtools/AddressBook.h"
#include "mailtools/InetSettingDlg.h"
#include "vxext/SpecChar.h"
#include "vxtest/LoopbackServer.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>

#include "common/HistoryComboBox.h"
#include "ui/ControlId.h"

namespace mailinettest {

using mailmaintest::MailMainTest;
using vxtest::LoopbackServer;

TEST(MailBodySplit, PartsTakeWholeCharactersAndAtLeastOne)
{
    const std::string a = cp932::FromUtf8("あ");  // two bytes
    struct Case {
        std::string body;
        size_t limit;
        std::vector<std::string> parts;
    } cases[] = {
        {std::string(500, 'x'), 200, {std::string(200, 'x'), std::string(200, 'x'), std::string(100, 'x')}},
        {"abc", 3, {"abc"}},
        {"", 5, {}},
        {a + a + a, 3, {a, a, a}},         // never half a character
        {a + "b" + a, 1, {a, "b", a}},     // a limit of 1 before a double-byte character still ends
        {"a" + a + "bc", 2, {"a", a, "bc"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mailwindow::SplitMailBody(c.body, c.limit), c.parts) << c.body << " / " << c.limit;
}

class MailInternetTest : public MailMainTest {
protected:
    // The SMTP sink with the settings pointing at it (sender "me@velantrix.example").
    void StartSink(std::vector<std::string> env = {})
    {
        m_sink = std::make_unique<LoopbackServer>(LoopbackServer::Kind::smtp, m_root + "/sink", env);
        ASSERT_GT(m_sink->Port(), 0) << m_sink->Error();
        VxiServerSettings s;
        s.address = "smtp://127.0.0.1:" + std::to_string(m_sink->Port());
        s.user = "me@velantrix.example";
        ASSERT_TRUE(VxiSaveSettings(VxiServerKind::smtp, s));
    }
    // Outbox with only the given mails, all selected and shown.
    CMailListCtrl& Outbox(std::vector<std::unique_ptr<CMailRecord>> mails)
    {
        CMailMainDlg& dlg = *m_dlg;
        EXPECT_TRUE(dlg.SelectFolder(dlg.Outbox()->GetName()));
        CMailListCtrl& list = *dlg.CurrentList();
        while (list.GetItemCount() > 0)
            list.DeleteRow(0);
        for (auto& m : mails)
            list.AddRecord(list.GetItemCount(), std::move(m));
        list.SelectAll(true);
        return list;
    }
    static std::unique_ptr<CMailRecord> Outgoing(const std::string& to, const std::string& subject,
                                                  const std::string& body, int pictSet = 1)
    {
        return std::make_unique<CMailRecord>("old@x.jp", to, "", "", subject, body, CMailTime(2004, 5, 6, 7, 8, 9),
                                             CMailRecord::statusNotSent, CMailRecord::kindLocal, 0, 0, 0, pictSet);
    }
    void Limit(const std::string& email, int chars)
    {
        auto e = std::make_unique<CAddressEntry>();
        e->SetName("limited");
        e->SetEmail(email);
        e->SetMaxRecvChars(chars);
        m_dlg->AddressBook()->Add(std::move(e));
    }
    static bool Sent(const CMailRecord& r)
    {
        return r.m_nOrigin == 1 && r.m_nKind == CMailRecord::kindInternet && !r.IsReceived() &&
               (r.m_nStatus & CMailRecord::statusSent);
    }

    std::unique_ptr<LoopbackServer> m_sink;
};

TEST_F(MailInternetTest, SentMailsArriveWithTheSettingsSenderAndAreMarked)
{
    Open();
    StartSink();
    auto first = Outgoing("taro@example.jp", cp932::FromUtf8("日本語の件名"), cp932::FromUtf8("こんにちは"));
    first->m_mail.SetCc("cc@example.jp");
    first->m_mail.AddAttachment(cp932::FromUtf8("写真.jpg"), std::string("\xff\xd8\x00\x01", 4));
    CMailListCtrl& list = Outbox({});
    list.AddRecord(0, std::move(first));
    list.AddRecord(1, Outgoing("jiro@example.jp", "plain", "second"));
    list.AddRecord(2, Outgoing("unsent@example.jp", "not selected", "x"));
    list.SelectAll(false);
    ListSelectItem(list, 0, true);
    ListSelectItem(list, 1, true);
    EXPECT_TRUE(m_dlg->ExecuteCommand(CMailMainDlg::ID_SEND_INET));

    const auto mails = m_sink->Mails();
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0].envelope, (std::vector<std::string>{"me@velantrix.example", "taro@example.jp", "cc@example.jp"}));
    const std::string saved = m_root + "/saved";
    std::filesystem::create_directories(saved);
    EXPECT_EQ(LoopbackServer::ReadMail(mails[0].path, saved),
              (std::vector<std::string>{"me@velantrix.example", "taro@example.jp", "日本語の件名", "こんにちは",
                                        "写真.jpg 4"}));
    EXPECT_EQ(LoopbackServer::ReadMail(mails[1].path),
              (std::vector<std::string>{"me@velantrix.example", "jiro@example.jp", "plain", "second"}));
    std::ifstream in(saved + "/写真.jpg", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("\xff\xd8\x00\x01", 4));
    EXPECT_TRUE(Sent(*list.GetRecord(0)));
    EXPECT_TRUE(Sent(*list.GetRecord(1)));
    EXPECT_EQ(list.GetRecord(0)->m_mail.GetFrom(), "me@velantrix.example");
    EXPECT_FALSE(Sent(*list.GetRecord(2)));
    EXPECT_EQ(list.GetRecord(2)->m_mail.GetFrom(), "old@x.jp");
}

TEST_F(MailInternetTest, LongMailsSplitAfterYesAndNothingGoesAfterNo)
{
    for (int answer : {IDNO, IDYES}) {
        Open();
        StartSink();
        Limit("small@example.jp", 200);
        std::vector<std::unique_ptr<CMailRecord>> mails;
        mails.push_back(Outgoing("small@example.jp", "Long", std::string(500, 'L')));
        CMailListCtrl& list = Outbox(std::move(mails));
        m_boxes->Queue(answer);
        m_dlg->ExecuteCommand(CMailMainDlg::ID_SEND_INET);
        ASSERT_EQ(m_boxes->asked().size(), 1u);
        EXPECT_NE(m_boxes->asked()[0].text.find("more characters"), std::string::npos);
        if (answer == IDNO) {
            EXPECT_TRUE(m_sink->Mails().empty());
            EXPECT_EQ(mailmaintest::Subjects(list), std::vector<std::string>{"Long"});
        } else {
            const auto sent = m_sink->Mails();
            ASSERT_EQ(sent.size(), 3u);
            // Later parts stand before earlier ones, and the rows go out in order.
            for (size_t i = 0; i < 3; ++i) {
                const auto lines = LoopbackServer::ReadMail(sent[i].path);
                ASSERT_GE(lines.size(), 4u);
                EXPECT_EQ(lines[2], "Long" + std::to_string(3 - i));
                EXPECT_EQ(lines[3], std::string(i == 0 ? 100 : 200, 'L'));
            }
            EXPECT_EQ(mailmaintest::Subjects(list), (std::vector<std::string>{"Long3", "Long2", "Long1"}));
        }
        m_sink.reset();
        Close();
        m_boxes = std::make_unique<CMessageBoxScript>();
        std::filesystem::remove_all(m_root + "/sink");
    }
}

TEST_F(MailInternetTest, Set3PictographsAskAndNoSendsNothing)
{
    const unsigned code = CSpecChar(CSpecChar::JPhone).IndexToShiftJis(0);
    ASSERT_NE(code, 0u) << "no set-3 pictographs (unicode-data installed by scripts/setup)";
    const std::string pict{char(code >> 8), char(code & 0xFF)};
    for (int answer : {IDNO, IDYES}) {
        Open();
        StartSink();
        std::vector<std::unique_ptr<CMailRecord>> mails;
        mails.push_back(Outgoing("a@example.jp", "plain", "no pictograph", 3));
        mails.push_back(Outgoing("b@example.jp", "sun", "x" + pict + "y", 3));
        mails.push_back(Outgoing("c@example.jp", "sun2" + pict, "z", 3));
        CMailListCtrl& list = Outbox(std::move(mails));
        m_boxes->Queue(answer);
        m_dlg->ExecuteCommand(CMailMainDlg::ID_SEND_INET);
        ASSERT_EQ(m_boxes->asked().size(), 1u);
        if (answer == IDNO) {
            EXPECT_TRUE(m_sink->Mails().empty());
            EXPECT_EQ(list.GetRecord(1)->m_mail.GetBody(), "x" + pict + "y");
        } else {
            ASSERT_EQ(m_sink->Mails().size(), 3u);
            const std::string mark = CSpecChar(CSpecChar::JPhone).TransSpecialChar(pict);
            EXPECT_NE(mark, pict);
            EXPECT_EQ(list.GetRecord(1)->m_mail.GetBody(), "x" + mark + "y");
            EXPECT_EQ(list.GetRecord(2)->m_mail.GetSubject(), "sun2" + mark);
        }
        m_sink.reset();
        Close();
        m_boxes = std::make_unique<CMessageBoxScript>();
        std::filesystem::remove_all(m_root + "/sink");
    }
}

TEST_F(MailInternetTest, ARefusedRecipientMarksOnlyTheMailsBeforeIt)
{
    Open();
    StartSink({"VX_SMTP_REFUSE=no@example.jp"});
    std::vector<std::unique_ptr<CMailRecord>> mails;
    mails.push_back(Outgoing("ok@example.jp", "one", "1"));
    mails.push_back(Outgoing("no@example.jp", "two", "2"));
    mails.push_back(Outgoing("ok@example.jp", "three", "3"));
    CMailListCtrl& list = Outbox(std::move(mails));
    m_dlg->ExecuteCommand(CMailMainDlg::ID_SEND_INET);
    ASSERT_EQ(m_sink->Mails().size(), 1u);
    EXPECT_TRUE(Sent(*list.GetRecord(0)));
    EXPECT_FALSE(Sent(*list.GetRecord(1)));
    EXPECT_FALSE(Sent(*list.GetRecord(2)));
}

TEST_F(MailInternetTest, AMailTheLibraryCannotTakeEndsTheListSoNoOtherRowIsMarked)
{
    Open();
    StartSink();
    std::vector<std::unique_ptr<CMailRecord>> mails;
    mails.push_back(Outgoing("ok@example.jp", "one", "1"));
    mails.push_back(Outgoing("not an address", "two", "2"));
    mails.push_back(Outgoing("ok@example.jp", "three", "3"));
    CMailListCtrl& list = Outbox(std::move(mails));
    m_dlg->ExecuteCommand(CMailMainDlg::ID_SEND_INET);
    ASSERT_EQ(m_sink->Mails().size(), 1u);
    EXPECT_TRUE(Sent(*list.GetRecord(0)));
    EXPECT_FALSE(Sent(*list.GetRecord(1)));
    EXPECT_FALSE(Sent(*list.GetRecord(2)));
}

class MailPop3Test : public MailMainTest {
protected:
    std::string MakeMail(const std::string& name, const std::string& subject, const std::string& body)
    {
        const std::string out = m_root + "/" + name;
        int code = -1;
        const std::string log = LoopbackServer::RunScript(
            "make_mail.py", {out, "sender@example.com", "taro@example.jp", subject, body}, &code);
        EXPECT_EQ(code, 0) << log;
        return out;
    }
    // The Set Internet dialog answers with the server, account and password.
    void Answer(const std::string& server, const std::string& password)
    {
        m_onDialog = [server, password](QDialog& d) {
            auto* dlg = dynamic_cast<CInetSettingDlg*>(&d);
            if (!dlg)
                return int(QDialog::Rejected);
            FindControl<QLineEdit>(dlg, CInetSettingDlg::IDC_ACCOUNT)->setText("taro");
            FindControl<QLineEdit>(dlg, CInetSettingDlg::IDC_PASSWORD)->setText(QString::fromStdString(password));
            dlg->ServerCombo()->SetWindowText(server);
            dlg->accept();
            return dlg->result();
        };
    }
};

TEST_F(MailPop3Test, ThreeMessagesPutTheThirdOnTopAndAWrongPasswordEndsSilently)
{
    auto server = LoopbackServer::StartMail(
        "taro", "secret",
        {MakeMail("1.eml", "first", "one"), MakeMail("2.eml", "二番目", "two"), MakeMail("3.eml", "third", "three")});
    ASSERT_GT(server->Port(), 0) << server->Error();
    Open();
    CMailListCtrl& inbox = *m_dlg->Inbox();
    inbox.AddRecord(0, mailmaintest::MakeMail("older"));
    const std::string address = "127.0.0.1:" + std::to_string(server->Port());

    Answer(address, "wrong");
    m_dlg->ExecuteCommand(CMailMainDlg::ID_POP3_RECEIVE);
    EXPECT_EQ(mailmaintest::Subjects(inbox), std::vector<std::string>{"older"});
    EXPECT_TRUE(m_boxes->asked().empty());

    m_onDialog = [](QDialog&) { return int(QDialog::Rejected); };
    m_dlg->ExecuteCommand(CMailMainDlg::ID_POP3_RECEIVE);
    EXPECT_EQ(inbox.GetItemCount(), 1);

    Answer(address, "secret");
    m_dlg->ExecuteCommand(CMailMainDlg::ID_POP3_RECEIVE);
    EXPECT_EQ(mailmaintest::Subjects(inbox),
              (std::vector<std::string>{"third", cp932::FromUtf8("二番目"), "first", "older"}));
    const CMailRecord& top = *inbox.GetRecord(0);
    EXPECT_EQ(top.m_nKind, CMailRecord::kindInternet);
    EXPECT_EQ(top.m_nOrigin, 1);
    EXPECT_TRUE(top.IsReceived());
    EXPECT_EQ(top.m_mail.GetFrom(), "sender@example.com");
    EXPECT_EQ(top.m_mail.GetBody().rfind("three", 0), 0u);
    EXPECT_TRUE(m_boxes->asked().empty());
}

} // namespace mailinettest
