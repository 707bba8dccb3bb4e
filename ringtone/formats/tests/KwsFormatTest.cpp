// KWS files: byte images written by hand from the file and record tables.
#include "RtttlTestSupport.h"

#include "core/File.h"
#include "core/FileUtil.h"
#include "ringtone/KwsFormat.h"

#include <gtest/gtest.h>

#include <fstream>

using rtttltest::NoteSpec;

namespace kwstest {

constexpr int32_t R = CNote::kRest;
using Bytes = std::vector<uint8_t>;

// Size word (NOT of the file size), count, records, size word: the file table's layout.
Bytes KwsFile(uint16_t count, const Bytes& records)
{
    const uint32_t notSize = ~uint32_t(records.size() + 10);
    Bytes out = {uint8_t(notSize), uint8_t(notSize >> 8), uint8_t(notSize >> 16), uint8_t(notSize >> 24),
                 uint8_t(count), uint8_t(count >> 8)};
    out.insert(out.end(), records.begin(), records.end());
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(notSize >> (8 * i)));
    return out;
}

CSong* ReadBytes(CKwsFormat& format, const Bytes& bytes, const std::string& path = "/x/Tone.kws")
{
    format.Reset(path);
    CMemFile file(bytes);
    return format.Read(file);
}

TEST(KwsWrite, OneQuarterIsTheFourteenByteFile)
{
    const auto song = rtttltest::MakeSong("", 120, {{5, 60}});
    Bytes image;
    ASSERT_TRUE(CKwsFormat::Write(*song, image));
    EXPECT_EQ(image, (Bytes{0xF1, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x02, 0x04, 0xF6, 0x01, 0xF1, 0xFF, 0xFF, 0xFF}));

    CSong empty(120);
    image = {1};
    EXPECT_FALSE(CKwsFormat::Write(empty, image));
    EXPECT_TRUE(image.empty());
}

// Every length code's duration bytes as the table gives them, and what each reads back as: a
// dotted sixteenth and a sixteenth share 125 ms and come back as a sixteenth.
TEST(KwsWrite, DurationBytesBothWays)
{
    struct DurationCase {
        int32_t length;
        uint8_t low, high;
        int32_t readBack;
    };
    const DurationCase cases[] = {
        {0, 0xAE, 0x0B, 0}, {1, 0xDE, 0x07, 1}, {2, 0xD6, 0x05, 2}, {3, 0xEE, 0x03, 3},
        {4, 0xEA, 0x02, 4}, {5, 0xF6, 0x01, 5}, {6, 0x75, 0x01, 6}, {7, 0xFA, 0x00, 7},
        {8, 0x7D, 0x00, 9}, {9, 0x7D, 0x00, 9}, {10, 0x3E, 0x00, 11}, {11, 0x3E, 0x00, 11},
    };
    for (const DurationCase& c : cases) {
        const auto song = rtttltest::MakeSong("", 120, {{c.length, 60}, {c.length, R}});
        Bytes image;
        ASSERT_TRUE(CKwsFormat::Write(*song, image));
        EXPECT_EQ(image, KwsFile(2, {0x02, 0x04, c.low, c.high, 0x00, 0x00, c.low, c.high})) << c.length;

        CKwsFormat format;
        CSong* back = ReadBytes(format, image);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(rtttltest::NotesOf(*back), (std::vector<NoteSpec>{{c.readBack, 60}, {c.readBack, R}})) << c.length;
    }
}

TEST(KwsRead, DurationBands)
{
    struct Band {
        int32_t ms;
        int32_t length;
    };
    const Band bands[] = {{3000, 0}, {2501, 0}, {2500, 1}, {1751, 1}, {1750, 2}, {1251, 2}, {1250, 3}, {876, 3},
                          {875, 4},  {626, 4},  {625, 5},  {436, 5},  {435, 6},  {311, 6},  {310, 7},  {186, 7},
                          {185, 9},  {94, 9},   {93, 11},  {0, 11},   {-5, 11}};
    for (const Band& b : bands)
        EXPECT_EQ(CKwsFormat::LengthOfDuration(b.ms), b.length) << b.ms;
}

struct KwsReadCase {
    const char* name;
    Bytes bytes;
    bool ok;
    std::vector<NoteSpec> notes;
    const char* why = "";  // the reader's reason when it gives no song
};

