// The main window's internet commands against real servers on loopback: SMTP send into the
// aiosmtpd sink (mails read back by Python's email module), POP3 receive from dovecot.
#include "MailMainFixture.h"

#include "core/CodePage.h"
#include "inet/VxInet.h"
#include "mailstore/MailListCtrl.h"
#include "mailtools/AddressBook.h"
#include "mailtools/AuNetRas.h"
#include "mailwindow/AddressComboBox.h"
#include "mailwindow/DetailMailDlg.h"
#include "vxext/SpecCharEdit.h"
#include "mailtools/InetSettingDlg.h"
#include "mailstore/ProgressDlg.h"
#include "vxext/SpecChar.h"
#include "vxtest/LoopbackServer.h"
#include "vxtest/StallLimit.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QLineEdit>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <csignal>
#include <fstream>
#include <pthread.h>
#include <unistd.h>

#include "common/HistoryComboBox.h"
#include "ui/ControlId.h"

namespace mailinettest {

using mailmaintest::MailMainTest;
using vxtest::LoopbackServer;
using Clock = std::chrono::steady_clock;

// The stall limit the tables shorten to, and how long a stalled row may take at most.
constexpr int kStallSeconds = 1;
// Comes to 6.0 seconds: the one-second limit plus five for the login, transfers and window work
// around it. Raising kStallSeconds moves this bound along with it.
constexpr double kStallBound = kStallSeconds + 5.0;
// The number is spelled out in the text, so a change of kStallSeconds must be repeated here and in
// the "stall-data" row of the SMTP table.
constexpr const char* kStalled = "The server stopped answering: no data moved for 1 seconds.";

// Steady time does not jump when the system clock is set, so the upper bounds on a command's
// duration stay meaningful.
double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Compares the whole vector of parts, which pins their number, their order and their exact bytes
// at once. The parts come back in body order; the reversed order seen in the outbox arises later,
// at Send.
TEST(MailBodySplit, PartsTakeWholeCharactersAndAtLeastOne)
{
    const std::string a = cp932::FromUtf8("あ");  // two bytes
    struct Case {
        std::string body;
        // Counted in bytes of the CP932 body, not in characters. With three two-byte characters
        // and a limit of 3, a second character would reach byte 4, so each part holds one
        // character of 2 bytes.
        size_t limit;
        // An empty body yields no part at all, not one empty part.
        std::vector<std::string> parts;
    } cases[] = {
        {std::string(500, 'x'), 200, {std::string(200, 'x'), std::string(200, 'x'), std::string(100, 'x')}},
        {"abc", 3, {"abc"}},
        {"", 5, {}},
        {a + a + a, 3, {a, a, a}},         // never half a character
        {a + "b" + a, 1, {a, "b", a}},     // a limit of 1 before a double-byte character still ends
        {"a" + a + "bc", 2, {"a", a, "bc"}},
    };
    // Traced for "a", a two-byte character, then "bc" with limit 2: adding the two-byte character
    // to "a" would make 3 bytes, so "a" stands alone, the character fills the second part and "bc"
    // the third.
    for (const Case& c : cases)
        EXPECT_EQ(mailwindow::SplitMailBody(c.body, c.limit), c.parts) << c.body << " / " << c.limit;
}

// Fixture for the send tests. A test opens the window, starts a server and points the stored
// settings at it, fills the outbox, runs the send command, then compares what the server received
// with what the rows say about themselves.
class MailInternetTest : public MailMainTest {
protected:
    // The SMTP sink with the settings pointing at it (sender "me@velantrix.example").
    void StartSink(std::vector<std::string> env = {})
    {
        // The environment entries go to the server process, which is how a test asks for a refused
        // recipient. The mails are kept under the test's own folder, so loops that start several
        // sinks have to empty it in between.
        m_sink = std::make_unique<LoopbackServer>(LoopbackServer::Kind::smtp, m_root + "/sink", env);
        // ASSERT macros need a function returning void, which is why this helper hands its server
        // over in a member.
        ASSERT_GT(m_sink->Port(), 0) << m_sink->Error();
        VxiServerSettings s;
        // The port is chosen when the server starts, so the settings can be written only after
        // that.
        s.address = "smtp://127.0.0.1:" + std::to_string(m_sink->Port());
        // The account name doubles as the sender: the tests expect it as the envelope sender and
        // as the From of every mail sent.
        s.user = "me@velantrix.example";
        ASSERT_TRUE(VxiSaveSettings(VxiServerKind::smtp, s));
    }
    // Outbox with only the given mails, all selected and shown.
    CMailListCtrl& Outbox(std::vector<std::unique_ptr<CMailRecord>> mails)
    {
        // Needs an open window, so Open() comes first. The result refers to the window's own list;
        // a test that closes and reopens the window fetches it again.
        CMailMainDlg& dlg = *m_dlg;
        // EXPECT and not ASSERT, because the function returns a reference.
        EXPECT_TRUE(dlg.SelectFolder(dlg.Outbox()->GetName()));
        // Taken after the folder is selected, since the current list follows the selection.
        CMailListCtrl& list = *dlg.CurrentList();
        while (list.GetItemCount() > 0)
            list.DeleteRow(0);
        // Each record goes in at the current end, so row numbers match the positions in the
        // vector. The list takes ownership and the vector is left with empty pointers.
        for (auto& m : mails)
            list.AddRecord(list.GetItemCount(), std::move(m));
        // Send works on the selected rows. A test that wants a narrower choice calls this with no
        // mails, adds its own and selects them one by one.
        list.SelectAll(true);
        return list;
    }
    static std::unique_ptr<CMailRecord> Outgoing(const std::string& to, const std::string& subject,
                                                  const std::string& body, int pictSet = 1)
    {
        return std::make_unique<CMailRecord>("old@x.jp", to, "", "", subject, body, CMailTime(2004, 5, 6, 7, 8, 9),
                                             CMailRecord::statusNotSent, CMailRecord::kindLocal, 0, 0, 0, pictSet);
    }
    // Puts an address book entry with a receive limit into the open window, so that a longer mail
    // to this address has to be split. Open() must have run, as the book belongs to the window.
    void Limit(const std::string& email, int chars)
    {
        auto e = std::make_unique<CAddressEntry>();
        e->SetName("limited");
        e->SetEmail(email);
        e->SetMaxRecvChars(chars);
        m_dlg->AddressBook()->Add(std::move(e));
    }
    // A sent mail changes in several fields together, and all of them must agree. The status is
    // tested as a bit, so other status bits may be set beside it.
    static bool Sent(const CMailRecord& r)
    {
        return r.m_nOrigin == 1 && r.m_nKind == CMailRecord::kindInternet && !r.IsReceived() &&
               (r.m_nStatus & CMailRecord::statusSent);
    }

    // Released inside the loops before the sink folder is deleted, so the server is gone before
    // its files are.
    std::unique_ptr<LoopbackServer> m_sink;
};

// Covers one send of two selected rows out of three. It checks both sides: what the server
// received, including envelope, decoded text and attachment bytes, and how each row was marked.
TEST_F(MailInternetTest, SentMailsArriveWithTheSettingsSenderAndAreMarked)
{
    Open();
    StartSink();
    auto first = Outgoing("taro@example.jp", cp932::FromUtf8("日本語の件名"), cp932::FromUtf8("こんにちは"));
    // The Cc address must turn up in the envelope as a further recipient, after the one in To.
    first->m_mail.SetCc("cc@example.jp");
    // The length is given because the data contains a zero byte; without it the string would end
    // after two bytes.
    first->m_mail.AddAttachment(cp932::FromUtf8("写真.jpg"), std::string("\xff\xd8\x00\x01", 4));
    CMailListCtrl& list = Outbox({});
    list.AddRecord(0, std::move(first));
    list.AddRecord(1, Outgoing("jiro@example.jp", "plain", "second"));
    list.AddRecord(2, Outgoing("unsent@example.jp", "not selected", "x"));
    // Clears whatever selection adding the rows may have left, so that exactly rows 0 and 1 are
    // chosen below.
    list.SelectAll(false);
    ListSelectItem(list, 0, true);
    ListSelectItem(list, 1, true);
    EXPECT_TRUE(m_dlg->ExecuteCommand(CMailMainDlg::ID_SEND_INET));

    const auto mails = m_sink->Mails();
    // Stops the test here if the count is off, because the lines below index into the vector.
    ASSERT_EQ(mails.size(), 2u);
    // The first entry is the envelope sender and the recipients follow, To before Cc.
    EXPECT_EQ(mails[0].envelope, (std::vector<std::string>{"me@velantrix.example", "taro@example.jp", "cc@example.jp"}));
    const std::string saved = m_root + "/saved";
    // Made beforehand as the place where ReadMail puts the attachments it decodes; the file is
    // opened from there further down.
    std::filesystem::create_directories(saved);
    // The lines are From, To, subject and body, then one line per attachment with its name and
    // size, here 4 bytes.
    EXPECT_EQ(LoopbackServer::ReadMail(mails[0].path, saved),
              (std::vector<std::string>{"me@velantrix.example", "taro@example.jp", "日本語の件名", "こんにちは",
                                        "写真.jpg 4"}));
    EXPECT_EQ(LoopbackServer::ReadMail(mails[1].path),
              (std::vector<std::string>{"me@velantrix.example", "jiro@example.jp", "plain", "second"}));
    // The size alone would not show damaged content, so the decoded file is compared byte for
    // byte, zero byte included.
    std::ifstream in(saved + "/写真.jpg", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("\xff\xd8\x00\x01", 4));
    EXPECT_TRUE(Sent(*list.GetRecord(0)));
    EXPECT_TRUE(Sent(*list.GetRecord(1)));
    // The row's own record takes the sender it was sent with, not just the copy on the wire.
    EXPECT_EQ(list.GetRecord(0)->m_mail.GetFrom(), "me@velantrix.example");
    EXPECT_FALSE(Sent(*list.GetRecord(2)));
    // The unselected row keeps its old sender as well as its old status.
    EXPECT_EQ(list.GetRecord(2)->m_mail.GetFrom(), "old@x.jp");
}

// A sender an earlier version stored as typed ("jürgen@example.de", "山田@example.jp") is told at
// Send, naming its characters: nothing reaches the server and no mail takes it as its From.
TEST_F(MailInternetTest, AStoredSenderThatIsNoPlainAddressIsToldAndNothingSent)
{
    Open();
    StartSink();
    // Each pair holds the stored sender and the characters the message must name. The second
    // sender has two such characters, listed with a space between them.
    const std::pair<const char*, const char*> senders[] = {
        {"j\xC3\xBCrgen@example.de", "\xC3\xBC"},
        {"\xE5\xB1\xB1\xE7\x94\xB0@example.jp", "\xE5\xB1\xB1 \xE7\x94\xB0"},
    };
    CMailListCtrl& list = Outbox({});
    list.AddRecord(0, Outgoing("taro@example.jp", "plain", "body"));
    list.SelectAll(true);
    for (const auto& [sender, named] : senders) {
        SCOPED_TRACE(sender);
        // A fresh script for each sender, so that Texts() holds this round's messages and no
        // earlier ones.
        m_boxes = std::make_unique<CMessageBoxScript>();
        // Written straight into the profile after StartSink has saved a usable sender, so this
        // value is the one the send finds while the server address stays valid.
        ASSERT_TRUE(CProfile("VxInet").WriteProfileString("Smtp", "User", sender));
        m_dlg->ExecuteCommand(CMailMainDlg::ID_SEND_INET);
        // The whole text is compared as a single entry, so a second message box would fail the
        // test too.
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"The sender address of the mail server settings cannot "
                                                             "be used.\n" + std::string(named) +
                                                             " cannot be used in a mail address."});
        // The same record is used for both senders. It must come out of each refused send
        // unchanged, or the next round would start from a different mail.
        EXPECT_EQ(list.GetRecord(0)->m_mail.GetFrom(), "old@x.jp");
        EXPECT_FALSE(Sent(*list.GetRecord(0)));
    }
    // Checked once after the loop: neither sender may have led to a delivery.
    EXPECT_TRUE(m_sink->Mails().empty());
}

