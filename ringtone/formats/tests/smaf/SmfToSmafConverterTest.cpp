// Hand-written MIDI files converted into whole SMAF images; chunks listed from the file layout.
#include "ringtone/smaf/SmfToSmafConverter.h"
#include "ringtone/smaf/SmafVoiceData.h"

#include "SmafTestBytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using smaftest::AdpBlock;
using smaftest::Bytes;
using smaftest::HexBytes;
using smaftest::MidiFile0;

// The first byte is widened before the shift, because a value of 0x80 or more shifted by 24 would
// not fit an int. Nothing checks that four bytes are there; callers see to that.
uint32_t ConvBe32(const Bytes& b, size_t p)
{
    return uint32_t(b[p]) << 24 | b[p + 1] << 16 | b[p + 2] << 8 | b[p + 3];
}

std::string ConvTag(const Bytes& b, size_t p)
{
    std::string t;
    // Some tags end in a small number instead of a letter. Adding '0' makes it readable: 'M', 'T',
    // 'R' and the byte 1 become "MTR1".
    for (size_t i = 0; i < 4; ++i)
        t += (b[p + i] >= 0x20 && b[p + i] < 0x7F) ? char(b[p + i]) : char('0' + b[p + i]);
    return t;
}

// "tag" per chunk in file order; tracks list their sub-chunks after their 6-byte header:
// "MTR1[MspI Mtsu Mtsq]".
std::string ListChunks(const Bytes& f)
{
    std::string out = ConvTag(f, 0);
    // The walk starts behind the 8-byte file header and leaves out the last two bytes, which
    // belong to no chunk. The subtraction is unsigned, so the image must not be empty.
    for (size_t p = 8; p + 8 <= f.size() - 2;) {
        const std::string tag = ConvTag(f, p);
        const uint32_t size = ConvBe32(f, p + 4);
        out += " " + tag;
        if (tag.rfind("MTR", 0) == 0 || tag.rfind("ATR", 0) == 0) {
            out += "[";
            // A track's sub-chunks begin after its 8-byte chunk header and its 6-byte track
            // header, at p + 14. That is also the one place where no separating space is written.
            for (size_t q = p + 8 + 6; q + 8 <= p + 8 + size;) {
                out += (q == p + 14 ? "" : " ") + ConvTag(f, q);
                q += 8 + ConvBe32(f, q + 4);
            }
            out += "]";
        }
        p += 8 + size;
    }
    return out;
}

// The bytes of the first sub-chunk with that tag.
Bytes SubChunk(const Bytes& f, const std::string& tag)
{
    // Goes byte by byte instead of chunk by chunk, so a sub-chunk is found without first parsing
    // its track. The first place where the four tag bytes match wins, and without a match the
    // result is empty, which is why callers check sizes before indexing.
    for (size_t p = 8; p + 8 <= f.size(); ++p)
        if (ConvTag(f, p) == tag)
            return Bytes(f.begin() + ptrdiff_t(p + 8), f.begin() + ptrdiff_t(p + 8 + ConvBe32(f, p + 4)));
    return {};
}

struct Converted {
    bool ok = false;
    std::string error;
    Bytes image;
};

Converted Convert(const Bytes& midi, const Bytes& adpcm = {})
{
    Converted c;
    const auto voices = smaf::FindResource(smaf::kVoiceDataType, smaf::kVoiceDataId);
    // Sized generously from both inputs, so that ordinary cases do not run into the capacity
    // error, which has its own test.
    Bytes out(adpcm.size() + 10 * midi.size() + 4096);
    // Goes in as the capacity of out and comes back as the number of bytes written.
    size_t size = out.size();
    // An empty block is passed as a null pointer with size 0, which stands for having no ADPCM
    // data.
    c.ok = ConvertSmfToSmaf(midi.data(), midi.size(), out.data(), &size, voices.data(),
                            voices.size(), adpcm.empty() ? nullptr : adpcm.data(), adpcm.size(),
                            &c.error);
    // After a failed conversion the returned size is 0, so the image ends up empty; the error
    // table relies on that.
    out.resize(size);
    c.image = out;
    return c;
}

