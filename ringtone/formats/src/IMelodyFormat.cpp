#include "ringtone/MelodyText.h"

#include "MelodyTextParts.h"
#include "ringtone/SongSource.h"

#include <algorithm>

namespace {

bool IsIMelodyDot(char c) { return c == '.' || c == ':' || c == ';'; }

// Notes of a melody value. A note is added once its duration digit and any dot signs are read;
// a letter without a duration adds nothing. Never fails.
void ParseIMelodyNotes(std::string_view melody, int32_t startLength, CNoteArray& notes)
{
    static constexpr int32_t kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // a..g
    int32_t length = startLength;
    int32_t octave = 4;
    int32_t accidental = 0;
    int32_t pitch = CNote::kRest;
    bool due = false;
    for (size_t i = 0; i < melody.size(); ++i) {
        const char c = melody[i];
        if (c == '#') {
            accidental = 1;
        } else if (c == '&') {
            accidental = -1;
        } else if (c == '*') {
            if (++i >= melody.size())
                break;
            octave = melody[i] < '4' ? 3 : melody[i] == '4' ? 4 : 5;
        } else if (c >= 'a' && c <= 'g') {
            pitch = 12 * octave + kSemitone[c - 'a'] + accidental;
            octave = 4;
            accidental = 0;
        } else if (c == 'r' || c == 'p') {
            pitch = CNote::kRest;
        } else if (c >= '0' && c <= '5') {
            length = 1 + 2 * (c - '0');  // whole .. thirty-second, plain
            due = true;
        } else if (IsIMelodyDot(c)) {
            if (length % 2 == 1)
                --length;
            due = true;
        } else if (c == '@') {
            ++i;
        }
        if (due && (i + 1 >= melody.size() || !IsIMelodyDot(melody[i + 1]))) {
            due = false;
            if (notes.size() < size_t(CTrack::kMaxNotes) && CNote::IsValidLength(length))
                notes.push_back(std::make_unique<CNote>(length, pitch, 0));
        }
    }
}

void AppendIMelodyNote(std::string& out, const CNote& note)
{
    static constexpr const char* kName[] = {"c", "#c", "d", "#d", "e", "f", "#f", "g", "#g", "a", "#a", "b"};
    // Duration by length code: dotted and plain whole .. thirty-second.
    static constexpr const char* kDuration[] = {"0.", "0", "1.", "1", "2.", "2", "3.", "3", "4.", "4", "5.", "5"};
    if (note.IsRest()) {
        out += 'r';
    } else {
        const int32_t pitch = std::max(note.m_nPitch, 0);
        out += '*' + std::to_string(pitch / 12) + kName[pitch % 12];
    }
    if (CNote::IsValidLength(note.m_nLength))
        out += kDuration[note.m_nLength];
}

} // namespace

CIMelodyFormat::~CIMelodyFormat() = default;

CSong* CIMelodyFormat::Read(std::string_view text)
{
    m_strError.clear();
    m_title = {};
    if (text.empty()) {
        m_strError = vxread::kEmpty;
        return nullptr;
    }
    m_strText = vxmeltext::UpperKeywords(text);
    m_pEditor.reset();
    m_pEditor = std::make_unique<CScoreEditor>();
    CScoreEditor& editor = *m_pEditor;
    const std::string_view keyed = m_strText;
    if (const char* fault = vxmeltext::FrameFault(keyed, "not an iMelody file")) {
        m_strError = fault;
        return nullptr;
    }

    const auto melody = vxmeltext::ApplyHeader(keyed, editor, m_nBeat, m_title);
    CNoteArray notes;
    ParseIMelodyNotes(*melody, m_nDefault1, notes);
    return vxmeltext::FinishSong(editor, notes);
}

bool CIMelodyFormat::Write(const CSong& song, std::string& text) const
{
    text.clear();
    if (song.GetSize() == 0)
        return false;
    text = "BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\n";
    vxmeltext::AppendNameLines(text, song);
    if (song.m_nTempo >= 25 && song.m_nTempo <= 900)
        text += "BEAT:" + std::to_string(song.m_nTempo) + "\r\n";
    text += "STYLE:S1\r\nVOLUME:V7\r\nMELODY:";
    const CTrack& track = *song.GetAt(0);
    for (int i = 0; i < track.GetNoteCount(); ++i)
        AppendIMelodyNote(text, *track.GetNote(i));
    text += "\r\nEND:IMELODY\r\n";
    return true;
}
