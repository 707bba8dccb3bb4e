/*
 * Reads, edits and writes the CNTI chunk of a SMAF file and computes the check characters and CRC
 * tied to it. Parse, SetText, SetFromXfLyricsHeader and MergeFrom fill the fields; Write lays the
 * chunk out and notes where its check characters go. Those positions count from the chunk's start
 * and are meaningful after a successful Write. FillChecks takes such positions and patches the
 * file, so it has to come after the rest of the content is in place. Texts are held in escaped
 * form, cut to kMaxOptionText bytes.
 */
#include "ringtone/smaf/SmafContentsInfo.h"

#include "core/CodePage.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace smaf_cnti {

// A tag's place here is its index in m_texts and its turn in Write, so kCopyrightIndex has to
// follow "CR" if the list changes.
constexpr std::array<std::string_view, 11> kTags = {"VN", "CN", "CA", "ST", "AN", "WW",
                                                    "SW", "AW", "CR", "CD", "UD"};
constexpr size_t kCopyrightIndex = 8;

// Code type of each XF language name.
struct Language { std::string_view name; uint32_t codeType; };
constexpr std::array<Language, 7> kLanguages = {{{"JP", 0}, {"L1", 1}, {"KR", 2}, {"HZ", 3},
                                                 {"B5", 4}, {"CY", 5}, {"VN", 6}}};

int TagIndex(std::string_view tag)
{
    const auto it = std::find(kTags.begin(), kTags.end(), tag);
    return it == kTags.end() ? -1 : static_cast<int>(it - kTags.begin());
}

// The trail range takes in 0x5C, the backslash, so this test must come before any look for
// escapes: 0x83 0x5C is one character.
bool IsDoubleByte(unsigned char lead, unsigned char trail)
{
    return cp932::IsLeadByte(lead) && trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
}

// Length of the unit at i of an escaped text: a double-byte character, a backslash with the
// ',' or '\' it escapes, or one byte.
size_t UnitLength(std::string_view s, size_t i)
{
    if (i + 1 < s.size()) {
        const auto a = static_cast<unsigned char>(s[i]);
        const auto b = static_cast<unsigned char>(s[i + 1]);
        if (IsDoubleByte(a, b) || (a == '\\' && (b == ',' || b == '\\')))
            return 2;
    }
    return 1;
}

// Longest prefix of at most kMaxOptionText bytes that ends on a unit boundary.
std::string CutEscaped(std::string_view s)
{
    size_t end = 0;
    while (end < s.size()) {
        const size_t n = UnitLength(s, end);
        // Stopping before a unit that does not fit keeps half an escape from ending the text,
        // where its backslash would swallow the ',' that Write adds.
        if (end + n > smaf::kMaxOptionText)
            break;
        end += n;
    }
    return std::string(s.substr(0, end));
}

std::string Escape(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (i + 1 < s.size() && IsDoubleByte(static_cast<unsigned char>(s[i]),
                                             static_cast<unsigned char>(s[i + 1]))) {
            out.append(s.substr(i, 2));
            i += 2;
            continue;
        }
        // A text a,b comes out as a\,b, so that the bare ',' can end a value.
        if (s[i] == ',' || s[i] == '\\')
            out.push_back('\\');
        out.push_back(s[i]);
        ++i;
    }
    return out;
}

// Length of the value at p up to its terminating ','; false when no ',' ends it within avail.
bool ValueLength(const uint8_t* p, size_t avail, size_t& length)
{
    const std::string_view s(reinterpret_cast<const char*>(p), avail);
    // Stepping by units jumps over an escaped ',': for a\,b, the length is 4.
    for (size_t i = 0; i < s.size(); i += UnitLength(s, i)) {
        if (s[i] == ',') {
            length = i;
            return true;
        }
    }
    return false;
}

uint32_t ReadBe32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

constexpr std::array<uint16_t, 256> MakeCrcTable()
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i << 8);
        // One bit per step, top bit first, with the polynomial 0x1021.
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        table[i] = crc;
    }
    return table;
}
constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

