// What a server may lawfully do: write its next output right after a POP3 message's
// terminating line (closing the connection or not), answer the end of a message's data late.
// Mails are written here by hand, with the dot lines POP3 stuffs; cut_server.py serves them.
#include "inet/VxInet.h"

#include "vxtest/LoopbackServer.h"
#include "vxtest/StallLimit.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

namespace inetlawfultest {

using vxtest::LoopbackServer;
using vxtest::StallLimit;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The mails as the test server serves them: files 1.eml, 2.eml, ... of head and each body.
std::vector<std::string> WriteMails(const QTemporaryDir& tmp, const std::string& head, const std::vector<std::string>& bodies)
{
    std::vector<std::string> files;
    for (const std::string& body : bodies) {
        files.push_back(tmp.path().toStdString() + "/" + std::to_string(files.size() + 1) + ".eml");
        std::ofstream(files.back(), std::ios::binary) << head << body;
    }
    return files;
}

// Whatever the server writes after message n's terminator (in the same write), and whether it
// then closes: every mail is kept byte for byte as the server's, and no receive waits for more.
TEST(InetLawfulServerTest, WhatFollowsAPop3TerminatorIsNeverPartOfAMail)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string head = "From: a@example.jp\r\nTo: b@example.jp\r\nSubject: s\r\n\r\n";
    std::string second;
    for (int i = 0; i < 60; ++i)
        second += std::string(i % 7 == 0 ? "." : "") + std::string(50, char('a' + i % 26)) + "\r\n";
    const std::vector<std::string> bodies = {"first line\r\n.\r\n..\r\n.x\r\n\r\nend\r\n", second};
    const std::vector<std::string> files = WriteMails(tmp, head, bodies);
    constexpr int kLimit = 2;
    const StallLimit limit(kLimit);
    std::printf("after message  what     then   kept  ok  seconds\n");
    for (const char* what : {"none", "err", "ok", "partial", "fake", "random"})
        for (const char* then : {"close", "open"})
            for (int n : {1, 2}) {
                const std::string mode = std::string("trail-") + what + "-" + then + ":" + std::to_string(n);
                SCOPED_TRACE(mode);
                auto server = LoopbackServer::StartCutMail("pop3", "taro", "secret", mode, files);
                ASSERT_GT(server->Port(), 0) << server->Error();
                VxiPop3* pop3 = VxiPop3Create("127.0.0.1:" + std::to_string(server->Port()), "taro", "secret", nullptr);
                const auto start = Clock::now();
                const bool ok = VxiPop3ReceiveMessages(pop3);
                const double seconds = SecondsSince(start);
                // A connection closed after the first message is made again for the second.
                const int kept = VxiPop3RetrieveNumMsg(pop3);
                EXPECT_TRUE(ok) << VxiPop3GetLastError(pop3);
                EXPECT_EQ(kept, 2);
                for (int i = 0; i < kept; ++i)
                    EXPECT_EQ(VxiPop3RetrieveMsgBody(pop3, i), bodies[size_t(i)]) << "message " << i + 1;
                EXPECT_LT(seconds, kLimit);
                std::printf("%13d  %-7s  %-5s  %4d  %2d  %7.2f\n", n, what, then, kept, int(ok), seconds);
                VxiPop3Destroy(pop3);
            }
}

