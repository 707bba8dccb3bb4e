// Writing an image to the phone through its engine: the raw screen road, the file road and
// the named-file road.
#include "imagephone/ImagePhone.h"

#include "imageeditor/GifLoopPatch.h"
#include "imaging/Lead.h"
#include "ui/MessageBox.h"
#include "vxext/CommEngOpener.h"
#include "vxext/MyFileDialog.h"

#include <fstream>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kNoAnimationAsk =
    "Connected phone model is not capable of writing animation image.\nIt will write the image shown currently.\n"
    "Continue writing?";                                                                          // 10072
constexpr const char* kNoAnimation = "Connected phone model is not capable of writing animation image.";  // 10071
constexpr const char* kTooLarge =
    "The file size, %d bytes, exceeds the maximum size that the phone can receive, %d bytes.\nPlease reduce the "
    "size of the file and try again.";                                                            // 10052
constexpr const char* kNamedTooLarge =
    "Due to exceeding file size, it may not be able to be display on the mobile phone.\nContinue?\n\n(Supported "
    "file size for connected mobile phone is up to %d bytes)";                                     // 10122
constexpr const char* kWorkFileFailed = "Failed to allocate work file.";                          // 10003
constexpr const char* kAnimationAvailable = "(Animation Available)";                              // 10138
// Result of a transfer that stops before anything is sent, because the user declined or the image
// could not be used. WriteImage ends quietly on it, while other nonzero results are shown as
// communication errors.
constexpr int kRefused = 5;

// One chooser shared by all CImagePhone objects, created on first use and empty until
// SetAreaChooser is called; callers test it before calling it.
CImagePhone::AreaChooser& ImageAreaChooser()
{
    static CImagePhone::AreaChooser chooser;
    return chooser;
}

CImagePhone::NameChooser& ImageNameChooser()
{
    static CImagePhone::NameChooser chooser;
    return chooser;
}

// Both values are narrowed to int to match the %d in the messages. A message with a single %d
// simply ignores the second argument, so its caller passes 0.
std::string FormatSizes(const char* fmt, long long a, long long b)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, int(a), int(b));
    return buf;
}

// The length test has to come first, because s.size() - n would wrap around for a string shorter
// than the tail. The comparison is case-sensitive.
bool EndsWith(const std::string& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Only points at the image bytes, so the vector has to outlive the WriteFiles call; the name is a
// copy of its own.
struct NamedWriteData {
    const std::vector<uint8_t>* data;
    std::string name;
};

// Engine callback with two uses: without a buffer it only reports how many bytes are needed, and
// with one it copies the data and the name.
void FillNamedFile(CE_PhoneFile* file, void* user)
{
    const auto* w = static_cast<const NamedWriteData*>(user);
    if (!file->pData) {
        file->nDataLen = int32_t(w->data->size());
        return;
    }
    // Never more than either side holds.
    const size_t n = std::min(w->data->size(), size_t(std::max(file->nDataLen, 0)));
    std::memcpy(file->pData, w->data->data(), n);
    // One byte is held back for the terminating zero written below.
    const size_t len = std::min(w->name.size(), sizeof file->szName - 1);
    std::memcpy(file->szName, w->name.data(), len);
    file->szName[len] = 0;
}

// Engine callback that gathers the names to offer in the file name dialog. Names ending in ".PNG"
// or ".jpeg" are passed over, because the endings are compared exactly.
void CollectImageFileName(const char* name, void* user)
{
    if (!name)
        return;
    const std::string n = name;
    if (EndsWith(n, ".png") || EndsWith(n, ".jpg") || EndsWith(n, ".gif") || EndsWith(n, ".bmp"))
        static_cast<std::vector<std::string>*>(user)->push_back(n);
}

}  // namespace

void CImagePhone::SetAreaChooser(AreaChooser chooser) { ImageAreaChooser() = std::move(chooser); }
void CImagePhone::SetNameChooser(NameChooser chooser) { ImageNameChooser() = std::move(chooser); }