// kCrcTables[k][b]: the CRC register after byte b and then k zero bytes, from a zero register.
// Eight bytes then fold in with one look-up each.
constexpr std::array<std::array<uint16_t, 256>, 8> MakeCrcTables()
{
    std::array<std::array<uint16_t, 256>, 8> tables{};
    tables[0] = MakeCrcTable();
    for (size_t k = 1; k < tables.size(); ++k)
        for (unsigned b = 0; b < 256; ++b) {
            // One more zero byte is one more table step on the previous register, so table k
            // follows from table k - 1.
            const uint16_t prev = tables[k - 1][b];
            tables[k][b] = static_cast<uint16_t>((prev << 8) ^ tables[0][prev >> 8]);
        }
    return tables;
}
constexpr std::array<std::array<uint16_t, 256>, 8> kCrcTables = MakeCrcTables();

// The register after n zero bytes from register x. A byte's step is linear in the register,
// so n steps are a 16x16 bit matrix (column i: the image of bit i) raised to the n-th power by
// squaring: a few hundred operations instead of n table steps.
uint16_t CrcAfterZeros(uint16_t x, uint64_t n)
{
    using Matrix = std::array<uint16_t, 16>;
    const auto apply = [](const Matrix& m, uint16_t v) {
        uint16_t r = 0;
        // The image of a value is the XOR of the images of its set bits.
        for (int i = 0; i < 16; ++i)
            if ((v >> i) & 1)
                r = static_cast<uint16_t>(r ^ m[size_t(i)]);
        return r;
    };
    // Column i starts as the result of one zero byte on a register holding just bit i.
    Matrix step{};
    for (int i = 0; i < 16; ++i) {
        const uint16_t v = static_cast<uint16_t>(1u << i);
        step[size_t(i)] = static_cast<uint16_t>((v << 8) ^ kCrcTable[v >> 8]);
    }
    // Before each pass step stands for 1, 2, 4 and so on zero bytes. For n = 5 the first and third
    // passes are applied, 1 + 4.
    for (; n != 0; n >>= 1) {
        if (n & 1)
            x = apply(step, x);
        Matrix square{};
        for (size_t i = 0; i < 16; ++i)
            square[i] = apply(step, step[i]);
        step = square;
    }
    return x;
}

// The register after bytes from register crc.
uint16_t CrcFrom(uint16_t crc, std::span<const uint8_t> bytes)
{
    const auto& t = kCrcTables;
    while (bytes.size() >= 8) {
        const uint8_t* p = bytes.data();
        // The 16-bit register mixes into the first two bytes alone. The first byte has seven more
        // behind it and so uses table 7, the last uses table 0.
        crc = static_cast<uint16_t>(t[7][p[0] ^ (crc >> 8)] ^ t[6][p[1] ^ (crc & 0xFF)] ^ t[5][p[2]]
                                    ^ t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
        bytes = bytes.subspan(8);
    }
    for (uint8_t b : bytes)
        crc = static_cast<uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ b) & 0xFF]);
    return crc;
}

} // namespace smaf_cnti

