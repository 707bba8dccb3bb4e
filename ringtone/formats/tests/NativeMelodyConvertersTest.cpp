// The phones' own melody images: bytes written from hand-built songs, songs read from
// hand-built images, and the full-width and volume tables.
#include "RtttlTestSupport.h"

#include "ringtone/NativeMelodyConverters.h"
#include "ringtone/RingtonePhone.h"
#include "ringtone/RingtonePhoneInfo.h"

#include <numeric>

namespace nativeformattest {

using rtttltest::MakeSong;
using rtttltest::NoteSpec;
using rtttltest::NotesOf;
using Bytes = std::vector<uint8_t>;

// Flags go in the third field of a NoteSpec and combine with |, as in Ten | St. The first field is
// a length index (1 whole, 3 half, 5 quarter, 7 eighth, 9 sixteenth) and the second is the pitch.
constexpr int32_t T = CNote::attrTriplet, Tie = CNote::attrTie, St = CNote::attrStaccato;
constexpr int32_t Ten = CNote::attrTenuto, Sl = CNote::attrSlur;
// Stands in the pitch field of a NoteSpec, so a rest still carries a length of its own.
constexpr int32_t R = CNote::kRest;

// A record that takes everything: every length, 28..96, ties and staccato, any tempo.
struct OpenRecord : CRingtonePhoneInfo {
    // Each test starts from this permissive record and narrows just the fields it is about, so a
    // difference in the bytes comes from the format's own tables.
    explicit OpenRecord(int format) : CRingtonePhoneInfo(CE_DEVICE_CABLE)
    {
        CanSet = 1;
        MelodyFormat = format;
        std::fill(std::begin(Durations), std::end(Durations), 1);
        // Decoders shift an unlisted pitch by octaves until it lies in this range: 254 becomes 86
        // and 255 becomes 87. Changing either bound changes the pitches the decode tests expect.
        BottomNote = 28;
        TopNote = 96;
        // Counts tracks beyond the main one, so 0 still leaves one track and 2 makes the 3010
        // image hold three records.
        NumSubTracks = 0;
        NumTempos = 0;
        MaxNumNotes = 0;
        TieYN = 1;
        StaccatoYN = 1;
    }
};

// Joins image fields in order. An empty part adds nothing, which lets a track record without notes
// use the same call.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The count is of whole parts, not bytes: four bytes repeated 252 times give 1008.
Bytes Repeat(const Bytes& part, size_t times)
{
    Bytes out;
    for (size_t i = 0; i < times; ++i)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

template <class Converter>
Bytes EncodeWith(const CSong& song, const CRingtonePhoneInfo& info)
{
    // The converter gets the address of the record, so the record must live through Encode. A
    // temporary passed in the call does, as it lasts to the end of the full expression.
    Converter converter(song, &info);
    // An Encode that appended instead of replacing would leave this byte in front and make the
    // exact comparisons fail.
    Bytes bytes{0xEE};  // must be replaced
    converter.Encode(bytes);
    return bytes;
}

// ---- 3060 ----

TEST(Format3060, EncodesPitchCodesAndSixteenthsIntoExactly256Slots) {
    const auto info = OpenRecord(3060);
    // The lengths 5, 7, 9 and 5 are 4, 2, 1 and 4 sixteenths, which the head adds up to 11. The
    // four notes take four slots, so 252 filler slots complete the 256.
    auto song = MakeSong("", 120, {{5, 60}, {7, R}, {9, 82}, {5, 50}});
    const Bytes expected = Cat({{0, 11},                // 4 + 2 + 1 + 4 sixteenths
                                {0, 1, 0, 4},           // C: 1
                                {0, 0, 0, 2},           // rest: 0
                                {1, 14, 0, 1},          // A sharp an octave up: 1, 14
                                {2, 7, 0, 4},           // others: 39
                                Repeat({15, 15, 0, 0}, 252)});
    EXPECT_EQ(EncodeWith<CFormat3060Converter>(*song, info), expected);
}

TEST(Format3060, ThreeHundredSixteenthsGiveTheFullHeadAnd256Slots) {
    const auto info = OpenRecord(3060);
    // The song is longer than both limits of the format: the head stops at 15, 15, which is 255,
    // and the notes stop at 256 slots.
    auto song = MakeSong("", 120, std::vector<NoteSpec>(300, NoteSpec{9, 61}));
    EXPECT_EQ(EncodeWith<CFormat3060Converter>(*song, info), Cat({{15, 15}, Repeat({0, 9, 0, 1}, 256)}));
}

TEST(Format3060, DecodesUntilTheHeadsSixteenths) {
    const auto info = OpenRecord(3060);
    // Two digits make one number in base 16, so 2, 1 is code 33. The first three slots add up to 2
    // + 2 + 1 = 5 sixteenths, the head's total, and reading stops there.
    const Bytes image = Cat({{0, 5},
                             {0, 9, 0, 2},     // C sharp, two sixteenths
                             {2, 1, 0, 2},     // 33 reads as C an octave up
                             {15, 14, 0, 1},   // unlisted 254: the pitch itself, folded to 86
                             {0, 1, 0, 1}});   // past the head's total: not read
    CFormat3060Converter converter(&info);
    const CSong& song = converter.Decode(image);
    // A slot of two sixteenths comes back as two separate sixteenth notes, not as one eighth, so
    // this format does not restore the original lengths.
    EXPECT_EQ(NotesOf(song), (std::vector<NoteSpec>{{9, 61}, {9, 61}, {9, 72}, {9, 72}, {9, 86}}));
    // The image carries no instrument, so the track gets 65.
    EXPECT_EQ(song.GetAt(0)->m_nInstrument, 65);
}

// ---- 3030 ----

TEST(Format3030, OneSlotPerSixteenthAndAFullWidthTitle) {
    const auto info = OpenRecord(3030);
    // The quarter takes four slots, the sixteenth rest one and each eighth two. Pitch 90 gets the
    // same code as 83, which is 1, 8 or 24.
    auto song = MakeSong("Ab", 120, {{5, 60}, {9, R}, {7, 83}, {7, 90}});
    Bytes expected = Cat({{0, 0}, Repeat({0, 1}, 4), {0, 0}, Repeat({1, 8}, 2), Repeat({1, 8}, 2)});
    // The digits so far number 2 + 8 + 2 + 4 + 4 = 20. Zeros fill the rest, and they look the same
    // as rest slots.
    expected.resize(110, 0);
    // The first two digits count the title's bytes, not its digits: four bytes follow as eight
    // digits, high half first.
    expected = Cat({expected, {0, 4, 8, 2, 6, 0, 8, 2, 8, 2}});  // full-width "Ab": 82 60 82 82
    EXPECT_EQ(EncodeWith<CFormat3030Converter>(*song, info), expected);
}

TEST(Format3030, AlwaysCarries110DigitsBeforeTheTitle) {
    const auto info = OpenRecord(3030);
    // After the two leading digits there is room for 54 slots. An eighth takes two, so 27 notes
    // fill the area exactly, 0 and 1 need padding and 100 are cut.
    for (size_t notes : {0, 1, 27, 100}) {
        auto song = MakeSong("A", 120, std::vector<NoteSpec>(notes, NoteSpec{7, 61}));
        const Bytes bytes = EncodeWith<CFormat3030Converter>(*song, info);
        // The title "A" becomes two full-width bytes, so two count digits and four title digits
        // follow the 110.
        ASSERT_EQ(bytes.size(), 110u + 2 + 4) << notes;
        EXPECT_EQ(Bytes(bytes.begin() + 110, bytes.begin() + 112), (Bytes{0, 2})) << notes;
    }
}

TEST(Format3030, TitleIsCutToWholeCharacters) {
    const auto info = OpenRecord(3030);
    // Ten full-width characters are 20 bytes: nine fit in 18.
    auto song = MakeSong("abcdefghij", 120, {{5, 60}});
    const Bytes bytes = EncodeWith<CFormat3030Converter>(*song, info);
    // 1, 2 is 18 in base 16: nine characters of two bytes, written as 36 digits.
    EXPECT_EQ(Bytes(bytes.begin() + 110, bytes.begin() + 112), (Bytes{1, 2}));
    EXPECT_EQ(bytes.size(), 110u + 2 + 36);
}

TEST(Format3030, DecodesSlotsDroppingTrailingRests) {
    const auto info = OpenRecord(3030);
    Bytes image = Cat({{0, 0}, {0, 1}, {1, 8}, {0, 0}, {2, 0}});  // 60, 83, rest, unlisted 32
    // The padding reads as rest slots, which is what the decoder has to drop from the end of the
    // song.
    image.resize(110, 0);
    image = Cat({image, {0, 2, 8, 2, 6, 0}});
    CFormat3030Converter converter(&info);
    const CSong& song = converter.Decode(image);
    // The rest between 83 and 32 stays because a note follows it. Code 32 is not in the table, but
    // as a pitch it already lies within 28..96 and needs no shift.
    EXPECT_EQ(NotesOf(song), (std::vector<NoteSpec>{{9, 60}, {9, 83}, {9, R}, {9, 32}}));
    // The title keeps its full-width bytes; decoding does not turn them back into a plain "A".
    EXPECT_EQ(song.m_strTitle, "\x82\x60");
    EXPECT_EQ(song.m_strArtist, "");
}

// ---- 3010 ----

// One 3010 track record and its notes, field by field.
Bytes Record3010(uint16_t number, uint32_t count, uint16_t instrument, uint16_t volume, const Bytes& notes)
{
    return Cat({{uint8_t(number), uint8_t(number >> 8), 0, 0},
                {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)},
                {uint8_t(instrument), uint8_t(instrument >> 8), uint8_t(volume), uint8_t(volume >> 8)},
                notes});
}

// The layout is fixed: 256 bytes of title, 256 of artist, then two 16-bit numbers, low byte first.
// A title over 256 bytes would run into the artist, and an artist over 256 into the numbers.
Bytes NameBlock3010(const std::string& title, const std::string& artist, uint16_t tracks, uint16_t master)
{
    Bytes block(516, 0);
    std::copy(title.begin(), title.end(), block.begin());
    std::copy(artist.begin(), artist.end(), block.begin() + 256);
    block[512] = uint8_t(tracks);
    block[513] = uint8_t(tracks >> 8);
    block[514] = uint8_t(master);
    block[515] = uint8_t(master >> 8);
    return block;
}

TEST(Format3010, WritesEveryTrackThePhoneHoldsWithItsNotes) {
    auto info = OpenRecord(3010);
    info.NumSubTracks = 2;
    info.TrackVolYN = 1;
    info.NumTempos = 3;
    info.TempoList[0] = 60;
    info.TempoList[1] = 120;
    info.TempoList[2] = 200;
    info.MappedInstYN = 1;
    // The map starts as the identity, so the single change for 65 below is the only remapping.
    std::iota(std::begin(info.MappedInst), std::end(info.MappedInst), 0);
    info.MappedInst[65] = 40;
    info.NumInstruments = 3;
    info.Instruments[0] = 0;
    info.Instruments[1] = 40;
    info.Instruments[2] = 73;
    auto song = MakeSong("Tune", 120,
                         {{5, 60, Ten}, {7, 62, T}, {7, 62, T}, {7, 62, T}, {9, R}, {2, 64, Tie}, {6, 65, Sl},
                          {11, 67, St}});
    song->SetTitleArtist("Tune", "Me");
    song->SetTrackVolume(0, 90);
    // Each note is pitch less 12, a length code, 0 and flags. 60 becomes 48, and a rest is 0xFF.
    // The three notes of a triplet carry different flags: 0x08 for the first, 0x80 for the middle
    // and 0x10 for the last.
    const Bytes notes = {48, 7, 0, 0x02,  50, 5, 0, 0x08, 50, 5, 0, 0x80, 50, 5, 0, 0x10, 0xFF, 4, 0, 0,
                         52, 10, 0, 0x40, 53, 6, 0, 0x20, 55, 1, 0, 0x04};
    // The last byte of the head is the zero-based place of the tempo in the list: 120 is at index
    // 1. Instruments, in contrast, are numbered from 1, with 0 for none.
    Bytes expected = Cat({{0, 0, 0xFF, 0x24, 0x47, 1},
                          NameBlock3010("Tune", "Me", 3, 100),
                          Record3010(1, 8, 2, 90, notes),  // 65 mapped to 40: second entry
                          Record3010(2, 0, 0, 0, {}),
                          Record3010(3, 0, 0, 0, {})});
    // The head holds the size of the whole image, itself included: 6 + 516 + 44 + 12 + 12 = 590,
    // written as 0x4E, 0x02. It can be filled in only once all parts are joined.
    expected[0] = uint8_t(expected.size());
    expected[1] = uint8_t(expected.size() >> 8);
    EXPECT_EQ(EncodeWith<CFormat3010Converter>(*song, info), expected);
}

TEST(Format3010, InstrumentIndexUsesOnlyProgramsOfTheMap) {
    auto info = OpenRecord(1010);  // percussion allowed
    info.NumSubTracks = 2;
    info.MappedInstYN = 1;
    info.MappedInst[65] = 300;  // out of range: the instrument stays
    info.NumInstruments = 2;
    info.Instruments[0] = 0;
    info.Instruments[1] = 65;
    auto song = MakeSong("", 120, {{5, 60}});
    song->InsertNewTrack(1, CTrack::kPercussion, 100, {});
    song->AddNote(1, 5, 40);
    const Bytes bytes = EncodeWith<CFormat3010Converter>(*song, info);
    // The first record follows the 6-byte head and the 516-byte name block. The second comes after
    // 12 bytes of record head and one 4-byte note. The instrument sits 8 bytes into a record.
    const size_t first = 6 + 516, second = first + 12 + 4;
    EXPECT_EQ(bytes[first + 8], 2);   // 65 is the second entry
    EXPECT_EQ(bytes[second + 8], 0);  // percussion: not in the list
}

TEST(Format3010, EmptySongGivesHeadNamesAndAnEmptyRecord) {
    const auto info = OpenRecord(3010);
    auto empty = MakeSong("", 120, {});
    const Bytes bytes = EncodeWith<CFormat3010Converter>(*empty, info);
    // Names are filled in for an empty song, and one record is still written, with a count of 0.
    Bytes expected = Cat({{0, 0, 0xFF, 0x24, 0x47, 0}, NameBlock3010("Untitled", "Unknown", 1, 100),
                          Record3010(1, 0, 0, 100, {})});
    expected[0] = uint8_t(expected.size());
    expected[1] = uint8_t(expected.size() >> 8);
    EXPECT_EQ(bytes, expected);
}

TEST(Format3010, DecodesRecordsWithinTheImage) {
    auto info = OpenRecord(3010);
    info.NumTempos = 2;
    info.TempoList[0] = 90;
    info.TempoList[1] = 150;
    info.TrackVolYN = 1;
    // The size field is left at 0, and decoding does not depend on it. The name block claims five
    // tracks while two records follow.
    const Bytes image = Cat({{0, 0, 0xFF, 0x24, 0x47, 1},
                             NameBlock3010(std::string(300, 'x').substr(0, 256), "Me", 5, 80),
                             Record3010(1, 3, 9, 70,
                                        {48, 7, 0, 0x06,      // tenuto and staccato
                                         0, 0, 0, 0,          // pitch 12 folds to 36; unlisted length 0
                                         0xFF, 3, 0, 0x60}),  // rest, dotted 16th, tie and slur
                             Record3010(2, 1000, 0, 40, {100, 12, 0, 0x10})});  // count beyond the image
    CFormat3010Converter converter(&info);
    const CSong& song = converter.Decode(image);
    EXPECT_EQ(song.m_nTempo, 150);
    // The 256 bytes fill the title field without a closing zero, and the decoder keeps 255 of
    // them. The artist must still start at its own offset.
    EXPECT_EQ(song.m_strTitle, std::string(255, 'x'));
    EXPECT_EQ(song.m_strArtist, "Me");
    EXPECT_EQ(song.m_nVolume, 80);
    // Reading stops where the image ends, so the claimed five tracks give two.
    ASSERT_EQ(song.GetSize(), 2);
    // Pitch 0 is 12 once the offset is added back. 24 is still below 28, so a second octave brings
    // it to 36.
    EXPECT_EQ(NotesOf(song, 0), (std::vector<NoteSpec>{{5, 60, Ten | St}, {5, 36, 0}, {8, R, Tie | Sl}}));
    // The count of 1000 yields the one note present. Pitch 100 + 12 = 112 drops to 100, still
    // above 96, and then to 88.
    EXPECT_EQ(NotesOf(song, 1), (std::vector<NoteSpec>{{0, 112 - 12 * 2, T}}));
    EXPECT_EQ(song.GetAt(0)->m_nVolume, 70);
    EXPECT_EQ(song.GetAt(1)->m_nInstrument, 65);
}

// ---- 3040 ----

TEST(Format3040, WritesTitleCountTempoAndFourDigitsPerNote) {
    const auto info = OpenRecord(3040);
    auto song = MakeSong("ab", 84,
                         {{5, 60, St}, {7, 62, T}, {7, 62, T}, {7, 62, T}, {1, R}, {4, 50, Tie}, {9, 90}, {3, 83, T},
                          {3, 83, T}, {3, 83, T}});
    // Text is written as two digits per byte, so "ab" is 6, 1, 6, 2 behind a count of 2. Triplet
    // members count one by one, which makes ten notes, and twice that is 20, or 1, 4.
    const Bytes expected = Cat({{0, 2, 6, 1, 6, 2},  // title
                                {0, 0, 0, 10, 0, 2},  // count, 0, tempo 84
                                {1, 4},               // twice the count
                                {1, 1, 3, 4},         // 60 as 17, staccato, quarter
                                Repeat({1, 3, 0, 6}, 3),
                                {0, 0, 0, 0},         // rest, whole
                                {0, 3, 2, 3},         // 50 as 3, tie, dotted quarter
                                {2, 12, 0, 8},        // others 44, 16th
                                Repeat({2, 12, 0}, 3)});  // half triplets: no length digit
    EXPECT_EQ(EncodeWith<CFormat3040Converter>(*song, info), expected);
}

TEST(Format3040, DecodesWithTheTempoAfterTheCode) {
    auto info = OpenRecord(3040);
    info.NumTempos = 4;
    // The list is 60, 70, 80, 90. Code 2 in the image must give 90, the entry at index 3, so an
    // index used unshifted would show up as 80.
    for (int i = 0; i < 4; ++i)
        info.TempoList[i] = 60 + 10 * i;
    const Bytes image = Cat({{0, 1, 4, 1},
                             {0, 0, 0, 4, 0, 2, 0, 8},
                             {1, 1, 3, 4},     // staccato quarter 60
                             {0, 3, 2, 9},     // tie, 16th triplet, 50
                             {15, 15, 0, 11},  // unlisted 255 folds to 87; digit 11 is the length itself
                             {0, 0, 0, 1}});   // rest, dotted half
    CFormat3040Converter converter(&info);
    const CSong& song = converter.Decode(image);
    EXPECT_EQ(song.m_strTitle, "A");
    EXPECT_EQ(song.m_nTempo, 90);
    // The length digit alone tells a triplet: 9 gives a sixteenth with the triplet flag, although
    // the attribute digit 2 holds just the tie.
    EXPECT_EQ(NotesOf(song), (std::vector<NoteSpec>{{5, 60, St}, {9, 50, Tie | T}, {11, 87}, {2, R}}));
}

// ---- 3050 ----

TEST(Format3050, WritesTwoCountedPartsAndCode24AfterATie) {
    const auto info = OpenRecord(3050);
    auto song = MakeSong("Hi", 72, {{5, 60, Tie}, {5, 60}, {7, R}, {9, 90}, {0, 83}});
    // The second byte of each part counts the bytes after it. The first has 2 for the note count,
    // 2 for the tempo, 2 for the title length and 4 title digits, 10 in all. The second has 2 + 5
    // * 4 = 22, and its next number is twice the note count.
    const Bytes expected = Cat({{0x00, 10, 0, 5, 0, 1, 0, 2, 4, 8, 6, 9},
                                {0x00, 22, 0, 10},
                                {0, 0, 0, 3},
                                {1, 8, 0, 3},  // after the tie
                                {1, 9, 0, 1},
                                {1, 7, 0, 0},
                                {1, 7, 0, 7}});
    EXPECT_EQ(EncodeWith<CFormat3050Converter>(*song, info), expected);
}

TEST(Format3050, EncodeThenDecodeGivesTheSong) {
    auto info = OpenRecord(3050);
    info.NumTempos = 3;
    info.TempoList[0] = 60;
    info.TempoList[1] = 72;
    info.TempoList[2] = 84;
    // Pitches stay within 60..83 here, because the format gives 90 the code of 83 and such a note
    // would not come back unchanged.
    auto song = MakeSong("Hi", 72, {{5, 60, Tie}, {5, 60}, {7, R}, {2, 83}, {9, 61}});
    const Bytes image = EncodeWith<CFormat3050Converter>(*song, info);
    CFormat3050Converter converter(&info);
    const CSong& back = converter.Decode(image);
    EXPECT_EQ(back.m_nTempo, 72);
    EXPECT_EQ(back.m_strTitle, "Hi");
    // The image marks the tie on the second note, as code 24. Decoding has to put the flag back on
    // the first note and copy its pitch to the second.
    EXPECT_EQ(NotesOf(back), (std::vector<NoteSpec>{{5, 60, Tie}, {5, 60}, {7, R}, {2, 83}, {9, 61}}));
}

// ---- 3020 ----

TEST(Format3020, WritesFixedHeadTempoAndNotes) {
    const auto info = OpenRecord(3020);
    // The last two digits form a length number: whole 2, half 4, quarter 8, eighth 16 and
    // sixteenth 32. Length 11 is also written as 32, and pitch 90 shares code 46 with 83.
    auto song = MakeSong("", 144, {{1, 48}, {3, 72}, {7, 83}, {9, R}, {5, 90}, {11, 61}});
    const Bytes expected = Cat({{0xD1, 0x01, 0x0C, 0x08, 0x02, 0x04, 0x00, 0x01, 0x00, 0x00},
                                {9, 0, 0, 6},
                                {0, 3, 0, 2},
                                {1, 15, 0, 4},
                                {2, 14, 1, 0},
                                {0, 0, 2, 0},
                                {2, 14, 0, 8},
                                {1, 4, 2, 0}});
    EXPECT_EQ(EncodeWith<CFormat3020Converter>(*song, info), expected);
    // Tempo 144 is written as its own value, 9 * 16 = 144, but 100 comes out as 7, 8, which is
    // 120.
    auto other = MakeSong("", 100, {});
    EXPECT_EQ(EncodeWith<CFormat3020Converter>(*other, info),
              (Bytes{0xD1, 0x01, 0x0C, 0x08, 0x02, 0x04, 0x00, 0x01, 0x00, 0x00, 7, 8, 0, 0}));
}

TEST(Format3020, DecodesByTheReverseTables) {
    const auto info = OpenRecord(3020);
    const Bytes image = Cat({{0xD1, 0x01, 0x0C, 0x08, 0x02, 0x04, 0x00, 0x01, 0x00, 0x00},
                             {9, 0, 0, 9},  // count beyond the image
                             {0, 3, 0, 2},
                             {2, 4, 1, 0},  // 36 is 73
                             {0, 0, 0, 5},  // unlisted length: quarter
                             {15, 15, 2, 0}});
    CFormat3020Converter converter(&info);
    const CSong& song = converter.Decode(image);
    EXPECT_EQ(song.m_nTempo, 144);
    // Four notes are read though the count says nine. Pitch code 255 is unlisted and folds to 87.
    EXPECT_EQ(NotesOf(song), (std::vector<NoteSpec>{{1, 48}, {7, 73}, {5, R}, {9, 87}}));
}

// ---- 2010 ----

Bytes Head2010(const std::string& title)
{
    const auto l = uint8_t(title.size());
    Bytes head = {0x00, 0x02, 0x01, 0x20, 0x00, uint8_t(l + 11), 0x84, 0x03, 0x01, 0x32, 0x20, 0x30, 0x30,
                  0x06, 0x00, uint8_t(l + 1), 0x03};
    head.insert(head.end(), title.begin(), title.end());
    return head;
}

Bytes Block2010(uint8_t index, uint8_t instrument, uint8_t volumeCode, const Bytes& events)
{
    // Counts the four bytes from 0xFF to the volume code, plus the events. The 0x02 in front is
    // left out.
    const size_t length = 4 + events.size();
    return Cat({{0x01, 0x00, 0x06, index, 0x00, instrument, 0xC0, 0x00, 120},
                {uint8_t(length >> 8), uint8_t(length), 0x02, 0xFF, 0x06, 0x01, volumeCode},
                events});
}

// The body size covers the blocks alone, high byte first, without the two closing zeros.
Bytes Image2010(const std::string& title, std::initializer_list<Bytes> blocks)
{
    Bytes body;
    for (const Bytes& b : blocks)
        body.insert(body.end(), b.begin(), b.end());
    return Cat({Head2010(title), {uint8_t(body.size() >> 8), uint8_t(body.size())}, body, {0, 0}});
}

TEST(Format2010, WritesThreeBlocksWithLengthsAndTripletMarkers) {
    auto info = OpenRecord(2010);
    info.NumSubTracks = 2;
    auto song = MakeSong("Ab", 120, {{5, 60}, {4, 62, St}, {7, 64, T}, {7, 64, T}, {7, 64, T}, {9, 65, Tie}});
    song->GetAt(0)->m_nInstrument = 10;
    song->SetTrackVolume(0, 64);
    song->InsertNewTrack(1, 20, 100, {});
    song->AddNote(1, 1, 48);
    // AddNote is given no attribute here, so the slur is set on the stored note afterwards.
    song->GetAt(1)->GetNote(0)->m_nAttr = Sl;
    // An event is pitch less 8, then length and flags in one byte: 60 is 0x34. One four-byte
    // marker, starting with 0xFF, precedes the whole triplet. The song has two tracks, so the
    // third block is empty, with instrument 65 and volume code 43.
    const Bytes expected =
        Image2010("Ab", {Block2010(0, 10, 21,
                                   {0x34, 0x02, 0x36, 0x52, 0xFF, 0x03, 0x01, 0x03, 0x38, 0x03, 0x38, 0x03, 0x38, 0x03,
                                    0x39, 0xC4}),
                         Block2010(1, 20, 43, {0x28, 0x80}), Block2010(2, 65, 43, {})});
    CFormat2010Converter converter(*song, &info, "Zandor_ZX205");
    EXPECT_EQ(converter.ModelKey(), "Zandor_ZX205");
    Bytes bytes;
    converter.Encode(bytes);
    EXPECT_EQ(bytes, expected);
}

TEST(Format2010, EmptySongGivesThreeEmptyBlocks) {
    const auto info = OpenRecord(2010);
    auto empty = MakeSong("", 120, {});
    CFormat2010Converter converter(*empty, &info, "");
    Bytes bytes;
    converter.Encode(bytes);
    // The record allows a single track, yet three blocks are written, so their number does not
    // follow NumSubTracks.
    EXPECT_EQ(bytes, Image2010("Untitled", {Block2010(0, 65, 43, {}), Block2010(1, 65, 43, {}),
                                            Block2010(2, 65, 43, {})}));
}

TEST(Format2010, ABlockEndsAtTheLastNoteWithin512Bytes) {
    const auto info = OpenRecord(2010);
    // At two bytes per note, 16 + 2 * 248 = 512 fills the block exactly, and the other 52 notes
    // are left out.
    auto song = MakeSong("", 120, std::vector<NoteSpec>(300, NoteSpec{5, 60}));
    CFormat2010Converter converter(*song, &info, "");
    Bytes bytes;
    converter.Encode(bytes);
    // 16 bytes of head and volume leave room for 248 notes.
    EXPECT_EQ(bytes, Image2010("Untitled", {Block2010(0, 65, 43, Repeat({0x34, 0x02}, 248)),
                                            Block2010(1, 65, 43, {}), Block2010(2, 65, 43, {})}));
}

TEST(Format2010, TitleIsCutToWholeCharacters) {
    const auto info = OpenRecord(2010);
    const std::string title = std::string(49, 'a') + "\x83\x65";  // the character would end at byte 51
    auto song = MakeSong(title, 120, {});
    CFormat2010Converter converter(*song, &info, "");
    Bytes bytes;
    converter.Encode(bytes);
    // Compares the 17 fixed head bytes, the 49 title bytes and the body size. Three empty blocks
    // of 16 bytes make 48.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 17 + 49 + 2),
              Cat({Head2010(std::string(49, 'a')), {0x00, 3 * 16}}));
}