// Appends one text per area in array order, so the position the user picks is the area index
// WriteImage hands on. Purpose 1 with number 2 and animation gives "Wallpaper2(Animation
// Available)".
void CImagePhone::GetImageAreaNames(std::vector<std::string>& names) const
{
    const CImagePhoneInfo* info = GetCurImageInfo();
    if (!info)
        return;
    for (int i = 0; i < info->NumImageAreas; ++i) {
        const CImagePhoneInfo::ImageArea& a = info->ImageAreas[i];
        std::string name = CImagePhoneInfo::PurposeText(a.Purpose);
        if (a.AreaNo != -1)
            name += std::to_string(a.AreaNo);
        if (a.Animation)
            name += kAnimationAvailable;
        names.push_back(name);
    }
}

// Encodes the control's image into memory as a file of the chosen format. Returns 0 or, after
// showing its own message, kRefused with an empty buffer, so callers just pass the result on.
int CImagePhone::ConvertToFileImage(CMyLead& lead, std::vector<uint8_t>* out, int formatCode, int depth, int quality,
                                    int loopCount, int contrast, int sharpen)
{
    // The control has no contrast or sharpen operation; the dialog keeps both at 0.
    (void)contrast;
    (void)sharpen;
    lead.SetAnimationLoopCount(loopCount);
    // Switched off only around the save, so that a failure arrives as rc; it has to be back on
    // before either return.
    lead.SetEnableMethodErrors(false);
    const short rc = lead.SaveMemory(out, formatCode, depth, quality);
    lead.SetEnableMethodErrors(true);
    if (rc != IMG_SUCCESS) {
        out->clear();
        VxMessageBox(kWorkFileFailed, MB_OK | MB_ICONEXCLAMATION);
        return kRefused;
    }
    // A single frame has no loop to set. The bytes are changed in place, so the length of the data
    // stays the same.
    if (lead.GetBitmapListCount() > 1)
        PatchGifLoopCount(out->data(), out->size(), loopCount);
    return 0;
}

