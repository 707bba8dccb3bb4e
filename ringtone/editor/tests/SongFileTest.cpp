/*
 * Checks the binary song format from both ends: what is read from bytes laid out by hand, and what
 * is written back. CanonicalSong is the good file that the bad cases patch or cut at known
 * offsets. SongFromBytes and SongBytes work in memory, while LoadSongFile and SaveSongFile are
 * tried in a temporary folder, together with the fallback to an older-layout reader. A change of
 * layout has to be carried through the builders, the offset constants and the expected values
 * together. Stored bar numbers are replaced on reading, so a fixture comes back byte for byte only
 * if its bars are already the computed ones.
 */
#include "SongTestUtil.h"

#include "core/Archive.h"
#include "core/FileUtil.h"
#include "vxext/SpecChar.h"

#include <gtest/gtest.h>

#include <functional>

using namespace songtest;

namespace {

// The explicit length keeps the closing NUL as the 22nd byte; built from the literal alone, the
// string would stop after 21.
const std::string kSignature("VelantrixRingtoneFile\0", 22);
// Twenty bytes, a figure that kNoteCountAt relies on. Without the length the string would end at
// the first NUL, after five bytes.
const std::string kWave("RIFF\x10\0\0\0WAVEfmt \0\x01\0\0", 20);  // NUL bytes inside

Bytes Header(uint32_t version = 200)
{
    // The chained calls hand back a reference to the temporary, so std::move lets its contents be
    // moved into the returned object instead of copied.
    return std::move(Bytes().raw(kSignature).u32(version));
}

// Song fields after the header, up to and including the chord entries.
Bytes& Properties(Bytes& b, const std::string& title = "Title", int32_t tempo = 132)
{
    // With the default strings this makes 6 + 7 bytes of text, 28 bytes of numbers, the chord
    // count and two chords of 8 bytes. Changing a default moves the offsets further down.
    return b.str(title).str("Artist")
        .i32(tempo).i32(80)          // tempo, master volume
        .i32(3).i32(4).i32(48)       // 3/4, first beat
        .i32(1).i32(7)               // mode, then key
        .u32(2)                      // chords: code first, then user-set flag
        .i32(17).i32(1)
        .i32(12).i32(0);
}

Bytes& Note(Bytes& b, int32_t length, int32_t pitch, int32_t attr, int32_t bar)
{
    // Five 4-byte fields, version 100 first, make the 20 bytes per record that kSecondTrackAt
    // counts on.
    return b.u32(100).i32(length).i32(pitch).i32(attr).i32(bar);
}

// An audio track with one WAVE entry and three notes, numbered for 3/4 with a 48-tick pick-up.
Bytes& AudioTrack(Bytes& b)
{
    // Track version, volume, instrument and mute flag come first, then the wave list with a
    // version and count of its own, then one entry with version, number, data and name.
    b.u32(100).i32(90).i32(-2).u32(1)
        .u32(100).u32(1)
        .u32(100).u32(61).str(kWave).str("snare")
        .u32(3);
    // This quarter fills the 48-tick pick-up and so lies in bar -1. The half rest of 96 ticks and
    // the triplet quarter of 32 make 128 of the 144 ticks of bar 0, so the bars stored here are
    // the ones the reader computes.
    Note(b, 5, 60, 2, -1);
    Note(b, 3, -1, 0, 0);
    // Bit 0x80 lies above the five marks and has to survive reading and writing.
    return Note(b, 5, 96, 16 | 0x80, 0);
}

Bytes& EmptyPercussionTrack(Bytes& b)
{
    return b.u32(100).i32(127).i32(-1).u32(0).u32(100).u32(0).u32(0);
}

std::vector<uint8_t> CanonicalSong()
{
    Bytes b = Header();
    Properties(b).u32(2);
    AudioTrack(b);
    EmptyPercussionTrack(b);
    return b.data();
}

std::vector<uint8_t> EmptySong()
{
    // Must stay equal to what a new CSong(120) writes, as NoTracksWritesZeroCount compares the
    // two.
    Bytes b = Header();
    return b.str("").str("").i32(120).i32(100).i32(4).i32(4).i32(0).i32(0).i32(0).u32(0).u32(0).data();
}

TEST(SongFile, CanonicalSongReadsEveryField)
{
    auto song = SongFromBytes(CanonicalSong());
    EXPECT_EQ(song->m_strTitle, "Title");
    EXPECT_EQ(song->m_strArtist, "Artist");
    EXPECT_EQ(song->m_nTempo, 132);
    EXPECT_EQ(song->m_nVolume, 80);
    EXPECT_EQ(song->m_nNumerator, 3);
    EXPECT_EQ(song->m_nDenominator, 4);
    EXPECT_EQ(song->m_nFirstBeat, 48);
    EXPECT_EQ(song->m_nMode, 1);
    EXPECT_EQ(song->m_nKey, 7);
    // In memory the flag comes first, in the file the code: the stored 17, 1 becomes {1, 17}.
    EXPECT_EQ(song->m_chords, (CChordProgression{{1, 17}, {0, 12}}));
    ASSERT_EQ(song->GetSize(), 2);
    const CTrack& audio = *song->GetAt(0);
    EXPECT_EQ(audio.m_nVolume, 90);
    EXPECT_EQ(audio.m_nInstrument, -2);
    EXPECT_TRUE(audio.m_bMute);
    ASSERT_EQ(audio.m_waves.size(), 1u);
    EXPECT_EQ(audio.m_waves[0], CWaveEntry(61, kWave, "snare"));
    // Bars are stripped here and checked on their own below, so a numbering error is not mixed up
    // with a field error.
    EXPECT_EQ(WithoutBars(NotesOf(audio)), (std::vector<CNote>{CNote(5, 60, 2), CNote(3, -1, 0), CNote(5, 96, 0x90)}));
    EXPECT_EQ(BarsOf(audio), (std::vector<int32_t>{-1, 0, 0}));
    EXPECT_EQ(audio.m_nCursor, 0);
    const CTrack& drums = *song->GetAt(1);
    EXPECT_EQ(drums.m_nInstrument, -1);
    EXPECT_EQ(drums.m_nVolume, 127);
    EXPECT_FALSE(drums.m_bMute);
    EXPECT_EQ(drums.GetNoteCount(), 0);
}

struct RoundTripCase {
    const char* name;
    std::function<std::vector<uint8_t>()> bytes;
};

class CanonicalRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(CanonicalRoundTrip, ReadThenWriteGivesSameBytes)
{
    // Works for fixtures whose values the reader leaves alone: bars already numbered, magnitudes
    // inside the clamps, version 200.
    const auto bytes = GetParam().bytes();
    auto song = SongFromBytes(bytes);
    EXPECT_EQ(SongBytes(*song), bytes);
}

std::vector<uint8_t> WithTitle(size_t length)
{
    // The length must be at least 2 for the two bytes set next. They lie above 0x7F, so the round
    // trip also covers text that is not ASCII.
    std::string title(length, 'x');
    title[0] = '\x82';  // CP932 lead byte
    title[1] = '\xA0';
    Bytes b = Header();
    // The archive puts the length prefix before the title, in the form its length calls for. The
    // inner scope closes the archive before Data() is taken, since it may still hold bytes in its
    // buffer.
    CMemFile prefix;
    {
        CArchive ar(&prefix, CArchive::store);
        ar << title;
    }
    b.append(prefix.Data()).str("").i32(120).i32(100).i32(4).i32(4).i32(0).i32(0).i32(0).u32(0).u32(0);
    return b.data();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CanonicalRoundTrip, ::testing::Values(
    RoundTripCase{"emptySong", EmptySong},
    RoundTripCase{"canonicalSong", CanonicalSong},
    RoundTripCase{"title254", [] { return WithTitle(254); }},
    RoundTripCase{"title255", [] { return WithTitle(255); }},
    RoundTripCase{"title300", [] { return WithTitle(300); }}),
    [](const auto& info) { return std::string(info.param.name); });

struct TitlePrefixCase {
    size_t length;
    std::vector<uint8_t> prefix;
};

class TitlePrefix : public ::testing::TestWithParam<TitlePrefixCase> {};

TEST_P(TitlePrefix, WrittenAfterVersion)
{
    const auto& c = GetParam();
    CSong song(120);
    song.SetTitleArtist(std::string(c.length, 't'), "");
    const auto bytes = SongBytes(song);
    ASSERT_GE(bytes.size(), 26 + c.prefix.size() + c.length);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 26, bytes.begin() + 26 + long(c.prefix.size())), c.prefix);
    EXPECT_EQ(bytes[26 + c.prefix.size() + c.length], 0) << "artist prefix follows the title";
    EXPECT_EQ(SongFromBytes(bytes)->m_strTitle, song.m_strTitle);
}

