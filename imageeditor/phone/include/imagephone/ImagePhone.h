#pragma once
// The image editor's phone: its engine binding (the image entry points) and the phone
// object with one CImagePhoneInfo per connection device.

#include "imagephone/ImagePhoneInfo.h"
#include "imagephone/ImageWrite.h"

#include "engine/CommEngineImage.h"

#include "vxext/PhoneBase.h"
#include "vxext/PhoneDllBase.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCommEngOpener;
class CMyLead;

class CImagePhoneDll : public CPhoneDllBase {
public:
    // The base binding, then the nine image entry points by name (missing ones stay null).
    int InitProcAddresses() override;

    CE_GetPhoneInfo_t m_pfnGetPhoneInfo = nullptr;
    CE_WuUntyped_t m_pfnGetImage = nullptr;
    CE_WuUntyped_t m_pfnSetImage = nullptr;
    CE_WuUntyped_t m_pfnEraseImage = nullptr;
    CE_WuUntyped_t m_pfnReadImageData = nullptr;
    CE_WuUntyped_t m_pfnReadImage = nullptr;
    CE_WuUntyped_t m_pfnReadFolderList = nullptr;
    CE_WuUntyped_t m_pfnReadOneFolder = nullptr;
    CE_WuUntyped_t m_pfnReadOneFile = nullptr;
};

class CImagePhone : public CPhoneBase {
public:
    static constexpr int kToolId = 6;

    explicit CImagePhone(const CMyLocale* pLocale = nullptr);
    ~CImagePhone() override;

    std::unique_ptr<CPhoneInfoBase> CreatePhoneInfo(int nDeviceType) override;
    // Phone devices (0-3, 6) ask the engine when bAskEngine is set; without an answer only
    // error 17 counts as success (the record keeps its profile values). Mail and manual
    // input never ask (error 17). The internet device without engine data is filled from
    // the installed phone model list (PhoneSpecList.ini).
    bool onSyncPhoneInfo(CPhoneInfoBase* pInfo, bool bAskEngine, bool bSilent, int& nError) override;

    // The device prepared and the record allows setting images; else the not-supported
    // message and false.
    bool PrepareForWriting();

    // The format choice before the write dialog: the offered formats and the depth to write
    // for the current device's record (named-file phones: the loaded file's depth; raw-only
    // phones: 24; others the lesser of the phone's image depth and the document's), held to
    // the usable depth; an animation is offered GIF alone at 8 bits at most.
    static void PrepareWriteFormat(const CImagePhoneInfo& info, int frames, int loadedBits, ImageWriteFormat& format,
                                   int docDepth);
    // The format choice before the internet upload: no code, quality 0, the record's file
    // formats (the raw screen format dropped), the document's depth.
    static void PrepareSendFormat(const CImagePhoneInfo& info, ImageWriteFormat& format, int docDepth);

    // Writes the image (the control's frames) to the current phone: messages and sounds
    // before and after, the image area or file name asked, the engine opened, the image
    // converted and handed over. imageName is the name sent to raw and file phones
    // (PhoneImageName). true when the phone took it.
    bool WriteImage(CMyLead& lead, int loopCount, const ImageWriteFormat& format, const std::string& imageName);
    // GIF-only phones: a GIF file of at most 12000 bytes chosen by the user, sent unchanged
    // to area 0. true when written.
    bool SendGifFile();
    // Inside an open engine: 0 on success, else an error code (5 for a refusal).
    int ConvertAndTransfer(CCommEngOpener& opener, CMyLead& lead, int loopCount, int area,
                           const ImageWriteFormat& format, const std::string& imageName);
    int TransferNamed(CCommEngOpener& opener, CMyLead& lead, int loopCount, const ImageWriteFormat& format);
    // The image as a file of the format in memory (GIF animations with their loop count);
    // 0, or 5 after message 10003.
    int ConvertToFileImage(CMyLead& lead, std::vector<uint8_t>* out, int formatCode, int depth, int quality,
                           int loopCount, int contrast, int sharpen);
    // Reduces every frame to the depth (0: the phone's image depth, held to its screen depth)
    // through the phone's palette at its screen depth; false when the control refuses a step
    // (its reason is the control's error text). ReduceColorsFor does it for a given record.
    bool ReduceColors(CMyLead& lead, bool dither, int depth);
    static bool ReduceColorsFor(const CImagePhoneInfo& info, CMyLead& lead, bool dither, int depth);
    // Every frame through a device-independent copy reduced to the depth; false, the frames
    // as they were, when they are too large together.
    static bool ReduceColorsByFrames(CMyLead& lead, bool dither, int depth);

    // Names of the record's image areas: purpose, number, "(Animation Available)".
    void GetImageAreaNames(std::vector<std::string>& names) const;

    // The area list (540) and the file name dialog (537); tests replace them. The area
    // chooser gives the index or -1 for Cancel; the name chooser, given the phone's names and
    // the extension the file gets, the chosen name (CP932) or empty.
    using AreaChooser = std::function<int(const std::vector<std::string>& names)>;
    using NameChooser =
        std::function<std::string(const std::vector<std::string>& offered, const std::string& extension)>;
    static constexpr long long kMaxGifFileSize = 12000;
    static void SetAreaChooser(AreaChooser chooser);
    static void SetNameChooser(NameChooser chooser);

    CImagePhoneDll* GetImageDll() const { return static_cast<CImagePhoneDll*>(GetDll()); }
    CImagePhoneInfo* GetImageInfo(int nDeviceType) const
    {
        return static_cast<CImagePhoneInfo*>(GetPhoneInfo(nDeviceType));
    }
    CImagePhoneInfo* GetCurImageInfo() const { return GetImageInfo(GetCurDevice()); }

private:
    const CMyLocale* m_pLocale;
};
