/*
 * Converts a Format 0 MIDI file into a SMAF file image held in memory. Run checks the header, lets
 * the voice assigner and the sequence share one scan, adds audio when audio notes exist, and then
 * writes nested chunks into m_output. Chunk sizes, seek offsets and checks are filled in after the
 * bytes they depend on exist. The order matters: the sequence is finished with the assigned slots,
 * and the channel types need the finished sequence. A failure clears the output and leaves an
 * error text, which Convert and the free functions pass to the caller.
 */
#include "ringtone/smaf/SmfToSmafConverter.h"

#include "ringtone/smaf/SmafVoiceData.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>

using smaf::SmafChannelEvent;

namespace smaftosmaf {

// The largest two-byte duration, FF 7F: 128 + 127 * 128 + 127.
constexpr uint32_t kLongestDuration = 16511;

// Bytes of an event as written, 0 for one that is not written (or does not hold its bytes).
inline size_t EventLength(std::span<const uint8_t> b)
{
    if (b.size() < 2)
        return 0;
    size_t n = 0;
    // The first two bytes give the length: 00 with both 0x30 bits set in the next byte takes 3
    // bytes, otherwise 2; FF F0 takes its length byte plus 3. In the remaining case the top bit of
    // the second byte announces a third.
    if (b[0] == 0x00)
        n = (b[1] & 0x30) == 0x30 ? 3 : 2;
    else if (b[0] != 0xFF)
        n = (b[1] & 0x80) ? 3 : 2;
    else if (b[1] == 0x00)
        n = 2;
    else if (b[1] == 0xF0 && b.size() >= 3)
        n = 3 + size_t(b[2]);
    return n <= b.size() ? n : 0;
}

inline bool IsExclusive(std::span<const uint8_t> b) { return b.size() >= 2 && b[0] == 0xFF && b[1] == 0xF0; }

} // namespace smaftosmaf

// Packs one nibble per channel, the first channel in the high half of the first byte. Type 2 with
// keyFlag alone gives 8 | 2 = 0xA, so four such channels give AA AA.
std::array<uint8_t, 2> CSmafFmPart::ChannelStatus() const
{
    std::array<uint8_t, 4> nib{};
    for (size_t i = 0; i < 4; ++i)
        nib[i] = uint8_t((channels[i].keyFlag ? 8 : 0) | (channels[i].flag2 ? 4 : 0)
                         | (channels[i].type & 3));
    return {uint8_t(nib[0] << 4 | nib[1]), uint8_t(nib[2] << 4 | nib[3])};
}

// Durations outside the list get code 2, the same as 4 ms.
uint8_t CSmfToSmafConverter::TimebaseCode(uint32_t ms)
{
    switch (ms) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 5: return 3;
    case 10: return 16;
    case 20: return 17;
    case 40: return 18;
    case 50: return 19;
    default: return 2;
    }
}

// Clearing the output here means a failed run leaves no partial image behind.
bool CSmfToSmafConverter::Fail(std::string text)
{
    m_strError = std::move(text);
    m_output.clear();
    return false;
}

// The image is built in full before its size is compared with out, so out is written only on
// success and a buffer that is too small stays untouched.
bool CSmfToSmafConverter::Convert(std::span<const uint8_t> midi, std::span<uint8_t> out,
                                  std::string& error)
{
    m_output.clear();
    m_strError.clear();
    const bool ok = Run(midi);
    if (ok && m_output.size() > out.size())
        Fail("Invalid OutSize");
    else if (ok)
        std::copy(m_output.begin(), m_output.end(), out.begin());
    error = m_strError;
    return m_strError.empty();
}

