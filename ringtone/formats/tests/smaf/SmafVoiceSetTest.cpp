// The authored FM voice set against the resource layout: offsets written out from the layout
// table here (names of 1280 melody and 790 drum voices, then their 26-byte records).
#include "ringtone/smaf/SmafVoiceAssigner.h"
#include "ringtone/smaf/SmafVoiceData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace smaf_voice_set_test {

// Adds up as 8 + 20480 + 12640 + 33280 + 20540: the header, the melody names, the drum names, the
// melody records and the drum records.
constexpr size_t kSetBytes = 86948;
constexpr size_t kMelodyNameAt = 8;
// The counts are 10 banks of 128 programs for melody and 10 programs of 79 notes for drums. The
// drum names start at 20488, the melody records at 33128 and the drum records at 66408.
constexpr size_t kDrumNameAt = kMelodyNameAt + 1280 * 16;
constexpr size_t kMelodyRecordAt = kDrumNameAt + 790 * 16;
constexpr size_t kDrumRecordAt = kMelodyRecordAt + 1280 * 26;
// Ties the offsets to the total size, so a slip in the layout constants stops the build instead of
// making tests read the wrong rows.
static_assert(kDrumRecordAt + 790 * 26 == kSetBytes);

// Looked up again on each call instead of being cached, so it follows the resource table when the
// last test takes the set away and puts it back.
std::span<const uint8_t> SetBytes()
{
    return smaf::FindResource("VOICEDATA", 103);
}

size_t MelodyIndex(int lsb, int program) { return static_cast<size_t>(lsb * 128 + program); }
// Notes run from 13 to 91, 79 per program: program 9, note 91 gives 9 * 79 + 78 = 789, the last
// row. A note outside that range would land in a neighbouring program or outside the table.
size_t DrumIndex(int program, int note) { return static_cast<size_t>(program * 79 + note - 13); }

std::span<const uint8_t> MelodyRecordAt(int lsb, int program)
{
    // subspan does not check its range, so a test has to assert the size of the set before it
    // reads rows through these helpers.
    return SetBytes().subspan(kMelodyRecordAt + MelodyIndex(lsb, program) * 26, 26);
}
std::span<const uint8_t> DrumRecordAt(int program, int note)
{
    return SetBytes().subspan(kDrumRecordAt + DrumIndex(program, note) * 26, 26);
}
// 16 name bytes: the text, then zeros.
std::string Padded(std::string_view text)
{
    // The text must be at most 16 characters, because 16 - text.size() is unsigned and would wrap.
    // "Drum" gets 12 zeros.
    return std::string(text) + std::string(16 - text.size(), '\0');
}

std::string NameAt(size_t offset)
{
    // The result keeps its zeros and is 16 characters long, so it compares equal to a Padded text
    // and not to a plain literal.
    const auto b = SetBytes().subspan(offset, 16);
    return std::string(b.begin(), b.end());
}

// A name: 1-16 printable bytes, then zeros to the 16th byte.
::testing::AssertionResult ZeroPadded(const std::string& name)
{
    const size_t end = name.find('\0');
    // A name that uses all 16 bytes has no zero at all and is accepted at its full length.
    const size_t len = end == std::string::npos ? 16 : end;
    if (len == 0)
        return ::testing::AssertionFailure() << "empty name";
    for (size_t i = 0; i < 16; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // Up to the first zero the bytes must be printable, and after it they must all be zero, so
        // leftover text behind a terminator fails.
        if (i < len ? (c < 0x20 || c > 0x7E) : c != 0)
            return ::testing::AssertionFailure() << "bad byte " << int(c) << " at " << i;
    }
    return ::testing::AssertionSuccess();
}

std::string Hex3(std::span<const uint8_t> r)
{
    // Three pairs of hex digits, two spaces and the terminator need 9 bytes, so the buffer has
    // room to spare.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X %02X %02X", r[3], r[4], r[5]);
    return buf;
}

