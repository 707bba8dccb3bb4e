// Audio notes of hand-written MIDI files against hand-built ADPCM blocks. Division 125 at the
// default tempo makes one tick one 4 ms unit.
#include "ringtone/smaf/SmafAudioPart.h"

#include "SmafTestBytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using smaftest::AdpBlock;
using smaftest::AdpEntry;
using smaftest::Bytes;
using smaftest::HexBytes;
using smaftest::MidiFile0;

// Ten waves of program 2, notes 0..9, at one rate; wave i holds i + 1 bytes of value i.
Bytes TenWaves(uint16_t rate = 8000, int count = 10)
{
    std::vector<AdpEntry> e;
    // The size tells the waves apart in a dump: note 5 has 6 bytes and appears as 2/5/6. A smaller
    // count leaves out the higher notes, so a file that plays note 5 finds no wave among four.
    for (int i = 0; i < count; ++i)
        e.push_back({2, uint8_t(i), rate, Bytes(size_t(i) + 1, uint8_t(i))});
    return AdpBlock(e);
}

// Turns the built part into one line of text: time:bytes for each event, then w
// number=program/note/size for each wave. In 30:028048 the event is at unit 30, 02 is the wave
// number and 80 48 is the gate of 200 units, read as (0 + 1) * 128 + 72. The longest gate, FF 7F,
// is 128 * 128 + 127 = 16511.
std::string Dump(const CSmafAudioPart& part)
{
    std::string out;
    for (const auto& ev : part.GetEvents()) {
        out += std::to_string(ev.time) + ":";
        for (uint8_t b : ev.bytes) {
            // Room for two hex digits and the terminating NUL.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", b);
            out += hex;
        }
        out += " ";
    }
    for (const auto& w : part.GetWaves())
        out += "w" + std::to_string(w.number) + "=" + std::to_string(w.program) + "/"
            + std::to_string(w.note) + "/" + std::to_string(w.bytes.size()) + " ";
    return out;
}

struct AudioCase {
    const char* name;
    Bytes midi;
    Bytes block;
    std::string expected;  // the error text, or the dump of events and waves
};

// gtest finds this by overload and prints the case name on failure instead of dumping the raw
// bytes.
void PrintTo(const AudioCase& c, std::ostream* os) { *os << c.name; }

class SmafAudioBuild : public ::testing::TestWithParam<AudioCase> {};

TEST_P(SmafAudioBuild, GivesEventsOrMessage)
{
    const AudioCase& c = GetParam();
    CSmafAudioPart part;
    // Build receives just the ADPCM block; the notes come from the MIDI data read here, so this
    // call has to come first and succeed.
    ASSERT_TRUE(part.HasAudioNotes(c.midi.data(), c.midi.size()));
    const bool ok = part.Build(c.block);
    // One string comparison serves both outcomes, and the line after it ties them together: the
    // error text is empty exactly when Build succeeds.
    EXPECT_EQ(ok ? Dump(part) : part.GetErrorText(), c.expected);
    EXPECT_EQ(ok, part.GetErrorText().empty());
}

const Bytes kTen = TenWaves();

