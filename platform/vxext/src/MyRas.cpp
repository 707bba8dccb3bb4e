/*
 * Manages pppd dial-up entries and the processes that use them. An entry is a file in
 * m_peersFolder; its password sits apart, keyed by user name, in pap-secrets one folder up. Dial
 * starts m_dialler as a child process whose pid is the connection handle. EnumConnections keeps no
 * list of its own but recognises connections in /proc by their linkname argument, so it also finds
 * ones started by another process. Methods that can fail leave a code in m_nLastError, which
 * GetErrorString turns into text.
 */
#include "vxext/MyRas.h"

#include "core/FileUtil.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>
#include <system_error>

namespace {

// At most vxras::kMaxFileBytes of a file; false when it cannot be read or is larger. Plain reads:
// a process that ends while /proc is walked fails the read of its files with ESRCH, which a
// std::ifstream turns into an exception.
bool RasReadSmallFile(const std::string& path, std::string& text)
{
    // O_CLOEXEC keeps this descriptor out of a dialler that is spawned while the file is open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    text.clear();
    bool ok = true;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // The test comes before the append, so text never outgrows the cap; a file of exactly
        // kMaxFileBytes still passes. After a false result text may hold the part read so far.
        if (text.size() + size_t(n) > vxras::kMaxFileBytes) {
            ok = false;
            break;
        }
        text.append(buf, size_t(n));
    }
    ::close(fd);
    return ok;
}

} // namespace

std::vector<std::string> CMyRas::DefaultDialler()
{
    // Dial replaces each "<entry>", so "office" runs as: pppd call office nodetach linkname
    // office. nodetach keeps pppd in the spawned process, so the pid stays valid as a handle, and
    // linkname is what EnumConnections looks for.
    return {"pppd", "call", "<entry>", "nodetach", "linkname", "<entry>"};
}

std::string CMyRas::GetErrorString(int error)
{
    switch (error) {
    case errorInvalidPassword:
        return "The dial-up entry has no saved password.";
    case errorCannotFindEntry:
        return "The dial-up entry cannot be found or read.";
    case errorCannotWrite:
        return "The dial-up entry cannot be written.";
    case errorCannotDial:
        return "The dialler cannot be started.";
    default:
        return "Dial-up error " + std::to_string(error) + ".";
    }
}

CMyRas::CMyRas(std::string peersFolder, std::vector<std::string> dialler)
    : m_peersFolder(std::move(peersFolder)), m_dialler(std::move(dialler))
{
}

