/*
 * Builds three tables that map carrier Shift-JIS codes to Unicode sequences, from a text file with
 * four fields per line. Load reads the file within a size limit, Parse handles it line by line,
 * and invalid lines are dropped without stopping the rest. Each finished table is sorted by code
 * and holds a code once. System keeps one shared result for the whole process.
 */
#include "vxext/EmojiSources.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>

namespace vxemoji {
namespace {

constexpr size_t kMaxSequence = 8;

bool ParseHex(std::string_view s, unsigned& value)
{
    // Six digits reach past 10FFFF and cannot overflow the value. The end test below refuses
    // trailing characters, so "12G4" fails although "12" would parse.
    if (s.empty() || s.size() > 6)
        return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 16);
    return ec == std::errc() && end == s.data() + s.size();
}

bool ParseUnicode(std::string_view field, std::u32string& out)
{
    out.clear();
    size_t pos = 0;
    while (pos < field.size()) {
        const size_t space = std::min(field.find(' ', pos), field.size());
        unsigned cp = 0;
        // Refuses surrogates, values beyond Unicode and a ninth code point. Two blanks in a row
        // leave an empty piece, which ParseHex refuses.
        if (!ParseHex(field.substr(pos, space - pos), cp) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)
            || out.size() == kMaxSequence)
            return false;
        out.push_back(char32_t(cp));
        pos = space + 1;
    }
    return !out.empty();
}

// A double-byte Shift-JIS code: lead 81-9F or E0-FC, trail 40-FC without 7F.
bool ParseShiftJis(std::string_view field, unsigned& code)
{
    if (field.size() != 4 || !ParseHex(field, code))
        return false;
    // For 889F the lead is 88 and the trail 9F, and both are in range.
    const unsigned lead = code >> 8;
    const unsigned trail = code & 0xFF;
    const bool leadOk = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    return leadOk && trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
}

void ParseLine(std::string_view line, std::array<std::vector<Pictograph>, 3>& out)
{
    line = line.substr(0, line.find('#'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    if (line.empty())
        return;
    std::array<std::string_view, 4> fields;
    size_t pos = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        const size_t semi = line.find(';', pos);
        // The first three fields must end at a semicolon and the fourth must not contain one.
        if ((i < 3) != (semi != std::string_view::npos))
            return;  // not exactly four fields
        fields[i] = line.substr(pos, i < 3 ? semi - pos : std::string_view::npos);
        pos = semi + 1;
    }
    Pictograph p;
    if (!ParseUnicode(fields[0], p.unicode))
        return;
    // Zero marks an empty field; it cannot clash with a real code, as the smallest accepted one is
    // 8140. All three are checked before one is stored, so a bad line adds nothing.
    std::array<unsigned, 3> codes{};
    for (size_t i = 0; i < 3; ++i)
        if (!fields[i + 1].empty() && !ParseShiftJis(fields[i + 1], codes[i]))
            return;
    for (size_t i = 0; i < 3; ++i)
        if (codes[i] != 0)
            out[i].push_back({codes[i], p.unicode});
}

} // namespace

Sets Parse(std::string_view text)
{
    Sets sets;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t nl = std::min(text.find('\n', pos), text.size());
        ParseLine(text.substr(pos, nl - pos), sets.carriers);
        pos = nl + 1;
    }
    for (auto& set : sets.carriers) {
        // The stable sort keeps equal codes in file order, so unique retains the one that came
        // first.
        std::stable_sort(set.begin(), set.end(), [](const Pictograph& a, const Pictograph& b) { return a.sjis < b.sjis; });
        set.erase(std::unique(set.begin(), set.end(), [](const Pictograph& a, const Pictograph& b) { return a.sjis == b.sjis; }),
                  set.end());
    }
    return sets;
}

Sets Load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::string text;
    // The extra byte shows whether the file is larger than the limit; if so, it is refused whole.
    text.resize(kMaxFileBytes + 1);
    in.read(text.data(), std::streamsize(text.size()));
    if (in.bad())
        return {};
    const auto got = size_t(in.gcount());
    if (got > kMaxFileBytes)
        return {};
    text.resize(got);
    return Parse(text);
}

const Sets& System()
{
    // Loaded on first use and then kept. If the file cannot be read, the tables stay empty until
    // the process ends.
    static const Sets sets = Load("/usr/share/unicode/EmojiSources.txt");
    return sets;
}

} // namespace vxemoji