TEST(Format2010, VolumeTableRunsThroughItsPointsWithoutFalling) {
    const std::pair<int, int> points[] = {{0, 0}, {4, 1}, {16, 3}, {32, 8}, {64, 21}, {100, 43}, {127, 63}};
    for (const auto& [volume, code] : points)
        EXPECT_EQ(CFormat2010Converter::VolumeCode(volume), code) << volume;
    EXPECT_EQ(CFormat2010Converter::VolumeCode(10), 2);   // 1 + 2 * 6 / 12
    EXPECT_EQ(CFormat2010Converter::VolumeCode(82), 32);  // 21 + 22 * 18 / 36
    // The points above check single values; this sweep catches a drop between them, such as one
    // from rounding where two segments meet.
    for (int v = 1; v < 128; ++v)
        EXPECT_GE(CFormat2010Converter::VolumeCode(v), CFormat2010Converter::VolumeCode(v - 1)) << v;
}

// ---- empty songs ----

// Two digits per byte of text.
Bytes DigitsOf(const std::string& text)
{
    Bytes out;
    // The unsigned type matters for full-width text: a signed 0x82 shifted right by 4 would keep
    // its sign and give 0xF8 instead of 8.
    for (unsigned char c : text)
        out.insert(out.end(), {uint8_t(c >> 4), uint8_t(c & 15)});
    return out;
}

