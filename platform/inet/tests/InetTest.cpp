// The internet library against real servers on loopback: settings with protected passwords,
// mail through an SMTP sink read back by Python's email module, uploads to a PUT server.
#include "inet/VxInet.h"

#include "core/Profile.h"
#include "ui/MessageBox.h"
#include "vxtest/LoopbackServer.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/stat.h>

namespace inettest {

using vxtest::LoopbackServer;

// A file that cannot be opened gives an empty string, not an error, so a check that some text is
// absent needs a check that the result is not empty first, as the settings test does with the ini
// file. Binary mode keeps NULs and line ends as they are, so the result can be compared byte for
// byte with what was sent.
std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets its own temporary folder, which holds its settings and its servers' files, so
// nothing stored by one test is seen by the next. The settings dialog is replaced by a function
// that answers from m_dialogAnswer; tests of the real dialog take that function away first.
class InetTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // empty m_root and writes under "/".
        ASSERT_TRUE(m_tmp.isValid());
        m_root = m_tmp.path().toStdString();
        // This has to come before the first settings call, or that call would use the user's own
        // configuration. The final 1 replaces the value that the test before left in the
        // environment.
        setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
        VxiSetSettingsDialog([this](VxiServerKind kind, VxiServerSettings& s, QWidget*) {
            ++m_dialogRuns;
            // With no answer set the function returns false, which the library takes as a cancel.
            // The run is counted before this, so cancelled dialogs show in m_dialogRuns too.
            if (!m_dialogAnswer)
                return false;
            s = *m_dialogAnswer;
            (void)kind;
            return true;
        });
    }
    // The function set in SetUp captures this, so it must be gone before the fixture is destroyed.
    void TearDown() override { VxiSetSettingsDialog(nullptr); }

    std::string Path(const std::string& name) const { return m_root + "/" + name; }
    // The temporary stream is closed at the end of its statement, so the bytes are in the file
    // before the path is returned. Parent folders are not created: a name such as
    // "www/files/other.txt" needs its folder made beforehand.
    std::string WriteFile(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
    static std::string Url(const char* scheme, int port) { return std::string(scheme) + "://127.0.0.1:" + std::to_string(port); }

    QTemporaryDir m_tmp;
    std::string m_root;
    // Empty means that the user cancels. Once set, it answers each later dialog of the test until
    // it is replaced.
    std::optional<VxiServerSettings> m_dialogAnswer;
    int m_dialogRuns = 0;
};

// --- Settings ---

