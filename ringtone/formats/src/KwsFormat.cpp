#include "ringtone/KwsFormat.h"

#include "core/CodePage.h"
#include "core/Exceptions.h"
#include "core/FileError.h"
#include "core/File.h"
#include "ringtone/Song.h"
#include "ringtone/SongSource.h"
#include "ringtone/TitleFromFile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

constexpr int32_t kKwsLowPitch = 59;   // key 1
constexpr int32_t kKwsHighPitch = 83;  // key 25
constexpr uint8_t kKwsNoteType = 4;
constexpr uint8_t kKwsRestType = 0;
constexpr const char* kKwsNotThisKind = "not a KWS file";

uint32_t KwsU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void PutKwsU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Reads exactly count bytes at offset; false when the file holds fewer.
bool ReadKwsAt(CFile& file, uint64_t offset, uint8_t* buf, size_t count)
{
    if (offset > file.GetLength() || file.GetLength() - offset < count)
        return false;
    file.Seek(int64_t(offset), CFile::begin);
    size_t got = 0;
    while (got < count) {
        const size_t n = file.Read(buf + got, count - got);
        if (n == 0)
            return false;
        got += n;
    }
    return true;
}

// The file name without folder and extension; the dot is looked for in the name only. A
// character the code page cannot hold takes its plain form ("Fur Elise" for "Für Elise"),
// counted in title.
std::string KwsTitleOf(const std::string& path, vxread::TitleFold& title)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return vxread::TitleFromFileName(name, &title);
}

// Into 59..83 by whole octaves.
int32_t FoldKwsPitch(int32_t pitch)
{
    while (pitch < kKwsLowPitch)
        pitch += 12;
    while (pitch > kKwsHighPitch)
        pitch -= 12;
    return pitch;
}

// The whole octaves that move the most notes of the track into 59..83, the smallest move among
// equals (an upward one before a downward one of the same size): a tune keeps its shape and
// only notes it still leaves outside are folded.
int32_t KwsOctaveShift(const CTrack& track)
{
    int32_t low = INT32_MAX, high = INT32_MIN;
    for (int i = 0; i < track.GetNoteCount(); ++i) {
        const CNote& note = *track.GetNote(i);
        if (!note.IsRest()) {
            low = std::min(low, note.m_nPitch);
            high = std::max(high, note.m_nPitch);
        }
    }
    if (low > high || (low >= kKwsLowPitch && high <= kKwsHighPitch))
        return 0;
    const auto inside = [&track](int32_t shift) {
        int count = 0;
        for (int i = 0; i < track.GetNoteCount(); ++i) {
            const CNote& note = *track.GetNote(i);
            const int32_t pitch = note.m_nPitch + shift;
            count += !note.IsRest() && pitch >= kKwsLowPitch && pitch <= kKwsHighPitch;
        }
        return count;
    };
    // Moves that bring the lowest or the highest note in, and the octaves between.
    const int32_t from = (kKwsLowPitch - high - 11) / 12 - 1, to = (kKwsHighPitch - low + 11) / 12 + 1;
    int32_t best = 0, bestCount = inside(0);
    for (int32_t k = from; k <= to; ++k) {
        const int32_t count = inside(12 * k);
        const bool nearer = std::abs(k) < std::abs(best / 12) || (std::abs(k) == std::abs(best / 12) && k > 0);
        if (count > bestCount || (count == bestCount && nearer)) {
            best = 12 * k;
            bestCount = count;
        }
    }
    return best;
}

} // namespace

CKwsFormat::~CKwsFormat() = default;

void CKwsFormat::Reset(const std::string& path)
{
    m_pEditor.reset();
    m_notes.clear();
    m_strPath = path;
    m_nSize = 0;
    m_nCount = 0;
}

int32_t CKwsFormat::LengthOfDuration(int32_t ms)
{
    // Upper bound in ms of each length code, dotted whole first.
    struct Band {
        int32_t from;
        int32_t length;
    };
    static constexpr Band kBands[] = {{2501, 0}, {1751, 1}, {1251, 2}, {876, 3}, {626, 4},
                                      {436, 5},  {311, 6},  {186, 7},  {94, 9}};
    for (const Band& b : kBands)
        if (ms >= b.from)
            return b.length;
    return 11;
}

int32_t CKwsFormat::DurationOfLength(int32_t length)
{
    static constexpr int32_t kMs[] = {3000, 2000, 1500, 1000, 750, 500, 375, 250, 125, 125, 62, 62};
    return CNote::IsValidLength(length) ? kMs[length] : kMs[5];
}

