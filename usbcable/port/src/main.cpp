// VxCablePort [--verbose] [BRNWUCAM|BRNWUCAP]: the cable's COM port as a pseudo-terminal, linked as
// COM<n> (the first number no live link in the runtime folder holds) in the runtime folder.
// SIGINT or SIGTERM closes the port; SIGUSR1 pulls the simulated cable. --verbose prints the
// transfer log as well as the link.

#include "cableport/CablePortHost.h"
#include "core/FileUtil.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/signalfd.h>

int main(int argc, char** argv)
{
    bool verbose = false;
    std::string image = "BRNWUCAM";
    bool imageGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--verbose" && !verbose) {
            verbose = true;
        } else if ((arg == "BRNWUCAM" || arg == "BRNWUCAP") && !imageGiven) {
            image = arg;
            imageGiven = true;
        } else {
            std::fprintf(stderr, "Usage: VxCablePort [--verbose] [BRNWUCAM|BRNWUCAP]\n");
            return 2;
        }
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
    cableport::CablePortHost host(stdout, verbose);
    std::string error;
    if (!host.Start((folder / (image + ".so")).string(), vxfs::RuntimeFolder(), error)) {
        std::fprintf(stderr, "VxCablePort: %s\n", error.c_str());
        return 1;
    }
    return host.Run(signalFd);
}