// The same output arriving late: written only once the receiver's next command (RETR of the
// next message or QUIT) has arrived, before its answer, the worst case for telling it from that
// answer. A refusal, a stray status line or bytes out of step make the connection untrusted: the
// receive logs in again after the last message kept, so every mail is still kept byte for byte.
TEST(InetLawfulServerTest, OutputAfterAPop3TerminatorArrivingLateIsNeverTakenAsTheNextAnswer)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string head = "From: a@example.jp\r\nTo: b@example.jp\r\nSubject: s\r\n\r\n";
    const std::vector<std::string> bodies = {"first\r\n.\r\n..\r\n", "+OK\r\nsecond\r\n-ERR\r\n"};
    const std::vector<std::string> files = WriteMails(tmp, head, bodies);
    constexpr int kLimit = 2;
    const StallLimit limit(kLimit);
    std::printf("after message  what     then   kept  ok  seconds\n");
    for (const char* what : {"none", "err", "ok", "partial", "fake", "random"})
        for (const char* then : {"close", "open"})
            for (int n : {1, 2}) {
                const std::string mode = std::string("late-") + what + "-" + then + ":" + std::to_string(n);
                SCOPED_TRACE(mode);
                auto server = LoopbackServer::StartCutMail("pop3", "taro", "secret", mode, files);
                ASSERT_GT(server->Port(), 0) << server->Error();
                VxiPop3* pop3 = VxiPop3Create("127.0.0.1:" + std::to_string(server->Port()), "taro", "secret", nullptr);
                const auto start = Clock::now();
                const bool ok = VxiPop3ReceiveMessages(pop3);
                const double seconds = SecondsSince(start);
                const int kept = VxiPop3RetrieveNumMsg(pop3);
                // A whole empty message before the next one's answer is one the server might
                // have sent: shorter than the list says, it fails the receive and is not kept.
                const bool undecidable = what == std::string("fake") && n == 1;
                EXPECT_EQ(ok, !undecidable) << VxiPop3GetLastError(pop3);
                EXPECT_EQ(kept, undecidable ? 1 : 2);
                if (undecidable) {
                    EXPECT_EQ(VxiPop3GetLastError(pop3), "Message 2 arrived cut: 0 of 71 bytes.");
                }
                for (int i = 0; i < kept; ++i)
                    EXPECT_EQ(VxiPop3RetrieveMsgBody(pop3, i), bodies[size_t(i)]) << "message " << i + 1;
                EXPECT_LT(seconds, kLimit);
                std::printf("%13d  %-7s  %-5s  %4d  %2d  %7.2f  %s\n", n, what, then, kept, int(ok), seconds,
                            VxiPop3GetLastError(pop3).c_str());
                VxiPop3Destroy(pop3);
            }
}

// A RETR's status line written on its own, the message later: the message's first line is
// looked at before it is read, and the mail is still kept byte for byte.
TEST(InetLawfulServerTest, AStatusLineWrittenApartFromItsMessageLosesNoByte)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string head = "From: a@example.jp\r\nTo: b@example.jp\r\nSubject: s\r\n\r\n";
    const std::vector<std::string> bodies = {"first\r\n", "second\r\n.x\r\n"};
    const std::vector<std::string> files = WriteMails(tmp, head, bodies);
    for (int n : {1, 2}) {
        const std::string mode = "split-retr:" + std::to_string(n);
        SCOPED_TRACE(mode);
        auto server = LoopbackServer::StartCutMail("pop3", "taro", "secret", mode, files);
        ASSERT_GT(server->Port(), 0) << server->Error();
        VxiPop3* pop3 = VxiPop3Create("127.0.0.1:" + std::to_string(server->Port()), "taro", "secret", nullptr);
        EXPECT_TRUE(VxiPop3ReceiveMessages(pop3)) << VxiPop3GetLastError(pop3);
        ASSERT_EQ(VxiPop3RetrieveNumMsg(pop3), 2);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(VxiPop3RetrieveMsgBody(pop3, i), bodies[size_t(i)]) << "message " << i + 1;
        VxiPop3Destroy(pop3);
    }
}