bool CSmfToSmafConverter::Run(std::span<const uint8_t> midi)
{
    m_nTimebase = 4;
    m_sequence.SetTimebase(m_nTimebase);
    m_audio.SetTimebase(m_nTimebase);
    // The length test comes first because bytes 9, 12 and 13 are read from the 14-byte header. A
    // division of zero is refused.
    if (midi.size() < 14 || std::memcmp(midi.data(), "MThd", 4) != 0
        || (midi[12] == 0 && midi[13] == 0))
        return Fail("This is not SMF.");
    if (midi[9] != 0)
        return Fail("This SMF is not Format0.");
    const auto voices = smaf::SmafVoiceData::FromBytes(m_voiceData);
    if (!voices)
        return Fail("Cannot find the voice data.");
    // One read of the track for the voice assigner's scan and the sequence's; the assigner's
    // errors come first, as when it read the track alone before the sequence.
    m_assigner.Reset(m_slots);
    if (!m_sequence.Begin(midi.data(), midi.size()))
        return Fail(m_sequence.GetErrorText());
    // Begin must have succeeded before this scan. Finish then settles m_slots, which the
    // sequence's own Finish takes below.
    if (!m_sequence.ScanWith(m_assigner) || !m_assigner.Finish(m_slots, *voices))
        return Fail(m_assigner.GetErrorText());
    m_info.Reset();
    m_info.MergeFrom(m_assigner.GetContentsInfo());
    if (!m_sequence.Finish(m_slots))
        return Fail(m_sequence.GetErrorText());
    // The scan saw every note on with the bank the audio part follows: without an audio note
    // there, the audio part's own pass would find none either.
    if (m_sequence.HasAudioNotes() && m_audio.HasAudioNotes(midi.data(), midi.size())) {
        // The adpcm data is asked for only once audio notes are found, so files without them
        // convert without it.
        if (m_adpcm.empty())
            return Fail("Cannot find the adpcm data.");
        if (!m_audio.Build(m_adpcm))
            return Fail(m_audio.GetErrorText());
    }
    SetChannelTypes();
    bool anyFm = false;
    for (int c = 0; c < 16; ++c)
        anyFm = anyFm || !m_sequence.GetChannel(c).events.empty();
    const bool anyAudio = !m_audio.GetEvents().empty();
    if (!anyFm && !anyAudio)
        return Fail("No Effective MIDI data.");
    m_info.SetM2(anyFm ? M2Value() : 0);
    // FillChecks works on the finished image, with the contents position and length that
    // WriteImage records.
    WriteImage();
    if (!smaf::FillChecks(m_output, m_nCntiPos, m_nCntiLen, m_info.GetFirstCheckPosition(),
                          m_info.GetSecondCheckPosition()))
        return Fail("Invalid OutSize");
    return true;
}

// SMAF channel c belongs to part c / 4 at place c % 4, so channel 6 is place 2 of part 1. A
// channel on neither bank keeps its present entry.
void CSmfToSmafConverter::SetChannelTypes()
{
    for (int c = 0; c < 16; ++c) {
        CSmafFmPart::Channel& fc = m_fmParts[c / 4].channels[c % 4];
        const uint8_t msb = m_sequence.GetChannel(c).bankMsb;
        if (msb == smaf::kSmafMelodyBankMsb)
            fc = {2, 1, 0};
        else if (msb == smaf::kSmafDrumBankMsb)
            fc = {3, 0, 0};
    }
    // Runs after the bank loop because it overwrites those entries. Several SMAF channels can
    // carry the same MIDI channel, and all of them are marked.
    for (int m : m_assigner.GetLyricsChannels())
        for (int c = 0; c < 16; ++c)
            if (m_sequence.GetChannel(c).midiChannel == m)
                m_fmParts[c / 4].channels[c % 4] = {1, 1, 0};
}

// Larger of the voice-slot blocks in use (a block with a 4-operator voice counts twice and
// takes the next block) and the used SMAF channels divided by four, rounded up.
uint32_t CSmfToSmafConverter::M2Value() const
{
    uint32_t blocks = 0;
    for (int b = 0; b < 4;) {
        bool used = false;
        bool four = false;
        for (int i = 4 * b; i < 4 * b + 4; ++i) {
            const smaf::SmafVoiceSlot& s = m_slots[size_t(i)];
            if (!s.IsFree() && !s.IsPairHalf()) {
                used = true;
                four = four || s.operatorCount == 4;
            }
        }
        if (four) {
            // The second halves lie four slots higher, in the next block, so both blocks are
            // counted and skipped. With a 4-operator voice in slot 0, a 2-operator voice in slot 8
            // and five used channels, blocks is 3, channels give (5 + 3) / 4 = 2, and the result
            // is 3.
            blocks += 2;
            b += 2;
        } else {
            blocks += used ? 1 : 0;
            ++b;
        }
    }
    uint32_t channels = 0;
    for (int c = 0; c < 16; ++c)
        channels += m_sequence.GetChannel(c).program != smaf::kSmafSlotFree ? 1 : 0;
    return std::max(blocks, (channels + 3) / 4);
}

