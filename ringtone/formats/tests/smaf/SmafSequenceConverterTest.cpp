// MIDI files written by hand (track bytes in hex) converted into SMAF channel events.
#include "ringtone/smaf/SmafSequenceConverter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using smaf::SmafVoiceSlot;

Bytes Hex(std::string_view text)
{
    Bytes out;
    std::istringstream in{std::string(text)};
    std::string tok;
    while (in >> tok)
        out.push_back(static_cast<uint8_t>(std::stoul(tok, nullptr, 16)));
    return out;
}

// Format-0 file: "MThd", size 6, format 0, one track, division; "MTrk", size, the track bytes.
Bytes Smf(std::string_view track, uint16_t division = 480)
{
    const Bytes t = Hex(track);
    Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1,
               uint8_t(division >> 8), uint8_t(division), 'M', 'T', 'r', 'k'};
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(uint8_t(t.size() >> shift));
    b.insert(b.end(), t.begin(), t.end());
    return b;
}

SmafVoiceSlot Melody(uint8_t slot, uint8_t midiCh, uint8_t lsb, uint8_t program, uint8_t ops = 2)
{
    SmafVoiceSlot s;
    s.midiChannel = midiCh;
    s.slotNumber = slot;
    s.bankMsb = 0x7A;
    s.bankLsb = lsb;
    s.program = program;
    s.operatorCount = ops;
    return s;
}

SmafVoiceSlot Drum(uint8_t slot, uint8_t program, uint8_t note, uint8_t key, uint8_t ops = 2)
{
    SmafVoiceSlot s;
    s.midiChannel = 9;
    s.slotNumber = slot;
    s.bankMsb = 0x7B;
    s.program = program;
    s.drumNote = note;
    s.operatorCount = ops;
    s.record[smaf::kSmafVoiceRecordSize - 1] = key;
    return s;
}

smaf::SmafVoiceSlots Slots(const std::vector<SmafVoiceSlot>& used)
{
    smaf::SmafVoiceSlots slots{};
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i].slotNumber = uint8_t(i);
    for (const SmafVoiceSlot& s : used)
        slots[s.slotNumber] = s;
    return slots;
}

// "channel@time bytes" per event, channels in order.
std::string Dump(const CSmafSequenceConverter& c)
{
    std::string out;
    for (int ch = 0; ch < 16; ++ch)
        for (const auto& ev : c.GetChannel(ch).events) {
            out += std::to_string(ch) + "@" + std::to_string(ev.time);
            char hex[4];
            for (uint8_t b : ev.bytes) {
                std::snprintf(hex, sizeof hex, " %02X", b);
                out += hex;
            }
            out += "\n";
        }
    return out;
}

// MIDI channel 1 with channel reserve 1 and program 0 (MIDI channel 10 keeps its drum bank).
#define CH1_R1 "00 B0 37 01  00 C0 00 "
#define CH1_R3 "00 B0 37 03  00 C0 00 "
// Cue points "START" and "STOP".
#define START "FF 07 05 53 54 41 52 54 "
#define STOP "FF 07 04 53 54 4F 50 "
#define EOT "00 FF 2F 00"
// Bank select and program change events of SMAF channel 0 for melody LSB 0, program 0.
#define BANK0 "0@0 00 31 00\n0@0 00 30 00\n"

const std::vector<SmafVoiceSlot> kPiano = {Melody(0, 0, 0, 0)};

struct SeqCase {
    const char* name;
    std::vector<SmafVoiceSlot> slots;
    const char* track;
    const char* error;    // empty: success
    const char* events = "";  // Dump of every channel
    uint32_t start = 0;
    uint32_t stop = 0;
};