// An IMAP server that closes the connection between two messages of one FETCH: the receive
// goes on over a new connection after the last message kept; every mail arrives once.
TEST(InetLawfulServerTest, AnImapServerThatClosesBetweenMessagesLosesNone)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    std::vector<std::string> files;
    for (int i = 1; i <= 3; ++i) {
        files.push_back(tmp.path().toStdString() + "/" + std::to_string(i) + ".eml");
        std::ofstream(files.back(), std::ios::binary)
            << "From: a@example.jp\r\nTo: b@example.jp\r\nSubject: m" << i << "\r\n\r\nbody " << i << "\r\n";
    }
    for (int n : {1, 2, 3}) {
        SCOPED_TRACE("closed after message " + std::to_string(n));
        auto server = LoopbackServer::StartCutMail("imap", "taro", "secret", "close-after:" + std::to_string(n), files);
        ASSERT_GT(server->Port(), 0) << server->Error();
        VxiIMAP* imap = VxiIMAPCreate("127.0.0.1:" + std::to_string(server->Port()), "taro", "secret", nullptr);
        EXPECT_TRUE(VxiIMAPReceiveMessages(imap)) << VxiIMAPGetLastError(imap);
        ASSERT_EQ(VxiIMAPRetrieveNumMsg(imap), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(VxiIMAPRetrieveMsgHeaderSubject(imap, i), "m" + std::to_string(i + 1));
        VxiIMAPDestroy(imap);
    }
}

// An IMAP server's "* BYE" for its idle timer arriving late: with the FETCH (after SELECT's
// tagged OK: the connection brought no mail, so the receive fails saying why and keeps none;
// served on, it is only noted) or with LOGOUT (after FETCH's tagged OK: every mail is kept).
TEST(InetLawfulServerTest, AnImapByeArrivingLateKeepsEveryMailOrFailsSayingWhy)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    std::vector<std::string> files;
    for (int i = 1; i <= 2; ++i) {
        files.push_back(tmp.path().toStdString() + "/" + std::to_string(i) + ".eml");
        std::ofstream(files.back(), std::ios::binary)
            << "From: a@example.jp\r\nTo: b@example.jp\r\nSubject: m" << i << "\r\n\r\nbody " << i << "\r\n";
    }
    const struct {
        const char* mode;
        bool ok;
    } cases[] = {
        {"late-bye-close:1", false}, {"late-bye-open:1", true}, {"late-bye-close:2", true}, {"late-bye-open:2", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        auto server = LoopbackServer::StartCutMail("imap", "taro", "secret", c.mode, files);
        ASSERT_GT(server->Port(), 0) << server->Error();
        VxiIMAP* imap = VxiIMAPCreate("127.0.0.1:" + std::to_string(server->Port()), "taro", "secret", nullptr);
        EXPECT_EQ(VxiIMAPReceiveMessages(imap), c.ok) << VxiIMAPGetLastError(imap);
        if (c.ok) {
            ASSERT_EQ(VxiIMAPRetrieveNumMsg(imap), 2);
            for (int i = 0; i < 2; ++i)
                EXPECT_EQ(VxiIMAPRetrieveMsgBody(imap, i), "body " + std::to_string(i + 1) + "\r\n");
        } else {
            EXPECT_EQ(VxiIMAPRetrieveNumMsg(imap), 0);
            EXPECT_NE(VxiIMAPGetLastError(imap).find("Disconnected for inactivity."), std::string::npos)
                << VxiIMAPGetLastError(imap);
        }
        VxiIMAPDestroy(imap);
    }
}

// What one receive kept and said.
struct ReceiveOutcome {
    bool ok = false;
    std::vector<std::string> subjects;  // in the order kept
    std::vector<std::string> bodies;
    std::string error;
    std::string notice;
};

ReceiveOutcome ReceiveFrom(const std::string& protocol, int port)
{
    ReceiveOutcome out;
    const std::string address = "127.0.0.1:" + std::to_string(port);
    if (protocol == "imap") {
        VxiIMAP* imap = VxiIMAPCreate(address, "taro", "secret", nullptr);
        out.ok = VxiIMAPReceiveMessages(imap);
        for (int i = 0; i < VxiIMAPRetrieveNumMsg(imap); ++i) {
            out.subjects.push_back(VxiIMAPRetrieveMsgHeaderSubject(imap, i));
            out.bodies.push_back(VxiIMAPRetrieveMsgBody(imap, i));
        }
        out.error = VxiIMAPGetLastError(imap);
        VxiIMAPDestroy(imap);
    } else {
        VxiPop3* pop3 = VxiPop3Create(address, "taro", "secret", nullptr);
        out.ok = VxiPop3ReceiveMessages(pop3);
        for (int i = 0; i < VxiPop3RetrieveNumMsg(pop3); ++i) {
            out.subjects.push_back(VxiPop3RetrieveMsgHeaderSubject(pop3, i));
            out.bodies.push_back(VxiPop3RetrieveMsgBody(pop3, i));
        }
        out.error = VxiPop3GetLastError(pop3);
        out.notice = VxiPop3GetNotice(pop3);
        VxiPop3Destroy(pop3);
    }
    return out;
}