void CSmfToSmafConverter::PutBe32(uint32_t v)
{
    Put({uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// Copies four tag bytes without a terminator and leaves a zero size for EndChunk. The result is an
// index, not a pointer, because m_output may move as it grows.
size_t CSmfToSmafConverter::BeginChunk(const char tag[4])
{
    m_output.insert(m_output.end(), tag, tag + 4);
    const size_t sizePos = m_output.size();
    PutBe32(0);
    return sizePos;
}

void CSmfToSmafConverter::EndChunk(size_t sizePos)
{
    // The size covers what follows the size field: with sizePos 4 and 40 bytes written it is 32.
    // Inner chunks must therefore be closed before the outer one.
    const uint32_t size = uint32_t(m_output.size() - sizePos - 4);
    for (int i = 0; i < 4; ++i)
        m_output[sizePos + size_t(i)] = uint8_t(size >> (24 - 8 * i));
}

void CSmfToSmafConverter::WriteImage()
{
    m_output.clear();
    const size_t fileSize = BeginChunk("MMMD");
    m_nCntiPos = m_output.size();
    std::vector<uint8_t> cnti(m_info.GetWriteSize() + 20);
    // The buffer has 20 bytes to spare over GetWriteSize; the returned length says how much of it
    // counts.
    m_nCntiLen = m_info.Write(cnti);
    m_output.insert(m_output.end(), cnti.begin(), cnti.begin() + ptrdiff_t(m_nCntiLen));
    bool first = true;
    for (int b = 0; b < 4; ++b) {
        bool any = false;
        for (int c = 4 * b; c < 4 * b + 4; ++c)
            any = any || !m_sequence.GetChannel(c).events.empty();
        if (any) {
            // Voices go only into the first score track written, which need not be block 0.
            WriteScoreTrack(b, first);
            first = false;
        }
    }
    if (!m_audio.GetEvents().empty())
        WriteAudioTrack();
    // These two bytes come before EndChunk, so the file chunk's size includes them.
    Put({0, 0});
    EndChunk(fileSize);
}

// "MspI"/"AspI" body: "st" or "sp", ':', four bytes filled later, ',' per mark.
static size_t WriteSmafSeekChunk(std::vector<uint8_t>& out, const std::vector<smaf::SmafSeekMark>& marks)
{
    const size_t pos = out.size();
    // Eight bytes per mark. The result lets WriteSequence find the offset bytes of mark k at pos +
    // 8 * k + 3, so mark 2 has them at pos + 19 to pos + 22.
    for (const smaf::SmafSeekMark& m : marks)
        out.insert(out.end(), {uint8_t(m.name[0]), uint8_t(m.name[1]), ':', 0, 0, 0, 0, ','});
    return pos;
}

// Writes one block of four channels. The seek chunk must precede the sequence, since WriteSequence
// fills its offsets; without marks markPos stays 0 and is not used.
void CSmfToSmafConverter::WriteScoreTrack(int block, bool withVoices)
{
    const char tag[4] = {'M', 'T', 'R', char(block + 1)};
    const size_t track = BeginChunk(tag);
    const CSmafFmPart& part = m_fmParts[size_t(block)];
    const auto status = part.ChannelStatus();
    Put({part.formatType, part.sequenceType, TimebaseCode(m_nTimebase), TimebaseCode(m_nTimebase),
         status[0], status[1]});
    size_t markPos = 0;
    if (!m_sequence.GetSeekList().empty()) {
        const size_t seek = BeginChunk("MspI");
        markPos = WriteSmafSeekChunk(m_output, m_sequence.GetSeekList());
        EndChunk(seek);
    }
    if (withVoices) {
        const size_t voices = BeginChunk("Mtsu");
        WriteVoices();
        EndChunk(voices);
    }
    std::array<const smaf::SmafEventList*, 4> streams{};
    size_t count = 0;
    for (int c = 4 * block; c < 4 * block + 4; ++c)
        if (!m_sequence.GetChannel(c).events.empty())
            streams[count++] = &m_sequence.GetChannel(c).events;
    const size_t seq = BeginChunk("Mtsq");
    WriteSequence(std::span(streams).first(count), markPos);
    EndChunk(seq);
    EndChunk(track);
}

void CSmfToSmafConverter::WriteVoices()
{
    for (const smaf::SmafVoiceSlot& s : m_slots) {
        if (s.IsFree() || s.IsPairHalf())
            continue;
        const bool four = s.operatorCount == 4;
        // The third byte counts what follows it: 3 bytes up to the slot number, 2 for the voice,
        // 22 or 12 from the record and the closing F7, so 28 (0x1C) or 18 (0x12). Changing the
        // copied range means changing this count.
        Put({0xFF, 0xF0, uint8_t(four ? 0x1C : 0x12), 0x43, 0x03, s.slotNumber});
        if (s.IsDrum())
            Put({uint8_t(s.program + 0x80), s.drumNote});
        else
            Put({s.bankLsb, s.program});
        m_output.insert(m_output.end(), s.record.begin() + 3, s.record.begin() + (four ? 25 : 15));
        Put({0xF7});
    }
}

// Has the same layout as a score track, with the waves following the sequence, each tagged with
// its number as fourth byte.
void CSmfToSmafConverter::WriteAudioTrack()
{
    const char tag[4] = {'A', 'T', 'R', 0};
    const size_t track = BeginChunk(tag);
    Put({0, 0, uint8_t(m_audio.GetRate() == 4000 ? 0x10 : 0x11), 0, TimebaseCode(m_nTimebase),
         TimebaseCode(m_nTimebase)});
    size_t markPos = 0;
    if (!m_sequence.GetSeekList().empty()) {
        const size_t seek = BeginChunk("AspI");
        markPos = WriteSmafSeekChunk(m_output, m_sequence.GetSeekList());
        EndChunk(seek);
    }
    const size_t seq = BeginChunk("Atsq");
    // The audio events are repacked into a SmafEventList so that WriteSequence can treat them as a
    // single stream.
    smaf::SmafEventList audio;
    for (const SmafChannelEvent& e : m_audio.GetEvents())
        audio.push_back(e);
    const smaf::SmafEventList* stream = &audio;
    WriteSequence({&stream, 1}, markPos);
    EndChunk(seq);
    for (const smaf::SmafAudioWave& w : m_audio.GetWaves()) {
        const char waTag[4] = {'A', 'w', 'a', char(w.number)};
        const size_t wa = BeginChunk(waTag);
        m_output.insert(m_output.end(), w.bytes.begin(), w.bytes.end());
        EndChunk(wa);
    }
    EndChunk(track);
}

void CSmfToSmafConverter::WriteDuration(uint32_t d, bool shortForm)
{
    // The short form has one-byte durations only. Longer waits are made of 127-step fillers, each
    // followed by the empty event FF 00: 300 becomes two fillers and then 46.
    if (shortForm) {
        for (; d > 127; d -= 127)
            Put({0x7F, 0xFF, 0x00});
        Put({uint8_t(d)});
        return;
    }
    for (; d > smaftosmaf::kLongestDuration; d -= smaftosmaf::kLongestDuration)
        Put({0xFF, 0x7F, 0xFF, 0x00});
    if (d < 128)
        Put({uint8_t(d)});
    else
        Put({uint8_t(0x80 + (d - 128) / 128), uint8_t(d % 128)});
}

// Streams merged by time: the seek list first among equal times, except that a channel event
// of the same time goes before a stop mark. Each candidate has a key, its time above four
// order bits (a start mark 0, stream i i + 1, a stop mark 15), so the smallest key is the next
// to write and ties fall as described; an ended candidate's key is the largest value.
void CSmfToSmafConverter::WriteSequence(std::span<const smaf::SmafEventList* const> streams,
                                        size_t markPos)
{
    // Stream orders run from 1 to 14, because 0 and 15 in the four order bits belong to the seek
    // marks.
    constexpr size_t kMaxStreams = 14;
    constexpr uint64_t kEnded = std::numeric_limits<uint64_t>::max();
    if (streams.size() > kMaxStreams)
        throw std::logic_error("too many SMAF sequence streams");
    const auto& marks = m_sequence.GetSeekList();
    const size_t start = m_output.size();
    size_t nextMark = 0;
    const auto markKey = [&] {
        if (nextMark == marks.size())
            return kEnded;
        // Widening to 64 bits first keeps the top bits of the time. Only the next mark is a
        // candidate, so marks are written in list order.
        return uint64_t(marks[nextMark].time) << 4 | (marks[nextMark].name[1] == 'p' ? 15u : 0u);
    };
    // Each stream's next event and end, walked by pointer, and its key.
    struct Cursor {
        const uint8_t* at;
        const uint8_t* end;
    };
    // keys[i] is the key of stream i's next event, ahead[i] that of the event after it: a
    // stream's new key is at hand when it moves on, while the loads for the one after it run
    // beside the choice of the next event (the lists are packed, so each address comes from
    // the event before).
    std::array<Cursor, kMaxStreams> cursors{};
    std::array<uint64_t, kMaxStreams> keys{};
    std::array<uint64_t, kMaxStreams> ahead{};
    // c.at must point at an event, not at the end. The merge expects each stream to be sorted by
    // time.
    const auto keyAfter = [&](const Cursor& c, size_t order) {
        const uint8_t* next = smaf::SmafEventList::Next(c.at);
        return next == c.end ? kEnded : uint64_t(smaf::SmafEventList::Time(next)) << 4 | order;
    };
    const size_t count = streams.size();
    size_t events = 0;
    for (size_t i = 0; i < count; ++i) {
        const smaf::SmafEventList& s = *streams[i];
        cursors[i] = {s.Data(), s.Data() + s.ByteSize()};
        keys[i] = s.empty() ? kEnded : uint64_t(smaf::SmafEventList::Time(s.Data())) << 4 | (i + 1);
        ahead[i] = s.empty() ? kEnded : keyAfter(cursors[i], i + 1);
        events += s.size();
    }
    // An estimate to save reallocations, not a limit; the last 4 bytes are the end marker.
    m_output.reserve(m_output.size() + 8 * events + 8 * marks.size() + 4);
    // Bytes gather here and go to the output a piece at a time; a step writes at most
    // kStepRoom bytes, long durations excepted (those go straight to the output).
    constexpr size_t kStepRoom = 2 + smaf::SmafEventBytes::kCapacity;
    uint8_t buf[4096];
    size_t n = 0;
    const auto flush = [&] {
        m_output.insert(m_output.end(), buf, buf + n);
        n = 0;
    };
    // The duration d: one byte below 128, two up to the longest, else the repeat form.
    const auto duration = [&](uint32_t d, bool shortForm) {
        if (d < 128) {
            buf[n++] = uint8_t(d);
        } else if (!shortForm && d <= smaftosmaf::kLongestDuration) {
            buf[n++] = uint8_t(0x80 + (d - 128) / 128);
            buf[n++] = uint8_t(d % 128);
        } else {
            // Buffered bytes must reach the output first, or the long duration would land ahead of
            // them.
            flush();
            WriteDuration(d, shortForm);
        }
    };
    uint64_t nextMarkKey = markKey();
    uint32_t prev = 0;
    for (;;) {
        uint64_t best = nextMarkKey;
        for (size_t i = 0; i < count; ++i)
            best = std::min(best, keys[i]);
        if (best == kEnded)
            break;
        // Checked before each step, so the writes below need no bounds test.
        if (n > sizeof buf - kStepRoom)
            flush();
        const uint32_t time = uint32_t(best >> 4);
        // A time earlier than the last one written gives 0 instead of wrapping.
        const uint32_t d = time >= prev ? time - prev : 0;
        const size_t order = size_t(best & 15);
        if (order == 0 || order == 15) {
            const bool isStart = marks[nextMark].name[1] == 't';
            // A start mark at time 0 needs no bytes. Other marks write a duration and the empty
            // event FF 00, so that a position exists at their exact time.
            if (!isStart || time != 0) {
                duration(d, false);
                buf[n++] = 0xFF;
                buf[n++] = 0x00;
                prev = time;
            }
            // Counts from the first sequence byte, including bytes still in buf, and points just
            // after the mark's own empty event.
            const uint32_t offset = uint32_t(m_output.size() + n - start);
            const size_t at = markPos + 8 * nextMark + 3;
            for (int i = 0; i < 4; ++i)
                m_output[at + size_t(i)] = uint8_t(offset >> (24 - 8 * i));
            ++nextMark;
            nextMarkKey = markKey();
            continue;
        }
        Cursor& c = cursors[order - 1];
        const std::span<const uint8_t> bytes = smaf::SmafEventList::Bytes(c.at);
        c.at = smaf::SmafEventList::Next(c.at);
        // After the last event ahead is already kEnded, so the stream drops out of the choice and
        // needs no further load.
        keys[order - 1] = ahead[order - 1];
        if (c.at != c.end)
            ahead[order - 1] = keyAfter(c, order);
        const size_t length = smaftosmaf::EventLength(bytes);
        // prev is left alone, so the time of a skipped event goes into the duration of the next
        // one written.
        if (length == 0)
            continue;
        duration(d, smaftosmaf::IsExclusive(bytes));
        // The copy has a fixed size, so kCapacity bytes must be readable at the source even for a
        // short event; kStepRoom allows for the same amount in buf.
        std::memcpy(buf + n, bytes.data(), smaf::SmafEventBytes::kCapacity);  // length of them kept
        n += length;
        prev = time;
    }
    flush();
    Put({0, 0, 0, 0});
}

// outSize holds the capacity on entry and the written size on success; on failure it is 0. A null
// out counts as capacity 0, so a finished image then fails with "Invalid OutSize".
bool ConvertSmfToSmaf(const uint8_t* midi, size_t midiLength, uint8_t* out, size_t* outSize,
                      const uint8_t* voiceData, size_t voiceDataSize, const uint8_t* adpcm,
                      size_t adpcmLength, std::string* error)
{
    if (outSize == nullptr)
        return false;
    const size_t capacity = out == nullptr ? 0 : *outSize;
    *outSize = 0;
    // A new converter per call keeps channel types, audio events and slots from carrying over.
    auto converter = std::make_unique<CSmfToSmafConverter>();
    converter->SetVoiceData(voiceData == nullptr ? std::span<const uint8_t>{}
                                                 : std::span<const uint8_t>(voiceData, voiceDataSize));
    converter->SetAdpcmData(adpcm == nullptr ? std::span<const uint8_t>{}
                                             : std::span<const uint8_t>(adpcm, adpcmLength));
    std::string text;
    const bool ok = converter->Convert(
        midi == nullptr ? std::span<const uint8_t>{} : std::span<const uint8_t>(midi, midiLength),
        out == nullptr ? std::span<uint8_t>{} : std::span<uint8_t>(out, capacity), text);
    if (ok)
        *outSize = converter->GetOutputSize();
    if (error != nullptr)
        *error = ok ? std::string() : text;
    return ok;
}

// Returns 1 on success, 0 when the conversion fails, and 65535 for unusable arguments or an
// unregistered resource id. In the 65535 cases error and outSize are left as they were.
int ConvertSmfToSmafWithVoices(const uint8_t* midi, size_t midiLength, uint8_t* out,
                               size_t* outSize, const uint8_t* adpcm, size_t adpcmLength,
                               std::string* error, int resourceId)
{
    if (midi == nullptr || midiLength == 0 || out == nullptr || outSize == nullptr || *outSize == 0)
        return 65535;
    const std::span<const uint8_t> voices = smaf::FindResource(smaf::kVoiceDataType, resourceId);
    if (voices.empty())
        return 65535;
    return ConvertSmfToSmaf(midi, midiLength, out, outSize, voices.data(), voices.size(), adpcm,
                            adpcmLength, error)
        ? 1
        : 0;
}
