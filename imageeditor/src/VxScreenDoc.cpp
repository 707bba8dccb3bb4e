/*
 * Implements the image document: a list of frames in m_Lead, the index of the shown frame, the
 * colour depth the picture counts as, and an undo history of single-frame snapshots. Opening,
 * creating and reducing convert the frames to 24 bits, so m_nBitsPixel carries the nominal depth
 * separately. Operations that can be refused work on a copy or in memory first and touch the
 * document or the disk only after they succeed. Changes then set the frame index, push a snapshot
 * with its depth, and refresh the title and, where needed, the views.
 */
#include "imageeditor/VxScreenDoc.h"

#include "imageeditor/GifLoopPatch.h"
#include "imageeditor/ImageStrings.h"
#include "imageeditor/NewDocumentSource.h"
#include "imaging/ImagingError.h"

#include "core/CodePage.h"
#include "core/FileError.h"
#include "core/FileUtil.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

// The format must take exactly one int; a result over 63 characters is cut short.
std::string Format(const char* fmt, int value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, value);
    return buf;
}

// Method errors are on again when this returns, whatever the result, so ReduceColors has to switch
// them off again before its own conversion.
bool ReduceWithOptimisedPalette(CMyLead& lead, bool dither, int depth)
{
    lead.SetEnableMethodErrors(false);
    const short rc = lead.ColorResList(depth, CRP_OPTIMIZEDPALETTE, dither ? 1 : 0, 0);
    lead.SetEnableMethodErrors(true);
    return rc == IMG_SUCCESS;
}

}  // namespace

// The reducer is held as a replaceable function; ReduceColors treats an empty one as a refusal.
CVxScreenDoc::CVxScreenDoc() : m_reduceColors(ReduceWithOptimisedPalette) {}

// Inserts the new bitmap before the old one and then deletes the old, so the list is never empty
// in between and the frame keeps its delay. With frames A, B, C and index 1, a new X gives A, X,
// B, C and then A, X, C.
void CVxScreenDoc::ReplaceCurrentFrame(const CLeadBitmap& bmp)
{
    const int index = m_nCurrentFrame;
    const int delay = m_Lead.GetBitmapListItemDelay(index);
    m_Lead.InsertBitmapListItem(index, bmp, delay);
    m_Lead.DeleteBitmapListItems(index + 1, 1);
    m_Lead.SetBitmapListIndex(index);
}

// Takes over the frame edited in a view. The views are not told to redraw, unlike in
// RefreshAfterChange, and a view without a bitmap changes nothing.
void CVxScreenDoc::CommitFrame(const CLead13& viewLead)
{
    const CLeadBitmap* edited = viewLead.Bitmap();
    if (!edited)
        return;
    ReplaceCurrentFrame(*edited);
    SetModifiedFlag(true);
    m_History.Push(*edited, m_nBitsPixel);
    UpdateTitle();
}

// Call this last, once the frame index and m_nBitsPixel are final: the snapshot it pushes records
// both the shown frame and that depth.
void CVxScreenDoc::RefreshAfterChange()
{
    SetModifiedFlag(true);
    if (const CLeadBitmap* shown = m_Lead.Bitmap())
        m_History.Push(*shown, m_nBitsPixel);
    UpdateTitle();
    UpdateAllViews(HINT_IMAGE_REPLACED);
}

// Restarts the history with the shown frame as its first entry. Snapshots do not say which frame
// they came from, so entries kept across a frame change would be put back over the wrong frame.
void CVxScreenDoc::ClearUndoMemory()
{
    m_History.Reset();
    if (const CLeadBitmap* shown = m_Lead.Bitmap())
        m_History.Push(*shown, m_nBitsPixel);
}

bool CVxScreenDoc::PrevFrame()
{
    if (m_nCurrentFrame <= 0)
        return false;
    --m_nCurrentFrame;
    m_Lead.SetBitmapListIndex(m_nCurrentFrame);
    ClearUndoMemory();
    UpdateTitle();
    UpdateAllViews(HINT_CONTENT_CHANGED);
    return true;
}