TEST_F(InetTest, StoredPasswordIsProtectedAndReadBack)
{
    const VxiServerSettings s{"smtp://mail.example.org:587", "me@example.org", "me", "s3cret pw"};
    ASSERT_TRUE(VxiSaveSettings(VxiServerKind::smtp, s));
    VxiServerSettings back;
    ASSERT_TRUE(VxiLoadSettings(VxiServerKind::smtp, back));
    EXPECT_EQ(back.address, s.address);
    EXPECT_EQ(back.user, s.user);
    EXPECT_EQ(back.login, s.login);
    EXPECT_EQ(back.password, s.password);

    // The search is for the first part of the password, up to its blank, so a clear text that was
    // cut or quoted there would be found as well. The ini must not be empty, as an empty text
    // would pass the search without proving anything.
    const std::string ini = ReadFileText(Path("config/Velantrix/VxInet.ini"));
    ASSERT_FALSE(ini.empty());
    EXPECT_EQ(ini.find("s3cret"), std::string::npos) << ini;
    struct stat st {};
    ASSERT_EQ(::stat(Path("config/Velantrix/VxInet.key").c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: read and write for
    // the owner, nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // An altered stored text is refused, not read as another password.
    CProfile profile("VxInet");
    std::string stored = profile.GetProfileString("Smtp", "Password", "");
    ASSERT_FALSE(stored.empty());
    // The middle character becomes 'A', or 'B' if it was 'A' already, so the text is sure to
    // change while its length stays the same. The refusal must then come from the content and not
    // from the length.
    stored[stored.size() / 2] = stored[stored.size() / 2] == 'A' ? 'B' : 'A';
    ASSERT_TRUE(profile.WriteProfileString("Smtp", "Password", stored));
    EXPECT_FALSE(VxiLoadSettings(VxiServerKind::smtp, back));
    // A cut stored text is refused too.
    std::string clear;
    EXPECT_FALSE(vxinet::RevealSecret(vxinet::ProtectSecret("x").substr(1), clear));
}

TEST_F(InetTest, GetSmtpSettingAsksOnceWhenNoneAreStored)
{
    std::string server, sender;
    bool told = true;
    // told starts as true, so finding it false afterwards proves that the call wrote it. A return
    // of 0 alone does not tell a cancel from a refused sender; told does, and the sender test
    // below has the opposite case.
    EXPECT_EQ(VxiGetSmtpSetting(&server, 256, &sender, 256, 0, &told), 0);  // cancelled
    EXPECT_FALSE(told) << "a cancel is the caller's to tell";
    EXPECT_EQ(m_dialogRuns, 1);
    m_dialogAnswer = VxiServerSettings{"smtp://127.0.0.1:2525", "me@example.org", "", ""};
    EXPECT_EQ(VxiGetSmtpSetting(&server, 256, &sender, 8, 0), 1);
    EXPECT_EQ(server, "smtp://127.0.0.1:2525");
    EXPECT_EQ(sender, "me@examp");  // cut to the buffer
    // The count stays at 2, one cancelled run and one answered, because the answer was stored in
    // full by the call before, even though that call handed out a cut sender.
    EXPECT_EQ(VxiGetSmtpSetting(&server, 256, &sender, 256, 0), 1);
    EXPECT_EQ(m_dialogRuns, 2);  // stored now: no dialog
}

TEST(InetRules, PlainAddressesAndLoopbackHosts)
{
    // Besides the form name@host, the refused rows cover what would change the meaning of a mail
    // command or header: a line end, which would start a new SMTP command, and a comma, angle
    // brackets or quotes. Bytes outside printable ASCII are refused whether they are valid UTF-8,
    // a lone FF or the control character 7F.
    const std::pair<const char*, bool> addresses[] = {
        {"09012345678@docomo.ne.jp", true}, {"a.b-c+d@example.org", true}, {"", false},
        {"@example.org", false},           {"user@", false},              {"a@b@c", false},
        {"a b@example.org", false},        {"a@example.org\r\nRCPT TO:<x@y>", false},
        {"a@ex\tample.org", false},        {"a@example.org,b@example.org", false},
        {"<a@example.org>", false},        {"\"a\"@example.org", false},
        {"j\xC3\xBCrgen@example.de", false}, {"\xE5\xB1\xB1\xE7\x94\xB0@example.jp", false},
        {"a@example.org\x7F", false},      {"a@ex\xFFmple.org", false},
    };
    for (const auto& [a, plain] : addresses)
        EXPECT_EQ(vxinet::IsPlainAddress(a), plain) << a;
    const std::pair<const char*, bool> hosts[] = {
        {"127.0.0.1", true}, {"127.8.9.10", true}, {"::1", true}, {"localhost", true},
        {"128.0.0.1", false}, {"example.org", false}, {"10.0.0.1", false}, {"", false},
    };
    for (const auto& [h, loopback] : hosts)
        EXPECT_EQ(vxinet::IsLoopbackHost(h), loopback) << h;
}

// A mail server as a user types it: a host and host:port take the protocol's plain scheme, a URL
// of the protocol stays; what cannot be used is refused saying why.
TEST(InetRules, TypedMailServers)
{
    using P = vxinet::MailProtocol;
    struct Case {
        P protocol;
        const char* typed;
        const char* url;  // null: refused
        const char* why;
    };
    const std::string noHost = "cannot be used: No host part in the URL.";
    const Case cases[] = {
        {P::smtp, "smtp.example.com", "smtp://smtp.example.com", ""},
        {P::smtp, "127.0.0.1:41025", "smtp://127.0.0.1:41025", ""},
        {P::smtp, "smtp://127.0.0.1:41025", "smtp://127.0.0.1:41025", ""},
        {P::smtp, "SMTPS://mail.example.org:465", "SMTPS://mail.example.org:465", ""},
        {P::smtp, "::1", "smtp://[::1]", ""},
        {P::smtp, "[::1]:2525", "smtp://[::1]:2525", ""},
        {P::pop3, "pop.example.jp", "pop3://pop.example.jp", ""},
        {P::pop3, "127.0.0.1:41110", "pop3://127.0.0.1:41110", ""},
        {P::pop3, "pop3s://pop.example.jp:995", "pop3s://pop.example.jp:995", ""},
        {P::imap, "imap.example.jp", "imap://imap.example.jp", ""},
        {P::imap, "127.0.0.1:41143", "imap://127.0.0.1:41143", ""},
        {P::imap, "imaps://imap.example.jp:993", "imaps://imap.example.jp:993", ""},
        {P::smtp, ":41025", nullptr, "The mail server \":41025\" cannot be used: No host part in the URL."},
        {P::pop3, ":41110", nullptr, "The mail server \":41110\" cannot be used: No host part in the URL."},
        {P::imap, ":41143", nullptr, "The mail server \":41143\" cannot be used: No host part in the URL."},
        {P::smtp, "host:99999", nullptr, "The mail server \"host:99999\" cannot be used: give a port from 1 to 65535."},
        {P::pop3, "host:99999", nullptr, "The mail server \"host:99999\" cannot be used: give a port from 1 to 65535."},
        {P::imap, "host:99999", nullptr, "The mail server \"host:99999\" cannot be used: give a port from 1 to 65535."},
        {P::smtp, "host:0", nullptr, "The mail server \"host:0\" cannot be used: give a port from 1 to 65535."},
        {P::smtp, "host:65536", nullptr, "The mail server \"host:65536\" cannot be used: give a port from 1 to 65535."},
        {P::smtp, "host:1", "smtp://host:1", ""},
        {P::smtp, "host:65535", "smtp://host:65535", ""},
        {P::smtp, "a b", nullptr, "The mail server \"a b\" holds a blank or a control character."},
        {P::pop3, "a b", nullptr, "The mail server \"a b\" holds a blank or a control character."},
        {P::imap, "a b", nullptr, "The mail server \"a b\" holds a blank or a control character."},
        {P::smtp, "host\r\nRCPT", nullptr, "The mail server \"host??RCPT\" holds a blank or a control character."},
        {P::smtp, "", nullptr, "No mail server is given."},
        {P::pop3, "", nullptr, "No mail server is given."},
        {P::imap, "", nullptr, "No mail server is given."},
        {P::smtp, "pop3://host", nullptr, "The mail server \"pop3://host\" is not a host name, host:port or an smtp:// or smtps:// address."},
        {P::pop3, "smtp://host", nullptr, "The mail server \"smtp://host\" is not a host name, host:port or a pop3:// or pop3s:// address."},
        {P::imap, "https://host", nullptr, "The mail server \"https://host\" is not a host name, host:port or an imap:// or imaps:// address."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Both start as "x" so that a call which leaves one of them alone fails the test: a
        // refusal must empty url, and a success must empty why.
        std::string url = "x", why = "x";
        EXPECT_EQ(vxinet::MailServerUrl(c.protocol, c.typed, url, why), c.url != nullptr);
        EXPECT_EQ(url, c.url ? c.url : "");
        EXPECT_EQ(why, c.why);
    }
}

// --- SMTP ---

TEST_F(InetTest, MessagesReachTheSinkAndPythonReadsThem)
{
    LoopbackServer sink(LoopbackServer::Kind::smtp, Path("sink"));
    ASSERT_GT(sink.Port(), 0) << sink.Error();
    VxiSmtp* smtp = VxiSmtpCreate(Url("smtp", sink.Port()), nullptr);
    ASSERT_NE(smtp, nullptr);
    // CP932 subject: "\x83\x81\x83\x8d\x83\x66\x83\x42" is the katakana for "melody".
    ASSERT_TRUE(VxiSmtpRegisterMsg(smtp, "me@example.org", "0901@sms.example.net", "", "", "",
                                   "MELODY:c4d4e4"));
    // The length is given because the bytes hold a NUL: built from the literal alone, the string
    // would end after "MMMD" with 4 bytes instead of 8.
    const std::string attachment("MMMD\0\x01\x02\xFF", 8);
    const std::string file = WriteFile("tone.mmf", attachment);
    // This message has a subject beyond ASCII, a hidden recipient, an empty body and a binary
    // attachment, each of which is checked after the sink has received it.
    ASSERT_TRUE(VxiSmtpRegisterMsgEx(smtp, "me@example.org", "you@example.net", "", "hidden@example.net",
                                     "\x83\x81\x83\x8d\x83\x66\x83\x42", "", file));
    // The return value is the number of messages sent, not a flag, so 2 means that both registered
    // messages went out.
    EXPECT_EQ(VxiSmtpSendMessages(smtp), 2);
    VxiSmtpDestroy(smtp);

    const auto mails = sink.Mails();
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0].envelope, (std::vector<std::string>{"me@example.org", "0901@sms.example.net"}));
    // The envelope lists the sender first and then each recipient. The hidden one has to be here
    // to get the mail at all, while the check at the end of the test shows that the message text
    // does not name it.
    EXPECT_EQ(mails[1].envelope,
              (std::vector<std::string>{"me@example.org", "you@example.net", "hidden@example.net"}));
    // ReadMail gives sender, recipient, subject and body in this order, followed by an entry for
    // an attachment, made of its name and its size in bytes.
    EXPECT_EQ(LoopbackServer::ReadMail(mails[0].path),
              (std::vector<std::string>{"me@example.org", "0901@sms.example.net", "", "MELODY:c4d4e4"}));
    std::filesystem::create_directories(Path("saved"));
    const auto second = LoopbackServer::ReadMail(mails[1].path, Path("saved"));
    // The subject went in as CP932, four characters of two bytes each, and comes back as UTF-8
    // with three bytes each. This shows that the library converted it or labelled it so that a
    // standard mail reader can decode it.
    EXPECT_EQ(second, (std::vector<std::string>{"me@example.org", "you@example.net",
                                                "\xe3\x83\xa1\xe3\x83\xad\xe3\x83\x87\xe3\x82\xa3", "",
                                                "tone.mmf 8"}));
    EXPECT_EQ(ReadFileText(Path("saved/tone.mmf")), attachment);
    EXPECT_EQ(ReadFileText(mails[1].path).find("hidden@"), std::string::npos);  // Bcc only in the envelope
}

// The server as a user types it reaches the sink; settings stored by an earlier version as
// host:port send with their account.
TEST_F(InetTest, TypedServersReachTheSink)
{
    LoopbackServer sink(LoopbackServer::Kind::smtp, Path("sink"));
    ASSERT_GT(sink.Port(), 0) << sink.Error();
    const std::string port = std::to_string(sink.Port());
    const std::string typed[] = {"127.0.0.1:" + port, "localhost:" + port, "smtp://127.0.0.1:" + port};
    for (const std::string& server : typed) {
        VxiSmtp* smtp = VxiSmtpCreate(server, nullptr);
        ASSERT_NE(smtp, nullptr) << server;
        // The server text as typed is also the body of the mail, so the loop over the received
        // mails can tell which spelling brought each one.
        ASSERT_TRUE(VxiSmtpRegisterMsg(smtp, "me@example.org", "0901@sms.example.net", "", "", "", server));
        EXPECT_EQ(VxiSmtpSendMessages(smtp), 1) << VxiSmtpGetLastError(smtp);
        VxiSmtpDestroy(smtp);
    }
    const auto mails = sink.Mails();
    // This must stop the test on a mismatch, since the loop below uses the mail's index to read
    // typed.
    ASSERT_EQ(mails.size(), std::size(typed));
    for (size_t i = 0; i < mails.size(); ++i)
        EXPECT_EQ(LoopbackServer::ReadMail(mails[i].path).back(), typed[i]);
    // A server that cannot be used gives null at creation, before any message is registered, so
    // there is no handle to destroy here.
    for (const char* bad : {":41025", "host:99999", "a b", ""})
        EXPECT_EQ(VxiSmtpCreate(bad, nullptr), nullptr) << bad;
}

// The settings dialog on screen refuses a server it cannot use, saying why, and stays open;
// a host:port is stored as the URL it is used by.
TEST_F(InetTest, SettingsDialogRefusesAServerThatCannotBeUsed)
{
    // Without the fixture's function the library shows its own dialog, which this test drives
    // through its widgets.
    VxiSetSettingsDialog(nullptr);
    CMessageBoxScript boxes;
    const char* refused[] = {":41025", "host:99999", "a b", "pop3://host"};
    std::vector<bool> stayed;
    // VxiGetSmtpSetting blocks in the modal dialog, so the steps must be queued before it is
    // called. The timer fires once the dialog's event loop runs, and by then the dialog is the
    // active modal widget. The captured locals are still alive, because the call does not return
    // until the dialog closes.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), "Mail Server Settings");
        const QList<QLineEdit*> edits = dlg->findChildren<QLineEdit*>();
        ASSERT_EQ(edits.size(), 4);
        QPushButton* ok = dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        // The sender is made valid first, so that a refusal can only be due to the server.
        edits[1]->setText("me@example.org");
        for (const char* server : refused) {
            edits[0]->setText(server);
            ok->click();
            // Being visible is not enough: the result must not be Accepted either, or the click
            // would have counted as an answer.
            stayed.push_back(dlg->isVisible() && dlg->result() != QDialog::Accepted);
        }
        edits[0]->setText(" 127.0.0.1:2525 ");
        ok->click();
    });
    EXPECT_EQ(VxiGetSmtpSetting(nullptr, 0, nullptr, 0, 1), 1);
    EXPECT_EQ(stayed, std::vector<bool>(std::size(refused), true));
    std::vector<std::string> why;
    // The expected messages come from MailServerUrl itself, whose wording TypedMailServers checks.
    // What is tested here is that the dialog shows that same text, once for each refused server
    // and not at all for the accepted one.
    for (const char* server : refused) {
        std::string url, text;
        EXPECT_FALSE(vxinet::MailServerUrl(vxinet::MailProtocol::smtp, server, url, text));
        why.push_back(text);
    }
    EXPECT_EQ(boxes.Texts(), why);
    VxiServerSettings stored;
    ASSERT_TRUE(VxiLoadSettings(VxiServerKind::smtp, stored));
    EXPECT_EQ(stored.address, "smtp://127.0.0.1:2525");
    // The model call refuses it too, so nothing unusable is stored.
    EXPECT_FALSE(VxiSaveSettings(VxiServerKind::smtp, {"a b", "me@example.org", "", ""}));
    // Loading again shows that the refused save left the stored settings as they were, instead of
    // clearing or half writing them.
    ASSERT_TRUE(VxiLoadSettings(VxiServerKind::smtp, stored));
    EXPECT_EQ(stored.address, "smtp://127.0.0.1:2525");
}

