// Host tool: expands the readable FM voice table into the C++ source of the voice set bytes.
// Usage: MakeSmafVoiceSet <table> <output.cpp>. Exits non-zero, writing nothing, on any fault
// in the table. Layout and expansion rules: docs/smaf-voice-set.md.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The regions lie back to back, so these offsets depend on each other: 8 + 1280 * 16 = 20488, +
// 790 * 16 = 33128, + 1280 * 26 = 66408, + 790 * 26 = 86948. The counts are 10 * 128 melody
// entries and 10 * 79 drum entries. A change to one count or width moves everything after it.
constexpr size_t kSetSize = 86948;
constexpr size_t kMelodyNames = 8;
constexpr size_t kDrumNames = 20488;
constexpr size_t kMelodyRecords = 33128;
constexpr size_t kDrumRecords = 66408;
// A zero byte, two id bytes, 22 parameter bytes and the key, as PutRecord lays them out.
constexpr size_t kRecord = 26;
// Notes 13 to 91 are 79 notes; the drum index in main uses that 79 as a literal and has to change
// with this range.
constexpr int kFirstDrumNote = 13;
constexpr int kLastDrumNote = 91;

// An empty vector means that the table has not given that voice; main checks for this before
// expanding.
struct Voices {
    std::vector<uint8_t> two;   // 12 bytes, algorithm 0-1
    std::vector<uint8_t> four;  // 22 bytes, algorithm 2-7
};

// "kind" names the drumvoice row to take the sound from, which may come later in the table. "key"
// becomes the last byte of the record.
struct DrumNote {
    std::string kind;
    int key = 0;
};

[[noreturn]] void Fail(int line, const std::string& what)
{
    std::fprintf(stderr, "voice table line %d: %s\n", line, what.c_str());
    std::exit(1);
}

// Consumes the rest of the row, so a trailing remark after the bytes is a fault too.
std::vector<uint8_t> HexBytes(std::istringstream& in, size_t count, int line)
{
    std::vector<uint8_t> out;
    std::string tok;
    while (in >> tok) {
        size_t used = 0;
        unsigned long v = 0;
        try {
            v = std::stoul(tok, &used, 16);
        } catch (...) {
            used = 0;
        }
        // A failed conversion leaves used at 0, which no token's length matches. The range test
        // still matters for two characters: stoul wraps "-1" round to a huge value.
        if (used != tok.size() || tok.size() != 2 || v > 0xFF)
            Fail(line, "not a hex byte: " + tok);
        out.push_back(static_cast<uint8_t>(v));
    }
    if (out.size() != count)
        Fail(line, "expected " + std::to_string(count) + " bytes");
    return out;
}

int Number(std::istringstream& in, int lo, int hi, int line)
{
    int v = 0;
    if (!(in >> v) || v < lo || v > hi)
        Fail(line, "number out of range " + std::to_string(lo) + ".." + std::to_string(hi));
    return v;
}

std::string Name(std::istringstream& in, int line)
{
    std::string s;
    // 16 bytes is the width of a name slot. PutName does not check, so a longer name would run
    // into the next slot.
    if (!(in >> s) || s.size() > 16)
        Fail(line, "missing name or longer than 16 bytes");
    return s;
}

// Parameters of one voice: the table's voice, its feedback (first byte, bits 3-5) moved on by
// half the bank, and its first operator's total level (byte 5, bits 0-5) by twice the program's
// place in its family.
std::array<uint8_t, 22> Params(const std::vector<uint8_t>& base, int bank, int place)
{
    // A 12-byte voice leaves the last 10 bytes zero.
    std::array<uint8_t, 22> p{};
    std::copy(base.begin(), base.end(), p.begin());
    // The feedback wraps within its three bits: 6 in bank 5 becomes (6 + 2) & 7 = 0. Halving the
    // bank gives an even bank and the odd one after it the same shift.
    const int fb = (((p[0] >> 3) & 7) + bank / 2) & 7;
    p[0] = static_cast<uint8_t>((p[0] & ~0x38) | (fb << 3));
    // The level stops at 63 instead of spilling into the two bits above it: 55 at place 7 would be
    // 69 and becomes 63.
    const int level = std::min(63, (p[5] & 0x3F) + 2 * place);
    p[5] = static_cast<uint8_t>((p[5] & 0xC0) | level);
    return p;
}

