/*
 * Converts contacts between vCard text and ContactCard, and finds, reads and creates card files in
 * a folder. Reading joins folded lines, splits each into name, types and raw value, and fills the
 * card from the first BEGIN to END block. Writing goes the other way: values are escaped, then
 * whole lines are folded. The order of the TEL lines carries meaning, so the parser and the
 * formatter have to change together.
 */
#include "vxext/ContactCards.h"

#include "core/FileUtil.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace vxcards {
namespace {

std::string CardUpper(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return r;
}

// Content lines with folded continuations joined (CR LF or LF, then one blank or tab).
std::vector<std::string> CardUnfold(std::string_view text)
{
    // Example: "TEL:12", CR LF, " 34" gives the single line "TEL:1234". Just one leading blank or
    // tab is dropped, so further blanks belong to the value.
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // A folded line at the very start has nothing to join and is kept as a line of its own.
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty())
            lines.back().append(line.substr(1));
        else
            lines.emplace_back(line);
        pos = end + 1;
    }
    return lines;
}

std::string CardUnescape(std::string_view v)
{
    std::string r;
    r.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        // A backslash at the very end has no partner and is copied as it is. Any other escaped
        // character stands for itself, so "\," becomes a comma.
        if (v[i] == '\\' && i + 1 < v.size()) {
            const char n = v[++i];
            r += (n == 'n' || n == 'N') ? '\n' : n;
        } else {
            r += v[i];
        }
    }
    return r;
}

std::string CardEscape(std::string_view v)
{
    // CR is dropped and LF becomes a backslash and n, so CR LF in a value yields one escaped break
    // and no raw line break gets into the output.
    std::string r;
    for (char c : v) {
        if (c == '\\' || c == ',' || c == ';') {
            r += '\\';
            r += c;
        } else if (c == '\n') {
            r += "\\n";
        } else if (c != '\r') {
            r += c;
        }
    }
    return r;
}

struct CardLine {
    std::string name;                // upper case, group prefix removed
    std::vector<std::string> types;  // upper case TYPE values and bare parameters
    std::string value;               // raw
};

std::optional<CardLine> CardSplit(const std::string& line)
{
    // A colon inside double quotes belongs to a parameter, so the value starts after the first
    // unquoted one.
    bool quoted = false;
    size_t colon = std::string::npos;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    // Without a colon, or with nothing before it, the line has no property name and the caller
    // skips it.
    if (colon == std::string::npos || colon == 0)
        return std::nullopt;
    CardLine out;
    out.value = line.substr(colon + 1);
    std::string head = line.substr(0, colon);
    std::vector<std::string> parts;
    size_t p = 0;
    while (true) {
        const size_t semi = head.find(';', p);
        parts.push_back(head.substr(p, semi == std::string::npos ? std::string::npos : semi - p));
        if (semi == std::string::npos)
            break;
        p = semi + 1;
    }
    std::string name = parts[0];
    // The group prefix ends at the last dot: "item1.TEL" becomes "TEL".
    if (const size_t dot = name.rfind('.'); dot != std::string::npos)
        name = name.substr(dot + 1);
    out.name = CardUpper(name);
    for (size_t i = 1; i < parts.size(); ++i) {
        std::string param = parts[i];
        const size_t eq = param.find('=');
        // A parameter without "=" counts as a type, so "TEL;CELL" and "TEL;TYPE=CELL" give the
        // same result. Other named parameters are skipped.
        if (eq != std::string::npos) {
            if (CardUpper(param.substr(0, eq)) != "TYPE")
                continue;
            param = param.substr(eq + 1);
        }
        size_t q = 0;
        while (true) {
            // Commas are split before the quotes are removed, so TYPE="work,voice" gives WORK and
            // VOICE.
            const size_t comma = param.find(',', q);
            std::string t = param.substr(q, comma == std::string::npos ? std::string::npos : comma - q);
            t.erase(std::remove(t.begin(), t.end(), '"'), t.end());
            out.types.push_back(CardUpper(t));
            if (comma == std::string::npos)
                break;
            q = comma + 1;
        }
    }
    return out;
}

bool CardHas(const CardLine& l, const char* type)
{
    return std::find(l.types.begin(), l.types.end(), type) != l.types.end();
}

// Folds at 75 octets without splitting a UTF-8 sequence.
void CardAppendFolded(std::string& out, const std::string& line)
{
    size_t pos = 0;
    // The limit counts octets, not characters. Continuations get 74 because their leading blank
    // counts too: an ASCII line of 160 octets is cut into 75, 74 and 11.
    size_t limit = 75;
    while (line.size() - pos > limit) {
        size_t cut = pos + limit;
        // Octets of the form 10xxxxxx continue a character, so the cut moves back to a lead octet.
        // Stopping at pos + 1 makes each round consume at least one octet, even on malformed text.
        while (cut > pos + 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        out.append(line, pos, cut - pos);
        out += "\r\n ";
        pos = cut;
        limit = 74;
    }
    out.append(line, pos, std::string::npos);
    out += "\r\n";
}

} // namespace