// One melody voice on MIDI channel 1 (reserve 1, program 0), a one-beat note 60.
const Bytes kMelody = MidiFile0({{0, "B0 00 7A"}, {0, "B0 20 00"}, {0, "B0 37 01"}, {0, "C0 00"},
                                 {0, "90 3C 64"}, {125, "80 3C 00"}});

struct ErrorCase {
    const char* name;
    Bytes midi;
    Bytes adpcm;
    const char* message;
};

TEST(SmfToSmafConverter, ErrorTable)
{
    Bytes format1 = kMelody;
    // Byte 9 is the low byte of the format field, and bytes 12 and 13 below are the division.
    format1[9] = 1;
    Bytes riff = kMelody;
    riff[0] = 'R', riff[1] = 'I', riff[2] = 'F', riff[3] = 'F';
    Bytes division0 = kMelody;
    division0[12] = division0[13] = 0;
    // Thirteen bytes are one short of the 14-byte header chunk, so that file does not count as a
    // MIDI file. In the case with a block, its one entry is for program 2, note 1, while the file
    // plays note 5, so the audio part reports the same message as for a missing block.
    const ErrorCase cases[] = {
        {"format 1", format1, {}, "This SMF is not Format0."},
        {"RIFF", riff, {}, "This is not SMF."},
        {"division 0", division0, {}, "This is not SMF."},
        {"header only", Bytes(kMelody.begin(), kMelody.begin() + 13), {}, "This is not SMF."},
        {"meta events only", MidiFile0({{0, "FF 51 03 07 A1 20"}, {0, "FF 01 03 61 62 63"}}), {},
         "No Effective MIDI data."},
        {"audio note without block",
         MidiFile0({{0, "C9 02"}, {0, "99 05 64"}, {10, "89 05 00"}}), {},
         "Cannot find the adpcm data."},
        {"audio part message",
         MidiFile0({{0, "C9 02"}, {0, "99 05 64"}, {10, "89 05 00"}}),
         AdpBlock({{2, 1, 8000, {1}}}), "Cannot find the adpcm data."},
        {"voice assigner message", MidiFile0({{0, "B0 00 79"}}), {},
         "MidiCh 1 : Wrong BankSelectMSB 121."},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Converted r = Convert(c.midi, c.adpcm);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.message);
        EXPECT_TRUE(r.image.empty());
    }
}