// Positions in messages are measure:beat:tick. In 6/8 at division 480 a beat is 240 ticks and a
// measure 1440, so tick 1685 is 2:2:5. One tick at that division is about 0.26 units and rounds to
// a gate of 0. A note that ends at unit 10 may be followed at 12 but not at 11. In the last case
// the byte before the two data bytes belongs to the wave's size; raised to 0x40, it claims more
// data than the block holds.
INSTANTIATE_TEST_SUITE_P(Table, SmafAudioBuild, ::testing::Values(
    AudioCase{"WavesNumberedInOrderOfFirstUse",
        MidiFile0({{0, "C9 02"}, {0, "99 05 64"}, {10, "89 05 00"}, {20, "99 02 64"}, {200, "89 02 00"},
             {10, "99 07 64"}, {5, "89 07 00"}, {10, "99 05 64"}, {3, "89 05 00"}}),
        kTen, "0:010A 30:028048 240:0305 255:0103 w1=2/5/6 w2=2/2/3 w3=2/7/8 "},
    AudioCase{"LongestGateFits",
        MidiFile0({{0, "C9 02"}, {0, "99 00 64"}, {16511, "89 00 00"}}), kTen, "0:01FF7F w1=2/0/1 "},
    AudioCase{"GateTooLong",
        MidiFile0({{0, "C9 02"}, {0, "99 00 64"}, {16512, "89 00 00"}}), kTen,
        "1:1:0 MidiCh 10 NoteNumber 0 : The GateTime is too long."},
    AudioCase{"SeventySecondGate",
        MidiFile0({{0, "C9 02"}, {0, "99 00 64"}, {17500, "89 00 00"}}), kTen,
        "1:1:0 MidiCh 10 NoteNumber 0 : The GateTime is too long."},
    AudioCase{"GateZeroAfterRounding",
        MidiFile0({{0, "C9 02"}, {0, "99 05 64"}, {1, "89 05 00"}}, 480), kTen,
        "1:1:0 MidiCh 10 NoteNumber 5 : GateTime is 0."},
    AudioCase{"SixEightPositions",
        MidiFile0({{0, "FF 58 04 06 03 18 08"}, {0, "C9 02"}, {1685, "99 05 64"}, {1, "89 05 00"}}, 480),
        kTen, "2:2:5 MidiCh 10 NoteNumber 5 : GateTime is 0."},
    AudioCase{"OverlapOnChannels10And11",
        MidiFile0({{0, "BA 00 7B"}, {0, "CA 02"}, {0, "C9 02"}, {0, "99 05 64"}, {5, "9A 06 64"},
             {10, "89 05 00"}, {10, "8A 06 00"}}), kTen,
        "1:1:5 MidiCh 11 NoteNumber 6 : The ADPCM Note is overlapped."},
    AudioCase{"NoNoteOff", MidiFile0({{0, "C9 02"}, {0, "99 05 64"}}), kTen, "No Note Off Message."},
    AudioCase{"OneUnitAfterPreviousEnd",
        MidiFile0({{0, "C9 02"}, {0, "99 05 64"}, {10, "89 05 00"}, {1, "99 05 64"}, {10, "89 05 00"}}),
        kTen, "1:1:11 :  ADPCM part : NoteEventDurationError."},
    AudioCase{"TwoUnitsAfterPreviousEnd",
        MidiFile0({{0, "C9 02"}, {0, "99 05 64"}, {10, "89 05 00"}, {2, "99 05 64"}, {10, "89 05 00"}}),
        kTen, "0:010A 12:010A w1=2/5/6 "},
    AudioCase{"Volumes100And101GiveOneEvent",
        MidiFile0({{0, "C9 02"}, {0, "B9 07 64"}, {5, "99 05 64"}, {10, "89 05 00"}, {5, "B9 07 65"}}),
        kTen, "0:003764 5:010A w1=2/5/6 "},
    AudioCase{"Volumes100And104GiveTwo",
        MidiFile0({{0, "C9 02"}, {0, "B9 07 64"}, {5, "99 05 64"}, {10, "89 05 00"}, {5, "B9 07 68"}}),
        kTen, "0:003764 5:010A 20:003768 w1=2/5/6 "},
    AudioCase{"VolumeAtTheNoteTime",
        MidiFile0({{0, "C9 02"}, {5, "B9 07 64"}, {0, "99 05 64"}, {10, "89 05 00"}}), kTen,
        "1:1:5 : ADPCM part : EventOverlapError."},
    AudioCase{"StopRightAtNoteEnd",
        MidiFile0({{0, "C9 02"}, {0, "99 05 64"}, {10, "89 05 00"}, {0, "FF 07 04 53 54 4F 50"}}), kTen,
        "1:1:10 : ADPCM part : NoteEventDurationError."},
    AudioCase{"StopAtLastEvent",
        MidiFile0({{0, "C9 02"}, {0, "99 05 64"}, {10, "89 05 00"}, {10, "B9 07 64"},
             {0, "FF 07 04 53 54 4F 50"}}), kTen,
        "1:1:20 : ADPCM part : Wrong STOP point Position."},
    AudioCase{"NoteFiveWithFourWaves",
        MidiFile0({{0, "C9 02"}, {0, "99 05 64"}, {10, "89 05 00"}}), TenWaves(8000, 4),
        "Cannot find the adpcm data."},
    AudioCase{"EmptyBlock", MidiFile0({{0, "C9 02"}, {0, "99 05 64"}, {10, "89 05 00"}}), Bytes{},
        "Illegal format in adpcm_temp.vma file."},
    AudioCase{"NoFmtChunk", MidiFile0({{0, "C9 02"}, {0, "99 05 64"}, {10, "89 05 00"}}),
        HexBytes("41 44 50 20 00 00 00 08 57 41 00 62 00 00 00 00"), "Illegal format in adpcm file."},
    AudioCase{"DifferentRates", MidiFile0({{0, "C9 02"}, {0, "99 05 64"}, {10, "89 05 00"}}),
        AdpBlock({{2, 0, 8000, {1}}, {2, 5, 4000, {2}}}), "Different sampling rate adpcm data."},
    AudioCase{"FmtSizePastBlock", MidiFile0({{0, "C9 02"}, {0, "99 05 64"}, {10, "89 05 00"}}),
        HexBytes("41 44 50 20 00 00 00 20 46 4D 54 20 00 01 00 00 00 62"),
        "Illegal format in adpcm file."},
    AudioCase{"WaveSizePastBlock", MidiFile0({{0, "C9 02"}, {0, "99 00 64"}, {10, "89 00 00"}}),
        [] { Bytes b = AdpBlock({{2, 0, 8000, {1, 2}}}); b[b.size() - 3] = 0x40; return b; }(),
        "Illegal format in adpcm file."}),
    [](const auto& info) { return std::string(info.param.name); });