// Up to 254 a single byte holds the length. From 255 on a 0xFF marker comes first and a 16-bit
// little-endian length follows, so 300, which is 0x012C, becomes FF 2C 01. The length 255 needs
// the long form because its single byte would be the marker.
INSTANTIATE_TEST_SUITE_P(Lengths, TitlePrefix, ::testing::Values(
    TitlePrefixCase{254, {0xFE}},
    TitlePrefixCase{255, {0xFF, 0xFF, 0x00}},
    TitlePrefixCase{300, {0xFF, 0x2C, 0x01}}));

TEST(SongFile, NoTracksWritesZeroCount)
{
    CSong song(120);
    EXPECT_EQ(SongBytes(song), EmptySong());
    EXPECT_EQ(SongFromBytes(EmptySong())->GetSize(), 0);
}

TEST(SongFile, ReadingReplacesWhatTheSongHeld)
{
    // Tempo, track and chord all differ from the empty song, so anything left over from before the
    // read shows up.
    CSong song(99);
    AddTrack(song, {CNote()});
    song.SetChords({{1, 1}});
    CMemFile file(EmptySong());
    CArchive ar(&file, CArchive::load);
    song.Serialize(ar);
    EXPECT_EQ(song.GetSize(), 0);
    EXPECT_TRUE(song.m_chords.empty());
    EXPECT_EQ(song.m_nTempo, 120);
}

TEST(SongFile, StoredBarsAreRenumbered)
{
    Bytes b = Header();
    // In 3/4 with a 48-tick pick-up the first quarter fills bar -1 and the second starts bar 0,
    // whatever the stored 7 says.
    Properties(b).u32(1).u32(100).i32(100).i32(0).u32(0).u32(100).u32(0).u32(2);
    Note(b, 5, 60, 0, 7);
    Note(b, 5, 60, 0, 7);
    auto song = SongFromBytes(b.data());
    EXPECT_EQ(BarsOf(*song->GetAt(0)), (std::vector<int32_t>{-1, 0}));
}

