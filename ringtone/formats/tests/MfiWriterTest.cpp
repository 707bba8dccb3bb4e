// MFi files: byte fixtures written by hand from the file, event and status tables; every file
// the tests write is walked chunk by chunk.
#include "RtttlTestSupport.h"

#include "core/File.h"
#include "ringtone/MfiWriter.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

using rtttltest::NoteSpec;

namespace mfitest {

// A note spec with this pitch becomes a rest.
constexpr int32_t R = CNote::kRest;
using Bytes = std::vector<uint8_t>;

// Instrument -1 makes a percussion track and -2 an audio track. The defaults, 65 and 100, are the
// values whose set-up bytes Setup65 spells out.
struct TrackSpec {
    int32_t instrument = 65;
    int32_t volume = 100;
    std::vector<NoteSpec> notes;
};

// Builds the song through the model's own calls. Tracks go in at rising indices, so the index in
// the list is also the index that AddNote takes.
std::unique_ptr<CSong> MakeMfiSong(const std::string& title, int32_t tempo, const std::vector<TrackSpec>& tracks)
{
    auto song = std::make_unique<CSong>(tempo);
    song->SetTitleArtist(title, "");
    for (size_t t = 0; t < tracks.size(); ++t) {
        CTrack* track = song->InsertNewTrack(int(t), tracks[t].instrument, tracks[t].volume, {});
        EXPECT_NE(track, nullptr);
        for (const NoteSpec& n : tracks[t].notes) {
            // AddNote takes no attributes, so the index it returns is used to set ties, triplets
            // and the like on the stored note.
            const int at = song->AddNote(int(t), n.length, n.pitch);
            EXPECT_GE(at, 0);
            track->GetNote(at)->m_nAttr = n.attr;
        }
    }
    return song;
}

// Reads n bytes as a big-endian number, so 01 02 gives 258. The caller checks that the bytes are
// there, and n may be at most 4, the width of the result.
uint32_t Be(const Bytes& b, size_t at, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | b[at + size_t(i)];
    return v;
}

// Takes exactly four characters and leaves out the terminating zero, which would shift everything
// after the tag.
Bytes Tag(const char* t) { return Bytes(t, t + 4); }

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The file head, header block and track chunks as the file table lays them out; fails the test
// where a length disagrees, a chunk runs past the end or a track does not end in DF 00.
struct WalkedMfi {
    Bytes header;               // the header block
    std::vector<Bytes> tracks;  // the events of each "trac"
};

// Uses EXPECT with early returns because gtest's ASSERT macros need a function that returns void.
// On a broken length it gives back what was read so far, and the failure is already recorded.
WalkedMfi Walk(const Bytes& file)
{
    WalkedMfi w;
    EXPECT_GE(file.size(), 10u);
    if (file.size() < 10)
        return w;
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), Tag("melo"));
    // The length counts everything after the first eight bytes, including the two bytes of the
    // header length that follow it.
    EXPECT_EQ(Be(file, 4, 4), file.size() - 8);
    const size_t headerLength = Be(file, 8, 2);
    EXPECT_LE(10 + headerLength, file.size());
    if (10 + headerLength > file.size())
        return w;
    w.header.assign(file.begin() + 10, file.begin() + 10 + long(headerLength));
    EXPECT_GE(w.header.size(), 3u);
    size_t at = 10 + headerLength;
    // A chunk head takes eight bytes: tag and length. Fewer bytes than that at the end stop the
    // loop and are then caught by the comparison of the position with the file size.
    while (at + 8 <= file.size()) {
        EXPECT_EQ(Bytes(file.begin() + long(at), file.begin() + long(at) + 4), Tag("trac"));
        const size_t length = Be(file, at + 4, 4);
        EXPECT_LE(at + 8 + length, file.size());
        // Must come before the copy below, which would otherwise build iterators past the end of
        // the file.
        if (at + 8 + length > file.size())
            return w;
        w.tracks.emplace_back(file.begin() + long(at) + 8, file.begin() + long(at + 8 + length));
        const Bytes& t = w.tracks.back();
        EXPECT_GE(t.size(), 4u);
        // Four bytes are the delta and the three of the end event, the least a track can hold.
        if (t.size() >= 4) {
            EXPECT_EQ(Bytes(t.end() - 3, t.end()), (Bytes{0xFF, 0xDF, 0x00}));
        }
        at += 8 + length;
    }
    EXPECT_EQ(at, file.size());
    if (w.header.size() >= 3) {
        // The third header byte is the number of track chunks. It must be 0 in a file without
        // tracks.
        EXPECT_EQ(w.header[2], w.tracks.size());
    }
    return w;
}

