#include "cableport/CablePortHost.h"

#include "cableport/TermiosCoding.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cableport {

namespace {

// Bytes taken from the terminal and not yet sent: above this the terminal is not read, so the
// writer waits in the terminal's own buffer.
constexpr size_t kToDeviceLimit = 16 * 1024;
// Received bytes waiting for the terminal: at this many the receive callback pauses the loop
// (it takes the bytes it is given, at most one transfer buffer more); below the low mark the loop
// restarts.
constexpr size_t kToTerminalPause = 16 * 1024;
constexpr size_t kToTerminalResume = 4 * 1024;

// The own node of the cable under the root and the driver key that finds it.
constexpr char kOwnDeviceId[] = "USB\\VID_1234&PID_5678\\0000";
constexpr char kDriverKey[] = "Ports\\0000";

template <typename Fn>
auto AtDispatch(Fn fn)
{
    KIRQL old;
    KeRaiseIrql(DISPATCH_LEVEL, &old);
    auto result = fn();
    KeLowerIrql(old);
    return result;
}

// The number of a "COM<n>" value, 0 when it is none or out of 1..255.
int PortNumberOf(const char* text, size_t length)
{
    if (length < 4 || std::memcmp(text, "COM", 3) != 0)
        return 0;
    int number = 0;
    auto [end, ec] = std::from_chars(text + 3, text + length, number);
    if (ec != std::errc() || end != text + length || number < 1 || number > 255)
        return 0;
    return number;
}

// The terminal a link points at while it exists; empty for a link that is gone or not one.
std::string LiveLinkTarget(const std::string& link)
{
    struct stat st{};
    if (lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return {};
    std::error_code ec;
    std::string target = std::filesystem::read_symlink(link, ec).string();
    if (ec || stat(link.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return {};
    return target;
}

// The claim of a port number: an exclusive lock on a file in the link folder, held from counting
// the live links until our own link is made, so that programs started at once take turns and
// each sees the links of those before it. The file stays; removing it would let a later program
// lock a new file while an earlier one still holds the old.
class PortClaim {
public:
    explicit PortClaim(const std::string& linkFolder)
    {
        const std::string path = linkFolder + "/.VxCablePort.lock";
        m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0 || flock(m_fd, LOCK_EX) != 0)
            m_error = "cannot lock " + path + ": " + std::strerror(errno);
    }
    ~PortClaim()
    {
        if (m_fd >= 0)
            close(m_fd);  // releases the lock
    }
    PortClaim(const PortClaim&) = delete;
    PortClaim& operator=(const PortClaim&) = delete;

    // Empty when the lock is held.
    const std::string& Error() const { return m_error; }

private:
    int m_fd = -1;
    std::string m_error;
};

}  // namespace

CablePortHost::CablePortHost(FILE* log, bool verbose) : m_log(log), m_verbose(verbose) {}

CablePortHost::~CablePortHost()
{
    HangUp();
    if (m_watch >= 0)
        close(m_watch);
    m_cable.reset();
    m_pnp.reset();
    m_bus.reset();
    m_kernel.reset();
    if (m_image)
        dlclose(m_image);
}

void CablePortHost::LogLine(const char* format, va_list args)
{
    std::vfprintf(m_log, format, args);
    std::fputc('\n', m_log);
    std::fflush(m_log);
}

void CablePortHost::Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogLine(format, args);
    va_end(args);
}

void CablePortHost::Trace(const char* format, ...)
{
    if (!m_verbose)
        return;
    va_list args;
    va_start(args, format);
    LogLine(format, args);
    va_end(args);
}

bool CablePortHost::Start(const std::string& imagePath, const std::string& linkFolder, std::string& error)
{
    m_image = dlopen(imagePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_image) {
        error = std::string("cannot load the driver image: ") + dlerror();
        return false;
    }
    auto entry = reinterpret_cast<PDRIVER_INITIALIZE>(dlsym(m_image, "DriverEntry"));
    m_export = reinterpret_cast<decltype(&WdmExportIoctlFunc)>(dlsym(m_image, "WdmExportIoctlFunc"));
    if (!entry || !m_export) {
        error = "the driver image lacks DriverEntry or WdmExportIoctlFunc";
        return false;
    }
    m_kernel = std::make_unique<wdm::Kernel>();
    m_kernel->SetRealTime(true);
    m_kernel->KeepHistories(false);
    m_pnp = std::make_unique<wdm::PnpManager>(entry, u"cable");
    if (!NT_SUCCESS(m_pnp->LoadStatus())) {
        error = "the driver's entry failed";
        return false;
    }

    // A communications-class cable whose phone sends back everything written to it.
    auto cable = wdm::cables::CdcAcm();
    m_bus = std::make_unique<wdm::SimUsbDevice>(cable.device, std::vector<std::vector<UCHAR>>{cable.config});
    m_bus->SetDeferredCompletion(true);
    m_cable = std::make_unique<wdm::cables::CableBehaviour>(*m_bus, 0x81);
    m_cable->LoopBack(0x83);

    PortClaim claim(linkFolder);
    if (!claim.Error().empty()) {
        error = claim.Error();
        return false;
    }
    MarkLinkedPortsUsed(linkFolder);
    // The configuration manager's view: the cable's own node, found by its driver key.
    DEVNODE own = wdm::DevnodeTree::Add(wdm::DevnodeTree::Root(), kOwnDeviceId);
    wdm::DevnodeTree::SetText(own, "Driver", kDriverKey);
    wdm::DevnodeTree::SetText(own, "DeviceDesc", "USB Serial");
    wdm::DevnodeTree::SetClassText(kDriverKey, "NTMPDriver", "VxCablePort");
    m_kernel->CreateDeviceKey(m_bus->Pdo());
    m_kernel->SetDriverKeyName(m_bus->Pdo(), u"Ports\\0000");

    if (NTSTATUS s = m_pnp->AddDevice(m_bus->Pdo()); !NT_SUCCESS(s)) {
        error = "the driver did not add the device";
        return false;
    }
    m_deviceAdded = true;
    if (NTSTATUS s = m_pnp->SendPnp(m_bus->Pdo(), IRP_MN_START_DEVICE); !NT_SUCCESS(s)) {
        char text[64];
        std::snprintf(text, sizeof text, "the device did not start (0x%08X)", static_cast<unsigned>(s));
        error = text;
        return false;
    }
    Pump();

    // The child the driver made carries the port's number.
    if (CM_Get_Child(&m_child, own, 0) != CR_SUCCESS) {
        error = "the driver made no child device node";
        return false;
    }
    char portName[16] = {};
    ULONG length = sizeof portName;
    if (CM_Read_Registry_Value(m_child, nullptr, "PortName", REG_SZ, portName, &length, 0) != CR_SUCCESS ||
        (m_comNumber = PortNumberOf(portName, strnlen(portName, sizeof portName))) == 0) {
        error = "the child device node has no port name";
        return false;
    }

    PortClientCallbacks callbacks{this, OnTransmit, OnReceive, OnStatus, OnGone};
    ULONG tableSize = sizeof m_table;
    if (NTSTATUS s = m_export(m_child, PORT_IOCTL_OPEN, &callbacks, sizeof callbacks, &m_table, &tableSize);
        !NT_SUCCESS(s)) {
        char text[64];
        std::snprintf(text, sizeof text, "the port did not open (0x%08X)", static_cast<unsigned>(s));
        error = text;
        return false;
    }
    m_portOpen = true;
    Pump();
    AtDispatch([&] { return m_table.GetLineCoding(m_table.Handle, &m_lineCoding); });
    Pump();
    return OpenTerminal(linkFolder, error);
}

void CablePortHost::MarkLinkedPortsUsed(const std::string& linkFolder)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(linkFolder, ec)) {
        const std::string name = entry.path().filename().string();
        const int number = PortNumberOf(name.data(), name.size());
        if (number == 0 || LiveLinkTarget(entry.path().string()).empty())
            continue;
        DEVNODE node = wdm::DevnodeTree::Add(wdm::DevnodeTree::Root(), "VXCABLEPORT\\LINK\\" + name);
        wdm::DevnodeTree::SetText(node, "PortName", name);
    }
}

