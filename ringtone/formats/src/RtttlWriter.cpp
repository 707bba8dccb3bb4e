/*
 * Turns one track of a song into a single RTTTL line: a name, a defaults section and
 * comma-separated notes. Build does all the formatting into a string, and both Save overloads call
 * it first, so a missing song or invalid track fails before anything is written. The notes rely on
 * the defaults that Build puts in the header: octave 5 and duration 4 are left out of a note, so
 * header and note code must change together.
 */
#include "ringtone/Rtttl.h"

#include "core/CodePage.h"
#include "core/Exceptions.h"
#include "core/File.h"
#include "core/FileUtil.h"
#include "ringtone/Song.h"

#include <algorithm>
#include <array>

namespace {

// Must stay in ascending order, because both snap functions search it with upper_bound.
constexpr std::array<int32_t, 32> kRtttlTempoTable = {
    25, 28, 31, 35, 40, 45, 50, 56, 63, 70, 80, 90, 100, 112, 125, 140,
    160, 180, 200, 225, 250, 285, 320, 355, 400, 450, 500, 565, 635, 715, 800, 900};

constexpr size_t kRtttlNameBytes = 10;

// Title without surrounding blanks and without ':', which would end the name early; at most
// 10 bytes, never half a double-byte character.
std::string RtttlNameOf(const std::string& title)
{
    const auto first = title.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = title.find_last_not_of(" \t\r\n");
    std::string name = title.substr(first, last - first + 1);
    std::erase(name, ':');
    // The cut comes after the colons are removed, so they do not use up any of the 10 bytes.
    return cp932::CutBytes(name, kRtttlNameBytes);
}

void AppendRtttlNote(std::string& out, const CNote& note)
{
    // Duration prefix by length code; codes 4 and 5 (quarter) are the default.
    static constexpr const char* kPrefix[] = {"1", "1", "2", "2", "", "", "8", "8", "16", "16", "32", "32"};
    static constexpr const char* kName[] = {"c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b"};
    // An out-of-range length code gets no prefix and so reads as the default quarter; the check
    // also keeps the index inside kPrefix.
    if (CNote::IsValidLength(note.m_nLength))
        out += kPrefix[note.m_nLength];
    if (note.IsRest()) {
        out += "p4";
    } else {
        // Negative pitches are raised to 0, since a negative remainder would index before kName.
        // Pitch 69 gives 69 % 12 = 9, "a", in octave 5, which is not written; pitch 73 gives
        // "c#6".
        const int32_t pitch = std::max(note.m_nPitch, 0);
        out += kName[pitch % 12];
        const int32_t octave = pitch / 12;
        if (octave != 5)
            out += char('0' + std::min(octave, 8));
    }
    if (note.IsDotted())
        out += '.';
}

} // namespace

int32_t CRtttlWriter::SnapTempo(int32_t tempo)
{
    // Takes the first entry strictly above the tempo: 120 gives 125. From 900 up there is none, so
    // the last entry is used.
    const auto it = std::upper_bound(kRtttlTempoTable.begin(), kRtttlTempoTable.end(), tempo);
    return it == kRtttlTempoTable.end() ? kRtttlTempoTable.back() : *it;
}

int32_t CRtttlWriter::SnapTempoIndex(int32_t tempo)
{
    const auto it = std::upper_bound(kRtttlTempoTable.begin(), kRtttlTempoTable.end(), tempo);
    return it == kRtttlTempoTable.end() ? int32_t(kRtttlTempoTable.size() - 1) : int32_t(it - kRtttlTempoTable.begin());
}

bool CRtttlWriter::Build(std::string& text) const
{
    text.clear();
    if (!m_pSong || !m_pSong->IsValidTrack(m_nTrack))
        return false;
    const CTrack& track = *m_pSong->GetAt(m_nTrack);
    // The style is "s" only if no note has another attribute; one different note makes the whole
    // tune "n".
    bool staccato = true;
    for (int i = 0; i < track.GetNoteCount(); ++i)
        staccato = staccato && track.GetNote(i)->m_nAttr == CNote::attrStaccato;

    text = RtttlNameOf(m_pSong->m_strTitle);
    text += ":o=5,d=4,b=" + std::to_string(SnapTempo(m_pSong->m_nTempo)) + ",s=" + (staccato ? "s" : "n") + ":";
    for (int i = 0; i < track.GetNoteCount(); ++i) {
        if (i > 0)
            text += ',';
        AppendRtttlNote(text, *track.GetNote(i));
    }
    return true;
}

bool CRtttlWriter::Save(CFile& file) const
{
    std::string text;
    if (!Build(text))
        return false;
    try {
        // File and archive exceptions become a false result; other exceptions pass through to the
        // caller.
        file.Write(text.data(), text.size());
    } catch (const CFileException&) {
        return false;
    } catch (const CArchiveException&) {
        return false;
    }
    return true;
}

bool CRtttlWriter::Save(const std::string& path) const
{
    std::string text;
    if (!Build(text))
        return false;
    return vxfs::AtomicWriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}