// A typed mail address is taken as one plain ASCII address, blanks around it dropped; else the
// user is told the characters that are not ASCII, or what to enter.
TEST(InetRules, TypedAddressesAreTakenPlainOrRefusedByName)
{
    // Some literals are split, as in "\x8B" "b", because a hex escape takes in each hex digit that
    // follows and would swallow the letter. In the messages a repeated character is named once,
    // different ones are separated by a blank, and a letter followed by its combining mark is
    // shown composed: A and U+030A give U+00C5.
    const struct {
        const char* typed;  // UTF-8
        const char* taken;  // null: refused
        const char* why;
    } rows[] = {
        {" me@example.org ", "me@example.org", ""},
        {"j\xC3\xBCrgen@example.de", nullptr, "\xC3\xBC cannot be used in a mail address."},
        {"\xE5\xB1\xB1\xE7\x94\xB0@example.jp", nullptr, "\xE5\xB1\xB1 \xE7\x94\xB0 cannot be used in a mail address."},
        {"Zo\xC3\xAB@example.org", nullptr, "\xC3\xAB cannot be used in a mail address."},
        {"\xE2\x82\xAC\xE2\x82\xAC@example.org", nullptr, "\xE2\x82\xAC cannot be used in a mail address."},
        {"\xC3\x85sa@example.se", nullptr, "\xC3\x85 cannot be used in a mail address."},
        // What shows nothing by its code point; a letter with its combining mark as one.
        {"a\xE2\x80\x8B" "b@example.org", nullptr, "U+200B cannot be used in a mail address."},
        {"m\xEF\xBB\xBF" "e@example.org", nullptr, "U+FEFF cannot be used in a mail address."},
        {"me\xC2\xA0@example.org", nullptr, "U+00A0 cannot be used in a mail address."},
        {"a\xE2\x80\x8D\xE2\x80\x8B" "b@example.org", nullptr, "U+200D U+200B cannot be used in a mail address."},
        {"A\xCC\x8Asa@example.se", nullptr, "\xC3\x85 cannot be used in a mail address."},
        {"Jose\xCC\x81@example.es", nullptr, "\xC3\xA9 cannot be used in a mail address."},
        {"\xCC\x81x@example.org", nullptr, "U+0301 cannot be used in a mail address."},
        {"", nullptr, vxinet::kEnterPlainAddress},
        {"a@b.org, c@d.org", nullptr, vxinet::kEnterPlainAddress},
        {"Me <me@example.org>", nullptr, vxinet::kEnterPlainAddress},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.typed);
        // The text is compared in refused rows only, where "untouched" would show that no reason
        // was given.
        QString why = QStringLiteral("untouched");
        const auto taken = vxinet::TakePlainAddress(QString::fromUtf8(r.typed), &why);
        EXPECT_EQ(taken.has_value(), r.taken != nullptr);
        if (r.taken)
            EXPECT_EQ(*taken, r.taken);
        else
            EXPECT_EQ(why.toStdString(), r.why);
    }
}

