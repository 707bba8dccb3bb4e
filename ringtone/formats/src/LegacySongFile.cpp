/*
 * Reads an older song file into a song through a score editor: a 600-byte header with one of two
 * signatures, then for each track a 12-byte head followed by 8 bytes per note.
 * CLegacySongFileReader goes strictly forward, so each block has to be consumed whole before the
 * next one is read. A short header, an unknown signature or a cut-off track gives null, while a
 * track the editor refuses just ends the reading. CLegacyOlderSongReader wraps this and returns a
 * clone.
 */
#include "ringtone/OlderFiles.h"

#include "core/File.h"
#include "ringtone/PitchFold.h"
#include "ringtone/Song.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

namespace vxoldfiles {

int32_t LegacyLength(uint8_t byte)
{
    // Byte:        1   2  3  4  5  6  7  8  9 10 11 12
    // Length code: 11 10  8  9  7  6  -  4  3  2  1  0   (every other byte: a quarter)
    static constexpr int32_t kCodes[] = {5, 11, 10, 8, 9, 7, 6, 5, 4, 3, 2, 1, 0};
    // Bytes 0 and 7 find the quarter in the table itself; 13 and above get it from the bounds
    // test.
    return byte < std::size(kCodes) ? kCodes[byte] : 5;
}

int32_t LegacyAttributes(uint8_t flags)
{
    int32_t attr = 0;
    if (flags & 0x02)
        attr |= CNote::attrTenuto;
    if (flags & 0x04)
        attr |= CNote::attrStaccato;
    if (flags & 0x40)
        attr |= CNote::attrTie;
    if (flags & 0x20)
        attr |= CNote::attrSlur;
    // Three different bits end in the one triplet mark, so the original bit cannot be told from
    // the result. Bit 0x01 is ignored.
    if (flags & (0x08 | 0x10 | 0x80))
        attr |= CNote::attrTriplet;
    return attr;
}

} // namespace vxoldfiles