// Writes neither padding nor terminator. Shorter names end in zeros only because the set starts
// zeroed, and a 16-byte name fills its slot completely.
void PutName(std::vector<uint8_t>& set, size_t at, const std::string& name)
{
    std::copy(name.begin(), name.end(), set.begin() + static_cast<std::ptrdiff_t>(at));
}

void PutRecord(std::vector<uint8_t>& set, size_t at, uint8_t id1, uint8_t id2,
               const std::array<uint8_t, 22>& params, uint8_t key)
{
    set[at] = 0;
    set[at + 1] = id1;
    set[at + 2] = id2;
    std::copy(params.begin(), params.end(), set.begin() + static_cast<std::ptrdiff_t>(at + 3));
    set[at + 25] = key;
}

} // namespace

// Reads the whole table, checks that it is complete, fills the set in memory and only then writes
// the file. Returns 2 for wrong usage and 1 for other failures.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: MakeSmafVoiceSet <table> <output.cpp>\n");
        return 2;
    }
    std::ifstream table(argv[1]);
    if (!table) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }

    std::map<int, Voices> families;            // by first program
    std::map<std::string, Voices> drumVoices;  // by kind
    std::map<int, std::pair<std::string, std::string>> programs;
    std::map<std::pair<int, int>, std::string> renames;
    std::map<int, DrumNote> drums;
    // The voice that "two" and "four" rows fill. It points into one of the maps above, whose
    // elements stay put as others are added. Program, rename and drum rows do not reset it.
    Voices* open = nullptr;

    std::string text;
    for (int line = 1; std::getline(table, text); ++line) {
        std::istringstream in(text);
        std::string word;
        if (!(in >> word) || word[0] == '#')
            continue;
        if (word == "family") {
            const int first = Number(in, 0, 120, line);
            if (first % 8 != 0 || families.count(first))
                Fail(line, "family must start a new group of eight programs");
            open = &families[first];
        } else if (word == "drumvoice") {
            const std::string kind = Name(in, line);
            if (drumVoices.count(kind))
                Fail(line, "drum voice given twice");
            open = &drumVoices[kind];
        } else if (word == "two" || word == "four") {
            if (open == nullptr)
                Fail(line, "voice bytes outside a family or drum voice");
            const bool four = word == "four";
            std::vector<uint8_t> bytes = HexBytes(in, four ? 22 : 12, line);
            // The low three bits of the first byte choose the algorithm: 0 and 1 belong to
            // two-operator voices, 2 to 7 to four-operator ones. A repeated row of the same sort
            // replaces the earlier bytes.
            const int algorithm = bytes[0] & 7;
            if (four != (algorithm >= 2))
                Fail(line, "algorithm does not match the operator count");
            (four ? open->four : open->two) = std::move(bytes);
        } else if (word == "program") {
            const int p = Number(in, 0, 127, line);
            // The first name serves the even banks and the second the odd ones; a single name
            // serves both.
            std::string two = Name(in, line);
            std::string four;
            if (!(in >> four))
                four = two;
            else if (four.size() > 16)
                Fail(line, "name longer than 16 bytes");
            if (!programs.emplace(p, std::make_pair(two, four)).second)
                Fail(line, "program given twice");
        } else if (word == "rename") {
            const int lsb = Number(in, 0, 9, line);
            const int p = Number(in, 0, 127, line);
            // Unlike a program row, a repeated rename is not a fault: the last one wins.
            renames[{lsb, p}] = Name(in, line);
        } else if (word == "drum") {
            const int note = Number(in, kFirstDrumNote, kLastDrumNote, line);
            DrumNote d;
            d.kind = Name(in, line);
            d.key = Number(in, 13, 108, line);
            if (!drums.emplace(note, d).second)
                Fail(line, "drum note given twice");
        } else {
            Fail(line, "unknown row " + word);
        }
    }

    // Ranges and duplicates were checked row by row, so the right counts mean that nothing is
    // missing. The lookups with at() below rely on this.
    if (families.size() != 16 || programs.size() != 128 ||
        drums.size() != static_cast<size_t>(kLastDrumNote - kFirstDrumNote + 1))
        Fail(0, "need 16 families, 128 programs and every drum note 13-91");
    for (const auto& [first, v] : families)
        if (v.two.empty() || v.four.empty())
            Fail(0, "family " + std::to_string(first) + " lacks a voice");
    for (const auto& [note, d] : drums) {
        auto it = drumVoices.find(d.kind);
        if (it == drumVoices.end() || it->second.two.empty() || it->second.four.empty())
            Fail(0, "drum note " + std::to_string(note) + " has no complete voice " + d.kind);
    }

    // The zeros double as padding for short names.
    std::vector<uint8_t> set(kSetSize, 0);
    const uint8_t head[8] = {'F', 'M', ' ', ' ', 0x00, 0x01, 0x53, 0x9C};
    std::copy(std::begin(head), std::end(head), set.begin());

    for (int lsb = 0; lsb < 10; ++lsb) {
        for (int p = 0; p < 128; ++p) {
            // Bank 1, program 10 gives index 138: its name is at 8 + 138 * 16 = 2216 and its
            // record at 33128 + 138 * 26 = 36716. It takes the four-operator voice of family 8 at
            // place 2, so its level rises by 4.
            const size_t index = static_cast<size_t>(lsb) * 128 + static_cast<size_t>(p);
            const Voices& fam = families.at(p / 8 * 8);
            const bool four = lsb % 2 == 1;
            std::string name = four ? programs.at(p).second : programs.at(p).first;
            if (auto it = renames.find({lsb, p}); it != renames.end())
                name = it->second;
            PutName(set, kMelodyNames + index * 16, name);
            PutRecord(set, kMelodyRecords + index * kRecord, static_cast<uint8_t>(lsb),
                      static_cast<uint8_t>(p), Params(four ? fam.four : fam.two, lsb, p % 8), 0);
        }
    }
    for (int program = 0; program < 10; ++program) {
        for (const auto& [note, d] : drums) {
            // Program 1, note 13 gives index 79, the first entry after program 0's notes.
            // Iterating the map by note does not matter for placement, as the index comes from the
            // note itself.
            const size_t index = static_cast<size_t>(program) * 79 +
                                 static_cast<size_t>(note - kFirstDrumNote);
            const Voices& v = drumVoices.at(d.kind);
            const bool four = program % 2 == 1;
            PutName(set, kDrumNames + index * 16, "Drum");
            // Place 0 leaves the level as the table gives it, so drum programs differ only in
            // feedback and operator count. The first id starts at 10, after the melody banks 0 to
            // 9.
            PutRecord(set, kDrumRecords + index * kRecord, static_cast<uint8_t>(10 + program),
                      static_cast<uint8_t>(program), Params(four ? v.four : v.two, program, 0),
                      static_cast<uint8_t>(d.key));
        }
    }

    std::ostringstream out;
    // A const at namespace scope is local to its source file by default; "extern" lets other files
    // link to the array.
    out << "// Generated by MakeSmafVoiceSet from SmafVoiceSet.txt; edit the table instead.\n"
        << "#include \"ringtone/smaf/SmafVoiceData.h\"\n\n"
        << "namespace smaf {\n\nextern const uint8_t kSmafVoiceSetBytes[" << kSetSize << "] = {";
    for (size_t i = 0; i < set.size(); ++i) {
        if (i % 24 == 0)
            out << "\n   ";
        out << ' ' << static_cast<int>(set[i]) << ',';
    }
    out << "\n};\n\n} // namespace smaf\n";

    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out.str();
    // Closing flushes the buffer, so the check below also catches a write that fails only then,
    // such as on a full disk. The partial file is removed so that a build cannot pick it up.
    file.close();
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
