/*
 * Rebuilds a song in a score editor so that it fits the limits in a phone's capability record.
 * Convert either copies the song as it is or sends it through Adapt, which first settles tracks,
 * tempo and instruments and then runs AdaptTrack on each track it placed. There the notes pass
 * through a fixed chain: triplets, dotted notes, long notes, short notes, then a filter for count,
 * marks and pitch. The order matters, since later steps rely on what earlier ones leave behind.
 * Changes set m_bChanged and collect warnings, which ConfirmConversion shows to the user.
 */
#include "ringtone/PhoneNoteConverter.h"

#include "ringtone/RingtonePhoneInfo.h"
#include "ringtone/RingtonePhoneStrings.h"
#include "ringtone/Song.h"

#include "core/StringTable.h"
#include "ui/MessageBox.h"

#include <algorithm>

namespace vxphonenote {

using NoteList = std::vector<CNote>;

const CStringTable& ConverterStrings()
{
    static const CStringTable table{
        {CPhoneNoteConverter::kConfirmText,
         "This ringtone file contains notes that are not supported by your mobile phone.\nThe program will "
         "automatically convert the notes into notes that your phone supports."},
        {CPhoneNoteConverter::kNoAudioTracks,
         "- This phone model does not support Audio tracks.  All audio tracks will be deleted. "},
        {CPhoneNoteConverter::kNoPercussion,
         "- This phone model does not support Percussion tracks.  All percussion tracks will be deleted.\n"},
        {CPhoneNoteConverter::kTooManyTracks, "- There are too many tracks.  Excess tracks will be removed."},
        {CPhoneNoteConverter::kTempoNotSupported,
         "- The selected tempo is not supported.  It will be converted to the closest tempo which is supported."},
        {CPhoneNoteConverter::kWrongTriplet, "- There is a wrong triplet.  It will be converted to other note."},
        {CPhoneNoteConverter::kTripletNotSupported, "- This triplet is not supported.  It will be converted."},
        {CPhoneNoteConverter::kDottedNotSupported, "- This dotted note is not supported.  It will be converted."},
        {CPhoneNoteConverter::kLongNoteDivided, "- The long note is not supported.  It will be divided."},
        {CPhoneNoteConverter::kShortNoteConverted,
         "- The short note is not supported.  It will be converted to other note."},
        {CPhoneNoteConverter::kTooManyNotes, "- There are too many notes.  They will be rounded down."},
        {CPhoneNoteConverter::kNoStaccato,
         "- This phone model does not support Staccato.  Staccato will be removed."},
        {CPhoneNoteConverter::kNoTie, "- This phone model does not support Tie.  Tie will be removed."},
        {CPhoneNoteConverter::kLowNotes, "- The file contains some low notes that are not supported by the phone. "
                                         "These will be converted to Rest."},
        {CPhoneNoteConverter::kHighNotes, "- The file contains some high notes that are not supported by the "
                                          "phone. These will be converted to Rest."},
    };
    return table;
}

// Length codes: 0 dotted whole, 1 whole, ... 11 thirty-second (dotted codes are even).
constexpr int32_t kWhole = 1, kHalf = 3, kQuarter = 5, kEighth = 7, kSixteenth = 9, kThirtySecond = 11;

// The tie replaces all bits under attrMarks instead of joining them, while bits outside that mask,
// such as a triplet mark that lies there, are kept.
void SetTieMark(CNote& note)
{
    note.m_nAttr = (note.m_nAttr & ~CNote::attrMarks) | CNote::attrTie;
}

// A triplet group starts at a marked note; it stays only when the next two are marked and all
// three have one length. Marks of broken groups and of the last notes are cleared.
bool FixTripletGroups(NoteList& notes)
{
    bool changed = false;
    size_t i = 0;
    for (; i + 3 <= notes.size();) {
        if (!notes[i].IsTriplet()) {
            ++i;
            continue;
        }
        // Reading i + 1 and i + 2 is within bounds because the loop runs only while three notes
        // are left.
        const bool whole = notes[i + 1].IsTriplet() && notes[i + 2].IsTriplet() &&
                           notes[i + 1].m_nLength == notes[i].m_nLength &&
                           notes[i + 2].m_nLength == notes[i].m_nLength;
        if (!whole) {
            for (size_t k = i; k < i + 3; ++k)
                notes[k].m_nAttr &= ~CNote::attrTriplet;
            changed = true;
        }
        // Moves on by three for whole and broken groups alike, so groups do not overlap and a note
        // already judged is not taken as the start of another group.
        i += 3;
    }
    // Fewer than three notes are left here, too few for a group, so their marks can only be
    // strays.
    for (; i < notes.size(); ++i) {
        if (notes[i].IsTriplet()) {
            notes[i].m_nAttr &= ~CNote::attrTriplet;
            changed = true;
        }
    }
    return changed;
}

// Durations index of the triplet of a length code; -1 for the whole lengths, which have none.
int TripletDurationIndex(int32_t length)
{
    // A dotted code and the plain code after it share one entry: codes 4 and 5 both give 7, the
    // quarter triplet.
    static constexpr int kIndex[] = {-1, -1, 4, 4, 7, 7, 10, 10, 13, 13, 16, 16};
    return CNote::IsValidLength(length) ? kIndex[length] : -1;
}

// Needs the notes as FixTripletGroups leaves them, with marks only in complete groups of three
// equal lengths. All three members then get the same answer from Durations, which keeps the count
// of unplayable notes in step with the groups.
bool ConvertUnsupportedTriplets(NoteList& notes, const CRingtonePhoneInfo& info)
{
    bool changed = false;
    int unplayable = 0;
    NoteList out;
    out.reserve(notes.size());
    for (CNote note : notes) {
        if (!note.IsTriplet()) {
            out.push_back(note);
            continue;
        }
        const int entry = TripletDurationIndex(note.m_nLength);
        if (entry >= 0 && info.Durations[entry] != 0) {
            // A dot makes a note 3/2 as long and a triplet 2/3, which cancel out. The dotted
            // triplet quarter, code 4, therefore becomes the plain quarter, code 5, without a mark
            // and with no change in time.
            if (note.IsDotted()) {
                note.m_nLength += 1;
                note.m_nAttr &= ~CNote::attrTriplet;
                changed = true;
            }
            out.push_back(note);
            continue;
        }
        changed = true;
        // In threes: the middle one goes, the others stay as plain notes.
        if (unplayable++ % 3 == 1)
            continue;
        note.m_nAttr &= ~CNote::attrTriplet;
        out.push_back(note);
    }
    notes.swap(out);
    return changed;
}

// Replaces a dotted note by its plain length tied to the next shorter one, which lasts the same: a
// dotted quarter, code 4, becomes a quarter, code 5, and an eighth, code 7. Whether the phone
// supports those two parts is not asked here; the long and short passes that follow in AdaptTrack
// see to it.
bool SplitUnsupportedDotted(NoteList& notes, const CRingtonePhoneInfo& info)
{
    struct Split {
        int32_t dotted;
        int durationIndex;
        int32_t first;
        int32_t second;  // -1: the note becomes first alone, untied
    };
    // The dotted 32nd has no shorter length code to tie to, so it alone changes its duration, from
    // 3/64 to a 16th.
    static constexpr Split kSplits[] = {
        {0, 0, kWhole, kHalf},         {2, 2, kHalf, kQuarter},         {4, 5, kQuarter, kEighth},
        {6, 8, kEighth, kSixteenth},   {8, 11, kSixteenth, kThirtySecond}, {10, 14, kSixteenth, -1},
    };
    bool changed = false;
    NoteList out;
    out.reserve(notes.size());
    for (const CNote& note : notes) {
        const Split* split = nullptr;
        for (const Split& s : kSplits)
            if (note.m_nLength == s.dotted && info.Durations[s.durationIndex] == 0)
                split = &s;
        if (!split) {
            out.push_back(note);
            continue;
        }
        changed = true;
        CNote first = note;
        first.m_nLength = split->first;
        if (split->second < 0) {
            out.push_back(first);
            continue;
        }
        SetTieMark(first);
        out.push_back(first);
        // The second part keeps the note's own attributes, so a tie that led from the original
        // into the next note still does.
        CNote second = note;
        second.m_nLength = split->second;
        out.push_back(second);
    }
    notes.swap(out);
    return changed;
}

// Dotted codes fall to the default, since SplitUnsupportedDotted has already replaced those the
// phone lacks. The indexes belong to Durations, which also holds dotted and triplet entries, so
// they differ from the length codes.
bool IsUnsupportedLong(const CNote& note, const CRingtonePhoneInfo& info)
{
    switch (note.m_nLength) {
    case kWhole: return info.Durations[1] == 0;
    case kHalf: return info.Durations[3] == 0;
    case kQuarter: return info.Durations[6] == 0;
    case kEighth: return info.Durations[9] == 0;
    default: return false;
    }
}

// The eighth is listed here as well as among the long notes. The long pass runs first and leaves
// no unsupported eighth, but lengthening a 16th can produce one again.
bool IsUnsupportedShort(const CNote& note, const CRingtonePhoneInfo& info)
{
    switch (note.m_nLength) {
    case kThirtySecond: return info.Durations[15] == 0;
    case kSixteenth: return info.Durations[12] == 0;
    case kEighth: return info.Durations[9] == 0;
    default: return false;
    }
}

// One round halves each unsupported note once, and the caller repeats it until none is left. A
// whole note on a phone whose longest plain length is the eighth goes 1, 3, 5, 7 in three rounds
// and ends as eight tied eighths.
void SplitLongNotes(NoteList& notes, const CRingtonePhoneInfo& info)
{
    NoteList out;
    out.reserve(notes.size() * 2);
    for (const CNote& note : notes) {
        if (!IsUnsupportedLong(note, info)) {
            out.push_back(note);
            continue;
        }
        // The second half keeps the original marks and only the first gets the tie, so the chain
        // of ties ends where the original note ended.
        CNote half = note;
        half.m_nLength = note.m_nLength + 2;  // the next shorter plain length
        CNote first = half;
        SetTieMark(first);
        out.push_back(first);
        out.push_back(half);
        // Splitting can double the list in each round, so this bounds its growth. The source notes
        // not yet reached are dropped with the break.
        if (out.size() > size_t(CTrack::kMaxNotes))
            break;  // the track keeps no more
    }
    notes.swap(out);
}

// Going down two codes doubles the plain length: a 32nd, code 11, becomes a 16th, code 9, and in
// the next round an eighth, code 7, if the phone lacks 16ths too. The notes after it start later,
// as nothing is taken away to make up for the added time.
void LengthenShortNotes(NoteList& notes, const CRingtonePhoneInfo& info)
{
    for (CNote& note : notes)
        if (IsUnsupportedShort(note, info))
            note.m_nLength -= 2;
}

} // namespace vxphonenote

