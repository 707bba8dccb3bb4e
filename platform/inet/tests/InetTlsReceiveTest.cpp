// POP3 and IMAP receive over TLS: from the first byte (pop3s, imaps) and by STARTTLS, against
// dovecot that requires TLS, and cut_server.py writing after a RETR's terminator. The server's
// certificate comes from a certificate authority made here with openssl, which the test trusts.
#include "inet/VxInet.h"

#include "core/CodePage.h"
#include "vxtest/LoopbackServer.h"
#include "vxtest/StallLimit.h"
#include "vxtest/TrustedCa.h"

#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace inettlstest {

using vxtest::LoopbackServer;
using vxtest::TrustedCa;

// The mails as the server holds them: dot lines (which POP3 stuffs), one of many TLS records,
// and Japanese in ISO-2022-JP, whose subject and body are read into the code page.
const std::string kHead = "From: a@example.jp\r\nTo: b@example.jp\r\nSubject: ";

std::string Long()
{
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += std::string(i % 7 == 0 ? "." : "") + std::string(i % 7 == 3 ? 0 : 50, char('a' + i % 26)) + "\r\n";
    return text;
}

const std::vector<std::string> kBodies = {"first line\r\n.\r\n..\r\n.x\r\n\r\nend\r\n", Long()};
// "日本語の件名" and "本文です" in ISO-2022-JP.
const std::string kJapaneseSubject = "=?iso-2022-jp?b?GyRCRnxLXDhsJE43b0w+GyhC?=";
const std::string kJapaneseBody = "\x1b$BK\\J8$G$9\x1b(B\r\n";

struct Receipt {
    bool ok = false;
    std::string error;
    std::vector<std::string> subjects;
    std::vector<std::string> bodies;
};

Receipt Receive(const std::string& server, bool imap, const std::string& password = "pa ss")
{
    Receipt r;
    if (imap) {
        VxiIMAP* h = VxiIMAPCreate(server, "taro", password, nullptr);
        r.ok = h && VxiIMAPReceiveMessages(h);
        r.error = VxiIMAPGetLastError(h);
        for (int i = 0; i < VxiIMAPRetrieveNumMsg(h); ++i) {
            r.subjects.push_back(VxiIMAPRetrieveMsgHeaderSubject(h, i));
            r.bodies.push_back(VxiIMAPRetrieveMsgBody(h, i));
        }
        VxiIMAPDestroy(h);
    } else {
        VxiPop3* h = VxiPop3Create(server, "taro", password, nullptr);
        r.ok = h && VxiPop3ReceiveMessages(h);
        r.error = VxiPop3GetLastError(h);
        for (int i = 0; i < VxiPop3RetrieveNumMsg(h); ++i) {
            r.subjects.push_back(VxiPop3RetrieveMsgHeaderSubject(h, i));
            r.bodies.push_back(VxiPop3RetrieveMsgBody(h, i));
        }
        VxiPop3Destroy(h);
    }
    return r;
}

class InetTlsReceiveTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        m_outside = LoopbackServer::OutsideAddress();
        std::vector<std::string> addresses{"127.0.0.1"};
        if (!m_outside.empty())
            addresses.push_back(m_outside);
        const std::string error = LoopbackServer::MakeCertificates(Path("tls"), addresses);
        ASSERT_EQ(error, "");
        m_files = {Write("1.eml", kHead + "dots\r\n\r\n" + kBodies[0]),
                   Write("2.eml", kHead + kJapaneseSubject + "\r\nMIME-Version: 1.0\r\n"
                                  "Content-Type: text/plain; charset=iso-2022-jp\r\n\r\n" + kJapaneseBody),
                   Write("3.eml", kHead + "long\r\n\r\n" + kBodies[1])};
    }

    std::string Path(const std::string& name) const { return m_tmp.path().toStdString() + "/" + name; }
    std::string Write(const std::string& name, const std::string& text)
    {
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    }
    std::string Tls(const char* file) const { return Path(std::string("tls/") + file); }

    // Every mail whole, as the server holds it.
    static void ExpectAll(const Receipt& r)
    {
        EXPECT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.subjects.size(), 3u) << r.error;
        EXPECT_EQ(r.subjects[0], "dots");
        EXPECT_EQ(r.bodies[0], kBodies[0]);
        EXPECT_EQ(r.subjects[1], cp932::FromUtf8("日本語の件名"));
        EXPECT_EQ(r.bodies[1], cp932::FromUtf8("本文です\r\n"));
        EXPECT_EQ(r.subjects[2], "long");
        EXPECT_EQ(r.bodies[2], kBodies[1]);
    }

    void ReceiveFromDovecot(const std::string& host, const std::vector<std::pair<std::string, bool>>& addresses);

    QTemporaryDir m_tmp;
    std::string m_outside;
    std::vector<std::string> m_files;
};