// Writes to memory and passes the result through Walk, so a test that compares just a few bytes
// still has the whole layout checked.
Bytes WriteMfi(const CMfiWriter& writer)
{
    CMemFile file;
    EXPECT_TRUE(writer.Write(file));
    Bytes bytes = file.Data();
    Walk(bytes);
    return bytes;
}

// Builds its own writer, apart from one the test may hold for its warnings. A missing track is
// recorded as a failure and gives empty bytes, so the caller's comparison fails without an index
// out of range.
Bytes TrackEvents(const CSong& song, int version, bool snap = false, size_t track = 0)
{
    const WalkedMfi w = Walk(WriteMfi(CMfiWriter(&song, version, snap)));
    EXPECT_GT(w.tracks.size(), track);
    return w.tracks.size() > track ? w.tracks[track] : Bytes{};
}

// Set-up of one melodic channel of instrument 65 and volume 100: E1 03, E0 01, E2 32.
Bytes Setup65(uint8_t channel)
{
    // The channel within the track, 0 to 3, sits in the top two bits and the value in the low six.
    // Channel 1 therefore gives E1 43, E0 41 and E2 72. For instrument 65 the bank is 3 and the
    // program 65 & 63 = 1.
    const uint8_t c = uint8_t(channel * 64);
    return {0x00, 0xFF, 0xE1, uint8_t(c + 3), 0x00, 0xFF, 0xE0, uint8_t(c + 1), 0x00, 0xFF, 0xE2, uint8_t(c + 0x32)};
}

// The tempo is stored as it is: 78 hex is 120.
const Bytes kTempo120 = {0x00, 0xFF, 0xC3, 0x78};

TEST(MfiWriter, VersionOneFile)
{
    const auto song = MakeMfiSong("Bell", 120, {{65, 100, {{5, 60}}}});
    CMfiWriter writer(song.get(), 1, false);
    EXPECT_TRUE(writer.GetWarnings().empty());
    const Bytes header = Cat({{0x01, 0x01, 0x01}, Tag("titl"), {0x00, 0x04}, {'B', 'e', 'l', 'l'}, Tag("sorc"),
                              {0x00, 0x01, 0x04}, Tag("vers"), {0x00, 0x04}, {'0', '1', '0', '0'}});
    // Note: delta 0, channel 0 + number 15, gate 48; end: delta 48.
    const Bytes events = Cat({kTempo120, Setup65(0), {0x00, 0x0F, 0x30}, {0x30, 0xFF, 0xDF, 0x00}});
    // The sizes are put into a single byte, so the sum has to stay below 256. Here it is 2 + 30 +
    // 8 + 23 = 63.
    const Bytes expected = Cat({Tag("melo"), {0x00, 0x00, 0x00, uint8_t(2 + header.size() + 8 + events.size())},
                                {0x00, uint8_t(header.size())}, header, Tag("trac"),
                                {0x00, 0x00, 0x00, uint8_t(events.size())}, events});
    EXPECT_EQ(WriteMfi(writer), expected);
}

