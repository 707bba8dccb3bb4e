/*
 * Keeps a list of bitmap frames with one current frame, and loads, saves, recolours and resizes
 * them, leaving the decoding, encoding and pixel work to the imaging functions. Loads from a path
 * and from memory meet in LoadBytes, and a save to a path encodes through SaveMemory before it
 * touches the disk. Work that may throw mostly goes through Run, which turns an exception into a
 * code and hands it to Fail, where it is recorded and either thrown or returned. m_nIndex must be
 * a valid position while the list has frames, and 0 when it has none, because the frame accessors
 * use it unchecked.
 */
#include "imaging/Lead.h"

#include "Codecs.h"

#include "core/FileUtil.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>

namespace {

// 1,073,741,824 bytes; a file of exactly this size is still read. The message in ReadFileBytes
// spells the limit out as 1 GB, so change the two together.
constexpr uint64_t kMaxFileBytes = 1ull << 30;

// Whole file; false with *why when it cannot be opened or read, or is larger than the editor
// reads (its size named).
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* out, std::string* why)
{
    *why = "cannot read " + path;
    // Opening at the end lets tellg give the size before anything is read. The general reason set
    // above stands for a failed open, size query or read; just the size check replaces it.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    if (size < 0)
        return false;
    if (uint64_t(size) > kMaxFileBytes) {
        *why = path + " is " + std::to_string(uint64_t(size) >> 20) + " MB (" + std::to_string(size) +
               " bytes), larger than the 1 GB the editor reads";
        return false;
    }
    // An empty file succeeds with an empty buffer, so it is left to the caller to refuse it.
    out->resize(size_t(size));
    in.seekg(0);
    return bool(in.read(reinterpret_cast<char*>(out->data()), size));
}

// Frames changed as a whole each become pixels of their own; together they stay within
// the pixel limit of an image. `what` names the frames for the reason ("300 frames of
// 800 x 600 pixels").
void CheckTotalPixels(size_t count, long long pixels, const std::string& what)
{
    if (pixels <= kMaxTotalPixels)
        return;
    using imaging::Grouped;
    // The divisor is held at 1 or more so that a count of zero cannot divide by zero while the
    // message is built.
    ThrowImaging(IMG_ERROR_TOO_LARGE, "the frames are too large together for this change: " + what + " make " +
                                          Grouped(pixels) + " pixels, and all frames together may hold at most " +
                                          Grouped(kMaxTotalPixels) + " (" +
                                          Grouped(kMaxTotalPixels / (long long)std::max<size_t>(count, 1)) +
                                          " a frame for " + Grouped((long long)count) + " frames)");
}

// The same for every frame of the list becoming pixels of its own.
void CheckListPixels(const CBitmapList& list)
{
    // Summed in 64 bits, with the cast before the multiplication: one frame of 50,000 x 50,000 is
    // 2,500,000,000 pixels, already too many for a 32-bit int.
    long long pixels = 0;
    for (size_t i = 0; i < list.size(); ++i)
        pixels += (long long)list.Width(i) * list.Height(i);
    CheckTotalPixels(list.size(), pixels, imaging::Grouped((long long)list.size()) + " frames");
}

}  // namespace

// Lets a caller ask ahead whether the present list could have each frame changed as a whole; no
// frame is altered, and a refusal comes back through Run like any other failure.
short CLead13::CheckWholeFrames()
{
    return Run("CheckWholeFrames", [&] { CheckListPixels(m_list); });
}

// The single exit for failures. The text is stored before the throw, so m_lastError holds the
// reason in both modes. With m_bMethodErrors set this does not return, so callers must have their
// state in order before calling it.
short CLead13::Fail(short code, const std::string& text)
{
    m_lastError = text;
    if (m_bMethodErrors)
        throw CImagingException(code, text);
    return code;
}

// Runs body and reports its failure under the name in what, as "Size: reason". Exceptions other
// than CImagingException and bad_alloc pass through to the caller. Success leaves m_lastError
// alone, so an old text there does not mean that the latest call failed.
short CLead13::Run(const char* what, const std::function<void()>& body)
{
    std::string text;
    short code = IMG_SUCCESS;
    try {
        body();
        return IMG_SUCCESS;
    } catch (const CImagingException& e) {
        code = e.m_nCode;
        text = std::string(what) + ": " + e.what();
    } catch (const std::bad_alloc&) {
        code = IMG_ERROR_NO_MEMORY;
        text = std::string(what) + ": out of memory";
    }
    return Fail(code, text);
}

