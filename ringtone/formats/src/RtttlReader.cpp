#include "ringtone/Rtttl.h"

#include "core/File.h"
#include "ringtone/PitchFold.h"
#include "ringtone/Song.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

constexpr size_t kRtttlMaxNameEnd = 255;   // the first ':' must be among the first 255 characters
constexpr size_t kRtttlMaxValue = 20;      // characters of one default value
constexpr size_t kRtttlMaxToken = 7;       // characters of one note, blanks left out
constexpr int32_t kRtttlQuarterCode = 5;
constexpr const char* kRtttlNotThisKind = "not an RTTTL file";

struct RtttlDefaults {
    int32_t octave = 5;
    int32_t duration = 4;
    int32_t tempo = 120;
    std::string style;
};

bool IsRtttlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The first character other than a blank from pos on; 0 at the end.
char NextRtttlChar(std::string_view text, size_t pos)
{
    while (pos < text.size() && IsRtttlBlank(text[pos]))
        ++pos;
    return pos < text.size() ? text[pos] : 0;
}

// Leading decimal digits, saturated at the int32 maximum; 0 when there are none.
int32_t RtttlLeadingNumber(std::string_view value)
{
    int64_t n = 0;
    for (const char c : value) {
        if (c < '0' || c > '9')
            break;
        n = std::min<int64_t>(n * 10 + (c - '0'), std::numeric_limits<int32_t>::max());
    }
    return int32_t(n);
}

void AssignRtttlDefault(RtttlDefaults& d, char key, const std::string& value)
{
    switch (key) {
    case 'o': d.octave = RtttlLeadingNumber(value); break;
    case 'd': d.duration = RtttlLeadingNumber(value); break;
    case 'b': d.tempo = RtttlLeadingNumber(value); break;
    case 's': d.style = value; break;
    default: break;
    }
}

// Keys in either case; blanks, tabs and line breaks are no part of a key or value.
RtttlDefaults ParseRtttlDefaults(std::string_view section)
{
    RtttlDefaults d;
    char key = 0;
    std::string value;
    for (size_t i = 0; i < section.size(); ++i) {
        char c = section[i];
        if (IsRtttlBlank(c))
            continue;
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c == 'o' || c == 'b' || c == 'd' || (c == 's' && key != 's')) {
            key = c;
        } else if (c >= 'a' && c <= 'z' && NextRtttlChar(section, i + 1) == '=') {
            key = '?';  // a key of its own that is not read (loop l=, volume v=): not part of a value
        } else if (c == '=') {
        } else if (c == ',') {
            AssignRtttlDefault(d, key, value);
            value.clear();
        } else if (value.size() < kRtttlMaxValue) {
            value += c;
        }
    }
    AssignRtttlDefault(d, key, value);
    return d;
}

// Length code of an RTTTL duration (1, 2, 4, 8, 16, 32), plain or dotted; -1 for any other.
int32_t RtttlLengthCode(int32_t duration, bool dotted)
{
    int32_t code = -1;
    switch (duration) {
    case 1: code = 1; break;
    case 2: code = 3; break;
    case 4: code = 5; break;
    case 8: code = 7; break;
    case 16: code = 9; break;
    case 32: code = 11; break;
    default: return -1;
    }
    return dotted ? code - 1 : code;
}