// The sender of the mail server settings: refused in the dialog naming its characters (the
// dialog stays) and by the model call; one a settings file holds from before is told at send
// and nothing is handed out to be sent.
TEST_F(InetTest, TheSenderIsOnePlainAsciiAddress)
{
    VxiSetSettingsDialog(nullptr);
    CMessageBoxScript boxes;
    const char* refused[] = {"j\xC3\xBCrgen@example.de", "\xE5\xB1\xB1\xE7\x94\xB0@example.jp", "Zo\xC3\xAB <z@example.org>",
                             ""};
    std::vector<bool> stayed;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        const QList<QLineEdit*> edits = dlg->findChildren<QLineEdit*>();
        ASSERT_EQ(edits.size(), 4);
        QPushButton* ok = dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        // A valid server here leaves the sender as the sole reason for a refusal.
        edits[0]->setText("127.0.0.1:2525");
        for (const char* sender : refused) {
            edits[1]->setText(QString::fromUtf8(sender));
            ok->click();
            // The focus must also be back in the sender's field, so that the user can correct the
            // entry right after closing the message.
            stayed.push_back(dlg->isVisible() && dlg->result() != QDialog::Accepted && dlg->focusWidget() == edits[1]);
        }
        edits[1]->setText(" me@example.org ");
        ok->click();
    });
    EXPECT_EQ(VxiGetSmtpSetting(nullptr, 0, nullptr, 0, 1), 1);
    EXPECT_EQ(stayed, std::vector<bool>(std::size(refused), true));
    // The third sender is wrong in two ways, a display name with brackets and a letter outside
    // ASCII. The message names the letter, so that check comes before the one on the form of the
    // address.
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"\xC3\xBC cannot be used in a mail address.",
                                                       "\xE5\xB1\xB1 \xE7\x94\xB0 cannot be used in a mail address.",
                                                       "\xC3\xAB cannot be used in a mail address.",
                                                       vxinet::kEnterPlainAddress}));
    VxiServerSettings stored;
    ASSERT_TRUE(VxiLoadSettings(VxiServerKind::smtp, stored));
    EXPECT_EQ(stored.user, "me@example.org");
    // These calls run without a dialog and must not show a message either: the count of boxes
    // further down would otherwise be higher than five.
    for (const char* sender : refused)
        EXPECT_FALSE(VxiSaveSettings(VxiServerKind::smtp, {"127.0.0.1:2525", sender, "", ""})) << sender;
    ASSERT_TRUE(VxiLoadSettings(VxiServerKind::smtp, stored));
    EXPECT_EQ(stored.user, "me@example.org");

    // Written by an earlier version: told at send, nothing handed out.
    ASSERT_TRUE(CProfile("VxInet").WriteProfileString("Smtp", "User", "j\xC3\xBCrgen@example.de"));
    // The profile was written directly because VxiSaveSettings refuses such a sender. The start
    // values show whether the call hands anything out.
    std::string server = "untouched", sender = "untouched";
    bool told = false;
    EXPECT_EQ(VxiGetSmtpSetting(&server, 256, &sender, 256, 0, &told), 0);
    // The user has already seen a message, so the caller must not add its own. After a cancel told
    // is false, and the return value is 0 both times.
    EXPECT_TRUE(told);
    EXPECT_EQ(sender, "untouched");
    // Four messages came from the dialog and one from this call. The check stops the test on a
    // mismatch, so back() is not read from an empty list.
    ASSERT_EQ(boxes.Texts().size(), 5u);
    EXPECT_EQ(boxes.Texts().back(), "The sender address of the mail server settings cannot be used.\n"
                                    "\xC3\xBC cannot be used in a mail address.");
}