TEST(SmafVoiceSet, SizeAndHeader)
{
    ASSERT_EQ(SetBytes().size(), kSetBytes);
    // The tag "FM" with two spaces is followed by a big-endian size: 0x0001539C is 86940, the size
    // of the set without these 8 bytes.
    const uint8_t head[8] = {'F', 'M', ' ', ' ', 0x00, 0x01, 0x53, 0x9C};
    EXPECT_EQ(std::memcmp(SetBytes().data(), head, 8), 0);
}

TEST(SmafVoiceSet, EveryRowIdentifiesItselfAndIsNamed)
{
    ASSERT_EQ(SetBytes().size(), kSetBytes);
    for (int lsb = 0; lsb < 10; ++lsb)
        for (int p = 0; p < 128; ++p) {
            SCOPED_TRACE(testing::Message() << "LSB " << lsb << " program " << p);
            const auto r = MelodyRecordAt(lsb, p);
            EXPECT_EQ(r[0], 0);
            // Bytes 1 and 2 repeat the bank and program that the row's position stands for, so
            // rows stored in the wrong order are caught.
            EXPECT_EQ(r[1], lsb);
            EXPECT_EQ(r[2], p);
            EXPECT_EQ(r[25], 0);
            EXPECT_TRUE(ZeroPadded(NameAt(kMelodyNameAt + MelodyIndex(lsb, p) * 16)));
        }
    for (int program = 0; program < 10; ++program)
        for (int note = 13; note <= 91; ++note) {
            SCOPED_TRACE(testing::Message() << "drum program " << program << " note " << note);
            const auto r = DrumRecordAt(program, note);
            EXPECT_EQ(r[0], 0);
            // Drum rows count their banks on from the ten melody banks, so drum program 0 carries
            // 10 and program 9 carries 19.
            EXPECT_EQ(r[1], 10 + program);
            EXPECT_EQ(r[2], program);
            // Byte 25 is 0 in melody rows and lies from 13 to 108 in drum rows. It need not equal
            // the note that selects the row: note 35 of program 0 has 33.
            EXPECT_GE(r[25], 13);
            EXPECT_LE(r[25], 108);
            EXPECT_EQ(NameAt(kDrumNameAt + DrumIndex(program, note) * 16),
                      Padded("Drum"));
        }
}

TEST(SmafVoiceSet, TellingRows)
{
    ASSERT_EQ(SetBytes().size(), kSetBytes);
    EXPECT_EQ(NameAt(kMelodyNameAt + MelodyIndex(0, 0) * 16), Padded("GrdPiano"));
    // The low three bits of the first byte tell the voices apart: 0x60 gives 0, a 2-operator
    // voice, and 0x65 in bank 1 gives 5, a 4-operator voice.
    EXPECT_EQ(Hex3(MelodyRecordAt(0, 0)), "60 01 14");
    EXPECT_EQ(NameAt(kMelodyNameAt + MelodyIndex(1, 0) * 16), Padded("GrandPno"));
    EXPECT_EQ(Hex3(MelodyRecordAt(1, 0)), "65 01 15");
    EXPECT_EQ(NameAt(kMelodyNameAt + MelodyIndex(9, 127) * 16), Padded("Melody"));
    EXPECT_EQ(DrumRecordAt(0, 35)[25], 33);
    EXPECT_EQ(DrumRecordAt(0, 38)[25], 65);
}

TEST(SmafVoiceSet, OperatorCountsByBank)
{
    ASSERT_EQ(SetBytes().size(), kSetBytes);
    for (int p = 0; p < 128; ++p) {
        SCOPED_TRACE(p);
        // The low three bits of byte 3 are 0 or 1 for a 2-operator voice and 2 or more for a
        // 4-operator one. ExpectPlacedUnchanged uses the same split to predict the operator count.
        EXPECT_LE(MelodyRecordAt(0, p)[3] & 7, 1);
        EXPECT_GE(MelodyRecordAt(1, p)[3] & 7, 2);
    }
    for (int note = 13; note <= 91; ++note) {
        SCOPED_TRACE(note);
        EXPECT_LE(DrumRecordAt(0, note)[3] & 7, 1);
        EXPECT_GE(DrumRecordAt(1, note)[3] & 7, 2);
    }
}