bool CablePortHost::OpenTerminal(const std::string& linkFolder, std::string& error)
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    char name[128] = {};
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0 ||
        ptsname_r(m_master, name, sizeof name) != 0) {
        error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    m_slavePath = name;
    // Packet mode with external processing: every change of the terminal's settings is reported
    // on the master side.
    int on = 1;
    termios settings{};
    if (ioctl(m_master, TIOCPKT, &on) != 0 || tcgetattr(m_master, &settings) != 0) {
        error = std::string("cannot set up the pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    // A raw line at the driver's starting speed, as a serial port comes up.
    cfmakeraw(&settings);
    settings.c_lflag |= EXTPROC;
    settings.c_cflag |= HUPCL | CREAD | CLOCAL;
    cfsetspeed(&settings, B115200);
    tcsetattr(m_master, TCSANOW, &settings);
    // Until the terminal has been opened once its master reports no hang-up; one open and close
    // here makes "no program holds it" visible from the start.
    int probe = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (probe >= 0)
        close(probe);
    UCHAR drain[256];
    while (read(m_master, drain, sizeof drain) > 0) {
    }
    m_watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watch < 0 || inotify_add_watch(m_watch, name, IN_OPEN | IN_CLOSE) < 0) {
        error = std::string("cannot watch the pseudo-terminal: ") + std::strerror(errno);
        return false;
    }

    std::string link = linkFolder + "/COM" + std::to_string(m_comNumber);
    struct stat st{};
    if (lstat(link.c_str(), &st) == 0) {
        // Another port that came up since the used ports were counted keeps its link.
        if (std::string live = LiveLinkTarget(link); !live.empty()) {
            error = "COM" + std::to_string(m_comNumber) + " is in use: " + link + " -> " + live;
            return false;
        }
        // A link an earlier run left behind is replaced; anything else is not ours.
        if (!S_ISLNK(st.st_mode) || unlink(link.c_str()) != 0) {
            error = link + " exists and is not a link";
            return false;
        }
    }
    if (symlink(name, link.c_str()) != 0) {
        error = "cannot create " + link + ": " + std::strerror(errno);
        return false;
    }
    m_linkPath = link;
    Log("COM%d: %s -> %s", m_comNumber, m_linkPath.c_str(), m_slavePath.c_str());
    return true;
}

// --- the driver's callbacks ----------------------------------------------------------------------

ULONG CablePortHost::OnTransmit(PVOID context, PUCHAR buffer, ULONG maximum)
{
    auto* self = static_cast<CablePortHost*>(context);
    size_t n = std::min<size_t>(maximum, self->m_toDevice.size());
    std::copy_n(self->m_toDevice.begin(), n, buffer);
    self->m_toDevice.erase(self->m_toDevice.begin(), self->m_toDevice.begin() + static_cast<std::ptrdiff_t>(n));
    return static_cast<ULONG>(n);
}

LONG CablePortHost::OnReceive(PVOID context, PUCHAR data, ULONG length)
{
    auto* self = static_cast<CablePortHost*>(context);
    // As on a serial port, what arrives while no program holds the terminal is lost.
    if (!data || !self->m_terminalOpen)
        return 0;
    self->m_toTerminal.insert(self->m_toTerminal.end(), data, data + length);
    if (self->m_toTerminal.size() >= kToTerminalPause) {
        self->m_receivePaused = true;
        return -1;
    }
    return 0;
}

void CablePortHost::OnStatus(PVOID context, UCHAR modem, UCHAR line)
{
    // A pseudo-terminal has no modem lines: the status is only logged.
    static_cast<CablePortHost*>(context)->Trace("status modem 0x%02X line 0x%02X", modem, line);
}

void CablePortHost::OnGone(PVOID context)
{
    auto* self = static_cast<CablePortHost*>(context);
    self->m_gone = true;
    self->Log("device gone");
}

// --- the loop ------------------------------------------------------------------------------------

void CablePortHost::Pump()
{
    m_kernel->RunUntilIdle();
    // Printed and forgotten: the log holds only what came since the last step.
    const auto& packets = m_bus->ControlLog();
    for (size_t i = 0; m_verbose && i < packets.size(); ++i) {
        const auto& p = packets[i];
        std::string data;
        for (UCHAR b : p.data) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", b);
            data += hex;
        }
        Trace("control %02x %02x %04x %04x %04x %s", p.requestType, p.request, p.value, p.index, p.length,
            data.empty() ? "-" : data.c_str());
    }
    m_bus->ClearControlLog();
}

