#pragma once
// Files of the previous generation: the old ringtone file (".vrt") and the older layout of the
// song file, which the song loader falls back to.

#include "ringtone/SongFile.h"
#include "ringtone/SongSource.h"

#include <cstdint>
#include <memory>
#include <vector>

class CFile;
class CSong;

// The old ringtone file, read whole at construction from the file's current position (a file
// error throws CFileException). Every field sits at a fixed offset. Read gives nullptr, and
// GetError why, for a file without the signature ("not an old ringtone file") and for one that
// ends before its header or before the note records its count names (vxread::kEndsEarly): a cut
// file is not taken as whole.
class COldRingtoneFileReader : public CSongSource {
public:
    explicit COldRingtoneFileReader(CFile& file);
    CSong* Read() override;

private:
    CFile& m_file;
    uint32_t m_nLength = 0;
    uint32_t m_nPos = 0;
    std::vector<uint8_t> m_data;
    uint8_t m_nOctave = 0;
};

// The older song layout, read on Read from the file's current position. nullptr for a short
// header, a foreign signature or a track cut short. Reading stops at the first track the song
// refuses (its 101st).
class CLegacySongFileReader : public CSongSource {
public:
    explicit CLegacySongFileReader(CFile& file) : m_file(file) {}
    CSong* Read() override;

private:
    CFile& m_file;
};

// The song loader's fallback: reads the older layout through CLegacySongFileReader.
class CLegacyOlderSongReader : public COlderSongReader {
public:
    std::unique_ptr<CSong> Read(CFile& file) override;
};

namespace vxoldfiles {
// Length code of an old ringtone length byte; 13 and more give a quarter.
int32_t OldRingtoneLength(uint8_t byte);
// Length code of an older-layout length byte; unlisted values give a quarter.
int32_t LegacyLength(uint8_t byte);
// Note attributes of the older layout's flag byte.
int32_t LegacyAttributes(uint8_t flags);
} // namespace vxoldfiles
