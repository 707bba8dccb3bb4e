/*
 * Keeps a song's tracks, chords and properties, and reads and writes them as one archive record.
 * The song owns its tracks and each track points back to it, because bar numbers come from the
 * song's time signature and first beat: code that changes either, or brings in a track, must
 * renumber the bars. The Replace, Move and Swap methods trade the caller's values for the song's,
 * so a second call with the same variables can take the change back. Store and Load must keep one
 * field order, with the time signature ahead of the tracks.
 */
#include "ringtone/Song.h"

#include "core/Archive.h"
#include "vxext/SpecChar.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

// Smallest track record: version, volume, instrument, mute, empty WAVE list, note count.
constexpr uint64_t kMinTrackRecordSize = 28;
// Chord entry: code and user-set flag.
constexpr uint64_t kChordRecordSize = 8;

} // namespace

CSong::CSong(int32_t tempo) : m_nTempo(tempo) {}

CSong::~CSong()
{
    DeleteAllTracks();
}

void CSong::DeleteAllTracks()
{
    while (!m_tracks.empty())
        m_tracks.pop_back();
}

int CSong::AddNote(int track, int32_t length, int32_t pitch)
{
    if (!IsValidTrack(track) || !CNote::IsValidLength(length)
        || (pitch != CNote::kRest && !CNote::IsValidPitch(pitch)))
        return -1;
    CTrack& t = *GetAt(track);
    auto note = std::make_unique<CNote>(length, pitch, 0);
    const int index = t.InsertNote(note);
    // InsertNote leaves the cursor where it was; moving it behind the new note makes the next
    // AddNote land after this one.
    if (index >= 0)
        t.SetSelection(index + 1, index + 1);
    return index;
}

CTrack* CSong::InsertNewTrack(int index, int32_t instrument, int32_t volume, const CWaveEntryArray& waves)
{
    auto track = std::make_unique<CTrack>(this, instrument, volume, waves);
    CTrack* raw = track.get();
    // A refused track stays with the local pointer and dies here, so raw must not be handed out
    // then.
    return InsertTrack(index, track) ? raw : nullptr;
}

bool CSong::InsertTrack(int index, std::unique_ptr<CTrack>& track)
{
    // On refusal the caller still owns the track; on success its pointer is left empty.
    if (!track || GetSize() >= kMaxTracks || !track->IsStorable())
        return false;
    // The owner is set before numbering, since RenumberBars reads the time signature and first
    // beat through m_pSong.
    track->m_pSong = this;
    track->RenumberBars();
    m_tracks.insert(m_tracks.begin() + std::clamp(index, 0, GetSize()), std::move(track));
    return true;
}

std::unique_ptr<CTrack> CSong::RemoveTrack(int index)
{
    if (!IsValidTrack(index))
        return nullptr;
    std::unique_ptr<CTrack> track = std::move(m_tracks[size_t(index)]);
    m_tracks.erase(m_tracks.begin() + index);
    return track;
}

void CSong::SetTrackVolume(int index, int32_t volume)
{
    if (IsValidTrack(index))
        GetAt(index)->m_nVolume = std::clamp(volume, int32_t(0), CTrack::kMaxVolume);
}

void CSong::SetTrackMute(int index, bool mute)
{
    if (IsValidTrack(index))
        GetAt(index)->m_bMute = mute;
}

bool CSong::SetTrackSelection(int index, int cursor, int end)
{
    if (!IsValidTrack(index))
        return false;
    CTrack& t = *GetAt(index);
    const int before = t.GetSelCount();
    t.SetSelection(cursor, end);
    // False only when nothing was selected before or after, as when a bare cursor moves; going
    // from three selected notes to none gives true.
    return t.GetSelCount() != before || t.GetSelCount() != 0;
}