short CLead13::SetBitmapListIndex(int index)
{
    if (index < 0 || index >= GetBitmapListCount())
        return Fail(IMG_ERROR_INV_PARAMETER, "bitmap list index out of range");
    m_nIndex = index;
    return IMG_SUCCESS;
}

// An index out of range gives 0, the same as a frame without delay, and records no error.
int CLead13::GetBitmapListItemDelay(int index) const
{
    return index >= 0 && index < GetBitmapListCount() ? m_list.Delay(size_t(index)) : 0;
}

short CLead13::SetBitmapListItemDelay(int index, int delayMs)
{
    if (index < 0 || index >= GetBitmapListCount() || delayMs < 0)
        return Fail(IMG_ERROR_INV_PARAMETER, "bitmap list index out of range");
    m_list.SetDelay(size_t(index), delayMs);
    return IMG_SUCCESS;
}

// Index -1 appends, as does an index equal to the count. m_nIndex keeps its number, so inserting
// at or before it in a list with frames makes a different frame current.
short CLead13::InsertBitmapListItem(int index, const CLeadBitmap& bmp, int delayMs)
{
    if (bmp.IsEmpty())
        return Fail(IMG_ERROR_NO_BITMAP, "cannot insert an empty bitmap");
    if (index < -1 || index > GetBitmapListCount())
        return Fail(IMG_ERROR_INV_PARAMETER, "bitmap list index out of range");
    return Run("InsertBitmapListItem", [&] {
        m_list.Insert(index < 0 ? m_list.size() : size_t(index), bmp, delayMs);
    });
}

// A count of -1 deletes from index to the end, and a larger count than remains is cut to what is
// there.
short CLead13::DeleteBitmapListItems(int index, int count)
{
    if (index < 0 || index >= GetBitmapListCount() || count < -1)
        return Fail(IMG_ERROR_INV_PARAMETER, "bitmap list index out of range");
    const size_t end = count < 0 ? m_list.size() : std::min(m_list.size(), size_t(index) + size_t(count));
    m_list.Erase(size_t(index), end);
    // Brings the current index back inside the shortened list. With 5 frames, index 4 current and
    // frames 3 and 4 deleted, 3 remain and the current index becomes 2; with none left it becomes
    // 0.
    if (m_nIndex >= GetBitmapListCount())
        m_nIndex = std::max(0, GetBitmapListCount() - 1);
    return IMG_SUCCESS;
}

void CLead13::SetBitmapList(CBitmapList list)
{
    m_list = std::move(list);
    m_nIndex = 0;
}

// Null when the list is empty. The pointer leads to a frame held by the list, so do not keep it
// across a call that changes the list.
const CLeadBitmap* CLead13::Bitmap() const
{
    return m_list.empty() ? nullptr : &m_list.Frame(size_t(m_nIndex));
}

CLeadBitmap CLead13::GetBitmap() const
{
    const CLeadBitmap* b = Bitmap();
    return b ? *b : CLeadBitmap();
}

// A null or empty bitmap clears the whole list, not just the current frame. Any other replaces the
// current frame, or becomes the first one, with delay 0, if there is none.
short CLead13::SetBitmap(const CLeadBitmap* bmp)
{
    if (!bmp || bmp->IsEmpty()) {
        m_list = CBitmapList();
        m_nIndex = 0;
        return IMG_SUCCESS;
    }
    return Run("SetBitmap", [&] {
        if (m_list.empty())
            m_list.Insert(0, *bmp, 0);
        else
            m_list.Replace(size_t(m_nIndex), *bmp);
    });
}

// A DIB is a BMP file without its 14-byte file header, so the frame is encoded as BMP and those
// bytes are dropped. The result is asked for at 24 bits whatever the depth of the frame; with no
// frame it is empty.
std::vector<uint8_t> CLead13::GetDIB() const
{
    const CLeadBitmap* cur = Bitmap();
    if (!cur)
        return {};
    std::vector<uint8_t> file = imaging::EncodeBmp(*cur, 24);
    return std::vector<uint8_t>(file.begin() + 14, file.end());
}

