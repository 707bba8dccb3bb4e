/*
 * Converts between a carrier's two-byte pictograph codes and their index in its set, and finds or
 * replaces such characters in CP932 text. The lookups go through SetOf, which gives an empty set
 * for types without pictographs, so they find nothing there without a check of their own. The text
 * scans advance with cp932::NextChar, so a trail byte is not mistaken for the start of a
 * character.
 */
#include "vxext/SpecChar.h"

#include "vxext/EmojiSources.h"

#include "core/CodePage.h"

#include <algorithm>

namespace vxspecchar {

// The pictographs of a set number; empty for sets without a source.
const std::vector<vxemoji::Pictograph>& SetOf(int type)
{
    static const std::vector<vxemoji::Pictograph> empty;
    // This range check also protects the array index below, which counts from DoCoMo as 0.
    if (type < CSpecChar::DoCoMo || type > CSpecChar::JPhone)
        return empty;
    return vxemoji::System().carriers[size_t(type - CSpecChar::DoCoMo)];
}

} // namespace vxspecchar

// A type out of range becomes None, so m_nType starts out valid.
CSpecChar::CSpecChar(int nSpecCharType)
    : m_nType(nSpecCharType >= None && nSpecCharType <= DdiPocket ? nSpecCharType : None)
{
}

int CSpecChar::NumSpecChars() const
{
    return int(vxspecchar::SetOf(m_nType).size());
}

// Returns 0 for an index outside the set.
unsigned CSpecChar::IndexToShiftJis(int index) const
{
    const auto& set = vxspecchar::SetOf(m_nType);
    return index >= 0 && size_t(index) < set.size() ? set[size_t(index)].sjis : 0;
}

// The binary search needs the set in ascending order of sjis. Returns -1 if the code is absent.
int CSpecChar::ShiftJisToIndex(unsigned code) const
{
    const auto& set = vxspecchar::SetOf(m_nType);
    const auto it = std::lower_bound(set.begin(), set.end(), code,
                                     [](const vxemoji::Pictograph& p, unsigned c) { return p.sjis < c; });
    return it != set.end() && it->sjis == code ? int(it - set.begin()) : -1;
}

bool CSpecChar::IsSpecChar(unsigned code) const
{
    return ShiftJisToIndex(code) >= 0;
}

bool CSpecChar::HasSpecChar(const std::string& text) const
{
    for (size_t pos = 0; pos < text.size();) {
        const size_t next = cp932::NextChar(text, pos);
        // Only two-byte characters can match. The casts to unsigned char keep a byte above 0x7F
        // from turning negative when the code is put together.
        if (next == pos + 2
            && IsSpecChar((unsigned(static_cast<unsigned char>(text[pos])) << 8) | static_cast<unsigned char>(text[pos + 1])))
            return true;
        pos = next;
    }
    return false;
}

std::string CSpecChar::TransSpecialChar(const std::string& text) const
{
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        const size_t next = cp932::NextChar(text, pos);
        if (next == pos + 2
            && IsSpecChar((unsigned(static_cast<unsigned char>(text[pos])) << 8) | static_cast<unsigned char>(text[pos + 1]))) {
            // The replacement also takes two bytes, high byte first, so the text keeps its length.
            out.push_back(char(kReplacementChar >> 8));
            out.push_back(char(kReplacementChar & 0xFF));
        } else {
            out.append(text, pos, next - pos);
        }
        pos = next;
    }
    return out;
}

int CSpecChar::GetCurrentDibNum() const
{
    return NumSpecChars() > 0 ? 1 : 0;
}

// A valid index has one frame, so pictographs stand still; an invalid one has none.
int CSpecChar::GetCurrentAnimationSize(int index) const
{
    return index >= 0 && index < NumSpecChars() ? 1 : 0;
}

QRgb CSpecChar::GetCurrentMaskColor() const
{
    return qRgb(255, 0, 255);
}

std::string CSpecChar::TransJPhoneChar(const std::string& text)
{
    return text;
}
