// Saving the image document: the rules of each file format, the questions, the save dialog
// and the question before a modified document closes.
#include "imageeditor/VxScreenDoc.h"

#include "imageeditor/ImageStrings.h"
#include "imageeditor/NewDocumentSource.h"

#include "core/CodePage.h"
#include "core/FileError.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// The format must hold "%s" twice, as replace throws when find has no hit. The second search
// starts at the front again, so the first value must not contain "%s" itself.
std::string FillTwo(const char* fmt, const std::string& a, const std::string& b)
{
    std::string text = fmt;
    text.replace(text.find("%s"), 2, a);
    text.replace(text.find("%s"), 2, b);
    return text;
}

// Depths a format holds only by rounding up, with the names of both depths.
struct DepthChangeRow {
    int bits;
    const char* from[2];  // US, Australian
    const char* to[2];
};

constexpr DepthChangeRow kDepthChangeRows[] = {
    {2, {"Gray Scale (4-Color)", "Gray Scale (4-Colour)"}, {"16-Color", "16-Colour"}},
    {3, {"8-Color", "8-Colour"}, {"16-Color", "16-Colour"}},
    {5, {"32-Color", "32-Colour"}, {"256-Color", "256-Colour"}},
    {7, {"128-Color", "128-Colour"}, {"256-Color", "256-Colour"}},
    {12, {"4096-Color", "4096-Colour"}, {"65536-Color", "65536-Colour"}},
};

// Rounds up to 1, 4, 8 or 16 and leaves greater depths alone: 2 gives 4, 5 gives 8, 12 gives 16
// and 24 stays 24.
int RoundUpPaletted(int bits)
{
    if (bits <= 1)
        return 1;
    if (bits <= 4)
        return 4;
    if (bits <= 8)
        return 8;
    if (bits <= 16)
        return 16;
    return bits;
}

// The sizes are compared first because std::equal reads as many characters from b as a has. The
// cast is needed since tolower is undefined for negative values.
bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y)); });
}

}  // namespace

// More than a query: it also sets the quality that GetSaveQuality returns for GIF, BMP and PNG, so
// it has to run first. For an animated GIF it fills in missing delays, selects the first frame and
// turns looping on. A 24-bit document gives 8 for GIF and 24 for BMP; a 2-bit one gives 2 for GIF
// and 4 for PNG.
int CVxScreenDoc::GetSaveDepth(int format)
{
    const int b = m_nBitsPixel;
    switch (format) {
    case FILE_PCX:
        return 24;
    case FILE_GIF:
        m_nGifBmpQuality = 25;
        if (m_Lead.GetBitmapListCount() > 1) {
            for (int i = 0; i < m_Lead.GetBitmapListCount(); ++i)
                if (m_Lead.GetBitmapListItemDelay(i) == 0)
                    m_Lead.SetBitmapListItemDelay(i, TheNewDocumentSource().Delay());
            m_Lead.SetBitmapListIndex(0);
            m_Lead.SetAnimationLoop(true);
        }
        return std::min(b, 8);
    case FILE_BMP:
        m_nGifBmpQuality = 25;
        return RoundUpPaletted(b);
    case FILE_PNG:
        m_nPngQuality = 0;
        return RoundUpPaletted(b);
    case FILE_JPEG:
    case FILE_JPEG_ALT:
        return 24;
    default:
        return b;
    }
}

int CVxScreenDoc::GetSaveQuality(int format) const
{
    if (format == FILE_JPEG || format == FILE_JPEG_ALT)
        return m_nJpegQuality;
    if (format == FILE_PNG)
        return m_nPngQuality;
    return m_nGifBmpQuality;
}

// The row depends on the document's depth alone. A depth without a row, such as 8, returns false,
// and the caller then saves without asking.
bool CVxScreenDoc::GetDepthChangeText(std::string* out) const
{
    const int spelling = m_bAustralian ? 1 : 0;
    for (const DepthChangeRow& row : kDepthChangeRows)
        if (row.bits == m_nBitsPixel) {
            *out = FillTwo(imagestr::kDepthChange, row.from[spelling], row.to[spelling]);
            return true;
        }
    return false;
}