TEST_F(InetTest, RefusedAddressesAndAStoppedServerSendNothing)
{
    EXPECT_EQ(VxiSmtpCreate("http://127.0.0.1:25", nullptr), nullptr);
    EXPECT_EQ(VxiSmtpCreate("not a url", nullptr), nullptr);
    LoopbackServer sink(LoopbackServer::Kind::smtp, Path("sink"));
    ASSERT_GT(sink.Port(), 0) << sink.Error();
    VxiSmtp* smtp = VxiSmtpCreate(Url("smtp", sink.Port()), nullptr);
    ASSERT_NE(smtp, nullptr);
    // A bad recipient is refused when the message is registered, while the caller can still tell
    // which one it was, and not later during the send.
    for (const char* to : {"a b@example.org", "x@example.org\r\nDATA", "", "a@b@c"})
        EXPECT_FALSE(VxiSmtpRegisterMsg(smtp, "me@example.org", to, "", "", "", "body")) << to;
    // The attachment's path is checked at registration too, so the caller learns of a file that is
    // not there before anything is sent.
    EXPECT_FALSE(VxiSmtpRegisterMsgEx(smtp, "me@example.org", "a@example.org", "", "", "", "", Path("missing")));
    ASSERT_TRUE(VxiSmtpRegisterMsg(smtp, "me@example.org", "a@example.org", "", "", "", "body"));
    // The sink is stopped after a valid message is registered, so the send has something to
    // deliver and a port where nobody answers. It must then return 0.
    sink.Stop();
    EXPECT_EQ(VxiSmtpSendMessages(smtp), 0);
    VxiSmtpDestroy(smtp);
    EXPECT_TRUE(sink.Mails().empty());
}