namespace smaf {

uint16_t Crc16(std::span<const uint8_t> bytes)
{
    return smaf_cnti::CrcFrom(0xFFFF, bytes);
}

uint16_t CheckValue(std::span<const uint8_t> bytes)
{
    return static_cast<uint16_t>(~Crc16(bytes) ^ kCheckConstant);
}

std::array<char, 2> CheckChars(uint16_t value)
{
    constexpr std::string_view digits = "0123456789ABCDEF";
    // Takes the low hex digit of each byte, the low byte first: 0x1234 gives '4' and then '2'.
    return {digits[value & 0xF], digits[(value >> 8) & 0xF]};
}

bool FillChecks(std::span<uint8_t> file, size_t cntiPos, size_t cntiLen, uint32_t firstCheckPos,
                uint32_t secondCheckPos)
{
    // The checks come before any write, so a false result leaves the file as it was. Adding a
    // size_t keeps the position sums from wrapping at 32 bits where size_t is wider.
    if (cntiPos > file.size() || cntiLen > file.size() - cntiPos ||
        file.size() - cntiPos - cntiLen < 2 || secondCheckPos + size_t{2} > cntiLen)
        return false;
    const bool fillFirst = firstCheckPos != kNoCheckPosition;
    if (fillFirst && firstCheckPos + size_t{2} > cntiLen)
        return false;
    const size_t bodyPos = cntiPos + cntiLen;
    // The body runs from the end of the CNTI chunk to just before the last two bytes, which hold
    // the file's CRC.
    const std::span<const uint8_t> body = file.subspan(bodyPos, file.size() - 2 - bodyPos);
    uint16_t bodyCrc = 0;
    if (fillFirst) {
        bodyCrc = Crc16(body);
        const auto c = CheckChars(static_cast<uint16_t>(~bodyCrc ^ kCheckConstant));
        std::copy(c.begin(), c.end(), file.begin() + static_cast<ptrdiff_t>(cntiPos + firstCheckPos));
    }
    // This value covers the chunk including the first check characters, so those must be in place
    // already. Likewise the file CRC below covers both pairs and comes last.
    const auto c2 = CheckChars(CheckValue(file.subspan(cntiPos, cntiLen)));
    std::copy(c2.begin(), c2.end(), file.begin() + static_cast<ptrdiff_t>(cntiPos + secondCheckPos));
    // The whole file's CRC goes on from the bytes before the body. When the body's own CRC is
    // known, the body is not read again: the register is linear, so going on from register p
    // differs from starting at 0xFFFF by (p ^ 0xFFFF) carried through as many zero bytes.
    const uint16_t head = Crc16(file.first(bodyPos));
    const uint16_t whole = fillFirst
        ? static_cast<uint16_t>(bodyCrc ^ smaf_cnti::CrcAfterZeros(head ^ 0xFFFF, body.size()))
        : smaf_cnti::CrcFrom(head, body);
    // The inverted CRC is stored high byte first.
    const uint16_t crc = static_cast<uint16_t>(~whole);
    file[file.size() - 2] = static_cast<uint8_t>(crc >> 8);
    file[file.size() - 1] = static_cast<uint8_t>(crc & 0xFF);
    return true;
}

} // namespace smaf

void CSmafContentsInfo::Reset()
{
    m_nCheckBlockOffset = m_nFirstCheckOffset = m_nSecondCheckOffset = 0;
    // 254 stands for no L2 entry, and Write then leaves it out.
    m_nL2 = 254;
    m_nChunkSize = 0;
    m_nContentsClass = 0;
    m_nContentsType = 1;
    m_nCodeType = 0;
    m_nCopyStatus = 0;
    m_nCopyCount = 0;
    m_A0 = {};
    m_A1 = {};
    m_A2 = {};
    m_nA0Len = m_nA1Len = m_nA2Len = 0;
    for (auto& t : m_texts)
        t.clear();
    m_nM2 = 0;
}

bool CSmafContentsInfo::Parse(const uint8_t* bytes, size_t length)
{
    // Bad arguments leave the object as it was; the later failures come after Reset and leave it
    // cleared.
    if (bytes == nullptr || length < 10)
        return false;
    Reset();
    size_t pos = 0;
    // A whole file starts with the 8-byte MMMD header, with the CNTI chunk right behind it; a bare
    // chunk is accepted as well.
    if (std::memcmp(bytes, "MMMD", 4) == 0)
        pos = 8;
    if (length - pos < 13 || std::memcmp(bytes + pos, "CNTI", 4) != 0)
        return false;
    const uint32_t size = smaf_cnti::ReadBe32(bytes + pos + 4);
    // The size covers five fixed bytes and at least one more, which also keeps size - 5 below from
    // wrapping.
    if (size < 6)
        return false;
    m_nChunkSize = size;
    m_nContentsClass = bytes[pos + 8];
    m_nContentsType = bytes[pos + 9];
    m_nCodeType = bytes[pos + 10];
    m_nCopyStatus = bytes[pos + 11];
    m_nCopyCount = bytes[pos + 12];
    m_nM2 = 4;
    m_nL2 = 254;

    // Entries lie between the header bytes and the chunk's end, cut at the data's end.
    const size_t start = pos + 13;
    const size_t end = std::min(length, pos + 8 + size_t{size});
    size_t consumed = 0;
    while (consumed < size - 5 && start + consumed < end) {
        const size_t n = ParseEntry(bytes + start + consumed, end - start - consumed);
        // An entry that cannot be read ends the list, but the parse still succeeds with what was
        // read so far.
        if (n == 0)
            break;
        consumed += n;
    }
    return true;
}

