#include "ringtone/Song.h"
#include "ringtone/SongFile.h"

#include "core/Exceptions.h"
#include "core/File.h"
#include "core/FileUtil.h"

std::unique_ptr<CSong> CSong::Clone() const
{
    // The copy goes through the song file layout in a private temporary folder,
    // which is removed when the copy is done.
    try {
        CVxTempFolder folder("~VX");
        if (!folder.IsValid())
            return nullptr;
        const std::string path = folder.FilePath("tmp.vxm");
        {
            CDiskFile out(path, CFile::modeCreate | CFile::modeWrite);
            WriteSongRecord(out, *this);
            out.Close();
        }
        CDiskFile in(path, CFile::modeRead);
        return ReadSongRecord(in);
    } catch (const CArchiveException&) {
        return nullptr;
    } catch (const CFileException&) {
        return nullptr;
    }
}