// One track of count quarter notes (length code 5, 48 ticks) in 3/4 with a 48-tick pick-up:
// note 0 fills the pick-up (bar -1) and each bar after it holds three quarters. storedBar gives
// the bar field written for note i; badAt, when below count, gets a pitch of 97.
constexpr int kLongTrack = 1300;  // past two of the reader's 512-record blocks

// The pick-up note is taken off before dividing: notes 1 to 3 give 0, note 4 gives 1, and note
// 1299 gives 1298 / 3 = 432.
int32_t QuarterBar(int i) { return i == 0 ? -1 : (i - 1) / 3; }

// tracks such tracks; badAt counts notes from the first track's first note.
std::vector<uint8_t> LongTracksSong(int tracks, int count, const std::function<int32_t(int)>& storedBar,
                                    int badAt = INT32_MAX)
{
    Bytes b = Header();
    Properties(b).u32(uint32_t(tracks));
    for (int t = 0; t < tracks; ++t) {
        b.u32(100).i32(100).i32(t).u32(0).u32(100).u32(0).u32(uint32_t(count));
        for (int i = 0; i < count; ++i) {
            // The count runs on over the tracks, so badAt can point into a later one: with 10000
            // notes per track, 29999 is the last note of the third.
            const int at = t * count + i;
            // Apart from badAt, each fifth note is a rest and the others have pitches from 61 to
            // 89, inside the allowed 28 to 96; each third carries a slur. Varied records make a
            // misplaced or repeated one show in the byte comparison.
            Note(b, 5, at == badAt ? 97 : (at % 5 ? 60 + at % 30 : -1), at % 3 == 0 ? 8 : 0, storedBar(i));
        }
    }
    return b.data();
}

std::vector<uint8_t> LongTrackSong(int count, const std::function<int32_t(int)>& storedBar, int badAt = INT32_MAX)
{
    return LongTracksSong(1, count, storedBar, badAt);
}

struct LongTrackCase {
    const char* name;
    std::function<int32_t(int)> storedBar;
};

// GoogleTest looks this function up to print a parameter in its messages; without it the struct
// would come out as raw bytes.
void PrintTo(const LongTrackCase& c, std::ostream* os) { *os << c.name; }

class LongTrack : public ::testing::TestWithParam<LongTrackCase> {};

// Bars are numbered across the whole track whatever the file held, and the song writes back the
// file with its bars as numbered.
TEST_P(LongTrack, BarsNumberedAcrossReadBlocks)
{
    auto song = SongFromBytes(LongTrackSong(kLongTrack, GetParam().storedBar));
    ASSERT_EQ(song->GetSize(), 1);
    std::vector<int32_t> expected;
    for (int i = 0; i < kLongTrack; ++i)
        expected.push_back(QuarterBar(i));
    EXPECT_EQ(BarsOf(*song->GetAt(0)), expected);
    EXPECT_EQ(SongBytes(*song), LongTrackSong(kLongTrack, QuarterBar));
}

