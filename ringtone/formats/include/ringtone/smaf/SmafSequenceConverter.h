#pragma once
// Turns the channel events of a format-0 MIDI file into the event lists of the 16 SMAF channels
// (times in timebase units) and the seek list of start and stop marks. Reads the voice slots
// the voice assigner filled. Plain C++, no Qt.

#include "ringtone/smaf/SmafUnitRounder.h"
#include "ringtone/smaf/SmafVoiceSlot.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace smaf {

// The bytes of one channel event, held in place: the longest event made, an exclusive message,
// has 9 bytes. More than kCapacity is a programming error (std::length_error).
class SmafEventBytes {
public:
    static constexpr size_t kCapacity = 12;

    SmafEventBytes() = default;
    // Forced inline: made once per event, from a list of constants.
    [[gnu::always_inline]] SmafEventBytes(std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t b : bytes)
            push_back(b);
    }
    explicit SmafEventBytes(std::span<const uint8_t> bytes)
    {
        for (uint8_t b : bytes)
            push_back(b);
    }
    [[gnu::always_inline]] void push_back(uint8_t b)
    {
        if (m_size == kCapacity)
            throw std::length_error("SMAF event longer than its room");
        m_bytes[m_size++] = b;
    }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const uint8_t* data() const { return m_bytes.data(); }
    const uint8_t* begin() const { return m_bytes.data(); }
    const uint8_t* end() const { return m_bytes.data() + m_size; }
    uint8_t operator[](size_t i) const { return m_bytes[i]; }
    operator std::span<const uint8_t>() const { return {m_bytes.data(), m_size}; }

private:
    std::array<uint8_t, kCapacity> m_bytes{};
    uint8_t m_size = 0;
};

// One event of a SMAF channel: time in timebase units from the start, and its bytes.
struct SmafChannelEvent {
    uint32_t time = 0;
    SmafEventBytes bytes;
};

// A SMAF channel's events in order, packed: per event its time (4 bytes), its length (1 byte)
// and its bytes, so that a note takes 7 bytes instead of a whole SmafChannelEvent (the lists of
// a long song are walked once when written and fill many cache lines). The append is forced
// inline (made per event; std::vector's stays a call at the optimisation level the suite builds
// with). Room is left uninitialised until an event is appended.
class SmafEventList {
public:
    // Bytes an event takes before its own bytes, and the most one append writes.
    static constexpr size_t kHead = 5;
    static constexpr size_t kRoom = kHead + SmafEventBytes::kCapacity;

    // Reads the events back one at a time, each as a SmafChannelEvent.
    class Iterator {
    public:
        explicit Iterator(const uint8_t* at) : m_at(at) {}
        SmafChannelEvent operator*() const
        {
            SmafChannelEvent e;
            e.time = Time(m_at);
            for (uint8_t i = 0; i < m_at[4]; ++i)
                e.bytes.push_back(m_at[kHead + i]);
            return e;
        }
        Iterator& operator++()
        {
            m_at = Next(m_at);
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_at != other.m_at; }

    private:
        const uint8_t* m_at;
    };

    SmafEventList() = default;
    SmafEventList(const SmafEventList& other)
    {
        for (const uint8_t* at = other.m_begin; at != other.m_end; at = Next(at))
            push_back(Time(at), SmafEventBytes(Bytes(at)));
    }
    SmafEventList(SmafEventList&& other) noexcept
        : m_begin(std::exchange(other.m_begin, nullptr)), m_end(std::exchange(other.m_end, nullptr)),
          m_cap(std::exchange(other.m_cap, nullptr)), m_count(std::exchange(other.m_count, 0))
    {
    }
    SmafEventList& operator=(SmafEventList other) noexcept
    {
        std::swap(m_begin, other.m_begin);
        std::swap(m_end, other.m_end);
        std::swap(m_cap, other.m_cap);
        std::swap(m_count, other.m_count);
        return *this;
    }
    ~SmafEventList() { Free(); }

    Iterator begin() const { return Iterator(m_begin); }
    Iterator end() const { return Iterator(m_end); }
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    // The packed events, walked with Time, Bytes and Next.
    const uint8_t* Data() const { return m_begin; }
    size_t ByteSize() const { return size_t(m_end - m_begin); }

    static uint32_t Time(const uint8_t* at)
    {
        uint32_t time;
        std::memcpy(&time, at, sizeof time);
        return time;
    }
    // An event's bytes; kCapacity bytes may be read from their start (an append leaves room;
    // those past the event's own are not used).
    static std::span<const uint8_t> Bytes(const uint8_t* at) { return {at + kHead, at[4]}; }
    static const uint8_t* Next(const uint8_t* at) { return at + kHead + at[4]; }

