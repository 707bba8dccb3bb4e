/*
 * Runs Python scripts as child processes that tests can talk to over the network, and offers
 * one-shot helpers around them. The constructor and the factories build a script's argument list
 * and environment and pass them to Start(), which launches the process and reads its ports from
 * the first line it prints. A script that does not start or reports no port leaves a text in
 * m_error instead of throwing, so callers check the port before using the server. Stop(), which
 * the destructor also calls, ends the child. The helpers for certificates, scripts and reading
 * mail need no running server: each waits for its own processes and returns text.
 */
#include "vxtest/LoopbackServer.h"

#include <QtCore/QProcessEnvironment>
#include <QtCore/QStringList>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ifaddrs.h>
#include <iterator>
#include <netinet/in.h>
#include <signal.h>
#include <sstream>

namespace vxtest {

namespace {
constexpr const char* kPython = "/usr/bin/python3";

QString ScriptPath(const std::string& name)
{
    return QString::fromStdString(std::string(VX_INET_TEST_SCRIPTS) + "/" + name);
}

// The environment with "NAME=value" entries added.
QProcessEnvironment WithEnv(const std::vector<std::string>& extraEnv)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const std::string& e : extraEnv) {
        // Splits at the first '=' only, so a value may itself contain one: "A=b=c" sets A to
        // "b=c". An entry replaces a variable of the same name inherited from the system.
        const size_t eq = e.find('=');
        env.insert(QString::fromStdString(e.substr(0, eq)), QString::fromStdString(e.substr(eq + 1)));
    }
    return env;
}

// Runs openssl with args; empty, or what went wrong.
std::string RunOpenssl(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    // Also false when openssl could not be started at all, hence the hint about installing it.
    if (!p.waitForFinished(60000))
        return "openssl (scripts/setup installs it) did not run";
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return "openssl failed: " + p.readAllStandardError().toStdString();
    return {};
}
} // namespace

LoopbackServer::LoopbackServer(Kind kind, const std::string& folder, const std::vector<std::string>& extraEnv)
    : m_folder(folder)
{
    // The folder must exist before the script starts, as the script receives it as its argument
    // and Mails() lists it later.
    std::filesystem::create_directories(folder);
    Start({ScriptPath(kind == Kind::smtp ? "smtp_sink.py" : "put_server.py"), QString::fromStdString(folder)},
          WithEnv(extraEnv));
}

std::unique_ptr<LoopbackServer> LoopbackServer::StartMail(const std::string& user, const std::string& password,
                                                          const std::vector<std::string>& messageFiles,
                                                          const std::vector<std::string>& extraEnv)
{
    // The pointer returned is never null, even when the script failed: the failure shows as a port
    // of 0 or less and a text in Error().
    std::unique_ptr<LoopbackServer> server(new LoopbackServer);
    QStringList args{ScriptPath("mail_server.py"), QString::fromStdString(user), QString::fromStdString(password)};
    for (const std::string& f : messageFiles)
        args << QString::fromStdString(f);
    server->Start(args, WithEnv(extraEnv));
    return server;
}

std::unique_ptr<LoopbackServer> LoopbackServer::StartCutMail(const std::string& protocol, const std::string& user,
                                                             const std::string& password, const std::string& mode,
                                                             const std::vector<std::string>& messageFiles,
                                                             const std::vector<std::string>& extraEnv)
{
    std::unique_ptr<LoopbackServer> server(new LoopbackServer);
    QStringList args{ScriptPath("cut_server.py"), QString::fromStdString(protocol), QString::fromStdString(user),
                     QString::fromStdString(password), QString::fromStdString(mode)};
    for (const std::string& f : messageFiles)
        args << QString::fromStdString(f);
    server->Start(args, WithEnv(extraEnv));
    return server;
}

std::unique_ptr<LoopbackServer> LoopbackServer::StartCutSmtp(const std::string& folder, const std::string& mode)
{
    std::unique_ptr<LoopbackServer> server(new LoopbackServer);
    // Set by hand because the default constructor leaves the folder empty, and Mails() reads from
    // it.
    server->m_folder = folder;
    std::filesystem::create_directories(folder);
    server->Start({ScriptPath("cut_server.py"), "smtp", QString::fromStdString(folder), QString::fromStdString(mode)},
                  QProcessEnvironment::systemEnvironment());
    return server;
}

std::unique_ptr<LoopbackServer> LoopbackServer::StartSlowProxy(int port, int bytesPerSecond, int buffer)
{
    std::unique_ptr<LoopbackServer> server(new LoopbackServer);
    QStringList args{ScriptPath("slow_proxy.py"), QString::number(port), QString::number(bytesPerSecond)};
    // With zero or less the argument is left out altogether and the script gets only the port and
    // the rate.
    if (buffer > 0)
        args << QString::number(buffer);
    server->Start(args, QProcessEnvironment::systemEnvironment());
    return server;
}