// dovecot requires TLS; each login its log notes must say the connection was TLS (dovecot
// lets a client on its own address log in without, so the log tells). Receives twice from each
// address of addresses (POP3 or IMAP as the flag says; "pop3s", "imaps" and "plain" name the
// server's ports): every mail whole both times, the mails staying on the server.
void InetTlsReceiveTest::ReceiveFromDovecot(const std::string& host,
                                            const std::vector<std::pair<std::string, bool>>& addresses)
{
    std::vector<std::string> env = {"VX_MAIL_CERT=" + Tls("cert.pem"), "VX_MAIL_KEY=" + Tls("key.pem"),
                                    "VX_MAIL_LOG=" + Path("dovecot.log")};
    if (host != "127.0.0.1")
        env.push_back("VX_MAIL_LISTEN=" + host);
    auto server = LoopbackServer::StartMail("taro", "pa ss", m_files, env);
    ASSERT_GT(server->ImapsPort(), 0) << server->Error();
    {
        const TrustedCa ca(Tls("ca.pem"));
        for (const auto& [port, imap] : addresses) {
            const int number = port == "pop3s" ? server->Pop3sPort()
                               : port == "imaps" ? server->ImapsPort()
                               : imap            ? server->ImapPort()
                                                 : server->Port();
            const std::string scheme = port == "plain" ? (imap ? "imap" : "pop3") : port;
            const std::string address = scheme + "://" + host + ":" + std::to_string(number);
            SCOPED_TRACE(address);
            for (int round = 0; round < 2; ++round)
                ExpectAll(Receive(address, imap));
        }
    }
    server->Stop();
    std::ifstream in(Path("dovecot.log"));
    int logins = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find("Login: user=<taro>") == std::string::npos)
            continue;
        ++logins;
        EXPECT_NE(line.find(", TLS"), std::string::npos) << line;
    }
    EXPECT_EQ(logins, int(addresses.size()) * 2);
}

TEST_F(InetTlsReceiveTest, EveryMailArrivesWholeOverTls)
{
    ReceiveFromDovecot("127.0.0.1", {{"pop3s", false}, {"imaps", true}});
}

// Anything but loopback must use STARTTLS on the plain port.
TEST_F(InetTlsReceiveTest, EveryMailArrivesWholeOverStartTls)
{
    if (m_outside.empty())
        GTEST_SKIP() << "this machine has no IPv4 address outside loopback";
    ReceiveFromDovecot(m_outside, {{"plain", false}, {"plain", true}});
}

// Behind a hop that moves a thousand bytes a second, TLS records arrive in pieces over
// several stall limits: a slow connection that moves is never cut.
TEST_F(InetTlsReceiveTest, ASlowTlsConnectionThatMovesIsNeverCut)
{
    auto server = LoopbackServer::StartMail("taro", "pa ss", {m_files[0], m_files[1]},
                                            {"VX_MAIL_CERT=" + Tls("cert.pem"), "VX_MAIL_KEY=" + Tls("key.pem")});
    ASSERT_GT(server->ImapsPort(), 0) << server->Error();
    constexpr int kLimit = 1;
    const vxtest::StallLimit limit(kLimit);
    const TrustedCa ca(Tls("ca.pem"));
    for (const bool imap : {false, true}) {
        auto hop = LoopbackServer::StartSlowProxy(imap ? server->ImapsPort() : server->Pop3sPort(), 1000);
        ASSERT_GT(hop->Port(), 0) << hop->Error();
        const std::string scheme = imap ? "imaps" : "pop3s";
        const auto start = std::chrono::steady_clock::now();
        const Receipt r = Receive(scheme + "://127.0.0.1:" + std::to_string(hop->Port()), imap);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        SCOPED_TRACE(scheme);
        EXPECT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.bodies.size(), 2u) << r.error;
        EXPECT_EQ(r.bodies[0], kBodies[0]);
        EXPECT_EQ(r.bodies[1], cp932::FromUtf8("本文です\r\n"));
        EXPECT_GT(took.count(), 2 * kLimit);
        std::printf("%s through 1,000 B/s: %.1f s\n", scheme.c_str(), took.count());
    }
}