bool CVxScreenDoc::NextFrame()
{
    // An empty list gives a bound of -1, so index 0 already counts as the last frame.
    if (m_nCurrentFrame >= m_Lead.GetBitmapListCount() - 1)
        return false;
    ++m_nCurrentFrame;
    m_Lead.SetBitmapListIndex(m_nCurrentFrame);
    ClearUndoMemory();
    UpdateTitle();
    UpdateAllViews(HINT_CONTENT_CHANGED);
    return true;
}

// Puts back a frame together with the depth it had, which the title shows. Nothing is pushed here,
// because Undo and Redo only move within the existing history. A null snapshot means there was no
// step to take.
bool CVxScreenDoc::RestoreSnapshot(const CLeadBitmap* snapshot, int depth)
{
    if (!snapshot)
        return false;
    ReplaceCurrentFrame(*snapshot);
    m_nBitsPixel = depth;
    UpdateTitle();
    UpdateAllViews(HINT_CONTENT_CHANGED);
    return true;
}

bool CVxScreenDoc::Undo()
{
    int depth = 0;
    const CLeadBitmap* snapshot = m_History.StepBack(&depth);
    return RestoreSnapshot(snapshot, depth);
}

bool CVxScreenDoc::Redo()
{
    int depth = 0;
    const CLeadBitmap* snapshot = m_History.StepForward(&depth);
    return RestoreSnapshot(snapshot, depth);
}

// The copy goes in at index 0 before the target's old frames are removed from index 1 on, so the
// target ends with this one frame and its delay.
void CVxScreenDoc::CopyCurrentFrameTo(CLead13& target) const
{
    const CLeadBitmap* shown = m_Lead.Bitmap();
    if (!shown)
        return;
    target.InsertBitmapListItem(0, *shown, m_Lead.GetBitmapListItemDelay(m_nCurrentFrame));
    if (target.GetBitmapListCount() > 1)
        target.DeleteBitmapListItems(1, -1);
    target.SetBitmapListIndex(0);
}

// A snapshot holds one frame, so a change to the whole of an animation cannot be undone from the
// history. A single image passes without a question and keeps its history. After a Yes the history
// is already gone, so callers must have finished every step that can be refused.
bool CVxScreenDoc::ConfirmIrreversible()
{
    if (m_Lead.GetBitmapListCount() <= 1)
        return true;
    if (!AskYesNo(imagestr::IDS_CANNOT_REVERSE, imagestr::kCannotReverse))
        return false;
    m_History.Reset();
    return true;
}

// "SizeAll: too large" becomes "too large", while a text whose part before the colon holds
// anything but letters, such as a path, is returned unchanged.
std::string CVxScreenDoc::ControlReason(const std::string& error)
{
    // The control's method name ("SizeAll: ") is not for the user.
    const size_t colon = error.find(": ");
    if (colon != std::string::npos && colon > 0 &&
        std::all_of(error.begin(), error.begin() + long(colon), [](char c) { return std::isalpha(uint8_t(c)); }))
        return error.substr(colon + 2);
    return error;
}

// Puts the reason in a paragraph of its own, as a sentence: "SizeAll: too large" is shown as "Too
// large." An empty reason leaves just the first text.
std::string CVxScreenDoc::RefusalText(const std::string& what, const std::string& error)
{
    std::string why = ControlReason(error);
    if (why.empty())
        return what;
    why[0] = char(std::toupper(uint8_t(why[0])));
    if (why.back() != '.')
        why += '.';
    return what + "\n\n" + why;
}

bool CVxScreenDoc::ResizeAll(int width, int height)
{
    // Resize a copy before asking: a refused size then costs an animation neither a
    // question nor its history.
    CMyLead resized;
    resized.SetBitmapList(m_Lead.GetBitmapList());
    resized.SetEnableMethodErrors(false);
    if (resized.SizeAll(width, height, 2) != IMG_SUCCESS) {
        char what[128];
        std::snprintf(what, sizeof what, imagestr::kCannotResize, width, height);
        ShowMessage(imagestr::IDS_IMAGING_ERROR, RefusalText(what, resized.GetLastErrorText()));
        return false;
    }
    if (!ConfirmIrreversible())
        return false;
    m_Lead.SetBitmapList(resized.GetBitmapList());
    // The frame must be selected again in the new list before RefreshAfterChange reads the shown
    // bitmap.
    m_Lead.SetBitmapListIndex(m_nCurrentFrame);
    RefreshAfterChange();
    return true;
}

