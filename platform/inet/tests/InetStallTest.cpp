// Transfers against a server that stops answering (cut_server.py): each ends within the
// stall limit, the progress function runs meanwhile and its cancel ends the transfer at once;
// only whole messages are kept. Transfers that move slowly but steadily (a slow proxy, replies
// at a byte a second) are never cut.
#include "inet/VxInet.h"

#include "vxtest/LoopbackServer.h"
#include "vxtest/StallLimit.h"

#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

namespace inetstalltest {

using vxtest::LoopbackServer;
using Clock = std::chrono::steady_clock;
using vxtest::StallLimit;

struct Outcome {
    bool ok = false;
    int kept = 0;  // messages received, or sent
    std::string error;
    int calls = 0;         // of the progress function
    int closingCalls = 0;  // of those, once every message was done
    double seconds = 0;
};

// Whether the progress function answers cancel, given done and total.
using CancelRule = std::function<bool(int done, int total)>;

// One receive or send of two messages through the port; a sent one's second body has
// smtpSize bytes.
Outcome Transfer(const std::string& protocol, int port, const CancelRule& cancel, size_t smtpSize = 4000)
{
    Outcome out;
    const VxiProgress progress = [&out, &cancel](int done, int total, bool) {
        EXPECT_LE(done, total);
        ++out.calls;
        out.closingCalls += total > 0 && done == total;
        return cancel && cancel(done, total);
    };
    const auto start = Clock::now();
    const std::string address = "127.0.0.1:" + std::to_string(port);
    if (protocol == "pop3") {
        VxiPop3* pop3 = VxiPop3Create(address, "taro", "secret", nullptr);
        VxiPop3SetProgress(pop3, progress);
        out.ok = VxiPop3ReceiveMessages(pop3);
        out.kept = VxiPop3RetrieveNumMsg(pop3);
        out.error = VxiPop3GetLastError(pop3);
        VxiPop3Destroy(pop3);
    } else if (protocol == "imap") {
        VxiIMAP* imap = VxiIMAPCreate(address, "taro", "secret", nullptr);
        VxiIMAPSetProgress(imap, progress);
        out.ok = VxiIMAPReceiveMessages(imap);
        out.kept = VxiIMAPRetrieveNumMsg(imap);
        out.error = VxiIMAPGetLastError(imap);
        VxiIMAPDestroy(imap);
    } else {
        VxiSmtp* smtp = VxiSmtpCreate("smtp://" + address, nullptr);
        VxiSmtpSetProgress(smtp, progress);
        EXPECT_TRUE(VxiSmtpRegisterMsg(smtp, "me@example.jp", "a@example.jp", "", "", "s", "one"));
        EXPECT_TRUE(VxiSmtpRegisterMsg(smtp, "me@example.jp", "b@example.jp", "", "", "s", std::string(smtpSize, 'x')));
        out.kept = VxiSmtpSendMessages(smtp);
        out.ok = out.kept == 2;
        out.error = VxiSmtpGetLastError(smtp);
        VxiSmtpDestroy(smtp);
    }
    out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return out;
}

// The progress function answering cancel on its third call while the second message is under
// way (when cancel is set).
Outcome Transfer(const std::string& protocol, const LoopbackServer& server, bool cancel, size_t smtpSize = 4000)
{
    int onSecond = 0;
    return Transfer(
        protocol, server.Port(), [&onSecond, cancel](int done, int) { return cancel && done == 1 && ++onSecond == 3; },
        smtpSize);
}

// Two message files in the folder: a short one and one of bodySize bytes.
std::vector<std::string> WriteMessages(const std::string& folder, size_t bodySize)
{
    std::vector<std::string> files;
    for (const std::string& body : {std::string("one"), std::string(bodySize, 'y')}) {
        files.push_back(folder + "/" + std::to_string(files.size() + 1) + ".eml");
        std::ofstream(files.back()) << "From: a@example.jp\nTo: b@example.jp\nSubject: s\n\n" << body << "\n";
    }
    return files;
}

std::unique_ptr<LoopbackServer> StartServer(const std::string& protocol, const std::string& mode,
                                            const std::string& smtpFolder, const std::vector<std::string>& files)
{
    return protocol == "smtp" ? LoopbackServer::StartCutSmtp(smtpFolder, mode)
                              : LoopbackServer::StartCutMail(protocol, "taro", "secret", mode, files);
}

TEST(InetStallTest, AStalledTransferEndsWithinTheLimitAndCancelEndsItAtOnce)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::vector<std::string> files = WriteMessages(tmp.path().toStdString(), 4000);
    constexpr int kLimit = 1;
    constexpr int kDataLimit = 2;  // of the wait for the reply to a message's end
    struct Case {
        const char* protocol;
        const char* mode;
        bool cancel;  // false: the stall limit ends it
        int kept;
        const char* error;
        int calls;  // at least, while nothing moved (libcurl's wait for the reply to DATA: once a second)
        size_t smtpSize = 4000;
    } cases[] = {
        {"pop3", "none", false, 2, "", 0},
        {"pop3", "stall-connect", false, 0, "The server stopped answering: no data moved for 1 seconds.", 5},
        {"pop3", "stall-list", false, 0, "The server stopped answering: no data moved for 1 seconds.", 5},
        {"pop3", "stall-retr:2", false, 1, "Message 2: The server stopped answering: no data moved for 1 seconds.", 5},
        {"pop3", "stall-retr:2", true, 1, "Message 2: Cancelled.", 3},
        {"imap", "stall-connect", false, 0, "The server stopped answering: no data moved for 1 seconds.", 5},
        {"imap", "stall-fetch:2", false, 1, "Message 2: The server stopped answering: no data moved for 1 seconds.", 5},
        {"imap", "stall-fetch:2", true, 1, "Message 2: Cancelled.", 3},
        {"smtp", "none", false, 2, "", 0},
        {"smtp", "stall-connect", false, 0, "The server stopped answering: no data moved for 1 seconds.", 5},
        // The server's kernel took all 4,000 bytes: the wait is for the reply to the end.
        {"smtp", "stall-data:2", false, 1, "The server did not confirm the message within 2 seconds of its end.", 1},
        // A mail its kernel cannot take whole: bytes stay unsent, the stall limit holds.
        {"smtp", "stall-data:2", false, 1, "The server stopped answering: no data moved for 1 seconds.", 1, 4 << 20},
        {"smtp", "stall-data:2", true, 1, "Cancelled.", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.protocol) + " " + c.mode + (c.cancel ? " cancelled" : ""));
        const std::string folder = tmp.path().toStdString() + "/smtp";
        auto server = StartServer(c.protocol, c.mode, folder, files);
        ASSERT_GT(server->Port(), 0) << server->Error();
        // A cancel comes long before the limit.
        const StallLimit limit(c.cancel ? 60 : kLimit, c.cancel ? 60 : kDataLimit);
        const Outcome out = Transfer(c.protocol, *server, c.cancel, c.smtpSize);
        EXPECT_EQ(out.ok, c.error[0] == '\0');
        EXPECT_EQ(out.kept, c.kept);
        EXPECT_EQ(out.error, c.error);
        if (std::string(c.protocol) == "smtp") {
            EXPECT_EQ(server->Mails().size(), size_t(c.kept));
        }
        EXPECT_GE(out.calls, c.calls);
        if (c.cancel) {
            EXPECT_LT(out.seconds, 5.0);
        } else if (c.error[0]) {
            EXPECT_GE(out.seconds, out.error.find("confirm") != std::string::npos ? kDataLimit : kLimit);
            EXPECT_LT(out.seconds, kLimit + 5.0);
        }
        std::filesystem::remove_all(folder);
    }
}