// Three mails of 260 bytes, subjects m1 to m3, their bodies "body <i>" and filler lines.
std::vector<std::string> WriteMailsOf260(const QTemporaryDir& tmp, std::vector<std::string>* bodies = nullptr)
{
    std::vector<std::string> files;
    for (int i = 1; i <= 3; ++i) {
        const std::string head = "From: a@example.jp\r\nTo: b@example.jp\r\nSubject: m" + std::to_string(i) + "\r\n\r\n";
        std::string body = "body " + std::to_string(i) + "\r\n";
        while (head.size() + body.size() + 40 <= 260)
            body += std::string(38, char('a' + i)) + "\r\n";
        body += std::string(260 - head.size() - body.size() - 2, 'z') + "\r\n";
        files.push_back(tmp.path().toStdString() + "/" + std::to_string(i) + ".eml");
        std::ofstream(files.back(), std::ios::binary) << head << body;
        if (bodies)
            bodies->push_back(body);
    }
    return files;
}

// Servers whose answers break the protocol's step (a literal longer or shorter than its
// bytes, a FETCH that leaves a message out, answers repeated or out of order, lines and
// messages without end) and servers that do what their standard allows (an EXPUNGE, a long line
// after a terminator, a message a few bytes off its LIST count): every mail is kept once and
// whole, or the receive fails naming the message; protocol text is never stored as mail.
TEST(InetLawfulServerTest, EveryMailArrivesOnceWholeOrIsNamed)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    std::vector<std::string> bodies;
    const std::vector<std::string> files = WriteMailsOf260(tmp, &bodies);
    const StallLimit limit(20);  // the rows must end on their own rule, never on a stall
    const std::string outOfStep = ": the server's answers were out of step: a literal went on with \"";
    struct Row {
        const char* protocol;
        std::string mode;
        bool ok;
        std::vector<std::string> kept;  // subjects, in the order kept
        std::string error;  // the whole text, or its start when it ends with "\""
        std::string notice;
    };
    const std::vector<Row> rows = {
        {"imap", "none", true, {"m1", "m2", "m3"}, "", ""},
        // The literal's length and its bytes disagree: mail 2 and what follows are never kept.
        {"imap", "more-literal:2", false, {"m1"}, "Message 2" + outOfStep, ""},
        {"imap", "less-literal:2", false, {"m1"}, "Message 2" + outOfStep, ""},
        {"imap", "more-literal:1", false, {}, "Message 1" + outOfStep, ""},
        {"imap", "less-literal:1", false, {}, "Message 1" + outOfStep, ""},
        {"imap", "less-literal:3", false, {"m1", "m2"}, "Message 3" + outOfStep, ""},
        // A FETCH answered without a message names it; an EXPUNGE excuses it.
        {"imap", "skip-fetch:2", false, {"m1", "m3"},
         "Message 2 was not received: the server's answer to FETCH 1:3 left it out.", ""},
        {"imap", "skip-fetch:1", false, {"m2", "m3"},
         "Message 1 was not received: the server's answer to FETCH 1:3 left it out.", ""},
        {"imap", "expunge-fetch:2", true, {"m1", "m3"}, "", ""},
        {"imap", "expunge-fetch:3", true, {"m1", "m2"}, "", ""},
        // Repeated or reordered answers, and a close after "3, 1": each mail once.
        {"imap", "repeat-fetch:2", true, {"m1", "m2", "m3"}, "", ""},
        {"imap", "repeat-fetch:3", true, {"m1", "m2", "m3"}, "", ""},
        {"imap", "last-first-close", true, {"m3", "m1", "m2"}, "", ""},
        // A line outside literals is bounded.
        {"imap", "long-line:200", false, {},
         "Message 1: The server's answer line is longer than 1 MB. Messages 1, 2 and 3 were not received.", ""},
        // A message far past its LIST count is bounded.
        {"pop3", "flood-retr:2", false, {"m1"},
         "Message 2 is far larger than the 260 bytes listed: more than 1049096 bytes arrived without its end.", ""},
        // A long line after a terminator is unasked output, drained; a close then costs a new
        // connection, nothing more.
        {"pop3", "trail-long-open:1", true, {"m1", "m2", "m3"}, "", ""},
        {"pop3", "trail-long-close:1", true, {"m1", "m2", "m3"}, "", ""},
        {"pop3", "trail-long-open:2", true, {"m1", "m2", "m3"}, "", ""},
        {"pop3", "trail-long-close:3", true, {"m1", "m2", "m3"}, "", ""},
        {"pop3", "late-long-open:1", true, {"m1", "m2", "m3"}, "", ""},
        {"pop3", "late-long-close:2", true, {"m1", "m2", "m3"}, "", ""},
        // A whole message a few bytes short of its LIST count is kept and told; far short, cut.
        {"pop3", "long-list:2:1", true, {"m1", "m2", "m3"}, "", "Message 2 had 260 bytes where the list said 261."},
        {"pop3", "long-list:2:10", true, {"m1", "m2", "m3"}, "", "Message 2 had 260 bytes where the list said 270."},
        {"pop3", "long-list:3:24", true, {"m1", "m2", "m3"}, "", "Message 3 had 260 bytes where the list said 284."},
        {"pop3", "long-list:2:25", false, {"m1"}, "Message 2 arrived cut: 260 of 285 bytes.", ""},
        {"pop3", "long-list:2:200", false, {"m1"}, "Message 2 arrived cut: 260 of 460 bytes.", ""},
        {"pop3", "short-list:2", true, {"m1", "m2", "m3"}, "", ""},
    };
    std::printf("%-5s %-18s ok  kept      said\n", "proto", "mode");
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.protocol) + " " + r.mode);
        auto server = LoopbackServer::StartCutMail(r.protocol, "taro", "secret", r.mode, files);
        ASSERT_GT(server->Port(), 0) << server->Error();
        const ReceiveOutcome out = ReceiveFrom(r.protocol, server->Port());
        EXPECT_EQ(out.ok, r.ok);
        EXPECT_EQ(out.subjects, r.kept);
        // Each mail kept is the server's, byte for byte.
        for (size_t i = 0; i < out.subjects.size() && i < out.bodies.size(); ++i) {
            const size_t n = size_t(std::atoi(out.subjects[i].c_str() + 1));
            ASSERT_TRUE(n >= 1 && n <= bodies.size()) << out.subjects[i];
            EXPECT_EQ(out.bodies[i], bodies[n - 1]) << out.subjects[i];
        }
        if (!r.error.empty() && r.error.back() == '"') {
            EXPECT_EQ(out.error.rfind(r.error, 0), 0u) << out.error;
        } else {
            EXPECT_EQ(out.error, r.error);
        }
        EXPECT_EQ(out.notice, r.notice);
        std::string kept;
        for (const std::string& k : out.subjects)
            kept += k + " ";
        std::printf("%-5s %-18s %2d  %-9s %s%s\n", r.protocol, r.mode.c_str(), int(out.ok), kept.c_str(),
                    out.error.c_str(), out.notice.c_str());
    }
}

