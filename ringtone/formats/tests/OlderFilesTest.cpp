// The old ringtone file and the older song layout, from bytes laid out by the file tables.
#include "RtttlTestSupport.h"

#include "core/File.h"
#include "ringtone/OlderFiles.h"
#include "ringtone/Song.h"
#include "ringtone/SongFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

using rtttltest::NoteSpec;

namespace oldfilestest {

constexpr int32_t kR = CNote::kRest;
const std::string kJapanese = "\x83\x81\x83\x8d\x83\x66\x83\x42";  // CP932 "melody"

// Stores the low size bytes of value, lowest first: 0x1234 with size 2 at offset 82 gives 0x34 at
// 82 and 0x12 at 83. The vector must already reach past the last byte written.
void PutLe(std::vector<uint8_t>& b, size_t offset, uint32_t value, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        b[offset + i] = uint8_t(value >> (8 * i));
}

// Copies at most 256 bytes and adds no terminator. Shorter text ends in the zeros the buffer was
// filled with; a title of exactly 256 bytes runs from 84 to 339, right up to the artist at 340.
void PutText(std::vector<uint8_t>& b, size_t offset, const std::string& text)
{
    std::memcpy(&b[offset], text.data(), std::min<size_t>(text.size(), 256));
}

struct TrackSpec {
    int32_t instrument;
    int32_t volume;
    std::vector<NoteSpec> notes;
    bool operator==(const TrackSpec&) const = default;
};

// GoogleTest prints a mismatch with this operator, so a failed track comparison shows instruments
// and notes instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const TrackSpec& t)
{
    os << "{instrument " << t.instrument << ", volume " << t.volume << ", notes";
    for (const NoteSpec& n : t.notes)
        os << ' ' << n;
    return os << '}';
}

// The defaults are what the case builders leave untouched, so a case sets just the fields its file
// changes.
struct SongSpec {
    std::string title;
    std::string artist;
    int32_t tempo = 120;
    int32_t numerator = 4;
    int32_t denominator = 4;
    int32_t firstBeat = 0;
    int32_t mode = 0;
    int32_t key = 0;
    std::vector<TrackSpec> tracks;
};

void ExpectSong(const CSong& song, const SongSpec& want)
{
    EXPECT_EQ(song.m_strTitle, want.title);
    EXPECT_EQ(song.m_strArtist, want.artist);
    EXPECT_EQ(song.m_nTempo, want.tempo);
    // The volume is no part of SongSpec: each song read here is expected to have 100, whatever its
    // tracks have.
    EXPECT_EQ(song.m_nVolume, 100);
    EXPECT_EQ(song.m_nNumerator, want.numerator);
    EXPECT_EQ(song.m_nDenominator, want.denominator);
    EXPECT_EQ(song.m_nFirstBeat, want.firstBeat);
    EXPECT_EQ(song.m_nMode, want.mode);
    EXPECT_EQ(song.m_nKey, want.key);
    // The tracks are flattened into specs and compared as one list, so a missing, extra or
    // reordered track fails just as a wrong note does.
    std::vector<TrackSpec> tracks;
    for (int i = 0; i < song.GetSize(); ++i)
        tracks.push_back({song.GetAt(i)->m_nInstrument, song.GetAt(i)->m_nVolume, rtttltest::NotesOf(song, i)});
    EXPECT_EQ(tracks, want.tracks);
}

// Whatever a reader builds, the song file takes and gives back unchanged.
void ExpectSaveReopens(const CSong& song)
{
    CMemFile file;
    WriteSongRecord(file, song);
    // Writing leaves the position after the record, so reading has to start from the beginning
    // again.
    file.SeekToBegin();
    std::unique_ptr<CSong> back;
    ASSERT_NO_THROW(back = ReadSongRecord(file));
    // The track counts must agree before the loop, which uses the same index on both songs. Track
    // counts and notes are what is compared here; header fields are left to ExpectSong.
    ASSERT_EQ(back->GetSize(), song.GetSize());
    for (int i = 0; i < song.GetSize(); ++i)
        EXPECT_EQ(rtttltest::NotesOf(*back, i), rtttltest::NotesOf(song, i));
}

// --- Old ringtone file: signature 0-19, octave 63, title 84, artist 340, tempo 602 (u16), note
// count 608 (u32), notes from 612, 8 bytes each: pitch at 4, length at 5. ---

struct VrtNote {
    uint8_t pitch;
    uint8_t length;
};

struct VrtFile {
    // Declaring the long constructor removes the implicit default one, which the capacity test
    // uses. The signature is not a constructor argument, so cases with a foreign one set it
    // afterwards.
    VrtFile() = default;
    VrtFile(uint8_t o, std::string t, std::string a, uint16_t tp, std::optional<uint32_t> c, std::vector<VrtNote> n,
            std::optional<size_t> cut = {})
        : octave(o), title(std::move(t)), artist(std::move(a)), tempo(tp), count(c), notes(std::move(n)), cutTo(cut) {}
    uint8_t octave = 4;
    std::string title = "Tune";
    std::string artist = "Band";
    uint16_t tempo = 140;
    std::optional<uint32_t> count;  // the number of notes given when unset
    std::vector<VrtNote> notes;
    std::optional<size_t> cutTo;  // the file ends here
    std::string signature = "VelantrixRingtoneEdt";
};

// Lays out the header and the note records at fixed offsets, then applies the cut. The count field
// may disagree with the records present, which is how the cases describe damaged files.
std::vector<uint8_t> VrtBytes(const VrtFile& f)
{
    std::vector<uint8_t> b(612 + 8 * f.notes.size(), 0);
    std::memcpy(b.data(), f.signature.data(), std::min<size_t>(f.signature.size(), 20));
    std::fill(b.begin() + 20, b.begin() + 63, 0xEE);  // not read
    b[63] = f.octave;
    PutText(b, 84, f.title);
    PutText(b, 340, f.artist);
    PutLe(b, 602, f.tempo, 2);
    PutLe(b, 608, f.count.value_or(uint32_t(f.notes.size())), 4);
    for (size_t i = 0; i < f.notes.size(); ++i) {
        uint8_t* r = &b[612 + 8 * i];
        std::memset(r, 0xEE, 8);  // bytes 0-3 and 6-7 are not read
        r[4] = f.notes[i].pitch;
        r[5] = f.notes[i].length;
    }
    // The cut comes last so that every write above stays inside the buffer, even for a file cut to
    // 0 bytes.
    if (f.cutTo)
        b.resize(*f.cutTo);
    return b;
}

struct VrtCase {
    const char* name;
    VrtFile file;
    SongSpec want;
    const char* refused = nullptr;  // the reader's reason when it gives no song
};

// The records hold no instrument or volume, so each song is expected to have the one track with
// instrument 65 and volume 100. The other defaults match those of VrtFile.
SongSpec VrtSong(std::vector<NoteSpec> notes, int32_t tempo = 140, std::string title = "Tune",
                 std::string artist = "Band")
{
    SongSpec s;
    s.title = std::move(title);
    s.artist = std::move(artist);
    s.tempo = tempo;
    s.tracks = {{65, 100, std::move(notes)}};
    return s;
}

// The expected pitches follow 12 * octave + byte % 12 for bytes 36 to 71, and other bytes are
// rests. In octave 4, byte 47 gives 48 + 11 = 59. Results too low for the song model move up by
// octaves: in octave 1, byte 36 gives 12 and ends at 36, and byte 71 gives 23 and ends at 35.
std::vector<VrtCase> VrtCases()
{
    const uint8_t q = 7;  // length byte of a quarter
    // Cuts are chosen one byte short of what is needed. Two records end at 612 + 16 = 628, so a
    // cut at 627 loses the last byte of the second, and a cut at 63 leaves out the octave byte. In
    // the length table, bytes 5 to 12 give code 12 - byte, while 3 and 4 give 11 and 9.
    std::vector<VrtCase> cases = {
        {"Octave4Pitch36", {4, "Tune", "Band", 140, {}, {{36, q}, {35, q}, {72, q}, {47, q}}},
         VrtSong({{5, 48}, {5, kR}, {5, kR}, {5, 59}})},
        {"Octave0ReadsAs4", {0, "Tune", "Band", 140, {}, {{36, q}}}, VrtSong({{5, 48}})},
        {"Octave9ReadsAs4", {9, "Tune", "Band", 140, {}, {{36, q}}}, VrtSong({{5, 48}})},
        {"Octave1FoldsUp", {1, "Tune", "Band", 140, {}, {{36, q}, {71, q}}}, VrtSong({{5, 36}, {5, 35}})},
        {"Octave6", {6, "Tune", "Band", 140, {}, {{36, q}, {71, q}, {48, q}}}, VrtSong({{5, 72}, {5, 83}, {5, 72}})},
        {"LengthTable",
         {5, "Tune", "Band", 140, {}, {{36, 3}, {36, 4}, {36, 5}, {36, 6}, {36, 7}, {36, 8}, {36, 9}, {36, 10}, {36, 11}, {36, 12}}},
         VrtSong({{11, 60}, {9, 60}, {7, 60}, {6, 60}, {5, 60}, {4, 60}, {3, 60}, {2, 60}, {1, 60}, {0, 60}})},
        {"LengthBytesBelow3AreCodes", {5, "Tune", "Band", 140, {}, {{36, 0}, {36, 1}, {36, 2}}},
         VrtSong({{0, 60}, {1, 60}, {2, 60}})},
        {"LengthBytes13AndMoreAreQuarters", {5, "Tune", "Band", 140, {}, {{36, 13}, {80, 200}, {36, 255}}},
         VrtSong({{5, 60}, {5, kR}, {5, 60}})},
        {"JapaneseTitleAndArtist", {4, kJapanese, kJapanese + "2", 100, {}, {}}, VrtSong({}, 100, kJapanese, kJapanese + "2")},
        {"TitleFillsItsField", {4, std::string(256, 't'), "Band", 140, {}, {}}, VrtSong({}, 140, std::string(256, 't'))},
        {"TempoZeroTakesTheModelsLeast", {4, "Tune", "Band", 0, {}, {}}, VrtSong({}, 1)},
        {"TempoLargest", {4, "Tune", "Band", 65535, {}, {}}, VrtSong({}, 65535)},
        {"CountBelowTheRecords", {4, "Tune", "Band", 140, 1, {{36, q}, {38, q}}}, VrtSong({{5, 48}})},
        // A file cut anywhere before the last record its count names gives no song.
        {"CountBeyondTheFile", {4, "Tune", "Band", 140, 5, {{36, q}, {38, q}}}, {}, "the file ends early"},
        {"HugeCountBeyondTheFile", {4, "Tune", "Band", 140, 0xFFFFFFFFu, {{36, q}}}, {}, "the file ends early"},
        {"LastRecordCutShort", {4, "Tune", "Band", 140, {}, {{36, q}, {38, q}}, 612 + 8 + 7}, {}, "the file ends early"},
        {"CutBeforeTheCount", {4, "Tune", "Band", 140, {}, {}, 611}, {}, "the file ends early"},
        {"CutInTheTitle", {4, "Tune", "Band", 140, {}, {}, 86}, {}, "the file ends early"},
        {"CutBeforeTheOctave", {1, "Tune", "Band", 140, {}, {}, 63}, {}, "the file ends early"},
        {"CutInTheSignature", {4, "Tune", "Band", 140, {}, {}, 9}, {}, "the file ends early"},
        {"EmptyFile", {4, "Tune", "Band", 140, {}, {}, 0}, {}, "the file is empty"},
    };
    // Another file's bytes are no old ringtone file.
    VrtCase foreign{"ForeignSignature", {4, "Tune", "Band", 140, {}, {{36, q}}}, {}, "not an old ringtone file"};
    // Differs from the accepted signature in the last of its 20 bytes, so a reader comparing a
    // shorter prefix would fail this case.
    foreign.file.signature = "VelantrixRingtoneEdu";
    cases.push_back(foreign);
    // Five bytes that already differ from the signature are refused as foreign. The nine-byte cut
    // above matches as far as it goes and is reported as ending early instead.
    VrtCase shortForeign{"ShortForeignFile", {4, "Tune", "Band", 140, {}, {}, 5}, {}, "not an old ringtone file"};
    shortForeign.file.signature = "PK\x03\x04x";
    cases.push_back(shortForeign);
    return cases;
}

// GoogleTest uses this to print the parameter; without it a failure would dump the bytes of the
// whole struct.
void PrintTo(const VrtCase& c, std::ostream* os) { *os << c.name; }

class OldRingtoneTable : public ::testing::TestWithParam<VrtCase> {};

TEST_P(OldRingtoneTable, ReadsAsExpected)
{
    const VrtCase& c = GetParam();
    CMemFile file(VrtBytes(c.file));
    COldRingtoneFileReader reader(file);
    const CSong* song = reader.Read();
    if (c.refused) {
        EXPECT_EQ(song, nullptr);
        EXPECT_EQ(reader.GetError(), c.refused);
        return;
    }
    ASSERT_NE(song, nullptr) << reader.GetError();
    EXPECT_EQ(reader.GetError(), "");
    ExpectSong(*song, c.want);
    ExpectSaveReopens(*song);
}

INSTANTIATE_TEST_SUITE_P(Files, OldRingtoneTable, ::testing::ValuesIn(VrtCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OldRingtoneReader, ReadAgainGivesTheSameSongAndTheTrackCapacityHolds)
{
    VrtFile f;
    // Five notes more than a track can hold, with a count that names them all: the read must
    // succeed and drop the surplus.
    f.notes.assign(CTrack::kMaxNotes + 5, VrtNote{36, 7});
    CMemFile file(VrtBytes(f));
    COldRingtoneFileReader reader(file);
    const CSong* first = reader.Read();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetAt(0)->GetNoteCount(), CTrack::kMaxNotes);
    // There is no seek between the two calls, so the reader itself has to cope with where the
    // first read left the file. The second song must not have grown, and the first is not used
    // after this call.
    const CSong* second = reader.Read();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetAt(0)->GetNoteCount(), CTrack::kMaxNotes);
}

