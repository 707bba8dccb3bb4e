#include "ringtone/MelodyText.h"

#include "MelodyTextParts.h"
#include "ringtone/SongSource.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

bool IsIMelodyDot(char c) { return c == '.' || c == ':' || c == ';'; }

// Effect words a melody may hold between notes; they sound no note.
constexpr std::string_view kIMelodyEffects[] = {"ledoff", "ledon", "vibeoff", "vibeon", "backoff", "backon"};

// A repeat block "(...@n)" being read: where its notes start and how many it plays.
struct IMelodyBlock {
    size_t firstNote = 0;
    uint64_t playedBefore = 0;
    uint64_t count = 1;  // 0 (endless) plays once
};

constexpr uint64_t kPlayedCap = uint64_t(1) << 62;

uint64_t SaturatedProduct(uint64_t a, uint64_t b)
{
    return b != 0 && a > kPlayedCap / b ? kPlayedCap : std::min(a * b, kPlayedCap);
}

// Notes of a melody value, repeat blocks expanded as far as a track holds. A note is added once
// its duration digit and any dot signs are read; a letter without a duration adds nothing.
// Volume steps and effect words are passed over. Never fails.
struct IMelodyParse {
    uint64_t played = 0;  // notes the melody plays, repeats included (saturated)
    bool endless = false; // a block repeats without end
};

IMelodyParse ParseIMelodyNotes(std::string_view melody, int32_t startLength, CNoteArray& notes)
{
    static constexpr int32_t kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // a..g
    const size_t limit = size_t(CTrack::kMaxNotes);
    IMelodyParse result;
    std::vector<IMelodyBlock> blocks;
    int32_t length = startLength;
    int32_t octave = 4;
    int32_t accidental = 0;
    int32_t pitch = CNote::kRest;
    bool due = false;
    for (size_t i = 0; i < melody.size(); ++i) {
        const char c = melody[i];
        const std::string_view rest = melody.substr(i);
        if (const auto word = std::find_if(std::begin(kIMelodyEffects), std::end(kIMelodyEffects),
                                           [rest](std::string_view w) { return rest.substr(0, w.size()) == w; });
            word != std::end(kIMelodyEffects)) {
            i += word->size() - 1;
            continue;
        }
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
        } else if (c == 'V') {
            // Volume: "V+", "V-" or a level of one or two digits.
            if (i + 1 < melody.size() && (melody[i + 1] == '+' || melody[i + 1] == '-'))
                ++i;
            else
                for (int d = 0; d < 2 && i + 1 < melody.size() && melody[i + 1] >= '0' && melody[i + 1] <= '9'; ++d)
                    ++i;
        } else if (c == '(') {
            blocks.push_back({notes.size(), result.played, 1});
        } else if (c == '@') {
            if (blocks.empty()) {
                ++i;  // outside a block the sign and the character after it say nothing
            } else {
                while (i + 1 < melody.size() && (melody[i + 1] == ' ' || melody[i + 1] == '\t'))
                    ++i;  // blanks before the count, as around the notes
                uint64_t n = 0;
                for (; i + 1 < melody.size() && melody[i + 1] >= '0' && melody[i + 1] <= '9'; ++i)
                    n = std::min<uint64_t>(n * 10 + uint64_t(melody[i + 1] - '0'), kPlayedCap);
                blocks.back().count = n;
            }
        } else if (c == ')' && !blocks.empty()) {
            const IMelodyBlock block = blocks.back();
            blocks.pop_back();
            result.endless = result.endless || block.count == 0;
            const uint64_t times = std::max<uint64_t>(block.count, 1);
            const size_t end = notes.size();
            for (uint64_t t = 1; t < times && notes.size() < limit && block.firstNote < end; ++t)
                for (size_t k = block.firstNote; k < end && notes.size() < limit; ++k)
                    notes.push_back(std::make_unique<CNote>(*notes[k]));
            result.played = std::min(block.playedBefore + SaturatedProduct(result.played - block.playedBefore, times),
                                     kPlayedCap);
        }
        if (due && (i + 1 >= melody.size() || !IsIMelodyDot(melody[i + 1]))) {
            due = false;
            if (CNote::IsValidLength(length)) {
                result.played = std::min(result.played + 1, kPlayedCap);
                if (notes.size() < limit)
                    notes.push_back(std::make_unique<CNote>(length, pitch, 0));
            }
        }
    }
    return result;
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
    m_pEditor.reset();
    m_pEditor = std::make_unique<CScoreEditor>();
    CScoreEditor& editor = *m_pEditor;
    int moreTunes = 0;
    const std::string_view keyed = vxmeltext::FirstTune(m_strText, moreTunes);
    if (const char* fault = vxmeltext::FrameFault(keyed, "not an iMelody file")) {
        m_strError = fault;
        return nullptr;
    }

    const auto melody = vxmeltext::ApplyHeader(keyed, utf8, editor, m_nBeat, m_title);
    CNoteArray notes;
    const IMelodyParse parse = ParseIMelodyNotes(*melody, m_nDefault1, notes);
    m_strNotice = vxmeltext::ReadNotice(parse.played, notes.size(), moreTunes);
    if (parse.endless)
        m_strNotice.insert(0, std::string("A repeat without end (@0) was read once.") + (m_strNotice.empty() ? "" : "\n"));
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
