// Communication > Write of the image document: GIF-only phones, the phone's fitness with
// its conversions, the format choice and the transfer.
#include "screendoc/ScreenDocument.h"

#include "screendialogs/ScreenStrings.h"
#include "screendialogs/WriteFormatDlg.h"

#include "imageeditor/ImageStrings.h"
#include "imagephone/ImagePhone.h"
#include "ui/MessageBox.h"

#include <cstdio>

namespace {

constexpr const char* kTooLargeReason = "The image is too large and will be reduced.\n";  // 10083
constexpr const char* kDepthReason = "The color depth of the image is too big!\n";        // 10076
constexpr const char* kDepthReasonAu = "The colour depth of the image is too big!\n";     // 10087
constexpr const char* kAnimationReason =
    "The Image Editor will reduce the color depth of the image because it contains animation information that "
    "is larger than the 256-colors allowed by the phone.\n";  // 10070
constexpr const char* kAnimationReasonAu =
    "The Image Editor will reduce the colour depth of the image because it contains animation information that "
    "is larger than the 256-colours allowed by the phone.\n";  // 10074
constexpr const char* kConvertQuestion =
    "The Image Editor cannot send the image to the phone in its current format. The image will be automatically "
    "converted to the correct format below. Would you like to continue?\n\n";  // 10073

CScreenDocument::WriteContext& ScreenWriteContext()
{
    static CScreenDocument::WriteContext context;
    return context;
}

CScreenDocument::WriteFormatAsker& ScreenWriteFormatAsker()
{
    static CScreenDocument::WriteFormatAsker asker;
    return asker;
}

}  // namespace

// The phone is looked up each time the returned function runs, not when it is made. A document can
// thus be constructed before the write context is set, and follows a later change of phone.
// Without a phone that has image info, the control's own optimized palette is used.
CVxScreenDoc::ColorReduction CScreenDocument::PhoneColorReduction()
{
    return [](CMyLead& lead, bool dither, int depth) {
        CImagePhone* phone = ScreenWriteContext().phone ? ScreenWriteContext().phone() : nullptr;
        if (phone && phone->GetCurImageInfo())
            return phone->ReduceColors(lead, dither, depth);
        lead.SetEnableMethodErrors(false);
        const short rc = lead.ColorResList(depth, CRP_OPTIMIZEDPALETTE, dither ? 1 : 0, 0);
        lead.SetEnableMethodErrors(true);
        return rc == IMG_SUCCESS;
    };
}

CImagePhone* CScreenDocument::CurrentWritePhone()
{
    return ScreenWriteContext().phone ? ScreenWriteContext().phone() : nullptr;
}

bool CScreenDocument::IsWriteAustralian()
{
    return ScreenWriteContext().australian && ScreenWriteContext().australian();
}

void CScreenDocument::SetWriteContext(WriteContext context) { ScreenWriteContext() = std::move(context); }
void CScreenDocument::SetWriteFormatAsker(WriteFormatAsker asker) { ScreenWriteFormatAsker() = std::move(asker); }

// The write command's table is the start-up check's with model 17202 added.
std::string CScreenDocument::GifOnlyNotice(int modelId, bool* questionIcon)
{
    if (modelId == 17202) {
        *questionIcon = true;
        return screenstr::kGifUploadOnly;
    }
    if (questionIcon)
        *questionIcon = false;
    // A model outside these cases gives an empty text, which IsGifOnlyPhone takes as leave to go
    // on with the normal write.
    switch (modelId) {
    case 11090:
    case 11108:
        return screenstr::kGifOnly12k;
    case 17012:
    case 17013:
    case 17019:
    case 17021:
    case 17023:
        return std::string(screenstr::kGifOnlyHead) + screenstr::kGifOnly128Display + screenstr::kGifOnlyTail;
    case 17015:
        return std::string(screenstr::kGifOnlyHead) + screenstr::kGifOnly96Reject + screenstr::kGifOnlyTail;
    case 17022:
        return std::string(screenstr::kGifOnlyHead) + screenstr::kGifOnly128Reject + screenstr::kGifOnlyTail;
    case 17018:
    case 17200:
    case 17034:
        if (questionIcon)
            *questionIcon = true;
        return screenstr::kGifUploadOnly;
    default:
        return {};
    }
}

