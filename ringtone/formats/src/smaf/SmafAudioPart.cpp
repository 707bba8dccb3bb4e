/*
 * Converts the ADPCM notes of a standard MIDI file into timed audio events plus the waves they
 * play. HasAudioNotes must run first: it stores the view of the MIDI bytes, which has to stay
 * valid until Build is done, and marks the channels that hold audio notes. Build then walks the
 * same bytes again, keeping tempo, measure and bank state, and hands note ons to AudioNote and
 * volume changes to Volume. Both end in AddEvent, which allows one event per time unit. A failure
 * stops Build, and its text stays in m_strError.
 */
#include "ringtone/smaf/SmafAudioPart.h"

#include "SmafMidiEvent.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

using smafseq::MidiEvent;

namespace smafaudio {

// In an entry, bytes 0 and 1 are the wave id, 18 the program, 19 the note, and 22 and 23 the
// sampling rate, all big-endian.
constexpr size_t kFmtEntrySize = 24;

// The top byte is widened before its shift, since shifting a promoted int by 24 could run into the
// sign bit.
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

bool IsAudioNoteNumber(uint8_t note) { return note < 13 || note >= 92; }

} // namespace smafaudio

bool CSmafAudioPart::Fail(std::string text)
{
    // The first error wins; later ones do not replace its text. The result is false so that
    // callers can return it directly.
    if (!m_bError) {
        m_strError = std::move(text);
        m_bError = true;
    }
    return false;
}

// measure:beat:tick of tick, then the formatted rest; channels are passed counted from 1.
bool CSmafAudioPart::FailAt(uint64_t tick, const char* format, int a, int b)
{
    // With 1920 ticks per measure and 480 per beat, tick 2500 is 580 into the second measure and
    // reads 2:2:100.
    const uint64_t inMeasure = tick % m_nTicksPerMeasure;
    char rest[160];
    std::snprintf(rest, sizeof rest, format, a, b);
    return Fail(std::to_string(tick / m_nTicksPerMeasure + 1) + ":"
                + std::to_string(inMeasure / m_nTicksPerBeat + 1) + ":"
                + std::to_string(inMeasure % m_nTicksPerBeat) + rest);
}

uint32_t CSmafAudioPart::Units(double elapsed) const
{
    // elapsed sums tempo (microseconds per quarter note) times ticks, so dividing by the division
    // gives microseconds, and by timebase times 1000 gives units. With division 480, tempo 500000
    // and a timebase of 4, 480 ticks make 125 units. Adding 0.5 before floor rounds to the nearest
    // unit.
    const double units = std::floor(elapsed / (double(m_nDivision) * m_nTimebase * 1000.0) + 0.5);
    // Written as a negation so that NaN also ends up as 0.
    if (!(units >= 0))
        return 0;
    if (units >= double(std::numeric_limits<uint32_t>::max()))
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(units);
}

// The bank is the one in force at the time of the call, so the same note number can count or not
// as the walk goes on.
bool CSmafAudioPart::IsAudioNote(int ch, uint8_t note) const
{
    return m_channels[ch].bankMsb == smaf::kSmafDrumBankMsb && smafaudio::IsAudioNoteNumber(note);
}