    // Room for about n more events of a note's size.
    void reserve(size_t n)
    {
        const size_t want = ByteSize() + 8 * n + kRoom;
        if (want > size_t(m_cap - m_begin))
            Reallocate(want);
    }
    [[gnu::always_inline]] void push_back(uint32_t time, const SmafEventBytes& bytes)
    {
        // Append leaves kRoom: the whole capacity is copied, size() of it kept.
        std::memcpy(Append(time, uint8_t(bytes.size())), bytes.data(), SmafEventBytes::kCapacity);
    }
    void push_back(const SmafChannelEvent& e) { push_back(e.time, e.bytes); }
    // Short events written in place (the bytes of a SmafEventBytes made just before would be
    // read back as a whole while its single bytes are still being stored).
    [[gnu::always_inline]] void push_back(uint32_t time, uint8_t b0, uint8_t b1)
    {
        uint8_t* p = Append(time, 2);
        p[0] = b0;
        p[1] = b1;
    }
    [[gnu::always_inline]] void push_back(uint32_t time, uint8_t b0, uint8_t b1, uint8_t b2)
    {
        uint8_t* p = Append(time, 3);
        p[0] = b0;
        p[1] = b1;
        p[2] = b2;
    }

private:
    // The head of an event of size bytes, with kRoom bytes of room from its start; returns
    // where its bytes go.
    [[gnu::always_inline]] uint8_t* Append(uint32_t time, uint8_t size)
    {
        if (size_t(m_cap - m_end) < kRoom)
            Reallocate(std::max<size_t>(256, 2 * size_t(m_cap - m_begin)));
        // Sixteen lists fill at once: fetch the line a few events on for writing, so that the
        // store does not wait for it (a prefetch past the room does no harm).
        __builtin_prefetch(m_end + 64, 1);
        std::memcpy(m_end, &time, sizeof time);
        m_end[4] = size;
        uint8_t* bytes = m_end + kHead;
        m_end = bytes + size;
        ++m_count;
        return bytes;
    }
    void Reallocate(size_t n)
    {
        auto* bytes = std::allocator<uint8_t>().allocate(n);
        const size_t used = ByteSize();
        if (used > 0)
            std::memcpy(bytes, m_begin, used);
        Free();
        m_begin = bytes;
        m_end = bytes + used;
        m_cap = bytes + n;
    }
    void Free()
    {
        if (m_begin != nullptr)
            std::allocator<uint8_t>().deallocate(m_begin, size_t(m_cap - m_begin));
        m_begin = m_end = m_cap = nullptr;
    }

    uint8_t* m_begin = nullptr;
    uint8_t* m_end = nullptr;
    uint8_t* m_cap = nullptr;
    size_t m_count = 0;
};

// A start ("st") or stop ("sp") mark, time in timebase units.
struct SmafSeekMark {
    uint32_t time = 0;
    std::array<char, 2> name{};
};

// One of the 16 SMAF channels after a conversion.
struct SmafChannel {
    bool sounding = false;
    bool hasPlayed = false;
    bool single = false;            // its MIDI channel has exactly this SMAF channel
    double keyedEndTime = 0;        // elapsed time at which a register-keyed note ends; 0 none
    bool octaveSent = false;
    bool modulationSent = false;
    bool volumeSent = false;
    bool velocitySent = false;
    bool voiceMapSent = false;
    uint8_t midiChannel = 0xFF;     // 0..15, 0xFF none
    uint8_t bankMsb = 0;
    uint8_t bankLsb = 0;
    uint8_t program = kSmafSlotFree;  // 0xFF free, 0xFE second channel of a 4-operator pair
    uint8_t note = 0;               // drum note of a drum channel, else the last note
    uint8_t drumKey = 0;
    uint8_t slotNumber = 0;
    SmafEventList events;
    std::array<uint8_t, 2> registers{};  // last pitch register values written
    int8_t octaveShift = 0;
    uint8_t lastVelocity = 0xFF;    // level 1..14, or 16 + velocity / 4 for the long form
    uint8_t lastVolume = 0xFF;      // volume with its two low bits cleared
    uint8_t lastModulation = 0xFF;  // level
    uint8_t number = 0;             // 0..15
    uint8_t blockPos = 0;           // number mod 4

    bool IsFree() const { return program == kSmafSlotFree; }
};

} // namespace smaf

class CSmafVoiceAssigner;
namespace smafseq {
struct MidiEvent;
}

class CSmafSequenceConverter
{
public:
    CSmafSequenceConverter() { Reset(); }

    // Duration of one unit in milliseconds (4 unless set).
    void SetTimebase(uint32_t milliseconds)
    {
        m_nTimebase = milliseconds == 0 ? 4 : milliseconds;
        m_units = smaf::SmafUnitRounder(m_nDivision, m_nTimebase);
    }