// Settings of an earlier version with the server as host:port send; one that cannot be used
// sends nothing and says why.
TEST_F(MailInternetTest, AStoredServerIsTakenAsTypedOrItsFaultSaid)
{
    Open();
    StartSink();
    const std::string port = std::to_string(m_sink->Port());
    struct Case {
        std::string server;
        // Doubles as the switch for the expectations: null means the mail is marked as sent and no
        // box appears, otherwise the mail stays unsent and this is the complete text.
        const char* box;  // null: sent
    } cases[] = {
        {"127.0.0.1:" + port, nullptr},
        {"host:99999", "Sending stopped: 0 of 1 mail(s) were sent.\n\nThe mail server \"host:99999\" cannot be used: "
                       "give a port from 1 to 65535."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        ASSERT_TRUE(CProfile("VxInet").WriteProfileString("Smtp", "Address", c.server));
        // Empties the outbox again, so the record sent in the round before does not go out a
        // second time.
        CMailListCtrl& list = Outbox({});
        list.AddRecord(0, Outgoing("taro@example.jp", "plain", "one"));
        ListSelectItem(list, 0, true);
        // True is expected for both rows, so the return value does not tell whether a mail went
        // out; the record and the message box do.
        EXPECT_TRUE(m_dlg->ExecuteCommand(CMailMainDlg::ID_SEND_INET));
        EXPECT_EQ(Sent(*list.GetRecord(0)), c.box == nullptr);
        EXPECT_EQ(m_boxes->Texts(), c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
        // Renewed at the end of a round because the first one uses the script the fixture set up.
        m_boxes = std::make_unique<CMessageBoxScript>();
    }
    // Counts over both rounds: the usable address delivered its mail and the other added none.
    EXPECT_EQ(m_sink->Mails().size(), 1u);
}

TEST_F(MailInternetTest, LongMailsSplitAfterYesAndNothingGoesAfterNo)
{
    // Both answers start from the same state, which is why every round opens its own window and
    // sink and clears them away again.
    for (int answer : {IDNO, IDYES}) {
        Open();
        StartSink();
        // With a limit of 200 a body of 500 splits into 200, 200 and 100, so three mails are
        // expected after Yes.
        Limit("small@example.jp", 200);
        std::vector<std::unique_ptr<CMailRecord>> mails;
        mails.push_back(Outgoing("small@example.jp", "Long", std::string(500, 'L')));
        CMailListCtrl& list = Outbox(std::move(mails));
        // Must be queued before the command runs, as the question is asked and answered inside it.
        m_boxes->Queue(answer);
        m_dlg->ExecuteCommand(CMailMainDlg::ID_SEND_INET);
        ASSERT_EQ(m_boxes->asked().size(), 1u);
        EXPECT_NE(m_boxes->asked()[0].text.find("more characters"), std::string::npos);
        if (answer == IDNO) {
            EXPECT_TRUE(m_sink->Mails().empty());
            // After No the original row is still there under its plain subject, neither split nor
            // numbered.
            EXPECT_EQ(mailmaintest::Subjects(list), std::vector<std::string>{"Long"});
        } else {
            const auto sent = m_sink->Mails();
            ASSERT_EQ(sent.size(), 3u);
            // Later parts stand before earlier ones, and the rows go out in order.
            for (size_t i = 0; i < 3; ++i) {
                const auto lines = LoopbackServer::ReadMail(sent[i].path);
                ASSERT_GE(lines.size(), 4u);
                // The first mail to arrive is the last part: i = 0 gives "Long3", i = 1 gives
                // "Long2" and i = 2 gives "Long1".
                EXPECT_EQ(lines[2], "Long" + std::to_string(3 - i));
                // The part sent first is the remainder, 500 - 2 * 200 = 100 characters; the two
                // after it are full.
                EXPECT_EQ(lines[3], std::string(i == 0 ? 100 : 200, 'L'));
            }
            // The parts take the place of the original row in the outbox; no row named "Long" is
            // left.
            EXPECT_EQ(mailmaintest::Subjects(list), (std::vector<std::string>{"Long3", "Long2", "Long1"}));
        }
        // Server first, then the window, then the folder. The next sink uses the same folder, and
        // mails left in it could be counted with the next round's.
        m_sink.reset();
        Close();
        m_boxes = std::make_unique<CMessageBoxScript>();
        std::filesystem::remove_all(m_root + "/sink");
    }
}

TEST_F(MailInternetTest, Set3PictographsAskAndNoSendsNothing)
{
    // Zero means that no code is available for the first pictograph of this set, in which case the
    // test has nothing to work with and stops.
    const unsigned code = CSpecChar(CSpecChar::JPhone).IndexToShiftJis(0);
    ASSERT_NE(code, 0u) << "no set-3 pictographs (unicode-data installed by scripts/setup)";
    // Builds the two-byte character with the high byte first, the order in which Shift_JIS text
    // stores it.
    const std::string pict{char(code >> 8), char(code & 0xFF)};
    for (int answer : {IDNO, IDYES}) {
        Open();
        StartSink();
        std::vector<std::unique_ptr<CMailRecord>> mails;
        // Three mails of set 3: one without a pictograph, one with it in the body and one with it
        // in the subject.
        mails.push_back(Outgoing("a@example.jp", "plain", "no pictograph", 3));
        mails.push_back(Outgoing("b@example.jp", "sun", "x" + pict + "y", 3));
        mails.push_back(Outgoing("c@example.jp", "sun2" + pict, "z", 3));
        CMailListCtrl& list = Outbox(std::move(mails));
        m_boxes->Queue(answer);
        m_dlg->ExecuteCommand(CMailMainDlg::ID_SEND_INET);
        // Two of the mails hold a pictograph, yet the question comes once for the whole send.
        ASSERT_EQ(m_boxes->asked().size(), 1u);
        if (answer == IDNO) {
            // No stops the plain mail too, although it has nothing to replace.
            EXPECT_TRUE(m_sink->Mails().empty());
            // The text must not be rewritten before the question has been answered.
            EXPECT_EQ(list.GetRecord(1)->m_mail.GetBody(), "x" + pict + "y");
        } else {
            // After Yes all three go out, the plain one included.
            ASSERT_EQ(m_sink->Mails().size(), 3u);
            const std::string mark = CSpecChar(CSpecChar::JPhone).TransSpecialChar(pict);
            // Makes sure the translation changes something. If it returned its input, the two
            // comparisons below would hold even when the send had replaced nothing.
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

// The refusal of the second recipient ends the send: the third mail has a recipient the server
// accepts, and still it neither arrives nor is marked.
TEST_F(MailInternetTest, ARefusedRecipientMarksOnlyTheMailsBeforeIt)
{
    Open();
    // The sink reads the address to refuse from its environment, so it has to be given at the
    // start.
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

// A server that cuts or refuses the second message: only what it confirmed with 250 is marked,
// and one message gives its answer (or the transfer's error) and the count sent.
TEST_F(MailInternetTest, AServerThatCutsOrRefusesMarksOnlyWhatItConfirmedAndSaysWhy)
{
    struct Case {
        const char* mode;  // of cut_server.py; null: nothing listens
        // The mails go out in row order and the first failure ends the send, so one number
        // describes both the server's side and the marks: the rows below it are sent, the others
        // are not.
        int sent;
        // Null means that no box may appear. An empty string still demands a box, but leaves the
        // wording of the reason open.
        const char* answer;  // in the message after the count
    } cases[] = {
        {"none", 3, nullptr},
        {"refuse-data:2", 1, "554 5.7.1 Second message refused"},
        {"cut-data:2", 1, ""},     // the transfer's own error text
        {"no-reply:2", 1, ""},     // the whole message went, no 250 came back
        // Its kernel took the whole mail: the wait is for the reply to the end of DATA.
        {"stall-data:2", 1, "The server did not confirm the message within 1 seconds of its end."},
        {"stall-connect", 0, kStalled},
        {nullptr, 0, "Couldn't connect to server"},
    };
    // Held for the whole table, because the rows that stall would otherwise wait for the normal
    // limit and run past kStallBound.
    const vxtest::StallLimit limit(kStallSeconds);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode ? c.mode : "refused connection");
        Open();
        const std::string folder = m_root + "/cut-sink";
        // Each round uses the same folder, so mails from the row before must go before the server
        // is started and counted again.
        std::filesystem::remove_all(folder);
        // The row without a mode starts a server as well, just to obtain a port. Stopping it
        // leaves the settings pointing at a port where nothing listens.
        auto server = LoopbackServer::StartCutSmtp(folder, c.mode ? c.mode : "none");
        ASSERT_GT(server->Port(), 0) << server->Error();
        if (!c.mode)
            server->Stop();
        VxiServerSettings settings;
        settings.address = "smtp://127.0.0.1:" + std::to_string(server->Port());
        settings.user = "me@velantrix.example";
        ASSERT_TRUE(VxiSaveSettings(VxiServerKind::smtp, settings));
        std::vector<std::unique_ptr<CMailRecord>> mails;
        mails.push_back(Outgoing("a@example.jp", "one", std::string(3000, '1')));
        mails.push_back(Outgoing("b@example.jp", cp932::FromUtf8("二通目"), std::string(3000, '2')));
        mails.push_back(Outgoing("c@example.jp", "three", std::string(3000, '3')));
        CMailListCtrl& list = Outbox(std::move(mails));
        // Taken after the set-up, so the bound covers the command alone.
        const auto start = Clock::now();
        m_dlg->ExecuteCommand(CMailMainDlg::ID_SEND_INET);
        EXPECT_LT(SecondsSince(start), kStallBound);

        // The server side counts what it accepted. In the "no-reply" row the second mail was
        // transmitted in full and still does not count.
        EXPECT_EQ(server->Mails().size(), size_t(c.sent));
        // With sent = 1 row 0 must be marked and rows 1 and 2 must not, so a mark on the failed
        // mail or on one after it is noticed.
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(Sent(*list.GetRecord(row)), row < c.sent) << row;
        const std::vector<std::string> texts = m_boxes->Texts();
        if (!c.answer) {
            EXPECT_TRUE(texts.empty());
        } else {
            ASSERT_EQ(texts.size(), 1u);
            // For a cut at the second mail this reads "Sending stopped: 1 of 3 mail(s) were sent."
            // and an empty line; the reason follows.
            const std::string head = "Sending stopped: " + std::to_string(c.sent) + " of 3 mail(s) were sent.\n\n";
            EXPECT_EQ(texts[0].substr(0, head.size()), head) << texts[0];
            // Needed for the rows with an empty answer: a search for an empty string succeeds on
            // any text, so this is the check that shows a reason was given.
            EXPECT_GT(texts[0].size(), head.size()) << "no answer given";
            EXPECT_NE(texts[0].find(c.answer), std::string::npos) << texts[0];
            // The reason has to be readable text, not a raw system error number.
            EXPECT_EQ(texts[0].find("errno"), std::string::npos) << texts[0];
        }
        server.reset();
        Close();
        m_boxes = std::make_unique<CMessageBoxScript>();
    }
}

// Here the mail itself is the obstacle and not the server: a recipient that is no address. The
// first mail has gone by then; the valid one after it must stay unsent, so that no mark lands on a
// row whose mail did not go out.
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

TEST_F(MailInternetTest, SendMailInTheMessageWindowSendsTheShownMail)
{
    Open();
    StartSink();
    CMailListCtrl& list = Outbox({});
    // A mail above the shown one, so that sending row 0 or the whole list by mistake would be
    // noticed.
    list.AddRecord(0, Outgoing("taro@example.jp", "other", "x"));
    list.AddRecord(1, Outgoing("jiro@example.jp", "shown", "y"));
    ListSelectItem(list, 1, true);
    // Called for the dialog that the open command brings up. Any dialog of another type is
    // rejected, so an unexpected one cannot hang the test.
    m_onDialog = [](QDialog& d) {
        auto* message = dynamic_cast<CDetailMailDlg*>(&d);
        if (!message)
            return int(QDialog::Rejected);
        message->show();
        // Lets the show be processed before the command runs, as it would be for a user.
        QApplication::processEvents();
        message->ExecuteCommand(CDetailMailDlg::ID_SEND_INET);
        // The window's own result is handed back, so the main window carries on as if the user had
        // ended the dialog.
        return message->result();
    };
    m_dlg->ExecuteCommand(CMailMainDlg::ID_OPEN);
    const auto mails = m_sink->Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(LoopbackServer::ReadMail(mails[0].path),
              (std::vector<std::string>{"me@velantrix.example", "jiro@example.jp", "shown", "y"}));
    EXPECT_FALSE(Sent(*list.GetRecord(0)));
    EXPECT_TRUE(Sent(*list.GetRecord(1)));
}

// Send in the message window with a typed "jürgen", "Zoë" or "€" in To (a history entry picked
// after it) or the body: refused naming the character, nothing sent, the mail unchanged; Japanese in the
// body goes out as typed.
TEST_F(MailInternetTest, SendInTheMessageWindowSendsWhatWasTypedOrRefusesItByName)
{
    {
        // The history has to be in the profile before the window opens, for the test later looks
        // up this entry in the To box. The inner block releases the profile object before that.
        CProfile profile = Profile();
        profile.WriteProfileInt("DetailMailDlg\\AddressTo", "NumItems", 1);
        profile.WriteProfileString("DetailMailDlg\\AddressTo", "Item000", "picked@x.jp");
    }
    Open();
    StartSink();
    const struct {
        // True types into the To field by key events, false sets the body text directly.
        bool to;
        const char* typed;  // UTF-8
        const char* named;  // null: sent
    } rows[] = {
        {true, "j\u00FCrgen@x.jp", "\u00FC"}, {true, "Zo\u00EB@x.jp", "\u00EB"}, {true, "\u20AC@x.jp", "\u20AC"},
        {false, "j\u00FCrgen", "\u00FC"},     {false, "Zo\u00EB", "\u00EB"},      {false, "\u20AC", "\u20AC"},
        {false, "\u5199\u771F\u3067\u3059", nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.typed);
        m_boxes = std::make_unique<CMessageBoxScript>();
        // Every row starts from a new record, so the checks for an unchanged mail compare against
        // known values.
        CMailListCtrl& list = Outbox({});
        list.AddRecord(0, Outgoing("jiro@example.jp", "shown", "y"));
        ListSelectItem(list, 0, true);
        // The row is captured by reference, which works because the handler runs inside the open
        // command of this same round.
        m_onDialog = [&r](QDialog& d) {
            auto* message = dynamic_cast<CDetailMailDlg*>(&d);
            if (!message)
                return int(QDialog::Rejected);
            message->show();
            QApplication::processEvents();
            if (r.to) {
                CAddressComboBox* combo = message->AddressCombo(0);
                combo->lineEdit()->clear();
                // Goes by code points, so a character outside the 16-bit range would still arrive
                // as one key press. The comma ends the typed address, and the history entry picked
                // next is added after it.
                for (uint c : (QString::fromUtf8(r.typed) + QStringLiteral(",")).toUcs4()) {
                    // The key code is 0; the text alone carries the character, so no keyboard
                    // layout comes into it.
                    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier,
                                    QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1));
                    QCoreApplication::sendEvent(combo->lineEdit(), &press);
                }
                const int picked = combo->findText(QStringLiteral("picked@x.jp"));
                combo->setCurrentIndex(picked);
                // Qt emits activated for a user's choice but not for setCurrentIndex, so the
                // signal is sent by hand to make this count as picking the entry.
                Q_EMIT combo->activated(picked);
                QApplication::processEvents();
            } else
                message->Body()->setPlainText(QString::fromUtf8(r.typed));
            message->ExecuteCommand(CDetailMailDlg::ID_SEND_INET);
            // A refused send leaves the window open, and it is ended here so that the open command
            // can return. After a successful send it may already be gone.
            if (message->isVisible())
                message->reject();
            return message->result();
        };
        m_dlg->ExecuteCommand(CMailMainDlg::ID_OPEN);
        const auto mails = m_sink->Mails();
        if (r.named) {
            // The first word is Send's (closing the window after it asks about saving, again refused).
            ASSERT_FALSE(m_boxes->Texts().empty());
            EXPECT_EQ(m_boxes->Texts()[0], std::string(r.named) + " cannot be stored in this file.");
            // The sink gathers mails over the whole table. This check works for each refused row
            // because the one row that sends stands last; a new sending row placed earlier would
            // break it.
            EXPECT_TRUE(mails.empty());
            // Neither the typed address nor the picked one may have reached the stored mail.
            EXPECT_EQ(list.GetRecord(0)->m_mail.GetTo(), "jiro@example.jp");
            EXPECT_EQ(list.GetRecord(0)->m_mail.GetBody(), "y");
            EXPECT_FALSE(Sent(*list.GetRecord(0)));
        } else {
            ASSERT_EQ(mails.size(), 1u);
            // The text typed as UTF-8 is compared with the text the server's copy decodes to, so
            // the trip through the CP932 record must lose nothing.
            EXPECT_EQ(LoopbackServer::ReadMail(mails.back().path),
                      (std::vector<std::string>{"me@velantrix.example", "jiro@example.jp", "shown", r.typed}));
            EXPECT_TRUE(Sent(*list.GetRecord(0)));
        }
    }
}

// Fixture for the receive tests: makes mail files, answers the settings dialog and starts servers
// that misbehave on request. MailImapTest builds on it, so these helpers serve both protocols.
class MailPop3Test : public MailMainTest {
protected:
    // Writes a mail file through the Python script and returns its path, ready for a server's list
    // of files. The order of that list is the message numbering, so the second file is "Message 2"
    // in the expected texts.
    std::string MakeMail(const std::string& name, const std::string& subject, const std::string& body,
                         const std::string& from = "sender@example.com")
    {
        const std::string out = m_root + "/" + name;
        // Starts at -1 so that a run which sets no exit code cannot pass for a success.
        int code = -1;
        const std::string log = LoopbackServer::RunScript(
            "make_mail.py", {out, from, "taro@example.jp", subject, body}, &code);
        EXPECT_EQ(code, 0) << log;
        return out;
    }
    // The Set Internet dialog answers with the server, account and password.
    void Answer(const std::string& server, const std::string& password)
    {
        // Server and password are copied into the handler, since it is called long after this
        // function has returned. It stays in place for later receives until another one is set.
        m_onDialog = [server, password](QDialog& d) {
            auto* dlg = dynamic_cast<CInetSettingDlg*>(&d);
            if (!dlg)
                return int(QDialog::Rejected);
            FindControl<QLineEdit>(dlg, CInetSettingDlg::IDC_ACCOUNT)->setText("taro");
            FindControl<QLineEdit>(dlg, CInetSettingDlg::IDC_PASSWORD)->setText(QString::fromStdString(password));
            dlg->ServerCombo()->SetWindowText(server);
            // accept() sets the result that the next line returns, so the caller sees the dialog
            // as confirmed.
            dlg->accept();
            return dlg->result();
        };
    }
    // cut_server.py for protocol in mode; a null mode: stopped at once, so nothing listens.
    static std::unique_ptr<LoopbackServer> StartCut(const char* protocol, const char* mode,
                                                    const std::vector<std::string>& files)
    {
        auto server = LoopbackServer::StartCutMail(protocol, "taro", "secret", mode ? mode : "none", files);
        if (!mode)
            server->Stop();
        return server;
    }
    // The window opened with only the mail "older" in Inbox (none a case before kept).
    CMailListCtrl& OpenWithOlderOnly()
    {
        Open();
        CMailListCtrl& inbox = *m_dlg->Inbox();
        // Leaves a known inbox whatever was loaded on opening, so the subject lists in the tables
        // can be compared in full.
        while (inbox.GetItemCount() > 0)
            inbox.DeleteRow(0);
        // One known mail must remain through every receive; its place shows at which end the new
        // ones were put, and after a failure it shows that nothing was lost.
        inbox.AddRecord(0, mailmaintest::MakeMail("older"));
        return inbox;
    }
};

// Three receives in one window: a refused login, a cancelled dialog and a success. The first two
// must leave the inbox as it was.
TEST_F(MailPop3Test, ThreeMessagesPutTheThirdOnTopAndAWrongPasswordSaysWhy)
{
    auto server = LoopbackServer::StartMail(
        "taro", "secret",
        {MakeMail("1.eml", "first", "one"), MakeMail("2.eml", "二番目", "two"), MakeMail("3.eml", "third", "three")});
    ASSERT_GT(server->Port(), 0) << server->Error();
    Open();
    CMailListCtrl& inbox = *m_dlg->Inbox();
    inbox.AddRecord(0, mailmaintest::MakeMail("older"));
    const std::string address = "127.0.0.1:" + std::to_string(server->Port());

    // Dovecot's own refusal reaches the user.
    Answer(address, "wrong");
    m_dlg->ExecuteCommand(CMailMainDlg::ID_POP3_RECEIVE);
    EXPECT_EQ(mailmaintest::Subjects(inbox), std::vector<std::string>{"older"});
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Receiving stopped: 0 mail(s) were received.\n\n"
                                                         "-ERR [AUTH] Authentication failed."});
    // From here on no box is expected, and the last line of the test checks exactly that.
    m_boxes = std::make_unique<CMessageBoxScript>();

    // Cancelling the settings dialog ends the command without a transfer and without a message.
    m_onDialog = [](QDialog&) { return int(QDialog::Rejected); };
    m_dlg->ExecuteCommand(CMailMainDlg::ID_POP3_RECEIVE);
    EXPECT_EQ(inbox.GetItemCount(), 1);

    Answer(address, "secret");
    m_dlg->ExecuteCommand(CMailMainDlg::ID_POP3_RECEIVE);
    // Each mail is put at row 0 in turn, so the first message sinks below the second and the third
    // ends on top.
    EXPECT_EQ(mailmaintest::Subjects(inbox),
              (std::vector<std::string>{"third", cp932::FromUtf8("二番目"), "first", "older"}));
    mailmaintest::ExpectWindowOnDisk(*m_dlg, m_data);  // received mails are saved at once
    const CMailRecord& top = *inbox.GetRecord(0);
    EXPECT_EQ(top.m_nKind, CMailRecord::kindInternet);
    EXPECT_EQ(top.m_nOrigin, 1);
    EXPECT_TRUE(top.IsReceived());
    EXPECT_EQ(top.m_mail.GetFrom(), "sender@example.com");
    // Tests that the body starts with the text; what follows it, such as a line end, is left open.
    EXPECT_EQ(top.m_mail.GetBody().rfind("three", 0), 0u);
    EXPECT_TRUE(m_boxes->asked().empty());
}