using namespace vxphonenote;

CPhoneNoteConverter::CPhoneNoteConverter() = default;

CPhoneNoteConverter::CPhoneNoteConverter(const CSong& song, const CRingtonePhoneInfo* info) : m_pInfo(info)
{
    Convert(song, true);
}

CPhoneNoteConverter::~CPhoneNoteConverter() = default;

// The program's current string table takes precedence, and the built-in English texts serve only
// the ids it does not contain.
const std::string& CPhoneNoteConverter::Text(unsigned id)
{
    const CStringTable& program = CStringTable::Current();
    return program.Contains(id) ? program.Get(id) : ConverterStrings().Get(id);
}

CScoreEditor& CPhoneNoteConverter::Editor()
{
    return m_pEditor ? *m_pEditor : NewEditor();
}

// Duplicates are found by text, not by id, so a warning raised by several tracks is listed once,
// at the place where it first came up.
void CPhoneNoteConverter::AddWarning(unsigned id)
{
    const std::string& text = Text(id);
    if (std::find(m_warnings.begin(), m_warnings.end(), text) == m_warnings.end())
        m_warnings.push_back(text);
}

// Only asks and reports the answer; the song in the editor is not touched, whichever button is
// pressed.
bool CPhoneNoteConverter::ConfirmConversion()
{
    std::string text = Text(kConfirmText) + "\n";
    for (const std::string& w : m_warnings)
        text += "\n" + w;
    return VxMessageBox(text, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK;
}

void CPhoneNoteConverter::Encode(std::vector<uint8_t>&) {}

// Integer division drops the remainder, so a note shorter than kSixteenthTicks counts as 0.
int32_t CPhoneNoteConverter::NoteLengthIn16ths(const CNote& note)
{
    return note.GetTicks() / kSixteenthTicks;
}

// Fills in volumes below 1 before handing out the editor's own song. The master falls back to 100
// and a track falls back to the master: with a song volume of 0 and track volumes of 0 and 80, the
// result is master 100 and tracks 100 and 80. Empty tracks go first, so the loop deals only with
// those that remain.
CSong& CPhoneNoteConverter::ReadWorkingSong()
{
    CScoreEditor& editor = Editor();
    editor.RemoveEmptyTracks();
    const CSong& song = editor.Song();
    const int32_t master = song.m_nVolume < 1 ? 100 : song.m_nVolume;
    editor.SetMasterVolume(master);
    for (int i = 0; i < song.GetSize(); ++i) {
        if (song.GetAt(i)->m_nVolume < 1) {
            editor.SelectTrack(i);
            editor.SetTrackVolume(master);
        }
    }
    return *editor.GetSong();
}

void CPhoneNoteConverter::Convert(const CSong& song, bool adapt)
{
    if (adapt)
        Adapt(song);
    else
        CopySong(song);
}

// Reuses the track at index if the song already has one, otherwise adds one. Callers count up from
// 0, so a single added track is enough to reach the index. They still check SelectTrack
// afterwards, because the song may hold no more tracks.
void CPhoneNoteConverter::PrepareTrack(int index, int32_t instrument, int32_t volume)
{
    CScoreEditor& editor = Editor();
    if (index < editor.Song().GetSize()) {
        editor.SelectTrack(index);
        editor.SetTrackProperties(instrument, volume, {});
    } else {
        editor.SelectTrack(editor.Song().GetSize() - 1);
        editor.AddTrack(instrument, volume, {});
    }
}

// Swaps the whole content of a track through the editor's selection. The notes are cloned because
// the editor takes a list of owning pointers, while the caller goes on working with its own
// values.
void CPhoneNoteConverter::ReplaceTrackNotes(int index, const std::vector<CNote>& notes)
{
    CScoreEditor& editor = Editor();
    if (!editor.SelectTrack(index))
        return;
    editor.SetSelection(0, editor.GetCurTrackPtr()->GetNoteCount());
    editor.DeleteSelection();
    CNoteArray copies;
    copies.reserve(notes.size());
    for (const CNote& n : notes)
        copies.push_back(std::make_unique<CNote>(n));
    editor.InsertNotes(copies);
}

void CPhoneNoteConverter::CopySongProperties(const CSong& song)
{
    CScoreEditor& editor = Editor();
    editor.SetTimeSignature(song.m_nNumerator, song.m_nDenominator, song.m_nFirstBeat);
    editor.SetMasterVolume(song.m_nVolume);
    editor.SetKey(song.m_nMode, song.m_nKey);
}

// A plain copy: it raises no warnings, leaves m_bChanged alone and keeps an empty title or artist
// empty, unlike Adapt.
void CPhoneNoteConverter::CopySong(const CSong& song)
{
    CScoreEditor& editor = Editor();
    editor.NewSong(120);
    for (int i = 0; i < song.GetSize(); ++i) {
        const CTrack* source = song.GetAt(i);
        PrepareTrack(i, source->m_nInstrument, source->m_nVolume);
        if (!editor.SelectTrack(i))
            break;  // the song holds no more tracks
        editor.InsertNotes(source->m_notes);
    }
    editor.SetTitleArtist(song.m_strTitle, song.m_strArtist);
    CopySongProperties(song);
    editor.SetTempo(song.m_nTempo);
}

void CPhoneNoteConverter::Adapt(const CSong& song)
{
    // Without a capability record there is nothing to adapt to. AdaptTrack dereferences m_pInfo
    // unchecked and relies on this exit.
    if (!m_pInfo) {
        CopySong(song);
        return;
    }
    const CRingtonePhoneInfo& info = *m_pInfo;
    CScoreEditor& editor = Editor();
    editor.NewSong(120);

    const bool audioAllowed = info.IsAudioTrackAllowed();
    const bool percussionAllowed = info.IsPercussionAllowed();
    // The first pass only counts and warns, so that the number of tracks to keep is known before
    // the editor receives any.
    int counted = 0;
    for (int i = 0; i < song.GetSize(); ++i) {
        const int32_t instrument = song.GetAt(i)->m_nInstrument;
        if (instrument == CTrack::kAudioTrack) {
            if (audioAllowed)
                ++counted;
            else
                AddWarning(kNoAudioTracks);
        } else if (instrument == CTrack::kPercussion) {
            if (percussionAllowed)
                ++counted;
            else
                AddWarning(kNoPercussion);
        } else if (counted <= info.NumSubTracks) {
            // The test looks at the count before this track, so NumSubTracks 3 still admits a
            // fourth one. Permitted audio and percussion tracks raise the same count without being
            // tested against the limit.
            ++counted;
        } else {
            AddWarning(kTooManyTracks);
        }
    }
    if (counted < song.GetSize())
        m_bChanged = true;
    // The editor then keeps the fresh song from NewSong. If the source had tracks, m_bChanged is
    // already set.
    if (counted == 0)
        return;

    const int32_t tempo = info.SnapTempo(song.m_nTempo);
    if (tempo != song.m_nTempo) {
        AddWarning(kTempoNotSupported);
        m_bChanged = true;
    }
    editor.SetTempo(tempo);

    std::vector<bool> percussion;
    for (int i = 0; i < song.GetSize(); ++i) {
        const CTrack* source = song.GetAt(i);
        int32_t instrument = source->m_nInstrument;
        if ((instrument == CTrack::kAudioTrack && !audioAllowed) ||
            (instrument == CTrack::kPercussion && !percussionAllowed))
            continue;
        // The size of this list is both the number of tracks placed and the index of the next one.
        // Going by number means that the earliest permitted tracks are the ones kept.
        if (int(percussion.size()) == counted) {
            m_bChanged = true;
            break;
        }
        // Only programs index the map, and only programs come out of it.
        if (info.MappedInstYN && instrument >= 0 && instrument < CRingtonePhoneInfo::kNumInstruments) {
            // A mapped value outside the program range is ignored and the original instrument
            // stays.
            const int mapped = info.MappedInst[instrument];
            if (mapped >= 0 && mapped < CRingtonePhoneInfo::kNumInstruments)
                instrument = mapped;
        }
        const int index = int(percussion.size());
        PrepareTrack(index, instrument, source->m_nVolume);
        if (!editor.SelectTrack(index))
            break;
        editor.InsertNotes(source->m_notes);
        // Remembered for AdaptTrack, which leaves percussion pitches out of the range check.
        percussion.push_back(instrument == CTrack::kPercussion);
    }
    for (size_t i = 0; i < percussion.size(); ++i)
        AdaptTrack(int(i), percussion[i]);

    const std::string& untitled = RingtonePhoneText(IDS_UNTITLED);
    editor.SetTitleArtist(song.m_strTitle.empty() ? untitled : song.m_strTitle,
                          song.m_strArtist.empty() ? std::string("Unknown") : song.m_strArtist);
    CopySongProperties(song);
}

// Works on a copy of the track's notes and writes it back after each step that changed something.
// Triplets come first because their conversion counts in threes, and dotted notes come before long
// ones because their parts may need splitting again: without plain quarters, a dotted quarter
// becomes quarter plus eighth, then three eighths.
void CPhoneNoteConverter::AdaptTrack(int index, bool percussion)
{
    const CRingtonePhoneInfo& info = *m_pInfo;
    NoteList notes;
    {
        // The block ends the life of the track pointer before ReplaceTrackNotes starts editing
        // that track.
        const CTrack* track = Editor().Song().GetAt(index);
        notes.reserve(size_t(track->GetNoteCount()));
        for (const auto& n : track->m_notes)
            notes.push_back(*n);
    }
    // The conversion has already run as the first argument, so the notes captured by reference are
    // the new ones when they are written back.
    const auto step = [&](bool changed, unsigned warning) {
        if (!changed)
            return;
        AddWarning(warning);
        m_bChanged = true;
        ReplaceTrackNotes(index, notes);
    };
    step(FixTripletGroups(notes), kWrongTriplet);
    step(ConvertUnsupportedTriplets(notes, info), kTripletNotSupported);
    step(SplitUnsupportedDotted(notes, info), kDottedNotSupported);
    const auto any = [&](auto pred) {
        return std::any_of(notes.begin(), notes.end(), [&](const CNote& n) { return pred(n, info); });
    };
    // Each round shortens the long notes one step; a 16th is never long, so this ends.
    while (any(IsUnsupportedLong)) {
        SplitLongNotes(notes, info);
        step(true, kLongNoteDivided);
    }
    // Each round lengthens one step; a quarter is never short.
    while (any(IsUnsupportedShort)) {
        LengthenShortNotes(notes, info);
        step(true, kShortNoteConverted);
    }

    // The filter: note limit, marks the phone lacks, pitches out of its range. Warnings are
    // listed after the pass, in the order first raised.
    bool changed = false;
    std::vector<unsigned> raised;
    const auto raise = [&](unsigned id) {
        changed = true;
        if (std::find(raised.begin(), raised.end(), id) == raised.end())
            raised.push_back(id);
    };
    // Comes after the splitting, which adds notes. A limit of 0 or less means no limit, and the
    // cut is made at the end of the track.
    if (info.MaxNumNotes > 0 && notes.size() > size_t(info.MaxNumNotes)) {
        notes.resize(size_t(info.MaxNumNotes));
        raise(kTooManyNotes);
    }
    for (CNote& note : notes) {
        if ((note.m_nAttr & CNote::attrStaccato) && !info.StaccatoYN) {
            note.m_nAttr &= ~CNote::attrStaccato;
            raise(kNoStaccato);
        }
        // This also removes the ties set by the split passes, so on such a phone the parts of a
        // divided note stand as separate notes.
        if ((note.m_nAttr & CNote::attrTie) && !info.TieYN) {
            note.m_nAttr &= ~CNote::attrTie;
            raise(kNoTie);
        }
        if (percussion || note.m_nPitch <= 0)
            continue;
        // Both limits are themselves playable: with a range of 45 to 107, pitch 44 becomes a rest
        // and 45 stays.
        const bool low = note.m_nPitch < info.BottomNote, high = note.m_nPitch > info.TopNote;
        if (low || high) {
            note.m_nPitch = CNote::kRest;
            note.m_nAttr &= ~(CNote::attrTenuto | CNote::attrStaccato);  // never on a rest
            raise(low ? kLowNotes : kHighNotes);
        }
    }
    for (unsigned id : raised)
        AddWarning(id);
    if (changed) {
        m_bChanged = true;
        ReplaceTrackNotes(index, notes);
    }
}
