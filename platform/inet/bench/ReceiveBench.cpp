// Receiving 1,000 mails of 2 to 20 KB (English in ASCII, Japanese in ISO-2022-JP and in UTF-8,
// written by Python's email module) from a local dovecot over IMAP and POP3, against Python's
// imaplib (FETCH 1:* BODY[]) and poplib (RETR each) on the same server in the same run. Each
// iteration runs Python's receive and ours one after the other; the counters are the CPU time
// (user and system) of ours over Python's, the same for wall time, and the machine's load;
// besides, the CPU time of reading the same mails without the transfer (MIME, charsets, the
// code page), which Python's figure does not hold, and the rest's ratio.
// Python's times are taken inside Python (login to logout), so its start-up is not counted.
#include "inet/VxInet.h"

#include "vxext/InetMailMsg.h"
#include "vxtest/LoopbackServer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

constexpr int kMails = 1000;

std::vector<std::string>& RawMails()
{
    static std::vector<std::string> raw;
    return raw;
}

vxtest::LoopbackServer& Server()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;
    static std::unique_ptr<vxtest::LoopbackServer> server = [] {
        QProcess make;
        make.start("/usr/bin/python3", {QString(VX_INET_TEST_SCRIPTS) + "/make_bench_mails.py", dir.path(),
                                        QString::number(kMails), "99"});
        make.waitForFinished(300000);
        std::vector<std::string> files;
        for (int i = 0; i < kMails; ++i) {
            files.push_back(dir.path().toStdString() + "/" + std::to_string(i) + ".eml");
            std::ifstream in(files.back(), std::ios::binary);
            RawMails().emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return vxtest::LoopbackServer::StartMail("taro", "secret", files);
    }();
    return *server;
}

struct Times {
    double cpu = 0;
    double wall = 0;
};

// Python's own times for one receive.
Times PythonTimes(bool imap)
{
    const int port = imap ? Server().ImapPort() : Server().Port();
    const std::string timer = "import time\nc=time.process_time()\nt=time.perf_counter()\n";
    const std::string report = "print(time.process_time()-c,time.perf_counter()-t)\n";
    const std::string script =
        imap ? "import imaplib\n" + timer + "m=imaplib.IMAP4('127.0.0.1'," + std::to_string(port) +
                   ")\nm.login('taro','secret')\nm.select('INBOX')\nt2,d=m.fetch('1:*','(BODY[])')\n"
                   "assert sum(1 for x in d if isinstance(x,tuple))==" + std::to_string(kMails) +
                   "\nm.logout()\n" + report
             : "import poplib\n" + timer + "p=poplib.POP3('127.0.0.1'," + std::to_string(port) +
                   ")\np.user('taro')\np.pass_('secret')\nn=len(p.list()[1])\nassert n==" + std::to_string(kMails) +
                   "\nfor i in range(1,n+1): p.retr(i)\np.quit()\n" + report;
    QProcess p;
    p.start("/usr/bin/python3", {"-c", QString::fromStdString(script)});
    p.waitForFinished(300000);
    const QStringList words = QString::fromUtf8(p.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
    return words.size() == 2 ? Times{words[0].toDouble(), words[1].trimmed().toDouble()} : Times{};
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Our times for one receive; false when not every mail arrived.
bool OurTimes(bool imap, Times& times)
{
    const std::string address = "127.0.0.1:" + std::to_string(imap ? Server().ImapPort() : Server().Port());
    const double cpu = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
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
    times.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    times.cpu = CpuSeconds() - cpu;
    return got == kMails;
}

// The CPU time of reading the same mails as the receive reads them (MIME, charsets, the code
// page), without the transfer.
double ParseSeconds()
{
    const double cpu = CpuSeconds();
    for (const std::string& raw : RawMails()) {
        CInetMailMsg msg;
        int folded = 0, inNames = 0;
        benchmark::DoNotOptimize(msg.ParseMimeString(raw, nullptr, &folded, &inNames));
    }
    return CpuSeconds() - cpu;
}

double Load()
{
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

void BM_ReceiveAgainstPython(benchmark::State& state)
{
    const bool imap = state.range(0) != 0;
    Times python, ours;
    double load = 0, parse = 0;
    for (auto _ : state) {
        const Times p = PythonTimes(imap);
        Times o;
        if (p.cpu <= 0 || !OurTimes(imap, o)) {
            state.SkipWithError(p.cpu <= 0 ? "Python's receive failed" : "not every mail arrived");
            return;
        }
        python.cpu += p.cpu;
        python.wall += p.wall;
        ours.cpu += o.cpu;
        ours.wall += o.wall;
        load += Load();
        parse += ParseSeconds();
        state.SetIterationTime(o.wall);
    }
    state.counters["cpu_ratio"] = ours.cpu / python.cpu;
    state.counters["wall_ratio"] = ours.wall / python.wall;
    state.counters["ours_cpu_ms"] = 1000 * ours.cpu / double(state.iterations());
    state.counters["python_cpu_ms"] = 1000 * python.cpu / double(state.iterations());
    state.counters["load"] = load / double(state.iterations());
    // Python keeps the raw bytes; ours reads each mail too. What the transfer alone costs:
    state.counters["parse_cpu_ms"] = 1000 * parse / double(state.iterations());
    state.counters["transfer_cpu_ratio"] = (ours.cpu - parse) / python.cpu;
    state.SetLabel(imap ? "ours / imaplib FETCH 1:*" : "ours / poplib RETR each");
}

} // namespace

BENCHMARK(BM_ReceiveAgainstPython)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