// True means the normal write must stop, whether the user sent a GIF file or cancelled the notice.
bool CScreenDocument::IsGifOnlyPhone(CImagePhone& phone)
{
    bool question = false;
    const std::string text = GifOnlyNotice(phone.GetPhoneId(), &question);
    if (text.empty())
        return false;
    if (VxMessageBox(text, MB_OKCANCEL | (question ? MB_ICONQUESTION : 0u), nullptr, screenstr::kCaption) == IDOK)
        phone.SendGifFile();
    return true;
}

// Gathers the reasons why the image does not fit, asks once for all of them, then converts the
// size before the depth. False means the user declined or a conversion was refused, and the write
// must not go on.
bool CScreenDocument::CheckPhoneFitness(const CImagePhoneInfo& info, CImagePhone& phone, bool australian)
{
    CMyLead& lead = GetLead();
    const int depth = GetBitsPixel();
    const bool sizeFits = info.FitsSize(lead.GetBitmapWidth(), lead.GetBitmapHeight());
    const bool depthFits = info.FitsDepth(depth);
    // Several frames deeper than 8 bits do not fit: three frames at 24 bits fail, while a single
    // 24-bit image or three frames at 8 bits pass.
    const bool animationFits = depth <= 8 || lead.GetBitmapListCount() < 2;
    std::string reasons;
    auto add = [&reasons](const char* text) {
        if (!reasons.empty())
            reasons += "\n";
        reasons += text;
    };
    if (!sizeFits)
        add(kTooLargeReason);
    // The reason is given only when the image is deeper than the phone can use. A depth that fails
    // FitsDepth for another cause is still converted further down.
    if (!depthFits && depth > info.GetUsableDepth())
        add(australian ? kDepthReasonAu : kDepthReason);
    if (!animationFits)
        add(australian ? kAnimationReasonAu : kAnimationReason);
    if (!reasons.empty()) {
        if (VxMessageBox(kConvertQuestion + reasons, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return false;
        // With several frames a second question is asked, and the history is reset only after both
        // are accepted. This happens before the conversion, so a conversion that is then refused
        // does not bring the history back.
        if (lead.GetBitmapListCount() > 1) {
            if (VxMessageBox(imagestr::kCannotReverse, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
                return false;
            GetHistory().Reset();
        }
    }
    // A fit the control refuses (frames too large together) says why, and nothing is written.
    bool changed = false;
    std::string refused;
    if (!sizeFits) {
        if (FitToPhoneSize(info)) {
            changed = true;
        } else {
            int w = 0, h = 0;
            info.GetDisplaySize(w, h);
            char what[128];
            // The text holds the phone's width and height; snprintf cuts it at 127 characters
            // rather than run over the buffer.
            std::snprintf(what, sizeof what, imagestr::kCannotResize, w, h);
            refused = RefusalText(what, lead.GetLastErrorText());
        }
    }
    // A refused resize skips the depth step, so the first refusal is the one shown.
    if (refused.empty() && !depthFits) {
        if (FitToPhoneDepth(info, phone))
            changed = true;
        else
            refused = RefusalText(australian ? imagestr::kCannotReduceAu : imagestr::kCannotReduce, lead.GetLastErrorText());
    }
    // This comes before the refusal is handled, because a resize that worked stays in the document
    // even when the depth step then fails, and the views must show it.
    if (changed)
        RefreshAfterChange();
    if (!refused.empty()) {
        ShowMessage(imagestr::IDS_IMAGING_ERROR, refused);
        return false;
    }
    return true;
}

// Resizes all frames to the phone's display size. The current frame index is saved and put back,
// on failure too, so the user stays on the same frame. Method errors are off during the call; the
// caller builds its message from the control's last error text.
bool CScreenDocument::FitToPhoneSize(const CImagePhoneInfo& info)
{
    int w = 0, h = 0;
    info.GetDisplaySize(w, h);
    CMyLead& lead = GetLead();
    const int current = lead.GetBitmapListIndex();
    lead.SetEnableMethodErrors(false);
    const bool ok = lead.SizeExAll(w, h, 2) == IMG_SUCCESS;
    lead.SetEnableMethodErrors(true);
    lead.SetBitmapListIndex(current);
    return ok;
}

bool CScreenDocument::FitToPhoneDepth(const CImagePhoneInfo& info, CImagePhone& phone)
{
    CMyLead& lead = GetLead();
    const int current = lead.GetBitmapListIndex();
    bool ok;
    // Animations deeper than 8 bits go to 8 bits; otherwise the phone's usable depth is recorded.
    // Three frames at 24 bits are recorded as 8, while one 24-bit image for a phone with a usable
    // depth of 16 is recorded as 16.
    if (GetBitsPixel() > 8 && lead.GetBitmapListCount() > 1) {
        ok = CImagePhone::ReduceColorsFor(info, lead, true, 8);
        if (ok)
            SetBitsPixel(8);
    } else {
        ok = CImagePhone::ReduceColorsFor(info, lead, true, 0);
        if (ok)
            SetBitsPixel(info.GetUsableDepth());
    }
    lead.SetEnableMethodErrors(false);
    // The frames are brought back to 24 bits after the reduction, so the depth to trust is the one
    // kept by SetBitsPixel, not the bitmap's. The outcome of this call does not affect the result.
    lead.ColorResList(24, CRP_BYTEORDERRGB, 0, 0);
    lead.SetEnableMethodErrors(true);
    lead.SetBitmapListIndex(current);
    return ok;
}

bool CScreenDocument::SelectWriteFormat(ImageWriteFormat& format, bool saveAs)
{
    const bool png = format.formats & CImagePhoneInfo::FMT_PNG;
    const bool jpeg = format.formats & CImagePhoneInfo::FMT_JPEG;
    const bool gif = format.formats & CImagePhoneInfo::FMT_GIF;
    const bool bmp = format.formats & CImagePhoneInfo::FMT_BMP;
    if (!png && !jpeg && !gif && !bmp) {
        // No file format offered: the depth rule with the code unchanged.
        ImageWriteFormat probe = format;
        if (ApplyWriteFormatChoice(probe, format.formatCode, format.quality, format.contrast, format.sharpen))
            format = probe;
        return true;
    }
    (void)saveAs;  // the upload's Save-As layout comes with the internet upload
    // Built even when it is not shown, because its initial values then supply the format and
    // settings applied at the end.
    CWriteFormatDlg dlg(GetLead(), png, jpeg, gif, bmp, format.bitsPixel);
    const int offered = int(png) + int(jpeg) + int(gif) + int(bmp);
    // JPEG brings up the dialog even as the sole format; the others do so only when there is a
    // choice. PNG alone goes straight through, GIF with BMP asks.
    if (jpeg || offered > 1) {
        const bool ok = ScreenWriteFormatAsker() ? ScreenWriteFormatAsker()(dlg) : dlg.exec() == QDialog::Accepted;
        if (!ok)
            return false;
    }
    return ApplyWriteFormatChoice(format, dlg.Format(), dlg.Quality(), dlg.Contrast(), dlg.Sharpen());
}

// Runs the whole write in order: end the view's pending work, handle GIF-only phones, prepare the
// phone, fit the image, choose the format, transfer. A step that fails or is declined returns
// false and nothing is transferred; otherwise the result is that of WriteImage.
bool CScreenDocument::OnCommWrite()
{
    const WriteContext& context = ScreenWriteContext();
    CImagePhone* phone = context.phone ? context.phone() : nullptr;
    // A context without an isSupported callback counts as supported.
    if (!phone || (context.isSupported && !context.isSupported()))
        return false;
    EndViewWork();
    if (IsGifOnlyPhone(*phone))
        return false;
    if (!phone->PrepareForWriting())
        return false;
    const CImagePhoneInfo* info = phone->GetCurImageInfo();
    if (!info || !CheckPhoneFitness(*info, *phone, context.australian && context.australian()))
        return false;
    ImageWriteFormat format;
    // Frame count and depth are read only now, after CheckPhoneFitness may have converted the
    // image, so the format describes what is really sent.
    CImagePhone::PrepareWriteFormat(*info, GetLead().GetBitmapListCount(), GetLead().GetInfoBits(), format,
                                    GetBitsPixel());
    if (!SelectWriteFormat(format, false))
        return false;
    // Without a callback the current name is empty, and PhoneImageName has just the document's
    // display name to work from.
    const std::string currentName = context.currentImageName ? context.currentImageName() : std::string();
    const std::string name = PhoneImageName(true, GetDisplayName(imagestr::kDefaultSaveName), currentName);
    return phone->WriteImage(GetLead(), GetLoopCount(), format, name);
}
