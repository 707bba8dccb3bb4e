// VxCablePort [BRNWUCAM|BRNWUCAP]: the cable's COM port as a pseudo-terminal, linked as COM<n> in
// the runtime folder. SIGINT or SIGTERM closes the port; SIGUSR1 pulls the simulated cable.

#include "cableport/CablePortHost.h"
#include "core/FileUtil.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/signalfd.h>

int main(int argc, char** argv)
{
    std::string image = argc > 1 ? argv[1] : "BRNWUCAM";
    if (argc > 2 || (image != "BRNWUCAM" && image != "BRNWUCAP")) {
        std::fprintf(stderr, "Usage: VxCablePort [BRNWUCAM|BRNWUCAP]\n");
        return 2;
    }
    // Blocked before the kernel stand-in starts its threads, so that only the signal file sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
    if (signalFd < 0) {
        std::perror("signalfd");
        return 1;
    }
    // The driver images are built beside the program.
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    cableport::CablePortHost host(stdout);
    std::string error;
    if (!host.Start((folder / (image + ".so")).string(), vxfs::RuntimeFolder(), error)) {
        std::fprintf(stderr, "VxCablePort: %s\n", error.c_str());
        return 1;
    }
    return host.Run(signalFd);
}
