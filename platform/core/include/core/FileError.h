#pragma once
// Why a file could not be read or written, for messages that name the file and the reason.

#include <cstdint>
#include <string>

namespace vxfs {

// The system's text for an errno value (strerror); "unknown error" for 0.
std::string SystemReason(int osError);
// Why path cannot be opened for reading as a file: the system's text for the failing open (a
// folder gives "Is a directory"); empty when it opens.
std::string ReadFailureReason(const std::string& path);
// Why a file of size bytes is not read: "the file is 4 GB (4294967296 bytes), larger than the
// 1 MB <what> can be". what names the kind ("a melody text", "a mail file").
std::string TooLargeReason(uint64_t size, uint64_t limit, const std::string& what);
// The size of path when it is a regular file larger than limit bytes, else 0 (also when it cannot
// be looked at: the read that follows says why).
uint64_t SizeOver(const std::string& path, uint64_t limit);
// text followed by a blank line and "path: reason", all UTF-8, so the path shows as the file
// system spells it (a code-page box would show "Café.vxs" as "Caf?.vxs"). The path is left out
// when text already holds it.
std::string FileErrorTextUtf8(const std::string& utf8Text, const std::string& path, const std::string& reason);

} // namespace vxfs