TEST(MfiWriter, LowNoteInBothVersions)
{
    // A note number is the pitch less 45, so 60 gives 15 but 40 gives -5, which needs an octave
    // shift to be written.
    const auto song = MakeMfiSong("", 120, {{65, 100, {{5, 60}, {5, 40}}}});
    CMfiWriter v1(song.get(), 1, true);
    EXPECT_EQ(v1.GetWarnings(), std::vector<uint32_t>{IDS_MFI_LOW_NOTES});
    EXPECT_FALSE(v1.HasNoteChunk());
    // Tempo snap 125; the low note becomes a rest: channel 0, 00.
    EXPECT_EQ(TrackEvents(*song, 1, true),
              Cat({{0x00, 0xFF, 0xC3, 0x7D}, Setup65(0), {0x00, 0x0F, 0x30}, {0x30, 0x00, 0x00}, {0x30, 0xFF, 0xDF, 0x00}}));

    // Version 2 adds a fourth byte to the notes. Its low two bits hold the octave shift, with 3
    // standing for -1: number 7 one octave down is 7 - 12 = -5, the pitch 40 again, so there is
    // nothing to warn about.
    CMfiWriter v2(song.get(), 2, true);
    EXPECT_TRUE(v2.GetWarnings().empty());
    EXPECT_TRUE(v2.HasNoteChunk());
    // An empty title keeps its entry with length 0. With the tempo snapped there is no "sorc"
    // entry, and "note" announces the fourth note byte.
    const Bytes header = Cat({{0x01, 0x01, 0x01}, Tag("titl"), {0x00, 0x00}, Tag("vers"), {0x00, 0x04},
                              {'0', '2', '0', '0'}, Tag("note"), {0x00, 0x02, 0x00, 0x01}});
    // Gates 48 x 85 / 100 = 40; number 15 shift 0 (FC), number 7 shift -1 (FF).
    const Bytes events = Cat({{0x00, 0xFF, 0xC3, 0x7D}, Setup65(0), {0x00, 0x0F, 0x28, 0xFC}, {0x30, 0x07, 0x28, 0xFF},
                              {0x30, 0xFF, 0xDF, 0x00}});
    const Bytes expected = Cat({Tag("melo"), {0x00, 0x00, 0x00, uint8_t(2 + header.size() + 8 + events.size())},
                                {0x00, uint8_t(header.size())}, header, Tag("trac"),
                                {0x00, 0x00, 0x00, uint8_t(events.size())}, events});
    EXPECT_EQ(WriteMfi(v2), expected);
}

TEST(MfiWriter, TempoSnapAndClamp)
{
    struct TempoCase {
        int32_t tempo;
        bool snap;
        uint8_t written;
    };
    // Snapping gives 125 up to 132 and 150 from 133, so the step is not at the midpoint of the
    // two. Without snapping the tempo is held between 20 and 255: 10 becomes 20 and 300 becomes
    // 255.
    const TempoCase cases[] = {{130, true, 0x7D}, {132, true, 0x7D}, {133, true, 0x96}, {140, true, 0x96},
                               {10, true, 0x7D},  {10, false, 0x14}, {300, false, 0xFF}, {255, false, 0xFF},
                               {20, false, 0x14}, {120, false, 0x78}};
    for (const TempoCase& c : cases) {
        const auto song = MakeMfiSong("", c.tempo, {{65, 100, {{5, 60}}}});
        const Bytes events = TrackEvents(*song, 1, c.snap);
        ASSERT_GE(events.size(), 4u);
        EXPECT_EQ(Bytes(events.begin(), events.begin() + 4), (Bytes{0x00, 0xFF, 0xC3, c.written})) << c.tempo;
        const Bytes file = WriteMfi(CMfiWriter(song.get(), 1, c.snap));
        const Bytes sorc = Tag("sorc");
        // The title is empty, so the tag cannot be found by chance inside it.
        EXPECT_EQ(std::search(file.begin(), file.end(), sorc.begin(), sorc.end()) != file.end(), !c.snap) << c.tempo;
    }
}

// A track chunk carries four channels, so six song tracks need two chunks: four channels and then
// two. Version 1 writes a single chunk and warns.
TEST(MfiWriter, SixTracks)
{
    std::vector<TrackSpec> six;
    for (int t = 0; t < 6; ++t)
        six.push_back({65, 100, {{5, 60}}});
    const auto song = MakeMfiSong("", 120, six);

    CMfiWriter v2(song.get(), 2, false);
    EXPECT_TRUE(v2.GetWarnings().empty());
    const WalkedMfi w = Walk(WriteMfi(v2));
    ASSERT_EQ(w.tracks.size(), 2u);
    // Set-up of every channel, then the notes of the same start in channel order.
    EXPECT_EQ(w.tracks[0], Cat({kTempo120, Setup65(0), Setup65(1), Setup65(2), Setup65(3),
                                {0x00, 0x0F, 0x28, 0x00, 0x4F, 0x28, 0x00, 0x8F, 0x28, 0x00, 0xCF, 0x28},
                                {0x30, 0xFF, 0xDF, 0x00}}));
    // The fifth and sixth song tracks start again at channels 0 and 1, and the tempo is repeated
    // in this chunk.
    EXPECT_EQ(w.tracks[1], Cat({kTempo120, Setup65(0), Setup65(1), {0x00, 0x0F, 0x28, 0x00, 0x4F, 0x28},
                                {0x30, 0xFF, 0xDF, 0x00}}));

    CMfiWriter v1(song.get(), 1, false);
    EXPECT_EQ(v1.GetWarnings(), std::vector<uint32_t>{IDS_MFI_TOO_MANY_TRACKS});
    EXPECT_EQ(Walk(WriteMfi(v1)).tracks.size(), 1u);
}