// One receive run by the probe in a process of its own: success, mails kept, peak resident
// size (KB) and the error.
struct ProbeOutcome {
    bool ok = false;
    int kept = -1;
    long peakKb = -1;
    std::string error;
};

ProbeOutcome ProbeReceive(const std::string& protocol, int port, int stallSeconds)
{
    QProcess probe;
    probe.start(QCoreApplication::applicationDirPath() + "/vxinet_receive_probe",
                {QString::fromStdString(protocol), QString::number(port), QString::number(stallSeconds)});
    ProbeOutcome out;
    if (!probe.waitForFinished(120000) || probe.exitCode() != 0)
        return out;
    const QString line = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
    const QStringList words = line.split(u' ');
    if (words.size() < 3)
        return out;
    out.ok = words[0] == "1";
    out.kept = words[1].toInt();
    out.peakKb = words[2].toLong();
    out.error = line.section(u' ', 3).toStdString();
    return out;
}

// The peak memory of a receive from each hostile server stays within a bound over an ordinary
// receive of the same mails: a line outside literals, a message far past its LIST count (the
// 95 bytes listed, 300 MB sent), 8 MB lines after a terminator, literals out of step, a status
// line without end. Before the bounds a 200 MB line held 293 MB and the flood 566 MB.
TEST(InetLawfulServerTest, AHostileServerHoldsAReceiveWithinItsMemoryBound)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // Mails of 95 bytes, as the LIST of the flood.
    std::vector<std::string> files;
    for (int i = 1; i <= 3; ++i) {
        const std::string head = "From: a@example.jp\r\nTo: b@example.jp\r\nSubject: m" + std::to_string(i) + "\r\n\r\n";
        files.push_back(tmp.path().toStdString() + "/" + std::to_string(i) + ".eml");
        std::ofstream(files.back(), std::ios::binary) << head << std::string(95 - head.size() - 2, char('a' + i)) << "\r\n";
        ASSERT_EQ(std::filesystem::file_size(files.back()), 95u);
    }
    constexpr int kStall = 20;
    constexpr long kBoundKb = 8 * 1024;  // over the ordinary receive
    long base[2] = {0, 0};
    for (const char* protocol : {"pop3", "imap"}) {
        auto server = LoopbackServer::StartCutMail(protocol, "taro", "secret", "none", files);
        ASSERT_GT(server->Port(), 0) << server->Error();
        const ProbeOutcome out = ProbeReceive(protocol, server->Port(), kStall);
        ASSERT_TRUE(out.ok) << out.error;
        ASSERT_EQ(out.kept, 3);
        base[protocol == std::string("imap")] = out.peakKb;
    }
    const struct {
        const char* protocol;
        const char* mode;
        bool ok;
    } rows[] = {
        {"imap", "long-line:200", false}, {"imap", "more-literal:2", false}, {"imap", "less-literal:2", false},
        {"pop3", "flood-retr:2", false},  {"pop3", "trail-long-open:1", true}, {"pop3", "late-long-close:1", true},
        {"pop3", "long-stat", false},
    };
    std::printf("proto  mode                ok  kept  VmHWM KB  over ordinary KB\n");
    std::printf("pop3   (ordinary)           1     3  %8ld\nimap   (ordinary)           1     3  %8ld\n", base[0], base[1]);
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.protocol) + " " + r.mode);
        auto server = LoopbackServer::StartCutMail(r.protocol, "taro", "secret", r.mode, files);
        ASSERT_GT(server->Port(), 0) << server->Error();
        const ProbeOutcome out = ProbeReceive(r.protocol, server->Port(), kStall);
        ASSERT_GT(out.peakKb, 0) << "the probe did not run";
        EXPECT_EQ(out.ok, r.ok) << out.error;
        const long over = out.peakKb - base[r.protocol == std::string("imap")];
        EXPECT_LT(over, kBoundKb) << out.error;
        std::printf("%-5s  %-18s  %2d  %4d  %8ld  %16ld\n", r.protocol, r.mode, int(out.ok), out.kept, out.peakKb, over);
    }
}