// Parses one token; false when it ends before its note character. prevLength carries the length
// of the previous note (quarter before the first) for tokens without a usable length.
bool ParseRtttlToken(std::string_view t, const RtttlDefaults& d, int32_t& prevLength, CNote& note)
{
    size_t i = 0;
    int32_t duration = 0;
    if (t.substr(0, 2) == "16" || t.substr(0, 2) == "32") {
        duration = t[0] == '1' ? 16 : 32;
        i = 2;
    } else if (!t.empty() && (t[0] == '1' || t[0] == '2' || t[0] == '4' || t[0] == '8')) {
        duration = t[0] - '0';
        i = 1;
    } else {
        duration = d.duration;
    }
    if (i >= t.size())
        return false;

    static constexpr int32_t kSemitone[] = {9, 11, 0, 2, 4, 5, 7, 11};  // a..h
    const char name = char(t[i] | 0x20);
    ++i;
    bool rest = name == 'p';
    int32_t semitone = 0;
    if (name >= 'a' && name <= 'h') {
        semitone = kSemitone[name - 'a'];
        if (i < t.size() && t[i] == '#' && name != 'e' && name != 'b' && name != 'h') {
            ++semitone;
            ++i;
        }
    }
    // The dot may stand before the octave too ("c.6"), as many texts write it.
    const bool dotFirst = i + 1 < t.size() && t[i] == '.' && t[i + 1] >= '0' && t[i + 1] <= '8';
    if (dotFirst)
        ++i;
    int64_t octave = d.octave;
    if (i < t.size() && t[i] >= '0' && t[i] <= '8')
        octave = t[i++] - '0';

    int32_t length = -1;
    if (i == t.size())
        length = RtttlLengthCode(duration, dotFirst);
    else if (!dotFirst && i + 1 == t.size() && t[i] == '.')
        length = RtttlLengthCode(duration, true);
    if (length < 0)
        length = prevLength;
    prevLength = length;

    note.m_nLength = length;
    if (rest) {
        note.m_nPitch = CNote::kRest;
        note.m_nAttr = 0;  // the model never marks a rest staccato
    } else {
        note.m_nPitch = FoldPitchByOctaves(semitone + 12 * octave);
        const char style = d.style.empty() ? 0 : char(d.style[0] | 0x20);
        note.m_nAttr = style == 's' ? CNote::attrStaccato : 0;
    }
    return true;
}

// Whether the line holds the start of a tune: a name ended by ':' and a settings section with a
// '=' ended by a second ':'.
bool StartsRtttlTune(std::string_view line)
{
    const size_t nameEnd = line.find(':');
    if (nameEnd == std::string_view::npos || nameEnd >= kRtttlMaxNameEnd)
        return false;
    const size_t defaultsEnd = line.find(':', nameEnd + 1);
    return defaultsEnd != std::string_view::npos &&
           line.substr(nameEnd + 1, defaultsEnd - nameEnd - 1).find('=') != std::string_view::npos;
}

// Whether token (blanks left out) is one note as RTTTL writes it: a duration, a note letter or
// "p", a "#", the octave and a dot before or after it, each but the letter optional.
bool IsRtttlNoteToken(std::string_view t)
{
    size_t i = t.substr(0, 2) == "16" || t.substr(0, 2) == "32" ? 2
             : !t.empty() && (t[0] == '1' || t[0] == '2' || t[0] == '4' || t[0] == '8') ? 1
             : 0;
    if (i >= t.size())
        return false;
    const char name = char(t[i++] | 0x20);
    if (!((name >= 'a' && name <= 'h') || name == 'p'))
        return false;
    const auto skip = [&](auto is) {
        if (i < t.size() && is(t[i]))
            ++i;
    };
    skip([](char c) { return c == '#'; });
    skip([](char c) { return c == '.'; });
    skip([](char c) { return c >= '0' && c <= '8'; });
    skip([](char c) { return c == '.'; });
    return i == t.size();
}

// Whether a line holds nothing but notes separated by ',' (a ',' may end it).
bool IsRtttlNoteLine(std::string_view line)
{
    std::string token;
    bool any = false;
    for (size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ',') {
            if (token.empty() ? i < line.size() || !any : !IsRtttlNoteToken(token))
                return false;
            any = true;
            token.clear();
        } else if (!IsRtttlBlank(line[i])) {
            token += line[i];
        }
    }
    return any;
}

struct RtttlTune {
    std::string text;  // the tune's lines as one
    size_t end = 0;    // where it ends in the file's text
};

