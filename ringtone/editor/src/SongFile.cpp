#include "ringtone/SongFile.h"

#include "ringtone/Song.h"

#include "BufferedFile.h"
#include "WindowedFile.h"

#include "core/Archive.h"
#include "core/FileError.h"

#include <cstring>

namespace {

std::unique_ptr<CSong> ReadSong(CFile& file)
{
    auto song = std::make_unique<CSong>(120);
    CArchive ar(&file, CArchive::load);
    song->Load(ar);
    return song;
}

} // namespace

std::unique_ptr<CSong> ReadSongRecord(CFile& file)
{
    CBufferedFile buffered(file);
    return ReadSong(buffered);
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
    // Read once from the start through a window: a song file needs no image of its own.
    CWindowedFile file;
    int osError = 0;
    if (!file.Open(path, &osError))
        return {SongLoadStatus::openFailed, nullptr, vxfs::SystemReason(osError)};
    // The current layout's reason counts: the older reader knows nothing of a cut song file.
    // A file that ends inside the signature and differs from it is no song cut short.
    const auto archiveReason = [&file](const CArchiveException& e) {
        if (e.m_cause == CArchiveException::endOfFile) {
            char head[CSong::kSignatureSize] = {};
            file.SeekToBegin();
            const size_t got = file.Read(head, sizeof head);
            if (std::memcmp(head, CSong::kSignature, got) == 0)
                return std::string("the file ends early");
            return std::string("not a song file");
        }
        return std::string(*e.what() ? e.what() : "not a song file");
    };
    std::string reason;
    try {
        try {
            return {SongLoadStatus::loaded, ReadSong(file), {}};
        } catch (const CArchiveException& e) {
            // Not the current layout: the older reader gets the file from its start.
            reason = archiveReason(e);
        }
        file.SeekToBegin();
        std::unique_ptr<CSong> song = older.Read(file);
        if (!song)
            return {SongLoadStatus::unreadable, nullptr, reason};
        return {SongLoadStatus::loadedOlder, std::move(song), {}};
    } catch (const CArchiveException& e) {
        return {SongLoadStatus::unreadable, nullptr, reason.empty() ? archiveReason(e) : reason};
    } catch (const CFileException& e) {
        return {SongLoadStatus::readFailed, nullptr, vxfs::SystemReason(e.m_lOsError)};
    }
}