struct SendOutcome {
    int sent = 0;
    std::string error;
    int waitCalls = 0;  // of the progress function while the second mail's reply was awaited
    double seconds = 0;
};

// Sends the mails from index first on (subjects "m<i>"); cancelAfter: the progress call,
// counted while mail 2 is under way, that cancels (0: none).
SendOutcome Send(int port, int first, int cancelAfter = 0)
{
    SendOutcome out;
    VxiSmtp* smtp = VxiSmtpCreate("smtp://127.0.0.1:" + std::to_string(port), nullptr);
    VxiSmtpSetProgress(smtp, [&out, first, cancelAfter](int done, int, bool) {
        out.waitCalls += first + done == 1;
        return cancelAfter > 0 && out.waitCalls >= cancelAfter;
    });
    for (int i = first; i < 3; ++i)
        EXPECT_TRUE(VxiSmtpRegisterMsg(smtp, "me@example.jp", "a@example.jp", "", "", "m" + std::to_string(i),
                                       std::string(3000, char('0' + i))));
    const auto start = Clock::now();
    out.sent = VxiSmtpSendMessages(smtp);
    out.seconds = SecondsSince(start);
    out.error = VxiSmtpGetLastError(smtp);
    VxiSmtpDestroy(smtp);
    return out;
}

