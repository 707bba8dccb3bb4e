/*
 * Scans a MIDI track for the voices it needs and gives them places in the voice slot table. Assign
 * resets the state, walks the events and hands over to Finish. Controllers and program changes
 * update per-channel state; melody voices are requested at the program change, drum voices at the
 * note, both into one table filled from the front without repeats. Place turns those requests into
 * slots. A rejected channel event stores an error text and stops the scan, while unreadable data
 * merely ends it. Lyrics channels and contents texts are gathered in the same walk.
 */
#include "ringtone/smaf/SmafVoiceAssigner.h"

#include "ringtone/smaf/MidiVarLen.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace {

// Offset of the first event: 14-byte file header, then "MTrk" and its size.
constexpr size_t kVoiceScanStart = 22;
// Slots a 4-operator voice may take; the slot four places higher becomes its second half.
constexpr int kFourOperatorSlots[] = {0, 1, 2, 3, 8, 9, 10, 11};

// Channels are kept as 0 to 15 and shown as 1 to 16, so ch 9 reads "MidiCh 10". The format must
// take exactly one int; snprintf cuts longer text to 95 characters.
std::string VoiceAssignMessage(const char* format, int ch)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, format, ch + 1);
    return buf;
}

// The value is printed as given; callers that show a one-based program number add the 1
// themselves.
std::string VoiceAssignMessage(const char* format, int ch, int value)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, format, ch + 1, value);
    return buf;
}

// Digits at text[i...]; false when there are none. Values past 999 stay out of range.
bool ReadLyricsCueNumber(std::string_view text, size_t& i, int& value)
{
    const size_t start = i;
    value = 0;
    // Digits are still consumed once value reaches 1000, so the sum cannot overflow and i ends up
    // after the number: "12345" gives 1234 with i past the 5.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (value < 1000)
            value = value * 10 + (text[i] - '0');
    return i > start;
}

} // namespace

// Must run before a scan, because requests and lyrics channels accumulate. The free mark of a slot
// sits in its program field.
void CSmafVoiceAssigner::Reset(smaf::SmafVoiceSlots& slots)
{
    for (auto& slot : slots) {
        slot.name.fill(0);
        slot.midiChannel = 0xFF;
        slot.slotNumber = 0xFF;
        slot.bankMsb = 0xFF;
        slot.bankLsb = 0xFF;
        slot.program = smaf::kSmafSlotFree;
        slot.drumNote = 0xFF;
        slot.operatorCount = 0xFF;
        slot.record.fill(0);
        slot.spare = 0;
    }
    m_channels.fill(Channel{});
    // MIDI channel 10 (index 9) starts on the drum bank, so a file need not send a bank select for
    // it.
    m_channels[9].bankMsb = smaf::kSmafDrumBankMsb;
    m_requests.fill(Request{});
    m_lyrics.clear();
    m_info.Reset();
    m_error.clear();
}

bool CSmafVoiceAssigner::Fail(std::string text)
{
    m_error = std::move(text);
    return false;
}

// Finish is skipped when the scan was stopped by a rejected event. A scan that ended early at
// unreadable data still returns true, so the requests gathered up to that point are used.
bool CSmafVoiceAssigner::Assign(std::span<const uint8_t> midi, smaf::SmafVoiceSlots& slots,
                                const smaf::SmafVoiceData& voices)
{
    Reset(slots);
    return ScanFrom(midi, kVoiceScanStart, 0) && Finish(slots, voices);
}

// Events from offset 22 to the end, running status honoured. Anything that cannot be read
// whole ends the walk as the end of the data:
//   delta time running past the end        | end
//   data byte with no running status       | end
//   channel data past the end or >= 0x80   | end
//   meta or exclusive length past the end  | end
//   status F1-F6 or F8-FE                  | end
bool CSmafVoiceAssigner::ScanFrom(std::span<const uint8_t> midi, size_t pos, uint8_t running)
{
    while (pos < midi.size()) {
        uint32_t delta = 0;
        size_t next = pos;
        if (!smaf::ReadMidiVarLen(midi, pos, delta, next))
            break;
        if (next >= midi.size())
            break;
        pos = next;
        uint8_t status = midi[pos];
        // With 00 90 3C 64 00 3E 64 the second event starts with data byte 3E: status becomes the
        // running 90 and pos stays put, so 3E is read as d1.
        if (status >= 0x80)
            ++pos;
        else if (running != 0)
            status = running;
        else
            break;

        if (status < 0xF0) {
            const int kind = status & 0xF0;
            const size_t count = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
            // pos is at most midi.size() here, so the subtraction cannot wrap.
            if (midi.size() - pos < count)
                break;
            const uint8_t d1 = midi[pos];
            const uint8_t d2 = count == 2 ? midi[pos + 1] : 0;
            if (d1 >= 0x80 || d2 >= 0x80)
                break;
            pos += count;
            running = status;
            if (!ChannelEvent(status, d1, d2))
                return false;
            continue;
        }

        // Meta and exclusive events cancel running status, so a data byte in status position after
        // one ends the walk.
        running = 0;
        uint8_t metaType = 0;
        if (status == 0xFF) {
            if (pos >= midi.size())
                break;
            metaType = midi[pos++];
        } else if (status != 0xF0 && status != 0xF7) {
            break;
        }
        uint32_t length = 0;
        // next is the first payload byte. Comparing length with the bytes left avoids a sum that
        // could overflow for a huge length.
        if (!smaf::ReadMidiVarLen(midi, pos, length, next) || length > midi.size() - next)
            break;
        // Exclusive payloads are skipped unread. An end-of-track event (type 0x2F) has no effect
        // in MetaEvent, so the walk continues past it.
        if (status == 0xFF)
            MetaEvent(metaType, midi.subspan(next, length));
        pos = next + length;
    }
    return true;
}

