// VxCablePort as a user runs it: started in a temporary runtime folder, reached through its COM3
// link with plain termios and with python3-serial (a round trip, and a writer without a reader that
// must be held back), unplugged and stopped by signals; two or more at once take a port each.

#include "vxtest/DataDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace cable_port_program_tests {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = std::chrono::seconds(30);

// Bytes of every value in an order that a lost, doubled or swapped block would break.
std::vector<unsigned char> Pattern(size_t length)
{
    std::vector<unsigned char> out(length);
    for (size_t i = 0; i < length; ++i)
        out[i] = static_cast<unsigned char>(i * 7 + i / 251);
    return out;
}

// Output of one client run through the serial library: its lines and exit status.
std::pair<std::string, int> RunClient(const std::string& script, const std::string& arguments)
{
    const std::string command =
        "/usr/bin/python3 " + std::string(vxtest::DataDir()) + "/" + script + " " + arguments + " 2>&1";
    std::string output;
    int status = -1;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, p))
            output += buffer;
        status = pclose(p);
    }
    return {output, status};
}

// One running VxCablePort with its output read line by line.
class PortProgram {
public:
    PortProgram() = default;
    PortProgram(const PortProgram&) = delete;
    PortProgram& operator=(const PortProgram&) = delete;
    ~PortProgram()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            close(m_out);
    }

    // Starts the program with runtimeFolder as its runtime folder and these arguments.
    void Start(const std::string& runtimeFolder, const std::vector<std::string>& args)
    {
        int out[2];
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtimeFolder, "HOME=" + runtimeFolder};
        for (char** e = environ; *e; ++e) {
            if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0 && std::strncmp(*e, "HOME=", 5) != 0)
                env.emplace_back(*e);
        }
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "VxCablePort").string();
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        m_out = out[0];
    }

    pid_t Pid() const { return m_pid; }

    // The next line of the program's output that begins with prefix; fails after kPatience.
    std::string WaitForLine(const std::string& prefix)
    {
        const auto deadline = Clock::now() + kPatience;
        for (;;) {
            for (; m_next < m_lines.size(); ++m_next) {
                if (m_lines[m_next].rfind(prefix, 0) == 0)
                    return m_lines[m_next++];
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || !ReadSome(static_cast<int>(left))) {
                ADD_FAILURE() << "no line beginning with \"" << prefix << "\"";
                return {};
            }
        }
    }

    // The program's exit status once it ended; -1 when it did not in time or died of a signal.
    int WaitForExit()
    {
        const auto deadline = Clock::now() + kPatience;
        while (Clock::now() < deadline) {
            int status = 0;
            pid_t done = waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_pid = -1;
                while (ReadSome(0)) {
                }
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            // Its output closes when it ends: wait on that rather than spinning.
            ReadSome(100);
        }
        return -1;
    }

    // Every line the program printed so far.
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    // Reads what arrives within timeoutMs into lines; false at the end of the output or on timeout.
    bool ReadSome(int timeoutMs)
    {
        pollfd p{m_out, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return false;
        char buffer[4096];
        ssize_t n = read(m_out, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        m_partial.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = m_partial.find('\n')) != std::string::npos; m_partial.erase(0, end + 1))
            m_lines.push_back(m_partial.substr(0, end));
        return true;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_partial;
    std::vector<std::string> m_lines;
    size_t m_next = 0;
};

class CablePortProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/vxcableportXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
    }

    void TearDown() override { fs::remove_all(m_folder); }

    // Starts the program with this driver image (null: its default) and the transfer log, and
    // waits for its link, COM3.
    void StartProgram(const char* image = nullptr)
    {
        std::vector<std::string> args{"--verbose"};
        if (image)
            args.emplace_back(image);
        ASSERT_NO_FATAL_FAILURE(StartOther(m_program, args, 3));
        m_link = m_folder + "/COM3";
    }

    // Starts program and waits for its first line, which must name the link COM<comNumber>.
    void StartOther(PortProgram& program, const std::vector<std::string>& args, int comNumber)
    {
        ASSERT_NO_FATAL_FAILURE(program.Start(m_folder, args));
        const std::string link = m_folder + "/COM" + std::to_string(comNumber);
        std::string first = program.WaitForLine("COM");
        std::error_code ec;
        ASSERT_EQ(first, "COM" + std::to_string(comNumber) + ": " + link + " -> " + fs::read_symlink(link, ec).string());
    }

    std::string WaitForLine(const std::string& prefix) { return m_program.WaitForLine(prefix); }
    int WaitForExit() { return m_program.WaitForExit(); }

    int OpenRaw()
    {
        int fd = open(m_link.c_str(), O_RDWR | O_NOCTTY);
        EXPECT_GE(fd, 0) << std::strerror(errno);
        termios t{};
        tcgetattr(fd, &t);
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
        return fd;
    }

    // Writes data and reads back as much, interleaved so neither side's buffers fill up.
    std::vector<unsigned char> RoundTrip(int fd, const std::vector<unsigned char>& data)
    {
        std::vector<unsigned char> back;
        size_t sent = 0;
        const auto deadline = Clock::now() + kPatience;
        while (back.size() < data.size() && Clock::now() < deadline) {
            pollfd p{fd, static_cast<short>(POLLIN | (sent < data.size() ? POLLOUT : 0)), 0};
            if (poll(&p, 1, 1000) <= 0)
                continue;
            if ((p.revents & POLLOUT) && sent < data.size()) {
                ssize_t n = write(fd, data.data() + sent, std::min<size_t>(1024, data.size() - sent));
                if (n > 0)
                    sent += static_cast<size_t>(n);
            }
            if (p.revents & POLLIN) {
                unsigned char buffer[4096];
                ssize_t n = read(fd, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                back.insert(back.end(), buffer, buffer + n);
            }
        }
        return back;
    }

    std::string m_folder;
    std::string m_link;
    PortProgram m_program;
};

// Set control line state (0x22) to the communication interface: DTR bit 0, RTS bit 1.
constexpr char kLinesUp[] = "control 21 22 0003 0000 0000 -";
constexpr char kLinesDown[] = "control 21 22 0000 0000 0000 -";
// Set line coding (0x20) with its seven bytes.
constexpr char kSetLineCoding[] = "control 21 20 0000 0000 0007 ";

TEST_F(CablePortProgramTest, TermiosClientLoopsBackSetsTheLineAndReopens)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    int fd = OpenRaw();
    ASSERT_GE(fd, 0);
    WaitForLine("terminal opened");
    WaitForLine(kLinesUp);

    const std::vector<unsigned char> data = Pattern(64 * 1024);
    EXPECT_TRUE(RoundTrip(fd, data) == data) << "64 KiB came back changed";

    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    t.c_cflag = (t.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB;
    t.c_cflag &= ~PARODD;
    cfsetspeed(&t, B9600);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
    // 9600 little-endian and two stop bits; a Linux pseudo-terminal keeps neither the character
    // size nor the parity (it forces eight bits without parity), so the rest is what it kept.
    termios kept{};
    ASSERT_EQ(tcgetattr(fd, &kept), 0);
    char rest[8];
    std::snprintf(rest, sizeof rest, "%02x%02x", (kept.c_cflag & PARENB) ? 2 : 0,
                  (kept.c_cflag & CSIZE) == CS7 ? 7 : 8);
    EXPECT_EQ(WaitForLine(kSetLineCoding), std::string(kSetLineCoding) + "8025000002" + rest);

    // A hang-up speed asks for no line coding and changes nothing.
    cfsetspeed(&t, B0);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);

    close(fd);
    WaitForLine("terminal closed");
    WaitForLine(kLinesDown);

    fd = OpenRaw();
    ASSERT_GE(fd, 0);
    WaitForLine(kLinesUp);
    const std::vector<unsigned char> again = Pattern(3000);
    EXPECT_TRUE(RoundTrip(fd, again) == again);
    close(fd);
    WaitForLine(kLinesDown);

    kill(m_program.Pid(), SIGTERM);
    EXPECT_EQ(WaitForExit(), 0) << "the kernel stand-in saw a broken rule or the program failed";
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_link))) << "link left behind";
}

TEST_F(CablePortProgramTest, SerialLibraryClientTalksThroughTheLink)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    // An independent client: python3-serial sets 9600 7E2 and sends 64 KiB.
    auto [output, status] = RunClient("serial_client.py", m_link);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, "65536 bytes back in order\n");
    EXPECT_EQ(WaitForLine(kSetLineCoding).substr(sizeof kSetLineCoding - 1, 10), "8025000002");
    WaitForLine(kLinesDown);
}

// What the program may hold of a writer's bytes: the phone's loop-back queue and one held
// transfer, and the program's own buffers (16 KiB each way plus one read and one transfer). The
// pseudo-terminal holds the rest: what a raw one takes in each direction before a write blocks,
// measured beside the program (PseudoTerminalHolds), with one 4 KiB write more each way.
constexpr size_t kKiB = 1024;
constexpr size_t kHeldByCable = 64 * kKiB + 4 * kKiB;
constexpr size_t kHeldByProgram = 2 * (16 * kKiB + 4 * kKiB);

