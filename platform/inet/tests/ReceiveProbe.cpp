// One POP3 or IMAP receive in a process of its own, for measuring its memory: prints whether it
// succeeded, how many mails it kept, its peak resident size (VmHWM, KB) and its error.
// usage: vxinet_receive_probe pop3|imap PORT STALL_SECONDS
#include "inet/VxInet.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

long PeakKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const std::string protocol = argv[1];
    const std::string address = std::string("127.0.0.1:") + argv[2];
    VxiSetStallSeconds(std::atoi(argv[3]));
    bool ok = false;
    int kept = 0;
    std::string error;
    if (protocol == "imap") {
        VxiIMAP* imap = VxiIMAPCreate(address, "taro", "secret", nullptr);
        ok = VxiIMAPReceiveMessages(imap);
        kept = VxiIMAPRetrieveNumMsg(imap);
        error = VxiIMAPGetLastError(imap);
        VxiIMAPDestroy(imap);
    } else {
        VxiPop3* pop3 = VxiPop3Create(address, "taro", "secret", nullptr);
        ok = VxiPop3ReceiveMessages(pop3);
        kept = VxiPop3RetrieveNumMsg(pop3);
        error = VxiPop3GetLastError(pop3);
        VxiPop3Destroy(pop3);
    }
    std::printf("%d %d %ld %s\n", int(ok), kept, PeakKb(), error.c_str());
    return 0;
}
