#pragma once
// Runs one case of the running test program again in a child process (with extra environment
// values), for what must be seen from outside: its peak memory, or a kill at a chosen moment.
// The child runs exactly the named case, whichever shard of the program the parent is.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace vxtest {

// A child's peak memory says nothing under the address sanitizer (its shadow memory and
// quarantine come first): bounds on it are checked in the plain tree only.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPeakMemoryMeasured = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kPeakMemoryMeasured = false;
#else
inline constexpr bool kPeakMemoryMeasured = true;
#endif
#else
inline constexpr bool kPeakMemoryMeasured = true;
#endif

// The test program again, running only filter, with env ("NAME=value") added; -1 on failure.
inline pid_t SpawnSelf(const std::string& filter, const std::vector<std::string>& env)
{
    std::vector<std::string> values = env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("GTEST_TOTAL_SHARDS=", 0) == 0 || entry.rfind("GTEST_SHARD_INDEX=", 0) == 0)
            continue;
        values.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& v : values)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string arg = "--gtest_filter=" + filter;
    char* argv[] = {exe.data(), arg.data(), nullptr};
    pid_t pid = -1;
    return posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) == 0 ? pid : -1;
}

struct ChildResult {
    int status = -1;          // as waitpid gives it
    long peakKiB = 0;         // the child's largest resident set
    double seconds = 0;       // from start to end
};

// Runs filter in a child and waits for it to end.
inline ChildResult RunSelf(const std::string& filter, const std::vector<std::string>& env)
{
    ChildResult result;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = SpawnSelf(filter, env);
    if (pid < 0)
        return result;
    rusage usage {};
    if (wait4(pid, &result.status, 0, &usage) == pid)
        result.peakKiB = usage.ru_maxrss;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

// True once path holds a line equal to line (the child's mark), false when the child ended or
// the time ran out first.
inline bool WaitForMark(pid_t pid, const std::string& path, const std::string& line,
                        std::chrono::seconds limit = std::chrono::seconds(120))
{
    for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
        std::ifstream in(path);
        for (std::string got; std::getline(in, got);)
            if (got == line)
                return true;
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// An environment value, "" when unset.
inline std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Appends line to the marks file a parent reads.
inline void Mark(const std::string& path, const std::string& line)
{
    std::ofstream(path, std::ios::app) << line << std::endl;
}

struct EndedChild {
    bool marked = false;  // the child wrote "done" before it was ended
    int status = -1;      // as waitpid gives it
};

// Runs filter in a child, waits for the line "done" in marks, then ends the child with signal
// and waits for it. With marks env VX_PROBE_MARKS is passed.
inline EndedChild EndAfterDone(const std::string& filter, std::vector<std::string> env, const std::string& marks,
                               int signal)
{
    EndedChild ended;
    env.push_back("VX_PROBE_MARKS=" + marks);
    const pid_t pid = SpawnSelf(filter, env);
    if (pid < 0)
        return ended;
    ended.marked = WaitForMark(pid, marks, "done");
    kill(pid, signal);
    waitpid(pid, &ended.status, 0);
    return ended;
}

// True when status is how a program ends on signal: SIGKILL kills it; a signal it handles ends
// it through its normal quit, with an exit.
inline bool EndedAsSignalAsks(int status, int signal)
{
    return signal == SIGKILL ? WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL : WIFEXITED(status);
}

} // namespace vxtest