// restartEachBlock stores what a numbering begun anew in each block of 512 records would give:
// note 512 holds -1 in the file, where 511 / 3 = 170 is expected.
INSTANTIATE_TEST_SUITE_P(StoredBars, LongTrack, ::testing::Values(
    LongTrackCase{"asNumbered", QuarterBar},
    LongTrackCase{"allSeven", [](int) { return 7; }},
    LongTrackCase{"restartEachBlock", [](int i) { return QuarterBar(i % 512); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A bad note after the first block still refuses the whole file.
TEST(SongFile, BadNoteInLaterBlockRefused)
{
    // Notes 511 and 512 lie on either side of the first block border, and 1299 is the final note.
    for (const int at : {511, 512, 1299}) {
        try {
            SongFromBytes(LongTrackSong(kLongTrack, QuarterBar, at));
            ADD_FAILURE() << "bad note " << at << " read";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::badIndex) << at;
        }
    }
}

// A track record read onto a track that holds notes: the bars run on from the notes held.
TEST(SongFile, TrackReadOntoNotesNumbersTheWholeTrack)
{
    CSong song(120);
    // Without a pick-up, a bar of 144 ticks holds three quarters. The two notes held and the first
    // one loaded fill bar 0, and the second one loaded opens bar 1.
    song.SetTimeSignature(3, 4, 0);
    CTrack* track = AddTrack(song, Repeat(CNote(5, 60, 0), 2));
    Bytes b;
    b.u32(100).i32(100).i32(0).u32(0).u32(100).u32(0).u32(2);
    Note(b, 5, 62, 0, 0);
    Note(b, 5, 64, 0, 0);
    CMemFile file(b.data());
    CArchive ar(&file, CArchive::load);
    track->Load(ar);
    EXPECT_EQ(BarsOf(*track), (std::vector<int32_t>{0, 0, 0, 1}));
}

// A title in the old pictograph form (escape sequence) for the conversion to act on.
const std::string kOldTitle = "\x1B$Gj\x0F tune";

TEST(SongFile, Version199ConvertsTitleAndArtist)
{
    Bytes b = Header(199);
    b.str(kOldTitle).str(kOldTitle).i32(120).i32(100).i32(4).i32(4).i32(0).i32(0).i32(0).u32(0).u32(0);
    auto song = SongFromBytes(b.data());
    // The expected text comes from the conversion function itself, so this checks that a version
    // 199 file goes through it, not what it produces.
    EXPECT_EQ(song->m_strTitle, CSpecChar::TransJPhoneChar(kOldTitle));
    EXPECT_EQ(song->m_strArtist, CSpecChar::TransJPhoneChar(kOldTitle));
    const auto written = SongBytes(*song);
    // Offset 22 is the low byte of the little-endian version. Writing 200 matters because the
    // title is now converted and must not be converted again on the next read.
    EXPECT_EQ(written[22], 200) << "written back as the current version";
}

TEST(SongFile, Version200KeepsTitleAsStored)
{
    Bytes b = Header(200);
    b.str(kOldTitle).str("").i32(120).i32(100).i32(4).i32(4).i32(0).i32(0).i32(0).u32(0).u32(0);
    EXPECT_EQ(SongFromBytes(b.data())->m_strTitle, kOldTitle);
}

// Replaces 4 bytes at offset with value.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t offset, uint32_t value)
{
    // Low byte first, like the integers in the file. at() throws when an offset runs past the end,
    // so a stale offset can't write outside the vector.
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + size_t(i)) = uint8_t(value >> (8 * i));
    return bytes;
}

// Offsets into CanonicalSong().
constexpr size_t kVersionAt = 22;
// After 26 bytes of header come "Title" and "Artist", each with a one-byte length, which puts the
// tempo at 39.
constexpr size_t kTempoAt = 26 + 6 + 7;
constexpr size_t kVolumeAt = kTempoAt + 4;
// Tempo, volume, numerator, denominator and first beat lie before the mode, 4 bytes each.
constexpr size_t kModeAt = kTempoAt + 20;
constexpr size_t kKeyAt = kModeAt + 4;
constexpr size_t kChordCountAt = kKeyAt + 4;
constexpr size_t kFirstCodeAt = kChordCountAt + 4;
// Two chords of 8 bytes each lie between.
constexpr size_t kTrackCountAt = kFirstCodeAt + 16;
constexpr size_t kTrackAt = kTrackCountAt + 4;
constexpr size_t kTrackVolumeAt = kTrackAt + 4;
constexpr size_t kInstrumentAt = kTrackAt + 8;
constexpr size_t kWaveListAt = kTrackAt + 16;
constexpr size_t kWaveCountAt = kWaveListAt + 4;
constexpr size_t kWaveEntryAt = kWaveListAt + 8;
constexpr size_t kWaveDataAt = kWaveEntryAt + 8;
// The wave data takes 1 + 20 bytes and the name "snare" 1 + 5, so a change to kWave or to the name
// has to be followed here.
constexpr size_t kNoteCountAt = kWaveDataAt + 1 + 20 + 1 + 5;
constexpr size_t kNoteAt = kNoteCountAt + 4;
constexpr size_t kSecondTrackAt = kNoteAt + 3 * 20;

TEST(SongFile, FixtureOffsetsAreRight)
{
    // Guards the constants above: a shift in the layout fails here with a plain cause, where the
    // patched cases would just hit a wrong field.
    const auto bytes = CanonicalSong();
    EXPECT_EQ(bytes[kTempoAt], 132);
    EXPECT_EQ(bytes[kModeAt], 1);
    EXPECT_EQ(bytes[kKeyAt], 7);
    EXPECT_EQ(bytes[kFirstCodeAt], 17);
    EXPECT_EQ(bytes[kTrackCountAt], 2);
    EXPECT_EQ(bytes[kInstrumentAt], 0xFE);
    EXPECT_EQ(bytes[kWaveDataAt], 20);
    EXPECT_EQ(bytes[kNoteCountAt], 3);
    EXPECT_EQ(bytes[kNoteAt + 8], 60);
    EXPECT_EQ(bytes[kSecondTrackAt + 4], 127);
    // The second track has seven 4-byte fields and nothing else, 28 bytes, which makes 242 in all.
    EXPECT_EQ(bytes.size(), kSecondTrackAt + 28);
}

struct BadCase {
    const char* name;
    std::function<std::vector<uint8_t>()> bytes;
    CArchiveException::Cause cause;
};

class BadSongFile : public ::testing::TestWithParam<BadCase> {};

// Each of these makes the loader try the older layout.
TEST_P(BadSongFile, RaisesArchiveException)
{
    const auto& c = GetParam();
    try {
        SongFromBytes(c.bytes());
        FAIL() << "read without an exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, c.cause) << e.what();
    }
}

std::vector<uint8_t> Canonical() { return CanonicalSong(); }
std::vector<uint8_t> PatchCanonical(size_t offset, uint32_t value) { return Patched(CanonicalSong(), offset, value); }
std::vector<uint8_t> Cut(size_t length)
{
    auto bytes = CanonicalSong();
    bytes.resize(length);
    return bytes;
}

constexpr auto kSchema = CArchiveException::badSchema;
constexpr auto kIndex = CArchiveException::badIndex;
constexpr auto kEnd = CArchiveException::endOfFile;

// A wrong signature or version gives badSchema, a value outside its range badIndex, missing data
// endOfFile. Counts go two ways: 10001 notes exceed the limit and give badIndex, while 9999 are
// allowed and run out of data. In chordsBeyondData the bytes after the two real chords would read
// as code 2 and then code 90, which is out of range, so endOfFile is reached only if the shortage
// is found before those codes are judged.
INSTANTIATE_TEST_SUITE_P(Cases, BadSongFile, ::testing::Values(
    BadCase{"signatureLastByteNotZero", [] { auto b = Canonical(); b[21] = 'X'; return b; }, kSchema},
    BadCase{"signatureText", [] { auto b = Canonical(); b[0] = 'v'; return b; }, kSchema},
    BadCase{"version201", [] { return PatchCanonical(kVersionAt, 201); }, kSchema},
    BadCase{"versionNegative", [] { return PatchCanonical(kVersionAt, 0xFFFFFFFF); }, kSchema},
    BadCase{"trackVersion99", [] { return PatchCanonical(kTrackAt, 99); }, kSchema},
    BadCase{"trackVersion101", [] { return PatchCanonical(kSecondTrackAt, 101); }, kSchema},
    BadCase{"waveListVersion99", [] { return PatchCanonical(kWaveListAt, 99); }, kSchema},
    BadCase{"waveEntryVersion99", [] { return PatchCanonical(kWaveEntryAt, 99); }, kSchema},
    BadCase{"noteVersion99", [] { return PatchCanonical(kNoteAt + 20, 99); }, kSchema},
    BadCase{"noteVersion101", [] { return PatchCanonical(kNoteAt + 40, 101); }, kSchema},
    BadCase{"lengthCode12", [] { return PatchCanonical(kNoteAt + 4, 12); }, kIndex},
    BadCase{"lengthCodeNegative", [] { return PatchCanonical(kNoteAt + 4, 0xFFFFFFFF); }, kIndex},
    BadCase{"pitch27", [] { return PatchCanonical(kNoteAt + 8, 27); }, kIndex},
    BadCase{"pitch97", [] { return PatchCanonical(kNoteAt + 8, 97); }, kIndex},
    BadCase{"pitchMinus2", [] { return PatchCanonical(kNoteAt + 28, 0xFFFFFFFE); }, kIndex},
    BadCase{"key12", [] { return PatchCanonical(kKeyAt, 12); }, kIndex},
    BadCase{"keyNegative", [] { return PatchCanonical(kKeyAt, 0xFFFFFFFF); }, kIndex},
    BadCase{"mode2", [] { return PatchCanonical(kModeAt, 2); }, kIndex},
    BadCase{"chordCode24", [] { return PatchCanonical(kFirstCodeAt, 24); }, kIndex},
    BadCase{"chordCodeNegative", [] { return PatchCanonical(kFirstCodeAt + 8, 0xFFFFFFFF); }, kIndex},
    BadCase{"instrumentMinus3", [] { return PatchCanonical(kInstrumentAt, 0xFFFFFFFD); }, kIndex},
    BadCase{"instrument128", [] { return PatchCanonical(kInstrumentAt, 128); }, kIndex},
    BadCase{"tracks101", [] { return PatchCanonical(kTrackCountAt, 101); }, kIndex},
    BadCase{"notes10001", [] { return PatchCanonical(kNoteCountAt, 10001); }, kIndex},
    BadCase{"notesHuge", [] { return PatchCanonical(kNoteCountAt, 0xFFFFFFFF); }, kIndex},
    BadCase{"tracksBeyondData", [] { return PatchCanonical(kTrackCountAt, 3); }, kEnd},
    BadCase{"notesBeyondData", [] { return PatchCanonical(kNoteCountAt, 9999); }, kEnd},
    BadCase{"chordsBeyondData", [] { return PatchCanonical(kChordCountAt, 0x10000000); }, kEnd},
    BadCase{"wavesBeyondData", [] { return PatchCanonical(kWaveCountAt, 0x7FFFFFFF); }, kEnd},
    BadCase{"stringBeyondData", [] { auto b = Canonical(); b[kWaveDataAt] = 0xFF; b[kWaveDataAt + 1] = 0xFF;
                                     // 0xFF, then 0xFFFF, then a 32-bit length: a wider form of
                                     // the prefix, here asking for 0x7FFFFFFF bytes that the file
                                     // does not have.
                                     b[kWaveDataAt + 2] = 0xFF; return Patched(b, kWaveDataAt + 3, 0x7FFFFFFF); }, kEnd},
    BadCase{"empty", [] { return std::vector<uint8_t>(); }, kEnd},
    BadCase{"cutInSignature", [] { return Cut(10); }, kEnd},
    BadCase{"cutInVersion", [] { return Cut(24); }, kEnd},
    BadCase{"cutInTitle", [] { return Cut(28); }, kEnd},
    BadCase{"cutInChords", [] { return Cut(kFirstCodeAt + 6); }, kEnd},
    BadCase{"cutInWave", [] { return Cut(kWaveDataAt + 10); }, kEnd},
    BadCase{"cutInNote", [] { return Cut(kNoteAt + 30); }, kEnd},
    BadCase{"cutLastByte", [] { return Cut(kSecondTrackAt + 27); }, kEnd}),
    [](const auto& info) { return std::string(info.param.name); });

// Places in a long track: the first notes, several in a row (the reader takes records a few
// at a time, in any position of such a group), the middle, and the last notes.
const int kPlacesInLongTrack[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 700, 1296, 1297, 1298, 1299};

// Each rule of a note record broken at each place: the whole file is refused for that rule.
TEST(SongFile, BadNoteAnywhereInLongTrackRefused)
{
    struct Rule {
        const char* name;
        size_t field;  // byte offset in the record
        uint32_t value;
        CArchiveException::Cause cause;
    };
    const Rule rules[] = {
        {"version99", 0, 99, kSchema},       {"version101", 0, 101, kSchema},
        {"length12", 4, 12, kIndex},         {"lengthNegative", 4, 0xFFFFFFFF, kIndex},
        {"pitch27", 8, 27, kIndex},          {"pitch97", 8, 97, kIndex},
        {"pitchMinus2", 8, 0xFFFFFFFE, kIndex},
    };
    const auto good = LongTrackSong(kLongTrack, QuarterBar);
    // The notes are the last thing in a song of one track, so their start is found by counting
    // back from the end.
    const size_t notesAt = good.size() - size_t(kLongTrack) * CNote::kRecordSize;
    for (const Rule& rule : rules) {
        for (const int at : kPlacesInLongTrack) {
            try {
                // For example, the pitch of note 700 lies 700 * 20 + 8 = 14008 bytes past notesAt.
                SongFromBytes(Patched(good, notesAt + size_t(at) * CNote::kRecordSize + rule.field, rule.value));
                ADD_FAILURE() << rule.name << " at " << at << " read";
            } catch (const CArchiveException& e) {
                EXPECT_EQ(e.m_cause, rule.cause) << rule.name << " at " << at;
            }
        }
    }
}

// The edge values each field may hold load at each place, as stored.
TEST(SongFile, EdgeNotesAnywhereInLongTrackLoad)
{
    struct Edge {
        size_t field;
        int32_t value;
    };
    // Fields 4, 8 and 12 are length, pitch and attributes. Pitch -1 is a rest, and attributes of
    // -1 have each bit set and are kept unmasked. A changed length may shift later bars, so the
    // patched field alone is compared.
    const Edge edges[] = {{4, 0}, {4, 11}, {8, 28}, {8, 96}, {8, -1}, {12, -1}};
    const auto good = LongTrackSong(kLongTrack, QuarterBar);
    const size_t notesAt = good.size() - size_t(kLongTrack) * CNote::kRecordSize;
    for (const Edge& edge : edges) {
        for (const int at : kPlacesInLongTrack) {
            const auto song = SongFromBytes(
                Patched(good, notesAt + size_t(at) * CNote::kRecordSize + edge.field, uint32_t(edge.value)));
            const CNote& note = *song->GetAt(0)->GetNote(at);
            const int32_t got = edge.field == 4 ? note.m_nLength : edge.field == 8 ? note.m_nPitch : note.m_nAttr;
            EXPECT_EQ(got, edge.value) << "field " << edge.field << " at " << at;
        }
    }
}

// Every proper prefix of a good file is a truncated file.
TEST(SongFile, EveryTruncationRaisesEndOfFile)
{
    const auto bytes = CanonicalSong();
    // A cut may fall inside a field, between fields or between records; the cause has to be
    // endOfFile at each of the 242 lengths, 0 included.
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
        try {
            SongFromBytes(cut);
            ADD_FAILURE() << "read " << n << " bytes";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile) << n;
        }
    }
}