TEST(EmptySong, GivesEachDigitFormatsBareHead) {
    // Adapting names an untitled song "Untitled"; the tempo 120 has no code in 3040 and 3050 (6).
    auto empty = MakeSong("", 120, {});
    const std::string title = "Untitled";
    // 110 zeros are both the leading digits and 54 rest slots. The full-width title is 16 bytes
    // long, so its count is 1, 0.
    Bytes slots(110, 0);
    EXPECT_EQ(EncodeWith<CFormat3060Converter>(*empty, OpenRecord(3060)), Cat({{0, 0}, Repeat({15, 15, 0, 0}, 256)}));
    EXPECT_EQ(EncodeWith<CFormat3030Converter>(*empty, OpenRecord(3030)),
              Cat({slots, {1, 0}, DigitsOf(ToFullWidth(title))}));
    EXPECT_EQ(EncodeWith<CFormat3040Converter>(*empty, OpenRecord(3040)),
              Cat({{0, 8}, DigitsOf(title), {0, 0, 0, 0, 0, 6, 0, 0}}));
    EXPECT_EQ(EncodeWith<CFormat3050Converter>(*empty, OpenRecord(3050)),
              Cat({{0x00, 22, 0, 0, 0, 6, 0, 8}, DigitsOf(title), {0x00, 0x02, 0, 0}}));
}