// A bank change acts on later programs and notes only; requests already made keep the bank they
// were given. A controller outside the listed ones fails the whole scan.
bool CSmafVoiceAssigner::ControlChange(int ch, uint8_t controller, uint8_t value)
{
    Channel& c = m_channels[static_cast<size_t>(ch)];
    switch (controller) {
    case 0:
        if (value != smaf::kSmafMelodyBankMsb && value != smaf::kSmafDrumBankMsb)
            return Fail(VoiceAssignMessage("MidiCh %d : Wrong BankSelectMSB %d.", ch, value));
        c.bankMsb = value;
        c.msbGiven = true;
        return true;
    // Accepted but not recorded, as none of these selects a voice.
    case 1: case 6: case 7: case 10: case 11: case 38: case 100: case 101:
        return true;
    case 32:
        if (value >= smaf::kVoiceBankCount)
            return Fail(VoiceAssignMessage("MidiCh %d : Wrong BankSelectLSB %d.", ch, value));
        c.bankLsb = value;
        c.lsbGiven = true;
        return true;
    case 55:
        // A channel may give its reserve once; a second controller 55 fails even with the same
        // value.
        if (c.reserveGiven)
            return Fail(VoiceAssignMessage("MidiCh %d : ChannelReserve Error.", ch));
        c.reserve = value;
        c.reserveGiven = true;
        return true;
    default:
        return Fail(VoiceAssignMessage("MidiCh %d : Wrong ControlNumber %d.", ch, controller));
    }
}

// Requests a melody voice at once. A drum voice also depends on the note, so on a drum channel the
// program is only stored and NoteOn makes the request. A given reserve of 0 keeps the channel from
// requesting.
bool CSmafVoiceAssigner::ProgramChange(int ch, uint8_t program)
{
    Channel& c = m_channels[static_cast<size_t>(ch)];
    const bool drum = c.bankMsb == smaf::kSmafDrumBankMsb;
    if (drum && program >= smaf::kVoiceBankCount)
        return Fail(VoiceAssignMessage("MidiCh %d : Wrong ProgramChange %d.", ch, program + 1));
    c.program = program;
    c.programGiven = true;
    if (drum || (c.reserveGiven && c.reserve == 0))
        return true;
    // The first empty entry ends the used part of the table. A repeated bank and program adds
    // nothing, and the entry keeps the channel that asked first.
    for (Request& r : m_requests) {
        if (r.IsEmpty()) {
            r = Request{c.bankMsb, c.bankLsb, program, static_cast<uint8_t>(ch), 0};
            return true;
        }
        if (r.bankMsb == c.bankMsb && r.bankLsb == c.bankLsb && r.program == program)
            return true;
    }
    return true;  // all 16 taken: no request, no error
}

// Requests the voice of one drum note. Notes outside the drum range, or on a channel with reserve
// 0, pass without error; a full table is an error here, unlike in ProgramChange.
bool CSmafVoiceAssigner::NoteOn(int ch, uint8_t note)
{
    const Channel& c = m_channels[static_cast<size_t>(ch)];
    if (c.reserve == 0 ||
        note < smaf::kVoiceFirstDrumNote || note > smaf::kVoiceLastDrumNote)
        return true;
    // A program set before the channel became a drum channel has no drum voice.
    if (c.program >= smaf::kVoiceBankCount)
        return Fail(VoiceAssignMessage("MidiCh %d : Wrong ProgramChange %d.", ch, c.program + 1));
    for (Request& r : m_requests) {
        if (r.IsEmpty()) {
            r = Request{c.bankMsb, c.bankLsb, c.program, static_cast<uint8_t>(ch), note};
            return true;
        }
        if (r.bankMsb == c.bankMsb && r.bankLsb == c.bankLsb && r.program == c.program &&
            r.drumNote == note)
            return true;
    }
    return Fail(VoiceAssignMessage("MidiCh %d : Cannot assign a Drum tone.", ch));
}