void LoopbackServer::Start(const QStringList& args, const QProcessEnvironment& env)
{
    m_process.setProcessEnvironment(env);
    // Keeps error output out of the port line, and lets it be read on its own when no port
    // arrives.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QString::fromLatin1(kPython), args);
    if (!m_process.waitForStarted(10000)) {
        m_error = "cannot start " + std::string(kPython);
        return;
    }
    std::string line;
    // The line may come in several pieces, so reading goes on until a newline. The 20 seconds
    // apply to each wait, and the loop also ends if the script exits without finishing the line.
    while (line.find('\n') == std::string::npos && m_process.waitForReadyRead(20000))
        line += m_process.readAllStandardOutput().toStdString();
    char* end = nullptr;
    // Each strtol starts where the last one stopped. A script that prints "4001 4002" sets m_port
    // and m_port2; the other two become 0, because strtol returns 0 and does not advance when no
    // digits are left.
    m_port = int(std::strtol(line.c_str(), &end, 10));
    m_port2 = int(std::strtol(end, &end, 10));
    m_port3 = int(std::strtol(end, &end, 10));
    m_port4 = int(std::strtol(end, nullptr, 10));
    if (m_port <= 0) {
        // Gives a failing script a moment to exit, so that its error text is complete when read.
        m_process.waitForFinished(1000);
        m_error = "no port: " + m_process.readAllStandardError().toStdString();
    }
}

LoopbackServer::~LoopbackServer() { Stop(); }

void LoopbackServer::Stop()
{
    // Makes a second call harmless. The check must come before the signal: processId() is 0 once
    // the process has ended, and kill() with 0 would signal the test's own process group.
    if (m_process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_process.processId()), SIGTERM);
    // SIGTERM lets the script shut down by itself; only after five seconds is it killed outright.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// Each .env file yields one mail: its lines are the envelope, and the .eml path of the same stem
// is returned without being opened.
std::vector<LoopbackServer::Mail> LoopbackServer::Mails() const
{
    std::vector<Mail> mails;
    std::vector<std::filesystem::path> envs;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder))
        if (entry.path().extension() == ".env")
            envs.push_back(entry.path());
    // Directory iteration has no defined order, so sorting by path makes the result repeatable.
    std::sort(envs.begin(), envs.end());
    for (const auto& env : envs) {
        Mail mail;
        std::ifstream in(env);
        for (std::string line; std::getline(in, line);)
            mail.envelope.push_back(line);
        mail.path = std::filesystem::path(env).replace_extension(".eml").string();
        mails.push_back(std::move(mail));
    }
    return mails;
}

std::string LoopbackServer::OutsideAddress()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return {};
    std::string found;
    for (ifaddrs* a = list; a && found.empty(); a = a->ifa_next) {
        // An interface without an address has a null ifa_addr.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if ((ntohl(in->sin_addr.s_addr) >> 24) != 127 && inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
            found = text;
    }
    freeifaddrs(list);
    return found;
}

std::string LoopbackServer::MakeCertificates(const std::string& folder, const std::vector<std::string>& addresses)
{
    std::filesystem::create_directories(folder);
    const auto at = [&folder](const char* name) { return QString::fromStdString(folder + "/" + name); };
    QString names;
    // Two addresses a and b give "subjectAltName=IP:a,IP:b". Clients that connect by address check
    // it against this list, not against the CN.
    for (const std::string& a : addresses)
        names += (names.isEmpty() ? "subjectAltName=IP:" : ",IP:") + QString::fromStdString(a);
    std::ofstream(folder + "/ext.cnf") << names.toStdString() << "\n";
    // The steps build on each other's files: the authority, then the server's key and request,
    // then the signed certificate. The first error skips the rest. Without -nodes openssl would
    // ask for a passphrase.
    std::string error = RunOpenssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                                    "/CN=Velantrix Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
                                    "-addext", "keyUsage=critical,keyCertSign", "-keyout", at("ca.key"), "-out",
                                    at("ca.pem")});
    if (error.empty())
        error = RunOpenssl({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=mail.test", "-keyout",
                            at("key.pem"), "-out", at("cert.csr")});
    // The names are passed here through -extfile because the request made above does not carry
    // them.
    if (error.empty())
        error = RunOpenssl({"x509", "-req", "-in", at("cert.csr"), "-CA", at("ca.pem"), "-CAkey", at("ca.key"),
                            "-CAcreateserial", "-days", "2", "-extfile", at("ext.cnf"), "-out", at("cert.pem")});
    return error;
}

std::string LoopbackServer::RunScript(const std::string& script, const std::vector<std::string>& args,
                                      int* exitCode)
{
    QProcess p;
    QStringList list{ScriptPath(script)};
    for (const std::string& a : args)
        list << QString::fromStdString(a);
    p.start(QString::fromLatin1(kPython), list);
    p.waitForFinished(30000);
    // A script that crashed reports -1, which sets it apart from its own exit codes.
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput().toStdString() + p.readAllStandardError().toStdString();
}

std::vector<std::string> LoopbackServer::ReadMail(const std::string& path, const std::string& saveFolder)
{
    int code = 0;
    std::vector<std::string> args{path};
    if (!saveFolder.empty())
        args.push_back(saveFolder);
    const std::string out = RunScript("read_mail.py", args, &code);
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // The marker goes first, so a failure cannot pass for a mail; the script's output and error
    // text follow it.
    if (code != 0)
        lines.insert(lines.begin(), "read_mail.py failed");
    return lines;
}

} // namespace vxtest