// Sends the image through the engine's set-image call, either as raw screen pixels or as an
// encoded file. Returns 0 on success, kRefused when nothing was sent, else an engine error code.
int CImagePhone::ConvertAndTransfer(CCommEngOpener& opener, CMyLead& lead, int loopCount, int area,
                                    const ImageWriteFormat& format, const std::string& imageName)
{
    const CImagePhoneInfo* info = GetCurImageInfo();
    if (!info)
        return CE_ERR_UNKNOWN;
    const int frames = lead.GetBitmapListCount();
    std::vector<uint8_t> data;
    int engineFormat;
    // Raw is used only when it is the sole format: a phone offering raw and PNG (1|8) takes the
    // file road.
    if (info->ImageFormats == CImagePhoneInfo::FMT_RAW) {
        // The raw road can carry one picture only, so a phone without animation may still get the
        // current one if the user agrees. The file road below refuses instead.
        if (frames > 1 && !info->Animation && VxMessageBox(kNoAnimationAsk, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return kRefused;
        int w = 0, h = 0;
        info->GetDisplaySize(w, h);
        const CLeadBitmap* shown = lead.Bitmap();
        if (!shown)
            return kRefused;
        // An image depth of 1 selects one byte per pixel; any other depth sends three. A 120 by
        // 160 screen therefore takes 19200 or 57600 bytes.
        data = RawScreenData(*shown, w, h, info->BitsPixelImage == 1);
        if (data.empty())
            return kRefused;
        engineFormat = CE_WU_FMT_RAW;
    } else {
        if (frames > 1 && !info->Animation) {
            VxMessageBox(kNoAnimation, MB_OK | MB_ICONEXCLAMATION);
            return kRefused;
        }
        if (const int rc = ConvertToFileImage(lead, &data, format.formatCode, format.bitsPixel, format.quality,
                                              loopCount, format.contrast, format.sharpen))
            return rc;
        // The sign is tested before the cast, since a negative limit would turn into a huge
        // size_t.
        if (info->MaxFileSize > 0 && data.size() > size_t(info->MaxFileSize)) {
            VxMessageBox(FormatSizes(kTooLarge, (long long)data.size(), info->MaxFileSize), MB_OK | MB_ICONEXCLAMATION);
            return kRefused;
        }
        engineFormat = EngineImageFormat(format.formatCode, frames);
    }
    // The record only points at data, which is declared outside the branches so that it is still
    // alive during the call.
    ImagePhoneRecord record;
    FillImagePhoneRecord(record, area, imageName, engineFormat, data);
    const auto setImage = reinterpret_cast<CE_WuSetImage_t>(GetImageDll()->m_pfnSetImage);
    if (GetImageDll()->Call(setImage, static_cast<const ImagePhoneRecord*>(&record)))
        return 0;
    return opener.internalGetLastErr();
}

// Writes the image as a named file on the phone: pick a name, encode, check the size, then write.
// Its results have the same meaning as those of ConvertAndTransfer.
int CImagePhone::TransferNamed(CCommEngOpener& opener, CMyLead& lead, int loopCount, const ImageWriteFormat& format)
{
    const CImagePhoneInfo* info = GetCurImageInfo();
    if (!info)
        return CE_ERR_UNKNOWN;
    if (lead.GetBitmapListCount() > 1 && !info->Animation) {
        VxMessageBox(kNoAnimation, MB_OK | MB_ICONEXCLAMATION);
        return kRefused;
    }
    std::vector<std::string> offered;
    // File flag 1 decides whether the phone's existing files are listed as suggestions; without it
    // the chooser gets an empty list.
    if (info->GetFileFlags() & 1) {
        if (!GetImageDll()->GetFileList(CollectImageFileName, &offered))
            return opener.internalGetLastErr();
    }
    // A missing chooser and a cancelled one both end as an empty name. Asking before encoding
    // means a cancelled write costs no conversion.
    const std::string chosen = ImageNameChooser() ? ImageNameChooser()(offered, format.extension) : std::string();
    if (chosen.empty())
        return kRefused;
    // The same safe name as on the other roads: the record's copy never cuts a character.
    const std::string fileName = PhoneNamedFileName(chosen, format.extension);
    std::vector<uint8_t> data;
    if (const int rc = ConvertToFileImage(lead, &data, format.formatCode, format.bitsPixel, format.quality, loopCount,
                                          format.contrast, format.sharpen))
        return rc;
    // Here the limit is a warning the user may override, whereas ConvertAndTransfer stops at it.
    if (info->MaxFileSize >= 1 && data.size() > size_t(info->MaxFileSize) &&
        VxMessageBox(FormatSizes(kNamedTooLarge, info->MaxFileSize, 0), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return kRefused;
    // The write data, the name pointer and the image bytes are all borrowed by the call below and
    // must stay in place until it returns.
    NamedWriteData write{&data, fileName};
    const char* namePtr = write.name.c_str();
    if (GetImageDll()->WriteFiles(1, &namePtr, FillNamedFile, &write))
        return 0;
    return opener.internalGetLastErr();
}

// Runs a complete write: message to the user, choice of area, opening the connection, transfer,
// closing, result message. False covers cancelling as well as errors, which have been reported by
// then.
bool CImagePhone::WriteImage(CMyLead& lead, int loopCount, const ImageWriteFormat& format, const std::string& imageName)
{
    const CImagePhoneInfo* info = GetCurImageInfo();
    if (!info)
        return false;
    PlaySoundGuide(4);
    if (!showCommunicateMessageBefore(1, info->MsgBeforeWriting(), true))
        return false;
    // Area 0 is used without asking when the phone has at most one; otherwise a negative answer
    // from the chooser, or no chooser at all, cancels before the connection is opened.
    int area = 0;
    if (info->NumImageAreas > 1) {
        std::vector<std::string> names;
        GetImageAreaNames(names);
        area = ImageAreaChooser() ? ImageAreaChooser()(names) : -1;
        if (area < 0)
            return false;
    }
    CCommEngOpener opener(GetCurDevice(), GetImageDll(), this);
    if (!opener.CreateOnly() || !opener.OpenOnly()) {
        // Taken before closing, so that the code shown is the one from opening.
        const int error = opener.internalGetLastErr();
        opener.CloseAndDestroy();
        DisplayCommErrMsg(error);
        return false;
    }
    // File flag 2 selects the named-file road, which needs neither the area nor the image name.
    const int rc = (info->GetFileFlags() & 2) ? TransferNamed(opener, lead, loopCount, format)
                                              : ConvertAndTransfer(opener, lead, loopCount, area, format, imageName);
    // Reached for every outcome of the transfer, refusals included, so no return may be placed
    // between the transfer and the closing.
    opener.Restart();
    opener.CloseAndDestroy();
    if (rc != 0) {
        if (rc != kRefused)
            DisplayCommErrMsg(rc);
        return false;
    }
    PlaySoundGuide(8);
    showCommunicateMessageAfter(2, info->MsgAfterWriting());
    return true;
}

// Sends a GIF file picked by the user with its bytes unchanged: no conversion, colour reduction or
// area choice takes place, and the record always names area 0.
bool CImagePhone::SendGifFile()
{
    const CImagePhoneInfo* info = GetCurImageInfo();
    if (!info)
        return false;
    CMyFileDialog dlg(true, "GIF", {}, CMyFileDialog::OFN_PATHMUSTEXIST | CMyFileDialog::OFN_FILEMUSTEXIST,
                      "Gif file (*.gif)|*.gif||");
    if (dlg.DoModal() != IDOK) {
        DisplayCommErrMsg(kRefused);
        return false;
    }
    PlaySoundGuide(4);
    if (!showCommunicateMessageBefore(1, info->MsgBeforeWriting(), true))
        return false;
    CCommEngOpener opener(GetCurDevice(), GetImageDll(), this);
    if (!opener.CreateOnly() || !opener.OpenOnly()) {
        const int error = opener.internalGetLastErr();
        opener.CloseAndDestroy();
        DisplayCommErrMsg(error);
        return false;
    }
    // Opened at its end so that tellg gives the size; the read position must go back to 0 before
    // reading.
    std::ifstream in(dlg.GetPathName(), std::ios::binary | std::ios::ate);
    int error = 0;
    std::vector<uint8_t> data;
    if (!in) {
        error = 306;
    } else {
        const std::streamoff size = in.tellg();
        if (size < 0) {
            error = 303;
        } else if (size > kMaxGifFileSize) {
            // The limit is tested before the buffer is sized, so an oversized file costs no
            // memory.
            error = 801;  // never read
        } else {
            data.resize(size_t(size));
            in.seekg(0);
            if (!in.read(reinterpret_cast<char*>(data.data()), size))
                error = 303;
        }
    }
    if (error == 0 || error == 303) {
        if (error == 0) {
            ImagePhoneRecord record;
            // PhoneSafeName keeps the ".gif" ending, unlike PhoneImageName, which cuts it off.
            FillImagePhoneRecord(record, 0, PhoneSafeName(dlg.GetFileName()), CE_WU_FMT_GIF, data);
            const auto setImage = reinterpret_cast<CE_WuSetImage_t>(GetImageDll()->m_pfnSetImage);
            if (!GetImageDll()->Call(setImage, static_cast<const ImagePhoneRecord*>(&record)))
                error = opener.internalGetLastErr();
        }
        opener.CloseAndDestroy();
    }
    if (error != 0) {
        DisplayCommErrMsg(error);
        return false;
    }
    PlaySoundGuide(8);
    showCommunicateMessageAfter(2, info->MsgAfterWriting());
    return true;
}