    // Converts the MIDI file (header included) with the voice slots. False with the error text
    // set when the file cannot be played; the channel lists then hold what was built so far.
    bool Convert(const uint8_t* midi, size_t length, const smaf::SmafVoiceSlots& slots);

    // Convert in three steps, the track read once for this scan and the voice assigner's:
    // Begin (the header), ScanWith, then Finish with the slots the assigner placed.
    bool Begin(const uint8_t* midi, size_t length);
    // Scans the track and hands each event to voices (reset by the caller) as its own reader
    // would read it, on to that reader's end. False when voices failed (its error text says
    // why); an error of the scan itself is kept for Finish.
    bool ScanWith(CSmafVoiceAssigner& voices);
    bool Finish(const smaf::SmafVoiceSlots& slots);

    const std::string& GetErrorText() const { return m_strError; }
    const smaf::SmafChannel& GetChannel(int index) const { return m_channels[index]; }
    const std::vector<smaf::SmafSeekMark>& GetSeekList() const { return m_seekList; }
    // After a Convert that succeeded: whether a drum channel (by the bank select the scan
    // followed) has a note on outside the drum keys 13..91, the notes the audio part plays.
    // False lets the caller skip the audio part's own pass over the track.
    bool HasAudioNotes() const { return m_bAudioNotes; }

    // Units of an elapsed time (tempo × ticks): elapsed ÷ (division × timebase × 1000),
    // rounded half up; clamped to the u32 range.
    uint32_t Units(double elapsed) const;

    // Pitch register bytes of a MIDI note bent by bend (centred 14-bit value, −8192..8191) over
    // range semitones: F-number low 8 bits, then (keyOn × 8 + block) × 4 + F-number bits 8-9.
    static std::array<uint8_t, 2> PitchRegisters(int note, int range, int bend, bool keyOn);

private:
    struct MidiChannelState {
        bool hasNotes = false;
        bool msbGiven = false;
        bool lsbGiven = false;
        bool programGiven = false;
        bool reserveGiven = false;
        bool rpnLsbGiven = false;
        bool rpnMsbGiven = false;
        uint8_t bankMsb = smaf::kSmafMelodyBankMsb;
        uint8_t bankLsb = 0;
        uint8_t program = 0xFF;
        uint8_t bendRange = 2;
        uint8_t reserve = 0xFF;
        int16_t pitchBend = 0;  // centred value × 4
        uint32_t noteOns = 0;   // counted by the scan, to size the SMAF channels' lists
        std::vector<uint8_t> smafChannels;  // least recently used first

        bool IsDrum() const { return bankMsb == smaf::kSmafDrumBankMsb; }
        bool HasReserve() const { return reserveGiven && reserve > 0; }
    };

    // A channel event a note's end depends on (note on/off, pitch bend, data entry), with the
    // elapsed time summed as the walk sums it and a count that changes with every tick.
    struct NoteEndEvent {
        double elapsed = 0;
        uint32_t tickGroup = 0;
        uint8_t status = 0;
        uint8_t data1 = 0;
        uint8_t data2 = 0;
    };

    // A first-in first-out ring over a power-of-two vector that doubles when full (fewer
    // allocations and branches than std::deque; indexes count from the front). Its steps are
    // forced inline: the optimisation level the suite builds with leaves them as calls.
    class NoteEndQueue {
    public:
        [[gnu::always_inline]] size_t size() const { return m_size; }
        [[gnu::always_inline]] const NoteEndEvent& operator[](size_t i) const
        {
            return m_items[(m_head + i) & m_mask];
        }
        [[gnu::always_inline]] void pop_front()
        {
            m_head = (m_head + 1) & m_mask;
            --m_size;
        }
        [[gnu::always_inline]] void push_back(const NoteEndEvent& e)
        {
            if (m_size == m_items.size())
                Grow();
            m_items[(m_head + m_size) & m_mask] = e;
            ++m_size;
        }
        void clear() { m_head = m_size = 0; }

    private:
        void Grow()
        {
            std::vector<NoteEndEvent> items(m_items.empty() ? 16 : 2 * m_items.size());
            for (size_t i = 0; i < m_size; ++i)
                items[i] = (*this)[i];
            m_items = std::move(items);
            m_head = 0;
            m_mask = m_items.size() - 1;
        }

        std::vector<NoteEndEvent> m_items;
        size_t m_head = 0;
        size_t m_size = 0;
        size_t m_mask = 0;
    };