// The tune that starts at begin. A line break ends it, unless the tune carries on over lines as
// mail and web pages wrap it: the line's last character other than a blank is a ',' or a ':' and
// no tune starts on the next line, or the next line starts with a ',', or, among the notes, the
// next line holds only notes (the break then parts two notes).
RtttlTune TakeRtttlTune(std::string_view text, size_t begin)
{
    RtttlTune tune;
    char last = 0;
    size_t colons = 0;
    for (size_t pos = begin;;) {
        const size_t eol = std::min(text.find_first_of("\r\n", pos), text.size());
        const std::string_view line = text.substr(pos, eol - pos);
        tune.text += line;
        colons += size_t(std::count(line.begin(), line.end(), ':'));
        if (const size_t at = line.find_last_not_of(" \t"); at != std::string_view::npos)
            last = line[at];
        if (eol == text.size()) {
            tune.end = eol;
            return tune;
        }
        const size_t next = eol + (text.substr(eol, 2) == "\r\n" ? 2 : 1);
        const std::string_view nextLine =
            text.substr(next, std::min(text.find_first_of("\r\n", next), text.size()) - next);
        const bool inNotes = colons >= 2;
        if ((last == ',' || last == ':') && !StartsRtttlTune(nextLine)) {
            tune.text += '\n';
        } else if (NextRtttlChar(nextLine, 0) == ',') {
            tune.text += '\n';
        } else if (inNotes && last != 0 && IsRtttlNoteLine(nextLine)) {
            tune.text += ",\n";
        } else {
            tune.end = eol;
            return tune;
        }
        pos = next;
    }
}

// Tunes that start on the lines from pos on.
int CountRtttlTunes(std::string_view text, size_t pos)
{
    int count = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        count += StartsRtttlTune(text.substr(pos, end - pos)) ? 1 : 0;
        pos = end + 1;
    }
    return count;
}

bool IsRtttlSettingChar(char c)
{
    const char lower = char(c | 0x20);
    return (c >= '0' && c <= '9') || c == '=' || c == ',' || IsRtttlBlank(c) || lower == 'd' || lower == 'o' ||
           lower == 'b' || lower == 's' || lower == 'n' || lower == 'l';
}

std::string Plural(int n, const char* one, const char* many) { return std::to_string(n) + ' ' + (n == 1 ? one : many); }

} // namespace