void CablePortHost::CheckTerminalOpen()
{
    if (m_master < 0)
        return;
    pollfd p{m_master, POLLIN, 0};
    poll(&p, 1, 0);
    const bool open = !(p.revents & POLLHUP);
    if (open == m_terminalOpen)
        return;
    m_terminalOpen = open;
    if (open) {
        Trace("terminal opened");
        SetControlLines(0x03);
        SendLineCoding();
        return;
    }
    Trace("terminal closed");
    termios settings{};
    if (tcgetattr(m_master, &settings) != 0 || (settings.c_cflag & HUPCL))
        SetControlLines(0x00);
    m_toTerminal.clear();
    // A port closed with its device has no handle left to call.
    if (m_receivePaused && m_portOpen) {
        m_receivePaused = false;
        AtDispatch([&] { return m_table.RestartReceive(m_table.Handle); });
    }
}

void CablePortHost::SetControlLines(UCHAR lines)
{
    if (m_portOpen)
        AtDispatch([&] { return m_table.SetControlLines(m_table.Handle, lines); });
}

void CablePortHost::SendLineCoding()
{
    termios settings{};
    if (m_master < 0 || tcgetattr(m_master, &settings) != 0)
        return;
    // A program that wrote its settings whole may have cleared external processing: set it
    // again, or later changes would not be reported.
    if (!(settings.c_lflag & EXTPROC)) {
        settings.c_lflag |= EXTPROC;
        tcsetattr(m_master, TCSANOW, &settings);
    }
    CDC_LINE_CODING coding = LineCodingOf(settings);
    // Speed 0 asks for a hang-up, not a line coding.
    if (coding.DteRate == 0 || SameLineCoding(coding, m_lineCoding) || !m_portOpen)
        return;
    m_lineCoding = coding;
    Trace("line coding %u %u%c%s", static_cast<unsigned>(coding.DteRate), coding.DataBits, "NOEMS"[coding.ParityType],
        coding.CharFormat == 2 ? "2" : "1");
    AtDispatch([&] { return m_table.SetLineCoding(m_table.Handle, &coding); });
}