// One voice through the assigner: the slot it lands in must match its algorithm and carry the
// record from the set unchanged.
void ExpectPlacedUnchanged(const std::vector<uint8_t>& events, std::span<const uint8_t> record,
                           const std::string& name)
{
    // The track length goes into a single byte, so the events must fit in 255 bytes. No
    // end-of-track event is added; the assigner's walk ends with the data.
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
                                 'M', 'T', 'r', 'k', 0, 0, 0, static_cast<uint8_t>(events.size())};
    file.insert(file.end(), events.begin(), events.end());
    static const auto voices = smaf::SmafVoiceData::Load();
    // A failed ASSERT leaves just this helper, so the loops that call it carry on with the next
    // voice.
    ASSERT_TRUE(voices.has_value());
    smaf::SmafVoiceSlots slots;
    CSmafVoiceAssigner a;
    ASSERT_TRUE(a.Assign(file, slots, *voices)) << a.GetErrorText();
    const int ops = (record[3] & 7) >= 2 ? 4 : 2;
    ASSERT_EQ(slots[0].operatorCount, ops);
    // Slot 4 is the partner of slot 0, so it must be a second half exactly when the voice has 4
    // operators.
    EXPECT_EQ(slots[4].IsPairHalf(), ops == 4);
    EXPECT_TRUE(std::equal(record.begin(), record.end(), slots[0].record.begin()));
    // All 16 bytes are compared, padding included, so a name copied only up to its first zero into
    // a dirty slot would show.
    EXPECT_EQ(std::string(slots[0].name.data(), 16), name);
}

TEST(SmafVoiceSet, ExportBanksAssignUnchanged)
{
    ASSERT_EQ(SetBytes().size(), kSetBytes);
    for (int lsb = 0; lsb < 2; ++lsb)
        for (int p = 0; p < 128; ++p) {
            SCOPED_TRACE(testing::Message() << "LSB " << lsb << " program " << p);
            ExpectPlacedUnchanged({0, 0xB0, 32, static_cast<uint8_t>(lsb), 0, 0xC0,
                                   static_cast<uint8_t>(p)},
                                  MelodyRecordAt(lsb, p),
                                  NameAt(kMelodyNameAt + MelodyIndex(lsb, p) * 16));
        }
    // Notes 35 to 81 are the General MIDI percussion range, narrower than the 13 to 91 the set
    // holds.
    for (int program = 0; program < 2; ++program)
        for (int note = 35; note <= 81; ++note) {
            SCOPED_TRACE(testing::Message() << "drum program " << program << " note " << note);
            // The events are the program change, reserve 1 and one note on. The reserve has to
            // match the single drum voice; without it the channel would ask for none.
            ExpectPlacedUnchanged({0, 0xC9, static_cast<uint8_t>(program), 0, 0xB9, 55, 1, 0,
                                   0x99, static_cast<uint8_t>(note), 100},
                                  DrumRecordAt(program, note),
                                  NameAt(kDrumNameAt + DrumIndex(program, note) * 16));
        }
}

TEST(SmafVoiceSet, LoadChecksTheSizeOnce)
{
    const std::span<const uint8_t> bytes = SetBytes();
    ASSERT_EQ(bytes.size(), kSetBytes);
    // The size must match exactly: one byte less is refused. Loading under id 104 fails as well.
    EXPECT_FALSE(smaf::SmafVoiceData::FromBytes(bytes.first(kSetBytes - 1)).has_value());
    EXPECT_TRUE(smaf::SmafVoiceData::FromBytes(bytes).has_value());
    EXPECT_FALSE(smaf::SmafVoiceData::Load(104).has_value());

    // Taken away, the resource is not found; put back, it is.
    smaf::SetResource("VOICEDATA", 103, {});
    EXPECT_TRUE(smaf::FindResource("VOICEDATA", 103).empty());
    EXPECT_FALSE(smaf::SmafVoiceData::Load().has_value());
    // The span saved at the start puts the same bytes back. This must happen before the test ends,
    // since other tests in the process look up the same resource.
    smaf::SetResource("VOICEDATA", 103, bytes);
    EXPECT_TRUE(smaf::SmafVoiceData::Load().has_value());
}

} // namespace smaf_voice_set_test