struct ClampCase {
    const char* name;
    size_t offset;
    uint32_t stored;
    std::function<int32_t(const CSong&)> field;
    int32_t expected;
};

class ClampedOnRead : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ClampedOnRead, MagnitudesStayUsable)
{
    const auto& c = GetParam();
    auto song = SongFromBytes(PatchCanonical(c.offset, c.stored));
    EXPECT_EQ(c.field(*song), c.expected);
}

// Tempo is raised to at least 1 and master volume to at least 0, while 400 and 250 pass unchanged;
// track volume is held to 0 to 127. The stored 0xFFFFFF00 is -256 as a signed field. These values
// are corrected, whereas a bad pitch or key refuses the file.
INSTANTIATE_TEST_SUITE_P(Cases, ClampedOnRead, ::testing::Values(
    ClampCase{"tempo0", kTempoAt, 0, [](const CSong& s) { return s.m_nTempo; }, 1},
    ClampCase{"tempoNegative", kTempoAt, 0xFFFFFF00, [](const CSong& s) { return s.m_nTempo; }, 1},
    ClampCase{"tempoHighKept", kTempoAt, 400, [](const CSong& s) { return s.m_nTempo; }, 400},
    ClampCase{"masterVolumeNegative", kVolumeAt, 0xFFFFFFFF, [](const CSong& s) { return s.m_nVolume; }, 0},
    ClampCase{"masterVolumeHighKept", kVolumeAt, 250, [](const CSong& s) { return s.m_nVolume; }, 250},
    ClampCase{"trackVolume200", kTrackVolumeAt, 200, [](const CSong& s) { return s.GetAt(0)->m_nVolume; }, 127},
    ClampCase{"trackVolumeNegative", kTrackVolumeAt, 0xFFFFFFF0, [](const CSong& s) { return s.GetAt(0)->m_nVolume; }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The signature pairs of the time-signature rule are not applied to stored values.
TEST(SongFile, StoredTimeSignatureTakenAsIs)
{
    // Numerator and denominator lie 8 and 12 bytes past the tempo. 6/8 and 3/4 both give 144 ticks
    // to a bar, so the bar numbers stay as stored and the byte comparison at the end still holds.
    auto bytes = PatchCanonical(kTempoAt + 8, 6);
    bytes = Patched(bytes, kTempoAt + 12, 8);
    auto song = SongFromBytes(bytes);
    EXPECT_EQ(song->m_nNumerator, 6);
    EXPECT_EQ(song->m_nDenominator, 8);
    EXPECT_EQ(SongBytes(*song), bytes);
}

// Records sit inside other data: reading and writing stop exactly at the record's end.
TEST(SongFile, RecordBoundsInsideLargerFile)
{
    auto bytes = CanonicalSong();
    const size_t recordSize = bytes.size();
    // An archive may read ahead into its buffer; the two extra bytes show whether the file
    // position ends up at the record's end all the same.
    bytes.insert(bytes.end(), {0xAA, 0xBB});
    CMemFile in(bytes);
    ReadSongRecord(in);
    EXPECT_EQ(in.GetPosition(), recordSize);

    CMemFile out;
    // Two bytes in front show that the record is written from the current position, not from the
    // start of the file.
    out.Write("ab", 2);
    WriteSongRecord(out, *SongFromBytes(CanonicalSong()));
    EXPECT_EQ(out.GetPosition(), 2 + recordSize);
    EXPECT_EQ(std::vector<uint8_t>(out.Data().begin() + 2, out.Data().end()), CanonicalSong());
}

class LargeWave : public ::testing::TestWithParam<size_t> {};

// WAVE images larger than any buffer in between come back byte for byte.
TEST_P(LargeWave, SurvivesFileAndCopy)
{
    CSong song(120);
    CTrack* track = AddTrack(song, {CNote(5, 60, 0)}, -2);
    std::string data(GetParam(), '\0');
    // i * 31 repeats after 256 bytes, so i / 256 is added to set neighbouring stretches apart:
    // byte 0 is 0 and byte 256 is 1. A block lost or repeated on the way would then differ.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char(i * 31 + i / 256);
    track->m_waves.push_back(CWaveEntry(60, data, "big"));
    // An empty entry straight after the large one comes back right only if the large one was read
    // to its exact end.
    track->m_waves.push_back(CWaveEntry(61, "", "empty"));
    auto copy = song.Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetAt(0)->m_waves, track->m_waves);
    EXPECT_EQ(SongFromBytes(SongBytes(song))->GetAt(0)->m_waves, track->m_waves);
}

// 4090 lies just under 4096, and 70000 no longer fits a 16-bit length, so a wider length prefix is
// covered too.
INSTANTIATE_TEST_SUITE_P(Sizes, LargeWave, ::testing::Values(4090, 4096, 5000, 70000));

// Older-layout reader that records what it was given.
class RecordingOlderReader : public COlderSongReader {
public:
    explicit RecordingOlderReader(bool give) : m_give(give) {}
    std::unique_ptr<CSong> Read(CFile& file) override
    {
        ++m_calls;
        m_position = file.GetPosition();
        m_length = file.GetLength();
        // A null result stands for a file this reader can't take either; LoadSongFile then reports
        // unreadable.
        if (!m_give)
            return nullptr;
        auto song = std::make_unique<CSong>(100);
        // The title marks the song as made here, which LoadFallback checks.
        song->SetTitleArtist("older", "");
        return song;
    }
    bool m_give;
    int m_calls = 0;
    // Starts at a value other than the expected 0, so that a reader which was not called can't
    // pass for one given a rewound file.
    uint64_t m_position = 99;
    uint64_t m_length = 0;
};

class SongFileOnDisk : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = m_folder.FilePath(name);
        // EXPECT and not ASSERT, because a fatal assertion can be used only in a function
        // returning void.
        EXPECT_TRUE(vxfs::AtomicWriteBytes(path, bytes));
        return path;
    }
    CVxTempFolder m_folder{"~VXtest"};
};