// --- Older song layout: 600-byte header (signature 0-19, key 80, mode 81, first beat 82 (u16),
// title 84, artist 340, time-signature code 596, tempo 597, track count 598 (u16)); per track a
// 12-byte head (instrument 4, volume 5, 'U' mark 6, note count 8 (u32)) and 8-byte notes
// (pitch 4, length 5, flags 7). ---

struct LegacyNote {
    uint8_t pitch;
    uint8_t length;
    uint8_t flags = 0;
};

// The constructor takes the fields in file order, and count is set afterwards by cases that need a
// false one. Having a constructor also means that the initialisers of instrument, volume and mark
// never take effect.
struct LegacyTrack {
    LegacyTrack(uint8_t i, uint8_t v, uint8_t m, std::vector<LegacyNote> n)
        : instrument(i), volume(v), mark(m), notes(std::move(n)) {}
    uint8_t instrument = 65;
    uint8_t volume = 100;
    uint8_t mark = 0;
    std::vector<LegacyNote> notes;
    std::optional<uint32_t> count;  // the number of notes given when unset
};

struct LegacyFile {
    std::string signature = "VelantrixRingToneFil";
    uint8_t key = 0;
    uint8_t mode = 0;
    uint16_t firstBeat = 0;
    std::string title = "Tune";
    std::string artist = "Band";
    uint8_t timeCode = 4;
    uint8_t tempo = 120;
    std::vector<LegacyTrack> tracks;
    std::optional<uint16_t> trackCount;  // the number of tracks given when unset
    std::optional<size_t> cutTo;          // the file ends here
};

