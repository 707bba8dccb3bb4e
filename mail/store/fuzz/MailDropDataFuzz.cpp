// Drop data analysis and reading: the first byte picks the formats offered, the rest is
// their data (a URI list and a virtual message).
#include "mailstore/MailBox.h"
#include "mailstore/MailDropData.h"

#include "ui/DragDrop.h"

#include <QtCore/QMimeData>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t pick = data[0];
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QMimeData mime;
    if (pick & 1)
        mime.setData("text/uri-list", rest);
    if (pick & 2)
        mime.setData(CMailDropData::kVirtualFileMime, rest);
    if (pick & 4)
        VxSetPrivateBlock(mime, CMailDropData::kPrivateFormat, {});
    const CMailDropData drop(mime);
    if (drop.HasMailRecords() && drop.IsEmailPresent())
        std::abort();
    // Files named by the input are not opened: only the virtual message is read.
    if (drop.IsVirtual()) {
        CMailBox box;
        if (drop.ReadMails(mime, box) > 1)
            std::abort();
    }
    return 0;
}