TEST_F(SongFileOnDisk, LoadsCurrentLayoutWithoutOlderReader)
{
    RecordingOlderReader older(true);
    auto result = LoadSongFile(Write("a.vxm", CanonicalSong()), older);
    EXPECT_EQ(result.status, SongLoadStatus::loaded);
    ASSERT_NE(result.song, nullptr);
    EXPECT_EQ(result.song->m_strTitle, "Title");
    EXPECT_EQ(older.m_calls, 0);
}

struct FallbackCase {
    const char* name;
    std::function<std::vector<uint8_t>()> bytes;
    bool olderGives;
    SongLoadStatus status;
};

// SongFileOnDisk already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class LoadFallback : public SongFileOnDisk, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(LoadFallback, OlderReaderGetsRewoundFile)
{
    const auto& c = GetParam();
    const auto bytes = c.bytes();
    RecordingOlderReader older(c.olderGives);
    auto result = LoadSongFile(Write("b.vxm", bytes), older);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.song != nullptr, c.olderGives);
    if (result.song) {
        EXPECT_EQ(result.song->m_strTitle, "older");
    }
    EXPECT_EQ(older.m_calls, 1);
    // The loader has already tried to read the file by now, so position 0 means that it was
    // rewound.
    EXPECT_EQ(older.m_position, 0u);
    EXPECT_EQ(older.m_length, bytes.size());
}

