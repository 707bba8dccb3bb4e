#include "ringtone/Song.h"

#include "core/Archive.h"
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
            CArchive ar(&out, CArchive::store);
            Store(ar);
            ar.Flush();
        }
        auto copy = std::make_unique<CSong>(m_nTempo);
        CDiskFile in(path, CFile::modeRead);
        CArchive ar(&in, CArchive::load);
        copy->Load(ar);
        return copy;
    } catch (const CArchiveException&) {
        return nullptr;
    } catch (const CFileException&) {
        return nullptr;
    }
}