void CSong::SetTimeSignature(int32_t numerator, int32_t denominator, int32_t firstBeat)
{
    // Accepted are 1/4 to 5/4, 7/4 and 12/8; any other pair, such as 6/8, becomes 4/4.
    const bool quarters = denominator == 4 && ((numerator >= 1 && numerator <= 5) || numerator == 7);
    const bool eighths = denominator == 8 && numerator == 12;
    if (!quarters && !eighths) {
        numerator = 4;
        denominator = 4;
    }
    m_nNumerator = numerator;
    m_nDenominator = denominator;
    m_nFirstBeat = firstBeat;
    RenumberAllBars();
}

void CSong::SetKey(int32_t mode, int32_t key)
{
    if (mode < 0 || mode > 1 || key < 0 || key > 11)
        return;
    m_nMode = mode;
    m_nKey = key;
}

bool CSong::SetChords(const CChordProgression& chords)
{
    if (!chords.IsStorable())
        return false;
    m_chords = chords;
    return true;
}

void CSong::SetMasterVolume(int32_t volume)
{
    m_nVolume = std::max(volume, int32_t(0));
}

void CSong::SetTempo(int32_t tempo)
{
    m_nTempo = std::max(tempo, int32_t(1));
}

void CSong::SetTitleArtist(const std::string& title, const std::string& artist)
{
    m_strTitle = title;
    m_strArtist = artist;
}

int32_t CSong::BarTicksOf(int32_t numerator, int32_t denominator)
{
    // Beat by denominator: half, quarter, eighth; anything else counts as a dotted whole.
    const int64_t beat = denominator == 2 ? 96 : denominator == 4 ? 48 : denominator == 8 ? 24 : 288;
    // The product is formed in 64 bits because Load takes the numerator unchecked. 3/4 gives 3 *
    // 48 = 144 ticks, 12/8 gives 12 * 24 = 288.
    return int32_t(std::clamp<int64_t>(numerator * beat, INT32_MIN, INT32_MAX));
}

int32_t CSong::GetBarTicks() const
{
    return BarTicksOf(m_nNumerator, m_nDenominator);
}

void CSong::RenumberAllBars()
{
    for (auto& t : m_tracks)
        t->RenumberBars();
}

void CSong::RemoveEmptyTracks()
{
    // Runs from the back so that an erase does not shift indexes still to be visited. The size
    // test keeps one track: of three empty ones, the first stays.
    for (int i = GetSize() - 1; i >= 0 && GetSize() >= 2; --i) {
        if (GetAt(i)->GetNoteCount() == 0)
            m_tracks.erase(m_tracks.begin() + i);
    }
}

void CSong::Reset(int32_t tempo)
{
    m_strTitle.clear();
    m_strArtist.clear();
    // Zero keeps the present tempo; Load passes it because the file brings its own.
    if (tempo != 0)
        m_nTempo = tempo;
    m_nVolume = 100;
    m_nNumerator = 4;
    m_nDenominator = 4;
    m_nFirstBeat = 0;
    m_nKey = 0;
    m_nMode = 0;
    DeleteAllTracks();
    m_chords.clear();
}

// Exchanges count notes at start for those in notes. Afterwards notes holds the ones taken out and
// count the number put in: replacing 3 notes by 1 returns 3 notes and a count of 1, and the same
// call again restores them, given a start within the track. A refusal leaves the track and count
// alone, but null entries are already gone from notes.
void CSong::ReplaceNotes(int track, int start, int& count, CNoteArray& notes)
{
    if (!IsValidTrack(track))
        return;
    CTrack& t = *GetAt(track);
    start = std::clamp(start, 0, t.GetNoteCount());
    const int taken = std::clamp(count, 0, t.GetNoteCount() - start);
    // Nulls go first: they must not count towards the limit, and the check below dereferences each
    // entry.
    std::erase(notes, nullptr);
    if (t.GetNoteCount() - taken + int(notes.size()) > CTrack::kMaxNotes
        || !std::all_of(notes.begin(), notes.end(), [](const auto& n) { return n->IsStorable(); }))
        return;
    CNoteArray out(std::make_move_iterator(t.m_notes.begin() + start),
                   std::make_move_iterator(t.m_notes.begin() + start + taken));
    // The range now holds only emptied pointers, which have to go before the new notes take their
    // place.
    t.m_notes.erase(t.m_notes.begin() + start, t.m_notes.begin() + start + taken);
    const int inserted = int(notes.size());
    t.m_notes.insert(t.m_notes.begin() + start, std::make_move_iterator(notes.begin()),
                     std::make_move_iterator(notes.end()));
    notes = std::move(out);
    count = inserted;
    t.m_nCursor = t.m_nSelEnd = start + inserted;
    t.RenumberBars();
}

