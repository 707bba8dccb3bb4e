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
constexpr size_t kRtttlMaxDefaults = 20;   // characters of the defaults section
constexpr size_t kRtttlMaxValue = 20;      // characters of one default value
constexpr size_t kRtttlMaxToken = 7;       // characters of one note
constexpr int32_t kRtttlQuarterCode = 5;
constexpr const char* kRtttlNotThisKind = "not an RTTTL file";

struct RtttlDefaults {
    int32_t octave = 5;
    int32_t duration = 4;
    int32_t tempo = 120;
    std::string style;
};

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

RtttlDefaults ParseRtttlDefaults(std::string_view section)
{
    RtttlDefaults d;
    char key = 0;
    std::string value;
    for (const char c : section) {
        if (c == 'o' || c == 'b' || c == 'd' || (c == 's' && key != 's')) {
            key = c;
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
    int64_t octave = d.octave;
    if (i < t.size() && t[i] >= '0' && t[i] <= '8')
        octave = t[i++] - '0';

    int32_t length = -1;
    if (i == t.size())
        length = RtttlLengthCode(duration, false);
    else if (i + 1 == t.size() && t[i] == '.')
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
        note.m_nAttr = !d.style.empty() && d.style[0] == 's' ? CNote::attrStaccato : 0;
    }
    return true;
}

} // namespace

namespace vxrtttl {

CSong* ReadText(CScoreEditor& editor, const char* data, size_t size, std::string* why, vxread::TitleFold* title)
{
    const auto refuse = [why](const char* reason) -> CSong* {
        if (why)
            *why = reason;
        return nullptr;
    };
    std::string_view text(data, size);
    text = text.substr(0, text.find('\0'));
    const bool utf8 = vxread::FileSaysUtf8(text);
    text = vxread::WithoutByteOrderMark(text);
    if (text.empty())
        return refuse(vxread::kEmpty);

    const size_t nameEnd = text.find(':');
    if (nameEnd == std::string_view::npos || nameEnd >= kRtttlMaxNameEnd)
        return refuse(kRtttlNotThisKind);
    const size_t defaultsEnd = text.find(':', nameEnd + 1);
    if (defaultsEnd == std::string_view::npos)  // a defaults section cut short, or no RTTTL
        return refuse(text.size() - nameEnd - 1 <= kRtttlMaxDefaults ? vxread::kEndsEarly : kRtttlNotThisKind);
    const std::string_view section = text.substr(nameEnd + 1, defaultsEnd - nameEnd - 1);
    if (section.empty() || section.size() > kRtttlMaxDefaults)
        return refuse(kRtttlNotThisKind);

    if (title)
        *title = {};
    if (nameEnd > 0) {
        const std::string_view name = text.substr(0, nameEnd);
        editor.SetTitleArtist(title ? vxread::TitleFromBytes(name, title, utf8) : std::string(name), std::string());
    }
    const RtttlDefaults d = ParseRtttlDefaults(section);
    if (d.tempo >= 1 && d.tempo <= 999)
        editor.SetTempo(d.tempo);

    CNoteArray notes;
    int32_t prevLength = kRtttlQuarterCode;
    size_t pos = defaultsEnd + 1;
    while (notes.size() < size_t(CTrack::kMaxNotes)) {
        // One token: up to ',' or the end; CR LF and a lone LF are dropped.
        std::string token;
        bool tooLong = false;
        bool last = true;
        for (; pos < text.size(); ++pos) {
            const char c = text[pos];
            if (c == ',') {
                ++pos;
                last = false;
                break;
            }
            if (c == '\n' || (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n'))
                continue;
            if (token.size() == kRtttlMaxToken)
                tooLong = true;
            else
                token += c;
        }
        if (tooLong || token.empty())
            break;
        auto note = std::make_unique<CNote>();
        if (!ParseRtttlToken(token, d, prevLength, *note))
            break;
        notes.push_back(std::move(note));
        if (last)
            break;
    }

    editor.AddTrack(CScoreEditor::kDefaultInstrument, CScoreEditor::kDefaultVolume, {});
    editor.InsertNotes(notes);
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
    return vxrtttl::ReadText(editor, m_text.data(), m_nLength, &m_strError, &m_title);
}