    void Reset();
    bool Fail(std::string text);
    bool FailAt(const char* format, int midiChannel, int note);
    bool Scan();
    // One event of the scan; noteOnSeen is the scan's state between events.
    bool ScanEvent(const smafseq::MidiEvent& ev, bool& noteOnSeen);
    bool CheckChannels();
    bool AllocateDrum(int operators, std::span<const uint8_t> candidates);
    bool AllocateMelody(int operators, std::span<const uint8_t> candidates);
    // Room in each SMAF channel's list for about one event per note of its MIDI channel.
    void ReserveEvents();
    bool Walk();
    bool ProgramChange(int ch, uint8_t program);
    void Controller(int ch, uint8_t number, uint8_t value);
    void PitchBend(int ch, int bend);
    bool NoteOn(size_t nextPos, uint8_t runningStatus, int ch, uint8_t note, uint8_t velocity);
    bool NoteWithKnownEnd(int ch, uint8_t note, uint8_t velocity, double end);
    // The scan's part of the note end: the clock and the open note on of each channel.
    void ScanNoteEnd(const smafseq::MidiEvent& ev);
    // Reads the next event ahead of the walk into its channel's queue; false at the end.
    bool ReadAhead();
    void NoteOff(int ch, uint8_t note);
    bool MelodyNote(int ch, uint8_t note, uint8_t velocity, double duration, bool bent,
                    double endTime);
    bool DrumNote(int ch, uint8_t note, uint8_t velocity, double duration);
    void WriteVelocity(smaf::SmafChannel& sc, uint8_t velocity);
    void WriteOctaveShift(smaf::SmafChannel& sc, int key);
    // The note event of key (after the octave shift) with gate units, 1..16511.
    void EmitNote(smaf::SmafChannel& sc, int key, uint32_t gate);
    void WriteRegisters(smaf::SmafChannel& sc, bool keyOn, bool onlyChanged);
    void WriteVoiceMap(smaf::SmafChannel& sc);
    bool IsAmbiguous(const smaf::SmafVoiceSlot& voice) const;
    void Emit(smaf::SmafChannel& sc, std::initializer_list<uint8_t> bytes);
    void Emit(smaf::SmafChannel& sc, uint8_t b0, uint8_t b1);
    void Emit(smaf::SmafChannel& sc, uint8_t b0, uint8_t b1, uint8_t b2);
    double UnitsToElapsed(uint32_t units) const;
    // Units(m_dElapsed), kept while the time stands.
    uint32_t UnitsNow();
    // Units(end) of a note's end, kept while the ends stand.
    uint32_t UnitsOfEnd(double end);
    bool IsSingleChannel(int ch) const;

    std::span<const uint8_t> m_data;
    const smaf::SmafVoiceSlots* m_pSlots = nullptr;
    std::array<MidiChannelState, 16> m_midi{};
    std::array<smaf::SmafChannel, 16> m_channels{};
    uint32_t m_nTimebase = 4;
    uint32_t m_nDivision = 0;
    smaf::SmafUnitRounder m_units;  // Units at m_nDivision and m_nTimebase
    uint32_t m_nTempo = 500000;
    double m_dElapsed = 0;
    uint64_t m_nTick = 0;
    uint64_t m_nTicksPerMeasure = 1920;
    uint64_t m_nTicksPerBeat = 480;
    bool m_bStart = false;
    bool m_bStop = false;
    bool m_bAudioNotes = false;
    uint32_t m_nStartTime = 0;
    uint32_t m_nStopTime = 0;
    std::vector<smaf::SmafSeekMark> m_seekList;
    uint32_t m_nTickGroup = 0;  // the walk's count of ticks that moved
    // The scan's clock and, per note on in track order, the elapsed time of its note off when
    // that is the next event of its channel a note's end depends on (the note end search
    // would stop there at once), else -1: the walk then searches.
    struct NoteEndScan {
        double elapsed = 0;
        uint32_t tempo = 500000;
        size_t noteOns = 0;
        std::array<int64_t, 16> pending{};  // per channel: its last note on still open, or -1
        std::array<uint8_t, 16> pendingKey{};
    } m_endScan;
    std::vector<double> m_noteEnds;
    size_t m_nNoteOnIndex = 0;  // the walk's count of note ons
    double m_dUnitsElapsed = 0;  // the elapsed time m_nUnits was taken from
    uint32_t m_nUnits = 0;
    double m_dEndElapsed = 0;  // the note end m_nEndUnits was taken from
    uint32_t m_nEndUnits = 0;
    // A reader ahead of the walk: each channel's queue holds its events from the walk's
    // position up to the reader's.
    struct ReadAheadState {
        size_t pos = 0;
        uint8_t running = 0;
        bool atEnd = false;
        uint32_t tempo = 0;
        double elapsed = 0;
        uint32_t tickGroup = 0;
    } m_ahead;
    std::array<NoteEndQueue, 16> m_noteEndEvents;
    std::string m_strError;
    bool m_bError = false;
};