// The same exchange for whole tracks, with the limit and every track checked before the song is
// touched. Tracks handed back still point to this song until they are inserted somewhere again.
void CSong::ReplaceTracks(int index, int& count, CTrackArray& tracks)
{
    index = std::clamp(index, 0, GetSize());
    const int taken = std::clamp(count, 0, GetSize() - index);
    std::erase(tracks, nullptr);
    if (GetSize() - taken + int(tracks.size()) > kMaxTracks
        || !std::all_of(tracks.begin(), tracks.end(), [](const auto& t) { return t->IsStorable(); }))
        return;
    CTrackArray out(std::make_move_iterator(m_tracks.begin() + index),
                    std::make_move_iterator(m_tracks.begin() + index + taken));
    m_tracks.erase(m_tracks.begin() + index, m_tracks.begin() + index + taken);
    for (auto& t : tracks) {
        t->m_pSong = this;
        t->RenumberBars();
    }
    const int inserted = int(tracks.size());
    m_tracks.insert(m_tracks.begin() + index, std::make_move_iterator(tracks.begin()),
                    std::make_move_iterator(tracks.end()));
    tracks = std::move(out);
    count = inserted;
}

// The target index counts in the list after the removal: with A B C D, moving 0 to 2 gives B C A
// D. The swapped indexes, 2 and 0, then describe the move back.
void CSong::MoveTrack(int& from, int& to)
{
    if (!IsValidTrack(from) || !IsValidTrack(to))
        return;
    std::unique_ptr<CTrack> track = std::move(m_tracks[size_t(from)]);
    m_tracks.erase(m_tracks.begin() + from);
    m_tracks.insert(m_tracks.begin() + to, std::move(track));
    std::swap(from, to);
}

void CSong::SwapTrackProperties(int index, int32_t& instrument, int32_t& volume, bool& mute,
                                CWaveEntryArray& waves)
{
    // All values are checked before the first swap, so a refusal leaves both sides as they were.
    if (!IsValidTrack(index) || !CTrack::IsValidInstrument(instrument) || !CTrack::IsValidVolume(volume))
        return;
    CTrack& t = *GetAt(index);
    std::swap(t.m_nInstrument, instrument);
    std::swap(t.m_nVolume, volume);
    std::swap(t.m_bMute, mute);
    t.m_waves.swap(waves);
}

void CSong::SwapSongProperties(std::string& title, std::string& artist, int32_t& tempo, int32_t& volume,
                               int32_t& numerator, int32_t& denominator, int32_t& firstBeat, int32_t& key,
                               int32_t& mode, CChordProgression& chords)
{
    if (tempo < 1 || volume < 0 || mode < 0 || mode > 1 || key < 0 || key > 11 || !chords.IsStorable())
        return;
    m_strTitle.swap(title);
    m_strArtist.swap(artist);
    std::swap(m_nTempo, tempo);
    std::swap(m_nVolume, volume);
    // The time signature is swapped as given, not passed through SetTimeSignature: a pair such as
    // 6/8 taken from a file would otherwise come back as 4/4.
    std::swap(m_nNumerator, numerator);
    std::swap(m_nDenominator, denominator);
    std::swap(m_nFirstBeat, firstBeat);
    std::swap(m_nKey, key);
    std::swap(m_nMode, mode);
    m_chords.swap(chords);
    RenumberAllBars();
}

