#pragma once
// The frame (534) and stamp (535) selection dialogs over the thumbnails of the program
// folder's "Screen" data: frames in "frame" with masks in "frame_mask", stamps in "stamp" with
// masks in "stamp_mask". Both are resizable and keep their placement in the profile.

#include "screendialogs/ThumbnailListBox.h"
#include "vxext/ResizeDlgBase.h"

#include <functional>
#include <string>

class QPushButton;

namespace framestampstr {
inline constexpr const char* kNoFrameData = "Unable to find frame data file.\nPlease set up again.";  // 10102
inline constexpr const char* kNoStampData = "Unable to find stamp data file.\nPlease set up again.";  // 10105
}

// The image with the frame's kept pixels over it, the frame stretched to the image's size.
CLeadBitmap ComposeFrameOver(const CLeadBitmap& image, const CMaskedPicture& frame);

// Base of both: the list, the data folder and the stored placement.
class CThumbnailSelectDlg : public CResizeDlgBase {
public:
    // The data folder: the program folder's "Screen".
    static std::string ScreenFolder();
    // The beep of the stamp dialog's OK without a selection (tests count it).
    static void SetBeepHook(std::function<void()> hook);

    CThumbnailListBox* List() const { return m_pList; }
    // Fills the list; none found: the message, false (the dialog is to be cancelled).
    // Found: placement restored, true.
    bool OnInitDialog();
    // OnInitDialog, then the dialog; IDOK or IDCANCEL.
    int DoModal();
    // The OK button (also a double-click on an item).
    virtual void OnOK() = 0;

    void done(int r) override;

protected:
    CThumbnailSelectDlg(bool titles, const char* pictureSub, const char* maskSub, const char* placement,
                        const char* noData, QWidget* parent);
    static void Beep();

    CThumbnailListBox* m_pList;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;

private:
    const char* m_pictureSub;
    const char* m_maskSub;
    const char* m_placement;
    const char* m_noData;
    bool m_bInitialized = false;
};

class CFrameSelectDlg : public CThumbnailSelectDlg {
public:
    enum { IDD = 534, IDC_LIST = 2096, IDC_PREVIEW = 2097 };
    static constexpr const char* kPlacement = "FrameSelectDialog";

    // image: the document's frame to be framed.
    explicit CFrameSelectDlg(const CLeadBitmap& image, QWidget* parent = nullptr);

    // The framed image of the selected frame; false without a selection or when the frame
    // cannot be loaded.
    bool ComposeFrame(CLeadBitmap* out) const;
    // Composes into the result and closes; a failure keeps the dialog open.
    void OnOK() override;
    // The framed image after OK (empty otherwise); the caller takes it over.
    CLeadBitmap TakeResult() { return std::move(m_result); }
    // The preview as painted (the owner-drawn button).
    QImage RenderPreview(QSize size) const;

private:
    CLeadBitmap m_image;
    CLeadBitmap m_result;
    QPushButton* m_pPreview;
};

class CStampSelectDlg : public CThumbnailSelectDlg {
public:
    enum { IDD = 535, IDC_LIST = 2161 };
    static constexpr const char* kPlacement = "StampSelectDialog";

    // stamp and shape: the stamp tool's picture and its kept pixels, set on OK.
    CStampSelectDlg(CLeadBitmap& stamp, CLeadRegion& shape, QWidget* parent = nullptr);
    // No selection: a beep, the dialog stays. Otherwise the selected stamp is loaded into the
    // destination and the dialog closes; a stamp that cannot be loaded leaves it as it was.
    void OnOK() override;

private:
    CLeadBitmap& m_stamp;
    CLeadRegion& m_shape;
};