CSong* CKwsFormat::Read()
{
    m_strError.clear();
    if (m_strPath.empty())
        return nullptr;
    CDiskFile file;
    int osError = 0;
    if (!file.Open(m_strPath, CFile::modeRead, &osError)) {
        m_strError = vxfs::SystemReason(osError);
        return nullptr;
    }
    try {
        return Read(file);
    } catch (const CFileException& e) {
        m_strError = vxfs::SystemReason(e.m_lOsError);
        return nullptr;
    }
}

CSong* CKwsFormat::Read(CFile& file)
{
    m_notes.clear();
    m_strError.clear();
    m_title = {};
    const auto refuse = [this](const char* why) -> CSong* {
        m_strError = why;
        return nullptr;
    };
    if (file.GetLength() == 0)
        return refuse(vxread::kEmpty);
    uint8_t word[4];
    if (!ReadKwsAt(file, 0, word, 4))
        return refuse(vxread::kEndsEarly);
    const uint32_t head = KwsU32(word);
    // The NOT of a size below 2^31, repeated in the last four bytes.
    if ((head & 0x80000000u) == 0)
        return refuse(kKwsNotThisKind);
    m_nSize = ~head;
    if (m_nSize < 4)
        return refuse(kKwsNotThisKind);
    if (!ReadKwsAt(file, uint64_t(m_nSize) - 4, word, 4))
        return refuse(vxread::kEndsEarly);
    if (KwsU32(word) != head)
        return refuse(kKwsNotThisKind);
    uint8_t countBytes[2];
    if (!ReadKwsAt(file, 4, countBytes, 2))
        return refuse(vxread::kEndsEarly);
    m_nCount = uint32_t(countBytes[0]) | uint32_t(countBytes[1]) << 8;
    m_pEditor = std::make_unique<CScoreEditor>();

    // Records that the file cannot hold whole are passed over.
    const uint64_t room = file.GetLength() > 6 ? (file.GetLength() - 6) / 4 : 0;
    const uint32_t whole = uint32_t(std::min<uint64_t>(m_nCount, room));
    std::vector<uint8_t> records(size_t(whole) * 4);
    if (whole > 0 && !ReadKwsAt(file, 6, records.data(), records.size()))
        return refuse(vxread::kEndsEarly);
    for (uint32_t i = 0; i < whole && m_notes.size() < size_t(CTrack::kMaxNotes); ++i) {
        const uint8_t* r = &records[size_t(i) * 4];
        // Duration: the low byte is stored XOR twice the high byte.
        const int32_t ms = r[3] == 0 ? r[2] : int32_t(int8_t(r[3])) * 256 + uint8_t(r[2] ^ uint8_t(2 * r[3]));
        int32_t pitch = CNote::kRest;
        if (r[1] == kKwsNoteType) {
            if (r[0] < 1 || r[0] > 25)
                continue;
            pitch = 58 + r[0];
        } else if (r[1] != kKwsRestType) {
            continue;
        }
        m_notes.push_back(std::make_unique<CNote>(LengthOfDuration(ms), pitch, 0));
    }

    m_pEditor->SetTitleArtist(KwsTitleOf(m_strPath, m_title), std::string());
    m_pEditor->AddTrack(CScoreEditor::kDefaultInstrument, CScoreEditor::kDefaultVolume, {});
    m_pEditor->InsertNotes(m_notes);
    return m_pEditor->GetSong();
}

bool CKwsFormat::Write(const CSong& song, std::vector<uint8_t>& image)
{
    image.clear();
    if (song.GetSize() == 0)
        return false;
    const CTrack& track = *song.GetAt(0);
    const uint32_t n = uint32_t(track.GetNoteCount());
    const uint32_t size = 4 * n + 10;
    image.reserve(size);
    const int32_t shift = KwsOctaveShift(track);
    PutKwsU32(image, ~size);
    image.push_back(uint8_t(n));
    image.push_back(uint8_t(n >> 8));
    for (uint32_t i = 0; i < n; ++i) {
        const CNote& note = *track.GetNote(int(i));
        if (note.IsRest()) {
            image.push_back(0);
            image.push_back(kKwsRestType);
        } else {
            image.push_back(uint8_t(FoldKwsPitch(note.m_nPitch + shift) - 58));
            image.push_back(kKwsNoteType);
        }
        const uint32_t ms = uint32_t(DurationOfLength(note.m_nLength));
        const uint8_t high = uint8_t(ms >> 8);
        image.push_back(uint8_t(uint8_t(ms) ^ uint8_t(2 * high)));
        image.push_back(high);
    }
    PutKwsU32(image, ~size);
    return true;
}
