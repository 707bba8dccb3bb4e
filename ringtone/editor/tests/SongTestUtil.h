/*
 * Builds tracks and notes for the tests and turns them back into plain values that can be
 * compared. AddTrack fills a track directly, and NotesOf and BarsOf read one back as copies.
 * SongBytes and SongFromBytes pass a whole song through the song file code in memory, so songs can
 * be compared or reloaded as bytes.
 */
#pragma once
// Builders and views shared by the song model tests.

#include "ringtone/Song.h"
#include "ringtone/SongFile.h"

#include "core/File.h"

#include <initializer_list>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

// Readable failure output for notes.
inline void PrintTo(const CNote& n, std::ostream* os)
{
    *os << "{len " << n.m_nLength << ", pitch " << n.m_nPitch << ", attr " << n.m_nAttr << ", bar " << n.m_nBar << "}";
}

namespace songtest {

// Appends notes (length, pitch, attr) to a new track of song.
inline CTrack* AddTrack(CSong& song, const std::vector<CNote>& notes, int32_t instrument = 65)
{
    // The song owns the track; the returned pointer is borrowed. InsertNewTrack gives nullptr once
    // kMaxTracks is reached, so callers must stay below that.
    CTrack* track = song.InsertNewTrack(song.GetSize(), instrument, 100, {});
    for (const CNote& n : notes)
        track->m_notes.push_back(std::make_unique<CNote>(n.m_nLength, n.m_nPitch, n.m_nAttr));
    // Needed because pushing straight into m_notes does not number the bars.
    track->RenumberBars();
    return track;
}

inline std::vector<CNote> NotesOf(const CTrack& track)
{
    std::vector<CNote> out;
    for (const auto& n : track.m_notes)
        out.push_back(*n);
    return out;
}

inline std::vector<int32_t> BarsOf(const CTrack& track)
{
    std::vector<int32_t> out;
    for (const auto& n : track.m_notes)
        out.push_back(n->m_nBar);
    return out;
}

// Notes compared without their bar numbers.
inline std::vector<CNote> WithoutBars(std::vector<CNote> notes)
{
    for (CNote& n : notes)
        n.m_nBar = 0;
    return notes;
}

inline std::vector<uint8_t> SongBytes(const CSong& song)
{
    CMemFile file;
    WriteSongRecord(file, song);
    return file.Data();
}

inline std::unique_ptr<CSong> SongFromBytes(const std::vector<uint8_t>& bytes)
{
    CMemFile file(bytes);
    return ReadSongRecord(file);
}

// The count must not be negative, since the cast would turn it into a huge size.
inline std::vector<CNote> Repeat(const CNote& note, int count)
{
    return std::vector<CNote>(size_t(count), note);
}

// Little-endian byte builder for fixtures written by hand.
class Bytes {
public:
    Bytes& u8(uint8_t v) { m_data.push_back(v); return *this; }
    // Low byte first: 0x1234 is stored as 34 12, and u32 likewise writes its low half first.
    Bytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    Bytes& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    Bytes& i32(int32_t v) { return u32(uint32_t(v)); }
    Bytes& raw(const std::string& s) { m_data.insert(m_data.end(), s.begin(), s.end()); return *this; }
    Bytes& raw(std::initializer_list<uint8_t> b) { m_data.insert(m_data.end(), b); return *this; }
    // Short strings only (below 255 bytes): one length byte.
    Bytes& str(const std::string& s) { return u8(uint8_t(s.size())).raw(s); }
    Bytes& append(const std::vector<uint8_t>& b) { m_data.insert(m_data.end(), b.begin(), b.end()); return *this; }
    // Refers into the builder, so the result must not outlive it.
    const std::vector<uint8_t>& data() const { return m_data; }
    size_t size() const { return m_data.size(); }

private:
    std::vector<uint8_t> m_data;
};

} // namespace songtest
