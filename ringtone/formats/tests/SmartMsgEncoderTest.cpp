// Smart Messaging tones: bits from the instruction tables, the texts, and gammu's reading of the
// tones.
#include "RtttlTestSupport.h"

#include "core/FileUtil.h"
#include "ringtone/Rtttl.h"
#include "ringtone/SmartMsgEncoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using rtttltest::NoteSpec;

namespace smartmsgtest {

constexpr int32_t R = CNote::kRest;
using Bytes = std::vector<uint8_t>;
constexpr size_t kHeadChars = 21;  // "//SCKL15811581" and six digits and a blank

// The tone's bytes: every text's hex digits joined and unhexed.
Bytes ToneOf(const std::vector<std::string>& texts)
{
    std::string hex;
    for (const std::string& t : texts)
        hex += t.substr(kHeadChars);
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

int ReferenceOf(const std::string& text) { return std::stoi(text.substr(14, 2)); }

// A bit string written out from the instruction table, "0"/"1" characters, packed.
Bytes Pack(const std::string& bits)
{
    Bytes out;
    for (size_t i = 0; i < bits.size(); i += 8) {
        uint8_t b = 0;
        for (size_t k = 0; k < 8; ++k)
            b = uint8_t(b << 1 | (i + k < bits.size() && bits[i + k] == '1'));
        out.push_back(b);
    }
    return out;
}

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::string> EncodeSong(const CSong& song, bool expectOk = true)
{
    std::vector<std::string> texts;
    EXPECT_EQ(CSmartMsgEncoder(&song, 0).Encode(texts), expectOk);
    return texts;
}

TEST(SmartMsgEncoder, OneQuarterC5)
{
    const auto song = rtttltest::MakeSong("", 120, {{5, 60}});
    const auto texts = EncodeSong(*song);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].substr(0, 16), "//SCKL15811581" + std::string(texts[0].substr(14, 2)));
    EXPECT_EQ(texts[0].substr(16, 5), "0101 ");
    // Count 3 instructions: 2 x 3; style 11011 (leading 0 in the count), tempo 00 01110 (index
    // 14, 125) 0, note 01 0001 010 00 0, padded to 16 bits.
    const Bytes expected = Concat({0x02, 0x4A, 0x3A, 0x40, 0x04, 0x00, 0x06},
                                  Concat(Pack("11011" "00" "01110" "0" "01" "0001" "010" "00" "0"
                                              "0000000"), {0x00}));
    EXPECT_EQ(ToneOf(texts), expected);
}

// A name byte: the character's code times four on 8 bits, plus the top bits of the next one.
constexpr uint8_t B(int code, int nextTopBits) { return uint8_t((code * 4 + nextTopBits) & 0xFF); }

TEST(SmartMsgEncoder, NameBytes)
{
    struct NameCase {
        const char* title;
        Bytes bytes;  // name-length byte and name bytes
    };
    const NameCase cases[] = {
        {"!?., ", {0x40}},
        // "Mysong2": letters + 1 (a letter follows), g + 0 (a digit follows), 2 x 4.
        {"my song 2", {0x40 + 28 + 1, B(0x4D, 1), B(0x79, 1), B(0x73, 1),
                       B(0x6F, 1), B(0x6E, 1), B(0x67, 0), B(0x32, 0)}},
        {"7up", {0x40 + 12, B(0x37, 1), B(0x75, 1), B(0x70, 0)}},
        // Double-byte characters go whole, trail bytes that look like letters too ("\x83\x41").
        {"\x83\x41\x83\x81x", {0x40 + 4 + 1, B(0x58, 0)}},
        {"abcdefghijkl", {0x40 + 40 + 1, B(0x41, 1), B(0x62, 1), B(0x63, 1),
                          B(0x64, 1), B(0x65, 1), B(0x66, 1), B(0x67, 1),
                          B(0x68, 1), B(0x69, 1), B(0x6A, 0)}},
    };
    for (const NameCase& c : cases) {
        const auto song = rtttltest::MakeSong(c.title, 120, {{5, 60}});
        const Bytes tone = ToneOf(EncodeSong(*song));
        ASSERT_GE(tone.size(), 3 + c.bytes.size() + 1);
        EXPECT_EQ(Bytes(tone.begin() + 3, tone.begin() + 3 + long(c.bytes.size())), c.bytes) << c.title;
        EXPECT_EQ(tone[3 + c.bytes.size()], 0x04) << c.title;
    }
}