std::vector<KwsReadCase> KwsReadCases()
{
    Bytes badTrailer = KwsFile(1, {0x02, 0x04, 0xF6, 0x01});
    badTrailer.back() ^= 0x01;
    Bytes topBitClear = KwsFile(1, {0x02, 0x04, 0xF6, 0x01});
    topBitClear[3] = 0x7F;
    topBitClear[13] = 0x7F;
    Bytes trailerOutside = KwsFile(1, {0x02, 0x04, 0xF6, 0x01});
    trailerOutside.resize(12);  // header says 14 bytes
    Bytes longer = KwsFile(1, {0x02, 0x04, 0xF6, 0x01});
    longer.push_back(0x55);  // the size is not compared with the file's length
    return {
        {"Quarter", KwsFile(1, {0x02, 0x04, 0xF6, 0x01}), true, {{5, 60}}},
        {"KeysOneAndTwentyFive", KwsFile(2, {0x01, 0x04, 0xFA, 0x00, 0x19, 0x04, 0x7D, 0x00}), true, {{7, 59}, {9, 83}}},
        {"KeyThirtySkipped", KwsFile(3, {0x02, 0x04, 0xF6, 0x01, 0x1E, 0x04, 0xF6, 0x01, 0x03, 0x04, 0xAE, 0x0B}), true,
         {{5, 60}, {0, 61}}},
        {"KeyZeroNoteSkipped", KwsFile(2, {0x00, 0x04, 0xF6, 0x01, 0x03, 0x04, 0xF6, 0x01}), true, {{5, 61}}},
        {"OtherTypeSkipped", KwsFile(2, {0x02, 0x07, 0xF6, 0x01, 0x00, 0x00, 0xF6, 0x01}), true, {{5, R}}},
        {"CountBeyondFileReadsWholeRecords", KwsFile(5, {0x02, 0x04, 0xF6, 0x01}), true, {{5, 60}}},
        {"LongerFileRead", longer, true, {{5, 60}}},
        {"TrailerDiffers", badTrailer, false, {}, "not a KWS file"},
        {"TopBitClear", topBitClear, false, {}, "not a KWS file"},
        {"SizeBelowAWord", {0xFC, 0xFF, 0xFF, 0xFF, 0x00, 0x00}, false, {}, "not a KWS file"},
        {"TrailerOutsideFile", trailerOutside, false, {}, "the file ends early"},
        {"ShorterThanAWord", {0xF1, 0xFF}, false, {}, "the file ends early"},
        {"Empty", {}, false, {}, "the file is empty"},
    };
}

class KwsRead : public ::testing::TestWithParam<KwsReadCase> {};

TEST_P(KwsRead, GivesTheNotes)
{
    const KwsReadCase& c = GetParam();
    CKwsFormat format;
    CSong* song = ReadBytes(format, c.bytes);
    ASSERT_EQ(song != nullptr, c.ok);
    EXPECT_EQ(format.GetError(), c.why);
    if (!song)
        return;
    ASSERT_EQ(song->GetSize(), 1);
    EXPECT_EQ(song->m_nTempo, 120);
    EXPECT_EQ(song->GetAt(0)->m_nInstrument, 65);
    EXPECT_EQ(song->GetAt(0)->m_nVolume, 100);
    EXPECT_EQ(rtttltest::NotesOf(*song), c.notes);
}

