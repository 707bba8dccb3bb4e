// Song file bytes: reading either fails with an archive exception or gives a song that
// writes and reads back to the same bytes.
#include "ringtone/Song.h"
#include "ringtone/SongFile.h"

#include "core/Exceptions.h"
#include "core/File.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<CSong> song;
    try {
        CMemFile in(data, size);
        song = ReadSongRecord(in);
    } catch (const CArchiveException&) {
        return 0;
    }
    if (song->GetSize() > CSong::kMaxTracks)
        std::abort();
    CMemFile first;
    WriteSongRecord(first, *song);
    first.SeekToBegin();
    std::unique_ptr<CSong> again = ReadSongRecord(first);  // must not throw
    CMemFile second;
    WriteSongRecord(second, *again);
    if (second.Data() != first.Data())
        std::abort();
    return 0;
}