// Scale instructions where the octave class changes, and what each length code sends.
TEST(SmartMsgEncoder, ScalesAndDurations)
{
    struct BitsCase {
        const char* name;
        std::vector<NoteSpec> notes;
        int count;
        std::string noteBits;  // after style and tempo
    };
    const BitsCase cases[] = {
        {"OctaveSixThenFour", {{5, 72}, {5, 48}}, 6, "10" "10" "0" "01" "0001" "010" "00" "0" "10" "00" "0" "01" "0001" "010" "00" "0"},
        {"TwoOfOctaveFour", {{5, 48}, {5, 50}}, 5, "10" "00" "0" "01" "0001" "010" "00" "0" "01" "0011" "010" "00" "0"},
        {"RestKeepsScale", {{5, 72}, {7, R}, {5, 72}}, 6,
         "10" "10" "0" "01" "0001" "010" "00" "0" "01" "0000" "011" "00" "0" "01" "0001" "010" "00" "0"},
        {"DottedSixteenthSentPlain", {{8, 60}, {9, 60}}, 4, "01" "0001" "100" "00" "0" "01" "0001" "100" "00" "0"},
        {"DottedLengths", {{0, 60}, {2, 60}, {4, 60}, {6, 60}, {10, 60}, {11, 60}}, 8,
         "01" "0001" "000" "01" "0" "01" "0001" "001" "01" "0" "01" "0001" "010" "01" "0" "01" "0001" "011" "01" "0"
         "01" "0001" "101" "00" "0" "01" "0001" "101" "00" "0"},
    };
    for (const BitsCase& c : cases) {
        const auto song = rtttltest::MakeSong("", 120, c.notes);
        std::string bits = "11011" "00" "01110" "0" + c.noteBits;
        while (bits.size() % 16)
            bits += '0';
        const Bytes expected = Concat({0x02, 0x4A, 0x3A, 0x40, 0x04, 0x00, uint8_t(2 * c.count)}, Concat(Pack(bits), {0x00}));
        EXPECT_EQ(ToneOf(EncodeSong(*song)), expected) << c.name;
    }
}

TEST(SmartMsgEncoder, TempoIsTheRtttlWritersTempo)
{
    struct TempoCase {
        int32_t tempo;
        uint32_t index;
    };
    for (const TempoCase& c : {TempoCase{1, 0}, TempoCase{25, 1}, TempoCase{70, 10}, TempoCase{120, 14},
                               TempoCase{125, 15}, TempoCase{899, 31}, TempoCase{900, 31}, TempoCase{999, 31}}) {
        const auto song = rtttltest::MakeSong("", c.tempo, {});
        const Bytes tone = ToneOf(EncodeSong(*song));
        ASSERT_GE(tone.size(), 9u);
        // Count byte, then 11011 00 and the five index bits.
        const uint32_t bits = uint32_t(tone[7]) << 8 | tone[8];
        EXPECT_EQ(tone[6], 4) << c.tempo;
        EXPECT_EQ((bits >> 4) & 31, c.index) << c.tempo;
    }
}

// 255 instructions fill the count; one more would spill into the loop field.
TEST(SmartMsgEncoder, RefusesMoreThan255Instructions)
{
    std::vector<NoteSpec> notes(253, NoteSpec{5, 60});
    const auto full = rtttltest::MakeSong("", 120, notes);
    const auto texts = EncodeSong(*full);
    ASSERT_FALSE(texts.empty());
    const Bytes tone = ToneOf(texts);
    EXPECT_EQ(tone[5], 0x01);
    EXPECT_EQ(tone[6], 0xFE);

    notes.push_back({5, 60});
    const auto over = rtttltest::MakeSong("", 120, notes);
    EXPECT_TRUE(EncodeSong(*over, false).empty());

    std::vector<std::string> texts2 = {"old"};
    EXPECT_FALSE(CSmartMsgEncoder(full.get(), 1).Encode(texts2));
    EXPECT_TRUE(texts2.empty());
    EXPECT_FALSE(CSmartMsgEncoder(nullptr, 0).Encode(texts2));
}