// The reply to the end of the second mail's data comes after a delay around the DATA reply
// limit (the stall limit far shorter): within it the mail counts as sent, past it the send
// fails saying so; the progress function runs meanwhile and its cancel ends the wait. The
// unsent mails are sent again, as the mail program does: the server then holds each once.
TEST(InetLawfulServerTest, TheReplyToTheEndOfDataMayComeUpToItsOwnLimit)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    constexpr int kStall = 1, kData = 3;
    const StallLimit limit(kStall, kData);
    const std::string late = "The server did not confirm the message within 3 seconds of its end.";
    struct Case {
        int delay;
        int cancelAfter;
        int sent;
        std::string error;
    } cases[] = {
        {0, 0, 3, ""},
        {kData - 1, 0, 3, ""},
        {kData + 1, 0, 1, late},
        {3 * kData, 0, 1, late},
        {3 * kData, 2, 1, "Cancelled."},
    };
    std::printf("delay  cancel  sent  resent  stored  seconds\n");
    for (const Case& c : cases) {
        SCOPED_TRACE("delay " + std::to_string(c.delay) + (c.cancelAfter ? " cancelled" : ""));
        const std::string folder = tmp.path().toStdString() + "/sink" + std::to_string(c.delay) + "c" +
                                   std::to_string(c.cancelAfter);
        auto server = LoopbackServer::StartCutSmtp(folder, "late-reply:2:" + std::to_string(c.delay));
        ASSERT_GT(server->Port(), 0) << server->Error();
        const auto start = Clock::now();
        const SendOutcome out = Send(server->Port(), 0, c.cancelAfter);
        EXPECT_EQ(out.sent, c.sent);
        EXPECT_EQ(out.error, c.error);
        if (c.cancelAfter) {
            EXPECT_LT(out.seconds, kData);
        } else if (c.sent < 3) {
            EXPECT_GE(out.seconds, kData);
            EXPECT_LT(out.seconds, kData + 2.0);
        } else {
            EXPECT_GE(out.seconds, c.delay);
        }
        // About once a second while libcurl awaits the reply (the box and its Cancel alive).
        EXPECT_GE(out.waitCalls, c.cancelAfter ? c.cancelAfter : std::min(c.delay, kData) - 1);
        const SendOutcome again = out.sent < 3 ? Send(server->Port(), out.sent) : SendOutcome{3, "", 0, 0};
        EXPECT_EQ(again.error, "");
        // The late server's turn ends before the count.
        std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, c.delay + 0.5 - SecondsSince(start))));
        std::map<std::string, int> stored;
        for (const LoopbackServer::Mail& m : server->Mails()) {
            const std::vector<std::string> read = LoopbackServer::ReadMail(m.path);
            ++stored[read.size() > 2 ? read[2] : "?"];
        }
        EXPECT_EQ(stored, (std::map<std::string, int>{{"m0", 1}, {"m1", 1}, {"m2", 1}}));
        std::printf("%5d  %6d  %4d  %6d  %6zu  %7.2f\n", c.delay, c.cancelAfter, out.sent,
                    out.sent < 3 ? again.sent : 0, server->Mails().size(), out.seconds);
    }
}