// The text has no terminating zero, so its length is carried along. Finding "$Lyrc:" also assures
// LyricsCue of the colon it searches for.
void CSmafVoiceAssigner::MetaEvent(uint8_t type, std::span<const uint8_t> text)
{
    const std::string_view s(reinterpret_cast<const char*>(text.data()), text.size());
    if (type == 0x01 && s.starts_with("XFln"))
        m_info.SetFromXfLyricsHeader(s.data(), s.size());
    else if (type == 0x02 && !s.empty())
        m_info.SetText(s, "CR");
    else if (type == 0x07 && s.find("$Lyrc:") != std::string_view::npos)
        LyricsCue(text);
}

// After the text's first ':': "n:" or "n,m:"; each number 1..16 names a MIDI channel.
void CSmafVoiceAssigner::LyricsCue(std::span<const uint8_t> text)
{
    const std::string_view s(reinterpret_cast<const char*>(text.data()), text.size());
    // Without a colon, npos + 1 would wrap to 0. "$Lyrc:3,12:" gives 3 and 12, stored as channels
    // 2 and 11.
    size_t i = s.find(':') + 1;
    int first = 0;
    int second = 0;
    if (!ReadLyricsCueNumber(s, i, first) || i >= s.size())
        return;
    bool two = false;
    if (s[i] == ',') {
        ++i;
        if (!ReadLyricsCueNumber(s, i, second) || i >= s.size() || s[i] != ':')
            return;
        two = true;
    } else if (s[i] != ':') {
        return;
    }
    // Each number is checked by itself: "0,5:" stores only channel 4.
    for (int n : {first, second}) {
        if (n >= 1 && n <= 16)
            m_lyrics.push_back(n - 1);
        if (!two)
            break;
    }
}

bool CSmafVoiceAssigner::CheckReserve()
{
    for (int ch = 0; ch < 16; ++ch) {
        const Channel& c = m_channels[static_cast<size_t>(ch)];
        if (c.bankMsb != smaf::kSmafDrumBankMsb)
            continue;
        const auto count =
            std::count_if(m_requests.begin(), m_requests.end(), [ch](const Request& r) {
                return !r.IsEmpty() && r.IsDrum() && r.channel == ch;
            });
        if (count == 0)
            return true;
        // The reserve is compared with requests, not notes played: a channel that asks for three
        // different drum notes, however often repeated, needs exactly 3. A voice that another
        // channel requested first is counted there.
        if (c.reserve != count)
            return Fail(VoiceAssignMessage("MidiCh %d : ChannelReserve should be %d.", ch,
                                       static_cast<int>(count)));
    }
    return true;
}

// Four passes over the requests in order: 4-operator drum, 4-operator melody, 2-operator drum,
// 2-operator melody voices.
bool CSmafVoiceAssigner::Place(smaf::SmafVoiceSlots& slots, const smaf::SmafVoiceData& voices)
{
    // Four-operator voices go first because they need slot s and slot s + 4 together; 2-operator
    // voices placed earlier could take one of the pair. Only slot s is tested for being free,
    // which relies on this order.
    for (const bool four : {true, false}) {
        for (const bool drum : {true, false}) {
            for (const Request& r : m_requests) {
                if (r.IsEmpty())
                    break;
                if (r.IsDrum() != drum)
                    continue;
                const auto name = drum ? voices.DrumName(r.program, r.drumNote)
                                       : voices.MelodyName(r.bankLsb, r.program);
                const auto record = drum ? voices.DrumRecord(r.program, r.drumNote)
                                         : voices.MelodyRecord(r.bankLsb, r.program);
                // An empty record, as returned for a bank or note out of range, counts as 2
                // operators.
                const int operators = smaf::SmafOperatorCount(record);
                if ((operators == 4) != four)
                    continue;
                int index = -1;
                if (four) {
                    for (int s : kFourOperatorSlots)
                        if (slots[static_cast<size_t>(s)].IsFree()) {
                            index = s;
                            break;
                        }
                    if (index < 0)
                        return Fail("Cannot assign a 4 operator tone.");
                    // Keeps the 2-operator passes off the second half. Two 4-operator voices take
                    // slots 0 and 1 and mark 4 and 5, so the next 2-operator voice gets slot 2.
                    slots[static_cast<size_t>(index + 4)].program = smaf::kSmafSlotPairHalf;
                } else {
                    for (int s = 0; s < smaf::kSmafVoiceSlotCount; ++s)
                        if (slots[static_cast<size_t>(s)].IsFree()) {
                            index = s;
                            break;
                        }
                    if (index < 0)
                        return Fail("Cannot assign a 2 operator tone.");
                }
                smaf::SmafVoiceSlot& slot = slots[static_cast<size_t>(index)];
                slot.midiChannel = r.channel;
                slot.slotNumber = static_cast<uint8_t>(index);
                slot.bankMsb = r.bankMsb;
                slot.bankLsb = r.bankLsb;
                slot.program = r.program;
                slot.drumNote = r.drumNote;
                slot.operatorCount = static_cast<uint8_t>(operators);
                std::copy(name.begin(), name.end(), reinterpret_cast<uint8_t*>(slot.name.data()));
                std::copy(record.begin(), record.end(), slot.record.begin());
            }
        }
    }
    return true;
}