bool CVxScreenDoc::ReduceColors(bool dither, int depth)
{
    // Reduce a copy before asking: a refusal costs neither a question nor the history, and
    // leaves the picture unmodified; its reason is this call's.
    CMyLead reduced;
    reduced.SetBitmapList(m_Lead.GetBitmapList());
    reduced.SetEnableMethodErrors(false);
    if (!m_reduceColors || !m_reduceColors(reduced, dither, depth)) {
        ShowMessage(imagestr::IDS_IMAGING_ERROR,
                    RefusalText(m_bAustralian ? imagestr::kCannotReduceAu : imagestr::kCannotReduce,
                                reduced.GetLastErrorText()));
        return false;
    }
    if (!ConfirmIrreversible())
        return false;
    // The reduced depth is recorded for the title and the history, although the frames are
    // converted back to 24 bits just below.
    m_nBitsPixel = depth;
    reduced.SetEnableMethodErrors(false);
    reduced.ColorResList(24, CRP_BYTEORDERRGB, 0, 0);
    m_Lead.SetBitmapList(reduced.GetBitmapList());
    m_Lead.SetBitmapListIndex(m_nCurrentFrame);
    RefreshAfterChange();
    return true;
}

// Returns true once the file is written; on failure it shows one message and returns false. The
// modified flag and the path are left to the caller.
bool CVxScreenDoc::WriteImageFile(const std::string& path, int depth, int quality)
{
    // The control writes its own loop count in full; make it the document's, so that the
    // patch below, which sets only the low byte, leaves the whole count right.
    m_Lead.SetAnimationLoopCount(m_nLoopCount);
    const int frames = m_Lead.GetBitmapListCount();

    // The whole file is made in memory (PCX: one page after another) and written by the
    // atomic save: a failure leaves an existing file whole and names the system's reason.
    std::vector<uint8_t> bytes;
    short rc = IMG_SUCCESS;
    m_Lead.SetEnableMethodErrors(false);
    if (m_nFormat == FILE_PCX) {
        for (int i = 0; i < frames && rc == IMG_SUCCESS; ++i) {
            // Selecting each frame in turn makes SaveMemory produce that page, and the loop stops
            // at the first page that fails.
            m_Lead.SetBitmapListIndex(i);
            std::vector<uint8_t> page;
            rc = m_Lead.SaveMemory(&page, FILE_PCX, depth, quality);
            bytes.insert(bytes.end(), page.begin(), page.end());
        }
    } else {
        rc = m_Lead.SaveMemory(&bytes, m_nFormat, depth, quality);
    }
    // The error text is fetched before further calls on the control, and the shown frame is then
    // selected again because the PCX loop moved it.
    std::string reason = rc != IMG_SUCCESS ? m_Lead.GetLastErrorText() : std::string();
    m_Lead.SetBitmapListIndex(m_nCurrentFrame);
    m_Lead.SetEnableMethodErrors(true);
    if (rc == IMG_SUCCESS && m_nFormat == FILE_GIF && frames > 1)
        PatchGifLoopCount(bytes.data(), bytes.size(), m_nLoopCount);
    int osError = 0;
    // A write failure is turned into an error code so that it ends in the same message as an
    // encoding failure, with the system's reason.
    if (rc == IMG_SUCCESS && !vxfs::AtomicWriteBytes(path, bytes, &osError)) {
        rc = IMG_ERROR_FILE_OPEN;
        reason = vxfs::SystemReason(osError);
    }
    if (rc != IMG_SUCCESS) {
        ShowMessage(imagestr::IDS_SAVE_FAILED, vxfs::FileErrorTextUtf8(imagestr::kSaveFailed, path, reason));
        return false;
    }
    return true;
}

