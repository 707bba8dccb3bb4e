/*
 * Turns a MIDI track into time-stamped SMAF events, one event list per SMAF channel. Convert runs
 * Begin, Scan and Finish in that order: Begin resets the state and reads the division, the scan
 * checks events and collects set-up values and simple note ends, and Finish gives SMAF channels to
 * the voice slots before Walk reads the track again and writes. Scan, Walk and ReadAhead each sum
 * elapsed time with the same operations, because later code compares those doubles for exact
 * equality. Errors travel as false return values, with the text and a flag kept in the converter.
 */
#include "ringtone/smaf/SmafSequenceConverter.h"

#include "ringtone/smaf/MidiVarLen.h"
#include "ringtone/smaf/SmafVoiceAssigner.h"
#include "SmafMidiEvent.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

using smaf::SmafChannel;
using smaf::SmafVoiceSlot;

namespace smafseq {

// Short velocity levels: velocities lo..lo+3 give the level; others use the long form (0).
// Forced inline: looked up per note.
[[gnu::always_inline]] inline int VelocityLevel(uint8_t velocity)
{
    // Velocities between the groups, such as 4..27 or 32..35, are in no row and keep the table's
    // 0, which sends them to the long form. Velocity 37 falls in 36..39 and gives level 3.
    static constexpr struct { uint8_t lo; uint8_t level; } kLevels[] = {
        {0, 1},   {28, 2},  {36, 3},  {44, 4},   {52, 5},   {60, 6},   {68, 7},
        {76, 8},  {84, 9},  {92, 10}, {100, 11}, {108, 12}, {116, 13}, {124, 14},
    };
    // Looked up once per note: a table by velocity instead of a search.
    static constexpr auto kByVelocity = [] {
        // With 256 entries every uint8_t is a valid index, so the lookup needs no range check.
        std::array<uint8_t, 256> table{};
        for (const auto& l : kLevels)
            for (int v = l.lo; v <= l.lo + 3; ++v)
                table[size_t(v)] = l.level;
        return table;
    }();
    return kByVelocity[velocity];
}

// Modulation levels: 0 → 1, 1..31 → 2, 32..63 → 4, 64..95 → 8, 96..127 → 12.
uint8_t ModulationLevel(uint8_t value)
{
    if (value == 0)
        return 1;
    static constexpr uint8_t kLevels[] = {2, 4, 8, 12};
    // The shift picks a group of 32: value 40 gives index 1 and level 4. The mask keeps the index
    // inside the four entries even for a value above 127.
    return kLevels[(value >> 5) & 3];
}

// Messages that take one number leave b unused; printf-style calls evaluate surplus arguments and
// ignore them.
std::string Format(const char* format, int a, int b = 0)
{
    // snprintf cuts a longer message at 159 characters and still terminates it.
    char buf[160];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

// Events a note's end is sought among: note on and off, pitch bend, data entry.
[[gnu::always_inline]] inline bool AffectsNoteEnd(const MidiEvent& ev)
{
    // The scan, ReadAhead and Walk all filter with this one test. If they disagreed, Walk would
    // pop queue entries that belong to other events. Controller 6 is data entry, which can change
    // the bend range on a note's starting tick.
    const uint8_t kind = ev.status & 0xF0;
    return kind == 0x80 || kind == 0x90 || kind == 0xE0 || (kind == 0xB0 && ev.data1 == 6);
}

// A four-operator voice on channel n also occupies n + 4, so just the lower half of each group of
// eight can start one: channel 8 takes 12 as well.
constexpr std::array<uint8_t, 8> kFourOperatorChannels = {0, 1, 2, 3, 8, 9, 10, 11};
constexpr std::array<uint8_t, 16> kAllChannels = {0, 1, 2, 3, 4, 5, 6, 7,
                                                  8, 9, 10, 11, 12, 13, 14, 15};

} // namespace smafseq

using smafseq::MidiEvent;

// Must run before every conversion, since the scan keeps the first set-up value it meets and would
// otherwise hold on to those of the previous track.
void CSmafSequenceConverter::Reset()
{
    m_data = {};
    m_pSlots = nullptr;
    m_midi = {};
    // Index 9 is MIDI channel 10, the usual percussion channel; it starts in the drum bank without
    // needing a bank select.
    m_midi[9].bankMsb = smaf::kSmafDrumBankMsb;
    m_channels = {};
    for (int i = 0; i < 16; ++i) {
        m_channels[i].number = static_cast<uint8_t>(i);
        // Position within a group of four. Multiplied by 64 it becomes the top two bits of an
        // event byte, so channel 6 has position 2 and contributes 0x80.
        m_channels[i].blockPos = static_cast<uint8_t>(i % 4);
    }
    m_nDivision = 0;
    m_units = smaf::SmafUnitRounder(0, m_nTimebase);
    // 500000 microseconds a quarter, or 120 beats a minute, is the tempo a MIDI file has until its
    // first set-tempo event.
    m_nTempo = 500000;
    m_dElapsed = 0;
    m_nTick = 0;
    // These two serve the positions in error texts. FailAt divides by both, so neither may become
    // 0; ReadTimeSignature keeps to that by passing over a signature that would give 0.
    m_nTicksPerMeasure = 1920;
    m_nTicksPerBeat = 480;
    m_bStart = m_bStop = m_bAudioNotes = false;
    m_nStartTime = m_nStopTime = 0;
    m_seekList.clear();
    m_nTickGroup = 0;
    // NaN equals no number, so the first UnitsNow after a reset has to compute its value instead
    // of returning the 0 below.
    m_dUnitsElapsed = std::numeric_limits<double>::quiet_NaN();
    m_nUnits = 0;
    m_dEndElapsed = std::numeric_limits<double>::quiet_NaN();
    m_nEndUnits = 0;
    m_ahead = {};
    m_endScan = {};
    // -1 means that no note on is waiting; 0 cannot be used, being the index of the first note.
    m_endScan.pending.fill(-1);
    m_noteEnds.clear();
    m_nNoteOnIndex = 0;
    for (auto& queue : m_noteEndEvents)
        queue.clear();
    m_strError.clear();
    m_bError = false;
}

// Returns false so that callers can fail and leave in one statement. The flag outlives the return
// value, and Finish relies on it after a scan whose failure was not returned.
bool CSmafSequenceConverter::Fail(std::string text)
{
    m_strError = std::move(text);
    m_bError = true;
    return false;
}

// Prefixes measure:beat:tick of the present tick position; channels are counted from 1.
bool CSmafSequenceConverter::FailAt(const char* format, int midiChannel, int note)
{
    // With 1920 ticks a measure and 480 a beat, tick 2400 is 480 ticks into the second measure and
    // prints as 2:2:0. Measures and beats count from 1, ticks from 0.
    const uint64_t inMeasure = m_nTick % m_nTicksPerMeasure;
    std::string text = std::to_string(m_nTick / m_nTicksPerMeasure + 1) + ":"
        + std::to_string(inMeasure / m_nTicksPerBeat + 1) + ":"
        + std::to_string(inMeasure % m_nTicksPerBeat) + " ";
    return Fail(text + smafseq::Format(format, midiChannel + 1, note));
}

// Elapsed time is the sum of tempo × ticks, not yet divided by the division; the rounder was built
// with the division and the timebase to turn it into units.
uint32_t CSmafSequenceConverter::Units(double elapsed) const
{
    return m_units(elapsed);
}

// Events at the same time share one conversion. m_nUnits belongs to m_dUnitsElapsed, so the two
// must change together.
[[gnu::always_inline]] inline uint32_t CSmafSequenceConverter::UnitsNow()
{
    if (!(m_dElapsed == m_dUnitsElapsed)) {  // NaN after Reset
        m_dUnitsElapsed = m_dElapsed;
        m_nUnits = Units(m_dElapsed);
    }
    return m_nUnits;
}

// Notes of a chord end together: the last note end's units are kept.
[[gnu::always_inline]] inline uint32_t CSmafSequenceConverter::UnitsOfEnd(double end)
{
    if (!(end == m_dEndElapsed)) {  // NaN after Reset
        m_dEndElapsed = end;
        m_nEndUnits = Units(end);
    }
    return m_nEndUnits;
}

// Inverse scale of Units, without rounding: 2 units at division 480 and timebase 4 give 2 × 480 ×
// 4 × 1000 = 3840000, which is 7.68 ticks at tempo 500000.
double CSmafSequenceConverter::UnitsToElapsed(uint32_t units) const
{
    return double(units) * m_nDivision * m_nTimebase * 1000.0;
}

[[gnu::always_inline]] inline bool CSmafSequenceConverter::IsSingleChannel(int ch) const
{
    // The size test has to come first, as the list is empty for a MIDI channel that was given no
    // SMAF channel. AllocateMelody sets single when the reserve is 1.
    const auto& list = m_midi[ch].smafChannels;
    return list.size() == 1 && m_channels[list[0]].single;
}

// The chain stops at the first step that fails, and its error text stays in place.
bool CSmafSequenceConverter::Convert(const uint8_t* midi, size_t length,
                                     const smaf::SmafVoiceSlots& slots)
{
    return Begin(midi, length) && Scan() && Finish(slots);
}

bool CSmafSequenceConverter::Begin(const uint8_t* midi, size_t length)
{
    // Resetting before the checks also clears the results of an earlier conversion when the new
    // input is refused.
    Reset();
    // 14 bytes are the MIDI header chunk: 8 of chunk header and 6 of data, the last two being the
    // division read below.
    if (midi == nullptr || length < 14)
        return Fail("This is not SMF.");
    // A view, not a copy: the caller's buffer has to stay alive and unchanged until Finish has
    // returned.
    m_data = std::span<const uint8_t>(midi, length);
    m_nDivision = uint32_t(midi[12]) << 8 | midi[13];
    if (m_nDivision == 0)
        return Fail("This is not SMF.");
    // Reset built the rounder with division 0, so it has to be replaced before the first
    // conversion to units.
    m_units = smaf::SmafUnitRounder(m_nDivision, m_nTimebase);
    return true;
}

bool CSmafSequenceConverter::Finish(const smaf::SmafVoiceSlots& slots)
{
    // Needed after ScanWith, which can return true although the converter's own checks failed.
    if (m_bError)
        return false;
    m_pSlots = &slots;
    // Four-operator voices go first because they need two channels at a fixed distance;
    // two-operator voices fit into whatever remains. Within each size, drums come before melody.
    // Space is reserved once the channel lists are known, and the comma makes Walk's result the
    // result of the chain.
    return CheckChannels()
        && AllocateDrum(4, smafseq::kFourOperatorChannels)
        && AllocateMelody(4, smafseq::kFourOperatorChannels)
        && AllocateDrum(2, smafseq::kAllChannels)
        && AllocateMelody(2, smafseq::kAllChannels) && (ReserveEvents(), Walk());
}

void CSmafSequenceConverter::ReserveEvents()
{
    for (const MidiChannelState& m : m_midi) {
        if (m.smafChannels.empty())
            continue;
        // An estimate to save reallocations, not a limit: 100 note ons over 4 channels reserve 100
        // / 4 + 16 = 41 events each.
        const size_t each = m.noteOns / m.smafChannels.size() + 16;
        for (uint8_t n : m.smafChannels)
            m_channels[n].events.reserve(m_channels[n].events.size() + each);
    }
}

// Records the end of a note when the channel's next relevant event is its own note off. Note on 60
// then off 60 gives a known end; on 60, on 64, off 60 leaves -1 for note 60, and Walk then has
// NoteOn search for the end.
[[gnu::always_inline]] inline void CSmafSequenceConverter::ScanNoteEnd(const MidiEvent& ev)
{
    NoteEndScan& s = m_endScan;
    if (ev.delta != 0)  // summed as the walk sums it (adding +0 changes nothing)
        s.elapsed += double(s.tempo) * ev.delta;
    // The delta before a tempo event was added above at the old tempo; the new one counts from the
    // next delta on.
    if (ev.status == 0xFF) {
        smafseq::ReadTempo(m_data, ev, s.tempo);
        return;
    }
    if (!smafseq::IsChannelEvent(ev) || !smafseq::AffectsNoteEnd(ev))
        return;
    const int ch = smafseq::ChannelOf(ev);
    int64_t& open = s.pending[size_t(ch)];
    // Any relevant event closes the waiting note, matching or not. If it is not the note's own
    // off, the stored -1 stays.
    if (open >= 0) {
        if (smafseq::IsNoteOff(ev) && ev.data1 == s.pendingKey[size_t(ch)])
            m_noteEnds[size_t(open)] = s.elapsed;
        open = -1;
    }
    if (smafseq::IsNoteOn(ev)) {
        // The vector's size is room, not the number of notes, which s.noteOns counts. It grows 0,
        // 1024, 2048 and so on.
        if (s.noteOns == m_noteEnds.size())
            m_noteEnds.resize(std::max<size_t>(1024, 2 * m_noteEnds.size()));
        m_noteEnds[s.noteOns] = -1;
        // Indexes follow the order of note ons over all channels, the same order in which Walk
        // advances m_nNoteOnIndex.
        open = int64_t(s.noteOns++);
        s.pendingKey[size_t(ch)] = ev.data1;
    }
}

// Validates one event and collects what allocation needs. The first value given for bank, program
// and reserve is the one kept, so CheckChannels and the allocation see each channel's initial
// set-up.
[[gnu::always_inline]] inline bool CSmafSequenceConverter::ScanEvent(const MidiEvent& ev, bool& noteOnSeen)
{
    // Has to come before the early returns: the deltas of meta and exclusive events count towards
    // elapsed time too.
    ScanNoteEnd(ev);
    // START must come before the first note on of any channel, and no note off may follow STOP, so
    // a note still held at STOP is an error.
    if (smafseq::CueIs(m_data, ev, "START")) {
        if (noteOnSeen)
            return Fail("Wrong START point position.");
        m_bStart = true;
    } else if (smafseq::CueIs(m_data, ev, "STOP")) {
        m_bStop = true;
    }
    if (!smafseq::IsChannelEvent(ev))
        return true;
    const int ch = smafseq::ChannelOf(ev);
    MidiChannelState& m = m_midi[ch];
    const uint8_t v = ev.data2;
    switch (ev.status & 0xF0) {
    case 0x80:
    case 0x90:
        if (smafseq::IsNoteOn(ev)) {
            noteOnSeen = true;
            ++m.noteOns;
            // Drum notes outside 13..91 get no voice. They set m_bAudioNotes but not hasNotes, so
            // a channel with nothing else needs no reserve or program change to pass
            // CheckChannels.
            if (!m.IsDrum() || (ev.data1 >= 13 && ev.data1 <= 91))
                m.hasNotes = true;
            else
                m_bAudioNotes = true;
        } else if (m_bStop) {
            return Fail("Wrong STOP point position.");
        }
        break;
    case 0xA0:
    case 0xD0:
        return Fail(smafseq::Format("MidiCh %d : Cannot use AfterTouch.", ch + 1));
    case 0xB0:
        switch (ev.data1) {
        case 0:
            // Other bank values are passed over without an error, here and in Controller.
            if (v != smaf::kSmafMelodyBankMsb && v != smaf::kSmafDrumBankMsb)
                break;
            // Once a program is set, a bank select may repeat the current MSB but not change it,
            // so a channel cannot switch between melody and drum midway.
            if (m.programGiven && v != m.bankMsb)
                return Fail(smafseq::Format("MidiCh %d : Wrong BankSelectMSB %d.", ch + 1, v));
            if (!m.msbGiven) {
                m.bankMsb = v;
                m.msbGiven = true;
            }
            break;
        case 1:
        case 7:
        case 10:
        case 38:
            break;
        // Data entry needs both RPN bytes first. They are accepted just as 0, and RPN 0 is the
        // pitch bend range, so the value is a range in semitones of at most 24.
        case 6:
            if (!m.rpnLsbGiven)
                return Fail(smafseq::Format("MidiCh %d : No RPN:LSB.", ch + 1));
            if (!m.rpnMsbGiven)
                return Fail(smafseq::Format("MidiCh %d : No RPN:MSB.", ch + 1));
            if (v > 24)
                return Fail(smafseq::Format("MidiCh %d : Wrong DataEntry %d.", ch + 1, v));
            break;
        case 32:
            // A drum channel takes LSB 0 alone, a melody channel 0..9.
            if (m.IsDrum() ? v != 0 : v >= 10)
                return Fail(smafseq::Format("MidiCh %d : Wrong BankSelectLSB %d.", ch + 1, v));
            if (!m.lsbGiven) {
                m.bankLsb = v;
                m.lsbGiven = true;
            }
            break;
        // Controller 55 carries the reserve: how many SMAF channels AllocateMelody takes for this
        // MIDI channel.
        case 55:
            if (!m.reserveGiven) {
                m.reserve = v;
                m.reserveGiven = true;
            }
            break;
        case 100:
            if (v != 0)
                return Fail(smafseq::Format("MidiCh %d : Wrong RPN:LSB %d.", ch + 1, v));
            m.rpnLsbGiven = true;
            break;
        case 101:
            if (v != 0)
                return Fail(smafseq::Format("MidiCh %d : Wrong RPN:MSB %d.", ch + 1, v));
            m.rpnMsbGiven = true;
            break;
        default:
            return Fail(smafseq::Format("MidiCh %d : Wrong ControlNumber %d.", ch + 1, ev.data1));
        }
        break;
    case 0xC0:
        if (!m.programGiven) {
            m.program = ev.data1;
            // The first program change fixes the bank as it stands. Marking both halves as given
            // keeps a later bank select from altering the values the allocation will use.
            m.programGiven = m.msbGiven = m.lsbGiven = true;
        } else if (m.IsDrum()) {
            // A drum channel may have one program change; a melody channel may have more, which
            // ProgramChange checks during the walk.
            return Fail(smafseq::Format("MidiCh %d : Cannot insert the Program Change.", ch + 1));
        }
        break;
    case 0xE0:
        if (m.IsDrum())
            return Fail(smafseq::Format("MidiCh %d : Cannot use PitchBend.", ch + 1));
        break;
    }
    return true;
}

bool CSmafSequenceConverter::Scan()
{
    size_t pos = smafseq::kTrackStart;
    uint8_t running = 0;
    bool noteOnSeen = false;
    MidiEvent ev;
    // An event that cannot be read ends the loop just as the end of the data does, and the scan
    // still succeeds.
    while (smafseq::NextMidiEvent(m_data, pos, running, ev))
        if (!ScanEvent(ev, noteOnSeen))
            return false;
    return true;
}

// The voice assigner's reader drops running status at a meta or exclusive event, so a data
// byte there ends its read (this reader goes on); it also reads on past an end-of-track event.
bool CSmafSequenceConverter::ScanWith(CSmafVoiceAssigner& voices)
{
    // One pass serves two readers, the voice assigner and this converter's scan. Either can stop
    // while the other goes on, and the loop ends when both have stopped or the data is used up.
    size_t pos = smafseq::kTrackStart;
    uint8_t running = 0;
    uint8_t voiceRunning = 0;
    bool noteOnSeen = false;
    bool feeding = true;
    bool scanning = true;
    MidiEvent ev;
    while (feeding || scanning) {
        const size_t at = pos;
        if (!smafseq::NextMidiEvent(m_data, pos, running, ev))
            break;
        if (feeding && smafseq::IsChannelEvent(ev)) {
            // voiceRunning 0 means the assigner has no running status to apply, so it gets no
            // further events from this point.
            if (voiceRunning == 0 && smafseq::UsesRunningStatus(m_data, at)) {
                feeding = false;
            } else {
                voiceRunning = ev.status;
                if (!voices.ChannelEvent(ev.status, ev.data1, ev.data2))
                    return false;
            }
        } else if (feeding) {
            voiceRunning = 0;
            if (ev.status == 0xFF) {
                voices.MetaEvent(ev.metaType, m_data.subspan(ev.dataPos, ev.dataLen));
                if (ev.metaType == 0x2F) {
                    feeding = false;
                    // NextMidiEvent moves pos to the end of the data at this meta, so the assigner
                    // continues by itself from the byte after the meta, with no running status.
                    if (!voices.ScanFrom(m_data, ev.dataPos + ev.dataLen, 0))
                        return false;
                }
            }
        }
        // A failure here ends this converter's scan but not the assigner's. It is kept in
        // m_bError, which Finish checks; the return value speaks for the assigner.
        if (scanning && !ScanEvent(ev, noteOnSeen))
            scanning = false;
    }
    return true;
}

// Channels without playable notes are skipped, so unused ones may lack a reserve or program.
bool CSmafSequenceConverter::CheckChannels()
{
    for (int ch = 0; ch < 16; ++ch) {
        const MidiChannelState& m = m_midi[ch];
        if (!m.hasNotes)
            continue;
        if (!m.reserveGiven)
            return Fail(smafseq::Format("MidiCh %d : No Channel Reserve.", ch + 1));
        if (!m.programGiven)
            return Fail(smafseq::Format("MidiCh %d : No ProgramChange.", ch + 1));
        if (m.lsbGiven && !m.msbGiven)
            return Fail(smafseq::Format("MidiCh %d : No BankSelectMSB.", ch + 1));
        if (m.msbGiven && !m.lsbGiven)
            return Fail(smafseq::Format("MidiCh %d : No BankSelectLSB.", ch + 1));
    }
    return true;
}

// Gives each drum slot of this operator count one SMAF channel, the first free candidate in list
// order. A drum channel is thus tied to one drum note, by which DrumNote finds it again.
bool CSmafSequenceConverter::AllocateDrum(int operators, std::span<const uint8_t> candidates)
{
    for (const SmafVoiceSlot& slot : *m_pSlots) {
        if (slot.IsFree() || slot.IsPairHalf() || !slot.IsDrum() || slot.operatorCount != operators)
            continue;
        SmafChannel* free = nullptr;
        for (uint8_t n : candidates)
            if (m_channels[n].IsFree()) {
                free = &m_channels[n];
                break;
            }
        if (free == nullptr)
            return Fail("Cannot assign Drum channel.");
        free->midiChannel = slot.midiChannel;
        free->bankMsb = slot.bankMsb;
        free->bankLsb = slot.bankLsb;
        free->program = slot.program;
        free->note = slot.drumNote;
        // The last byte of the voice record is the key the drum is played at, instead of its MIDI
        // note number.
        free->drumKey = slot.record[smaf::kSmafVoiceRecordSize - 1];
        free->slotNumber = slot.slotNumber;
        // The marker in program is all that is written to the partner channel; it appears in no
        // MIDI channel's list.
        if (operators == 4)
            m_channels[free->number + 4].program = smaf::kSmafSlotPairHalf;
        // A slot with a midiChannel of 16 or more takes a SMAF channel but joins no list, so no
        // MIDI event reaches it.
        if (slot.midiChannel < 16)
            m_midi[slot.midiChannel].smafChannels.push_back(free->number);
    }
    return true;
}

// Matches each melody channel's first bank and program to the slots and takes as many free SMAF
// channels as its reserve asks for. A reserve of 3 allows three notes at once; fewer free channels
// than that fail the conversion.
bool CSmafSequenceConverter::AllocateMelody(int operators, std::span<const uint8_t> candidates)
{
    for (int ch = 0; ch < 16; ++ch) {
        MidiChannelState& m = m_midi[ch];
        if (!m.HasReserve() || m.IsDrum())
            continue;
        for (const SmafVoiceSlot& slot : *m_pSlots) {
            if (slot.IsFree() || slot.IsPairHalf() || slot.IsDrum() || slot.operatorCount != operators
                || slot.bankMsb != m.bankMsb || slot.bankLsb != m.bankLsb || slot.program != m.program)
                continue;
            int taken = 0;
            for (uint8_t n : candidates) {
                if (taken == m.reserve)
                    break;
                SmafChannel& sc = m_channels[n];
                if (!sc.IsFree())
                    continue;
                sc.midiChannel = static_cast<uint8_t>(ch);
                sc.bankMsb = m.bankMsb;
                sc.bankLsb = m.bankLsb;
                sc.program = m.program;
                sc.slotNumber = slot.slotNumber;
                // With one channel, a following note cuts the sounding one instead of being
                // refused.
                sc.single = m.reserve == 1;
                if (operators == 4)
                    m_channels[n + 4].program = smaf::kSmafSlotPairHalf;
                m.smafChannels.push_back(n);
                ++taken;
            }
            if (taken < m.reserve)
                return Fail(smafseq::Format("MidiCh %d : Cannot assign Normal channel.", ch + 1));
        }
    }
    return true;
}

// Stamps the event with the current time in units, counted from the start of the track, so callers
// have to emit while the walk stands at the event's time.
[[gnu::always_inline]] inline void CSmafSequenceConverter::Emit(SmafChannel& sc,
                                                                 std::initializer_list<uint8_t> bytes)
{
    sc.events.push_back(UnitsNow(), smaf::SmafEventBytes(bytes));
}

[[gnu::always_inline]] inline void CSmafSequenceConverter::Emit(SmafChannel& sc, uint8_t b0, uint8_t b1)
{
    sc.events.push_back(UnitsNow(), b0, b1);
}

[[gnu::always_inline]] inline void CSmafSequenceConverter::Emit(SmafChannel& sc, uint8_t b0, uint8_t b1,
                                                                 uint8_t b2)
{
    sc.events.push_back(UnitsNow(), b0, b1, b2);
}

// NoteOn when the scan saw the note off as the channel's next event of those its search
// reads: the search would stop there, the note unbent since its start.
[[gnu::always_inline]] inline bool CSmafSequenceConverter::NoteWithKnownEnd(int ch, uint8_t note,
                                                                            uint8_t velocity, double end)
{
    // Both ends passed to MelodyNote are the same here, since the note's own off both stops its
    // gate and releases its keys.
    MidiChannelState& m = m_midi[ch];
    if (m.IsDrum())
        return note < 13 || note > 91 || DrumNote(ch, note, velocity, end);
    // While a register-keyed note is still running on the single channel, the new note changes its
    // pitch by registers and leaves the release time alone; the end passed here is not used.
    if (IsSingleChannel(ch) && m_channels[m.smafChannels[0]].keyedEndTime > m_dElapsed)
        return MelodyNote(ch, note, velocity, m_dElapsed, false, 0);
    return MelodyNote(ch, note, velocity, end, m.pitchBend != 0, end);
}

// Second pass over the same events, now writing. Elapsed time, tick and tempo always describe the
// event being handled.
bool CSmafSequenceConverter::Walk()
{
    size_t pos = smafseq::kTrackStart;
    uint8_t running = 0;
    MidiEvent ev;
    while (smafseq::NextMidiEvent(m_data, pos, running, ev)) {
        // Events of one tick leave the clock as it is (the elapsed time is never -0, so adding
        // +0 would not change it either); most events share their tick with the one before.
        if (ev.delta != 0) {
            m_dElapsed += double(m_nTempo) * ev.delta;
            m_nTick += ev.delta;
            // Numbers the groups of events that share a tick, so NoteOn can tell whether an event
            // falls on the note's starting tick.
            ++m_nTickGroup;
        }
        if (ev.status != 0xFF) {
            // no meta event: not the clock, not a cue
        } else if (smafseq::ReadTempo(m_data, ev, m_nTempo)
            || smafseq::ReadTimeSignature(m_data, ev, m_nDivision, m_nTicksPerBeat, m_nTicksPerMeasure)) {
            // the clock only
        } else if (smafseq::CueIs(m_data, ev, "START")) {
            // Forgetting what was sent makes octave, modulation, volume and velocity go out again
            // after START, even if unchanged, so playback beginning there does not depend on
            // earlier events.
            m_nStartTime = Units(m_dElapsed);
            for (SmafChannel& sc : m_channels)
                sc.octaveSent = sc.modulationSent = sc.volumeSent = sc.velocitySent = false;
        } else if (smafseq::CueIs(m_data, ev, "STOP")) {
            m_nStopTime = Units(m_dElapsed);
        }
        if (!smafseq::IsChannelEvent(ev))
            continue;
        const int ch = smafseq::ChannelOf(ev);
        // pos is already past this event, so pos <= m_ahead.pos means ReadAhead has queued it.
        // Dropping it before it is handled leaves the queue starting at the next event, where
        // NoteOn begins its search.
        if (smafseq::AffectsNoteEnd(ev) && pos <= m_ahead.pos)
            m_noteEndEvents[ch].pop_front();
        switch (ev.status & 0xF0) {
        case 0xC0:
            if (m_midi[ch].HasReserve() && !ProgramChange(ch, ev.data1))
                return false;
            break;
        case 0xB0:
            if (m_midi[ch].HasReserve())
                Controller(ch, ev.data1, ev.data2);
            break;
        case 0xE0:
            PitchBend(ch, smafseq::CentredBend(ev));
            break;
        case 0x80:
        case 0x90:
            if (smafseq::IsNoteOn(ev)) {
                // The index advances for every note on, including those that will not be played,
                // because the scan counted them all.
                const double knownEnd = m_noteEnds[m_nNoteOnIndex++];
                if (!(knownEnd >= 0 ? NoteWithKnownEnd(ch, ev.data1, ev.data2, knownEnd)
                                    : NoteOn(pos, running, ch, ev.data1, ev.data2)))
                    return false;
            } else {
                NoteOff(ch, ev.data1);
            }
            break;
        }
    }
    if (m_bStart && m_bStop && m_nStartTime > m_nStopTime)
        return Fail("Wrong START and STOP position.");
    const uint32_t end = Units(m_dElapsed);
    // Without a STOP cue the stop point is two units after the last event, so end 1000 gives 1002;
    // near the top of the range it stays at UINT32_MAX instead of wrapping.
    const uint32_t stop = m_bStop ? m_nStopTime : (end > UINT32_MAX - 2 ? UINT32_MAX : end + 2);
    m_seekList.push_back({m_bStart ? m_nStartTime : 0, {'s', 't'}});
    m_seekList.push_back({stop, {'s', 'p'}});
    return true;
}

// A voice's program-change value (program of a melody voice, drum note of a drum voice) is
// ambiguous when another voice of the same kind has it with another bank value (LSB; program
// for drums), or a voice of the other kind has it (a drum note equal to a melody program).
bool CSmafSequenceConverter::IsAmbiguous(const SmafVoiceSlot& voice) const
{
    // Two melody voices with program 5 and LSB 0 and 1 are ambiguous, and so are a drum voice on
    // note 36 and a melody voice with program 36.
    const uint8_t value = voice.IsDrum() ? voice.drumNote : voice.program;
    for (const SmafVoiceSlot& s : *m_pSlots) {
        if (&s == &voice || s.IsFree() || s.IsPairHalf())
            continue;
        if (s.IsDrum() == voice.IsDrum()) {
            if (voice.IsDrum() ? (s.drumNote == value && s.program != voice.program)
                               : (s.program == value && s.bankLsb != voice.bankLsb))
                return true;
        } else if ((s.IsDrum() ? s.drumNote : s.program) == value) {
            return true;
        }
    }
    return false;
}

// Names the voice slots of an even and odd channel pair in one message. It is sent when the
// channel's voice is ambiguous, or when either of the pair has sent one before, so that an earlier
// map does not keep old slot numbers.
void CSmafSequenceConverter::WriteVoiceMap(SmafChannel& sc)
{
    SmafChannel& even = m_channels[sc.number & ~1];
    SmafChannel& odd = m_channels[sc.number | 1];
    const SmafVoiceSlot* voice = nullptr;
    for (const SmafVoiceSlot& s : *m_pSlots)
        if (!s.IsFree() && !s.IsPairHalf() && s.slotNumber == sc.slotNumber)
            voice = &s;
    if (!(voice != nullptr && IsAmbiguous(*voice)) && !even.voiceMapSent && !odd.voiceMapSent)
        return;
    // For channel 5, with slot 2 on channel 4 and slot 3 on channel 5, the two variable bytes are
    // 0x1A and 0x32: the odd channel's slot sits in the high half. The 0x06 counts the bytes after
    // it, including 0xF7.
    Emit(sc, {0xFF, 0xF0, 0x06, 0x43, 0x03, 0x91, static_cast<uint8_t>(0x18 + sc.number / 2),
              static_cast<uint8_t>((odd.slotNumber & 0x0F) << 4 | (even.slotNumber & 0x0F)), 0xF7});
    sc.voiceMapSent = true;
}

bool CSmafSequenceConverter::ProgramChange(int ch, uint8_t program)
{
    MidiChannelState& m = m_midi[ch];
    for (uint8_t n : m.smafChannels) {
        SmafChannel& sc = m_channels[n];
        // A voice cannot change under a sounding note, so a note off on the same tick has to come
        // before the program change in the track.
        if (sc.sounding)
            return Fail(smafseq::Format("MidiCh %d : Cannot insert the ProgramChange. ", ch + 1));
        const uint8_t pos = sc.blockPos * 64;
        // Drum channels ignore the requested program: their voice was fixed at allocation, and the
        // change just writes it out, with the drum note in place of a program number.
        if (m.IsDrum()) {
            Emit(sc, 0x00, uint8_t(pos + 0x31), uint8_t(sc.program + 0x80));
            Emit(sc, 0x00, uint8_t(pos + 0x30), sc.note);
            WriteVoiceMap(sc);
            continue;
        }
        // The operator count of the present voice limits the choice, because the allocation has
        // already settled whether this channel occupies a partner. A missing voice and one of
        // another size give the same error.
        int operators = 0;
        for (const SmafVoiceSlot& s : *m_pSlots)
            if (!s.IsFree() && !s.IsPairHalf() && s.slotNumber == sc.slotNumber)
                operators = s.operatorCount;
        const SmafVoiceSlot* voice = nullptr;
        for (const SmafVoiceSlot& s : *m_pSlots)
            if (!s.IsFree() && !s.IsPairHalf() && !s.IsDrum() && s.bankMsb == m.bankMsb
                && s.bankLsb == m.bankLsb && s.program == program && s.operatorCount == operators) {
                voice = &s;
                break;
            }
        if (voice == nullptr)
            return Fail(smafseq::Format("MidiCh %d : Wrong Operator number at a program change.",
                                        ch + 1));
        // The slot number is updated before WriteVoiceMap, which looks the voice up by it.
        sc.bankMsb = m.bankMsb;
        sc.bankLsb = m.bankLsb;
        sc.program = program;
        sc.slotNumber = voice->slotNumber;
        Emit(sc, 0x00, uint8_t(pos + 0x31), sc.bankLsb);
        Emit(sc, 0x00, uint8_t(pos + 0x30), sc.program);
        WriteVoiceMap(sc);
    }
    return true;
}

// Follows the controllers during the walk. Bank values replace those left by the scan and take
// effect at the next program change; a new bend range takes effect at the next register write.
void CSmafSequenceConverter::Controller(int ch, uint8_t number, uint8_t value)
{
    MidiChannelState& m = m_midi[ch];
    switch (number) {
    case 0:
        if (value == smaf::kSmafMelodyBankMsb || value == smaf::kSmafDrumBankMsb)
            m.bankMsb = value;
        return;
    case 32:
        m.bankLsb = value;
        return;
    case 6:
        m.bendRange = value;
        return;
    case 1:
    case 7:
    case 10:
        break;
    default:
        return;
    }
    for (uint8_t n : m.smafChannels) {
        SmafChannel& sc = m_channels[n];
        const uint8_t pos = sc.blockPos * 64;
        if (number == 1) {
            // Compares levels, not raw values: 10 and then 20 are both level 2, so the second
            // writes nothing.
            const uint8_t level = smafseq::ModulationLevel(value);
            if (!sc.modulationSent || sc.lastModulation != level) {
                Emit(sc, 0x00, uint8_t(pos + 0x20 + level));
                sc.lastModulation = level;
                sc.modulationSent = true;
            }
        } else if (number == 7) {
            // Volume changes within a step of four are dropped: after 100, a 103 also masks to 100
            // and is not sent. What is sent is the full value.
            const uint8_t masked = value & 0xFC;
            if (!sc.volumeSent || sc.lastVolume != masked) {
                Emit(sc, 0x00, uint8_t(pos + 0x37), value);
                sc.lastVolume = masked;
                sc.volumeSent = true;
            }
        } else {
            Emit(sc, 0x00, uint8_t(pos + 0x3A), value);
        }
    }
}

// Frequency of the note (A4 = 440 Hz, to 0.1 Hz) bent by range × bend ÷ 8192 semitones, times
// 21.098109, truncated; kept within 365..0x3FF00, then halved into 0..690 with the block
// counting the halvings. Blocks above 7 do not fit the register: F-number 1023, block 7.
std::array<uint8_t, 2> CSmafSequenceConverter::PitchRegisters(int note, int range, int bend,
                                                              bool keyOn)
{
    // Note 69 unbent gives 440 × 21.098109, truncated to 9283; four halvings leave 580 with block
    // 4. With key on, the bytes are 0x44 and (8 + 4) × 4 + 2 = 0x32.
    const double hz = std::floor(440.0 * std::pow(2.0, (note - 69) / 12.0) * 10.0 + 0.5) / 10.0;
    const double bent = hz * std::pow(2.0, double(range) * bend / 8192.0 / 12.0);
    double scaled = std::floor(bent * 21.098109);
    uint32_t f = scaled >= double(0x3FF00) ? 0x3FF00u : static_cast<uint32_t>(scaled);
    // The test for 0 prevents an endless loop, as doubling 0 never reaches 365.
    while (f != 0 && f < 365)
        f *= 2;
    int block = 0;
    while (f > 690) {
        f /= 2;
        ++block;
    }
    if (block > 7) {
        block = 7;
        f = 1023;
    }
    // The second byte holds the top two F-number bits in bits 0-1, the block in bits 2-4 and key
    // on in bit 5.
    return {static_cast<uint8_t>(f & 0xFF),
            static_cast<uint8_t>(((keyOn ? 8 : 0) + block) * 4 + ((f >> 8) & 3))};
}

// Uses sc.note, so callers have to store the note first. The second register carries the key-on
// bit and goes last, when the low pitch byte is already out.
void CSmafSequenceConverter::WriteRegisters(SmafChannel& sc, bool keyOn, bool onlyChanged)
{
    const MidiChannelState& m = m_midi[sc.midiChannel & 0x0F];
    const auto regs = PitchRegisters(sc.note, m.bendRange, m.pitchBend / 4, keyOn);
    if (!onlyChanged || regs[0] != sc.registers[0])
        Emit(sc, {0xFF, 0xF0, 0x06, 0x43, 0x03, 0x90, uint8_t(0xB0 + sc.number), regs[0], 0xF7});
    if (!onlyChanged || regs[1] != sc.registers[1])
        Emit(sc, {0xFF, 0xF0, 0x06, 0x43, 0x03, 0x90, uint8_t(0xC0 + sc.number), regs[1], 0xF7});
    sc.registers = regs;
}

void CSmafSequenceConverter::PitchBend(int ch, int bend)
{
    MidiChannelState& m = m_midi[ch];
    // Stored times four, which still fits int16_t: -8192 becomes -32768 and 8191 becomes 32764.
    // WriteRegisters divides it back.
    m.pitchBend = static_cast<int16_t>(bend * 4);
    for (uint8_t n : m.smafChannels)
        if (m_channels[n].hasPlayed)
            WriteRegisters(m_channels[n], m_channels[n].sounding, true);
}

[[gnu::always_inline]] inline void CSmafSequenceConverter::WriteVelocity(SmafChannel& sc, uint8_t velocity)
{
    const int level = smafseq::VelocityLevel(velocity);
    // Short levels use keys 1..14 and long velocities 16 and up, so the two cannot be confused.
    // Velocity 50 has no level and gives 16 + 12 = 28; 48..51 share that key, and a change among
    // them is not written.
    const uint8_t key = level > 0 ? uint8_t(level) : uint8_t(16 + velocity / 4);
    if (sc.velocitySent && sc.lastVelocity == key)
        return;
    const uint8_t pos = sc.blockPos * 64;
    if (level > 0)
        Emit(sc, 0x00, uint8_t(pos + level));
    else
        Emit(sc, 0x00, uint8_t(pos + 0x3B), velocity);
    sc.lastVelocity = key;
    sc.velocitySent = true;
}

// Moves the octave shift s one step at a time until 12s + 37 <= key <= 12s + 84 and writes it
// when it changed or was not written since START.
[[gnu::always_inline]] inline void CSmafSequenceConverter::WriteOctaveShift(SmafChannel& sc, int key)
{
    // Starting from the present shift avoids needless changes, since neighbouring ranges overlap.
    // From shift 0, key 90 moves to 1 and is written as 1, key 36 moves to -1 and is written as
    // 0x81.
    int s = sc.octaveShift;
    while (key < 12 * s + 37)
        --s;
    while (key > 12 * s + 84)
        ++s;
    if (!sc.octaveSent || s != sc.octaveShift)
        Emit(sc, 0x00, uint8_t(sc.blockPos * 64 + 0x32), uint8_t(s >= 0 ? s : 0x80 - s));
    sc.octaveShift = static_cast<int8_t>(s);
    sc.octaveSent = true;
}

// Reads one event ahead of the walk with its own position, clock and tempo. True means that an
// event was read, not that one was queued, so callers loop. Relevant events go to their own
// channel's queue and stay there for later searches.
bool CSmafSequenceConverter::ReadAhead()
{
    ReadAheadState& a = m_ahead;
    MidiEvent ev;
    if (a.atEnd || !smafseq::NextMidiEvent(m_data, a.pos, a.running, ev)) {
        a.atEnd = true;
        return false;
    }
    if (ev.delta != 0) {  // as the walk
        a.elapsed += double(a.tempo) * ev.delta;
        ++a.tickGroup;
    }
    smafseq::ReadTempo(m_data, ev, a.tempo);
    if (smafseq::IsChannelEvent(ev) && smafseq::AffectsNoteEnd(ev))
        m_noteEndEvents[smafseq::ChannelOf(ev)].push_back(
            {a.elapsed, a.tickGroup, ev.status, ev.data1, ev.data2});
    return true;
}

// Finds the note's end by searching forward, for notes whose end the scan left at -1. noteEnd is
// the end of the gate; e, the time of the last event looked at, is the release time of a
// register-keyed note.
bool CSmafSequenceConverter::NoteOn(size_t nextPos, uint8_t runningStatus, int ch, uint8_t note,
                                    uint8_t velocity)
{
    MidiChannelState& m = m_midi[ch];
    const bool single = !m.IsDrum() && IsSingleChannel(ch);
    if (single && m_channels[m.smafChannels[0]].keyedEndTime > m_dElapsed)
        return MelodyNote(ch, note, velocity, m_dElapsed, false, 0);

    // Search the note off among the channel's own events (their elapsed times follow tempo
    // changes). On a single-channel MIDI channel a following note on cuts the note two units
    // after its start; a bent note cut that way is register-keyed until the following note's
    // note off.
    if (m_ahead.pos < nextPos) {
        // Behind the walk: every queue is empty; start again from here, summing as the walk.
        m_ahead = {nextPos, runningStatus, false, m_nTempo, m_dElapsed, m_nTickGroup};
    }
    // A reference, so that events ReadAhead appends during the loop become visible here.
    const NoteEndQueue& events = m_noteEndEvents[ch];
    const uint32_t startGroup = m_nTickGroup;
    const int bendAtStart = m.pitchBend;
    bool bent = bendAtStart != 0;
    double e = m_dElapsed;
    int startDataEntry = -1;
    bool cut = false;
    uint8_t cutNote = 0;
    double noteEnd = 0;
    MidiEvent ev;
    bool found = false;
    size_t i = 0;
    while (true) {
        if (i == events.size()) {
            if (!ReadAhead())
                break;
            continue;  // the event read may be of another channel
        }
        const NoteEndEvent& x = events[i++];
        e = x.elapsed;
        ev.status = x.status;
        ev.data1 = x.data1;
        ev.data2 = x.data2;
        const bool atStart = x.tickGroup == startGroup;
        // Once the note is cut, the following note's off is all that counts; bends and other notes
        // in between are passed over.
        if (cut) {
            if (smafseq::IsNoteOff(ev) && ev.data1 == cutNote) {
                found = true;
                break;
            }
            continue;
        }
        if (smafseq::IsNoteOff(ev) && ev.data1 == note) {
            noteEnd = e;
            found = true;
            break;
        }
        if (smafseq::IsNoteOn(ev)) {
            // The same note starting again before its off is an error on single and shared
            // channels alike. Other notes matter just on a single channel, since elsewhere they
            // get a channel of their own.
            if (ev.data1 == note)
                return FailAt("MidiCh %d : The NoteNumber %d is overlapped.", ch, note);
            if (single) {
                cut = true;
                cutNote = ev.data1;
                noteEnd = e + UnitsToElapsed(2);
                // An unbent note needs nothing beyond its gate, which ends two units after the
                // next note starts. A bent one goes on searching for its release time.
                if (!bent) {
                    found = true;
                    break;
                }
            }
        } else if ((ev.status & 0xF0) == 0xE0) {
            const int bend = smafseq::CentredBend(ev);
            // A bend later on the starting tick counts as if it came before the note, so it is
            // applied ahead of the walk, along with the range from a data entry seen earlier on
            // that tick.
            if (atStart) {
                m.pitchBend = static_cast<int16_t>(bend * 4);
                if (startDataEntry >= 0 && startDataEntry <= 24)
                    m.bendRange = static_cast<uint8_t>(startDataEntry);
            }
            if (bend != 0)
                bent = true;
        } else if ((ev.status & 0xF0) == 0xB0 && atStart) {
            startDataEntry = ev.data2;
        }
    }
    if (!found)
        return Fail("No Note Off Message.");
    if (m.IsDrum())
        return note < 13 || note > 91 || DrumNote(ch, note, velocity, noteEnd);
    return MelodyNote(ch, note, velocity, noteEnd, bent, e);
}

// Plays a note on the first usable channel of the list, in one of two ways: with registers and a
// stored release time when it is bent or follows a keyed note, or else as a note event with its
// length.
bool CSmafSequenceConverter::MelodyNote(int ch, uint8_t note, uint8_t velocity, double noteEnd,
                                        bool bent, double keyedEnd)
{
    MidiChannelState& m = m_midi[ch];
    // Notes of a channel without a reserve are passed over, not treated as errors.
    if (!m.HasReserve())
        return true;
    if (note < 13 || note > 108)
        return FailAt("MidiCh %d : The NoteNumber %d is Out of Area.", ch, note);
    auto it = m.smafChannels.begin();
    for (; it != m.smafChannels.end(); ++it) {
        const SmafChannel& sc = m_channels[*it];
        if (sc.sounding && sc.note == note)
            return FailAt("MidiCh %d : The NoteNumber %d is overlapped.", ch, note);
        // A single channel is taken even while it sounds; that is how a following note replaces
        // the present one.
        if (sc.single || !sc.sounding)
            break;
    }
    if (it == m.smafChannels.end())
        return FailAt("MidiCh %d NoteNumber %d : Cannot assign the Note.", ch, note);
    const uint8_t n = *it;
    SmafChannel& sc = m_channels[n];
    // Velocity, and on the other path the octave shift, have to be written before the note they
    // apply to.
    WriteVelocity(sc, velocity);
    if (bent || sc.keyedEndTime > m_dElapsed) {
        sc.note = note;
        WriteRegisters(sc, true, false);
        // Stored just for a bent note. An unbent note that lands here because an earlier keyed one
        // is still running keeps that note's release time.
        if (bent)
            sc.keyedEndTime = keyedEnd;
    } else {
        WriteOctaveShift(sc, note);
        // Both ends are rounded from the start of the track and then subtracted, so rounding
        // errors do not add up over many notes.
        const uint32_t gate = UnitsOfEnd(noteEnd) - UnitsNow();
        if (gate == 0)
            return FailAt("MidiCh %d NoteNumber %d : The GateTime is 0.", ch, note);
        // 16511 is the longest length two bytes hold: (16511 - 128) / 128 = 127 makes the first
        // byte 0xFF, and the remainder is 127.
        if (gate > 16511)
            return FailAt("MidiCh %d NoteNumber %d : The GateTime is too long.", ch, note);
        EmitNote(sc, note, gate);
    }
    sc.sounding = true;
    sc.hasPlayed = true;
    sc.note = note;
    // Putting the channel just used at the back makes the others come up first: list 0, 1, 2
    // becomes 1, 2, 0 after a note on 0.
    if (it + 1 != m.smafChannels.end())  // to the back of the order (the last stays)
        std::rotate(it, it + 1, m.smafChannels.end());
    return true;
}

[[gnu::always_inline]] inline void CSmafSequenceConverter::EmitNote(SmafChannel& sc, int key, uint32_t gate)
{
    const int shifted = key - 12 * sc.octaveShift;
    const int block = (shifted - 37) / 12;
    const int value = shifted - 36 - 12 * block;
    const uint8_t first = uint8_t(sc.blockPos * 64 + block * 16 + value);
    // Length 100 is one byte. Length 300 becomes 0x81 and 44, read back as 1 × 128 + 44 + 128.
    if (gate < 128)
        Emit(sc, first, uint8_t(gate));
    else
        Emit(sc, first, uint8_t(0x80 + (gate - 128) / 128), uint8_t(gate % 128));
}

bool CSmafSequenceConverter::DrumNote(int ch, uint8_t note, uint8_t velocity, double noteEnd)
{
    SmafChannel* found = nullptr;
    for (uint8_t n : m_midi[ch].smafChannels)
        if (m_channels[n].note == note)
            found = &m_channels[n];
    if (found == nullptr)
        return FailAt("MidiCh %d NoteNumber %d : Cannot assign the Note.", ch, note);
    SmafChannel& sc = *found;
    // A drum note repeated before its note off is passed over without an event or an error.
    if (sc.sounding)
        return true;
    WriteVelocity(sc, velocity);
    WriteOctaveShift(sc, sc.drumKey);
    const uint32_t gate = UnitsOfEnd(noteEnd) - UnitsNow();
    if (gate == 0)
        return FailAt("MidiCh %d NoteNumber %d : The GateTime is 0.", ch, note);
    // Unlike in MelodyNote, a longer gate is no error: the note event is left out, and the channel
    // still counts as sounding until its note off.
    if (gate <= 16511)
        EmitNote(sc, sc.drumKey, gate);
    sc.sounding = true;
    sc.hasPlayed = true;
    return true;
}

[[gnu::always_inline]] inline void CSmafSequenceConverter::NoteOff(int ch, uint8_t note)
{
    for (uint8_t n : m_midi[ch].smafChannels) {
        SmafChannel& sc = m_channels[n];
        // The exact comparison of doubles holds because the release time was summed in the same
        // steps as the walk's clock. A keyedEndTime of 0 means not keyed. A single channel is
        // released whatever note it holds now, as a following note may have replaced the first.
        if (sc.keyedEndTime != 0 && sc.keyedEndTime == m_dElapsed && (sc.single || sc.note == note)) {
            WriteRegisters(sc, false, false);
            sc.keyedEndTime = 0;
            sc.sounding = false;
        }
    }
    // Notes written with a length end by themselves, so this just frees the channel. One still
    // keyed to a later release time stays sounding.
    for (uint8_t n : m_midi[ch].smafChannels) {
        SmafChannel& sc = m_channels[n];
        if (sc.note == note && sc.keyedEndTime == 0)
            sc.sounding = false;
    }
}