// Tracks follow the header end to end with no table of offsets, so the place of each head depends
// on the note counts before it. A wrong count therefore shifts whatever is read next.
std::vector<uint8_t> LegacyBytes(const LegacyFile& f)
{
    std::vector<uint8_t> b(600, 0);
    std::memcpy(b.data(), f.signature.data(), std::min<size_t>(f.signature.size(), 20));
    std::fill(b.begin() + 20, b.begin() + 80, 0xEE);  // not read
    b[80] = f.key;
    b[81] = f.mode;
    PutLe(b, 82, f.firstBeat, 2);
    PutText(b, 84, f.title);
    PutText(b, 340, f.artist);
    b[596] = f.timeCode;
    b[597] = f.tempo;
    PutLe(b, 598, f.trackCount.value_or(uint16_t(f.tracks.size())), 2);
    for (const LegacyTrack& t : f.tracks) {
        // The filler goes in first and the known fields overwrite it, so a reader that used one of
        // the skipped bytes would pick up 0xEE instead of a harmless zero.
        std::vector<uint8_t> head(12, 0xEE);  // bytes 0-3 and 7 are not read
        head[4] = t.instrument;
        head[5] = t.volume;
        head[6] = t.mark;
        PutLe(head, 8, t.count.value_or(uint32_t(t.notes.size())), 4);
        b.insert(b.end(), head.begin(), head.end());
        for (const LegacyNote& n : t.notes) {
            std::vector<uint8_t> r(8, 0xEE);  // bytes 0-3 and 6 are not read
            r[4] = n.pitch;
            r[5] = n.length;
            r[7] = n.flags;
            b.insert(b.end(), r.begin(), r.end());
        }
    }
    if (f.cutTo)
        b.resize(*f.cutTo);
    return b;
}