// Percussion channels other than channel 9 of 16 say so (BA ch+1); a melodic channel 9 says
// BA 48.
TEST(MfiWriter, PercussionChannels)
{
    // Channel 1 adds 40 hex to each value: bank 2, program 0 and the same volume value, 32 hex, as
    // a melodic track of volume 100.
    const Bytes drumSetup1 = {0x00, 0xFF, 0xBA, 0x41, 0x00, 0xFF, 0xE1, 0x42, 0x00, 0xFF, 0xE0, 0x40, 0x00, 0xFF, 0xE2, 0x72};
    const auto second = MakeMfiSong("", 120, {{65, 100, {{5, 60}}}, {-1, 100, {{5, 36}}}});
    // Drum note 36 - 35 = 1 on channel 1.
    EXPECT_EQ(TrackEvents(*second, 2),
              Cat({kTempo120, Setup65(0), drumSetup1, {0x00, 0x0F, 0x28, 0x00, 0x41, 0x28}, {0x30, 0xFF, 0xDF, 0x00}}));

    // The tenth track has index 9 = 2 x 4 + 1, so it is channel 1 of the third chunk, which is why
    // track 2 is read below.
    std::vector<TrackSpec> ten(10, TrackSpec{65, 100, {{5, 60}}});
    ten[9] = {-1, 100, {{5, 36}}};
    const auto tenthDrums = MakeMfiSong("", 120, ten);
    EXPECT_EQ(TrackEvents(*tenthDrums, 2, false, 2),
              Cat({kTempo120, Setup65(0),
                   {0x00, 0xFF, 0xE1, 0x42, 0x00, 0xFF, 0xE0, 0x40, 0x00, 0xFF, 0xE2, 0x72},
                   {0x00, 0x0F, 0x28, 0x00, 0x41, 0x28}, {0x30, 0xFF, 0xDF, 0x00}}));

    ten[9] = {65, 100, {{5, 60}}};
    const auto tenthMelodic = MakeMfiSong("", 120, ten);
    EXPECT_EQ(TrackEvents(*tenthMelodic, 2, false, 2),
              Cat({kTempo120, Setup65(0), {0x00, 0xFF, 0xBA, 0x48}, Setup65(1), {0x00, 0x0F, 0x28, 0x00, 0x4F, 0x28},
                   {0x30, 0xFF, 0xDF, 0x00}}));

    // Version 1 leaves percussion out; a drum outside the range is moved with a warning.
    const auto drumsOnly = MakeMfiSong("", 120, {{-1, 100, {{5, 28}, {5, 96}}}});
    // With nothing left to write, version 1 still gives a well-formed file with no track chunks.
    EXPECT_TRUE(Walk(WriteMfi(CMfiWriter(drumsOnly.get(), 1, false))).tracks.empty());
    CMfiWriter moved(drumsOnly.get(), 2, false);
    EXPECT_EQ(moved.GetWarnings(), std::vector<uint32_t>{IDS_MFI_PERCUSSION_MOVED});
    // Drum 28 would be 28 - 35 = -7 and is moved up to number 0. Drum 96 gives 61, 3D hex, and
    // stays where it is.
    EXPECT_EQ(TrackEvents(*drumsOnly, 2),
              Cat({kTempo120, {0x00, 0xFF, 0xBA, 0x01, 0x00, 0xFF, 0xE1, 0x02, 0x00, 0xFF, 0xE0, 0x00, 0x00, 0xFF, 0xE2, 0x32},
                   {0x00, 0x00, 0x28, 0x30, 0x3D, 0x28}, {0x30, 0xFF, 0xDF, 0x00}}));
}

