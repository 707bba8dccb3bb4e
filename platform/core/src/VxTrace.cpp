/*
 * Writes printf-style trace lines to one file shared by the whole process. Open and Close count
 * their nesting, so the first Open picks the file and the last matching Close shuts it. One mutex
 * guards the stream, the count and the path together.
 */
#include "core/VxTrace.h"

#include "core/FileUtil.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

struct VxTraceState {
    std::mutex lock;
    FILE* file = nullptr;  // guarded by lock
    int opens = 0;
    std::string path;
};

VxTraceState& TraceState()
{
    static VxTraceState state;
    return state;
}

} // namespace

namespace VXTrace {

std::string Folder()
{
    // An empty or relative XDG_STATE_HOME is passed over in favour of HOME.
    const char* xdg = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"))
        base = std::string(home) + "/.local/state";
    else
        base = "/tmp";
    std::string folder = base + "/Velantrix";
    vxfs::MakeDirectories(folder);
    return folder;
}

bool Open(const std::string& fileName)
{
    VxTraceState& s = TraceState();
    std::lock_guard guard(s.lock);
    // A nested Open only raises the count; its fileName is ignored.
    if (s.opens > 0) {
        ++s.opens;
        return true;
    }
    if (!vxfs::IsSafeFileName(fileName))
        return false;
    const std::string path = Folder() + "/" + fileName;
    s.file = std::fopen(path.c_str(), "a");
    if (!s.file)
        return false;
    s.path = path;
    s.opens = 1;
    return true;
}

void SetMode(int mode)
{
    VxTraceState& s = TraceState();
    std::lock_guard guard(s.lock);
    if (!s.file || mode == 0)
        return;
    // Mode "w" empties the file. freopen closes the old stream even when it fails, so the old
    // pointer must not be kept.
    if (FILE* f = std::freopen(s.path.c_str(), "w", s.file))
        s.file = f;
    else
        s.file = nullptr;
}

void Trace(const char* format, ...)
{
    VxTraceState& s = TraceState();
    std::lock_guard guard(s.lock);
    if (!s.file)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(s.file, format, args);
    va_end(args);
    std::fflush(s.file);
}

void Close()
{
    VxTraceState& s = TraceState();
    std::lock_guard guard(s.lock);
    // After two Opens the first Close leaves the count at 1 and returns; a surplus Close changes
    // nothing.
    if (s.opens == 0 || --s.opens > 0)
        return;
    if (s.file)
        std::fclose(s.file);
    s.file = nullptr;
    s.path.clear();
}

bool IsOpen()
{
    VxTraceState& s = TraceState();
    std::lock_guard guard(s.lock);
    return s.file != nullptr;
}

std::string Path()
{
    VxTraceState& s = TraceState();
    std::lock_guard guard(s.lock);
    return s.file ? s.path : std::string();
}

} // namespace VXTrace
