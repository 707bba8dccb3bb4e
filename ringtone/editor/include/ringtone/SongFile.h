#pragma once
// Loading and saving ".vxm" song files.

#include <memory>
#include <string>

class CFile;
class CSong;

// Reader of the older song layout, tried when a file is not in the current one.
class COlderSongReader {
public:
    virtual ~COlderSongReader() = default;
    // Reads from the start of file; nullptr when it cannot read it either.
    virtual std::unique_ptr<CSong> Read(CFile& file) = 0;
};

// Stand-in until the older layout is read: recognises nothing.
class CNoOlderSongReader : public COlderSongReader {
public:
    std::unique_ptr<CSong> Read(CFile&) override { return nullptr; }
};

enum class SongLoadStatus {
    loaded,       // current layout
    loadedOlder,  // the older-layout reader gave the song
    openFailed,   // file could not be opened ("Failed to open file.", editor unchanged)
    unreadable,   // neither layout ("This file format cannot be read.")
    readFailed,   // file error while reading ("Failed to open file.")
};

struct SongLoadResult {
    SongLoadStatus status = SongLoadStatus::openFailed;
    std::unique_ptr<CSong> song;  // set for loaded and loadedOlder
    std::string reason;           // why it failed: the system's text or the reader's own
};

// Reads a song file; an archive exception sends the file, rewound, to older.
SongLoadResult LoadSongFile(const std::string& path, COlderSongReader& older);
// Reads the song record from file into a new song; throws as CSong::Serialize does.
std::unique_ptr<CSong> ReadSongRecord(CFile& file);
// Writes the song record to file.
void WriteSongRecord(CFile& file, const CSong& song);
// Writes path atomically: on any failure the old file stays whole and the result is false.
// *reason gets why it failed (the system's text).
bool SaveSongFile(const std::string& path, const CSong& song, std::string* reason = nullptr);
