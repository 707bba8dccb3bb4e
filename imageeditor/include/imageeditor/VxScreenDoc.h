#pragma once
// The image document's model: frames with delays held by an imaging control, the nominal
// colour depth, file format, loop count and qualities, the snapshot history of the frame
// being edited, and the title. Windows attach through the virtual hooks: views take the
// update hints, the frame asks the Yes/No questions.

#include "imaging/Region.h"
#include "imageeditor/SnapshotHistory.h"
#include "imaging/Lead.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CVxScreenDoc {
public:
    // Update hints of the views.
    enum { HINT_CONTENT_CHANGED = 0, HINT_IMAGE_REPLACED = 1 };

    // Reduces every frame of the control to the depth (the phone object supplies it); true
    // on success. The default reduces with an optimised palette.
    using ColorReduction = std::function<bool(CMyLead& lead, bool dither, int depth)>;

    CVxScreenDoc();
    virtual ~CVxScreenDoc() = default;
    CVxScreenDoc(const CVxScreenDoc&) = delete;
    CVxScreenDoc& operator=(const CVxScreenDoc&) = delete;

    CMyLead& GetLead() { return m_Lead; }
    const CMyLead& GetLead() const { return m_Lead; }
    CSnapshotHistory& GetHistory() { return m_History; }
    const CSnapshotHistory& GetHistory() const { return m_History; }

    int GetCurrentFrame() const { return m_nCurrentFrame; }
    int GetFormat() const { return m_nFormat; }
    void SetFormat(int format) { m_nFormat = int16_t(format); }
    // Loop count of saved animated GIFs; below 0 for none (an opened GIF without one).
    int GetLoopCount() const { return m_nLoopCount; }
    void SetLoopCount(int n) { m_nLoopCount = n; }
    int GetBitsPixel() const { return m_nBitsPixel; }
    void SetBitsPixel(int bits) { m_nBitsPixel = bits; }
    int GetGifBmpQuality() const { return m_nGifBmpQuality; }
    void SetGifBmpQuality(int q) { m_nGifBmpQuality = int16_t(q); }
    int GetJpegQuality() const { return m_nJpegQuality; }
    void SetJpegQuality(int q) { m_nJpegQuality = int16_t(q); }
    int GetPngQuality() const { return m_nPngQuality; }
    void SetPngQuality(int q) { m_nPngQuality = int16_t(q); }
    int GetFirstPageSaveMode() const { return m_nFirstPageSaveMode; }

    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }
    const std::string& GetPathName() const { return m_strPathName; }
    void SetPathName(const std::string& path) { m_strPathName = path; }
    const std::string& GetTitle() const { return m_strTitle; }
    // Chooses the Australian spellings ("Colour") of the depth texts.
    void SetAustralianSpelling(bool on) { m_bAustralian = on; }
    bool IsAustralianSpelling() const { return m_bAustralian; }
    void SetColorReduction(ColorReduction reduce) { m_reduceColors = std::move(reduce); }

    // The view's control holds the edited frame: it replaces the current frame (keeping its
    // delay), the document is modified, a snapshot is pushed and the title rebuilt.
    void CommitFrame(const CLead13& viewLead);
    // After a whole-picture change: modified, snapshot, title, views updated with hint 1.
    void RefreshAfterChange();
    // The selection the views share (image pixels): a copy of rgn, or none for null or empty.
    void SetRegion(const CLeadRegion* rgn) { m_region = rgn && !rgn->IsEmpty() ? *rgn : CLeadRegion(); }
    const CLeadRegion& GetRegion() const { return m_region; }
    // Step to the neighbouring frame; false at the ends (nothing changes then).
    bool PrevFrame();
    bool NextFrame();
    // Step through the snapshots; false at the ends (nothing changes then).
    bool Undo();
    bool Redo();
    bool CanUndo() const { return m_History.CanUndo(); }
    bool CanRedo() const { return m_History.CanRedo(); }
    // Empties the history and pushes the frame shown ("Clear undo/Redo Memory").
    void ClearUndoMemory();
    // The given control ends up holding exactly the current frame.
    void CopyCurrentFrameTo(CLead13& target) const;
    // Every frame resized; an animation asks first (No: false, nothing changes) and loses
    // its history. A refused size gives false before any question, with nothing changed,
    // and says why (the control's reason and limit).
    bool ResizeAll(int width, int height);
    // Every frame reduced to the depth through the colour reduction, then back to 24 bits;
    // an animation asks first. The result is the reduction's; a refused reduction changes
    // no frame and says why.
    bool ReduceColors(bool dither, int depth);
    // The control's error text without its method name; and "<what>\n\n<Reason>.", the
    // text of a refused whole-picture change.
    static std::string ControlReason(const std::string& error);
    static std::string RefusalText(const std::string& what, const std::string& error);

    // Writes the frames to the path in the document's format at the depth and quality
    // (PCX: every frame as a page; GIF: every frame, with the document's loop count; others:
    // the current frame), then selects the current frame again. A failure shows 10056 and
    // gives false. An animated GIF then has its loop count patched; a file that cannot be
    // patched shows 10055 (the image is already written).
    bool WriteImageFile(const std::string& path, int depth, int quality);

    // Save rules by the file format code: the depth written (GIF, BMP and PNG also set
    // their quality, GIF gives frames of delay 0 the new-document source's delay), the
    // quality used, and the question for depths the format cannot hold (false: none).
    int GetSaveDepth(int format);
    int GetSaveQuality(int format) const;
    bool GetDepthChangeText(std::string* out) const;
    // Asks the format's questions, reduces the image when the user agrees, writes the file
    // and, for a new path, takes it as the document's. false when refused or not written.
    bool OnSaveDocument(const std::string& path);
    // Save (to the path, or asking for one) and Save As; false when nothing was written.
    bool OnFileSave();
    bool OnFileSaveAs();
    // The chosen path (the format follows its extension), or empty when cancelled.
    std::string PromptSaveFileName(bool saveAs);
    // Name proposed by the save dialog: the path or "Velantrix"; with saveAs a dot among the
    // last four characters is cut off with what follows.
    std::string ProposedSaveName(bool saveAs) const;
    // Format code of an extension (any case), or current for an unknown one.
    static int FormatFromExtension(const std::string& ext, int current);
    // true when the document may close: unmodified, saved, or the user said No.
    bool SaveModified();

    // Loads every frame of the file (delays as read; a GIF's own loop count, 16 for other
    // files and for a GIF without one), converts them to 24 bits
    // and starts the history; the depth and format are the file's. A file that cannot be read
    // shows 10030 with the path and gives false, the document unchanged.
    bool OnOpenDocument(const std::string& path);
    // A new document of the size (the phone's display) by the new-document mode: blank white,
    // the source's images, the clipboard or the scanner. The mode returns to blank either
    // way. false for a size the control refuses or a source without content.
    bool OnNewDocument(int width, int height);
    bool NewFromPendingImages();
    bool NewFromClipboard();
    bool NewFromScanner();
    // Loads the memory image (depth 0: the control's) into the new-document source (16, 1000,
    // depth), sets the source mode and asks for a new document; false when it cannot be read.
    bool NewFromMemoryImage(const std::vector<uint8_t>& image, int depth);
    // The current frame as a 24-bit PNG memory image; false when it cannot be written.
    bool CurrentFrameToPng(std::vector<uint8_t>* out) const;

    void UpdateTitle();
    void SetTitle(const std::string& name);
    // File name of the path (with extension), or the default when there is none.
    std::string GetDisplayName(const std::string& defaultText) const;
    // Depth text of the title for b bits per pixel.
    static std::string DepthText(int bits, bool australian);