void CablePortHost::ReadTerminal()
{
    UCHAR buffer[4096 + 1];
    while (m_toDevice.size() < kToDeviceLimit) {
        ssize_t n = read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            return;  // nothing more now, or the last program closed it
        if (buffer[0] == TIOCPKT_DATA) {
            m_toDevice.insert(m_toDevice.end(), buffer + 1, buffer + n);
            if (m_portOpen)
                AtDispatch([&] { return m_table.KickTransmitter(m_table.Handle, FALSE); });
        } else if (buffer[0] & TIOCPKT_IOCTL) {
            SendLineCoding();
        }
        Pump();
    }
}

bool CablePortHost::WriteTerminal()
{
    while (!m_toTerminal.empty()) {
        UCHAR buffer[4096];
        size_t n = std::min(sizeof buffer, m_toTerminal.size());
        std::copy_n(m_toTerminal.begin(), n, buffer);
        ssize_t written = write(m_master, buffer, n);
        if (written <= 0)
            break;
        m_toTerminal.erase(m_toTerminal.begin(), m_toTerminal.begin() + written);
    }
    if (m_receivePaused && m_portOpen && m_toTerminal.size() < kToTerminalResume) {
        m_receivePaused = false;
        AtDispatch([&] { return m_table.RestartReceive(m_table.Handle); });
        return true;
    }
    return false;
}