// Division 480 and the default tempo: a quarter (83 60 = 480 ticks) is 125 units of 4 ms.
const std::vector<SeqCase> kSeqCases = {
    {"ChordWithReserve3", kPiano,
     CH1_R3 "00 90 3C 64  00 90 40 64  00 90 43 64  83 60 80 3C 00  00 80 40 00  00 80 43 00 " EOT,
     "",
     // velocity 100: level 11; 60 = block 1 value 12, 64 = block 2 value 4, 67 = block 2 value 7
     BANK0 "0@0 00 0B\n0@0 00 32 00\n0@0 1C 7D\n"
     "1@0 00 71 00\n1@0 00 70 00\n1@0 00 4B\n1@0 00 72 00\n1@0 64 7D\n"
     "2@0 00 B1 00\n2@0 00 B0 00\n2@0 00 8B\n2@0 00 B2 00\n2@0 A7 7D\n",
     0, 127},
    {"FourthNoteOfChord", kPiano,
     CH1_R3 "00 90 3C 64  00 90 40 64  00 90 43 64  00 90 48 64  83 60 80 3C 00  00 80 40 00 "
     "00 80 43 00  00 80 48 00 " EOT,
     "1:1:0 MidiCh 1 NoteNumber 72 : Cannot assign the Note."},
    {"Note60ThenNote85", kPiano,
     CH1_R1 "00 90 3C 64  83 60 80 3C 00  00 90 55 64  83 60 80 55 00 " EOT, "",
     // 85: octave shift 1, block 3, value 1
     BANK0 "0@0 00 0B\n0@0 00 32 00\n0@0 1C 7D\n0@125 00 32 01\n0@125 31 7D\n", 0, 252},
    {"Note13And108", kPiano,
     CH1_R1 "00 90 0D 64  83 60 80 0D 00  00 90 6C 64  83 60 80 6C 00 " EOT, "",
     // 13: shift -2 (0x82), block 0, value 1; 108: shift 2, block 3, value 12
     BANK0 "0@0 00 0B\n0@0 00 32 82\n0@0 01 7D\n0@125 00 32 02\n0@125 3C 7D\n", 0, 252},
    {"Velocity64Then30Then29", kPiano,
     CH1_R1 "00 90 3C 40  83 60 80 3C 00  00 90 3C 1E  83 60 80 3C 00  00 90 3C 1D  83 60 80 3C 00 " EOT,
     "",
     BANK0 "0@0 00 3B 40\n0@0 00 32 00\n0@0 1C 7D\n0@125 00 02\n0@125 1C 7D\n0@250 1C 7D\n", 0, 377},
    {"LongVelocityComparedByQuarter", kPiano,
     CH1_R1 "00 90 3C 40  83 60 80 3C 00  00 90 3C 41  83 60 80 3C 00  00 90 3C 48  83 60 80 3C 00 " EOT,
     "",
     // 65 ÷ 4 equals 64 ÷ 4: not written again; 72 ÷ 4 differs
     BANK0 "0@0 00 3B 40\n0@0 00 32 00\n0@0 1C 7D\n0@125 1C 7D\n0@250 00 3B 48\n0@250 1C 7D\n", 0, 377},
    {"Volume100Then102", kPiano, CH1_R1 "00 B0 07 64  00 B0 07 66 " EOT, "",
     BANK0 "0@0 00 37 64\n", 0, 2},
    {"ModulationLevelsAndPan", kPiano,
     CH1_R1 "00 B0 01 00  00 B0 01 0A  00 B0 01 14  00 B0 0A 40  00 B0 0A 40 " EOT, "",
     BANK0 "0@0 00 21\n0@0 00 22\n0@0 00 3A 40\n0@0 00 3A 40\n", 0, 2},
    {"StartResendsVolume", kPiano, CH1_R1 "00 B0 07 64  00 " START " 00 B0 07 64 " EOT, "",
     BANK0 "0@0 00 37 64\n0@0 00 37 64\n", 0, 2},
    {"LongGateTwoBytes", kPiano, CH1_R1 "00 90 3C 64  87 40 80 3C 00 " EOT, "",
     // 960 ticks = 250 units: 0x80 + (250 - 128) / 128, 250 mod 128
     BANK0 "0@0 00 0B\n0@0 00 32 00\n0@0 1C 80 7A\n", 0, 252},
    {"TempoChangeInsideNote", kPiano,
     CH1_R1 "00 90 3C 64  81 70 FF 51 03 0F 42 40  81 70 80 3C 00 " EOT, "",
     // 240 ticks at 500000 µs = 62.5 units, then 240 ticks at 1000000 µs = 125 units
     BANK0 "0@0 00 0B\n0@0 00 32 00\n0@0 1C 80 3C\n", 0, 190},
    {"CuePoints", kPiano,
     CH1_R1 "81 70 " START " 00 90 3C 64  83 60 80 3C 00  81 70 " STOP EOT, "",
     BANK0 "0@63 00 0B\n0@63 00 32 00\n0@63 1C 7D\n", 63, 250},
    {"PitchBendBeforeNote", kPiano, CH1_R1 "00 E0 00 50  00 90 45 64  83 60 80 45 00 " EOT, "",
     BANK0 "0@0 00 0B\n"
     "0@0 FF F0 06 43 03 90 B0 55 F7\n0@0 FF F0 06 43 03 90 C0 32 F7\n"
     "0@125 FF F0 06 43 03 90 B0 55 F7\n0@125 FF F0 06 43 03 90 C0 12 F7\n", 0, 127},
    {"PitchBendDuringNote", kPiano,
     CH1_R1 "00 90 45 64  81 70 E0 00 50  81 70 80 45 00  00 E0 00 40 " EOT, "",
     // bent before its note off: register-keyed; the bend at 240 changes only the low byte,
     // the centre bend after the note off only the low byte again
     BANK0 "0@0 00 0B\n"
     "0@0 FF F0 06 43 03 90 B0 44 F7\n0@0 FF F0 06 43 03 90 C0 32 F7\n"
     "0@63 FF F0 06 43 03 90 B0 55 F7\n"
     "0@125 FF F0 06 43 03 90 B0 55 F7\n0@125 FF F0 06 43 03 90 C0 12 F7\n"
     "0@125 FF F0 06 43 03 90 B0 44 F7\n", 0, 127},
    {"BentNoteCutByNextNote", kPiano,
     CH1_R1 "00 E0 00 50  00 90 3C 64  83 60 90 3E 64  78 80 3C 00  82 68 80 3E 00 " EOT, "",
     // 62 takes the keyed channel at 125; the key-off comes at 62's note off (960 ticks)
     BANK0 "0@0 00 0B\n"
     "0@0 FF F0 06 43 03 90 B0 63 F7\n0@0 FF F0 06 43 03 90 C0 31 F7\n"
     "0@125 FF F0 06 43 03 90 B0 8E F7\n0@125 FF F0 06 43 03 90 C0 31 F7\n"
     "0@250 FF F0 06 43 03 90 B0 8E F7\n0@250 FF F0 06 43 03 90 C0 11 F7\n", 0, 252},
    {"NoteCutByNextNoteOnSingleChannel", kPiano,
     CH1_R1 "00 90 3C 64  83 60 90 3E 64  78 80 3C 00  82 68 80 3E 00 " EOT, "",
     // 60 lasts to two units after 62 starts; 62 (block 2, value 2) to its own note off
     BANK0 "0@0 00 0B\n0@0 00 32 00\n0@0 1C 7F\n0@125 22 7D\n", 0, 252},
    // A note's end is its own channel's note off: MIDI channel 2 ends note 60 first, channel 3
    // (reserve 0, no SMAF channel) bends and plays note 60 inside it; none of that cuts, bends
    // or overlaps channel 1's note.
    {"NoteOffSoughtOnItsOwnChannel", kPiano,
     CH1_R1 "00 B1 37 01  00 C1 00  00 B2 37 00  00 C2 00  00 90 3C 64  00 91 3C 64 "
     "78 E2 00 50  00 92 3C 64  78 81 3C 00  78 82 3C 00  78 80 3C 00 " EOT,
     "",
     // 240 ticks: 62.5 units, rounded to 63 (0x3F)
     BANK0 "0@0 00 0B\n0@0 00 32 00\n0@0 1C 7D\n"
     "1@0 00 71 00\n1@0 00 70 00\n1@0 00 4B\n1@0 00 72 00\n1@0 5C 3F\n", 0, 127},
    {"BendAndRangeAtNoteStart", kPiano,
     CH1_R1 "00 B0 64 00  00 B0 65 00  00 90 45 64  00 B0 06 0C  00 E0 00 50  83 60 80 45 00 " EOT,
     "",
     // range 12 and bend 2048 given at the note's own tick key it bent: 440 Hz x 2^(1/4)
     // x 21.098109 = 11039, halved four times: 689 (0x2B1), block 4
     BANK0 "0@0 00 0B\n"
     "0@0 FF F0 06 43 03 90 B0 B1 F7\n0@0 FF F0 06 43 03 90 C0 32 F7\n"
     "0@125 FF F0 06 43 03 90 B0 B1 F7\n0@125 FF F0 06 43 03 90 C0 12 F7\n", 0, 127},
    // The same at the second note of channel 1, whose events were read while channel 2's
    // long note (0 to 960) sought its end.
    {"BendAndRangeAtLaterNoteStart", kPiano,
     CH1_R1 "00 B1 37 01  00 C1 00  00 B0 64 00  00 B0 65 00  00 91 3C 64  00 90 3C 64 "
     "83 60 80 3C 00  00 90 45 64  00 B0 06 0C  00 E0 00 50  83 60 80 45 00  00 81 3C 00 " EOT,
     "",
     BANK0 "0@0 00 0B\n0@0 00 32 00\n0@0 1C 7D\n"
     "0@125 FF F0 06 43 03 90 B0 B1 F7\n0@125 FF F0 06 43 03 90 C0 32 F7\n"
     "0@250 FF F0 06 43 03 90 B0 B1 F7\n0@250 FF F0 06 43 03 90 C0 12 F7\n"
     "1@0 00 71 00\n1@0 00 70 00\n1@0 00 4B\n1@0 00 72 00\n1@0 5C 80 7A\n", 0, 252},
    {"BentNoteCutByNextNoteTempoChange", kPiano,
     CH1_R1 "00 E0 00 50  00 90 3C 64  83 60 90 3E 64  78 80 3C 00  78 FF 51 03 0F 42 40 "
     "81 70 80 3E 00 " EOT,
     "",
     // as above, the tempo halves at tick 720 (187.5 units): 62's note off at 187.5 + 125
     BANK0 "0@0 00 0B\n"
     "0@0 FF F0 06 43 03 90 B0 63 F7\n0@0 FF F0 06 43 03 90 C0 31 F7\n"
     "0@125 FF F0 06 43 03 90 B0 8E F7\n0@125 FF F0 06 43 03 90 C0 31 F7\n"
     "0@313 FF F0 06 43 03 90 B0 8E F7\n0@313 FF F0 06 43 03 90 C0 11 F7\n", 0, 315},
    {"DrumNotes", {Drum(0, 0, 36, 33)},
     "00 B9 37 01  00 C9 00  00 99 0C 64  00 99 5C 64  00 99 24 64  83 60 89 0C 00  00 89 5C 00 "
     "00 89 24 00 " EOT,
     "",
     // notes 12 and 92 make no event; 36 sounds at key 33: shift -1, block 0, value 9
     "0@0 00 31 80\n0@0 00 30 24\n0@0 00 0B\n0@0 00 32 81\n0@0 09 7D\n", 0, 127},
    {"DrumAudioNotesNeedNoReserve", {}, "00 99 0C 64  83 60 89 0C 00 " EOT, "", "", 0, 127},
    {"DrumGateTooLongWritesNothing", {Drum(0, 0, 36, 33)},
     "00 B9 37 01  00 C9 00  00 99 24 64  83 EF 32 89 24 00 " EOT, "",
     "0@0 00 31 80\n0@0 00 30 24\n0@0 00 0B\n0@0 00 32 81\n", 0, 16515},
    {"VoiceMapOfAmbiguousProgram", {Melody(0, 0, 0, 0), Melody(1, 1, 1, 0)},
     "00 B0 37 01  00 B0 20 00  00 C0 00  00 B1 37 01  00 B1 20 01  00 C1 00 " EOT, "",
     // program 0 with LSB 0 and with LSB 1: the pair of channels 0 and 1 gets slots 1 and 0
     BANK0 "0@0 FF F0 06 43 03 91 18 10 F7\n"
     "1@0 00 71 01\n1@0 00 70 00\n1@0 FF F0 06 43 03 91 18 10 F7\n", 0, 2},
    {"VoiceMapOfDrumNoteEqualToProgramAndAfter", {Melody(0, 0, 0, 36), Drum(1, 0, 36, 33), Melody(2, 0, 0, 37)},
     "00 B0 37 01  00 C0 24  00 B9 37 01  00 C9 00  83 60 C0 25 " EOT, "",
     // drum note 36 and melody program 36 share the pair 0/1; program 37 is plain, but the pair
     // had a map, so it gets one again (slots 2 and 1)
     "0@0 00 31 80\n0@0 00 30 24\n0@0 FF F0 06 43 03 91 18 01 F7\n"
     "1@0 00 71 00\n1@0 00 70 24\n1@0 FF F0 06 43 03 91 18 01 F7\n"
     "1@125 00 71 00\n1@125 00 70 25\n1@125 FF F0 06 43 03 91 18 21 F7\n", 0, 127},
    {"FourOperatorVoiceTakesPair", {Melody(0, 0, 1, 0, 4)},
     "00 B0 37 01  00 B0 20 01  00 C0 00  00 90 3C 64  83 60 80 3C 00 " EOT,
     "", "0@0 00 31 01\n0@0 00 30 00\n0@0 00 0B\n0@0 00 32 00\n0@0 1C 7D\n", 0, 127},

    {"FourOperatorPartnerIsTaken", {Melody(0, 0, 1, 0, 4), Melody(1, 1, 0, 1)},
     "00 B0 37 01  00 B0 20 01  00 C0 00  00 B1 37 04  00 C1 01 " EOT, "",
     // channel 4 holds the second half of channel 0's voice: reserve 4 takes 1, 2, 3 and 5
     "0@0 00 31 01\n0@0 00 30 00\n1@0 00 71 00\n1@0 00 70 01\n2@0 00 B1 00\n2@0 00 B0 01\n"
     "3@0 00 F1 00\n3@0 00 F0 01\n5@0 00 71 00\n5@0 00 70 01\n", 0, 2},
    // Ends of data: the walk stops there as at the end of the track.
    {"MetaLengthPastEnd", kPiano, CH1_R1 "00 FF 01 7F 41 42", "", BANK0, 0, 2},
    {"ExclusiveLengthPastEnd", kPiano, CH1_R1 "00 F0 7F 01", "", BANK0, 0, 2},
    {"DeltaPastEnd", kPiano, CH1_R1 "83", "", BANK0, 0, 2},
    {"NoteDataPastEnd", kPiano, CH1_R1 "00 90 3C", "", BANK0, 0, 2},
    {"DataByteBeforeStatus", kPiano, "00 3C 64  00 B0 0B 00", "", "", 0, 2},
    {"SystemCommonStatus", kPiano, "00 F4 00 00  00 B0 0B 00", "", "", 0, 2},
    {"EventsAfterEndOfTrack", kPiano, CH1_R1 EOT " 00 B0 0B 00", "", BANK0, 0, 2},

    // Messages, word for word.
    {"ControlChange11", kPiano, "00 B2 0B 40 " EOT, "MidiCh 3 : Wrong ControlNumber 11."},
    {"ControlChange102", kPiano, "00 B0 66 00 " EOT, "MidiCh 1 : Wrong ControlNumber 102."},
    {"Note12", kPiano, CH1_R1 "00 90 0C 64  83 60 80 0C 00 " EOT,
     "1:1:0 MidiCh 1 : The NoteNumber 12 is Out of Area."},
    {"Note109", kPiano, CH1_R1 "83 60 90 6D 64  83 60 80 6D 00 " EOT,
     "1:2:0 MidiCh 1 : The NoteNumber 109 is Out of Area."},
    {"PolyAfterTouch", kPiano, "00 A1 3C 40 " EOT, "MidiCh 2 : Cannot use AfterTouch."},
    {"ChannelAfterTouch", kPiano, "00 D0 40 " EOT, "MidiCh 1 : Cannot use AfterTouch."},
    {"BankMsbAfterProgram", kPiano, "00 C0 00  00 B0 00 7B " EOT, "MidiCh 1 : Wrong BankSelectMSB 123."},
    {"MelodyBankLsb10", kPiano, "00 B0 20 0A " EOT, "MidiCh 1 : Wrong BankSelectLSB 10."},
    {"DrumBankLsb1", kPiano, "00 B9 20 01 " EOT, "MidiCh 10 : Wrong BankSelectLSB 1."},
    {"DataEntryWithoutRpnLsb", kPiano, "00 B0 06 02 " EOT, "MidiCh 1 : No RPN:LSB."},
    {"DataEntryWithoutRpnMsb", kPiano, "00 B0 64 00  00 B0 06 02 " EOT, "MidiCh 1 : No RPN:MSB."},
    {"DataEntry25", kPiano, "00 B0 64 00  00 B0 65 00  00 B0 06 19 " EOT,
     "MidiCh 1 : Wrong DataEntry 25."},
    {"RpnLsb1", kPiano, "00 B0 64 01 " EOT, "MidiCh 1 : Wrong RPN:LSB 1."},
    {"RpnMsb1", kPiano, "00 B0 65 01 " EOT, "MidiCh 1 : Wrong RPN:MSB 1."},
    {"SecondDrumProgram", kPiano, "00 C9 00  00 C9 01 " EOT,
     "MidiCh 10 : Cannot insert the Program Change."},
    {"DrumPitchBend", kPiano, "00 E9 00 40 " EOT, "MidiCh 10 : Cannot use PitchBend."},
    {"StartAfterNote", kPiano, CH1_R1 "00 90 3C 64  00 " START " 83 60 80 3C 00 " EOT,
     "Wrong START point position."},
    {"NoteOffAfterStop", kPiano, CH1_R1 "00 90 3C 64  00 " STOP " 83 60 80 3C 00 " EOT,
     "Wrong STOP point position."},
    {"StartAfterStop", kPiano, "00 " STOP " 83 60 " START EOT, "Wrong START and STOP position."},
    {"NoReserve", kPiano, "00 C0 00  00 90 3C 64  83 60 80 3C 00 " EOT,
     "MidiCh 1 : No Channel Reserve."},
    {"NoProgram", kPiano, "00 B0 37 01  00 90 3C 64  83 60 80 3C 00 " EOT,
     "MidiCh 1 : No ProgramChange."},
    {"NineFourOperatorDrums",
     {Drum(0, 0, 35, 33, 4), Drum(1, 0, 36, 33, 4), Drum(2, 0, 37, 33, 4), Drum(3, 0, 38, 33, 4),
      Drum(8, 0, 39, 33, 4), Drum(9, 0, 40, 33, 4), Drum(10, 0, 41, 33, 4), Drum(11, 0, 42, 33, 4),
      Drum(12, 0, 43, 33, 4)},
     EOT, "Cannot assign Drum channel."},
    {"Reserve17", kPiano, "00 B0 37 11  00 C0 00 " EOT, "MidiCh 1 : Cannot assign Normal channel."},
    {"SoundingAtProgramChange", kPiano, CH1_R1 "00 90 3C 64  81 70 C0 00  81 70 80 3C 00 " EOT,
     "MidiCh 1 : Cannot insert the ProgramChange. "},
    {"ProgramOfOtherOperatorCount", {Melody(0, 0, 0, 0), Melody(1, 0, 0, 1, 4)},
     CH1_R1 "83 60 C0 01 " EOT, "MidiCh 1 : Wrong Operator number at a program change."},
    {"NoNoteOff", kPiano, CH1_R1 "00 90 3C 64 " EOT, "No Note Off Message."},
    {"OverlappedAfterTimeSignature", kPiano,
     CH1_R1 "00 FF 58 04 03 02 18 08  8B 25 90 3C 64  00 90 3C 64  83 60 80 3C 00 " EOT,
     "2:1:5 MidiCh 1 : The NoteNumber 60 is overlapped."},
    // a signature leaving no tick per beat (1920 >> 11) or per measure keeps 4/4 at 480
    {"TimeSignatureWithoutTicksPerBeat", kPiano,
     CH1_R1 "00 FF 58 04 04 0B 18 08  8B 25 90 3C 64  00 90 3C 64  83 60 80 3C 00 " EOT,
     "1:4:5 MidiCh 1 : The NoteNumber 60 is overlapped."},
    {"TimeSignatureNumerator0", kPiano,
     CH1_R1 "00 FF 58 04 00 02 18 08  8B 25 90 3C 64  00 90 3C 64  83 60 80 3C 00 " EOT,
     "1:4:5 MidiCh 1 : The NoteNumber 60 is overlapped."},
    {"GateTime0", kPiano, CH1_R1 "00 90 3C 64  01 80 3C 00 " EOT,
     "1:1:0 MidiCh 1 NoteNumber 60 : The GateTime is 0."},
    // 63410 ticks = 16513 units
    {"GateTimeTooLong", kPiano, CH1_R1 "00 90 3C 64  83 EF 32 80 3C 00 " EOT,
     "1:1:0 MidiCh 1 NoteNumber 60 : The GateTime is too long."},
    {"DrumNoteWithoutVoice", {Drum(0, 0, 36, 33)}, "00 B9 37 01  00 C9 00  00 99 26 64  83 60 89 26 00 " EOT,
     "1:1:0 MidiCh 10 NoteNumber 38 : Cannot assign the Note."},
};