TEST(Format3050, DecodesUnlistedCodes) {
    auto info = OpenRecord(3050);
    // The part sizes agree with three notes: 2 + 3 * 4 = 14, and twice the count is 6. The fourth
    // note lies beyond both.
    const Bytes image = Cat({{0x00, 6, 0, 3, 0, 9, 0, 0},
                             {0x00, 14, 0, 6},
                             {1, 8, 0, 3},      // 24 with no note before: a rest
                             {15, 15, 0, 9},    // unlisted pitch 255 folds to 87; digit 9: quarter
                             {1, 8, 0, 1},      // continues the note before
                             {0, 0, 0, 5}});    // count says three: not read
    CFormat3050Converter converter(&info);
    const CSong& song = converter.Decode(image);
    // The third note takes pitch 87 from the second and sets the tie there, but keeps its own
    // length, an eighth.
    EXPECT_EQ(NotesOf(song), (std::vector<NoteSpec>{{5, R}, {5, 87, Tie}, {7, 87}}));
}

// ---- full width ----

struct FullWidthCase {
    // Plain C strings end at the first zero byte, so no case can contain one.
    const char* in;
    const char* out;
};

class FullWidth : public ::testing::TestWithParam<FullWidthCase> {};

TEST_P(FullWidth, GivesJisForms) {
    EXPECT_EQ(ToFullWidth(GetParam().in), GetParam().out);
}

