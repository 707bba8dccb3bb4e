// Clipboard blocks from other processes: pasting either refuses the block with an archive
// exception (track unchanged) or inserts whole notes within the limits.
#include "ringtone/Song.h"

#include "core/Exceptions.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CSong song(120);
    CTrack* track = song.InsertNewTrack(0, 65, 100, {});
    for (int i = 0; i < 4; ++i)
        song.AddNote(0, 5, 60 + i);
    track->SetSelection(2, 2);
    const std::vector<uint8_t> block(data, data + size);
    int pasted = 0;
    try {
        pasted = track->PasteFromGlobal(block);
    } catch (const CArchiveException&) {
        if (track->GetNoteCount() != 4 || track->m_nCursor != 2)
            std::abort();
        return 0;
    }
    if (pasted < 0 || track->GetNoteCount() != 4 + pasted || track->m_nCursor != 2 + pasted)
        std::abort();
    for (int i = 0; i < track->GetNoteCount(); ++i) {
        const CNote& n = *track->GetNote(i);
        if (!CNote::IsValidLength(n.m_nLength) || (!n.IsRest() && !CNote::IsValidPitch(n.m_nPitch)))
            std::abort();
    }
    // What was pasted copies out again as a block that pastes the same notes.
    track->SetSelection(2, 2 + pasted);
    CTrack other(&song, 65, 100, {});
    if (pasted > 0 && other.PasteFromGlobal(track->CopySelectionToGlobal()) != pasted)
        std::abort();
    return 0;
}