// --- HTTP upload ---

TEST_F(InetTest, FilesArePutUnderTheNameWithTheNotificationAndAccount)
{
    LoopbackServer server(LoopbackServer::Kind::put, Path("www"));
    ASSERT_GT(server.Port(), 0) << server.Error();
    const std::string base = Url("http", server.Port()) + "/up";
    // VxiHttpCreate takes the account but no password. The password is taken from the stored
    // settings, so they are saved before the upload.
    ASSERT_TRUE(VxiSaveSettings(VxiServerKind::http, {base, "acct", "", "pw"}));
    VxiHttp* http = VxiHttpCreate(base, "acct", "melody", nullptr);
    ASSERT_NE(http, nullptr);
    // The explicit length keeps the NULs: 4 letters, 3 NULs and the byte 06 make 8.
    const std::string tone("MThd\0\0\0\x06", 8);
    ASSERT_TRUE(VxiHttpRegisterFileName(http, WriteFile("melody.mid", tone), "melody.mid"));
    ASSERT_TRUE(VxiHttpRegisterFileName(http, WriteFile("index.html", "<HTML></HTML>"), "index.html"));
    // Registered after both files, the notification address still goes with each of them, as the
    // two lines of the request log show.
    VxiHttpRegisterNotificatioin(http, "0901@phone.example.net");
    EXPECT_TRUE(VxiHttpPutFiles(http));
    VxiHttpDestroy(http);

    // The URL is base, category and name, here /up/melody/melody.mid, and the server keeps the
    // file at that path below its "files" folder.
    EXPECT_EQ(ReadFileText(Path("www/files/up/melody/melody.mid")), tone);
    EXPECT_EQ(ReadFileText(Path("www/files/up/melody/index.html")), "<HTML></HTML>");
    // "acct:pw" in base64.
    EXPECT_EQ(ReadFileText(Path("www/requests.log")),
              "PUT /up/melody/melody.mid 0901@phone.example.net Basic_YWNjdDpwdw==\n"
              "PUT /up/melody/index.html 0901@phone.example.net Basic_YWNjdDpwdw==\n");
}