bool CSmafAudioPart::HasAudioNotes(const uint8_t* midi, size_t length)
{
    m_channels = {};
    // MIDI channel 10, index 9 here, is the drum channel until a bank select says otherwise.
    m_channels[9].bankMsb = smaf::kSmafDrumBankMsb;
    m_midi = midi == nullptr ? std::span<const uint8_t>{} : std::span<const uint8_t>(midi, length);
    bool any = false;
    size_t pos = smafseq::kTrackStart;
    uint8_t running = 0;
    MidiEvent ev;
    while (smafseq::NextMidiEvent(m_midi, pos, running, ev)) {
        if (!smafseq::IsChannelEvent(ev))
            continue;
        Channel& c = m_channels[smafseq::ChannelOf(ev)];
        switch (ev.status & 0xF0) {
        case 0xB0:
            // Just the first usable bank select of each kind is kept. Which LSB is usable depends
            // on the MSB in force: 0 alone for the drum bank, 0 to 9 otherwise.
            if (ev.data1 == 0 && !c.msbGiven
                && (ev.data2 == smaf::kSmafMelodyBankMsb || ev.data2 == smaf::kSmafDrumBankMsb)) {
                c.bankMsb = ev.data2;
                c.msbGiven = true;
            } else if (ev.data1 == 32 && !c.lsbGiven
                       && (c.bankMsb == smaf::kSmafDrumBankMsb ? ev.data2 == 0 : ev.data2 < 10)) {
                c.bankLsb = ev.data2;
                c.lsbGiven = true;
            }
            break;
        case 0xC0:
            c.program = ev.data1;
            c.programGiven = true;
            break;
        case 0x90:
            // A note on with velocity 0 is a note off in MIDI and is not counted.
            if (ev.data2 > 0 && IsAudioNote(smafseq::ChannelOf(ev), ev.data1)) {
                c.audioNotes = true;
                any = true;
            }
            break;
        }
    }
    return any;
}

bool CSmafAudioPart::Build(std::span<const uint8_t> adpcm)
{
    m_strError.clear();
    m_bError = false;
    m_events.clear();
    m_waves.clear();
    m_nRate = 0;
    m_adpcm = adpcm;
    for (int ch = 0; ch < 16; ++ch) {
        // Banks and program go back to their defaults for the second walk, but audioNotes must
        // survive from HasAudioNotes because the volume case below depends on it.
        Channel& c = m_channels[ch];
        c.bankMsb = ch == 9 ? smaf::kSmafDrumBankMsb : smaf::kSmafMelodyBankMsb;
        c.bankLsb = 0;
        c.program = 0;
    }
    m_nTempo = 500000;
    m_dElapsed = 0;
    m_nTick = 0;
    m_nTicksPerMeasure = 1920;
    m_nTicksPerBeat = 480;
    // No event can have time -1, so a first event at time 0 is accepted.
    m_nLastEventTime = -1;
    m_nStartTime = m_nFirstNoteOffset = m_nLastNoteEnd = 0;
    m_bHaveNote = false;
    m_nLastVolume = -1;
    m_bVolumeSent = false;
    // The division sits in bytes 12 and 13 of the header. It is a divisor in Units, so zero is
    // refused before any time is computed.
    if (m_midi.size() < 14)
        return Fail("This is not SMF.");
    m_nDivision = smafaudio::Be16(m_midi.data() + 12);
    if (m_nDivision == 0)
        return Fail("This is not SMF.");

    size_t pos = smafseq::kTrackStart;
    uint8_t running = 0;
    MidiEvent ev;
    while (smafseq::NextMidiEvent(m_midi, pos, running, ev)) {
        // The delta passed under the old tempo, so it is added before this event can change
        // m_nTempo.
        m_dElapsed += double(m_nTempo) * ev.delta;
        m_nTick += ev.delta;
        if (smafseq::ReadTempo(m_midi, ev, m_nTempo)
            || smafseq::ReadTimeSignature(m_midi, ev, m_nDivision, m_nTicksPerBeat, m_nTicksPerMeasure)) {
            // the clock only
        } else if (smafseq::CueIs(m_midi, ev, "START")) {
            m_nStartTime = Units(m_dElapsed);
            // Counting START as an event makes AddEvent refuse one in the same unit, and clearing
            // m_bVolumeSent makes the next volume go out even if it is unchanged.
            m_nLastEventTime = m_nStartTime;
            m_bVolumeSent = false;
        } else if (smafseq::CueIs(m_midi, ev, "STOP")) {
            const int64_t stop = Units(m_dElapsed);
            // This is the gap across a repeat: from the last note's end to STOP, plus from START
            // to the first note. With the first note 1 after START, the last ending at 99 and STOP
            // at 100, it is 1 - 99 + 100 = 2, the least allowed.
            if (m_nFirstNoteOffset - m_nLastNoteEnd + stop < 2)
                return FailAt(m_nTick, " : ADPCM part : NoteEventDurationError.");
            if (stop == m_nLastEventTime)
                return FailAt(m_nTick, " : ADPCM part : Wrong STOP point Position.");
        }
        if (!smafseq::IsChannelEvent(ev))
            continue;
        const int ch = smafseq::ChannelOf(ev);
        Channel& c = m_channels[ch];
        switch (ev.status & 0xF0) {
        case 0x90:
            if (ev.data2 > 0 && IsAudioNote(ch, ev.data1) && !AudioNote(pos, running, ch, ev.data1))
                return false;
            break;
        // Controller 7 matters on marked channels alone, so the volume of purely melodic channels
        // adds no events.
        case 0xB0:
            if (ev.data1 == 0 && (ev.data2 == smaf::kSmafMelodyBankMsb
                                  || ev.data2 == smaf::kSmafDrumBankMsb))
                c.bankMsb = ev.data2;
            else if (ev.data1 == 32 && ev.data2 == 0)
                c.bankLsb = 0;
            else if (ev.data1 == 7 && c.audioNotes && !Volume(ev.data2))
                return false;
            break;
        case 0xC0:
            c.program = ev.data1;
            break;
        }
    }
    return true;
}