// A mail that ends at its terminator a few bytes short of the size the server listed is kept
// and the user is told which; a long line the server writes after a terminator is passed over.
TEST_F(MailPop3Test, AMailShortOfItsListedSizeIsKeptAndTold)
{
    const std::vector<std::string> files = {MakeMail("1.eml", "first", "one"), MakeMail("2.eml", "second", "two")};
    // As the server serves it: every line ending CR LF.
    std::ifstream in(files[1], std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.back(), '\n');
    // Computes the size with CR LF line ends whatever the file uses: add one byte per LF and take
    // off the CRs already there. A file of 100 bytes with 5 bare LFs gives 105; the same mail
    // stored with CR LF has 105 bytes and gives 105 + 5 - 5 = 105.
    const std::string size = std::to_string(text.size() + size_t(std::count(text.begin(), text.end(), '\n')) -
                                            size_t(std::count(text.begin(), text.end(), '\r')));
    const struct {
        const char* mode;
        // An empty list means that the receive ends without a message.
        std::vector<std::string> said;
    } rows[] = {
        {"long-list:2:4", {"Message 2 had " + size + " bytes where the list said " +
                           std::to_string(std::stoul(size) + 4) + "."}},
        {"trail-long-close:1", {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.mode);
        CMailListCtrl& inbox = OpenWithOlderOnly();
        auto server = StartCut("pop3", r.mode, files);
        ASSERT_GT(server->Port(), 0) << server->Error();
        Answer("127.0.0.1:" + std::to_string(server->Port()), "secret");
        m_dlg->ExecuteCommand(CMailMainDlg::ID_POP3_RECEIVE);
        // Both mails are in the inbox in either mode, in the usual order with the last one on top.
        EXPECT_EQ(mailmaintest::Subjects(inbox), (std::vector<std::string>{"second", "first", "older"}));
        EXPECT_EQ(m_boxes->Texts(), r.said);
        m_boxes = std::make_unique<CMessageBoxScript>();
    }
}

// A server that cannot be used ends the receive with a message saying why, never in silence.
TEST_F(MailPop3Test, AServerThatCannotBeUsedIsSaid)
{
    CMailListCtrl& inbox = OpenWithOlderOnly();
    // One address without a host, one with a port above 65535 and one with a space in it.
    for (const char* server : {":41110", "host:99999", "a b"}) {
        SCOPED_TRACE(server);
        Answer(server, "secret");
        m_dlg->ExecuteCommand(CMailMainDlg::ID_POP3_RECEIVE);
        std::string url, why;
        // The expected text comes from the same function that checks server addresses, so this
        // ties the message box to its reason without repeating the wording.
        EXPECT_FALSE(vxinet::MailServerUrl(vxinet::MailProtocol::pop3, server, url, why));
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{why});
        m_boxes = std::make_unique<CMessageBoxScript>();
    }
    // Looked at after all three attempts, none of which may have touched the inbox.
    EXPECT_EQ(mailmaintest::Subjects(inbox), std::vector<std::string>{"older"});
}