void CSong::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        Store(ar);
    else
        Load(ar);
}

void CSong::Store(CArchive& ar) const
{
    ar.Write(kSignature, kSignatureSize);
    ar << kVersion << m_strTitle << m_strArtist << m_nTempo << m_nVolume << m_nNumerator
       << m_nDenominator << m_nFirstBeat << m_nMode << m_nKey;
    // Held flag first, written code first.
    ar << uint32_t(m_chords.size());
    for (const CChordEntry& c : m_chords)
        ar << c.m_nCode << c.m_bUserSet;
    ar << uint32_t(m_tracks.size());
    // False stores all the notes of the track, not just its selection.
    for (const auto& t : m_tracks)
        t->Store(ar, false);
}

void CSong::Load(CArchive& ar)
{
    // The song is emptied before anything is read, so a throw further down leaves it partly
    // filled. ReadSong therefore loads into a new song, which is dropped on a throw.
    Reset(0);
    static_assert(sizeof(kSignature) == kSignatureSize);
    const std::string signature = ar.ReadSignature(kSignatureSize);
    if (std::memcmp(signature.data(), kSignature, kSignatureSize) != 0)
        ThrowArchiveException(CArchiveException::badSchema, "not a song file");
    const uint32_t version = ar.ReadUInt32();
    if (version > kVersion)
        ThrowArchiveException(CArchiveException::badSchema, "newer song file");

    int32_t tempo, volume, mode, key;
    // The time signature and first beat go straight into the members and must be there before the
    // tracks are read, since CTrack::Load numbers bars from them.
    ar >> m_strTitle >> m_strArtist >> tempo >> volume >> m_nNumerator >> m_nDenominator
       >> m_nFirstBeat >> mode >> key;
    // Magnitudes are clamped; values no song can hold are refused.
    m_nTempo = std::max(tempo, int32_t(1));
    m_nVolume = std::max(volume, int32_t(0));
    if (mode < 0 || mode > 1)
        ThrowArchiveException(CArchiveException::badIndex, "song mode");
    if (key < 0 || key > 11)
        ThrowArchiveException(CArchiveException::badIndex, "song key");
    m_nMode = mode;
    m_nKey = key;

    const uint32_t chordCount = ar.ReadUInt32();
    // The count comes from the file, so it is checked before reserve allocates memory for it.
    ar.CheckCount(chordCount, kChordRecordSize);
    m_chords.reserve(chordCount);
    for (uint32_t i = 0; i < chordCount; ++i) {
        CChordEntry c;
        ar >> c.m_nCode >> c.m_bUserSet;
        if (!CChordEntry::IsValidCode(c.m_nCode))
            ThrowArchiveException(CArchiveException::badIndex, "chord code");
        m_chords.push_back(c);
    }

    const uint32_t trackCount = ar.ReadUInt32();
    if (trackCount > uint32_t(kMaxTracks))
        ThrowArchiveException(CArchiveException::badIndex, "too many tracks");
    ar.CheckCount(trackCount, kMinTrackRecordSize);
    m_tracks.reserve(trackCount);
    for (uint32_t i = 0; i < trackCount; ++i) {
        // The defaults are overwritten by the track's own Load; the song pointer is what matters,
        // as bars are numbered during the read.
        auto track = std::make_unique<CTrack>(this, CTrack::kDefaultInstrument, CTrack::kDefaultVolume,
                                              CWaveEntryArray{});
        track->Load(ar);
        m_tracks.push_back(std::move(track));
    }

    // Store writes kVersion, so texts converted here are not converted again once the song has
    // been saved and reloaded.
    if (version < kVersion) {
        m_strTitle = CSpecChar::TransJPhoneChar(m_strTitle);
        m_strArtist = CSpecChar::TransJPhoneChar(m_strArtist);
    }
}