// The reverse of GetDIB: puts a file header in front of the data so that the BMP decoder can read
// it. The other frames of the list stay.
short CLead13::SetDIB(const uint8_t* dib, size_t size)
{
    if (!dib && size != 0)
        return Fail(IMG_ERROR_INV_PARAMETER, "no bitmap data");
    // The header is 14 bytes: 2 for the signature, then 4 each for file size, reserved field and
    // pixel offset. The size is held at the 32-bit maximum so that it cannot wrap.
    std::vector<uint8_t> file = {'B', 'M'};
    imaging::PutU32(file, uint32_t(std::min<size_t>(size + 14, 0xFFFFFFFFu)));
    imaging::PutU32(file, 0);
    imaging::PutU32(file, 0);  // pixels follow the header and palette
    file.insert(file.end(), dib, dib + size);
    return Run("SetDIB", [&] {
        imaging::DecodedImage img = imaging::DecodeBmp(file.data(), file.size());
        const CLeadBitmap& bmp = img.frames.Frame(0);
        if (m_list.empty())
            m_list.Insert(0, bmp, 0);
        else
            m_list.Replace(size_t(m_nIndex), bmp);
    });
}

short CLead13::CreateBitmap(int width, int height, int bits, COLORREF fill)
{
    return Run("CreateBitmap", [&] {
        // Built before the list is cleared, so a size or depth that makes the constructor throw
        // leaves the old frames in place.
        CLeadBitmap bmp(width, height, bits, fill);
        m_list = CBitmapList();
        m_list.Insert(0, std::move(bmp), 0);
        m_nIndex = 0;
    });
}

int CLead13::GetBitmapWidth() const { return m_list.empty() ? 0 : m_list.Width(size_t(m_nIndex)); }
int CLead13::GetBitmapHeight() const { return m_list.empty() ? 0 : m_list.Height(size_t(m_nIndex)); }
int CLead13::GetBitmapBits() const { return m_list.empty() ? 0 : m_list.Bits(size_t(m_nIndex)); }

// Returns 0 without a bitmap, which is also the value of a black pixel; check for a bitmap first
// where the difference matters.
COLORREF CLead13::GetPixel(int x, int y) const { return Bitmap() ? Bitmap()->GetPixel(x, y) : 0; }

short CLead13::SetPixel(int x, int y, COLORREF c)
{
    if (m_list.empty())
        return Fail(IMG_ERROR_NO_BITMAP, "no bitmap");
    m_list.Edit(size_t(m_nIndex)).SetPixel(x, y, c);
    return IMG_SUCCESS;
}

short CLead13::Load(const std::string& path, int bits, int page, int pages)
{
    std::vector<uint8_t> bytes;
    if (std::string why; !ReadFileBytes(path, &bytes, &why))
        return Fail(IMG_ERROR_FILE_OPEN, why);
    return LoadBytes(bytes.data(), bytes.size(), bits, page, pages);
}

// Decodes the data and replaces the list with the wanted pages. Pages count from 1, and a page
// below 1 means the first; pages of 0 or less takes the rest of the file. The members are assigned
// last, so a failed decode, page choice or reduction leaves the former list and file details.
short CLead13::LoadBytes(const uint8_t* data, size_t size, int bits, int page, int pages)
{
    if (bits < 0 || bits > 32)
        return Fail(IMG_ERROR_INV_PARAMETER, "invalid depth");
    return Run("Load", [&] {
        imaging::DecodedImage img = imaging::DecodeImage(data, size);
        const size_t first = size_t(std::max(page, 1) - 1);
        if (first >= img.frames.size())
            ThrowImaging(IMG_ERROR_PAGE_NOT_FOUND, "the file has no such page");
        // Taken before the frames are moved out, since m_nInfoPages reports the pages of the whole
        // file. For 10 frames with page 4 and pages 20, first is 3 and count is min(7, 20) = 7,
        // while the reported total stays 10.
        const size_t total = img.frames.size();
        size_t count = total - first;
        if (pages > 0)
            count = std::min(count, size_t(pages));
        CBitmapList list = std::move(img.frames).Slice(first, count);
        // Zero keeps the depths the file gave. ReduceList returns a code for bad arguments, so it
        // is thrown here to reach Run and stop before the members change.
        if (bits != 0)
            if (short rc = ReduceList(list, bits, CRP_OPTIMIZEDPALETTE, 0, 0); rc != IMG_SUCCESS)
                ThrowImaging(rc, "invalid depth");
        m_list = std::move(list);
        m_nIndex = 0;
        m_nLoopCount = img.loopCount;
        m_bLoopCountRead = img.hasLoopCount;
        m_nInfoFormat = img.format;
        m_nInfoBits = img.bits;
        m_nInfoWidth = img.width;
        m_nInfoHeight = img.height;
        m_nInfoPages = int(total);
        m_infoCut = img.cut;
    });
}

