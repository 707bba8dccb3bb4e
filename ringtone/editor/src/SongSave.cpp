#include "ringtone/SongFile.h"

#include "ringtone/Song.h"

#include "core/Exceptions.h"
#include "core/FileUtil.h"

bool SaveSongFile(const std::string& path, const CSong& song)
{
    try {
        return vxfs::AtomicSave(path, [&](CFile& file) { WriteSongRecord(file, song); });
    } catch (const CFileException&) {
        return false;
    } catch (const CArchiveException&) {
        return false;
    }
}