// Mails in UTF-8 are stored in their plain form ("?" where none exists) and the receive's one
// message names each mail that changed and how many characters; a Japanese mail changes nothing.
TEST_F(MailPop3Test, ForeignLettersAreStoredPlainAndTheNoticeNamesTheMail)
{
    struct Row {
        const char* from;
        const char* subject;
        const char* body;
        std::string storedFrom, storedSubject, storedBody;  // CP932, as in the box file
    } rows[] = {
        {"sender@example.com", "写真", "本文です", "sender@example.com", cp932::FromUtf8("写真"),
         cp932::FromUtf8("本文です")},
        {"Jürgen Müller <jm@example.de>", "Café", "Café, naïve, Zoë – 10 € and 写真", "Jurgen Muller <jm@example.de>",
         "Cafe", "Cafe, naive, Zoe - 10 EUR and " + cp932::FromUtf8("写真")},
        {"sender@example.com", "Grüße 😀", "😀", "sender@example.com", "Grusse ?", "?"},
    };
    std::vector<std::string> files;
    // The files are named by position, starting at 1.eml, in the order in which the rows are
    // served.
    for (const Row& r : rows)
        files.push_back(MakeMail(std::to_string(files.size() + 1) + ".eml", r.subject, r.body, r.from));
    auto server = LoopbackServer::StartMail("taro", "secret", files);
    ASSERT_GT(server->Port(), 0) << server->Error();
    CMailListCtrl& inbox = OpenWithOlderOnly();
    Answer("127.0.0.1:" + std::to_string(server->Port()), "secret");
    m_dlg->ExecuteCommand(CMailMainDlg::ID_POP3_RECEIVE);

    ASSERT_EQ(m_boxes->asked().size(), 1u);
    const CMessageBoxScript::Asked& asked = m_boxes->asked()[0];
    // The notice is passed on as UTF-8, not in the code page of the stored mails.
    EXPECT_TRUE(asked.utf8);
    // Counts the characters replaced, not the letters written. Second mail: two in the sender, one
    // in the subject and five in the body (é, ï, ë, the dash and the euro sign) make 8, though the
    // euro sign became three letters. Third mail: ü, ß and the emoji in the subject and the emoji
    // in the body make 4.
    EXPECT_EQ(asked.text, "12 characters that cannot be stored were replaced:\n"
                          "Jurgen Muller <jm@example.de>, \"Cafe\": 8\n"
                          "sender@example.com, \"Grusse ?\": 4");
    // The mask keeps the icon bits of the message box type, so the buttons do not affect the
    // comparison.
    EXPECT_EQ(asked.type & 0xF0u, unsigned(MB_ICONINFORMATION));

    // What the box file holds, read back by a fresh store.
    CMailBox box;
    // Reading the file into a separate box shows what was saved, independent of what the window
    // holds in memory.
    LoadMailBoxFile(box, m_data + "/" + kInboxFileName);
    // The three received mails and "older".
    ASSERT_EQ(box.GetCount(), 4);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.subject);
        int found = 0;
        for (int i = 0; i < box.GetCount(); ++i) {
            const CInetMailMsg& m = box.GetAt(i)->m_mail;
            // Sender and subject together identify a row, since two of the rows share the same
            // sender.
            if (m.GetFrom() == r.storedFrom && m.GetSubject() == r.storedSubject) {
                ++found;
                EXPECT_EQ(m.GetBody(), r.storedBody + "\r\n");
            }
        }
        // Exactly one match: zero would mean a field was stored differently, two that a mail was
        // saved twice.
        EXPECT_EQ(found, 1);
    }
    EXPECT_EQ(inbox.GetItemCount(), 4);
}

