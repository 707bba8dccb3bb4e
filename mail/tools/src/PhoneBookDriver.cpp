/*
 * Talks to a phone book server that runs as a child process, exchanging framed messages over its
 * standard input and output. CreateDispatch starts the program and makes call 0 to confirm who
 * answers; the public calls then each send one request through Invoke and wait for one answer.
 * Encoding and parsing mirror each other, and bytes that do not yet form a whole frame wait in
 * m_pending. Errors in a call are thrown as CPhoneBookError, whereas a failed start returns false
 * and leaves the driver detached.
 */
#include "mailtools/PhoneBookDriver.h"

#include "mailtools/PhoneBookServer.h"

#include "core/CodePage.h"
#include "ui/Cp932Text.h"

#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStringList>

#include <cstring>

namespace mailtools {
namespace {

constexpr char kPbMagic[4] = {'V', 'X', 'P', 'B'};

// The lowest byte goes first, whatever the machine's own order: 258 is written as 02 01 00 00.
void PbPutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

// A cursor over the payload that checks the bytes left before every read.
class PbCursor {
public:
    explicit PbCursor(std::string_view bytes) : m_bytes(bytes) {}
    bool U32(uint32_t& v)
    {
        // m_pos cannot pass the end, so the subtraction does not wrap.
        if (m_bytes.size() - m_pos < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(static_cast<unsigned char>(m_bytes[m_pos + size_t(i)])) << (8 * i);
        m_pos += 4;
        return true;
    }
    bool Byte(char& c)
    {
        if (m_pos >= m_bytes.size())
            return false;
        c = m_bytes[m_pos++];
        return true;
    }
    bool Bytes(size_t n, std::string& out)
    {
        // n is compared with what is left instead of being added to m_pos, so even a huge length
        // from the data cannot overflow.
        if (m_bytes.size() - m_pos < n)
            return false;
        out.assign(m_bytes.substr(m_pos, n));
        m_pos += n;
        return true;
    }
    bool AtEnd() const { return m_pos == m_bytes.size(); }

private:
    std::string_view m_bytes;
    size_t m_pos = 0;
};

} // namespace

// A frame is the magic, the payload length and the payload, which holds the code, the value count
// and the values. Each value is a tag byte and four bytes, and a text adds its bytes after that. A
// call without arguments has a payload of 8 bytes and is 16 bytes long. Anything over the limits
// throws std::length_error.
std::string EncodePbFrame(const PbFrame& frame)
{
    if (frame.values.size() > kPbMaxValues)
        throw std::length_error("too many values");
    std::string payload;
    PbPutU32(payload, frame.code);
    PbPutU32(payload, uint32_t(frame.values.size()));
    for (const PbValue& v : frame.values) {
        if (v.isText) {
            // Tested before the size is narrowed to 32 bits and before the text is copied.
            if (v.text.size() > kPbMaxPayload)
                throw std::length_error("text too long");
            payload.push_back('T');
            PbPutU32(payload, uint32_t(v.text.size()));
            payload += v.text;
        } else {
            payload.push_back('L');
            // A negative number travels as its 32-bit pattern, -1 as four FF bytes, and the
            // parser's cast to int32_t restores it.
            PbPutU32(payload, uint32_t(v.number));
        }
    }
    if (payload.size() > kPbMaxPayload)
        throw std::length_error("frame too long");
    std::string out(kPbMagic, sizeof kPbMagic);
    PbPutU32(out, uint32_t(payload.size()));
    return out + payload;
}

// Looks at the start of a buffer that may hold part of a frame, one frame or more. frame and
// consumed are written only for Complete, so other results leave the caller's values alone.
PbParse ParsePbFrame(std::string_view bytes, PbFrame& frame, size_t* consumed)
{
    // Only the magic bytes that have arrived are compared. "VX" alone asks for more, while a wrong
    // first byte is refused without waiting for eight.
    const size_t magicSeen = std::min(bytes.size(), sizeof kPbMagic);
    if (magicSeen > 0 && std::memcmp(bytes.data(), kPbMagic, magicSeen) != 0)
        return PbParse::Bad;
    if (bytes.size() < 8)
        return PbParse::NeedMore;
    uint32_t length = 0;
    PbCursor head(bytes.substr(4, 4));
    head.U32(length);
    // Refused here, before NeedMore could make the caller wait for and store an oversized payload.
    if (length > kPbMaxPayload)
        return PbParse::Bad;
    if (bytes.size() - 8 < length)
        return PbParse::NeedMore;

    // The cursor sees this payload only, so a wrong text length cannot reach into the frame that
    // follows.
    PbCursor in(bytes.substr(8, length));
    PbFrame out;
    uint32_t count = 0;
    if (!in.U32(out.code) || !in.U32(count) || count > kPbMaxValues)
        return PbParse::Bad;
    for (uint32_t i = 0; i < count; ++i) {
        char tag = 0;
        uint32_t n = 0;
        // Both kinds have the same four bytes after the tag: the number itself for 'L', the byte
        // length for 'T'.
        if (!in.Byte(tag) || !in.U32(n))
            return PbParse::Bad;
        if (tag == 'L') {
            out.values.push_back(PbValue::Long(int32_t(n)));
        } else if (tag == 'T') {
            std::string text;
            if (!in.Bytes(n, text))
                return PbParse::Bad;
            out.values.push_back(PbValue::Text(std::move(text)));
        } else {
            return PbParse::Bad;
        }
    }
    // Bytes left after the last value mean that count and length disagree.
    if (!in.AtEnd())
        return PbParse::Bad;
    frame = std::move(out);
    if (consumed)
        *consumed = 8 + size_t(length);
    return PbParse::Complete;
}

bool SplitServerCommand(const std::string& commandLine, std::string* program, std::vector<std::string>* args)
{
    // On false, neither output has been changed.
    if (ExtractServerPath(commandLine).empty())
        return false;
    // Qt needs Unicode, so the CP932 text is converted first. Quotes keep blanks together:
    // "/opt/my app/pb" -x gives the quoted path as the program and -x as its argument.
    const QStringList parts = QProcess::splitCommand(QString::fromStdString(cp932::ToUtf8(commandLine)));
    if (parts.isEmpty() || parts.front().isEmpty())
        return false;
    *program = parts.front().toStdString();
    args->clear();
    for (qsizetype i = 1; i < parts.size(); ++i)
        args->push_back(parts[i].toStdString());
    return true;
}

CPhoneBookDocDriver::CPhoneBookDocDriver() = default;

CPhoneBookDocDriver::~CPhoneBookDocDriver() { ReleaseDispatch(); }

bool CPhoneBookDocDriver::CreateDispatch(const std::string& commandLine)
{
    // An earlier server is ended first, so the driver holds one process at most.
    ReleaseDispatch();
    std::string program;
    std::vector<std::string> args;
    if (!SplitServerCommand(commandLine, &program, &args))
        return false;
    const QFileInfo info(QString::fromStdString(program));
    // An absolute path avoids a search through PATH, and the program is started directly with its
    // argument list, not through a shell.
    if (!info.isAbsolute() || !info.isFile() || !info.isExecutable())
        return false;

    QStringList qargs;
    for (const std::string& a : args)
        qargs << QString::fromStdString(a);
    m_pProcess = new QProcess;
    // Standard output carries the frames, so the server's error text is kept out of it and goes to
    // this program's own error stream.
    m_pProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_pProcess->start(info.absoluteFilePath(), qargs);
    if (!m_pProcess->waitForStarted(m_nTimeoutMs)) {
        ReleaseDispatch();
        return false;
    }
    try {
        // Starting proves only that some program runs. The answer to call 0 must be the expected
        // identifier, and a wrong answer or an exception leads to the release below.
        const PbValue hello = Invoke(0, {});
        if (hello.isText && hello.text == kPbProgId)
            return true;
    } catch (const CPhoneBookError&) {
    }
    ReleaseDispatch();
    return false;
}

void CPhoneBookDocDriver::ReleaseDispatch()
{
    if (!m_pProcess)
        return;
    if (m_pProcess->state() != QProcess::NotRunning) {
        // End of input tells the server to finish. It gets two seconds before it is killed, and
        // the second wait lets the process end before its QProcess object is deleted.
        m_pProcess->closeWriteChannel();
        if (!m_pProcess->waitForFinished(2000)) {
            m_pProcess->kill();
            m_pProcess->waitForFinished(2000);
        }
    }
    delete m_pProcess;
    m_pProcess = nullptr;
    // Bytes left from this server would otherwise be read as the first answer of the next one.
    m_pending.clear();
}

bool CPhoneBookDocDriver::IsAttached() const { return m_pProcess != nullptr; }

// Sends one request and blocks until its answer is complete. Answers carry no request number, so
// calls must follow one another and cannot overlap.
PbValue CPhoneBookDocDriver::Invoke(uint32_t dispId, const std::vector<PbValue>& args)
{
    if (!m_pProcess)
        throw CPhoneBookError("not attached");
    const std::string request = EncodePbFrame({dispId, args});
    if (m_pProcess->write(request.data(), qint64(request.size())) != qint64(request.size()))
        throw CPhoneBookError("cannot write to the server");
    // write only fills QProcess's buffer, so the request is pushed out before an answer is
    // awaited.
    while (m_pProcess->bytesToWrite() > 0)
        if (!m_pProcess->waitForBytesWritten(m_nTimeoutMs))
            throw CPhoneBookError("cannot write to the server");

    // The buffer is parsed before each read, and an answer in several pieces simply takes several
    // rounds. The time limit applies to each wait, not to the call as a whole.
    for (;;) {
        PbFrame answer;
        size_t used = 0;
        switch (ParsePbFrame(m_pending, answer, &used)) {
        case PbParse::Bad:
            throw CPhoneBookError("the server broke the protocol");
        case PbParse::Complete:
            // The frame is removed before its content is judged, so a call that the server refuses
            // does not leave its answer in front of the next one.
            m_pending.erase(0, used);
            if (answer.code != 0 || answer.values.size() != 1)
                throw CPhoneBookError("the call failed");
            return answer.values.front();
        case PbParse::NeedMore:
            break;
        }
        // Waits only when nothing has been received yet. Data may have come in during the write
        // above, and waiting for more would then time out.
        if (m_pProcess->bytesAvailable() == 0 && !m_pProcess->waitForReadyRead(m_nTimeoutMs))
            throw CPhoneBookError("no answer from the server");
        m_pending += m_pProcess->readAll().toStdString();
    }
}

namespace {
long PbLongOf(const PbValue& v)
{
    // The answer's type is checked because the frame format allows either kind for any call.
    if (v.isText)
        throw CPhoneBookError("a long was expected");
    return v.number;
}
} // namespace

long CPhoneBookDocDriver::Open(const std::string& path)
{
    // The path is sent as given, unlike the field names below, which are converted from CP932.
    return PbLongOf(Invoke(1, {PbValue::Text(path)}));
}

long CPhoneBookDocDriver::GetRecordCount() { return PbLongOf(Invoke(2, {})); }

long CPhoneBookDocDriver::GetFieldCount(const std::string& fieldName)
{
    return PbLongOf(Invoke(3, {PbValue::Text(cp932::ToUtf8(fieldName))}));
}

std::string CPhoneBookDocDriver::GetFieldText(long record, long valueIndex, const std::string& fieldName)
{
    // Record and value index are narrowed to the 32 bits that the frame has for a number.
    const PbValue v = Invoke(4, {PbValue::Long(int32_t(record)), PbValue::Long(int32_t(valueIndex)),
                                 PbValue::Text(cp932::ToUtf8(fieldName))});
    if (!v.isText)
        throw CPhoneBookError("a text was expected");
    int changed = 0;
    // The server answers in UTF-8 and callers get CP932. The number of changes the conversion
    // reports is added up over the calls in m_nFolded.
    std::string text = vxtext::FoldUtf8ToCp932(v.text, &changed);
    m_nFolded += changed;
    return text;
}

} // namespace mailtools