// On a channel with the drum bank, keys up to 12 and from 92 count as audio notes. Channel 10
// starts on that bank, and the first bank select on a channel decides.
TEST(SmafAudioPart, AudioNoteTable)
{
    const struct {
        const char* name;
        Bytes midi;
        bool audio;
    } cases[] = {
        {"key 12 on channel 10", MidiFile0({{0, "99 0C 64"}}), true},
        {"key 13", MidiFile0({{0, "99 0D 64"}}), false},
        {"key 91", MidiFile0({{0, "99 5B 64"}}), false},
        {"key 92", MidiFile0({{0, "99 5C 64"}}), true},
        {"velocity 0", MidiFile0({{0, "99 05 00"}}), false},
        {"melody channel", MidiFile0({{0, "90 05 64"}}), false},
        {"channel 1 on the drum bank", MidiFile0({{0, "B0 00 7B"}, {0, "90 05 64"}}), true},
        {"channel 10 on the melody bank", MidiFile0({{0, "B9 00 7A"}, {0, "99 05 64"}}), false},
        {"second bank select ignored", MidiFile0({{0, "B9 00 7A"}, {0, "B9 00 7B"}, {0, "99 05 64"}}),
         false},
        {"running status", MidiFile0({{0, "99 3C 64"}, {0, "05 64"}}), true},
    };
    // Each row uses a new part, so no bank or note state carries over. In the running status row,
    // key 60 is no audio note; the answer comes from key 5, which reuses the status byte 99.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSmafAudioPart part;
        EXPECT_EQ(part.HasAudioNotes(c.midi.data(), c.midi.size()), c.audio);
    }
}

TEST(SmafAudioPart, RateComesFromTheBlock)
{
    const Bytes midi = MidiFile0({{0, "C9 02"}, {0, "99 01 64"}, {10, "89 01 00"}});
    CSmafAudioPart part;
    ASSERT_TRUE(part.HasAudioNotes(midi.data(), midi.size()));
    // The block holds notes 0 and 1 but the song plays note 1 alone, so a single wave is listed,
    // with its two bytes of value 1. The MIDI data carries no rate; 4000 can come just from the
    // block.
    ASSERT_TRUE(part.Build(TenWaves(4000, 2)));
    EXPECT_EQ(part.GetRate(), 4000);
    ASSERT_EQ(part.GetWaves().size(), 1u);
    EXPECT_EQ(part.GetWaves()[0].bytes, (Bytes{1, 1}));
}

} // namespace