void PrintTo(const SeqCase& c, std::ostream* os) { *os << c.name; }

class SmafSequenceTable : public ::testing::TestWithParam<SeqCase> {};

TEST_P(SmafSequenceTable, EventsOrMessage)
{
    const SeqCase& tc = GetParam();
    const Bytes midi = Smf(tc.track);
    CSmafSequenceConverter conv;
    const bool ok = conv.Convert(midi.data(), midi.size(), Slots(tc.slots));
    EXPECT_EQ(conv.GetErrorText(), tc.error);
    EXPECT_EQ(ok, std::string(tc.error).empty());
    if (!ok)
        return;
    EXPECT_EQ(Dump(conv), tc.events);
    const auto& seek = conv.GetSeekList();
    ASSERT_EQ(seek.size(), 2u);
    EXPECT_EQ(std::string(seek[0].name.data(), 2), "st");
    EXPECT_EQ(seek[0].time, tc.start);
    EXPECT_EQ(std::string(seek[1].name.data(), 2), "sp");
    EXPECT_EQ(seek[1].time, tc.stop);
}

INSTANTIATE_TEST_SUITE_P(Cases, SmafSequenceTable, ::testing::ValuesIn(kSeqCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SmafSequenceConverter, HeaderWithoutDivisionIsNotSmf)
{
    CSmafSequenceConverter conv;
    Bytes midi = Smf(CH1_R1 EOT, 0);
    EXPECT_FALSE(conv.Convert(midi.data(), midi.size(), Slots(kPiano)));
    EXPECT_EQ(conv.GetErrorText(), "This is not SMF.");
    midi.resize(13);
    EXPECT_FALSE(conv.Convert(midi.data(), midi.size(), Slots(kPiano)));
    EXPECT_EQ(conv.GetErrorText(), "This is not SMF.");
}

struct RegisterCase {
    int note, range, bend;
    bool keyOn;
    uint8_t low, high;
};

// Worked by hand: Hz to 0.1 × 2^(range × bend / 8192 / 12) × 21.098109, truncated, halved into
// 0..690 (block = halvings); high byte = (keyOn × 8 + block) × 4 + F-number bits 8-9.
const RegisterCase kRegisterCases[] = {
    // 440.0 × 21.098109 = 9283 → 4641, 2320, 1160, 580 = 0x244: block 4
    {69, 2, 0, true, 0x44, 0x32},
    {69, 2, 0, false, 0x44, 0x12},
    // 440 × 2^(1/24) = 452.89 × 21.098109 = 9555 → 597 = 0x255 after four halvings
    {69, 2, 2048, true, 0x55, 0x32},
    // 261.6 × 21.098109 = 5519 → 2759, 1379, 689 = 0x2B1: block 3
    {60, 2, 0, true, 0xB1, 0x2E},
    // 17.3 × 21.098109 = 364 → doubled to 728 → halved to 364 = 0x16C: block 1
    {13, 2, 0, true, 0x6C, 0x25},
    // 2 semitones down of 440: 392.0 × 21.098109 = 8270 → 516 = 0x204 after four halvings
    {69, 2, -8192, true, 0x04, 0x32},
    // far above the top block: capped at F-number 1023 in block 7, key-on stays clear
    {108, 24, 8191, false, 0xFF, 0x1F},
    {108, 24, 8191, true, 0xFF, 0x3F},
};

TEST(SmafSequenceConverter, PitchRegisters)
{
    for (const RegisterCase& c : kRegisterCases) {
        const auto r = CSmafSequenceConverter::PitchRegisters(c.note, c.range, c.bend, c.keyOn);
        EXPECT_EQ(r[0], c.low) << "note " << c.note << " bend " << c.bend;
        EXPECT_EQ(r[1], c.high) << "note " << c.note << " bend " << c.bend;
    }
}

} // namespace
