#pragma once
// The imaging control without a window: a list of 24-bit frames with a delay each and a
// current index, file and memory codecs, colour reduction and resizing.
//
// File format codes: 1 PCX, 2 GIF, 6 BMP, 10 and 101 JPEG, 75 PNG; 5 (a new document's
// format) is written as PNG. Calls that return a short give 0 on success and a negative
// ImagingResult on failure; with method errors enabled (the default) a failure raises
// CImagingException instead.

#include "imaging/BitmapList.h"
#include "imaging/ColorReduce.h"
#include "imaging/ImagingError.h"
#include "imaging/LeadBitmap.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum ImageFileFormat : int {
    FILE_PCX = 1,
    FILE_GIF = 2,
    FILE_NEWDOC = 5,
    FILE_BMP = 6,
    FILE_JPEG = 10,
    FILE_JPEG_ALT = 101,
    FILE_PNG = 75,
};

// Palette types of ColorRes and ColorResList.
enum ColorResPalette : int {
    CRP_TO24 = 0,          // with 24 bits: back to true colour
    CRP_FIXEDPALETTE = 1,
    CRP_OPTIMIZEDPALETTE = 2,
    CRP_BYTEORDERRGB = 4,  // with 24 bits: back to true colour
    CRP_USERPALETTE = 16,  // the palette of SetUserPaletteEntries or SetDefaultPalette
};

class CLead13 {
public:
    CLead13() = default;
    virtual ~CLead13() = default;
    CLead13(const CLead13&) = delete;
    CLead13& operator=(const CLead13&) = delete;

    void SetEnableMethodErrors(bool on) { m_bMethodErrors = on; }
    bool GetEnableMethodErrors() const { return m_bMethodErrors; }

    // Bitmap list. The current index selects the frame the other calls address.
    int GetBitmapListCount() const { return static_cast<int>(m_list.size()); }
    int GetBitmapListIndex() const { return m_nIndex; }
    short SetBitmapListIndex(int index);
    int GetBitmapListItemDelay(int index) const;
    short SetBitmapListItemDelay(int index, int delayMs);
    // Stores a copy at index (-1 or the count appends). Inserting into an empty list
    // makes the new item current.
    short InsertBitmapListItem(int index, const CLeadBitmap& bmp, int delayMs = 0);
    // Deletes count items from index (-1 count: to the end); the current index stays
    // within the list.
    short DeleteBitmapListItems(int index, int count);
    CBitmapList GetBitmapList() const { return m_list; }
    void SetBitmapList(CBitmapList list);

    // The current frame, or null when the list is empty (as BitmapListItem).
    const CLeadBitmap* Bitmap() const;
    // Item of the list, or null outside the list. A frame of a file is composed for the
    // call: the pointer holds until the list changes or another frame is asked for.
    const CLeadBitmap* BitmapListItem(int index) const
    {
        return index >= 0 && index < GetBitmapListCount() ? &m_list.Frame(size_t(index)) : nullptr;
    }
    bool HasBitmap() const { return !m_list.empty(); }
    // Images of a file drawn so far to compose the frames asked for (a step forward draws one).
    size_t FramesDrawn() const { return m_list.FramesDrawn(); }
    // A copy of the current frame (empty when there is none).
    CLeadBitmap GetBitmap() const;
    // Replaces the current frame by a copy (an empty list gets one item); null or an
    // empty bitmap empties the list.
    short SetBitmap(const CLeadBitmap* bmp);
    // Device-independent copy of the current frame: an info header and 24-bit rows from the
    // bottom, as a bitmap file holds them after its file header; empty without a bitmap.
    std::vector<uint8_t> GetDIB() const;
    // Takes a device-independent bitmap (any depth a bitmap file holds) as the current frame,
    // as SetBitmap does.
    short SetDIB(const uint8_t* dib, size_t size);
    // Replaces the list by one new frame filled with the colour.
    short CreateBitmap(int width, int height, int bits, COLORREF fill = RGB(255, 255, 255));

    int GetBitmapWidth() const;
    int GetBitmapHeight() const;
    // Nominal depth of the current frame; 0 without a bitmap.
    int GetBitmapBits() const;
    COLORREF GetPixel(int x, int y) const;
    short SetPixel(int x, int y, COLORREF c);

    // Repetitions of an animation written to and read from GIF files (0: forever; below 0:
    // no loop block is written, and the animation plays once).
    int GetAnimationLoopCount() const { return m_nLoopCount; }
    void SetAnimationLoopCount(int n) { m_nLoopCount = n; }
    // Whether the last file loaded held a loop count (a GIF without one plays once).
    bool HasAnimationLoopCount() const { return m_bLoopCountRead; }
    // Whether the control plays its animation in a loop when shown.
    bool GetAnimationLoop() const { return m_bAnimationLoop; }
    void SetAnimationLoop(bool on) { m_bAnimationLoop = on; }