// Returns false on a refused question or a failed step. The modified flag, the path and the recent
// files change only after the file has been written.
bool CVxScreenDoc::OnSaveDocument(const std::string& path)
{
    const std::string previous = m_strPathName;
    const int depth = GetSaveDepth(m_nFormat);
    const int frames = m_Lead.GetBitmapListCount();
    if (frames > 1 && m_nFormat != FILE_GIF && m_nFormat != FILE_PCX &&
        !AskYesNo(imagestr::IDS_ANIMATION_LOSS, imagestr::kAnimationLoss))
        return false;
    // A 24-bit document saved as GIF comes here with depth 8; an 8-bit one saved as JPEG rises to
    // 24 and takes the other branch.
    if (m_nBitsPixel > depth) {
        if (!AskYesNo(imagestr::IDS_DEPTH_LOSS, imagestr::kDepthLoss))
            return false;
        // Reduced as a copy: a refusal writes nothing and leaves the frames as they were.
        CMyLead reduced;
        reduced.SetBitmapList(m_Lead.GetBitmapList());
        reduced.SetEnableMethodErrors(false);
        if (reduced.ColorResList(depth, CRP_OPTIMIZEDPALETTE, 0, 0) != IMG_SUCCESS) {
            ShowMessage(imagestr::IDS_SAVE_FAILED,
                        vxfs::FileErrorTextUtf8(imagestr::kSaveFailed, path, ControlReason(reduced.GetLastErrorText())));
            return false;
        }
        // The frames go back to 24 bits, which can hold each reduced colour exactly, while
        // m_nBitsPixel records the lower depth.
        reduced.ColorResList(24, CRP_BYTEORDERRGB, 0, 0);
        m_Lead.SetBitmapList(reduced.GetBitmapList());
        // Selects the frame in view again, because the list is new and GetSaveDepth may have moved
        // to frame 0.
        m_Lead.SetBitmapListIndex(m_nCurrentFrame);
        m_nBitsPixel = depth;
        RefreshAfterChange();
    } else if (m_nBitsPixel < depth) {
        std::string text;
        if (GetDepthChangeText(&text) && !AskYesNo(imagestr::IDS_DEPTH_CHANGE, text))
            return false;
    }
    if (!WriteImageFile(path, depth, GetSaveQuality(m_nFormat)))
        return false;
    SetModifiedFlag(false);
    // A path that differs only in case counts as the same one, so the stored spelling stays.
    if (!EqualNoCase(path, previous)) {
        m_strPathName = path;
        AddToRecentFileList(path);
    }
    UpdateTitle();
    return true;
}

// For saving under a new name an extension of up to three characters is removed: in "photo.jpg"
// the dot is at 5 and 5 + 4 reaches the size of 9. "photo.jpeg" has size 10 and stays whole. A
// slash after the dot means that the dot belongs to a folder.
std::string CVxScreenDoc::ProposedSaveName(bool saveAs) const
{
    std::string name = m_strPathName.empty() ? imagestr::kDefaultSaveName : m_strPathName;
    if (saveAs) {
        const size_t dot = name.find_last_of('.');
        if (dot != std::string::npos && dot + 4 >= name.size() && name.find('/', dot) == std::string::npos)
            name.erase(dot);
    }
    return name;
}

// An extension that is not listed, "jpeg" among them, keeps the current format.
int CVxScreenDoc::FormatFromExtension(const std::string& ext, int current)
{
    static const struct {
        const char* ext;
        int format;
    } kExtensions[] = {{"BMP", FILE_BMP}, {"GIF", FILE_GIF}, {"JPG", FILE_JPEG}, {"PNG", FILE_PNG}, {"PCX", FILE_PCX}};
    for (const auto& e : kExtensions)
        if (EqualNoCase(ext, e.ext))
            return e.format;
    return current;
}

// Returns an empty string when either dialog is cancelled, and both callers then save nothing. The
// extension typed by the user decides the format.
std::string CVxScreenDoc::PromptSaveFileName(bool saveAs)
{
    const std::string path = AskSavePath(ProposedSaveName(saveAs));
    if (path.empty())
        return {};
    const size_t dot = path.find_last_of('.');
    const std::string ext = dot == std::string::npos || path.find('/', dot) != std::string::npos ? "" : path.substr(dot + 1);
    m_nFormat = int16_t(FormatFromExtension(ext, m_nFormat));
    if (m_nFormat == FILE_JPEG || m_nFormat == FILE_JPEG_ALT) {
        // A copy, so a cancelled dialog leaves the document's quality as it was.
        int quality = m_nJpegQuality;
        if (!AskJpegQuality(&quality))
            return {};
        m_nJpegQuality = int16_t(quality);
    }
    UpdateTitle();
    return path;
}

bool CVxScreenDoc::OnFileSave()
{
    EndFloatingWork();
    const std::string path = m_strPathName.empty() ? PromptSaveFileName(false) : m_strPathName;
    return !path.empty() && OnSaveDocument(path);
}

bool CVxScreenDoc::OnFileSaveAs()
{
    EndFloatingWork();
    const std::string path = PromptSaveFileName(true);
    return !path.empty() && OnSaveDocument(path);
}

// True means that the document may close. Floating work is ended first, so the modified flag is
// read after it. On Yes the answer is that of the save itself, so a cancelled or failed save keeps
// the document open, as does any answer other than Yes or No.
bool CVxScreenDoc::SaveModified()
{
    EndFloatingWork();
    if (!m_bModified)
        return true;
    std::string text = imagestr::kSaveChanged;
    // The name as the file system spells it (UTF-8).
    text.replace(text.find("%s"), 2, GetDisplayName(imagestr::kThisFile));
    switch (AskYesNoCancel(imagestr::IDS_SAVE_CHANGED, text)) {
    case 6:  // Yes
        return OnFileSave();
    case 7:  // No
        return true;
    default:
        return false;
    }
}
