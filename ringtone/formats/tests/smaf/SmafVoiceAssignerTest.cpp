// FM voice assignment: MIDI files written by hand from the standard MIDI file layout, or by
// python3-mido, in; voice slots, lyrics channels, contents info or a message out.
#include "ringtone/smaf/SmafVoiceAssigner.h"

#include "vxtest/Command.h"
#include "vxtest/DataDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace smaf_voice_assign_test {

using Bytes = std::vector<uint8_t>;

// Format-0 file: "MThd", length 6, format 0, one track, 480 ticks; "MTrk", length, the events
// (each already carrying its delta time), end of track.
Bytes VaSmf(const Bytes& events)
{
    // These 18 bytes and the four length bytes after them put the first event at offset 22, which
    // the truncation test relies on when it cuts a prefix. The division bytes 0x01 0xE0 are 480.
    Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    // The extra 4 counts the end-of-track event appended below (delta 0, then FF 2F 00), so
    // callers pass their events without one.
    const auto len = static_cast<uint32_t>(events.size() + 4);
    // Shifts of 24, 16, 8 and 0 write the length big-endian: one 3-byte program change gives 3 + 4
    // = 7, stored as 00 00 00 07.
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<uint8_t>(len >> shift));
    b.insert(b.end(), events.begin(), events.end());
    b.insert(b.end(), {0x00, 0xFF, 0x2F, 0x00});
    return b;
}