short CLead13::GetFileInfo(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (std::string why; !ReadFileBytes(path, &bytes, &why))
        return Fail(IMG_ERROR_FILE_OPEN, why);
    return GetFileInfoMemory(bytes.data(), bytes.size());
}

// Decodes the image in full, so it costs about as much as a load, but leaves the frames, the
// current index and the loop count alone. After a failure the details of the earlier file remain.
short CLead13::GetFileInfoMemory(const uint8_t* data, size_t size)
{
    return Run("GetFileInfo", [&] {
        const imaging::DecodedImage img = imaging::DecodeImage(data, size);
        m_nInfoFormat = img.format;
        m_nInfoBits = img.bits;
        m_nInfoWidth = img.width;
        m_nInfoHeight = img.height;
        m_nInfoPages = int(img.frames.size());
    });
}

// GIF takes the whole list and the loop count; the other formats take the current frame alone.
// Zero bits means the depth of the current frame, which WritableDepth then fits to the format.
// *out is assigned after encoding succeeds.
short CLead13::SaveMemory(std::vector<uint8_t>* out, int format, int bits, int quality)
{
    if (!out || bits < 0 || bits > 32)
        return Fail(IMG_ERROR_INV_PARAMETER, "invalid argument");
    const CLeadBitmap* cur = Bitmap();
    if (!cur)
        return Fail(IMG_ERROR_NO_BITMAP, "no bitmap to save");
    const int depth = imaging::WritableDepth(format, bits == 0 ? cur->Bits() : bits);
    return Run("Save", [&] {
        switch (format) {
        case FILE_BMP:
            *out = imaging::EncodeBmp(*cur, depth);
            break;
        case FILE_PNG:
        case FILE_NEWDOC:
            *out = imaging::EncodePng(*cur, depth);
            break;
        // The depth is not used here. Quality runs from 2, the best, to 255, the worst:
        // JpegLibQuality turns 2 into 100, 128 into 51 and 255 into 1.
        case FILE_JPEG:
        case FILE_JPEG_ALT:
            *out = imaging::EncodeJpeg(*cur, quality);
            break;
        case FILE_GIF:
            *out = imaging::EncodeGif(m_list, depth, m_nLoopCount);
            break;
        case FILE_PCX:
            *out = imaging::EncodePcx(*cur);
            break;
        default:
            ThrowImaging(IMG_ERROR_INV_PARAMETER, "the control does not write this format");
        }
    });
}

// A nonzero modify adds the current frame as a further page to an existing PCX file, which must be
// there and be recognised as PCX.
short CLead13::Save(const std::string& path, int format, int bits, int quality, int modify)
{
    if (modify != 0 && format != FILE_PCX)
        return Fail(IMG_ERROR_INV_PARAMETER, "only PCX files take further pages");
    std::vector<uint8_t> bytes;
    // SaveMemory has already recorded its failure through Fail, so the code is passed on as it is.
    // Encoding first means that a frame which cannot be encoded leaves the file untouched.
    if (short rc = SaveMemory(&bytes, format, bits, quality); rc != IMG_SUCCESS)
        return rc;
    if (modify != 0) {
        std::vector<uint8_t> existing;
        if (std::string why; !ReadFileBytes(path, &existing, &why))
            return Fail(IMG_ERROR_FILE_OPEN, why);
        if (imaging::DetectFormat(existing.data(), existing.size()) != FILE_PCX)
            return Fail(IMG_ERROR_FILE_FORMAT, path + " is not a PCX file");
        // The new page goes after the old bytes, and the joined data is then written as a whole,
        // so the old pages are part of every such write.
        existing.insert(existing.end(), bytes.begin(), bytes.end());
        bytes.swap(existing);
    }
    int osError = 0;
    if (!vxfs::AtomicWriteBytes(path, bytes, &osError))
        return Fail(IMG_ERROR_FILE_OPEN, "cannot write " + path + ": " + std::strerror(osError));
    return IMG_SUCCESS;
}

