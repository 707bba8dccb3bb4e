/*
 * Binds the engine's image functions, fills the capability record of a connection device and turns
 * that record into the starting values of a write. Syncing asks the engine first; for the internet
 * device the installed model list steps in when the engine has no information. PrepareForWriting
 * then refuses a phone whose record does not allow setting images. The two Prepare...Format
 * functions leave the format code at 0, so a format still has to be chosen before anything is
 * converted.
 */
#include "imagephone/ImagePhone.h"

#include <algorithm>

#include "vxext/PhoneSpecList.h"

int CImagePhoneDll::InitProcAddresses()
{
    if (!CPhoneDllBase::InitProcAddresses())
        return 0;
    Bind(m_pfnGetPhoneInfo, "CE_WuGetPhoneInfo");
    Bind(m_pfnGetImage, "CE_WuGetImage");
    Bind(m_pfnSetImage, "CE_WuSetImage");
    Bind(m_pfnEraseImage, "CE_WuEraseImage");
    Bind(m_pfnReadImageData, "CE_WuReadImageData");
    Bind(m_pfnReadImage, "CE_WuReadImage");
    Bind(m_pfnReadFolderList, "CE_WuReadFolderList");
    Bind(m_pfnReadOneFolder, "CE_WuReadOneFolder");
    Bind(m_pfnReadOneFile, "CE_WuReadOneFile");
    return 1;
}

CImagePhone::CImagePhone(const CMyLocale* pLocale)
    : CPhoneBase(kToolId, new CImagePhoneDll, pLocale), m_pLocale(pLocale)
{
    // The CPhoneBase part is complete here, so virtual calls reach this class's overrides, which
    // they would not from the base constructor.
    initializeAllPhoneInfo();
}

CImagePhone::~CImagePhone() = default;

std::unique_ptr<CPhoneInfoBase> CImagePhone::CreatePhoneInfo(int nDeviceType)
{
    return std::make_unique<CImagePhoneInfo>(nDeviceType);
}

namespace {

void ImagePhoneInfoFillProc(const CE_PhoneInfoBase* rec, void* user)
{
    if (user)
        static_cast<CPhoneInfoBase*>(user)->FillByCommEng(rec);
}

} // namespace

bool CImagePhone::onSyncPhoneInfo(CPhoneInfoBase* pInfo, bool bAskEngine, bool bSilent, int& nError)
{
    if (!CPhoneBase::onSyncPhoneInfo(pInfo, bAskEngine, bSilent, nError))
        return false;
    const int device = pInfo->DeviceType();
    bool result = true;
    // Without asking the engine the error is set to "no phone info" while result stays true, so an
    // internet device still reaches the model list below.
    if (device == CE_DEVICE_MAIL || device == CE_DEVICE_MANUAL || !bAskEngine) {
        nError = CE_ERR_NO_PHONE_INFO;
    } else {
        CImagePhoneDll* dll = GetImageDll();
        if (dll->Call(dll->m_pfnGetPhoneInfo, int32_t(device), &ImagePhoneInfoFillProc, static_cast<void*>(pInfo))) {
            pInfo->MakeDeviceSupported();
            return true;
        }
        nError = dll->GetStoredErr();
        if (!nError)
            nError = dll->GetLastErr();
        // Lacking phone information is not a failure of the sync; any other engine error is.
        result = nError == CE_ERR_NO_PHONE_INFO;
    }
    if (device == CE_DEVICE_INTERNET && result && nError == CE_ERR_NO_PHONE_INFO) {
        const CPhoneSpecList specs(m_pLocale, 1);
        if (static_cast<CImagePhoneInfo*>(pInfo)->FillBySpec(specs.FindPhoneSpecEx(GetPhoneId(), 1)))
            pInfo->MakeDeviceSupported();
        else
            nError = CE_ERR_NO_PHONE_INFO;
    }
    return result;
}

bool CImagePhone::PrepareForWriting()
{
    if (!PrepareUsingDevice(true))
        return false;
    const CImagePhoneInfo* info = GetCurImageInfo();
    if (info && info->CanSet)
        return true;
    showNotSupportedMessage(1);
    return false;
}

void CImagePhone::PrepareWriteFormat(const CImagePhoneInfo& info, int frames, int loadedBits, ImageWriteFormat& format,
                                     int docDepth)
{
    format.formatCode = 0;
    int depth;
    if (info.GetFileFlags() & 2)
        depth = loadedBits;
    else if (info.ImageFormats != CImagePhoneInfo::FMT_RAW)
        depth = std::min(info.BitsPixelImage, docDepth);
    else
        depth = 24;
    format.formats = info.ImageFormats;
    format.quality = 25;
    // A screen of 16 bits with 24-bit images and no palette turns a 24-bit document into 16;
    // several frames then lower it to 8, the most a GIF holds.
    if (depth == 0 || depth > info.GetUsableDepth())
        depth = info.GetUsableDepth();
    if (frames > 1) {
        format.formats = CImagePhoneInfo::FMT_GIF;
        depth = std::min(depth, 8);
    }
    format.bitsPixel = depth == 0 ? 24 : depth;
}

void CImagePhone::PrepareSendFormat(const CImagePhoneInfo& info, ImageWriteFormat& format, int docDepth)
{
    format.formatCode = 0;
    format.quality = 0;
    // Raw is masked out: formats 1|4 leave 4, and a raw-only phone leaves 0.
    format.formats = info.ImageFormats & (CImagePhoneInfo::FMT_GIF | CImagePhoneInfo::FMT_JPEG |
                                          CImagePhoneInfo::FMT_PNG | CImagePhoneInfo::FMT_BMP);
    format.bitsPixel = docDepth;
}