    // Files. bits 0 keeps each frame's file depth as its nominal depth, any other value
    // becomes every loaded frame's nominal depth. page is the first page to load (1-based;
    // 0 counts as 1); pages the largest number of pages to load, 0 or less for all.
    short Load(const std::string& path, int bits, int page, int pages);
    // Writes the current frame (GIF: every frame, as an animation) in the format at the
    // depth (0: the frame's nominal depth); a depth the format cannot hold rounds up to the
    // next one it can. modify 1 appends the frame as a further page to an existing PCX file.
    // quality matters for JPEG only: 2 is the least compression, 255 the most.
    short Save(const std::string& path, int format, int bits, int quality, int modify);
    short SaveMemory(std::vector<uint8_t>* out, int format, int bits, int quality);
    // Reads format, depth, size and page count without changing the bitmap list.
    short GetFileInfo(const std::string& path);
    short GetFileInfoMemory(const uint8_t* data, size_t size);
    int GetInfoFormat() const { return m_nInfoFormat; }
    int GetInfoBits() const { return m_nInfoBits; }
    int GetInfoWidth() const { return m_nInfoWidth; }
    int GetInfoHeight() const { return m_nInfoHeight; }
    int GetInfoTotalPages() const { return m_nInfoPages; }
    // What the last file loaded left out, being cut short (its whole images are loaded);
    // empty when it was whole.
    const std::string& GetInfoCut() const { return m_infoCut; }

    // Colour. bits 1-8 map to a palette (fixed, optimised with `colors` entries or 2^bits
    // when 0, or the user palette); 9-23 reduce each channel (16: 5-5-5); 24 and 32 keep
    // the pixels (palette types 0 and 4 return a reduced frame to true colour). dither
    // non-zero selects Floyd-Steinberg. The frame's nominal depth becomes bits.
    short ColorRes(int bits, int paletteType, int dither, int colors);
    short ColorResList(int bits, int paletteType, int dither, int colors);
    // Fails with IMG_ERROR_TOO_LARGE, the reason naming the limit, when every frame as pixels
    // of its own would exceed the pixel limit of all frames together.
    short CheckWholeFrames();

    // Resizes the current frame; flags bit 2 resamples (area average / bilinear),
    // otherwise nearest pixel.
    short Size(int width, int height, int flags);

    const std::string& GetLastErrorText() const { return m_lastError; }

protected:
    short Fail(short code, const std::string& text);
    short Run(const char* what, const std::function<void()>& body);
    short LoadBytes(const uint8_t* data, size_t size, int bits, int page, int pages);
    short ReduceFrame(CLeadBitmap& bmp, int bits, int paletteType, int dither, int colors) const;
    // Every frame of the list; a failure may leave some reduced.
    short ReduceList(CBitmapList& list, int bits, int paletteType, int dither, int colors) const;

    CBitmapList m_list;
    int m_nIndex = 0;
    bool m_bMethodErrors = true;
    int m_nLoopCount = 0;
    bool m_bLoopCountRead = false;
    bool m_bAnimationLoop = false;
    int m_nInfoFormat = 0;
    int m_nInfoBits = 0;
    int m_nInfoWidth = 0;
    int m_nInfoHeight = 0;
    int m_nInfoPages = 0;
    std::string m_infoCut;
    imaging::Palette m_userPalette;
    std::string m_lastError;
};

class CDib;

class CMyLead : public CLead13 {
public:
    // No window exists here; creation always succeeds (non-zero).
    int Create(void* parent = nullptr) { return 1; }
    static bool IsInstalled() { return true; }

    // Loads an image file held in memory (same arguments as Load).
    short LoadMemory(const uint8_t* data, size_t size, int bits, int page, int pages);
    short LoadMemory(const std::vector<uint8_t>& image, int bits, int page, int pages)
    {
        return LoadMemory(image.data(), image.size(), bits, page, pages);
    }

    // Palette used by palette type 16: the given entries, or the fixed palette of the depth.
    short SetUserPaletteEntries(int count, const COLORREF* entries);
    short SetDefaultPalette(int bits);

    // Resize every frame (flags as Size).
    short SizeAll(int width, int height, int flags);
    short SizeExAll(int width, int height, int flags) { return SizeAll(width, height, flags); }

    // A device-independent copy of the current frame; null without a bitmap.
    std::unique_ptr<CDib> CreateDibObj() const;
};

// Device-independent copy of one frame.
class CDib {
public:
    explicit CDib(CLeadBitmap bmp) : m_bmp(std::move(bmp)) {}
    // Leaves at most 2^depth colours: up to 8 bits through an optimised palette, above
    // through fewer bits per channel; dither non-zero diffuses the error. The nominal depth
    // becomes depth. False for a depth outside 1 to 24.
    bool DecreaseUsedColor(int depth, int dither);
    const CLeadBitmap& Bitmap() const { return m_bmp; }

private:
    CLeadBitmap m_bmp;
};

namespace imaging {
// Resized copy (flags as CLead13::Size). Throws IMG_ERROR_TOO_LARGE beyond the limits.
CLeadBitmap ResizeBitmap(const CLeadBitmap& src, int width, int height, int flags);
}  // namespace imaging
