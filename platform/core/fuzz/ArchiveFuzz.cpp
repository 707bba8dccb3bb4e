// Feeds arbitrary bytes to the archive's integer and string reads.
#include "core/Archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMemFile file(data, size);
    CArchive ar(&file, CArchive::load);
    // Running out of bytes is a normal end for such input; an exception of another type escapes
    // and is reported.
    try {
        // Each round takes at least the selector byte, so the loop ends.
        while (ar.Remaining()) {
            switch (ar.ReadByte() % 4) {
            case 0: ar.ReadString(); break;
            case 1: ar.ReadInt32(); break;
            case 2: ar.ReadUInt16(); break;
            case 3: ar.ReadSignature(ar.ReadByte()); break;
            }
        }
    } catch (const CArchiveException&) {
    }
    return 0;
}