// Bytes a raw pseudo-terminal nobody reads takes, written to the terminal side and then to the
// other side, before a write would block; with one 4 KiB write of slack each way.
size_t PseudoTerminalHolds()
{
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    char name[128] = {};
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
        ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
        return 0;
    }
    int slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    const std::vector<unsigned char> block(4 * kKiB, 'x');
    size_t held = 0;
    for (int fd : {slave, master}) {
        for (ssize_t n; (n = write(fd, block.data(), block.size())) > 0;)
            held += static_cast<size_t>(n);
        held += block.size();
    }
    close(slave);
    close(master);
    return held;
}
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VX_SANITIZED_PROGRAM 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VX_SANITIZED_PROGRAM 1
#endif
#endif
#if defined(VX_SANITIZED_PROGRAM)
// Sanitized, the traffic test only checks what comes back, and sends less.
constexpr size_t kTrafficMiB = 2;
// Shadow memory, the address sanitizer's quarantine of freed blocks and the thread sanitizer's
// histories grow with the traffic, not with what the program holds.
constexpr long kGrowthKiB = 64 * 1024;
#else
constexpr size_t kTrafficMiB = 16;
// What the program holds is some hundred KiB; the rest is the allocator's own slack.
constexpr long kGrowthKiB = 2 * 1024;
#endif

// A writer that never reads is held back: the phone's queue fills, its transfer waits, the
// program stops reading the terminal and the writer's write() blocks. The program's memory stays
// put, and a pulled cable loses at most what the cable, the program and the terminal held.
TEST_F(CablePortProgramTest, WriterWithoutReaderBlocksAndMemoryStaysBounded)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    auto [output, status] = RunClient("writer_client.py", m_link + " " + std::to_string(m_program.Pid()));
    ASSERT_EQ(status, 0) << output;
    size_t written = 0, back = 0;
    long rss = 0, peak = 0;
    ASSERT_EQ(std::sscanf(output.c_str(), "written %zu back %zu rss_kib %ld peak_kib %ld", &written, &back, &rss, &peak),
              4)
        << output;
    RecordProperty("written", std::to_string(written));
    RecordProperty("peak_kib", std::to_string(peak));
    const size_t held = kHeldByCable + kHeldByProgram + PseudoTerminalHolds();
    RecordProperty("held", std::to_string(held));
    EXPECT_GT(written, kHeldByCable) << "the writer was held back before the cable's queue was full";
    EXPECT_LE(written, held) << output;
    EXPECT_LE(back, written);
    EXPECT_LE(written - back, held) << output;
    EXPECT_LE(peak - rss, kGrowthKiB) << output;
    WaitForLine("device gone");
    EXPECT_EQ(WaitForExit(), 0) << "the kernel stand-in saw a broken rule or the program failed";
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_link))) << "link left behind";
}

// The program's resident size, in KiB.
long ResidentKiB(pid_t pid)
{
    FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    long kib = -1;
    char line[256];
    while (status && std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1)
            break;
    }
    if (status)
        std::fclose(status);
    return kib;
}

// The port's memory follows what is queued, not what has passed: 16 MiB looped back through a
// reader leave the program's size where 1 MiB left it.
TEST_F(CablePortProgramTest, TrafficThroughAReaderLeavesTheMemoryWhereItWas)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    int fd = OpenRaw();
    ASSERT_GE(fd, 0);
    const std::vector<unsigned char> warmUp = Pattern(1024 * kKiB);
    ASSERT_TRUE(RoundTrip(fd, warmUp) == warmUp);
    const long before = ResidentKiB(m_program.Pid());
    const std::vector<unsigned char> data = Pattern(kTrafficMiB * 1024 * kKiB);
    EXPECT_TRUE(RoundTrip(fd, data) == data) << kTrafficMiB << " MiB came back changed";
    const long after = ResidentKiB(m_program.Pid());
    RecordProperty("rss_before_kib", std::to_string(before));
    RecordProperty("rss_after_kib", std::to_string(after));
#if !defined(VX_SANITIZED_PROGRAM)
    // A sanitized program's quarantine of freed blocks and its shadow grow with the traffic
    // (hundreds of MiB here), so the bound holds for the plain build only.
    EXPECT_LE(after - before, kGrowthKiB) << before << " KiB before, " << after << " KiB after";