struct LegacyCase {
    const char* name;
    LegacyFile file;
    std::optional<SongSpec> want;  // nullopt: the reader gives no song
};

// A file of one track with the given notes and the song it reads as.
LegacyFile OneTrack(std::vector<LegacyNote> notes)
{
    LegacyFile f;
    f.tracks = {{65, 100, 0, std::move(notes)}};
    return f;
}

// Tempo 120 and 4/4 come from the SongSpec defaults and agree with tempo 120 and time code 4 in
// LegacyFile.
SongSpec OneTrackSong(std::vector<NoteSpec> notes)
{
    SongSpec s;
    s.title = "Tune";
    s.artist = "Band";
    s.tracks = {{65, 100, std::move(notes)}};
    return s;
}

std::vector<LegacyCase> LegacyCases()
{
    std::vector<LegacyCase> cases;
    // The file is taken by value, so a block can go on changing the same f for its next case
    // without touching those already added.
    auto add = [&](const char* name, LegacyFile f, std::optional<SongSpec> want) {
        cases.push_back({name, std::move(f), std::move(want)});
    };
    // Zero is not in the length table, so these notes rely on the fallback to a quarter, code 5.
    const uint8_t q = 0;  // length byte that reads as a quarter

    add("SignatureVelantrix", OneTrack({{48, q}}), OneTrackSong({{5, 60}}));
    {
        LegacyFile f = OneTrack({{48, q}});
        f.signature = "MorvanVevorChakuMelo";
        add("SignatureMorvan", f, OneTrackSong({{5, 60}}));
        // Both accepted signatures are 20 bytes long. This one differs in the last byte, and the
        // next is the signature that the old ringtone reader accepts.
        f.signature = "VelantrixRingToneFiX";
        add("SignatureLastByteDiffers", f, std::nullopt);
        f.signature = "VelantrixRingtoneEdt";
        add("OldRingtoneSignature", f, std::nullopt);
    }
    {
        LegacyFile f = OneTrack({});
        f.cutTo = 599;
        add("HeaderOf599Bytes", f, std::nullopt);
        f.cutTo = 0;
        add("EmptyFile", f, std::nullopt);
    }
    {
        LegacyFile f = OneTrack({{48, q}});
        // Out-of-range values are brought into range: key 14 comes back as 2, twelve lower, and
        // mode 3 as 1. A first beat of 0x1234 shows the byte order, since swapped bytes would give
        // 0x3412.
        f.key = 14;
        f.mode = 3;
        f.firstBeat = 0x1234;
        f.title = kJapanese;
        f.artist = std::string(256, 'a');
        f.tempo = 200;
        // Code 6 is the one listed code that does not give quarters as the denominator: it stands
        // for 12/8.
        f.timeCode = 6;
        SongSpec s = OneTrackSong({{5, 60}});
        s.key = 2;
        s.mode = 1;
        s.firstBeat = 0x1234;
        s.title = kJapanese;
        s.artist = std::string(256, 'a');
        s.tempo = 200;
        s.numerator = 12;
        s.denominator = 8;
        add("HeaderFields", f, s);
    }
    // Time-signature codes.
    const std::pair<uint8_t, std::pair<int, int>> signatures[] = {
        {0, {4, 4}}, {1, {1, 4}}, {2, {2, 4}}, {3, {3, 4}}, {4, {4, 4}}, {5, {5, 4}}, {7, {7, 4}}, {8, {4, 4}}, {255, {4, 4}}};
    // Paired with signatures by index, and the loop runs to the size of signatures, so a new code
    // needs an entry in both arrays.
    static const char* const kSignatureNames[] = {"Code0", "Code1", "Code2", "Code3", "Code4", "Code5", "Code7", "Code8", "Code255"};
    for (size_t i = 0; i < std::size(signatures); ++i) {
        LegacyFile f = OneTrack({{48, q}});
        f.timeCode = signatures[i].first;
        SongSpec s = OneTrackSong({{5, 60}});
        s.numerator = signatures[i].second.first;
        s.denominator = signatures[i].second.second;
        add(kSignatureNames[i], f, s);
    }
    {
        LegacyFile f = OneTrack({{48, q}});
        f.tempo = 0;
        SongSpec s = OneTrackSong({{5, 60}});
        s.tempo = 1;
        add("TempoZeroTakesTheModelsLeast", f, s);
    }
    {
        LegacyFile f;
        // The mark 'U' gives instrument 65 whatever the byte says, as 10 and 200 show; a
        // lower-case 'u' does not count. Without the mark, 127 is kept while 128 and 200 become
        // -1. Volume 255 is limited to 127.
        f.tracks = {{10, 90, 'U', {{48, q}}}, {200, 80, 0, {{48, q}}}, {200, 70, 'U', {{48, q}}},
                    {127, 255, 0, {{48, q}}}, {128, 0, 'u', {{48, q}}}};
        SongSpec s = OneTrackSong({});
        s.tracks = {{65, 90, {{5, 60}}}, {-1, 80, {{5, 60}}}, {65, 70, {{5, 60}}}, {127, 127, {{5, 60}}}, {-1, 0, {{5, 60}}}};
        add("InstrumentsAndVolumes", f, s);
    }
    // A pitch byte is raised by 12 and then moved by octaves into 28 to 96; 0xFF is a rest. Byte
    // 16 gives 28 and 84 gives 96, both kept. Byte 15 gives 27 and moves up to 39, 85 gives 97 and
    // moves down to 85, and 254 gives 266, which drops 15 octaves to 86.
    add("Pitches", OneTrack({{48, q}, {0xFF, q}, {0, q}, {15, q}, {16, q}, {84, q}, {85, q}, {254, q}}),
        OneTrackSong({{5, 60}, {5, kR}, {5, 36}, {5, 39}, {5, 28}, {5, 96}, {5, 85}, {5, 86}}));
    // The codes are 12 - byte, except that bytes 3 and 4 are swapped, giving 8 and 9. Byte 7 is
    // left out because it is covered by the quarter fallback in the next case.
    add("LengthTable",
        OneTrack({{48, 1}, {48, 2}, {48, 3}, {48, 4}, {48, 5}, {48, 6}, {48, 8}, {48, 9}, {48, 10}, {48, 11}, {48, 12}}),
        OneTrackSong({{11, 60}, {10, 60}, {8, 60}, {9, 60}, {7, 60}, {6, 60}, {4, 60}, {3, 60}, {2, 60}, {1, 60}, {0, 60}}));
    add("UnlistedLengthsAreQuarters", OneTrack({{48, 0}, {48, 7}, {48, 13}, {48, 255}}),
        OneTrackSong({{5, 60}, {5, 60}, {5, 60}, {5, 60}}));
    // File bits map to different bits in the song: 0x02 to 1, 0x04 to 2, 0x40 to 4 and 0x20 to 8,
    // while 0x08, 0x10 and 0x80 all give 16 and 0x01 gives nothing. Bits combine, so 0x42 reads as
    // 4 + 1 = 5.
    add("AttributeFlags",
        OneTrack({{48, q, 0x02}, {48, q, 0x04}, {48, q, 0x40}, {48, q, 0x20}, {48, q, 0x08}, {48, q, 0x10},
                  {48, q, 0x80}, {48, q, 0x01}, {48, q, 0x42}}),
        OneTrackSong({{5, 60, 1}, {5, 60, 2}, {5, 60, 4}, {5, 60, 8}, {5, 60, 16}, {5, 60, 16}, {5, 60, 16},
                      {5, 60, 0}, {5, 60, 5}}));
    {
        LegacyFile f;
        // An empty track is dropped when another track has notes, but a sole empty track stays. A
        // file with no track at all still gives a song, not a refusal.
        f.tracks = {{65, 100, 0, {}}, {30, 100, 0, {{48, q}}}};
        SongSpec s = OneTrackSong({});
        s.tracks = {{30, 100, {{5, 60}}}};
        add("EmptyTrackRemoved", f, s);
        f.tracks = {{30, 100, 0, {}}};
        s.tracks = {{30, 100, {}}};
        add("OnlyTrackEmptyKept", f, s);
        f.tracks = {};
        s.tracks = {};
        add("NoTrack", f, s);
    }
    {
        LegacyFile f = OneTrack({{48, q}, {50, q}});
        // 627 bytes, one short of the end of the second note; the next cut is one byte short of a
        // whole track head.
        f.cutTo = 600 + 12 + 8 + 7;
        add("NoteCutShort", f, std::nullopt);
        f.cutTo = 600 + 11;
        add("TrackHeadCutShort", f, std::nullopt);
        // Clears the cut so that the cases below fail through their counts alone. The track count
        // is cleared in the same way before the note count is changed.
        f.cutTo = {};
        f.trackCount = 2;
        add("TrackCountBeyondTheFile", f, std::nullopt);
        f.trackCount = {};
        f.tracks[0].count = 0xFFFFFFFFu;
        add("HugeNoteCount", f, std::nullopt);
        // With one note counted, the second head is looked for at 600 + 12 + 8 = 620. It needs 12
        // bytes, but the file ends at 628.
        f.tracks[0].count = 1;
        f.trackCount = 2;
        add("NoteCountBelowTheRecords", f, std::nullopt);  // the next head starts inside a note
    }
    {
        // 101 tracks of one note each, then a track cut short: the 101st is refused and the
        // reading stops there.
        LegacyFile f;
        SongSpec s = OneTrackSong({});
        // OneTrackSong brings one empty track, which must go before the loop adds the real ones.
        s.tracks.clear();
        for (int i = 0; i < 101; ++i) {
            // The pitch bytes run from 20 to 79 and read as 32 to 91, so none is moved by an
            // octave. Instruments up to 100 are kept as they are.
            f.tracks.push_back({uint8_t(i), 100, 0, {{uint8_t(20 + i % 60), q}}});
            if (i < 100)
                s.tracks.push_back({i, 100, {{5, 32 + i % 60}}});
        }
        // The file holds nothing of a 102nd track, so going on to it would give no song at all.
        // Getting 100 tracks back shows that the reader stopped at the 101st.
        f.trackCount = 102;
        add("The101stTrackEndsTheReading", f, s);
    }
    return cases;
}