// Returns the number of bytes the entry takes, or 0 to stop the caller's loop.
size_t CSmafContentsInfo::ParseEntry(const uint8_t* p, size_t avail)
{
    if (avail < 3 || p[2] != ':')
        return 0;
    const std::string_view tag(reinterpret_cast<const char*>(p), 2);
    // These two carry one raw byte instead of text, so they are not searched for a ','. The 5
    // bytes are tag, ':', value and ','.
    if (tag == "M2" || tag == "L2") {
        if (avail < 4)
            return 0;
        if (tag == "M2")
            m_nM2 = std::min<uint32_t>(p[3] & 15u, 4);
        else
            m_nL2 = p[3] & 15u;
        return 5;
    }
    size_t valueLength = 0;
    if (!smaf_cnti::ValueLength(p + 3, avail - 3, valueLength))
        return 0;
    // The 4 are the two tag letters, the ':' and the closing ','.
    const size_t entryLength = valueLength + 4;
    if (tag == "A0" || tag == "A1" || tag == "A2") {
        // With at most 9 value bytes the copied entry is at most 13 bytes. It is kept whole, tag
        // and ',' included, so that Write can append it unchanged.
        if (valueLength > 9)
            return 0;
        char* dest = tag == "A0" ? m_A0.data() : tag == "A1" ? m_A1.data() : m_A2.data();
        std::memcpy(dest, p, entryLength);
        (tag == "A0" ? m_nA0Len : tag == "A1" ? m_nA1Len : m_nA2Len) = entryLength;
        return entryLength;
    }
    const int index = smaf_cnti::TagIndex(tag);
    if (index < 0)
        return 0;
    // The value is already escaped in the file and is stored that way; a repeated tag replaces the
    // earlier text.
    m_texts[static_cast<size_t>(index)] =
        smaf_cnti::CutEscaped({reinterpret_cast<const char*>(p + 3), valueLength});
    return entryLength;
}

size_t CSmafContentsInfo::GetWriteSize() const
{
    // Counts L2 even when it is left out, and the full room of A0 and A1, so this can be more than
    // Write returns.
    size_t n = 13 + 5 + 5;
    for (const auto& t : m_texts)
        if (!t.empty())
            n += t.size() + 4;
    return n + m_A0.size() + m_A1.size() + 10;
}

size_t CSmafContentsInfo::Write(std::span<uint8_t> buffer)
{
    std::string out("CNTI\0\0\0\0", 8);
    out.push_back(static_cast<char>(m_nContentsClass));
    out.push_back(static_cast<char>(m_nContentsType));
    out.push_back(static_cast<char>(m_nCodeType));
    out.push_back(static_cast<char>(m_nCopyStatus));
    out.push_back('\0');
    out += "M2:";
    out.push_back(static_cast<char>(m_nM2));
    out.push_back(',');
    if (m_nL2 != 254) {
        out += "L2:";
        out.push_back(static_cast<char>(m_nL2));
        out.push_back(',');
    }
    for (size_t i = 0; i < m_texts.size(); ++i) {
        if (m_texts[i].empty())
            continue;
        out.append(smaf_cnti::kTags[i]).append(":").append(m_texts[i]).append(",");
    }
    // The check entries start here, and both check offsets are taken from this point.
    const size_t block = out.size();
    const std::string newCheck = std::string(smaf::kCheckIdentifier) + "  ,";
    uint32_t firstOffset = 0;
    // An A0 entry that was read is kept as it is, and the marker tells FillChecks to leave it
    // alone. Otherwise a new one is made whose two blanks, 7 bytes in, take the check characters.
    if (m_nA0Len > 0) {
        out.append(GetA0());
        firstOffset = smaf::kNoCheckPosition;
    } else {
        out.append("A0:").append(newCheck);
        firstOffset = 7;
    }
    out.append(GetA1());
    const size_t secondOffset = out.size() - block + 7;
    out.append("A2:").append(newCheck);

    // The chunk is put together in out first, so a buffer that is too small gets nothing and the
    // recorded offsets stay unchanged.
    if (out.size() > buffer.size())
        return 0;
    // The size field leaves out the 8 bytes of tag and size.
    const uint32_t rest = static_cast<uint32_t>(out.size() - 8);
    out[4] = static_cast<char>(rest >> 24);
    out[5] = static_cast<char>(rest >> 16);
    out[6] = static_cast<char>(rest >> 8);
    out[7] = static_cast<char>(rest);
    std::memcpy(buffer.data(), out.data(), out.size());
    m_nCheckBlockOffset = static_cast<uint32_t>(block);
    m_nFirstCheckOffset = firstOffset;
    m_nSecondCheckOffset = static_cast<uint32_t>(secondOffset);
    m_nChunkSize = static_cast<uint32_t>(out.size());
    return out.size();
}