// A failure at the signature and one deep inside a record take the same path; the status then
// depends on what the older reader returns.
INSTANTIATE_TEST_SUITE_P(Cases, LoadFallback, ::testing::Values(
    FallbackCase{"signatureNotTaken", [] { auto b = Canonical(); b[21] = '1'; return b; }, true, SongLoadStatus::loadedOlder},
    FallbackCase{"version201Unreadable", [] { return PatchCanonical(kVersionAt, 201); }, false, SongLoadStatus::unreadable},
    FallbackCase{"recordVersion99", [] { return PatchCanonical(kTrackAt, 99); }, true, SongLoadStatus::loadedOlder},
    FallbackCase{"truncated", [] { return Cut(kNoteAt + 3); }, false, SongLoadStatus::unreadable},
    FallbackCase{"badPitch", [] { return PatchCanonical(kNoteAt + 8, 200); }, false, SongLoadStatus::unreadable}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SongFileOnDisk, MissingFileFailsToOpen)
{
    CNoOlderSongReader older;
    auto result = LoadSongFile(m_folder.FilePath("missing.vxm"), older);
    EXPECT_EQ(result.status, SongLoadStatus::openFailed);
    EXPECT_EQ(result.song, nullptr);
}

TEST_F(SongFileOnDisk, SaveWritesTheRecordAndReplacesOldFile)
{
    // A three-byte file stands at the path first, so the save has to replace it completely.
    const std::string path = Write("c.vxm", {1, 2, 3});
    auto song = SongFromBytes(CanonicalSong());
    ASSERT_TRUE(SaveSongFile(path, *song));
    EXPECT_EQ(ReadWholeFile(path), CanonicalSong());
    CNoOlderSongReader older;
    EXPECT_EQ(LoadSongFile(path, older).status, SongLoadStatus::loaded);
}

// A song of many notes loaded from disk and saved again gives the same file.
TEST_F(SongFileOnDisk, LongSongSavedAfterLoadIsUnchanged)
{
    const auto bytes = LongTrackSong(kLongTrack, QuarterBar);
    const std::string path = Write("long.vxm", bytes);
    CNoOlderSongReader older;
    SongLoadResult r = LoadSongFile(path, older);
    ASSERT_EQ(r.status, SongLoadStatus::loaded) << r.reason;
    const std::string again = m_folder.FilePath("again.vxm");
    ASSERT_TRUE(SaveSongFile(again, *r.song));
    EXPECT_EQ(ReadWholeFile(again), bytes);
}

// Songs larger than the loader's read window: three full tracks of 200,000 bytes each, so note
// blocks straddle the window's refills.
constexpr int kFullTracks = 3;

TEST_F(SongFileOnDisk, SongPastTheReadWindowLoadsWhole)
{
    const auto bytes = LongTracksSong(kFullTracks, CTrack::kMaxNotes, [](int) { return 7; });
    CNoOlderSongReader older;
    SongLoadResult r = LoadSongFile(Write("wide.vxm", bytes), older);
    ASSERT_EQ(r.status, SongLoadStatus::loaded) << r.reason;
    ASSERT_EQ(r.song->GetSize(), kFullTracks);
    // Each track begins with its own pick-up at bar -1, so one expected list serves for the three.
    // A count carried over from the track before would fail on the second.
    std::vector<int32_t> expected;
    for (int i = 0; i < CTrack::kMaxNotes; ++i)
        expected.push_back(QuarterBar(i));
    for (int t = 0; t < kFullTracks; ++t)
        EXPECT_EQ(BarsOf(*r.song->GetAt(t)), expected) << "track " << t;
    const std::string again = m_folder.FilePath("again.vxm");
    ASSERT_TRUE(SaveSongFile(again, *r.song));
    EXPECT_EQ(ReadWholeFile(again), LongTracksSong(kFullTracks, CTrack::kMaxNotes, QuarterBar));
}

// Cut anywhere, far past the first window, or with a bad note there: refused as a cut or bad
// file, and the older reader still gets the whole file from its start.
TEST_F(SongFileOnDisk, SongPastTheReadWindowCutOrBadIsRefused)
{
    const auto whole = LongTracksSong(kFullTracks, CTrack::kMaxNotes, QuarterBar);
    struct Case {
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // The whole file has 600,175 bytes: 91 before the first track and 200,028 for each track. The
    // cut at 262,151 falls into the second track and the one at 524,288 into the third, while the
    // first case lacks a single byte. The last case has its bad pitch on note 29999, the final
    // record.
    const std::vector<Case> cases = {
        {{whole.begin(), whole.end() - 1}, "the file ends early"},
        {{whole.begin(), whole.begin() + (256 << 10) + 7}, "the file ends early"},
        {{whole.begin(), whole.begin() + (512 << 10)}, "the file ends early"},
        {LongTracksSong(kFullTracks, CTrack::kMaxNotes, QuarterBar, 2 * CTrack::kMaxNotes + 9999), "note pitch"},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so that m_calls counts this load alone.
        RecordingOlderReader older(false);
        SongLoadResult r = LoadSongFile(Write("cut.vxm", c.bytes), older);
        EXPECT_EQ(r.status, SongLoadStatus::unreadable) << c.bytes.size();
        EXPECT_EQ(r.reason, c.reason) << c.bytes.size();
        EXPECT_EQ(older.m_calls, 1);
        EXPECT_EQ(older.m_position, 0u);
        EXPECT_EQ(older.m_length, c.bytes.size());
    }
}

TEST_F(SongFileOnDisk, SaveIntoMissingFolderFailsAndCreatesNothing)
{
    CSong song(120);
    // The folder "none" is not created first, so there is no place to put the file and the save
    // has to return false.
    const std::string path = m_folder.FilePath("none") + "/d.vxm";
    EXPECT_FALSE(SaveSongFile(path, song));
    EXPECT_FALSE(vxfs::FileExists(path));
}

TEST_F(SongFileOnDisk, FailedSaveLeavesOldFileWhole)
{
    // A directory where the file should go: nothing can replace it.
    const std::string path = m_folder.FilePath("e.vxm");
    ASSERT_TRUE(vxfs::MakeDirectories(path));
    // With a file inside, the directory can't be removed by a plain directory delete, and the two
    // bytes show afterwards that its contents were left alone.
    const std::string inner = path + "/keep";
    ASSERT_TRUE(vxfs::AtomicWriteBytes(inner, {7, 7}));
    CSong song(120);
    EXPECT_FALSE(SaveSongFile(path, song));
    EXPECT_TRUE(vxfs::DirectoryExists(path));
    EXPECT_EQ(ReadWholeFile(inner), (std::vector<uint8_t>{7, 7}));
}

} // namespace