// POP3 takes no attachments: the notice counts only what is stored (sender, subject, body), never
// a character of an attachment's name, and nothing more is said about them. Raw Shift_JIS
// (写真 8ECA 905E from the code table, no label) is read as such.
TEST_F(MailPop3Test, TheNoticeCountsOnlyWhatIsStored)
{
    const std::string data = m_root + "/data.bin";
    std::ofstream(data, std::ios::binary) << "AB";
    // Like MakeMail, but with a named attachment whose content is the two-byte file made above.
    const auto withAttachment = [&](const std::string& file, const char* subject, const char* name) {
        const std::string out = m_root + "/" + file;
        int code = -1;
        const std::string log = LoopbackServer::RunScript(
            "make_mail.py", {out, "sender@example.com", "taro@example.jp", subject, "body", name, data}, &code);
        EXPECT_EQ(code, 0) << log;
        return out;
    };
    const std::string raw = m_root + "/3.eml";
    // Written byte by byte without any charset header, so the reader has to recognise the encoding
    // from the bytes alone.
    std::ofstream(raw, std::ios::binary) << "From: sender@example.com\r\nSubject: \x8E\xCA\x90\x5E\r\n"
                                            "Date: Tue, 14 Nov 2023 22:13:20 +0000\r\n\r\n\x8E\xCA\x90\x5E\r\n";
    auto server = LoopbackServer::StartMail(
        "taro", "secret",
        {withAttachment("1.eml", "Café", "Müller.txt"), withAttachment("2.eml", "plain", "Zoë Jürgen.txt"), raw});
    ASSERT_GT(server->Port(), 0) << server->Error();
    CMailListCtrl& inbox = OpenWithOlderOnly();
    Answer("127.0.0.1:" + std::to_string(server->Port()), "secret");
    m_dlg->ExecuteCommand(CMailMainDlg::ID_POP3_RECEIVE);
    // The one character is the é of the first subject. The ü in "Müller.txt" and the two letters
    // in "Zoë Jürgen.txt" would bring the count to 4 if attachment names were included.
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"1 character that cannot be stored was replaced:\n"
                                                         "sender@example.com, \"Cafe\": 1"});
    EXPECT_EQ(mailmaintest::Subjects(inbox),
              (std::vector<std::string>{"\x8E\xCA\x90\x5E", "plain", "Cafe", "older"}));
    // The bytes must come through unchanged, with the line end the mail had.
    EXPECT_EQ(inbox.GetRecord(0)->m_mail.GetBody(), "\x8E\xCA\x90\x5E\r\n");
    for (int i = 0; i < inbox.GetItemCount(); ++i)
        EXPECT_TRUE(inbox.GetRecord(i)->m_mail.GetAttachments().empty());
}

// A server that cuts a RETR half-way: the mails before it stay, the cut one is not kept, and
// one message says why and how many arrived. A LIST count below a message's size is no cut. A
// LIST cut short takes nothing; a server that closes unanswered is named by libcurl's own text.
// A server that stops answering ends the receive within the stall limit, the same way.
TEST_F(MailPop3Test, AServerThatCutsARetrKeepsTheMailsBeforeAndSaysWhy)
{
    // Long enough that a cut or a stall can fall in the middle of the mail.
    const std::string long2(4000, 'x');
    const std::vector<std::string> files = {MakeMail("1.eml", "first", "one"), MakeMail("2.eml", "二番目", long2),
                                            MakeMail("3.eml", "third", "three")};
    std::vector<std::string> four = files;
    // The fourth mail is for the row whose list ends right after a whole line; the other rows use
    // three.
    four.push_back(MakeMail("4.eml", "fourth", "four"));
    const std::string second = cp932::FromUtf8("二番目");
    struct Case {
        const char* mode;  // of cut_server.py; null: nothing listens
        const char* password;
        // From top to bottom, the newest mail first. The number of received mails in the message
        // must agree with the entries above "older".
        std::vector<std::string> inbox;
        const char* message;  // the whole text up to the answer; null: none
        // Looked for after the opening text, so it has to stand in the part that gives the reason.
        const char* answer;
        size_t mails = 3;  // on the server
    } cases[] = {
        {"none", "secret", {"third", second, "first", "older"}, nullptr, nullptr},
        {"cut-retr:2", "secret", {"first", "older"}, "Receiving stopped: 1 mail(s) were received.\n\n",
         "Message 2 arrived cut: "},
        {"short-list:2", "secret", {"third", second, "first", "older"}, nullptr, nullptr},
        {"cut-list:1", "secret", {"older"}, "Receiving stopped: 0 mail(s) were received.\n\n",
         "The message list arrived cut: fewer than 3 messages listed."},
        {"cut-list:2", "secret", {"older"}, "Receiving stopped: 0 mail(s) were received.\n\n",
         "The message list arrived cut: fewer than 3 messages listed."},
        {"cut-list:3", "secret", {"older"}, "Receiving stopped: 0 mail(s) were received.\n\n",
         "The message list arrived cut: fewer than 3 messages listed."},
        // The cut right after a whole line: libcurl holds that line's end back.
        {"end-list:2", "secret", {"older"}, "Receiving stopped: 0 mail(s) were received.\n\n",
         "The message list arrived cut: fewer than 4 messages listed.", 4},
        {"stall-connect", "secret", {"older"}, "Receiving stopped: 0 mail(s) were received.\n\n", kStalled},
        {"stall-list", "secret", {"older"}, "Receiving stopped: 0 mail(s) were received.\n\n", kStalled},
        {"stall-retr:2", "secret", {"first", "older"}, "Receiving stopped: 1 mail(s) were received.\n\n", kStalled},
        {"close-retr:2", "secret", {"first", "older"}, "Receiving stopped: 1 mail(s) were received.\n\n",
         "Message 2: Failure when receiving data from the peer"},
        {"none", "wrong", {"older"}, "Receiving stopped: 0 mail(s) were received.\n\n",
         "-ERR [AUTH] Authentication failed."},
        {nullptr, "secret", {"older"}, "Receiving stopped: 0 mail(s) were received.\n\n",
         "Couldn't connect to server"},
    };
    const vxtest::StallLimit limit(kStallSeconds);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode ? c.mode : "refused connection") + " / " + c.password);
        // The lists are chosen by the count in the row, so the "fewer than" number in the expected
        // answer matches what the server holds.
        auto server = StartCut("pop3", c.mode, c.mails == 4 ? four : files);
        ASSERT_GT(server->Port(), 0) << server->Error();
        CMailListCtrl& inbox = OpenWithOlderOnly();
        Answer("127.0.0.1:" + std::to_string(server->Port()), c.password);
        const auto start = Clock::now();
        m_dlg->ExecuteCommand(CMailMainDlg::ID_POP3_RECEIVE);
        EXPECT_LT(SecondsSince(start), kStallBound);
        EXPECT_EQ(mailmaintest::Subjects(inbox), c.inbox);
        // Four rows mean that all three messages arrived, and then row 1 is the long second one.
        // Checking its start against all 4000 characters shows that a wrong size in the list did
        // not shorten it.
        if (inbox.GetItemCount() == 4) {
            EXPECT_EQ(inbox.GetRecord(1)->m_mail.GetBody().rfind(long2, 0), 0u);  // whole
        }
        const std::vector<std::string> texts = m_boxes->Texts();
        if (!c.message) {
            EXPECT_TRUE(texts.empty());
        } else {
            ASSERT_EQ(texts.size(), 1u);
            // Must stand at the very start of the text, which also fixes the count of mails
            // received.
            EXPECT_EQ(texts[0].rfind(c.message, 0), 0u) << texts[0];
            EXPECT_NE(texts[0].find(c.answer, std::string(c.message).size()), std::string::npos) << texts[0];
            EXPECT_EQ(texts[0].find("errno"), std::string::npos) << texts[0];
        }
        Close();
        m_boxes = std::make_unique<CMessageBoxScript>();
    }
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    // Watches events on their way to the widget. Qt drops the filter by itself when this object is
    // destroyed, so the counter may go before the widget.
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The comparison adds 1 for a paint event and 0 for any other.
        count += e->type() == QEvent::Paint;
        // Passing the event on matters: returning true would swallow it, and the window would
        // neither paint nor close.
        return false;
    }
};