// Low depths are shown as a number of colours, higher ones as bits: 2 gives 4, 8 gives 256 and 12
// gives 4096, while 16 and 24 are shown as they are. Zero or less counts as one colour.
std::string CVxScreenDoc::DepthText(int bits, bool australian)
{
    if (bits <= 2)
        return Format(imagestr::kBlackWhiteGrey, 1 << std::max(bits, 0));
    if (bits <= 12)
        return Format(australian ? imagestr::kColours : imagestr::kColors, 1 << bits);
    if (bits <= 16)
        return Format(australian ? imagestr::kHighColour : imagestr::kHighColor, bits);
    return Format(australian ? imagestr::kTrueColour : imagestr::kTrueColor, bits);
}

void CVxScreenDoc::SetTitle(const std::string& name)
{
    std::string title = name;
    if (m_Lead.HasBitmap()) {
        char size[64];
        std::snprintf(size, sizeof size, imagestr::kHorVert, m_Lead.GetBitmapWidth(), m_Lead.GetBitmapHeight());
        title += std::string(" ") + size + " " + DepthText(m_nBitsPixel, m_bAustralian);
    }
    // OnTitleChanged runs only when the text really differs, so repeated updates cost nothing.
    if (title == m_strTitle)
        return;
    m_strTitle = std::move(title);
    OnTitleChanged();
}

// Loads into a separate object, so a failed open leaves the current document, its history and its
// path as they were.
bool CVxScreenDoc::OnOpenDocument(const std::string& path)
{
    CMyLead loaded;
    loaded.SetEnableMethodErrors(false);
    // Every frame: stopping after a few would lose the rest on the next save.
    if (const short rc = loaded.Load(path, 0, 1, 0); rc != 0 || !loaded.HasBitmap()) {
        std::string text = imagestr::kCannotOpen;
        text.replace(text.find("%s"), 2, path);
        // The system's reason when the file cannot be read, else the reader's own.
        std::string reason = rc == IMG_ERROR_FILE_OPEN ? vxfs::ReadFailureReason(path) : std::string();
        if (reason.empty())
            reason = rc != 0 ? loaded.GetLastErrorText() : std::string("the file holds no image");
        reason = ControlReason(reason);
        ShowMessage(imagestr::IDS_CANNOT_OPEN, vxfs::FileErrorTextUtf8(text, path, reason));
        return false;
    }
    loaded.SetBitmapListIndex(0);
    // The deepest frame's depth: a save at the first frame's would reduce deeper frames the
    // user never changed.
    const CBitmapList& frames = loaded.GetBitmapList();
    m_nBitsPixel = 0;
    for (size_t i = 0; i < frames.size(); ++i)
        m_nBitsPixel = std::max(m_nBitsPixel, frames.Bits(i));
    m_nFormat = int16_t(loaded.GetInfoFormat());
    // An opened GIF keeps its own loop count, or its lack of one (it plays once), so that
    // saving it again does not change how it plays; other files get the count of new
    // animations.
    if (m_nFormat == FILE_GIF)
        m_nLoopCount = loaded.HasAnimationLoopCount() ? loaded.GetAnimationLoopCount() : -1;
    else
        m_nLoopCount = 16;
    // This must come after the depth scan, since it makes the frames 24 bits deep.
    loaded.ColorResList(24, CRP_BYTEORDERRGB, 0, 0);
    m_Lead.SetBitmapList(loaded.GetBitmapList());
    m_Lead.SetBitmapListIndex(0);
    m_nCurrentFrame = 0;
    m_History.Reset();
    m_History.Push(*m_Lead.Bitmap(), m_nBitsPixel);
    m_strPathName = path;
    m_bModified = false;
    UpdateTitle();
    // A file that was cut short still opens; the message only tells the user so.
    if (!loaded.GetInfoCut().empty())
        ShowMessage(imagestr::IDS_IMAGING_ERROR, vxfs::FileErrorTextUtf8(imagestr::kOpenedCut, path, loaded.GetInfoCut()));
    return true;
}

// One source shared by all callers, created on the first call; callers fill it before they ask for
// a new document.
CNewDocumentSource& TheNewDocumentSource()
{
    static CNewDocumentSource source(16, 1000, 0);
    return source;
}