INSTANTIATE_TEST_SUITE_P(Cases, KwsRead, ::testing::ValuesIn(KwsReadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KwsRead, TitleFromThePath)
{
    struct TitleCase {
        const char* path;
        std::string title;
        int changed;  // counted for the user's notice
    };
    const TitleCase cases[] = {
        {"/tones/Bell.kws", "Bell", 0},
        {"Bell.kws", "Bell", 0},
        {"/tones.v2/Bell", "Bell", 0},
        {"/tones/Bell.old.kws", "Bell.old", 0},
        {"/tones/\xE9\x88\xB4.kws", "\x97\xE9", 0},  // UTF-8 file name, CP932 title
        {"/tones/\xE7\x9D\x80\xE4\xBF\xA1.kws", "\x92\x85\x90\x4D", 0},
        // A character the code page cannot hold takes its plain form, "?" where none exists.
        {"/tones/F\xC3\xBCr Elise.kws", "Fur Elise", 1},
        {"/tones/Caf\xC3\xA9 \xE2\x82\xAC" "5.kws", "Cafe EUR5", 2},
        {"/tones/1\xE2\x80\x93" "2.kws", "1-2", 1},
        {"/tones/\xF0\x9F\x98\x80.kws", "?", 1},
    };
    for (const TitleCase& c : cases) {
        CKwsFormat format;
        CSong* song = ReadBytes(format, KwsFile(1, {0x02, 0x04, 0xF6, 0x01}), c.path);
        ASSERT_NE(song, nullptr) << c.path;
        EXPECT_EQ(song->m_strTitle, c.title) << c.path;
        EXPECT_EQ(song->m_strArtist, "");
        EXPECT_EQ(format.GetTitleFold().changed, c.changed) << c.path;
    }
}

TEST(KwsRead, ReadsTheFileAtThePath)
{
    CVxTempFolder dir;
    ASSERT_TRUE(dir.IsValid());
    const std::string path = dir.FilePath("Bell.kws");
    const Bytes bytes = KwsFile(1, {0x02, 0x04, 0xF6, 0x01});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    CKwsFormat format;
    format.Reset(path);
    CSong* song = format.Read();
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->m_strTitle, "Bell");
    EXPECT_EQ(rtttltest::NotesOf(*song), (std::vector<NoteSpec>{{5, 60}}));

    format.Reset(dir.FilePath("missing.kws"));
    EXPECT_EQ(format.Read(), nullptr);
    EXPECT_EQ(format.GetError(), "No such file or directory");
    format.Reset("");
    EXPECT_EQ(format.Read(), nullptr);
}

// Tunes below, inside, above and wider than the keys 59..83 (key = pitch - 58): the whole track
// moves by the octaves that bring the most notes in, so a tune keeps its order; only notes that
// still lie outside fold by octaves.
TEST(KwsWrite, TunesMoveWholeIntoTheKeys)
{
    struct TuneCase {
        const char* name;
        std::vector<int32_t> pitches;
        std::vector<int> keys;
    };
    const auto run = [](int32_t from, int32_t to) {
        std::vector<int32_t> out;
        for (int32_t p = from; p <= to; ++p)
            out.push_back(p);
        return out;
    };
    const auto keysOf = [](const std::vector<int32_t>& pitches) {
        std::vector<int> out;
        for (int32_t p : pitches)
            out.push_back(p == R ? 0 : p - 58);
        return out;
    };
    const TuneCase cases[] = {
        // C2..B2 two octaves up: C4..B4.
        {"BelowC2ToB2", run(36, 47), keysOf(run(60, 71))},
        // C6..C7 two octaves down: C4..C5.
        {"AboveC6ToC7", run(84, 96), keysOf(run(60, 72))},
        {"InsideEdges", run(59, 83), keysOf(run(59, 83))},
        {"InsideWithRest", {60, R, 72}, {2, 0, 14}},
        // One below and one above the range, 25 semitones apart: no octave holds both.
        {"JustOverTwoOctaves", {58, 70, 83}, {12, 12, 25}},
        // One just below and one just above: up and down each bring one in, up is taken (70), 84
        // folds to 72; down would give the same keys here.
        {"TieJustOutside", {58, 84}, {12, 14}},
        // Up (70, 83) and down (59, 72) each bring two in: up is taken, so 71 becomes 83; down
        // would have made it 59.
        {"TieTakesUp", {58, 71, 84}, {12, 25, 14}},
        // E2..A#4 (30 semitones): one octave up brings five of seven in, the two lowest fold.
        {"WiderE2ToBb4", {40, 45, 50, 55, 60, 65, 70}, {6, 11, 4, 9, 14, 19, 24}},
        // Spread over six octaves: two octaves down bring three in (84, 96, 83), the rest fold.
        {"WiderScattered", {58, 28, 84, 96, 59, 83}, {12, 6, 2, 14, 1, 1}},
    };
    for (const TuneCase& c : cases) {
        std::vector<NoteSpec> notes;
        for (int32_t p : c.pitches)
            notes.push_back({7, p});
        const auto song = rtttltest::MakeSong("", 120, notes);
        Bytes image;
        ASSERT_TRUE(CKwsFormat::Write(*song, image));
        std::vector<int> keys;
        for (size_t i = 6; i + 4 < image.size(); i += 4)
            keys.push_back(image[i]);
        EXPECT_EQ(keys, c.keys) << c.name;
    }
}

} // namespace kwstest