TEST(MfiWriter, Gates)
{
    struct GateCase {
        int version;
        NoteSpec note;
        uint8_t gate;
    };
    // A whole note is 192 ticks. Version 1 writes the full length whatever the marks. Version 2
    // writes 85 percent, rounded down (163), half for staccato and the full length for tenuto. A
    // dotted whole of 288 ticks is held at 255, the most a byte can carry.
    const GateCase cases[] = {
        {1, {1, 60}, 192},
        {2, {1, 60}, 163},
        {2, {1, 60, CNote::attrStaccato}, 96},
        {2, {1, 60, CNote::attrTenuto}, 192},
        {1, {1, 60, CNote::attrStaccato}, 192},
        {2, {5, 60, CNote::attrTriplet}, 27},  // 32 ticks x 85 / 100
        {1, {0, 60}, 255},
    };
    for (const GateCase& c : cases) {
        const auto song = MakeMfiSong("", 120, {{65, 100, {c.note}}});
        const Bytes events = TrackEvents(*song, c.version);
        ASSERT_GE(events.size(), 20u);
        // The tempo event takes 4 bytes and the set-up 12, so the first note starts at 16 with its
        // delta and number, and the gate follows at 18.
        EXPECT_EQ(events[16 + 2], c.gate) << c.version << " " << c.note;
    }
}

// Five tied whole notes (960 ticks), then a note: the long note again three times, delta 198.
TEST(MfiWriter, LongNoteWrittenAgain)
{
    const int32_t tie = CNote::attrTie;
    const auto song =
        MakeMfiSong("", 120, {{65, 100, {{1, 60, tie}, {1, 60, tie}, {1, 60, tie}, {1, 60, tie}, {1, 60}, {5, 62}}}});
    // Each repeat comes 254 ticks after the last start, one tick before the gate of 255 runs out,
    // so the sound does not break. Three repeats cover 762 of the 960 ticks and leave 198, C6 hex,
    // before the next note.
    const Bytes again = {0xFE, 0x0F, 0xFF};
    EXPECT_EQ(TrackEvents(*song, 1), Cat({kTempo120, Setup65(0), {0x00, 0x0F, 0xFF}, again, again, again,
                                          {0xC6, 0x11, 0x30}, {0x30, 0xFF, 0xDF, 0x00}}));
}

// A rest of 1000 ticks (three dotted wholes, a triplet whole, a triplet sixteenth): three fillers
// and delta 235.
TEST(MfiWriter, FillersAfterALongRest)
{
    // The rest is 3 x 288 + 128 + 8 = 1000 ticks. A delta is one byte, so three fillers of 255
    // take up 765 and 235, EB hex, remains.
    const int32_t triplet = CNote::attrTriplet;
    const auto song =
        MakeMfiSong("", 120, {{65, 100, {{0, R}, {0, R}, {0, R}, {1, R, triplet}, {9, R, triplet}, {5, 60}}}});
    const Bytes filler = {0xFF, 0xFF, 0xDE, 0x00};
    EXPECT_EQ(TrackEvents(*song, 1), Cat({kTempo120, Setup65(0), {0x00, 0x00, 0x00}, filler, filler, filler,
                                          {0xEB, 0x0F, 0x30}, {0x30, 0xFF, 0xDF, 0x00}}));

    // 510 ticks: one filler and the full delta 255, never a delta of 0.
    const auto exact = MakeMfiSong("", 120, {{65, 100, {{0, R}, {1, R}, {7, R}, {11, R}, {5, 60}}}});
    EXPECT_EQ(TrackEvents(*exact, 1), Cat({kTempo120, Setup65(0), {0x00, 0x00, 0x00}, filler, {0xFF, 0x0F, 0x30},
                                           {0x30, 0xFF, 0xDF, 0x00}}));
}

// The two tied quarters have different pitches. The joined note of 96 ticks keeps the pitch of the
// first, 60, and the 64 is not written.
TEST(MfiWriter, TiedQuartersMakeOneNote)
{
    const auto song = MakeMfiSong("", 120, {{65, 100, {{5, 60, CNote::attrTie}, {5, 64}, {5, 62}}}});
    EXPECT_EQ(TrackEvents(*song, 1),
              Cat({kTempo120, Setup65(0), {0x00, 0x0F, 0x60}, {0x60, 0x11, 0x30}, {0x30, 0xFF, 0xDF, 0x00}}));
}

