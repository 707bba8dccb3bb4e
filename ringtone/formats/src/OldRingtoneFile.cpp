#include "ringtone/OlderFiles.h"

#include "core/File.h"
#include "ringtone/PitchFold.h"
#include "ringtone/Song.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace vxoldfiles {

int32_t OldRingtoneLength(uint8_t byte)
{
    // Bytes 3..12: thirty-second up to dotted whole. 0..2 are length codes already.
    static constexpr int32_t kCodes[] = {11, 9, 7, 6, 5, 4, 3, 2, 1, 0};
    if (byte >= 3 && byte <= 12)
        return kCodes[byte - 3];
    if (byte < 3)
        return byte;
    return 5;  // no length code: a quarter
}

} // namespace vxoldfiles

namespace {

namespace vrt {
constexpr std::string_view kSignature = "VelantrixRingtoneEdt";
constexpr const char* kNotThisKind = "not an old ringtone file";
constexpr size_t kOctave = 63;
constexpr size_t kTitle = 84;
constexpr size_t kArtist = 340;
constexpr size_t kTextField = 256;
constexpr size_t kTempo = 602;
constexpr size_t kNoteCount = 608;
constexpr size_t kNotes = 612;
constexpr size_t kNoteSize = 8;
constexpr int32_t kFirstPitchByte = 36;
constexpr int32_t kLastPitchByte = 71;
} // namespace vrt

// Little-endian field of size bytes at offset; the bytes beyond data read as 0.
uint32_t VrtField(const std::vector<uint8_t>& data, size_t offset, size_t size)
{
    uint32_t v = 0;
    for (size_t i = 0; i < size; ++i)
        if (offset + i < data.size())
            v |= uint32_t(data[offset + i]) << (8 * i);
    return v;
}

// Text up to its NUL, within its field and the bytes present.
std::string VrtText(const std::vector<uint8_t>& data, size_t offset)
{
    if (offset >= data.size())
        return {};
    const size_t end = std::min(data.size(), offset + vrt::kTextField);
    const auto first = data.begin() + ptrdiff_t(offset);
    const auto last = std::find(first, data.begin() + ptrdiff_t(end), uint8_t(0));
    return std::string(first, last);
}

} // namespace

COldRingtoneFileReader::COldRingtoneFileReader(CFile& file) : m_file(file)
{
    // Whatever bytes the file holds from its current position, at most 4 GB - 1.
    uint8_t chunk[65536];
    size_t got = 0;
    while ((got = m_file.Read(chunk, sizeof chunk)) > 0) {
        const size_t room = std::numeric_limits<uint32_t>::max() - m_data.size();
        m_data.insert(m_data.end(), chunk, chunk + std::min(got, room));
        if (got > room)
            break;
    }
    m_nLength = uint32_t(m_data.size());
    m_nOctave = uint8_t(VrtField(m_data, vrt::kOctave, 1));
}

CSong* COldRingtoneFileReader::Read()
{
    CScoreEditor& editor = NewEditor();
    if (m_data.empty())
        return Refuse(vxread::kEmpty);
    // The signature's first bytes, as far as the file goes: a shorter file is cut, not foreign.
    const size_t compared = std::min(m_data.size(), vrt::kSignature.size());
    if (!std::equal(vrt::kSignature.begin(), vrt::kSignature.begin() + ptrdiff_t(compared), m_data.begin()))
        return Refuse(vrt::kNotThisKind);
    if (m_data.size() < vrt::kNotes)
        return Refuse(vxread::kEndsEarly);
    const uint64_t present = (m_nLength - vrt::kNotes) / vrt::kNoteSize;
    if (VrtField(m_data, vrt::kNoteCount, 4) > present)
        return Refuse(vxread::kEndsEarly);

    editor.SetTitleArtist(VrtText(m_data, vrt::kTitle), VrtText(m_data, vrt::kArtist));
    editor.SetTempo(int32_t(VrtField(m_data, vrt::kTempo, 2)));

    const int32_t octave = m_nOctave == 1 || m_nOctave == 2 || m_nOctave == 3 || m_nOctave == 5 || m_nOctave == 6
                               ? m_nOctave
                               : 4;
    // As many records as the count names and a track holds; all of them are inside the file.
    const uint64_t count = std::min<uint64_t>(VrtField(m_data, vrt::kNoteCount, 4), uint64_t(CTrack::kMaxNotes));
    CNoteArray notes;
    notes.reserve(size_t(count));
    for (m_nPos = uint32_t(vrt::kNotes); notes.size() < count; m_nPos += uint32_t(vrt::kNoteSize)) {
        const int32_t pitchByte = m_data[m_nPos + 4];
        const int32_t pitch = pitchByte >= vrt::kFirstPitchByte && pitchByte <= vrt::kLastPitchByte
                                  ? FoldPitchByOctaves((pitchByte - vrt::kFirstPitchByte) % 12 + 12 * octave)
                                  : CNote::kRest;
        notes.push_back(std::make_unique<CNote>(vxoldfiles::OldRingtoneLength(m_data[m_nPos + 5]), pitch, 0));
    }

    editor.AddTrack(CScoreEditor::kDefaultInstrument, CScoreEditor::kDefaultVolume, {});
    editor.InsertNotes(notes);
    DeleteNotes(notes);
    return editor.GetSong();
}