// A slow transfer: the server's mode, the rate of a proxy in front of it (B/s; 0: none), the
// stall limit (s), the second message's body size and the seconds it takes at that rate.
struct SlowCase {
    const char* protocol;
    const char* mode;
    int rate;
    int limit;
    size_t size;
    double atLeast;
};

// Runs each case: every message arrives whole, and the transfer took several limits, so the
// rule was tested, not a quick path.
void ExpectNeverCut(const std::vector<SlowCase>& cases)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    for (const SlowCase& c : cases) {
        SCOPED_TRACE(std::string(c.protocol) + " " + c.mode + " at " + std::to_string(c.rate));
        const std::string folder = tmp.path().toStdString() + "/smtp";
        const auto files = WriteMessages(tmp.path().toStdString(), c.size);
        auto server = StartServer(c.protocol, c.mode, folder, files);
        ASSERT_GT(server->Port(), 0) << server->Error();
        std::unique_ptr<LoopbackServer> proxy;
        if (c.rate > 0) {
            proxy = LoopbackServer::StartSlowProxy(server->Port(), c.rate);
            ASSERT_GT(proxy->Port(), 0) << proxy->Error();
        }
        const StallLimit limit(c.limit);
        const Outcome out = Transfer(c.protocol, proxy ? proxy->Port() : server->Port(), nullptr, c.size);
        EXPECT_TRUE(out.ok);
        EXPECT_EQ(out.error, "");
        EXPECT_EQ(out.kept, 2);
        if (std::string(c.protocol) == "smtp") {
            EXPECT_EQ(server->Mails().size(), 2u);
        }
        EXPECT_GE(out.seconds, c.atLeast);
        std::filesystem::remove_all(folder);
    }
}