// The note on just read ends at pos; its note off is searched from there.
bool CSmafAudioPart::AudioNote(size_t pos, uint8_t running, int ch, uint8_t note)
{
    // pos and running are copies and the clock is copied here, so looking ahead for the note off
    // leaves Build's own walk where it was.
    double offElapsed = m_dElapsed;
    uint64_t tick = m_nTick;
    uint32_t tempo = m_nTempo;
    MidiEvent ev;
    bool found = false;
    while (smafseq::NextMidiEvent(m_midi, pos, running, ev)) {
        offElapsed += double(tempo) * ev.delta;
        tick += ev.delta;
        if (smafseq::ReadTempo(m_midi, ev, tempo))
            continue;
        if (!smafseq::IsChannelEvent(ev))
            continue;
        const int evCh = smafseq::ChannelOf(ev);
        if (smafseq::IsNoteOff(ev) && evCh == ch && ev.data1 == note) {
            found = true;
            break;
        }
        // One ADPCM note sounds at a time over all channels; a second note on before this note's
        // end is an error, even for the same note.
        if (smafseq::IsNoteOn(ev) && IsAudioNote(evCh, ev.data1))
            return FailAt(tick, " MidiCh %d NoteNumber %d : The ADPCM Note is overlapped.",
                          evCh + 1, ev.data1);
    }
    if (!found)
        return Fail("No Note Off Message.");
    if (!AttachWave(m_channels[ch].program, note))
        return false;
    const int64_t start = Units(m_dElapsed);
    const int64_t gate = int64_t(Units(offElapsed)) - start;
    if (gate <= 0)
        return FailAt(m_nTick, " MidiCh %d NoteNumber %d : GateTime is 0.", ch + 1, note);
    // The first note fixes the offset that the STOP check needs. Later ones must leave 2 units
    // free: after an end at 100, the earliest start is 102.
    if (!m_bHaveNote)
        m_nFirstNoteOffset = start - m_nStartTime;
    else if (start < m_nLastNoteEnd + 2)
        return FailAt(m_nTick, " :  ADPCM part : NoteEventDurationError.");
    m_bHaveNote = true;
    m_nLastNoteEnd = start + gate;
    // Two bytes reach up to 0xFF 0x7F, which is 16511.
    if (gate >= 16512)
        return FailAt(m_nTick, " MidiCh %d NoteNumber %d : The GateTime is too long.", ch + 1, note);
    // AttachWave has succeeded, so a wave for this program and note is in the list and its number
    // is found.
    uint8_t number = 0;
    for (const smaf::SmafAudioWave& w : m_waves)
        if (w.program == m_channels[ch].program && w.note == note)
            number = w.number;
    smaf::SmafEventBytes bytes{number};
    if (gate < 128) {
        bytes.push_back(uint8_t(gate));
    } else {
        // The high byte counts blocks of 128 from one upwards: gate 300 gives 0x81 and 44, read
        // back as (1 + 1) * 128 + 44.
        bytes.push_back(uint8_t(0x80 + (gate - 128) / 128));
        bytes.push_back(uint8_t(gate % 128));
    }
    return AddEvent(bytes);
}