// Brings one frame to the given depth: 24 and 32 change the nominal depth alone, 9 to 23 reduce
// the channels, and 1 to 8 map to a palette. Bad arguments come back as a plain code without going
// through Fail; the callers report them.
short CLead13::ReduceFrame(CLeadBitmap& bmp, int bits, int paletteType, int dither, int colors) const
{
    if (bits == 24 || bits == 32) {
        bmp.SetBits(bits);
        return IMG_SUCCESS;
    }
    if (bits >= 9 && bits <= 23) {
        imaging::ReduceChannels(bmp, bits, dither != 0);
        bmp.SetBits(bits);
        return IMG_SUCCESS;
    }
    if (bits < 1 || bits > 8 || colors < 0)
        return IMG_ERROR_INV_PARAMETER;
    // The most entries the depth can index. With 4 bits an optimized palette gets 16 colours, or
    // 10 if colors is 10; asking for 300 at 8 bits gives 256. The other palette types ignore
    // colors.
    const size_t size = size_t(1) << bits;
    imaging::Palette palette;
    switch (paletteType) {
    case CRP_FIXEDPALETTE:
        palette = imaging::FixedPalette(bits);
        break;
    case CRP_OPTIMIZEDPALETTE:
        palette = imaging::OptimizedPalette(bmp, colors > 0 ? std::min(size, size_t(colors)) : size);
        break;
    case CRP_USERPALETTE:
        palette = m_userPalette;
        if (palette.size() > size)
            palette.resize(size);
        break;
    default:
        return IMG_ERROR_INV_PARAMETER;
    }
    // Reached, for one, when the user palette was never set; there would be no colour to map to.
    if (palette.empty())
        return IMG_ERROR_INV_PARAMETER;
    imaging::MapToPalette(bmp, palette, dither != 0);
    bmp.SetBits(bits);
    return IMG_SUCCESS;
}

// Call it inside Run, because the pixel check throws, and on a working list, because a failure
// part way leaves the earlier frames already replaced.
short CLead13::ReduceList(CBitmapList& list, int bits, int paletteType, int dither, int colors) const
{
    if (bits == 24 || bits == 32) {
        // Only the nominal depth changes: frames of a file stay as the file gives them.
        for (size_t i = 0; i < list.size(); ++i)
            list.SetBits(i, bits);
        return IMG_SUCCESS;
    }
    CheckListPixels(list);
    for (size_t i = 0; i < list.size(); ++i) {
        CLeadBitmap frame = list.Frame(i);
        if (short rc = ReduceFrame(frame, bits, paletteType, dither, colors); rc != IMG_SUCCESS)
            return rc;
        list.Replace(i, std::move(frame));
    }
    return IMG_SUCCESS;
}

short CLead13::ColorRes(int bits, int paletteType, int dither, int colors)
{
    if (m_list.empty())
        return Fail(IMG_ERROR_NO_BITMAP, "no bitmap");
    short rc = IMG_SUCCESS;
    // Reduce a copy so that a refused call leaves the frame as it was.
    CLeadBitmap reduced = m_list.Frame(size_t(m_nIndex));
    // Two kinds of failure are kept apart: Run returns nonzero for an exception it has already
    // reported, while rc carries a refused argument that still has to go through Fail. The test
    // relies on IMG_SUCCESS being 0.
    if (short failed = Run("ColorRes", [&] { rc = ReduceFrame(reduced, bits, paletteType, dither, colors); }))
        return failed;
    if (rc != IMG_SUCCESS)
        return Fail(rc, "invalid colour resolution arguments");
    m_list.Replace(size_t(m_nIndex), std::move(reduced));
    return IMG_SUCCESS;
}