// A mail that takes several limits at 400 B/s through a slow proxy: received (the IMAP
// FETCH's closing reply comes long after the command), or sent (the proxy takes the bytes at
// that rate, in steps of 2.8 s, so the end of the mail waits in the socket's queue).
TEST(InetStallTest, AMailAt400BytesASecondIsNeverCut)
{
    ExpectNeverCut({
        {"pop3", "none", 400, 2, 2400, 5.5},
        {"imap", "none", 400, 2, 3400, 8.0},
        {"smtp", "none", 400, 4, 2800, 6.5},
    });
}

// Replies before the mail commands at a byte a second (the POP3 greeting, the IMAP greeting
// and LOGIN's reply, SMTP's greeting and EHLO's reply): every byte counts, not whole lines,
// and the connection's own limit ends when it is made.
TEST(InetStallTest, ALoginAtAByteASecondIsNeverCut)
{
    ExpectNeverCut({
        {"pop3", "slow-login", 0, 2, 100, 3.5},
        {"imap", "slow-login", 0, 2, 100, 12.0},
        {"smtp", "slow-login", 0, 2, 100, 7.5},
    });
}

// A server that answers every command but the closing QUIT or LOGOUT holds the transfer for
// the stall limit, no longer; the progress function runs meanwhile and its cancel ends the wait
// at once. Every message was whole before, so all are kept (sent) and the transfer succeeds.
TEST(InetStallTest, AnUnansweredQuitEndsWithinTheLimitAndCancelEndsItAtOnce)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const auto files = WriteMessages(tmp.path().toStdString(), 4000);
    constexpr int kLimit = 2;
    for (const char* protocol : {"pop3", "imap", "smtp"})
        for (bool cancel : {false, true}) {
            SCOPED_TRACE(std::string(protocol) + (cancel ? " cancelled" : ""));
            const std::string folder = tmp.path().toStdString() + "/smtp";
            auto server = StartServer(protocol, "stall-quit", folder, files);
            ASSERT_GT(server->Port(), 0) << server->Error();
            const StallLimit limit(cancel ? 60 : kLimit);
            int closing = 0;
            const Outcome out = Transfer(protocol, server->Port(), [&closing, cancel](int done, int total) {
                return cancel && total > 0 && done == total && ++closing == 2;
            });
            EXPECT_TRUE(out.ok);
            EXPECT_EQ(out.error, "");
            EXPECT_EQ(out.kept, 2);
            if (std::string(protocol) == "smtp") {
                EXPECT_EQ(server->Mails().size(), 2u);
            }
            // About once a second while the reply to the closing command is awaited.
            EXPECT_GE(out.closingCalls, 2);
            if (cancel) {
                EXPECT_LT(out.seconds, 4.0);
            } else {
                EXPECT_GE(out.seconds, kLimit);
                EXPECT_LT(out.seconds, kLimit + 2.0);
            }
            std::filesystem::remove_all(folder);
        }
}

// A status line that never ends (8 MB with no line end, the server serving on): the receive
// fails at once on its length instead of waiting for the rest and keeping it all.
TEST(InetStallTest, AStatusLineWithNoEndFailsOnItsLength)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const auto files = WriteMessages(tmp.path().toStdString(), 100);
    auto server = LoopbackServer::StartCutMail("pop3", "taro", "secret", "long-stat", files);
    ASSERT_GT(server->Port(), 0) << server->Error();
    constexpr int kLimit = 2;
    const StallLimit limit(kLimit);
    VxiPop3* pop3 = VxiPop3Create("127.0.0.1:" + std::to_string(server->Port()), "taro", "secret", nullptr);
    const auto start = Clock::now();
    EXPECT_FALSE(VxiPop3ReceiveMessages(pop3));
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), kLimit);
    EXPECT_EQ(VxiPop3GetLastError(pop3), "The server's answer line is longer than 1 MB.");
    EXPECT_EQ(VxiPop3RetrieveNumMsg(pop3), 0);
    VxiPop3Destroy(pop3);
}

} // namespace inetstalltest
