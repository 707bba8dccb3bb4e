/*
 * Converts between eMelody text and songs. Reading unfolds the text, picks the first tune, checks
 * its frame and applies its header to a fresh score editor, then parses the notes and hands them
 * to that editor. Writing goes straight from the song's first track to text, and lengths or
 * octaves the notation lacks are replaced by ones it has.
 */
#include "ringtone/MelodyText.h"

#include "MelodyTextParts.h"
#include "ringtone/SongSource.h"

#include <algorithm>

namespace {

// Notes of a melody value, as far as a track holds; played counts them all. False for "(" not
// followed by "b)".
bool ParseEMelodyNotes(std::string_view melody, CNoteArray& notes, uint64_t& played)
{
    static constexpr int32_t kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // a..g
    // Starts at octave 3; 64 bits keep a long run of "+" from overflowing before the pitch is
    // folded.
    int64_t octave = 3;
    int32_t accidental = 0;
    for (size_t i = 0; i < melody.size(); ++i) {
        const char c = melody[i];
        const char lower = char(c | 0x20);
        if (c == '#') {
            accidental = 1;
        } else if (c == '(') {
            if (melody.substr(i + 1, 2) != "b)")
                return false;
            accidental = -1;
            // Steps over "b)" too, or its b would be read as a note.
            i += 2;
        } else if (c == '+') {
            ++octave;
        } else if ((lower >= 'a' && lower <= 'g') || lower == 'p') {
            const bool upper = c != lower;
            const bool dotted = i + 1 < melody.size() && melody[i + 1] == '.';
            if (dotted)
                ++i;
            // Upper case: half, dotted doubles to whole; lower case: eighth, dotted to quarter.
            const int32_t length = upper ? (dotted ? 1 : 3) : (dotted ? 5 : 7);
            // "+#c" gives 12 × 4 + 0 + 1 = 49 before folding.
            const int32_t pitch = lower == 'p'
                ? CNote::kRest
                : FoldPitchByOctaves(12 * octave + kSemitone[lower - 'a'] + accidental);
            ++played;
            if (notes.size() < size_t(CTrack::kMaxNotes))
                notes.push_back(std::make_unique<CNote>(length, pitch, 0));
            // Octave signs and accidentals hold for one note; a rest uses them up too.
            octave = 3;
            accidental = 0;
        }
    }
    return true;
}

// Length codes 0 and 1 become a dotted capital, 2 and 3 a plain capital, 4 and 5 a dotted small
// letter, others a plain small letter. Pitch 49 with length 1 gives "+#C.".
void AppendEMelodyNote(std::string& out, const CNote& note)
{
    // Pitch class to "#" and letter; the letter's case carries the length.
    static constexpr const char* kName[] = {"c", "#c", "d", "#d", "e", "f", "#f", "g", "#g", "a", "#a", "b"};
    const int32_t length = note.m_nLength;
    const bool upper = length >= 0 && length <= 3;
    const bool dot = length == 0 || length == 1 || length == 4 || length == 5;
    std::string name;
    if (note.IsRest()) {
        name = "p";
    } else {
        const int32_t pitch = std::max(note.m_nPitch, 0);
        // Octaves outside 3 to 5 lose their height but keep the pitch class: 76 is in octave 6 and
        // comes out as "++e".
        const int32_t octave = std::clamp(pitch / 12, 3, 5);
        out.append(size_t(octave - 3), '+');
        name = kName[pitch % 12];
    }
    if (upper)
        for (char& c : name)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
    out += name;
    if (dot)
        out += '.';
}

} // namespace

CEMelodyFormat::~CEMelodyFormat() = default;

CSong* CEMelodyFormat::Read(std::string_view text)
{
    m_strError.clear();
    m_strNotice.clear();
    m_title = {};
    // A byte-order mark is evidence of UTF-8 for the title, and no part of the first line.
    const bool utf8 = vxread::FileSaysUtf8(text);
    text = vxread::WithoutByteOrderMark(text);
    if (text.empty()) {
        m_strError = vxread::kEmpty;
        return nullptr;
    }
    m_strText = vxmeltext::UpperKeywords(vxmeltext::Unfold(text));
    // The previous editor goes first, so a failure further down does not leave the old score in
    // place.
    m_pEditor.reset();
    m_pEditor = std::make_unique<CScoreEditor>();
    CScoreEditor& editor = *m_pEditor;
    int moreTunes = 0;
    const std::string_view keyed = vxmeltext::FirstTune(m_strText, moreTunes);
    if (const char* fault = vxmeltext::FrameFault(keyed, "not an eMelody file")) {
        m_strError = fault;
        return nullptr;
    }

    const auto melody = vxmeltext::ApplyHeader(keyed, utf8, editor, m_nBeat, m_title);
    CNoteArray notes;
    uint64_t played = 0;
    if (!ParseEMelodyNotes(*melody, notes, played)) {
        m_strError = "a \"(\" in the melody is not \"(b)\"";
        return nullptr;
    }
    // played counts on past the track limit where notes stops, so the two differ when notes were
    // left out.
    m_strNotice = vxmeltext::ReadNotice(played, notes.size(), moreTunes);
    return vxmeltext::FinishSong(editor, notes);
}

bool CEMelodyFormat::Write(const CSong& song, std::string& text) const
{
    text.clear();
    // A song without tracks fails with text left empty.
    if (song.GetSize() == 0)
        return false;
    text = "BEGIN:EMELODY\r\nVERSION:1.0\r\n";
    vxmeltext::AppendNameLines(text, song);
    text += "MELODY:";
    const CTrack& track = *song.GetAt(0);
    for (int i = 0; i < track.GetNoteCount(); ++i)
        AppendEMelodyNote(text, *track.GetNote(i));
    text += "\r\nEND:EMELODY\r\n";
    return true;
}