namespace vxrtttl {

CSong* ReadText(CScoreEditor& editor, const char* data, size_t size, std::string* why, vxread::TitleFold* title,
                std::string* notice)
{
    const auto refuse = [why](std::string reason) -> CSong* {
        if (why)
            *why = std::move(reason);
        return nullptr;
    };
    if (notice)
        notice->clear();
    std::string_view text(data, size);
    text = text.substr(0, text.find('\0'));
    const bool utf8 = vxread::FileSaysUtf8(text);
    text = vxread::WithoutByteOrderMark(text);
    if (text.empty())
        return refuse(vxread::kEmpty);

    // The first tune: from the first line that holds more than blanks to its own end.
    const size_t begin = std::min(text.size(), text.find_first_not_of(" \t\r\n"));
    if (begin == text.size())
        return refuse(std::string(kRtttlNotThisKind) + ": it holds only blanks");
    const RtttlTune taken = TakeRtttlTune(text, begin);
    const size_t tuneEnd = taken.end;
    const std::string_view tune = taken.text;

    const size_t nameEnd = tune.find(':');
    if (nameEnd == std::string_view::npos || nameEnd >= kRtttlMaxNameEnd)
        return refuse(std::string(kRtttlNotThisKind) + ": no ':' ends a name within the first " +
                      std::to_string(kRtttlMaxNameEnd - 1) + " characters of its line");
    const size_t defaultsEnd = tune.find(':', nameEnd + 1);
    if (defaultsEnd == std::string_view::npos) {
        // Cut within the settings when the text ends there with nothing but settings.
        const std::string_view rest = tune.substr(nameEnd + 1);
        const bool cut = tuneEnd == text.size() && std::all_of(rest.begin(), rest.end(), IsRtttlSettingChar);
        return refuse(cut ? std::string(vxread::kEndsEarly)
                          : std::string(kRtttlNotThisKind) + ": no second ':' ends the settings (d=, o=, b=)");
    }
    const std::string_view section = tune.substr(nameEnd + 1, defaultsEnd - nameEnd - 1);
    if (section.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return refuse(std::string(kRtttlNotThisKind) + ": the settings between the two ':' are empty");

    if (title)
        *title = {};
    std::string_view name = tune.substr(0, nameEnd);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.remove_suffix(1);
    if (!name.empty())
        editor.SetTitleArtist(title ? vxread::TitleFromBytes(name, title, utf8) : std::string(name), std::string());
    const RtttlDefaults d = ParseRtttlDefaults(section);
    if (d.tempo >= 1 && d.tempo <= 999)
        editor.SetTempo(d.tempo);

    CNoteArray notes;
    int32_t prevLength = kRtttlQuarterCode;
    size_t pos = defaultsEnd + 1;
    std::string stoppedAt;  // the token that ended the list before the tune's end
    int32_t beyondLimit = 0;
    while (pos < tune.size()) {
        // One token: up to ',' or the tune's end; blanks and line breaks are no part of it.
        size_t end = tune.find(',', pos);
        if (end == std::string_view::npos)
            end = tune.size();
        std::string token;
        bool tooLong = false;
        for (size_t i = pos; i < end; ++i) {
            if (IsRtttlBlank(tune[i]))
                continue;
            if (token.size() == kRtttlMaxToken)
                tooLong = true;
            else
                token += tune[i];
        }
        const bool last = end == tune.size();
        pos = end + 1;
        auto note = std::make_unique<CNote>();
        if (tooLong || token.empty() || !ParseRtttlToken(token, d, prevLength, *note)) {
            if (!token.empty())
                stoppedAt = '"' + token + (tooLong ? "...\"" : "\"");
            else if (!last)
                stoppedAt = "an empty note";
            break;
        }
        if (notes.size() < size_t(CTrack::kMaxNotes))
            notes.push_back(std::move(note));
        else
            ++beyondLimit;
    }

    editor.AddTrack(CScoreEditor::kDefaultInstrument, CScoreEditor::kDefaultVolume, {});
    editor.InsertNotes(notes);
    if (notice) {
        std::string told;
        if (!stoppedAt.empty())
            told += "The notes stop after " + Plural(int(notes.size()), "note", "notes") + ", at " + stoppedAt +
                    ", which is no RTTTL note: the rest of the tune was not read.";
        if (beyondLimit > 0)
            told += std::string(told.empty() ? "" : "\n") + "The tune holds " +
                    std::to_string(notes.size() + size_t(beyondLimit)) + " notes; a track holds " +
                    std::to_string(CTrack::kMaxNotes) + ": the last " + Plural(beyondLimit, "was", "were") +
                    " not read.";
        if (const int more = CountRtttlTunes(text, tuneEnd); more > 0)
            told += std::string(told.empty() ? "" : "\n") + "The file holds " +
                    Plural(more, "more tune", "more tunes") + " after the first; only the first was read.";
        *notice = std::move(told);
    }
    DeleteNotes(notes);
    return editor.GetSong();
}

} // namespace vxrtttl

CRtttlFileReader::CRtttlFileReader(CFile& file) : m_file(file)
{
    // Whatever bytes the file holds from its current position, at most 4 GB - 1.
    char chunk[65536];
    size_t got = 0;
    while ((got = m_file.Read(chunk, sizeof chunk)) > 0) {
        const size_t room = std::numeric_limits<uint32_t>::max() - m_text.size();
        m_text.insert(m_text.end(), chunk, chunk + std::min(got, room));
        if (got > room)
            break;
    }
    m_nLength = uint32_t(m_text.size());
}

CSong* CRtttlFileReader::Read()
{
    CScoreEditor& editor = NewEditor();
    return vxrtttl::ReadText(editor, m_text.data(), m_nLength, &m_strError, &m_title, &m_strNotice);
}
