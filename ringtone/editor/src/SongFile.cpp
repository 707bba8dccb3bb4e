#include "ringtone/SongFile.h"

#include "ringtone/Song.h"

#include "BufferedFile.h"

#include "core/Archive.h"

std::unique_ptr<CSong> ReadSongRecord(CFile& file)
{
    auto song = std::make_unique<CSong>(120);
    CBufferedFile buffered(file);
    CArchive ar(&buffered, CArchive::load);
    song->Load(ar);
    return song;
}

void WriteSongRecord(CFile& file, const CSong& song)
{
    CBufferedFile buffered(file);
    CArchive ar(&buffered, CArchive::store);
    song.Store(ar);
    ar.Flush();
}

SongLoadResult LoadSongFile(const std::string& path, COlderSongReader& older)
{
    CDiskFile file;
    if (!file.Open(path, CFile::modeRead))
        return {SongLoadStatus::openFailed, nullptr};
    try {
        try {
            return {SongLoadStatus::loaded, ReadSongRecord(file)};
        } catch (const CArchiveException&) {
            // Not the current layout: the older reader gets the file from its start.
        }
        file.SeekToBegin();
        std::unique_ptr<CSong> song = older.Read(file);
        if (!song)
            return {SongLoadStatus::unreadable, nullptr};
        return {SongLoadStatus::loadedOlder, std::move(song)};
    } catch (const CArchiveException&) {
        return {SongLoadStatus::unreadable, nullptr};
    } catch (const CFileException&) {
        return {SongLoadStatus::readFailed, nullptr};
    }
}