TEST_F(InetTest, UploadRulesAndFailures)
{
    // Plain HTTP only to loopback; names are plain names.
    EXPECT_EQ(VxiHttpCreate("http://example.org/up", "", "melody", nullptr), nullptr);
    EXPECT_EQ(VxiHttpCreate("ftp://127.0.0.1/up", "", "melody", nullptr), nullptr);
    // The category becomes a part of the URL path, so "../x" would lead out of the base folder.
    EXPECT_EQ(VxiHttpCreate("http://127.0.0.1:1/up", "", "../x", nullptr), nullptr);
    // HTTPS is accepted for a host that is not loopback. The handle is created and destroyed with
    // no transfer in between.
    VxiHttp* remote = VxiHttpCreate("https://example.org/up", "", "melody", nullptr);
    EXPECT_NE(remote, nullptr);
    VxiHttpDestroy(remote);

    LoopbackServer failing(LoopbackServer::Kind::put, Path("www"), {"FAIL=1"});
    ASSERT_GT(failing.Port(), 0) << failing.Error();
    VxiHttp* http = VxiHttpCreate(Url("http", failing.Port()), "", "melody", nullptr);
    ASSERT_NE(http, nullptr);
    ASSERT_TRUE(VxiHttpRegisterFileName(http, WriteFile("a.mid", "x"), "a.mid"));
    EXPECT_FALSE(VxiHttpPutFiles(http));  // 500
    // A notification address that would break the header is refused before sending.
    VxiHttpRegisterNotificatioin(http, "a@b.org\r\nX-Evil: 1");
    EXPECT_FALSE(VxiHttpPutFiles(http));
    VxiHttpDestroy(http);
    // One line proves two things: the failed upload was not repeated, and the second call stopped
    // before it sent a request. The dashes stand for no notification address and no account.
    EXPECT_EQ(ReadFileText(Path("www/requests.log")), "PUT /melody/a.mid - -\n");
}