// The audio part is asked only when the sequence scan saw an audio note: both must follow the
// bank selects alike (without a block, an audio note fails with the audio part's message).
TEST(SmfToSmafConverter, AudioNotesFollowTheBankSelects)
{
    // Bank MSB 0x7B selects drums and 0x7A melody, and channel 10 starts on drums. A drum note
    // outside 13 to 91, such as 5 or 92 (0x5C), is an audio note. The first bank select on a
    // channel decides, and one that comes after the note no longer changes it.
    const struct {
        const char* name;
        Bytes midi;
        bool audio;
    } cases[] = {
        {"key 5 on channel 10", MidiFile0({{0, "C9 02"}, {0, "99 05 64"}, {10, "89 05 00"}}), true},
        {"key 92 on channel 10", MidiFile0({{0, "C9 02"}, {0, "99 5C 64"}, {10, "89 5C 00"}}), true},
        {"channel 1 on the drum bank",
         MidiFile0({{0, "B0 00 7B"}, {0, "C0 02"}, {0, "90 05 64"}, {10, "80 05 00"}}), true},
        {"channel 10 on the melody bank",
         MidiFile0({{0, "B9 00 7A"}, {0, "99 05 64"}, {10, "89 05 00"}}), false},
        {"second bank select ignored",
         MidiFile0({{0, "B9 00 7A"}, {0, "B9 00 7B"}, {0, "99 05 64"}, {10, "89 05 00"}}), false},
        {"bank select after the program, same bank",
         MidiFile0({{0, "C9 02"}, {0, "B9 00 7B"}, {0, "99 05 64"}, {10, "89 05 00"}}), true},
        {"bank select after the note",
         MidiFile0({{0, "99 05 64"}, {10, "89 05 00"}, {0, "B9 00 7A"}}), true},
        {"melody channel", MidiFile0({{0, "90 05 64"}, {10, "80 05 00"}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Converted r = Convert(c.midi);
        // Only the audio message matters here. A case without an audio note may convert or fail
        // with another text, which is then printed on a mismatch.
        EXPECT_EQ(r.error == "Cannot find the adpcm data.", c.audio) << r.error;
    }
}

// The voice assigner and the sequence scan read the track together, each with its own reader:
// the assigner's drops running status at a meta or exclusive (a data byte there ends its read)
// and reads on past an end-of-track event; its errors come before the scan's. A bank MSB of
// 0x79 is an error to the assigner only; aftertouch is an error to the scan only.
TEST(SmfToSmafConverter, VoiceAndSequenceScansKeepTheirReaders)
{
    const char* const wrongMsb = "MidiCh 1 : Wrong BankSelectMSB 121.";
    // Each case plays one ordinary note, so the conversion can succeed when no error is raised.
    // The closing bytes 00 79 are controller 0 with value 0x79 if the running status B0 still
    // holds. The sequence scan accepts them, so a case converts when the assigner has stopped
    // reading before that point, and fails with its message when it has not.
    const struct {
        const char* name;
        Bytes midi;
        const char* error;  // "" converts
    } cases[] = {
        {"data byte after a meta ends the assigner's read",
         MidiFile0({{0, "B0 00 7A"}, {0, "B0 20 00"}, {0, "B0 37 01"}, {0, "C0 00"}, {0, "90 3C 64"},
                    {125, "80 3C 00"}, {0, "B0 07 64"}, {0, "FF 01 01 61"}, {0, "00 79"}}),
         ""},
        {"data byte after an exclusive ends the assigner's read",
         MidiFile0({{0, "B0 00 7A"}, {0, "B0 20 00"}, {0, "B0 37 01"}, {0, "C0 00"}, {0, "90 3C 64"},
                    {125, "80 3C 00"}, {0, "B0 07 64"}, {0, "F0 01 F7"}, {0, "00 79"}}),
         ""},
        {"status byte after a meta is read by both",
         MidiFile0({{0, "B0 00 7A"}, {0, "B0 20 00"}, {0, "B0 37 01"}, {0, "C0 00"}, {0, "90 3C 64"},
                    {125, "80 3C 00"}, {0, "B0 07 64"}, {0, "FF 01 01 61"}, {0, "B0 00 79"}}),
         wrongMsb},
        {"running status without a meta is read by both",
         MidiFile0({{0, "B0 00 7A"}, {0, "B0 20 00"}, {0, "B0 37 01"}, {0, "C0 00"}, {0, "90 3C 64"},
                    {125, "80 3C 00"}, {0, "B0 07 64"}, {0, "00 79"}}),
         wrongMsb},
        {"the assigner reads past the end of the track",
         MidiFile0({{0, "B0 00 7A"}, {0, "B0 20 00"}, {0, "B0 37 01"}, {0, "C0 00"}, {0, "90 3C 64"},
                    {125, "80 3C 00"}, {0, "FF 2F 00"}, {0, "B0 00 79"}}),
         wrongMsb},
        {"the assigner's error after the scan's",
         MidiFile0({{0, "B0 00 7A"}, {0, "B0 20 00"}, {0, "B0 37 01"}, {0, "C0 00"}, {0, "A0 3C 10"},
                    {0, "90 3C 64"}, {125, "80 3C 00"}, {0, "B0 00 79"}}),
         wrongMsb},
        {"the scan's error alone",
         MidiFile0({{0, "B0 00 7A"}, {0, "B0 20 00"}, {0, "B0 37 01"}, {0, "C0 00"}, {0, "A0 3C 10"},
                    {0, "90 3C 64"}, {125, "80 3C 00"}}),
         "MidiCh 1 : Cannot use AfterTouch."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Converted r = Convert(c.midi);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.ok, std::string(c.error).empty());
    }
}

TEST(SmfToSmafConverter, OneMelodyVoiceGivesOneScoreTrack)
{
    const Converted r = Convert(kMelody);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(ListChunks(r.image), "MMMD CNTI MTR1[MspI Mtsu Mtsq]");
    const Bytes cnti = SubChunk(r.image, "CNTI");
    ASSERT_GE(cnti.size(), 10u);
    // The entry sits at offset 5: "M2:", the count as a raw byte and not a digit, then a comma.
    // The length 5 is given because a count of 0 would otherwise end the literal early.
    EXPECT_EQ(std::string(cnti.begin() + 5, cnti.begin() + 10), std::string("M2:\x01,", 5));
    // The size field at offset 4 counts the bytes after the 8-byte file header, including the two
    // at the very end.
    EXPECT_EQ(ConvBe32(r.image, 4), r.image.size() - 8);
    // Header: format 0, sequence 0, codes 2 and 2, channel 0 an FM channel with its key flag.
    const Bytes tr = SubChunk(r.image, "MTR1");
    ASSERT_GE(tr.size(), 6u);
    // The last two bytes hold one nibble for each of four channels, channel 0 in the high nibble
    // of the first byte. Unused channels are 0xA too, so this plain melody channel looks the same
    // as they do.
    EXPECT_EQ(Bytes(tr.begin(), tr.begin() + 6), HexBytes("00 00 02 02 AA AA"));
}

TEST(SmfToSmafConverter, OutputLongerThanCapacity)
{
    const auto voices = smaf::FindResource(smaf::kVoiceDataType, smaf::kVoiceDataId);
    Bytes out(40);
    size_t size = out.size();
    std::string error;
    EXPECT_FALSE(ConvertSmfToSmaf(kMelody.data(), kMelody.size(), out.data(), &size,
                                  voices.data(), voices.size(), nullptr, 0, &error));
    EXPECT_EQ(error, "Invalid OutSize");
    // A buffer that is too small sets the size to 0; the length that would have been needed is not
    // reported.
    EXPECT_EQ(size, 0u);
}

TEST(SmfToSmafConverter, WithVoicesArgumentsAndResource)
{
    Bytes out(4096);
    size_t size = out.size();
    size_t zero = 0;
    std::string error;
    // The result has three values: 65535 for unusable arguments or a missing voice resource, 0 for
    // a failed conversion with a message, and 1 for success. Each of the first five calls spoils
    // one argument.
    EXPECT_EQ(ConvertSmfToSmafWithVoices(nullptr, 10, out.data(), &size, nullptr, 0, &error, 103), 65535);
    EXPECT_EQ(ConvertSmfToSmafWithVoices(kMelody.data(), 0, out.data(), &size, nullptr, 0, &error, 103), 65535);
    EXPECT_EQ(ConvertSmfToSmafWithVoices(kMelody.data(), kMelody.size(), nullptr, &size, nullptr, 0, &error, 103), 65535);
    EXPECT_EQ(ConvertSmfToSmafWithVoices(kMelody.data(), kMelody.size(), out.data(), nullptr, nullptr, 0, &error, 103), 65535);
    EXPECT_EQ(ConvertSmfToSmafWithVoices(kMelody.data(), kMelody.size(), out.data(), &zero, nullptr, 0, &error, 103), 65535);
    // All arguments are usable here, but there is no voice set under id 104, which counts as a
    // call that cannot start and not as a failed conversion.
    EXPECT_EQ(ConvertSmfToSmafWithVoices(kMelody.data(), kMelody.size(), out.data(), &size, nullptr, 0, &error, 104), 65535);
    // The size has not been set again since the start, so this call also needs the refused calls
    // before it to have left the capacity in place.
    EXPECT_EQ(ConvertSmfToSmafWithVoices(kMelody.data(), kMelody.size(), out.data(), &size, nullptr, 0, &error, 103), 1);
    EXPECT_EQ(size, Convert(kMelody).image.size());
    const Bytes format1 = [] { Bytes b = kMelody; b[9] = 1; return b; }();
    // After the successful call, size holds the length of the image, so the capacity has to be
    // restored for the next call.
    size = out.size();
    EXPECT_EQ(ConvertSmfToSmafWithVoices(format1.data(), format1.size(), out.data(), &size, nullptr, 0, &error, 103), 0);
    EXPECT_EQ(error, "This SMF is not Format0.");
}

TEST(SmfToSmafConverter, LongPauseAndStartMarkAtZero)
{
    // Two notes 20000 units apart (division 125: one tick per unit).
    const Converted r = Convert(MidiFile0({{0, "B0 37 01"}, {0, "C0 00"}, {0, "90 3C 64"},
                                           {10, "80 3C 00"}, {19990, "90 3C 64"}, {10, "80 3C 00"}}));
    ASSERT_TRUE(r.ok) << r.error;
    const Bytes seq = SubChunk(r.image, "Mtsq");
    // The 20000 units run from the first note's start to the second's and exceed the longest
    // two-byte duration. FF 7F is 128 * 128 + 127 = 16511, FF 00 is a no-operation event, and 9A
    // 21 is 27 * 128 + 33 = 3489, which together make 20000.
    const Bytes pause = HexBytes("FF 7F FF 00 9A 21");
    EXPECT_NE(std::search(seq.begin(), seq.end(), pause.begin(), pause.end()), seq.end());
    // The start mark at 0 writes nothing and its offset is 0; the stop mark's offset points
    // just past its no-operation event.
    const Bytes seek = SubChunk(r.image, "MspI");
    // Two entries of 8 bytes: a three-character name ending in a colon, a big-endian offset into
    // the sequence and a comma. The start offset is therefore at 3 and the stop offset at 8 + 3 =
    // 11.
    ASSERT_EQ(seek.size(), 16u);
    EXPECT_EQ(Bytes(seek.begin(), seek.begin() + 8), HexBytes("73 74 3A 00 00 00 00 2C"));
    const uint32_t stop = ConvBe32(seek, 11);
    ASSERT_GE(stop, 2u);
    ASSERT_LE(stop, seq.size());
    EXPECT_EQ(seq[stop - 2], 0xFF);
    EXPECT_EQ(seq[stop - 1], 0x00);
    // The sequence closes with four zero bytes, which follow the last event.
    EXPECT_EQ(Bytes(seq.end() - 4, seq.end()), HexBytes("00 00 00 00"));
}

TEST(SmfToSmafConverter, AudioOnlyGivesAudioTrackAndM2Zero)
{
    // The block's entry has to carry the program and note that the file plays, 2 and 3, for the
    // audio part to find its wave. Note 3 is below 13, so no FM voice is requested and no score
    // track appears.
    const Converted r = Convert(MidiFile0({{0, "C9 02"}, {0, "99 03 64"}, {100, "89 03 00"}}),
                                AdpBlock({{2, 3, 4000, {0x12, 0x34, 0x56}}}));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(ListChunks(r.image), "MMMD CNTI ATR0[AspI Atsq Awa1]");
    // The ADPCM bytes go into the wave chunk unchanged.
    EXPECT_EQ(SubChunk(r.image, "Awa1"), (Bytes{0x12, 0x34, 0x56}));
    const Bytes atr = SubChunk(r.image, "ATR0");
    ASSERT_GE(atr.size(), 6u);
    EXPECT_EQ(Bytes(atr.begin(), atr.begin() + 6), HexBytes("00 00 10 00 02 02"));
    const Bytes cnti = SubChunk(r.image, "CNTI");
    EXPECT_EQ(std::string(cnti.begin() + 5, cnti.begin() + 10), std::string("M2:\x00,", 5));
}

TEST(SmfToSmafConverter, M2AndChannelStatusTable)
{
    // Controller 0x37 is the channel reserve: raising it from 1 to 5 for the same voice lifts M2
    // from 1 to 2. A nibble of 3 marks a drum channel. The cue bytes spell "$Lyrc:1:", which turns
    // channel 0's nibble from A into 9.
    const struct {
        const char* name;
        Bytes midi;
        int m2;
        const char* header;  // the score track's 6-byte header
    } cases[] = {
        {"2-operator voice", kMelody, 1, "00 00 02 02 AA AA"},
        {"4-operator voice (slot block counts twice)",
         MidiFile0({{0, "B0 00 7A"}, {0, "B0 20 01"}, {0, "B0 37 01"}, {0, "C0 00"},
                    {0, "90 3C 64"}, {125, "80 3C 00"}}), 2, "00 00 02 02 AA AA"},
        {"five channels of one voice",
         MidiFile0({{0, "B0 00 7A"}, {0, "B0 20 00"}, {0, "B0 37 05"}, {0, "C0 00"},
                    {0, "90 3C 64"}, {125, "80 3C 00"}}), 2, "00 00 02 02 AA AA"},
        {"drum voices on channels 0 and 1",
         MidiFile0({{0, "B9 37 02"}, {0, "C9 00"}, {0, "99 23 64"}, {10, "89 23 00"},
                    {0, "99 26 64"}, {10, "89 26 00"}}), 1, "00 00 02 02 33 AA"},
        {"lyrics cue names channel 1",
         MidiFile0({{0, "FF 07 08 24 4C 79 72 63 3A 31 3A"}, {0, "B0 37 01"}, {0, "C0 00"},
                    {0, "90 3C 64"}, {125, "80 3C 00"}}), 1, "00 00 02 02 9A AA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Converted r = Convert(c.midi);
        ASSERT_TRUE(r.ok) << r.error;
        const Bytes cnti = SubChunk(r.image, "CNTI");
        // Offset 8 is the raw count byte, after the three characters "M2:" that begin at 5.
        EXPECT_EQ(cnti[8], c.m2);
        const Bytes tr = SubChunk(r.image, "MTR1");
        ASSERT_GE(tr.size(), 6u);
        EXPECT_EQ(Bytes(tr.begin(), tr.begin() + 6), HexBytes(c.header));
    }
}

TEST(SmfToSmafConverter, MarksAtTheTimeOfChannelEvents)
{
    // START at 5 with a note at 5: the mark's no-operation goes first. STOP at 25 with a volume
    // event at 25: the volume goes first, so the stop's no-operation follows a zero duration.
    const Converted r = Convert(MidiFile0({{0, "B0 37 01"}, {0, "C0 00"}, {5, "FF 07 05 53 54 41 52 54"},
                                           {0, "90 3C 64"}, {10, "80 3C 00"}, {10, "B0 07 64"},
                                           {0, "FF 07 04 53 54 4F 50"}}));
    ASSERT_TRUE(r.ok) << r.error;
    const Bytes seq = SubChunk(r.image, "Mtsq");
    const Bytes seek = SubChunk(r.image, "MspI");
    ASSERT_EQ(seek.size(), 16u);
    const uint32_t start = ConvBe32(seek, 3);
    // The check reads three bytes before the offset and one byte at it, hence at least 3 and
    // strictly below the size. The stop check below reads nothing at its offset, so there the size
    // itself is allowed.
    ASSERT_GE(start, 3u);
    ASSERT_LT(start, seq.size());
    // Read as duration 5, then the no-operation FF 00; the offset points just past it, at the zero
    // duration of the note that starts at the same time.
    EXPECT_EQ(Bytes(seq.begin() + start - 3, seq.begin() + start + 1), HexBytes("05 FF 00 00"));
    const uint32_t stop = ConvBe32(seek, 11);
    ASSERT_GE(stop, 3u);
    ASSERT_LE(stop, seq.size());
    EXPECT_EQ(Bytes(seq.begin() + stop - 3, seq.begin() + stop), HexBytes("00 FF 00"));
}

TEST(SmfToSmafConverter, SameInputSameBytes)
{
    // Two runs in one process must agree byte for byte, so nothing in the image may depend on the
    // time or on leftover memory.
    EXPECT_EQ(Convert(kMelody).image, Convert(kMelody).image);
}

TEST(SmafFmPart, ChannelStatusNibbles)
{
    CSmafFmPart part;
    part.channels[0] = {1, 1, 0};
    part.channels[1] = {3, 0, 0};
    // Channel 0 gives nibble 9 and channel 1 gives 3, packed high nibble first into 0x93. The two
    // channels left at their defaults give A each.
    EXPECT_EQ(part.ChannelStatus(), (std::array<uint8_t, 2>{0x93, 0xAA}));
    EXPECT_EQ(CSmfToSmafConverter::TimebaseCode(4), 2);
    EXPECT_EQ(CSmfToSmafConverter::TimebaseCode(20), 17);
    // A timebase of 7 has no code of its own and gets the same code as 4.
    EXPECT_EQ(CSmfToSmafConverter::TimebaseCode(7), 2);
}

} // namespace
