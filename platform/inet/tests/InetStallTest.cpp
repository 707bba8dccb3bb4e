// Transfers against a server that stops answering (cut_server.py): each ends within the
// stall limit, the progress function runs meanwhile and its cancel ends the transfer at once;
// only whole messages are kept.
#include "inet/VxInet.h"

#include "vxtest/LoopbackServer.h"
#include "vxtest/StallLimit.h"

#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace inetstalltest {

using vxtest::LoopbackServer;
using Clock = std::chrono::steady_clock;
using vxtest::StallLimit;

struct Outcome {
    bool ok = false;
    int kept = 0;  // messages received, or sent
    std::string error;
    int calls = 0;  // of the progress function
    double seconds = 0;
};

// One receive or send of two messages (the second 4000 bytes) against the server, the
// progress function answering cancel on its third call while the second message is under way
// (when cancel is set).
Outcome Transfer(const std::string& protocol, const LoopbackServer& server, bool cancel)
{
    Outcome out;
    int onSecond = 0;
    const VxiProgress progress = [&out, &onSecond, cancel](int done, int total) {
        EXPECT_LE(done, total);
        ++out.calls;
        return cancel && done == 1 && ++onSecond == 3;
    };
    const auto start = Clock::now();
    const std::string address = "127.0.0.1:" + std::to_string(server.Port());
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
        for (const char* to : {"a@example.jp", "b@example.jp"})
            EXPECT_TRUE(VxiSmtpRegisterMsg(smtp, "me@example.jp", to, "", "", "s", std::string(4000, 'x')));
        out.kept = VxiSmtpSendMessages(smtp);
        out.ok = out.kept == 2;
        out.error = VxiSmtpGetLastError(smtp);
        VxiSmtpDestroy(smtp);
    }
    out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return out;
}

TEST(InetStallTest, AStalledTransferEndsWithinTheLimitAndCancelEndsItAtOnce)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    std::vector<std::string> files;
    for (const std::string& body : {std::string("one"), std::string(4000, 'y')}) {
        files.push_back(tmp.path().toStdString() + "/" + std::to_string(files.size() + 1) + ".eml");
        std::ofstream(files.back()) << "From: a@example.jp\nTo: b@example.jp\nSubject: s\n\n" << body << "\n";
    }
    constexpr int kLimit = 1;
    struct Case {
        const char* protocol;
        const char* mode;
        bool cancel;  // false: the stall limit ends it
        int kept;
        const char* error;
        int calls;  // at least, while nothing moved (libcurl's wait for the reply to DATA: once a second)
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
        {"smtp", "stall-data:2", false, 1, "The server stopped answering: no data moved for 1 seconds.", 1},
        {"smtp", "stall-data:2", true, 1, "Cancelled.", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.protocol) + " " + c.mode + (c.cancel ? " cancelled" : ""));
        const std::string folder = tmp.path().toStdString() + "/smtp";
        auto server = std::string(c.protocol) == "smtp" ? LoopbackServer::StartCutSmtp(folder, c.mode)
                                                        : LoopbackServer::StartCutMail(c.protocol, "taro", "secret",
                                                                                       c.mode, files);
        ASSERT_GT(server->Port(), 0) << server->Error();
        // A cancel comes long before the limit.
        const StallLimit limit(c.cancel ? 60 : kLimit);
        const Outcome out = Transfer(c.protocol, *server, c.cancel);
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
            EXPECT_GE(out.seconds, kLimit);
            EXPECT_LT(out.seconds, kLimit + 5.0);
        }
        std::filesystem::remove_all(folder);
    }
}

} // namespace inetstalltest
