// The predecessor product's mail files: 304-byte records, each followed by its body.

#include "mailstore/MailBox.h"

#include "mailstore/MailDate.h"

#include "core/Exceptions.h"
#include "core/File.h"
#include "core/FileUtil.h"

#include <cstring>

namespace {

// The fields used are the address at 0 (64 bytes), date at 64 (96), subject at 160 (132), type at
// 292 and body length at 296. The last four bytes are not read.
constexpr size_t kRecordSize = 304;

// NUL-terminated text of a fixed field; a field without NUL ends at its size.
std::string FixedText(const uint8_t* rec, size_t offset, size_t size)
{
    const char* p = reinterpret_cast<const char*>(rec + offset);
    return std::string(p, strnlen(p, size));
}

// Starts from the highest byte, which reads a little-endian value on any host.
int32_t Int32At(const uint8_t* rec, size_t offset)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | rec[offset + size_t(i)];
    return int32_t(v);
}

bool ReadExactly(CFile& file, void* buf, size_t size)
{
    return file.Read(buf, size) == size;
}

} // namespace

bool CMailBox::ReadMorvanFile(const std::string& path, bool sent)
{
    // Must come before the substr below, where a shorter path would make the unsigned start
    // position wrap round.
    if (path.size() < 4)
        return false;
    const std::string ext = path.substr(path.size() - 4);
    const bool isMsg = vxfs::EqualsNoCase(ext, ".msg");
    if (!isMsg && !vxfs::EqualsNoCase(ext, ".zml"))
        return false;
    CDiskFile file;
    if (!file.Open(path, CFile::modeRead))
        return false;
    try {
        // Records added before a file error stay in the box even though the result is false.
        return ReadMorvanData(file, isMsg, sent);
    } catch (const CFileException&) {
        return false;
    }
}

bool CMailBox::ReadMorvanData(CFile& file, bool shortMessages, bool sent)
{
    uint8_t rec[kRecordSize];
    while (file.GetRemaining() >= kRecordSize && ReadExactly(file, rec, kRecordSize)) {
        const int32_t type = Int32At(rec, 292);
        const int32_t bodyLength = Int32At(rec, 296);
        std::string body;
        // A length of 0 or less means an empty body, and the next record follows directly.
        if (bodyLength > 0) {
            // Checked before the resize, so a damaged length cannot request a huge buffer. Ending
            // here still returns true with the records read so far.
            if (uint64_t(bodyLength) > file.GetRemaining())
                break;  // cut-off last record
            body.resize(size_t(bodyLength));
            if (!ReadExactly(file, body.data(), body.size()))
                break;
            body.resize(strnlen(body.c_str(), body.size()));  // text up to its terminator
            ExpandPictogramTags(body);
        }

        // This filter comes after the body has been read, because that also moves the file on to
        // the next record. Types 1 and 5 are kept only when sent is false, all others only when it
        // is true.
        const bool received = type == 1 || type == 5;
        if (received == sent)
            continue;
        const bool madeThere = type == 2 || type == 6;
        // Type 2 gives not protected, origin 0, kindLocal and not sent; type 0 gives protected,
        // origin 1, a phone or short-message kind and sent.
        int32_t status = madeThere ? CMailRecord::statusNotProtected : CMailRecord::statusProtected;
        const int32_t origin = madeThere ? 0 : 1;
        const int32_t kind = madeThere ? CMailRecord::kindLocal
                                       : (shortMessages ? CMailRecord::kindShortMessage : CMailRecord::kindPhone);
        const std::string address = FixedText(rec, 0, 64);
        std::string from, to;
        if (received) {
            from = address;
            status |= 0x12;
        } else {
            to = address;
            status |= (type == 0 || type == 4) ? CMailRecord::statusSent : CMailRecord::statusNotSent;
        }
        Add(std::make_unique<CMailRecord>(from, to, "", "", FixedText(rec, 160, 132), body,
                                          ParseMailDate(FixedText(rec, 64, 96)), status, kind, origin, 0, 0, 1));
    }
    return true;
}