// Bytes are given as hex escapes because the text is Shift JIS. A letter from A to F right after
// an escape would be read as part of it, which is why the last case spells A as \x41.
INSTANTIATE_TEST_SUITE_P(
    Table, FullWidth,
    ::testing::Values(FullWidthCase{"Az09", "\x82\x60\x82\x9A\x82\x4F\x82\x58"},
                      FullWidthCase{" !~", "\x81\x40\x81\x49\x81\x60"},
                      FullWidthCase{"\"'", "\x81\x68\x81\x66"},         // right quotation marks
                      FullWidthCase{"\xB1\xA6", "\x83\x41\x83\x92"},     // half-width kana a, wo
                      FullWidthCase{"\xB6\xDE", "\x83\x4B"},             // ka + voiced mark: ga
                      FullWidthCase{"\xCA\xDF", "\x83\x70"},             // ha + semi-voiced mark: pa
                      FullWidthCase{"\xB3\xDE", "\x83\x94"},             // u + voiced mark: vu
                      FullWidthCase{"\xB1\xDE", "\x83\x41\x81\x4A"},     // a has no voiced form
                      FullWidthCase{"\x83\x65X", "\x83\x65\x82\x77"},    // a double-byte character stays
                      FullWidthCase{"a\x83", "\x82\x81\x83"},            // a lone lead byte at the end
                      FullWidthCase{"\x0A\x41", "\x0A\x41"}));           // no form: copied with the next

} // namespace nativeformattest