std::vector<std::string> CMyRas::EnumDevices(const std::string& ttyClassFolder)
{
    std::vector<std::string> out;
    std::error_code ec;
    // With ec given, a class folder that cannot be opened yields no iterations and so an empty
    // list.
    for (const auto& e : std::filesystem::directory_iterator(ttyClassFolder, ec)) {
        const std::string name = e.path().filename().string();
        for (const char* prefix : {"ttyACM", "ttyUSB", "rfcomm"})
            if (name.rfind(prefix, 0) == 0 && vxras::IsValidEntryName(name))
                out.push_back("/dev/" + name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

CMyRas::HRasConn CMyRas::Dial(const std::string& name)
{
    if (!vxras::IsValidEntryName(name) || m_dialler.empty()) {
        m_nLastError = errorCannotFindEntry;
        return 0;
    }
    // Works on a copy, so m_dialler keeps its placeholders for the next call.
    std::vector<std::string> args = m_dialler;
    for (std::string& a : args)
        if (a == "<entry>")
            a = name;
    // The pointers refer into the strings of args, which must not change or go away before the
    // spawn.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp looks the program up in PATH and returns the error number itself, hence the
    // comparison with 0.
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        m_nLastError = errorCannotDial;
        return 0;
    }
    return pid;
}

std::vector<CMyRas::Connection> CMyRas::EnumConnections() const
{
    std::vector<Connection> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pidText = e.path().filename().string();
        // Only the all-digit names under /proc are processes.
        if (pidText.empty() || !std::all_of(pidText.begin(), pidText.end(), ::isdigit))
            continue;
        std::string cmdline;
        // A process that ended since the listing fails here and is passed over.
        if (!RasReadSmallFile(e.path().string() + "/cmdline", cmdline))
            continue;
        std::vector<std::string> args;
        for (size_t start = 0; start < cmdline.size();) {
            // Arguments in cmdline end with a NUL. For a last one without it find gives npos,
            // which min turns into the end of the text.
            const size_t end = std::min(cmdline.find('\0', start), cmdline.size());
            args.push_back(cmdline.substr(start, end - start));
            start = end + 1;
        }
        for (size_t i = 0; i + 1 < args.size(); ++i)
            if (args[i] == "linkname" && vxras::IsValidEntryName(args[i + 1])) {
                out.push_back({pid_t(std::stol(pidText)), args[i + 1]});
                break;
            }
    }
    return out;
}

void CMyRas::HangUp(HRasConn handle)
{
    // kill reads 0 and negative numbers as process groups, and 0 is also what Dial returns on
    // failure.
    if (handle <= 0)
        return;
    ::kill(handle, SIGTERM);
    // Waits until the dialler has ended and reaps it, so no zombie stays behind. For a process
    // that is not our child waitpid fails at once.
    int status = 0;
    (void)::waitpid(handle, &status, 0);
}

std::string CMyRas::SecretsPath() const
{
    // "/etc/ppp/peers" gives "/etc/ppp/pap-secrets". With a trailing slash parent_path would only
    // strip the slash, so the folder must be passed without one.
    return std::filesystem::path(m_peersFolder).parent_path().string() + "/pap-secrets";
}

std::vector<std::string> CMyRas::EnumEntries() const
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(m_peersFolder, ec)) {
        const std::string name = e.path().filename().string();
        if (vxras::IsValidEntryName(name) && e.is_regular_file(ec))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool CMyRas::GetDialParams(const std::string& name, std::string& user, std::string& password, bool& hasPassword)
{
    std::string text;
    CRasEntry entry;
    if (!vxras::IsValidEntryName(name) || !RasReadSmallFile(m_peersFolder + "/" + name, text) ||
        !vxras::ParsePeerFile(text, entry)) {
        m_nLastError = errorCannotFindEntry;
        return false;
    }
    user = entry.user;
    password.clear();
    hasPassword = false;
    std::string secrets;
    // A missing secrets file is no error: the call still succeeds, with an empty password and
    // hasPassword false.
    if (RasReadSmallFile(SecretsPath(), secrets))
        for (const CRasSecret& s : vxras::ParseSecrets(secrets))
            if (s.user == user && !s.password.empty()) {
                password = s.password;
                hasPassword = true;
                break;
            }
    return true;
}

bool CMyRas::IsNewEntryName(const std::string& name) const
{
    std::error_code ec;
    return vxras::IsValidEntryName(name) && !std::filesystem::exists(m_peersFolder + "/" + name, ec);
}

bool CMyRas::SetEntryProperties(const std::string& name, const CRasEntry& entry)
{
    std::string text;
    if (!vxras::IsValidEntryName(name) || !vxras::FormatPeerFile(entry, text) ||
        !vxfs::AtomicWriteBytes(m_peersFolder + "/" + name, std::vector<uint8_t>(text.begin(), text.end()))) {
        m_nLastError = errorCannotWrite;
        return false;
    }
    return true;
}

bool CMyRas::SetDialParams(const std::string& user, const std::string& password)
{
    std::string line;
    // Formatted before any file is touched, so a refused user or password leaves the secrets as
    // they are.
    if (!vxras::FormatSecret({user, password}, line)) {
        m_nLastError = errorCannotWrite;
        return false;
    }
    std::string old, kept;
    const std::string path = SecretsPath();
    RasReadSmallFile(path, old);
    // Keep every other line as it was.
    size_t start = 0;
    while (start < old.size()) {
        size_t end = old.find('\n', start);
        if (end == std::string::npos)
            end = old.size();
        const std::string one = old.substr(start, end - start);
        // Each line is parsed alone. One that yields no secret, such as a comment, is kept; one
        // for this user is dropped and replaced by the line added at the end.
        const auto secrets = vxras::ParseSecrets(one);
        if (secrets.empty() || secrets[0].user != user)
            kept += one + "\n";
        start = end + 1;
    }
    kept += line;
    // Written 0600 from the start (the atomic save helper would take the umask's mode).
    const std::string tmp = path + ".new";
    ::unlink(tmp.c_str());
    // O_EXCL insists on a new file, so the mode given here applies; the unlink above removes a
    // leftover that would make it fail.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    if (ok) {
        // A short write counts as failure, and fsync puts the data on disk before the rename makes
        // it the live file.
        ok = ::write(fd, kept.data(), kept.size()) == ssize_t(kept.size()) && ::fsync(fd) == 0;
        // close stands first in the condition so that it runs even after a failed write.
        ok = ::close(fd) == 0 && ok;
    }
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        m_nLastError = errorCannotWrite;
        return false;
    }
    return true;
}