protected:
    // Hooks for the windows; without windows nothing happens and questions count as Yes.
    virtual void UpdateAllViews(int hint) {}
    // The title changed (Save As, a new size or depth); the windows that show it follow.
    virtual void OnTitleChanged() {}
    virtual bool AskYesNo(int textId, const std::string& text) { return true; }
    // text is UTF-8 (messages name files as the file system spells them).
    virtual void ShowMessage(int textId, const std::string& text) {}
    // Yes/No/Cancel question (UTF-8 text): IDYES 6, IDNO 7, IDCANCEL 2. Without windows: No.
    virtual int AskYesNoCancel(int textId, const std::string& text) { return 7; }
    // The save dialog: the chosen path or empty. Without windows: the proposal.
    virtual std::string AskSavePath(const std::string& proposed) { return proposed; }
    // The JPEG compression choice; false on Cancel. Without windows: unchanged.
    virtual bool AskJpegQuality(int* quality) { return true; }
    // Ends the view's floating work before the image is saved.
    virtual void EndFloatingWork() {}
    virtual void AddToRecentFileList(const std::string& path) {}
    // The clipboard's and the scanner's image into the control; false when there is none.
    virtual bool PasteClipboardImage(CMyLead& lead) { return false; }
    virtual bool AcquireScannerImage(CMyLead& lead) { return false; }
    // Posts File > New to the main window (the source holds the content).
    virtual void PostNewDocument() {}

private:
    bool ConfirmIrreversible();
    void ReplaceCurrentFrame(const CLeadBitmap& bmp);
    // Puts a snapshot in place of the current frame with its depth; false for none.
    bool RestoreSnapshot(const CLeadBitmap* snapshot, int depth);

    CMyLead m_Lead;
    int m_nCurrentFrame = 0;
    int16_t m_nFormat = FILE_NEWDOC;
    int m_nLoopCount = 16;
    int m_nBitsPixel = 24;
    int16_t m_nGifBmpQuality = 25;
    int16_t m_nJpegQuality = 25;
    int16_t m_nPngQuality = 0;
    int16_t m_nFirstPageSaveMode = 0;
    CSnapshotHistory m_History;
    CLeadRegion m_region;

    bool m_bModified = false;
    bool m_bAustralian = false;
    std::string m_strPathName;
    std::string m_strTitle;
    ColorReduction m_reduceColors;
};
