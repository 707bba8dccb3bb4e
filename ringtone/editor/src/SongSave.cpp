/*
 * Saves a song by giving AtomicSave a callback that writes the song record, and reports failure as
 * false with a system reason.
 */
#include "ringtone/SongFile.h"

#include "ringtone/Song.h"

#include "core/Exceptions.h"
#include "core/FileError.h"
#include "core/FileUtil.h"

#include <cerrno>

bool SaveSongFile(const std::string& path, const CSong& song, std::string* reason)
{
    int osError = 0;
    bool saved = false;
    try {
        saved = vxfs::AtomicSave(path, [&](CFile& file) { WriteSongRecord(file, song); }, &osError);
    } catch (const CFileException& e) {
        osError = e.m_lOsError;
    } catch (const CArchiveException&) {
        // The archive exception's cause is not used; EIO stands for it.
        osError = EIO;
    }
    if (!saved && reason)
        *reason = vxfs::SystemReason(osError);
    return saved;
}
