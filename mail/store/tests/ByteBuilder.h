/*
 * Lays out box file contents for tests as little-endian integers and length-prefixed strings. Each
 * append returns the same builder, so the order of the chained calls is the order of the bytes. A
 * test starts from BoxHeader and appends records in the layout of the version it wants.
 */
#pragma once
// Builds archive bytes by hand, independent of the archive writer.

#include <cstdint>
#include <string>
#include <vector>

class ByteBuilder {
public:
    ByteBuilder& I16(int v) { return Le(uint32_t(v), 2); }
    // Takes 64 bits so that both -1 and 0xFFFFFFFF can be passed; the low 32 bits are written, FF
    // FF FF FF for either.
    ByteBuilder& I32(int64_t v) { return Le(uint32_t(v), 4); }
    ByteBuilder& Raw(const std::string& s)
    {
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return *this;
    }
    // Length prefix: one byte below 255, FF + 16 bits below 0xFFFE, else FF FFFF + 32 bits.
    ByteBuilder& Str(const std::string& s)
    {
        // A length of 254 is written as FE, 255 as FF FF 00, and 65534 as FF FF FF FE FF 00 00.
        if (s.size() < 0xFF)
            Le(uint32_t(s.size()), 1);
        else if (s.size() < 0xFFFE)
            Le(0xFF, 1).Le(uint32_t(s.size()), 2);
        else
            Le(0xFF, 1).Le(0xFFFF, 2).Le(uint32_t(s.size()), 4);
        return Raw(s);
    }
    // Adds no length prefix, like Raw.
    ByteBuilder& Bytes(const std::vector<uint8_t>& b)
    {
        m_bytes.insert(m_bytes.end(), b.begin(), b.end());
        return *this;
    }
    const std::vector<uint8_t>& Get() const { return m_bytes; }
    size_t Size() const { return m_bytes.size(); }

private:
    // Low byte first: 0x1234 in two bytes becomes 34 12.
    ByteBuilder& Le(uint32_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            m_bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    std::vector<uint8_t> m_bytes;
};

// The defaults let a test name just the fields it cares about.
struct MessageFields {
    std::string from = {}, to = {}, cc = {}, bcc = {}, subject = {};
    int date[6] = {2003, 5, 12, 10, 20, 30};
    std::string body = {};
    std::vector<std::pair<std::string, std::string>> attachments = {};
};

// The message part as it stands in every box file.
inline ByteBuilder& AppendMessage(ByteBuilder& b, const MessageFields& m)
{
    // Date parts take 16 bits each here, against 32 in the old records below.
    b.I16(1).Str(m.from).Str(m.to).Str(m.cc).Str(m.bcc).Str(m.subject);
    for (int v : m.date)
        b.I16(v);
    b.Str(m.body).I32(int32_t(m.attachments.size()));
    for (const auto& [name, data] : m.attachments)
        b.Str(name).Str(data);
    return b;
}

struct RecordInts {
    int status = 0x12, kind = 1, origin = 1, report = 0, newsflash = 0, pict = 1;
};

// Record of version 400 or 500.
inline ByteBuilder& AppendRecord(ByteBuilder& b, int version, const MessageFields& m, const RecordInts& r)
{
    // The version number is written but does not alter the layout.
    b.I32(version);
    AppendMessage(b, m);
    return b.I32(r.status).I32(r.kind).I32(r.origin).I32(r.report).I32(r.newsflash).I32(r.pict);
}

// Record of version 200 or 300; kindOrFlag is the kind (300) or the short-message flag (200).
inline ByteBuilder& AppendOldRecord(ByteBuilder& b, int version, const std::string& address,
                                    const std::string& subject, const std::string& body,
                                    const int (&date)[6], int status, int kindOrFlag, int origin,
                                    int report = 0, int newsflash = 0)
{
    // The old layout has a single address in place of four, no attachments, and no pict value at
    // the end.
    b.I32(version).Str(address).Str(subject).Str(body);
    for (int v : date)
        b.I32(v);
    return b.I32(status).I32(kindOrFlag).I32(origin).I32(report).I32(newsflash);
}

// This version is the box's own, apart from that of each record. The count is written as given, so
// a test can claim more or fewer records than follow.
inline ByteBuilder BoxHeader(int count, const std::string& signature = "VelantrixMailDataFile", int version = 200)
{
    ByteBuilder b;
    b.Str(signature).I32(version).I32(count);
    return b;
}
