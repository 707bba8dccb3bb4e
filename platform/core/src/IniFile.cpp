/*
 * Holds INI text as a preamble and an ordered list of sections with their entries, so comments and
 * order survive a load and save, though blank lines are laid out anew. LoadFromString builds this
 * model, ToString turns it back into text, and SaveAs hands that text to AtomicWriteBytes. Lookups
 * go through FindSection and SameName, where the first match wins. SetString may add quotes
 * through StoredValue, and GetString takes one pair off again. Changes stay in memory until Save
 * or SaveAs is called.
 */
#include "core/IniFile.h"

#include "core/CodePage.h"
#include "core/Exceptions.h"
#include "core/File.h"
#include "core/FileUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace {

// The carriage return is a blank here, so CRLF files load cleanly; ToString writes plain line
// feeds.
constexpr std::string_view kBlanks = " \t\r";

std::string_view Trim(std::string_view s)
{
    const size_t b = s.find_first_not_of(kBlanks);
    if (b == std::string_view::npos)
        return {};
    return s.substr(b, s.find_last_not_of(kBlanks) - b + 1);
}

// Names compare without ASCII case; bytes inside double-byte characters compare exactly.
bool SameName(std::string_view a, std::string_view b)
{
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size();) {
        const size_t next = cp932::NextChar(a, i);
        // The second byte of a double-byte character can look like a letter. Folding it would make
        // 0x83 0x41 equal to 0x83 0x61, which are different characters, so both bytes are compared
        // as they are.
        if (next == i + 1 ? upper(a[i]) != upper(b[i]) : a.compare(i, 2, b.substr(i, 2)) != 0)
            return false;
        i = next;
    }
    return true;
}

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsQuote(char c) { return c == '"' || c == '\''; }

bool IsQuoted(std::string_view v)
{
    return v.size() >= 2 && IsQuote(v.front()) && v.back() == v.front();
}

// Names and values never carry a line break into the file: it would start a new line
// there, i.e. a different value or section.
std::string OneLine(std::string s)
{
    std::replace(s.begin(), s.end(), '\n', ' ');
    return s;
}

// A section or value name as it can stand in the file.
std::string StoredName(const std::string& name)
{
    // Trim returns a view into the temporary from OneLine, so it must be copied to a string within
    // this same expression.
    return std::string(Trim(OneLine(name)));
}

// Stored form of a value: quoted when reading would otherwise trim it or strip its quotes,
// so every value reads back as written.
std::string StoredValue(const std::string& value)
{
    std::string v = OneLine(value);
    // A value that already has quotes gets a second pair, since GetString strips one: 'a' is
    // stored as "'a'" and reads back as 'a'. An empty value stays bare.
    if (!v.empty() && (kBlanks.find(v.front()) != std::string_view::npos ||
                       kBlanks.find(v.back()) != std::string_view::npos || IsQuoted(v)))
        return '"' + v + '"';
    return v;
}

} // namespace

int ParseProfileInt(const std::string& text)
{
    std::string_view s = Trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // 32-bit wrap-around: "4294967295" reads as -1, the value an unsigned write produced.
    uint32_t v = 0;
    // Parsing stops at the first character that is not a digit: "12px" gives 12 and "abc" gives 0.
    for (char c : s) {
        if (c < '0' || c > '9')
            break;
        v = v * 10u + uint32_t(c - '0');
    }
    // Negating as unsigned avoids signed overflow: for "-5", 0 - 5 wraps to 4294967291, which the
    // cast turns into -5.
    if (negative)
        v = 0u - v;
    return static_cast<int>(v);
}

CIniFile::CIniFile(std::string path)
{
    Load(path);
}

bool CIniFile::Load(const std::string& path, int* osError)
{
    // The path is kept even if reading fails, so a later Save can create a file that did not
    // exist.
    m_path = path;
    m_preamble.clear();
    m_sections.clear();
    std::vector<uint8_t> bytes;
    try {
        bytes = ReadWholeFile(path);
    } catch (const CFileException& e) {
        if (osError)
            *osError = e.m_lOsError;
        // A missing file counts as an empty one and returns true, with ENOENT still reported.
        // After a successful read *osError is not written, so callers set it beforehand.
        return e.m_lOsError == ENOENT;
    }
    return LoadFromString(std::string(bytes.begin(), bytes.end()));
}

