#include "ringtone/SmartMsgEncoder.h"

#include "core/CodePage.h"
#include "ringtone/Rtttl.h"
#include "ringtone/Song.h"

#include <cstdio>

namespace {

// Bits appended most significant first.
class SmartMsgBits {
public:
    void Add(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i)
            m_bits.push_back(((value >> i) & 1) != 0);
    }
    size_t Size() const { return m_bits.size(); }
    void PadTo(size_t multiple)
    {
        while (m_bits.size() % multiple != 0)
            m_bits.push_back(false);
    }
    void AppendBytesTo(std::vector<uint8_t>& out) const
    {
        for (size_t i = 0; i < m_bits.size(); i += 8) {
            uint8_t b = 0;
            for (size_t k = 0; k < 8; ++k)
                b = uint8_t(b << 1 | (i + k < m_bits.size() && m_bits[i + k] ? 1 : 0));
            out.push_back(b);
        }
    }

private:
    std::vector<bool> m_bits;
};

bool IsSmartMsgLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsSmartMsgDigit(char c) { return c >= '0' && c <= '9'; }

// ASCII letters and digits of the title (double-byte characters dropped whole), lower case with
// a leading capital, at most 10.
std::string SmartMsgNameOf(const std::string& title)
{
    std::string name;
    for (size_t i = 0; i < title.size(); i = cp932::NextChar(title, i)) {
        const char c = title[i];
        if (cp932::IsLeadByte(uint8_t(c)) || !(IsSmartMsgLetter(c) || IsSmartMsgDigit(c)))
            continue;
        name += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    if (!name.empty() && IsSmartMsgLetter(name[0]))
        name[0] = char(name[0] - 'a' + 'A');
    return name.substr(0, 10);
}

// 3-bit duration and 2-bit specifier by length code; dotted sixteenth and shorter go plain.
constexpr uint8_t kSmartMsgDuration[] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
constexpr uint8_t kSmartMsgSpecifier[] = {1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0};

// The reference number of the run, two digits.
int32_t NextSmartMsgReference()
{
    static int32_t reference = 0;
    reference = (reference + 1) % 100;
    return reference;
}

} // namespace

std::vector<uint8_t> CSmartMsgEncoder::BuildTone()
{
    if (!m_pSong || !m_pSong->IsValidTrack(m_nTrack))
        return {};
    const CTrack& track = *m_pSong->GetAt(m_nTrack);

    // Instructions: style (continuous) with the tempo's first bit, the tempo, then per note a
    // scale when the octave class changes and the note. Each one's leading 0 is the last bit of
    // the one before.
    SmartMsgBits bits;
    bits.Add(0b11011, 5);
    bits.Add(0, 2);
    bits.Add(uint32_t(CRtttlWriter::SnapTempoIndex(m_pSong->m_nTempo)), 5);
    bits.Add(0, 1);
    m_nCount2 = 4;
    m_nScaleClass = 0;
    for (int i = 0; i < track.GetNoteCount(); ++i) {
        const CNote& note = *track.GetNote(i);
        uint32_t value = 0;
        if (!note.IsRest()) {
            const int32_t octave = note.m_nPitch / 12;
            const int32_t scaleClass = octave < 5 ? -1 : octave == 5 ? 0 : 1;
            if (scaleClass != m_nScaleClass) {
                bits.Add(0b10, 2);
                bits.Add(uint32_t(scaleClass + 1), 2);
                bits.Add(0, 1);
                m_nCount2 += 2;
                m_nScaleClass = scaleClass;
            }
            value = uint32_t(1 + note.m_nPitch % 12);
        }
        const size_t length = CNote::IsValidLength(note.m_nLength) ? size_t(note.m_nLength) : 5;
        bits.Add(0b01, 2);
        bits.Add(value, 4);
        bits.Add(kSmartMsgDuration[length], 3);
        bits.Add(kSmartMsgSpecifier[length], 2);
        bits.Add(0, 1);
        m_nCount2 += 2;
        if (m_nCount2 > 2 * kMaxInstructions)
            return {};
    }

    const std::string name = SmartMsgNameOf(m_pSong->m_strTitle);
    std::vector<uint8_t> tone = {0x02, 0x4A, 0x3A};
    // Basic song type and name length; each name byte carries the low six bits of its character
    // and the top two of the next (01 for a letter, 00 for a digit).
    const auto topBits = [&](size_t k) { return k < name.size() && !IsSmartMsgDigit(name[k]) ? 1 : 0; };
    tone.push_back(uint8_t(0x40 + 4 * name.size() + topBits(0)));
    for (size_t k = 0; k < name.size(); ++k)
        tone.push_back(uint8_t(uint8_t(name[k]) * 4 + topBits(k + 1)));
    tone.push_back(0x04);  // one pattern in the sequence, pattern header begins
    // Pattern 0, loop 0, the instruction count; its last bit is the first of the style.
    tone.push_back(uint8_t(m_nCount2 >> 8));
    tone.push_back(uint8_t(m_nCount2));
    bits.PadTo(16);
    bits.AppendBytesTo(tone);
    tone.push_back(0x00);
    return tone;
}

bool CSmartMsgEncoder::Encode(std::vector<std::string>& texts)
{
    texts.clear();
    const std::vector<uint8_t> tone = BuildTone();
    if (tone.empty())
        return false;
    static constexpr char kHex[] = "0123456789ABCDEF";
    const int32_t reference = NextSmartMsgReference();
    const size_t parts = (tone.size() + kBytesPerText - 1) / kBytesPerText;
    for (size_t i = 0; i < parts; ++i) {
        char head[40];
        if (parts == 1)
            std::snprintf(head, sizeof head, "//SCKL15811581%02d0101 ", int(reference));
        else
            std::snprintf(head, sizeof head, "//SCKL15811581%02d%02d%02d ", int(reference), int(parts), int(i + 1));
        std::string text = head;
        const size_t end = std::min(tone.size(), (i + 1) * kBytesPerText);
        for (size_t k = i * kBytesPerText; k < end; ++k) {
            text += kHex[tone[k] >> 4];
            text += kHex[tone[k] & 15];
        }
        texts.push_back(std::move(text));
    }
    return true;
}