TEST(MfiWriter, TitleCutToSixteenBytes)
{
    struct TitleCase {
        std::string title;
        std::string written;
    };
    // The limit counts bytes, not characters. In the second case the sixteenth byte is the first
    // half of a double-byte character, so the title stops at fifteen.
    const TitleCase cases[] = {
        {"0123456789abcdefXYZ", "0123456789abcdef"},
        // Fifteen bytes and a double-byte character: the character is not cut in half.
        {"0123456789abcde\x83\x81", "0123456789abcde"},
        {"\x83\x81\x83\x8D", "\x83\x81\x83\x8D"},
    };
    for (const TitleCase& c : cases) {
        const auto song = MakeMfiSong(c.title, 120, {{65, 100, {{5, 60}}}});
        const WalkedMfi w = Walk(WriteMfi(CMfiWriter(song.get(), 1, false)));
        ASSERT_GE(w.header.size(), 9u);
        // The title's length follows three header bytes and the "titl" tag, at offset 7, and its
        // text starts at 9.
        EXPECT_EQ(Be(w.header, 7, 2), c.written.size());
        EXPECT_EQ(std::string(w.header.begin() + 9, w.header.begin() + 9 + long(c.written.size())), c.written);
    }
}

TEST(MfiWriter, AudioAndEmptyTracksLeftOut)
{
    // Channels are given out after the audio track and the empty one are dropped, so the third
    // song track lands on channel 0.
    const auto song = MakeMfiSong("", 120, {{-2, 100, {{5, 60}}}, {65, 100, {}}, {70, 100, {{5, 60}}}});
    const Bytes events = TrackEvents(*song, 2);
    // Instrument 70: bank 3, 70 & 63 = 6, on channel 0.
    EXPECT_EQ(events, Cat({kTempo120, {0x00, 0xFF, 0xE1, 0x03, 0x00, 0xFF, 0xE0, 0x06, 0x00, 0xFF, 0xE2, 0x32},
                           {0x00, 0x0F, 0x28}, {0x30, 0xFF, 0xDF, 0x00}}));
}

TEST(MfiWriter, ConfirmWarningsListsEachOnceInOrder)
{
    std::vector<TrackSpec> tracks(6, TrackSpec{65, 100, {{5, 60}}});
    // Two short lengths, 11 and 10, and two low notes, 40 and 30, check that a repeated cause
    // gives one warning.
    tracks[0].notes = {{11, 60}, {5, 40}, {5, 30}, {10, 60}};
    const auto song = MakeMfiSong("", 120, tracks);
    CMfiWriter writer(song.get(), 1, false);
    const std::vector<uint32_t> order = {IDS_MFI_V1_LENGTHS, IDS_MFI_LOW_NOTES, IDS_MFI_TOO_MANY_TRACKS};
    EXPECT_EQ(writer.GetWarnings(), order);
    // The question comes first, then an empty line, then one warning to a line in the order of
    // GetWarnings.
    std::string text = CMfiWriter::WarningText(IDS_MFI_CONFIRM) + "\n";
    for (const uint32_t id : order) {
        EXPECT_FALSE(CMfiWriter::WarningText(id).empty()) << id;
        text += "\n" + CMfiWriter::WarningText(id);
    }
    for (const int answer : {IDYES, IDNO}) {
        // A fresh script for each answer keeps the count of boxes asked at one per round.
        CMessageBoxScript boxes;
        boxes.Queue(answer);
        EXPECT_EQ(writer.ConfirmWarnings(), answer == IDYES);
        ASSERT_EQ(boxes.asked().size(), 1u);
        EXPECT_EQ(boxes.asked()[0].text, text);
        EXPECT_EQ(boxes.asked()[0].type, unsigned(MB_YESNO | MB_ICONQUESTION));
    }

    const auto clean = MakeMfiSong("", 120, {{65, 100, {{5, 60}}}});
    // No answer is queued: without warnings the writer must agree by itself and show no box.
    CMessageBoxScript boxes;
    EXPECT_TRUE(CMfiWriter(clean.get(), 1, false).ConfirmWarnings());
    EXPECT_TRUE(boxes.asked().empty());
}

} // namespace mfitest