// 31 bytes: two texts, the second with one byte; the reference counts up per encoding.
TEST(SmartMsgEncoder, TextsAndReference)
{
    // Header 3 + name 1 + 1 + count 2 + end 1 = 8; 12 notes after style and tempo take
    // 14 + 12 x 12 = 158 bits, padded to 160 = 20 bytes; a name of 3 makes 31.
    const auto song = rtttltest::MakeSong("abc", 120, std::vector<NoteSpec>(12, NoteSpec{5, 60}));
    const auto first = EncodeSong(*song);
    ASSERT_EQ(first.size(), 2u);
    const int ref = ReferenceOf(first[0]);
    char head[32];
    std::snprintf(head, sizeof head, "//SCKL15811581%02d0201 ", ref);
    EXPECT_EQ(first[0].substr(0, kHeadChars), head);
    EXPECT_EQ(first[0].size(), kHeadChars + 60);
    std::snprintf(head, sizeof head, "//SCKL15811581%02d0202 ", ref);
    EXPECT_EQ(first[1], std::string(head) + "00");
    EXPECT_EQ(ToneOf(first).size(), 31u);

    const auto second = EncodeSong(*song);
    EXPECT_EQ(ReferenceOf(second[0]), (ref + 1) % 100);
    // Two digits for good: the part count and number stay where the receiver reads them.
    for (int i = 0; i < 120; ++i) {
        const auto texts = EncodeSong(*song);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].substr(16, 5), "0201 ");
    }
}

// gammu decodes each tone: the name, the notes, rests, lengths and octaves 4..6 of the track, and
// the RTTTL writer's tempo. Notes come from gammu's MIDI through mido.
TEST(SmartMsgEncoder, GammuDecodesTheTones)
{
    ASSERT_TRUE(rtttltest::HaveGammuAndMido());
    struct GammuCase {
        const char* title;
        std::string name;
        int32_t tempo;
        std::vector<NoteSpec> notes;
    };
    const GammuCase cases[] = {
        {"my song 2", "Mysong2", 120, {{5, 60}, {7, R}, {3, 72}, {9, 48}, {1, 83}, {11, 59}, {5, 61}}},
        {"scale", "Scale", 200, {{7, 60}, {7, 62}, {7, 64}, {7, 65}, {7, 67}, {7, 69}, {7, 71}, {7, 72}}},
        {"dots", "Dots", 90, {{4, 50}, {2, 66}, {6, 70}, {0, 55}, {8, 60}}},
        {"\x83\x81\x83\x8D", "", 63, {{5, 70}, {5, R}}},
    };
    CVxTempFolder dir;
    ASSERT_TRUE(dir.IsValid());
    for (const GammuCase& c : cases) {
        const auto song = rtttltest::MakeSong(c.title, c.tempo, c.notes);
        const Bytes tone = ToneOf(EncodeSong(*song));
        const std::string ott = dir.FilePath("tone.ott");
        const std::string txt = dir.FilePath("tone.txt");
        const std::string mid = dir.FilePath("tone.mid");
        std::ofstream(ott, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(tone.data()), std::streamsize(tone.size()));
        ASSERT_TRUE(rtttltest::GammuConvert(ott, txt)) << c.title;
        ASSERT_TRUE(rtttltest::GammuConvert(ott, mid)) << c.title;
        std::ifstream in(txt, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.substr(0, text.find(':')), c.name) << text;
        const std::string tempo = "b=" + std::to_string(CRtttlWriter::SnapTempo(c.tempo));
        EXPECT_NE(text.find(tempo), std::string::npos) << text << " wants " << tempo;

        std::vector<NoteSpec> sent = c.notes;
        for (NoteSpec& n : sent)
            if (n.length == 8)
                n.length = 9;
        rtttltest::Sounded expected = rtttltest::SoundedOf(sent);
        // A MIDI file ends at its last note: a closing rest does not sound.
        while (!expected.empty() && expected.back().first < 0)
            expected.pop_back();
        EXPECT_EQ(rtttltest::MidiNotes(mid), expected) << text;
    }
}

} // namespace smartmsgtest
