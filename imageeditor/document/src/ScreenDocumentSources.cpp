// The document's Qt-side sources of new documents: the scanner, trim and the Easy Wizard's
// preparation of an image for the phone.
#include "screendoc/ScreenDocument.h"
#include "screendoc/ScreenSources.h"

#include "imagephone/ImagePhone.h"
#include "ui/MessageBox.h"
#include "vxdll/ImagePrep.h"
#include "ui/WaitCursor.h"

#include <QtGui/QGuiApplication>

namespace {

// 61466, shown before the preparation for the models whose phones take at most 16 KB.
constexpr const char* kSixteenKbNotice =
    "The maximum image file size that your phone will accept is 16384 bytes (16KB). The Easy Wizard may generate a "
    "file that is larger than the max size, so please reduce the width and height in the Picture Trim dialog if your "
    "file exceeds the 16KB limit.";

CScreenDocument::SourceContext& ScreenSourceContext()
{
    static CScreenDocument::SourceContext context;
    return context;
}

// Null when there is no phone callback, no phone, or no image info for the phone. phoneOut is
// written in each case, so it can hold a phone while the result is null.
const CImagePhoneInfo* SourcePhoneInfo(CImagePhone** phoneOut = nullptr)
{
    CImagePhone* phone = ScreenSourceContext().phone ? ScreenSourceContext().phone() : nullptr;
    if (phoneOut)
        *phoneOut = phone;
    return phone ? phone->GetCurImageInfo() : nullptr;
}

}  // namespace

void CScreenDocument::SetSourceContext(SourceContext context) { ScreenSourceContext() = std::move(context); }

void CScreenDocument::PostNewDocument()
{
    if (ScreenSourceContext().postNewDocument)
        ScreenSourceContext().postNewDocument();
}

bool CScreenDocument::AcquireScannerImage(CMyLead& lead)
{
    // The page is scanned into a bitmap of its own, so a failed scan leaves lead as it was.
    CLeadBitmap page;
    if (vxscan::AcquirePage(&page) != vxscan::kScanOk)
        return false;
    return lead.SetBitmap(&page) == IMG_SUCCESS;
}

bool CScreenDocument::OnTrim()
{
    EndViewWork();
    // Both stay 0 when no phone info is available; the trim still runs then.
    int width = 0, height = 0;
    if (const CImagePhoneInfo* info = SourcePhoneInfo())
        info->GetDisplaySize(width, height);
    std::vector<uint8_t> png;
    {
        // The inner scope ends the wait cursor before the trim step is called.
        CWaitCursor wait;
        if (!CurrentFrameToPng(&png))
            return false;
    }
    const std::vector<uint8_t> trimmed = VxuTrimImageData(png, width, height);
    return !trimmed.empty() && NewFromMemoryImage(trimmed, GetBitsPixel());
}

bool CScreenDocument::PrepareForPhone()
{
    CImagePhone* phone = nullptr;
    const CImagePhoneInfo* info = SourcePhoneInfo(&phone);
    // Non-null info implies a non-null phone, which the model check below relies on. Unlike
    // OnTrim, this path stops without phone info.
    if (!info)
        return false;
    std::vector<uint8_t> png;
    {
        CWaitCursor wait;
        if (!CurrentFrameToPng(&png))
            return false;
    }
    const int model = phone->GetPhoneId();
    // The notice comes only after the frame was encoded, and it has just an OK button, so the
    // preparation goes on in any case.
    if (model == 18100 || model == 18101)
        VxMessageBox(kSixteenKbNotice, MB_OK | MB_ICONINFORMATION);
    int width = 0, height = 0;
    info->GetDisplaySize(width, height);
    const std::vector<uint8_t> cooked =
        VxuCookImageData(CImagePhone::kToolId, png, width, height, info->GetUsableDepth());
    return !cooked.empty() && NewFromMemoryImage(cooked, 0);
}
