// Receiving 1,000 mails from a local dovecot over IMAP and POP3, against Python's imaplib
// (FETCH 1:* BODY[]) and poplib (RETR each) on the same server in the same run. Python's
// figure is timed inside Python (login to logout), so its start-up is not counted. Compare
// the pairs' wall times: ours / Python's.
#include "inet/VxInet.h"

#include "vxtest/LoopbackServer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kMails = 1000;

vxtest::LoopbackServer& Server()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;
    static std::unique_ptr<vxtest::LoopbackServer> server = [] {
        std::vector<std::string> files;
        for (int i = 0; i < kMails; ++i) {
            files.push_back(dir.path().toStdString() + "/" + std::to_string(i) + ".eml");
            std::ofstream out(files.back(), std::ios::binary);
            out << "From: a@example.jp\r\nTo: b@example.jp\r\nSubject: mail " << i
                << "\r\nDate: Tue, 14 Nov 2023 22:13:20 +0000\r\n\r\n";
            for (int line = 0; line < 20; ++line)
                out << "line " << line << " of mail " << i << ", some text to make it a usual size.\r\n";
        }
        return vxtest::LoopbackServer::StartMail("taro", "secret", files);
    }();
    return *server;
}

// Python's own time for one receive, in seconds.
double PythonSeconds(bool imap)
{
    const int port = imap ? Server().ImapPort() : Server().Port();
    const std::string script =
        imap ? "import imaplib,sys,time\nt=time.perf_counter()\nm=imaplib.IMAP4('127.0.0.1'," + std::to_string(port) +
                   ")\nm.login('taro','secret')\nm.select('INBOX')\nt2,d=m.fetch('1:*','(BODY[])')\n"
                   "assert sum(1 for x in d if isinstance(x,tuple))==" + std::to_string(kMails) +
                   "\nm.logout()\nprint(time.perf_counter()-t)\n"
             : "import poplib,time\nt=time.perf_counter()\np=poplib.POP3('127.0.0.1'," + std::to_string(port) +
                   ")\np.user('taro')\np.pass_('secret')\nn=len(p.list()[1])\nassert n==" + std::to_string(kMails) +
                   "\nfor i in range(1,n+1): p.retr(i)\np.quit()\nprint(time.perf_counter()-t)\n";
    QProcess p;
    p.start("/usr/bin/python3", {"-c", QString::fromStdString(script)});
    p.waitForFinished(120000);
    return p.readAllStandardOutput().trimmed().toDouble();
}

void BM_Python(benchmark::State& state)
{
    const bool imap = state.range(0) != 0;
    for (auto _ : state)
        state.SetIterationTime(PythonSeconds(imap));
    state.SetLabel(imap ? "imaplib FETCH 1:*" : "poplib RETR each");
}

void BM_Ours(benchmark::State& state)
{
    const bool imap = state.range(0) != 0;
    const std::string address = "127.0.0.1:" + std::to_string(imap ? Server().ImapPort() : Server().Port());
    for (auto _ : state) {
        int got = 0;
        if (imap) {
            VxiIMAP* r = VxiIMAPCreate(address, "taro", "secret", nullptr);
            VxiIMAPReceiveMessages(r);
            got = VxiIMAPRetrieveNumMsg(r);
            VxiIMAPDestroy(r);
        } else {
            VxiPop3* r = VxiPop3Create(address, "taro", "secret", nullptr);
            VxiPop3ReceiveMessages(r);
            got = VxiPop3RetrieveNumMsg(r);
            VxiPop3Destroy(r);
        }
        if (got != kMails)
            state.SkipWithError("not every mail arrived");
    }
    state.SetLabel(imap ? "VxiIMAPReceiveMessages" : "VxiPop3ReceiveMessages");
}

} // namespace

BENCHMARK(BM_Python)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Ours)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
