#pragma once
// Runs a built program as a user starts it (offscreen, a fresh home, optionally a profile file
// written first) and measures the processor time it takes while it waits for the user.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vxtest {

struct RestMeasure {
    bool started = false;   // the program was running when the measure began
    bool settled = false;   // it came to rest within the start-up allowance
    double share = 1.0;     // processor time over wall time while at rest (1.0 is one full core)
};

// User plus system time of a process in seconds; negative when it is gone.
inline double ProcessCpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The name in parentheses may hold spaces: fields are counted after its closing one.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string state;
    fields >> state;
    if (state == "Z" || state == "X")
        return -1;
    std::string skip;
    for (int i = 0; i < 10; ++i)  // ppid ... cmajflt: fields 4 to 13
        fields >> skip;
    unsigned long long user = 0, system = 0;
    fields >> user >> system;
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

// Starts program (a file beside this test program) in a new folder used as HOME and runtime
// folder, with profileText written to $XDG_CONFIG_HOME/Velantrix/<profileName> when not empty.
// Waits until a one-second window shows it under limit (at most startAllowance), then measures
// over window; the program is ended by its process id afterwards.
inline RestMeasure MeasureAtRest(const std::string& program, const std::string& profileName,
                                 const std::string& profileText, double limit,
                                 std::chrono::seconds window = std::chrono::seconds(5),
                                 std::chrono::seconds startAllowance = std::chrono::seconds(30))
{
    namespace fs = std::filesystem;
    using Clock = std::chrono::steady_clock;
    std::string home = "/tmp/vxrestXXXXXX";
    if (!mkdtemp(home.data()))
        throw std::runtime_error("cannot make a folder under /tmp");
    const std::string config = home + "/config";
    if (!profileText.empty()) {
        fs::create_directories(config + "/Velantrix");
        std::ofstream(config + "/Velantrix/" + profileName) << profileText;
    }
    std::vector<std::string> env = {"HOME=" + home, "XDG_CONFIG_HOME=" + config, "XDG_DATA_HOME=" + home + "/data",
                                    "XDG_STATE_HOME=" + home + "/state", "XDG_RUNTIME_DIR=" + home,
                                    "QT_QPA_PLATFORM=offscreen"};
    for (char** e = environ; *e; ++e) {
        static const char* const replaced[] = {"HOME=",           "XDG_CONFIG_HOME=", "XDG_DATA_HOME=",
                                                "XDG_STATE_HOME=", "XDG_RUNTIME_DIR=", "QT_QPA_PLATFORM=",
                                                "VX_PROGRAM_DIR="};
        bool keep = true;
        for (const char* r : replaced)
            keep = keep && std::strncmp(*e, r, std::strlen(r)) != 0;
        if (keep)
            env.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string path = (fs::read_symlink("/proc/self/exe").parent_path() / program).string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    RestMeasure result;
    if (spawned == 0) {
        const auto deadline = Clock::now() + startAllowance;
        double before = ProcessCpuSeconds(pid);
        auto t0 = Clock::now();
        while (before >= 0 && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const double now = ProcessCpuSeconds(pid);
            const auto t1 = Clock::now();
            if (now < 0) {
                before = now;
                break;
            }
            const double share = (now - before) / std::chrono::duration<double>(t1 - t0).count();
            before = now;
            t0 = t1;
            if (share < limit) {
                result.settled = true;
                break;
            }
        }
        if (before >= 0) {
            result.started = true;
            std::this_thread::sleep_for(window);
            const double after = ProcessCpuSeconds(pid);
            const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
            if (after >= 0)
                result.share = (after - before) / wall;
            else
                result.started = false;
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    fs::remove_all(home);
    return result;
}

}  // namespace vxtest
