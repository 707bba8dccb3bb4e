#pragma once
// A small process-wide trace log. Open names a file in $XDG_STATE_HOME/Velantrix/ (or
// ~/.local/state/Velantrix/); lines written while it is open are appended (mode 0) or the
// file is emptied first (any other mode, applied by SetMode). Opens nest: the file closes
// with the last Close. Writing while closed does nothing. Safe from any thread.

#include <string>

namespace VXTrace {

// Folder of the trace files (created 0700 when missing).
std::string Folder();
bool Open(const std::string& fileName);
// 0: append to what is there; otherwise the file starts empty.
void SetMode(int mode);
// printf-style text, written as given (callers put their own line ends).
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Close();
bool IsOpen();
// Full path of the open file, or "" when closed.
std::string Path();

} // namespace VXTrace