// Returns the first card in the text, and only once its END line is reached. A card cut short
// gives nullopt, not a partly filled result.
std::optional<ContactCard> ParseContactCard(std::string_view text)
{
    if (text.size() > kMaxCardFileBytes)
        return std::nullopt;
    ContactCard card;
    bool inCard = false;
    int work = 0, home = 0;
    bool haveEmail = false, havePrimary = false, haveMobile = false, haveFn = false;
    for (const std::string& raw : CardUnfold(text)) {
        const auto line = CardSplit(raw);
        if (!line)
            continue;
        if (!inCard) {
            if (line->name == "BEGIN" && CardUpper(line->value) == "VCARD")
                inCard = true;
            continue;
        }
        if (line->name == "END" && CardUpper(line->value) == "VCARD")
            return card;
        const std::string value = CardUnescape(line->value);
        // This test comes before the counters, so an empty TEL does not use up the slot of a later
        // number.
        if (value.empty() && (line->name == "TEL" || line->name == "EMAIL"))
            continue;  // no number or address
        // The first FN and the first EMAIL win. The flags are needed because an FN may be present
        // but empty.
        if (line->name == "FN" && !haveFn) {
            card.fullName = value;
            haveFn = true;
        } else if (line->name == "EMAIL" && !haveEmail) {
            card.email = value;
            haveEmail = true;
        } else if (line->name == "KIND" || line->name == "X-ADDRESSBOOKSERVER-KIND") {
            card.isGroup = CardUpper(value) == "GROUP";
        } else if (line->name == "TEL") {
            // CELL is tested before WORK and HOME, so a number typed WORK and CELL is stored as
            // the mobile number.
            if (CardHas(*line, "CELL")) {
                if (!haveMobile)
                    card.mobileTel = value;
                haveMobile = true;
            } else if (CardHas(*line, "WORK")) {
                if (work == 0)
                    card.businessTel = value;
                else if (work == 1)
                    card.business2Tel = value;
                // Counting goes on past two, so a third work number is ignored and does not
                // overwrite the second.
                ++work;
            } else if (CardHas(*line, "HOME")) {
                if (home == 0)
                    card.homeTel = value;
                else if (home == 1)
                    card.home2Tel = value;
                ++home;
            } else if (!havePrimary) {
                card.primaryTel = value;
                havePrimary = true;
            }
        }
    }
    return std::nullopt;
}

std::string FormatContactCard(const ContactCard& card, const std::string& uid)
{
    std::string out;
    CardAppendFolded(out, "BEGIN:VCARD");
    CardAppendFolded(out, "VERSION:3.0");
    CardAppendFolded(out, "UID:" + CardEscape(uid));
    CardAppendFolded(out, "FN:" + CardEscape(card.fullName));
    // The whole name goes into the first of the five N components. The four semicolons leave the
    // other four empty.
    CardAppendFolded(out, "N:" + CardEscape(card.fullName) + ";;;;");
    if (card.isGroup)
        CardAppendFolded(out, "X-ADDRESSBOOKSERVER-KIND:group");
    if (!card.email.empty())
        CardAppendFolded(out, "EMAIL;TYPE=INTERNET:" + CardEscape(card.email));
    // The parser tells the two WORK and the two HOME numbers apart by order alone. It has no
    // branch for VOICE, so that number falls through to primaryTel.
    const std::pair<const char*, const std::string*> tels[] = {
        {"VOICE", &card.primaryTel}, {"WORK", &card.businessTel}, {"WORK", &card.business2Tel},
        {"CELL", &card.mobileTel},   {"HOME", &card.homeTel},     {"HOME", &card.home2Tel}};
    for (const auto& [type, value] : tels)
        if (!value->empty())
            CardAppendFolded(out, std::string("TEL;TYPE=") + type + ":" + CardEscape(*value));
    CardAppendFolded(out, "END:VCARD");
    return out;
}

std::vector<std::string> ListCardFiles(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    // A folder that cannot be opened gives an empty list, not an exception.
    if (ec)
        return {};
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const auto& p = it->path();
        if (p.extension() == ".vcf" && it->is_regular_file(ec))
            names.push_back(p.filename().string());
        // The cap is applied in directory order, before the names are sorted.
        if (names.size() >= kMaxCardsPerFolder)
            break;
    }
    std::sort(names.begin(), names.end());
    for (auto& n : names)
        n = folder + "/" + n;
    return names;
}

std::optional<ContactCard> ReadCardFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // One byte more than the limit is requested, so an oversized file yields a buffer that
    // ParseContactCard rejects by its size.
    std::string bytes(kMaxCardFileBytes + 1, '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(size_t(in.gcount()));
    return ParseContactCard(bytes);
}

std::string SaveNewCard(const std::string& folder, const ContactCard& card)
{
    // Seeded once per process; later calls continue the same sequence.
    static std::mt19937_64 gen{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char uid[40];
        std::snprintf(uid, sizeof uid, "vx-%016llx", static_cast<unsigned long long>(gen()));
        const std::string path = folder + "/" + uid + ".vcf";
        // A taken name costs one of the 100 attempts. The uid inside the card always equals the
        // file name without its extension.
        if (vxfs::FileExists(path))
            continue;
        const std::string text = FormatContactCard(card, uid);
        if (!vxfs::AtomicWriteBytes(path, std::vector<uint8_t>(text.begin(), text.end())))
            return {};
        return path;
    }
    return {};
}

} // namespace vxcards