// A hop that takes the client's bytes at once, up to its buffer, and passes them on slowly: the
// client sees every byte taken long before the server has the mail's end and answers it. The
// rows: the hop's rate (B/s), the mail's body size, the hop's buffer, the stall and DATA reply
// limits (s).
struct HopRow {
    int rate;
    size_t size;
    int buffer;
    int stall;
    int data;
};

void SendThroughHops(const std::vector<HopRow>& rows)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    std::printf("rate  size     buffer  stall  data  sent  seconds\n");
    for (const HopRow& r : rows) {
        SCOPED_TRACE(std::to_string(r.size) + " bytes at " + std::to_string(r.rate));
        const std::string folder = tmp.path().toStdString() + "/sink" + std::to_string(r.rate) + "-" + std::to_string(r.size);
        // aiosmtpd counts its limit from the DATA command, not from the last byte as servers do.
        LoopbackServer sink(LoopbackServer::Kind::smtp, folder, {"VX_SMTP_TIMEOUT=3600"});
        ASSERT_GT(sink.Port(), 0) << sink.Error();
        auto hop = LoopbackServer::StartSlowProxy(sink.Port(), r.rate, r.buffer);
        ASSERT_GT(hop->Port(), 0) << hop->Error();
        const StallLimit limit(r.stall, r.data);
        VxiSmtp* smtp = VxiSmtpCreate("smtp://127.0.0.1:" + std::to_string(hop->Port()), nullptr);
        std::string body;
        while (body.size() < r.size)
            body += std::string(70, char('a' + body.size() % 26)) + "\r\n";
        EXPECT_TRUE(VxiSmtpRegisterMsg(smtp, "me@example.jp", "a@example.jp", "", "", "slow", body));
        const auto start = Clock::now();
        const int sent = VxiSmtpSendMessages(smtp);
        const double seconds = SecondsSince(start);
        EXPECT_EQ(sent, 1) << VxiSmtpGetLastError(smtp);
        VxiSmtpDestroy(smtp);
        const auto mails = sink.Mails();
        ASSERT_EQ(mails.size(), 1u);
        const std::vector<std::string> read = LoopbackServer::ReadMail(mails[0].path);
        ASSERT_GT(read.size(), 3u);
        EXPECT_EQ(read[2], "slow");
        // The whole body arrived: its lines, as Python's email module reads them.
        std::string lines;
        for (size_t i = 3; i < read.size(); ++i)
            lines += read[i] + "\r\n";
        EXPECT_EQ(lines, body);
        std::printf("%4d  %7zu  %6d  %5d  %4d  %4d  %7.1f\n", r.rate, r.size, r.buffer, r.stall, r.data, sent, seconds);
    }
}

// Scaled down: the hop's last buffer takes seconds past the stall limit to pass on.
TEST(InetLawfulServerTest, AMailBehindABufferingHopIsSentWhole)
{
    SendThroughHops({
        {2000, 8000, 6000, 1, 10},
        {4000, 40000, 8000, 1, 10},
    });
}

// At the rates of a slow uplink with the limits users get (30 s, 600 s), a 64 KB hop buffer:
// run by hand (--gtest_also_run_disabled_tests), 2 to 14 minutes a row; VX_HOP_ROW="rate:size"
// picks one.
TEST(InetLawfulServerTest, DISABLED_AMailBehindABufferingHopAtUplinkRatesIsSentWhole)
{
    std::vector<HopRow> rows;
    for (int rate : {400, 250})
        for (size_t size : {20000u, 200000u})
            rows.push_back({rate, size, 65536, 30, 600});
    if (const char* only = std::getenv("VX_HOP_ROW")) {
        const std::string row = only;
        const int rate = std::atoi(row.c_str());
        const size_t size = size_t(std::atol(row.substr(row.find(':') + 1).c_str()));
        rows = {{rate, size, 65536, 30, 600}};
    }
    SendThroughHops(rows);
}

} // namespace inetlawfultest