// While the server stalls inside a RETR the window stays alive: the progress box stands over
// it with Cancel, the window repaints and refuses to close, and Cancel ends the receive at
// once, the whole mail before kept.
TEST_F(MailPop3Test, AStalledReceiveShowsAProgressBoxWhoseCancelKeepsTheWholeMails)
{
    auto server = StartCut("pop3", "stall-retr:2",
                           {MakeMail("1.eml", "first", "one"), MakeMail("2.eml", "second", std::string(4000, 'x'))});
    ASSERT_GT(server->Port(), 0) << server->Error();
    CMailListCtrl& inbox = OpenWithOlderOnly();
    Answer("127.0.0.1:" + std::to_string(server->Port()), "secret");
    // Far longer than the test needs, so that Cancel is what ends the receive and not the stall
    // limit.
    const vxtest::StallLimit limit(60);
    PaintCounter paints(m_dlg.get());

    // Filled in while the command is still running and checked after it returns. The -1 in the
    // paint counts marks a stage that was not reached.
    struct Seen {
        QString title, status;
        bool windowDisabled = false, windowKept = false;
        int paintsBefore = -1, paintsAfter = -1;
        Clock::time_point asked, cancelled;
    } seen;
    QTimer watcher;
    // Runs although the command below has not returned, because the receive keeps handling events
    // while it waits; that is the behaviour under test. The work is split into two stages over
    // several ticks.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        CProgressDlg* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = dynamic_cast<CProgressDlg*>(w); p && p->isVisible())
                box = p;
        // Waits for the second mail, so that the first is complete by the time Cancel is pressed.
        if (!box || !box->GetStatusText().startsWith("Receiving mail 2 of 2"))
            return;
        if (seen.paintsBefore < 0) {
            seen.title = box->windowTitle();
            seen.status = box->GetStatusText();
            seen.windowDisabled = !m_dlg->isEnabled();
            m_dlg->close();  // as the window manager's close box does
            // Read right after the close attempt, which the window must have refused during the
            // transfer.
            seen.windowKept = m_dlg->isVisible();
            seen.paintsBefore = paints.count;
            seen.asked = Clock::now();
            // Only requests a repaint. It is carried out when events are next handled, so the
            // count can rise only if the window is alive during the stall.
            m_dlg->update();
        } else if (seen.paintsAfter < 0 && Clock::now() - seen.asked > std::chrono::milliseconds(300)) {
            // At least 300 ms have passed for the repaint to arrive, and the count is taken before
            // Cancel changes anything on screen.
            seen.paintsAfter = paints.count;
            auto* cancel = FindControl<QPushButton>(box, IDCANCEL);
            ASSERT_NE(cancel, nullptr);
            // Noted before the click, so the time measured includes all the work of ending the
            // receive.
            seen.cancelled = Clock::now();
            cancel->click();
        }
    });
    watcher.start(50);
    m_dlg->ExecuteCommand(CMailMainDlg::ID_POP3_RECEIVE);
    watcher.stop();

    // Still -1 if the box never showed the second mail; without this check the comparisons below
    // would run on unset values.
    ASSERT_GE(seen.paintsAfter, 0) << "no progress box while the server stalled";
    EXPECT_LT(SecondsSince(seen.cancelled), 2.0);
    EXPECT_EQ(seen.title, "Receiving Mail");
    EXPECT_EQ(seen.status, "Receiving mail 2 of 2...");
    EXPECT_TRUE(seen.windowDisabled);
    EXPECT_TRUE(seen.windowKept);
    EXPECT_GT(seen.paintsAfter, seen.paintsBefore);
    // The window was disabled for the length of the receive and must be usable again afterwards.
    EXPECT_TRUE(m_dlg->isEnabled());
    EXPECT_EQ(mailmaintest::Subjects(inbox), (std::vector<std::string>{"first", "older"}));
    EXPECT_EQ(m_boxes->Texts(),
              std::vector<std::string>{"Receiving stopped: 1 mail(s) were received.\n\nMessage 2: Cancelled."});
}

// While a receive waits for the server once connected (for its greeting, or for the list
// after login), the box says so instead of "Connecting to the server...".
TEST_F(MailPop3Test, TheBoxSaysConnectedOnceTheConnectionIsMade)
{
    for (const char* mode : {"stall-connect", "stall-list"}) {
        SCOPED_TRACE(mode);
        auto server = StartCut("pop3", mode, {MakeMail("1.eml", "first", "one")});
        ASSERT_GT(server->Port(), 0) << server->Error();
        OpenWithOlderOnly();
        Answer("127.0.0.1:" + std::to_string(server->Port()), "secret");
        // Longer than the second after which the text is read, so the receive is still waiting
        // then, yet short enough to let the test finish by itself.
        const vxtest::StallLimit limit(3);
        QString status;  // a second into the receive
        const auto start = Clock::now();
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            // Takes one reading, at the first tick after a full second. By then the connection on
            // loopback has long been made, so the earlier "connecting" text would be a failure.
            if (!status.isEmpty() || SecondsSince(start) < 1.0)
                return;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = dynamic_cast<CProgressDlg*>(w); p && p->isVisible())
                    status = p->GetStatusText();
        });
        watcher.start(50);
        m_dlg->ExecuteCommand(CMailMainDlg::ID_POP3_RECEIVE);
        watcher.stop();
        EXPECT_EQ(status.toStdString(), "Connected. Waiting for the server...");
        Close();
        m_boxes = std::make_unique<CMessageBoxScript>();
    }
}

