#pragma once
// The phone-book program's automation server as a child process, and the framed protocol we
// speak with it over its standard input and output.
//
// Frame: the 4 bytes "VXPB", a 32-bit little-endian payload length (at most kPbMaxPayload),
// then the payload: a 32-bit code (request: dispatch id, 0 the greeting; answer: 0 ok, else a
// failure), a 32-bit value count (at most kPbMaxValues) and the values, each a tag byte and its
// data: 'L' a 32-bit signed long, 'T' a 32-bit length and that many bytes of UTF-8 text.
// Integers little-endian. The greeting's answer carries the text "Velantrix.Document".

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

class QProcess;

namespace mailtools {

constexpr size_t kPbMaxPayload = 64 * 1024;
constexpr uint32_t kPbMaxValues = 16;
constexpr const char* kPbProgId = "Velantrix.Document";

struct PbValue {
    bool isText = false;
    int32_t number = 0;
    std::string text;  // UTF-8
    static PbValue Long(int32_t n) { return {false, n, {}}; }
    static PbValue Text(std::string s) { return {true, 0, std::move(s)}; }
    bool operator==(const PbValue&) const = default;
};

struct PbFrame {
    uint32_t code = 0;
    std::vector<PbValue> values;
    bool operator==(const PbFrame&) const = default;
};

enum class PbParse { Complete, NeedMore, Bad };

// The frame's bytes; throws std::length_error when it would exceed the limits.
std::string EncodePbFrame(const PbFrame& frame);
// Reads one frame from the start of bytes. Complete: frame filled and *consumed set to its
// size; NeedMore: bytes end inside a well-formed frame; Bad: wrong magic, a length or count
// over the limits, an unknown tag or a value running past the payload.
PbParse ParsePbFrame(std::string_view bytes, PbFrame& frame, size_t* consumed);

// A server that failed while it was being called: it died, broke the protocol, answered a
// failure or did not answer within the timeout.
class CPhoneBookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The dispatch driver of the phone-book program. Texts in and out are CP932; file paths are
// passed as they are (file names are UTF-8).
class CPhoneBookDocDriver {
public:
    CPhoneBookDocDriver();
    ~CPhoneBookDocDriver();
    CPhoneBookDocDriver(const CPhoneBookDocDriver&) = delete;
    CPhoneBookDocDriver& operator=(const CPhoneBookDocDriver&) = delete;

    // Starts the server of a LocalServer32 command line (CP932): the program must be an
    // absolute path to an executable file; its arguments come from SplitServerCommand. True once the server answered the greeting.
    bool CreateDispatch(const std::string& commandLine);
    // Ends the server (closes its input, then kills it when it does not exit).
    void ReleaseDispatch();
    bool IsAttached() const;

    // The four methods; each throws CPhoneBookError when the call fails.
    long Open(const std::string& path);
    long GetRecordCount();
    long GetFieldCount(const std::string& fieldName);
    // CP932; a character the code page cannot hold comes as its plain form ("?" where none
    // exists), counted until TakeFoldedChars.
    std::string GetFieldText(long record, long valueIndex, const std::string& fieldName);
    // The characters replaced since the last call.
    int TakeFoldedChars() { return std::exchange(m_nFolded, 0); }

    // Milliseconds to wait for the start and for each answer.
    void SetTimeout(int ms) { m_nTimeoutMs = ms; }

private:
    PbValue Invoke(uint32_t dispId, const std::vector<PbValue>& args);

    QProcess* m_pProcess = nullptr;
    std::string m_pending;
    int m_nTimeoutMs = 10000;
    int m_nFolded = 0;
};

// The program and its arguments of a LocalServer32 command line (CP932 in, UTF-8 out), split
// as a shell would split words (double quotes group, nothing is expanded or run); false when
// ExtractServerPath finds no program path in it.
bool SplitServerCommand(const std::string& commandLine, std::string* program, std::vector<std::string>* args);

} // namespace mailtools