// DELETE removes the whole category, with the stored account's Basic credentials; a server
// that refuses them keeps the files.
TEST_F(InetTest, DeleteRemovesTheCategoryWithTheAccount)
{
    LoopbackServer server(LoopbackServer::Kind::put, Path("www"), {"AUTH=acct:pw"});
    ASSERT_GT(server.Port(), 0) << server.Error();
    const std::string base = Url("http", server.Port());
    std::filesystem::create_directories(Path("www/files/picture"));
    WriteFile("www/files/picture/velan_trix.gif", "GIF89a");
    // This file lies outside the category and must survive, which shows that the deletion is
    // limited to the category's folder.
    WriteFile("www/files/other.txt", "kept");

    ASSERT_TRUE(VxiSaveSettings(VxiServerKind::http, {base, "acct", "", "wrong"}));
    VxiHttp* http = VxiHttpCreate(base, "acct", "picture", nullptr);
    ASSERT_NE(http, nullptr);
    EXPECT_FALSE(VxiHttpDeleteFiles(http));  // 401
    EXPECT_TRUE(std::filesystem::exists(Path("www/files/picture/velan_trix.gif")));
    // The same handle is used again after the stored password has changed, and now it succeeds.
    // The credentials are therefore read for each request and not kept from VxiHttpCreate.
    ASSERT_TRUE(VxiSaveSettings(VxiServerKind::http, {base, "acct", "", "pw"}));
    EXPECT_TRUE(VxiHttpDeleteFiles(http));
    VxiHttpDestroy(http);
    EXPECT_FALSE(std::filesystem::exists(Path("www/files/picture")));
    EXPECT_EQ(ReadFileText(Path("www/files/other.txt")), "kept");
    // Each call sent one DELETE for the folder as a whole, not one for each file, and the refused
    // one was not repeated.
    EXPECT_EQ(ReadFileText(Path("www/requests.log")),
              "DELETE /picture/ - Basic_YWNjdDp3cm9uZw==\n"
              "DELETE /picture/ - Basic_YWNjdDpwdw==\n");
}

// A TLS server with a throw-away certificate nobody trusts: the upload is refused in the
// handshake, before any request.
TEST_F(InetTest, UntrustedCertificateIsRefused)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                   "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", QString::fromStdString(Path("key.pem")),
                   "-out", QString::fromStdString(Path("cert.pem"))});
    ASSERT_TRUE(openssl.waitForFinished(60000)) << "openssl (scripts/setup installs it) did not run";
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    LoopbackServer server(LoopbackServer::Kind::put, Path("www"),
                          {"CERT=" + Path("cert.pem"), "KEY=" + Path("key.pem")});
    ASSERT_GT(server.Port(), 0) << server.Error();
    VxiHttp* http = VxiHttpCreate(Url("https", server.Port()), "", "picture", nullptr);
    ASSERT_NE(http, nullptr);
    ASSERT_TRUE(VxiHttpRegisterFileName(http, WriteFile("a.gif", "GIF89a"), "a.gif"));
    EXPECT_FALSE(VxiHttpPutFiles(http));
    EXPECT_FALSE(VxiHttpDeleteFiles(http));
    VxiHttpDestroy(http);
    // The server writes its log when it gets a request, so no log file means that neither the PUT
    // nor the DELETE got past the handshake.
    EXPECT_FALSE(std::filesystem::exists(Path("www/requests.log")));
}

TEST_F(InetTest, CertifyChecksTheSettingsWithOneRequest)
{
    // Each server has a folder of its own, so the log read below holds the requests to the good
    // one alone.
    LoopbackServer good(LoopbackServer::Kind::put, Path("good"));
    LoopbackServer bad(LoopbackServer::Kind::put, Path("bad"), {"FAIL=1"});
    ASSERT_GT(good.Port(), 0) << good.Error();
    ASSERT_GT(bad.Port(), 0) << bad.Error();

    EXPECT_FALSE(VxiCertifyHttpServer());  // dialog cancelled
    m_dialogAnswer = VxiServerSettings{Url("http", bad.Port()), "acct", "", "pw"};
    EXPECT_FALSE(VxiCertifyHttpServer());
    EXPECT_FALSE(VxiIsHttpServerCertified());
    // The slash at the end is typed on purpose: the base read back below has none, so that adding
    // "/" and a category later does not double it.
    m_dialogAnswer = VxiServerSettings{Url("http", good.Port()) + "/", "acct", "", "pw"};
    EXPECT_TRUE(VxiCertifyHttpServer());
    EXPECT_TRUE(VxiIsHttpServerCertified());
    // A single HEAD with the account's credentials is the whole check: it tests address and
    // password without storing anything on the server.
    EXPECT_EQ(ReadFileText(Path("good/requests.log")), "HEAD / - Basic_YWNjdDpwdw==\n");
    std::string base, account;
    EXPECT_EQ(VxiGetHttpSetting(&base, 256, &account, 64, 0), 1);
    EXPECT_EQ(base, Url("http", good.Port()));
    EXPECT_EQ(account, "acct");
}

} // namespace inettest
