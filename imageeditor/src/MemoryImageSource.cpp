// New documents from memory images (trim, the Easy Wizard's preparation).
#include "imageeditor/NewDocumentSource.h"
#include "imageeditor/VxScreenDoc.h"

// Works on a copy of the frame with the control's own error reports off, so failure shows only in
// the result.
bool CVxScreenDoc::CurrentFrameToPng(std::vector<uint8_t>* out) const
{
    CMyLead frame;
    frame.SetEnableMethodErrors(false);
    CopyCurrentFrameTo(frame);
    out->clear();
    return frame.HasBitmap() && frame.SaveMemory(out, FILE_PNG, 24, m_nPngQuality) == IMG_SUCCESS && !out->empty();
}

bool CVxScreenDoc::NewFromMemoryImage(const std::vector<uint8_t>& image, int depth)
{
    CMyLead work;
    work.SetEnableMethodErrors(false);
    if (image.empty() || work.LoadMemory(image, 0, 1, 0) != IMG_SUCCESS || !work.HasBitmap())
        return false;
    // A depth of 0 or less means the image's own. Mode and source are filled in before the new
    // document is posted, and a failed load returns before either changes.
    const int bits = depth > 0 ? depth : work.GetBitmapBits();
    TheNewDocumentMode() = NEWDOC_SOURCE;
    CNewDocumentSource& source = TheNewDocumentSource();
    source.Reset(16, 1000, bits);
    source.Append(work.GetBitmap());
    PostNewDocument();
    return true;
}