bool CIniFile::LoadFromString(const std::string& text)
{
    m_preamble.clear();
    m_sections.clear();
    std::unordered_map<std::string, size_t> index;  // upper-case name -> section
    std::string_view rest = text;
    bool first = true;
    Section* current = nullptr;
    while (!rest.empty()) {
        const size_t eol = rest.find('\n');
        std::string_view line = Trim(rest.substr(0, eol));
        // The last line may lack a line feed. Then eol is npos, and eol + 1 would wrap to 0 and
        // loop forever, so the whole rest is removed instead.
        rest.remove_prefix(eol == std::string_view::npos ? rest.size() : eol + 1);
        while (first && line.starts_with(kBom))  // byte-order mark of an editor
            line = Trim(line.substr(kBom.size()));
        if (line.empty())
            continue;
        first = false;
        if (line.front() == '[') {
            // Name up to the last ']' (or the end of the line when there is none).
            const size_t close = line.rfind(']');
            // The last bracket closes the name, so "[a]b]" gives "a]b".
            const std::string name(Trim(line.substr(1, close == std::string_view::npos ? line.npos : close - 1)));
            // A repeated section continues the first one.
            const auto [it, added] = index.try_emplace(cp932::ToUpperAscii(name), m_sections.size());
            if (added)
                m_sections.push_back(Section{name, {}});
            // push_back may move the sections, so the index stores positions and current is taken
            // afresh after each header, the one place where sections are added.
            current = &m_sections[it->second];
            continue;
        }
        const size_t eq = line.front() == ';' ? std::string_view::npos : line.find('=');
        if (!current) {
            m_preamble.emplace_back(line);
            continue;
        }
        // A comment or a line without "=" is kept whole in key and marked raw, so lookups skip it
        // and ToString writes it back. Otherwise the first "=" splits: "a=b=c" has the value
        // "b=c".
        if (eq == std::string_view::npos)
            current->entries.push_back(Entry{std::string(line), {}, true});
        else
            current->entries.push_back(
                Entry{std::string(Trim(line.substr(0, eq))), std::string(Trim(line.substr(eq + 1)))});
    }
    return true;
}

bool CIniFile::Save(int* osError) const
{
    if (m_path.empty()) {
        if (osError)
            *osError = ENOENT;
        return false;
    }
    return SaveAs(m_path, osError);
}

bool CIniFile::SaveAs(const std::string& path, int* osError) const
{
    const std::string text = ToString();
    return vxfs::AtomicWriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()), osError);
}

std::string CIniFile::ToString() const
{
    // CProfile compares two of these texts to see whether its writes changed the file, so equal
    // content must give equal text.
    std::string out;
    for (const auto& line : m_preamble)
        out += line + '\n';
    for (const auto& sec : m_sections) {
        if (&sec != &m_sections.front())
            out += '\n';
        out += '[' + sec.name + "]\n";
        for (const auto& e : sec.entries)
            out += e.raw ? e.key + '\n' : e.key + '=' + e.value + '\n';
    }
    return out;
}

CIniFile::Section* CIniFile::FindSection(const std::string& name)
{
    // as_const selects the const overload; without it this function would call itself endlessly.
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

const CIniFile::Section* CIniFile::FindSection(const std::string& name) const
{
    for (const auto& sec : m_sections)
        if (SameName(sec.name, name))
            return &sec;
    return nullptr;
}

bool CIniFile::HasSection(const std::string& section) const
{
    return FindSection(section) != nullptr;
}

bool CIniFile::HasValue(const std::string& section, const std::string& key) const
{
    const Section* sec = FindSection(section);
    if (!sec)
        return false;
    for (const auto& e : sec->entries)
        if (!e.raw && SameName(e.key, key))
            return true;
    return false;
}

std::string CIniFile::GetString(const std::string& section, const std::string& key,
                                const std::string& def) const
{
    if (const Section* sec = FindSection(section)) {
        for (const auto& e : sec->entries) {
            if (e.raw || !SameName(e.key, key))
                continue;
            if (IsQuoted(e.value))
                return e.value.substr(1, e.value.size() - 2);
            return e.value;
        }
    }
    return def;
}

int CIniFile::GetInt(const std::string& section, const std::string& key, int def) const
{
    const std::string v = GetString(section, key);
    // Only a blank value falls back to def; text without leading digits, such as "abc", gives 0.
    return Trim(v).empty() ? def : ParseProfileInt(v);
}

std::vector<std::string> CIniFile::Sections() const
{
    std::vector<std::string> names;
    for (const auto& sec : m_sections)
        names.push_back(sec.name);
    return names;
}

std::vector<std::string> CIniFile::Keys(const std::string& section) const
{
    std::vector<std::string> keys;
    if (const Section* sec = FindSection(section))
        for (const auto& e : sec->entries)
            if (!e.raw)
                keys.push_back(e.key);
    return keys;
}

void CIniFile::SetString(const std::string& section, const std::string& key, const std::string& value)
{
    // Names are cleaned before the lookup, so " Key " finds and updates "Key" instead of adding a
    // second entry that would read back the same.
    const std::string name = StoredName(section), keyName = StoredName(key);
    Section* sec = FindSection(name);
    if (!sec) {
        m_sections.push_back(Section{name, {}});
        sec = &m_sections.back();
    }
    for (auto& e : sec->entries) {
        // The entry keeps its position and spelling. Among repeated keys the first is changed, the
        // same one that GetString reads.
        if (!e.raw && SameName(e.key, keyName)) {
            e.value = StoredValue(value);
            return;
        }
    }
    sec->entries.push_back(Entry{keyName, StoredValue(value)});
}

void CIniFile::SetInt(const std::string& section, const std::string& key, int value)
{
    SetString(section, key, std::to_string(value));
}

void CIniFile::DeleteValue(const std::string& section, const std::string& key)
{
    // Removes every match, as a repeated key left behind would become the value that GetString
    // finds.
    if (Section* sec = FindSection(section))
        std::erase_if(sec->entries, [&](const Entry& e) { return !e.raw && SameName(e.key, key); });
}

void CIniFile::DeleteSection(const std::string& section)
{
    // The comments stored within the section go with it.
    std::erase_if(m_sections, [&](const Section& s) { return SameName(s.name, section); });
}