// The carrier IMAP receive over the dial-up service: a peers folder of the test's own, a
// stand-in dialler that records its arguments and runs until ended, dovecot on loopback.
class MailImapTest : public MailPop3Test {
protected:
    void SetUp() override
    {
        // The base sets up first, because the paths below are built on its folder.
        MailPop3Test::SetUp();
        m_peers = m_root + "/ppp/peers";
        std::filesystem::create_directories(m_peers);
        // A device entry in the test's own folder counts as the modem; WhatEndsTheCommand leaves
        // it out for the case without one.
        std::filesystem::create_directories(m_root + "/tty/ttyACM0");
        ASSERT_TRUE(Profile().WriteProfileString(CDialUpSettings::kSection, "PeersFolder", m_peers));
        // System() reads m_peers, so the path must be set before this call.
        CAuNetRas::SetSystemOverride(System());
        m_entry = "imap-" + std::to_string(::getpid());  // connections are seen machine-wide
    }
    void TearDown() override
    {
        // Ends the connections a test dialled itself, which the receive command leaves up on
        // purpose.
        for (CMyRas::HRasConn c : m_started)
            CMyRas::HangUp(c);
        // Removes the override before the base clears up the folders it refers to.
        CAuNetRas::SetSystemOverride(std::nullopt);
        MailPop3Test::TearDown();
    }
    CDialUpSystem System() const
    {
        // The arguments go to a temporary file that is then renamed, so Record() either does not
        // exist or is complete. After that the hang-up signal is let through and the process
        // sleeps, which keeps the connection up until it is ended.
        const std::string script = "import sys, os, signal, time\n"
                                   "open(sys.argv[1] + '.tmp', 'w').write('|'.join(sys.argv[2:]))\n"
                                   "os.rename(sys.argv[1] + '.tmp', sys.argv[1])\n"
                                   "signal.pthread_sigmask(signal.SIG_UNBLOCK, {signal.SIGTERM})\n"
                                   "time.sleep(600)\n";
        // The first argument after the script is the record's path; the rest are what gets
        // recorded. "<entry>" is replaced by the entry's name when dialling, as the recorded text
        // later shows.
        return {m_peers,
                {"/usr/bin/python3", "-c", script, Record(), "call", "<entry>", "nodetach", "linkname", "<entry>"},
                m_root + "/tty"};
    }
    std::string Record() const { return m_root + "/dialled"; }
    // The service's entry (the shipped user name), with or without its saved password.
    void ServiceEntry(bool password)
    {
        // The peers file carries the entry's name and gives the device and the user name for the
        // login.
        std::ofstream(m_peers + "/" + m_entry) << "/dev/ttyACM0\nuser \"dialup@au.example\"\n";
        // Stored in the folder above the peers, and matched to the entry by the user name in both
        // files. Without it the entry counts as having no saved password.
        if (password)
            std::ofstream(m_root + "/ppp/pap-secrets") << "\"dialup@au.example\" * \"qx\" *\n";
    }
    bool EntryUp() const
    {
        // Other programs' connections can be listed as well, so the search goes by the test's own
        // entry name.
        for (const auto& c : CMyRas(m_peers).EnumConnections())
            if (c.entry == m_entry)
                return true;
        return false;
    }
    // Counterpart of Answer() for the carrier's dialog, which has a server field of its own. The
    // port is a parameter because a dovecot server has a separate one for IMAP, while the cutting
    // server has just the one.
    void AnswerImap(int port, const std::string& password = "secret")
    {
        m_onDialog = [port, password](QDialog& d) {
            auto* dlg = dynamic_cast<CInetSettingImapDlg*>(&d);
            if (!dlg)
                return int(QDialog::Rejected);
            FindControl<QLineEdit>(dlg, CInetSettingImapDlg::IDC_ACCOUNT)->setText("taro");
            FindControl<QLineEdit>(dlg, CInetSettingImapDlg::IDC_PASSWORD)->setText(QString::fromStdString(password));
            FindControl<QLineEdit>(dlg, CInetSettingImapDlg::IDC_SERVER)
                ->setText(QString::fromStdString("127.0.0.1:" + std::to_string(port)));
            dlg->accept();
            return dlg->result();
        };
    }
    std::string File(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_root + "/" + name;
        // Writes the string by its length in binary mode, so zero bytes and line ends reach the
        // file as given.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::unique_ptr<LoopbackServer> Server()
    {
        // Seven bytes, given by length because the fifth is zero.
        const std::string picture("\x89PNG\0\x01\x02", 7);
        // The second mail carries a picture and an empty attachment (not taken).
        const std::string out = m_root + "/2.eml";
        int code = -1;
        const std::string log = LoopbackServer::RunScript(
            "make_mail.py",
            {out, "sender@example.com", "taro@example.jp", "写真", "two", "pic.png", File("pic", picture),
             "empty.txt", File("empty", "")},
            &code);
        EXPECT_EQ(code, 0) << log;
        // One server offers both protocols; the IMAP tests ask it for ImapPort().
        return LoopbackServer::StartMail("taro", "secret", {MakeMail("1.eml", "first", "one"), out});
    }

    std::string m_peers, m_entry;
    // Connections dialled by a test go in here at once, so TearDown ends them even when a later
    // check fails.
    std::vector<CMyRas::HRasConn> m_started;
};

// The dialler inherits the blocked hang-up signal and unblocks it once it has recorded its
// arguments, so a quick hang-up cannot end it before.
class DiallerRecordsFirst {
public:
    DiallerRecordsFirst()
    {
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        // A process started by this thread inherits the blocked signal. A hang-up that comes early
        // therefore stays pending until the dialler's script unblocks it, after the record is
        // written.
        pthread_sigmask(SIG_BLOCK, &term, &m_old);
    }
    // Puts back the mask from before, so a signal that was already blocked stays blocked.
    ~DiallerRecordsFirst() { pthread_sigmask(SIG_SETMASK, &m_old, nullptr); }
    // A copy would restore the saved mask a second time, at the wrong moment.
    DiallerRecordsFirst(const DiallerRecordsFirst&) = delete;
    DiallerRecordsFirst& operator=(const DiallerRecordsFirst&) = delete;

private:
    sigset_t m_old;
};

TEST_F(MailImapTest, MailsArriveOverTheDialledEntryWhichIsHungUpAfterwards)
{
    auto server = Server();
    ASSERT_GT(server->ImapPort(), 0) << server->Error();
    ServiceEntry(true);
    Open();
    CMailListCtrl& inbox = *m_dlg->Inbox();
    inbox.AddRecord(0, mailmaintest::MakeMail("older"));
    // Another folder is shown on purpose, so the later check can tell that the command switched to
    // the inbox.
    ASSERT_TRUE(m_dlg->SelectFolder(m_dlg->Outbox()->GetName()));
    AnswerImap(server->ImapPort());
    {
        // The block limits the changed signal mask to the command itself.
        DiallerRecordsFirst recorded;
        m_dlg->ExecuteCommand(CMailMainDlg::ID_IMAP_RECEIVE);
    }

    std::ifstream in(Record());
    // Shows that the entry's name was put in both as the peer to call and as the link name.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "call|" + m_entry + "|nodetach|linkname|" + m_entry);
    EXPECT_FALSE(EntryUp());
    // Appended in the merge's order: the box's last record first.
    EXPECT_EQ(mailmaintest::Subjects(inbox), (std::vector<std::string>{"older", cp932::FromUtf8("写真"), "first"}));
    const CMailRecord& pic = *inbox.GetRecord(1);
    EXPECT_EQ(pic.m_nKind, CMailRecord::kindInternet);
    EXPECT_EQ(pic.m_nOrigin, 1);
    // Mails received this way are marked with the carrier's pictograph set, so their special
    // characters are read from the right table.
    EXPECT_EQ(pic.m_nPictSet, CSpecChar::Au);
    EXPECT_EQ(pic.m_mail.GetFrom(), "sender@example.com");
    // Just the picture with its exact bytes; the empty attachment of the same mail was not taken.
    EXPECT_EQ(pic.m_mail.GetAttachments(),
              (std::vector<CInetMailAttachment>{{"pic.png", std::string("\x89PNG\0\x01\x02", 7)}}));
    EXPECT_EQ(m_dlg->CurrentList(), m_dlg->Inbox());
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Received 2 mail(s) from the carrier's mail server."});

    // The same mails again: the merge finds them, nothing is added.
    m_dlg->ExecuteCommand(CMailMainDlg::ID_IMAP_RECEIVE);
    // Still "older" and the two mails from before, since mails already in the box are recognised.
    EXPECT_EQ(inbox.GetItemCount(), 3);
}

// Passwords as typed go to dovecot as UTF-8 and log in, POP3 and IMAP alike, whatever the code
// page holds of them.
TEST_F(MailImapTest, PasswordsAsTypedLogIn)
{
    ServiceEntry(true);
    Open();
    CMailListCtrl& inbox = *m_dlg->Inbox();
    for (const char* password : {"café", "日本語", "pass¦", "¥500"}) {
        SCOPED_TRACE(password);
        // A new server for each password, as the account's password is fixed when it starts.
        auto server = LoopbackServer::StartMail("taro", password, {MakeMail("1.eml", "first", "one")});
        ASSERT_GT(server->Port(), 0) << server->Error();
        while (inbox.GetItemCount() > 0)
            inbox.DeleteRow(0);
        Answer("127.0.0.1:" + std::to_string(server->Port()), password);
        m_dlg->ExecuteCommand(CMailMainDlg::ID_POP3_RECEIVE);
        EXPECT_EQ(mailmaintest::Subjects(inbox), std::vector<std::string>{"first"});
        // A POP3 receive that goes well stays silent, whereas the IMAP one below reports its
        // count.
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{});
        // Emptied between the two protocols. The merge skips mails it already has, so the one from
        // POP3 would hide whether the IMAP receive brought anything.
        while (inbox.GetItemCount() > 0)
            inbox.DeleteRow(0);
        AnswerImap(server->ImapPort(), password);
        {
            DiallerRecordsFirst recorded;
            m_dlg->ExecuteCommand(CMailMainDlg::ID_IMAP_RECEIVE);
        }
        EXPECT_EQ(mailmaintest::Subjects(inbox), std::vector<std::string>{"first"});
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Received 1 mail(s) from the carrier's mail server."});
        m_boxes = std::make_unique<CMessageBoxScript>();
    }
}

