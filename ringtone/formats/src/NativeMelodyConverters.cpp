/*
 * Converts songs to and from the native melody images of several phone formats, each handled by a
 * converter class with an Encode and, for all but 2010, a Decode here. Encode takes the song from
 * Read and appends to a byte vector, either as raw bytes or as 4-bit digits stored one per byte
 * through CDigitWriter. Decode walks the image with CImageCursor, collects notes in CDecodedSong
 * and flushes them into a CScoreEditor track. Small per-format tables and functions map pitch,
 * length and tempo; several values can share one code, so a round trip may change a song. Short
 * images give whatever was read before the data ran out.
 */
#include "ringtone/NativeMelodyConverters.h"

#include "ringtone/PitchFold.h"
#include "ringtone/RingtonePhoneInfo.h"
#include "ringtone/Song.h"

#include "core/CodePage.h"

#include <algorithm>
#include <array>

namespace vxnative {

#include "FullWidthTable.inc"

// Length code that the 3030 and 3060 readers give to each sixteenth they unpack.
constexpr int32_t kPlainSixteenth = 9;

// Appends one byte per 4-bit digit, most significant first.
class CDigitWriter {
public:
    explicit CDigitWriter(std::vector<uint8_t>& out) : m_out(out) {}
    void Digit(uint32_t d) { m_out.push_back(uint8_t(d & 15)); }
    // Only the low 8 bits are written: 36 (0x24) gives the bytes 2 and 4, while 300 (0x12C) gives
    // 2 and 12, which reads back as 44.
    void Two(uint32_t v)
    {
        Digit(v >> 4);
        Digit(v);
    }
    void Four(uint32_t v)
    {
        Two(v >> 8);
        Two(v);
    }
    void Bytes(std::string_view s)
    {
        for (unsigned char c : s)
            Two(c);
    }

private:
    // A reference to the caller's vector, so digits and bytes appended directly to that vector
    // stay in call order.
    std::vector<uint8_t>& m_out;
};

// Reads digits (the low 4 bits of each byte) and bytes; every read checks the bytes left.
class CImageCursor {
public:
    explicit CImageCursor(std::span<const uint8_t> image) : m_image(image) {}
    // m_pos never exceeds the image size, since a read moves it only after checking, so this
    // subtraction cannot wrap.
    size_t Left() const { return m_image.size() - m_pos; }
    bool Skip(size_t n)
    {
        if (Left() < n)
            return false;
        m_pos += n;
        return true;
    }
    // High bits of each byte are ignored. The bytes 2 and 4 give 0x24 = 36. When digits are
    // missing, neither v nor the position changes.
    bool Digits(int n, uint32_t& v)
    {
        if (Left() < size_t(n))
            return false;
        v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 4) | (m_image[m_pos++] & 15u);
        return true;
    }
    bool Byte(uint32_t& v)
    {
        if (Left() < 1)
            return false;
        v = m_image[m_pos++];
        return true;
    }
    bool U16Le(uint32_t& v)
    {
        if (Left() < 2)
            return false;
        v = uint32_t(m_image[m_pos]) | uint32_t(m_image[m_pos + 1]) << 8;
        m_pos += 2;
        return true;
    }
    bool U16Be(uint32_t& v)
    {
        if (Left() < 2)
            return false;
        v = uint32_t(m_image[m_pos]) << 8 | uint32_t(m_image[m_pos + 1]);
        m_pos += 2;
        return true;
    }
    bool U32Le(uint32_t& v)
    {
        uint32_t lo = 0, hi = 0;
        // Checking for all four bytes first means a failed read does not consume the low half.
        if (Left() < 4 || !U16Le(lo) || !U16Le(hi))
            return false;
        v = lo | hi << 16;
        return true;
    }
    // count bytes each written as two digits; false (nothing read) when they are not all there.
    bool DigitBytes(size_t count, std::string& out)
    {
        // Dividing what is left, rather than doubling count, avoids overflow for a huge count.
        // After this check the Digits calls below cannot fail.
        if (Left() / 2 < count)
            return false;
        out.clear();
        for (size_t i = 0; i < count; ++i) {
            uint32_t v = 0;
            Digits(2, v);
            out.push_back(char(v));
        }
        return true;
    }

private:
    std::span<const uint8_t> m_image;
    size_t m_pos = 0;
};