void CablePortHost::Unplug()
{
    Trace("cable unplugged");
    m_bus->Unplug();
    // What the Plug and Play manager does when a device disappears.
    m_pnp->SendPnp(m_bus->Pdo(), IRP_MN_SURPRISE_REMOVAL);
    m_pnp->SendPnp(m_bus->Pdo(), IRP_MN_REMOVE_DEVICE);
    m_deviceAdded = false;
    m_portOpen = false;
    Pump();
}

void CablePortHost::Shutdown()
{
    if (m_portOpen) {
        ULONG size = sizeof m_table;
        m_export(m_child, PORT_IOCTL_CLOSE, nullptr, 0, nullptr, &size);
        m_portOpen = false;
        Pump();
    }
    if (m_deviceAdded) {
        m_pnp->SendPnp(m_bus->Pdo(), IRP_MN_QUERY_REMOVE_DEVICE);
        m_pnp->SendPnp(m_bus->Pdo(), IRP_MN_REMOVE_DEVICE);
        m_deviceAdded = false;
        Pump();
    }
}

void CablePortHost::HangUp()
{
    // Closing the master side hangs up every program that holds the terminal.
    if (m_master >= 0) {
        close(m_master);
        m_master = -1;
    }
    if (!m_linkPath.empty()) {
        // Only while it is still ours.
        std::error_code ec;
        if (std::filesystem::read_symlink(m_linkPath, ec).string() == m_slavePath && !ec)
            unlink(m_linkPath.c_str());
        m_linkPath.clear();
    }
}

int CablePortHost::Run(int signalFd)
{
    CheckTerminalOpen();
    bool stop = false;
    while (!stop) {
        // A restarted receive loop must run before the wait.
        do {
            Pump();
        } while (WriteTerminal());
        if (m_gone)
            break;  // the port closed with the device: nothing is left to serve
        pollfd fds[3] = {{signalFd, POLLIN, 0}, {m_watch, POLLIN, 0}, {-1, 0, 0}};
        if (m_terminalOpen) {
            fds[2].fd = m_master;
            fds[2].events = static_cast<short>((m_toDevice.size() < kToDeviceLimit ? POLLIN : 0) |
                                               (m_toTerminal.empty() ? 0 : POLLOUT));
        }
        if (poll(fds, 3, -1) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info{};
            if (read(signalFd, &info, sizeof info) == sizeof info) {
                // Either way the port is done: a pulled cable leaves nothing to serve.
                if (info.ssi_signo == SIGUSR1)
                    Unplug();
                stop = true;
            }
        }
        if (fds[1].revents & POLLIN) {
            char events[4096];
            while (read(m_watch, events, sizeof events) > 0) {
            }
        }
        if (fds[2].revents & (POLLIN | POLLPRI))
            ReadTerminal();
        if (fds[2].revents & POLLOUT)
            WriteTerminal();
        CheckTerminalOpen();
    }
    Shutdown();
    HangUp();
    Trace("closed");
    int code = 0;
    for (const std::string& v : m_kernel->Violations()) {
        std::fprintf(stderr, "kernel rule broken: %s\n", v.c_str());
        code = 1;
    }
    for (const std::string& v : m_kernel->Leaks()) {
        std::fprintf(stderr, "left behind: %s\n", v.c_str());
        code = 1;
    }
    return code;
}

}  // namespace cableport
