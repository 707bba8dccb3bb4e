// Feeds arbitrary bytes to the calendar document reader as a ".vxs" file; the first byte
// chooses whether a password is entered when one is asked.
#include "vxdll/PasswordDialogs.h"
#include "calendar/VxScheduleDoc.h"
#include "core/Archive.h"
#include "ui/MessageBox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // Fresh scripts per input, so that no answer or record carries over to the next one.
    CMessageBoxScript boxes;
    CPasswordDialogScript passwords;
    if (data[0] & 1)
        passwords.Queue(std::string("pw"));
    CVxScheduleDoc doc;
    CMemFile file(data + 1, size - 1);
    CArchive ar(&file, CArchive::load);
    try {
        doc.Serialize(ar);
    } catch (const CArchiveException&) {
    }
    return 0;
}