namespace {

namespace legacy {
constexpr size_t kHeaderSize = 600;
constexpr size_t kSignatureSize = 20;
constexpr char kSignatureA[] = "MorvanVevorChakuMelo";
constexpr char kSignatureB[] = "VelantrixRingToneFil";
constexpr size_t kKey = 80;
constexpr size_t kMode = 81;
constexpr size_t kFirstBeat = 82;
// The text fields are back to back: 84 + 256 = 340 starts the artist, and 340 + 256 = 596 is the
// time signature.
constexpr size_t kTitle = 84;
constexpr size_t kArtist = 340;
constexpr size_t kTextField = 256;
constexpr size_t kTimeSignature = 596;
constexpr size_t kTempo = 597;
constexpr size_t kTrackCount = 598;
constexpr size_t kTrackHeadSize = 12;
constexpr size_t kNoteSize = 8;
constexpr uint8_t kRestByte = 0xFF;
constexpr uint8_t kInstrument65Mark = 0x55;  // 'U'
// The literals carry a terminating zero that the file does not have, hence the + 1. The comparison
// in Read relies on 20 characters in both.
static_assert(sizeof kSignatureA == kSignatureSize + 1 && sizeof kSignatureB == kSignatureSize + 1);
} // namespace legacy

// Reads exactly size bytes; false when the file ends first.
bool ReadLegacyBytes(CFile& file, uint8_t* buf, size_t size)
{
    // Read may deliver less than asked, so it is repeated until the block is full. A size of 0
    // succeeds, which lets a track without notes pass.
    while (size > 0) {
        const size_t got = file.Read(buf, size);
        if (got == 0)
            return false;
        buf += got;
        size -= got;
    }
    return true;
}

// Lowest byte first, for at most 4 bytes, as a larger size would shift beyond 32 bits. Example: 2C
// 01 gives 300.
uint32_t LegacyLe(const uint8_t* p, size_t size)
{
    uint32_t v = 0;
    for (size_t i = 0; i < size; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

std::string LegacyText(const uint8_t* field)
{
    // A text that fills its field has no terminator, so the scan is bounded by the field size.
    return std::string(reinterpret_cast<const char*>(field), strnlen(reinterpret_cast<const char*>(field),
                                                                     legacy::kTextField));
}

// Numerator and denominator of a time-signature code; 4/4 for any unlisted code.
std::pair<int32_t, int32_t> LegacyTimeSignature(uint8_t code)
{
    switch (code) {
    case 1: return {1, 4};
    case 2: return {2, 4};
    case 3: return {3, 4};
    case 5: return {5, 4};
    case 6: return {12, 8};
    case 7: return {7, 4};
    default: return {4, 4};
    }
}

} // namespace

CSong* CLegacySongFileReader::Read()
{
    CScoreEditor& editor = NewEditor();
    std::array<uint8_t, legacy::kHeaderSize> head{};
    if (!ReadLegacyBytes(m_file, head.data(), head.size()))
        return nullptr;
    if (std::memcmp(head.data(), legacy::kSignatureA, legacy::kSignatureSize) != 0
        && std::memcmp(head.data(), legacy::kSignatureB, legacy::kSignatureSize) != 0)
        return nullptr;

    editor.SetTitleArtist(LegacyText(&head[legacy::kTitle]), LegacyText(&head[legacy::kArtist]));
    editor.SetTempo(head[legacy::kTempo]);
    editor.SetMasterVolume(100);
    const auto [numerator, denominator] = LegacyTimeSignature(head[legacy::kTimeSignature]);
    editor.SetTimeSignature(numerator, denominator, int32_t(LegacyLe(&head[legacy::kFirstBeat], 2)));
    editor.SetKey(head[legacy::kMode] == 0 ? 0 : 1, head[legacy::kKey] % 12);

    const uint32_t trackCount = LegacyLe(&head[legacy::kTrackCount], 2);
    std::vector<uint8_t> records;
    for (uint32_t t = 0; t < trackCount; ++t) {
        uint8_t trackHead[legacy::kTrackHeadSize];
        if (!ReadLegacyBytes(m_file, trackHead, sizeof trackHead))
            return nullptr;
        int32_t instrument = trackHead[4] < 128 ? int32_t(trackHead[4]) : CTrack::kPercussion;
        // The mark is tested last and overrides both a program number and percussion.
        if (trackHead[6] == legacy::kInstrument65Mark)
            instrument = CScoreEditor::kDefaultInstrument;
        const int32_t volume = trackHead[5];

        // The count is checked against the bytes left before anything is allocated for it.
        const uint32_t noteCount = LegacyLe(&trackHead[8], 4);
        if (noteCount > m_file.GetRemaining() / legacy::kNoteSize)
            return nullptr;
        // All records are read, including those beyond the kept ones, so that the stream stands at
        // the next track head.
        records.resize(size_t(noteCount) * legacy::kNoteSize);
        if (!ReadLegacyBytes(m_file, records.data(), records.size()))
            return nullptr;

        // The song refuses a 101st track: what follows is not read.
        if (!editor.AddTrack(instrument, volume, {}))
            break;
        // Notes past a track's capacity would be dropped by the editor anyway.
        const size_t kept = std::min<size_t>(noteCount, size_t(CTrack::kMaxNotes));
        CNoteArray notes;
        notes.reserve(kept);
        for (size_t i = 0; i < kept; ++i) {
            const uint8_t* r = &records[i * legacy::kNoteSize];
            // The rest byte is tested before the octave is added; otherwise 255 would be folded
            // into a sounding pitch. Example: byte 60 goes into the fold as 72.
            const int32_t pitch = r[4] == legacy::kRestByte ? CNote::kRest : FoldPitchByOctaves(int64_t(r[4]) + 12);
            notes.push_back(std::make_unique<CNote>(vxoldfiles::LegacyLength(r[5]), pitch,
                                                    vxoldfiles::LegacyAttributes(r[7])));
        }
        editor.InsertNotes(notes);
        DeleteNotes(notes);
    }
    editor.RemoveEmptyTracks();
    return editor.GetSong();
}

std::unique_ptr<CSong> CLegacyOlderSongReader::Read(CFile& file)
{
    CLegacySongFileReader reader(file);
    const CSong* song = reader.Read();
    // The reader is local to this call, so the caller gets a clone to own.
    return song ? song->Clone() : nullptr;
}