// ADPCM block: "ADP " size, "FMT " size, 24-byte entries, then one "WA"+id chunk per entry.
bool CSmafAudioPart::AttachWave(uint8_t program, uint8_t note)
{
    // Each program and note pair is stored once, and repeated notes share its number.
    for (const smaf::SmafAudioWave& w : m_waves)
        if (w.program == program && w.note == note)
            return true;
    const std::span<const uint8_t> b = m_adpcm;
    if (b.size() < 4 || std::memcmp(b.data(), "ADP ", 4) != 0)
        return Fail("Illegal format in adpcm_temp.vma file.");
    if (b.size() < 16 || std::memcmp(b.data() + 8, "FMT ", 4) != 0)
        return Fail("Illegal format in adpcm file.");
    const uint32_t fmtSize = smafaudio::Be32(b.data() + 12);
    if (fmtSize > b.size() - 16)
        return Fail("Illegal format in adpcm file.");
    const size_t count = fmtSize / smafaudio::kFmtEntrySize;
    const uint8_t* entries = b.data() + 16;
    int waveId = -1;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = entries + i * smafaudio::kFmtEntrySize;
        const uint16_t rate = smafaudio::Be16(e + 22);
        // The loop runs on after a match because all entries must share one rate, while the first
        // matching entry supplies the id.
        if (rate != smafaudio::Be16(entries + 22))
            return Fail("Different sampling rate adpcm data.");
        if (waveId < 0 && e[18] == program && e[19] == note)
            waveId = smafaudio::Be16(e);
    }
    if (count > 0)
        m_nRate = smafaudio::Be16(entries + 22);
    if (waveId < 0)
        return Fail("Cannot find the adpcm data.");
    // The wave chunks follow the format entries directly. pos never passes the end of the block,
    // since each size is checked against what remains, so the subtractions cannot wrap.
    size_t pos = 16 + size_t(fmtSize);
    for (size_t i = 0; i < count; ++i) {
        if (b.size() - pos < 8 || b[pos] != 'W' || b[pos + 1] != 'A')
            break;
        const uint32_t size = smafaudio::Be32(b.data() + pos + 4);
        if (size > b.size() - pos - 8)
            return Fail("Illegal format in adpcm file.");
        if (smafaudio::Be16(b.data() + pos + 2) == waveId) {
            // Numbers start at 1 and are held in one byte, so 255 waves are the limit.
            if (m_waves.size() >= 255)
                return Fail("Illegal format in adpcm file.");
            const uint8_t* data = b.data() + pos + 8;
            m_waves.push_back({program, note, uint8_t(m_waves.size() + 1),
                               std::vector<uint8_t>(data, data + size)});
            return true;
        }
        pos += 8 + size_t(size);
    }
    return Fail("Cannot find the adpcm data.");
}

bool CSmafAudioPart::AddEvent(const smaf::SmafEventBytes& bytes)
{
    const uint32_t time = Units(m_dElapsed);
    // Different ticks can round to the same unit, and that counts as an overlap too.
    if (int64_t(time) == m_nLastEventTime)
        return FailAt(m_nTick, " : ADPCM part : EventOverlapError.");
    m_nLastEventTime = time;
    m_events.push_back({time, bytes});
    return true;
}

bool CSmafAudioPart::Volume(uint8_t value)
{
    // The two low bits are ignored, so 100 followed by 102 sends nothing but 104 does. The
    // remembered value moves on even when nothing is sent.
    if (m_bVolumeSent && (value & ~3) == (m_nLastVolume & ~3)) {
        m_nLastVolume = value;
        return true;
    }
    m_nLastVolume = value;
    m_bVolumeSent = true;
    // A leading 0 cannot be mistaken for a note, whose first byte is a wave number from 1 up.
    return AddEvent({0x00, 0x37, value});
}