// Events at delta 0; channels counted from 1 as the messages count them.
Bytes Cc(int ch, int controller, int value)
{
    // The leading 0 is the delta time. Channel 10 gives 0xB0 + 9 = 0xB9; ch must stay within 1 to
    // 16, since 17 would spill into 0xC0, the status of a program change.
    return {0, static_cast<uint8_t>(0xB0 + ch - 1), static_cast<uint8_t>(controller),
            static_cast<uint8_t>(value)};
}
// The program goes into the file counted from 0, while the assigner's messages count it from 1:
// Pc(10, 10) is reported as "Wrong ProgramChange 11".
Bytes Pc(int ch, int program)
{
    return {0, static_cast<uint8_t>(0xC0 + ch - 1), static_cast<uint8_t>(program)};
}
// A velocity of 0 turns this into a note off by the MIDI standard, which the drum note range test
// uses to check that such a note asks for no voice.
Bytes On(int ch, int note, int velocity = 100)
{
    return {0, static_cast<uint8_t>(0x90 + ch - 1), static_cast<uint8_t>(note),
            static_cast<uint8_t>(velocity)};
}
Bytes Meta(uint8_t type, std::string_view text)
{
    // The length is written as a single byte, so the text must stay below 128 bytes; from there on
    // the standard needs a variable-length quantity of two bytes or more.
    Bytes b = {0, 0xFF, type, static_cast<uint8_t>(text.size())};
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

// Joins event runs in the order given. Braced byte lists convert to Bytes, so raw malformed bytes
// can be mixed with the output of the builders above.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Programs first..first+count-1 on channel 1 in bank LSB lsb (LSB 0: 2-operator voices,
// LSB 1: 4-operator voices).
Bytes Programs(int lsb, int first, int count)
{
    // The bank select is sent once and holds for the program changes after it. Joining Programs(1,
    // 0, 8) and Programs(0, 0, 1) therefore asks for eight voices from bank 1 and then one from
    // bank 0.
    Bytes b = Cc(1, 32, lsb);
    for (int p = first; p < first + count; ++p) {
        const Bytes e = Pc(1, p);
        b.insert(b.end(), e.begin(), e.end());
    }
    return b;
}

const smaf::SmafVoiceData& Voices()
{
    // The voice set is loaded on first use and shared by the tests, which get it as const. Without
    // it there is nothing to return a reference to, so the run is aborted rather than failed test
    // by test.
    static const auto voices = smaf::SmafVoiceData::Load();
    if (!voices)
        std::abort();
    return *voices;
}

// One row of the message table: a MIDI event run and the exact text the assigner must leave
// behind.
struct AssignCase {
    const char* name;
    Bytes events;
    const char* error;  // "" when the assignment succeeds
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AssignCase. It makes a failing case print its name instead of a dump of its bytes.
void PrintTo(const AssignCase& c, std::ostream* os) { *os << c.name; }

class SmafVoiceAssignerMessages : public ::testing::TestWithParam<AssignCase> {};

TEST_P(SmafVoiceAssignerMessages, GivesTheMessageWordForWord)
{
    const AssignCase& c = GetParam();
    smaf::SmafVoiceSlots slots;
    CSmafVoiceAssigner a;
    // Success is expected exactly when the row has no message. The text is compared in both cases,
    // so a successful run must also leave the error text empty.
    EXPECT_EQ(a.Assign(VaSmf(c.events), slots, Voices()), std::string(c.error).empty());
    EXPECT_EQ(a.GetErrorText(), c.error);
}

Bytes SeventeenDrumNotes()
{
    // Reserve 16 is sent first because a drum channel without a reserve makes no voice requests.
    // Notes 35 to 51 are then 17 different drum voices for 16 slots, and the last one has to fail.
    Bytes b = Cc(10, 55, 16);
    for (int n = 35; n < 52; ++n) {
        const Bytes e = On(10, n);
        b.insert(b.end(), e.begin(), e.end());
    }
    return b;
}

// The names become part of the test names, so they must be unique and made of letters and digits.
// Numbers in the messages are decimal: bank MSB 0x79 appears as 121. A 4-operator voice fills two
// of the 16 slots, so eight of them leave no room for a ninth, nor for a 2-operator voice.
INSTANTIATE_TEST_SUITE_P(
    Table, SmafVoiceAssignerMessages,
    ::testing::Values(
        AssignCase{"BankMsb79", Cat({Cc(3, 0, 0x79)}), "MidiCh 3 : Wrong BankSelectMSB 121."},
        AssignCase{"ExpressionAccepted", Cat({Cc(1, 11, 100), Pc(1, 0), On(1, 60)}), ""},
        AssignCase{"PassedControllers",
                   Cat({Cc(1, 1, 0), Cc(1, 6, 0), Cc(1, 7, 0), Cc(1, 10, 0), Cc(1, 38, 0),
                        Cc(1, 100, 0), Cc(1, 101, 0)}),
                   ""},
        AssignCase{"Controller102", Cat({Cc(2, 102, 0)}), "MidiCh 2 : Wrong ControlNumber 102."},
        AssignCase{"Controller2", Cat({Cc(16, 2, 0)}), "MidiCh 16 : Wrong ControlNumber 2."},
        AssignCase{"BankLsb10", Cat({Cc(1, 32, 10)}), "MidiCh 1 : Wrong BankSelectLSB 10."},
        AssignCase{"BankLsb9", Cat({Cc(1, 32, 9), Pc(1, 127)}), ""},
        AssignCase{"SecondReserve", Cat({Cc(4, 55, 1), Cc(4, 55, 1)}),
                   "MidiCh 4 : ChannelReserve Error."},
        AssignCase{"Program10OnChannel10", Cat({Pc(10, 10)}),
                   "MidiCh 10 : Wrong ProgramChange 11."},
        AssignCase{"Program9OnChannel10", Cat({Pc(10, 9)}), ""},
        AssignCase{"DrumBankOnChannel2", Cat({Cc(2, 0, 0x7B), Pc(2, 10)}),
                   "MidiCh 2 : Wrong ProgramChange 11."},
        // Program 50 set on a melody channel that then becomes a drum channel has no drum voice.
        AssignCase{"MelodyProgramThenDrumBank",
                   Cat({Pc(2, 50), Cc(2, 0, 0x7B), Cc(2, 55, 1), On(2, 40)}),
                   "MidiCh 2 : Wrong ProgramChange 51."},
        AssignCase{"SeventeenDrumNotes", SeventeenDrumNotes(),
                   "MidiCh 10 : Cannot assign a Drum tone."},
        AssignCase{"NinthFourOperatorVoice", Programs(1, 0, 9), "Cannot assign a 4 operator tone."},
        AssignCase{"TwoOperatorVoiceAfterEightFour", Cat({Programs(1, 0, 8), Programs(0, 0, 1)}),
                   "Cannot assign a 2 operator tone."},
        AssignCase{"ReserveShouldBe", Cat({Cc(10, 55, 1), On(10, 35), On(10, 38)}),
                   "MidiCh 10 : ChannelReserve should be 2."},
        // The check stops at the first drum channel without drum voices.
        AssignCase{"ReserveCheckEndsAtEmptyDrumChannel",
                   Cat({Cc(11, 0, 0x7B), Cc(11, 55, 2), On(11, 35)}), ""},
        AssignCase{"ReserveCheckedOnLaterDrumChannel",
                   Cat({Cc(10, 55, 1), On(10, 35), Cc(11, 0, 0x7B), Cc(11, 55, 2), On(11, 38)}),
                   "MidiCh 11 : ChannelReserve should be 1."},
        AssignCase{"DrumBankReserveZeroMakesNoRequest", Cat({On(10, 35), On(10, 38)}), ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Slots by program: 0xFF free, 0xFE the second half of a 4-operator voice.
std::vector<int> SlotPrograms(const smaf::SmafVoiceSlots& slots)
{
    // Flattening the slots to their programs lets a test compare the whole layout at once and
    // shows the full row of numbers on a mismatch.
    std::vector<int> out;
    for (const auto& s : slots)
        out.push_back(s.program);
    return out;
}

TEST(SmafVoiceAssignerPlacement, FourOperatorVoicesTakeTheirPairSlots)
{
    smaf::SmafVoiceSlots slots;
    CSmafVoiceAssigner a;
    ASSERT_TRUE(a.Assign(VaSmf(Programs(1, 0, 3)), slots, Voices())) << a.GetErrorText();
    // A 4-operator voice in slot i also takes slot i + 4. Programs 0, 1 and 2 sit in slots 0 to 2
    // with their halves in 4 to 6, so slots 3 and 7 stay free as a pair.
    EXPECT_EQ(SlotPrograms(slots), (std::vector<int>{0, 1, 2, 0xFF, 0xFE, 0xFE, 0xFE, 0xFF, 0xFF,
                                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(slots[static_cast<size_t>(i)].operatorCount, 4);

    // The same slots and assigner are used again, so this also checks that nothing of the first
    // layout survives. Once slots 0 to 7 are full, the fifth voice (program 14) goes to slot 8
    // with its half in slot 12, as 8 to 15 are paired the same way.
    ASSERT_TRUE(a.Assign(VaSmf(Programs(1, 10, 8)), slots, Voices())) << a.GetErrorText();
    EXPECT_EQ(SlotPrograms(slots),
              (std::vector<int>{10, 11, 12, 13, 0xFE, 0xFE, 0xFE, 0xFE, 14, 15, 16, 17, 0xFE,
                                0xFE, 0xFE, 0xFE}));
}

TEST(SmafVoiceAssignerPlacement, FourOperatorFirstThenDrumsBeforeMelody)
{
    // Melody 2-op (LSB 0), a 4-op melody voice, drum program 0 (2-op) and 1 (4-op).
    const Bytes events = Cat({Pc(1, 5), Cc(2, 32, 1), Pc(2, 7), Cc(10, 55, 1), On(10, 35),
                              Cc(11, 0, 0x7B), Pc(11, 1), Cc(11, 55, 1), On(11, 38)});
    // Each drum channel sends reserve 1 and plays one drum note, so the reserve check passes. The
    // melody channels send no reserve and still get their voices.
    smaf::SmafVoiceSlots slots;
    CSmafVoiceAssigner a;
    ASSERT_TRUE(a.Assign(VaSmf(events), slots, Voices())) << a.GetErrorText();
    // Pass order: 4-op drum (slot 0), 4-op melody (slot 1), 2-op drum, 2-op melody.
    struct Want { int msb, lsb, program, note, channel, ops; };
    // Rows are in expected slot order, which differs from the order of the events: channel 1's
    // program 5 comes first in the file and lands last. Bank MSB 0x7B marks a drum voice and 0x7A
    // a melody voice, whose drum note is 0. Channels count from 0 here, so On(11, 38) is channel
    // 10.
    const Want want[] = {{0x7B, 0, 1, 38, 10, 4}, {0x7A, 1, 7, 0, 1, 4},
                         {0x7B, 0, 0, 35, 9, 2},  {0x7A, 0, 5, 0, 0, 2}};
    const int slotOf[] = {0, 1, 2, 3};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto& s = slots[static_cast<size_t>(slotOf[i])];
        EXPECT_EQ(s.bankMsb, want[i].msb);
        EXPECT_EQ(s.bankLsb, want[i].lsb);
        EXPECT_EQ(s.program, want[i].program);
        EXPECT_EQ(s.drumNote, want[i].note);
        EXPECT_EQ(s.midiChannel, want[i].channel);
        EXPECT_EQ(s.operatorCount, want[i].ops);
        EXPECT_EQ(s.slotNumber, slotOf[i]);
    }
    // Slots 4 and 5 are the second halves of the voices in slots 0 and 1. Slot 6 stays free
    // because the voice in slot 2 has 2 operators and takes one slot.
    EXPECT_EQ(slots[4].program, 0xFE);
    EXPECT_EQ(slots[5].program, 0xFE);
    EXPECT_TRUE(slots[6].IsFree());
}

TEST(SmafVoiceAssignerPlacement, SeventeenthProgramMakesNoRequest)
{
    smaf::SmafVoiceSlots slots;
    CSmafVoiceAssigner a;
    // The same program again makes no second request.
    ASSERT_TRUE(a.Assign(VaSmf(Cat({Programs(0, 0, 16), Pc(1, 3), Pc(1, 16)})), slots, Voices()))
        << a.GetErrorText();
    // Programs 0 to 15 fill the slots in order of appearance. Had the repeated program 3 made a
    // request, it would have needed a 17th slot; program 16 leaves no trace either. Both pass
    // without an error, unlike a 17th drum note.
    std::vector<int> want;
    for (int p = 0; p < 16; ++p)
        want.push_back(p);
    EXPECT_EQ(SlotPrograms(slots), want);
}

TEST(SmafVoiceAssignerPlacement, ReserveZeroOnMelodyChannelMakesNoRequest)
{
    smaf::SmafVoiceSlots slots;
    CSmafVoiceAssigner a;
    // Channel 1 sends an explicit reserve of 0 and loses its program 0. Channel 2 sends no reserve
    // at all and gets program 1 into slot 0, so on a melody channel a missing reserve is not the
    // same as zero.
    ASSERT_TRUE(a.Assign(VaSmf(Cat({Cc(1, 55, 0), Pc(1, 0), Pc(2, 1)})), slots, Voices()));
    EXPECT_EQ(slots[0].program, 1);
    EXPECT_TRUE(slots[1].IsFree());
}

TEST(SmafVoiceAssignerPlacement, DrumNotesOutsideThirteenToNinetyOneMakeNoRequest)
{
    smaf::SmafVoiceSlots slots;
    CSmafVoiceAssigner a;
    // Notes 12 and 92 lie just outside the range, and note 13 has velocity 0, so no drum voice is
    // asked for. The reserve of 1 still passes, because the reserve check stops at a drum channel
    // without drum voices.
    ASSERT_TRUE(a.Assign(VaSmf(Cat({Cc(10, 55, 1), On(10, 12), On(10, 92), On(10, 13, 0)})),
                         slots, Voices()))
        << a.GetErrorText();
    for (const auto& s : slots)
        EXPECT_TRUE(s.IsFree());
    // Both limits belong to the range. The reserve must be 2 here to match the two voices, or the
    // assignment would fail with the reserve message.
    ASSERT_TRUE(a.Assign(VaSmf(Cat({Cc(10, 55, 2), On(10, 13), On(10, 91)})), slots, Voices()))
        << a.GetErrorText();
    EXPECT_EQ(slots[0].drumNote, 13);
    EXPECT_EQ(slots[1].drumNote, 91);
}

// The text counts channels from 1 and the expected list counts them from 0.
struct CueCase {
    const char* text;
    std::vector<int> channels;
};

TEST(SmafVoiceAssignerLyrics, CueNamesChannels)
{
    // The cue needs its leading dollar sign and a closing colon: "$Lyrc:2,5" names nothing.
    // Numbers outside 1 to 16 are dropped, so 0 and 17 give an empty list, and text after the
    // closing colon is ignored.
    const CueCase cases[] = {
        {"$Lyrc:1,3:", {0, 2}}, {"$Lyrc:16:", {15}},   {"$Lyrc:0,17:", {}},
        {"$Lyrc:2,5", {}},      {"$Lyrc:x:", {}},      {"Lyrc:1:", {}},
        {"$Lyrc:", {}},         {"$Lyrc:4,16:rest", {3, 15}},
    };
    for (const CueCase& c : cases) {
        SCOPED_TRACE(c.text);
        smaf::SmafVoiceSlots slots;
        CSmafVoiceAssigner a;
        // Meta type 0x07 is a cue point. The assignment must succeed for the malformed cues as
        // well; they just name no channels.
        ASSERT_TRUE(a.Assign(VaSmf(Meta(0x07, c.text)), slots, Voices()));
        EXPECT_EQ(a.GetLyricsChannels(), c.channels);
    }
}

// Bytes that cannot be read whole end the walk as the end of the data: the program change
// after them is never seen, and nothing is read past the end.
TEST(SmafVoiceAssignerWalk, MalformedEventsEndTheWalk)
{
    // The tail brings its own delta time and goes between two program changes, one that must be
    // seen and one that must not.
    struct WalkCase {
        const char* name;
        Bytes tail;
    };
    // In the last case, FF 06 00 is an empty marker and 00 05 would be program 5 if the running
    // status 0xC0 still held. The meta event has cancelled it, so 05 is a data byte with no status
    // and the walk stops.
    const WalkCase cases[] = {
        {"status F4", {0x00, 0xF4}},
        {"status FE", {0x00, 0xFE, 0x00}},
        {"channel data of 0x80 or more", {0x00, 0xC0, 0x85}},
        {"running status cancelled by a meta event", {0x00, 0xFF, 0x06, 0x00, 0x00, 0x05}},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        smaf::SmafVoiceSlots slots;
        CSmafVoiceAssigner a;
        // Malformed data is not an error: Assign returns true and keeps the voice requested before
        // the bad bytes. A free slot 1 shows that program 2 on channel 2 was not reached.
        ASSERT_TRUE(a.Assign(VaSmf(Cat({Pc(1, 1), c.tail, Pc(2, 2)})), slots, Voices()));
        EXPECT_EQ(slots[0].program, 1);
        EXPECT_TRUE(slots[1].IsFree());
    }
    // A data byte before any status byte: nothing is read.
    smaf::SmafVoiceSlots slots;
    CSmafVoiceAssigner a;
    ASSERT_TRUE(a.Assign(VaSmf(Cat({{0x00, 0x40, 0x40}, Pc(2, 2)})), slots, Voices()));
    EXPECT_TRUE(slots[0].IsFree());
}

// Truncated files, each in a buffer of exactly its length: the walk stops at the cut, and the
// copyright cut short is not taken.
TEST(SmafVoiceAssignerWalk, TruncatedDataEndsTheWalk)
{
    const Bytes head = VaSmf({});
    // Offset 22 is the end of the track's length field, so the end-of-track event is left out and
    // whatever is appended runs straight to the end of the buffer.
    const Bytes prefix(head.begin(), head.begin() + 22);
    struct TruncCase {
        const char* name;
        Bytes events;
    };
    // The lengths promise more than is there: 0x7F announces 127 bytes where two follow, and 0x81
    // has its high bit set, so another length byte should come after it. The note on 99 23 lacks
    // its velocity.
    const TruncCase cases[] = {
        {"meta length past the end", Cat({Pc(1, 1), {0x00, 0xFF, 0x02, 0x7F, 'a', 'b'}})},
        {"exclusive length past the end", Cat({Pc(1, 1), {0x00, 0xF0, 0x05, 0x7E}})},
        {"meta length running to the end", Cat({Pc(1, 1), {0x00, 0xFF, 0x02, 0x81}})},
        {"delta time running to the end", Cat({Pc(1, 1), {0x81, 0x82}})},
        {"note on cut short", Cat({Pc(1, 1), {0x00, 0x99, 0x23}})},
        {"meta type missing", Cat({Pc(1, 1), {0x00, 0xFF}})},
        {"status missing", Cat({Pc(1, 1), {0x00}})},
    };
    for (const TruncCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = Cat({prefix, c.events});
        smaf::SmafVoiceSlots slots;
        CSmafVoiceAssigner a;
        EXPECT_TRUE(a.Assign(file, slots, Voices()));
        EXPECT_EQ(slots[0].program, 1);
        EXPECT_EQ(a.GetContentsInfo().GetText("CR"), "");
    }
    smaf::SmafVoiceSlots slots;
    CSmafVoiceAssigner a;
    // Ten bytes end inside the header chunk, before there is any track; that too succeeds and
    // places nothing.
    EXPECT_TRUE(a.Assign(Bytes(prefix.begin(), prefix.begin() + 10), slots, Voices()));
    EXPECT_TRUE(slots[0].IsFree());
}

TEST(SmafVoiceAssignerWalk, RunningStatusAndExclusiveAreRead)
{
    // Program changes under running status, then a skipped exclusive and a further program.
    const Bytes events = {0x00, 0xC0, 0x01, 0x00, 0x02, 0x00, 0xF0, 0x03, 0x43, 0x10,
                          0xF7, 0x81, 0x00, 0xC1, 0x03};
    // Read by hand: C0 01 is program 1 and 00 02 is program 2 under running status. F0 03 skips
    // the three bytes 43 10 F7. The delta 81 00 is 128 ticks, and C1 03 is program 3 on the second
    // channel, reported as midiChannel 1.
    smaf::SmafVoiceSlots slots;
    CSmafVoiceAssigner a;
    ASSERT_TRUE(a.Assign(VaSmf(events), slots, Voices()));
    EXPECT_EQ(SlotPrograms(slots)[0], 1);
    EXPECT_EQ(SlotPrograms(slots)[1], 2);
    EXPECT_EQ(SlotPrograms(slots)[2], 3);
    EXPECT_EQ(slots[2].midiChannel, 1);
}

// Files written by python3-mido: an independent writer of the standard layout.
Bytes MidoFile(const std::string& kind)
{
    // The module is tried first so that a missing one gives a clear message. ADD_FAILURE does not
    // stop the test, and the caller goes on with an empty file.
    if (std::system("/usr/bin/python3 -c 'import mido' >/dev/null 2>&1") != 0) {
        ADD_FAILURE() << "python3-mido is missing: run scripts/setup";
        return {};
    }
    // The kind and the process id keep the files of test runs going on at the same time apart.
    const auto path = std::filesystem::temp_directory_path() /
                      ("vx_smaf_voice_" + kind + "_" + std::to_string(::getpid()) + ".mid");
    const std::string script = std::string(vxtest::DataDir()) + "/smaf/smaf_voice_midis.py";
    // Standard error is captured along with the output, so a failing script's own message can be
    // shown when the file turns out empty.
    const std::string out = vxtest::CaptureOutput("/usr/bin/python3 '" + script + "' " + kind +
                                                  " '" + path.string() + "' 2>&1");
    std::ifstream in(path, std::ios::binary);
    Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The bytes are already in b, and the file is removed before the check, so a failed check
    // leaves nothing behind.
    std::filesystem::remove(path);
    EXPECT_FALSE(b.empty()) << out;
    return b;
}

TEST(SmafVoiceAssignerMido, ChannelReserveMustCountTheDrumVoices)
{
    smaf::SmafVoiceSlots slots;
    CSmafVoiceAssigner a;
    EXPECT_TRUE(a.Assign(MidoFile("reserve2"), slots, Voices())) << a.GetErrorText();
    EXPECT_EQ(slots[0].drumNote, 35);
    EXPECT_EQ(slots[1].drumNote, 38);
    EXPECT_EQ(slots[0].midiChannel, 9);
    // The number in the message is the count of drum voices found, here 2, and not the reserve the
    // file asked for.
    EXPECT_FALSE(a.Assign(MidoFile("reserve3"), slots, Voices()));
    EXPECT_EQ(a.GetErrorText(), "MidiCh 10 : ChannelReserve should be 2.");
}

TEST(SmafVoiceAssignerMido, TextsGoToTheContentsInfo)
{
    smaf::SmafVoiceSlots slots;
    CSmafVoiceAssigner a;
    ASSERT_TRUE(a.Assign(MidoFile("texts"), slots, Voices())) << a.GetErrorText();
    const CSmafContentsInfo& info = a.GetContentsInfo();
    EXPECT_EQ(info.GetText("CR"), "(C) Velantrix");
    EXPECT_EQ(info.GetCopyStatus(), 1u);
    EXPECT_EQ(info.GetText("ST"), "Title");
    EXPECT_EQ(info.GetText("AN"), "Artist");
    EXPECT_EQ(a.GetLyricsChannels(), (std::vector<int>{0, 2}));
    EXPECT_EQ(slots[0].program, 0);

    // A second assignment starts afresh.
    ASSERT_TRUE(a.Assign(VaSmf(Pc(1, 4)), slots, Voices()));
    // The texts and lyrics channels of the earlier file must be gone, although the assigner is the
    // same object and the new file has no meta texts of its own.
    EXPECT_EQ(a.GetContentsInfo().GetText("CR"), "");
    EXPECT_TRUE(a.GetLyricsChannels().empty());
    EXPECT_EQ(slots[0].program, 4);
}

TEST(SmafVoiceAssignerMido, EmptyCopyrightLeavesTheCopyStatus)
{
    smaf::SmafVoiceSlots slots;
    CSmafVoiceAssigner a;
    ASSERT_TRUE(a.Assign(VaSmf(Meta(0x02, "")), slots, Voices()));
    EXPECT_EQ(a.GetContentsInfo().GetCopyStatus(), 0u);
}

} // namespace smaf_voice_assign_test