void CSmafContentsInfo::SetText(std::string_view text, std::string_view tag)
{
    const int index = smaf_cnti::TagIndex(tag);
    if (index < 0)
        return;
    // Escaping comes before the cut, so the limit applies to the escaped length.
    m_texts[static_cast<size_t>(index)] = smaf_cnti::CutEscaped(smaf_cnti::Escape(text));
    if (static_cast<size_t>(index) == smaf_cnti::kCopyrightIndex && !text.empty())
        m_nCopyStatus = 1;
}

std::string CSmafContentsInfo::GetText(std::string_view tag) const
{
    const int index = smaf_cnti::TagIndex(tag);
    return index < 0 ? std::string() : m_texts[static_cast<size_t>(index)];
}

bool CSmafContentsInfo::SetFromXfLyricsHeader(const char* text, size_t length)
{
    if (text == nullptr || length < 4 || std::memcmp(text, "XFln", 4) != 0)
        return false;
    // The text starts after the four letters and one separator byte. From XFln:L1:Song the code
    // type becomes 1 and ST becomes Song.
    const std::string escaped =
        smaf_cnti::Escape(length > 5 ? std::string_view(text + 5, length - 5) : std::string_view());
    // The elements are views into escaped, which must stay unchanged while they are used.
    std::vector<std::string_view> elements;
    std::string_view rest = escaped;
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        elements.push_back(rest.substr(0, colon));
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    if (!elements.empty()) {
        // An unknown language name leaves the code type as it was.
        for (const auto& lang : smaf_cnti::kLanguages)
            if (elements[0] == lang.name)
                m_nCodeType = lang.codeType;
    }
    constexpr std::array<std::string_view, 5> order = {"ST", "SW", "WW", "AW", "AN"};
    // Elements after the first fill these tags in turn. An empty one clears its text, tags with no
    // element keep theirs, and elements past the fifth text are dropped.
    for (size_t i = 1; i < elements.size() && i <= order.size(); ++i)
        m_texts[static_cast<size_t>(smaf_cnti::TagIndex(order[i - 1]))] =
            smaf_cnti::CutEscaped(elements[i]);
    return true;
}

// The other object's class, code type, chunk size and M2 replace these outright, but its copy
// status and texts do so only when set. Contents type, L2 and the check entries stay.
void CSmafContentsInfo::MergeFrom(const CSmafContentsInfo& other)
{
    m_nChunkSize = other.m_nChunkSize;
    m_nContentsClass = other.m_nContentsClass;
    m_nCodeType = other.m_nCodeType;
    m_nM2 = other.m_nM2;
    if (other.m_nCopyStatus != 0)
        m_nCopyStatus = other.m_nCopyStatus;
    for (size_t i = 0; i < m_texts.size(); ++i)
        if (!other.m_texts[i].empty())
            m_texts[i] = other.m_texts[i];
}

void CSmafContentsInfo::SetM2(uint32_t value)
{
    m_nM2 = value <= 4 ? value : 4;
}

uint32_t CSmafContentsInfo::GetFirstCheckPosition() const
{
    // The marker must pass through unchanged, since adding the block offset would turn it into an
    // ordinary position.
    if (m_nFirstCheckOffset == smaf::kNoCheckPosition)
        return smaf::kNoCheckPosition;
    return m_nCheckBlockOffset + m_nFirstCheckOffset;
}

uint32_t CSmafContentsInfo::GetSecondCheckPosition() const
{
    return m_nCheckBlockOffset + m_nSecondCheckOffset;
}