short CLead13::ColorResList(int bits, int paletteType, int dither, int colors)
{
    if (m_list.empty())
        return Fail(IMG_ERROR_NO_BITMAP, "no bitmap");
    short rc = IMG_SUCCESS;
    // Reduce copies so that a refused call leaves every frame as it was.
    CBitmapList reduced = m_list;
    if (short failed = Run("ColorResList", [&] { rc = ReduceList(reduced, bits, paletteType, dither, colors); }))
        return failed;
    if (rc != IMG_SUCCESS)
        return Fail(rc, "invalid colour resolution arguments");
    m_list = std::move(reduced);
    return IMG_SUCCESS;
}

short CLead13::Size(int width, int height, int flags)
{
    if (m_list.empty())
        return Fail(IMG_ERROR_NO_BITMAP, "no bitmap");
    return Run("Size", [&] {
        // The resized bitmap is complete before Replace is called, so a failed resize keeps the
        // old frame.
        m_list.Replace(size_t(m_nIndex), imaging::ResizeBitmap(m_list.Frame(size_t(m_nIndex)), width, height, flags));
    });
}

short CMyLead::LoadMemory(const uint8_t* data, size_t size, int bits, int page, int pages)
{
    if (!data && size != 0)
        return Fail(IMG_ERROR_INV_PARAMETER, "no image data");
    return LoadBytes(data, size, bits, page, pages);
}

// Sets the palette that ReduceFrame uses for CRP_USERPALETTE; no frame changes until then. The
// arguments are checked before the clear, so a refused call keeps the former palette.
short CMyLead::SetUserPaletteEntries(int count, const COLORREF* entries)
{
    if (count < 1 || count > 256 || !entries)
        return Fail(IMG_ERROR_INV_PARAMETER, "a user palette has 1 to 256 entries");
    m_userPalette.clear();
    for (int i = 0; i < count; ++i)
        m_userPalette.push_back(imaging::PackRgb(GetRValue(entries[i]), GetGValue(entries[i]), GetBValue(entries[i])));
    return IMG_SUCCESS;
}

// Stores the fixed palette in the same place as the user's entries and so replaces them. It takes
// effect on the next reduction with CRP_USERPALETTE.
short CMyLead::SetDefaultPalette(int bits)
{
    imaging::Palette pal = imaging::FixedPalette(bits);
    if (pal.empty())
        return Fail(IMG_ERROR_INV_PARAMETER, "default palettes exist for 1 to 8 bits");
    m_userPalette = std::move(pal);
    return IMG_SUCCESS;
}

// Resizes every frame to the same size, or none: the work is done on a copy of the list that takes
// the place of the old one at the end.
short CMyLead::SizeAll(int width, int height, int flags)
{
    if (m_list.empty())
        return Fail(IMG_ERROR_NO_BITMAP, "no bitmap");
    return Run("SizeAll", [&] {
        CheckImageSize(width, height);
        // Checked before any resizing, from the size the frames will have: 300 frames of 800 x 600
        // make 144,000,000 pixels. The cast comes first so that the whole product is formed in 64
        // bits.
        CheckTotalPixels(m_list.size(), (long long)m_list.size() * width * height,
                         imaging::Grouped((long long)m_list.size()) + " frames of " + std::to_string(width) + " x " +
                             std::to_string(height) + " pixels");
        CBitmapList resized = m_list;
        for (size_t i = 0; i < resized.size(); ++i)
            resized.Replace(i, imaging::ResizeBitmap(resized.Frame(i), width, height, flags));
        m_list = std::move(resized);
    });
}

// Gives null when there is no current frame; otherwise the caller owns the returned object.
std::unique_ptr<CDib> CMyLead::CreateDibObj() const
{
    const CLeadBitmap* b = Bitmap();
    return b ? std::make_unique<CDib>(*b) : nullptr;
}

// Follows the depth ranges of ReduceFrame up to 24 bits, with an optimized palette for 1 to 8.
// False means a depth out of range or an empty bitmap, left unchanged. There is no Run here, so
// exceptions from the imaging functions reach the caller.
bool CDib::DecreaseUsedColor(int depth, int dither)
{
    if (depth < 1 || depth > 24 || m_bmp.IsEmpty())
        return false;
    if (depth <= 8)
        imaging::MapToPalette(m_bmp, imaging::OptimizedPalette(m_bmp, size_t(1) << depth), dither != 0);
    else if (depth < 24)
        imaging::ReduceChannels(m_bmp, depth, dither != 0);
    m_bmp.SetBits(depth);
    return true;
}