void PrintTo(const LegacyCase& c, std::ostream* os) { *os << c.name; }

class LegacySongTable : public ::testing::TestWithParam<LegacyCase> {};

TEST_P(LegacySongTable, ReadsAsExpected)
{
    const LegacyCase& c = GetParam();
    CMemFile file(LegacyBytes(c.file));
    CLegacySongFileReader reader(file);
    const CSong* song = reader.Read();
    // An empty want means just that no song comes back; unlike the old ringtone cases, no reason
    // is compared.
    if (!c.want) {
        EXPECT_EQ(song, nullptr);
        return;
    }
    ASSERT_NE(song, nullptr);
    ExpectSong(*song, *c.want);
    ExpectSaveReopens(*song);
}

INSTANTIATE_TEST_SUITE_P(Files, LegacySongTable, ::testing::ValuesIn(LegacyCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LegacySongReader, ReadsFromTheCurrentPositionAndKeepsATracksCapacity)
{
    LegacyFile f = OneTrack({});
    f.tracks[0].notes.assign(CTrack::kMaxNotes + 3, LegacyNote{48, 0});
    f.tracks.push_back({30, 100, 0, {{50, 0}}});
    // Three foreign bytes ahead of the song. The reader has to count its offsets from the position
    // set by the seek below, since reading from byte 0 would miss the signature.
    std::vector<uint8_t> bytes = {1, 2, 3};
    const std::vector<uint8_t> body = LegacyBytes(f);
    bytes.insert(bytes.end(), body.begin(), body.end());
    CMemFile file(bytes);
    file.Seek(3, CFile::begin);
    CLegacySongFileReader reader(file);
    const CSong* song = reader.Read();
    ASSERT_NE(song, nullptr);
    ASSERT_EQ(song->GetSize(), 2);
    EXPECT_EQ(song->GetAt(0)->GetNoteCount(), CTrack::kMaxNotes);
    // The notes past the capacity are skipped, not read as the next track.
    EXPECT_EQ(rtttltest::NotesOf(*song, 1), (std::vector<NoteSpec>{{5, 62}}));
}

TEST(LegacySongReader, LoaderFallsBackToTheOlderLayout)
{
    // The second note is a rest with length byte 3, so the song read back must have a rest of code
    // 8: a rest keeps its own length.
    CMemFile out(LegacyBytes(OneTrack({{48, 0}, {0xFF, 3}})));
    const std::string path = ::testing::TempDir() + "older_layout.vxm";
    {
        // The disk file goes out of scope at the end of this block, before LoadSongFile opens the
        // same path.
        CDiskFile disk(path, CFile::modeCreate | CFile::modeWrite);
        disk.Write(out.Data().data(), out.Data().size());
    }
    CLegacyOlderSongReader older;
    SongLoadResult result = LoadSongFile(path, older);
    ASSERT_EQ(result.status, SongLoadStatus::loadedOlder);
    ExpectSong(*result.song, OneTrackSong({{5, 60}, {8, kR}}));

    // The same file with a reader that knows no older layout must be unreadable, which shows that
    // the first result came through the reader passed in.
    CNoOlderSongReader none;
    EXPECT_EQ(LoadSongFile(path, none).status, SongLoadStatus::unreadable);
}

} // namespace oldfilestest