// A server that cuts a FETCH literal half-way: the mails before it are merged, the cut one is
// not, the connection dialled is hung up, and one message says why and how many arrived.
TEST_F(MailImapTest, AServerThatCutsALiteralKeepsTheMailsBeforeAndSaysWhy)
{
    const std::vector<std::string> files = {MakeMail("1.eml", "first", "one"),
                                            MakeMail("2.eml", "写真", std::string(4000, 'y')),
                                            MakeMail("3.eml", "third", "three")};
    struct Case {
        const char* mode;  // of cut_server.py; null: nothing listens
        const char* password;
        std::vector<std::string> inbox;
        const char* message;
        const char* answer;
    } cases[] = {
        {"none", "secret", {"older", "third", cp932::FromUtf8("写真"), "first"},
         "Received 3 mail(s) from the carrier's mail server.", ""},
        {"cut-fetch:2", "secret", {"older", "first"}, "Receiving stopped: 1 mail(s) were received.\n\n",
         "bytes remaining to read"},
        {"stall-fetch:2", "secret", {"older", "first"}, "Receiving stopped: 1 mail(s) were received.\n\n", kStalled},
        {"none", "wrong", {"older"}, "Receiving stopped: 0 mail(s) were received.\n\n",
         "NO [AUTHENTICATIONFAILED] Authentication failed."},
        {nullptr, "secret", {"older"}, "Receiving stopped: 0 mail(s) were received.\n\n",
         "Couldn't connect to server"},
    };
    ServiceEntry(true);
    const vxtest::StallLimit limit(kStallSeconds);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode ? c.mode : "refused connection") + " / " + c.password);
        // This server speaks one protocol per run, so its plain Port() is the IMAP port here.
        auto server = StartCut("imap", c.mode, files);
        ASSERT_GT(server->Port(), 0) << server->Error();
        CMailListCtrl& inbox = OpenWithOlderOnly();
        AnswerImap(server->Port(), c.password);
        const auto start = Clock::now();
        {
            DiallerRecordsFirst recorded;
            m_dlg->ExecuteCommand(CMailMainDlg::ID_IMAP_RECEIVE);
        }
        EXPECT_LT(SecondsSince(start), kStallBound);
        // The line must be hung up in every row, failed or not.
        EXPECT_FALSE(EntryUp());
        // Received mails follow "older", the last one first: with all three that is "third", the
        // Japanese subject, then "first".
        EXPECT_EQ(mailmaintest::Subjects(inbox), c.inbox);
        const std::vector<std::string> texts = m_boxes->Texts();
        // Unlike POP3, a successful carrier receive also shows a message, so each row expects
        // exactly one.
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].rfind(c.message, 0), 0u) << texts[0];
        // The successful row has an empty answer, which is found at the end of its text, so there
        // the line above does the checking.
        EXPECT_NE(texts[0].find(c.answer, std::string(c.message).size()), std::string::npos) << texts[0];
        Close();
        m_boxes = std::make_unique<CMessageBoxScript>();
        // Removed so that no row works with the record of the one before.
        std::filesystem::remove(Record());
    }
}

// The carrier receive's one message gives the count and, after it, each mail changed to fit
// CP932 with its count; IMAP keeps attachments, so their names count too.
TEST_F(MailImapTest, TheResultMessageNamesTheMailsChanged)
{
    const std::string withName = m_root + "/3.eml";
    int code = -1;
    const std::string log = LoopbackServer::RunScript(
        "make_mail.py", {withName, "sender@example.com", "taro@example.jp", "plain", "body", "Zoë.txt", File("d", "AB")},
        &code);
    // The file name holds the one letter that cannot be stored, so without this mail the counts
    // below could not be right.
    ASSERT_EQ(code, 0) << log;
    // Raw Shift_JIS without a label (写真 8ECA 905E from the code table) is read as such, untold.
    const std::string raw = File("4.eml", "From: sender@example.com\r\nSubject: \x8E\xCA\x90\x5E\r\n"
                                          "Date: Tue, 14 Nov 2023 22:13:20 +0000\r\n\r\n\x8E\xCA\x90\x5E\r\n");
    auto server = LoopbackServer::StartMail(
        "taro", "secret",
        {MakeMail("1.eml", "写真", "本文です"),
         MakeMail("2.eml", "Café", "Café, naïve, Zoë – 10 € and 写真", "Jürgen Müller <jm@example.de>"), withName, raw});
    ASSERT_GT(server->ImapPort(), 0) << server->Error();
    ServiceEntry(true);
    CMailListCtrl& inbox = OpenWithOlderOnly();
    AnswerImap(server->ImapPort());
    {
        DiallerRecordsFirst recorded;
        m_dlg->ExecuteCommand(CMailMainDlg::ID_IMAP_RECEIVE);
    }
    // Four received mails and "older".
    ASSERT_EQ(inbox.GetItemCount(), 5);
    ASSERT_EQ(m_boxes->asked().size(), 1u);
    EXPECT_TRUE(m_boxes->asked()[0].utf8);
    // Eight from the second mail as in the POP3 notice, and one for the ë in the attachment name
    // "Zoë.txt". The Japanese mail and the raw one are not mentioned.
    EXPECT_EQ(m_boxes->asked()[0].text, "Received 4 mail(s) from the carrier's mail server.\n\n"
                                         "9 characters that cannot be stored were replaced:\n"
                                         "Jurgen Muller <jm@example.de>, \"Cafe\": 8\n"
                                         "sender@example.com, \"plain\": 1");
    const CMailListCtrl& list = inbox;
    int rawFound = 0;
    // Searches all rows instead of relying on a position, and adds 1 where subject and body both
    // match byte for byte.
    for (int i = 0; i < list.GetItemCount(); ++i)
        rawFound += list.GetRecord(i)->m_mail.GetSubject() == "\x8E\xCA\x90\x5E" &&
                    list.GetRecord(i)->m_mail.GetBody() == "\x8E\xCA\x90\x5E\r\n";
    EXPECT_EQ(rawFound, 1);
    bool found = false;
    for (int i = 0; i < list.GetItemCount(); ++i) {
        if (list.GetRecord(i)->m_mail.GetSubject() == "Cafe") {
            found = true;
            EXPECT_EQ(list.GetRecord(i)->m_mail.GetBody(), "Cafe, naive, Zoe - 10 EUR and " + cp932::FromUtf8("写真") + "\r\n");
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(MailImapTest, AnEntryAlreadyUpIsUsedAndStaysUp)
{
    auto server = Server();
    ASSERT_GT(server->ImapPort(), 0) << server->Error();
    ServiceEntry(true);
    // Dials the entry beforehand with a command that just sleeps. It is run with the link name and
    // the entry in its arguments, like the usual dialler, so the entry is seen as up.
    const CMyRas::HRasConn up = CMyRas(m_peers, {"/usr/bin/python3", "-c", "import time; time.sleep(600)",
                                                  "linkname", m_entry})
                                    .Dial(m_entry);
    ASSERT_GT(up, 0);
    // Must be noted before the checks, because the command under test is expected not to hang this
    // connection up.
    m_started.push_back(up);
    Open();
    AnswerImap(server->ImapPort());
    m_dlg->ExecuteCommand(CMailMainDlg::ID_IMAP_RECEIVE);
    EXPECT_EQ(m_dlg->Inbox()->GetItemCount(), 2);
    // The record would exist if the usual dialler had run, so its absence shows that the existing
    // connection was used.
    EXPECT_FALSE(std::filesystem::exists(Record()));  // nothing dialled
    EXPECT_TRUE(EntryUp());
}

TEST_F(MailImapTest, WhatEndsTheCommand)
{
    const std::string notFound = CStringTable::Current().Get(mailtools::IDS_DIALUP_NOT_FOUND);
    struct Case {
        const char* what;
        const char* model;
        // What the row provides: a modem device, the peers entry, its saved password, and a
        // confirmed settings dialog instead of a cancelled one.
        bool modem, entry, password, answer;
        std::vector<std::string> messages;
        // Tells at which point the command gave up: 0 means before the settings dialog, 1 means
        // after it was shown.
        int dialogs;
    } cases[] = {
        {"no carrier mail for the model", "Motorola_V60", true, true, true, true,
         {"The selected phone cannot use the carrier's mail server."}, 0},
        {"no entry and no modem", "Zandor_ZX100", false, false, true, true,
         {"The dial-up connection to the carrier could not be prepared."}, 0},
        {"the dialog cancelled", "Zandor_ZX100", true, true, true, false, {}, 1},
        {"the entry has no saved password", "Zandor_ZX100", true, true, false, true, {notFound}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp and the rows before have left entries and a modem behind, so both trees are
        // rebuilt from nothing for each row.
        std::filesystem::remove_all(m_root + "/ppp");
        std::filesystem::remove_all(m_root + "/tty");
        std::filesystem::create_directories(m_peers);
        if (c.modem)
            std::filesystem::create_directories(m_root + "/tty/ttyACM0");
        if (c.entry)
            ServiceEntry(c.password);
        CCommSet set;
        // The model decides whether the carrier's mail server can be used at all, so it is saved
        // before the window opens.
        set.SetPHONEID(GetPhoneModelIdByKey(c.model));
        ASSERT_TRUE(set.SaveProfileSettings());
        Open();
        // Boxes and dialogs are counted from here, so anything shown while opening does not enter
        // the comparison.
        m_boxes = std::make_unique<CMessageBoxScript>();
        m_dialogs = 0;
        // The port does not matter, as no row is expected to get as far as the server.
        if (c.answer)
            AnswerImap(1);
        else
            m_onDialog = [](QDialog&) { return int(QDialog::Rejected); };
        // Taken from the window as it opened, so the check below asks that nothing was added,
        // whatever the inbox held.
        const int before = m_dlg->Inbox()->GetItemCount();
        m_dlg->ExecuteCommand(CMailMainDlg::ID_IMAP_RECEIVE);
        EXPECT_EQ(m_boxes->Texts(), c.messages);
        EXPECT_EQ(m_dialogs, c.dialogs);
        // All four cases must end before anything is dialled, including the one where the dialog
        // was confirmed but no password is saved.
        EXPECT_FALSE(std::filesystem::exists(Record()));
        EXPECT_EQ(m_dlg->Inbox()->GetItemCount(), before);
        Close();
    }
}

} // namespace mailinettest