// Overwrites two bytes already in the vector, for fields whose value is known late or whose place
// is reserved; at + 1 must be in range.
void PutU16Le(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}
void AppendU16Le(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void AppendU16Be(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

const CTrack* FirstTrack(const CSong& song)
{
    return song.GetSize() > 0 ? song.GetAt(0) : nullptr;
}

// Pitch of a code a reader does not list: the code itself (CDecodedSong folds it).
int32_t UnlistedPitch(uint32_t code)
{
    return int32_t(code);
}

// Builds a decoded song: notes are collected per track and given to the editor at the end, at
// most the model's limits.
class CDecodedSong {
public:
    explicit CDecodedSong(CScoreEditor& editor) : m_editor(editor) {}
    bool Full() const { return m_notes.size() >= size_t(CTrack::kMaxNotes); }
    // False when the track holds no more.
    bool Add(int32_t length, int32_t pitch, int32_t attr)
    {
        if (Full())
            return false;
        // Rests keep their special value; folding would treat it as a pitch.
        if (pitch != CNote::kRest)
            pitch = FoldPitchByOctaves(pitch);
        m_notes.push_back(std::make_unique<CNote>(length, pitch, attr));
        return true;
    }
    CNote* Last() { return m_notes.empty() ? nullptr : m_notes.back().get(); }
    CNoteArray& Notes() { return m_notes; }
    // Gives the collected notes to the track at index (made when missing) and starts a new list.
    bool Flush(int index, int32_t instrument, int32_t volume)
    {
        // At most one track is added per call, so callers must flush indexes in rising order from
        // 0. If AddTrack fails, the collected notes stay in the list.
        if (index >= m_editor.Song().GetSize()) {
            m_editor.SelectTrack(m_editor.Song().GetSize() - 1);
            if (!m_editor.AddTrack(instrument, volume, {}))
                return false;
        } else {
            m_editor.SelectTrack(index);
            m_editor.SetTrackProperties(instrument, volume, {});
        }
        m_editor.SelectTrack(index);
        m_editor.InsertNotes(m_notes);
        // An empty list lets the next track count from zero again, as Full looks at this list
        // alone.
        m_notes.clear();
        return true;
    }

private:
    CScoreEditor& m_editor;
    CNoteArray m_notes;
};

// The 2010 volume table: linear between the points, rounded half up.
constexpr std::array<uint8_t, 128> MakeVolumeCodes()
{
    constexpr int kPoints[][2] = {{0, 0}, {4, 1}, {16, 3}, {32, 8}, {64, 21}, {100, 43}, {127, 63}};
    std::array<uint8_t, 128> codes{};
    // Each volume uses the first segment whose right end reaches it. For 50 that is 32..64: num =
    // 13 * 18 = 234, den = 32, and 8 + (468 + 32) / 64 = 15. For 2, exactly half way, 0 + (4 + 4)
    // / 8 = 1.
    for (int v = 0; v < 128; ++v) {
        for (size_t p = 1; p < std::size(kPoints); ++p) {
            const int x0 = kPoints[p - 1][0], y0 = kPoints[p - 1][1];
            const int x1 = kPoints[p][0], y1 = kPoints[p][1];
            if (v <= x1) {
                const int num = (y1 - y0) * (v - x0), den = x1 - x0;
                codes[size_t(v)] = uint8_t(y0 + (2 * num + den) / (2 * den));
                break;
            }
        }
    }
    return codes;
}
constexpr std::array<uint8_t, 128> kVolumeCodes = MakeVolumeCodes();

} // namespace vxnative

using namespace vxnative;

// Replaces single-byte characters with their two-byte forms, high byte first. A base and the mark
// after it are tried as a pair before the single lookup, so they merge into one character instead
// of becoming two.
std::string ToFullWidth(std::string_view s)
{
    std::string out;
    // One input byte never yields more than two output bytes.
    out.reserve(s.size() * 2);
    for (size_t i = 0; i < s.size();) {
        const auto c = uint8_t(s[i]);
        // At the last byte there is no follower, so 0 stands for it.
        const uint8_t next = i + 1 < s.size() ? uint8_t(s[i + 1]) : 0;
        uint16_t code = 0;
        size_t used = 1;
        for (const FullWidthPair& p : kFullWidthPairs) {
            if (p.kana == c && p.mark == next) {
                code = p.code;
                used = 2;
            }
        }
        // The table starts at 0x20, hence the offset. A zero entry means the character has no
        // full-width form.
        if (!code && c >= 0x20 && c < 0xE0)
            code = kFullWidthOf[c - 0x20];
        if (code) {
            out.push_back(char(code >> 8));
            out.push_back(char(code & 0xFF));
            i += used;
            continue;
        }
        // No form: this byte and the one after it (a double-byte character) stay.
        const size_t n = std::min<size_t>(2, s.size() - i);
        out.append(s.substr(i, n));
        i += n;
    }
    return out;
}

// ---- 3010 ----

namespace vxnative {
// Indexed by length code, giving the phone's length byte. The order is not strictly falling: code
// 8 maps to 3 and code 9 to 4. LengthOf3010 searches the same table backwards and takes 5 for a
// byte it does not find.
constexpr uint8_t kLengthTo3010[] = {12, 11, 10, 9, 8, 7, 6, 5, 3, 4, 2, 1};
// The 516 name bytes are two 256-byte text fields, then the track count and the master volume, two
// bytes each. Text stops at 255 bytes so that a zero always ends the field.
constexpr size_t k3010HeadBytes = 6, k3010NameBytes = 516, k3010FieldBytes = 256, k3010TextMax = 255;

int32_t LengthOf3010(uint32_t code)
{
    for (int32_t i = 0; i < 12; ++i)
        if (kLengthTo3010[i] == code)
            return i;
    return 5;
}

// Returns a 1-based place in the phone's instrument list, with 0 for no map or no match. The
// program is first translated through MappedInst, then looked up: if it maps to 40 and
// Instruments[3] is 40, the result is 4.
uint32_t InstrumentIndex3010(const CRingtonePhoneInfo& info, int32_t instrument)
{
    if (!info.MappedInstYN)
        return 0;
    int32_t wanted = instrument;
    // Only programs index the map, and only programs come out of it.
    if (instrument >= 0 && instrument < CRingtonePhoneInfo::kNumInstruments) {
        const int32_t mapped = info.MappedInst[instrument];
        if (mapped >= 0 && mapped < CRingtonePhoneInfo::kNumInstruments)
            wanted = mapped;
    }
    // Keeps a count from the phone info inside the bounds of the Instruments array.
    const int count = std::clamp(info.NumInstruments, 0, CRingtonePhoneInfo::kNumInstruments);
    for (int i = 0; i < count; ++i)
        if (info.Instruments[i] == wanted)
            return uint32_t(i + 1);
    return 0;
}
} // namespace vxnative

CFormat3010Converter::CFormat3010Converter(const CRingtonePhoneInfo* info)
{
    SetInfo(info);
}

CFormat3010Converter::CFormat3010Converter(const CSong& song, const CRingtonePhoneInfo* info)
{
    SetInfo(info);
    Convert(song, true);
}

void CFormat3010Converter::Encode(std::vector<uint8_t>& bytes)
{
    const CSong& song = *Read();
    const CRingtonePhoneInfo* info = Info();
    // Zero fill ends both text fields and reserves bytes 0 and 1 for the total size, which is
    // written last.
    bytes.assign(k3010HeadBytes + k3010NameBytes, 0);
    bytes[2] = 0xFF;
    bytes[3] = 0x24;
    bytes[4] = 0x47;
    bytes[5] = uint8_t(std::max(0, info ? info->FindNearestTempoIndex(song.m_nTempo) : 0));
    const std::string title = cp932::CutBytes(song.m_strTitle, k3010TextMax);
    const std::string artist = cp932::CutBytes(song.m_strArtist, k3010TextMax);
    std::copy(title.begin(), title.end(), bytes.begin() + k3010HeadBytes);
    std::copy(artist.begin(), artist.end(), bytes.begin() + k3010HeadBytes + k3010FieldBytes);
    // The phone's track count decides, not the song's: a phone with 3 subtracks gets 4 track
    // heads, and those beyond the song carry a zero note count.
    const int trackCount = std::clamp(info ? info->NumSubTracks + 1 : 1, 1, 0xFFFF);
    PutU16Le(bytes, k3010HeadBytes + 512, uint32_t(trackCount));
    PutU16Le(bytes, k3010HeadBytes + 514, uint32_t(song.m_nVolume));
    for (int t = 0; t < trackCount; ++t) {
        AppendU16Le(bytes, uint32_t(t + 1));
        AppendU16Le(bytes, 0);  // not used by the phone
        const CTrack* track = t < song.GetSize() ? song.GetAt(t) : nullptr;
        const uint32_t count = track ? uint32_t(track->GetNoteCount()) : 0;
        // The 32-bit count goes out low half first, the order U32Le expects.
        AppendU16Le(bytes, count & 0xFFFF);
        AppendU16Le(bytes, count >> 16);
        AppendU16Le(bytes, track && info ? InstrumentIndex3010(*info, track->m_nInstrument) : 0);
        AppendU16Le(bytes, !track ? 0 : uint32_t(info && info->TrackVolYN ? track->m_nVolume : song.m_nVolume));
        if (!track)
            continue;
        int tripletPlace = 0;
        for (const auto& n : track->m_notes) {
            // Pitches are stored 12 lower, so 60 becomes 48, and Decode adds the 12 back. A rest
            // is 0xFF.
            bytes.push_back(n->IsRest() ? 0xFF : uint8_t(n->m_nPitch - 12));
            // An invalid length is written as 7, which reads back as length code 5.
            bytes.push_back(CNote::IsValidLength(n->m_nLength) ? kLengthTo3010[n->m_nLength] : 7);
            bytes.push_back(0);
            uint8_t flags = 0;
            if (n->m_nAttr & CNote::attrTenuto)
                flags |= 0x02;
            if (n->m_nAttr & CNote::attrStaccato)
                flags |= 0x04;
            if (n->m_nAttr & CNote::attrSlur)
                flags |= 0x20;
            if (n->m_nAttr & CNote::attrTie)
                flags |= 0x40;
            // Triplet notes carry their place in the group of three: four in a row get 0x08, 0x80,
            // 0x10 and 0x08 again. A plain note in between restarts the group.
            if (n->IsTriplet()) {
                static constexpr uint8_t kPlace[] = {0x08, 0x80, 0x10};
                flags |= kPlace[tripletPlace];
                tripletPlace = (tripletPlace + 1) % 3;
            } else {
                tripletPlace = 0;
            }
            bytes.push_back(flags);
        }
    }
    // Must come last, when the size is final; the field holds its low 16 bits.
    PutU16Le(bytes, 0, uint32_t(bytes.size()));
}

CSong& CFormat3010Converter::Decode(std::span<const uint8_t> image)
{
    CScoreEditor& editor = NewEditor();
    const CRingtonePhoneInfo* info = Info();
    CImageCursor in(image);
    uint32_t tempoIndex = 0;
    // The tempo index is byte 5, and the song is created with its tempo, so this is read first. An
    // image too short for it gives an empty song at the default tempo.
    if (!in.Skip(5) || !in.Byte(tempoIndex)) {
        editor.NewSong(info ? info->GetDefaultTempo() : CRingtonePhoneInfo::kDefaultTempo);
        return *editor.GetSong();
    }
    editor.NewSong(info ? info->GetTempo(int(tempoIndex)) : CRingtonePhoneInfo::kDefaultTempo);
    // From here on both text fields and the two values after them are known to be inside the
    // image, so the offsets below need no further checks.
    if (image.size() < k3010HeadBytes + k3010NameBytes)
        return *editor.GetSong();
    const auto field = [&](size_t at) {
        const char* p = reinterpret_cast<const char*>(image.data()) + at;
        const std::string_view raw(p, k3010TextMax);
        // Without a zero byte, find returns npos and substr keeps all 255 bytes.
        return cp932::CutBytes(raw.substr(0, raw.find('\0')), k3010TextMax);
    };
    editor.SetTitleArtist(field(k3010HeadBytes), field(k3010HeadBytes + k3010FieldBytes));
    editor.SetTimeSignature(4, 4, 0);
    CImageCursor names(image.subspan(k3010HeadBytes + 512));
    uint32_t trackCount = 0, master = 0;
    names.U16Le(trackCount);
    names.U16Le(master);
    master = std::min<uint32_t>(master, CTrack::kMaxVolume);
    editor.SetMasterVolume(int32_t(master));
    // The cursor stood at byte 6 after the tempo index; this moves it to 522, the first track
    // head.
    in.Skip(k3010NameBytes);
    CDecodedSong out(editor);
    for (uint32_t t = 0; t < trackCount && int(t) < CSong::kMaxTracks; ++t) {
        uint32_t number = 0, unused = 0, count = 0, instrumentIndex = 0, volume = 0;
        if (!in.U16Le(number) || !in.U16Le(unused) || !in.U32Le(count) || !in.U16Le(instrumentIndex) ||
            !in.U16Le(volume))
            break;
        // A count larger than the image can hold is cut to whole 4-byte notes, so the four reads
        // in the loop cannot fail.
        const uint32_t available = uint32_t(std::min<size_t>(count, in.Left() / 4));
        for (uint32_t i = 0; i < available; ++i) {
            uint32_t pitch = 0, length = 0, zero = 0, flags = 0;
            in.Byte(pitch);
            in.Byte(length);
            in.Byte(zero);
            in.Byte(flags);
            int32_t attr = 0;
            if (flags & 0x02)
                attr |= CNote::attrTenuto;
            if (flags & 0x04)
                attr |= CNote::attrStaccato;
            if (flags & 0x40)
                attr |= CNote::attrTie;
            if (flags & 0x20)
                attr |= CNote::attrSlur;
            // Any of the three place flags marks a triplet; the place itself is not kept, as
            // Encode works it out again.
            if (flags & (0x08 | 0x10 | 0x80))
                attr |= CNote::attrTriplet;
            // The result of Add is ignored on purpose of position: notes beyond the track limit
            // are still read, leaving the cursor at the next track head.
            out.Add(LengthOf3010(length), pitch == 0xFF ? CNote::kRest : int32_t(pitch) + 12, attr);
        }
        const int32_t trackVolume = info && info->TrackVolYN ? int32_t(volume) : int32_t(master);
        // Flush is tested first, so the notes of a cut-off track are kept before the loop ends.
        if (!out.Flush(int(t), CTrack::kDefaultInstrument, trackVolume) || available < count)
            break;
    }
    return *editor.GetSong();
}

// ---- digit formats ----

namespace vxnative {

int32_t DefaultTempoOf(const CRingtonePhoneInfo* info)
{
    return info ? info->GetDefaultTempo() : CRingtonePhoneInfo::kDefaultTempo;
}

int32_t TempoAt(const CRingtonePhoneInfo* info, uint32_t index)
{
    // The cap keeps a large index from turning negative in the cast to int.
    return info ? info->GetTempo(int(std::min<uint32_t>(index, 0x7FFFFFFF))) : CRingtonePhoneInfo::kDefaultTempo;
}

// Index of value in table, or -1.
template <size_t N>
int IndexIn(const uint32_t (&table)[N], uint32_t value)
{
    for (size_t i = 0; i < N; ++i)
        if (table[i] == value)
            return int(i);
    return -1;
}

// 3060: low digit of each semitone from C.
constexpr uint32_t k3060Low[12] = {1, 9, 2, 10, 3, 4, 12, 5, 13, 6, 14, 7};

// The high digit picks the octave and the low digit the semitone: 61 gives 9, 73 gives 16 + 9 =
// 25. In k3060Low the naturals are 1..7 and a sharp adds 8 to the natural below it. A pitch
// outside 60..83 becomes 39, which Pitch3060 reads as 83.
uint32_t PitchCode3060(const CNote& n)
{
    if (n.IsRest())
        return 0;
    if (n.m_nPitch >= 60 && n.m_nPitch <= 71)
        return k3060Low[n.m_nPitch - 60];
    if (n.m_nPitch >= 72 && n.m_nPitch <= 83)
        return 16 + k3060Low[n.m_nPitch - 72];
    return 39;
}

int32_t Pitch3060(uint32_t code)
{
    if (code == 0)
        return CNote::kRest;
    const int semitone = IndexIn(k3060Low, code & 15);
    const uint32_t high = code >> 4;
    if (semitone >= 0 && high == 0)
        return 60 + semitone;
    // High digits 1 and 2 both mean the upper octave, so 39 (0x27) gives low digit 7, semitone 11
    // and pitch 83.
    if (semitone >= 0 && (high == 1 || high == 2))
        return 72 + semitone;
    return UnlistedPitch(code);
}

// Maps 60..83 to 1..24, keeping 0 for rests; other pitches take 24, the code of 83.
uint32_t PitchCode3030(const CNote& n)
{
    if (n.IsRest())
        return 0;
    return n.m_nPitch >= 60 && n.m_nPitch <= 83 ? uint32_t(n.m_nPitch - 59) : 24;
}

int32_t Pitch3030(uint32_t code)
{
    if (code == 0)
        return CNote::kRest;
    return code <= 24 ? int32_t(code) + 59 : UnlistedPitch(code);
}

// Two leading digits and 54 slots of two digits, one slot per sixteenth.
constexpr size_t k3030SlotDigits = 110;
constexpr size_t k3030TitleBytes = 18;

// 3040 and 3050 tempo codes.
uint32_t TempoCode3040(int32_t tempo)
{
    // Codes count from 1. A tempo must match exactly; any other gets 6, the code of 126.
    static constexpr int32_t kTempos[] = {72, 84, 96, 108, 114, 126, 138, 150};
    for (size_t i = 0; i < std::size(kTempos); ++i)
        if (kTempos[i] == tempo)
            return uint32_t(i + 1);
    return 6;
}

uint32_t TempoCode3050(int32_t tempo)
{
    // Here codes count from 0, so the fallback 6 is again the entry for 126.
    static constexpr int32_t kTempos[] = {60, 72, 84, 96, 108, 114, 126, 138};
    for (size_t i = 0; i < std::size(kTempos); ++i)
        if (kTempos[i] == tempo)
            return uint32_t(i);
    return 6;
}

// Each octave starts 16 codes after the one before: 48 gives 1, 60 gives 17, 72 gives 33. Pitches
// outside 48..83 take 44, the code of 83. Pitch3040 reverses the three ranges.
uint32_t PitchCode3040(const CNote& n)
{
    if (n.IsRest())
        return 0;
    const int32_t p = n.m_nPitch;
    if (p >= 48 && p <= 59)
        return uint32_t(p - 47);
    if (p >= 60 && p <= 71)
        return uint32_t(p - 43);
    if (p >= 72 && p <= 83)
        return uint32_t(p - 39);
    return 44;
}

int32_t Pitch3040(uint32_t code)
{
    if (code == 0)
        return CNote::kRest;
    if (code >= 1 && code <= 12)
        return int32_t(code) + 47;
    if (code >= 17 && code <= 28)
        return int32_t(code) + 43;
    if (code >= 33 && code <= 44)
        return int32_t(code) + 39;
    return UnlistedPitch(code);
}

// Length digits of 3040 by length code; triplets apart. -1: none.
constexpr uint32_t k3040Length[12] = {0, 0, 1, 2, 3, 4, 5, 7, 8, 8, 8, 8};
// Length code of a 3040 length digit 0..8 (6 is the triplet eighth, handled apart).
constexpr int32_t k3040Reverse[9] = {1, 2, 3, 4, 5, 6, 7, 7, 9};

constexpr size_t k3040TitleBytes = 18;
constexpr size_t k3050TitleBytes = 20;

// The tie test comes first, so a note after a tie is written as 24 whatever its own pitch, even if
// it is a rest. Otherwise 60..83 map to 0..23, rests to 25, and pitches outside that range to 23.
uint32_t PitchCode3050(const CNote& n, bool afterTie)
{
    if (afterTie)
        return 24;
    if (n.IsRest())
        return 25;
    return n.m_nPitch >= 60 && n.m_nPitch <= 83 ? uint32_t(n.m_nPitch - 60) : 23;
}

// Length codes 0 and 1 share digit 7, and 8 to 11 share digit 0. Reading back through k3050Reverse
// gives one code per digit: 5 becomes 3 and returns as 5, but 11 becomes 0 and returns as 9.
constexpr uint32_t k3050Length[12] = {7, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0};
// Length code of a 3050 length digit 0..7.
constexpr int32_t k3050Reverse[8] = {9, 7, 6, 5, 4, 3, 2, 1};

// The three ranges leave gaps between them: 48..60 give 3..15, 61..72 give 20..31 and 73..83 give
// 36..46. Other pitches take 46, the code of 83. The bounds here and in Pitch3020 must change
// together.
uint32_t PitchCode3020(const CNote& n)
{
    if (n.IsRest())
        return 0;
    const int32_t p = n.m_nPitch;
    if (p >= 48 && p <= 60)
        return uint32_t(p - 45);
    if (p >= 61 && p <= 72)
        return uint32_t(p - 41);
    if (p >= 73 && p <= 83)
        return uint32_t(p - 37);
    return 46;
}

int32_t Pitch3020(uint32_t code)
{
    if (code == 0)
        return CNote::kRest;
    if (code >= 3 && code <= 15)
        return int32_t(code) + 45;
    if (code >= 20 && code <= 31)
        return int32_t(code) + 41;
    if (code >= 36 && code <= 46)
        return int32_t(code) + 37;
    return UnlistedPitch(code);
}

// Neighbouring length codes share a value, and Length3020 returns the odd one: 4 and 5 are both
// written as 8, which reads back as 5.
constexpr uint32_t k3020Length[12] = {2, 2, 4, 4, 8, 8, 16, 16, 32, 32, 32, 32};
constexpr uint8_t k3020Head[] = {0xD1, 0x01, 0x0C, 0x08, 0x02, 0x04, 0x00, 0x01, 0x00, 0x00};

int32_t Length3020(uint32_t code)
{
    switch (code) {
    case 2: return 1;
    case 4: return 3;
    case 8: return 5;
    case 16: return 7;
    case 32: return 9;
    default: return 5;
    }
}

// A length outside the table's range never indexes it; the caller's other value is used instead.
uint32_t LengthCode(const uint32_t (&table)[12], int32_t length, uint32_t other)
{
    return CNote::IsValidLength(length) ? table[length] : other;
}

} // namespace vxnative

// SetInfo runs before Convert so that the phone info is already in place during the conversion.
#define VX_NATIVE_CONSTRUCTORS(Name)                                                \
    Name::Name(const CRingtonePhoneInfo* info) { SetInfo(info); }                   \
    Name::Name(const CSong& song, const CRingtonePhoneInfo* info)                   \
    {                                                                               \
        SetInfo(info);                                                              \
        Convert(song, true);                                                        \
    }
VX_NATIVE_CONSTRUCTORS(CFormat3020Converter)
VX_NATIVE_CONSTRUCTORS(CFormat3030Converter)
VX_NATIVE_CONSTRUCTORS(CFormat3040Converter)
VX_NATIVE_CONSTRUCTORS(CFormat3050Converter)
VX_NATIVE_CONSTRUCTORS(CFormat3060Converter)
#undef VX_NATIVE_CONSTRUCTORS

// ---- 3060 ----

void CFormat3060Converter::Encode(std::vector<uint8_t>& bytes)
{
    constexpr size_t kSlots = 256;
    const CTrack* track = FirstTrack(*Read());
    bytes.clear();
    CDigitWriter out(bytes);
    int64_t total = 0;
    if (track)
        for (const auto& n : track->m_notes)
            total += NoteLengthIn16ths(*n);
    // The total has two digits, so a song of 256 sixteenths or more is stored as 255.
    out.Two(total >= 256 ? 0xFF : uint32_t(total));
    size_t written = 0;
    if (track) {
        for (const auto& n : track->m_notes) {
            if (written == kSlots)
                break;
            out.Two(PitchCode3060(*n));
            out.Two(uint32_t(NoteLengthIn16ths(*n)));
            ++written;
        }
    }
    // Unused slots are filled with 0xFF and length 0, so the image always has 2 + 256 * 4 = 1026
    // digits. A zero length adds no notes when read back.
    for (; written < kSlots; ++written) {
        out.Two(0xFF);
        out.Two(0);
    }
}

CSong& CFormat3060Converter::Decode(std::span<const uint8_t> image)
{
    CScoreEditor& editor = NewEditor();
    editor.NewSong(DefaultTempoOf(Info()));
    CImageCursor in(image);
    CDecodedSong out(editor);
    uint32_t total = 0, sum = 0, pitch = 0, sixteenths = 0;
    if (in.Digits(2, total)) {
        // The stored total ends the reading, not the number of slots; a full track or the end of
        // the image stops it earlier.
        while (sum < total && !out.Full() && in.Digits(2, pitch) && in.Digits(2, sixteenths)) {
            // A slot becomes separate sixteenth notes: a length of 4 adds four notes of the same
            // pitch rather than one longer note.
            for (uint32_t k = 0; k < sixteenths && out.Add(kPlainSixteenth, Pitch3060(pitch), 0); ++k) {
            }
            sum += sixteenths;
        }
    }
    out.Flush(0, CTrack::kDefaultInstrument, CTrack::kDefaultVolume);
    return *editor.GetSong();
}

// ---- 3030 ----

void CFormat3030Converter::Encode(std::vector<uint8_t>& bytes)
{
    const CSong& song = *Read();
    const CTrack* track = FirstTrack(song);
    bytes.clear();
    CDigitWriter out(bytes);
    out.Two(0);
    if (track) {
        for (const auto& n : track->m_notes) {
            // A note fills one slot per sixteenth. The size is even at each test, so two digits at
            // a time end exactly at 110 and later notes are dropped.
            for (int32_t k = 0; k < NoteLengthIn16ths(*n) && bytes.size() < k3030SlotDigits; ++k)
                out.Two(PitchCode3030(*n));
        }
    }
    // Pads with zero digits, which are rests, so that the title always starts at digit 110.
    bytes.resize(k3030SlotDigits, 0);
    // Widening comes before the cut because it can double the text; the 18-byte limit applies to
    // the widened title.
    const std::string title = cp932::CutBytes(ToFullWidth(song.m_strTitle), k3030TitleBytes);
    out.Two(uint32_t(title.size()));
    out.Bytes(title);
}

CSong& CFormat3030Converter::Decode(std::span<const uint8_t> image)
{
    CScoreEditor& editor = NewEditor();
    editor.NewSong(DefaultTempoOf(Info()));
    CImageCursor in(image);
    CDecodedSong out(editor);
    uint32_t code = 0;
    in.Skip(2);
    for (size_t slot = 0; slot < (k3030SlotDigits - 2) / 2 && in.Digits(2, code); ++slot)
        out.Add(kPlainSixteenth, Pitch3030(code), 0);
    CNoteArray& notes = out.Notes();
    // Padding and rests have the same code, so all rests at the end are removed, including those
    // the song itself had.
    while (!notes.empty() && notes.back()->IsRest())
        notes.pop_back();
    uint32_t titleLength = 0;
    std::string title;
    // If the length or any title byte is missing, the title stays empty and the notes are still
    // kept.
    if (in.Digits(2, titleLength))
        in.DigitBytes(titleLength, title);
    out.Flush(0, CTrack::kDefaultInstrument, CTrack::kDefaultVolume);
    editor.SetTitleArtist(title, {});
    return *editor.GetSong();
}

// ---- 3040 ----

void CFormat3040Converter::Encode(std::vector<uint8_t>& bytes)
{
    const CSong& song = *Read();
    const CTrack* track = FirstTrack(song);
    bytes.clear();
    CDigitWriter out(bytes);
    const std::string title = cp932::CutBytes(song.m_strTitle, k3040TitleBytes);
    out.Two(uint32_t(title.size()));
    out.Bytes(title);
    const uint32_t count = track ? uint32_t(track->GetNoteCount()) : 0;
    out.Four(count);
    out.Digit(0);
    out.Digit(TempoCode3040(song.m_nTempo));
    // Twice the count keeps only its low 8 bits here; Decode steps past it and relies on the
    // four-digit count instead.
    out.Two(2 * count);
    if (!track)
        return;
    for (const auto& n : track->m_notes) {
        out.Two(PitchCode3040(*n));
        // One digit holds one mark, and staccato wins over tie.
        out.Digit(n->m_nAttr & CNote::attrStaccato ? 3 : n->m_nAttr & CNote::attrTie ? 2 : 0);
        // Plain notes use k3040Length, where code 5 gives digit 4; an invalid length gives 8.
        if (!n->IsTriplet())
            out.Digit(LengthCode(k3040Length, n->m_nLength, 8));
        else if (n->m_nLength == 7)
            out.Digit(6);
        else if (n->m_nLength == 9)
            out.Digit(9);
        // other triplets have no length digit
    }
}

CSong& CFormat3040Converter::Decode(std::span<const uint8_t> image)
{
    CScoreEditor& editor = NewEditor();
    CImageCursor in(image);
    uint32_t titleLength = 0, count = 0, zero = 0, tempoCode = 0, twice = 0;
    std::string title;
    const bool head = in.Digits(2, titleLength) && in.DigitBytes(titleLength, title) && in.Digits(4, count) &&
                      in.Digits(1, zero) && in.Digits(1, tempoCode) && in.Digits(2, twice);
    editor.NewSong(head ? TempoAt(Info(), tempoCode + 1) : DefaultTempoOf(Info()));
    CDecodedSong out(editor);
    // Without a complete header, count is not used and the track stays empty.
    for (uint32_t i = 0; head && i < count; ++i) {
        uint32_t pitch = 0, articulation = 0, length = 0;
        if (!in.Digits(2, pitch) || !in.Digits(1, articulation) || !in.Digits(1, length) || out.Full())
            break;
        int32_t attr = articulation == 3 ? CNote::attrStaccato : articulation == 2 ? CNote::attrTie : 0;
        int32_t code = int32_t(length);
        // Digits 6 and 9 are the triplet lengths, standing for length codes 7 and 9. They are
        // tested first because k3040Reverse also has an entry for 6.
        if (length == 6 || length == 9) {
            code = length == 6 ? 7 : 9;
            attr |= CNote::attrTriplet;
        } else if (length < std::size(k3040Reverse)) {
            code = k3040Reverse[length];
        }
        out.Add(code, Pitch3040(pitch), attr);
    }
    out.Flush(0, CTrack::kDefaultInstrument, CTrack::kDefaultVolume);
    editor.SetTitleArtist(title, {});
    return *editor.GetSong();
}

// ---- 3050 ----

void CFormat3050Converter::Encode(std::vector<uint8_t>& bytes)
{
    const CSong& song = *Read();
    const CTrack* track = FirstTrack(song);
    const std::string title = cp932::CutBytes(song.m_strTitle, k3050TitleBytes);
    const uint32_t count = track ? uint32_t(track->GetNoteCount()) : 0;
    bytes.clear();
    CDigitWriter out(bytes);
    // Size of the first part after this field: 6 digits for count, zero, tempo and title length,
    // plus two per title byte. A 5-byte title gives 16.
    AppendU16Be(bytes, uint32_t(2 * title.size() + 6));
    out.Two(count);
    out.Digit(0);
    out.Digit(TempoCode3050(song.m_nTempo));
    out.Two(uint32_t(title.size()));
    out.Bytes(title);
    // Size of the second part: two digits for the doubled count and four per note, so 10 notes
    // give 42. It is a raw big-endian value, not digits.
    AppendU16Be(bytes, (4 * count + 2) & 0xFFFF);
    out.Two(2 * count);
    if (!track)
        return;
    bool afterTie = false;
    for (const auto& n : track->m_notes) {
        out.Two(PitchCode3050(*n, afterTie));
        out.Digit(0);
        out.Digit(LengthCode(k3050Length, n->m_nLength, 0));
        // Set after the note is written, so the tie affects the next note only.
        afterTie = (n->m_nAttr & CNote::attrTie) != 0;
    }
}

CSong& CFormat3050Converter::Decode(std::span<const uint8_t> image)
{
    CScoreEditor& editor = NewEditor();
    CImageCursor in(image);
    uint32_t partOne = 0, count = 0, zero = 0, tempoCode = 0, titleLength = 0, partTwo = 0, twice = 0;
    std::string title;
    const bool head = in.U16Be(partOne) && in.Digits(2, count) && in.Digits(1, zero) && in.Digits(1, tempoCode) &&
                      in.Digits(2, titleLength) && in.DigitBytes(titleLength, title);
    editor.NewSong(head ? TempoAt(Info(), tempoCode) : DefaultTempoOf(Info()));
    CDecodedSong out(editor);
    if (head && in.U16Be(partTwo) && in.Digits(2, twice)) {
        // Takes the note count from the part size, as (42 - 2) / 4 = 10. The test for 2 keeps a
        // smaller size from wrapping to a huge count.
        const uint32_t notes = partTwo >= 2 ? (partTwo - 2) / 4 : 0;
        for (uint32_t i = 0; i < notes && !out.Full(); ++i) {
            uint32_t pitch = 0, unused = 0, length = 0;
            if (!in.Digits(2, pitch) || !in.Digits(1, unused) || !in.Digits(1, length))
                break;
            const int32_t code = length < std::size(k3050Reverse) ? k3050Reverse[length] : 5;
            CNote* previous = out.Last();
            // The tie is stored on the second note but belongs to the first in the model. Codes 0
            // and 24 therefore give a tied 60 followed by a plain 60. With no note before it, 24
            // becomes a rest.
            if (pitch == 24) {
                // Continues the tie of the note before: same pitch.
                if (previous)
                    previous->m_nAttr = (previous->m_nAttr & ~CNote::attrMarks) | CNote::attrTie;
                out.Add(code, previous ? previous->m_nPitch : CNote::kRest, 0);
            } else {
                out.Add(code, pitch == 25 ? CNote::kRest : pitch <= 23 ? int32_t(pitch) + 60 : UnlistedPitch(pitch),
                        0);
            }
        }
    }
    out.Flush(0, CTrack::kDefaultInstrument, CTrack::kDefaultVolume);
    editor.SetTitleArtist(title, {});
    return *editor.GetSong();
}

// ---- 3020 ----

void CFormat3020Converter::Encode(std::vector<uint8_t>& bytes)
{
    const CSong& song = *Read();
    const CTrack* track = FirstTrack(song);
    bytes.assign(std::begin(k3020Head), std::end(k3020Head));
    CDigitWriter out(bytes);
    // Only two tempos are written: 144 stays and anything else becomes 120. The value itself is
    // stored, as digits 9 and 0 for 144, so Decode needs no tempo table.
    out.Two(song.m_nTempo == 144 ? 144 : 120);
    out.Two(track ? uint32_t(track->GetNoteCount()) : 0);
    if (!track)
        return;
    for (const auto& n : track->m_notes) {
        out.Two(PitchCode3020(*n));
        out.Two(LengthCode(k3020Length, n->m_nLength, 32));
    }
}

CSong& CFormat3020Converter::Decode(std::span<const uint8_t> image)
{
    CScoreEditor& editor = NewEditor();
    CImageCursor in(image);
    uint32_t tempo = 0, count = 0;
    // The ten head bytes are stepped over without being compared; only their presence matters.
    const bool head = in.Skip(std::size(k3020Head)) && in.Digits(2, tempo) && in.Digits(2, count);
    editor.NewSong(head ? int32_t(tempo) : DefaultTempoOf(Info()));
    CDecodedSong out(editor);
    for (uint32_t i = 0; head && i < count && !out.Full(); ++i) {
        uint32_t pitch = 0, length = 0;
        if (!in.Digits(2, pitch) || !in.Digits(2, length))
            break;
        out.Add(Length3020(length), Pitch3020(pitch), 0);
    }
    out.Flush(0, CTrack::kDefaultInstrument, CTrack::kDefaultVolume);
    return *editor.GetSong();
}

// ---- 2010 ----

CFormat2010Converter::CFormat2010Converter(const CSong& song, const CRingtonePhoneInfo* info, std::string modelKey)
    : m_strModelKey(std::move(modelKey))
{
    SetInfo(info);
    Convert(song, true);
}

uint8_t CFormat2010Converter::VolumeCode(int32_t volume)
{
    // The clamp keeps the index inside the 128-entry table.
    return kVolumeCodes[size_t(std::clamp(volume, 0, 127))];
}

void CFormat2010Converter::Encode(std::vector<uint8_t>& bytes)
{
    constexpr size_t kTitleBytes = 50;
    const CSong& song = *Read();
    const std::string title = cp932::CutBytes(song.m_strTitle, kTitleBytes);
    const auto length = uint8_t(title.size());
    // The two derived bytes count what follows them in the head: 11 fixed bytes plus the title,
    // and 1 byte plus the title. A 5-byte title gives 16 and 6. With titles of at most 50 bytes
    // both fit in one byte.
    bytes = {0x00, 0x02, 0x01, 0x20, 0x00, uint8_t(length + 11), 0x84, 0x03, 0x01, 0x32, 0x20, 0x30, 0x30,
             0x06, 0x00, uint8_t(length + 1), 0x03};
    bytes.insert(bytes.end(), title.begin(), title.end());
    const size_t countAt = bytes.size();
    // Reserves the big-endian size of all the track blocks, filled in once they are written.
    AppendU16Be(bytes, 0);
    const int32_t tempo = song.m_nTempo;
    // Three blocks are written in every case. A missing track gets the default instrument and
    // volume and no notes.
    for (int t = 0; t < 3; ++t) {
        const CTrack* track = t < song.GetSize() ? song.GetAt(t) : nullptr;
        const size_t blockStart = bytes.size();
        bytes.insert(bytes.end(), {0x01, 0x00, 0x06, uint8_t(t), 0x00,
                                   uint8_t(track ? track->m_nInstrument : CTrack::kDefaultInstrument), 0xC0,
                                   uint8_t(tempo < 256 ? 0 : tempo >> 8), uint8_t(tempo)});
        const size_t lengthAt = bytes.size();
        bytes.insert(bytes.end(), {0x00, 0x00, 0x02, 0xFF, 0x06, 0x01,
                                   VolumeCode(track ? track->m_nVolume : CTrack::kDefaultVolume)});
        int tripletPlace = 0;
        for (size_t i = 0; track && i < track->m_notes.size(); ++i) {
            const CNote& n = *track->m_notes[i];
            const bool groupStart = n.IsTriplet() && tripletPlace == 0;
            // The block ends at the last note that fits in its bytes.
            if (bytes.size() - blockStart + (groupStart ? 6 : 2) > kMaxBlockBytes)
                break;
            // This marker goes once before each group of three triplets, which is why the space
            // check above asks for 6 bytes instead of 2 at a group start.
            if (groupStart)
                bytes.insert(bytes.end(), {0xFF, 0x03, 0x01, 0x03});
            tripletPlace = n.IsTriplet() ? (tripletPlace + 1) % 3 : 0;
            // Pitches are stored 8 lower, so 60 becomes 52, and 0 is a rest.
            bytes.push_back(n.IsRest() ? 0 : uint8_t(n.m_nPitch - 8));
            // Halving makes neighbouring length codes share a value: 4 and 5 both give 2. The dot
            // is carried by its own bit, 0x10. An invalid length also gives 2.
            uint8_t code = uint8_t(CNote::IsValidLength(n.m_nLength) ? n.m_nLength / 2 : 2);
            if (n.IsDotted())
                code |= 0x10;
            // The top two bits hold the mark: 0x40 for staccato, 0x80 for slur and both together
            // for a tie.
            if (n.m_nAttr & CNote::attrStaccato)
                code |= 0x40;
            if (n.m_nAttr & CNote::attrSlur)
                code |= 0x80;
            if (n.m_nAttr & CNote::attrTie)
                code |= 0xC0;
            bytes.push_back(code);
        }
        // The count starts after the two length bytes and the 0x02 that follows them. It covers
        // the 4 volume bytes and two per note, so ten plain notes give 24.
        const size_t blockLength = bytes.size() - (lengthAt + 3);
        bytes[lengthAt] = uint8_t(blockLength >> 8);
        bytes[lengthAt + 1] = uint8_t(blockLength);
    }
    // Taken before the two closing zero bytes are added, so it covers the track blocks alone.
    const size_t count = bytes.size() - (countAt + 2);
    bytes[countAt] = uint8_t(count >> 8);
    bytes[countAt + 1] = uint8_t(count);
    bytes.push_back(0);
    bytes.push_back(0);
}