int& TheNewDocumentMode()
{
    static int mode = NEWDOC_BLANK;
    return mode;
}

// Starts from a blank white frame of the given size, which the chosen source then replaces. The
// mode is read and reset to blank before anything can fail, so a failed attempt does not affect
// the next new document.
bool CVxScreenDoc::OnNewDocument(int width, int height)
{
    const int mode = TheNewDocumentMode();
    TheNewDocumentMode() = NEWDOC_BLANK;
    CMyLead blank;
    blank.SetEnableMethodErrors(false);
    if (blank.CreateBitmap(width, height, 24, RGB(255, 255, 255)) != 0)
        return false;
    m_Lead.SetBitmapList(blank.GetBitmapList());
    m_Lead.SetBitmapListIndex(0);
    bool ok = true;
    try {
        if (mode == NEWDOC_SOURCE)
            ok = NewFromPendingImages();
        else if (mode == NEWDOC_CLIPBOARD)
            ok = NewFromClipboard();
        else if (mode == NEWDOC_SCANNER)
            ok = NewFromScanner();
    } catch (const CImagingException& e) {
        ShowMessage(imagestr::IDS_IMAGING_ERROR, e.what());
        ok = false;
    }
    if (!ok || !m_Lead.HasBitmap())
        return false;
    m_nCurrentFrame = 0;
    m_Lead.SetBitmapListIndex(0);
    // The depth is read before the conversion to 24 bits; a pending source that states its own
    // depth overrides it.
    m_nBitsPixel = m_Lead.GetBitmapBits();
    if (mode == NEWDOC_SOURCE && TheNewDocumentSource().BitsPixel() > 0)
        m_nBitsPixel = TheNewDocumentSource().BitsPixel();
    m_Lead.SetEnableMethodErrors(false);
    m_Lead.ColorResList(24, CRP_BYTEORDERRGB, 0, 0);
    m_Lead.SetEnableMethodErrors(true);
    m_History.Reset();
    m_History.Push(*m_Lead.Bitmap(), m_nBitsPixel);
    UpdateTitle();
    return true;
}

// Empties the list first, so the blank frame does not end up among the pending images. An empty
// source, or an image the control refuses, makes the new document fail.
bool CVxScreenDoc::NewFromPendingImages()
{
    const CNewDocumentSource& source = TheNewDocumentSource();
    if (source.Images().empty())
        return false;
    CBitmapList frames;
    m_Lead.SetBitmapList(frames);
    for (size_t i = 0; i < source.Images().size(); ++i)
        if (m_Lead.InsertBitmapListItem(int(i), source.Images()[i], source.Delay()) != IMG_SUCCESS)
            return false;
    m_nLoopCount = source.LoopCount();
    m_Lead.SetBitmapListIndex(0);
    m_Lead.SetAnimationLoop(true);
    SetModifiedFlag(true);
    return true;
}

bool CVxScreenDoc::NewFromClipboard()
{
    if (!PasteClipboardImage(m_Lead)) {
        ShowMessage(imagestr::IDS_CLIPBOARD_EMPTY, imagestr::kClipboardEmpty);
        return false;
    }
    SetModifiedFlag(true);
    return true;
}

bool CVxScreenDoc::NewFromScanner()
{
    if (!AcquireScannerImage(m_Lead)) {
        ShowMessage(imagestr::IDS_NO_SCANNER, imagestr::kNoScanner);
        return false;
    }
    SetModifiedFlag(true);
    return true;
}

void CVxScreenDoc::UpdateTitle()
{
    SetTitle(GetDisplayName(imagestr::kNewData));
}

// "/d/photo.png" gives "photo.png"; an empty path, or one that ends in a slash, gives the default
// text.
std::string CVxScreenDoc::GetDisplayName(const std::string& defaultText) const
{
    const size_t slash = m_strPathName.find_last_of('/');
    const std::string title = slash == std::string::npos ? m_strPathName : m_strPathName.substr(slash + 1);
    return title.empty() ? defaultText : title;
}