// Without the test's authority the certificate is nobody's: no login, no mail, and the
// receive says it failed.
TEST_F(InetTlsReceiveTest, AnUntrustedServerGetsNoLogin)
{
    auto server = LoopbackServer::StartMail(
        "taro", "pa ss", m_files,
        {"VX_MAIL_CERT=" + Tls("cert.pem"), "VX_MAIL_KEY=" + Tls("key.pem"), "VX_MAIL_LOG=" + Path("dovecot.log")});
    ASSERT_GT(server->ImapsPort(), 0) << server->Error();
    for (const auto& [address, imap] : {std::pair{"pop3s://127.0.0.1:" + std::to_string(server->Pop3sPort()), false},
                                        std::pair{"imaps://127.0.0.1:" + std::to_string(server->ImapsPort()), true}}) {
        const Receipt r = Receive(address, imap);
        EXPECT_FALSE(r.ok) << address;
        EXPECT_TRUE(r.subjects.empty()) << address;
        EXPECT_NE(r.error, "") << address;
    }
    server->Stop();
    std::ifstream in(Path("dovecot.log"));
    const std::string log{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(log.find("Login: user=<taro>"), std::string::npos) << log;
}

// A server that speaks TLS only writes "-ERR ..." after a RETR's terminator in the same write,
// then closes or serves on: the mails are kept as written, and nothing waits for the stall
// limit. One that stalls or closes inside a message keeps the mails before it, at the limit.
TEST_F(InetTlsReceiveTest, ServersThatWriteMoreCutOrStallOverTlsLoseNoMail)
{
    const std::vector<std::string> files = {Write("a.eml", kHead + "dots\r\n\r\n" + kBodies[0]),
                                            Write("b.eml", kHead + "long\r\n\r\n" + kBodies[1])};
    constexpr int kLimit = 2;
    const vxtest::StallLimit limit(kLimit);
    const TrustedCa ca(Tls("ca.pem"));
    const std::string stalled = "Message 2: The server stopped answering: no data moved for 2 seconds.";
    struct Case {
        const char* protocol;
        const char* mode;
        size_t kept;
        std::string error;  // its start; empty: the receive succeeds
        double seconds;     // at most
    } cases[] = {
        {"pop3", "trail-err-close:1", 2, "", kLimit},
        {"pop3", "trail-err-open:1", 2, "", kLimit},
        {"pop3", "trail-err-close:2", 2, "", kLimit},
        {"pop3", "trail-err-open:2", 2, "", kLimit},
        {"pop3", "cut-retr:2", 1, "Message 2 arrived cut: ", kLimit},
        {"pop3", "stall-retr:2", 1, stalled, kLimit + 1.5},
        {"imap", "cut-fetch:2", 1, "Message 2 arrived cut: the connection closed with ", kLimit},
        {"imap", "stall-fetch:2", 1, stalled, kLimit + 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.protocol) + " " + c.mode);
        auto server = LoopbackServer::StartCutMail(c.protocol, "taro", "secret", c.mode, files,
                                                   {"VX_CUT_CERT=" + Tls("cert.pem"), "VX_CUT_KEY=" + Tls("key.pem")});
        ASSERT_GT(server->Port(), 0) << server->Error();
        const auto start = std::chrono::steady_clock::now();
        const Receipt r = Receive(c.protocol + std::string("s://127.0.0.1:") + std::to_string(server->Port()),
                                  c.protocol == std::string("imap"), "secret");
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.ok, c.error.empty()) << r.error;
        EXPECT_EQ(r.error.substr(0, c.error.size()), c.error);
        ASSERT_EQ(r.bodies.size(), c.kept) << r.error;
        for (size_t i = 0; i < c.kept; ++i)
            EXPECT_EQ(r.bodies[i], kBodies[i]) << "message " << i + 1;
        EXPECT_LT(took.count(), c.seconds);
    }
}

} // namespace inettlstest