#endif
    close(fd);
    kill(m_program.Pid(), SIGTERM);
    EXPECT_EQ(WaitForExit(), 0);
}

TEST_F(CablePortProgramTest, SecondProgramTakesTheNextPortAndLeavesTheFirstOne)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const fs::path firstTerminal = fs::read_symlink(m_link);
    {
        PortProgram second;
        ASSERT_NO_FATAL_FAILURE(StartOther(second, {}, 4));
        EXPECT_NE(fs::read_symlink(m_folder + "/COM4"), firstTerminal);
        EXPECT_EQ(fs::read_symlink(m_link), firstTerminal);
        kill(second.Pid(), SIGTERM);
        EXPECT_EQ(second.WaitForExit(), 0);
        EXPECT_FALSE(fs::exists(fs::symlink_status(m_folder + "/COM4"))) << "link left behind";
        // Without --verbose only the link is printed, not the transfer log.
        EXPECT_EQ(second.Lines().size(), 1u) << second.Lines().back();
    }
    ASSERT_TRUE(fs::is_symlink(m_link));
    EXPECT_EQ(fs::read_symlink(m_link), firstTerminal);
    int fd = OpenRaw();
    ASSERT_GE(fd, 0);
    const std::vector<unsigned char> data = Pattern(4096);
    EXPECT_TRUE(RoundTrip(fd, data) == data) << "the first port no longer answers";
    close(fd);
}

// Programs started in the same instant count the live links in turn: each takes a port of its
// own, none finds its number taken by a link made after it counted.
TEST_F(CablePortProgramTest, ProgramsStartedAtOnceTakeOnePortEach)
{
    constexpr int kPrograms = 4;
    PortProgram programs[kPrograms];
    for (PortProgram& program : programs)
        ASSERT_NO_FATAL_FAILURE(program.Start(m_folder, {}));
    std::set<std::string> names;
    for (PortProgram& program : programs) {
        const std::string first = program.WaitForLine("COM");
        const std::string name = first.substr(0, first.find(':'));
        const std::string link = m_folder + "/" + name;
        std::error_code ec;
        EXPECT_EQ(first, name + ": " + link + " -> " + fs::read_symlink(link, ec).string());
        names.insert(name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"COM3", "COM4", "COM5", "COM6"}));
    for (PortProgram& program : programs) {
        kill(program.Pid(), SIGTERM);
        EXPECT_EQ(program.WaitForExit(), 0);
    }
}

// What an earlier link in the runtime folder leaves to the next program.
TEST_F(CablePortProgramTest, LiveLinksAreUsedPortsStaleOnesAreReplaced)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> links;  // name -> target
        int comNumber;
    };
    const Case cases[] = {
        {"a link to a terminal that is gone", {{"COM3", "/dev/pts/999999"}}, 3},
        {"a live link", {{"COM3", "/dev/null"}}, 4},
        {"live links with a gap", {{"COM3", "/dev/null"}, {"COM5", "/dev/null"}}, 4},
        {"live links in a row", {{"COM3", "/dev/null"}, {"COM4", "/dev/null"}, {"COM6", "/dev/pts/999999"}}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(m_folder))
            fs::remove_all(entry.path());
        for (const auto& [name, target] : c.links)
            fs::create_symlink(target, m_folder + "/" + name);
        PortProgram program;
        ASSERT_NO_FATAL_FAILURE(StartOther(program, {}, c.comNumber));
        kill(program.Pid(), SIGTERM);
        EXPECT_EQ(program.WaitForExit(), 0);
        for (const auto& [name, target] : c.links) {
            if (std::string(target) == "/dev/null") {
                EXPECT_EQ(fs::read_symlink(m_folder + "/" + name), target) << name << " was touched";
            }
        }
    }
}

class CablePortImageTest : public CablePortProgramTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CablePortImageTest, UnpluggedCableHangsUpTheReaderAndRemovesTheLink)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram(GetParam()));
    int fd = OpenRaw();
    ASSERT_GE(fd, 0);
    WaitForLine(kLinesUp);
    kill(m_program.Pid(), SIGUSR1);
    WaitForLine("device gone");
    // The reader sees the hang-up: end of file or an error, never a wait without end.
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 30000), 1);
    EXPECT_TRUE(p.revents & POLLHUP);
    unsigned char byte;
    EXPECT_LE(read(fd, &byte, 1), 0);
    close(fd);
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_link))) << "link left behind";
}

INSTANTIATE_TEST_SUITE_P(Images, CablePortImageTest, ::testing::Values("BRNWUCAM", "BRNWUCAP"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace cable_port_program_tests
