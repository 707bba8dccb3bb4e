#pragma once
// Contents info of a SMAF file (the "CNTI" chunk): header bytes, option texts under two-letter
// tags, the FM tone block count and the two check texts; plus the check value, check
// characters and file CRC that the writers of whole SMAF files fill in.
// Texts are CP932 bytes, stored escaped: a single-byte ',' or '\' gets a '\' before it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace smaf {

// Identifier written in new A0 and A2 texts, and the constant the check value is XORed with.
inline constexpr std::string_view kCheckIdentifier = "V031";
inline constexpr uint16_t kCheckConstant = 0x7E51;

// Longest stored option text (escaped bytes); longer texts are cut on a character boundary.
inline constexpr size_t kMaxOptionText = 255;

// First check position meaning "nothing to fill" (a parsed A0 text was copied).
inline constexpr uint32_t kNoCheckPosition = 254;

// CRC-16, polynomial 0x1021, most significant bit first, initial value 0xFFFF, not complemented.
uint16_t Crc16(std::span<const uint8_t> bytes);

// Complemented CRC of the range XORed with kCheckConstant.
uint16_t CheckValue(std::span<const uint8_t> bytes);

// Two upper-case hex digits: bits 0-3 of the value, then bits 8-11.
std::array<char, 2> CheckChars(uint16_t value);

// Fills a whole SMAF file image in place, in this order: the first check characters (skipped
// when firstCheckPos is kNoCheckPosition) over the bytes from the end of the chunk to the
// trailer, the second over the chunk itself, then the complemented file CRC over everything but
// the last two bytes, written high byte first into them. cntiPos is the chunk's "CNTI" tag in
// file, cntiLen its written length; the check positions count from the tag. Returns false and
// leaves file unchanged when the positions do not fit the image.
[[nodiscard]] bool FillChecks(std::span<uint8_t> file, size_t cntiPos, size_t cntiLen,
                              uint32_t firstCheckPos, uint32_t secondCheckPos);

} // namespace smaf

class CSmafContentsInfo
{
public:
    CSmafContentsInfo() { Reset(); }

    void Reset();

    // Parses a bare "CNTI" chunk or a file starting with "MMMD" followed by one. Reads only
    // within length, whatever the chunk's size says. False when the header is missing or short.
    bool Parse(const uint8_t* bytes, size_t length);

    // Writes the chunk; returns its length, or 0 (nothing written) when buffer is smaller than
    // the chunk. GetWriteSize is an upper bound of that length.
    size_t Write(std::span<uint8_t> buffer);
    size_t GetWriteSize() const;

    // Stores text escaped under one of the eleven tags; other tags are ignored. A non-empty "CR"
    // text sets the copy status to 1.
    void SetText(std::string_view text, std::string_view tag);
    // Stored (escaped) text of a tag; empty for an unknown tag.
    std::string GetText(std::string_view tag) const;

    // Texts of an XF lyrics header meta text ("XFln:" language, title, song writer, words
    // writer, arranger, artist). False unless the text begins with "XFln".
    bool SetFromXfLyricsHeader(const char* text, size_t length);

    void MergeFrom(const CSmafContentsInfo& other);

    // 0..4 is stored, anything else stores 4.
    void SetM2(uint32_t value);
    uint32_t GetM2() const { return m_nM2; }

    uint32_t GetFirstCheckPosition() const;
    uint32_t GetSecondCheckPosition() const;

    void SetCopyStatus(uint32_t value) { m_nCopyStatus = value; }
    uint32_t GetCopyStatus() const { return m_nCopyStatus; }
    uint32_t GetContentsClass() const { return m_nContentsClass; }
    uint32_t GetContentsType() const { return m_nContentsType; }
    uint32_t GetCodeType() const { return m_nCodeType; }
    uint32_t GetCopyCount() const { return m_nCopyCount; }
    uint32_t GetL2() const { return m_nL2; }
    uint32_t GetChunkSize() const { return m_nChunkSize; }
    // Parsed check texts verbatim (tag, value and comma); empty when absent.
    std::string_view GetA0() const { return {m_A0.data(), m_nA0Len}; }
    std::string_view GetA1() const { return {m_A1.data(), m_nA1Len}; }
    std::string_view GetA2() const { return {m_A2.data(), m_nA2Len}; }

private:
    size_t ParseEntry(const uint8_t* p, size_t avail);

    uint32_t m_nCheckBlockOffset = 0;
    uint32_t m_nFirstCheckOffset = 0;
    uint32_t m_nSecondCheckOffset = 0;
    uint32_t m_nL2 = 254;
    uint32_t m_nChunkSize = 0;
    uint32_t m_nContentsClass = 0;
    uint32_t m_nContentsType = 1;
    uint32_t m_nCodeType = 0;
    uint32_t m_nCopyStatus = 0;
    uint32_t m_nCopyCount = 0;
    std::array<char, 13> m_A0{};
    std::array<char, 13> m_A1{};
    std::array<char, 14> m_A2{};
    size_t m_nA0Len = 0;
    size_t m_nA1Len = 0;
    size_t m_nA2Len = 0;
    std::array<std::string, 11> m_texts;
    uint32_t m_nM2 = 0;
};
