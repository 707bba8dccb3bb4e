#pragma once
// Dial-up entries as pppd peer files: the entry's name is the file's name in the peers folder;
// the file names the device, the number (dialled through chat), the user, and PPP with IP.
// The password's copy lives in the secrets file beside the peers folder ("pap-secrets", 0600).

#include <cstddef>
#include <string>
#include <vector>

struct CRasEntry {
    std::string device;  // "/dev/ttyACM0"
    std::string number;  // digits the modem dials
    std::string user;    // dial user name
    bool operator==(const CRasEntry&) const = default;
};

struct CRasSecret {
    std::string user;
    std::string password;
    bool operator==(const CRasSecret&) const = default;
};

namespace vxras {

// Peer and secrets files larger than this are not read.
inline constexpr size_t kMaxFileBytes = 64 * 1024;

// A name pppd's "call" takes and that stays in the peers folder: 1 to 64 of A-Z a-z 0-9 . _ -,
// not starting with '.' or '-'.
bool IsValidEntryName(const std::string& name);
// pppd's option words of one text: blanks separate, '#' starts a comment to the line's end,
// double or single quotes group, a backslash takes the next character.
std::vector<std::string> SplitOptionWords(const std::string& text);
// Reads device ("/dev/..."), user ("user NAME") and number (the digits after "ATD", "ATDT"
// or "ATDP" in the "connect" script). False when the text names no device.
bool ParsePeerFile(const std::string& text, CRasEntry& entry);
// The peer file of an entry; false when a field holds characters a peer file cannot carry
// (quotes, backslashes, control characters) or the number is not digits.
bool FormatPeerFile(const CRasEntry& entry, std::string& text);
// The "user server secret [addresses]" lines of a secrets file, in order.
std::vector<CRasSecret> ParseSecrets(const std::string& text);
// One line for a secrets file; false when a field cannot be carried.
bool FormatSecret(const CRasSecret& secret, std::string& line);

} // namespace vxras
