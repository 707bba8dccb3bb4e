#pragma once
// What a user sees under a real window manager: a test program runs one of its cases again on
// a new X server (xvfb-run) with openbox managing the windows and Qt on its xcb platform; that
// case reads the stacking order the window manager publishes. openbox, xprop (x11-utils),
// xvfb-run and xauth come from scripts/setup; a missing one fails the case, it never skips.

#include "vxtest/Command.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vxtest {

inline constexpr const char* kUnderWindowManager = "VX_UNDER_WINDOW_MANAGER";

// True in the run that RunUnderWindowManager starts.
inline bool UnderWindowManager() { return std::getenv(kUnderWindowManager) != nullptr; }

struct WindowManagerRun {
    int exitCode = -1;
    std::string output;
    // The child ran its case and it passed.
    bool Passed() const { return exitCode == 0 && output.find("[  PASSED  ] 1 test") != std::string::npos; }
};

// Runs this test program's case filter (one case) under xvfb-run with openbox as the window
// manager; the case starts once openbox has taken the screen.
inline WindowManagerRun RunUnderWindowManager(const std::string& filter)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string script =
        "openbox --sm-disable >/dev/null 2>&1 & wm=$!; n=0; "
        "until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q \"window id\"; do "
        "n=$((n+1)); if [ $n -gt 600 ]; then echo \"openbox did not take the screen (scripts/setup installs "
        "openbox and x11-utils)\"; kill $wm 2>/dev/null; exit 3; fi; sleep 0.05; done; "
        "\"$@\"; rc=$?; kill $wm; wait $wm 2>/dev/null; exit $rc";
    // The child runs exactly this case, whichever shard this run is, and writes no report. Each
    // run looks for a free display from its own number: several test programs start xvfb-run at
    // once, and two searches from the same number can pick the same display.
    const std::string firstDisplay = std::to_string(100 + getpid() % 20000);
    const std::string command = std::string("env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX -u GTEST_OUTPUT ") +
                                kUnderWindowManager + "=1 QT_QPA_PLATFORM=xcb xvfb-run -a -n " + firstDisplay +
                                " -s '-screen 0 1024x768x24' "
                                "sh -c '" + script + "' sh '" + self + "' '--gtest_filter=" + filter + "' 2>&1";
    WindowManagerRun run;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return run;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        run.output.append(buf, n);
    const int status = pclose(p);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// In the first run, runs the current case again under the window manager, expects it to pass and
// returns true: the case ends there. In that second run, false: the case goes on.
inline bool RanUnderWindowManager()
{
    if (UnderWindowManager())
        return false;
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const WindowManagerRun run = RunUnderWindowManager(std::string(info->test_suite_name()) + "." + info->name());
    EXPECT_TRUE(run.Passed()) << run.output;
    return true;
}

// The managed top-level windows from the bottom of the stack to the top
// (_NET_CLIENT_LIST_STACKING of the root window).
inline std::vector<unsigned long> StackingOrder()
{
    const std::string out = CaptureOutput("xprop -root -notype _NET_CLIENT_LIST_STACKING 2>/dev/null");
    std::vector<unsigned long> ids;
    const size_t hash = out.find('#');
    if (hash == std::string::npos)
        return ids;
    const char* at = out.c_str() + hash + 1;
    for (;;) {
        char* end = nullptr;
        const unsigned long id = std::strtoul(at, &end, 16);
        if (end == at)
            break;
        ids.push_back(id);
        at = end;
        while (*at == ',' || *at == ' ')
            ++at;
    }
    return ids;
}

// Every window of ids is in order (a stacking order as StackingOrder gives it).
inline bool ListsAll(const std::vector<unsigned long>& order, const std::vector<unsigned long>& ids)
{
    for (unsigned long id : ids) {
        bool found = false;
        for (unsigned long at : order)
            found = found || at == id;
        if (!found)
            return false;
    }
    return true;
}

// The stacking order once the window manager manages every window of ids, read again settleMs
// later (it raises and focuses the newest window meanwhile); empty when they are not all managed
// within timeoutMs. wait(ms) runs the caller's event loop for ms milliseconds.
inline std::vector<unsigned long> StackingOnceManaged(const std::vector<unsigned long>& ids,
                                                      const std::function<void(int)>& wait, int timeoutMs = 10000,
                                                      int settleMs = 300)
{
    for (int waited = 0; !ListsAll(StackingOrder(), ids); waited += 50) {
        if (waited >= timeoutMs)
            return {};
        wait(50);
    }
    wait(settleMs);
    return StackingOrder();
}

} // namespace vxtest
